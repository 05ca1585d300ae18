/*
 * Lays out the least-cost programme over ingredient shares as a tableau. The constructor keeps a
 * reference to the input, which must therefore outlive the problem, and an id-sorted copy of its
 * ingredients. buildTableau writes costs in row 0, then nutrient rows, ingredient rows and two
 * total rows, each in less-or-equal form with its own slack column n + r.
 */
#include "optimizer/formulation_problem.h"

#include <algorithm>
#include <vector>

namespace kornalia::optimizer {

FormulationProblem::FormulationProblem(const FormulationInput& input)
    : input_(input), cantidad_(input.cantidad), ingredientes_(input.productos)
{
    // Stable, so ingredients with equal ids keep their workspace order; column k holds
    // ingredientes_[k - 1].
    std::stable_sort(ingredientes_.begin(), ingredientes_.end(),
                     [](const IngredientRow& a, const IngredientRow& b) { return a.id_producto < b.id_producto; });
}

Tableau FormulationProblem::buildTableau() const
{
    const int n = static_cast<int>(ingredientes_.size());
    int nutrientRows = 0;
    for (const NutrientRow& row : input_.propiedades) nutrientRows += (row.minimo ? 1 : 0) + (row.maximo ? 1 : 0);
    int ingredientRows = n;
    for (const IngredientRow& row : ingredientes_) ingredientRows += row.maximo ? 1 : 0;
    // Example: nutrients with both limits, with a minimum only, and with none give 3 rows; 4
    // ingredients, one with a maximum, give 5; m = 3 + 5 + 2 = 10.
    const int m = nutrientRows + ingredientRows + 2;

    Tableau t(n, m);
    t.setRowCounts(nutrientRows, ingredientRows);
    const int rhs = t.rhs();
    const double q = cantidad_;

    for (int k = 1; k <= n; ++k) {
        const IngredientRow& ing = ingredientes_[k - 1];
        t.setId(k, ing.id_producto);
        // Percent to fraction, 88 becomes 0.88; a missing dry matter gives 0.
        t.setDm(k, ing.materia_seca.value_or(0.0) / 100.0);
        t.at(0, k) = input_.vSecaIng ? ing.costo_seca : ing.costo_humeda;
    }

    int r = 1;
    std::vector<double> contents(static_cast<std::size_t>(n) + 1);
    for (const NutrientRow& nutrient : input_.propiedades) {
        if (!nutrient.minimo && !nutrient.maximo) continue;
        // Looked up once per nutrient, for both of its rows.
        for (int k = 1; k <= n; ++k) contents[k] = input_.valor(t.id(k), nutrient.id_propiedad);
        auto writeRow = [&](double limit, bool isMinimum) {
            const double sign = isMinimum ? -1.0 : 1.0;
            for (int k = 1; k <= n; ++k) {
                const double v = contents[k];
                const double dm = t.dm(k);
                if (input_.vSecaIng && input_.vSecaNut) {
                    t.at(r, k) = sign * v;
                } else if (!input_.vSecaIng && !input_.vSecaNut) {
                    // Contents are on a dry basis, so they are multiplied by dm to state them as
                    // fed.
                    t.at(r, k) = sign * v * dm;
                } else {
                    // Dry nutrients with as-fed ingredients, the only mixed pair the validator
                    // lets through: a dry-matter concentration, sum dm·x·(v − limit) ≥ 0, negated
                    // for the minimum. With limit 18, v 20 and dm 0.9 the minimum's entry is −1.8.
                    t.at(r, k) = isMinimum ? dm * (limit - v) : dm * (v - limit);
                }
            }
            t.at(r, rhs) = (input_.vSecaIng == input_.vSecaNut) ? sign * limit : 0.0;
            t.at(r, n + r) = 1.0;
            t.setRow(r, isMinimum ? RowKind::NutrientMinimum : RowKind::NutrientMaximum, nutrient.id_propiedad);
            ++r;
        };
        if (nutrient.minimo) writeRow(*nutrient.minimo, true);
        if (nutrient.maximo) writeRow(*nutrient.maximo, false);
    }

    for (int k = 1; k <= n; ++k) {
        const IngredientRow& ing = ingredientes_[k - 1];
        // Equal limits are met exactly: the solver's tolerances need no widening of the data.
        t.at(r, k) = -1.0;
        t.at(r, n + r) = 1.0;
        // Written for every ingredient, so −x_k ≤ 0 keeps each share nonnegative. Limits are in
        // batch units divided by Q: a minimum of 250 with Q 1000 gives −0.25.
        t.at(r, rhs) = ing.minimo ? -*ing.minimo / q : 0.0;
        t.setRow(r, RowKind::IngredientMinimum, ing.id_producto);
        ++r;
        if (ing.maximo) {
            t.at(r, k) = 1.0;
            t.at(r, n + r) = 1.0;
            t.at(r, rhs) = *ing.maximo / q;
            t.setRow(r, RowKind::IngredientMaximum, ing.id_producto);
            ++r;
        }
    }

    for (int k = 1; k <= n; ++k) {
        t.at(r, k) = 1.0;
        t.at(r + 1, k) = -1.0;
    }
    // The shares are held between 0.99999999 and 1.00000001 rather than to exactly 1.
    t.at(r, rhs) = kTotalMax;
    t.at(r + 1, rhs) = -kTotalMin;
    t.at(r, n + r) = 1.0;
    t.at(r + 1, n + r + 1) = 1.0;
    t.setRow(r, RowKind::TotalMaximum, 0);
    t.setRow(r + 1, RowKind::TotalMinimum, 0);
    return t;
}

} // namespace kornalia::optimizer
