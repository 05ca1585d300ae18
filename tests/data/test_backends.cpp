/*
 * Exercises Database, Statement and Transaction end to end, together with the server SQL
 * translator and the name and code helpers. initTestCase creates a temporary directory for
 * database files and starts a temporary PostgreSQL server. For each row, fresh builds a new
 * database, either as a numbered file or as a new database on the server, and records where it
 * lives so that again can open a second connection to it. Most _data slots just call backends for
 * one row per backend, and FRESH_OR_SKIP ends a row with the server's reason when fresh returns
 * null.
 */
#include "common/fixed_width_code.h"
#include "common/name_search.h"
#include "data/database.h"
#include "data/database_check.h"
#include "data/db_error.h"
#include "data/postgres_engine.h"
#include "data/starter_library.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "support/temp_postgres.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

// The data layer's promises, held by the encrypted file and by a PostgreSQL server alike: every
// test runs once per backend ("sqlcipher", "postgresql"); the server rows are skipped when the
// server binaries are not installed.
class TestBackends : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void translatesForTheServer_data();
    void translatesForTheServer();
    void valuesKeepTheirKind_data();
    void valuesKeepTheirKind();
    void nullStaysNull_data();
    void nullStaysNull();
    void statementReusedWithNewValues_data();
    void statementReusedWithNewValues();
    void transactionRolledBackOnError_data();
    void transactionRolledBackOnError();
    void nestedTransaction_data();
    void nestedTransaction();
    void errorCodeAndText_data();
    void errorCodeAndText();
    void keysAre64Bit_data();
    void keysAre64Bit();
    void foldSearch_data();
    void foldSearch();
    void nameOrderIgnoresCaseAndAccents_data();
    void nameOrderIgnoresCaseAndAccents();
    void nullsSortBelowValues_data();
    void nullsSortBelowValues();
    void codesCompareByteForByte_data();
    void codesCompareByteForByte();
    void changeStampFollowsCommittedWrites_data();
    void changeStampFollowsCommittedWrites();
    void newLibraryInOneTransaction_data();
    void newLibraryInOneTransaction();
    void failedCreationLeavesNothing_data();
    void failedCreationLeavesNothing();
    void readOnlyRefusesWrites_data();
    void readOnlyRefusesWrites();

private:
    void backends();
    // A new database of the row's backend with the schema and first rows; null when the row is
    // skipped (call skipIfNull right after).
    std::unique_ptr<Database> fresh(const QString& backend, const Database::Populate& populate = {});
    // Where the last fresh() database lives, for a second connection.
    std::unique_ptr<Database> again(const QString& backend,
                                    Database::OpenMode mode = Database::OpenMode::ExistingOnly);

    // Started once for the whole run; its ok and why decide whether the server rows are skipped.
    std::unique_ptr<TempPostgres> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Overwritten by every fresh call, so again always reaches the most recent database of that
    // backend.
    QString m_lastFile;
    QString m_lastUri;
    // Counter for file names, so each sqlcipher row gets its own file in the one directory.
    int m_files = 0;
};

// fresh returns null only on the server path, so the server's why() is the right reason to skip
// with.
#define FRESH_OR_SKIP(var, ...)                                                                                        \
    auto var = fresh(__VA_ARGS__);                                                                                     \
    if (!var) QSKIP(qPrintable(m_server->why()));

void TestBackends::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = std::make_unique<TempPostgres>();
    // A missing server is only a warning here; each server row skips itself later.
    if (!m_server->ok()) qWarning("PostgreSQL rows skipped: %s", qPrintable(m_server->why()));
}

void TestBackends::backends()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlcipher") << "sqlcipher";
    QTest::newRow("postgresql") << "postgresql";
}

std::unique_ptr<Database> TestBackends::fresh(const QString& backend, const Database::Populate& populate)
{
    if (backend == QStringLiteral("sqlcipher")) {
        // The pre-increment makes the first file k1.mdb, the next k2.mdb, and so on.
        m_lastFile = m_dir->filePath(QStringLiteral("k%1.mdb").arg(++m_files));
        return std::make_unique<Database>(m_lastFile, Database::OpenMode::CreateIfMissing, Database::defaultKey(),
                                          populate);
    }
    // Returns null instead of throwing when the server is down or newDatabase gives an empty URI,
    // so the caller can skip the row.
    if (!m_server->ok()) return nullptr;
    m_lastUri = m_server->newDatabase();
    if (m_lastUri.isEmpty()) return nullptr;
    return std::make_unique<Database>(Database::Server{m_lastUri}, Database::OpenMode::CreateIfMissing, populate);
}

std::unique_ptr<Database> TestBackends::again(const QString& backend, Database::OpenMode mode)
{
    // No populate callback is passed; with the default ExistingOnly the database must already be
    // there.
    if (backend == QStringLiteral("sqlcipher")) return std::make_unique<Database>(m_lastFile, mode);
    return std::make_unique<Database>(Database::Server{m_lastUri}, mode);
}

void TestBackends::translatesForTheServer_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("parameters");
    // Each row holds the input SQL, the SQL sent to the server and the number of ? placeholders
    // that translate reports; a ? outside quotes, names, $$ bodies and comments becomes $1, $2 and
    // so on in order.
    QTest::newRow("placeholders numbered") << "select a from t where b=? and c=?"
                                           << "select a from t where b=$1 and c=$2" << 2;
    QTest::newRow("question marks in literals and names kept")
        << "select '?', \"a?\" from t where x = ? and y = 'it''s ?'"
        << "select '?', \"a?\" from t where x = $1 and y = 'it''s ?'" << 1;
    // Only the whole word like becomes ilike; likely and alike in the next row stay as they are.
    QTest::newRow("like is case-blind as the file's")
        << "select 1 from t where fold(n) like '%' || fold(?) || '%' escape '\\'"
        << "select 1 from t where fold(n) ilike '%' || fold($1) || '%' escape '\\'" << 1;
    QTest::newRow("a word containing like kept") << "select likely, alike from t" << "select likely, alike from t" << 0;
    // Only in create table are integer, text and real widened, and text gets byte-order collation.
    QTest::newRow("table types widened")
        << "create table t (id integer primary key, n text, v real)"
        << "create table t (id bigint primary key, n text collate \"C\", v double precision)" << 0;
    QTest::newRow("types only in table definitions") << "select text, real from t" << "select text, real from t" << 0;
    QTest::newRow("function bodies kept") << "create function f() returns int as $$ select ? $$"
                                          << "create function f() returns int as $$ select ? $$" << 0;
    // An order by term without its own nulls clause gets nulls last after desc and nulls first
    // otherwise; the comma inside f(a, b) does not split a term, so three clauses are added here.
    QTest::newRow("nulls sorted as the file sorts them")
        << "select a from t order by f(a, b) desc, b, c DESC limit ?"
        << "select a from t order by f(a, b) desc nulls last, b nulls first, c DESC nulls last limit $1" << 1;
    QTest::newRow("order by inside parentheses")
        << "select (select x from u order by x desc limit 1) from t where y in (select y from v order by y)"
        << "select (select x from u order by x desc nulls last limit 1) from t where y in (select y from v order by "
           "y nulls first)"
        << 0;
    QTest::newRow("nulls order given kept") << "select a from t order by a nulls last"
                                            << "select a from t order by a nulls last" << 0;
    // The ? inside the comment is not counted, so there are two parameters.
    QTest::newRow("comments kept") << "select ? -- why?\n, ?" << "select $1 -- why?\n, $2" << 2;
}

void TestBackends::translatesForTheServer()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(int, parameters);
    // Starts at -1 so that a translate that never writes the count fails even the rows that expect
    // 0.
    int count = -1;
    QCOMPARE(QString::fromUtf8(PostgresEngine::translate(sql, &count)), expected);
    QCOMPARE(count, parameters);
}

void TestBackends::valuesKeepTheirKind_data()
{
    backends();
}

// What was written is read back as the same kind of value: whole numbers as 64-bit integers,
// reals as doubles, text with quotes and accents intact.
void TestBackends::valuesKeepTheirKind()
{
    QFETCH(QString, backend);
    FRESH_OR_SKIP(db, backend);
    // The name mixes quotes, double quotes, accents, a percent sign, a question mark and a
    // backslash, so any slip in escaping or placeholder handling would change it.
    const QString name = QStringLiteral("Expeller O'Higgins — maíz \"partido\" 50% ? \\");
    // 0.1 + 0.2 is not exactly 0.3, so the later exact comparison shows the double is stored
    // without rounding; idBase is bound as true and read back as 1.
    db->exec(QStringLiteral("insert into productos (id_producto, codigo, nombre, costo, materia_seca, idBase) "
                            "values (?, ?, ?, ?, ?, ?)"),
             {1, QStringLiteral("A1"), name, 0.1 + 0.2, 88.0, true});
    Statement st(*db, QStringLiteral("select id_producto, nombre, costo, materia_seca, idBase "
                                     "from productos where nombre = ?"),
                 {name});
    QVERIFY(st.next());
    QCOMPARE(st.value(0).typeId(), int(QMetaType::LongLong));
    QCOMPARE(st.value(1).toString(), name);
    QCOMPARE(st.value(2).typeId(), int(QMetaType::Double));
    QCOMPARE(st.value(2).toDouble(), 0.1 + 0.2); // every bit of the double
    QCOMPARE(st.value(3).typeId(), int(QMetaType::Double));
    QCOMPARE(st.value(4).toLongLong(), 1);
    // Looking up a column by name ignores case: NOMBRE finds nombre.
    QCOMPARE(st.value(QStringLiteral("NOMBRE")).toString(), name);
    QVERIFY(!st.next());
    QCOMPARE(db->scalar(QStringLiteral("select sum(idBase) from productos")).typeId(), int(QMetaType::LongLong));
    // The pattern is all lower case while the stored name has capitals, so like must ignore case
    // on both backends.
    QCOMPARE(db->scalar(QStringLiteral("select nombre from productos where nombre like ?"), {QStringLiteral("%o'hig%")})
                 .toString(),
             name);
    // exec returns the number of rows changed: one for idBase 1 and none for 9.
    QCOMPARE(db->exec(QStringLiteral("update productos set costo = ? where idBase = ?"), {2.5, 1}), 1);
    QCOMPARE(db->exec(QStringLiteral("update productos set costo = ? where idBase = ?"), {2.5, 9}), 0);
}

void TestBackends::nullStaysNull_data()
{
    backends();
}

void TestBackends::nullStaysNull()
{
    QFETCH(QString, backend);
    FRESH_OR_SKIP(db, backend);
    // An invalid QDate and a NaN are both bound and must come back as null, like the empty
    // QVariant given for version; the leap-day date comes back as the ISO text 2024-02-29.
    db->exec(QStringLiteral("insert into formulas (id_formula, codigo, fecha_creacion, fecha_modificacion, cantidad, "
                            "version) values (?, ?, ?, ?, ?, ?)"),
             {1, QStringLiteral("x"), QDate(), QDate(2024, 2, 29), std::nan(""), QVariant()});
    Statement st(*db, QStringLiteral("select fecha_creacion, fecha_modificacion, cantidad, version from formulas"));
    QVERIFY(st.next());
    QVERIFY(st.isNull(0));
    QVERIFY(!st.value(0).isValid()); // an invalid date is stored as no date
    QCOMPARE(st.value(1).toString(), QStringLiteral("2024-02-29"));
    QVERIFY(!st.value(2).isValid()); // a NaN is stored as null, as the file does
    QVERIFY(!st.value(3).isValid());
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from formulas where version is null")).toInt(), 1);
    // A query that finds no row gives an invalid value, not an error.
    QVERIFY(!db->scalar(QStringLiteral("select codigo from formulas where id_formula = ?"), {2}).isValid());
}

void TestBackends::statementReusedWithNewValues_data()
{
    backends();
}

void TestBackends::statementReusedWithNewValues()
{
    QFETCH(QString, backend);
    FRESH_OR_SKIP(db, backend);
    {
        Statement insert(*db, QStringLiteral("insert into propiedades (id_propiedad, nombre, unidad) values (?, ?, ?)"));
        // reset comes before each round of binds so the statement runs afresh; next returns false
        // for an insert because it yields no row.
        for (int i = 1; i <= 3; ++i) {
            insert.reset();
            insert.bind(1, i);
            insert.bind(2, QStringLiteral("N%1").arg(i));
            // Row 2 gets a null unit, which is checked below with isNull.
            insert.bind(3, i == 2 ? QVariant() : QVariant(QStringLiteral("%")));
            QVERIFY(!insert.next());
        }
    }
    Statement read(*db, QStringLiteral("select nombre, unidad from propiedades where id_propiedad = ?"), {2});
    QVERIFY(read.next());
    QCOMPARE(read.value(0).toString(), QStringLiteral("N2"));
    QVERIFY(read.isNull(1));
    read.reset(); // same binding, read again from the start
    QVERIFY(read.next());
    QCOMPARE(read.value(0).toString(), QStringLiteral("N2"));
    // After reset the placeholder is bound to 3, so the same statement finds N3 and then no
    // further row.
    read.reset();
    read.bind(1, 3);
    QVERIFY(read.next());
    QCOMPARE(read.value(0).toString(), QStringLiteral("N3"));
    QVERIFY(!read.next());
}

void TestBackends::transactionRolledBackOnError_data()
{
    backends();
}

// A failed statement inside a user action undoes the whole action, and the connection works on.
void TestBackends::transactionRolledBackOnError()
{
    QFETCH(QString, backend);
    FRESH_OR_SKIP(db, backend);
    auto clientes = [&] { return db->scalar(QStringLiteral("select count(*) from clientes")).toInt(); };
    // The duplicate key makes the second exec throw before commit, so tx is destroyed unfinished
    // and must undo the first insert as well.
    try {
        Transaction tx(*db);
        db->exec(QStringLiteral("insert into clientes (idCliente, nombre) values (?, ?)"), {1, QStringLiteral("A")});
        db->exec(QStringLiteral("insert into clientes (idCliente, nombre) values (?, ?)"), {1, QStringLiteral("B")});
        tx.commit();
        QFAIL("the second row with the same key was written");
    } catch (const DbError& e) {
        QCOMPARE(e.code(), int(DbError::Constraint));
    }
    // No transaction is left open and the table is empty; the new transaction below then commits
    // normally, which shows the connection still works.
    QVERIFY(!db->inTransaction());
    QCOMPARE(clientes(), 0);
    {
        Transaction tx(*db);
        db->exec(QStringLiteral("insert into clientes (idCliente, nombre) values (?, ?)"), {1, QStringLiteral("A")});
        tx.commit();
    }
    QCOMPARE(clientes(), 1);
}

void TestBackends::nestedTransaction_data()
{
    backends();
}

void TestBackends::nestedTransaction()
{
    QFETCH(QString, backend);
    FRESH_OR_SKIP(db, backend);
    auto clientes = [&] { return db->scalar(QStringLiteral("select count(*) from clientes")).toInt(); };
    auto add = [&](int id) {
        db->exec(QStringLiteral("insert into clientes (idCliente, nombre) values (?, ?)"), {id, QStringLiteral("x")});
    };
    {
        // Trace: outer adds 1; the first inner adds 2, then repeats 1 and throws, so only 2 is
        // undone and one row remains; the second inner adds 3 and commits, making two; outer
        // commits both.
        Transaction outer(*db);
        add(1);
        try {
            Transaction inner(*db); // fails: only its own rows go, the outer one goes on
            add(2);
            add(1);
            inner.commit();
        } catch (const DbError&) {
        }
        QCOMPARE(clientes(), 1);
        {
            Transaction inner(*db);
            add(3);
            inner.commit();
        }
        QCOMPARE(clientes(), 2);
        outer.commit();
    }
    QCOMPARE(clientes(), 2);
    {
        // A second outer transaction that adds 4 and ends without commit leaves the count at 2.
        Transaction outer(*db);
        add(4);
        // left without commit: everything since it began goes
    }
    QCOMPARE(clientes(), 2);
}

void TestBackends::errorCodeAndText_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("inText"); // a part of the engine's text
    // The expected code is 1 for the missing table, missing column and syntax rows and 19 for the
    // duplicate key; the duplicate-key row's empty inText is contained in any non-empty message.
    for (const char* b : {"sqlcipher", "postgresql"}) {
        const QString backend = QString::fromLatin1(b);
        QTest::addRow("%s: missing table", b) << backend << "select * from tabla_que_no_existe" << 1
                                              << "tabla_que_no_existe";
        QTest::addRow("%s: missing column", b) << backend << "select columna_ausente from clientes" << 1
                                               << "columna_ausente";
        QTest::addRow("%s: syntax", b) << backend << "selec 1" << 1 << "selec";
        QTest::addRow("%s: duplicate key", b)
            << backend << "insert into versionado (idVersionado, versionapnueva, versionbdnueva) values (1, 1, 1)"
            << 19 << "";
    }
}

void TestBackends::errorCodeAndText()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    QFETCH(int, code);
    QFETCH(QString, inText);
    FRESH_OR_SKIP(db, backend);
    try {
        db->exec(sql);
        QFAIL("no error");
    } catch (const DbError& e) {
        QCOMPARE(e.code(), code);
        QVERIFY2(!e.text().isEmpty() && e.text().contains(inText), qPrintable(e.text()));
        // The server's own code travels too.
        QCOMPARE(e.state().isEmpty(), backend == QStringLiteral("sqlcipher"));
    }
    // The connection is still usable.
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from parametros")).toInt(), 1);
}

void TestBackends::keysAre64Bit_data()
{
    backends();
}

void TestBackends::keysAre64Bit()
{
    QFETCH(QString, backend);
    FRESH_OR_SKIP(db, backend);
    // On an empty table newKey gives 1; after a key of five billion, past the 32-bit range, it
    // gives that key plus one.
    QCOMPARE(db->newKey(QStringLiteral("formulas"), QStringLiteral("id_formula")), 1);
    const qint64 big = 5'000'000'000LL;
    db->exec(QStringLiteral("insert into formulas (id_formula, codigo, version, idBase) values (?, ?, ?, ?)"),
             {big, QStringLiteral("x"), qint64(1) << 40, 1});
    db->exec(QStringLiteral("insert into formula_producto (id_formula, id_producto) values (?, ?)"), {big, big + 7});
    QCOMPARE(db->newKey(QStringLiteral("formulas"), QStringLiteral("id_formula")), big + 1);
    QCOMPARE(db->scalar(QStringLiteral("select version from formulas where id_formula = ?"), {big}).toLongLong(),
             qint64(1) << 40);
    QCOMPARE(db->scalar(QStringLiteral("select id_producto from formula_producto f join formulas g on "
                                       "g.id_formula = f.id_formula"))
                 .toLongLong(),
             big + 7);
}

void TestBackends::foldSearch_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    for (const char* b : {"sqlcipher", "postgresql"}) {
        const QString backend = QString::fromLatin1(b);
        // Matching folds case and accents on both sides and finds the text anywhere in the name; a
        // typed % or _ is literal, so a_b finds a_b but not axb, and % finds only the name that
        // contains a percent sign.
        QTest::addRow("%s: without accent", b) << backend << "maiz" << QStringList{"Maíz molido"};
        QTest::addRow("%s: upper case with accent", b) << backend << "MAÍZ" << QStringList{"Maíz molido"};
        QTest::addRow("%s: inside the name", b) << backend << "SOJA" << QStringList{"Harina de Soja"};
        QTest::addRow("%s: ñ as n", b) << backend << "nandu" << QStringList{"Ñandú"};
        QTest::addRow("%s: percent literal", b) << backend << "50%" << QStringList{"Urea 50% N"};
        QTest::addRow("%s: underscore literal", b) << backend << "a_b" << QStringList{"a_b"};
        QTest::addRow("%s: no wildcard match", b) << backend << "%" << QStringList{"Urea 50% N"};
        QTest::addRow("%s: other alphabets", b) << backend << "жУК" << QStringList{"Жук"};
        QTest::addRow("%s: nothing", b) << backend << "trigo" << QStringList{};
    }
}

void TestBackends::foldSearch()
{
    QFETCH(QString, backend);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    FRESH_OR_SKIP(db, backend);
    int id = 0;
    for (const char* n : {"Maíz molido", "Harina de Soja", "Ñandú", "Urea 50% N", "a_b", "axb", "Жук"})
        db->exec(QStringLiteral("insert into propiedades (id_propiedad, nombre) values (?, ?)"),
                 {++id, QString::fromUtf8(n)});
    // The query starts with a condition that is always true, and narrow adds its search to sql and
    // params before the order is appended.
    QString sql = QStringLiteral("select nombre from propiedades where 1=1");
    QVariantList params;
    NameSearch::narrow(sql, params, QStringLiteral("nombre"), typed);
    sql += QStringLiteral(" order by id_propiedad");
    QStringList actual;
    // rows returns one value list per row, and the first value is the name.
    for (const auto& row : db->rows(sql, params)) actual << row[0].toString();
    QCOMPARE(actual, found);
}

void TestBackends::nameOrderIgnoresCaseAndAccents_data()
{
    backends();
}

void TestBackends::nameOrderIgnoresCaseAndAccents()
{
    QFETCH(QString, backend);
    FRESH_OR_SKIP(db, backend);
    int id = 0;
    // Maiz and maíz differ only in case and accent, so their relative order falls to the tie rule
    // checked below.
    for (const char* n : {"Zanahoria", "maíz", "avena", "Maiz", "Álamo"})
        db->exec(QStringLiteral("insert into clientes (idCliente, nombre) values (?, ?)"),
                 {++id, QString::fromUtf8(n)});
    QStringList actual;
    for (const auto& row : db->rows(QStringLiteral("select nombre from clientes order by ") +
                                    NameSearch::orderBy(QStringLiteral("nombre"))))
        actual << row[0].toString();
    // Ties after folding go by the exact text, byte for byte: "M" before "m".
    QCOMPARE(actual, (QStringList{"Álamo", "avena", "Maiz", "maíz", "Zanahoria"}));
}

void TestBackends::nullsSortBelowValues_data()
{
    backends();
}

// The register lists the newest change first and formulas without a date last, on both.
void TestBackends::nullsSortBelowValues()
{
    QFETCH(QString, backend);
    FRESH_OR_SKIP(db, backend);
    // Row 2 has no date.
    const QVariantList dates{QStringLiteral("2024-01-05"), QVariant(), QStringLiteral("2024-03-01")};
    for (int i = 0; i < dates.size(); ++i)
        db->exec(QStringLiteral("insert into formulas (id_formula, fecha_modificacion) values (?, ?)"), {i + 1, dates[i]});
    auto ids = [&](const QString& order) {
        QList<qint64> out;
        for (const auto& row : db->rows(QStringLiteral("select id_formula from formulas order by ") + order))
            out << row[0].toLongLong();
        return out;
    };
    // Descending order gives 3 then 1 with the undated row 2 last; ascending order puts 2 first,
    // so nulls rank below every date in both directions.
    QCOMPARE(ids(QStringLiteral("fecha_modificacion desc, id_formula desc")), (QList<qint64>{3, 1, 2}));
    QCOMPARE(ids(QStringLiteral("fecha_modificacion")), (QList<qint64>{2, 1, 3}));
}

void TestBackends::codesCompareByteForByte_data()
{
    backends();
}

// Codes are right-aligned in 20 characters; their order and ranges depend on the spaces counting,
// whatever the server's language settings.
void TestBackends::codesCompareByteForByte()
{
    QFETCH(QString, backend);
    FRESH_OR_SKIP(db, backend);
    int id = 0;
    // Each code is padded with fixedWidthCode before the insert and trimmed after reading.
    for (const char* c : {"10", "a", "9", "A", "B 2"})
        db->exec(QStringLiteral("insert into formulas (id_formula, codigo, idBase) values (?, ?, ?)"),
                 {++id, fixedWidthCode(QString::fromLatin1(c)), 1});
    QStringList ordered;
    for (const auto& row : db->rows(QStringLiteral("select codigo from formulas order by codigo")))
        ordered << row[0].toString().trimmed();
    // Trace: 9, A and a each have 19 leading spaces and then differ by byte ('9' < 'A' < 'a'); 10
    // has 18 spaces and B 2 has 17, and a space sorts below any digit or letter, so the longer
    // codes come last.
    QCOMPARE(ordered, (QStringList{"9", "A", "a", "10", "B 2"}));
    QStringList range;
    // From padded A to padded a only A and a qualify: 9 is below A by byte, and 10 and B 2 are
    // above a because they have fewer leading spaces.
    for (const auto& row : db->rows(QStringLiteral("select codigo from formulas where codigo >= ? and codigo <= ? "
                                                   "order by codigo"),
                                    {fixedWidthCode(QStringLiteral("A")), fixedWidthCode(QStringLiteral("a"))}))
        range << row[0].toString().trimmed();
    QCOMPARE(range, (QStringList{"A", "a"}));
    // max follows the same byte order, so B 2, with the fewest leading spaces, is the largest.
    QCOMPARE(db->scalar(QStringLiteral("select max(codigo) from formulas")).toString().trimmed(), QStringLiteral("B 2"));
}

void TestBackends::changeStampFollowsCommittedWrites_data()
{
    backends();
}

// The workspace keeps catalogue values while the stamp stays: it must move with this connection's
// writes and with another user's committed ones, and not with reads.
void TestBackends::changeStampFollowsCommittedWrites()
{
    QFETCH(QString, backend);
    FRESH_OR_SKIP(db, backend);
    // A second connection to the same database, acting as another user.
    auto other = again(backend);
    // Stamps are only compared for equality, never for size.
    const auto s0 = db->changeStamp();
    db->rows(QStringLiteral("select * from productos"));
    QCOMPARE(db->changeStamp(), s0);
    db->exec(QStringLiteral("insert into propiedades (id_propiedad, nombre) values (?, ?)"), {1, QStringLiteral("P")});
    const auto s1 = db->changeStamp();
    QVERIFY(s1 != s0);
    {
        Transaction tx(*other);
        other->exec(QStringLiteral("update propiedades set nombre = ? where id_propiedad = ?"),
                    {QStringLiteral("Proteína"), 1});
        QCOMPARE(db->changeStamp(), s1); // not committed: not seen
        tx.commit();
    }
    const auto s2 = db->changeStamp();
    QVERIFY(s2 != s1);
    QCOMPARE(db->scalar(QStringLiteral("select nombre from propiedades")).toString(), QStringLiteral("Proteína"));
    // A write by the other connection outside any explicit transaction must also move the stamp.
    other->exec(QStringLiteral("delete from propiedades"));
    QVERIFY(db->changeStamp() != s2);
}

void TestBackends::newLibraryInOneTransaction_data()
{
    backends();
}

// A new database gets its tables, its first rows and the starter library; opened again it is used
// as it is.
void TestBackends::newLibraryInOneTransaction()
{
    QFETCH(QString, backend);
    FRESH_OR_SKIP(db, backend, [](Database& d) { StarterLibrary::fill(d); });
    QVERIFY(db->wasCreated());
    QCOMPARE(db->rows(QStringLiteral("select idBase, idCliente, materia_seca from parametros")),
             (std::vector<QVariantList>{{1, 0, 0}}));
    QCOMPARE(db->rows(QStringLiteral("select versionapnueva, versionbdnueva from versionado")),
             (std::vector<QVariantList>{{201, 1}}));
    const qint64 productos = db->scalar(QStringLiteral("select count(*) from productos")).toLongLong();
    const qint64 propiedades = db->scalar(QStringLiteral("select count(*) from propiedades")).toLongLong();
    QVERIFY(productos > 0 && propiedades > 0);
    // Every product has a row for every property, so producto_propiedad holds exactly productos
    // times propiedades rows.
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from producto_propiedad")).toLongLong(),
             productos * propiedades);
    QVERIFY(db->scalar(QStringLiteral("select count(*) from formulas")).toLongLong() > 0);
    QVERIFY(db->scalar(QStringLiteral("select count(*) from formula_producto")).toLongLong() > 0);
    // The first connection is closed before reopening with CreateIfMissing, which must find the
    // existing database rather than rebuild it; DatabaseCheck::verify then checks it as it is.
    db.reset();
    auto reopened = again(backend, Database::OpenMode::CreateIfMissing);
    QVERIFY(!reopened->wasCreated());
    DatabaseCheck::verify(*reopened);
    QCOMPARE(reopened->scalar(QStringLiteral("select count(*) from productos")).toLongLong(), productos);
}

void TestBackends::failedCreationLeavesNothing_data()
{
    backends();
}

void TestBackends::failedCreationLeavesNothing()
{
    QFETCH(QString, backend);
    // This test calls fresh directly instead of through FRESH_OR_SKIP, so it checks the server
    // here.
    if (backend == QStringLiteral("postgresql") && !m_server->ok()) QSKIP(qPrintable(m_server->why()));
    try {
        // The callback writes a row and then throws; the same DbError must come out of fresh, and
        // no half-built database may remain, so ExistingOnly fails with CantOpen and
        // CreateIfMissing builds a new empty database.
        fresh(backend, [](Database& d) {
            d.exec(QStringLiteral("insert into clientes (idCliente, nombre) values (1, 'A')"));
            throw DbError(0, QStringLiteral("interrumpida"));
        });
        QFAIL("created");
    } catch (const DbError& e) {
        QCOMPARE(e.text(), QStringLiteral("interrumpida"));
    }
    try {
        again(backend);
        QFAIL("a half database opened");
    } catch (const DbError& e) {
        QCOMPARE(e.code(), int(DbError::CantOpen));
    }
    auto created = again(backend, Database::OpenMode::CreateIfMissing);
    QVERIFY(created->wasCreated());
    QCOMPARE(created->scalar(QStringLiteral("select count(*) from clientes")).toInt(), 0);
}

void TestBackends::readOnlyRefusesWrites_data()
{
    backends();
}

void TestBackends::readOnlyRefusesWrites()
{
    QFETCH(QString, backend);
    FRESH_OR_SKIP(db, backend);
    // The writing connection is closed first, so only the read-only one has the database open.
    db.reset();
    auto reader = again(backend, Database::OpenMode::ReadOnly);
    QCOMPARE(reader->scalar(QStringLiteral("select count(*) from parametros")).toInt(), 1);
    try {
        reader->exec(QStringLiteral("update parametros set idBase = ?"), {2});
        QFAIL("written");
    } catch (const DbError& e) {
        QCOMPARE(e.code(), int(DbError::ReadOnly));
        QCOMPARE(e.reason(), QStringLiteral("La base de datos no se puede grabar: se abrió sólo para consulta."));
    }
    // The refused update leaves idBase at 1.
    QCOMPARE(reader->scalar(QStringLiteral("select idBase from parametros")).toInt(), 1);
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestBackends)
#include "test_backends.moc"
