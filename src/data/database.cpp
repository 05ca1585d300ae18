/*
 * Opens the connection either to an encrypted file through the SQLCipher engine or to a PostgreSQL
 * server, and fills a database that has no tables with the schema, its first rows and the caller's
 * populate step in one transaction. After that, an older writable database gets the tables added
 * since. exec steps a statement to its end and returns the changes, scalar reads one value, and
 * rows copies every row. newKey takes the engine's key lock before reading max + 1, so it belongs
 * inside the inserting transaction.
 */
#include "data/database.h"

#include "data/db_error.h"
#include "data/postgres_engine.h"
#include "data/schema.h"
#include "data/sqlcipher_engine.h"
#include "data/statement.h"
#include "data/transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

QString Database::defaultPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Fallback when Qt finds no writable application-data location.
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.local/share/Kornalia");
    return QDir(dir).filePath(fileName());
}

Database::Database(const QString& path, OpenMode mode, const QByteArray& key, const Populate& populate)
    : m_kind(Engine::SqlCipher), m_path(path)
{
    QFileInfo info(path);
    // A zero-byte file counts as missing, so a file left empty is filled as a new database.
    const bool missing = !info.exists() || (info.isFile() && info.size() == 0);
    if (missing && mode != OpenMode::CreateIfMissing)
        throw DbError(DbError::CantOpen, QStringLiteral("No existe el archivo de base de datos: %1").arg(path));
    // The parent folder must exist before the engine creates the file.
    if (missing) QDir().mkpath(info.absolutePath());
    m_engine = std::make_unique<SqlCipherEngine>(path, mode == OpenMode::ReadOnly, missing, key);
    m_engine->setBusyTimeout(kBusyTimeoutMs);
    createIfEmpty(mode, populate);
    addLaterTables(mode);
}

Database::Database(const Server& server, OpenMode mode, const Populate& populate)
    : m_kind(Engine::PostgreSql), m_path(server.uri)
{
    m_engine = std::make_unique<PostgresEngine>(server.uri, server.password, mode == OpenMode::ReadOnly);
    m_engine->setBusyTimeout(kBusyTimeoutMs);
    createIfEmpty(mode, populate);
    addLaterTables(mode);
}

bool Database::isServerAddress(const QString& place)
{
    return place.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
           place.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive);
}

QString Database::displayName(const QString& place)
{
    if (!isServerAddress(place)) return QDir::toNativeSeparators(place);
    QUrl url(place, QUrl::TolerantMode);
    // An address Qt cannot parse is shown only up to its first '?', which drops any query items.
    if (!url.isValid()) return place.section(u'?', 0, 0);
    // The password is cleared both from the user part and from a password query item, as a libpq
    // URI accepts either.
    url.setPassword(QString());
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("password"));
    url.setQuery(query);
    return url.toString(QUrl::RemovePassword);
}

void Database::createIfEmpty(OpenMode mode, const Populate& populate)
{
    if (!m_engine->empty()) return;
    if (mode != OpenMode::CreateIfMissing)
        throw DbError(DbError::CantOpen, QStringLiteral("La base de datos no tiene tablas: %1").arg(m_path));
    Transaction tx(*this);
    m_engine->lockForCreation();
    // Another start may have created it while this one waited for the write lock.
    if (m_engine->empty()) {
        Schema::create(*this);
        m_engine->completeSchema();
        if (populate) populate(*this);
        // Set only when this open built the tables, which skips verification at start-up and the
        // later-tables step.
        m_created = true;
    }
    tx.commit();
}

void Database::addLaterTables(OpenMode mode)
{
    // Skipped for read-only connections, which may not write, and for a database this open just
    // created.
    if (mode == OpenMode::ReadOnly || m_created) return;
    bool missing = false;
    // Any one missing later table is enough to run the whole creation step.
    for (const auto& table : Schema::laterTables()) missing = missing || !hasTable(table.first);
    if (!missing) return;
    try {
        Transaction tx(*this);
        Schema::createLaterTables(*this);
        tx.commit();
    } catch (const DbError& e) {
        // A file that cannot be written opens as before; what needs the table reports it then.
        if (e.code() != DbError::ReadOnly && e.code() != DbError::CantOpen) throw;
    }
}

bool Database::hasTable(const QString& table)
{
    return m_engine->hasTable(table);
}

Database::~Database() = default;

void Database::setBusyTimeout(int ms)
{
    m_engine->setBusyTimeout(ms);
}

void Database::setWaitObserver(WaitObserver observer)
{
    m_engine->setWaitObserver(std::move(observer));
}

bool Database::inTransaction()
{
    return m_engine->inTransaction();
}

QString Database::readOnlyReason(bool fileWritable, bool folderWritable)
{
    if (!fileWritable) return QStringLiteral("La base de datos no se puede grabar: el archivo es de sólo lectura.");
    if (!folderWritable)
        return QStringLiteral("La base de datos no se puede grabar: la carpeta que la contiene es de sólo lectura.");
    return QString();
}

int Database::exec(const QString& sql, const QVariantList& params)
{
    Statement st(*this, sql, params);
    // Stepping to the end runs the whole statement before the changed-row count is read.
    while (st.next()) {
    }
    return st.changes();
}

QVariant Database::scalar(const QString& sql, const QVariantList& params)
{
    Statement st(*this, sql, params);
    return st.next() ? st.value(0) : QVariant();
}

std::vector<QVariantList> Database::rows(const QString& sql, const QVariantList& params)
{
    Statement st(*this, sql, params);
    std::vector<QVariantList> out;
    while (st.next()) {
        QVariantList row;
        row.reserve(st.columnCount());
        for (int i = 0; i < st.columnCount(); ++i) row << st.value(i);
        out.push_back(std::move(row));
    }
    return out;
}

void Database::lockKeys()
{
    m_engine->lockKeys();
}

qint64 Database::newKey(const QString& table, const QString& column)
{
    lockKeys();
    // Table and column are formatted into the SQL rather than bound, since identifiers cannot be
    // parameters.
    Statement st(*this, QStringLiteral("select max(%1) from %2").arg(column, table));
    if (!st.next()) throw DbError(0, QStringLiteral("No se pudo recuperar el id"));
    // An empty table gives a null max, so the first key is 1; with a max of 41 the next is 42.
    return st.isNull(0) ? 1 : st.value(0).toLongLong() + 1;
}

std::pair<qint64, qint64> Database::changeStamp()
{
    return m_engine->changeStamp();
}
