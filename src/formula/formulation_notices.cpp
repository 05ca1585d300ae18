/*
 * Turns what the optimizer reports into the notices shown to the user, each with its Spanish text,
 * icon, title and a focus flag. Ingredients and nutrients are named from the formula's own lines,
 * and numbers are written with the decimal separator the caller passes in. `all()` gathers one
 * outcome into a list: a validation refusal, then the notices of a solve, then one notice per
 * missing ingredient. Nothing here reads the database or keeps state between calls.
 */
#include "formula/formulation_notices.h"

#include "common/figure_format.h"
#include "common/number_format.h"

#include <cmath>

namespace opt = kornalia::optimizer;

namespace {

// Gives the trimmed name of the line, or the bare id as text when the formula has no ingredient
// line with that id, so a notice still names something.
QString ingredientName(const Formula& f, qint64 id)
{
    const IngredientLine* l = f.ingredient(id);
    return l ? l->nombre.trimmed() : QString::number(id);
}

// Same fallback as for ingredients: an unknown nutrient id is shown as its number.
QString nutrientName(const Formula& f, qint64 id)
{
    const NutrientLine* n = f.nutrient(id);
    return n ? n->nombre.trimmed() : QString::number(id);
}

// A number that no feed can have, written so that the user recognises what is stored.
QString impossible(double v, QChar sep)
{
    // NaN is tested first because it is neither finite nor infinite. A finite value keeps six
    // significant digits, e.g. 123.456789 becomes "123.457" and, with ',' as separator, "123,457".
    if (std::isnan(v)) return QStringLiteral("no es un número");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("infinito") : QStringLiteral("-infinito");
    QString text = QString::number(v, 'g', 6);
    text.replace(u'.', sep);
    return text;
}

// "mínimo" or "máximo": which of the two limits of the refusal holds the value at fault.
QString whichLimit(const opt::Refusal& r)
{
    // Gives "mínimo" only when a minimum exists and equals the refused value exactly. Any other
    // case, including a refusal with no minimum, is reported as "máximo".
    return r.minimo && *r.minimo == r.value ? QStringLiteral("mínimo") : QStringLiteral("máximo");
}

// "0 y 100 %": the plausible range with the nutrient's unit.
QString rangeText(const opt::Refusal& r, QChar sep)
{
    // The unit is trimmed and appended with a space only when something remains, so a nutrient
    // without a unit shows just the two bounds.
    const QString unit = QString::fromStdString(r.unidad).trimmed();
    QString text = NumberFormat::format(r.range.lowest, QStringLiteral("0"), sep) + QStringLiteral(" y ") +
                   NumberFormat::format(r.range.highest, QStringLiteral("0"), sep);
    if (!unit.isEmpty()) text += u' ' + unit;
    return text;
}

// The focus flag defaults to false. Only the quantity notices set it.
Notice errorNotice(const QString& text, bool focus = false)
{
    return Notice{Messages::Icon::Error, text, Messages::defaultTitle(), focus};
}

// Keeps the error icon but uses the cancelled title, which marks the refusals that stop
// formulation.
Notice cancelled(const QString& text)
{
    return Notice{Messages::Icon::Error, text, FormulationNotices::cancelledTitle(), false};
}

// No icon, the default title and no focus, for refusals that only ask the user to correct an
// entry.
Notice plain(const QString& text)
{
    return Notice{Messages::Icon::None, text, Messages::defaultTitle(), false};
}

} // namespace

Notice FormulationNotices::quantityNotNumeric()
{
    return errorNotice(QStringLiteral("La cantidad a elaborar debe ser numérica"), true);
}

Notice FormulationNotices::refusal(const opt::Refusal& r, const Formula& f, QChar sep)
{
    using K = opt::RefusalKind;
    const QString ingredient = ingredientName(f, r.id_producto);
    const QString nutrient = nutrientName(f, r.id_propiedad);
    auto fixed = [sep](double v) { return FigureFormat::text(v, Figure::NoticeValue, sep); };
    switch (r.kind) {
    // Both quantity refusals set focus, as `quantityNotNumeric()` does.
    case K::QuantityNotPositive:
        return errorNotice(QStringLiteral("La cantidad a elaborar debe ser mayor que cero"), true);
    case K::QuantityAboveLimit:
        return errorNotice(QStringLiteral("La cantidad a elaborar no puede ser mayor a 1000"), true);
    case K::NoNutrients:
        return errorNotice(QStringLiteral("Debe ingresar al menos una restricción para los Nutrientes"));
    case K::NoIngredients:
        return errorNotice(QStringLiteral("Debe ingresar al menos un Ingrediente"));
    // Unlike the other impossible combinations, this one is shown as a plain notice rather than as
    // a cancellation.
    case K::NutrientsAsFedWithDryIngredients:
        return plain(QStringLiteral("No es posible formular nutrientes en húmeda e ingredientes en base seca"));
    case K::ImpossibleCost:
        return cancelled(QStringLiteral("El precio del ingrediente <%1> no es un valor posible: %2")
                             .arg(ingredient, impossible(r.value, sep)));
    case K::ImpossibleDryMatter:
        return cancelled(QStringLiteral("La materia seca del ingrediente <%1> debe estar entre 0 y 100: %2")
                             .arg(ingredient, impossible(r.value, sep)));
    case K::ImpossibleNutrientValue:
        return cancelled(QStringLiteral("El contenido de <%1> del ingrediente <%2> no es un valor posible: %3")
                             .arg(nutrient, ingredient, impossible(r.value, sep)));
    case K::ImpossibleNutrientLimit:
        return cancelled(QStringLiteral("El límite de la propiedad <%1> no es un valor posible: %2")
                             .arg(nutrient, impossible(r.value, sep)));
    case K::ImpossibleIngredientLimit:
        return cancelled(QStringLiteral("El límite del ingrediente <%1> no es un valor posible: %2")
                             .arg(ingredient, impossible(r.value, sep)));
    case K::NegativeCost:
        return cancelled(QStringLiteral("El precio del ingrediente <%1> no puede ser negativo: %2")
                             .arg(ingredient, impossible(r.value, sep)));
    case K::NegativeIngredientLimit:
        // The same kind covers either limit, and `whichLimit()` decides which word fills the first
        // placeholder.
        return cancelled(QStringLiteral("El %1 del ingrediente <%2> no puede ser negativo: %3")
                             .arg(whichLimit(r), ingredient, impossible(r.value, sep)));
    case K::NutrientValueOutOfRange:
        return cancelled(QStringLiteral("El contenido de <%1> del ingrediente <%2> debe estar entre %3: %4")
                             .arg(nutrient, ingredient, rangeText(r, sep), impossible(r.value, sep)));
    case K::NutrientLimitOutOfRange:
        return cancelled(QStringLiteral("El %1 de la propiedad <%2> debe estar entre %3: %4")
                             .arg(whichLimit(r), nutrient, rangeText(r, sep), impossible(r.value, sep)));
    case K::NutrientWithoutLimits:
        return plain(QStringLiteral("Debe ingresar un valor mínimo o máximo para la propiedad <%1>").arg(nutrient));
    case K::NutrientMaximumNotAboveMinimum:
        return plain(QStringLiteral("El valor máximo debe ser mayor al mínimo para la propiedad <%1>").arg(nutrient));
    case K::NutrientLimitsTooClose: {
        // A missing limit is shown as 0.
        const double lo = r.minimo.value_or(0.0);
        const double hi = r.maximo.value_or(0.0);
        // The first line pairs the minimum with the minimum raised by 0.01 %, and the second pairs
        // the maximum lowered by 0.01 % with the maximum. Both adjusted values are rounded
        // half-even to two decimals. For example, a minimum of 100 gives 100 × 1.0001 = 100.01,
        // and a maximum of 100.005 gives 100.005 / 1.0001 ≈ 99.995, which rounds to 100.00.
        return plain(
            QStringLiteral("El valor máximo debe ser mayor al mínimo en al menos el 0.01% para la propiedad <%1>\n\n"
                           "%2    %3\n%4    %5")
                .arg(nutrient, fixed(lo), fixed(FigureFormat::roundHalfEven(lo * 1.0001, 2)),
                     fixed(FigureFormat::roundHalfEven(hi / 1.0001, 2)), fixed(hi)));
    }
    case K::MinimumsAboveQuantity:
        return cancelled(QStringLiteral(
            "La suma de los valores mínimos para los ingredientes es superior a la cantidad total a elaborar"));
    case K::MaximumsBelowQuantity:
        return cancelled(QStringLiteral(
            "La suma de los valores máximos para los ingredientes no alcanzan la cantidad total a elaborar"));
    case K::DryMatterNotPositive:
        return cancelled(
            QStringLiteral("La materia seca del ingrediente <%1> debe ser mayor que cero").arg(ingredient));
    }
    // Reached only for a kind the switch does not list. It gives a plain notice with empty text.
    return plain(QString());
}

std::vector<Notice> FormulationNotices::solved(const opt::SolveResult& result)
{
    std::vector<Notice> out;
    // The pass-limit notice, when present, always comes before the status notice. An optimal
    // result with no pass limit gives an empty list.
    if (result.passLimitReached) out.push_back(plain(QStringLiteral("No es posible definir el estado de la solución")));
    switch (result.status) {
    case opt::SolveStatus::Infeasible:
        // Infeasibility is the only status shown with a warning icon and its own title.
        out.push_back(Notice{Messages::Icon::Warning, QStringLiteral("No es posible cumplir todas las restricciones"),
                             QStringLiteral("Se ha detenido la Formulación"), false});
        break;
    case opt::SolveStatus::NotStandard:
        out.push_back(plain(QStringLiteral("Problema no standar")));
        break;
    case opt::SolveStatus::Unbounded:
        out.push_back(plain(QStringLiteral(
            "Aun existen ingredientes que pueden mejorar la solución pero no es posible desplazar otros")));
        break;
    case opt::SolveStatus::IterationLimit:
        out.push_back(plain(QStringLiteral(
            "Se ha detenido la ejecución sin llegar a una solución óptima luego de 1.000.000 de iteraciones")));
        break;
    case opt::SolveStatus::Optimal:
        break;
    }
    return out;
}

Notice FormulationNotices::missingIngredient(qint64 idProducto)
{
    return errorNotice(QStringLiteral("No se pudo obtener los datos del ingrediente %1").arg(idProducto));
}

Notice FormulationNotices::withoutDryMatter(const QString& nombre)
{
    return errorNotice(QStringLiteral("El Ingrediente no posee materia seca definida\n\nEl ingrediente %1 no se ha "
                                      "ingresado a la Fórmula")
                           .arg(nombre));
}

QString FormulationNotices::aportesCaption(const opt::ReachabilityFailure& failure, const Formula& formula, QChar sep)
{
    // A caption string, not a notice. The minimum is written with the `Plain2` figure and the
    // given separator.
    return QStringLiteral("PROBLEMA CON RESTRICCIÓN: Mínimo para %1 = %2")
        .arg(nutrientName(formula, failure.id_propiedad),
             FigureFormat::text(failure.minimo, Figure::Plain2, sep));
}

Notice FormulationNotices::aportesNotice(const opt::ReachabilityFailure& failure, const Formula& formula)
{
    // An error with the cancelled title, naming only the nutrient whose minimum cannot be reached.
    return Notice{Messages::Icon::Error,
                  QStringLiteral("No es posible alcanzar el Mínimo para la propiedad %1")
                      .arg(nutrientName(formula, failure.id_propiedad)),
                  cancelledTitle(), false};
}

std::vector<Notice> FormulationNotices::all(const opt::FormulationOutcome& outcome, const Formula& formula, QChar sep)
{
    std::vector<Notice> out;
    // A refusal notice is added first, when the validation failed.
    if (outcome.validacion.failure) out.push_back(refusal(*outcome.validacion.failure, formula, sep));
    // When the outcome carries a solve result, its notices replace the whole list built so far,
    // including any refusal notice.
    if (outcome.solucion) out = solved(*outcome.solucion);
    // Missing-ingredient notices are appended last, one per id in the outcome's order, whatever
    // happened above.
    for (qint64 id : outcome.missing) out.push_back(missingIngredient(id));
    return out;
}
