#pragma once

#include "optimizer/plausible_range.h"

#include <cstdint>
#include <optional>
#include <string>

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
    NegativeCost,              // a price below 0
    NegativeIngredientLimit,   // an ingredient minimum or maximum below 0
    NutrientValueOutOfRange,   // a content outside the nutrient's plausible range (`range`)
    NutrientLimitOutOfRange,   // a nutrient limit outside its plausible range (`range`)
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
    // For the out-of-range kinds: the range the value must lie in, and the nutrient's unit.
    PlausibleRange range{};
    std::string unidad{};

    bool operator==(const Refusal& o) const
    {
        return kind == o.kind && id_producto == o.id_producto && id_propiedad == o.id_propiedad && value == o.value &&
               minimo == o.minimo && maximo == o.maximo && range.lowest == o.range.lowest &&
               range.highest == o.range.highest && unidad == o.unidad;
    }
};

} // namespace kornalia::optimizer
