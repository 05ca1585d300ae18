/*
 * Creates the database's tables and lists their names and columns. Schema::create runs fixed table
 * and index statements, then createLaterTables, then seeds parametros and versionado with one row
 * each. tables() lists the nine tables that PostgresEngine::completeSchema puts a change trigger
 * on. laterTables() lists tables added later, which get no such trigger. createLaterTables pairs
 * laterTables() with its own definitions by position, so the two lists must stay in step.
 */
#include "data/schema.h"

#include "common/figure_format.h"

#include "common/number_format.h"
#include "data/database.h"

#include <QStringList>

// Column types: long, integer and yes/no -> INTEGER (64-bit; yes/no as 0/1); double -> REAL;
// text -> TEXT (codes hold exactly 20 characters, right-aligned); date -> TEXT "yyyy-mm-dd", which
// compares as a date, null when unknown.
void Schema::create(Database& db)
{
    // Built once. Each index follows its table. The types are SQLite's; PostgresEngine::translate
    // turns integer, real and text in create table statements into bigint, double precision and
    // text collate "C".
    static const QStringList statements = {
        QStringLiteral("create table productos (id_producto integer primary key, codigo text, nombre text, "
                       "unidad text, costo real, materia_seca real, idBase integer)"),
        QStringLiteral("create index productos_base_codigo on productos (idBase, codigo)"),
        QStringLiteral("create index productos_base_nombre on productos (idBase, nombre)"),
        QStringLiteral("create table propiedades (id_propiedad integer primary key, nombre text, unidad text)"),
        QStringLiteral("create index propiedades_nombre on propiedades (nombre)"),
        QStringLiteral("create table producto_propiedad (id_producto integer not null, id_propiedad integer "
                       "not null, valor real, primary key (id_producto, id_propiedad))"),
        QStringLiteral("create index producto_propiedad_propiedad on producto_propiedad (id_propiedad, valor)"),
        QStringLiteral("create table clientes (idCliente integer primary key, nombre text, direccion text, "
                       "localidad text, telefono text, mail text)"),
        QStringLiteral("create index clientes_nombre on clientes (nombre)"),
        QStringLiteral("create table formulas (id_formula integer primary key, codigo text, producto text, "
                       "cantidad real, version integer, fecha_creacion text, fecha_modificacion text, "
                       "tipoBase integer, tipoBaseNutrientes integer, idBase integer, idCliente integer)"),
        QStringLiteral("create index formulas_base_codigo on formulas (idBase, codigo, version)"),
        QStringLiteral("create index formulas_base_modificacion on formulas (idBase, fecha_modificacion)"),
        QStringLiteral("create index formulas_cliente on formulas (idCliente)"),
        QStringLiteral("create table formula_producto (id_formula integer not null, id_producto integer not null, "
                       "minimo real, maximo real, porcentaje_seca real, porcentaje_humeda real, "
                       "cantidad_seca real, cantidad_humeda real, materia_seca real, costo real, "
                       "primary key (id_formula, id_producto))"),
        QStringLiteral("create index formula_producto_producto on formula_producto (id_producto)"),
        QStringLiteral("create table formula_propiedad (id_formula integer not null, id_propiedad integer not null, "
                       "minimo real, maximo real, valor real, primary key (id_formula, id_propiedad))"),
        QStringLiteral("create index formula_propiedad_propiedad on formula_propiedad (id_propiedad)"),
        QStringLiteral("create table parametros (idBase integer, idCliente integer, materia_seca integer)"),
        QStringLiteral("create table versionado (idVersionado integer primary key, versionapnueva integer, "
                       "versionbdnueva integer)"),
    };
    for (const QString& sql : statements) db.exec(sql);
    // createLaterTables skips any table hasTable already finds, so running it here and again later
    // creates each table at most once.
    createLaterTables(db);
    // The single parametros row: idBase 1, idCliente 0, materia_seca 0.
    db.exec(QStringLiteral("insert into parametros (idBase, idCliente, materia_seca) values (?, ?, ?)"), {1, 0, 0});
    // The single versionado row, id 1, stamps the new database with the program's and the schema's
    // current versions.
    db.exec(QStringLiteral("insert into versionado (idVersionado, versionapnueva, versionbdnueva) values (?, ?, ?)"),
            {1, kAppVersion, kDatabaseVersion});
}

// The order and names here must match the create statements above. Adding a table here also gives
// it a change trigger on PostgreSQL.
const std::vector<std::pair<QString, QStringList>>& Schema::tables()
{
    static const std::vector<std::pair<QString, QStringList>> tables = {
        {QStringLiteral("productos"), {"id_producto", "codigo", "nombre", "unidad", "costo", "materia_seca", "idBase"}},
        {QStringLiteral("propiedades"), {"id_propiedad", "nombre", "unidad"}},
        {QStringLiteral("producto_propiedad"), {"id_producto", "id_propiedad", "valor"}},
        {QStringLiteral("clientes"), {"idCliente", "nombre", "direccion", "localidad", "telefono", "mail"}},
        {QStringLiteral("formulas"),
         {"id_formula", "codigo", "producto", "cantidad", "version", "fecha_creacion", "fecha_modificacion", "tipoBase",
          "tipoBaseNutrientes", "idBase", "idCliente"}},
        {QStringLiteral("formula_producto"),
         {"id_formula", "id_producto", "minimo", "maximo", "porcentaje_seca", "porcentaje_humeda", "cantidad_seca",
          "cantidad_humeda", "materia_seca", "costo"}},
        {QStringLiteral("formula_propiedad"), {"id_formula", "id_propiedad", "minimo", "maximo", "valor"}},
        {QStringLiteral("parametros"), {"idBase", "idCliente", "materia_seca"}},
        {QStringLiteral("versionado"), {"idVersionado", "versionapnueva", "versionbdnueva"}},
    };
    return tables;
}

const std::vector<std::pair<QString, QStringList>>& Schema::laterTables()
{
    // Names only tables created by createLaterTables, never by the fixed list in create.
    static const std::vector<std::pair<QString, QStringList>> tables = {
        {QStringLiteral("formula_grabaciones"), {"id_formula", "usuario", "equipo", "momento", "numero"}},
    };
    return tables;
}

bool Schema::createLaterTables(Database& db)
{
    // Entry i defines laterTables()[i]. A new later table needs its name and columns there and its
    // create statement at the same position here.
    static const QStringList definitions = {
        QStringLiteral("create table formula_grabaciones (id_formula integer primary key, usuario text, "
                       "equipo text, momento text, numero integer)"),
    };
    bool created = false;
    for (std::size_t i = 0; i < laterTables().size(); ++i) {
        const auto& [table, columns] = laterTables()[i];
        // On PostgreSQL, hasTable compares against the lower-cased name in the current schema.
        if (db.hasTable(table)) continue;
        db.exec(definitions[static_cast<int>(i)]);
        created = true;
    }
    // True when at least one table was created; false when every later table already existed.
    return created;
}

QString Schema::versionText(double appVersion, double databaseVersion)
{
    // appVersion is divided by 100 before formatting: 250 is formatted as 2.5, then a dot, then
    // databaseVersion as it stands.
    return FigureFormat::text(appVersion / 100.0, Figure::VersionPart, u'.') + u'.' +
           FigureFormat::text(databaseVersion, Figure::RangeBound, u'.');
}
