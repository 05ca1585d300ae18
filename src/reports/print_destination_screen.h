#pragma once

#include <QDialog>
#include <optional>

class QCheckBox;

// Where the formula goes (`gDestinoImpresion`): the printer, a document, a CSV file or a workbook.
enum class PrintDestination { None = 0, Printer = 1, Word = 2, Csv = 3, Excel = 4 };

struct PrintChoice {
    PrintDestination destination = PrintDestination::None;
    bool incluirCostos = false;
};

// `frmImprimir`, "Seleccione destino": each destination button closes it with its choice; closing it
// any other way chooses none.
class PrintDestinationScreen : public QDialog {
    Q_OBJECT
public:
    explicit PrintDestinationScreen(QWidget* parent = nullptr);
    PrintChoice choice() const;
    // Shows the screen modally and returns the choice.
    static PrintChoice ask(QWidget* parent);

private:
    void choose(PrintDestination destination);
    PrintDestination m_destination = PrintDestination::None;
    QCheckBox* m_costos = nullptr;
};
