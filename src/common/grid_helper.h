#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class QLabel;
class QTableView;
class QTableWidget;
class QWidget;

struct GridColumn {
    QString header;
    int twips; // 0 hides the column; GridHelper::kRestOfWidth takes the width left over
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

// What every list grid does: grey header with white text, widths in twips, hidden columns, the
// column that takes the rest of the width, whole-row selection, re-selecting the row acted on,
// and the "No hubo coincidencias" label.
class GridHelper {
public:
    static constexpr int kRestOfWidth = -1;

    // Colours are written as 0xBBGGRR values.
    static QColor vbColor(int bbggrr);
    // A width in twips for a grid column (or a window fitted to columns): the twips converted, and
    // widened in proportion when the desktop font is larger than the one the widths were chosen for.
    static int twipsToPixels(int twips, const QWidget* widget);

    static void setColumns(QTableWidget* grid, const QList<GridColumn>& columns);
    // The same look and widths for a grid over a model, which gives the header texts itself.
    static void setColumns(QTableView* grid, const QList<GridColumn>& columns);
    static void setRows(QTableWidget* grid, const std::vector<QStringList>& rows);
    // Fills the grid, shows or hides `noMatches`, and selects again the row whose `idColumn` holds
    // `keepId` (scrolled to the top), else the first row. Returns whether there are rows.
    static bool fill(QTableWidget* grid, const std::vector<QStringList>& rows, QLabel* noMatches,
                     const QString& keepId = QString(), int idColumn = 0);
    static bool reselect(QTableWidget* grid, int idColumn, const QString& id);
    // Text of `column` in the selected row; empty when nothing is selected.
    static QString selectedText(const QTableWidget* grid, int column);
    static QString noMatchesText() { return QStringLiteral("No hubo coincidencias"); }
};
