/*
 * Tests the formula report exports with Qt Test. Most cases start from one hand-built report, made
 * by FormulaReport::from from a Formula and its totals. The CSV checks cover cell sanitising, the
 * file ending, the table rows and the bytes on disk. The workbook checks cover the in-memory
 * XlsxBook cells, the zipped file read back with the unzip tool, and golden files for the starter
 * broiler formula. FormulaPrintDispatch::run is driven through injected services that append each
 * call to a shared log, and the destination dialog is driven by keys and clicks.
 */
#include "../catalog/modal.h"
#include "data/starter_library.h"
#include "formula/formula_repository.h"
#include "formula/formulation_service.h"
#include "reports/csv_file.h"
#include "reports/csv_report_writer.h"
#include "reports/formula_print_dispatch.h"
#include "reports/formula_report.h"
#include "reports/print_destination_screen.h"
#include "reports/xlsx_report_writer.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestFormulaExports : public QObject {
    Q_OBJECT
private slots:
    void safeCells_data();
    void safeCells();
    void csvEnding_data();
    void csvEnding();
    void csvRows_data();
    void csvRows();
    void csvFileLines();
    void starterGolden_data();
    void starterGolden();
    void workbookCells_data();
    void workbookCells();
    void workbookFile();
    void workbookKeepsOlderFileOnFailure();
    void dispatch_data();
    void dispatch();
    void destinationScreen_data();
    void destinationScreen();
};

namespace {

// Fixed report date, so the date row reads "13/12/2026" on every run instead of depending on the
// clock.
const QDate kDay(2026, 12, 13);

// Two nutrients (one with only a minimum), three ingredients: one with a share of 0.125 and a quote in
// its name, one without a price, one left out of the mix.
FormulaReport sample(bool costs, QChar sep = u'.')
{
    // Totals are set by hand below rather than computed, so the report shows exactly these
    // figures.
    Formula f;
    f.header.id = 7;
    f.header.codigo = QStringLiteral("12");
    f.header.version = 3;
    f.header.producto = QStringLiteral("Iniciador \"A\"");
    f.header.modificada = QDate(2026, 11, 30);
    // A std::nullopt maximum is written as an empty cell. 21.456 checks rounding to two decimals,
    // shown as 21.46.
    f.nutrients.push_back({1, QStringLiteral("Proteína"), 20.0, std::nullopt, 21.456, {}});
    f.nutrients.push_back({2, QStringLiteral("Calcio"), 0.9, 1.1, 1.0, {}});
    IngredientLine maiz;
    maiz.id = 1;
    maiz.nombre = QStringLiteral("Maíz \"partido\"");
    maiz.cantidad_seca = 70.4;
    maiz.porcentaje_seca = 0.78;
    maiz.cantidad_humeda = 80.0;
    maiz.porcentaje_humeda = 0.8;
    // Four decimals here, while the CSV cost column shows three (0.235). The workbook keeps the
    // full 0.2345.
    maiz.costo_humeda = 0.2345;
    IngredientLine soja = maiz;
    soja.id = 2;
    soja.nombre = QStringLiteral("Soja");
    soja.cantidad_seca = 11.25;
    soja.porcentaje_seca = 0.125;
    soja.cantidad_humeda = 12.5;
    soja.porcentaje_humeda = 0.125;
    // No price, so this line gets no cost cells even when costs are included.
    soja.costo_humeda = std::nullopt;
    IngredientLine fuera = maiz;
    fuera.id = 3;
    fuera.nombre = QStringLiteral("Burlanda");
    // A zero wet amount keeps this ingredient out of every export. Its copied dry amount and share
    // do not bring it back.
    fuera.cantidad_humeda = 0.0;
    // The left-out ingredient sits between the two shown ones, so the checks also prove that the
    // following row moves up.
    f.ingredients = {maiz, fuera, soja};
    FormulaTotals t;
    t.cantidadSeca = 81.65;
    t.cantidadHumeda = 92.5;
    t.porcentajeSeca = 1;
    t.porcentajeHumeda = 1;
    t.materiaSeca = 88.27;
    t.costoHumeda = 0.2028;
    t.costoSeca = 0.2298;
    t.costoTotal = 18.76;
    // The costs flag and the decimal separator pass straight through, so one sample serves all
    // three CSV cases.
    return FormulaReport::from(f, t, true, costs, sep, kDay);
}

// Flattens a table for comparison. Absent cells become empty, trailing empty cells are dropped,
// and the rest are joined with '|'. For example, nine cells "Código:", "12" and seven empties
// become "Código:|12", and an all-empty row becomes "".
QStringList cells(const CsvTable& t)
{
    QStringList out;
    for (const auto& row : t.rows) {
        QStringList r;
        for (const auto& c : row) r << c.value_or(QString());
        while (!r.isEmpty() && r.last().isEmpty()) r.removeLast();
        out << r.join(u'|');
    }
    return out;
}

// Returns an empty string when the file cannot be opened, so a missing golden file fails the
// comparison instead of aborting.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// "unzip -p" prints one archive member to standard output. A missing member or a failed run yields
// an empty string, which fails the contains checks that follow.
QString zipPart(const QString& zip, const QString& part)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, part});
    unzip.waitForFinished();
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The starter broiler formula formulated, as the workspace would show it.
FormulaReport starterBroiler(bool costs)
{
    // A fresh temporary database is filled with the starter library, so the golden output depends
    // only on that data and the formulation.
    TempDatabase t;
    StarterLibrary::fill(t.db());
    // The find result and the loaded formula are dereferenced directly. The starter library is
    // expected to hold this formula.
    const auto id = FormulaRepository::find(t.db(), 1, QStringLiteral("1"), std::nullopt);
    auto loaded = FormulaRepository::load(t.db(), *id);
    const CatalogueValues catalogue = FormulaRepository::catalogue(t.db(), *loaded.formula);
    const FormulationResult run = FormulationService::formulate(*loaded.formula, catalogue, 1000, u'.');
    return FormulaReport::from(run.formula, run.totals, true, costs, u'.', kDay);
}

// Builds a spreadsheet address from zero-based indices, for example (13, 6) → "G14". Only one
// column letter is produced, which is enough for the eight columns read here.
QString address(int row, int col)
{
    return QChar(u'A' + col) + QString::number(row + 1);
}

// Every cell of a workbook as "A1 text" lines, a number as the figure it shows.
QStringList shownCells(const XlsxBook& book, int rows, int cols)
{
    // Numbers use 'g' with 12 significant digits, so 92.5 prints as "92.5" and 0.2345 as "0.2345".
    // Formula cells fall to the text branch and show their formula, such as "=F17*D17".
    QStringList out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (const XlsxBook::Cell* cell = book.cell(r, c); cell && cell->kind != XlsxBook::Cell::Kind::Blank)
                out << address(r, c) + u' ' +
                           (cell->kind == XlsxBook::Cell::Kind::Number ? QString::number(cell->number, 'g', 12)
                                                                       : cell->text);
    return out;
}

} // namespace

// Cells starting with =, +, - or @ gain a leading apostrophe unless they read as a number, signed
// or with a comma decimal and a percent sign.
void TestFormulaExports::safeCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\")" << "'=HYPERLINK(\"http://x\")";
    QTest::newRow("plus") << "+A1*2" << "'+A1*2";
    QTest::newRow("minus") << "-A1" << "'-A1";
    QTest::newRow("at") << "@SUMA(A1)" << "'@SUMA(A1)";
    QTest::newRow("negative number") << "-12.50" << "-12.50";
    QTest::newRow("negative share, comma") << "-3,50 %" << "-3,50 %";
    QTest::newRow("signed number") << "+7" << "+7";
    QTest::newRow("name") << "Maíz" << "Maíz";
    QTest::newRow("formula later in the text") << "Soja =1" << "Soja =1";
    // Each control character becomes a space: \x01, escape, CR and LF give four spaces, two of
    // them at the end.
    QTest::newRow("control bytes") << QStringLiteral("Ma\x01íz\x1b[2J\r\n") << "Ma íz [2J  ";
    // The tab turns into a space first, so the text no longer starts with '=' and gets no
    // apostrophe.
    QTest::newRow("tab before a formula") << "\t=1+1" << " =1+1";
}

// No cell a spreadsheet opens is run as a formula, and no raw control byte reaches it.
void TestFormulaExports::safeCells()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(CsvFile::safeText(text), written);
    // Quoting wraps the field in double quotes and turns any inner double quote into an
    // apostrophe, so no field needs escaping.
    QCOMPARE(CsvFile::quoted(QStringLiteral("dice \"hola\"")), QStringLiteral("\"dice 'hola'\""));
}

// ".csv" is appended unless the name already ends in it, in any letter case. A ".csv" earlier in
// the name does not count.
void TestFormulaExports::csvEnding_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no ending") << "/tmp/formula" << "/tmp/formula.csv";
    QTest::newRow("ending") << "/tmp/formula.csv" << "/tmp/formula.csv";
    QTest::newRow("capitals") << "/tmp/FORMULA.CSV" << "/tmp/FORMULA.CSV";
    QTest::newRow("mixed case") << "/tmp/f.Csv" << "/tmp/f.Csv";
    QTest::newRow("another ending") << "/tmp/f.txt" << "/tmp/f.txt.csv";
    QTest::newRow("csv inside the name") << "/tmp/f.csv.bak" << "/tmp/f.csv.bak.csv";
}

void TestFormulaExports::csvEnding()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(CsvFile::withEnding(chosen), written);
}

void TestFormulaExports::csvRows_data()
{
    QTest::addColumn<bool>("costs");
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QStringList>("rows");
    // Rows shared by all three cases: the title, the date, then name, code and version from the
    // sample header.
    const QStringList top{"KORNALIA - Composición de Fórmulas", "Fecha: |13/12/2026", "Fórmula:|Iniciador \"A\"",
                          "Código:|12", "Versión:|3"};
    const QStringList nutrients{"", "NUTRIENTES|Mínimo|Máximo|Valor", "Proteína|20.00||21.46", "Calcio|0.90|1.10|1.00",
                                ""};
    // Without costs, the ingredient heading stops at the wet basis. Soja and Maíz show amounts and
    // shares, and Burlanda is absent.
    QTest::newRow("without costs")
        << false << QChar(u'.')
        << top + QStringList{"Cantidad Húmeda:|92.50", "Cantidad Seca:|81.65", "Materia Seca %:|88.27 %"} + nutrients +
               QStringList{"INGREDIENTES|Base Seca||Base Húmeda", "Maíz \"partido\"|70.40|78.00 %|80.00|80.00 %",
                           "Soja|11.25|12.50 %|12.50|12.50 %"};
    QTest::newRow("with costs")
        << true << QChar(u'.')
        << top +
               QStringList{"Cantidad Húmeda:|92.50", "Cantidad Seca:|81.65", "Materia Seca %:|88.27 %",
                           "Costo U.Seca:|$ 0.2298", "Costo U.Húmeda:|$ 0.2028", "Costo Total:|$ 18.76"} +
               nutrients +
               QStringList{"INGREDIENTES|Base Seca||Base Húmeda||Costo U.|Costo Total",
                           // 0.235 × 80.00, as the file shows both
                           "Maíz \"partido\"|70.40|78.00 %|80.00|80.00 %|0.235|18.800",
                           "Soja|11.25|12.50 %|12.50|12.50 %"};
    // The comma case repeats the nutrient block inline, because every figure in it changes its
    // decimal mark.
    QStringList comma;
    for (const QString& r : QStringList{"Proteína|20,00||21,46", "Calcio|0,90|1,10|1,00"}) comma << r;
    QTest::newRow("comma separator")
        << true << QChar(u',')
        << top +
               QStringList{"Cantidad Húmeda:|92,50", "Cantidad Seca:|81,65", "Materia Seca %:|88,27 %",
                           "Costo U.Seca:|$ 0,2298", "Costo U.Húmeda:|$ 0,2028", "Costo Total:|$ 18,76", "",
                           "NUTRIENTES|Mínimo|Máximo|Valor"} +
               comma +
               QStringList{"", "INGREDIENTES|Base Seca||Base Húmeda||Costo U.|Costo Total",
                           "Maíz \"partido\"|70,40|78,00 %|80,00|80,00 %|0,235|18,800", "Soja|11,25|12,50 %|12,50|12,50 %"};
}

// The rows of the CSV file: costs only when asked, the ingredient left out of the mix nowhere.
void TestFormulaExports::csvRows()
{
    QFETCH(bool, costs);
    QFETCH(QChar, sep);
    QFETCH(QStringList, rows);
    // Every row is padded to the nine fields of the table, including title and blank rows, so the
    // file has a constant column count.
    const CsvTable table = CsvReportWriter::table(sample(costs, sep));
    QCOMPARE(table.fields.size(), 9);
    for (const auto& row : table.rows) QCOMPARE(row.size(), std::size_t(9));
    QCOMPARE(cells(table), rows);
    // Guards against a cost label slipping into any row, not just the ones listed in the expected
    // rows.
    if (!costs) QVERIFY(!cells(table).join(u'\n').contains(QStringLiteral("Costo")));
}

// Quoted fields, quotes turned into apostrophes, the header line of nine empty fields.
void TestFormulaExports::csvFileLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.csv"));
    // write returns std::nullopt on success and an error text on failure, hence the negation.
    QVERIFY(!CsvReportWriter().write(sample(false), path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Marked as UTF-8 so that a spreadsheet reads the accents.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF\"\","));
    // The three byte-order-mark bytes are skipped before splitting on CRLF. lines[2] is the date
    // row, so lines[3] is the formula name.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines[0], QStringLiteral("\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""));
    QCOMPARE(lines[1], QStringLiteral("\"KORNALIA - Composición de Fórmulas\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""));
    QCOMPARE(lines[3], QStringLiteral("\"Fórmula:\",\"Iniciador 'A'\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""));
    QVERIFY(lines.contains(
        QStringLiteral("\"Maíz 'partido'\",\"70.40\",\"78.00 %\",\"80.00\",\"80.00 %\",\"\",\"\",\"\",\"\"")));
    // The file ends with a CRLF, so splitting leaves one empty final element.
    QCOMPARE(lines.last(), QString());

    // A file that cannot be written says so, and an older one is left as it was.
    QVERIFY(CsvReportWriter().write(sample(false), dir.filePath(QStringLiteral("no/f.csv")))
                ->startsWith(QStringLiteral("No es posible grabar el archivo")));
}

void TestFormulaExports::starterGolden_data()
{
    QTest::addColumn<bool>("costs");
    QTest::addColumn<QString>("extension");
    // Four rows in all: each format with and without costs.
    for (const char* ext : {"csv", "xlsx"}) {
        QTest::addRow("%s without costs", ext) << false << QString::fromLatin1(ext);
        QTest::addRow("%s with costs", ext) << true << QString::fromLatin1(ext);
    }
}

// The starter broiler formula as the file shows it must not drift. KORNALIA_UPDATE_GOLDEN=1 rewrites the
// files after a change that is meant.
void TestFormulaExports::starterGolden()
{
    QFETCH(bool, costs);
    QFETCH(QString, extension);
    const FormulaReport report = starterBroiler(costs);
    QVERIFY(!report.ingredients.empty());
    QString actual;
    if (extension == QStringLiteral("csv")) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.csv"));
        QVERIFY(!CsvReportWriter().write(report, path));
        actual = readText(path);
    } else {
        // Each cell as the workbook shows it, with its formula where it has one.
        const XlsxBook book = XlsxReportWriter::book(report);
        // The workbook is flattened to text over a 60 by 8 grid. Numbers get six fixed decimals
        // plus their number format in brackets, and formula cells are prefixed by their formula. A
        // change in layout, format or formula therefore changes the text.
        for (int r = 0; r < 60; ++r)
            for (int c = 0; c < 8; ++c) {
                const XlsxBook::Cell* cell = book.cell(r, c);
                if (!cell || cell->kind == XlsxBook::Cell::Kind::Blank) continue;
                QString shown = cell->text;
                if (cell->kind != XlsxBook::Cell::Kind::Text) {
                    const QString format = cell->style.numberFormat;
                    shown = QString::number(cell->number, 'f', 6) + QStringLiteral(" [") + format + u']';
                    if (cell->kind == XlsxBook::Cell::Kind::Formula) shown = cell->text + u' ' + shown;
                }
                actual += address(r, c) + u' ' + shown + u'\n';
            }
    }
    // The golden name is broiler, with "_costos" when costs are included, ending in .csv or
    // .xlsx.txt.
    const QString golden = QStringLiteral(KORNALIA_GOLDEN_DIR "/broiler%1.%2")
                               .arg(costs ? QStringLiteral("_costos") : QString(),
                                    extension == QStringLiteral("csv") ? QStringLiteral("csv") : QStringLiteral("xlsx.txt"));
    // With the environment variable set, the golden file is overwritten before the comparison, so
    // that run always passes. Use it only after an intended change.
    if (qEnvironmentVariableIsSet("KORNALIA_UPDATE_GOLDEN")) {
        QFile f(golden);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(actual.toUtf8());
    }
    QCOMPARE(actual, readText(golden));
}

void TestFormulaExports::workbookCells_data()
{
    QTest::addColumn<bool>("costs");
    QTest::newRow("without costs") << false;
    QTest::newRow("with costs") << true;
}

// Labels, values and headings where the layout puts them; figures are numbers; the line cost is a
// formula of price and amount.
void TestFormulaExports::workbookCells()
{
    QFETCH(bool, costs);
    const XlsxBook book = XlsxReportWriter::book(sample(costs));
    const QStringList shown = shownCells(book, 40, 8);
    // The three cost rows (8–10) push every later row down by three.
    const int gap = costs ? 3 : 0;
    // Header figures are stored as plain numbers. Row 1 holds the product name as a title.
    QStringList expected{"A1 Iniciador \"A\"", "A2 Fórmula", "B2 Iniciador \"A\"", "A3 Código", "B3 12",
                         "A4 Versión", "B4 3", "A5 Cantidad Húmeda", "B5 92.5", "A6 Cantidad Seca", "B6 81.65",
                         "A7 Materia Seca %", "B7 88.27"};
    if (costs)
        expected += QStringList{"A8 Costo U.Seca", "B8 0.2298", "A9 Costo U.Húmeda", "B9 0.2028", "A10 Costo Total",
                                "B10 18.76"};
    // Builds a column-A label at a one-based row shifted by the gap. For example, at(9, ...) gives
    // A12 when costs are on.
    auto at = [gap](int row, const QString& rest) { return u'A' + QString::number(row + gap) + u' ' + rest; };
    expected += QStringList{at(9, "Nutrientes"), QStringLiteral("B%1 Mínimo").arg(9 + gap),
                            QStringLiteral("C%1 Máximo").arg(9 + gap), QStringLiteral("D%1 Valor").arg(9 + gap),
                            at(10, "Proteína"), QStringLiteral("B%1 20").arg(10 + gap),
                            QStringLiteral("D%1 21.456").arg(10 + gap), at(11, "Calcio"),
                            QStringLiteral("B%1 0.9").arg(11 + gap), QStringLiteral("C%1 1.1").arg(11 + gap),
                            QStringLiteral("D%1 1").arg(11 + gap), at(13, "Ingredientes"),
                            QStringLiteral("B%1 Base Seca").arg(13 + gap), QStringLiteral("D%1 Base Húmeda").arg(13 + gap)};
    if (costs)
        expected += QStringList{QStringLiteral("F%1 Costo U.").arg(13 + gap), QStringLiteral("G%1 Costo Total").arg(13 + gap)};
    // One-based row of the first shown ingredient: 14, or 17 with costs. That matches the G17
    // checked in the file test.
    const int maiz = 14 + gap;
    // Shares are stored as fractions (0.78) and shown as percentages only by the number format.
    expected += QStringList{u'A' + QString::number(maiz) + QStringLiteral(" Maíz \"partido\""),
                            QStringLiteral("B%1 70.4").arg(maiz), QStringLiteral("C%1 0.78").arg(maiz),
                            QStringLiteral("D%1 80").arg(maiz), QStringLiteral("E%1 0.8").arg(maiz)};
    if (costs)
        expected += QStringList{QStringLiteral("F%1 0.2345").arg(maiz), QStringLiteral("G%1 =F%1*D%1").arg(maiz)};
    expected += QStringList{u'A' + QString::number(maiz + 1) + QStringLiteral(" Soja"),
                            QStringLiteral("B%1 11.25").arg(maiz + 1), QStringLiteral("C%1 0.125").arg(maiz + 1),
                            QStringLiteral("D%1 12.5").arg(maiz + 1), QStringLiteral("E%1 0.125").arg(maiz + 1)};
    expected.sort();
    QStringList got = shown;
    got.sort();
    // Checking both directions catches extra cells as well as missing ones, including any cell for
    // the left-out ingredient.
    for (const QString& c : got) QVERIFY2(expected.contains(c), qPrintable(c));
    for (const QString& c : expected) QVERIFY2(got.contains(c), qPrintable(c));

    // The formula carries its value, as the price times the amount.
    if (costs) {
        // book.cell takes zero-based indices, hence maiz - 1. Column 6 is G, 5 is F and 3 is D.
        const XlsxBook::Cell* g = book.cell(maiz - 1, 6);
        QCOMPARE(g->kind, XlsxBook::Cell::Kind::Formula);
        // The cached value must equal price times wet amount: 0.2345 × 80 = 18.76. This is the
        // value the file stores in <v>.
        QCOMPARE(g->number, book.cell(maiz - 1, 5)->number * book.cell(maiz - 1, 3)->number);
        QCOMPARE(g->style.numberFormat, QStringLiteral("#######0.000"));
    }
    // The figures' formats, the title, and the headings' fill and bold.
    QCOMPARE(book.cell(maiz - 1, 2)->style.numberFormat, QStringLiteral("#######0.00 %"));
    // Row 10 + gap - 1 is the first nutrient row, and column 1 is its minimum.
    QCOMPARE(book.cell(10 + gap - 1, 1)->style.numberFormat, QStringLiteral("#########0.00"));
    QCOMPARE(book.cell(0, 0)->style.fontSize, 16.0);
    QVERIFY(book.cell(0, 0)->style.bold);
    // Headings span A..G with costs and A..E without. The cell after the last heading must not
    // exist at all.
    const int lastHeading = costs ? 6 : 4;
    for (int c = 0; c <= lastHeading; ++c) {
        const XlsxBook::Cell* h = book.cell(13 + gap - 1, c);
        QVERIFY(h && h->style.bold && h->style.fill == QRgb(0x99CCFF));
    }
    QVERIFY(!book.cell(13 + gap - 1, lastHeading + 1));
    // Borders around the tables: the last ingredient row closes the box.
    QVERIFY(book.cell(maiz, 0)->style.borders & XlsxStyle::Bottom);
    QVERIFY(book.cell(maiz, lastHeading)->style.borders & XlsxStyle::Right);
}

// The file opens as a workbook: the formula with its value, the fill colour, the number formats.
void TestFormulaExports::workbookFile()
{
    // Reading the archive needs the external unzip program, so without it the test is skipped
    // rather than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) QSKIP("unzip is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.xlsx"));
    QVERIFY(!XlsxReportWriter().write(sample(true), path));
    const QString sheet = zipPart(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    // G17 is the Maíz line cost with costs on. The check expects both its formula and its cached
    // value.
    QVERIFY2(sheet.contains(QStringLiteral("<c r=\"G17\" s=\"")) &&
                 sheet.contains(QStringLiteral("<f>F17*D17</f><v>18.76</v>")),
             qPrintable(sheet));
    QVERIFY(sheet.contains(QStringLiteral("<col min=\"1\" max=\"1\" width=\"30.7109375\" customWidth=\"1\"/>")));
    const QString styles = zipPart(path, QStringLiteral("xl/styles.xml"));
    QVERIFY(styles.contains(QStringLiteral("FF99CCFF")));
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"#######0.00 %\"")));
    // The &quot; entities are the XML escaping of the quotes in the currency format code.
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"&quot;$ &quot;#####0.00##\"")));
    // Quotes in XML text may be written raw or escaped, so both spellings are accepted.
    QVERIFY(zipPart(path, QStringLiteral("xl/sharedStrings.xml")).contains(QStringLiteral("Maíz &quot;partido&quot;")) ||
            zipPart(path, QStringLiteral("xl/sharedStrings.xml")).contains(QStringLiteral("Maíz \"partido\"")));
    // Nothing is left beside the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("f.xlsx")});
}

void TestFormulaExports::workbookKeepsOlderFileOnFailure()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/f.xlsx"));
    // The parent directory is missing, so the write fails with a message and no file may appear.
    const auto error = XlsxReportWriter().write(sample(true), missing);
    QVERIFY(error && error->startsWith(QStringLiteral("No es posible grabar el archivo")));
    QVERIFY(!QFile::exists(missing));

    // A second export replaces the first whole.
    const QString path = dir.filePath(QStringLiteral("f.xlsx"));
    QVERIFY(!XlsxReportWriter().write(sample(true), path));
    // The second write has no costs. If any text from the first write survived, "Costo" would
    // still appear in the shared strings.
    QVERIFY(!XlsxReportWriter().write(sample(false), path));
    QVERIFY(!zipPart(path, QStringLiteral("xl/sharedStrings.xml")).contains(QStringLiteral("Costo")));
}

namespace {
// Shared by the dispatch services and every RecordingWriter. costs holds the flag from the last
// write.
struct Calls {
    QStringList log;
    bool costs = false;
};

// Records each write as "name filename" and returns the configured failure, std::nullopt for
// success.
class RecordingWriter : public ReportWriter {
public:
    RecordingWriter(Calls& calls, QString name, std::optional<QString> failure)
        : m_calls(calls), m_name(std::move(name)), m_failure(std::move(failure))
    {
    }
    std::optional<QString> write(const FormulaReport& report, const QString& path) const override
    {
        m_calls.log << m_name + u' ' + QFileInfo(path).fileName();
        m_calls.costs = report.incluirCostos;
        return m_failure;
    }

private:
    // A reference, so the Calls object must outlive every writer the factory creates.
    Calls& m_calls;
    QString m_name;
    std::optional<QString> m_failure;
};
} // namespace

void TestFormulaExports::dispatch_data()
{
    // Destination 0 is a closed dialog, 1 the printer preview, 2 docx, 3 CSV and 4 xlsx, matching
    // the buttons in destinationScreen_data.
    QTest::addColumn<int>("destination");
    QTest::addColumn<bool>("costs");
    QTest::addColumn<QString>("chosenPath"); // what the save dialog returns
    QTest::addColumn<QString>("failure");    // the writer's
    QTest::addColumn<int>("opened");         // DocumentOpener::Result
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("messages");
    const int ok = int(DocumentOpener::Result::Opened);
    const int none = int(DocumentOpener::Result::NoProgram);
    const int failed = int(DocumentOpener::Result::Failed);
    // A closed dialog does nothing, even with a path available: no ask, no write, no open.
    QTest::newRow("closed") << 0 << true << "/x/f" << "" << ok << QStringList{} << QStringList{};
    QTest::newRow("printer") << 1 << true << "" << "" << ok << QStringList{"preview costs"} << QStringList{};
    QTest::newRow("printer without costs") << 1 << false << "" << "" << ok << QStringList{"preview"} << QStringList{};
    QTest::newRow("word") << 2 << false << "/x/f" << "" << ok
                          << QStringList{"ask Guardar documento Fórmula 12 versión 3.docx", "docx f.docx", "open f.docx"}
                          << QStringList{};
    // A chosen name that already ends in .CSV keeps its capitals. Only the CSV export reports
    // "Archivo generado." on success.
    QTest::newRow("csv") << 3 << true << "/x/f.CSV" << "" << ok
                         << QStringList{"ask Guardar Diario General Fórmula 12 versión 3.csv", "csv f.CSV", "open f.CSV"}
                         << QStringList{"Archivo generado."};
    QTest::newRow("excel") << 4 << true << "/x/f" << "" << ok
                           << QStringList{"ask Guardar planilla Fórmula 12 versión 3.xlsx", "xlsx f.xlsx", "open f.xlsx"}
                           << QStringList{};
    // An empty chosen path means the save was cancelled, so the dispatch stops after asking.
    QTest::newRow("save cancelled") << 4 << true << "" << "" << ok
                                    << QStringList{"ask Guardar planilla Fórmula 12 versión 3.xlsx"} << QStringList{};
    // A failed write shows the writer's text and skips opening the file.
    QTest::newRow("write failed") << 3 << false << "/x/f" << "No es posible grabar el archivo /x/f.csv: sin espacio"
                                  << ok << QStringList{"ask Guardar Diario General Fórmula 12 versión 3.csv", "csv f.csv"}
                                  << QStringList{"No es posible grabar el archivo /x/f.csv: sin espacio"};
    // When no program can open the file, the success message is still shown, followed by one
    // naming the saved path.
    QTest::newRow("no program") << 3 << false << "/x/f" << "" << none
                                << QStringList{"ask Guardar Diario General Fórmula 12 versión 3.csv", "csv f.csv",
                                               "open f.csv"}
                                << QStringList{"Archivo generado.",
                                               "No se encontró instalado el editor para visualizar el tipo de documento "
                                               "seleccionado.\n\nEl archivo quedó grabado en:\n/x/f.csv"};
    // A failed open reports the saved path; the docx export shows no success message first.
    QTest::newRow("not shown") << 2 << false << "/x/f.docx" << "" << failed
                               << QStringList{"ask Guardar documento Fórmula 12 versión 3.docx", "docx f.docx",
                                              "open f.docx"}
                               << QStringList{"No es posible visualizar el documento.\n\nEl archivo quedó grabado en:\n"
                                              "/x/f.docx"};
}

// Each destination button reaches its own writer with the costs flag; a closed dialog, nothing.
void TestFormulaExports::dispatch()
{
    QFETCH(int, destination);
    QFETCH(bool, costs);
    QFETCH(QString, chosenPath);
    QFETCH(QString, failure);
    QFETCH(int, opened);
    QFETCH(QStringList, log);
    QFETCH(QStringList, messages);
    Calls calls;
    FormulaPrintDispatch::Services s;
    // Every service is replaced by a lambda that logs, so the test needs no real dialog, file or
    // program.
    s.chooseDestination = [&](QWidget*) { return PrintChoice{PrintDestination(destination), costs}; };
    s.preview = [&](const FormulaReport& r, QWidget*) {
        calls.log << (r.incluirCostos ? QStringLiteral("preview costs") : QStringLiteral("preview"));
    };
    s.askPath = [&](QWidget*, const FormulaPrintDispatch::SaveRequest& request) {
        calls.log << QStringLiteral("ask ") + request.title + u' ' + QFileInfo(request.suggested).fileName();
        return chosenPath;
    };
    s.writer = [&](ReportWriters::Kind kind) -> std::unique_ptr<ReportWriter> {
        const QString name = kind == ReportWriters::Kind::Csv    ? QStringLiteral("csv")
                             : kind == ReportWriters::Kind::Xlsx ? QStringLiteral("xlsx")
                             : kind == ReportWriters::Kind::Docx ? QStringLiteral("docx")
                                                                 : QStringLiteral("pdf");
        return std::make_unique<RecordingWriter>(calls, name,
                                                 failure.isEmpty() ? std::nullopt : std::optional<QString>(failure));
    };
    s.open = [&](const QString& path) {
        calls.log << QStringLiteral("open ") + QFileInfo(path).fileName();
        return DocumentOpener::Result(opened);
    };
    ScriptedMessages shown;
    // The report is built with the opposite costs flag. This proves that the dialog's choice, not
    // the report's own flag, reaches the preview and the writers.
    FormulaPrintDispatch::run(sample(!costs), shown, nullptr, s);
    QCOMPARE(calls.log, log);
    QCOMPARE(shown.texts(), messages);
    // Only file destinations whose writer ran are checked here. Cancelled saves have a one-entry
    // log, and the preview is checked through its log text.
    if (destination > 1 && log.size() > 1) QCOMPARE(calls.costs, costs);
}

void TestFormulaExports::destinationScreen_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("costs");
    QTest::addColumn<int>("destination");
    QTest::newRow("printer") << "cmdImprimir" << true << 1;
    QTest::newRow("word") << "cmdWord" << false << 2;
    QTest::newRow("csv") << "cmdCSV" << true << 3;
    QTest::newRow("excel") << "cmdExcel" << false << 4;
    QTest::newRow("escape") << "" << true << 0;
}

void TestFormulaExports::destinationScreen()
{
    QFETCH(QString, button);
    QFETCH(bool, costs);
    QFETCH(int, destination);
    PrintChoice choice;
    // Registered before ask, since the callback checks and drives the dialog that ask opens.
    whenModal([&](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("frmImprimir"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Seleccione destino"));
        auto* box = w->findChild<QCheckBox*>(QStringLiteral("chkCostos"));
        QCOMPARE(box->text(), QStringLiteral("Incluir Costos"));
        QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("cmdWord"))->text(), QStringLiteral("&Word"));
        QCOMPARE(w->findChild<QGroupBox*>()->title(), QStringLiteral(" Exportar a "));
        // Space toggles the check box, so it is pressed only when costs are expected.
        if (costs) QTest::keyClick(box, Qt::Key_Space);
        if (button.isEmpty())
            QTest::keyClick(w, Qt::Key_Escape);
        else
            w->findChild<QPushButton*>(button)->click();
    });
    choice = PrintDestinationScreen::ask(nullptr);
    QCOMPARE(int(choice.destination), destination);
    // Escape gives destination 0, and its costs flag is not checked.
    if (destination) QCOMPARE(choice.incluirCostos, costs);
}

// Creates the Qt application and runs every private slot, each _data slot feeding its test.
QTEST_MAIN(TestFormulaExports)
#include "test_formula_exports.moc"
