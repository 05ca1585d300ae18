#include "optimizer/formulation_validator.h"

#include "optimizer/number_text.h"

#include <cmath>

namespace kornalia::optimizer {

namespace {

Message errorOnCantidad(const char* text)
{
    return Message{text, "Kornalia", MessageIcon::Error, "txt_cantidad"};
}

Message cancelled(std::string text)
{
    return Message{std::move(text), FormulationValidator::kTituloCancelada, MessageIcon::Error, {}};
}

std::optional<Message> checkNutrient(const NutrientRow& row, char sep)
{
    const std::string name = trimmed(row.nombre);
    if (!row.minimo && !row.maximo)
        return Message::plain("Debe ingresar un valor mínimo o máximo para la propiedad <" + name + ">");
    if (!row.minimo || !row.maximo) return std::nullopt;
    const double lo = *row.minimo;
    const double hi = *row.maximo;
    if (lo >= hi) return Message::plain("El valor máximo debe ser mayor al mínimo para la propiedad <" + name + ">");
    if (lo == 0.0) return std::nullopt;
    const double r = NumberText::roundHalfEven(std::fabs((hi - lo) / lo), 10);
    if (r >= 0.0001) return std::nullopt;
    auto f = [sep](double v) { return NumberText::fixed(v, 2, sep); };
    return Message::plain("El valor máximo debe ser mayor al mínimo en al menos el 0.01% para la propiedad <" + name +
                          ">\n\n" + f(lo) + "    " + f(NumberText::roundHalfEven(lo * 1.0001, 2)) + "\n" +
                          f(NumberText::roundHalfEven(hi / 1.0001, 2)) + "    " + f(hi));
}

} // namespace

ValidationResult FormulationValidator::validate(const FormulationInput& input)
{
    ValidationResult result;
    const auto q = NumberText::parse(input.cantidad, input.separadorDecimal);
    if (!q) {
        result.failure = errorOnCantidad("La cantidad a elaborar debe ser numérica");
        return result;
    }
    if (*q <= 0.0) {
        result.failure = errorOnCantidad("La cantidad a elaborar debe ser mayor que cero");
        return result;
    }
    if (*q > 1000.0) {
        result.failure = errorOnCantidad("La cantidad a elaborar no puede ser mayor a 1000");
        return result;
    }
    if (input.propiedades.empty()) {
        result.failure =
            Message{"Debe ingresar al menos una restricción para los Nutrientes", "Kornalia", MessageIcon::Error, {}};
        return result;
    }
    if (input.productos.empty()) {
        result.failure = Message{"Debe ingresar al menos un Ingrediente", "Kornalia", MessageIcon::Error, {}};
        return result;
    }
    result.flagsRead = true;
    if (!input.vSecaNut && input.vSecaIng) {
        result.failure = Message::plain("No es posible formular nutrientes en húmeda e ingredientes en base seca");
        return result;
    }
    result.cantidad = *q;
    result.cantidadTexto = NumberText::fixed(*q, 2, input.separadorDecimal);

    for (const NutrientRow& row : input.propiedades) {
        if (auto failure = checkNutrient(row, input.separadorDecimal)) {
            result.failure = std::move(failure);
            return result;
        }
    }

    double sumMin = 0.0;
    double sumMax = 0.0;
    for (const IngredientRow& row : input.productos) {
        if (row.minimo) sumMin += *row.minimo;
        sumMax = row.maximo ? sumMax + *row.maximo : *q;
    }
    // Typed limits such as 33.3 + 33.3 + 33.4 must still equal Q after binary rounding.
    const double slack = 1e-9 * *q;
    if (sumMin > *q + slack) {
        result.failure = cancelled("La suma de los valores mínimos para los ingredientes es superior a la "
                                   "cantidad total a elaborar");
        return result;
    }
    if (sumMax < *q - slack) {
        result.failure = cancelled("La suma de los valores máximos para los ingredientes no alcanzan la "
                                   "cantidad total a elaborar");
        return result;
    }

    // Amounts are converted between bases through the dry matter, so it must be positive.
    for (const IngredientRow& row : input.productos) {
        if (!row.materia_seca || !(*row.materia_seca > 0.0)) {
            result.failure =
                cancelled("La materia seca del ingrediente <" + trimmed(row.nombre) + "> debe ser mayor que cero");
            return result;
        }
    }
    return result;
}

} // namespace kornalia::optimizer
