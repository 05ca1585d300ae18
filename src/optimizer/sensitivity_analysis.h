#pragma once

#include "optimizer/formulation_input.h"
#include "optimizer/tableau.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kornalia::optimizer {

enum class RecordKind { ActiveIngredient, InactiveIngredient, NutrientLimit, IngredientLimit };

// The record kind as `tipo` stores it: "IA", "II", "RN", "RI".
inline const char* tipoCode(RecordKind kind)
{
    switch (kind) {
    case RecordKind::ActiveIngredient:
        return "IA";
    case RecordKind::InactiveIngredient:
        return "II";
    case RecordKind::NutrientLimit:
        return "RN";
    case RecordKind::IngredientLimit:
        return "RI";
    }
    return "";
}

// One row of `rsAnalisis`, in numbers: the caller names it from `id` and `limit`.
struct AnalysisRecord {
    RecordKind kind = RecordKind::ActiveIngredient;
    std::int64_t id = 0;                        // the ingredient, or the nutrient or ingredient the limit belongs to
    RowKind limit = RowKind::IngredientMinimum; // for limit records: which limit
    bool found = true;                          // false: the ingredient is missing from the workspace ("XXX", values 0)
    double valor1 = 0.0;
    double valor2 = 0.0;
    double valor3 = 0.0;
    // Active ingredient whose price may rise without bound: valor2 is 0, but not because there is no room.
    bool unlimited = false;

    bool operator==(const AnalysisRecord&) const = default;
};

// Price ranges and limit costs read off a final tableau: active ingredients ("IA"), inactive ones
// ("II"), binding nutrient limits ("RN") and binding ingredient limits ("RI"), in that order.
class SensitivityAnalysis {
public:
    // productos is the workspace's ingredient set; an id of the tableau missing from it gives a record
    // with found = false.
    static std::vector<AnalysisRecord> records(const Tableau& t, const std::vector<IngredientRow>& productos,
                                               double cantidad, bool vSecaIng, bool vSecaNut, double epsilon = 1e-9);
};

} // namespace kornalia::optimizer
