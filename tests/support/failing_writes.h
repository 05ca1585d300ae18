#pragma once

#include "data/database.h"

#include <QString>

// Makes one kind of write to one table fail, as a full disk or a broken file would: a trigger that
// stops the statement with `message`. Both engines report it as a refused constraint (code 19), the
// file through RAISE(ABORT), the server through a trigger function raising check_violation.
//
//   FailingWrites::make(db, "fail", "producto_propiedad", FailingWrites::Insert, "disco lleno",
//                       "new.id_propiedad = 2");   // only the rows the condition picks
//   ...
//   FailingWrites::remove(db, "fail", "producto_propiedad");
namespace FailingWrites {

enum Write { Insert, Update, Delete };

// `name` names the trigger (and the server's function); `when`, if given, is a condition on the
// row's new. or old. columns written the same for both engines.
inline void make(Database& db, const QString& name, const QString& table, Write write, const QString& message,
                 const QString& when = QString())
{
    const QString what = write == Insert ? QStringLiteral("insert")
                         : write == Update ? QStringLiteral("update")
                                           : QStringLiteral("delete");
    QString literal = message;
    literal.replace(u'\'', QStringLiteral("''"));
    literal = u'\'' + literal + u'\'';
    if (db.engine() == Database::Engine::SqlCipher) {
        db.exec(QStringLiteral("create trigger %1 before %2 on %3 %4 begin select raise(abort, %5); end")
                    .arg(name, what, table, when.isEmpty() ? QString() : QStringLiteral("when ") + when, literal));
        return;
    }
    db.exec(QStringLiteral("create function %1() returns trigger language plpgsql as $$ begin "
                           "raise exception using errcode = 'check_violation', message = %2; end $$")
                .arg(name, literal));
    db.exec(QStringLiteral("create trigger %1 before %2 on %3 for each row %4 execute function %1()")
                .arg(name, what, table, when.isEmpty() ? QString() : QStringLiteral("when (") + when + u')'));
}

inline void remove(Database& db, const QString& name, const QString& table)
{
    if (db.engine() == Database::Engine::SqlCipher) {
        db.exec(QStringLiteral("drop trigger %1").arg(name));
        return;
    }
    db.exec(QStringLiteral("drop trigger %1 on %2").arg(name, table));
    db.exec(QStringLiteral("drop function %1()").arg(name));
}

} // namespace FailingWrites
