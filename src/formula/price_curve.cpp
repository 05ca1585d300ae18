#include "formula/price_curve.h"

#include "formula/formulation_service.h"

#include <algorithm>
#include <cmath>

namespace opt = kornalia::optimizer;

namespace PriceCurve {

namespace {

struct Solved {
    double share = 0.0;    // on the ingredient basis
    double amount = 0.0;   // as fed: the batch cost moves by this per unit of price as fed
    double cost = 0.0;     // the batch cost
    std::optional<double> rise; // how far the price as fed may rise before the mix changes; none: without limit
};

std::optional<Solved> solveAt(const Formula& formula, const CatalogueValues& catalogue, double cantidad, qint64 id,
                              double price)
{
    Formula f = formula;
    f.ingredient(id)->costo_humeda = price;
    const FormulationResult run = FormulationService::formulate(f, catalogue, cantidad, u'.', false);
    if (!run.outcome.solucion || run.outcome.solucion->status != opt::SolveStatus::Optimal || !run.amountsWritten)
        return std::nullopt;
    const IngredientLine* l = run.formula.ingredient(id);
    Solved s;
    s.share = l->porcentaje(formula.ingredientBasis);
    s.amount = l->cantidad_humeda.value_or(0.0);
    s.cost = run.totals.costoTotal;
    // An ingredient out of the mix stays out as its price rises: nothing changes any more.
    for (const AnalysisLine& a : run.analysis)
        if (a.record.kind == opt::RecordKind::ActiveIngredient && a.record.id == id && !a.record.unlimited)
            s.rise = std::max(0.0, a.record.valor2);
    return s;
}

// Only the points where the share changes: a degenerate optimum changes its basis, not the mix, and a
// share that moved by rounding noise did not move.
std::vector<Point> steps(std::vector<Point> points, double priceTolerance)
{
    constexpr double kSame = 1e-7; // of the batch: no user sees a share move by less
    auto same = [](const Point& a, const Point& b) { return std::fabs(a.porcentaje - b.porcentaje) <= kSame; };
    std::vector<Point> out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool first = i == 0, last = i + 1 == points.size();
        if (!first && !last && same(points[i - 1], points[i]) && same(points[i], points[i + 1])) continue;
        if (!out.empty() && same(out.back(), points[i]) && std::fabs(out.back().precio - points[i].precio) <= priceTolerance)
            continue;
        out.push_back(points[i]);
    }
    return out;
}

} // namespace

std::optional<std::vector<Point>> compute(const Formula& formula, const CatalogueValues& catalogue, double cantidad,
                                          qint64 idProducto)
{
    const IngredientLine* line = formula.ingredient(idProducto);
    if (!line || !line->materia_seca || !(*line->materia_seca > 0)) return std::nullopt;
    // Prices are walked as fed, as the price ranges give them, and shown on the ingredient basis.
    double top = 3 * line->costo_humeda.value_or(0.0);
    if (!(top > 0))
        for (const IngredientLine& l : formula.ingredients) top = std::max(top, 3 * l.costo_humeda.value_or(0.0));
    if (!(top > 0)) top = 1.0;
    const double toShown = formula.ingredientBasis == Basis::Dry ? 100.0 / *line->materia_seca : 1.0;
    auto point = [&](double price, double share, double cost) { return Point{price * toShown, share, cost}; };
    // Past a breakpoint by a hair, so the solver settles on the next mix rather than either.
    const double nudge = top * 1e-9;

    std::vector<Point> out;
    double price = 0.0;
    auto solved = solveAt(formula, catalogue, cantidad, idProducto, price);
    if (!solved) return std::nullopt;
    out.push_back(point(price, solved->share, solved->cost));
    // Each step moves to the next breakpoint; a degenerate optimum (no room at all) moves by the nudge.
    for (int step = 0; step < 1000; ++step) {
        const double end = solved->rise ? std::min(top, price + std::max(*solved->rise, nudge)) : top;
        out.push_back(point(end, solved->share, solved->cost + solved->amount * (end - price)));
        if (end >= top) return steps(std::move(out), 1e-6 * top * toShown);
        const double next = end + nudge;
        auto after = solveAt(formula, catalogue, cantidad, idProducto, next);
        if (!after) return std::nullopt;
        // The other mix at the breakpoint itself: its cost there, one nudge back.
        const double costAtEnd = after->cost - after->amount * nudge;
        out.push_back(point(end, after->share, costAtEnd));
        price = end;
        after->cost = costAtEnd;
        solved = after;
    }
    return steps(std::move(out), 1e-6 * top * toShown);
}

} // namespace PriceCurve
