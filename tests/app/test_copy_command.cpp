/*
 * Runs the copy command of the built program between database files and server databases. It
 * checks that a whole library arrives value for value, that refused lines and targets are left
 * untouched, and that a failed copy leaves nothing half made. initTestCase writes one source file
 * holding the starter library plus addEdgeRows' awkward values. dump turns any database into text
 * lines, one per row with every value in exact form, so two databases match exactly when their
 * dumps are equal. Tests that need a server take a fresh database from server() and skip when none
 * is available, and serverReadInPages calls LibraryCopy::copy directly to choose the page size.
 */
#include "data/database.h"
#include "data/database_check.h"
#include "data/library_copy.h"
#include "data/schema.h"
#include "data/starter_library.h"
#include "data/statement.h"
#include "support/program_run.h"
#include "support/temp_postgres.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <limits>

// `kornalia copy`: a whole library from a file to a server and back, value for value.
class TestCopyCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void help_data();
    void help();
    void badCommandLine_data();
    void badCommandLine();
    void fileToServerToFile();
    void serverReadInPages_data();
    void serverReadInPages();
    void freshTargetsReceive_data();
    void freshTargetsReceive();
    void targetWithDataRefused_data();
    void targetWithDataRefused();
    void valueTheTargetCannotTake_data();
    void valueTheTargetCannotTake();
    void unreadableSource_data();
    void unreadableSource();

private:
    QString server(); // a new database on the test's server; skips without one
    // Source of new server databases; when ok() is false, why() gives the reason used in each
    // skip.
    TempPostgres m_server;
    // Holds the source file and, in badCommandLine, the link to it and the path that must never be
    // created.
    QTemporaryDir m_dir;
    // Written once in initTestCase and only read afterwards; badCommandLine checks its hash to
    // prove a refused line leaves it unchanged.
    QString m_source;
};

namespace {

const QString kExe = QStringLiteral(KORNALIA_EXE);

// Runs the program with the source as --database and the target as --to, which is the only form
// the copy command takes here.
ProgramRun copy(const QString& from, const QString& to)
{
    return runProgram(kExe, {QStringLiteral("--database"), from, QStringLiteral("copy"), QStringLiteral("--to"), to});
}

// Chooses the server or the file constructor by the form of the address. ExistingOnly by default
// means dumping or reading a counter never creates a missing database. The caller owns the result,
// and a discarded result closes the database at once.
std::unique_ptr<Database> open(const QString& place, Database::OpenMode mode = Database::OpenMode::ExistingOnly)
{
    if (Database::isServerAddress(place)) return std::make_unique<Database>(Database::Server{place}, mode);
    return std::make_unique<Database>(place, mode);
}

// A value as it is stored, exactly: its kind, and a real by its bits.
QString exact(const QVariant& v)
{
    // Invalid and null both print as null, so a null can never match 0 or an empty text.
    if (!v.isValid() || v.isNull()) return QStringLiteral("null");
    switch (v.typeId()) {
    // Kind prefixes keep int:1 apart from real:… and text:[1], so a value stored under another
    // type makes the dumps differ.
    case QMetaType::LongLong:
        return QStringLiteral("int:") + QString::number(v.toLongLong());
    // The 17 significant digits make the value readable, while the bit pattern decides equality:
    // it separates values that print alike, such as 0.0 and -0.0.
    case QMetaType::Double: {
        const double d = v.toDouble();
        quint64 bits = 0;
        // Copies the double's 8 bytes into an integer of the same size so its bits can be shown.
        std::memcpy(&bits, &d, sizeof bits);
        return QStringLiteral("real:%1/%2").arg(QString::number(bits, 16), QString::number(d, 'g', 17));
    }
    case QMetaType::QString:
        // The brackets show leading and trailing blanks, which a copy must keep.
        return QStringLiteral("text:[") + v.toString() + u']';
    default:
        return QStringLiteral("other:") + v.toString();
    }
}

// Every row of every library table the database has, each value exact, in key order.
QStringList dump(Database& db)
{
    // The always-present tables, plus each later table the database actually has, so a database
    // without them can still be dumped.
    auto tables = Schema::tables();
    for (const auto& later : Schema::laterTables())
        if (db.hasTable(later.first)) tables.push_back(later);
    QStringList out;
    for (const auto& [table, columns] : tables) {
        out << QStringLiteral("== ") + table;
        // Ordering by the full column list gives one fixed row order on every database, e.g.
        // "select a,b from t order by a,b".
        Statement st(db, QStringLiteral("select %1 from %2 order by %1").arg(columns.join(u','), table));
        while (st.next()) {
            QStringList row;
            // Each value prints in exact form, in column order, and " | " joins the row.
            for (int i = 0; i < columns.size(); ++i) row << exact(st.value(i));
            out << row.join(QStringLiteral(" | "));
        }
    }
    return out;
}

QStringList dump(const QString& place)
{
    // Opens with ExistingOnly, so dumping a missing place fails instead of creating it.
    return dump(*open(place));
}

qint64 changeCounter(const QString& uri)
{
    // scalar returns the counter from the table's first row.
    return open(uri)->scalar(QStringLiteral("select contador from kornalia_cambios")).toLongLong();
}

// The rows beyond the starter library that a copy gets wrong first: ids beyond a double's 53 bits,
// reals that need all 17 digits, null where 0 or "" would be easy, texts with quotes, accents, other
// alphabets and meaningful blanks, dates.
void addEdgeRows(Database& db)
{
    // The largest 64-bit id.
    const qint64 huge = std::numeric_limits<qint64>::max();
    // 2^53 + 1 = 9007199254740993, the first integer a double cannot hold (it rounds to …992), so
    // any trip through a double shows up in the dump.
    const qint64 past53 = (1LL << 53) + 1;
    // Pads to 20 characters with blanks on the left; blanks at both ends, quotes and accents must
    // all come through unchanged.
    const QString code = QStringLiteral("  Ñandú 'x' \"y\" é  ").rightJustified(20, u' ');
    // Null unit and cost, 0.1 + 0.2 (whose bits differ from 0.3), and a tab inside the name.
    db.exec(QStringLiteral("insert into productos (id_producto, codigo, nombre, unidad, costo, materia_seca, idBase) "
                           "values (?, ?, ?, ?, ?, ?, ?)"),
            {huge, code, QStringLiteral("Maíz \"partido\" l'été\tcon tabulación "), QVariant(), QVariant(), 0.1 + 0.2, 1});
    // An empty name rather than a null, the smallest subnormal double, the largest double and a
    // null base.
    db.exec(QStringLiteral("insert into productos (id_producto, codigo, nombre, unidad, costo, materia_seca, idBase) "
                           "values (?, ?, ?, ?, ?, ?, ?)"),
            {past53, QStringLiteral("x").rightJustified(20, u' '), QString(""), QStringLiteral("kg"),
             std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(), QVariant()});
    db.exec(QStringLiteral("insert into producto_propiedad (id_producto, id_propiedad, valor) values (?, ?, ?)"),
            {huge, 1, QVariant()});
    // -1/3 needs all 17 digits to come back with the same bits.
    db.exec(QStringLiteral("insert into producto_propiedad (id_producto, id_propiedad, valor) values (?, ?, ?)"),
            {past53, 1, -1.0 / 3.0});
    // A negative id; a name with other alphabets, an emoji and a line break; blanks only; a null;
    // and backslash, %, _ and both quote marks.
    db.exec(QStringLiteral("insert into clientes (idCliente, nombre, direccion, localidad, telefono, mail) "
                           "values (?, ?, ?, ?, ?, ?)"),
            {-7, QStringLiteral("Åsa Ørsted 🐄 Ωμέγα\nsegunda línea"), QString(""), QStringLiteral("   "), QVariant(),
             QStringLiteral("a\\b%_'\"@c")});
    // The formula reuses the padded code, stores its date as text with a null second date, and
    // points at the customer with id -7.
    db.exec(QStringLiteral("insert into formulas (id_formula, codigo, producto, cantidad, version, fecha_creacion, "
                           "fecha_modificacion, tipoBase, tipoBaseNutrientes, idBase, idCliente) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {huge, code, QStringLiteral("Fórmula límite"), 1000.0000000000001, 3, QStringLiteral("2024-02-29"),
             QVariant(), 1, 2, 1, -7});
    // The line links the two edge ids and mixes nulls with the extremes 1e-300 and 1e300.
    db.exec(QStringLiteral("insert into formula_producto (id_formula, id_producto, minimo, maximo, porcentaje_seca, "
                           "porcentaje_humeda, cantidad_seca, cantidad_humeda, materia_seca, costo) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {huge, past53, QVariant(), 12.5, 0.123456789012345678, QVariant(), 1e-300, 1e300, 88.0, QVariant()});
    db.exec(QStringLiteral("insert into formula_propiedad (id_formula, id_propiedad, minimo, maximo, valor) "
                           "values (?, ?, ?, ?, ?)"),
            {huge, 1, QVariant(), 0.30000000000000004, -2.5e-10});
    // A save record whose number is past 2^53 and whose machine name has blanks around it.
    db.exec(QStringLiteral("insert into formula_grabaciones (id_formula, usuario, equipo, momento, numero) "
                           "values (?, ?, ?, ?, ?)"),
            {huge, QStringLiteral("josé"), QStringLiteral(" PC-01 "), QStringLiteral("2025-01-31T23:59:59"), past53});
    // The source's own settings, to be seen replacing a new target's.
    db.exec(QStringLiteral("update parametros set idBase = ?, idCliente = ?, materia_seca = ?"), {2, -7, 1});
}

} // namespace

// m_dir must exist before the source file can be placed in it.
void TestCopyCommand::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_source = m_dir.filePath(QStringLiteral("origen.mdb"));
    // Created with the default key, with the starter library as its populate step; the database
    // closes at the end of the method, so the file is complete before any test copies it.
    Database db(m_source, Database::OpenMode::CreateIfMissing, Database::defaultKey(), &StarterLibrary::fill);
    addEdgeRows(db);
}

QString TestCopyCommand::server()
{
    // An empty string tells the caller to skip, with m_server.why() as the reason.
    if (!m_server.ok()) return QString();
    return m_server.newDatabase();
}

void TestCopyCommand::help_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("copy --help") << QStringList{"copy", "--help"};
    // -h after --to and its value still prints help and copies nothing.
    QTest::newRow("after --to") << QStringList{"copy", "--to", "x.mdb", "-h"};
}

// Help needs no --database. Its text must show the command's form, the server address form, the
// refusal of targets that hold data and exit codes 0, 1 and 5.
void TestCopyCommand::help()
{
    QFETCH(QStringList, args);
    const ProgramRun r = runProgram(kExe, args);
    QCOMPARE(r.status, 0);
    QVERIFY(r.err.isEmpty());
    for (const char* word : {"copy --to DESTINO", "postgresql://", "ya tenga datos", "0 copiada",
                             "1 una base de datos", "5 línea de comandos no entendida"})
        QVERIFY2(r.out.contains(QString::fromUtf8(word)), word);
}

void TestCopyCommand::badCommandLine_data()
{
    // SRC is the source, DIR the test's folder; OUT, where named, must not appear.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no --to") << QStringList{"--database", "SRC", "copy"} << "Falta --to";
    QTest::newRow("--to without a value") << QStringList{"--database", "SRC", "copy", "--to"}
                                          << "Falta el valor de --to";
    // An option right after --to is not taken as its value.
    QTest::newRow("--to followed by an option") << QStringList{"--database", "SRC", "copy", "--to", "--force"}
                                                << "Falta el valor de --to";
    QTest::newRow("--to empty") << QStringList{"--database", "SRC", "copy", "--to="}
                                << "El valor de --to no puede estar vacío";
    QTest::newRow("--to twice") << QStringList{"--database", "SRC", "copy", "--to", "OUT", "--to", "DIR/b.mdb"}
                                << "La opción --to se indicó más de una vez";
    QTest::newRow("unknown option") << QStringList{"--database", "SRC", "copy", "--to", "OUT", "--force"}
                                    << "Opción desconocida: --force";
    QTest::newRow("extra argument") << QStringList{"--database", "SRC", "copy", "--to", "OUT", "more"}
                                    << "Argumento de más: more";
    QTest::newRow("same file") << QStringList{"--database", "SRC", "copy", "--to", "SRC"}
                               << "El destino es la misma base de datos que el origen";
    // DIRNAME becomes the folder's own name, so DIR/./../DIRNAME/origen.mdb resolves to
    // DIR/origen.mdb, the source itself.
    QTest::newRow("same file, another path") << QStringList{"--database", "SRC", "copy", "--to", "DIR/./../"
                                                                                                   "DIRNAME/origen.mdb"}
                                             << "El destino es la misma base de datos que el origen";
    // The link badCommandLine makes points at the source, so the two paths name the same file.
    QTest::newRow("same file through a link") << QStringList{"--database", "SRC", "copy", "--to", "DIR/enlace.mdb"}
                                              << "El destino es la misma base de datos que el origen";
    // Two identical server addresses count as the same database and are refused as a command-line
    // error, status 5.
    QTest::newRow("same server") << QStringList{"--database", "postgresql:///k?host=/nada", "copy", "--to",
                                                "postgresql:///k?host=/nada"}
                                 << "El destino es la misma base de datos que el origen";
}

void TestCopyCommand::badCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // Made on every row; its result is ignored because the link from an earlier row serves as
    // well.
    QFile::link(m_source, m_dir.filePath(QStringLiteral("enlace.mdb")));
    const QString out = m_dir.filePath(QStringLiteral("nunca.mdb"));
    for (QString& a : args) {
        a.replace(QStringLiteral("SRC"), m_source);
        a.replace(QStringLiteral("OUT"), out);
        // DIRNAME must be replaced before DIR; otherwise the DIR inside DIRNAME would be replaced
        // first, leaving the folder path followed by NAME.
        a.replace(QStringLiteral("DIRNAME"), QFileInfo(m_dir.path()).fileName());
        a.replace(QStringLiteral("DIR"), m_dir.path());
    }
    // fileHash fingerprints the source's bytes, which must not change after a refused line.
    const QByteArray before = fileHash(m_source);
    const ProgramRun r = runProgram(kExe, args);
    QCOMPARE(r.status, 5);
    QVERIFY2(r.err.startsWith(QStringLiteral("kornalia: ") + message), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("copy --to DESTINO")), qPrintable(r.err)); // the usage follows
    QVERIFY(r.out.isEmpty());
    // The target named in the line must not have been created.
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(fileHash(m_source), before);
}

// The whole library goes to a new server database and comes back into a new file, every value as it
// was; the server's change counter moves, so other desktops reading it see the new library; and a
// formula formulated on each of the three gives the same answer.
void TestCopyCommand::fileToServerToFile()
{
    const QString uri = server();
    if (uri.isEmpty()) QSKIP(qPrintable(m_server.why()));
    // A database created as the program creates one: its counter is where a reader's cache stands.
    open(uri, Database::OpenMode::CreateIfMissing);
    const qint64 counterBefore = changeCounter(uri);
    const QStringList source = dump(m_source);
    // The source holds a later table, so later tables are part of the comparison.
    QVERIFY(source.contains(QStringLiteral("== formula_grabaciones")));

    const ProgramRun toServer = copy(m_source, uri);
    QVERIFY2(toServer.status == 0, qPrintable(toServer.err));
    QVERIFY2(toServer.err.isEmpty(), qPrintable(toServer.err));
    QCOMPARE(dump(uri), source);
    // The counter must have moved past where it stood when the database was created.
    QVERIFY(changeCounter(uri) > counterBefore);

    // What was copied, table by table, and one closing line.
    Database src(m_source, Database::OpenMode::ReadOnly);
    // One line per table, always-present and later, then the closing line.
    const QStringList lines = toServer.out.trimmed().split(u'\n');
    QCOMPARE(lines.size(), static_cast<int>(Schema::tables().size() + Schema::laterTables().size()) + 1);
    qint64 total = 0;
    // The closing line's total is the sum of rowCounts' counts plus the save records, which are
    // counted on their own.
    for (const auto& [table, rows] : DatabaseCheck::rowCounts(src)) {
        QVERIFY2(lines.contains(QStringLiteral("%1: %2").arg(table).arg(rows)), qPrintable(table));
        total += rows;
    }
    total += src.scalar(QStringLiteral("select count(*) from formula_grabaciones")).toLongLong();
    QVERIFY2(lines.last().startsWith(QStringLiteral("Biblioteca copiada de ")), qPrintable(lines.last()));
    QVERIFY2(lines.last().endsWith(QStringLiteral(": 10 tablas, %1 filas.").arg(total)), qPrintable(lines.last()));

    // The vuelta folder does not exist yet; the copy must create it.
    const QString back = m_dir.filePath(QStringLiteral("vuelta/copia.mdb"));
    const ProgramRun toFile = copy(uri, back);
    QVERIFY2(toFile.status == 0, qPrintable(toFile.err));
    QCOMPARE(dump(back), source);
    {
        Database copied(back, Database::OpenMode::ReadOnly);
        QVERIFY(!copied.hasTable(QStringLiteral("kornalia_cambios"))); // the server's counter is not library data
    }
    // Nothing beside the copy: no temporary file left in its folder.
    QCOMPARE(QDir(QFileInfo(back).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("copia.mdb")});

    // Each pair is a type and a code. Each is formulated on the source, the server and the file
    // copy, and the three JSON outputs must be identical; the check for "composicion" keeps an
    // empty or failed answer from passing.
    for (const QStringList& formula : {QStringList{"1", "1"}, QStringList{"1", "2"}, QStringList{"2", "1"},
                                       QStringList{"3", "1"}}) {
        QStringList outputs;
        for (const QString& place : {m_source, uri, back}) {
            const ProgramRun r =
                runProgram(kExe, {QStringLiteral("--database"), place, QStringLiteral("formulate"),
                                  QStringLiteral("--type"), formula[0], QStringLiteral("--code"), formula[1],
                                  QStringLiteral("--format"), QStringLiteral("json")});
            QVERIFY2(r.status == 0, qPrintable(place + u'\n' + r.err));
            outputs << r.out;
        }
        QVERIFY(outputs[0].contains(QStringLiteral("\"composicion\"")));
        QCOMPARE(outputs[1], outputs[0]);
        QCOMPARE(outputs[2], outputs[0]);
    }
}

void TestCopyCommand::serverReadInPages_data()
{
    // A server is read a page at a time, each page after the last key read (two columns for the value
    // and line tables): pages of one row, of an odd size, and of exactly a whole table (propiedades),
    // which ends on an empty page.
    QTest::addColumn<int>("pageRows");
    // One row per page: every row needs its own page after the last key read.
    QTest::newRow("1") << 1;
    QTest::newRow("7") << 7;
    // propiedades has 16 rows (checked below), so the last full page is followed by an empty one
    // that ends the table.
    QTest::newRow("16") << 16;
}

void TestCopyCommand::serverReadInPages()
{
    QFETCH(int, pageRows);
    const QString uri = server();
    if (uri.isEmpty()) QSKIP(qPrintable(m_server.why()));
    const QStringList source = dump(m_source);
    {
        Database from(m_source, Database::OpenMode::ReadOnly);
        Database to(Database::Server{uri}, Database::OpenMode::CreateIfMissing);
        // The server is filled with LibraryCopy's default page size; only the way back uses
        // pageRows.
        QVERIFY(LibraryCopy::copy(from, to).ok());
    }
    QTemporaryDir dir;
    const QString back = dir.filePath(QStringLiteral("copia.mdb"));
    {
        Database from(Database::Server{uri}, Database::OpenMode::ReadOnly);
        QCOMPARE(from.scalar(QStringLiteral("select count(*) from propiedades")).toInt(), 16);
        // Each scope closes both databases before the next step reads them.
        Database to(back, Database::OpenMode::CreateIfMissing);
        const LibraryCopy::Result r = LibraryCopy::copy(from, to, pageRows);
        QVERIFY2(r.ok(), qPrintable(r.refusal));
    }
    QCOMPARE(dump(back), source);
}

void TestCopyCommand::freshTargetsReceive_data()
{
    // A target without library data: missing, empty, or as the program creates one (its parametros and
    // versionado rows give way to the source's).
    QTest::addColumn<QString>("kind");
    QTest::newRow("new file in a new folder") << "missing file";
    QTest::newRow("empty file") << "empty file";
    QTest::newRow("file as the program creates it") << "new file";
    QTest::newRow("server database without tables") << "empty server";
    QTest::newRow("server database as the program creates it") << "new server";
}

void TestCopyCommand::freshTargetsReceive()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // By default the target lies in two folders that do not exist, so the copy must create them.
    QString target = dir.filePath(QStringLiteral("a/b/destino.mdb"));
    if (kind == QStringLiteral("empty file")) {
        target = dir.filePath(QStringLiteral("destino.mdb"));
        QFile f(target);
        // Opening for writing leaves a file of zero bytes.
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == QStringLiteral("new file")) {
        target = dir.filePath(QStringLiteral("destino.mdb"));
        // Creates the program's tables and its first rows, then closes; the copy must replace
        // those rows with the source's.
        open(target, Database::OpenMode::CreateIfMissing);
    } else if (kind.endsWith(QStringLiteral("server"))) {
        target = server();
        if (target.isEmpty()) QSKIP(qPrintable(m_server.why()));
        // The empty server case gets no tables at all; the new server case gets what the program's
        // first start creates.
        if (kind == QStringLiteral("new server")) open(target, Database::OpenMode::CreateIfMissing);
    }
    const ProgramRun r = copy(m_source, target);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // The dumps match only if the target's parametros and versionado rows gave way to the
    // source's.
    QCOMPARE(dump(target), dump(m_source));
}

void TestCopyCommand::targetWithDataRefused_data()
{
    // The row a target holds besides what a new database has; the table the refusal names.
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    // N is replaced with the target's product count before the run.
    QTest::newRow("file with the starter library") << false << QString() << "productos: N filas";
    QTest::newRow("file with one customer") << false << "insert into clientes (idCliente, nombre) values (1, 'A')"
                                            << "clientes: 1 fila";
    // A new database has one settings row, so a second one counts as data.
    QTest::newRow("file with a second settings row")
        << false << "insert into parametros (idBase, idCliente, materia_seca) values (1, 0, 0)" << "parametros: 2 filas";
    QTest::newRow("file with a save record")
        << false << "insert into formula_grabaciones (id_formula, usuario) values (1, 'u')" << "formula_grabaciones: 1 fila";
    QTest::newRow("server with the starter library") << true << QString() << "productos: N filas";
    QTest::newRow("server with one nutrient") << true << "insert into propiedades (id_propiedad, nombre) values (5, 'P')"
                                              << "propiedades: 1 fila";
}

// A target that already holds a library, or part of one, is refused and left exactly as it was.
void TestCopyCommand::targetWithDataRefused()
{
    QFETCH(bool, onServer);
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QTemporaryDir dir;
    QString target = dir.filePath(QStringLiteral("destino.mdb"));
    if (onServer) {
        target = server();
        if (target.isEmpty()) QSKIP(qPrintable(m_server.why()));
    }
    {
        // With no SQL, the target gets the starter library; otherwise it gets an empty populate
        // step followed by the one row from sql.
        auto db = Database::isServerAddress(target)
                      ? std::make_unique<Database>(Database::Server{target}, Database::OpenMode::CreateIfMissing,
                                                   sql.isEmpty() ? Database::Populate(&StarterLibrary::fill)
                                                                 : Database::Populate())
                      : std::make_unique<Database>(target, Database::OpenMode::CreateIfMissing, Database::defaultKey(),
                                                   sql.isEmpty() ? Database::Populate(&StarterLibrary::fill)
                                                                 : Database::Populate());
        if (!sql.isEmpty()) db->exec(sql);
        table.replace(QStringLiteral("N"), db->scalar(QStringLiteral("select count(*) from productos")).toString());
    }
    // Files are compared byte for byte; a server is compared through its dump and its change
    // counter.
    const QByteArray hash = onServer ? QByteArray() : fileHash(target);
    const QStringList before = dump(target);
    const qint64 counter = onServer ? changeCounter(target) : 0;

    const ProgramRun r = copy(m_source, target);
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.startsWith(QStringLiteral("La base de datos de destino ya tiene datos (")), qPrintable(r.err));
    QVERIFY2(r.err.contains(table), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("no se copió nada y el destino quedó como estaba")), qPrintable(r.err));
    // The dump and the counter (or the file's bytes) must be exactly as before the run.
    QCOMPARE(dump(target), before);
    if (onServer)
        QCOMPARE(changeCounter(target), counter);
    else
        QCOMPARE(fileHash(target), hash);
}

void TestCopyCommand::valueTheTargetCannotTake_data()
{
    // The file keeps what its columns were given; a value its column's type does not describe is not
    // turned into another (a text into 0, a real into a whole number) but stops the copy, named.
    QTest::addColumn<bool>("toServer");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    const QString textPrice = QStringLiteral("update productos set costo = 'caro' where id_producto = 1");
    // 1.5 goes into a column that holds whole numbers; the refusal quotes it with two decimals, as
    // 1.50.
    const QString realType = QStringLiteral("update formulas set idBase = 1.5 where id_formula = 1");
    const QString textMessage = QStringLiteral("No se puede copiar la fila con id_producto = 1 de la tabla productos: "
                                               "la columna costo guarda un texto (\"caro\")");
    const QString realMessage = QStringLiteral("No se puede copiar la fila con id_formula = 1 de la tabla formulas: la "
                                               "columna idBase guarda un número con decimales (1.50)");
    QTest::newRow("text as a price, to a file") << false << textPrice << textMessage;
    QTest::newRow("text as a price, to a server") << true << textPrice << textMessage;
    QTest::newRow("a real as a formulation type, to a file") << false << realType << realMessage;
    QTest::newRow("a real as a formulation type, to a server") << true << realType << realMessage;
}

void TestCopyCommand::valueTheTargetCannotTake()
{
    QFETCH(bool, toServer);
    QFETCH(QString, sql);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // A separate source for each row, so the bad value never reaches m_source.
    const QString source = dir.filePath(QStringLiteral("origen.mdb"));
    {
        Database db(source, Database::OpenMode::CreateIfMissing, Database::defaultKey(), &StarterLibrary::fill);
        db.exec(sql);
    }
    // The target's folder nueva does not exist, so a failed copy must also remove the folder it
    // made.
    QString target = dir.filePath(QStringLiteral("nueva/destino.mdb"));
    if (toServer) {
        target = server();
        if (target.isEmpty()) QSKIP(qPrintable(m_server.why()));
    }
    const ProgramRun r = copy(source, target);
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
    if (toServer) {
        // The database received its tables, as a first start gives them, and nothing of the library.
        auto db = open(target);
        // Every table must be empty except parametros and versionado, which hold one row each.
        for (const auto& [table, rows] : DatabaseCheck::rowCounts(*db))
            QVERIFY2(rows == (table == QStringLiteral("parametros") || table == QStringLiteral("versionado") ? 1 : 0),
                     qPrintable(table));
    } else {
        // No half library left behind, under its name or any other, nor the folder made for it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("origen.mdb")});
    }
}

void TestCopyCommand::unreadableSource_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("error");
    // The source does not exist.
    QTest::newRow("missing") << "missing" << "Error nro.: 14\nNo existe el archivo de base de datos";
    // The source is 4096 bytes of text, not a database.
    QTest::newRow("not a database") << "text" << "Error nro.: 26\n";
    // The source has its tables except formula_propiedad.
    QTest::newRow("a table missing") << "drop" << "Error nro.: 1\nno such table: formula_propiedad";
}

void TestCopyCommand::unreadableSource()
{
    QFETCH(QString, what);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("origen.mdb"));
    if (what == QStringLiteral("text")) {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    } else if (what == QStringLiteral("drop")) {
        // Created with the program's tables, then a table is dropped; the database closes at the
        // end of this scope.
        Database db(source, Database::OpenMode::CreateIfMissing);
        db.exec(QStringLiteral("drop table formula_propiedad"));
    }
    const QByteArray hash = fileHash(source);
    const QString target = dir.filePath(QStringLiteral("destino.mdb"));
    const ProgramRun r = copy(source, target);
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.startsWith(QStringLiteral("No se pudo abrir la base de datos de origen ")), qPrintable(r.err));
    QVERIFY2(r.err.contains(error), qPrintable(r.err));
    // Failing on the source must not create the target.
    QVERIFY(!QFileInfo::exists(target));
    // Reading the source must leave its bytes unchanged.
    QCOMPARE(fileHash(source), hash);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestCopyCommand)
#include "test_copy_command.moc"
