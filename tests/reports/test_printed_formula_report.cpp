/*
 * Checks PrintedFormulaReport, which turns a FormulaReport into texts, frames and rules placed in
 * millimetres, along with the paths that carry those pages to a PDF, a preview dialog and a
 * suggested file name. Most tests build the sample report, call pages(), and find texts by their
 * top edge with line() or by their content with find(). The body runs on a 5 mm pitch:
 * identification lines from 42 mm, the nutrient title 15 mm below the last of them, the
 * ingredients 15 mm below the last nutrient, and the totals right after them. Tests that read a
 * PDF back through the external pdftotext program skip when it is missing.
 */
#include "catalog/modal.h"
#include "formula/formulation_service.h"
#include "formula/starter_formulas.h"
#include "reports/formula_print_dispatch.h"
#include "reports/formula_report.h"
#include "reports/formula_report_preview.h"
#include "reports/pdf_report_writer.h"
#include "reports/printed_formula_report.h"

#include <QAction>
#include <QFileDialog>
#include <QFile>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

class TestPrintedFormulaReport : public QObject {
    Q_OBJECT
private slots:
    void pageHeader_data();
    void pageHeader();
    void identification_data();
    void identification();
    void figuresEndAtTheirColumns_data();
    void figuresEndAtTheirColumns();
    void costsOnlyWhenAsked_data();
    void costsOnlyWhenAsked();
    void linesLeftOutOfTheMixAreNotPrinted_data();
    void linesLeftOutOfTheMixAreNotPrinted();
    void sixtyNutrientsContinueOnPageTwo();
    void longNamesStopBeforeTheFigures();
    void placement_data();
    void placement();

    void pdfReadsBack();
    void pdfWithMarginsCutsNothing();
    void pdfOfTheStarterBroilerFormula_data();
    void pdfOfTheStarterBroilerFormula();
    void pdfToAFolderThatDoesNotExist();
    void previewOpensReadable();
    void previewSavesPdf();
    void suggestedName_data();
    void suggestedName();
};

namespace {
const QDate kDay(2024, 3, 15);
// Positions built from text widths are compared within this many millimetres; positions on the
// grid are compared exactly.
constexpr double kTol = 0.01;

using Opt = std::optional<double>;

// Three nutrients cover both limits, a minimum only and a maximum only, so each blank-cell case
// appears. The amounts sum to 885 dry and 1000 as fed, with shares of 0.6 and 0.4, which print as
// percentages. The line costs are 600×0.2 = 120 and 400×0.375 = 150, for a total of 270. sep is
// the decimal mark in every printed figure.
FormulaReport sample(bool costs, QChar sep = u'.')
{
    FormulaReport r;
    r.producto = QStringLiteral("Pollo Parrillero Iniciador");
    r.codigo = QStringLiteral("PPI-01");
    r.version = QStringLiteral("3");
    r.modificada = QDate(2024, 2, 29);
    r.materiaSeca = {88.5, Figure::DryMatter};
    r.cantidadSeca = {885.0, Figure::TotalAmount};
    r.porcentajeSeca = {1.0, Figure::TotalShare};
    r.cantidadHumeda = {1000.0, Figure::TotalAmount};
    r.porcentajeHumeda = {1.0, Figure::TotalShare};
    r.costoSeca = {0.3051, Figure::Money};
    r.costoHumeda = {0.27, Figure::Money};
    r.costoTotal = {270.0, Figure::Money};
    // Each nutrient is name, minimum, maximum and value; a nullopt limit prints as an empty cell
    // with no text.
    r.nutrients = {{QStringLiteral("Proteína Bruta"), 22.0, 24.0, 22.5},
                   {QStringLiteral("Energía Metab. Aves"), 3.05, std::nullopt, 3.1},
                   {QStringLiteral("Fibra Bruta"), std::nullopt, 5.0, 2.75}};
    // Each ingredient is name, dry amount, dry share, as-fed amount, as-fed share and as-fed
    // price.
    r.ingredients = {{QStringLiteral("Maíz"), 531.0, 0.6, 600.0, 0.6, 0.2},
                     {QStringLiteral("Harina de Soja 44"), 354.0, 0.4, 400.0, 0.4, 0.375}};
    r.incluirCostos = costs;
    r.sep = sep;
    r.fecha = kDay;
    return r;
}

// The texts of a page on the line at `y`, left to right.
std::vector<PrintedText> line(const PrintedPage& page, double y)
{
    std::vector<PrintedText> out;
    for (const PrintedText& t : page.texts)
        if (qAbs(t.rect.top() - y) < kTol) out.push_back(t);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.rect.left() < b.rect.left(); });
    return out;
}

// Returns the first exact match in page order, or null, so a text that appears twice is found at
// its first place.
const PrintedText* find(const PrintedPage& page, const QString& text)
{
    for (const PrintedText& t : page.texts)
        if (t.text == text) return &t;
    return nullptr;
}

QStringList texts(const std::vector<PrintedPage>& pages)
{
    QStringList out;
    for (const PrintedPage& p : pages)
        for (const PrintedText& t : p.texts) out << t.text;
    return out;
}

// The page header's texts, as every page repeats them.
QStringList headerTexts(const PrintedPage& page)
{
    QStringList out;
    for (const PrintedText& t : page.texts)
        if (t.rect.top() < PrintedFormulaReport::kFirstLine - 1) out << t.text;
    return out;
}

// Writes to standard output ("-") and returns an empty string on a non-zero exit or after 30
// seconds, so a failed run shows up as missing text in the callers' checks. The default -layout
// keeps the columns side by side.
QString pdftotext(const QString& pdf, const QStringList& options = {QStringLiteral("-layout")})
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), options + QStringList{pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool havePdftotext()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// A formula of the starter library, formulated, as the workspace shows it afterwards.
std::optional<std::pair<Formula, FormulaTotals>> starterBroiler()
{
    // Takes the first starter formula with base id 1 and code "1", formulates it against its own
    // catalogue at its own quantity, and returns the formulated formula with its totals. It
    // returns nullopt when no such formula exists or no amounts were written.
    for (auto& [formula, catalogue] : starterFormulas()) {
        if (formula.header.idBase != 1 || formula.header.codigo != QStringLiteral("1")) continue;
        const FormulationResult run = FormulationService::formulate(formula, catalogue, formula.cantidad, u'.');
        if (!run.amountsWritten) return std::nullopt;
        return std::make_pair(run.formula, run.totals);
    }
    return std::nullopt;
}
} // namespace

void TestPrintedFormulaReport::pageHeader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    // x and y are the text's top-left corner in millimetres; points is the font size.
    QTest::newRow("program") << "Kornalia" << 11.0 << 5.0 << 12.0 << true;
    QTest::newRow("date") << "Fecha de Impresión: 15/03/2024" << 160.0 << 6.0 << 8.0 << false;
    QTest::newRow("title") << "COMPOSICIÓN DE FÓRMULAS" << 60.0 << 19.0 << 12.0 << true;
    QTest::newRow("name") << "Pollo Parrillero Iniciador" << 13.0 << 33.0 << 12.0 << true;
}

void TestPrintedFormulaReport::pageHeader()
{
    QFETCH(QString, text);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, points);
    QFETCH(bool, bold);
    FormulaReport r = sample(true);
    // Blanks around the product name: the "name" row finds the text only if the page trims them.
    r.producto = QStringLiteral("  Pollo Parrillero Iniciador ");
    const auto pages = PrintedFormulaReport::pages(r);
    const PrintedText* t = find(pages.front(), text);
    QVERIFY(t);
    QCOMPARE(t->rect.topLeft(), QPointF(x, y));
    QCOMPARE(t->points, points);
    QCOMPARE(t->bold, bold);
    // The name's box, drawn thicker, and the rule along the top.
    const PrintedFrame& box = pages.front().frames.front();
    // The name at 13, 33 sits inside this 10, 31, 150×7 box, which is the page's first frame and
    // is drawn with a wider pen than the last frame.
    QCOMPARE(box.rect, QRectF(10, 31, 150, 7));
    QVERIFY(box.widthMm > pages.front().frames.back().widthMm);
    // The first rule is horizontal and lies above 5 mm, above the program name's top.
    QCOMPARE(pages.front().rules.front().line.y1(), pages.front().rules.front().line.y2());
    QVERIFY(pages.front().rules.front().line.y1() < 5);
}

void TestPrintedFormulaReport::identification_data()
{
    QTest::addColumn<bool>("costs");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("values");
    const QStringList labels{"Código:", "Versión:", "Última modificación:", "Materia Seca:"};
    const QStringList values{"PPI-01", "3", "29/02/2024", "88.50 %"};
    QTest::newRow("without costs") << false << labels << values;
    QTest::newRow("with costs") << true
                                << labels + QStringList{"Costo U.Húmeda:", "Costo U.Seca:", "Costo Total:"}
                                << values + QStringList{"$ 0.27", "$ 0.3051", "$ 270.00"};
}

void TestPrintedFormulaReport::identification()
{
    QFETCH(bool, costs);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, values);
    const PrintedPage page = PrintedFormulaReport::pages(sample(costs)).front();
    std::optional<double> valueX;
    for (int i = 0; i < labels.size(); ++i) {
        // Lines at 42, 47, 52 and on; with costs the seventh lies at 72.
        const double y = 42 + 5 * i;
        const auto texts = line(page, y);
        // Exactly a label and a value on each line, and nothing else.
        QCOMPARE(int(texts.size()), 2);
        QCOMPARE(texts[0].text, labels[i]);
        QCOMPARE(texts[0].rect.left(), 13.0);
        QCOMPARE(texts[0].points, 8.0);
        QVERIFY(!texts[0].bold);
        QCOMPARE(texts[1].text, values[i]);
        QVERIFY(texts[1].bold);
        // The values in one column from 40 mm, never over their labels.
        QVERIFY(texts[1].rect.left() >= 40);
        QVERIFY(texts[1].rect.left() > texts[0].rect.right());
        // Every value shares the first value's left edge.
        if (valueX) QCOMPARE(texts[1].rect.left(), *valueX);
        valueX = texts[1].rect.left();
    }
    // The nutrient table follows ten millimetres below the last line.
    const PrintedText* nutrientes = find(page, QStringLiteral("NUTRIENTES"));
    QVERIFY(nutrientes);
    // Four labels put the title at 42 + 15 + 15 = 72; seven put it at 87.
    QCOMPARE(nutrientes->rect.topLeft(), QPointF(13, 42 + 5 * (labels.size() - 1) + 15));
}

void TestPrintedFormulaReport::figuresEndAtTheirColumns_data()
{
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<int>("row"); // lines below the nutrient title
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QList<double>>("ends");
    // Without costs the nutrient title is at 72 mm.
    QTest::newRow("nutrient headings") << QChar(u'.') << 0 << QStringList{"NUTRIENTES", "Mínimo", "Máximo", "Valor"}
                                       << QList<double>{-13, 90, 115, 140};
    QTest::newRow("nutrient") << QChar(u'.') << 1 << QStringList{"Proteína Bruta", "22.00", "24.00", "22.50"}
                              << QList<double>{-17, 90, 115, 140};
    // A missing maximum emits no text, so the line has three cells and the value still ends at
    // 140.
    QTest::newRow("only a minimum: Máximo empty")
        << QChar(u'.') << 2 << QStringList{"Energía Metab. Aves", "3.05", "3.10"} << QList<double>{-17, 90, 140};
    QTest::newRow("only a maximum") << QChar(u',') << 3 << QStringList{"Fibra Bruta", "5,00", "2,75"}
                                    << QList<double>{-17, 115, 140};
    QTest::newRow("ingredient headings") << QChar(u'.') << 5 << QStringList{"INGREDIENTES", "Base Seca", "Base Húmeda"}
                                         << QList<double>{-13, 90, 125};
    QTest::newRow("ingredient") << QChar(u'.') << 6 << QStringList{"Maíz", "531.00", "60.00 %", "600.00", "60.00 %"}
                                << QList<double>{-17, 90, 105, 125, 140};
    QTest::newRow("ingredient, comma") << QChar(u',') << 7
                                       << QStringList{"Harina de Soja 44", "354,00", "40,00 %", "400,00", "40,00 %"}
                                       << QList<double>{-17, 90, 105, 125, 140};
    // The totals line carries the mix's dry matter at -35, which is checked as a lower bound, not
    // as an exact start.
    QTest::newRow("totals") << QChar(u',') << 8
                            << QStringList{"Materia Seca", "88,50 %", "885,00", "100,00 %", "1000,00", "100,00 %"}
                            << QList<double>{-17, -35, 90, 105, 125, 140};
}

// Cells whose end is negative start there instead (left-aligned).
void TestPrintedFormulaReport::figuresEndAtTheirColumns()
{
    QFETCH(QChar, sep);
    QFETCH(int, row);
    QFETCH(QStringList, cells);
    QFETCH(QList<double>, ends);
    const PrintedPage page = PrintedFormulaReport::pages(sample(false, sep)).front();
    // Rows 5 and above sit one extra line lower. For example, the ingredient heading at row 5 is
    // 72 + 25 + 5 = 102, 15 mm below the last nutrient at 87.
    const double y = 72 + 5 * row + (row >= 5 ? 5 : 0);
    const auto texts = line(page, y);
    QStringList shown;
    for (const auto& t : texts) shown << t.text;
    QCOMPARE(shown, cells);
    for (int i = 0; i < cells.size(); ++i) {
        const PrintedText& t = texts[static_cast<size_t>(i)];
        QCOMPARE(t.points, 8.0);
        // A positive end is a right edge, and the text must be right-aligned there.
        if (ends[i] > 0) {
            QVERIFY2(qAbs(t.rect.right() - ends[i]) < kTol, qPrintable(t.text));
            QVERIFY(t.align & Qt::AlignRight);
        } else if (i == 1 && row == 8) {
            // The mix's dry matter on the totals line: from 35 mm, clear of its label.
            QVERIFY(t.rect.left() >= -ends[i]);
            QVERIFY(t.rect.left() > texts[0].rect.right());
        } else {
            QCOMPARE(t.rect.left(), -ends[i]);
        }
    }
    const bool heading = row == 0 || row == 5;
    // Only the two heading lines and the totals line are bold.
    for (const auto& t : texts) QCOMPARE(t.bold, heading || row == 8);
}

void TestPrintedFormulaReport::costsOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("costs");
    QTest::addColumn<double>("ruleEnd");
    // The totals rules end 3 mm short of the last column's end: 140 without costs and 180 with
    // them.
    QTest::newRow("without costs") << false << 137.0;
    QTest::newRow("with costs") << true << 177.0;
}

void TestPrintedFormulaReport::costsOnlyWhenAsked()
{
    QFETCH(bool, costs);
    QFETCH(double, ruleEnd);
    const auto pages = PrintedFormulaReport::pages(sample(costs));
    QCOMPARE(int(pages.size()), 1);
    const PrintedPage& page = pages.front();
    const QStringList all = texts(pages);
    // The cost labels, headings and figures: the line costs are 120.00 and 150.00, a price 0.38.
    for (const QString& cost : {QStringLiteral("Costo"), QStringLiteral("$"), QStringLiteral("120.00"),
                                QStringLiteral("150.00"), QStringLiteral("0.38")})
        QCOMPARE(all.filter(cost).isEmpty(), !costs);
    // The totals line between two rules as long as its figures.
    const double totalsY = (costs ? 87 : 72) + 5 * 8 + 5;
    const PrintedText* label = find(page, QStringLiteral("Materia Seca"));
    QVERIFY(label);
    QCOMPARE(label->rect.top(), totalsY);
    // Three rules: the one along the top of the page, then the pair around the totals.
    QCOMPARE(int(page.rules.size()), 3);
    for (size_t i = 1; i < 3; ++i) {
        QCOMPARE(page.rules[i].line.x1(), 13.0);
        QCOMPARE(page.rules[i].line.x2(), ruleEnd);
    }
    QVERIFY(page.rules[1].line.y1() < totalsY && page.rules[2].line.y1() > label->rect.bottom());
    if (costs) {
        QVERIFY(qAbs(find(page, QStringLiteral("Costo Unit."))->rect.right() - 160) < kTol);
        QVERIFY(qAbs(find(page, QStringLiteral("Costo Total"))->rect.right() - 180) < kTol);
        // Maíz lies two lines above the totals, with Soja between them.
        const auto maiz = line(page, totalsY - 10);
        QCOMPARE(maiz.back().text, QStringLiteral("120.00"));
        QVERIFY(qAbs(maiz.back().rect.right() - 180) < kTol);
        // The price 0.2 prints as "0.20", ending at 160, and the line cost ends at 180.
        QCOMPARE(maiz[maiz.size() - 2].text, QStringLiteral("0.20"));
        QVERIFY(qAbs(maiz[maiz.size() - 2].rect.right() - 160) < kTol);
        const auto totals = line(page, totalsY);
        QCOMPARE(totals.back().text, QStringLiteral("$ 270.00"));
        QVERIFY(qAbs(totals.back().rect.right() - 180) < kTol);
    } else {
        // Nothing right of the last column but the printing date.
        for (const PrintedText& t : page.texts)
            if (t.rect.top() > 30) QVERIFY2(t.rect.right() <= 140 + kTol, qPrintable(t.text));
    }
    // The heading frames: from 10 mm, 1.5 mm above their line, 5 mm high.
    const PrintedText* nutrientes = find(page, QStringLiteral("NUTRIENTES"));
    // The nutrient heading frame is 140 wide and the ingredient one 180, with or without costs.
    QCOMPARE(page.frames[1].rect, QRectF(10, nutrientes->rect.top() - 1.5, 140, 5));
    const PrintedText* ingredientes = find(page, QStringLiteral("INGREDIENTES"));
    QCOMPARE(page.frames[2].rect, QRectF(10, ingredientes->rect.top() - 1.5, 180, 5));
}

void TestPrintedFormulaReport::linesLeftOutOfTheMixAreNotPrinted_data()
{
    QTest::addColumn<QList<double>>("amounts"); // as fed; a negative one is no amount
    QTest::addColumn<QStringList>("printed");
    // Soja, at 0, is dropped, and Sorgo moves up into its line.
    QTest::newRow("one at 0") << QList<double>{600, 0, 400} << QStringList{"Maíz", "Sorgo"};
    // The third line keeps its amount fields at their defaults because the loop below never sets
    // them.
    QTest::newRow("one without an amount") << QList<double>{600, 400, -1} << QStringList{"Maíz", "Harina de Soja 44"};
    // No line is printed; the headings remain and the totals follow right below them.
    QTest::newRow("all at 0: the headings only") << QList<double>{0, 0, 0} << QStringList{};
}

void TestPrintedFormulaReport::linesLeftOutOfTheMixAreNotPrinted()
{
    QFETCH(QList<double>, amounts);
    QFETCH(QStringList, printed);
    Formula f;
    f.header.id = 7;
    f.header.codigo = QStringLiteral("7");
    f.header.version = 1;
    f.header.producto = QStringLiteral("Prueba");
    const QStringList names{"Maíz", "Harina de Soja 44", "Sorgo"};
    for (int i = 0; i < 3; ++i) {
        IngredientLine l;
        l.id = i + 1;
        l.nombre = names[i];
        l.materia_seca = 88;
        l.costo_humeda = 0.2;
        if (amounts[i] >= 0) {
            l.cantidad_humeda = amounts[i];
            // The dry amount is 88% of the as-fed one, to match materia_seca, and both shares are
            // fractions of 1000.
            l.cantidad_seca = amounts[i] * 0.88;
            l.porcentaje_humeda = amounts[i] / 1000;
            l.porcentaje_seca = amounts[i] / 1000;
        }
        f.ingredients.push_back(l);
    }
    f.nutrients.push_back({1, QStringLiteral("Proteína Bruta"), 20.0, std::nullopt, 21.0, std::nullopt});
    FormulaReport fromFormula = FormulaReport::from(f, FormulaTotals{}, true, true, u'.', kDay);
    // A report made by hand, with the lines left in, prints the same.
    FormulaReport byHand = fromFormula;
    byHand.ingredients.clear();
    for (const IngredientLine& l : f.ingredients)
        byHand.ingredients.push_back({l.nombre, l.cantidad_seca, l.porcentaje_seca, l.cantidad_humeda,
                                      l.porcentaje_humeda, l.costo_humeda});
    for (const FormulaReport& r : {fromFormula, byHand}) {
        const PrintedPage page = PrintedFormulaReport::pages(r).front();
        const PrintedText* heading = find(page, QStringLiteral("INGREDIENTES"));
        QVERIFY(heading);
        QVERIFY(find(page, QStringLiteral("Base Húmeda")));
        QStringList names;
        // Four lines below the heading are enough for three ingredients and the totals; the totals
        // label is left out of the names.
        for (int i = 0; i < 4; ++i) {
            const auto texts = line(page, heading->rect.top() + 5 * (i + 1));
            if (!texts.empty() && texts.front().text != QStringLiteral("Materia Seca")) names << texts.front().text;
        }
        QCOMPARE(names, printed);
        // The totals line right below the last printed line.
        QCOMPARE(find(page, QStringLiteral("Materia Seca"))->rect.top(), heading->rect.top() + 5 * (printed.size() + 1));
        // Every nutrient is listed.
        QVERIFY(find(page, QStringLiteral("Proteína Bruta")));
    }
}

void TestPrintedFormulaReport::sixtyNutrientsContinueOnPageTwo()
{
    FormulaReport r = sample(true);
    r.nutrients.clear();
    // Sixty nutrients after the identification block with costs do not fit on one page.
    for (int i = 1; i <= 60; ++i)
        r.nutrients.push_back({QStringLiteral("Nutriente %1").arg(i), 1.0, std::nullopt, 1.5});
    const auto pages = PrintedFormulaReport::pages(r);
    QCOMPARE(int(pages.size()), 2);
    // The second page repeats the header and the name box but not the identification lines.
    QCOMPARE(headerTexts(pages[1]), headerTexts(pages[0]));
    QCOMPARE(headerTexts(pages[0]), (QStringList{"Kornalia", "Fecha de Impresión: 15/03/2024", "COMPOSICIÓN DE FÓRMULAS",
                                                 "Pollo Parrillero Iniciador"}));
    QCOMPARE(pages[1].frames.front().rect, QRectF(10, 31, 150, 7));

    // Every nutrient once, in order; no line at or below the full mark.
    QStringList names;
    std::vector<std::pair<int, double>> where; // page, y
    for (int p = 0; p < 2; ++p)
        for (const PrintedText& t : pages[static_cast<size_t>(p)].texts)
            if (t.text.startsWith(QStringLiteral("Nutriente "))) {
                names << t.text;
                where.push_back({p, t.rect.top()});
                // No nutrient line may start at or below kPageFull.
                QVERIFY(t.rect.top() < PrintedFormulaReport::kPageFull);
            }
    QCOMPARE(names.size(), 60);
    for (int i = 0; i < 60; ++i) QCOMPARE(names[i], QStringLiteral("Nutriente %1").arg(i + 1));
    // The first page is full from 92 mm to 262 mm: 35 lines; the rest resume at 42 mm.
    QCOMPARE(where[34], std::make_pair(0, 262.0));
    QCOMPARE(where[35], std::make_pair(1, 42.0));
    QCOMPARE(where[59], std::make_pair(1, 42.0 + 5 * 24));
    // The column headings are not repeated; the ingredients follow on page two.
    QVERIFY(!find(pages[1], QStringLiteral("Mínimo")));
    QVERIFY(!find(pages[1], QStringLiteral("Código:")));
    // The last nutrient lies at 42 + 5×24 = 162, and the ingredient title 15 below it, at 177.
    QCOMPARE(find(pages[1], QStringLiteral("INGREDIENTES"))->rect.top(), 42.0 + 5 * 25 + 10);
    QCOMPARE(int(pages[1].frames.size()), 2); // the name's box and the ingredient headings
}

void TestPrintedFormulaReport::longNamesStopBeforeTheFigures()
{
    FormulaReport r = sample(true);
    // Sixty wide letters overflow the 150 mm name box.
    r.producto = QString(60, u'W');
    r.nutrients.front().nombre = QStringLiteral("Un nutriente de nombre muy largo ") + QString(40, u'x');
    r.ingredients.front().nombre = QStringLiteral("Un ingrediente de nombre muy largo ") + QString(40, u'x');
    const PrintedPage page = PrintedFormulaReport::pages(r).front();
    // With costs, 92 is the first nutrient line, and 92 + 30 = 122 is Maíz, below the ingredient
    // heading at 117.
    for (const double y : {92.0, 92.0 + 5 * 6}) {
        const auto texts = line(page, y);
        // A name cut short ends in an ellipsis and stays left of the first figure.
        QVERIFY(texts.front().text.endsWith(QChar(0x2026)));
        QVERIFY(texts.front().rect.right() < texts[1].rect.left());
    }
    const PrintedText name = line(page, 33).front();
    QVERIFY(name.text.endsWith(QChar(0x2026)));
    // The name stays inside the box, whose right edge is 10 + 150 = 160.
    QVERIFY(name.rect.right() < 160);
}

void TestPrintedFormulaReport::placement_data()
{
    QTest::addColumn<QRectF>("printable");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<bool>("shrinks");
    QTest::newRow("the whole paper") << QRectF(0, 0, 210, 297) << false << false;
    QTest::newRow("a printer's usual margins") << QRectF(2, 3, 206, 291) << false << false;
    // The top rule lies above 5 mm, so a 6 mm top margin forces a shift, while the drawing still
    // fits the width.
    QTest::newRow("6 mm: shifted") << QRectF(6, 6, 198, 285) << true << false;
    // A 180 mm wide area is narrower than the extent, which spans more than 180 mm, so only
    // scaling makes it fit.
    QTest::newRow("15 mm: shrunk to fit") << QRectF(15, 15, 180, 267) << true << true;
}

void TestPrintedFormulaReport::placement()
{
    QFETCH(QRectF, printable);
    QFETCH(bool, moves);
    QFETCH(bool, shrinks);
    const auto pages = PrintedFormulaReport::pages(sample(true));
    const QRectF extent = PrintedFormulaReport::extent(pages);
    // The drawing starts at the name's box and ends past the printing date.
    QVERIFY(extent.left() < 10 && extent.left() > 9);
    QVERIFY(extent.right() > 190 && extent.right() < 210);
    const QTransform place = PrintedFormulaReport::placement(extent, printable);
    QCOMPARE(!place.isIdentity(), moves);
    QCOMPARE(place.m11() < 1, shrinks);
    // The scale is the same along both axes, so text keeps its proportions.
    QCOMPARE(place.m11(), place.m22());
    // The 1e-9 allowance absorbs rounding at the printable area's edges.
    QVERIFY(printable.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(place.mapRect(extent)));
}

void TestPrintedFormulaReport::pdfReadsBack()
{
    if (!havePdftotext()) QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fórmula.pdf"));
    FormulaReport r = sample(false, u',');
    r.producto += QStringLiteral(" gjpq");
    for (int i = 1; i <= 60; ++i)
        r.nutrients.push_back({QStringLiteral("Nutriente %1").arg(i), 1.0, std::nullopt, 1.5});
    // write returns nullopt on success and an error message otherwise.
    QCOMPARE(PdfReportWriter().write(r, path), std::nullopt);
    // Without -layout the text follows reading order, and the pages are split at form feeds.
    const QString text = pdftotext(path, {});
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    for (const QString& page : pages) {
        QVERIFY(page.contains(QStringLiteral("COMPOSICIÓN DE FÓRMULAS")));
        QVERIFY(page.contains(QStringLiteral("Fecha de Impresión: 15/03/2024")));
        QVERIFY(page.contains(QStringLiteral("Pollo Parrillero Iniciador")));
    }
    QVERIFY(pages[0].contains(QStringLiteral("Última modificación:")));
    QVERIFY(pages[0].contains(QStringLiteral("88,50 %")));
    QVERIFY(pages[1].contains(QStringLiteral("Nutriente 60")));
    QVERIFY(pages[1].contains(QStringLiteral("Harina de Soja 44")));
    QVERIFY(pages[1].contains(QStringLiteral("40,00 %")));
    QVERIFY(!text.contains(QStringLiteral("Costo")));
}

void TestPrintedFormulaReport::pdfWithMarginsCutsNothing()
{
    if (!havePdftotext()) QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("margenes.pdf"));
    const double margin = 15;
    {
        // The writer lives in its own scope so that it finishes the file before pdftotext reads
        // it.
        QPdfWriter pdf(path);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
        QVERIFY(PrintedFormulaReport::paint(sample(true), pdf));
    }
    // Every word's box inside the printable area, and every text whole.
    const QString boxes = pdftotext(path, {QStringLiteral("-bbox")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    // One millimetre is 72/25.4 ≈ 2.835 points, so the 15 mm margin is about 42.5 points.
    const double pt = 72 / 25.4;
    const QRectF area(margin * pt, margin * pt, (210 - 2 * margin) * pt, (297 - 2 * margin) * pt);
    QStringList words;
    for (auto m = word.globalMatch(boxes); m.hasNext();) {
        const auto w = m.next();
        const QRectF box(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                         QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()));
        QVERIFY2(area.contains(box), qPrintable(w.captured(5)));
        words << w.captured(5);
    }
    // These words must come back whole, so nothing near the area's edges was split or cut.
    for (const QString& whole : {QStringLiteral("Kornalia"), QStringLiteral("Impresión:"), QStringLiteral("15/03/2024"),
                                 QStringLiteral("COMPOSICIÓN"), QStringLiteral("Total:"), QStringLiteral("270.00")})
        QVERIFY2(words.contains(whole), qPrintable(whole));
}

void TestPrintedFormulaReport::pdfOfTheStarterBroilerFormula_data()
{
    QTest::addColumn<bool>("costs");
    QTest::addColumn<QString>("golden");
    QTest::newRow("without costs") << false << "printed_broiler.txt";
    QTest::newRow("with costs") << true << "printed_broiler_costs.txt";
}

// The layout as pdftotext reads it: a drift in the lines, their order or their words shows here.
void TestPrintedFormulaReport::pdfOfTheStarterBroilerFormula()
{
    QFETCH(bool, costs);
    QFETCH(QString, golden);
    if (!havePdftotext()) QSKIP("pdftotext (poppler-utils) is not installed");
    const auto broiler = starterBroiler();
    QVERIFY(broiler);
    FormulaReport r = FormulaReport::from(broiler->first, broiler->second, true, costs, u'.', kDay);
    // A fixed modification date, so the golden text does not depend on when the formula was
    // formulated.
    r.modificada = QDate(2024, 3, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pollo.pdf"));
    QCOMPARE(PdfReportWriter().write(r, path), std::nullopt);
    // How many blanks and empty lines part two texts depends on the font's widths: the lines, their
    // order and their words are what must not drift (the positions are checked on the laid-out pages).
    QStringList lines;
    // Each line is trimmed, runs of two or more blanks become one, consecutive empty lines
    // collapse to one, and trailing empty lines are dropped.
    for (QString l : pdftotext(path).split(u'\n')) {
        l = l.trimmed();
        l.replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" "));
        if (l.isEmpty() && !lines.isEmpty() && lines.back().isEmpty()) continue;
        lines << l;
    }
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    const QString got = lines.join(u'\n') + u'\n';
    const QString file = QStringLiteral(KORNALIA_GOLDEN_DIR "/") + golden;
    // With the variable set, the expected file is first rewritten with this run's text, so the
    // comparison after it passes.
    if (qEnvironmentVariableIsSet("KORNALIA_UPDATE_GOLDEN")) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(got.toUtf8());
    }
    QFile in(file);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(file));
    QCOMPARE(got, QString::fromUtf8(in.readAll()));
}

void TestPrintedFormulaReport::pdfToAFolderThatDoesNotExist()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/existe/formula.pdf"));
    // A missing parent folder is not created: write fails with a message that names the file, and
    // no file is left behind.
    const auto error = PdfReportWriter().write(sample(true), path);
    QVERIFY(error);
    QVERIFY(error->startsWith(QStringLiteral("No es posible grabar el archivo")));
    QVERIFY(error->contains(QStringLiteral("formula.pdf")));
    QVERIFY(!QFile::exists(path));
}

void TestPrintedFormulaReport::previewOpensReadable()
{
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    FormulaReport r = sample(true);
    // These add to the sample's three nutrients, so the preview holds two pages.
    for (int i = 1; i <= 60; ++i)
        r.nutrients.push_back({QStringLiteral("Nutriente %1").arg(i), 1.0, std::nullopt, 1.5});
    bool fitted = false;
    bool canSave = false;
    int pages = 0;
    QString title;
    whenModal([&](QWidget* preview) {
        fitted = preview->findChild<QAction*>(QStringLiteral("fitWidthAction"))->isChecked();
        canSave = preview->findChild<QAction*>(QStringLiteral("cmdGuardarPdf")) != nullptr;
        pages = preview->findChild<QPrintPreviewWidget*>()->pageCount();
        // Title and object name are joined with '|' so that one comparison covers both.
        title = preview->windowTitle() + u'|' + preview->objectName();
        preview->close();
    });
    FormulaReportPreview::exec(r, &owner);
    QVERIFY(fitted);
    QVERIFY(canSave);
    QCOMPARE(pages, 2);
    QCOMPARE(title, QStringLiteral("Composición de Fórmulas - Pollo Parrillero Iniciador|formulaReportPreview"));
}

void TestPrintedFormulaReport::previewSavesPdf()
{
    if (!havePdftotext()) QSKIP("pdftotext (poppler-utils) is not installed");
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("guardada"));
    QString suggested;
    // The inner callback answers the dialog that the save action opens. Any other dialog is closed
    // so that nothing stays blocked. The suggested name is read before the file is replaced with a
    // path that has no ending.
    whenModal([&](QWidget* preview) {
        whenModal([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            if (!files) {
                dialog->close();
                return;
            }
            suggested = files->selectedFiles().value(0);
            files->selectFile(path);
            static_cast<QDialog*>(files)->accept();
        });
        preview->findChild<QAction*>(QStringLiteral("cmdGuardarPdf"))->trigger();
        preview->close();
    });
    FormulaReportPreview::exec(sample(true), &owner);
    QVERIFY2(suggested.endsWith(QStringLiteral("/Fórmula PPI-01 versión 3.pdf")), qPrintable(suggested));
    // The ending is added, and the file is the printed formula.
    const QString text = pdftotext(path + QStringLiteral(".pdf"));
    QVERIFY(text.contains(QStringLiteral("COMPOSICIÓN DE FÓRMULAS")));
    QVERIFY(text.contains(QStringLiteral("Costo Total")));
}

void TestPrintedFormulaReport::suggestedName_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("name");
    QTest::newRow("code and version") << "PPI-01" << "3" << "Fórmula PPI-01 versión 3.pdf";
    // With no code and no version, neither part nor its words appear in the name.
    QTest::newRow("never saved") << "" << "" << "Fórmula.pdf";
    // '/', ':', '*' and '?' each become '_': "A/B:C*?" turns into "A_B_C__".
    QTest::newRow("no folder from a code") << "A/B:C*?" << "1" << "Fórmula A_B_C__ versión 1.pdf";
}

void TestPrintedFormulaReport::suggestedName()
{
    QFETCH(QString, codigo);
    QFETCH(QString, version);
    QFETCH(QString, name);
    FormulaReport r = sample(false);
    r.codigo = codigo;
    r.version = version;
    QCOMPARE(FormulaPrintDispatch::suggestedName(r, QStringLiteral(".pdf")), name);
}

QTEST_MAIN(TestPrintedFormulaReport)
#include "test_printed_formula_report.moc"
