#pragma once

#include "optimizer/formulation_input.h"
#include "optimizer/tableau.h"

#include <cstdint>
#include <vector>

namespace kornalia::optimizer {

// Result columns of one `rsProductos` row.
struct IngredientAmounts {
    std::int64_t id_producto = 0;
    double cantidad_seca = 0.0;
    double porcentaje_seca = 0.0;
    double cantidad_humeda = 0.0;
    double porcentaje_humeda = 0.0;
    double costo_total = 0.0; // reset here; the results refresh sets it

    bool operator==(const IngredientAmounts&) const = default;
};

struct WriteBackResult {
    std::vector<IngredientAmounts> filas; // every ingredient, ascending `id_producto`
    std::vector<std::int64_t> missing;    // ingredients of the tableau missing from the workspace
};

// Amounts and shares on both bases from the basic values of a final tableau.
class SolutionWriteBack {
public:
    static WriteBackResult amounts(const Tableau& t, const std::vector<IngredientRow>& productos, double cantidad,
                                   bool vSecaIng);
};

} // namespace kornalia::optimizer
