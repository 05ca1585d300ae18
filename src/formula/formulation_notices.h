#pragma once

#include "common/messages.h"
#include "optimizer/formulation_command.h"
#include "formula/formula.h"

#include <QString>
#include <vector>

// One message box of "Formular Mínimo Costo".
struct Notice {
    Messages::Icon icon = Messages::Icon::None;
    QString text;
    QString title = Messages::defaultTitle();
    bool focusQuantity = false; // the focus returns to "Cantidad a elaborar"

    bool operator==(const Notice&) const = default;
};

// The words of the formulation's answers: the optimizer answers in kinds, ids and numbers; the
// formula gives the names.
class FormulationNotices {
public:
    static QString cancelledTitle() { return QStringLiteral("Se ha cancelado la Formulación"); }

    static Notice quantityNotNumeric();
    static Notice refusal(const kornalia::optimizer::Refusal& refusal, const Formula& formula, QChar sep);
    // The solver's messages in the order they are shown (none for an optimum).
    static std::vector<Notice> solved(const kornalia::optimizer::SolveResult& result);
    static Notice missingIngredient(qint64 idProducto);
    // A stored line without dry matter, left out of the formula opened.
    static Notice withoutDryMatter(const QString& nombre);
    // Caption of `frmAportes` and the notice it shows when it appears.
    static QString aportesCaption(const kornalia::optimizer::ReachabilityFailure& failure, const Formula& formula,
                                  QChar sep);
    static Notice aportesNotice(const kornalia::optimizer::ReachabilityFailure& failure, const Formula& formula);
    // Every notice of an outcome, in order (the contributions window's own notice apart).
    static std::vector<Notice> all(const kornalia::optimizer::FormulationOutcome& outcome, const Formula& formula,
                                   QChar sep);
};
