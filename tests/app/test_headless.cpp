/*
 * Runs the command-line program end to end as a separate process and checks its exit status,
 * standard output, standard error and what it left on disk. Each slot builds a throwaway database
 * (TempDatabase, usually filled by WorkspaceFixture or StarterLibrary) and calls run with a list
 * of arguments. A slot named X_data fills the table of rows that X reads with QFETCH, and X runs
 * once per row. The listing helper snapshots a folder, and contents or fileHash snapshot the
 * database, so a test can show that a refused or read-only run created, changed or left nothing.
 * Exit statuses follow the list the help text prints: 0 optimum, 1 database, 2 refused, 3 no
 * solution, 5 command line not understood.
 */
#include "../workspace/workspace_fixture.h"
#include "app/headless_commands.h"
#include "common/fixed_width_code.h"
#include "data/starter_library.h"
#include "support/database_lock.h"
#include "support/failing_writes.h"
#include "support/program_run.h"
#include "support/temp_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// Holds every command-line check as a private slot. Qt Test runs the slots in turn, and each
// X_data slot supplies the rows for the X slot declared after it.
class TestHeadless : public QObject {
    Q_OBJECT
private slots:
    void infoPrintsState();
    void infoOnMissingFile();
    void infoOnUnreadableFile();
    void infoOnDamagedFile_data();
    void infoOnDamagedFile();
    void help();
    void commandHelp_data();
    void commandHelp();
    void versionPrinted();
    void badCommandLine_data();
    void badCommandLine();
    void strictValuesAccepted();
    void databaseErrors_data();
    void databaseErrors();
    void controlCharactersEscaped();
    void formulate_data();
    void formulate();
    void formulateJson();
    void formulateJsonTypes_data();
    void formulateJsonTypes();
    void formulatePriceCurve();
    void formulateJsonQuantity_data();
    void formulateJsonQuantity();
    void formulateJsonComposition();
    void formulateCompositionTable_data();
    void formulateCompositionTable();
    void formulateSave();
    void formulateDiagnosis_data();
    void formulateDiagnosis();
    void formulateAll();
    void formulateAllSaveFails();
    void csvCellsNeverRun();
    void exportWrites_data();
    void exportWrites();
    void exportRefusals_data();
    void exportRefusals();
};

namespace {
using Run = ProgramRun;
// Starts the executable path that the build supplies, with args, and returns its status and
// captured streams as a ProgramRun. home defaults to an empty QString. Tests that pass a temporary
// home later check with listing that the run wrote nothing there.
Run run(const QStringList& args, const QString& home = QString())
{
    return runProgram(QStringLiteral(KORNALIA_EXE), args, home);
}

// Every file under `dir`, with its size and change time.
QStringList listing(const QString& dir)
{
    // Each entry holds the path, the size and the last-modified time with milliseconds, so a
    // rewrite that keeps the same size still changes the entry.
    QStringList out;
    // Lists files only, hidden and system ones included, recursing into subfolders. Folders
    // themselves are not listed.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        out << f.filePath() + u' ' + QString::number(f.size()) + u' ' + f.lastModified().toString(Qt::ISODateWithMs);
    }
    // Sorting makes two listings comparable with QCOMPARE whatever order the iterator visits files
    // in.
    out.sort();
    return out;
}

QStringList formulateArgs(const QString& db)
{
    // Selects the fixture's type-1 formula with code 10. Callers append --save, --format or other
    // options after it.
    return {QStringLiteral("--database"), db,
            QStringLiteral("formulate"),  QStringLiteral("--type"),
            QStringLiteral("1"),          QStringLiteral("--code"),
            QStringLiteral("10")};
}
} // namespace

void TestHeadless::infoPrintsState()
{
    TempDatabase t;
    // Sets a stored formulation type and client that differ from each other, so each printed line
    // can be told apart. Client 7 gets a row, so the clientes count should read 1.
    t.db().exec(QStringLiteral("update parametros set idBase = 3, idCliente = 7"));
    t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (7, 'Ana')"));
    const Run r = run({QStringLiteral("--database"), t.place(), QStringLiteral("info")});
    // Status 0 is info's success.
    QCOMPARE(r.status, 0);
    // The failure message prints the whole standard output, so a mismatch shows what was printed
    // instead.
    QVERIFY2(r.out.contains(QStringLiteral("Versión: 2.01.1")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("Tipo de formulación: 3")));
    QVERIFY(r.out.contains(QStringLiteral("Cliente: 7")));
    QVERIFY(r.out.contains(QStringLiteral("clientes: 1")));
    // This database is not filled with a fixture, so formula_producto is expected to be empty.
    QVERIFY(r.out.contains(QStringLiteral("formula_producto: 0")));
}

void TestHeadless::infoOnMissingFile()
{
    QTemporaryDir dir;
    // The path sits in a subfolder that does not exist.
    const QString path = dir.filePath(QStringLiteral("no/Kornalia.mdb"));
    const Run r = run({QStringLiteral("--database"), path, QStringLiteral("info")});
    // A database that cannot be opened ends with status 1, and standard error starts with the
    // error-number line.
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.startsWith(QStringLiteral("Error nro.: ")));
    // A missing database must not be created by info.
    QVERIFY(!QFileInfo::exists(path));
}

void TestHeadless::infoOnUnreadableFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("basura.mdb"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Writes 2048 copies of one letter: a file that exists but is not a database the program can
    // read.
    f.write(QByteArray(2048, 'z'));
    f.close();
    const Run r = run({QStringLiteral("--database"), path, QStringLiteral("info")});
    QCOMPARE(r.status, 1);
    // The error-number line is matched exactly, including its line feed.
    QVERIFY2(r.err.startsWith(QStringLiteral("Error nro.: 26\n")), qPrintable(r.err));
    // The unchanged size shows the program did not rewrite or extend the file it could not read.
    QCOMPARE(QFileInfo(path).size(), 2048);
}

void TestHeadless::infoOnDamagedFile_data()
{
    // damage is either the word bytes or one SQL statement. errStart is the expected start of
    // standard error.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("errStart");
    // Overwrites eight bytes in the middle of a freshly created database.
    QTest::newRow("8 bytes overwritten mid-file") << "bytes"
                                                  << "Error nro.: 11\n";
    // Any damage other than bytes is run as SQL while the database is being built. Dropping a
    // table makes the first query that needs it fail.
    QTest::newRow("a table missing") << "drop table formula_producto"
                                     << "Error nro.: 1\nno such table: formula_producto";
}

// The same check as the windowed start-up: a damaged page or a missing table is reported (exit 1)
// and the file is left as it was.
void TestHeadless::infoOnDamagedFile()
{
    QFETCH(QString, damage);
    QFETCH(QString, errStart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kornalia.mdb"));
    {
        // Creates and fills the file inside its own block, so the Database object is destroyed and
        // the file closed before the bytes are touched and before the program opens it.
        Database db(path, Database::OpenMode::CreateIfMissing, Database::defaultKey(), &StarterLibrary::fill);
        // SQL damage goes through the same connection that created the file.
        if (damage != QStringLiteral("bytes")) db.exec(damage);
    }
    if (damage == QStringLiteral("bytes")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Seeks to half the file's size, so the overwrite lands inside the file, away from its
        // start and its end.
        QVERIFY(f.seek(f.size() / 2));
        f.write("XXXXXXXX");
    }
    // Hashed after the damage and before the run, so the later comparison shows the program
    // changed nothing in the damaged file.
    const QByteArray hash = fileHash(path);
    const Run r = run({QStringLiteral("--database"), path, QStringLiteral("info")});
    QCOMPARE(r.status, 1);
    // Only the start is compared. For the missing-table row the second line must name the table.
    QVERIFY2(r.err.startsWith(errStart), qPrintable(r.err));
    // A failed check prints nothing on standard output.
    QVERIFY(r.out.isEmpty());
    // The hash matches only if every byte is as it was before the run.
    QCOMPARE(fileHash(path), hash);
}

void TestHeadless::help()
{
    // Top-level help needs no database, exits 0 and writes nothing to standard error.
    const Run r = run({QStringLiteral("--help")});
    QCOMPARE(r.status, 0);
    // Each word is checked on its own so that a failure names the missing one.
    QVERIFY(r.err.isEmpty());
    // Every command, option and exit status.
    for (const char* word : {"--database", "--help", "--version", "info", "formulate", "--type", "--code", "--quantity",
                             "--format", "--save", "--price-curve", "0 óptimo", "1 la base de datos", "2 rechazada", "3 sin solución",
                             "4 otro resultado", "5 línea de comandos no entendida"})
        QVERIFY2(r.out.contains(QString::fromUtf8(word)), word);
}

void TestHeadless::commandHelp_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("words");
    // Words the formulate help must hold: its options, --database (which is accepted before the
    // command) and its status lines.
    const QStringList formulate{"--type", "--code",     "--version", "--quantity",       "--format",
                                "--save", "--database", "0 óptimo",  "4 otro resultado", "5 línea"};
    // Passing the rows as QStringList keeps -h and --help as separate arguments.
    QTest::newRow("formulate --help") << QStringList{"formulate", "--help"} << formulate;
    // -h after other formulate options still prints help, so help is honoured wherever it falls
    // among the command's options.
    QTest::newRow("after options") << QStringList{"formulate", "--type", "1", "-h"} << formulate;
    // info has its own wording for status 0 (correcto rather than óptimo).
    QTest::newRow("info --help") << QStringList{"info", "--help"}
                                 << QStringList{"info", "--database", "0 correcto", "1 la base de datos", "5 línea"};
}

void TestHeadless::commandHelp()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, words);
    // A fresh home folder that the run must leave empty.
    QTemporaryDir home;
    const Run r = run(args, home.path());
    QCOMPARE(r.status, 0);
    // Each word failing names itself in the message.
    for (const QString& w : words) QVERIFY2(r.out.contains(w), qPrintable(w));
    // Printing help must not write any file into home.
    QVERIFY(listing(home.path()).isEmpty());
}

void TestHeadless::versionPrinted()
{
    // The program's version, without opening a window or a database.
    QTemporaryDir home;
    // An empty temporary home shows that printing the version writes nothing there.
    const Run r = run({QStringLiteral("--version")}, home.path());
    QCOMPARE(r.status, 0);
    // Compares the whole output: exactly one line with the program name and version, and nothing
    // more.
    QCOMPARE(r.out, QStringLiteral("Kornalia 2.01.1\n"));
    // The version is printed without touching home.
    QVERIFY(listing(home.path()).isEmpty());
}

void TestHeadless::badCommandLine_data()
{
    // DB is the test database, DIR a folder beside it; every line must be refused before anything
    // is opened, created or written.
    QTest::addColumn<QStringList>("args");
    // message is the expected start of standard error after the program-name prefix that
    // badCommandLine adds.
    QTest::addColumn<QString>("message");
    // A complete, valid formulate --save tail, so the only fault in the rows that use it is the
    // one placed before it.
    const QStringList save{"formulate", "--type", "1", "--code", "10", "--save"};
    // A joined --name=value with an unknown name is reported whole, value included. In the
    // separated form of the next row, only the name is reported.
    QTest::newRow("misspelled option joined")
        << QStringList{"--databse=DIR/c.mdb"} + save << "Opción desconocida: --databse=DIR/c.mdb";
    QTest::newRow("misspelled option") << QStringList{"--databse", "DIR/c.mdb"} + save
                                       << "Opción desconocida: --databse";
    // Empty and blank values are refused alike, whether joined with '=' or given as the next
    // argument.
    QTest::newRow("empty database joined")
        << QStringList{"--database="} + save << "El valor de --database no puede estar vacío";
    QTest::newRow("empty database") << QStringList{"--database", ""} + save
                                    << "El valor de --database no puede estar vacío";
    QTest::newRow("blank database") << QStringList{"--database", "  "} + save
                                    << "El valor de --database no puede estar vacío";
    // --database as the last argument has no value at all.
    QTest::newRow("database without value") << QStringList{"--database"} << "Falta el valor de --database";
    // A next token that starts with -- is not taken as the value, so --database --help is missing
    // its value rather than naming a file called --help.
    QTest::newRow("database before an option") << QStringList{"--database", "--help"} << "Falta el valor de --database";
    // Repeating a global option is refused even when the second value differs from the first.
    QTest::newRow("database twice") << QStringList{"--database", "DB", "--database", "DIR/c.mdb", "info"}
                                    << "La opción --database se indicó más de una vez";
    // An unknown option is found even when no command follows it.
    QTest::newRow("unknown option, no command")
        << QStringList{"--database", "DB", "--verbose"} << "Opción desconocida: --verbose";
    // A command name that is close to formulate but wrong is still refused by name.
    QTest::newRow("unknown command") << QStringList{"--database", "DB", "formular"} << "Comando desconocido: formular";
    // A toolkit option such as -platform is refused once a command is given.
    QTest::newRow("toolkit option with a command") << QStringList{"-platform", "offscreen", "--database", "DB", "info"}
                                                   << "-platform sólo vale para el programa con ventanas";
    // info takes no positional arguments.
    QTest::newRow("info extra argument") << QStringList{"--database", "DB", "info", "productos"}
                                         << "Argumento de más: productos";
    QTest::newRow("info unknown option") << QStringList{"--database", "DB", "info", "--all"}
                                         << "Opción desconocida: --all";
    // f is a complete single-formula line. The rows below append one faulty option to it.
    const QStringList f{"--database", "DB", "formulate", "--type", "1", "--code", "10"};
    QTest::newRow("formulate unknown option") << f + QStringList{"--sav"} << "Opción desconocida: --sav";
    QTest::newRow("formulate extra argument") << f + QStringList{"--save", "ya"} << "Argumento de más: ya";
    // Here --version is the formula version, an integer from 0 to 2147483647. The following rows
    // try letters, overflow, a minus sign, a leading blank and a decimal point, and each is
    // refused.
    QTest::newRow("version not a number")
        << f + QStringList{"--version", "abc"} << "--version debe ser un número entero entre 0 y 2147483647: abc";
    // Only the start of the message is checked for these rows.
    QTest::newRow("version too large") << f + QStringList{"--version", "99999999999999999999"}
                                       << "--version debe ser un número entero";
    QTest::newRow("version negative") << f + QStringList{"--version", "-1"} << "--version debe ser un número entero";
    QTest::newRow("version with blanks") << f + QStringList{"--version", " 1"} << "--version debe ser un número entero";
    QTest::newRow("version decimal") << f + QStringList{"--version", "1.0"} << "--version debe ser un número entero";
    // An empty joined value gets the empty-value message, not the not-a-number one.
    QTest::newRow("version empty") << f + QStringList{"--version="} << "El valor de --version no puede estar vacío";
    QTest::newRow("quantity without value") << f + QStringList{"--quantity"} << "Falta el valor de --quantity";
    // --save after --quantity is not taken as its value.
    QTest::newRow("quantity before an option")
        << f + QStringList{"--quantity", "--save"} << "Falta el valor de --quantity";
    // Trailing letters after digits make the whole value not a number.
    QTest::newRow("quantity not a number")
        << f + QStringList{"--quantity", "12abc"} << "--quantity debe ser un número: 12abc";
    // 1e400 parses as a number but overflows a double, so it is reported as out of range rather
    // than as not a number.
    QTest::newRow("quantity beyond any number")
        << f + QStringList{"--quantity", "1e400"} << "--quantity está fuera de rango: 1e400";
    // An exponent marker with no digits after it is not a number.
    QTest::newRow("quantity exponent without digits")
        << f + QStringList{"--quantity", "1e"} << "--quantity debe ser un número: 1e";
    // A decimal comma is accepted (strictValuesAccepted passes 50,5), but a value holding both a
    // point and a comma is refused.
    QTest::newRow("quantity two separators")
        << f + QStringList{"--quantity", "1.000,5"} << "--quantity debe ser un número";
    // --type accepts only 1, 2 or 3. An integer outside that set and a word share one message.
    QTest::newRow("type out of range") << QStringList{"--database", "DB", "formulate", "--type", "4", "--code", "10"}
                                       << "--type debe ser 1, 2 o 3: 4";
    QTest::newRow("type not a number") << QStringList{"--database", "DB", "formulate", "--type", "uno", "--code", "10"}
                                       << "--type debe ser 1, 2 o 3: uno";
    // A single formulate needs both --type and --code.
    QTest::newRow("type missing") << QStringList{"--database", "DB", "formulate", "--code", "10"} << "Falta --type";
    QTest::newRow("code missing") << QStringList{"--database", "DB", "formulate", "--type", "1"} << "Falta --code";
    // An empty --code is refused before any formula is looked up.
    QTest::newRow("code empty") << QStringList{"--database", "DB", "formulate", "--type", "1", "--code", ""}
                                << "El valor de --code no puede estar vacío";
    // Only text, csv and json are accepted formats.
    QTest::newRow("format unknown") << f + QStringList{"--format", "xml"} << "--format debe ser text, csv o json: xml";
    // --price-curve takes an ingredient number, not a name.
    QTest::newRow("price curve not a number") << f + QStringList{"--price-curve", "maiz"}
                                              << "--price-curve debe ser el número de un ingrediente: maiz";
    // This row has no --database. The clash between --all and --price-curve is still reported with
    // status 5, because it is found while the options are read.
    QTest::newRow("price curve with --all")
        << QStringList{"formulate", "--type", "1", "--all", "--price-curve", "1"} << "--all no se puede usar con --price-curve";
    // Flags such as --save and --all take no value, even when joined with '='.
    QTest::newRow("save with value") << f + QStringList{"--save=si"} << "--save no admite un valor";
    // --all formulates every formula of a type, so options that pick or size a single formula are
    // refused alongside it.
    const QStringList all{"--database", "DB", "formulate", "--type", "1", "--all"};
    QTest::newRow("all with a code") << all + QStringList{"--code", "10"} << "--all no se puede usar con --code";
    QTest::newRow("all with a version") << all + QStringList{"--version", "1"}
                                        << "--all no se puede usar con --version";
    QTest::newRow("all with a quantity") << all + QStringList{"--quantity", "100"}
                                         << "--all no se puede usar con --quantity";
    QTest::newRow("all with value") << f + QStringList{"--all=si"} << "--all no admite un valor";
    QTest::newRow("all twice") << all + QStringList{"--all"} << "La opción --all se indicó más de una vez";
    // An export needs --type, --code and --to. These rows check each missing piece and each bad
    // ending.
    const QStringList e{"--database", "DB", "export", "--type", "1", "--code", "10"};
    QTest::newRow("export without --to") << e << "Falta --to";
    QTest::newRow("export without --code")
        << QStringList{"--database", "DB", "export", "--type", "1", "--to", "DIR/a.csv"} << "Falta --code";
    QTest::newRow("export another ending") << e + QStringList{"--to", "DIR/a.txt"}
                                           << "--to debe terminar en .pdf, .docx, .xlsx o .csv: DIR/a.txt";
    // The ending is taken from the last path component, so .csv in a folder name does not count.
    QTest::newRow("export ending only in the folder") << e + QStringList{"--to", "DIR/a.csv/b"}
                                                      << "--to debe terminar en .pdf, .docx, .xlsx o .csv";
    // --costs is a flag: it takes no value and may be given once.
    QTest::newRow("export costs with value") << e + QStringList{"--to", "DIR/a.csv", "--costs=si"}
                                             << "--costs no admite un valor";
    QTest::newRow("export costs twice") << e + QStringList{"--to", "DIR/a.csv", "--costs", "--costs"}
                                        << "La opción --costs se indicó más de una vez";
    // --quantity belongs to formulate only. export reports it as unknown.
    QTest::newRow("export quantity") << e + QStringList{"--to", "DIR/a.csv", "--quantity", "10"}
                                     << "Opción desconocida: --quantity";
    // A repeated command option is refused just like a repeated global option.
    QTest::newRow("option twice") << f + QStringList{"--type", "2"} << "La opción --type se indicó más de una vez";
    // --help and --version end the line.
    QTest::newRow("version with an argument") << QStringList{"--version", "abc"} << "Argumento de más: abc";
    // Anything after --version or --help ends in status 5, whether it is a word or an option. The
    // same holds after a command's --help.
    QTest::newRow("version with an option") << QStringList{"--version", "--bogus"} << "Opción desconocida: --bogus";
    QTest::newRow("help with an argument") << QStringList{"--help", "bogus"} << "Argumento de más: bogus";
    QTest::newRow("info help with an argument")
        << QStringList{"--database", "DB", "info", "--help", "extra"} << "Argumento de más: extra";
    QTest::newRow("formulate help with an option")
        << f + QStringList{"--help", "--save"} << "Opción desconocida: --save";
}

void TestHeadless::badCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // A filled database plus a spare folder beside it. A row that wrongly created or changed a
    // file there would alter the listing.
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    QTemporaryDir home;
    const QString dir = t.dir() + QStringLiteral("/otra");
    QVERIFY(QDir().mkpath(dir));
    // Rewrites the tokens DIR and DB in every argument into the spare folder and the database
    // path.
    for (QString& a : args) a.replace(QStringLiteral("DIR"), dir).replace(QStringLiteral("DB"), t.place());
    // Expected messages only ever name DIR, so only that token is rewritten in them.
    message.replace(QStringLiteral("DIR"), dir);
    // The folder listing and the database bytes are taken before the run, and both must match
    // after it.
    const QStringList before = listing(t.dir());
    const QByteArray stored = t.contents();

    const Run r = run(args, home.path());
    // Status 5 comes with nothing on standard output.
    QCOMPARE(r.status, 5);
    QVERIFY(r.out.isEmpty());
    // The message follows the program-name prefix, and the usage text must appear somewhere in
    // standard error.
    QVERIFY2(r.err.startsWith(QStringLiteral("kornalia: ") + message), qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral("Uso: kornalia")));
    QCOMPARE(listing(t.dir()), before);
    // Comparing raw contents catches a write that keeps the file's size and time.
    QCOMPARE(t.contents(), stored);
    // The refusal must not write into home either.
    QVERIFY(listing(home.path()).isEmpty());
}

void TestHeadless::strictValuesAccepted()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    // Joined values, a "," separator and the formula version (not the program's) after the command.
    const Run r =
        run({QStringLiteral("--database=") + t.place(), QStringLiteral("formulate"), QStringLiteral("--type=1"),
             QStringLiteral("--code"), QStringLiteral("10"), QStringLiteral("--version"), QStringLiteral("0"),
             QStringLiteral("--quantity=50,5"), QStringLiteral("--format"), QStringLiteral("csv")});
    // Joined values, a comma decimal and a formula version of 0 are all accepted together.
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    // The CSV output carries the result line, so resultado,optimo shows the formula was solved.
    QVERIFY(r.out.contains(QStringLiteral("resultado,optimo")));
    // Version 1 ends with status 1 where version 0 succeeded. This shows the value after the
    // command selects a formula version rather than printing the program's version.
    QCOMPARE(run(formulateArgs(t.place()) + QStringList{QStringLiteral("--version"), QStringLiteral("1")}).status, 1);
}

void TestHeadless::databaseErrors_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("damage");
    // The expected start of standard error on the file database.
    QTest::addColumn<QString>("stderrStart");
    // An empty value means the same text is expected on the server.
    QTest::addColumn<QString>("serverStart"); // the same on the server; empty: as on the file
    // Held by another program for longer than the program waits.
    QTest::newRow("formulate, locked") << "formulate"
                                       << "lock"
                                       << "Error nro.: 5\n" << "";
    QTest::newRow("info, locked") << "info"
                                  << "lock"
                                  << "Error nro.: 5\n" << "";
    // A failure after the database opened: loading the formula, counting the tables.
    QTest::newRow("formulate, loading fails") << "formulate"
                                              << "drop table formula_propiedad"
                                              << "Error nro.: 1\nno such table: formula_propiedad"
                                              << "Error nro.: 1\nrelation \"formula_propiedad\" does not exist";
    // On the server the missing table is reported in the server's own words.
    QTest::newRow("info, counting fails") << "info"
                                          << "drop table clientes"
                                          << "Error nro.: 1\nno such table: clientes"
                                          << "Error nro.: 1\nrelation \"clientes\" does not exist";
    // refuse installs a FailingWrites rule on updates of formula_producto with the text rechazado.
    // --save then fails after solving, and the save message comes first in standard error.
    QTest::newRow("formulate, saving fails") << "formulate"
                                             << "refuse"
                                             << "No es posible grabar el Registro\nError nro.: 19\nrechazado" << "";
}

void TestHeadless::databaseErrors()
{
    QFETCH(QString, command);
    QFETCH(QString, damage);
    QFETCH(QString, stderrStart);
    QFETCH(QString, serverStart);
    // On a server, the server's text replaces the file text only in rows that give one.
    if (TempDatabase::onServer() && !serverStart.isEmpty()) stderrStart = serverStart;
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    // The lock lives in a unique_ptr so it is held until the function returns, covering the whole
    // run. Rows without a lock leave it null.
    std::unique_ptr<DatabaseLock> lock;
    if (damage == QStringLiteral("lock"))
        lock = std::make_unique<DatabaseLock>(t.place());
    else if (damage == QStringLiteral("refuse"))
        FailingWrites::make(t.db(), QStringLiteral("refuse"), QStringLiteral("formula_producto"), FailingWrites::Update,
                            QStringLiteral("rechazado"));
    else
        t.db().exec(damage);
    // info takes no options. formulate adds --save so that the refuse row reaches the write.
    const QStringList args = command == QStringLiteral("info")
                                 ? QStringList{QStringLiteral("--database"), t.place(), QStringLiteral("info")}
                                 : formulateArgs(t.place()) + QStringList{QStringLiteral("--save")};
    const Run r = run(args);
    // Every row here is a database failure with status 1.
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith(stderrStart), qPrintable(r.err));
}

void TestHeadless::controlCharactersEscaped()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    // Product 1's name gets escape and bell controls, a backslash and a line feed. The formula's
    // product name gets a carriage return and a character from the 0x80–0x9F control range.
    t.db().exec(QStringLiteral("update productos set nombre = ? where id_producto = 1"),
                {QStringLiteral("Ma\x1b[2J\x1b]0;x\x07íz\\1\nB")});
    t.db().exec(QStringLiteral("update formulas set producto = ?"), {QStringLiteral("Ini\rciador\x9b")});
    // Plain text output, which is where the names are printed.
    const Run r = run(formulateArgs(t.place()));
    QCOMPARE(r.status, 0);
    // Every character other than the line feed that separates output lines must lie outside
    // Unicode's control category, so no stored text reaches the terminal raw.
    for (QChar c : r.out)
        QVERIFY2(c == u'\n' || c.category() != QChar::Other_Control, qPrintable(QString::number(c.unicode())));
    // Each control appears as a backslash, x and two capital hex digits, a line feed as
    // backslash-n, and a stored backslash is doubled, so the escaped text reads back without
    // ambiguity.
    QVERIFY2(r.out.contains(QStringLiteral("Ma\\x1B[2J\\x1B]0;x\\x07íz\\\\1\\nB")), qPrintable(r.out));
    // The formula's product name is escaped the same way, with the carriage return shown as
    // backslash-r.
    QVERIFY(r.out.contains(QStringLiteral(": Ini\\rciador\\x9B\n")));
}

void TestHeadless::formulate_data()
{
    // Extra formulate arguments, appended after the type and code.
    QTest::addColumn<QStringList>("extra");
    // SQL run on the filled fixture before the program starts. It may hold several statements
    // joined by '; '.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("status");
    // An empty value means standard error must stay empty.
    QTest::addColumn<QString>("stderrStart");
    QTest::newRow("optimum") << QStringList{} << "" << 0 << "";
    // An unknown code is a database-class failure, status 1.
    QTest::newRow("unknown code") << QStringList{QStringLiteral("--code"), QStringLiteral("77")} << "" << 1
                                  << "No se encontró la fórmula 77";
    // The batch may not exceed 1000, so 1000.5 is refused with status 2.
    QTest::newRow("quantity refused") << QStringList{QStringLiteral("--quantity"), QStringLiteral("1000.5")} << "" << 2
                                      << "La cantidad a elaborar no puede ser mayor a 1000";
    // 1e300 is a valid double, so it passes the parser and reaches the same batch check. 1.5e2 is
    // 150 and solves.
    QTest::newRow("quantity with an exponent, too large")
        << QStringList{QStringLiteral("--quantity"), QStringLiteral("1e300")} << "" << 2
        << "La cantidad a elaborar no puede ser mayor a 1000";
    QTest::newRow("quantity with an exponent")
        << QStringList{QStringLiteral("--quantity"), QStringLiteral("1.5e2")} << "" << 0 << "";
    // Numbers no feed of the kind can have are refused naming the row; a balance may be negative.
    QTest::newRow("content stored as text")
        << QStringList{} << "update producto_propiedad set valor = 'abc' where id_producto = 2 and id_propiedad = 1"
        << 2 << "El contenido de <Proteína> del ingrediente <Harina de Soja> no es un valor posible: no es un número";
    // 1e5 is echoed back as 100000, outside the 0 to 300 % allowed for a content.
    QTest::newRow("protein 1e5 %") << QStringList{}
                                   << "update producto_propiedad set valor = 1e5 where id_producto = 1 and "
                                      "id_propiedad = 1"
                                   << 2
                                   << "El contenido de <Proteína> del ingrediente <Maíz> debe estar entre 0 y 300 %: "
                                      "100000";
    // A nutrient limit must lie between 0 and 100 %, a narrower range than for ingredient
    // contents.
    QTest::newRow("protein maximum 150 %")
        << QStringList{} << "update formula_propiedad set maximo = 150 where id_propiedad = 1" << 2
        << "El máximo de la propiedad <Proteína> debe estar entre 0 y 100 %: 150";
    // Negative ingredient minimums and prices are refused. The message names the ingredient and
    // echoes the value.
    QTest::newRow("ingredient minimum -5")
        << QStringList{} << "update formula_producto set minimo = -5 where id_producto = 3" << 2
        << "El mínimo del ingrediente <Burlanda> no puede ser negativo: -5";
    QTest::newRow("cost -0.5") << QStringList{} << "update formula_producto set costo = -0.5 where id_producto = 3" << 2
                               << "El precio del ingrediente <Burlanda> no puede ser negativo: -0.5";
    // Adds a third nutrient with negative values in two ingredients and limits from -20 to 300.
    // The run must still reach the optimum. The three statements are split on '; ' by formulate.
    QTest::newRow("negative electrolyte balance")
        << QStringList{}
        << "insert into propiedades values (3, 'Balance Electrolítico', 'mEq/kg'); "
           "insert into producto_propiedad values (1, 3, -40), (2, 3, 250), (3, 3, -15); "
           "insert into formula_propiedad values (1, 3, -20, 300, null)"
        << 0 << "";
    // A protein minimum of 60 is refused with status 2 and the nutrient named.
    QTest::newRow("unreachable minimum") << QStringList{}
                                         << "update formula_propiedad set minimo = 60 where id_propiedad = 1" << 2
                                         << "No es posible alcanzar el Mínimo para la propiedad Proteína";
    // A minimum of 2.9 with no maximum on nutrient 2 passes the checks but cannot be met, so the
    // status is 3.
    QTest::newRow("infeasible") << QStringList{}
                                << "update formula_propiedad set minimo = 2.9, maximo = null where id_propiedad = 2"
                                << 3 << "No es posible cumplir todas las restricciones";
}

void TestHeadless::formulate()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, setup);
    QFETCH(int, status);
    QFETCH(QString, stderrStart);
    // This row stores text in a numeric column, which the server refuses, so it is skipped there.
    if (QTest::currentDataTag() == QByteArrayLiteral("content stored as text"))
        SKIP_ON_SERVER("its number columns refuse text");
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    // Each statement in setup is run on its own.
    if (!setup.isEmpty())
        for (const QString& sql : setup.split(QStringLiteral("; "))) t.db().exec(sql);
    QStringList args{QStringLiteral("--database"), t.place(), QStringLiteral("formulate"), QStringLiteral("--type"),
                     QStringLiteral("1")};
    // Rows with their own --code replace the default 10 rather than adding a second --code, which
    // would be refused as repeated.
    if (!extra.contains(QStringLiteral("--code"))) args << QStringLiteral("--code") << QStringLiteral("10");
    args << extra;
    const Run r = run(args);
    QCOMPARE(r.status, status);
    if (stderrStart.isEmpty())
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    else
        QVERIFY2(r.err.startsWith(stderrStart), qPrintable(r.err));
    // Only an optimum prints the report, so its sections are checked just for status 0.
    if (status == 0) {
        QVERIFY(r.out.contains(QStringLiteral("Resultado: optimo")));
        QVERIFY(r.out.contains(QStringLiteral("Costo Total $ ")));
        QVERIFY(r.out.contains(QStringLiteral("Análisis de resultados")));
        // The analysis figures as the analysis grids show them: 2 decimals for the current value, 3 for the
        // change and the result, or "Sin límite" for a price that may rise without limit.
        const QString analysis = r.out.mid(r.out.indexOf(QStringLiteral("Análisis de resultados")));
        // Anchored at both ends, so a line with an extra column or a figure with another count of
        // decimals fails. Negative figures are allowed.
        const QRegularExpression line(QStringLiteral(
            "^  (IA|II|RN|RI) .+ -?\\d+\\.\\d{2} (-?\\d+\\.\\d{3} -?\\d+\\.\\d{3}|Sin límite Sin límite)$"));
        // mid(1) drops the section heading, which is the first non-empty line.
        const QStringList lines = analysis.split(u'\n', Qt::SkipEmptyParts).mid(1);
        QVERIFY(!lines.isEmpty());
        // A failing line is printed in the message.
        for (const QString& l : lines) QVERIFY2(line.match(l).hasMatch(), qPrintable(l));
    }
    // The stored amounts are untouched.
    QCOMPARE(
        t.db().scalar(QStringLiteral("select cantidad_humeda from formula_producto where id_producto = 1")).toDouble(),
        75.0);
}

void TestHeadless::formulateJson()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    // The JSON output is parsed whole. A parse failure gives an empty object, and the checks below
    // then fail on missing keys.
    const Run r = run({QStringLiteral("--database"), t.place(), QStringLiteral("formulate"), QStringLiteral("--type"),
                       QStringLiteral("1"), QStringLiteral("--code"), QStringLiteral("10"), QStringLiteral("--format"),
                       QStringLiteral("json")});
    QCOMPARE(r.status, 0);
    const QJsonObject root = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(root[QStringLiteral("resultado")].toString(), QStringLiteral("optimo"));
    const QJsonArray ingredients = root[QStringLiteral("ingredientes")].toArray();
    // All three fixture ingredients are listed, including one the optimum leaves at zero.
    QCOMPARE(ingredients.size(), 3);
    double shares = 0, cost = 0;
    for (const auto& v : ingredients) {
        shares += v.toObject()[QStringLiteral("porcentaje_humeda")].toDouble();
        cost += v.toObject()[QStringLiteral("costo_total")].toDouble();
    }
    QVERIFY(qAbs(shares - 1.0) < 1e-7); // the total row asks for at least 0.99999999
    // 79.9 % maize and 20.1 % soy at $0.20 and $0.45 for 100 units.
    const double soy = (15 - 7.92) / (43.2 - 7.92);
    QVERIFY(qAbs(cost - 100 * (0.2 * (1 - soy) + 0.45 * soy)) < 1e-3);
    // Totals are numbers: shares as fractions, costs in money units.
    const QJsonObject totals = root[QStringLiteral("totales")].toObject();
    // Totals must be JSON numbers, not formatted text.
    for (const char* key : {"cantidad_seca", "cantidad_humeda", "porcentaje_seca", "porcentaje_humeda", "costo_seca",
                            "costo_humeda", "materia_seca", "costo_total"})
        QVERIFY2(totals[QLatin1String(key)].isDouble(), key);
    QVERIFY(qAbs(totals[QStringLiteral("porcentaje_humeda")].toDouble() - 1.0) < 1e-7);
    // The total cost must equal the sum of the ingredients' costs to within 1e-9.
    QVERIFY(qAbs(totals[QStringLiteral("costo_total")].toDouble() - cost) < 1e-9);
    // cantidad_humeda is the stored batch of 100, since --quantity is not given.
    QVERIFY(qAbs(totals[QStringLiteral("cantidad_humeda")].toDouble() - 100) < 1e-6);
    // Every analysis figure is a number; an active ingredient says whether its price may rise without limit.
    for (const auto& v : root[QStringLiteral("analisis")].toArray()) {
        const QJsonObject a = v.toObject();
        for (const char* key : {"valor1", "valor2", "valor3"}) QVERIFY2(a[QLatin1String(key)].isDouble(), key);
        // Only IA rows are checked for sin_limite. Other kinds may lack it.
        if (a[QStringLiteral("tipo")].toString() == QStringLiteral("IA"))
            QVERIFY(a[QStringLiteral("sin_limite")].isBool());
    }
}

void TestHeadless::formulateJsonTypes_data()
{
    // Where the key is ("" the top level, or an array or object under it), and the JSON type of its
    // value: every figure is a number (or null where a limit may be missing).
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("type");
    // Each row here expands into one test row per key, tagged with its section and key, so a
    // failure names the exact field.
    const struct {
        const char* section;
        const char* type;
        std::initializer_list<const char*> keys;
    } table[] = {
        {"", "number", {"cantidad", "version"}},
        {"", "string", {"codigo", "producto", "resultado", "base_ingredientes", "base_nutrientes"}},
        {"totales",
         "number",
         {"cantidad_seca", "cantidad_humeda", "porcentaje_seca", "porcentaje_humeda", "costo_seca", "costo_humeda",
          "materia_seca", "costo_total"}},
        {"ingredientes",
         "number",
         {"id_producto", "materia_seca", "costo_humeda", "costo_seca", "cantidad_seca", "cantidad_humeda",
          "porcentaje_seca", "porcentaje_humeda", "costo_total"}},
        {"ingredientes", "number or null", {"minimo", "maximo"}},
        {"nutrientes", "number", {"id_propiedad", "valor"}},
        {"nutrientes", "number or null", {"minimo", "maximo"}},
        {"analisis", "number", {"valor1", "valor2", "valor3"}},
    };
    // Every key becomes its own data row carrying section, key and expected type.
    for (const auto& row : table)
        for (const char* key : row.keys)
            QTest::addRow("%s %s", row.section, key)
                << QString::fromLatin1(row.section) << QString::fromLatin1(key) << QString::fromLatin1(row.type);
}

void TestHeadless::formulateJsonTypes()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, type);
    // Static so that the program runs once for all rows of this test. It is filled only after a
    // successful run, so a failing first row leaves it empty and the next row runs the program
    // again.
    static QJsonObject root;
    if (root.isEmpty()) {
        TempDatabase t;
        WorkspaceFixture::fill(t.db());
        const Run r = run({QStringLiteral("--database"), t.place(), QStringLiteral("formulate"),
                           QStringLiteral("--type"), QStringLiteral("1"), QStringLiteral("--code"),
                           QStringLiteral("10"), QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(r.status, 0);
        root = QJsonDocument::fromJson(r.out.toUtf8()).object();
    }
    // holders collects the objects that should carry key: the root, the named object, or each
    // element of the named array.
    QList<QJsonObject> holders;
    if (section.isEmpty())
        holders << root;
    else if (root[section].isObject())
        holders << root[section].toObject();
    else
        for (const auto& v : root[section].toArray()) holders << v.toObject();
    // A section that is absent gives no holders, which fails here instead of passing with nothing
    // checked.
    QVERIFY2(!holders.isEmpty(), qPrintable(section));
    for (const QJsonObject& o : holders) {
        // The key must exist in every holder, not just in some of them.
        QVERIFY2(o.contains(key), qPrintable(key));
        const QJsonValue v = o[key];
        // The compact JSON of the holder is printed on failure to show the offending value.
        if (type == QStringLiteral("number"))
            QVERIFY2(v.isDouble(), qPrintable(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        else if (type == QStringLiteral("number or null"))
            QVERIFY2(v.isDouble() || v.isNull(), qPrintable(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        else
            QVERIFY2(v.isString(), qPrintable(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }
}

// The price curve of an ingredient: numbers, rising prices from 0 to three times today's, the share
// falling; an ingredient the formula does not hold is refused.
void TestHeadless::formulatePriceCurve()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    const QStringList args{QStringLiteral("--database"), t.place(), QStringLiteral("formulate"), QStringLiteral("--type"),
                           QStringLiteral("1"), QStringLiteral("--code"), QStringLiteral("10")};
    // The curve for ingredient 1, in JSON.
    const Run r = run(args + QStringList{QStringLiteral("--price-curve"), QStringLiteral("1"), QStringLiteral("--format"),
                                         QStringLiteral("json")});
    QCOMPARE(r.status, 0);
    const QJsonArray curve = QJsonDocument::fromJson(r.out.toUtf8()).object()[QStringLiteral("curva_precio")].toArray();
    // At least two points: the start and the end.
    QVERIFY(curve.size() >= 2);
    // The starting bounds lie below any price and above any share, so the first point passes both
    // order checks.
    double price = -1, share = 2;
    for (const auto& v : curve) {
        const QJsonObject p = v.toObject();
        for (const char* key : {"precio", "porcentaje", "costo_total"}) QVERIFY2(p[QLatin1String(key)].isDouble(), key);
        // Prices never fall from one point to the next.
        QVERIFY(p[QStringLiteral("precio")].toDouble() >= price);
        // Shares may stay level but not rise, with 1e-9 allowed for rounding.
        QVERIFY(p[QStringLiteral("porcentaje")].toDouble() <= share + 1e-9);
        price = p[QStringLiteral("precio")].toDouble();
        share = p[QStringLiteral("porcentaje")].toDouble();
    }
    // The curve starts at a price of exactly 0.
    QCOMPARE(curve.first().toObject()[QStringLiteral("precio")].toDouble(), 0.0);
    QVERIFY(qAbs(curve.last().toObject()[QStringLiteral("precio")].toDouble() - 0.6) < 1e-9); // 3 × $0.20
    // Text and CSV carry it too.
    QVERIFY(run(args + QStringList{QStringLiteral("--price-curve"), QStringLiteral("1")})
                .out.contains(QStringLiteral("Curva de precio de Maíz")));
    // In CSV, each point is a line starting with curva_precio, and the first is at price 0.
    QVERIFY(run(args + QStringList{QStringLiteral("--price-curve"), QStringLiteral("1"), QStringLiteral("--format"),
                                   QStringLiteral("csv")})
                .out.contains(QStringLiteral("\ncurva_precio,0,")));
    // Ingredient 99 is not in formula 10: status 2, with only that message on standard error.
    const Run missing = run(args + QStringList{QStringLiteral("--price-curve"), QStringLiteral("99")});
    QCOMPARE(missing.status, 2);
    QCOMPARE(missing.err.trimmed(), QStringLiteral("El ingrediente 99 no está en la fórmula"));
}

void TestHeadless::formulateJsonQuantity_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("resultado");
    QTest::addColumn<double>("cantidad");
    // Zero and amounts over 1000 are refused with status 2, yet JSON is still printed with
    // resultado set to rechazada.
    QTest::newRow("zero refused") << QStringLiteral("0") << 2 << QStringLiteral("rechazada") << 0.0;
    QTest::newRow("above the limit refused") << QStringLiteral("1000.5") << 2 << QStringLiteral("rechazada") << 1000.5;
    QTest::newRow("another batch") << QStringLiteral("250") << 0 << QStringLiteral("optimo") << 250.0;
    // Without --quantity, the stored batch of 100 is reported.
    QTest::newRow("stored batch") << QString() << 0 << QStringLiteral("optimo") << 100.0;
}

// "cantidad" is the batch asked for, also when the run refuses it.
void TestHeadless::formulateJsonQuantity()
{
    QFETCH(QString, quantity);
    QFETCH(int, status);
    QFETCH(QString, resultado);
    QFETCH(double, cantidad);
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    QStringList args{QStringLiteral("--database"), t.place(), QStringLiteral("formulate"), QStringLiteral("--type"),
                     QStringLiteral("1"), QStringLiteral("--code"), QStringLiteral("10"), QStringLiteral("--format"),
                     QStringLiteral("json")};
    // An empty quantity leaves the option out entirely.
    if (!quantity.isEmpty()) args << QStringLiteral("--quantity") << quantity;
    const Run r = run(args);
    QCOMPARE(r.status, status);
    const QJsonObject root = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(root[QStringLiteral("resultado")].toString(), resultado);
    // cantidad must be a JSON number in every case, refused ones included.
    QVERIFY(root[QStringLiteral("cantidad")].isDouble());
    // A refused amount is echoed as asked, so 1000.5 stays 1000.5 and 0 stays 0.
    QCOMPARE(root[QStringLiteral("cantidad")].toDouble(), cantidad);
}

// The composition: one entry per ingredient in the grid's order, the total row last, numbers as numbers.
void TestHeadless::formulateJsonComposition()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    // Burlanda has no energy in the catalogue.
    t.db().exec(QStringLiteral("delete from producto_propiedad where id_producto = 3 and id_propiedad = 2"));
    QStringList args = formulateArgs(t.place());
    args << QStringLiteral("--format") << QStringLiteral("json");
    // Energy for ingredient 3 has just been deleted, so its energy must show as null rather than
    // 0.
    const Run r = run(args);
    QCOMPARE(r.status, 0);
    const QJsonObject root = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonArray ingredients = root[QStringLiteral("ingredientes")].toArray();
    const QJsonArray nutrients = root[QStringLiteral("nutrientes")].toArray();
    const QJsonArray rows = root[QStringLiteral("composicion")].toArray();
    // One row per ingredient, plus the total row.
    QCOMPARE(rows.size(), ingredients.size() + 1);
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        const bool total = i == rows.size() - 1;
        if (total) {
            // The total row has a null id and name, so it can be told apart from the ingredients.
            QVERIFY(row[QStringLiteral("id_producto")].isNull());
            QVERIFY(row[QStringLiteral("nombre")].isNull());
        } else {
            // Rows follow the ingredients array's order, checked by matching id and name index by
            // index.
            const QJsonObject line = ingredients[i].toObject();
            QVERIFY(row[QStringLiteral("id_producto")].isDouble());
            QCOMPARE(row[QStringLiteral("id_producto")].toInteger(), line[QStringLiteral("id_producto")].toInteger());
            QCOMPARE(row[QStringLiteral("nombre")].toString(), line[QStringLiteral("nombre")].toString());
        }
        for (const char* key : {"cantidad_seca", "porcentaje_seca", "cantidad_humeda", "porcentaje_humeda"})
            QVERIFY2(row[QLatin1String(key)].isDouble(), key);
        const QJsonArray aportes = row[QStringLiteral("aportes")].toArray();
        // Each row has one contribution per nutrient, in the nutrients array's order.
        QCOMPARE(aportes.size(), nutrients.size());
        for (int c = 0; c < aportes.size(); ++c) {
            const QJsonObject a = aportes[c].toObject();
            const QJsonObject n = nutrients[c].toObject();
            QCOMPARE(a[QStringLiteral("id_propiedad")].toInteger(), n[QStringLiteral("id_propiedad")].toInteger());
            QCOMPARE(a[QStringLiteral("nombre")].toString(), n[QStringLiteral("nombre")].toString());
            // Only ingredient 3's energy may be null. Every other contribution, including the
            // total row's, is a number.
            const bool missing = !total && row[QStringLiteral("id_producto")].toInteger() == 3 &&
                                 a[QStringLiteral("id_propiedad")].toInteger() == 2;
            if (missing)
                QVERIFY(a[QStringLiteral("valor")].isNull());
            else
                QVERIFY(a[QStringLiteral("valor")].isDouble());
            // The total row is the level the mix reaches.
            if (total)
                QVERIFY(qAbs(a[QStringLiteral("valor")].toDouble() - n[QStringLiteral("valor")].toDouble()) < 1e-9);
        }
    }
    // The total wet share is 1 to within 1e-7.
    QVERIFY(qAbs(rows.last()[QStringLiteral("porcentaje_humeda")].toDouble() - 1.0) < 1e-7);
}

void TestHeadless::formulateCompositionTable_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("setup");
    // Each expected line is compared with whole output lines, not searched for as a substring.
    QTest::addColumn<QStringList>("expected"); // lines the output holds, each matched whole
    QTest::addColumn<QString>("absent");       // a text the output must not hold
    QTest::addColumn<int>("status");
    // The nutrient grid's order: by name.
    const QString header = QStringLiteral(
        "seccion,id,nombre,cantidad_seca,porcentaje_seca,cantidad_humeda,porcentaje_humeda,Energía,Proteína");
    // Burlanda's composition row is all zeros, since the optimum leaves it out.
    QTest::newRow("csv: a second table, the total row without id and name")
        << "csv" << "" << QStringList{header, "composicion,3,Burlanda,0,0,0,0,0,0"} << "" << 0;
    // Refused (nothing to formulate against), yet the output is printed without the table.
    QTest::newRow("csv: no nutrients, no table")
        << "csv" << "delete from formula_propiedad" << QStringList{} << "composicion" << 2;
    // Text rows use fixed widths with percent signs on the shares, and the whole line must match.
    QTest::newRow("text: the table as the window shows it")
        << "text" << ""
        << QStringList{"Composición de la fórmula (aportes en Base Húmeda)",
                       "  Burlanda                               0.00    0.00%         0.00    0.00%         0.00"
                       "         0.00"}
        << "" << 0;
    // With every nutrient limit deleted, the run is refused (status 2) and no composition heading
    // may appear.
    QTest::newRow("text: no nutrients, no table")
        << "text" << "delete from formula_propiedad" << QStringList{} << "Composición" << 2;
}

void TestHeadless::formulateCompositionTable()
{
    QFETCH(QString, format);
    QFETCH(QString, setup);
    QFETCH(QStringList, expected);
    QFETCH(QString, absent);
    QFETCH(int, status);
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    if (!setup.isEmpty()) t.db().exec(setup);
    QStringList args = formulateArgs(t.place());
    args << QStringLiteral("--format") << format;
    const Run r = run(args);
    QCOMPARE(r.status, status);
    // The output is split on line feeds so that expected lines are compared as whole lines.
    const QStringList lines = r.out.split(u'\n');
    for (const QString& line : expected) QVERIFY2(lines.contains(line), qPrintable(line + u'\n' + r.out));
    if (!absent.isEmpty()) QVERIFY2(!r.out.contains(absent), qPrintable(r.out));
    if (format == QStringLiteral("csv") && setup.isEmpty()) {
        // One row per ingredient, the total last; the result line still ends the output.
        const QStringList rows = lines.filter(QRegularExpression(QStringLiteral("^composicion,")));
        // Three ingredient rows plus the total row.
        QCOMPARE(rows.size(), 4);
        // The total row's empty id and name leave three commas after the section name.
        QVERIFY2(rows.last().startsWith(QStringLiteral("composicion,,,")), qPrintable(rows.last()));
        // resultado,optimo remains the last line after the composition table.
        QCOMPARE(r.out.trimmed().split(u'\n').last(), QStringLiteral("resultado,optimo"));
    }
    if (format == QStringLiteral("text") && setup.isEmpty())
        QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^  Total +\\d"))).size() == 1);
}

void TestHeadless::formulateSave()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    QStringList args{QStringLiteral("--database"), t.place(),
                     QStringLiteral("formulate"),  QStringLiteral("--type"),
                     QStringLiteral("1"),          QStringLiteral("--code"),
                     QStringLiteral("10"),         QStringLiteral("--save")};
    // An infeasible result is not stored.
    t.db().exec(QStringLiteral("update formula_propiedad set minimo = 2.9, maximo = null where id_propiedad = 2"));
    // With --save, status 3 leaves ingredient 1's stored 75 in place.
    QCOMPARE(run(args).status, 3);
    QCOMPARE(
        t.db().scalar(QStringLiteral("select cantidad_humeda from formula_producto where id_producto = 1")).toDouble(),
        75.0);
    // Dropping the minimum and capping nutrient 2 at 3.2 makes the formula solvable.
    t.db().exec(QStringLiteral("update formula_propiedad set minimo = null, maximo = 3.2 where id_propiedad = 2"));
    QCOMPARE(run(args).status, 0);
    // The same soy share as in formulateJson, about 0.2007, is now read back from the stored wet
    // share to within 1e-5.
    const double soy = (15 - 7.92) / (43.2 - 7.92);
    QVERIFY(qAbs(t.db()
                     .scalar(QStringLiteral("select porcentaje_humeda from formula_producto where id_producto = 2"))
                     .toDouble() -
                 soy) < 1e-5);
    // Saving updates the formula in place: there is still one formula row, at version 0.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from formulas")).toInt(), 1);
    QCOMPARE(t.db().scalar(QStringLiteral("select version from formulas")).toInt(), 0);
    // The stored protein value is at least 15, with 1e-9 allowed for rounding.
    QVERIFY(t.db().scalar(QStringLiteral("select valor from formula_propiedad where id_propiedad = 1")).toDouble() >=
            15 - 1e-9);
    // The change date reads back as today's date in ISO form.
    QCOMPARE(t.db().scalar(QStringLiteral("select fecha_modificacion from formulas")).toString(),
             QDate::currentDate().toString(Qt::ISODate));
}

void TestHeadless::formulateDiagnosis_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("status");
    // Whether a diagnosis is expected in both the JSON and the text output.
    QTest::addColumn<bool>("diagnosis");
    QTest::newRow("optimum") << "" << 0 << false;
    QTest::newRow("no feasible formula")
        << "update formula_propiedad set minimo = 2.9, maximo = null where id_propiedad = 2" << 3 << true;
    // A minimum of 3.3 above the nutrient's maximum is refused with status 2, yet it is still
    // diagnosed.
    QTest::newRow("minimum above maximum") << "update formula_propiedad set minimo = 3.3 where id_propiedad = 2" << 2
                                           << true;
    QTest::newRow("unreachable minimum") << "update formula_propiedad set minimo = 60 where id_propiedad = 1" << 2
                                         << true;
    // Minimums of 60 on two ingredients add up to 120, more than the batch of 100.
    QTest::newRow("minimums above the batch")
        << "update formula_producto set minimo = 60 where id_producto in (1, 3)" << 2 << true;
    // A refusal no limit move can cure has no diagnosis.
    QTest::newRow("nutrient without limits")
        << "update formula_propiedad set minimo = null, maximo = null where id_propiedad = 2" << 2 << false;
}

// The diagnosis in JSON and as a table; its limits, written into the formula, give an optimum.
void TestHeadless::formulateDiagnosis()
{
    QFETCH(QString, setup);
    QFETCH(int, status);
    QFETCH(bool, diagnosis);
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    if (!setup.isEmpty()) t.db().exec(setup);
    const Run r = run(formulateArgs(t.place()) + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(r.status, status);
    const QJsonObject root = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // The diagnostico key is present exactly when a diagnosis is expected.
    QCOMPARE(root.contains(QStringLiteral("diagnostico")), diagnosis);
    // The text run uses the same database, so its diagnosis heading must agree with the JSON.
    const Run text = run(formulateArgs(t.place()));
    QCOMPARE(text.out.contains(QStringLiteral("Diagnóstico de la Fórmula")), diagnosis);
    if (!diagnosis) return;
    const QJsonArray moves = root[QStringLiteral("diagnostico")].toArray();
    QVERIFY(!moves.isEmpty());
    // costo_relajado is the cost once the suggested limits are applied, checked at the end.
    QVERIFY(root[QStringLiteral("costo_relajado")].isDouble());
    // A diagnosis table row: kind, name, limit, then the current and suggested values with 2 or 3
    // decimals.
    const QRegularExpression row(
        QStringLiteral("^  (nutriente|ingrediente) +.+ (mínimo|máximo) +-?\\d+\\.\\d{2,3} +-?\\d+\\.\\d{2,3}$"));
    const QString table = text.out.mid(text.out.indexOf(QStringLiteral("Diagnóstico de la Fórmula")));
    const QStringList lines = table.split(u'\n', Qt::SkipEmptyParts);
    int rows = 0;
    // Counts only lines matching the row pattern, so headings and the cost line are left out.
    // There must be one row per JSON move.
    for (const QString& l : lines) rows += row.match(l).hasMatch() ? 1 : 0;
    QCOMPARE(rows, moves.size());
    QVERIFY(table.contains(QStringLiteral("Costo Total con los límites sugeridos: $ ")));

    for (const auto& v : moves) {
        const QJsonObject m = v.toObject();
        const QString tipo = m[QStringLiteral("tipo")].toString();
        const QString limite = m[QStringLiteral("limite")].toString();
        QVERIFY(tipo == QStringLiteral("nutriente") || tipo == QStringLiteral("ingrediente"));
        QVERIFY(limite == QStringLiteral("minimo") || limite == QStringLiteral("maximo"));
        QVERIFY(m[QStringLiteral("id")].isDouble());
        QVERIFY(!m[QStringLiteral("nombre")].toString().isEmpty());
        // actual is null when that limit is not set.
        QVERIFY(m[QStringLiteral("actual")].isDouble() || m[QStringLiteral("actual")].isNull());
        QVERIFY(m[QStringLiteral("sugerido")].isDouble());
        // Applied as the workspace's "Aplicar" does, then saved.
        const QString table = tipo == QStringLiteral("nutriente") ? QStringLiteral("formula_propiedad")
                                                                  : QStringLiteral("formula_producto");
        const QString key = tipo == QStringLiteral("nutriente") ? QStringLiteral("id_propiedad")
                                                                : QStringLiteral("id_producto");
        // limite is minimo or maximo, the same as the column names, so it is put into the
        // statement as the column. The values are bound.
        t.db().exec(QStringLiteral("update %1 set %2 = ? where %3 = ?").arg(table, limite, key),
                    {m[QStringLiteral("sugerido")].toDouble(), m[QStringLiteral("id")].toInteger()});
    }
    // Once every move is applied, the formula must solve, and its cost must match costo_relajado
    // to within 1e-6.
    const Run again = run(formulateArgs(t.place()) + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
    QVERIFY2(again.status == 0, qPrintable(again.err));
    const QJsonObject after = QJsonDocument::fromJson(again.out.toUtf8()).object();
    QVERIFY(qAbs(after[QStringLiteral("totales")].toObject()[QStringLiteral("costo_total")].toDouble() -
                 root[QStringLiteral("costo_relajado")].toDouble()) < 1e-6);
}

namespace {
// A formula of type 1 with the given ingredients (id, minimo, maximo) and nutrient limits.
void addFormula(Database& db, qint64 id, const QString& code, int version,
                const QList<std::tuple<qint64, QVariant, QVariant>>& ingredients,
                const QList<std::tuple<qint64, QVariant, QVariant>>& nutrients)
{
    // Batch 100, both bases 1, client 0. The code goes through fixedWidthCode, and the product
    // name is Prueba plus the code.
    db.exec(QStringLiteral("insert into formulas (id_formula, codigo, producto, cantidad, version, tipoBase, "
                           "tipoBaseNutrientes, idBase, idCliente) values (?, ?, ?, 100, ?, 1, 1, 1, 0)"),
            {id, fixedWidthCode(code), QStringLiteral("Prueba ") + code, version});
    // Each ingredient row copies materia_seca and costo from the catalogue product. A default
    // QVariant gives a null limit.
    for (const auto& [ingredient, minimo, maximo] : ingredients)
        db.exec(QStringLiteral("insert into formula_producto (id_formula, id_producto, minimo, maximo, materia_seca, "
                               "costo) select ?, id_producto, ?, ?, materia_seca, costo from productos "
                               "where id_producto = ?"),
                {id, minimo, maximo, ingredient});
    // Nutrient limits are written as given. A default QVariant leaves that side unset.
    for (const auto& [nutrient, minimo, maximo] : nutrients)
        db.exec(QStringLiteral(
                    "insert into formula_propiedad (id_formula, id_propiedad, minimo, maximo) values (?, ?, ?, ?)"),
                {id, nutrient, minimo, maximo});
}
} // namespace

// The starter library's formulas of type 1 reach their optimum; a formula without nutrient limits is
// refused and one whose limits conflict has no solution: one summary each, the highest status.
void TestHeadless::formulateAll()
{
    TempDatabase t;
    StarterLibrary::fill(t.db());
    Database& db = t.db();
    // Counted by distinct code, since the run below lists one entry per code.
    const int starters =
        db.scalar(QStringLiteral("select count(distinct codigo) from formulas where idBase = 1")).toInt();
    QVERIFY(starters > 0);
    // Products and the property are looked up by trimmed name, so the ids do not depend on how the
    // starter library numbers them.
    const qint64 maize = db.scalar(QStringLiteral("select id_producto from productos where idBase = 1 and "
                                                  "trim(nombre) = 'Maíz'"))
                             .toLongLong();
    const qint64 soy = db.scalar(QStringLiteral("select id_producto from productos where idBase = 1 and "
                                                "trim(nombre) = 'Harina de Soja 44'"))
                           .toLongLong();
    const qint64 protein =
        db.scalar(QStringLiteral("select id_propiedad from propiedades where trim(nombre) = 'Proteína Bruta'"))
            .toLongLong();
    QVERIFY(maize > 0 && soy > 0 && protein > 0);
    // New formulas take ids after the highest existing one.
    const qint64 next = db.scalar(QStringLiteral("select max(id_formula) from formulas")).toLongLong() + 1;
    // Without nutrient limits: refused before solving.
    addFormula(db, next, QStringLiteral("R1"), 0, {{maize, {}, {}}}, {});
    // Version 0 of "S1" can be met; its latest version, the one formulated, cannot: protein at least
    // 20 % with at least 90 % maize (soy alone would reach it, so the pre-check lets it through).
    addFormula(db, next + 1, QStringLiteral("S1"), 0, {{maize, {}, {}}, {soy, {}, {}}}, {{protein, 20.0, {}}});
    // Version 1 of S1 demands a maize minimum of 90. It is the latest version, so it is the one
    // --all formulates.
    addFormula(db, next + 2, QStringLiteral("S1"), 1, {{maize, 90.0, {}}, {soy, {}, {}}}, {{protein, 20.0, {}}});
    // Database bytes before the run, to show that a run without --save writes nothing.
    const QByteArray before = t.contents();

    const QStringList args{QStringLiteral("--database"), t.place(),
                           QStringLiteral("formulate"),  QStringLiteral("--type"),
                           QStringLiteral("1"),          QStringLiteral("--all"),
                           QStringLiteral("--format"),   QStringLiteral("json")};
    const Run r = run(args);
    // The entries' statuses are 0 for the optima, 2 for R1 and 3 for S1. --all exits with 3, the
    // highest.
    QVERIFY2(r.status == 3, qPrintable(r.err));
    const QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8()).object()[QStringLiteral("formulas")].toArray();
    // The starter formulas plus R1 and S1, with S1 counted once despite its two versions.
    QCOMPARE(list.size(), starters + 2);
    QMap<QString, QJsonObject> byCode;
    for (const auto& v : list) byCode[v.toObject()[QStringLiteral("codigo")].toString()] = v.toObject();
    QCOMPARE(byCode[QStringLiteral("R1")][QStringLiteral("estado")].toInt(), 2);
    QCOMPARE(byCode[QStringLiteral("R1")][QStringLiteral("resultado")].toString(), QStringLiteral("rechazada"));
    // A refused formula has no cost.
    QVERIFY(byCode[QStringLiteral("R1")][QStringLiteral("costo")].isNull());
    QCOMPARE(byCode[QStringLiteral("S1")][QStringLiteral("version")].toInt(), 1);
    QCOMPARE(byCode[QStringLiteral("S1")][QStringLiteral("estado")].toInt(), 3);
    // The formula without solution comes with its diagnosis: the maize minimum or the protein minimum.
    const QJsonArray moves = byCode[QStringLiteral("S1")][QStringLiteral("diagnostico")].toArray();
    QVERIFY(!moves.isEmpty());
    // Every suggested move changes a minimum. No maximum is involved.
    for (const auto& m : moves)
        QVERIFY(m.toObject()[QStringLiteral("limite")].toString() == QStringLiteral("minimo"));
    QVERIFY(byCode[QStringLiteral("S1")][QStringLiteral("costo_relajado")].isDouble());
    QVERIFY(!byCode[QStringLiteral("R1")].contains(QStringLiteral("diagnostico")));
    // Per-formula problems also go to standard error, prefixed by code and version.
    QVERIFY(r.err.contains(QStringLiteral("Fórmula R1 versión 0: Debe ingresar al menos una restricción para los "
                                          "Nutrientes")));
    int optima = 0;
    for (const auto& v : list) {
        const QJsonObject o = v.toObject();
        if (o[QStringLiteral("codigo")] == QStringLiteral("R1") || o[QStringLiteral("codigo")] == QStringLiteral("S1"))
            continue;
        QCOMPARE(o[QStringLiteral("resultado")].toString(), QStringLiteral("optimo"));
        QCOMPARE(o[QStringLiteral("estado")].toInt(), 0);
        QVERIFY(o[QStringLiteral("costo")].isDouble() && o[QStringLiteral("costo")].toDouble() > 0);
        // grabada is false without --save.
        QCOMPARE(o[QStringLiteral("grabada")].toBool(), false);
        // The starter formulas were never solved: nothing stored to compare with.
        QVERIFY(o[QStringLiteral("costo_guardado")].isNull() && o[QStringLiteral("diferencia")].isNull());
        ++optima;
    }
    // Every starter formula reached its optimum.
    QCOMPARE(optima, starters);
    // Nothing is written without --save.
    QCOMPARE(t.contents(), before);

    // --save stores every optimum; formulated again, each costs what was saved.
    QCOMPARE(run(args + QStringList{QStringLiteral("--save")}).status, 3);
    // Run again without --save: each optimum's diferencia between the new and the saved cost must
    // lie within a millionth of its cost.
    const Run again = run(args);
    const QJsonArray second =
        QJsonDocument::fromJson(again.out.toUtf8()).object()[QStringLiteral("formulas")].toArray();
    for (const auto& v : second) {
        const QJsonObject o = v.toObject();
        // Entries that are not optima have no saved cost, so diferencia is null.
        if (o[QStringLiteral("estado")].toInt() != 0) {
            QVERIFY(o[QStringLiteral("diferencia")].isNull());
            continue;
        }
        QVERIFY2(qAbs(o[QStringLiteral("diferencia")].toDouble()) < 1e-6 * o[QStringLiteral("costo")].toDouble(),
                 qPrintable(o[QStringLiteral("codigo")].toString()));
    }
    // The refused and the infeasible formula were not written.
    QVERIFY(db.scalar(QStringLiteral("select cantidad_humeda from formula_producto where id_formula = ?"), {next})
                .isNull());

    // The text summary: one line per formula and the count.
    const Run text = run({QStringLiteral("--database"), t.place(), QStringLiteral("formulate"), QStringLiteral("--type"),
                          QStringLiteral("1"), QStringLiteral("--all")});
    // Text mode exits with the same status.
    QCOMPARE(text.status, 3);
    QVERIFY(text.out.contains(QStringLiteral("Fórmulas: %1\n").arg(starters + 2)));
    // S1's line shows version 1 and the result word sin_solucion.
    QVERIFY(text.out.contains(QRegularExpression(QStringLiteral("\nS1 +1 sin_solucion "))));
}

// With --save each formula is saved in its own transaction: one that cannot be written is reported,
// left as it was, and the others are saved.
void TestHeadless::formulateAllSaveFails()
{
    TempDatabase t;
    StarterLibrary::fill(t.db());
    Database& db = t.db();
    const std::vector<QVariantList> formulas =
        db.rows(QStringLiteral("select id_formula, trim(codigo) from formulas where idBase = 1 order by codigo"));
    QVERIFY(formulas.size() >= 2);
    const qint64 failing = formulas.front()[0].toLongLong();
    const QString failingCode = formulas.front()[1].toString();
    // A FailingWrites rule refuses updates of this one formula's row in formulas, with the text
    // escritura rechazada.
    FailingWrites::make(db, QStringLiteral("no_save"), QStringLiteral("formulas"), FailingWrites::Update,
                        QStringLiteral("escritura rechazada"), QStringLiteral("old.id_formula = %1").arg(failing));
    // The sum of stored wet amounts for a formula, 0 when it has none or all are null.
    auto stored = [&](qint64 id) {
        return db
            .scalar(QStringLiteral("select coalesce(sum(cantidad_humeda), 0) from formula_producto where "
                                   "id_formula = ?"),
                    {id})
            .toDouble();
    };
    const double before = stored(failing);

    const Run r = run({QStringLiteral("--database"), t.place(), QStringLiteral("formulate"), QStringLiteral("--type"),
                       QStringLiteral("1"), QStringLiteral("--all"), QStringLiteral("--save"),
                       QStringLiteral("--format"), QStringLiteral("json")});
    // The save failure is status 1, which outranks the 0 of the others.
    QCOMPARE(r.status, 1);
    // The message is prefixed by the failing formula's code and version 0.
    QVERIFY2(r.err.contains(QStringLiteral("Fórmula %1 versión 0: No es posible grabar el Registro").arg(failingCode)),
             qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral("Error nro.: ")));
    const QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8()).object()[QStringLiteral("formulas")].toArray();
    // Every formula is still listed, the failing one included.
    QCOMPARE(list.size(), static_cast<qsizetype>(formulas.size()));
    for (const auto& v : list) {
        const QJsonObject o = v.toObject();
        const bool isFailing = o[QStringLiteral("codigo")].toString() == failingCode;
        // The failing formula reports estado 1 and grabada false. Every other formula reports 0
        // and true.
        QCOMPARE(o[QStringLiteral("estado")].toInt(), isFailing ? 1 : 0);
        QCOMPARE(o[QStringLiteral("grabada")].toBool(), !isFailing);
    }
    // The failing formula's amounts are as they were before the run, so none of its writes
    // remained.
    QCOMPARE(stored(failing), before);
    // Every other formula now has stored amounts, so the failure of one did not stop the rest.
    for (std::size_t k = 1; k < formulas.size(); ++k) QVERIFY(stored(formulas[k][0].toLongLong()) > 0);
}

// A name a spreadsheet would run as a formula is written as text, by `formulate` as by the exports.
void TestHeadless::csvCellsNeverRun()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    // Ingredient 1's name starts with '='. Ingredient 2's name ends in two control characters.
    t.db().exec(QStringLiteral("update productos set nombre = ? where id_producto = 1"),
                {QStringLiteral("=HYPERLINK(\"http://x\";\"y\")")});
    t.db().exec(QStringLiteral("update productos set nombre = ? where id_producto = 2"), {QStringLiteral("Soja\x01\x1b")});
    // Formulate's own CSV on standard output.
    const Run r = run(formulateArgs(t.place()) + QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(r.status, 0);
    // The cell is quoted with its quotes doubled, and an apostrophe placed before the '=' makes it
    // text.
    QVERIFY2(r.out.contains(QStringLiteral("ingrediente,1,\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\",")), qPrintable(r.out));
    // Each control character becomes a space, leaving Soja followed by two spaces.
    QVERIFY2(r.out.contains(QStringLiteral("ingrediente,2,Soja  ,")), qPrintable(r.out));

    const QString csv = t.dir() + QStringLiteral("/f.csv");
    // The export writes its own CSV file and must succeed.
    QCOMPARE(run({QStringLiteral("--database"), t.place(), QStringLiteral("export"), QStringLiteral("--type"),
                  QStringLiteral("1"), QStringLiteral("--code"), QStringLiteral("10"), QStringLiteral("--to"), csv})
                 .status,
             0);
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // In the exported file, the name appears in one quoted cell with a leading apostrophe and its
    // double quotes turned into single quotes.
    QVERIFY2(text.contains(QStringLiteral("\"'=HYPERLINK('http://x';'y')\"")), qPrintable(text));
    // The export also replaces the control characters with spaces.
    QVERIFY(text.contains(QStringLiteral("\"Soja  \"")));
}

namespace {
QStringList exportArgs(const QString& db, const QString& to)
{
    // Exports the fixture's formula 10 of type 1 to the given path.
    return {QStringLiteral("--database"), db, QStringLiteral("export"), QStringLiteral("--type"), QStringLiteral("1"),
            QStringLiteral("--code"), QStringLiteral("10"), QStringLiteral("--to"), to};
}

// The texts of a written file: the CSV as it is, the workbook's shared strings.
QString writtenTexts(const QString& path)
{
    // CSV is read directly. The ending test ignores case, so formula.CSV is read too.
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        QFile f(path);
        // An unreadable file gives an empty string, which fails the caller's content checks.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QProcess reader;
    // A PDF goes through pdftotext, writing to standard output through its '-' argument. DOCX and
    // XLSX are zip archives whose text part unzip -p prints.
    if (path.endsWith(QStringLiteral(".pdf")))
        reader.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    else
        reader.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path,
                                               path.endsWith(QStringLiteral(".docx")) ? QStringLiteral("word/document.xml")
                                                                                     : QStringLiteral("xl/sharedStrings.xml")});
    // Waits for the reader to exit before collecting its output.
    reader.waitForFinished();
    return QString::fromUtf8(reader.readAllStandardOutput());
}
} // namespace

void TestHeadless::exportWrites_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("costs");
    QTest::addColumn<bool>("formulate");
    // Five file names, two of them CSV differing only in case, times costs on or off, times
    // formulate on or off: 20 rows.
    for (const char* file : {"formula.csv", "formula.CSV", "formula.xlsx", "formula.docx", "formula.pdf"})
        for (bool costs : {false, true})
            for (bool formulate : {false, true})
                QTest::addRow("%s%s%s", file, costs ? " costs" : "", formulate ? " formulated" : "")
                    << QString::fromLatin1(file) << costs << formulate;
}

// As the workspace shows the formula after opening it, or after formulating it; never the ingredient
// the mix leaves out; costs only when asked for.
void TestHeadless::exportWrites()
{
    QFETCH(QString, file);
    QFETCH(bool, costs);
    QFETCH(bool, formulate);
    // PDF rows need pdftotext to read the text back, so they are skipped without it.
    if (file.endsWith(QStringLiteral(".pdf")) && QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    const QString to = t.dir() + u'/' + file;
    QStringList args = exportArgs(t.place(), to);
    if (costs) args << QStringLiteral("--costs");
    if (formulate) args << QStringLiteral("--formulate");
    // Database bytes before the export. Even with --formulate, the database must not change.
    const QByteArray stored = t.contents();
    const Run r = run(args);
    QCOMPARE(r.status, 0);
    // A successful export prints nothing at all.
    QVERIFY2(r.out.isEmpty() && r.err.isEmpty(), qPrintable(r.out + r.err));
    QCOMPARE(t.contents(), stored);
    const QString texts = writtenTexts(to);
    // Both ingredients the mix holds and both nutrients must appear in the written texts.
    QVERIFY2(texts.contains(QStringLiteral("Maíz")) && texts.contains(QStringLiteral("Harina de Soja")), qPrintable(texts));
    QVERIFY2(texts.contains(QStringLiteral("Proteína")) && texts.contains(QStringLiteral("Energía")), qPrintable(texts));
    // Burlanda must not appear, whether or not the formula is formulated first.
    QCOMPARE(texts.contains(QStringLiteral("Burlanda")), false);
    // The word Costo appears exactly when --costs is given.
    QCOMPARE(texts.contains(QStringLiteral("Costo")), costs);
}

void TestHeadless::exportRefusals_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Version 4 of formula 10 does not exist: status 1, with a message naming the formula, version
    // and type.
    QTest::newRow("unknown formula") << QStringList{QStringLiteral("--version"), QStringLiteral("4")} << "" << "a.csv"
                                     << 1 << "No se encontró la fórmula 10 versión 4 del tipo 1";
    // An empty message matches any standard error, so this row rests on status 2 and the unchanged
    // folder.
    QTest::newRow("minimum out of reach") << QStringList{QStringLiteral("--formulate")}
                                          << "update formula_propiedad set minimo = 60 where id_propiedad = 1"
                                          << "a.xlsx" << 2 << "";
    // A maximum of 0.5 on nutrient 2 leaves no solution: status 3, and no workbook is written.
    QTest::newRow("no solution") << QStringList{QStringLiteral("--formulate")}
                                 << "update formula_propiedad set maximo = 0.5 where id_propiedad = 2" << "a.xlsx" << 3
                                 << "No es posible cumplir todas las restricciones";
    // Setting every ingredient minimum to 80 exceeds the batch. The refusal carries its diagnosis
    // on standard error.
    QTest::newRow("minimums above the batch") << QStringList{QStringLiteral("--formulate")}
                                              << "update formula_producto set minimo = 80" << "a.csv" << 2
                                              << "Diagnóstico de la Fórmula";
    // The target's folders do not exist, so the export fails with status 1, for CSV and for a
    // workbook alike.
    QTest::newRow("folder missing") << QStringList{} << "" << "no/existe/a.csv" << 1 << "No es posible grabar el archivo";
    QTest::newRow("folder missing, workbook")
        << QStringList{} << "" << "no/existe/a.xlsx" << 1 << "No es posible grabar el archivo";
}

// Nothing is written without a formula to hand over, or where it cannot be written.
void TestHeadless::exportRefusals()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, setup);
    QFETCH(QString, to);
    QFETCH(int, status);
    QFETCH(QString, message);
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    if (!setup.isEmpty()) t.db().exec(setup);
    // Listing before the run. It must be the same afterwards, so no file, complete or partial, was
    // left in the temporary folder.
    const QStringList before = listing(t.dir());
    // to is relative and is placed under the temporary folder.
    const Run r = run(exportArgs(t.place(), t.dir() + u'/' + to) + extra);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(listing(t.dir()), before);
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHeadless)
#include "test_headless.moc"
