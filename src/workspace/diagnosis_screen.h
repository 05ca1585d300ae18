#pragma once

#include <QDialog>

class FormulaDocument;
class Messages;
class QLabel;
class QPushButton;
class QTableWidget;

// "Diagnóstico de la Fórmula": the least change of limits that gives the formula a solution, largest
// change first. "Aplicar" writes the suggested limits into the formula as one undoable step; nothing
// reaches the database until "Grabar".
class DiagnosisScreen : public QDialog {
    Q_OBJECT
public:
    DiagnosisScreen(FormulaDocument& document, Messages& messages, QChar sep, QWidget* parent = nullptr);

    static QString title() { return QStringLiteral("Diagnóstico de la Fórmula"); }

private:
    void apply();

    FormulaDocument& m_doc;
    Messages& m_messages;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_apply = nullptr;
};
