/*
 * Lays a formula report out on one XlsxBook: a title, a column of labelled figures, then a
 * nutrient table and an ingredient table, each under a shaded heading row and boxed by outline. A
 * running row index moves down the sheet, and each table starts one empty row after the block
 * before it.
 */
#include "reports/xlsx_report_writer.h"

#include "reports/formula_report.h"

namespace {
constexpr QRgb kHeadingFill = 0x99CCFF; // RGB(153,204,255)

// The cell keeps the full value; only the format chosen for the figure decides how many digits
// show.
XlsxStyle numberStyle(Figure figure, bool bold = false)
{
    XlsxStyle s;
    s.bold = bold;
    s.numberFormat = FigureFormat::spreadsheetFormat(figure);
    return s;
}
} // namespace

XlsxBook XlsxReportWriter::book(const FormulaReport& r)
{
    XlsxBook book;
    book.columnWidth(0, 30);
    // Wide enough for the batch cost in bold ("$ 298.3946"): a number that does not fit reads "###".
    book.columnWidth(1, 14);
    XlsxStyle bold;
    bold.bold = true;
    XlsxStyle title = bold;
    title.fontSize = 16;
    book.text(0, 0, r.producto, title);

    int row = 1;
    // Writes the label in column A, lets the value callback fill column B of the same row, then
    // moves down; value is any callable taking that row.
    auto line = [&](const QString& label, auto value) {
        book.text(row, 0, label);
        value(row);
        ++row;
    };
    // The text is copied into the callback because textValue's parameter ends when it returns,
    // before line calls the callback.
    auto textValue = [&](const QString& text) { return [&, text](int at) { book.text(at, 1, text, bold); }; };
    auto figureValue = [&](const FormulaReport::Figured& f) {
        return [&, f](int at) {
            // When the figure has no value, column B still gets a bold, empty text cell.
            if (f.value) book.number(at, 1, *f.value, numberStyle(f.figure, true));
            else book.text(at, 1, QString(), bold);
        };
    };
    line(QStringLiteral("Fórmula"), textValue(r.producto));
    line(QStringLiteral("Código"), textValue(r.codigo));
    bool versionIsNumber = false;
    // A version that reads as an integer, e.g. "3", becomes a number cell; any other text, e.g.
    // "3a" or "", stays text.
    const qint64 version = r.version.toLongLong(&versionIsNumber);
    line(QStringLiteral("Versión"), [&](int at) {
        if (versionIsNumber) book.number(at, 1, static_cast<double>(version), numberStyle(Figure::RangeBound, true));
        else book.text(at, 1, r.version, bold);
    });
    line(QStringLiteral("Cantidad Húmeda"), figureValue(r.cantidadHumeda));
    line(QStringLiteral("Cantidad Seca"), figureValue(r.cantidadSeca));
    line(QStringLiteral("Materia Seca %"), figureValue(r.materiaSeca));
    if (r.incluirCostos) {
        line(QStringLiteral("Costo U.Seca"), figureValue(r.costoSeca));
        line(QStringLiteral("Costo U.Húmeda"), figureValue(r.costoHumeda));
        line(QStringLiteral("Costo Total"), figureValue(r.costoTotal));
    }

    XlsxStyle heading = bold;
    heading.fill = kHeadingFill;
    auto headingRow = [&](int at, const std::vector<QString>& texts) {
        for (int c = 0; c < static_cast<int>(texts.size()); ++c) {
            // An empty heading shades and boldens its cell without writing text, so "Base Seca"
            // and "Base Húmeda" each read as one heading over two columns.
            if (texts[c].isEmpty()) book.emphasise(at, c, heading);
            else book.text(at, c, texts[c], heading);
        }
        book.outline(at, 0, at, static_cast<int>(texts.size()) - 1);
    };

    ++row; // an empty row
    const int nutrientHeading = row;
    headingRow(row++, {QStringLiteral("Nutrientes"), QStringLiteral("Mínimo"), QStringLiteral("Máximo"),
                       QStringLiteral("Valor")});
    for (const FormulaReport::Nutrient& n : r.nutrients) {
        book.text(row, 0, n.nombre);
        int col = 1;
        for (const auto& v : {n.minimo, n.maximo, n.valor}) {
            if (v) book.number(row, col, *v, numberStyle(Figure::ReportLevel));
            ++col;
        }
        ++row;
    }
    // A second outline boxes the heading and the lines together, columns A to D; with no nutrients
    // it boxes the heading row alone.
    book.outline(nutrientHeading, 0, row - 1, 3);

    ++row;
    const int ingredientHeading = row;
    // Without costs the table ends at the as-fed share: no cost column at all.
    std::vector<QString> headings{QStringLiteral("Ingredientes"), QStringLiteral("Base Seca"), QString(),
                                  QStringLiteral("Base Húmeda"), QString()};
    if (r.incluirCostos) {
        headings.push_back(QStringLiteral("Costo U."));
        headings.push_back(QStringLiteral("Costo Total"));
    }
    // The index is 4 without costs and 6 with them: the last column that the heading row and the
    // table's outline reach.
    const int lastColumn = static_cast<int>(headings.size()) - 1;
    headingRow(row++, headings);
    for (const FormulaReport::Ingredient& i : r.ingredients) {
        book.text(row, 0, i.nombre);
        if (i.cantidad_seca) book.number(row, 1, *i.cantidad_seca, numberStyle(Figure::ReportAmount));
        if (i.porcentaje_seca) book.number(row, 2, *i.porcentaje_seca, numberStyle(Figure::ReportShare));
        // Missing as-fed figures are written as 0, while missing dry figures leave their cells
        // empty.
        book.number(row, 3, i.cantidad_humeda.value_or(0.0), numberStyle(Figure::ReportAmount));
        book.number(row, 4, i.porcentaje_humeda.value_or(0.0), numberStyle(Figure::ReportShare));
        if (r.incluirCostos && i.costo_humeda) {
            book.number(row, 5, *i.costo_humeda, numberStyle(Figure::ReportPrice));
            // Spreadsheet rows count from 1 and the book's rows from 0, so row 11 gives
            // "=F12*D12": the price in F times the as-fed amount in D.
            const QString excelRow = QString::number(row + 1);
            book.formula(row, 6, QStringLiteral("=F%1*D%1").arg(excelRow), *i.costo_total(),
                         numberStyle(Figure::ReportPrice));
        }
        ++row;
    }
    book.outline(ingredientHeading, 0, row - 1, lastColumn);
    return book;
}

std::optional<QString> XlsxReportWriter::write(const FormulaReport& report, const QString& path) const
{
    return book(report).save(path);
}
