#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A table of texts written as a CSV file: every field in double quotes, separated by commas.
struct CsvTable {
    QStringList fields; // a name beginning with "_" heads its column with an empty field
    std::vector<std::vector<std::optional<QString>>> rows; // no value: an empty field
};

class CsvFile {
public:
    // A text as it may stand in a cell of a file others open in a spreadsheet: control characters become
    // spaces, and a text a spreadsheet would run as a formula (beginning with "=", "+", "-" or "@" and not a
    // number) is written after an apostrophe, so it is read as text.
    static QString safeText(const QString& text);
    // The same, in double quotes, with double quotes inside turned into apostrophes.
    static QString quoted(const QString& text);
    // ".csv" is added unless the name already ends so, in any case.
    static QString withEnding(const QString& path);
    // Writes the table (the header line of field names unless `omitHeader`); the error's sentence when
    // the file cannot be written. A failed write leaves an older file as it was.
    static std::optional<QString> write(const CsvTable& table, const QString& path, bool omitHeader = false);
};
