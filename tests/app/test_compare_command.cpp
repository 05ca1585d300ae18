/*
 * Runs the compare command of the built program as a child process against one temporary database,
 * and checks its exit status, standard output, standard error and the file it writes. The
 * comparison fixture fills that database once. Each test builds an argument list, replaces the
 * placeholders DB and OUT with the database's place and a path in m_dir, runs it through run, and
 * reads any result back: CSV through csvLines, workbooks through XlsxReader. Tests that must leave
 * the data alone take m_db.contents() before the run and compare it after. initTestCase must
 * succeed first, since every other test relies on the fixture's formulas.
 */
#include "../register/comparison_fixture.h"
#include "support/program_run.h"
#include "support/temp_database.h"
#include "support/xlsx_reader.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>

// `kornalia compare`: the register's comparison without windows.
class TestCompareCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void help_data();
    void help();
    void badCommandLine_data();
    void badCommandLine();
    void formulasAndVersions_data();
    void formulasAndVersions();
    void workbook();
    void notFound_data();
    void notFound();
    void unwritableTarget();
    void missingDatabase();

private:
    // Shared by every test and filled once in initTestCase; place() is what the DB placeholder
    // becomes, and contents() is the byte snapshot used to prove a run changed nothing.
    TempDatabase m_db;
    // Folder for the files the command writes. badCommandLine requires it to hold no files at all,
    // so each test that writes here removes its file afterwards.
    QTemporaryDir m_dir;
};

namespace {
using Run = ProgramRun;

// KORNALIA_EXE is the built program's path, compiled in; the returned ProgramRun carries the exit
// status and both output streams as text.
Run run(const QStringList& args)
{
    return runProgram(QStringLiteral(KORNALIA_EXE), args);
}

// Returns the file's lines only when it begins with the three-byte mark and ends with CRLF; any
// other file gives an empty list, so the caller's size check fails instead of comparing wrong
// lines.
QStringList csvLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF") || !bytes.endsWith("\r\n")) return {};
    // Dropping the mark and the final CRLF before splitting avoids an empty last element: mark +
    // "a\r\nb\r\n" becomes "a\r\nb", which splits into {"a", "b"}.
    return QString::fromUtf8(bytes.mid(3).chopped(2)).split(QStringLiteral("\r\n"));
}
} // namespace

// A failed temporary database stops the whole run here, before any test runs the program against
// it.
void TestCompareCommand::initTestCase()
{
    QVERIFY(m_db.ok());
    ComparisonFixture::fill(m_db.db());
}

void TestCompareCommand::help_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("compare --help") << QStringList{"compare", "--help"};
    // Help asked for after the global option and one of the command's own options still prints
    // help and nothing else; help() replaces DB with the real place.
    QTest::newRow("after options") << QStringList{"--database", "DB", "compare", "--type", "1", "-h"};
}

// Help must exit 0 and print nothing on standard error. Its text must name the command, each
// option, both accepted endings and the exit codes 0, 1 and 5.
void TestCompareCommand::help()
{
    QFETCH(QStringList, args);
    for (QString& a : args) a.replace(QStringLiteral("DB"), m_db.place());
    const Run r = run(args);
    QCOMPARE(r.status, 0);
    QVERIFY(r.err.isEmpty());
    for (const char* word : {"compare", "--type", "--formula", "--version", "--to", ".xlsx", ".csv", "0 grabado",
                             "1 la base de datos", "5 línea de comandos no entendida"})
        QVERIFY2(r.out.contains(QString::fromUtf8(word)), word);
}

void TestCompareCommand::badCommandLine_data()
{
    // OUT is the file asked for: never written when the line is refused.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // Every row starts from a line that is valid up to the command name, so each refusal comes
    // from what follows it.
    const QStringList base{"--database", "DB", "compare"};
    const QStringList to{"--to", "OUT.xlsx"};
    QTest::newRow("type missing") << base + QStringList{"--formula", "10"} + to << "Falta --type";
    QTest::newRow("formula missing") << base + QStringList{"--type", "1"} + to << "Falta --formula";
    QTest::newRow("to missing") << base + QStringList{"--type", "1", "--formula", "10"} << "Falta --to";
    QTest::newRow("another ending") << base + QStringList{"--type", "1", "--formula", "10", "--to", "OUT.pdf"}
                                    << "--to debe terminar en .xlsx o .csv: OUT.pdf";
    QTest::newRow("no ending") << base + QStringList{"--type", "1", "--formula", "10", "--to", "OUT"}
                               << "--to debe terminar en .xlsx o .csv: OUT";
    // A --version is tied to the --formula before it, so one given first has nothing to belong to.
    QTest::newRow("version before any formula")
        << base + QStringList{"--type", "1", "--version", "1", "--formula", "10"} + to
        << "--version debe ir después del --formula al que corresponde";
    QTest::newRow("two versions for one formula")
        << base + QStringList{"--type", "1", "--formula", "20", "--version", "1", "--version", "2"} + to
        << "La fórmula 20 tiene más de un --version";
    QTest::newRow("version not a number") << base + QStringList{"--type", "1", "--formula", "20", "--version", "uno"} + to
                                          << "--version debe ser un número entero entre 0 y 2147483647: uno";
    // The expected text is only a prefix, because the test checks that standard error starts with
    // it.
    QTest::newRow("version negative") << base + QStringList{"--type", "1", "--formula", "20", "--version", "-1"} + to
                                      << "--version debe ser un número entero";
    QTest::newRow("type out of range") << base + QStringList{"--type", "4", "--formula", "10"} + to
                                       << "--type debe ser 1, 2 o 3: 4";
    QTest::newRow("type twice") << base + QStringList{"--type", "1", "--type", "2", "--formula", "10"} + to
                                << "La opción --type se indicó más de una vez";
    QTest::newRow("to twice") << base + QStringList{"--type", "1", "--formula", "10"} + to + to
                              << "La opción --to se indicó más de una vez";
    QTest::newRow("formula empty") << base + QStringList{"--type", "1", "--formula="} + to
                                   << "El valor de --formula no puede estar vacío";
    // A value that looks like an option is not taken as the value, so --formula is reported as
    // lacking one.
    QTest::newRow("formula without value") << base + QStringList{"--type", "1", "--formula", "--to", "OUT.xlsx"}
                                           << "Falta el valor de --formula";
    QTest::newRow("to without value") << base + QStringList{"--type", "1", "--formula", "10", "--to"}
                                      << "Falta el valor de --to";
    // --code belongs to another command, and here it is an unknown option.
    QTest::newRow("formulate's option") << base + QStringList{"--type", "1", "--code", "10"} + to
                                        << "Opción desconocida: --code";
    QTest::newRow("extra argument") << base + QStringList{"--type", "1", "--formula", "10", "20"} + to
                                    << "Argumento de más: 20";
    // Help with a stray argument is refused like any other line, rather than printing help.
    QTest::newRow("help with an argument") << base + QStringList{"--help", "más"} << "Argumento de más: más";
}

// OUT becomes a path with no ending, so "OUT.pdf" turns into that path plus ".pdf". The message
// gets the same replacement, so a refusal that quotes the path still matches.
void TestCompareCommand::badCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString out = m_dir.filePath(QStringLiteral("rechazada"));
    for (QString& a : args) a.replace(QStringLiteral("DB"), m_db.place()).replace(QStringLiteral("OUT"), out);
    message.replace(QStringLiteral("OUT"), out);
    const QByteArray stored = m_db.contents();
    const Run r = run(args);
    // Status 5 is the code the help text gives for a command line not understood.
    QCOMPARE(r.status, 5);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.startsWith(QStringLiteral("kornalia: ") + message), qPrintable(r.err));
    // The usage text follows the message, and it names the command.
    QVERIFY(r.err.contains(QStringLiteral("compare")));
    // Not only the asked-for file: no file of any name may appear in the folder.
    QVERIFY(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
    QCOMPARE(m_db.contents(), stored);
}

// The first CSV row holds a leading blank and then three cells per formula (code, version, blank).
// The second row holds the formula names in the same places, so two formulas give 1 + 3 × 2 = 7
// fields.
void TestCompareCommand::formulasAndVersions_data()
{
    // Each --version belongs to the --formula before it; without one, the latest version.
    QTest::addColumn<QStringList>("formulas");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("latest") << QStringList{"--formula", "20"} << R"("","20","Versión 2","")"
                            << R"("Fórmula","Terminador v2","","")";
    // Versions 1 and 2 of formula 20 have different names, so the name row shows which version was
    // chosen.
    QTest::newRow("a version") << QStringList{"--formula", "20", "--version", "1"} << R"("","20","Versión 1","")"
                               << R"("Fórmula","Terminador 'Premium'","","")";
    QTest::newRow("version of the second")
        << QStringList{"--formula", "10", "--formula", "20", "--version", "1"}
        << R"("","10","Versión 0","","20","Versión 1","")" << R"("Fórmula","Iniciador","","","Terminador 'Premium'","","")";
    // The same code twice, first pinned to version 1 and then in --formula= form with no version,
    // puts version 1 beside the latest one.
    QTest::newRow("two versions of one code")
        << QStringList{"--formula", "20", "--version", "1", "--formula=20"}
        << R"("","20","Versión 1","","20","Versión 2","")"
        << R"("Fórmula","Terminador 'Premium'","","","Terminador v2","","")";
    // The value is given with blanks around it, still finds formula 10, and the header shows the
    // code without them.
    QTest::newRow("code as stored, blanks around")
        << QStringList{"--formula", " 10 "} << R"("","10","Versión 0","")" << R"("Fórmula","Iniciador","","")";
}

void TestCompareCommand::formulasAndVersions()
{
    QFETCH(QStringList, formulas);
    QFETCH(QString, first);
    QFETCH(QString, second);
    // The ending is written in capitals, so the check on .csv ignores case; csvLines then confirms
    // that CSV was written.
    const QString out = m_dir.filePath(QStringLiteral("versiones.CSV"));
    const QByteArray stored = m_db.contents();
    const Run r = run(QStringList{"--database", m_db.place(), "compare", "--type", "1"} + formulas +
                      QStringList{"--to", out});
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.isEmpty());
    const QStringList lines = csvLines(out);
    // More than the two header rows: the comparison has data rows below them.
    QVERIFY(lines.size() > 2);
    QCOMPARE(lines[0], first);
    QCOMPARE(lines[1], second);
    // Comparing only reads.
    QCOMPARE(m_db.contents(), stored);
    // Removed so that m_dir stays empty.
    QFile::remove(out);
}

void TestCompareCommand::workbook()
{
    // The same sheet the register writes; a formula never formulated is compared with zero totals, noted
    // in the sheet and told on standard error.
    const QString out = m_dir.filePath(QStringLiteral("comparación.xlsx"));
    // Formula 30 has never been formulated; the run must still succeed and include it.
    const Run r = run({"--database", m_db.place(), "compare", "--type", "1", "--formula", "10", "--formula", "30",
                       "--to", out});
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.isEmpty());
    // Exactly one line on standard error, while the status stays 0.
    QCOMPARE(r.err, QStringLiteral("La fórmula 30 versión 1 no está formulada: se compara con totales en cero\n"));
    const auto x = XlsxReader::read(out);
    QVERIFY(x);
    // The column at index 1 is hidden in the written sheet.
    QVERIFY(x->columns.value(1).hidden);
    QCOMPARE(x->text("C2"), QStringLiteral("Fórmula"));
    QCOMPARE(x->text("D1"), QStringLiteral("10"));
    // D1 and G1 are three columns apart, matching three columns per formula.
    QCOMPARE(x->text("G1"), QStringLiteral("30"));
    QCOMPARE(*x->number("D9"), 26.25);
    QCOMPARE(x->look("D9").numFmt, QStringLiteral("0.00"));
    QCOMPARE(x->look("C11").fill, QStringLiteral("FF99CCFF"));
    QCOMPARE(x->text("C19"), QStringLiteral("Sin formular"));
    QCOMPARE(x->text("G19"), QStringLiteral("Sin formular"));
    // Written again over the first: replaced whole.
    const Run again = run({"--database", m_db.place(), "compare", "--type", "1", "--formula", "20", "--to", out});
    QCOMPARE(again.status, 0);
    QVERIFY(again.err.isEmpty());
    QCOMPARE(XlsxReader::read(out)->text("D1"), QStringLiteral("20"));
    QCOMPARE(XlsxReader::read(out)->text("G1"), QString());
    QFile::remove(out);
}

void TestCompareCommand::notFound_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // Formula 10 exists, but the run still fails because of 99.
    QTest::newRow("no such code") << QStringList{"--type", "1", "--formula", "10", "--formula", "99"}
                                  << "No se encontró la fórmula 99 del tipo 1\n";
    QTest::newRow("no such version") << QStringList{"--type", "1", "--formula", "20", "--version", "7"}
                                     << "No se encontró la fórmula 20 versión 7 del tipo 1\n";
    // Codes are looked up within the given type, so code 10 of type 2 is not found.
    QTest::newRow("another type") << QStringList{"--type", "2", "--formula", "10"}
                                  << "No se encontró la fórmula 10 del tipo 2\n";
    // Each missing code is reported, in the order given; the found one between them is not
    // mentioned.
    QTest::newRow("every one missing is told")
        << QStringList{"--type", "1", "--formula", "98", "--formula", "10", "--formula", "99"}
        << "No se encontró la fórmula 98 del tipo 1\nNo se encontró la fórmula 99 del tipo 1\n";
}

void TestCompareCommand::notFound()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString out = m_dir.filePath(QStringLiteral("falta.xlsx"));
    // No output file may appear, even when some of the asked formulas exist.
    const Run r = run(QStringList{"--database", m_db.place(), "compare"} + args + QStringList{"--to", out});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, message);
    QVERIFY(!QFileInfo::exists(out));
}

void TestCompareCommand::unwritableTarget()
{
    // The target's folders do not exist; the command reports that it cannot write and exits 1.
    const QString out = m_dir.filePath(QStringLiteral("no/existe/c.csv"));
    const Run r = run({"--database", m_db.place(), "compare", "--type", "1", "--formula", "10", "--to", out});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("No es posible grabar el archivo")), qPrintable(r.err));
}

void TestCompareCommand::missingDatabase()
{
    // A missing file is not created: comparing only reads.
    const QString db = m_dir.filePath(QStringLiteral("otra.mdb"));
    const QString out = m_dir.filePath(QStringLiteral("c.xlsx"));
    const Run r = run({"--database", db, "compare", "--type", "1", "--formula", "10", "--to", out});
    QCOMPARE(r.status, 1);
    // Only the prefix is checked, since the error number and text come from the database layer.
    QVERIFY(r.err.startsWith(QStringLiteral("Error nro.: ")));
    // Neither the database nor the output file may appear.
    QVERIFY(!QFileInfo::exists(db));
    QVERIFY(!QFileInfo::exists(out));
}

// Runs the tests without a GUI application object, as the program is started as a separate
// process.
QTEST_GUILESS_MAIN(TestCompareCommand)
#include "test_compare_command.moc"
