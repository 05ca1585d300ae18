#pragma once

#include "optimizer/formulation_input.h"
#include "optimizer/tableau.h"

#include <string>
#include <vector>

namespace kornalia::optimizer {

// One row of `rsAnalisis`.
struct AnalysisRecord {
    std::string tipo; // "IA", "II", "RN" or "RI"
    std::string detalle;
    double valor1 = 0.0;
    double valor2 = 0.0;
    double valor3 = 0.0;

    bool operator==(const AnalysisRecord&) const = default;
};

// Price ranges and limit costs read off a final tableau: active ingredients ("IA"), inactive ones
// ("II"), binding nutrient limits ("RN") and binding ingredient limits ("RI"), in that order.
class SensitivityAnalysis {
public:
    // productos is the workspace's ingredient set; an id of the tableau missing from it gives "XXX".
    static std::vector<AnalysisRecord> records(const Tableau& t, const std::vector<IngredientRow>& productos,
                                               double cantidad, bool vSecaIng, double epsilon = 1e-9);
};

} // namespace kornalia::optimizer
