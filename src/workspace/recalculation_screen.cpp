/*
 * Builds and runs a modal dialog that asks for the batch quantity to rescale the formula to, and
 * whether the current nutrient list is kept. The caller supplies the basis shown and the decimal
 * separator. The quantity is checked only when "Aceptar" is pressed, through the workspace's
 * recalculationQuantity. A refusal is reported and keeps the dialog open. ask() constructs the
 * screen, runs it with exec() and returns request(), which holds a value only after a successful
 * accept.
 */
#include "workspace/recalculation_screen.h"

#include "common/command_words.h"
#include "common/messages.h"
#include "common/numeric_input.h"
#include "common/read_only_look.h"
#include "workspace/formulation_workspace.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

RecalculationScreen::RecalculationScreen(Messages& messages, QChar sepDecimal, Basis basis, QWidget* parent)
    : QDialog(parent), m_messages(messages)
{
    setObjectName(QStringLiteral("frmRecalcular"));
    setWindowTitle(QStringLiteral("Recalcular"));

    // The basis box only names the basis the quantity is read in; it is read-only and never read
    // back.
    auto* base = new QLineEdit(basis == Basis::Dry ? QStringLiteral("Materia Seca") : QStringLiteral("Materia Húmeda"),
                               this);
    base->setObjectName(QStringLiteral("txtBase"));
    ReadOnlyLook::apply(base);
    m_cantidad = new QLineEdit(this);
    m_cantidad->setObjectName(QStringLiteral("txt_cantidad"));
    m_cantidad->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The field is tied to the caller's decimal separator, the same one the workspace screen
    // passes to its own quantity field.
    NumericInput::attach(m_cantidad, sepDecimal);
    auto* label = new QLabel(QStringLiteral("Cantidad a elaborar"), this);
    label->setBuddy(m_cantidad);

    auto* option2 = new QGroupBox(this);
    option2->setObjectName(QStringLiteral("Option2"));
    m_keep = new QRadioButton(QStringLiteral("Mantener los Nutrientes actuales"), option2);
    m_keep->setObjectName(QStringLiteral("Option2_0"));
    auto* all = new QRadioButton(QStringLiteral("Incorporar todos los Nutrientes afectados"), option2);
    all->setObjectName(QStringLiteral("Option2_1"));
    m_keep->setChecked(true);
    auto* options = new QVBoxLayout(option2);
    options->addWidget(m_keep);
    options->addWidget(all);

    auto* aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("cmdAceptar"));
    // Neither button becomes the auto-default, so Enter typed into the quantity field does not
    // press a button on its own.
    aceptar->setAutoDefault(false);
    auto* cancelar = new QPushButton(CommandWords::cancelar(), this);
    cancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cancelar->setAutoDefault(false);
    // "Aceptar" goes to the overridden accept, which validates before closing; "Cancelar" rejects
    // directly and leaves m_request empty.
    connect(aceptar, &QPushButton::clicked, this, &RecalculationScreen::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QGridLayout;
    form->addWidget(base, 0, 0, 1, 2);
    form->addWidget(label, 1, 0);
    form->addWidget(m_cantidad, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(aceptar);
    buttons->addWidget(cancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(option2);
    layout->addLayout(buttons);
    m_cantidad->setFocus();
}

std::optional<RecalculationScreen::Request> RecalculationScreen::ask(Messages& messages, QChar sepDecimal, Basis basis,
                                                                     QWidget* parent)
{
    // The screen lives on the stack for this call only; exec blocks until accept or reject.
    RecalculationScreen screen(messages, sepDecimal, basis, parent);
    screen.exec();
    // Empty after "Cancelar" or after closing the window, since m_request is set only in accept.
    return screen.request();
}

void RecalculationScreen::accept()
{
    // recalculationQuantity yields either the parsed quantity as a double or a refusal text.
    const auto quantity = FormulationWorkspace::recalculationQuantity(m_cantidad->text());
    // On a refusal the message is shown, focus goes back to the field and the dialog stays open;
    // QDialog::accept is not reached.
    if (const auto* refusal = std::get_if<QString>(&quantity)) {
        m_messages.error(*refusal);
        m_cantidad->setFocus();
        return;
    }
    m_request = Request{std::get<double>(quantity), m_keep->isChecked()};
    QDialog::accept();
}
