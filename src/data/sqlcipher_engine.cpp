/*
 * Wraps SQLCipher's sqlite3 C API behind the engine and statement interfaces. The constructor
 * opens the file, applies the key and registers the SQL function fold. prepare hands out
 * SqlCipherStatement objects, which bind QVariants, step through rows and turn columns back into
 * QVariants. Preparing and stepping each end with waitOver, which closes any lock wait that the
 * busy handler opened; busy sleeps in short steps until the timeout and reports the elapsed time
 * to the observer. Every error goes through fail, which throws DbError with the engine's message
 * and, when a write is refused, a reason naming the file or its folder.
 */
#include "data/sqlcipher_engine.h"

#include "data/database.h"
#include "data/db_error.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <sqlite3.h>

#include <algorithm>

namespace {

// fold(text): lower case without accents, so that "maiz" finds "Maíz".
void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // A null argument gives a null result, so fold(null) stays SQL null rather than becoming empty
    // text.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // Form D splits "í" into "i" plus a combining accent, which the loop drops as a non-spacing
    // mark; toCaseFolded then lowers the rest, so "Maíz" becomes "maiz".
    QString s = QString::fromUtf8(raw).normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c.category() != QChar::Mark_NonSpacing) out += c;
    const QByteArray utf8 = out.toCaseFolded().toUtf8();
    // SQLITE_TRANSIENT makes sqlite copy the bytes, because utf8 is destroyed when the function
    // returns.
    sqlite3_result_text(ctx, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

// Milliseconds on a clock started at the first call; only differences between readings are used,
// in busy().
qint64 monotonicMs()
{
    // A static local initialised by a lambda, so the timer is started exactly once.
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

class SqlCipherStatement : public EngineStatement {
public:
    SqlCipherStatement(SqlCipherEngine& engine, const QString& sql) : m_engine(engine)
    {
        const QByteArray utf8 = sql.toUtf8();
        int rc = sqlite3_prepare_v2(engine.handle(), utf8.constData(), utf8.size(), &m_stmt, nullptr);
        // waitOver runs before the result is checked, so a wait the busy handler began is closed
        // even when preparing fails.
        engine.waitOver();
        if (rc != SQLITE_OK) engine.fail(rc);
    }
    ~SqlCipherStatement() override { sqlite3_finalize(m_stmt); }

    void bind(int index, const QVariant& value) override
    {
        // Each alternative of the bound value maps to the matching sqlite bind; any other
        // alternative binds null.
        const BoundValue bound = boundValue(value);
        int rc;
        if (const auto* n = std::get_if<qint64>(&bound))
            rc = sqlite3_bind_int64(m_stmt, index, *n);
        else if (const auto* d = std::get_if<double>(&bound))
            rc = sqlite3_bind_double(m_stmt, index, *d);
        else if (const auto* text = std::get_if<QByteArray>(&bound))
            rc = sqlite3_bind_text(m_stmt, index, text->constData(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_null(m_stmt, index);
        // A failed bind, such as an index outside the statement's parameters, throws with the
        // connection's message.
        if (rc != SQLITE_OK) m_engine.fail(rc);
    }

    bool next() override
    {
        int rc = sqlite3_step(m_stmt);
        // Same order as in the constructor: the wait is closed before the result decides row, end
        // or error.
        m_engine.waitOver();
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // The step's own code; sqlite3_reset reports the detailed one on legacy interfaces.
        int detailed = sqlite3_reset(m_stmt);
        // fail is [[noreturn]], so no value has to be returned after it.
        m_engine.fail(detailed != SQLITE_OK ? detailed : rc);
    }

    // The return code is ignored: next has already thrown for any failure of the last step.
    void reset() override { sqlite3_reset(m_stmt); }
    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    QString columnName(int i) const override { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }
    bool isNull(int i) const override { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }
    // Counts the connection's most recent write, whichever statement made it.
    int changes() const override { return sqlite3_changes(m_engine.handle()); }

    QVariant value(int i) const override
    {
        // The storage type of the current row's cell picks the QVariant type; text and blobs are
        // read with their byte length, and null falls to the default branch as an invalid
        // QVariant.
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_stmt, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_stmt, i));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)),
                                              sqlite3_column_bytes(m_stmt, i)));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)),
                                       sqlite3_column_bytes(m_stmt, i)));
        default:
            return QVariant();
        }
    }

private:
    SqlCipherEngine& m_engine;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace

SqlCipherEngine::SqlCipherEngine(const QString& path, bool readOnly, bool create, const QByteArray& key)
    : m_path(path)
{
    // With readOnly set, `create` has no effect.
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can leave a handle even when it fails, so the handle is closed here; the
        // handle is null only when memory ran out.
        DbError err(rc, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"));
        sqlite3_close(m_db);
        m_db = nullptr;
        // A constructor that throws runs no destructor, hence the explicit close before throwing.
        throw err;
    }
    // Extended codes are off, so rc holds the primary codes that fail compares against.
    sqlite3_extended_result_codes(m_db, 0);
    // A busy handler rather than a fixed busy timeout, so each wait can be reported to the
    // observer.
    sqlite3_busy_handler(m_db, &SqlCipherEngine::busy, this);
    // With an empty key the file is opened without a key.
    if (!key.isEmpty()) {
        rc = sqlite3_key(m_db, key.constData(), key.size());
        if (rc != SQLITE_OK) {
            DbError err(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw err;
        }
    }
    // Deterministic lets sqlite use fold in indexes and evaluate it once for constant arguments.
    sqlite3_create_function(m_db, "fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, foldFunction, nullptr,
                            nullptr);
}

SqlCipherEngine::~SqlCipherEngine()
{
    if (m_db) sqlite3_close(m_db);
}

std::unique_ptr<EngineStatement> SqlCipherEngine::prepare(const QString& sql)
{
    return std::make_unique<SqlCipherStatement>(*this, sql);
}

bool SqlCipherEngine::inTransaction()
{
    // Autocommit is off exactly while a begin is open.
    return !sqlite3_get_autocommit(m_db);
}

bool SqlCipherEngine::empty()
{
    // Reading the catalogue also proves the key before anything is written.
    SqlCipherStatement st(*this, QStringLiteral("select count(*) from sqlite_master"));
    // Counts catalogue entries of every type, so a file holding only an index is not empty.
    return st.next() && st.value(0).toLongLong() == 0;
}

bool SqlCipherEngine::hasTable(const QString& table)
{
    SqlCipherStatement st(*this, QStringLiteral("select count(*) from sqlite_master where type = 'table' and "
                                                "lower(name) = lower(?)"));
    st.bind(1, table);
    return st.next() && st.value(0).toLongLong() > 0;
}

std::pair<qint64, qint64> SqlCipherEngine::changeStamp()
{
    // data_version moves with other connections' commits, total_changes with this connection's writes.
    SqlCipherStatement st(*this, QStringLiteral("pragma data_version"));
    const qint64 version = st.next() ? st.value(0).toLongLong() : 0;
    // data_version does not move with this connection's own commits, hence the connection's own
    // total changes beside it.
    return {version, sqlite3_total_changes(m_db)};
}

int SqlCipherEngine::busy(void* self, int count)
{
    auto* e = static_cast<SqlCipherEngine*>(self);
    // The clock starts at the first retry of a lock, or again once waitOver has closed the
    // previous wait.
    if (count == 0 || e->m_waitStarted < 0) e->m_waitStarted = monotonicMs();
    const qint64 waited = monotonicMs() - e->m_waitStarted;
    // Example: with a 5000 ms timeout and 4990 ms already waited, the handler sleeps min(20, 10) =
    // 10 ms; on the next call 5000 ≥ 5000 and it returns 0. With a timeout of 0 it gives up at
    // once.
    if (waited >= e->m_busyTimeoutMs) return 0; // give up: the statement reports the lock
    // Short steps, so that the other program's commit is seen soon and the windows stay painted.
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(20, e->m_busyTimeoutMs - waited)));
    // The observer gets the elapsed milliseconds while waiting, and -1 from waitOver when the wait
    // ends.
    if (e->m_waitObserver) e->m_waitObserver(static_cast<int>(monotonicMs() - e->m_waitStarted));
    return 1;
}

void SqlCipherEngine::waitOver()
{
    // No wait is open: there is nothing to report.
    if (m_waitStarted < 0) return;
    m_waitStarted = -1;
    if (m_waitObserver) m_waitObserver(-1);
}

void SqlCipherEngine::fail(int rc) const
{
    // Without a handle, only the generic text for the code is available.
    const QString text = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
    QString reason;
    // A write refused by the system: say which of the file and its folder stands in the way.
    if (rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN || rc == SQLITE_IOERR) {
        const QFileInfo file(m_path);
        // readOnlyReason receives whether the file and its folder can be written; it returns empty
        // when neither stands in the way.
        reason = Database::readOnlyReason(file.isWritable(), QFileInfo(file.absolutePath()).isWritable());
        // Covers a file that can be written but was opened read-only.
        if (reason.isEmpty() && rc == SQLITE_READONLY)
            reason = QStringLiteral("La base de datos no se puede grabar: se abrió sólo para consulta.");
    }
    throw DbError(rc, text, reason);
}
