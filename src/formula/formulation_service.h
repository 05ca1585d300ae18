#pragma once

#include "formula/formula.h"
#include "formula/formulation_notices.h"
#include "optimizer/formulation_command.h"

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
};

// Formulation without a screen or a database: the workspace, the headless commands and every
// later reader formulate through it.
namespace FormulationService {

// The formula as the optimizer reads it, with the catalogue as given.
kornalia::optimizer::FormulationInput optimizerInput(const Formula& formula, const CatalogueValues& catalogue,
                                                     double cantidad);

// "Formular Mínimo Costo" on a batch quantity. `sep` is the decimal separator of the messages.
FormulationResult formulate(const Formula& formula, const CatalogueValues& catalogue, double cantidad, QChar sep);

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
