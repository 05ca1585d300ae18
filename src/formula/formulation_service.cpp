/*
 * Turns a formula and the catalogue into the optimizer's input, runs the formulation command, and
 * turns its numeric outcome back into named notices, analysis lines, a limit diagnosis and the
 * formula afterwards. formulate is the entry point. It builds the input with optimizerInput and
 * runs the command. It asks for a diagnosis only when the run has no solution. It then stops early
 * for a contributions failure or a refusal. Amounts are applied only when the optimizer asks for
 * them to be written, and refresh then brings the catalogue marks, levels, order and totals up to
 * date.
 */
#include "formula/formulation_service.h"

#include "common/figure_format.h"
#include "formula/formula_math.h"

#include <algorithm>

namespace opt = kornalia::optimizer;

namespace FormulationService {

opt::FormulationInput optimizerInput(const Formula& formula, const CatalogueValues& catalogue, double cantidad)
{
    opt::FormulationInput in;
    in.cantidad = cantidad;
    in.vSecaIng = formula.ingredientBasis == Basis::Dry;
    in.vSecaNut = formula.nutrientBasis == Basis::Dry;
    for (const IngredientLine& l : formula.ingredients) {
        opt::IngredientRow row;
        row.id_producto = l.id;
        row.nombre = l.nombre.toStdString();
        row.materia_seca = l.materia_seca;
        // A missing price reaches the optimizer as a cost of 0.0 rather than leaving the
        // ingredient out.
        row.costo_seca = l.costo_seca().value_or(0.0);
        row.costo_humeda = l.costo_humeda.value_or(0.0);
        row.minimo = l.minimo;
        row.maximo = l.maximo;
        const CatalogueValues::Ingredient* c = catalogue.find(l.id);
        // The catalogue's current dry matter wins. An ingredient the catalogue lacks keeps the
        // value stored in its line.
        row.materiaSecaActual = c ? c->materia_seca : l.materiaSecaActual;
        in.productos.push_back(row);
        // Nutrient values come only from the catalogue. An ingredient missing from it gets no
        // values, and a nutrient the catalogue has no value for stays unset for that ingredient.
        if (!c) continue;
        for (const NutrientLine& n : formula.nutrients)
            if (const auto v = c->valor(n.id)) in.setValor(l.id, n.id, *v);
    }
    for (const NutrientLine& n : formula.nutrients) {
        opt::NutrientRow row;
        row.id_propiedad = n.id;
        row.nombre = n.nombre.toStdString();
        row.minimo = n.minimo;
        row.maximo = n.maximo;
        row.unidad = catalogue.unidad(n.id).toStdString();
        in.propiedades.push_back(row);
    }
    return in;
}

FormulaTotals refresh(Formula& formula, const CatalogueValues& catalogue)
{
    // Only ingredients the catalogue knows get new dry matter and price marks; the others keep
    // what they had.
    for (IngredientLine& l : formula.ingredients) {
        if (const CatalogueValues::Ingredient* c = catalogue.find(l.id)) {
            l.materiaSecaActual = c->materia_seca;
            l.costoHumedaActual = c->costo;
        }
    }
    FormulaMath::computeNutrientLevels(formula, catalogue);
    FormulaMath::sortByShare(formula);
    return FormulaMath::totals(formula);
}

Batch batchAfterRefresh(const Formula& formula, const FormulaTotals& totals)
{
    // For example, on the dry basis with totals.cantidadSeca 0 and a stored cantidad of 500, the
    // second return gives 500 with fromTotal false. A nonzero total, or a stored batch of 0 or
    // less, shows the total instead.
    const double basisTotal = formula.ingredientBasis == Basis::Dry ? totals.cantidadSeca : totals.cantidadHumeda;
    // A formula never formulated has no amounts: its stored batch stays, so it can be formulated at once.
    if (basisTotal != 0 || formula.cantidad <= 0)
        return {FigureFormat::shown(basisTotal, Figure::TotalAmount), true};
    return {FigureFormat::shown(formula.cantidad, Figure::BatchStored), false};
}

namespace {

// Names each record in the same order. Ingredient records take the ingredient's name, or XXX when
// the record was not found or the formula lacks the id. Limit records get "Mínimo para" or "Máximo
// para" plus the trimmed name, which is empty when the id is unknown.
std::vector<AnalysisLine> named(const std::vector<opt::AnalysisRecord>& records, const Formula& f)
{
    std::vector<AnalysisLine> out;
    out.reserve(records.size());
    for (const opt::AnalysisRecord& r : records) {
        AnalysisLine line{r, QString()};
        if (r.kind == opt::RecordKind::ActiveIngredient || r.kind == opt::RecordKind::InactiveIngredient) {
            const IngredientLine* l = f.ingredient(r.id);
            line.detalle = r.found && l ? l->nombre : QStringLiteral("XXX");
        } else {
            // Every kind other than the two ingredient kinds and IngredientLimit is named from the
            // nutrients.
            const bool ingredientLimit = r.kind == opt::RecordKind::IngredientLimit;
            const QString name = ingredientLimit ? (f.ingredient(r.id) ? f.ingredient(r.id)->nombre : QString())
                                                 : (f.nutrient(r.id) ? f.nutrient(r.id)->nombre : QString());
            line.detalle = (opt::isMaximum(r.limit) ? QStringLiteral("Máximo para ") : QStringLiteral("Mínimo para ")) +
                           name.trimmed();
        }
        out.push_back(std::move(line));
    }
    return out;
}

} // namespace

// Returns an empty diagnosis, with no lines and weightedSum 0, when the relaxation finds nothing.
// Each move keeps its order and gets an empty name when its id is not in the formula.
FormulaDiagnosis diagnose(const Formula& formula, const opt::FormulationInput& input)
{
    FormulaDiagnosis out;
    const auto d = opt::LimitRelaxation::diagnose(input);
    if (!d) return out;
    out.weightedSum = d->weightedSum;
    out.costoRelajado = d->costoRelajado;
    for (const opt::LimitMove& m : d->moves) {
        QString nombre;
        if (m.owner == opt::LimitOwner::Nutrient) {
            if (const NutrientLine* n = formula.nutrient(m.id)) nombre = n->nombre.trimmed();
        } else if (const IngredientLine* l = formula.ingredient(m.id)) {
            nombre = l->nombre.trimmed();
        }
        out.lines.push_back(DiagnosisLine{m, nombre});
    }
    return out;
}

FormulationResult formulate(const Formula& formula, const CatalogueValues& catalogue, double cantidad, QChar sep,
                            bool withDiagnosis)
{
    FormulationResult run;
    // The copy is what gets changed and returned; the caller's formula is left as it was.
    run.formula = formula;
    const opt::FormulationInput input = optimizerInput(formula, catalogue, cantidad);
    run.outcome = opt::FormulationCommand::run(input);
    const opt::FormulationOutcome& out = run.outcome;
    run.withoutSolution = opt::LimitRelaxation::wanted(out);
    if (run.withoutSolution && withDiagnosis) run.diagnosis = diagnose(run.formula, input);
    // The batch is kept only when validation read the quantity; otherwise the formula's stored
    // batch stays.
    if (out.validacion.cantidadLeida) run.formula.cantidad = cantidad;
    run.notices = FormulationNotices::all(out, run.formula, sep);
    // A reachability failure ends the run here. Rows follow the formula's ingredient order, and
    // ingredients without a row are skipped. No analysis or amounts are produced.
    if (out.aportes) {
        for (const IngredientLine& l : run.formula.ingredients) {
            auto a = std::find_if(out.aportes->rsAportes.begin(), out.aportes->rsAportes.end(),
                                  [&](const opt::AporteRow& r) { return r.id_producto == l.id; });
            if (a == out.aportes->rsAportes.end()) continue;
            run.aportes.push_back(AporteLine{l.nombre.left(50), a->maximo, a->valor, a->aportemaximo});
        }
        run.aportesCaption = FormulationNotices::aportesCaption(*out.aportes, run.formula, sep);
        run.aportesNotice = FormulationNotices::aportesNotice(*out.aportes, run.formula);
        return run;
    }
    // A refusal leaves analysisReplaced false, so the previous sensitivity records stay.
    if (out.refused()) return run;

    run.analysis = named(out.rsAnalisis, run.formula);
    run.analysisReplaced = true;
    // Without written amounts, totals and amountsWritten keep their defaults.
    if (out.escribirCantidades) {
        FormulaMath::applyAmounts(run.formula, out.cantidades);
        run.totals = refresh(run.formula, catalogue);
        run.amountsWritten = true;
    }
    return run;
}

} // namespace FormulationService
