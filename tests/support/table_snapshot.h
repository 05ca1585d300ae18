#pragma once

#include "data/database.h"

#include <QByteArray>
#include <QVariant>

// Every row of the program's tables as text, to show that an action wrote nothing.
inline QByteArray tableSnapshot(Database& db)
{
    QByteArray out;
    for (const char* t : {"productos", "propiedades", "producto_propiedad", "clientes", "formulas", "formula_producto",
                          "formula_propiedad", "parametros", "versionado"}) {
        out += t;
        out += '\n';
        for (const QVariantList& r : db.rows(QStringLiteral("select * from %1 order by 1, 2").arg(QLatin1String(t)))) {
            for (const QVariant& v : r) out += (v.isNull() ? QStringLiteral("null") : v.toString()).toUtf8() + '|';
            out += '\n';
        }
    }
    return out;
}
