#pragma once

#include "formula/formula.h"
#include "formula/formula_repository.h"

#include <QDate>
#include <QString>
#include <optional>

class Database;

// What the header screen shows and the user confirms before a formula is saved: the stored header
// and the screen's choices.
struct FormulaHeaderForm : FormulaHeaderData {
    bool nuevo = true;
    QString ultimo; // highest code of the formulation type, as a hint for a new one
    bool nuevaVersion = false;
    qint64 versionPropuesta = 0; // shown only: the save takes the highest version + 1 again

    // The version the check box leads to ("0" for a new formula).
    QString versionShown() const { return QString::number(nuevaVersion ? versionPropuesta : nuevo ? 0 : version); }
};

// Formula header rows: loading for the header screen, its checks, and the insert or update.
class FormulaHeader {
public:
    struct Failure {
        QString text;
        QString field; // objectName of the field that takes the focus
    };

    // Loads the form for a new (id < 1) or saved formula. A saved formula whose row or version cannot
    // be read gives no form and the message to show: the save then counts as cancelled.
    static std::optional<FormulaHeaderForm> load(Database& db, qint64 idFormula, qint64 idBase, qint64 idCliente,
                                                 QString* error);
    // The version a formula saved as a new version gets: one more than the highest of its code within
    // its formulation type (codes are unique only within a type), 1 when there is none.
    static std::optional<qint64> nextVersion(Database& db, const QString& codigo, qint64 idBase);
    // The customer's name; an id below 1, or one that no longer exists, becomes 0 with no name.
    static QString customerName(Database& db, qint64& idCliente);
    static std::optional<Failure> validate(Database& db, const FormulaHeaderForm& form, qint64 idBase);
    // Inserts a new formula or version, or updates the saved one; returns the id written. Runs inside
    // the caller's transaction, so that the header and its rows are saved together. The version of a
    // new version is taken there, and a new formula whose code was taken meanwhile gives 0 (nothing
    // written).
    static qint64 write(Database& db, const FormulaHeaderForm& form, double cantidad, bool vSecaIng, bool vSecaNut,
                        qint64 idBase, const QDate& today = QDate::currentDate());
    // What a save calls to write the header: as the form says, or as a new version of its code when
    // the version was saved by someone else meanwhile.
    static FormulaRepository::HeaderWriter writer(const FormulaHeaderForm& form, double cantidad, Basis ingredientBasis,
                                                  Basis nutrientBasis, qint64 idBase);
};
