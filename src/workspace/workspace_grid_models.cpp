/*
 * Presents one of a formula's two grids, the ingredient lines or the nutrient lines of a
 * FormulationWorkspace, as a Qt table model. m_ids holds the line ids in display order, and m_rows
 * holds a per-row cache of cells that the workspace builds only when a view asks for them. refresh
 * rebuilds the ids and drops the caches. follow maps the FormulaDocument's change signal either to
 * a full refresh or to the invalidation of one row. data serves text, colours, bold, alignment,
 * the line id and the number behind a cell from the cache. flags and editKind mark which columns
 * open a floating editor.
 */
#include "workspace/workspace_grid_models.h"

#include "common/grid_helper.h"
#include "common/vb_colors.h"

#include <QBrush>
#include <QFont>
#include <utility>

WorkspaceGridModel::WorkspaceGridModel(const FormulationWorkspace& workspace, Grid grid, QObject* parent)
    : QAbstractTableModel(parent), m_ws(workspace), m_grid(grid)
{
    // The first refresh runs before any view attaches, so rows exist from the start; afterwards
    // the document's changed signal keeps the model current without the screen's help.
    refresh();
    connect(&workspace.document(), &FormulaDocument::changed, this,
            [this](FormulaDocument::Changes what, qint64 id) { follow(what, id); });
}

void WorkspaceGridModel::follow(FormulaDocument::Changes what, qint64 id)
{
    using D = FormulaDocument;
    const bool ingredients = m_grid == Grid::Ingredients;
    // The ingredient grid takes a whole list change or a basis change as a full refresh; the
    // nutrient grid takes only nutrient-list changes. A change of a single line uses the row flag
    // of the grid's own kind.
    const D::Changes all = ingredients ? D::Changes(D::Ingredients | D::Bases) : D::Changes(D::Nutrients);
    const D::Change one = ingredients ? D::IngredientRow : D::NutrientRow;
    if (what & all) {
        refresh();
    } else if (what & one) {
        const int row = rowOf(id);
        // An id that this model does not hold is ignored.
        if (row < 0) return;
        // Only that row's cache is dropped; its cells are rebuilt by the workspace at the next
        // data() call for the row.
        m_rows[static_cast<std::size_t>(row)].reset();
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

void WorkspaceGridModel::refresh()
{
    const bool ingredients = m_grid == Grid::Ingredients;
    const Formula& f = m_ws.formula();
    std::vector<qint64> ids;
    if (ingredients)
        for (const IngredientLine& l : f.ingredients) ids.push_back(l.id);
    else
        for (const NutrientLine& n : f.nutrients) ids.push_back(n.id);
    // Cells are made when a view asks for them: a refresh of a long formula costs only the rows shown.
    if (ids.size() == m_ids.size()) {
        // Same rows: the view keeps its current cell and any open editor. When they moved (the order by
        // share), the current cell moves with its line.
        if (ids != m_ids) {
            // With the same count but a new order, persistent indexes are remapped by id. Example:
            // ids {5,7,9} become {9,5,7}; a current cell at row 0 (id 5) moves to row 1, where
            // rowOf now finds 5.
            emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
            const QModelIndexList before = persistentIndexList();
            // m_ids must hold the new order before rowOf is called below, because rowOf searches
            // m_ids.
            const std::vector<qint64> oldIds = std::exchange(m_ids, std::move(ids));
            QModelIndexList after;
            for (const QModelIndex& i : before) {
                const int row = i.row() >= 0 && i.row() < static_cast<int>(oldIds.size())
                                    ? rowOf(oldIds[static_cast<std::size_t>(i.row())])
                                    : -1;
                // An index whose id is no longer present becomes invalid, and the view then drops
                // it.
                after << (row >= 0 ? index(row, i.column()) : QModelIndex());
            }
            changePersistentIndexList(before, after);
            // The caches are cleared before layoutChanged, so the view reads cells that belong to
            // the new order.
            for (auto& r : m_rows) r.reset();
            emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        }
        // Even with identical ids the values may have changed, so every cache is dropped and the
        // whole table is reported changed. The view keeps its selection and any open editor, which
        // a reset would lose.
        for (auto& r : m_rows) r.reset();
        // On an empty grid no dataChanged is emitted, since index(-1, …) would be invalid.
        if (!m_ids.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    // A changed row count takes a full reset, which drops the views' current cells and open
    // editors; each row starts with an empty cache.
    beginResetModel();
    m_ids = std::move(ids);
    m_rows.assign(m_ids.size(), std::nullopt);
    endResetModel();
}

const std::vector<GridCell>& WorkspaceGridModel::cells(int row) const
{
    // m_rows is mutable so that a const data() can fill it. The row must be in range; data()
    // checks this before calling.
    auto& cached = m_rows[static_cast<std::size_t>(row)];
    // data() reads the returned vector at the column number, so the workspace gives one cell per
    // column of the grid.
    if (!cached) cached = m_grid == Grid::Ingredients ? m_ws.ingredientCells(row) : m_ws.nutrientCells(row);
    return *cached;
}

qint64 WorkspaceGridModel::idAt(int row) const
{
    // Rows out of range give id 0, the same value currentId uses for "no line".
    return row >= 0 && row < static_cast<int>(m_ids.size()) ? m_ids[static_cast<std::size_t>(row)] : 0;
}

int WorkspaceGridModel::rowOf(qint64 id) const
{
    // A linear search in display order that returns -1 when the id is absent.
    for (std::size_t r = 0; r < m_ids.size(); ++r)
        if (m_ids[r] == id) return static_cast<int>(r);
    return -1;
}

QString WorkspaceGridModel::fieldName(int column) const
{
    // The column number is cast to the grid's own column enum before the workspace names the
    // field.
    return m_grid == Grid::Ingredients ? FormulationWorkspace::fieldName(static_cast<IngredientColumn>(column))
                                       : FormulationWorkspace::fieldName(static_cast<NutrientColumn>(column));
}

std::optional<FormulationWorkspace::EditKind> WorkspaceGridModel::editKind(int column) const
{
    using K = FormulationWorkspace::EditKind;
    // In the nutrient grid only the minimum and maximum columns open an editor.
    if (m_grid == Grid::Nutrients) {
        const auto c = static_cast<NutrientColumn>(column);
        if (c == NutrientColumn::Minimo || c == NutrientColumn::Maximo) return K::NutrientLimit;
        return std::nullopt;
    }
    // In the ingredient grid the price, both amounts and both limits are editable. Every other
    // column, the name included, opens no cell editor here.
    switch (static_cast<IngredientColumn>(column)) {
    case IngredientColumn::CostoHumeda:
        return K::Price;
    case IngredientColumn::CantidadSeca:
    case IngredientColumn::CantidadHumeda:
        return K::Amount;
    case IngredientColumn::Minimo:
    case IngredientColumn::Maximo:
        return K::IngredientLimit;
    default:
        return std::nullopt;
    }
}

int WorkspaceGridModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_ids.size());
}

int WorkspaceGridModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return m_grid == Grid::Ingredients ? static_cast<int>(IngredientColumn::Count)
                                       : static_cast<int>(NutrientColumn::Count);
}

QVariant WorkspaceGridModel::data(const QModelIndex& index, int role) const
{
    // An index out of range gets an empty variant before cells() is touched.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const GridCell& cell = cells(index.row())[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::BackgroundRole:
        // A negative colour number means no colour of the cell's own, so the view's default
        // applies; the same holds for the foreground.
        return cell.background >= 0 ? QVariant(QBrush(GridHelper::vbColor(cell.background))) : QVariant();
    case Qt::ForegroundRole:
        return cell.foreground >= 0 ? QVariant(QBrush(GridHelper::vbColor(cell.foreground))) : QVariant();
    case Qt::FontRole:
        if (cell.bold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        // Column 1, the name, is left-aligned; every other column is right-aligned for figures.
        return index.column() == 1 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::UserRole:
        return idAt(index.row());
    case ValueRole:
        // ValueRole is empty when the cell has no number behind its text.
        return cell.value ? QVariant(*cell.value) : QVariant();
    default:
        return {};
    }
}

QVariant WorkspaceGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal header has content; row headers get nothing.
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::BackgroundRole) return QBrush(GridHelper::vbColor(VbColor::Grey));
    if (role == Qt::ForegroundRole) return QBrush(GridHelper::vbColor(VbColor::White));
    if (role != Qt::DisplayRole) return {};
    if (m_grid == Grid::Nutrients) {
        switch (static_cast<NutrientColumn>(section)) {
        case NutrientColumn::Nombre:
            return QStringLiteral("Descripción");
        case NutrientColumn::Minimo:
            return QStringLiteral("Mínimo");
        case NutrientColumn::Maximo:
            return QStringLiteral("Máximo");
        case NutrientColumn::Valor:
            return QStringLiteral("Valor");
        default:
            return QString();
        }
    }
    // Both share columns carry the same "%" caption; which basis each belongs to is told by its
    // position next to its amount column.
    switch (static_cast<IngredientColumn>(section)) {
    case IngredientColumn::Nombre:
        return QStringLiteral("Descripción");
    case IngredientColumn::MateriaSeca:
        return QStringLiteral("Mat.Seca");
    case IngredientColumn::CostoHumeda:
        return QStringLiteral("Precio");
    case IngredientColumn::Minimo:
        return QStringLiteral("Mínimo");
    case IngredientColumn::Maximo:
        return QStringLiteral("Máximo");
    case IngredientColumn::CantidadSeca:
        return QStringLiteral("B.Seca");
    case IngredientColumn::PorcentajeSeca:
    case IngredientColumn::PorcentajeHumeda:
        return QStringLiteral("%");
    case IngredientColumn::CantidadHumeda:
        return QStringLiteral("B.Húmeda");
    case IngredientColumn::CostoTotal:
        return QStringLiteral("Costo");
    default:
        return QString();
    }
}

Qt::ItemFlags WorkspaceGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A cell is editable exactly where editKind names an editor, so a delegate never opens one on
    // a column without a kind.
    if (editKind(index.column())) f |= Qt::ItemIsEditable;
    return f;
}
