#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <utility>
#include <vector>

class Database;

// What the register's search fields hold; texts as typed.
struct RegisterCriteria {
    QString codigoDesde, codigoHasta, producto;
    QString creacionDesde, creacionHasta, modificacionDesde, modificacionHasta;
    qint64 idPropiedad = 0; // 0: no nutrient filter (the value bounds are then ignored)
    QString valorDesde, valorHasta;
    qint64 idProducto = 0;
    qint64 idCliente = 0; // 0: no customer chosen in the box
};

// One listed formula, in grid-column order.
struct RegisterRow {
    qint64 id_formula = 0;
    QString codigo; // leading blanks trimmed
    QString producto;
    double cantidad = 0;
    QString version;
    QString fecha_Creacion;     // dd/mm/yyyy
    QString fecha_Modificacion; // dd/mm/yyyy
    QString cliente;
};

// The formula register: search, delete and the customer setting.
class FormulaRegister {
public:
    struct Failure {
        QString text;
        QString field; // objectName of the field that takes the focus
    };
    struct Query {
        QString sql;
        QVariantList params;
    };

    // The search statement, or the first field that stops it.
    // Dates are read as `locale` writes them.
    static std::optional<Failure> buildQuery(const RegisterCriteria& c, qint64 idBase, Query& query,
                                             const QLocale& locale = QLocale::system());
    static std::vector<RegisterRow> run(Database& db, const Query& query);
    // Deletes one version with its nutrient and ingredient rows, all or nothing.
    static void remove(Database& db, qint64 idFormula);
    // The register's customer box is the current customer, kept in the settings row.
    static void storeCustomer(Database& db, qint64 idCliente);
    // The customer box's entries (id, name), by name as a person sorts them.
    static std::vector<std::pair<qint64, QString>> customers(Database& db);
};
