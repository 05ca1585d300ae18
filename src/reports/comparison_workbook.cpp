#include "reports/comparison_workbook.h"

#include "reports/csv_file.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

using Cell = FormulaComparison::Cell;
using Row = FormulaComparison::Row;

constexpr int kLabelColumn = 2; // C

// Every double quote of a written text becomes an apostrophe.
QString written(const QString& text)
{
    QString t = text;
    t.replace(u'"', u'\'');
    return t;
}

// The sheet's rows with the note under them.
std::vector<const Row*> rowsOf(const FormulaComparison& c)
{
    std::vector<const Row*> rows;
    for (const Row& r : c.sheet) rows.push_back(&r);
    if (c.note) rows.push_back(&*c.note);
    return rows;
}

} // namespace

XlsxBook ComparisonWorkbook::book(const FormulaComparison& c)
{
    XlsxBook book;
    book.columnWidth(0, 0, true);
    book.columnWidth(1, 0, true);
    book.columnWidth(kLabelColumn, 30);
    const int formulas = static_cast<int>(c.formulas.size());
    const int lastColumn = kLabelColumn + FormulaComparison::kCellsPerFormula * formulas;
    // Each formula's first column holds the bold "Cant.Seca" heading beside "%": room for it and its figures.
    for (int k = 0; k < formulas; ++k) book.columnWidth(kLabelColumn + 1 + FormulaComparison::kCellsPerFormula * k, 11);

    const std::vector<const Row*> rows = rowsOf(c);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const Row& row = *rows[static_cast<std::size_t>(r)];
        if (!row.nombre.isEmpty()) book.text(r, kLabelColumn, written(row.nombre));
        for (int i = 0; i < static_cast<int>(row.cells.size()); ++i) {
            const Cell& cell = row.cells[static_cast<std::size_t>(i)];
            const int col = kLabelColumn + 1 + i;
            if (cell.kind == Cell::Kind::Text && !cell.text.isEmpty()) {
                book.text(r, col, written(cell.text));
            } else if (cell.kind == Cell::Kind::Number) {
                XlsxBook::Style style;
                style.numberFormat = FigureFormat::spreadsheetFormat(cell.number, cell.figure);
                book.number(r, col, cell.number, style);
            }
        }
        XlsxBook::Style look;
        if (r == 0) look.fontSize = 12;
        if (row.heading) {
            look.bold = true;
            look.fill = kHeadingFill;
        }
        if (r == 0 || row.heading)
            for (int col = kLabelColumn; col <= lastColumn; ++col) book.emphasise(r, col, look);
    }

    // Around the labels from the second row, and around each formula's columns from the first; the note
    // stays outside.
    const int last = static_cast<int>(c.sheet.size()) - 1;
    if (last >= 1) book.outline(1, 0, last, kLabelColumn);
    for (int k = 0; k < formulas; ++k) {
        const int first = kLabelColumn + 1 + FormulaComparison::kCellsPerFormula * k;
        book.outline(0, first, last, first + FormulaComparison::kCellsPerFormula - 1);
    }
    return book;
}

std::optional<QString> ComparisonWorkbook::writeXlsx(const FormulaComparison& comparison, const QString& path)
{
    return book(comparison).save(path);
}

std::vector<QStringList> ComparisonWorkbook::visibleRows(const FormulaComparison& c, QChar sep)
{
    std::vector<QStringList> out;
    for (const Row* row : rowsOf(c)) {
        QStringList fields{written(row->nombre)};
        for (const Cell& cell : row->cells) fields << written(cell.shown(sep));
        out.push_back(fields);
    }
    return out;
}

std::optional<QString> ComparisonWorkbook::writeCsv(const FormulaComparison& comparison, const QString& path, QChar sep)
{
    // The program's one CSV writer: every field quoted, no line of field names.
    CsvTable table;
    const std::vector<QStringList> rows = visibleRows(comparison, sep);
    const qsizetype columns = rows.empty() ? 0 : rows.front().size();
    for (qsizetype i = 0; i < columns; ++i) table.fields << QStringLiteral("_%1").arg(i + 1);
    for (const QStringList& row : rows) table.rows.emplace_back(row.cbegin(), row.cend());
    return CsvFile::write(table, path, true);
}

QString ComparisonWorkbook::fileName(const QDateTime& when)
{
    return QStringLiteral("Comparación de fórmulas %1.xlsx").arg(when.toString(QStringLiteral("yyyy-MM-dd HH.mm")));
}

QString ComparisonWorkbook::temporaryPath(const QDateTime& when)
{
    // A folder of its own: two comparisons in the same minute, or another user's file of the same name,
    // never meet.
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("kornalia-XXXXXX")));
    if (!dir.isValid()) return QString();
    dir.setAutoRemove(false);
    return dir.filePath(fileName(when));
}
