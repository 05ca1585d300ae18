#pragma once

#include "catalog/ingredient_catalog.h"
#include "formula/formula.h"

#include <variant>
#include <vector>

class Database;
class Messages;

// "Guardar como Ingrediente" without its screen: the formulated mix becomes a catalogue ingredient
// that other formulas can take in.
class MixAsIngredient {
public:
    struct Prefill {
        double costo = 0.0;        // per unit as fed, rounded to 4 decimals
        double materia_seca = 0.0; // percent, rounded to 2 decimals
    };
    // What the screen opens with (halves to even, as a value rounded to n decimals is).
    static Prefill prefill(const FormulaTotals& totals);

    // The new ingredient's nutrient rows: one for every nutrient of the formula, in its order, with
    // the level the mix reaches, on dry matter as the catalogue keeps contents (levels as fed are
    // divided by the mix's dry matter), at full precision. Refused when a nutrient has no level yet
    // (added since the last refresh), naming it.
    static std::variant<std::vector<NutrientValue>, IngredientCatalog::Refusal> values(const Formula& formula,
                                                                                       const FormulaTotals& totals);

    // "Grabar": the boxes checked in their order, then the nutrient rows, then the ingredient and its
    // rows created in one transaction, with a code new in every formulation type. Refusals are shown
    // with the error icon and a database failure on the error screen; nothing is written then.
    static IngredientCatalog::SaveResult save(Database& db, qint64 idBase, const IngredientInput& input,
                                              const Formula& formula, const FormulaTotals& totals,
                                              Messages& messages);
};
