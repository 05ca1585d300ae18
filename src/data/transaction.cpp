/*
 * Opens the engine's begin statement, or a savepoint named nested when a transaction is already
 * open; commit releases or commits, and the destructor rolls back when commit() has not completed.
 */
#include "data/transaction.h"

#include "data/database.h"
#include "data/database_engine.h"

Transaction::Transaction(Database& db) : m_db(db), m_nested(db.inTransaction())
{
    m_db.exec(m_nested ? QStringLiteral("savepoint nested") : db.engineImpl().beginSql());
}

Transaction::~Transaction()
{
    if (m_done) return;
    try {
        if (m_nested) {
            m_db.exec(QStringLiteral("rollback to nested"));
            // Rolling back to a savepoint keeps it open, so it still has to be released.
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
