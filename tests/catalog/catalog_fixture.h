#pragma once

#include "common/fixed_width_code.h"
#include "data/database.h"
#include "support/failing_writes.h"

#include <QString>

// Rows written straight into the tables, so that tests of one catalogue do not rest on another.
namespace fixture {

inline void ingredient(Database& db, qint64 id, qint64 idBase, const QString& code, const QString& name,
                       const QString& unit = QStringLiteral("%"), double cost = 1.0, double dryMatter = 90.0)
{
    db.exec(QStringLiteral("insert into productos (id_producto,codigo,nombre,unidad,costo,materia_seca,idBase) "
                           "values (?,?,?,?,?,?,?)"),
            {id, fixedWidthCode(code), name, unit, cost, dryMatter, idBase});
}

inline void nutrient(Database& db, qint64 id, const QString& name, const QString& unit = QStringLiteral("%"))
{
    db.exec(QStringLiteral("insert into propiedades (id_propiedad,nombre,unidad) values (?,?,?)"), {id, name, unit});
}

inline void value(Database& db, qint64 ingredient, qint64 nutrient, double valor)
{
    db.exec(QStringLiteral("insert into producto_propiedad (id_producto,id_propiedad,valor) values (?,?,?)"),
            {ingredient, nutrient, valor});
}

inline qint64 count(Database& db, const QString& table)
{
    return db.scalar(QStringLiteral("select count(*) from ") + table).toLongLong();
}

// Makes every insert into `table` fail, as a full disk or a broken file would.
inline void failInserts(Database& db, const QString& table)
{
    FailingWrites::make(db, QStringLiteral("fail_") + table, table, FailingWrites::Insert, QStringLiteral("disco lleno"));
}

} // namespace fixture
