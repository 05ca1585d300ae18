#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Database;

// The sample catalogue and formulas a new database starts with, so that a first-time user can
// open a formula and formulate at once. The tables travel inside the program as resources.
class StarterLibrary {
public:
    // Nutrients, ingredients of each formulation type with the full nutrient matrix, and the sample
    // formulas, all in one transaction. Does nothing when the database already holds nutrients,
    // ingredients or formulas: the library is for an empty database only, never merged into a
    // user's own. Throws DbError (nothing written) when a write fails or the tables are inconsistent.
    static void fill(Database& db);

    // Rows of a comma-separated text: quoted fields may hold commas, quotes ("" inside quotes) and
    // line breaks; CRLF and LF both end a row; a trailing line break adds no row.
    static QList<QStringList> parseCsv(const QString& text);
};
