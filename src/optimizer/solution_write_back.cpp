/*
 * Turns the basic values of a final tableau into amounts and shares per ingredient: the right-hand
 * side of each basic ingredient column is its share on the basis vSecaIng chooses, and the other
 * basis follows from dry matter and the column totals.
 */
#include "optimizer/solution_write_back.h"

#include <algorithm>

namespace kornalia::optimizer {

WriteBackResult SolutionWriteBack::amounts(const Tableau& t, const std::vector<IngredientRow>& productos,
                                           double cantidad, bool vSecaIng)
{
    // Sorting pointers keeps filas and sorted in the same order, so an index into one is the same
    // ingredient in the other.
    std::vector<const IngredientRow*> sorted;
    for (const IngredientRow& row : productos) sorted.push_back(&row);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->id_producto < b->id_producto; });

    WriteBackResult result;
    for (const IngredientRow* row : sorted) result.filas.push_back(IngredientAmounts{row->id_producto});

    double sumSeca = 0.0;
    double sumHumeda = 0.0;
    for (int i = 1; i <= t.m(); ++i) {
        const int k = t.basis(i);
        // Columns above n are slacks, which carry no amount.
        if (k > t.n()) continue;
        auto it = std::find_if(result.filas.begin(), result.filas.end(),
                               [&](const auto& f) { return f.id_producto == t.id(k); });
        if (it == result.filas.end()) {
            result.missing.push_back(t.id(k));
            continue;
        }
        const IngredientRow& row = *sorted[it - result.filas.begin()];
        const double ms = row.materia_seca.value_or(0.0) / 100.0;
        // E.g. w 0.25, cantidad 1000 and dry matter 88 on the dry basis give 250 dry and about
        // 284.1 as fed.
        double w = t.at(i, t.rhs());
        if (w < 0.0 && w > -1e-9) w = 0.0; // rounding residue of a zero share
        if (vSecaIng) {
            it->porcentaje_seca = w;
            it->cantidad_seca = w * cantidad;
            // Dry matter is refused at 0 before solving; never divide by it here either.
            it->cantidad_humeda = ms > 0.0 ? it->cantidad_seca / ms : 0.0;
        } else {
            it->porcentaje_humeda = w;
            it->cantidad_humeda = w * cantidad;
            it->cantidad_seca = it->cantidad_humeda * ms;
        }
        sumSeca += it->cantidad_seca;
        sumHumeda += it->cantidad_humeda;
    }
    // Ingredients that are not basic keep 0 on both bases.
    for (IngredientAmounts& f : result.filas) {
        if (vSecaIng) {
            f.porcentaje_humeda = sumHumeda != 0.0 ? f.cantidad_humeda / sumHumeda : 0.0;
        } else {
            f.porcentaje_seca = sumSeca != 0.0 ? f.cantidad_seca / sumSeca : 0.0;
        }
    }
    return result;
}

} // namespace kornalia::optimizer
