/*
 * FigureFormat maps each Figure kind to one display rule: its decimals, scaling, prefix or suffix,
 * and how tiny values show. Each expected text is checked with both separators, and an empty
 * optional yields an empty string. The rounding helpers are checked in both tie modes.
 * FormulaMath's limit marks are checked to compare the texts shown, not the raw doubles.
 * spreadsheetFormat is checked to give a cell format that shows the same digits.
 */
#include "common/figure_format.h"
#include "formula/formula_math.h"

#include <QtTest>

// A figure is shown and compared the same way everywhere: the text a cell shows and the mark beside it
// never disagree, whatever binary neighbour the double is.
class TestFigureFormat : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void halfEven_data();
    void halfEven();
    void markAgreesWithText_data();
    void markAgreesWithText();
    void spreadsheetFormat_data();
    void spreadsheetFormat();
};

// Registering Figure lets it serve as a column type in addColumn and QFETCH.
Q_DECLARE_METATYPE(Figure)

void TestFigureFormat::text_data()
{
    // 311.52849999999995 lies just below the half, yet Amount shows 311.529, so the tie is taken
    // as the decimal reads. TotalShare scales 0.99995 to 99.995, which rounds to 100.00. UnitPrice
    // keeps up to four decimals but at least two (7.0 gives "$ 7.00").
    QTest::addColumn<double>("value");
    QTest::addColumn<Figure>("figure");
    QTest::addColumn<QString>("expected");
    QTest::newRow("binary neighbour below a half") << 311.52849999999995 << Figure::Amount << QStringLiteral("311.529");
    QTest::newRow("a half at the last place") << 0.0005 << Figure::Amount << QStringLiteral("0.001");
    QTest::newRow("2.675 as typed") << 2.675 << Figure::NutrientLevel << QStringLiteral("2.68");
    QTest::newRow("negative half away from zero") << -2.675 << Figure::NutrientLevel << QStringLiteral("-2.68");
    QTest::newRow("negative share that rounds to zero") << -0.00004 << Figure::TotalShare << QStringLiteral("0.00");
    QTest::newRow("small negative level") << -0.004 << Figure::NutrientLevel << QStringLiteral("-0.004");
    // No thousands grouping appears, so the only '.' in each text is the decimal mark. That is
    // what lets the comma check below swap it.
    QTest::newRow("ten million") << 1e7 << Figure::Money << QStringLiteral("$ 10000000.00");
    QTest::newRow("share of a fraction") << 0.123456 << Figure::Share << QStringLiteral("12.35");
    QTest::newRow("total share") << 0.99995 << Figure::TotalShare << QStringLiteral("100.00");
    QTest::newRow("price with optional decimals") << 0.2625 << Figure::UnitPrice << QStringLiteral("$ 0.2625");
    QTest::newRow("price trailing zeros dropped") << 7.0 << Figure::UnitPrice << QStringLiteral("$ 7.00");
    QTest::newRow("dry matter") << 88.456 << Figure::DryMatter << QStringLiteral("88.46 %");
    QTest::newRow("total amount") << 1000.0 << Figure::TotalAmount << QStringLiteral("1000.00");
    QTest::newRow("total amount third decimal") << 1050.1235 << Figure::TotalAmount << QStringLiteral("1050.124");
    QTest::newRow("analysis change") << 1.0005 << Figure::AnalysisChange << QStringLiteral("1.001");
    QTest::newRow("report share") << 0.25 << Figure::ReportShare << QStringLiteral("25.00 %");
    QTest::newRow("composition share") << 0.125 << Figure::CompositionShare << QStringLiteral("12.50%");
    QTest::newRow("tiny composition amount") << 0.004 << Figure::CompositionAmount << QStringLiteral("0.004");
    QTest::newRow("report percent") << 0.885 << Figure::ReportPercent << QStringLiteral("88.50 %");
    QTest::newRow("report price") << 0.2 << Figure::ReportPrice << QStringLiteral("0.200");
    // A price, content or amount that is not zero never reads as zero; shares and batches read as they round.
    QTest::newRow("price per mg") << 0.00004 << Figure::UnitPrice << QStringLiteral("$ 0.00004");
    QTest::newRow("catalogue price per mg") << 0.0000456789 << Figure::CataloguePrice << QStringLiteral("0.0000457");
    QTest::newRow("tiny amount") << 0.0004 << Figure::Amount << QStringLiteral("0.0004");
    QTest::newRow("tiny level") << 0.001 << Figure::NutrientLevel << QStringLiteral("0.001");
    QTest::newRow("tiny batch cost") << 0.00001 << Figure::Money << QStringLiteral("$ 0.00001");
    // A share of 1e-7 reads 0.00, unlike a price, content or amount of the same size.
    QTest::newRow("tiny share") << 0.0000001 << Figure::Share << QStringLiteral("0.00");
    QTest::newRow("zero price") << 0.0 << Figure::UnitPrice << QStringLiteral("$ 0.00");
}

void TestFigureFormat::text()
{
    QFETCH(double, value);
    QFETCH(Figure, figure);
    QFETCH(QString, expected);
    QCOMPARE(FigureFormat::text(value, figure, u'.'), expected);
    // The comma form is the period text with every '.' replaced, which holds because each expected
    // text has no other period.
    QString comma = expected;
    comma.replace(u'.', u',');
    QCOMPARE(FigureFormat::text(value, figure, u','), comma);
    QCOMPARE(FigureFormat::text(std::nullopt, figure, u'.'), QString());
}

// Each row gives both results: half-even and half-away-from-zero. 2.665 gives 2.66 against 2.67,
// and 0.5 gives 0 against 1. The binary-neighbour row shows both modes treating 311.52849999999995
// as an exact tie.
void TestFigureFormat::halfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("even");
    QTest::addColumn<double>("away");
    QTest::newRow("2.675") << 2.675 << 2 << 2.68 << 2.68;
    QTest::newRow("2.665") << 2.665 << 2 << 2.66 << 2.67;
    QTest::newRow("binary neighbour") << 311.52849999999995 << 3 << 311.528 << 311.529;
    QTest::newRow("negative half") << -0.0025 << 3 << -0.002 << -0.003;
    QTest::newRow("0.5 to a whole") << 0.5 << 0 << 0.0 << 1.0;
    QTest::newRow("large") << 12345678.125 << 2 << 12345678.12 << 12345678.13;
}

void TestFigureFormat::halfEven()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, even);
    QFETCH(double, away);
    QCOMPARE(FigureFormat::roundHalfEven(value, decimals), even);
    QCOMPARE(FigureFormat::roundHalfAway(value, decimals), away);
}

// In each pair the amount differs from its limit by a hair, yet both produce the same Amount text.
void TestFigureFormat::markAgreesWithText_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("minimum");
    QTest::newRow("311.5285 against 311.529") << 311.52849999999995 << 311.529;
    QTest::newRow("0.0005 against 0.001") << 0.0005 << 0.001;
    QTest::newRow("1e7 against itself") << 1e7 << 1e7;
    QTest::newRow("just under a whole") << 99.99949999999999 << 100.0;
    QTest::newRow("small values as shown") << 0.00040000000000000002 << 0.0004;
}

// A cell and its limit that read the same carry no mark.
void TestFigureFormat::markAgreesWithText()
{
    QFETCH(double, amount);
    QFETCH(double, minimum);
    QCOMPARE(FigureFormat::text(amount, Figure::Amount, u'.'), FigureFormat::text(minimum, Figure::Amount, u'.'));
    QCOMPARE(FigureFormat::compareShown(amount, minimum, Figure::Amount), 0);
    // Both limits equal the value as shown, so neither below-minimum nor above-maximum may be
    // flagged on the as-fed basis.
    IngredientLine l;
    l.cantidad_humeda = amount;
    l.minimo = minimum;
    l.maximo = minimum;
    QVERIFY(!FormulaMath::belowMinimum(l, Basis::AsFed));
    QVERIFY(!FormulaMath::aboveMaximum(l, Basis::AsFed));
    // A small level shown below its limit is marked: the mark compares what the text shows.
    NutrientLine n;
    n.valor = amount;
    n.minimo = minimum;
    n.maximo = minimum;
    // For nutrient levels the mark is expected exactly when their NutrientLevel texts differ,
    // whatever the raw doubles are.
    QCOMPARE(FormulaMath::outsideLimits(n),
             FigureFormat::text(amount, Figure::NutrientLevel, u'.') != FigureFormat::text(minimum, Figure::NutrientLevel, u'.'));
}

void TestFigureFormat::spreadsheetFormat_data()
{
    // A cell holding the value shows, through its format, the digits the program shows.
    QTest::addColumn<double>("value");
    QTest::addColumn<Figure>("figure");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    // The format depends on the value: 12.5 gets "0.00", but 0.004 gets "0.00###" so its digit
    // stays visible. ComparisonPercent takes a value already in percent (25.0 shows 25.00), while
    // ReportShare scales 0.125 to 12.50 %. A 0.001 share still reads 0.00.
    QTest::newRow("level") << 12.5 << Figure::Plain2 << "0.00" << "12.50";
    QTest::newRow("small level stays visible") << 0.004 << Figure::Plain2 << "0.00###" << "0.004";
    QTest::newRow("small price stays visible") << 0.00004 << Figure::UnitPrice << "\"$ \"0.00#####" << "$ 0.00004";
    QTest::newRow("comparison total") << 68.12 << Figure::ComparisonTotal << "0.00" << "68.12";
    QTest::newRow("comparison unit cost") << 0.2625 << Figure::ComparisonUnitCost << "0.0000" << "0.2625";
    QTest::newRow("comparison share in percent") << 25.0 << Figure::ComparisonPercent << "\"% \"0.00" << "% 25.00";
    QTest::newRow("tiny share reads as it rounds") << 0.001 << Figure::ComparisonPercent << "\"% \"0.00" << "% 0.00";
    QTest::newRow("report share") << 0.125 << Figure::ReportShare << "#######0.00 %" << "12.50 %";
}

void TestFigureFormat::spreadsheetFormat()
{
    QFETCH(double, value);
    QFETCH(Figure, figure);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(FigureFormat::spreadsheetFormat(value, figure), format);
    QCOMPARE(FigureFormat::text(value, figure, u'.'), text);
}

// No widgets are built, so the GUI-less main suffices.
QTEST_GUILESS_MAIN(TestFigureFormat)
#include "test_figure_format.moc"
