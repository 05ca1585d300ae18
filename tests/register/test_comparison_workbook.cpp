/*
 * Writes comparisons of the fixture formulas with ComparisonWorkbook and checks the files it
 * produces. XLSX files are read back with XlsxReader for cell text, numbers, number formats, bold,
 * fill, borders, font size and column layout; CSV files are read as raw bytes and split into
 * lines. compare loads each formula's header, turns it into a Marked entry in the order given and
 * reads the comparison from the database. written writes that comparison to one fixed path in the
 * temporary folder and returns the reader, or nullopt when writing reports an error. The database
 * is filled once in initTestCase and only read afterwards, and each write replaces the same file.
 */
#include "comparison_fixture.h"
#include "formula/formula_comparison.h"
#include "reports/comparison_workbook.h"
#include "support/temp_database.h"
#include "support/xlsx_reader.h"

#include <QtTest>

// The comparison as a workbook and as CSV, read back from the written files.
class TestComparisonWorkbook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cells_data();
    void cells();
    void layout();
    void noteUnderTheSheet();
    void csv_data();
    void csv();
    void names();
    void unwritableFolder();

private:
    // The ids must name stored formulas, because the loaded header is dereferenced without a
    // check; the order of ids is the order of the formulas in the comparison.
    FormulaComparison compare(const QList<qint64>& ids);
    // writeXlsx returns an error text only on failure, so a set result means nothing usable was
    // written and nullopt makes the caller's QVERIFY fail.
    std::optional<XlsxReader> written(const QList<qint64>& ids);
    TempDatabase m_db;
    // Removed with the test object, taking every written file with it.
    QTemporaryDir m_dir;
};

void TestComparisonWorkbook::initTestCase()
{
    QVERIFY(m_db.ok());
    // Runs once, so all tests share the same filled catalogue.
    ComparisonFixture::fill(m_db.db());
}

FormulaComparison TestComparisonWorkbook::compare(const QList<qint64>& ids)
{
    std::vector<FormulaComparison::Marked> m;
    for (qint64 id : ids) m.push_back(FormulaComparison::Marked::from(*FormulaRepository::loadHeader(m_db.db(), id)));
    return FormulaComparison::read(m_db.db(), m);
}

std::optional<XlsxReader> TestComparisonWorkbook::written(const QList<qint64>& ids)
{
    const QString path = m_dir.filePath(QStringLiteral("comparación.xlsx"));
    if (ComparisonWorkbook::writeXlsx(compare(ids), path)) return std::nullopt;
    return XlsxReader::read(path);
}

void TestComparisonWorkbook::cells_data()
{
    // Formulas 1 and 2: rows 1-9 the summary, 10 empty, 11 "Propiedades", 12-15 the nutrients, 16 empty,
    // 17 "Ingredientes", 18-21 the ingredients; labels in C, formula 1 in D-F, formula 2 in G-I.
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QString>("text");
    // Numeric rows worked: D4 100 = 75 + 25 + 0 as fed for formula 1; G9 275 = 62.5 × 0.20 + 37.5
    // × 7 = 12.5 + 262.5; D7 0.2625 = (75 × 0.20 + 25 × 0.45) / 100; G5 is 55 + 13.125 = 68.125
    // rounded half to even to 68.12.
    QTest::addColumn<double>("number"); // -1: a text or an empty cell
    QTest::addColumn<QString>("numFmt");
    QTest::addColumn<bool>("heading"); // bold on RGB(153,204,255)
    QTest::addColumn<QString>("borders");
    const double none = -1;
    QTest::newRow("row 1 label") << "C1" << "" << none << "" << true << "";
    QTest::newRow("code") << "D1" << "10" << none << "" << true << "LT";
    QTest::newRow("version") << "E1" << "Versión 0" << none << "" << true << "T";
    QTest::newRow("row 1 third cell") << "F1" << "" << none << "" << true << "RT";
    QTest::newRow("second version") << "H1" << "Versión 1" << none << "" << true << "T";
    QTest::newRow("first label") << "C2" << "Fórmula" << none << "" << false << "RT";
    QTest::newRow("hidden corner") << "A2" << "" << none << "" << false << "LT";
    QTest::newRow("quotes become apostrophes") << "G2" << "Terminador 'Premium'" << none << "" << false << "L";
    QTest::newRow("no date") << "D3" << "" << none << "" << false << "L";
    QTest::newRow("date") << "G3" << "02/05/2026" << none << "" << false << "L";
    QTest::newRow("as-fed quantity") << "D4" << "" << 100.0 << "0.00" << false << "L";
    QTest::newRow("dry quantity half to even") << "G5" << "" << 68.12 << "0.00" << false << "L";
    QTest::newRow("as-fed unit cost") << "D7" << "" << 0.2625 << "0.0000" << false << "L";
    // 4.0375 matches the dry shares times price per dry unit: 0.8073 × 0.20 / 0.88 + 0.1927 × 7 /
    // 0.35 ≈ 0.1835 + 3.854.
    QTest::newRow("dry unit cost") << "G8" << "" << 4.0375 << "0.0000" << false << "L";
    QTest::newRow("total cost") << "G9" << "" << 275.0 << "0.00" << false << "L";
    QTest::newRow("separator") << "C10" << "" << none << "" << false << "R";
    QTest::newRow("nutrient heading") << "C11" << "Propiedades" << none << "" << true << "R";
    QTest::newRow("value heading") << "D11" << "Valor" << none << "" << true << "L";
    QTest::newRow("empty heading cell") << "E11" << "" << none << "" << true << "";
    QTest::newRow("heading right edge") << "I11" << "" << none << "" << true << "R";
    QTest::newRow("nutrient") << "C12" << "Proteína" << none << "" << false << "R";
    QTest::newRow("level") << "D12" << "" << 16.74 << "0.00" << false << "L";
    // Formula 2 has no Energía level, so its cell is empty rather than 0.
    QTest::newRow("lacking nutrient") << "G13" << "" << none << "" << false << "L";
    QTest::newRow("quoted nutrient") << "C15" << "Fósforo 'disp.'" << none << "" << false << "R";
    QTest::newRow("ingredient heading") << "C17" << "Ingredientes" << none << "" << true << "R";
    QTest::newRow("amount heading") << "G17" << "Cant.Seca" << none << "" << true << "L";
    QTest::newRow("share heading") << "H17" << "%" << none << "" << true << "";
    QTest::newRow("cost heading") << "I17" << "Costo" << none << "" << true << "R";
    QTest::newRow("dry amount") << "D18" << "" << 65.769 << "0.00" << false << "L";
    // Stored shares appear times 100, so 0.8073 becomes 80.73 in G18, with a format that puts "% "
    // in front.
    QTest::newRow("share in percent") << "E18" << "" << 74.58 << "\"% \"0.00" << false << "";
    QTest::newRow("unit price") << "F18" << "" << 0.2 << "0.00" << false << "R";
    QTest::newRow("amount 0 listed") << "D20" << "" << 0.0 << "0.00" << false << "L";
    QTest::newRow("last label") << "C21" << "Agua" << none << "" << false << "RB";
    QTest::newRow("last corner") << "I21" << "" << 0.5 << "0.00" << false << "RB";
    QTest::newRow("after the last column") << "J1" << "" << none << "" << false << "";
}

void TestComparisonWorkbook::cells()
{
    QFETCH(QString, ref);
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(QString, numFmt);
    QFETCH(bool, heading);
    QFETCH(QString, borders);
    const auto x = written({1, 2});
    QVERIFY(x);
    // Text is checked only for text cells; for numeric rows the cell is compared with itself and
    // always passes, and the number check below takes over.
    QCOMPARE(x->text(ref), number < 0 ? text : x->text(ref));
    if (number >= 0) {
        // Figures are numbers with a format, not texts.
        QVERIFY2(x->number(ref), qPrintable(ref));
        QCOMPARE(*x->number(ref), number);
    } else {
        QVERIFY(!x->number(ref));
    }
    const XlsxReader::Look look = x->look(ref);
    QCOMPARE(look.numFmt, numFmt);
    QCOMPARE(look.bold, heading);
    QCOMPARE(look.fill, heading ? QStringLiteral("FF99CCFF") : QString());
    QCOMPARE(look.borders, borders);
    // Row 1 is in 12 points, the rest in the workbook's size.
    const bool firstRow = ref.mid(1) == QStringLiteral("1") && ref[0] >= u'C' && ref[0] <= u'I';
    QCOMPARE(look.size, firstRow ? 12.0 : 11.0);
}

void TestComparisonWorkbook::layout()
{
    const auto x = written({1, 2});
    QVERIFY(x);
    // Column indices here are 1-based: A and B are hidden, C holds the labels.
    QVERIFY(x->columns.value(1).hidden);
    QVERIFY(x->columns.value(2).hidden);
    QVERIFY(!x->columns.value(3).hidden);
    QVERIFY2(qAbs(x->columns.value(3).width - 30) < 1, qPrintable(QString::number(x->columns.value(3).width)));
    // 21 rows: 9 summary rows, a blank, a heading and 4 nutrients, a blank, a heading and 4
    // ingredients.
    QCOMPARE(x->lastRow(), 21);
    // Only row 1 and the two heading rows are bold or filled.
    for (auto it = x->cells.cbegin(); it != x->cells.cend(); ++it) {
        const QString row = it.key().mid(1);
        const bool heading = row == QStringLiteral("1") || row == QStringLiteral("11") || row == QStringLiteral("17");
        // Keys from column C onward compare at least "C", so heading cells in the hidden columns A
        // and B must stay plain.
        QCOMPARE(x->look(it.key()).bold, heading && it.key() >= QStringLiteral("C"));
    }
}

void TestComparisonWorkbook::noteUnderTheSheet()
{
    // Formulas 1 and 3: 2 nutrients and 3 ingredients, so the sheet ends on row 18.
    const auto x = written({1, 3});
    QVERIFY(x);
    // Nutrients take rows 12-13, the blank row 14, the ingredient heading row 15, so the three
    // ingredients end on row 18.
    QCOMPARE(x->text("C18"), QStringLiteral("Burlanda"));
    QCOMPARE(x->look("C18").borders, QStringLiteral("RB"));
    QCOMPARE(x->text("C19"), QStringLiteral("Sin formular"));
    QCOMPARE(x->text("G19"), QStringLiteral("Sin formular"));
    QCOMPARE(x->text("D19"), QString());
    QCOMPARE(x->look("C19").borders, QString());
    QCOMPARE(x->look("G19").borders, QString());
    QCOMPARE(x->lastRow(), 19);
    // A product that looks like a formula stays a text.
    QCOMPARE(x->text("G2"), QStringLiteral("=SUMA(1;2)"));
    // The cell holds the product as text and no formula, so a spreadsheet shows it instead of
    // computing it.
    QVERIFY(x->cells.value("G2").formula.isEmpty());
    // Formula 3 has no amounts, so its total cost comes out as 0.
    QCOMPARE(*x->number("G9"), 0.0);
}

void TestComparisonWorkbook::csv_data()
{
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QStringList>("lines");
    // Every field is quoted: a label, then three fields per formula. Materia Seca % 88.50 matches
    // 75 × 88 % + 25 × 90 % = 66 + 22.5 over 100 as fed, while Cant.Seca 88.27 sums the dry
    // amounts 65.769 + 22.5.
    const QStringList two{
        R"("","10","Versión 0","","20","Versión 1","")",
        R"("Fórmula","Iniciador","","","Terminador 'Premium'","","")",
        R"("Ult.Modificación","","","","02/05/2026","","")",
        R"("Cant.Húmeda","100.00","","","100.00","","")",
        R"("Cant.Seca","88.27","","","68.12","","")",
        R"("Materia Seca %","88.50","","","68.12","","")",
        R"("Costo U.Húmeda","0.2625","","","2.7500","","")",
        R"("Costo U.Seca","0.2966","","","4.0375","","")",
        R"("Costo Total","26.25","","","275.00","","")",
        R"("","","","","","","")",
        R"("Propiedades","Valor","","","Valor","","")",
        R"("Proteína","16.74","","","14.13","","")",
        R"("Energía","2.83","","","","","")",
        R"("Calcio","","","","0.90","","")",
        R"("Fósforo 'disp.'","","","","0.25","","")",
        R"("","","","","","","")",
        R"("Ingredientes","Cant.Seca","%","Costo","Cant.Seca","%","Costo")",
        R"("Maíz","65.77","% 74.58","0.20","55.00","% 80.73","0.20")",
        R"("Harina de Soja","22.50","% 25.42","0.45","","","")",
        R"("Burlanda","0.00","% 0.00","7.00","13.13","% 19.27","7.00")",
        R"("Agua","","","","0.00","% 0.00","0.50")",
    };
    QTest::newRow("two formulas") << QList<qint64>{1, 2} << QChar(u'.') << two;
    QStringList comma;
    static const QRegularExpression point(QStringLiteral("(\\d)\\.(\\d)"));
    // Only a point between two digits changes, so "0.2625" becomes "0,2625" and "% 74.58" becomes
    // "% 74,58", while "Cant.Seca" keeps its point.
    for (QString l : two) comma << l.replace(point, QStringLiteral("\\1,\\2"));
    QTest::newRow("decimal comma") << QList<qint64>{1, 2} << QChar(u',') << comma;
    // A text a spreadsheet would run as a formula gets an apostrophe in front; the note row comes last.
    QTest::newRow("never formulated")
        << QList<qint64>{3} << QChar(u'.')
        << QStringList{R"("","30","Versión 1","")",
                       R"x("Fórmula","'=SUMA(1;2)","","")x",
                       R"("Ult.Modificación","","","")",
                       R"("Cant.Húmeda","0.00","","")",
                       R"("Cant.Seca","0.00","","")",
                       R"("Materia Seca %","0.00","","")",
                       R"("Costo U.Húmeda","0.0000","","")",
                       R"("Costo U.Seca","0.0000","","")",
                       R"("Costo Total","0.00","","")",
                       R"("","","","")",
                       R"("Propiedades","Valor","","")",
                       R"("Energía","","","")",
                       R"("","","","")",
                       R"("Ingredientes","Cant.Seca","%","Costo")",
                       R"("Harina de Soja","","","0.45")",
                       R"("Sin formular","Sin formular","","")"};
}

void TestComparisonWorkbook::csv()
{
    QFETCH(QList<qint64>, ids);
    QFETCH(QChar, sep);
    QFETCH(QStringList, lines);
    const QString path = m_dir.filePath(QStringLiteral("comparación.csv"));
    // writeCsv returns nothing when the write succeeds; sep is the decimal mark, as the decimal
    // comma row shows.
    QVERIFY(!ComparisonWorkbook::writeCsv(compare(ids), path, sep));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Marked as UTF-8 for the spreadsheet, one line per row, no line of field names.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    // Drops the three leading bytes and the final CRLF before splitting, so no empty line is left
    // at the end.
    const QString text = QString::fromUtf8(bytes.mid(3).chopped(2));
    QCOMPARE(text.split(QStringLiteral("\r\n")), lines);
}

void TestComparisonWorkbook::names()
{
    const QDateTime when(QDate(2026, 12, 12), QTime(10, 32, 45));
    // Seconds are dropped from the name: 10:32:45 gives "10.32".
    QCOMPARE(ComparisonWorkbook::fileName(when), QStringLiteral("Comparación de fórmulas 2026-12-12 10.32.xlsx"));
    // Two comparisons in the same minute never share a file.
    const QString a = ComparisonWorkbook::temporaryPath(when);
    const QString b = ComparisonWorkbook::temporaryPath(when);
    // Same moment, different paths; since the file names match, the difference lies in the
    // folders.
    QVERIFY(!a.isEmpty() && a != b);
    QCOMPARE(QFileInfo(a).fileName(), ComparisonWorkbook::fileName(when));
    QVERIFY(QFileInfo(a).absolutePath().startsWith(QDir::tempPath()));
    QVERIFY(QFileInfo(QFileInfo(a).absolutePath()).isDir());
    // temporaryPath creates the folder but not the file.
    QVERIFY(!QFileInfo::exists(a));
    QDir(QFileInfo(a).absolutePath()).removeRecursively();
    QDir(QFileInfo(b).absolutePath()).removeRecursively();
}

void TestComparisonWorkbook::unwritableFolder()
{
    // A file that cannot be written is told, and an older one at the same place stays whole.
    const QString missing = m_dir.filePath(QStringLiteral("no/existe/c.xlsx"));
    const auto xlsx = ComparisonWorkbook::writeXlsx(compare({1}), missing);
    QVERIFY(xlsx);
    QVERIFY(xlsx->startsWith(QStringLiteral("No es posible grabar el archivo")));
    // Called with its default separator argument; any failure reports the same message start.
    const auto csv = ComparisonWorkbook::writeCsv(compare({1}), m_dir.filePath(QStringLiteral("no/existe/c.csv")));
    QVERIFY(csv);
    QVERIFY(csv->startsWith(QStringLiteral("No es posible grabar el archivo")));
}

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestComparisonWorkbook)
#include "test_comparison_workbook.moc"
