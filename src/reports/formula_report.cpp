/*
 * Takes a snapshot of a formula and its totals as plain values for the report destinations.
 */
#include "reports/formula_report.h"

FormulaReport FormulaReport::from(const Formula& formula, const FormulaTotals& totals, bool totalsShown,
                                  bool incluirCostos, QChar sep, const QDate& fecha)
{
    FormulaReport r;
    const FormulaHeaderData& h = formula.header;
    // A header with id 0 leaves product, code and version empty. The modification date is copied
    // either way.
    if (h.id != 0) {
        r.producto = h.producto.trimmed();
        r.codigo = h.codigo.trimmed();
        r.version = QString::number(h.version);
    }
    r.modificada = h.modificada;
    // When the total boxes are empty, every total is stored without a value, so each destination
    // prints it empty.
    auto figured = [totalsShown](double v, Figure f) {
        return Figured{totalsShown ? std::optional<double>(v) : std::nullopt, f};
    };
    r.materiaSeca = figured(totals.materiaSeca, Figure::DryMatter);
    r.cantidadSeca = figured(totals.cantidadSeca, Figure::TotalAmount);
    r.porcentajeSeca = figured(totals.porcentajeSeca, Figure::TotalShare);
    r.cantidadHumeda = figured(totals.cantidadHumeda, Figure::TotalAmount);
    r.porcentajeHumeda = figured(totals.porcentajeHumeda, Figure::TotalShare);
    r.costoSeca = figured(totals.costoSeca, Figure::Money);
    r.costoHumeda = figured(totals.costoHumeda, Figure::Money);
    r.costoTotal = figured(totals.costoTotal, Figure::Money);
    for (const NutrientLine& n : formula.nutrients)
        r.nutrients.push_back({n.nombre.trimmed(), n.minimo, n.maximo, n.valor});
    for (const IngredientLine& i : formula.ingredients) {
        // Lines with no as-fed amount, or an amount of exactly 0.0, are skipped. Nutrient lines
        // are all kept.
        if (!i.cantidad_humeda || *i.cantidad_humeda == 0.0) continue;
        r.ingredients.push_back({i.nombre.trimmed(), i.cantidad_seca, i.porcentaje_seca, i.cantidad_humeda,
                                 i.porcentaje_humeda, i.costo_humeda});
    }
    r.incluirCostos = incluirCostos;
    r.sep = sep;
    r.fecha = fecha;
    return r;
}
