#pragma once

#include <QRgb>
#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// How a cell looks in a workbook.
struct XlsxStyle {
    enum Side : unsigned { Top = 1, Bottom = 2, Left = 4, Right = 8 };
    bool bold = false;
    double fontSize = 0; // 0: the workbook's default
    std::optional<QRgb> fill;
    QString numberFormat; // a spreadsheet number format, e.g. FigureFormat::spreadsheetFormat(...)
    unsigned borders = 0; // thin black sides
    bool alignRight = false;
    bool operator<(const XlsxStyle& o) const;
};

// One worksheet written as a real .xlsx workbook. Cells are gathered first and written at `save`, so a
// border drawn around a range meets the cells' own formats (as a spreadsheet's "border around" does).
// Rows and columns count from 0.
class XlsxBook {
public:
    enum Side : unsigned { Top = XlsxStyle::Top, Bottom = XlsxStyle::Bottom, Left = XlsxStyle::Left, Right = XlsxStyle::Right };
    using Style = XlsxStyle;

    explicit XlsxBook(QString sheetName = QStringLiteral("Hoja1"));

    // Control characters are left out of texts: they have no place in a cell.
    void text(int row, int col, const QString& value, const Style& style = {});
    void number(int row, int col, double value, const Style& style = {});
    // A formula (in the spreadsheet's English syntax, e.g. "=F12*D12") stored with its computed value, so
    // a reader that does not recalculate still shows the figure.
    void formula(int row, int col, const QString& formula, double value, const Style& style = {});
    // Adds the style's settings to a cell's own (bold, size, fill), keeping its content.
    void emphasise(int row, int col, const Style& style);
    // A thin black border around the range (inclusive).
    void outline(int firstRow, int firstCol, int lastRow, int lastCol);
    void columnWidth(int col, double width, bool hidden = false);
    void rowHeight(int row, double points);

    // Writes the workbook; an error sentence when it cannot be written. A failed write never leaves half a
    // workbook at `path`.
    std::optional<QString> save(const QString& path) const;

    struct Cell {
        enum class Kind { Blank, Text, Number, Formula } kind = Kind::Blank;
        QString text; // the text, or the formula
        double number = 0;
        Style style;
    };
    const Cell* cell(int row, int col) const;

private:
    Cell& at(int row, int col);
    QString m_sheet;
    std::map<std::pair<int, int>, Cell> m_cells;
    std::map<int, std::pair<double, bool>> m_columns;
    std::map<int, double> m_rows;
};
