#include "data/library_copy.h"

#include "common/figure_format.h"
#include "data/database.h"
#include "data/database_engine.h"
#include "data/db_error.h"
#include "data/schema.h"
#include "data/statement.h"
#include "data/transaction.h"

#include <QHash>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>

namespace {

enum class Kind { Integer, Real, Text };

// What each column holds, as the schema declares it. The file's columns take any value; the server's
// take only their declared type, and it would round a real into a whole-number column without a word.
const QHash<QString, Kind>& columnKinds()
{
    static const QHash<QString, Kind> kinds = [] {
        QHash<QString, Kind> k;
        const auto put = [&k](const char* table, std::initializer_list<const char*> columns, Kind kind) {
            for (const char* c : columns) k.insert(QLatin1String(table) + u'.' + QLatin1String(c), kind);
        };
        put("productos", {"id_producto", "idBase"}, Kind::Integer);
        put("productos", {"codigo", "nombre", "unidad"}, Kind::Text);
        put("productos", {"costo", "materia_seca"}, Kind::Real);
        put("propiedades", {"id_propiedad"}, Kind::Integer);
        put("propiedades", {"nombre", "unidad"}, Kind::Text);
        put("producto_propiedad", {"id_producto", "id_propiedad"}, Kind::Integer);
        put("producto_propiedad", {"valor"}, Kind::Real);
        put("clientes", {"idCliente"}, Kind::Integer);
        put("clientes", {"nombre", "direccion", "localidad", "telefono", "mail"}, Kind::Text);
        put("formulas", {"id_formula", "version", "tipoBase", "tipoBaseNutrientes", "idBase", "idCliente"},
            Kind::Integer);
        put("formulas", {"codigo", "producto", "fecha_creacion", "fecha_modificacion"}, Kind::Text);
        put("formulas", {"cantidad"}, Kind::Real);
        put("formula_producto", {"id_formula", "id_producto"}, Kind::Integer);
        put("formula_producto",
            {"minimo", "maximo", "porcentaje_seca", "porcentaje_humeda", "cantidad_seca", "cantidad_humeda",
             "materia_seca", "costo"},
            Kind::Real);
        put("formula_propiedad", {"id_formula", "id_propiedad"}, Kind::Integer);
        put("formula_propiedad", {"minimo", "maximo", "valor"}, Kind::Real);
        put("parametros", {"idBase", "idCliente", "materia_seca"}, Kind::Integer);
        put("versionado", {"idVersionado", "versionapnueva", "versionbdnueva"}, Kind::Integer);
        put("formula_grabaciones", {"id_formula", "numero"}, Kind::Integer);
        put("formula_grabaciones", {"usuario", "equipo", "momento"}, Kind::Text);
        return k;
    }();
    return kinds;
}

// Each table's key, by which a server is read in pages; parametros has none (it holds one row).
QStringList keyOf(const QString& table)
{
    static const QHash<QString, QStringList> keys = {
        {QStringLiteral("productos"), {QStringLiteral("id_producto")}},
        {QStringLiteral("propiedades"), {QStringLiteral("id_propiedad")}},
        {QStringLiteral("producto_propiedad"), {QStringLiteral("id_producto"), QStringLiteral("id_propiedad")}},
        {QStringLiteral("clientes"), {QStringLiteral("idCliente")}},
        {QStringLiteral("formulas"), {QStringLiteral("id_formula")}},
        {QStringLiteral("formula_producto"), {QStringLiteral("id_formula"), QStringLiteral("id_producto")}},
        {QStringLiteral("formula_propiedad"), {QStringLiteral("id_formula"), QStringLiteral("id_propiedad")}},
        {QStringLiteral("versionado"), {QStringLiteral("idVersionado")}},
        {QStringLiteral("formula_grabaciones"), {QStringLiteral("id_formula")}},
    };
    return keys.value(table);
}

// The rows a new database writes into each table.
qint64 freshRows(const QString& table)
{
    return table == QStringLiteral("parametros") || table == QStringLiteral("versionado") ? 1 : 0;
}

QString count(qint64 n)
{
    return FigureFormat::text(static_cast<double>(n), Figure::RangeBound, u'.');
}

QString rows(qint64 n)
{
    return count(n) + (n == 1 ? QStringLiteral(" fila") : QStringLiteral(" filas"));
}

// A copy stopped before anything was committed; its text says why.
struct Refused {
    QString text;
};

struct Table {
    QString name;
    QStringList columns;
    std::vector<Kind> kinds;
    std::vector<int> keyAt; // positions of the key's columns in `columns`
};

Table describe(const QString& name, const QStringList& columns)
{
    Table t{name, columns, {}, {}};
    for (const QString& c : columns) {
        const auto kind = columnKinds().constFind(name + u'.' + c);
        // A column added to the schema must be given its kind here before a library is copied.
        if (kind == columnKinds().constEnd())
            throw DbError(DbError::Error, QStringLiteral("La columna %1.%2 no tiene un tipo conocido para copiarla")
                                              .arg(name, c));
        t.kinds.push_back(*kind);
    }
    for (const QString& k : keyOf(name)) t.keyAt.push_back(static_cast<int>(columns.indexOf(k)));
    return t;
}

// The row as a message names it: its key, or its number in the table when it has none.
QString rowName(const Table& t, const QVariantList& row, qint64 number)
{
    if (t.keyAt.empty()) return QStringLiteral("la fila %1").arg(count(number));
    QStringList parts;
    for (int at : t.keyAt) {
        const QVariant& v = row[at];
        const QString shown = v.typeId() == QMetaType::LongLong
                                  ? count(v.toLongLong())
                                  : (v.typeId() == QMetaType::QString ? u'"' + v.toString() + u'"'
                                                                      : QStringLiteral("(otro valor)"));
        parts << t.columns[at] + QStringLiteral(" = ") + shown;
    }
    return QStringLiteral("la fila con ") + parts.join(QStringLiteral(", "));
}

QString described(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString: {
        QString text = v.toString();
        if (text.size() > 40) text = text.left(40) + QStringLiteral("…");
        return QStringLiteral("un texto (\"%1\")").arg(text);
    }
    case QMetaType::Double:
        return QStringLiteral("un número con decimales (%1)").arg(FigureFormat::text(v.toDouble(), Figure::Detail, u'.'));
    case QMetaType::LongLong:
        return QStringLiteral("un número entero (%1)").arg(count(v.toLongLong()));
    default:
        return QStringLiteral("datos binarios");
    }
}

// The value as the target's column takes it, exactly; nothing when it cannot be taken without changing it.
std::optional<QVariant> fitted(const QVariant& v, Kind kind, bool toServer)
{
    if (!v.isValid() || v.isNull()) return QVariant();
    const int type = v.typeId();
    switch (kind) {
    case Kind::Integer:
        if (type == QMetaType::LongLong) return v;
        return std::nullopt;
    case Kind::Real:
        if (type == QMetaType::Double) return v;
        if (type == QMetaType::LongLong) {
            // A whole number the file kept in a real column: taken as a real only while it stays exact.
            const qint64 n = v.toLongLong();
            if (n >= -(1LL << 53) && n <= (1LL << 53)) return QVariant(static_cast<double>(n));
        }
        return std::nullopt;
    case Kind::Text:
        if (type != QMetaType::QString) return std::nullopt;
        // The server's text cannot hold the character 0.
        if (toServer && v.toString().contains(QChar(0))) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

// The source read as one snapshot: what another program writes meanwhile is not half copied.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Database& db) : m_db(db)
    {
        m_db.exec(QStringLiteral("begin"));
        if (m_db.engine() == Database::Engine::PostgreSql) {
            m_db.exec(QStringLiteral("set transaction isolation level repeatable read"));
            // Every digit of a real, whatever the server's own setting: the copy is bit for bit.
            m_db.scalar(QStringLiteral("select set_config('extra_float_digits', '3', true)"));
        }
    }
    ~ReadSnapshot()
    {
        try {
            m_db.exec(QStringLiteral("rollback"));
        } catch (...) {
            // Only read; closing the connection ends it as well.
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    Database& m_db;
};

// Inserts rows several to a statement on a server (each statement is a round trip), one at a time
// into the file (the same prepared statement, bound again).
class Inserter {
public:
    Inserter(Database& db, const Table& t) : m_db(db), m_table(t)
    {
        const int perRow = static_cast<int>(t.columns.size());
        m_batch = db.engine() == Database::Engine::PostgreSql ? std::max(1, kServerParameters / perRow) : 1;
        m_pending.reserve(m_batch);
    }

    void add(QVariantList row)
    {
        m_pending.push_back(std::move(row));
        if (static_cast<int>(m_pending.size()) == m_batch) flush();
    }

    void flush()
    {
        if (m_pending.empty()) return;
        const int n = static_cast<int>(m_pending.size());
        std::unique_ptr<Statement>& st = n == m_batch ? m_full : m_rest;
        if (!st) st = std::make_unique<Statement>(m_db, sql(n));
        int at = 1;
        for (const QVariantList& row : m_pending)
            for (const QVariant& v : row) st->bind(at++, v);
        while (st->next()) {
        }
        st->reset();
        m_pending.clear();
    }

private:
    // Parameters per statement on a server (it takes up to 65,535): thousands of rows per round trip.
    // bench_copy measured 4,000 against 16,000 at 11.8 and 9.0 s for a million catalogue values.
    static constexpr int kServerParameters = 16000;

    QString sql(int rowsPerStatement) const
    {
        const QString one =
            u'(' + QStringList(m_table.columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
        return QStringLiteral("insert into %1 (%2) values ")
                   .arg(m_table.name, m_table.columns.join(QStringLiteral(", "))) +
               QStringList(rowsPerStatement, one).join(QStringLiteral(", "));
    }

    Database& m_db;
    const Table& m_table;
    int m_batch = 1;
    std::vector<QVariantList> m_pending;
    std::unique_ptr<Statement> m_full;
    std::unique_ptr<Statement> m_rest;
};

// Copies one table's rows; returns how many. The file's statement steps through the table as it lies.
// A server's answer is held whole by its client, so a server is read a page at a time, each page after
// the last key read, in the key's own order: the server walks its primary key instead of sorting the
// rest of the table for every page (a key is never null).
qint64 copyTable(Database& source, Database& target, const Table& t, int pageRows)
{
    const bool toServer = target.engine() == Database::Engine::PostgreSql;
    const bool paged = source.engine() == Database::Engine::PostgreSql && !t.keyAt.empty();
    const QStringList key = keyOf(t.name);
    const QString select =
        QStringLiteral("select %1 from %2").arg(t.columns.join(QStringLiteral(", ")), t.name);
    const QString order = paged ? QStringLiteral(" order by ") + key.join(QStringLiteral(" nulls last, ")) +
                                      QStringLiteral(" nulls last")
                                : QString();
    std::unique_ptr<Statement> first = std::make_unique<Statement>(
        source, select + order + (paged ? QStringLiteral(" limit ?") : QString()));
    std::unique_ptr<Statement> after;
    if (paged) {
        const QString keys = key.join(QStringLiteral(", "));
        const QString marks = QStringList(key.size(), QStringLiteral("?")).join(QStringLiteral(", "));
        after = std::make_unique<Statement>(source, select + QStringLiteral(" where (%1) > (%2)").arg(keys, marks) +
                                                        order + QStringLiteral(" limit ?"));
        first->bind(1, pageRows);
    }

    Inserter insert(target, t);
    qint64 copied = 0;
    Statement* page = first.get();
    QVariantList last;
    for (;;) {
        qint64 inPage = 0;
        while (page->next()) {
            QVariantList row;
            row.reserve(t.columns.size());
            for (int i = 0; i < t.columns.size(); ++i) row << page->value(i);
            ++copied;
            ++inPage;
            for (int i = 0; i < t.columns.size(); ++i) {
                const auto value = fitted(row[i], t.kinds[i], toServer);
                if (!value)
                    throw Refused{QStringLiteral("No se puede copiar %1 de la tabla %2: la columna %3 guarda %4, "
                                                 "que el destino no admite en esa columna.")
                                      .arg(rowName(t, row, copied), t.name, t.columns[i], described(row[i]))};
                row[i] = *value;
            }
            if (paged) {
                last.clear();
                for (int at : t.keyAt) last << row[at];
            }
            insert.add(std::move(row));
        }
        if (!paged || inPage < pageRows) break;
        after->reset();
        int at = 1;
        for (const QVariant& k : last) after->bind(at++, k);
        after->bind(at, pageRows);
        page = after.get();
    }
    insert.flush();
    return copied;
}

qint64 rowCount(Database& db, const QString& table)
{
    return db.scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
}

// The library's tables a database holds: the nine, and the later ones it has.
std::vector<std::pair<QString, QStringList>> tablesOf(Database& db)
{
    std::vector<std::pair<QString, QStringList>> out = Schema::tables();
    for (const auto& later : Schema::laterTables())
        if (db.hasTable(later.first)) out.push_back(later);
    return out;
}

} // namespace

LibraryCopy::TableRows LibraryCopy::heldData(Database& target)
{
    TableRows held;
    for (const auto& [table, columns] : tablesOf(target)) {
        const qint64 n = rowCount(target, table);
        if (n > freshRows(table)) held.emplace_back(table, n);
    }
    return held;
}

QString LibraryCopy::heldDataText(const TableRows& held)
{
    QStringList parts;
    for (const auto& [table, n] : held) parts << table + QStringLiteral(": ") + rows(n);
    return QStringLiteral("La base de datos de destino ya tiene datos (%1). Sólo se copia a una base de datos "
                          "sin datos: no se copió nada y el destino quedó como estaba.")
        .arg(parts.join(QStringLiteral("; ")));
}

LibraryCopy::Result LibraryCopy::copy(Database& source, Database& target, int pageRows)
{
    Result result;
    try {
        ReadSnapshot snapshot(source);
        const auto tables = tablesOf(source);
        std::vector<Table> described;
        for (const auto& [name, columns] : tables) described.push_back(describe(name, columns));

        // Room in the file's page cache for the indexes the copy fills: with the few megabytes a session
        // keeps, a million catalogue values spend most of the copy writing the same pages again.
        if (target.engine() == Database::Engine::SqlCipher) target.exec(QStringLiteral("pragma cache_size = -65536"));
        Transaction tx(target);
        // Two copies (or a copy and a first start) into one server database wait for each other here;
        // the second then finds the first one's rows and is refused.
        target.engineImpl().lockForCreation();
        if (const TableRows held = heldData(target); !held.empty()) throw Refused{heldDataText(held)};
        // A new database's own settings and version rows give way to the source's.
        target.exec(QStringLiteral("delete from parametros"));
        target.exec(QStringLiteral("delete from versionado"));
        Schema::createLaterTables(target);

        for (const Table& t : described)
            result.copied.emplace_back(t.name, copyTable(source, target, t, std::max(1, pageRows)));

        // Checked before the commit: every row read from the source is in the target, and the source
        // still has exactly those in its snapshot.
        for (const auto& [table, copied] : result.copied) {
            const qint64 inSource = rowCount(source, table);
            const qint64 inTarget = rowCount(target, table);
            if (inSource != copied || inTarget != copied)
                throw Refused{QStringLiteral("La copia de la tabla %1 no coincide: %2 en el origen, %3 leídas y %4 "
                                             "en el destino. No se copió nada.")
                                  .arg(table, rows(inSource), count(copied), count(inTarget))};
        }
        tx.commit();
        // A server plans its queries from statistics its background worker would gather only a while
        // later: without them the first searches of a freshly copied catalogue take poor plans.
        if (target.engine() == Database::Engine::PostgreSql) target.exec(QStringLiteral("analyze"));
    } catch (const Refused& r) {
        result.copied.clear();
        result.refusal = r.text;
    }
    return result;
}
