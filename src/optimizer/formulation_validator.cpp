/*
 * Checks a formulation input before anything is solved and stops at the first failure, returning
 * it as a Refusal with its kind, the ingredient or nutrient, and the offending value. The order
 * is: quantity, lists and basis pair; then sizes and plausible ranges; then each nutrient's limit
 * pair; then the ingredient limit sums against Q; and last each dry matter. cantidadLeida is set
 * once the first group passes, so later refusals still carry it as true.
 */
#include "optimizer/formulation_validator.h"

#include "optimizer/plausible_range.h"
#include "rounding/decimal_rounding.h"

#include <cmath>

namespace kornalia::optimizer {

namespace {

Refusal refusal(RefusalKind kind, std::int64_t ingredient, std::int64_t nutrient, double value)
{
    Refusal r;
    r.kind = kind;
    r.id_producto = ingredient;
    r.id_propiedad = nutrient;
    r.value = value;
    return r;
}

// NaN and infinities fail isfinite; finite values must also lie within kLargestValue in magnitude.
bool possible(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kLargestValue;
}

std::optional<Refusal> checkNutrient(const NutrientRow& row)
{
    // Prepared with both limits attached; later cases change only its kind.
    Refusal r{RefusalKind::NutrientWithoutLimits, 0, row.id_propiedad, 0.0, row.minimo, row.maximo};
    if (!row.minimo && !row.maximo) return r;
    // A single limit needs no pair check.
    if (!row.minimo || !row.maximo) return std::nullopt;
    const double lo = *row.minimo;
    const double hi = *row.maximo;
    if (lo >= hi) {
        r.kind = RefusalKind::NutrientMaximumNotAboveMinimum;
        return r;
    }
    // A minimum of 0 would divide by zero in the relative gap, so any larger maximum is accepted.
    if (lo == 0.0) return std::nullopt;
    // Relative gap rounded to 10 decimals. With lo 20 and hi 20.001 the gap is 0.00005, which is
    // refused. With hi 20.002 it is exactly 0.0001 and accepted; fabs also covers negative
    // minimums.
    if (DecimalRounding::roundHalfEven(std::fabs((hi - lo) / lo), 10) >= 0.0001) return std::nullopt;
    r.kind = RefusalKind::NutrientLimitsTooClose;
    return r;
}

// Numbers no feed can have would reach the solver as overflow or NaN and come back as a wrong
// optimum or a meaningless verdict; numbers no feed of this kind can have (a negative price, a
// percent above 100) would end in an infeasible verdict that names no row. Both are refused naming it.
std::optional<Refusal> checkSizes(const FormulationInput& input)
{
    for (const IngredientRow& row : input.productos) {
        if (!possible(row.costo_humeda))
            return refusal(RefusalKind::ImpossibleCost, row.id_producto, 0, row.costo_humeda);
        if (row.costo_humeda < 0.0) return refusal(RefusalKind::NegativeCost, row.id_producto, 0, row.costo_humeda);
        // The dry-matter price is derived; a dry matter of 0 is reported by its own check below.
        const bool dryPriced = input.vSecaIng && row.materia_seca && *row.materia_seca > 0.0;
        // The dry price is only checked when it is used, that is, on a dry ingredient basis with a
        // positive dry matter.
        if (dryPriced && !possible(row.costo_seca))
            return refusal(RefusalKind::ImpossibleCost, row.id_producto, 0, row.costo_seca);
        // Negative or missing dry matter passes here and is refused by the last check in validate.
        if (row.materia_seca && (!std::isfinite(*row.materia_seca) || *row.materia_seca > 100.0))
            return refusal(RefusalKind::ImpossibleDryMatter, row.id_producto, 0, *row.materia_seca);
        for (const auto& limit : {row.minimo, row.maximo}) {
            // The kind depends on the failure: an unrepresentable limit is impossible, while a
            // representable one failed because it is negative.
            if (limit && (!possible(*limit) || *limit < 0.0))
                return Refusal{possible(*limit) ? RefusalKind::NegativeIngredientLimit
                                                : RefusalKind::ImpossibleIngredientLimit,
                               row.id_producto,
                               0,
                               *limit,
                               row.minimo,
                               row.maximo};
        }
    }
    for (const NutrientRow& nutrient : input.propiedades) {
        const PlausibleRange range = plausibleRange(nutrient.unidad, nutrient.nombre);
        auto outside = [&range](double v) { return v < range.lowest || v > range.highest; };
        // Limits are tested against range.highest, but contents are tested against highestContent,
        // which also fills the range reported in the refusal.
        const PlausibleRange contents{range.lowest, range.highestContent, range.highestContent};
        auto outsideContents = [&contents](double v) { return v < contents.lowest || v > contents.highest; };
        for (const auto& limit : {nutrient.minimo, nutrient.maximo}) {
            if (!limit) continue;
            if (!possible(*limit))
                return Refusal{RefusalKind::ImpossibleNutrientLimit,
                               0,
                               nutrient.id_propiedad,
                               *limit,
                               nutrient.minimo,
                               nutrient.maximo};
            if (outside(*limit))
                return Refusal{RefusalKind::NutrientLimitOutOfRange,
                               0,
                               nutrient.id_propiedad,
                               *limit,
                               nutrient.minimo,
                               nutrient.maximo,
                               range,
                               nutrient.unidad};
        }
        for (const IngredientRow& row : input.productos) {
            // findValor skips absent pairs, which the tableau reads as 0 and so need no check.
            const auto v = input.findValor(row.id_producto, nutrient.id_propiedad);
            if (v && !possible(*v))
                return refusal(RefusalKind::ImpossibleNutrientValue, row.id_producto, nutrient.id_propiedad, *v);
            if (v && outsideContents(*v)) {
                Refusal r = refusal(RefusalKind::NutrientValueOutOfRange, row.id_producto, nutrient.id_propiedad, *v);
                r.range = contents;
                r.unidad = nutrient.unidad;
                return r;
            }
        }
    }
    return std::nullopt;
}

} // namespace

ValidationResult FormulationValidator::validate(const FormulationInput& input)
{
    ValidationResult result;
    const double q = input.cantidad;
    auto refuse = [&](RefusalKind kind) {
        result.failure = refusal(kind, 0, 0, q);
        return result;
    };
    // Written as !(q > 0) so that a NaN quantity is refused too.
    if (!(q > 0.0)) return refuse(RefusalKind::QuantityNotPositive);
    if (q > 1000.0) return refuse(RefusalKind::QuantityAboveLimit);
    if (input.propiedades.empty()) return refuse(RefusalKind::NoNutrients);
    if (input.productos.empty()) return refuse(RefusalKind::NoIngredients);
    // The tableau has no formulation for dry ingredients against as-fed nutrients.
    if (!input.vSecaNut && input.vSecaIng) return refuse(RefusalKind::NutrientsAsFedWithDryIngredients);
    result.cantidadLeida = true;

    if (auto failure = checkSizes(input)) {
        result.failure = failure;
        return result;
    }
    for (const NutrientRow& row : input.propiedades) {
        if (auto failure = checkNutrient(row)) {
            result.failure = failure;
            return result;
        }
    }

    double sumMin = 0.0;
    double sumMax = 0.0;
    for (const IngredientRow& row : input.productos) {
        if (row.minimo) sumMin += *row.minimo;
        // An ingredient without a maximum resets the sum to Q, and later maximums, which are
        // checked nonnegative, only add to it. So any unlimited ingredient passes. Maxima of 300,
        // none and 200 with Q 1000 give 300, then 1000, then 1200.
        sumMax = row.maximo ? sumMax + *row.maximo : q;
    }
    // Typed limits such as 33.3 + 33.3 + 33.4 must still equal Q after binary rounding.
    const double slack = 1e-9 * q;
    if (sumMin > q + slack) {
        result.failure = refusal(RefusalKind::MinimumsAboveQuantity, 0, 0, sumMin);
        return result;
    }
    if (sumMax < q - slack) {
        result.failure = refusal(RefusalKind::MaximumsBelowQuantity, 0, 0, sumMax);
        return result;
    }

    // Amounts are converted between bases through the dry matter, so it must be positive.
    for (const IngredientRow& row : input.productos) {
        // Catches a missing, zero or negative dry matter, which would make conversion between
        // bases impossible.
        if (!row.materia_seca || !(*row.materia_seca > 0.0)) {
            result.failure =
                refusal(RefusalKind::DryMatterNotPositive, row.id_producto, 0, row.materia_seca.value_or(0.0));
            return result;
        }
    }
    return result;
}

} // namespace kornalia::optimizer
