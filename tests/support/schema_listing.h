#pragma once

#include "data/database.h"
#include "data/statement.h"

#include <QStringList>

// What a database holds, asked the same way of both engines.
namespace SchemaListing {

// The program's tables, in creation order. The server's change counter (kornalia_cambios) belongs to
// its engine, not to the program's schema, and is left out.
inline QStringList tables(Database& db)
{
    QStringList out;
    const QString sql = db.engine() == Database::Engine::SqlCipher
                            ? QStringLiteral("select name from sqlite_master where type = 'table' order by rowid")
                            : QStringLiteral("select c.relname from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
                                             "on n.oid = c.relnamespace where c.relkind = 'r' and n.nspname = "
                                             "current_schema() and c.relname <> 'kornalia_cambios' order by c.oid");
    for (const QVariantList& r : db.rows(sql)) out << r[0].toString();
    return out;
}

// A table's columns in order, as a read of all of them names them. The server folds unquoted names
// to lower case.
inline QStringList columns(Database& db, const QString& table)
{
    Statement st(db, QStringLiteral("select * from %1 limit 0").arg(table));
    st.next();
    QStringList out;
    for (int i = 0; i < st.columnCount(); ++i) out << st.columnName(i);
    return out;
}

} // namespace SchemaListing
