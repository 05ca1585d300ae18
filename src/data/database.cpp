#include "data/database.h"

#include "data/db_error.h"
#include "data/schema.h"
#include "data/statement.h"
#include "data/transaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <sqlite3.h>

#include <algorithm>

namespace {

// fold(text): lower case without accents, so that "maiz" finds "Maíz".
void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    QString s = QString::fromUtf8(raw).normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c.category() != QChar::Mark_NonSpacing) out += c;
    const QByteArray utf8 = out.toCaseFolded().toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

} // namespace

QString Database::defaultPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.local/share/Kornalia");
    return QDir(dir).filePath(fileName());
}

Database::Database(const QString& path, OpenMode mode, const QByteArray& key, const Populate& populate) : m_path(path)
{
    QFileInfo info(path);
    const bool missing = !info.exists() || (info.isFile() && info.size() == 0);
    if (missing && mode != OpenMode::CreateIfMissing)
        throw DbError(SQLITE_CANTOPEN, QStringLiteral("No existe el archivo de base de datos: %1").arg(path));
    if (missing) QDir().mkpath(info.absolutePath());

    const int flags =
        mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (missing ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        DbError err(rc, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw err;
    }
    sqlite3_extended_result_codes(m_db, 0);
    sqlite3_busy_handler(m_db, &Database::busy, this);
    if (!key.isEmpty()) {
        rc = sqlite3_key(m_db, key.constData(), key.size());
        if (rc != SQLITE_OK) {
            DbError err(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw err;
        }
    }
    bool empty = false;
    try {
        // Reading the catalogue proves the key before anything is written.
        empty = scalar(QStringLiteral("select count(*) from sqlite_master")).toLongLong() == 0;
        if (empty && mode != OpenMode::CreateIfMissing)
            throw DbError(SQLITE_CANTOPEN, QStringLiteral("La base de datos no tiene tablas: %1").arg(path));
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
    sqlite3_create_function(m_db, "fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, foldFunction, nullptr,
                            nullptr);
    if (empty) {
        try {
            Transaction tx(*this);
            // Another start may have created it while this one waited for the write lock.
            if (scalar(QStringLiteral("select count(*) from sqlite_master")).toLongLong() == 0) {
                Schema::create(*this);
                if (populate) populate(*this);
                m_created = true;
            }
            tx.commit();
        } catch (...) {
            sqlite3_close(m_db);
            m_db = nullptr;
            throw;
        }
    }
}

Database::~Database()
{
    if (m_db) sqlite3_close(m_db);
}

void Database::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
}

namespace {
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}
} // namespace

int Database::busy(void* self, int count)
{
    auto* db = static_cast<Database*>(self);
    if (count == 0 || db->m_waitStarted < 0) db->m_waitStarted = monotonicMs();
    const qint64 waited = monotonicMs() - db->m_waitStarted;
    if (waited >= db->m_busyTimeoutMs) return 0; // give up: the statement reports the lock
    // Short steps, so that the other program's commit is seen soon and the windows stay painted.
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(20, db->m_busyTimeoutMs - waited)));
    if (db->m_waitObserver) db->m_waitObserver(static_cast<int>(monotonicMs() - db->m_waitStarted));
    return 1;
}

void Database::waitOver()
{
    if (m_waitStarted < 0) return;
    m_waitStarted = -1;
    if (m_waitObserver) m_waitObserver(-1);
}

QString Database::readOnlyReason(bool fileWritable, bool folderWritable)
{
    if (!fileWritable) return QStringLiteral("La base de datos no se puede grabar: el archivo es de sólo lectura.");
    if (!folderWritable)
        return QStringLiteral("La base de datos no se puede grabar: la carpeta que la contiene es de sólo lectura.");
    return QString();
}

void Database::fail(int rc) const
{
    const QString text = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
    QString reason;
    // A write refused by the system: say which of the file and its folder stands in the way.
    if (rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN || rc == SQLITE_IOERR) {
        const QFileInfo file(m_path);
        reason = readOnlyReason(file.isWritable(), QFileInfo(file.absolutePath()).isWritable());
        if (reason.isEmpty() && rc == SQLITE_READONLY)
            reason = QStringLiteral("La base de datos no se puede grabar: se abrió sólo para consulta.");
    }
    throw DbError(rc, text, reason);
}

int Database::exec(const QString& sql, const QVariantList& params)
{
    Statement st(*this, sql, params);
    while (st.next()) {
    }
    return sqlite3_changes(m_db);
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

qint64 Database::newKey(const QString& table, const QString& column)
{
    Statement st(*this, QStringLiteral("select max(%1) from %2").arg(column, table));
    if (!st.next()) throw DbError(0, QStringLiteral("No se pudo recuperar el id"));
    return st.isNull(0) ? 1 : st.value(0).toLongLong() + 1;
}

std::pair<qint64, qint64> Database::changeStamp()
{
    // data_version moves with other connections' commits, total_changes with this connection's writes.
    return {scalar(QStringLiteral("pragma data_version")).toLongLong(), sqlite3_total_changes(m_db)};
}
