#pragma once

#include "formula/formula_comparison.h"
#include "reports/xlsx_book.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <optional>

// The comparison written as a workbook (.xlsx) or as the same visible cells in a CSV file. Column A and
// B are hidden, the labels go in C and formula k (counting from 0) takes columns 4+3k to 6+3k (counting
// from 1); texts have their double quotes turned into apostrophes.
class ComparisonWorkbook {
public:
    static XlsxBook book(const FormulaComparison& comparison);
    // An error sentence when the file cannot be written; an older file at `path` stays until the new
    // one is complete.
    static std::optional<QString> writeXlsx(const FormulaComparison& comparison, const QString& path);
    // The cells from column C on, as the program's CSV files are written, figures with `sep` as the
    // decimal separator.
    static std::optional<QString> writeCsv(const FormulaComparison& comparison, const QString& path,
                                           QChar sep = u'.');
    // The visible cells, row by row, as the CSV file holds them.
    static std::vector<QStringList> visibleRows(const FormulaComparison& comparison, QChar sep = u'.');

    // "Comparación de fórmulas 2026-12-12 10.32.xlsx"
    static QString fileName(const QDateTime& when);
    // A new private folder under the system's temporary one, holding nothing yet, with the file's name
    // for `when`; empty when no folder can be made. The folder stays: the opened workbook lives there.
    static QString temporaryPath(const QDateTime& when);

    static constexpr QRgb kHeadingFill = 0x99CCFF; // RGB(153,204,255)
};
