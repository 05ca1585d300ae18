#pragma once

#include "optimizer/formulation_input.h"
#include "optimizer/tableau.h"

#include <vector>

namespace kornalia::optimizer {

// The linear programme of one formulation: minimise the batch cost over the ingredient shares,
// subject to the nutrient limits, the ingredient limits and the shares adding up to 1.
class FormulationProblem {
public:
    // The input as validated (Q > 0).
    explicit FormulationProblem(const FormulationInput& input);

    // Ingredients in column order: ascending `id_producto`, ties in their workspace order.
    const std::vector<IngredientRow>& ingredientes() const { return ingredientes_; }
    const FormulationInput& input() const { return input_; }
    double cantidad() const { return cantidad_; }

    Tableau buildTableau() const;

    static constexpr double kTotalMax = 1.00000001;
    static constexpr double kTotalMin = 0.99999999;

private:
    const FormulationInput& input_;
    double cantidad_;
    std::vector<IngredientRow> ingredientes_;
};

} // namespace kornalia::optimizer
