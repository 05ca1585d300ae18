#include "data/transaction.h"

#include "data/database.h"

#include <sqlite3.h>

Transaction::Transaction(Database& db) : m_db(db), m_nested(!sqlite3_get_autocommit(db.handle()))
{
    // "immediate" takes the write lock at once, so the busy timeout applies here and never to a
    // deadlock between two readers that both want to write.
    m_db.exec(m_nested ? QStringLiteral("savepoint nested") : QStringLiteral("begin immediate"));
}

Transaction::~Transaction()
{
    if (m_done) return;
    try {
        if (m_nested) {
            m_db.exec(QStringLiteral("rollback to nested"));
            m_db.exec(QStringLiteral("release nested"));
        } else {
            m_db.exec(QStringLiteral("rollback"));
        }
    } catch (...) {
        // Nothing more can be done while unwinding; the engine rolls back on close.
    }
}

void Transaction::commit()
{
    m_db.exec(m_nested ? QStringLiteral("release nested") : QStringLiteral("commit"));
    m_done = true;
}
