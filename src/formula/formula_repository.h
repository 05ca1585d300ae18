#pragma once

#include "formula/formula.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Database;

// The formulas and their lines as stored. All SQL on formulas lives here. Throws DbError on a
// database failure.
class FormulaRepository {
public:
    struct Loaded {
        std::optional<Formula> formula; // empty: no formula with that id
        // Trimmed names of the lines stored without a usable dry matter (also flagged in the formula).
        QStringList withoutDryMatter;
    };
    // Every stored line, those without dry matter included (flagged `sinMateriaSeca`).
    static Loaded load(Database& db, qint64 idFormula);
    static std::optional<FormulaHeaderData> loadHeader(Database& db, qint64 idFormula);

    // The result columns of every stored line as the last save left them, amount 0 included, in key
    // order; a line whose ingredient or nutrient is gone from the catalogue comes with no name.
    struct StoredIngredient {
        qint64 id_producto = 0;
        std::optional<QString> nombre;
        std::optional<double> cantidad_seca, cantidad_humeda;
        std::optional<double> porcentaje_seca, porcentaje_humeda; // fractions of 1
        std::optional<double> materia_seca;                       // percent
        std::optional<double> costo;                              // price per unit as fed
    };
    struct StoredNutrient {
        qint64 id_propiedad = 0;
        std::optional<QString> nombre;
        std::optional<double> valor;
    };
    struct StoredResults {
        std::vector<StoredIngredient> ingredients;
        std::vector<StoredNutrient> nutrients;
    };
    static StoredResults storedResults(Database& db, qint64 idFormula);

    // The formula of a type with that code and version; the latest version when none is given.
    static std::optional<qint64> find(Database& db, qint64 idBase, const QString& codigo,
                                      std::optional<qint64> version = std::nullopt);
    struct Version {
        qint64 id = 0;
        QString codigo; // trimmed
        qint64 version = 0;
    };
    // The latest version of every code of a type, by code.
    static std::vector<Version> latestVersions(Database& db, qint64 idBase);
    // The batch cost of the amounts and prices stored at the last save; none for a formula never solved.
    static std::optional<double> storedBatchCost(Database& db, qint64 idFormula);
    // One more than the highest version of a code within its type (codes are unique only within a
    // type), 1 when there is none; none when it cannot be read.
    static std::optional<qint64> nextVersion(Database& db, const QString& codigo, qint64 idBase);
    // The highest code of a type, trimmed; empty when there is none.
    static QString lastCode(Database& db, qint64 idBase);
    static bool codeExists(Database& db, const QString& codigo, qint64 idBase);
    // A customer's name; none when there is no customer with that id.
    static std::optional<QString> customerName(Database& db, qint64 idCliente);

    // Inserts a new formula or version (`asNew`) or updates the header row of `header.id`; returns the id
    // written. Runs inside the caller's transaction.
    struct HeaderRow {
        FormulaHeaderData header; // code, product, customer; the version written when new
        bool asNew = false;
        double cantidad = 0.0;
        Basis ingredientBasis = Basis::Dry;
        Basis nutrientBasis = Basis::Dry;
    };
    static qint64 writeHeader(Database& db, const HeaderRow& row, const QDate& today);

    // Writes the header row inside the save's transaction and returns the id written.
    using HeaderWriter = std::function<qint64(Database&)>;
    // The header row and both sets of rows in one transaction: the rows stored under the id become
    // exactly the formula's lines. Returns the id written; on a failure nothing is written.
    static qint64 save(Database& db, const Formula& formula, const HeaderWriter& writeHeader);

    // Deletes one version with its nutrient and ingredient rows, all or nothing.
    static void remove(Database& db, qint64 idFormula);

    // The catalogue now: dry matter, price and nutrient contents of the formula's ingredients.
    static CatalogueValues catalogue(Database& db, const Formula& formula);
    // The catalogue's current dry matter and price of one ingredient.
    struct CatalogueEntry {
        QString nombre;
        std::optional<double> materia_seca;
        std::optional<double> costo;
    };
    static std::optional<CatalogueEntry> catalogueEntry(Database& db, qint64 idProducto);
    // Every nutrient the formula's ingredients contain with a value other than 0, ingredient by
    // ingredient in the formula's order, each where it is first met: minimum 0, no maximum, level 0.
    static std::vector<NutrientLine> containedNutrients(Database& db, const Formula& formula);
};
