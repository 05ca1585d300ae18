#pragma once

#include "formula/formula.h"

#include <QDateTime>
#include <QStringList>
#include <concepts>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class Database;

// The formulas and their lines as stored. All SQL on formulas lives here. Throws DbError on a
// database failure.
class FormulaRepository {
public:
    // Who saved a formula last (`formula_grabaciones`) and how many saves it has had: a formula never
    // saved since the table exists (an older database, the starter library) has numero 0.
    struct SaveMark {
        qint64 numero = 0;
        QString usuario; // the login name
        QString equipo;  // the machine's name
        QDateTime momento;
    };
    static SaveMark saveMark(Database& db, qint64 idFormula);

    struct Loaded {
        std::optional<Formula> formula; // empty: no formula with that id
        // Trimmed names of the lines stored without a usable dry matter (also flagged in the formula).
        QStringList withoutDryMatter;
        // Read before the formula: a save by someone else in between shows as a conflict, never as
        // a version silently overwritten.
        qint64 numero = 0;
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

    // Inserts a new formula or a new version, or updates the header row of `header.id`; returns the id
    // written. Runs inside the caller's transaction. The code of a new formula and the number of a new
    // version are taken there, after lockKeys(): a new formula whose code another user took since it
    // was checked writes nothing and gives 0; a new version gets the highest version + 1 as it is then.
    struct HeaderRow {
        enum class Kind { Update, NewFormula, NewVersion };
        FormulaHeaderData header; // code, product, customer; the version written for a new formula
        Kind kind = Kind::Update;
        double cantidad = 0.0;
        Basis ingredientBasis = Basis::Dry;
        Basis nutrientBasis = Basis::Dry;
    };
    static qint64 writeHeader(Database& db, const HeaderRow& row, const QDate& today);

    // What the header writer is asked for: the user's choice on the header screen, or, when the version
    // to be overwritten was saved by someone else meanwhile, a new version of the same code instead.
    enum class HeaderWrite { AsChosen, NewVersion };
    // Writes the header row inside the save's transaction and returns the id written (0: nothing
    // written, the code of a new formula is taken). A writer that takes only the database knows only
    // the user's choice.
    class HeaderWriter {
    public:
        template <class F>
            requires(std::invocable<F&, Database&, HeaderWrite> && !std::same_as<F, HeaderWriter>)
        HeaderWriter(F f) : m_write(std::move(f)), m_newVersion(true)
        {
        }
        template <class F>
            requires(std::invocable<F&, Database&> && !std::invocable<F&, Database&, HeaderWrite>)
        HeaderWriter(F f) : m_write([f = std::move(f)](Database& db, HeaderWrite) mutable { return f(db); })
        {
        }
        qint64 operator()(Database& db, HeaderWrite how = HeaderWrite::AsChosen) const { return m_write(db, how); }
        bool writesNewVersion() const { return m_newVersion; }

    private:
        std::function<qint64(Database&, HeaderWrite)> m_write;
        bool m_newVersion = false;
    };

    // Why a save wrote nothing.
    struct SaveConflict {
        enum class Kind {
            SavedMeanwhile, // the version was saved by someone else after it was loaded: `mark` says who
            Removed,        // the version was deleted after it was loaded
            CodeTaken       // the code of a new formula was taken after it was checked
        };
        Kind kind = Kind::SavedMeanwhile;
        SaveMark mark;
    };
    // The header row, both sets of rows and the save mark in one transaction: the rows stored under the
    // id become exactly the formula's lines, and the id's numero goes one up with this login, machine
    // and moment. Saving over the version the formula was loaded from checks, inside the transaction,
    // that it is still there and still has the numero `loaded`; when not, nothing is written and the
    // conflict is returned. Returns the id written. Throws DbError, and then nothing is written.
    static std::variant<qint64, SaveConflict> save(Database& db, const Formula& formula, const HeaderWriter& writeHeader,
                                                   std::optional<qint64> loaded,
                                                   HeaderWrite how = HeaderWrite::AsChosen);
    // The same without a numero to compare: a conflict that remains (the version deleted, the code
    // taken) is thrown as DbError with its reason.
    static qint64 save(Database& db, const Formula& formula, const HeaderWriter& writeHeader);

    // Deletes one version with its nutrient and ingredient rows and its save mark, all or nothing.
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
