/*
 * Table-driven checks of the shared formatting helpers. They cover NumberFormat's pattern
 * formatting, small-value display, half-even rounding and parsing, and fixedWidthCode's
 * 20-character codes. They also cover DateFormat's fixed and typed date parsing and
 * detectDecimalSeparator. None of them opens a window, so the test runs under QTEST_GUILESS_MAIN.
 */
#include "common/date_format.h"
#include "common/decimal_separator.h"
#include "common/fixed_width_code.h"
#include "common/number_format.h"

#include <QtTest>

class TestCommon : public QObject {
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void formatVisible_data();
    void formatVisible();
    void roundHalfEven_data();
    void roundHalfEven();
    void parse_data();
    void parse();
    void gridText();
    void fixedWidth_data();
    void fixedWidth();
    void fixedWidthOrdersDigitsNumerically();
    void dates_data();
    void dates();
    void parseDate_data();
    void parseDate();
    void typedDate_data();
    void typedDate();
    void separator_data();
    void separator();
};

// In these patterns '0' is a digit always shown and '#' a digit shown only when needed. Trailing
// '#' decimals cap how many digits appear: 1.2345678 with "#####0.00###" allows five decimals and
// gives 1.23457, while 1.5 keeps its two required ones, "1.50". Ties round half away from zero.
void TestCommon::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("expected");
    QTest::newRow("optional decimals shown") << 1.23456 << "#####0.00###"
                                             << ","
                                             << "1,23456";
    QTest::newRow("optional decimals trimmed") << 1.5 << "#####0.00###"
                                               << "."
                                               << "1.50";
    QTest::newRow("optional decimals rounded") << 1.2345678 << "#####0.00###"
                                               << "."
                                               << "1.23457";
    QTest::newRow("five decimals") << 0.0 << "#####0.00000"
                                   << ","
                                   << "0,00000";
    QTest::newRow("0.00## keeps a third decimal") << 0.125 << "0.00##"
                                                  << "."
                                                  << "0.125";
    QTest::newRow("half away from zero") << 0.125 << "0.00"
                                         << "."
                                         << "0.13";
    QTest::newRow("negative half away from zero") << -0.125 << "0.00"
                                                  << "."
                                                  << "-0.13";
    // 2.675 and 1.005 are stored as doubles just below the half, yet they round up as if read in
    // decimal: 2.68 and 1,01.
    QTest::newRow("decimal half read as typed") << 2.675 << "0.00"
                                                << "."
                                                << "2.68";
    QTest::newRow("1.005 read as typed") << 1.005 << "0.00"
                                         << ","
                                         << "1,01";
    // -0.001 rounds to zero and shows no minus sign.
    QTest::newRow("no negative zero") << -0.001 << "0.00"
                                      << "."
                                      << "0.00";
    // '%' scales by 100: 0.12345 becomes 12.345, which rounds half away to 12,35%.
    QTest::newRow("percent") << 0.12345 << "##0.00%"
                             << ","
                             << "12,35%";
    QTest::newRow("percent whole") << 1.0 << "##0.00%"
                                   << "."
                                   << "100.00%";
    QTest::newRow("currency prefix") << 3.5 << "$ 0.00"
                                     << ","
                                     << "$ 3,50";
    QTest::newRow("currency zero") << 0.0 << "$ 0.00"
                                   << "."
                                   << "$ 0.00";
    // A lone '#' on zero yields an empty string, but a whole number on a nonzero value (42.4 gives
    // 42).
    QTest::newRow("# on zero is empty") << 0.0 << "#"
                                        << "."
                                        << "";
    QTest::newRow("# on a number") << 42.4 << "#"
                                   << "."
                                   << "42";
    QTest::newRow("0 rounds half up") << 2.5 << "0"
                                      << "."
                                      << "3";
    QTest::newRow("0 rounds negative half down") << -2.5 << "0"
                                                 << "."
                                                 << "-3";
    QTest::newRow("separator probe") << 10.0 / 3.0 << "##.00"
                                     << ","
                                     << "3,33";
    // With only '#' before the mark, a zero integer part vanishes: 0.5 gives ".50".
    QTest::newRow("leading # drops the zero") << 0.5 << "##.00"
                                              << "."
                                              << ".50";
    QTest::newRow("large") << 1234567.891 << "#######0.00"
                           << "."
                           << "1234567.89";
    QTest::newRow("four decimals") << 12.0 << "0.0000"
                                   << ","
                                   << "12,0000";
    // The carry spreads into the integer part: 9.9999 rounds to 10.00.
    QTest::newRow("carry into integer") << 9.9999 << "0.00"
                                        << "."
                                        << "10.00";
    // 1e-7 needs its seventh decimal, which the ten optional places of "0.00########" allow.
    QTest::newRow("tiny value") << 1e-7 << "0.00########"
                                << "."
                                << "0.0000001";
    QTest::newRow("version") << 2.01 << "0.00"
                             << "."
                             << "2.01";
}

void TestCommon::format()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, sep);
    QFETCH(QString, expected);
    QCOMPARE(NumberFormat::format(value, pattern, sep.at(0)), expected);
}

// A nonzero value that the pattern would show as zero is shown with three significant digits
// instead. For example, 0.0000456789 gives 0,0000457, and 0.000001 gives 0,000001 with its
// trailing zeros dropped.
void TestCommon::formatVisible_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    // A value the pattern would show as zero keeps three significant digits.
    QTest::newRow("price per mg in the list") << 0.00004 << "0.0000"
                                              << "0,00004";
    QTest::newRow("price per mg in the report") << 0.00004 << "0.00"
                                                << "0,00004";
    QTest::newRow("three significant digits") << 0.0000456789 << "0.0000"
                                              << "0,0000457";
    QTest::newRow("content") << 0.000001 << "#####0.00000"
                             << "0,000001";
    QTest::newRow("negative") << -0.00004 << "0.00"
                              << "-0,00004";
    // The percent scaling applies first: 0.00001 becomes 0.001, shown as 0,001%.
    QTest::newRow("percent") << 0.00001 << "0.00%"
                             << "0,001%";
    QTest::newRow("no decimals in the pattern") << 0.3 << "0"
                                                << "0,3";
    // Otherwise the pattern as usual.
    QTest::newRow("zero stays zero") << 0.0 << "0.0000"
                                     << "0,0000";
    // 0.00005 already rounds to a visible 0,0001, so the pattern is used as it is. Likewise
    // 1.00001 is not shown as zero and keeps "1,00".
    QTest::newRow("rounds up to a visible digit") << 0.00005 << "0.0000"
                                                  << "0,0001";
    QTest::newRow("usual value") << 12.34567 << "0.0000"
                                 << "12,3457";
    QTest::newRow("large value with small fraction") << 1.00001 << "0.00"
                                                     << "1,00";
}

void TestCommon::formatVisible()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(NumberFormat::formatVisible(value, pattern, u','), text);
}

// Ties go to the even last digit: 0.125 gives 0.12, 3.5 gives 4, and -2.5 gives -2. For 2.675 the
// even neighbour is 2.68, which is reached only if the value is read as a decimal tie and not as
// its double just below.
void TestCommon::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    QTest::newRow("0.125 to even") << 0.125 << 2 << 0.12;
    QTest::newRow("0.135 to even") << 0.135 << 2 << 0.14;
    QTest::newRow("2.5") << 2.5 << 0 << 2.0;
    QTest::newRow("3.5") << 3.5 << 0 << 4.0;
    QTest::newRow("-2.5") << -2.5 << 0 << -2.0;
    QTest::newRow("2.675 decimal half") << 2.675 << 2 << 2.68;
    QTest::newRow("not a half") << 1.2346 << 3 << 1.235;
    QTest::newRow("already round") << 10.0 << 2 << 10.0;
}

void TestCommon::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    QCOMPARE(NumberFormat::roundHalfEven(value, decimals), expected);
}

// Either '.' or ',' is accepted as the mark, along with surrounding blanks and a leading mark.
// Empty or blank text, letters, two marks, a lone mark and trailing text all give no value.
void TestCommon::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<double>("value");
    QTest::newRow("period") << "12.5" << true << 12.5;
    QTest::newRow("comma") << "12,5" << true << 12.5;
    QTest::newRow("blanks") << " 7 " << true << 7.0;
    QTest::newRow("negative comma") << "-3,25" << true << -3.25;
    QTest::newRow("leading mark") << ",5" << true << 0.5;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "   " << false << 0.0;
    QTest::newRow("text") << "abc" << false << 0.0;
    QTest::newRow("two marks") << "1.2.3" << false << 0.0;
    QTest::newRow("mark only") << "." << false << 0.0;
    QTest::newRow("trailing text") << "12kg" << false << 0.0;
}

void TestCommon::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QFETCH(double, value);
    const auto v = NumberFormat::parse(text);
    QCOMPARE(v.has_value(), numeric);
    // The value is checked only when one is expected, since an empty optional holds none.
    if (numeric) QCOMPARE(*v, value);
}

// gridText turns stored period text into the grid's separator. gridTextToNumber still reads a
// period when the separator is ',', giving 0.125.
void TestCommon::gridText()
{
    QCOMPARE(NumberFormat::gridText(QStringLiteral("12.50"), u','), QStringLiteral("12,50"));
    QCOMPARE(NumberFormat::gridText(QStringLiteral("12.50"), u'.'), QStringLiteral("12.50"));
    QCOMPARE(*NumberFormat::gridTextToNumber(QStringLiteral("0.125"), u','), 0.125);
}

// Codes are trimmed of blanks, then right-aligned in 20 characters with leading spaces. Longer
// codes keep their first 20 characters, and an empty code becomes 20 spaces.
void TestCommon::fixedWidth_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("stored");
    const QString seven = QString(19, u' ') + u'7';
    QTest::newRow("7") << "7" << seven;
    QTest::newRow("leading blank") << " 7" << seven;
    QTest::newRow("trailing blank") << "7 " << seven;
    QTest::newRow("12") << "12" << QString(18, u' ') + QStringLiteral("12");
    QTest::newRow("25 characters") << "ABCDEFGHIJKLMNOPQRSTUVWXY"
                                   << "ABCDEFGHIJKLMNOPQRST";
    QTest::newRow("empty") << "" << QString(20, u' ');
}

void TestCommon::fixedWidth()
{
    QFETCH(QString, code);
    QFETCH(QString, stored);
    QCOMPARE(fixedWidthCode(code), stored);
    QCOMPARE(fixedWidthCode(code).size(), 20);
}

// Left padding makes plain string order match numeric order. "9" gets 19 spaces and "10" gets 18,
// and a space sorts before any digit.
void TestCommon::fixedWidthOrdersDigitsNumerically()
{
    QVERIFY(fixedWidthCode(QStringLiteral("9")) < fixedWidthCode(QStringLiteral("10")));
    QVERIFY(fixedWidthCode(QStringLiteral("5")) < fixedWidthCode(QStringLiteral("12")));
}

// In these patterns lowercase "mm" is the month. Every row formats 15 March 2005.
void TestCommon::dates_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("shown") << "dd/mm/yyyy"
                           << "15/03/2005";
    QTest::newRow("statement order") << "mm/dd/yyyy"
                                     << "03/15/2005";
    QTest::newRow("compact") << "yyyymmdd"
                             << "20050315";
}

void TestCommon::dates()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(DateFormat::format(QDate(2005, 3, 15), pattern), expected);
}

// Only day-first text is read. A day the month lacks, or a month of 15, gives no date.
void TestCommon::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("full") << "15/03/2005" << QDate(2005, 3, 15);
    QTest::newRow("short day and month") << "1/3/2005" << QDate(2005, 3, 1);
    QTest::newRow("no such day") << "31/02/2005" << QDate();
    QTest::newRow("text") << "mañana" << QDate();
    QTest::newRow("month first is not read") << "03/15/2005" << QDate();
}

void TestCommon::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const auto d = DateFormat::parse(text);
    QCOMPARE(d.value_or(QDate()), expected);
    // Every date read must survive the trip through the stored form and back.
    if (d) QCOMPARE(DateFormat::fromStored(DateFormat::toStored(*d)), *d);
}

// Typed dates follow the locale's field order and accept '/' or '-', one- or two-digit day and
// month, and surrounding blanks. Parsing is judged against the reference date 12 December 2026
// passed below. A two-digit year up to 20 years past the reference goes to the 2000s and any later
// one to the 1900s: 46 gives 2046 and 47 gives 1947. Years outside 1900 to 2099, three-digit years
// or days, and text with two parts are rejected.
void TestCommon::typedDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("expected");
    const QLocale ar(QLocale::Spanish, QLocale::Argentina);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("full") << "15/03/2024" << ar << QDate(2024, 3, 15);
    QTest::newRow("one-digit day and month, two-digit year") << "1/3/24" << ar << QDate(2024, 3, 1);
    QTest::newRow("two-digit year, last century") << "1/3/98" << ar << QDate(1998, 3, 1);
    QTest::newRow("two-digit year, up to 20 years ahead") << "1/3/46" << ar << QDate(2046, 3, 1);
    QTest::newRow("two-digit year, beyond 20 years ahead") << "1/3/47" << ar << QDate(1947, 3, 1);
    QTest::newRow("dashes") << "01-03-2024" << ar << QDate(2024, 3, 1);
    QTest::newRow("blanks around") << " 1/3/2024 " << ar << QDate(2024, 3, 1);
    QTest::newRow("month first where the locale writes it so") << "3/15/24" << us << QDate(2024, 3, 15);
    QTest::newRow("year 24 with four digits") << "01/01/0024" << ar << QDate();
    QTest::newRow("before 1900") << "01/01/1899" << ar << QDate();
    QTest::newRow("after 2099") << "01/01/2100" << ar << QDate();
    QTest::newRow("three-digit year") << "01/01/024" << ar << QDate();
    QTest::newRow("three-digit day") << "001/01/2024" << ar << QDate();
    QTest::newRow("no such day") << "31/02/2024" << ar << QDate();
    // The US locale reads the month first, so 15 becomes a month and the text is refused.
    QTest::newRow("day and month swapped") << "15/03/2024" << us << QDate();
    QTest::newRow("two parts") << "1/3" << ar << QDate();
    QTest::newRow("text") << "ayer" << ar << QDate();
}

void TestCommon::typedDate()
{
    QFETCH(QString, text);
    QFETCH(QLocale, locale);
    QFETCH(QDate, expected);
    QCOMPARE(DateFormat::parseTyped(text, locale, QDate(2026, 12, 12)).value_or(QDate()), expected);
}

// The separator comes from the locale's own decimal mark. Every row here expects a value, never an
// empty optional.
void TestCommon::separator_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("sep");
    QTest::newRow("es_AR") << QLocale(QLocale::Spanish, QLocale::Argentina) << ",";
    QTest::newRow("es_ES") << QLocale(QLocale::Spanish, QLocale::Spain) << ",";
    QTest::newRow("es_MX") << QLocale(QLocale::Spanish, QLocale::Mexico) << ".";
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << ".";
    QTest::newRow("C") << QLocale::c() << ".";
}

void TestCommon::separator()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, sep);
    QCOMPARE(detectDecimalSeparator(locale), std::optional<QChar>(sep.at(0)));
}

QTEST_GUILESS_MAIN(TestCommon)
#include "test_common.moc"
