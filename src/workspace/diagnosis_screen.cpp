/*
 * Presents the document's stored diagnosis of a formula with no solution. Each suggested limit
 * move gets a row, with the relaxed total cost when it is known and an apply button. With no
 * lines, the dialog shrinks to one sentence and a close button, the grid hidden and apply
 * disabled. apply() asks the document to write the moves in, and closes with accept only when that
 * succeeds. Otherwise it explains that the limits changed and stays open.
 */
#include "workspace/diagnosis_screen.h"

#include "common/figure_format.h"
#include "common/grid_helper.h"
#include "common/messages.h"
#include "formula/formula_document.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

DiagnosisScreen::DiagnosisScreen(FormulaDocument& document, Messages& messages, QChar sep, QWidget* parent)
    : QDialog(parent), m_doc(document), m_messages(messages)
{
    setObjectName(QStringLiteral("frmDiagnostico"));
    setWindowTitle(title());
    // The diagnosis is read once here; the dialog does not refresh if the document changes later.
    const FormulaDiagnosis& d = m_doc.diagnosis();
    const bool any = !d.lines.empty();

    auto* heading = new QLabel(any ? QStringLiteral("La fórmula no tiene solución con los límites actuales. "
                                                    "La tiene si se cambian estos límites:")
                                   : FormulationService::noDiagnosisSentence(),
                               this);
    heading->setObjectName(QStringLiteral("lblDiagnostico"));
    heading->setWordWrap(true);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("flexDiagnostico"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    GridHelper::setColumns(m_grid, {{QStringLiteral("Límite"), GridHelper::kRestOfWidth},
                                    {QStringLiteral("Tipo"), 1300},
                                    {QStringLiteral("Actual"), 1400, right},
                                    {QStringLiteral("Sugerido"), 1400, right},
                                    {QStringLiteral("Cambio"), 1400, right}});
    std::vector<QStringList> rows;
    for (const DiagnosisLine& l : d.lines) {
        // One figure per line formats its actual, suggested and change values alike.
        const Figure figure = FormulationService::limitFigure(l);
        // A missing actual limit counts as 0: no minimum with a suggested 5 gives a change of 5,
        // while actual 12 and suggested 10 give -2.
        const double change = l.move.sugerido - l.move.actual.value_or(0.0);
        const QString changeText = FigureFormat::text(change, figure, sep);
        rows.push_back({FormulationService::limitCaption(l),
                        l.nutrient() ? QStringLiteral("Nutriente") : QStringLiteral("Ingrediente"),
                        FigureFormat::text(l.move.actual, figure, sep), FigureFormat::text(l.move.sugerido, figure, sep),
                        change > 0 ? QStringLiteral("+") + changeText : changeText});
    }
    GridHelper::setRows(m_grid, rows);
    m_grid->setVisible(any);

    auto* cost = new QLabel(this);
    cost->setObjectName(QStringLiteral("lblCostoRelajado"));
    if (any && d.costoRelajado)
        cost->setText(QStringLiteral("Costo Total con los límites sugeridos: ") +
                      FigureFormat::text(*d.costoRelajado, Figure::Money, sep));
    // The label is hidden when there are no lines or no relaxed cost.
    cost->setVisible(!cost->text().isEmpty());

    m_apply = new QPushButton(QStringLiteral("&Aplicar"), this);
    m_apply->setObjectName(QStringLiteral("cmdAplicar"));
    m_apply->setEnabled(any);
    connect(m_apply, &QPushButton::clicked, this, &DiagnosisScreen::apply);
    auto* close = new QPushButton(QStringLiteral("&Cerrar"), this);
    close->setObjectName(QStringLiteral("cmdCerrar"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    (any ? m_apply : close)->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_grid, 1);
    layout->addWidget(cost);
    layout->addLayout(buttons);
    // The window is shorter when it holds only the sentence and a button.
    resize(760, any ? 320 : 140);
    if (any) m_grid->setFocus();
}

void DiagnosisScreen::apply()
{
    if (!m_doc.applyDiagnosis()) {
        // The user changed a limit since: the moves were worked out for other limits.
        m_messages.error(QStringLiteral("Los límites de la fórmula cambiaron desde el diagnóstico. "
                                        "Formule otra vez para obtener uno nuevo."));
        return;
    }
    // accept() rather than reject() lets the caller tell that the limits were changed.
    accept();
}
