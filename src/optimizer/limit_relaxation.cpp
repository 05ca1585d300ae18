#include "optimizer/limit_relaxation.h"

#include "optimizer/formulation_problem.h"
#include "optimizer/formulation_validator.h"
#include "optimizer/plausible_range.h"
#include "optimizer/reachability_check.h"
#include "optimizer/tableau.h"
#include "rounding/decimal_rounding.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kornalia::optimizer {

namespace {

enum class Mode { Same, Concentration }; // limits in the ingredients' terms, or a concentration in dry matter

Mode modeOf(const FormulationInput& in)
{
    return (!in.vSecaIng && in.vSecaNut) ? Mode::Concentration : Mode::Same;
}

std::vector<IngredientRow> byId(const FormulationInput& in)
{
    std::vector<IngredientRow> rows = in.productos;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const IngredientRow& a, const IngredientRow& b) { return a.id_producto < b.id_producto; });
    return rows;
}

double dryFraction(const IngredientRow& row)
{
    return row.materia_seca.value_or(0.0) / 100.0;
}

// Content of a nutrient in one ingredient on the basis its limits are stated in.
double contentOnBasis(const FormulationInput& in, const IngredientRow& row, std::int64_t idPropiedad)
{
    const double v = in.valor(row.id_producto, idPropiedad);
    return (!in.vSecaIng && !in.vSecaNut) ? v * dryFraction(row) : v;
}

// The validator refuses a pair of nutrient limits closer than this.
bool gapTooSmall(double lo, double hi)
{
    if (lo >= hi) return true;
    if (lo == 0.0) return false;
    return DecimalRounding::roundHalfEven(std::fabs((hi - lo) / lo), 10) < 0.0001;
}

// A suggested value rounded away from today's limit at the sixth significant digit of the limit's
// scale: the relaxed formula keeps a margin over the solver's tolerances, and no one sees the difference.
double roundedOutward(double exact, double scale, bool up)
{
    const double unit = std::pow(10.0, std::floor(std::log10(scale)) - 5);
    const double steps = exact / unit;
    // A value already on the grid (up to binary noise) stays.
    return (up ? std::ceil(steps - 1e-6) : std::floor(steps + 1e-6)) * unit;
}

struct SparseRow {
    std::vector<std::pair<int, double>> entries; // column, coefficient
    double rhs = 0.0;
    RowKind kind = RowKind::NutrientMaximum;
    std::int64_t id = 0;
    int own = 0; // the move column of the limit this row states, 0 for other rows
};

} // namespace

std::vector<RelaxableLimit> LimitRelaxation::limits(const FormulationInput& in)
{
    std::vector<RelaxableLimit> out;
    for (const NutrientRow& nutrient : in.propiedades) {
        if (!nutrient.minimo && !nutrient.maximo) continue;
        double lowest = 0.0;
        double highest = 0.0;
        double largest = 0.0;
        bool first = true;
        for (const IngredientRow& row : in.productos) {
            const double c = contentOnBasis(in, row, nutrient.id_propiedad);
            lowest = first ? c : std::min(lowest, c);
            highest = first ? c : std::max(highest, c);
            largest = std::max(largest, std::fabs(c));
            first = false;
        }
        const double spread = highest - lowest;
        auto add = [&](double limit, bool maximum) {
            double scale = std::max(std::fabs(limit), spread);
            if (!(scale > 0.0)) scale = largest > 0.0 ? largest : 1.0;
            out.push_back({LimitOwner::Nutrient, nutrient.id_propiedad, maximum, limit, 1.0 / scale, scale});
        };
        if (nutrient.minimo) add(*nutrient.minimo, false);
        if (nutrient.maximo) add(*nutrient.maximo, true);
    }
    const double floor = 0.01 * in.cantidad;
    for (const IngredientRow& row : byId(in)) {
        auto add = [&](double limit, bool maximum) {
            double scale = std::max(std::fabs(limit), floor);
            if (!(scale > 0.0)) scale = 1.0;
            out.push_back({LimitOwner::Ingredient, row.id_producto, maximum, limit, 1.0 / scale, scale});
        };
        if (row.minimo && *row.minimo > 0.0) add(*row.minimo, false);
        if (row.maximo) add(*row.maximo, true);
    }
    return out;
}

double LimitRelaxation::referenceDryMatter(const FormulationInput& in)
{
    if (in.productos.empty()) return 1.0;
    double sum = 0.0;
    for (const IngredientRow& row : in.productos) sum += dryFraction(row);
    const double mean = sum / static_cast<double>(in.productos.size());
    return mean > 0.0 ? mean : 1.0;
}

bool LimitRelaxation::wanted(const FormulationOutcome& outcome)
{
    if (const auto& failure = outcome.validacion.failure) {
        switch (failure->kind) {
        case RefusalKind::NutrientMaximumNotAboveMinimum:
        case RefusalKind::MinimumsAboveQuantity:
        case RefusalKind::MaximumsBelowQuantity:
            return true;
        default:
            return false;
        }
    }
    if (outcome.aportes) return true;
    return outcome.solucion && outcome.solucion->status == SolveStatus::Infeasible;
}

bool LimitRelaxation::solvable(const FormulationInput& input, const SolverOptions& options, double* costo)
{

    if (!FormulationValidator::validate(input).ok()) return false;
    if (ReachabilityCheck::run(input)) return false;
    const FormulationProblem problem(input);
    Tableau t = problem.buildTableau();
    const SolveResult solved = SimplexSolver(options).solve(t);
    if (solved.status != SolveStatus::Optimal) return false;
    if (costo) *costo = -t.at(0, t.rhs()) * input.cantidad;
    return true;
}

FormulationInput LimitRelaxation::relaxed(const FormulationInput& input, const std::vector<LimitMove>& moves)
{
    FormulationInput out = input;
    for (const LimitMove& m : moves) {
        if (m.owner == LimitOwner::Nutrient) {
            for (NutrientRow& n : out.propiedades)
                if (n.id_propiedad == m.id) (m.maximum ? n.maximo : n.minimo) = m.sugerido;
        } else {
            for (IngredientRow& r : out.productos)
                if (r.id_producto == m.id) (m.maximum ? r.maximo : r.minimo) = m.sugerido;
        }
    }
    return out;
}

std::optional<Diagnosis> LimitRelaxation::diagnose(const FormulationInput& in, const SolverOptions& options)
{
    const double q = in.cantidad;
    if (!(q > 0.0) || in.productos.empty() || in.propiedades.empty()) return std::nullopt;
    if (in.vSecaIng && !in.vSecaNut) return std::nullopt;
    for (const IngredientRow& row : in.productos)
        if (!(dryFraction(row) > 0.0)) return std::nullopt;

    const Mode mode = modeOf(in);
    const std::vector<IngredientRow> ings = byId(in);
    const std::vector<RelaxableLimit> lims = limits(in);
    const int n = static_cast<int>(ings.size());
    const int L = static_cast<int>(lims.size());
    const double dBar = referenceDryMatter(in);
    auto moveColumn = [&](std::int64_t id, LimitOwner owner, bool maximum) {
        for (int j = 0; j < L; ++j)
            if (lims[j].owner == owner && lims[j].id == id && lims[j].maximum == maximum) return n + 1 + j;
        return 0;
    };
    // Price of one unit of a move variable: nutrient moves are in the limit's units (times D for a
    // concentration), ingredient moves in shares of the batch.
    std::vector<double> price(L);
    for (int j = 0; j < L; ++j) {
        const RelaxableLimit& l = lims[j];
        if (l.owner == LimitOwner::Ingredient)
            price[j] = l.weight * q;
        else
            price[j] = mode == Mode::Concentration ? l.weight / dBar : l.weight;
    }

    // Every row in "<=" form; a move variable always enters its own row with -1.
    std::vector<SparseRow> rows;
    // sum dm_k x_k times a factor, the mix's dry matter in a concentration row.
    auto dryMatterTerms = [&](SparseRow& r, double factor) {
        for (int k = 1; k <= n; ++k) r.entries.emplace_back(k, factor * dryFraction(ings[k - 1]));
    };
    for (const NutrientRow& nutrient : in.propiedades) {
        if (!nutrient.minimo && !nutrient.maximo) continue;
        auto limitRow = [&](double limit, bool maximum) {
            SparseRow r;
            r.kind = maximum ? RowKind::NutrientMaximum : RowKind::NutrientMinimum;
            r.id = nutrient.id_propiedad;
            const double sign = maximum ? 1.0 : -1.0;
            for (int k = 1; k <= n; ++k) {
                const IngredientRow& ing = ings[k - 1];
                const double v = in.valor(ing.id_producto, nutrient.id_propiedad);
                const double a = mode == Mode::Concentration ? sign * dryFraction(ing) * (v - limit)
                                                             : sign * contentOnBasis(in, ing, nutrient.id_propiedad);
                if (a != 0.0) r.entries.emplace_back(k, a);
            }
            r.own = moveColumn(nutrient.id_propiedad, LimitOwner::Nutrient, maximum);
            r.entries.emplace_back(r.own, -1.0);
            r.rhs = mode == Mode::Concentration ? 0.0 : sign * limit;
            rows.push_back(std::move(r));
        };
        if (nutrient.minimo) limitRow(*nutrient.minimo, false);
        if (nutrient.maximo) limitRow(*nutrient.maximo, true);

        const PlausibleRange range = plausibleRange(nutrient.unidad, nutrient.nombre);
        // A move up or down as far as the nutrient's plausible range allows, no further.
        auto cap = [&](bool maximum, double room) {
            SparseRow r;
            r.id = nutrient.id_propiedad;
            r.entries.emplace_back(moveColumn(nutrient.id_propiedad, LimitOwner::Nutrient, maximum), 1.0);
            if (mode == Mode::Concentration)
                dryMatterTerms(r, -std::max(room, 0.0));
            else
                r.rhs = std::max(room, 0.0);
            rows.push_back(std::move(r));
        };
        const bool pair = nutrient.minimo && nutrient.maximo;
        if (pair && gapTooSmall(*nutrient.minimo, *nutrient.maximo)) {
            // The limits must end up apart by what the checks ask: maximum >= f * minimum + delta.
            const double lo = *nutrient.minimo;
            const double hi = *nutrient.maximo;
            const double f = lo >= 0.0 ? 1.00011 : 0.99989;
            const double delta = 1e-6 * std::max({std::fabs(lo), std::fabs(hi), 1e-3});
            const double g = f * lo - hi + delta;
            SparseRow r;
            r.id = nutrient.id_propiedad;
            if (mode == Mode::Concentration) dryMatterTerms(r, g);
            r.entries.emplace_back(moveColumn(nutrient.id_propiedad, LimitOwner::Nutrient, true), -1.0);
            r.entries.emplace_back(moveColumn(nutrient.id_propiedad, LimitOwner::Nutrient, false), -f);
            r.rhs = mode == Mode::Concentration ? 0.0 : -g;
            rows.push_back(std::move(r));
            cap(false, lo - range.lowest);
            cap(true, range.highest - hi);
        } else if (nutrient.maximo) {
            // Contents above what a limit may be (the protein of urea) could otherwise pull a maximum
            // past its range.
            bool above = false;
            for (const IngredientRow& ing : ings)
                above = above || in.valor(ing.id_producto, nutrient.id_propiedad) > range.highest;
            if (above) cap(true, range.highest - *nutrient.maximo);
        }
    }
    for (int k = 1; k <= n; ++k) {
        const IngredientRow& ing = ings[k - 1];
        if (ing.minimo && *ing.minimo > 0.0) {
            SparseRow r{{{k, -1.0}, {moveColumn(ing.id_producto, LimitOwner::Ingredient, false), -1.0}},
                        -*ing.minimo / q, RowKind::IngredientMinimum, ing.id_producto,
                        moveColumn(ing.id_producto, LimitOwner::Ingredient, false)};
            rows.push_back(std::move(r));
        }
        if (ing.maximo) {
            SparseRow r{{{k, 1.0}, {moveColumn(ing.id_producto, LimitOwner::Ingredient, true), -1.0}},
                        *ing.maximo / q, RowKind::IngredientMaximum, ing.id_producto,
                        moveColumn(ing.id_producto, LimitOwner::Ingredient, true)};
            rows.push_back(std::move(r));
        }
    }
    {
        SparseRow top, bottom;
        for (int k = 1; k <= n; ++k) {
            top.entries.emplace_back(k, 1.0);
            bottom.entries.emplace_back(k, -1.0);
        }
        top.rhs = FormulationProblem::kTotalMax;
        bottom.rhs = -FormulationProblem::kTotalMin;
        top.kind = RowKind::TotalMaximum;
        bottom.kind = RowKind::TotalMinimum;
        rows.push_back(std::move(top));
        rows.push_back(std::move(bottom));
    }

    // Each move variable is counted in units of twice its row's largest ingredient entry, so that a
    // limit the starting mix breaks is repaired by its own move first: the row-repairing first phase
    // takes the most negative entry of the row. Counted in plain units the first phase pivots ingredients
    // in and out and the restart's dual method, from a cost row that is 0 for every ingredient, needs
    // thousands of degenerate pivots on a large formula.
    std::vector<double> unit(static_cast<std::size_t>(L), 1.0);
    for (const SparseRow& r : rows) {
        if (r.own == 0) continue;
        double largest = 0.0;
        for (const auto& [c, a] : r.entries)
            if (c <= n) largest = std::max(largest, std::fabs(a));
        unit[r.own - n - 1] = std::max(1.0, 2.0 * largest);
    }
    const int m = static_cast<int>(rows.size());
    const int width = n + L;
    Tableau t(width, m);
    t.setRowCounts(0, 0);
    for (int j = 0; j < L; ++j) t.at(0, n + 1 + j) = price[j] * unit[j];
    for (int i = 1; i <= m; ++i) {
        const SparseRow& r = rows[i - 1];
        for (const auto& [c, a] : r.entries) t.at(i, c) += c > n ? a * unit[c - n - 1] : a;
        t.at(i, width + i) = 1.0;
        t.at(i, t.rhs()) = r.rhs;
        t.setRow(i, r.kind, r.id);
    }
    const SolveResult solved = SimplexSolver(options).solve(t);
    if (solved.status != SolveStatus::Optimal) return std::nullopt;

    std::vector<double> value(static_cast<std::size_t>(width) + 1, 0.0);
    for (int i = 1; i <= m; ++i)
        if (t.basis(i) <= width) value[t.basis(i)] = std::max(0.0, t.at(i, t.rhs()));
    for (int j = 0; j < L; ++j) value[n + 1 + j] *= unit[j];

    Diagnosis d;
    double mixDryMatter = 0.0;
    for (int k = 1; k <= n; ++k) mixDryMatter += dryFraction(ings[k - 1]) * value[k];
    for (int j = 0; j < L; ++j) d.weightedSum += price[j] * value[n + 1 + j];

    // Each move with its term of the relaxation's optimum (before rounding), the smallest first.
    struct Candidate {
        LimitMove move;
        double term = 0.0;
    };
    std::vector<Candidate> candidates;
    double dmHigh = 0.0;
    for (const IngredientRow& ing : ings) dmHigh = std::max(dmHigh, dryFraction(ing));
    double roundingTerms = 0.0; // what the rounding added, priced as the relaxation prices it at most
    for (int j = 0; j < L; ++j) {
        const RelaxableLimit& l = lims[j];
        const double y = value[n + 1 + j];
        double move = y;
        if (l.owner == LimitOwner::Ingredient)
            move = y * q;
        else if (mode == Mode::Concentration)
            move = mixDryMatter > 0.0 ? y / mixDryMatter : 0.0;
        if (!(move * l.weight > 1e-9)) continue; // rounding residue, not a move
        const double exact = l.maximum ? l.value + move : l.value - move;
        double suggested = roundedOutward(exact, l.scale, l.maximum);
        if (l.owner == LimitOwner::Ingredient && !l.maximum) suggested = std::max(suggested, 0.0);
        const bool concentration = l.owner == LimitOwner::Nutrient && mode == Mode::Concentration;
        roundingTerms += l.weight * std::fabs(suggested - exact) * (concentration ? dmHigh / dBar : 1.0);
        candidates.push_back({{l.owner, l.id, l.maximum, l.value, suggested, l.weight}, price[j] * y});
    }
    if (candidates.empty()) return std::nullopt;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.term < b.term; });
    std::vector<LimitMove> trial;
    for (const Candidate& c : candidates) trial.push_back(c.move);
    if (!solvable(relaxed(in, trial), options, &d.costoRelajado)) return std::nullopt;

    // At the optimum no move can be dropped: the others alone would be a cheaper answer. Dropping move r
    // can give a formula only when r's term is at most what the rounding added to the others, and, with
    // a concentration (moves priced in the mix's dry matter D), what another mix of higher D could save:
    // (highest dry matter / D - 1) times the optimum. Only such moves are tried without, smallest first.
    const double growth = mode == Mode::Concentration && mixDryMatter > 0.0
                              ? std::max(0.0, dmHigh / mixDryMatter - 1.0) * d.weightedSum
                              : 0.0;
    const double doubtful = 2.0 * (growth + roundingTerms) + 1e-9;
    bool dropped = false;
    for (std::size_t i = 0, c = 0; i < trial.size() && trial.size() > 1; ++c) {
        if (candidates[c].term > doubtful) break;
        std::vector<LimitMove> without = trial;
        without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
        if (solvable(relaxed(in, without), options)) {
            trial = std::move(without);
            dropped = true;
        } else {
            ++i;
        }
    }
    if (dropped && !solvable(relaxed(in, trial), options, &d.costoRelajado)) return std::nullopt;
    std::stable_sort(trial.begin(), trial.end(),
                     [](const LimitMove& a, const LimitMove& b) { return a.weightedSize() > b.weightedSize(); });
    d.moves = std::move(trial);
    return d;
}

} // namespace kornalia::optimizer
