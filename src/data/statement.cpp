/*
 * Statement owns one engine statement. The constructor prepares it through the database's engine
 * and binds params in order, and each method forwards to that statement; only value(name) adds a
 * lookup of its own.
 */
#include "data/statement.h"

#include "data/database.h"
#include "data/database_engine.h"
#include "data/db_error.h"

Statement::Statement(Database& db, const QString& sql, const QVariantList& params)
    : m_impl(db.engineImpl().prepare(sql))
{
    // params[0] goes to placeholder 1.
    for (int i = 0; i < params.size(); ++i) bind(i + 1, params[i]);
}

// Defined here, where EngineStatement is a complete type, as std::unique_ptr needs to delete it.
Statement::~Statement() = default;

void Statement::bind(int index, const QVariant& value)
{
    m_impl->bind(index, value);
}

bool Statement::next()
{
    return m_impl->next();
}

void Statement::reset()
{
    m_impl->reset();
}

int Statement::columnCount() const
{
    return m_impl->columnCount();
}

QString Statement::columnName(int i) const
{
    return m_impl->columnName(i);
}

bool Statement::isNull(int i) const
{
    return m_impl->isNull(i);
}

QVariant Statement::value(int i) const
{
    return m_impl->value(i);
}

int Statement::changes() const
{
    return m_impl->changes();
}

QVariant Statement::value(const QString& name) const
{
    // A linear, case-insensitive search: the first column with the name wins, and no match throws.
    for (int i = 0; i < columnCount(); ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0) return value(i);
    throw DbError(DbError::Error, QStringLiteral("no such column: %1").arg(name));
}
