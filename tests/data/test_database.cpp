/*
 * Exercises the encrypted database layer end to end: creating and opening files through Database
 * and AppContext::start, bound statements, key generation, nested transactions, lock waiting and
 * read-only reporting. Most cases build a fresh TempDatabase, act through its connection, then
 * reopen or restart to see what was kept on disk. Refused opens are checked for the DbError or
 * start failure they give, and for leaving the file byte for byte as it was, compared through
 * hashes or TempDatabase::contents. When the suite runs against a server instead of a file, checks
 * that depend on a file's bytes are skipped or given the server's wording.
 */
#include "data/app_context.h"
#include "data/database.h"
#include "data/db_error.h"
#include "data/schema.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "support/database_lock.h"
#include "support/schema_listing.h"
#include "support/temp_database.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtTest>

namespace {
// Hashes the whole file with SHA-256 so a refused open can be shown to have changed no byte;
// callers use it only when the path is a regular file.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
} // namespace

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void createdEncryptedWithFirstRows();
    void reopensWithKey();
    void refusedOpens_data();
    void refusedOpens();
    void missingFileNotCreatedWhenExistingOnly();
    void folderCreated();
    void apostropheRoundTrip();
    void foldSearchIgnoresCaseAndAccents();
    void nullStaysNull();
    void newKey();
    void transactionRollsBack();
    void nestedTransactionIsPartOfOuter();
    void lockReportedAfterWaiting();
    void shortLockWaitedOut();
    void fileWithoutTablesCreatedAgain();
    void damagedFileRefusedUntouched_data();
    void damagedFileRefusedUntouched();
    void schemaListMatchesCreation();
    void olderFileGetsLaterTables();
    void readOnlyReason_data();
    void readOnlyReason();
    void readOnlyWriteExplained();
    void waitObserved();
    void versionText_data();
    void versionText();
    void settingsAtStart_data();
    void settingsAtStart();
    void selectFormulationTypeWrites_data();
    void selectFormulationTypeWrites();
    void separatorFromLocale();
};

void TestDatabase::createdEncryptedWithFirstRows()
{
    TempDatabase t;
    QVERIFY(t.ok());
    QVERIFY(t.db().wasCreated());
    if (!TempDatabase::onServer()) { // the file is unreadable without its key
        QFile f(t.path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // An unencrypted SQLite file starts with this fixed 16-byte header text, so differing from
        // it shows the page data is encrypted.
        QVERIFY(f.read(16) != QByteArray("SQLite format 3\0", 16));
    }
    // Creation seeds exactly one settings row and one version row, while every data table in the
    // loop below starts empty.
    const auto params = t.db().rows(QStringLiteral("select idBase, idCliente, materia_seca from parametros"));
    QCOMPARE(params.size(), size_t(1));
    QCOMPARE(params[0], (QVariantList{1, 0, 0}));
    const auto version = t.db().rows(QStringLiteral("select versionapnueva, versionbdnueva from versionado"));
    QCOMPARE(version.size(), size_t(1));
    QCOMPARE(version[0], (QVariantList{201, 1}));
    for (const char* table : {"productos", "propiedades", "producto_propiedad", "clientes", "formulas",
                              "formula_producto", "formula_propiedad"})
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(), 0);
}

void TestDatabase::reopensWithKey()
{
    TempDatabase t;
    t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (?, ?)"), {1, QStringLiteral("Ana")});
    // reopen opens a fresh context on the same file, so the surviving row and a false wasCreated
    // show the file was opened and not made again.
    auto again = t.reopen();
    QVERIFY(again);
    QVERIFY(!again->conn().wasCreated());
    QCOMPARE(again->conn().scalar(QStringLiteral("select nombre from clientes")).toString(), QStringLiteral("Ana"));
}

void TestDatabase::refusedOpens_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    // A wrong key, an unencrypted file and a text file all share code 26, while a folder in place
    // of the file gives 14.
    QTest::newRow("wrong key") << "wrongkey" << 26;
    QTest::newRow("plain sqlite") << "plain" << 26;
    QTest::newRow("not a database") << "text" << 26;
    QTest::newRow("a folder") << "folder" << 14;
}

void TestDatabase::refusedOpens()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    SKIP_ON_SERVER("a file's key and bytes");
    TempDatabase t;
    QString path = t.path();
    // Each kind points path at a different target: an unencrypted file made with an empty key,
    // 4096 bytes of text, or the folder itself; "wrongkey" keeps the TempDatabase file.
    if (kind == QStringLiteral("plain")) {
        path = t.dir() + QStringLiteral("/plain.mdb");
        // This Database goes out of scope at the end of the branch, closing the plain file before
        // the refused open below.
        Database plain(path, Database::OpenMode::CreateIfMissing, QByteArray());
    } else if (kind == QStringLiteral("text")) {
        path = t.dir() + QStringLiteral("/notes.mdb");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(4096, 'x'));
    } else if (kind == QStringLiteral("folder")) {
        path = t.dir();
    }
    // A folder has no bytes to hash, so before stays empty and the unchanged-file check at the end
    // is skipped for it.
    const QByteArray before = QFileInfo(path).isFile() ? fileHash(path) : QByteArray();
    try {
        Database db(path, Database::OpenMode::CreateIfMissing,
                    kind == QStringLiteral("wrongkey") ? QByteArray("otra") : Database::defaultKey());
        QFAIL("the file opened");
    } catch (const DbError& e) {
        QCOMPARE(e.code(), code);
        QVERIFY(!e.text().isEmpty());
    }
    if (!before.isEmpty()) QCOMPARE(fileHash(path), before);

    AppContext ctx;
    // start is given no key, so the wrong-key row is left out of these checks; the other rows must
    // fail with no icon and text beginning with the code line.
    const auto failure = AppContext::start(ctx, path, Database::OpenMode::CreateIfMissing,
                                           QLocale(QLocale::Spanish, QLocale::Argentina));
    if (kind != QStringLiteral("wrongkey")) {
        QVERIFY(failure);
        QCOMPARE(failure->icon, Messages::Icon::None);
        QVERIFY(failure->text.startsWith(QStringLiteral("Error nro.: %1\n").arg(code)));
        QVERIFY(!ctx.isOpen());
    }
}

void TestDatabase::missingFileNotCreatedWhenExistingOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nada/Kornalia.mdb"));
    AppContext ctx;
    // ExistingOnly must fail on a missing file without creating either the file or its missing
    // parent folder.
    const auto failure = AppContext::start(ctx, path, Database::OpenMode::ExistingOnly);
    QVERIFY(failure);
    QVERIFY(failure->text.startsWith(QStringLiteral("Error nro.: ")));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nada"))));
}

void TestDatabase::folderCreated()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a/b/Kornalia.mdb"));
    AppContext ctx;
    // start returns nothing on success, and CreateIfMissing makes both missing folders a and b
    // before the file.
    QVERIFY(!AppContext::start(ctx, path, Database::OpenMode::CreateIfMissing));
    QVERIFY(QFileInfo::exists(path));
}

void TestDatabase::apostropheRoundTrip()
{
    TempDatabase t;
    const QString name = QStringLiteral("Expeller O'Higgins");
    // The name is bound as a parameter, so the apostrophe is stored and matched as plain text both
    // on insert and in the like pattern.
    t.db().exec(QStringLiteral("insert into productos (id_producto, codigo, nombre, idBase) values (?, ?, ?, ?)"),
                {1, QStringLiteral("1"), name, 1});
    QCOMPARE(
        t.db()
            .scalar(QStringLiteral("select nombre from productos where nombre like ?"), {QStringLiteral("%O'Hig%")})
            .toString(),
        name);
}

void TestDatabase::foldSearchIgnoresCaseAndAccents()
{
    TempDatabase t;
    int id = 0;
    for (const char* n : {"Maíz", "Harina de Soja", "Trigo"})
        t.db().exec(QStringLiteral("insert into propiedades (id_propiedad, nombre) values (?, ?)"),
                    {++id, QString::fromUtf8(n)});
    auto find = [&](const char* typed) {
        // fold is applied to both the stored name and the typed text, so "maiz" and "MAÍZ" reduce
        // to the same form as "Maíz" and the match ignores case and accents.
        return t.db()
            .scalar(QStringLiteral("select nombre from propiedades where fold(nombre) like '%' || fold(?) || '%'"),
                    {QString::fromUtf8(typed)})
            .toString();
    };
    QCOMPARE(find("maiz"), QStringLiteral("Maíz"));
    QCOMPARE(find("MAÍZ"), QStringLiteral("Maíz"));
    QCOMPARE(find("SOJA"), QStringLiteral("Harina de Soja"));
}

void TestDatabase::nullStaysNull()
{
    TempDatabase t;
    t.db().exec(
        QStringLiteral("insert into formulas (id_formula, codigo, fecha_creacion, cantidad) values (?, ?, ?, ?)"),
        {1, QStringLiteral("x"), QVariant(), QVariant()});
    Statement st(t.db(), QStringLiteral("select fecha_creacion, cantidad from formulas"));
    QVERIFY(st.next());
    QVERIFY(st.isNull(0));
    QVERIFY(!st.value(0).isValid());
    QVERIFY(!st.value(1).isValid());
}

void TestDatabase::newKey()
{
    TempDatabase t;
    // newKey returns one more than the column's largest value, or 1 on an empty table; with 41 and
    // 7 stored it gives 42 whatever the insertion order.
    QCOMPARE(t.db().newKey(QStringLiteral("productos"), QStringLiteral("id_producto")), 1);
    QCOMPARE(t.db().newKey(QStringLiteral("clientes"), QStringLiteral("idCliente")), 1);
    t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (?, ?)"), {41, QStringLiteral("A")});
    t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (?, ?)"), {7, QStringLiteral("B")});
    QCOMPARE(t.db().newKey(QStringLiteral("clientes"), QStringLiteral("idCliente")), 42);
    // Keys are not 16-bit.
    t.db().exec(QStringLiteral("insert into formulas (id_formula) values (?)"), {qint64(40000)});
    // 40000 lies beyond 32767, so getting 40001 back shows the key is carried at full width.
    QCOMPARE(t.db().newKey(QStringLiteral("formulas"), QStringLiteral("id_formula")), 40001);
}

void TestDatabase::transactionRollsBack()
{
    TempDatabase t;
    try {
        Transaction tx(t.db());
        t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (?, ?)"), {1, QStringLiteral("A")});
        // This statement throws before commit, so the Transaction is destroyed during unwinding
        // and the earlier insert is undone, leaving clientes empty.
        t.db().exec(QStringLiteral("insert into tabla_que_no_existe values (1)"));
        tx.commit();
        QFAIL("no error");
    } catch (const DbError& e) {
        // A missing table gives code 1 with the table's name in the engine text.
        QCOMPARE(e.code(), 1);
        QVERIFY(e.text().contains(QStringLiteral("tabla_que_no_existe")));
    }
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from clientes")).toInt(), 0);
    {
        Transaction tx(t.db());
        t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (?, ?)"), {1, QStringLiteral("A")});
        // With commit reached, the same insert stays.
        tx.commit();
    }
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from clientes")).toInt(), 1);
}

void TestDatabase::nestedTransactionIsPartOfOuter()
{
    TempDatabase t;
    Database& db = t.db();
    auto clientes = [&] { return db.scalar(QStringLiteral("select count(*) from clientes")).toInt(); };
    {
        Transaction outer(db);
        db.exec(QStringLiteral("insert into clientes (idCliente, nombre) values (1, 'A')"));
        {
            Transaction inner(db); // left without commit: only its own row goes
            db.exec(QStringLiteral("insert into clientes (idCliente, nombre) values (2, 'B')"));
        }
        // Row 2 from the uncommitted inner scope is gone while outer row 1 remains.
        QCOMPARE(clientes(), 1);
        {
            Transaction inner(db);
            db.exec(QStringLiteral("insert into clientes (idCliente, nombre) values (3, 'C')"));
            inner.commit();
        }
        QCOMPARE(clientes(), 2);
        // outer left without commit: the committed inner row goes with it
    }
    QCOMPARE(clientes(), 0);
}

void TestDatabase::lockReportedAfterWaiting()
{
    TempDatabase t;
    // A 50 ms busy timeout makes each locked statement give up quickly instead of waiting out the
    // program's default.
    t.db().setBusyTimeout(50);
    // DatabaseLock holds the database from outside this connection until released, so both a read
    // and a write must fail with kLockedCode.
    DatabaseLock lock(t.place());
    for (const QString& sql : {QStringLiteral("select count(*) from productos"),
                               QStringLiteral("insert into clientes (idCliente, nombre) values (1, 'A')")}) {
        try {
            t.db().exec(sql);
            QFAIL(qPrintable(sql));
        } catch (const DbError& e) {
            QCOMPARE(e.code(), DatabaseLock::kLockedCode);
        }
    }
    // The file refuses the transaction at its start; the server at its first statement, since its
    // "begin" takes no lock.
    bool begun = false;
    try {
        Transaction tx(t.db());
        begun = true;
        t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (1, 'A')"));
        QFAIL("written inside the transaction");
    } catch (const DbError& e) {
        QCOMPARE(e.code(), DatabaseLock::kLockedCode);
    }
    // begun is set only if the Transaction constructor returned, so it tells whether the refusal
    // came at begin or at the first insert.
    QCOMPARE(begun, TempDatabase::onServer());
    // Once the other program lets go the same connection works on.
    lock.release();
    // After release the same connection, with no reopen, completes a transaction.
    Transaction tx(t.db());
    t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (1, 'A')"));
    tx.commit();
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from clientes")).toInt(), 1);
}

void TestDatabase::shortLockWaitedOut()
{
    TempDatabase t; // the program's own waiting time
    DatabaseLock lock(t.place());
    // The lock lets go after 300 ms, inside the program's own wait, so the transaction below waits
    // instead of failing.
    lock.releaseAfter(300);
    Transaction tx(t.db());
    t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (1, 'A')"));
    tx.commit();
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from clientes")).toInt(), 1);
}

void TestDatabase::damagedFileRefusedUntouched_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("engineText"); // its start; empty: any
    QTest::addColumn<QString>("serverText"); // the same on the server; empty: a file's damage only
    // A code of 0 accepts any of the codes the test allows; a nonzero code must match exactly.
    QTest::newRow("8 bytes overwritten mid-file") << "bytes" << 0 << "" << "";
    QTest::newRow("a table missing") << "drop table clientes" << 1 << "no such table: clientes"
                                     << "relation \"clientes\" does not exist";
    QTest::newRow("a column missing")
        << "alter table formula_propiedad rename to fp_old; create table formula_propiedad (id_formula integer, "
           "id_propiedad integer, minimo real, maximo real); drop table fp_old"
        << 1 << "no such column: valor" << "column \"valor\" does not exist";
}

// A damaged or incomplete file is refused before the program works on it, and left byte for byte.
void TestDatabase::damagedFileRefusedUntouched()
{
    QFETCH(QString, damage);
    QFETCH(int, code);
    QFETCH(QString, engineText);
    QFETCH(QString, serverText);
    // Overwritten bytes have no server equivalent, so that row is skipped there; the other rows
    // swap in the server's wording.
    if (TempDatabase::onServer() && serverText.isEmpty()) QSKIP("on the server: a file's bytes");
    if (TempDatabase::onServer()) engineText = serverText;
    TempDatabase t;
    // 300 rows with 200-character addresses make the file big enough that the midpoint write lands
    // away from its header.
    for (int i = 0; i < 300; ++i)
        t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre, direccion) values (?, ?, ?)"),
                    {i + 1, QStringLiteral("Cliente %1").arg(i), QString(200, u'x')});
    const QString path = t.place();
    t.ctx = AppContext(); // closes the connection
    if (damage == QStringLiteral("bytes")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(f.size() / 2));
        f.write("XXXXXXXX");
    } else {
        auto db = t.open();
        // The damage script is split on "; " and each statement is run through a normal writable
        // open.
        for (const QString& sql : damage.split(QStringLiteral("; "))) db->exec(sql);
    }
    // Taken after the damage, so the final comparison shows start itself wrote nothing.
    const QByteArray before = t.contents();

    AppContext ctx;
    const auto failure = AppContext::start(ctx, path, Database::OpenMode::CreateIfMissing);
    QVERIFY(failure);
    QVERIFY(failure->damaged);
    QCOMPARE(failure->icon, Messages::Icon::Error);
    if (code) QCOMPARE(failure->code, code);
    // With code 0 in the row, any of 1, 11 or 26 passes here.
    QVERIFY2(failure->code == 1 || failure->code == 11 || failure->code == 26, qPrintable(failure->text));
    QVERIFY2(failure->engineText.startsWith(engineText), qPrintable(failure->engineText));
    // The user text begins with the code line, while the engine's own text is kept apart for
    // matching.
    QVERIFY(failure->text.startsWith(QStringLiteral("Error nro.: %1\n").arg(failure->code)));
    QVERIFY(!ctx.isOpen());
    QCOMPARE(t.contents(), before);
}

void TestDatabase::schemaListMatchesCreation()
{
    TempDatabase t;
    // created holds the tables actually present; listed gathers every table Schema declares, base
    // and later ones, and the two must match once sorted.
    QStringList created = SchemaListing::tables(t.db());
    QStringList listed;
    auto all = Schema::tables();
    all.insert(all.end(), Schema::laterTables().begin(), Schema::laterTables().end());
    for (const auto& [table, columns] : all) {
        listed << table;
        // Columns are compared in their declared order, not sorted.
        const QStringList actual = SchemaListing::columns(t.db(), table);
        // The server folds unquoted names to lower case.
        QCOMPARE(actual, TempDatabase::onServer() ? QStringList(columns.join(u'|').toLower().split(u'|')) : columns);
    }
    listed.sort();
    created.sort();
    QCOMPARE(listed, created);
}

void TestDatabase::olderFileGetsLaterTables()
{
    TempDatabase t;
    const QString table = Schema::laterTables().front().first;
    // Dropping a later table leaves a file without it, as if made before that table existed.
    t.db().exec(QStringLiteral("drop table %1").arg(table));
    {
        // Inspecting writes nothing ...
        auto db = t.open(Database::OpenMode::ReadOnly);
        // A ReadOnly open leaves the table missing.
        QVERIFY(!db->hasTable(table));
    }
    // ... a start that may write adds what is missing, and keeps every row.
    const qint64 formulas = t.db().scalar(QStringLiteral("select count(*) from formulas")).toLongLong();
    auto db = t.open();
    QVERIFY(db->hasTable(table));
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from formulas")).toLongLong(), formulas);
}

void TestDatabase::readOnlyReason_data()
{
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QString>("reason");
    // Whenever the file itself is not writable its reason wins, even when the folder is not
    // writable either; with both writable the reason is empty.
    QTest::newRow("file") << false << true << "La base de datos no se puede grabar: el archivo es de sólo lectura.";
    QTest::newRow("file and folder") << false << false
                                     << "La base de datos no se puede grabar: el archivo es de sólo lectura.";
    QTest::newRow("folder") << true << false
                            << "La base de datos no se puede grabar: la carpeta que la contiene es de sólo lectura.";
    QTest::newRow("neither") << true << true << "";
}

void TestDatabase::readOnlyReason()
{
    QFETCH(bool, fileWritable);
    QFETCH(bool, folderWritable);
    QFETCH(QString, reason);
    QCOMPARE(Database::readOnlyReason(fileWritable, folderWritable), reason);
}

// A file the program may only read opens without a word; a write says why it cannot be made, and the
// engine's own text stays for "Detalle".
void TestDatabase::readOnlyWriteExplained()
{
    TempDatabase t;
    const QByteArray before = t.contents();
    auto db = t.open(Database::OpenMode::ReadOnly);
    // Reading works normally in ReadOnly mode; only the update below is refused.
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from parametros")).toInt(), 1);
    try {
        db->exec(QStringLiteral("update parametros set idBase = 2"));
        QFAIL("written");
    } catch (const DbError& e) {
        // Both engines report the refusal as code 8, but the text is each engine's own.
        QCOMPARE(e.code(), 8);
        QCOMPARE(e.text(),
                 TempDatabase::onServer()
                     ? QStringLiteral("cannot execute UPDATE in a read-only transaction (SQLSTATE 25006)")
                     : QStringLiteral("attempt to write a readonly database"));
        // reason holds the Spanish explanation, and message(header) joins the header and that
        // reason with a blank line between them.
        QVERIFY2(e.reason().startsWith(QStringLiteral("La base de datos no se puede grabar: ")),
                 qPrintable(e.reason()));
        QCOMPARE(e.message(QStringLiteral("No es posible grabar el Registro")),
                 QStringLiteral("No es posible grabar el Registro\n\n") + e.reason());
    }
    // The file's bytes are unchanged after the refused write.
    QCOMPARE(t.contents(), before);
}

// A statement kept waiting for another program tells the program as it waits, then once it goes on.
void TestDatabase::waitObserved()
{
    TempDatabase t;
    QList<int> seen;
    // The observer records each call: while a statement is blocked it gets rising waiting times,
    // then -1 once the statement goes on; an unblocked statement never calls it.
    t.db().setWaitObserver([&](int ms) { seen << ms; });
    t.db().scalar(QStringLiteral("select count(*) from parametros"));
    QVERIFY(seen.isEmpty());
    {
        DatabaseLock lock(t.place());
        lock.releaseAfter(300);
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from parametros")).toInt(), 1);
    }
    // With a 300 ms lock more than three reports arrive, the last is -1 and the one before it is
    // at least 250.
    QVERIFY(seen.size() > 3);
    QCOMPARE(seen.last(), -1);
    // Starting at 1 and stopping before the last entry, each time is checked to be no smaller than
    // the one before, leaving the -1 out.
    for (int i = 1; i + 1 < seen.size(); ++i) QVERIFY(seen[i] >= seen[i - 1]);
    QVERIFY(seen[seen.size() - 2] >= 250);
}

void TestDatabase::fileWithoutTablesCreatedAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kornalia.mdb"));
    auto tables = [&] {
        // ExistingOnly keeps the count from creating anything; only entries of type table in
        // sqlite_master are counted.
        Database db(path, Database::OpenMode::ExistingOnly);
        return db.scalar(QStringLiteral("select count(*) from sqlite_master where type='table'")).toInt();
    };
    // A creation that fails after the schema leaves nothing usable behind ...
    try {
        // The fourth argument runs on the new database after its schema is made; throwing from it
        // aborts the creation, including the row it inserted.
        Database db(path, Database::OpenMode::CreateIfMissing, Database::defaultKey(), [](Database& db) {
            db.exec(QStringLiteral("insert into clientes (idCliente, nombre) values (1, 'A')"));
            throw DbError(0, QStringLiteral("interrumpida"));
        });
        QFAIL("created");
    } catch (const DbError& e) {
        QCOMPARE(e.text(), QStringLiteral("interrumpida"));
    }
    try {
        tables();
        QFAIL("a half database opened");
    } catch (const DbError& e) {
        // The aborted file cannot then be opened as an existing database and gives code 14.
        QCOMPARE(e.code(), 14);
    }
    // ... and so does an encrypted file whose tables are all gone: both are created anew.
    {
        // A normal create now succeeds, and dropping parametros leaves a file that still has its
        // other tables.
        Database db(path, Database::OpenMode::CreateIfMissing);
        QVERIFY(db.wasCreated());
        db.exec(QStringLiteral("drop table parametros"));
    }
    QCOMPARE(tables(), 9); // the later table stays; parametros is gone
    {
        Database db(path, Database::OpenMode::CreateIfMissing);
        // A file with some tables left is opened, not made again.
        QVERIFY(!db.wasCreated());
        // Every table is dropped, leaving the file with none.
        for (const QVariantList& r : db.rows(QStringLiteral("select name from sqlite_master where type='table'")))
            db.exec(QStringLiteral("drop table ") + r[0].toString());
    }
    AppContext ctx;
    // start treats the table-less file as new: wasCreated is true and the seeded parametros row is
    // back.
    QVERIFY(!AppContext::start(ctx, path, Database::OpenMode::CreateIfMissing));
    QVERIFY(ctx.conn().wasCreated());
    QCOMPARE(ctx.conn().rows(QStringLiteral("select idBase, idCliente from parametros")).size(), size_t(1));
}

void TestDatabase::versionText_data()
{
    QTest::addColumn<QVariantList>("rows"); // pairs (app, db); the last one is the newest
    QTest::addColumn<QString>("expected");
    QTest::newRow("201,1") << QVariantList{201, 1} << "2.01.1";
    QTest::newRow("200,3") << QVariantList{200, 3} << "2.00.3";
    QTest::newRow("newest wins") << QVariantList{150, 9, 201, 2} << "2.01.2";
    QTest::newRow("empty") << QVariantList{} << "0.00.0";
}

void TestDatabase::versionText()
{
    QFETCH(QVariantList, rows);
    QFETCH(QString, expected);
    TempDatabase t(QLocale(QLocale::Spanish, QLocale::Argentina));
    t.db().exec(QStringLiteral("delete from versionado"));
    // Pairs are inserted in order with ids i+1, so 1 and 3; with 150,9 then 201,2 the later row
    // wins, giving "2.01.2".
    for (int i = 0; i + 1 < rows.size(); i += 2)
        t.db().exec(QStringLiteral("insert into versionado values (?, ?, ?)"), {i + 1, rows[i], rows[i + 1]});
    auto again = t.reopen(QLocale(QLocale::Spanish, QLocale::Argentina));
    QVERIFY(again);
    // The app number is shown with two decimals and the db number follows: 201 and 1 give
    // "2.01.1", and an empty table gives "0.00.0".
    QCOMPARE(again->txtVersion, expected);
    // The Spanish (Argentina) locale gives a comma decimal separator.
    QCOMPARE(again->gSepDecimal, QChar(u','));
}

void TestDatabase::settingsAtStart_data()
{
    QTest::addColumn<QVariant>("idBase");
    QTest::addColumn<QVariant>("idCliente");
    QTest::addColumn<bool>("deleteRow");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("cliente");
    QTest::newRow("3,7") << QVariant(3) << QVariant(7) << false << qint64(3) << qint64(7);
    // Null settings or a missing row fall back to base 1 and client 0, while a base of 5 is kept
    // as read.
    QTest::newRow("nulls give defaults") << QVariant() << QVariant() << false << qint64(1) << qint64(0);
    QTest::newRow("no row gives defaults") << QVariant() << QVariant() << true << qint64(1) << qint64(0);
    QTest::newRow("out of range kept") << QVariant(5) << QVariant(0) << false << qint64(5) << qint64(0);
}

void TestDatabase::settingsAtStart()
{
    QFETCH(QVariant, idBase);
    QFETCH(QVariant, idCliente);
    QFETCH(bool, deleteRow);
    QFETCH(qint64, base);
    QFETCH(qint64, cliente);
    TempDatabase t;
    // Either deletes the single settings row or overwrites both columns, then reopens so the
    // values are read at start.
    if (deleteRow)
        t.db().exec(QStringLiteral("delete from parametros"));
    else
        t.db().exec(QStringLiteral("update parametros set idBase = ?, idCliente = ?"), {idBase, idCliente});
    auto again = t.reopen();
    QVERIFY(again);
    QCOMPARE(again->gIdBase, base);
    QCOMPARE(again->gIdCliente, cliente);
}

void TestDatabase::selectFormulationTypeWrites_data()
{
    QTest::addColumn<qint64>("type");
    QTest::addColumn<bool>("written");
    QTest::newRow("1") << qint64(1) << true;
    QTest::newRow("3") << qint64(3) << true;
    QTest::newRow("0") << qint64(0) << false;
    QTest::newRow("4") << qint64(4) << false;
}

void TestDatabase::selectFormulationTypeWrites()
{
    QFETCH(qint64, type);
    QFETCH(bool, written);
    TempDatabase t;
    t.db().exec(QStringLiteral("update parametros set idBase = 2"));
    // The context's base is set to match the row, so a refused type can be shown to leave both at
    // 2.
    t.ctx.gIdBase = 2;
    QCOMPARE(t.ctx.selectFormulationType(type), written);
    // Types 1 and 3 are written to parametros and gIdBase and return true; 0 and 4 return false
    // and change neither.
    QCOMPARE(t.db().scalar(QStringLiteral("select idBase from parametros")).toLongLong(), written ? type : 2);
    QCOMPARE(t.ctx.gIdBase, written ? type : 2);
}

void TestDatabase::separatorFromLocale()
{
    // Each TempDatabase takes its locale at start and sets gSepDecimal from it: comma for Spanish
    // (Argentina), period for English (United States).
    TempDatabase comma(QLocale(QLocale::Spanish, QLocale::Argentina));
    QCOMPARE(comma.ctx.gSepDecimal, QChar(u','));
    TempDatabase period(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(period.ctx.gSepDecimal, QChar(u'.'));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
