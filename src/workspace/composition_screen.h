#pragma once

#include "formula/composition.h"

#include <QAbstractTableModel>
#include <QDialog>

class FormulationWorkspace;
class QTableView;

// `rsResultado` as the grid shows it: the id (hidden), the name, the four amounts and shares, the
// separator, then one column per nutrient. The number behind a cell is in ValueRole.
class CompositionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ValueRole = Qt::UserRole + 1;
    static constexpr int kFixedColumns = 7; // id_producto … sep

    explicit CompositionModel(QChar sep, QObject* parent = nullptr);
    void setTable(CompositionTable table);
    const CompositionTable& table() const { return m_table; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::optional<double> value(int row, int column) const;

    QChar m_sep;
    CompositionTable m_table;
};

// `frmResultados`: the composition of the formula. It stays open beside the workspace and follows its
// document; it closes itself when the formula has no nutrients left.
class CompositionScreen : public QDialog {
    Q_OBJECT
public:
    CompositionScreen(FormulationWorkspace& workspace, CompositionTable table, QWidget* parent = nullptr);

    CompositionModel* model() const { return m_model; }
    // Shows `table`; an empty one (no nutrients) closes the window.
    void showTable(CompositionTable table);

private:
    void rebuild();
    void setWidths();

    FormulationWorkspace& m_ws;
    CompositionModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
};
