/*
 * Sets up list grids and fills them with rows of text. The QTableWidget overload of setColumns
 * writes the header items and stores each column's alignment in the header's Qt::UserRole data. It
 * then applies the shared look and widths through the QTableView overload. setRows reads that
 * stored alignment for every cell it creates, so setColumns must run first. fill calls setRows,
 * shows or hides the no-matches label, and restores the selection through reselect, falling back
 * to the first row.
 */
#include "common/grid_helper.h"

#include "common/twips.h"
#include "common/vb_colors.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>

// The low byte is red and the high byte blue, the reverse of QColor's 0xRRGGBB order: 0x0000FF
// gives pure red.
QColor GridHelper::vbColor(int bbggrr)
{
    return QColor(bbggrr & 0xFF, (bbggrr >> 8) & 0xFF, (bbggrr >> 16) & 0xFF);
}

int GridHelper::twipsToPixels(int twips, const QWidget* widget)
{
    // Widths were chosen for a small 8-point font (about 5.5 pixels a character at 96 dpi); a larger
    // desktop font widens them in proportion, so that dates and amounts still fit their columns.
    double scale = 1.0;
    if (widget) {
        // The character's width in pixels at 96 dpi, where 15 twips make a pixel.
        const double charWidth = Twips::fromPixels(widget->fontMetrics().averageCharWidth(), widget) / 15.0;
        // The scale never drops below 1, so a font narrower than 5.5 pixels a character keeps the
        // widths as given, while an 11-pixel average character doubles them.
        scale = std::max(1.0, charWidth / 5.5);
    }
    return Twips::toPixels(twips * scale, widget);
}

void GridHelper::setColumns(QTableView* grid, const QList<GridColumn>& columns)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the grid: rows are picked whole, so there is no cell to move to.
    grid->setTabKeyNavigation(false);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: rgb(128,128,128); color: white; "
                       "border: 1px solid rgb(160,160,160); padding: 2px; }"));
    for (int c = 0; c < columns.size(); ++c) {
        const int twips = columns[c].twips;
        // Only a width of 0 hides the column; any other width, kRestOfWidth included, makes it
        // visible again, so a grid set up twice can show a column it hid before.
        grid->setColumnHidden(c, twips == 0);
        // Every column except kRestOfWidth stays resizable by the user; a negative width other
        // than kRestOfWidth keeps Qt's default width.
        if (twips == kRestOfWidth) {
            grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
        } else {
            grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Interactive);
            if (twips > 0) grid->setColumnWidth(c, twipsToPixels(twips, grid));
        }
    }
}

void GridHelper::setColumns(QTableWidget* grid, const QList<GridColumn>& columns)
{
    grid->setColumnCount(columns.size());
    for (int c = 0; c < columns.size(); ++c) {
        auto* item = new QTableWidgetItem(columns[c].header);
        item->setBackground(vbColor(VbColor::Grey));
        item->setForeground(vbColor(VbColor::White));
        // The alignment is kept in the header item, where setRows reads it back for each cell it
        // creates.
        item->setData(Qt::UserRole, static_cast<int>(columns[c].align));
        grid->setHorizontalHeaderItem(c, item);
    }
    // The cast selects the QTableView overload, which applies the selection rules, the header
    // style and the widths.
    setColumns(static_cast<QTableView*>(grid), columns);
}

void GridHelper::setRows(QTableWidget* grid, const std::vector<QStringList>& rows)
{
    // Painting is suspended while every cell is replaced, so the grid repaints only once at the
    // end.
    grid->setUpdatesEnabled(false);
    grid->clearContents();
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const QStringList& row = rows[static_cast<size_t>(r)];
        // Strings beyond the column count are dropped, and a short row leaves its remaining cells
        // empty.
        for (int c = 0; c < grid->columnCount() && c < row.size(); ++c) {
            auto* item = new QTableWidgetItem(row[c]);
            if (auto* h = grid->horizontalHeaderItem(c))
                item->setTextAlignment(Qt::Alignment(h->data(Qt::UserRole).toInt()));
            grid->setItem(r, c, item);
        }
    }
    grid->setUpdatesEnabled(true);
}

bool GridHelper::fill(QTableWidget* grid, const std::vector<QStringList>& rows, QLabel* noMatches,
                      const QString& keepId, int idColumn)
{
    setRows(grid, rows);
    const bool any = !rows.empty();
    if (noMatches) {
        noMatches->setText(noMatchesText());
        noMatches->setVisible(!any);
    }
    // A non-empty keepId that is found stays selected. An empty or missing keepId selects the
    // first row instead. With no rows, nothing is selected.
    if (any && !(keepId.size() && reselect(grid, idColumn, keepId))) grid->selectRow(0);
    return any;
}

bool GridHelper::reselect(QTableWidget* grid, int idColumn, const QString& id)
{
    // Searches row by row for an exact text match, so a duplicate id selects the earliest matching
    // row.
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QTableWidgetItem* item = grid->item(r, idColumn);
        if (item && item->text() == id) {
            grid->selectRow(r);
            grid->scrollToItem(item, QAbstractItemView::PositionAtTop);
            return true;
        }
    }
    return false;
}

QString GridHelper::selectedText(const QTableWidget* grid, int column)
{
    const int row = grid->currentRow();
    // A current row can exist while no row is selected, so the selection model is checked too; if
    // either is missing, the result is an empty string.
    if (row < 0 || grid->selectionModel()->selectedRows().isEmpty()) return QString();
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}
