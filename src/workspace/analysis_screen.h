#pragma once

#include "formula/formula_document.h"

#include <QDialog>
#include <QPointer>
#include <array>

class QTabWidget;
class QTableWidget;

// `frmAnalisis`: the last run's price ranges and limit costs in four tabs. It stays open beside the
// workspace and shows the records the document holds now, whenever they change.
class AnalysisScreen : public QDialog {
    Q_OBJECT
public:
    AnalysisScreen(FormulaDocument& document, QChar sep, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();

    QPointer<FormulaDocument> m_document;
    QChar m_sep;
    QTabWidget* m_tabs = nullptr;
    std::array<QTableWidget*, 4> m_grids{};
};
