/*
 * Builds the composition table: one column per formula nutrient, one row per ingredient line with
 * its quantities and its share of each nutrient taken from the catalogue, then a total row summing
 * every line.
 */
#include "formula/composition.h"

namespace Composition {

CompositionTable build(const Formula& formula, const CatalogueValues& catalogue)
{
    CompositionTable table;
    // Without nutrients the table has neither columns nor rows.
    if (formula.nutrients.empty()) return table;
    table.columns.reserve(formula.nutrients.size());
    for (const NutrientLine& n : formula.nutrients) table.columns.push_back({n.id, n.nombre.trimmed()});

    const std::size_t width = table.columns.size();
    CompositionTable::Row total;
    // Engaged at 0 so the sums below can add through the optionals.
    total.cantidad_seca = 0.0;
    total.porcentaje_seca = 0.0;
    total.cantidad_humeda = 0.0;
    total.porcentaje_humeda = 0.0;
    // A nutrient no ingredient has still totals 0: the mix holds none of it.
    total.aportes.assign(width, 0.0);

    table.rows.reserve(formula.ingredients.size() + 1);
    for (const IngredientLine& l : formula.ingredients) {
        CompositionTable::Row row;
        row.id_producto = l.id;
        row.nombre = l.nombre;
        row.cantidad_seca = l.cantidad_seca;
        row.porcentaje_seca = l.porcentaje_seca;
        row.cantidad_humeda = l.cantidad_humeda;
        row.porcentaje_humeda = l.porcentaje_humeda;
        *total.cantidad_seca += l.cantidad_seca.value_or(0.0);
        *total.porcentaje_seca += l.porcentaje_seca.value_or(0.0);
        *total.cantidad_humeda += l.cantidad_humeda.value_or(0.0);
        *total.porcentaje_humeda += l.porcentaje_humeda.value_or(0.0);

        row.aportes.assign(width, std::nullopt);
        // An ingredient missing from the catalogue keeps every contribution null.
        if (const CatalogueValues::Ingredient* c = catalogue.find(l.id)) {
            // Worked out as the nutrient levels are, so that the total row reads exactly as they do.
            const bool dry = formula.nutrientBasis == Basis::Dry;
            // Dry matter as a fraction; a missing value counts as 0, so that ingredient adds
            // nothing on the as-fed basis.
            const double ms = c->materia_seca.value_or(0.0) / 100.0;
            for (std::size_t i = 0; i < width; ++i) {
                const auto valor = c->valor(table.columns[i].id_propiedad);
                // A missing value leaves the cell null and adds nothing to the total.
                if (!valor) continue;
                // Example: a value of 20 at porcentaje_seca 0.25 gives 5 on the dry basis; as fed,
                // with 88 % dry matter and porcentaje_humeda 0.25, it gives 20 × 0.88 × 0.25 =
                // 4.4.
                const double aporte = dry ? *valor * l.porcentaje_seca.value_or(0.0)
                                         : *valor * ms * l.porcentaje_humeda.value_or(0.0);
                row.aportes[i] = aporte;
                *total.aportes[i] += aporte;
            }
        }
        table.rows.push_back(std::move(row));
    }
    // The total row always comes last.
    table.rows.push_back(std::move(total));
    return table;
}

} // namespace Composition
