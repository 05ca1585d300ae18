/*
 * Turns a formulated mix into what a new catalogue ingredient needs. `prefill` rounds the mix's
 * totals for the screen to open with, and `values` turns each nutrient level of the formula into a
 * content on dry matter. `save` checks the typed fields first and the nutrient rows second, and
 * only then hands both to `IngredientCatalog`. A refusal from either check is shown as an error
 * and returned with its field, and nothing is written.
 */
#include "workspace/mix_as_ingredient.h"

#include "common/figure_format.h"
#include "common/messages.h"

MixAsIngredient::Prefill MixAsIngredient::prefill(const FormulaTotals& totals)
{
    // Ties go to the even digit: cost keeps 4 decimals and dry matter keeps 2.
    return {FigureFormat::roundHalfEven(totals.costoHumeda, 4), FigureFormat::roundHalfEven(totals.materiaSeca, 2)};
}

std::variant<std::vector<NutrientValue>, IngredientCatalog::Refusal> MixAsIngredient::values(const Formula& formula,
                                                                                              const FormulaTotals& totals)
{
    using Refusal = IngredientCatalog::Refusal;
    using Field = IngredientCatalog::Field;
    // Only levels shown as fed are divided; levels on dry matter are already what the catalogue
    // keeps.
    const bool asFed = formula.nutrientBasis == Basis::AsFed;
    std::vector<NutrientValue> out;
    out.reserve(formula.nutrients.size());
    for (const NutrientLine& n : formula.nutrients) {
        // One nutrient without a level refuses the whole list; no partial rows are returned.
        if (!n.valor)
            return Refusal{Field::NutrientValues,
                           QStringLiteral("El Nutriente %1 no tiene valor en la fórmula.\n\nFormule antes de "
                                          "guardarla como Ingrediente.")
                               .arg(n.nombre.trimmed())};
        // A content as fed is the content on dry matter times the dry matter: the other way round here.
        if (asFed && !(totals.materiaSeca > 0))
            return Refusal{Field::NutrientValues,
                           QStringLiteral("La fórmula no tiene materia seca: sus nutrientes no se pueden expresar "
                                          "sobre materia seca.")};
        // Example: a level of 2.0 as fed with 40 percent dry matter gives 2.0 / 0.4 = 5.0 on dry
        // matter.
        out.push_back({n.id, asFed ? *n.valor / (totals.materiaSeca / 100.0) : *n.valor});
    }
    return out;
}

IngredientCatalog::SaveResult MixAsIngredient::save(Database& db, qint64 idBase, const IngredientInput& input,
                                                    const Formula& formula, const FormulaTotals& totals,
                                                    Messages& messages)
{
    using Refusal = IngredientCatalog::Refusal;
    const auto read = IngredientCatalog::read(input);
    if (const auto* refusal = std::get_if<Refusal>(&read)) {
        messages.error(refusal->message);
        // false with id 0 means nothing was saved; the field lets the screen put the focus back on
        // it.
        return {false, 0, refusal->field};
    }
    const auto rows = values(formula, totals);
    if (const auto* refusal = std::get_if<Refusal>(&rows)) {
        messages.error(refusal->message);
        return {false, 0, refusal->field};
    }
    IngredientCatalog catalog(db, idBase);
    // Both std::get calls hold because any refusal has already returned above.
    return catalog.save(std::nullopt, std::get<IngredientRecord>(read), messages,
                        std::get<std::vector<NutrientValue>>(rows), IngredientCatalog::CodeScope::AllTypes);
}
