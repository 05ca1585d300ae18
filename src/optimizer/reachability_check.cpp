/*
 * Refuses a formula when one of its nutrient minimums cannot be reached. Nutrients without a
 * minimum are skipped. For each other nutrient a quick test asks whether one ingredient at its
 * largest share reaches the minimum. If none does, a greedy bound on the best mix decides. The
 * first nutrient failing both tests is reported with each ingredient's content and its content at
 * the largest share.
 */
#include "optimizer/reachability_check.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kornalia::optimizer {

namespace {

// Largest share the tableau lets the ingredient take.
double largestShare(const IngredientRow& row, double q)
{
    // Example: a maximum of 300 in a batch of 1000 gives a share of 0.3; with no maximum the
    // ingredient may fill the whole batch.
    return row.maximo ? *row.maximo / q : 1.0;
}

// Best value of sum(a_k x_k) with 0 <= x_k <= u_k and the shares' total inside the tableau's band.
double bestMix(std::vector<std::pair<double, double>> terms)
{
    // The greedy fill, largest coefficient first, gives the exact optimum of this
    // single-constraint problem. Positive terms fill up to the band's top, and non-positive ones
    // only as far as the bottom the total must reach.
    std::sort(terms.begin(), terms.end(), [](const auto& l, const auto& r) { return l.first > r.first; });
    constexpr double kTotalMax = 1.00000001;
    constexpr double kTotalMin = 0.99999999;
    double total = 0.0;
    double best = 0.0;
    for (const auto& [a, u] : terms) {
        const double room = a > 0.0 ? kTotalMax - total : kTotalMin - total;
        // Once the band is reached, no later term can add anything.
        if (room <= 0.0) break;
        // A negative cap counts as 0.
        const double x = std::min(std::max(u, 0.0), room);
        best += a * x;
        total += x;
    }
    return best;
}

// The single-ingredient test alone refuses mixes such as 30 % of a 44 % protein meal plus 10 % of a
// 60 % one; only a minimum that the best mix misses is refused.
bool reachableByMix(const FormulationInput& input, const NutrientRow& nutrient, double q)
{
    const double minimo = *nutrient.minimo;
    std::vector<std::pair<double, double>> terms;
    double target = minimo;
    // The tolerance grows with the largest magnitude among the minimum and the coefficients.
    double scale = 1.0 + std::fabs(minimo);
    for (const IngredientRow& row : input.productos) {
        const double v = input.valor(row.id_producto, nutrient.id_propiedad);
        const double dm = row.materia_seca.value_or(0.0) / 100.0;
        double a = v;
        // Ingredients on dry matter take the content as it is; with both as fed it is weighted by
        // the dry-matter fraction.
        if (!input.vSecaIng && !input.vSecaNut) a = v * dm;
        // A minimum concentration in the mix's dry matter, sum(x dm v) >= min × sum(x dm), is
        // linear as sum(x dm (v − min)) >= 0, so the target becomes 0.
        if (!input.vSecaIng && input.vSecaNut) a = dm * (v - minimo);
        terms.emplace_back(a, largestShare(row, q));
        scale = std::max(scale, std::fabs(a));
    }
    if (!input.vSecaIng && input.vSecaNut) target = 0.0;
    return bestMix(std::move(terms)) >= target - 1e-9 * scale;
}

} // namespace

std::optional<ReachabilityFailure> ReachabilityCheck::run(const FormulationInput& input)
{
    const double cantidad = input.cantidad;
    for (const NutrientRow& nutrient : input.propiedades) {
        if (!nutrient.minimo) continue;
        const double minimo = *nutrient.minimo;

        auto contribution = [&](const IngredientRow& row) {
            const auto found = input.findValor(row.id_producto, nutrient.id_propiedad);
            double c = 0.0;
            // A content missing from the catalogue contributes 0.
            if (found) c = input.vSecaNut ? *found : *found * (row.materiaSecaActual.value_or(0.0) / 100.0);
            const double f = row.maximo ? *row.maximo / cantidad : 1.0;
            return std::pair{c, f};
        };

        const bool single = std::any_of(input.productos.begin(), input.productos.end(), [&](const auto& row) {
            const auto [c, f] = contribution(row);
            return c * f >= minimo;
        });
        // The mix bound runs only when no single ingredient reaches the minimum.
        if (single || reachableByMix(input, nutrient, cantidad)) continue;

        ReachabilityFailure failure;
        failure.id_propiedad = nutrient.id_propiedad;
        failure.minimo = minimo;
        // The report has one row per ingredient, in the workspace's order.
        for (const IngredientRow& row : input.productos) {
            const auto [c, f] = contribution(row);
            failure.rsAportes.push_back(AporteRow{row.id_producto, row.maximo, c, c * f});
        }
        return failure;
    }
    return std::nullopt;
}

} // namespace kornalia::optimizer
