#include "data/postgres_engine.h"

#include "data/db_error.h"
#include "data/schema.h"

#include <QDate>
#include <QHash>
#include <QElapsedTimer>
#include <libpq-fe.h>
#include <poll.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// Type oids of the server's catalogue (pg_type), fixed since the first releases.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

// Serialises creations of a new library on one server (pg_advisory_xact_lock's key).
constexpr qint64 kCreationLock = 0x4b6f726e616c6961LL;
// Serialises the new keys, codes and versions of every writer of one database.
constexpr qint64 kKeysLock = 0x4b6f726e4b657973LL;

// fold(text) as the file's: decomposed, combining marks dropped, lower case. Immutable, so that an
// index on fold(column) may use it. %1 is the collation lower() follows: the columns compare byte by
// byte ("C"), under which lower() knows only ASCII letters.
const char* const kFoldFunction =
    "create function fold(text) returns text language sql immutable strict parallel safe as "
    "$$ select lower(regexp_replace(normalize($1, NFD), "
    "'[\\u0300-\\u036f\\u1ab0-\\u1aff\\u1dc0-\\u1dff\\u20d0-\\u20ff\\ufe20-\\ufe2f]', '', 'g')%1) $$";

// The change stamp: one counter every write of the nine tables moves inside its own transaction, so
// that another user's committed change is seen and an uncommitted one is not. A sequence would move
// before the commit and let a reader cache old rows under the new stamp.
const char* const kCounterTable = "create table kornalia_cambios (contador bigint not null)";
const char* const kCounterFunction =
    "create function kornalia_cambio() returns trigger language plpgsql as "
    "$$ begin update kornalia_cambios set contador = contador + 1; return null; end $$";

void ignoreNotice(void*, const char*) {}

std::optional<double> finite(double d)
{
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

QVariant number(const QByteArray& text, bool integral)
{
    bool ok = false;
    if (integral) {
        const qlonglong n = text.toLongLong(&ok);
        if (ok) return QVariant(n);
    }
    if (text == "NaN") return QVariant(std::nan(""));
    if (text == "Infinity") return QVariant(HUGE_VAL);
    if (text == "-Infinity") return QVariant(-HUGE_VAL);
    return QVariant(text.toDouble());
}

class PostgresStatement : public EngineStatement {
public:
    PostgresStatement(PostgresEngine& engine, const QString& sql) : m_engine(engine)
    {
        int count = 0;
        m_sql = PostgresEngine::translate(sql, &count);
        m_values.resize(count);
        m_types.assign(count, 0);
    }
    ~PostgresStatement() override { clear(); }

    void bind(int index, const QVariant& value) override
    {
        if (index < 1 || index > static_cast<int>(m_values.size()))
            throw DbError(25, QStringLiteral("column index out of range"));
        auto& slot = m_values[index - 1];
        Oid& type = m_types[index - 1];
        type = 0; // unknown: the server takes the type the statement gives the parameter
        slot.reset();
        const BoundValue bound = boundValue(value);
        if (const auto* n = std::get_if<qint64>(&bound)) {
            type = kInt8;
            slot = QByteArray::number(*n);
        } else if (const auto* d = std::get_if<double>(&bound)) {
            // The file stores a NaN as null; so does the server.
            if (const auto v = finite(*d)) {
                type = kFloat8;
                slot = QByteArray::number(*v, 'g', 17);
            } else if (!std::isnan(*d)) {
                type = kFloat8;
                slot = *d > 0 ? QByteArray("Infinity") : QByteArray("-Infinity");
            }
        } else if (const auto* text = std::get_if<QByteArray>(&bound)) {
            slot = *text;
        }
    }

    bool next() override
    {
        if (!m_result) {
            std::vector<const char*> values(m_values.size(), nullptr);
            for (std::size_t i = 0; i < m_values.size(); ++i)
                if (m_values[i]) values[i] = m_values[i]->constData();
            m_result = m_engine.execute(m_sql, values, m_types);
            const ExecStatusType status = PQresultStatus(m_result);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                const PGresult* failed = m_result;
                try {
                    m_engine.fail(failed);
                } catch (...) {
                    clear();
                    throw;
                }
            }
            m_changes = QByteArray(PQcmdTuples(m_result)).toInt();
            m_row = -1;
        }
        if (m_row + 1 >= PQntuples(m_result)) {
            m_row = PQntuples(m_result);
            return false;
        }
        ++m_row;
        return true;
    }

    void reset() override { clear(); }
    int columnCount() const override { return m_result ? PQnfields(m_result) : 0; }
    QString columnName(int i) const override { return QString::fromUtf8(PQfname(m_result, i)); }
    bool isNull(int i) const override { return !current() || PQgetisnull(m_result, m_row, i); }
    int changes() const override { return m_changes; }

    QVariant value(int i) const override
    {
        if (isNull(i)) return QVariant();
        const char* raw = PQgetvalue(m_result, m_row, i);
        const QByteArray text(raw, PQgetlength(m_result, m_row, i));
        switch (PQftype(m_result, i)) {
        case kBool:
            return QVariant(static_cast<qlonglong>(text == "t" ? 1 : 0));
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return number(text, true);
        case kFloat4:
        case kFloat8:
            return number(text, false);
        case kNumeric: // sum() and avg() of integers: whole numbers stay integers, as in the file
            return number(text, !text.contains('.') && !text.contains('e') && !text.contains('E'));
        case kBytea: {
            size_t length = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &length);
            QByteArray out(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
            PQfreemem(bytes);
            return QVariant(out);
        }
        default:
            return QVariant(QString::fromUtf8(text));
        }
    }

private:
    bool current() const { return m_result && m_row >= 0 && m_row < PQntuples(m_result); }
    void clear()
    {
        if (m_result) PQclear(m_result);
        m_result = nullptr;
        m_row = -1;
    }

    PostgresEngine& m_engine;
    QByteArray m_sql;
    std::vector<std::optional<QByteArray>> m_values;
    std::vector<Oid> m_types;
    PGresult* m_result = nullptr;
    int m_row = -1;
    int m_changes = 0;
};

// The program's code for a SQLSTATE: what it acts on (a lock, a read-only database, damage) keeps
// the file's number.
int codeFor(const QString& state)
{
    static const QHash<QString, int> exact = {
        {QStringLiteral("55P03"), DbError::Busy},     {QStringLiteral("40P01"), DbError::Busy},
        {QStringLiteral("40001"), DbError::Busy},     {QStringLiteral("57014"), DbError::Busy},
        {QStringLiteral("25006"), DbError::ReadOnly}, {QStringLiteral("42501"), DbError::ReadOnly},
        {QStringLiteral("XX001"), DbError::Corrupt},  {QStringLiteral("XX002"), DbError::Corrupt},
        {QStringLiteral("3D000"), DbError::CantOpen},
    };
    if (exact.contains(state)) return exact.value(state);
    if (state.startsWith(QStringLiteral("23"))) return DbError::Constraint;
    if (state.startsWith(QStringLiteral("08")) || state.startsWith(QStringLiteral("28"))) return DbError::CantOpen;
    return DbError::Error;
}

} // namespace

PostgresEngine::PostgresEngine(const QString& conninfo, const QString& password, bool readOnly)
    : m_readOnly(readOnly)
{
    const QByteArray info = conninfo.toUtf8();
    const QByteArray secret = password.toUtf8();
    // A password typed by the user comes after the address, so it wins over one in the address;
    // none leaves libpq its usual sources (PGPASSWORD, the password file).
    const char* keywords[] = {"dbname", "client_encoding", "fallback_application_name",
                              password.isEmpty() ? nullptr : "password", nullptr};
    const char* values[] = {info.constData(), "UTF8", "Kornalia", secret.constData(), nullptr};
    m_conn = PQconnectdbParams(keywords, values, 1);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        const QString text =
            m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QStringLiteral("out of memory");
        // The server asked for a password that none of the sources gave, or refused the one given.
        const bool needsPassword = m_conn && PQconnectionNeedsPassword(m_conn);
        const bool refused = m_conn && PQconnectionUsedPassword(m_conn);
        if (m_conn) PQfinish(m_conn);
        m_conn = nullptr;
        const QString state = needsPassword ? QString::fromLatin1(kPasswordMissing)
                              : refused     ? QString::fromLatin1(kPasswordRefused)
                                            : QStringLiteral("08001");
        throw DbError(DbError::CantOpen, text, QString(), state);
    }
    PQsetNoticeProcessor(m_conn, &ignoreNotice, nullptr);
    try {
        // Byte-order comparisons, and backslashes in literals taken as they are (the name search's escape).
        run(QStringLiteral("select set_config('standard_conforming_strings', 'on', false)"));
        if (readOnly) run(QStringLiteral("select set_config('default_transaction_read_only', 'on', false)"));
    } catch (...) {
        PQfinish(m_conn);
        m_conn = nullptr;
        throw;
    }
}

PostgresEngine::~PostgresEngine()
{
    if (m_conn) PQfinish(m_conn);
}

std::unique_ptr<EngineStatement> PostgresEngine::prepare(const QString& sql)
{
    return std::make_unique<PostgresStatement>(*this, sql);
}

bool PostgresEngine::inTransaction()
{
    return PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

void PostgresEngine::run(const QString& sql, const QVariantList& params)
{
    PostgresStatement st(*this, sql);
    for (int i = 0; i < params.size(); ++i) st.bind(i + 1, params[i]);
    while (st.next()) {
    }
}

bool PostgresEngine::empty()
{
    PostgresStatement st(*this, QStringLiteral("select count(*) from pg_catalog.pg_tables "
                                               "where schemaname = current_schema()"));
    return st.next() && st.value(0).toLongLong() == 0;
}

bool PostgresEngine::hasTable(const QString& table)
{
    PostgresStatement st(*this, QStringLiteral("select count(*) from pg_catalog.pg_tables "
                                               "where schemaname = current_schema() and tablename = lower(?)"));
    st.bind(1, table);
    return st.next() && st.value(0).toLongLong() > 0;
}

void PostgresEngine::lockForCreation()
{
    run(QStringLiteral("select pg_advisory_xact_lock(?)"), {kCreationLock});
}

void PostgresEngine::lockKeys()
{
    run(QStringLiteral("select pg_advisory_xact_lock(?)"), {kKeysLock});
}

void PostgresEngine::completeSchema()
{
    // ICU's root collation lowers every alphabet; a server built without ICU lowers by its own default.
    PostgresStatement icu(*this, QStringLiteral("select count(*) from pg_catalog.pg_collation where collname = ?"));
    icu.bind(1, QStringLiteral("und-x-icu"));
    const bool hasIcu = icu.next() && icu.value(0).toLongLong() > 0;
    run(QString::fromLatin1(kFoldFunction)
            .arg(hasIcu ? QStringLiteral(" collate \"und-x-icu\"") : QStringLiteral(" collate \"default\"")));
    run(QString::fromLatin1(kCounterTable));
    run(QStringLiteral("insert into kornalia_cambios (contador) values (?)"), {0});
    run(QString::fromLatin1(kCounterFunction));
    for (const auto& table : Schema::tables())
        run(QStringLiteral("create trigger kornalia_cambio after insert or update or delete or truncate on %1 "
                           "for each statement execute function kornalia_cambio()")
                .arg(table.first));
}

std::pair<qint64, qint64> PostgresEngine::changeStamp()
{
    PostgresStatement st(*this, QStringLiteral("select contador from kornalia_cambios"));
    return {st.next() ? st.value(0).toLongLong() : 0, 0};
}

void PostgresEngine::setBusyTimeout(int ms)
{
    run(QStringLiteral("select set_config('lock_timeout', ?, false)"), {QString::number(ms)});
}

pg_result* PostgresEngine::execute(const QByteArray& sql, const std::vector<const char*>& values,
                                   const std::vector<unsigned int>& types)
{
    const int count = static_cast<int>(values.size());
    if (!m_waitObserver)
        return PQexecParams(m_conn, sql.constData(), count, types.data(), values.data(), nullptr, nullptr, 0);
    // Sent, then waited for in short steps, so that the windows keep painting and the user is told
    // when the server is slow to answer (another user's lock, a busy server, a slow network).
    if (!PQsendQueryParams(m_conn, sql.constData(), count, types.data(), values.data(), nullptr, nullptr, 0))
        return PQexecParams(m_conn, sql.constData(), count, types.data(), values.data(), nullptr, nullptr, 0);
    QElapsedTimer clock;
    clock.start();
    bool told = false;
    const int socket = PQsocket(m_conn);
    while (PQisBusy(m_conn)) {
        pollfd wait{socket, POLLIN, 0};
        ::poll(&wait, 1, kWaitStepMs);
        if (!PQconsumeInput(m_conn)) break; // the connection broke: PQgetResult reports it
        if (!PQisBusy(m_conn)) break;
        const WaitObserver observer = m_waitObserver; // may be replaced from inside
        if (observer) {
            told = true;
            observer(static_cast<int>(clock.elapsed()));
        }
    }
    // One statement gives one result; the last one is kept, and the rest drained.
    pg_result* result = nullptr;
    while (pg_result* next = PQgetResult(m_conn)) {
        if (result) PQclear(result);
        result = next;
    }
    if (told && m_waitObserver) m_waitObserver(-1);
    if (!result) result = PQmakeEmptyPGresult(m_conn, PGRES_FATAL_ERROR);
    return result;
}

void PostgresEngine::fail(const PGresult* result) const
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString sqlState = state ? QString::fromLatin1(state) : QStringLiteral("08006");
    const char* detail = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr;
    QString text = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    if (detail) text += u'\n' + QString::fromUtf8(detail);
    // The server's own code, for whoever keeps the server.
    text += QStringLiteral(" (SQLSTATE %1)").arg(sqlState);
    QString reason;
    if (sqlState == QStringLiteral("25006"))
        reason = QStringLiteral("La base de datos no se puede grabar: se abrió sólo para consulta.");
    else if (sqlState == QStringLiteral("42501"))
        reason = QStringLiteral("La base de datos no se puede grabar: el usuario del servidor no tiene permiso.");
    throw DbError(codeFor(sqlState), text, reason, sqlState);
}

QByteArray PostgresEngine::translate(const QString& sql, int* parameterCount)
{
    static const QHash<QString, QString> tableTypes = {
        {QStringLiteral("integer"), QStringLiteral("bigint")},
        {QStringLiteral("real"), QStringLiteral("double precision")},
        // Byte order, as the file compares: fixed-width codes keep their leading spaces significant.
        {QStringLiteral("text"), QStringLiteral("text collate \"C\"")},
    };
    const bool tableDefinition = sql.trimmed().startsWith(QStringLiteral("create table"), Qt::CaseInsensitive);
    QString out;
    out.reserve(sql.size() + 16);
    int count = 0;
    const qsizetype n = sql.size();
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    // The file sorts null below every value, the server above: each item of an "order by" says
    // where its nulls go, as the file has them.
    int depth = 0;
    int orderDepth = -1; // the parenthesis depth of the "order by" being read; -1 when none
    QString previousWord, itemLastWord;
    auto endItem = [&] {
        if (orderDepth < 0) return;
        if (itemLastWord != QLatin1String("first") && itemLastWord != QLatin1String("last")) {
            qsizetype end = out.size();
            while (end > 0 && out[end - 1].isSpace()) --end;
            out.insert(end, itemLastWord == QLatin1String("desc") ? QStringLiteral(" nulls last")
                                                                   : QStringLiteral(" nulls first"));
        }
        itemLastWord.clear();
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') { // a literal or a quoted name, doubled quotes inside
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            out += sql.mid(i, stop - i);
            i = stop;
        } else if (c == u'$' && i + 1 < n && sql[i + 1] == u'$') { // a dollar-quoted body
            const qsizetype end = sql.indexOf(QStringLiteral("$$"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += sql.mid(i, stop - i);
            i = stop;
        } else if (c == u'?') {
            out += u'$' + QString::number(++count);
            ++i;
        } else if (isWord(c)) {
            qsizetype j = i;
            while (j < n && isWord(sql[j])) ++j;
            const QString word = sql.mid(i, j - i);
            const QString lower = word.toLower();
            if (depth == orderDepth && (lower == QLatin1String("limit") || lower == QLatin1String("offset"))) {
                endItem();
                orderDepth = -1;
            }
            if (depth == orderDepth) itemLastWord = lower;
            if (lower == QLatin1String("by") && previousWord == QLatin1String("order")) {
                orderDepth = depth;
                itemLastWord.clear();
                out += word;
                previousWord = lower;
                i = j;
                continue;
            }
            previousWord = lower;
            if (lower == QLatin1String("like"))
                out += QStringLiteral("ilike"); // the file's like ignores case
            else if (tableDefinition && tableTypes.contains(lower))
                out += tableTypes.value(lower);
            else
                out += word;
            i = j;
        } else {
            if (c == u',' && depth == orderDepth) endItem();
            if (c == u')' && depth == orderDepth) {
                endItem();
                orderDepth = -1;
            }
            if (c == u'(') ++depth;
            if (c == u')') --depth;
            out += c;
            ++i;
        }
    }
    endItem();
    if (parameterCount) *parameterCount = count;
    return out.toUtf8();
}
