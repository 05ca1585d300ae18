#include "data/transaction.h"

#include "data/database.h"

Transaction::Transaction(Database& db) : m_db(db)
{
    m_db.exec(QStringLiteral("begin immediate"));
}

Transaction::~Transaction()
{
    if (m_done) return;
    try {
        m_db.exec(QStringLiteral("rollback"));
    } catch (...) {
        // Nothing more can be done while unwinding; the engine rolls back on close.
    }
}

void Transaction::commit()
{
    m_db.exec(QStringLiteral("commit"));
    m_done = true;
}
