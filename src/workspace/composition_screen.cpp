/*
 * Shows a formula's composition in a table dialog that follows the workspace document.
 * CompositionModel presents a CompositionTable as seven fixed columns followed by one column per
 * entry of table.columns. DisplayRole gives formatted text and ValueRole the raw number.
 * CompositionScreen creates the model and view and sizes the columns. On every document change it
 * rebuilds the table from the workspace's formula and catalogue. showTable swaps in the new data,
 * resets widths only when the count of extra columns changed, and closes the window on an empty
 * table.
 */
#include "workspace/composition_screen.h"
#include <algorithm>
#include <QFontMetrics>

#include "common/command_words.h"
#include "common/figure_format.h"
#include "common/grid_helper.h"
#include "common/vb_colors.h"
#include "data/db_error.h"
#include "workspace/formulation_workspace.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Sep is 6, so the fixed columns number 7, matching kFixedColumns and the seven widths in
// setWidths(); the three must keep the same order.
enum Column { Id, Nombre, CantidadSeca, PorcentajeSeca, CantidadHumeda, PorcentajeHumeda, Sep };

} // namespace

CompositionModel::CompositionModel(QChar sep, QObject* parent) : QAbstractTableModel(parent), m_sep(sep) {}

void CompositionModel::setTable(CompositionTable table)
{
    // A reset, because both row and column counts can change with a new table.
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

int CompositionModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: no index has children.
    return parent.isValid() ? 0 : static_cast<int>(m_table.rows.size());
}

int CompositionModel::columnCount(const QModelIndex& parent) const
{
    // Example: a table with 3 nutrient columns gives 7 + 3 = 10 columns.
    return parent.isValid() ? 0 : kFixedColumns + static_cast<int>(m_table.columns.size());
}

std::optional<double> CompositionModel::value(int row, int column) const
{
    // The row is not checked here; callers pass a row below rowCount(), and data() checks that
    // first.
    const CompositionTable::Row& r = m_table.rows[static_cast<std::size_t>(row)];
    switch (column) {
    case CantidadSeca:
        return r.cantidad_seca;
    case PorcentajeSeca:
        return r.porcentaje_seca;
    case CantidadHumeda:
        return r.cantidad_humeda;
    case PorcentajeHumeda:
        return r.porcentaje_humeda;
    default:
        // Example: column 9 reads aportes[9 - 7] = aportes[2]. Id, Nombre and Sep fall through to
        // no value.
        if (column >= kFixedColumns) return r.aportes[static_cast<std::size_t>(column - kFixedColumns)];
        return std::nullopt;
    }
}

QVariant CompositionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const int c = index.column();
    const CompositionTable::Row& r = m_table.rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        if (c == Id) return r.id_producto ? QString::number(*r.id_producto) : QString();
        if (c == Nombre) return r.nombre ? r.nombre->trimmed() : QString();
        if (c == Sep) return QString();
        // The two share columns use CompositionShare, the nutrient columns Contribution, and the
        // two amount columns CompositionAmount.
        const Figure figure = c == PorcentajeSeca || c == PorcentajeHumeda ? Figure::CompositionShare
                              : c >= kFixedColumns                         ? Figure::Contribution
                                                                           : Figure::CompositionAmount;
        return FigureFormat::text(value(index.row(), c), figure, m_sep);
    }
    case ValueRole: {
        // ValueRole gives the id as a number, and no value for the name and separator columns.
        if (c == Id) return r.id_producto ? QVariant(*r.id_producto) : QVariant();
        const auto v = value(index.row(), c);
        return v ? QVariant(*v) : QVariant();
    }
    case Qt::BackgroundRole:
        if (c == Sep) return GridHelper::vbColor(VbColor::Grey);
        if (c == PorcentajeSeca || c == PorcentajeHumeda) return GridHelper::vbColor(VbColor::LightGrey);
        return {};
    case Qt::TextAlignmentRole:
        // Only Id and Nombre (columns 0 and 1) are aligned left.
        return static_cast<int>((c <= Nombre ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CompositionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headings are given; Id, both share columns and Sep have an empty
    // heading.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
    switch (section) {
    case Nombre:
        return QStringLiteral("Ingrediente");
    case CantidadSeca:
        return QStringLiteral("Mat.Seca");
    case CantidadHumeda:
        return QStringLiteral("Mat.Húmeda");
    default:
        if (section >= kFixedColumns) return m_table.columns[static_cast<std::size_t>(section - kFixedColumns)].nombre;
        return QString();
    }
}

CompositionScreen::CompositionScreen(FormulationWorkspace& workspace, CompositionTable table, QWidget* parent)
    : QDialog(parent), m_ws(workspace)
{
    setObjectName(QStringLiteral("frmResultados"));
    setWindowTitle(QStringLiteral("Composición de la Fórmula"));
    // Closing, including the close() in showTable, deletes the dialog and the model it owns.
    setAttribute(Qt::WA_DeleteOnClose);

    m_model = new CompositionModel(workspace.separator(), this);
    m_model->setTable(std::move(table));
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("FlexGrid1"));
    m_grid->setModel(m_model);
    setWidths();

    auto* close = new QPushButton(CommandWords::salir(), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(900, 420);

    // Beside the workspace: after an edit, an undo or the next "Formular" it shows the new mix.
    connect(&workspace.document(), &FormulaDocument::changed, this, [this] { rebuild(); });
}

void CompositionScreen::rebuild()
{
    CompositionTable table;
    try {
        // Both reading the catalogue and building the table may throw DbError.
        table = Composition::build(m_ws.formula(), m_ws.catalogue());
    } catch (const DbError&) {
        // The catalogue could not be read again: the figures shown stay those of the last reading.
        return;
    }
    showTable(std::move(table));
}

void CompositionScreen::showTable(CompositionTable table)
{
    if (table.empty()) {
        close(); // no nutrients: there is no composition to show
        return;
    }
    // The column counts are compared before setTable moves the old table out.
    const bool sameColumns = table.columns.size() == m_model->table().columns.size();
    m_model->setTable(std::move(table));
    // With the same number of nutrient columns, the current widths are kept.
    if (!sameColumns) setWidths();
}

void CompositionScreen::setWidths()
{
    // Seven widths in the order of Column, the id at 0, then 2000 for each nutrient column.
    QList<GridColumn> columns{{QString(), 0},    {QString(), 2950}, {QString(), 1000}, {QString(), 850},
                              {QString(), 1000}, {QString(), 850},  {QString(), 80}};
    for (std::size_t i = 0; i < m_model->table().columns.size(); ++i) columns.append({QString(), 2000});
    // The separator is a narrow band, narrower than a header section would otherwise allow.
    m_grid->horizontalHeader()->setMinimumSectionSize(1);
    GridHelper::setColumns(m_grid, columns);
    // A heading is never cut: its column widens when the heading needs more room.
    QHeaderView* header = m_grid->horizontalHeader();
    const QFontMetrics metrics = header->fontMetrics();
    // Starts at column 2, so the id and name keep their set widths; hidden columns and those
    // narrower than 8 are not widened.
    for (int c = 2; c < m_model->columnCount(); ++c) {
        if (m_grid->isColumnHidden(c) || m_grid->columnWidth(c) < 8) continue;
        const QString heading = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // Example: a heading 70 wide in a column 60 wide widens the column to 70 + 16 = 86.
        m_grid->setColumnWidth(c, std::max(m_grid->columnWidth(c), metrics.horizontalAdvance(heading) + 16));
    }
}
