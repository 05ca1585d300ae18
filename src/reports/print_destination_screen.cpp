/*
 * Modal dialog that asks where a report goes: three export buttons in a group box, a print button
 * and a check box for including costs. Every button calls choose with its destination, which
 * stores it and accepts the dialog. ask builds the screen, runs it and returns the stored
 * destination with the check box state only when it was accepted, or a default PrintChoice (None,
 * costs off) otherwise.
 */
#include "reports/print_destination_screen.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

PrintDestinationScreen::PrintDestinationScreen(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImprimir"));
    setWindowTitle(QStringLiteral("Seleccione destino"));
    // Each button has autoDefault off, so only the print button reacts to Enter; a click stores
    // its destination and closes the dialog as accepted.
    auto button = [this](const QString& name, const QString& caption, PrintDestination destination) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, destination] { choose(destination); });
        return b;
    };
    auto* frame = new QGroupBox(QStringLiteral(" Exportar a "), this);
    auto* exports = new QHBoxLayout(frame);
    exports->addWidget(button(QStringLiteral("cmdExcel"), QStringLiteral("Excel"), PrintDestination::Excel));
    // The ampersand makes Alt+W the keyboard shortcut for the Word button.
    exports->addWidget(button(QStringLiteral("cmdWord"), QStringLiteral("&Word"), PrintDestination::Word));
    exports->addWidget(button(QStringLiteral("cmdCSV"), QStringLiteral("CSV"), PrintDestination::Csv));

    m_costos = new QCheckBox(QStringLiteral("Incluir Costos"), this);
    m_costos->setObjectName(QStringLiteral("chkCostos"));
    QPushButton* print = button(QStringLiteral("cmdImprimir"), QStringLiteral("Imprimir"), PrintDestination::Printer);
    // Enter prints, as the one button outside the frame.
    print->setDefault(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_costos);
    bottom->addStretch();
    bottom->addWidget(print);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(bottom);
    // Fixed to the layout's preferred size, so the dialog cannot be resized.
    setFixedSize(sizeHint());
    // Focus starts on the print button, matching its role as the default.
    print->setFocus();
}

void PrintDestinationScreen::choose(PrintDestination destination)
{
    m_destination = destination;
    // accept() ends exec() with Accepted, which is the only way ask reads the choice.
    accept();
}

PrintChoice PrintDestinationScreen::choice() const
{
    return {m_destination, m_costos->isChecked()};
}

PrintChoice PrintDestinationScreen::ask(QWidget* parent)
{
    PrintDestinationScreen screen(parent);
    // Escape or the window's close button rejects the dialog, giving destination None and costs
    // off whatever the check box shows.
    if (screen.exec() != QDialog::Accepted) return {};
    return screen.choice();
}
