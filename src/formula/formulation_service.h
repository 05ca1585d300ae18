#pragma once

#include "common/figure_format.h"
#include "formula/formula.h"
#include "formula/formulation_notices.h"
#include "optimizer/formulation_command.h"
#include "optimizer/limit_relaxation.h"

#include <QString>
#include <optional>
#include <vector>

// One row of `rsAnalisis`, with its description made from the formula's names.
struct AnalysisLine {
    kornalia::optimizer::AnalysisRecord record;
    QString detalle; // ingredient name or "Mínimo para …"/"Máximo para …"; "XXX" when missing
    QString tipo() const { return QString::fromLatin1(kornalia::optimizer::tipoCode(record.kind)); }
    bool operator==(const AnalysisLine& o) const
    {
        return detalle == o.detalle && record.kind == o.record.kind && record.id == o.record.id &&
               record.valor1 == o.record.valor1 && record.valor2 == o.record.valor2 &&
               record.valor3 == o.record.valor3 && record.unlimited == o.record.unlimited;
    }
};

// One row of `rsAportes`.
struct AporteLine {
    QString producto; // first 50 characters of the name
    std::optional<double> maximo;
    double valor = 0.0;
    double aportemaximo = 0.0;
};

// One suggested change of a limit, with the name of the nutrient or ingredient it belongs to.
struct DiagnosisLine {
    kornalia::optimizer::LimitMove move;
    QString nombre;
    bool nutrient() const { return move.owner == kornalia::optimizer::LimitOwner::Nutrient; }
    bool operator==(const DiagnosisLine&) const = default;
};

// The least change of limits that gives a formula without solution one; no lines when no change of
// limits does.
struct FormulaDiagnosis {
    std::vector<DiagnosisLine> lines; // largest weighted size first
    double weightedSum = 0.0;
    std::optional<double> costoRelajado; // batch cost under the suggested limits
    bool operator==(const FormulaDiagnosis&) const = default;
};

// What one "Formular Mínimo Costo" gives: the optimizer's answer in numbers, its words, and the
// formula as it is afterwards.
struct FormulationResult {
    kornalia::optimizer::FormulationOutcome outcome;
    std::vector<Notice> notices; // in order
    // A nutrient minimum cannot be reached: the contributions window's caption, rows and notice.
    std::optional<QString> aportesCaption;
    std::vector<AporteLine> aportes;
    std::optional<Notice> aportesNotice;
    // The sensitivity records named; replaces the previous ones unless the run was refused.
    std::vector<AnalysisLine> analysis;
    bool analysisReplaced = false;
    // The formula afterwards: the batch asked for once the optimizer read it; the amounts, shares,
    // levels and order of the results refresh when amounts were written.
    Formula formula;
    bool amountsWritten = false;
    FormulaTotals totals;
    // A refusal about limits or a run without a feasible formula: the amounts written, if any, are only
    // an approximate composition, and the diagnosis tells which limits to move.
    bool withoutSolution = false;
    FormulaDiagnosis diagnosis;
};

// Formulation without a screen or a database: the workspace, the headless commands and every
// later reader formulate through it.
namespace FormulationService {

// The formula as the optimizer reads it, with the catalogue as given.
kornalia::optimizer::FormulationInput optimizerInput(const Formula& formula, const CatalogueValues& catalogue,
                                                     double cantidad);

// "Formular Mínimo Costo" on a batch quantity. `sep` is the decimal separator of the messages.
// Without `withDiagnosis` a formula without solution gets no diagnosis (a caller that only wants the
// optimum, many times over).
FormulationResult formulate(const Formula& formula, const CatalogueValues& catalogue, double cantidad, QChar sep,
                            bool withDiagnosis = true);

// The diagnosis of a formula as the optimizer reads it, named from the formula.
FormulaDiagnosis diagnose(const Formula& formula, const kornalia::optimizer::FormulationInput& input);

// The first sentence of every refusal of an approximate composition.
inline QString approximateSentence()
{
    return QStringLiteral("La fórmula no tiene solución: la composición es aproximada.");
}

// Said where a formula without solution has no diagnosis.
inline QString noDiagnosisSentence()
{
    return QStringLiteral("Ningún cambio de los límites hace posible la fórmula.");
}

// How a limit of the diagnosis is shown: a nutrient's as its grid shows levels, an ingredient's as an amount.
inline Figure limitFigure(const DiagnosisLine& line)
{
    return line.nutrient() ? Figure::NutrientLevel : Figure::Amount;
}

// "Mínimo para Proteína": the limit as the analysis records name it.
inline QString limitCaption(const DiagnosisLine& line)
{
    return (line.move.maximum ? QStringLiteral("Máximo para ") : QStringLiteral("Mínimo para ")) + line.nombre;
}

// The results refresh: the catalogue's current dry matter and price as marks, the nutrient levels the
// mix reaches, the ingredients by share; returns the totals.
FormulaTotals refresh(Formula& formula, const CatalogueValues& catalogue);

// The figure "Cantidad a elaborar" shows after a refresh: the amounts' total on the ingredient basis,
// or, for a formula never formulated, its stored batch.
struct Batch {
    std::optional<double> value;
    bool fromTotal = true; // a total of the amounts (else the stored batch)
};
Batch batchAfterRefresh(const Formula& formula, const FormulaTotals& totals);

} // namespace FormulationService
