#pragma once

#include "workspace/formulation_workspace.h"

#include <QAbstractTableModel>
#include <optional>
#include <vector>

// `flexProd` and `flexProp` over the workspace's formula: one row per line, the columns of the
// record sets. Display text, colours and bold come from the workspace's cells; the id is in
// Qt::UserRole and the number behind a cell in ValueRole.
class WorkspaceGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ValueRole = Qt::UserRole + 1;

    enum class Grid { Ingredients, Nutrients };
    WorkspaceGridModel(const FormulationWorkspace& workspace, Grid grid, QObject* parent = nullptr);

    // Takes the workspace's lines as they are now (the model also follows the document on its own).
    void refresh();
    qint64 idAt(int row) const;
    int rowOf(qint64 id) const;
    QString fieldName(int column) const;
    // The floating editor a column opens, if any.
    std::optional<FormulationWorkspace::EditKind> editKind(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void follow(FormulaDocument::Changes what, qint64 id);
    const std::vector<GridCell>& cells(int row) const;

    const FormulationWorkspace& m_ws;
    Grid m_grid;
    mutable std::vector<std::optional<std::vector<GridCell>>> m_rows; // made on demand
    std::vector<qint64> m_ids;
};
