#pragma once

#include "formula/formula.h"

#include <QStringList>
#include <functional>
#include <optional>

class Database;

// Loads and saves the formula the workspace holds. Throws DbError on a database failure.
class FormulaRepository {
public:
    struct Loaded {
        std::optional<Formula> formula; // empty: no formula with that id
        // Ingredients left out because their stored dry matter is missing or not positive (trimmed names).
        QStringList withoutDryMatter;
    };
    static Loaded load(Database& db, qint64 idFormula);

    // Writes the header row inside the save's transaction and returns the id written.
    using HeaderWriter = std::function<qint64(Database&)>;
    // The header row and both sets of rows in one transaction: the rows stored under the id become
    // exactly the formula's lines. Returns the id written; on a failure nothing is written.
    static qint64 save(Database& db, const Formula& formula, const HeaderWriter& writeHeader);

    // The catalogue now: dry matter, price and nutrient contents of the formula's ingredients.
    static CatalogueValues catalogue(Database& db, const Formula& formula);
    // The catalogue's current dry matter and price of one ingredient.
    struct CatalogueEntry {
        QString nombre;
        std::optional<double> materia_seca;
        std::optional<double> costo;
    };
    static std::optional<CatalogueEntry> catalogueEntry(Database& db, qint64 idProducto);
    // A customer's name; empty when there is none with that id.
    static QString customerName(Database& db, qint64 idCliente);
};
