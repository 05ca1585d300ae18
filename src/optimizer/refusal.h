#pragma once

#include <cstdint>
#include <optional>

namespace kornalia::optimizer {

// Why a formula is refused before anything is solved, in the order the checks are made.
enum class RefusalKind {
    QuantityNotPositive,
    QuantityAboveLimit,
    NoNutrients,
    NoIngredients,
    NutrientsAsFedWithDryIngredients,
    ImpossibleCost,            // not finite, or larger than any feed can cost
    ImpossibleDryMatter,       // not finite or above 100
    ImpossibleNutrientValue,   // a catalogue content that is not finite or out of range
    ImpossibleNutrientLimit,   // a nutrient limit that is not finite or out of range
    ImpossibleIngredientLimit, // an ingredient limit that is not finite or out of range
    NutrientWithoutLimits,
    NutrientMaximumNotAboveMinimum,
    NutrientLimitsTooClose,
    MinimumsAboveQuantity,
    MaximumsBelowQuantity,
    DryMatterNotPositive,
};

// A refusal with what it concerns; the caller words it.
struct Refusal {
    RefusalKind kind = RefusalKind::QuantityNotPositive;
    std::int64_t id_producto = 0;  // the ingredient concerned, 0 when none
    std::int64_t id_propiedad = 0; // the nutrient concerned, 0 when none
    double value = 0.0;            // the number at fault (Q, a cost, a content, a limit)
    std::optional<double> minimo;  // the limits concerned, when the refusal is about a pair of limits
    std::optional<double> maximo;

    bool operator==(const Refusal&) const = default;
};

// Largest size a cost, content or limit of a real feed can have in any unit in use (vitamins are
// counted up to about 1e7 UI/kg): anything beyond is a typing or import fault, not data.
constexpr double kLargestValue = 1e9;

} // namespace kornalia::optimizer
