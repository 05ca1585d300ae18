/*
 * Checks how a ListReport lays its rows out on fixed-size pages, and how those pages reach a PDF
 * and a preview dialog. Each test builds a three-column sample report and asks pages() for the
 * layout at one page size and one day. It then inspects the positioned texts and frames. The
 * rows-per-page figure is measured from a long report, not written into the tests, so the boundary
 * cases follow any change in line height or margins.
 */
#include "catalog/modal.h"
#include "reports/list_report.h"
#include "reports/list_report_preview.h"

#include <QAction>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class TestListReport : public QObject {
    Q_OBJECT
private slots:
    void pagination_data();
    void pagination();
    void everyPageHasItsHeader();
    void columnsShareTheWidth();
    void pdfHasOnePagePerReportPage();
    void previewOpensReadable();
};

namespace {
// In millimetres, 210 less 2×15 gives 180 wide and 297 less 2×15 gives 267 high; pagination checks
// every text's bottom against the 267.
const QSizeF kA4(180, 267); // A4 inside 15 mm margins
// A fixed day, so the header's date text is predictable.
const QDate kDay(2024, 3, 15);

// The description column has width 0, and columnsShareTheWidth shows it takes what the 30 and 28
// columns leave. Row i's code cell reads i+1, so codes give each row's position.
ListReport sample(int rows)
{
    ListReport report(QStringLiteral("repIngredientes"), QStringLiteral("Ingredientes"),
                      {{QStringLiteral("Código"), 30, Qt::AlignLeft},
                       {QStringLiteral("Descripción"), 0, Qt::AlignLeft},
                       {QStringLiteral("Costo"), 28, Qt::AlignRight}});
    for (int i = 0; i < rows; ++i)
        report.addRow({QString::number(i + 1), QStringLiteral("Ingrediente %1").arg(i + 1), QStringLiteral("1,00")});
    return report;
}

// Detail texts of a page, row by row.
QList<QStringList> details(const ReportPage& page)
{
    QList<QStringList> out;
    QStringList row;
    // Grouping in threes relies on each row's detail texts coming one after another; one missing
    // cell would shift every following row.
    for (const auto& t : page.texts) {
        if (t.style != ReportText::Detail || t.rect.y() < 30) continue; // the date and page number sit above
        row << t.text;
        if (row.size() == 3) {
            out << row;
            row.clear();
        }
    }
    return out;
}

int perPage()
{
    // A report of 1000 rows overflows its first page, so that page's rowCount is the most rows a
    // page holds.
    return static_cast<int>(sample(1000).pages(kA4, kDay).front().rowCount);
}
} // namespace

void TestListReport::pagination_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    const int n = perPage();
    // With n rows a page, n still fits on one page, n+1 spills one row onto a second, and 2n+5
    // leaves five rows for a third.
    QTest::newRow("no rows: one page with its header") << 0 << 1;
    QTest::newRow("one row") << 1 << 1;
    QTest::newRow("a full page") << n << 1;
    QTest::newRow("one more than a page") << n + 1 << 2;
    QTest::newRow("three pages") << 2 * n + 5 << 3;
}

void TestListReport::pagination()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    const auto laid = sample(rows).pages(kA4, kDay);
    QCOMPARE(int(laid.size()), pages);
    // Every row once, in order, split across the pages.
    QStringList codes;
    for (const auto& page : laid) {
        for (const auto& row : details(page)) codes << row[0];
        // No text may reach below the 267 page height.
        for (const auto& t : page.texts) QVERIFY(t.rect.bottom() <= kA4.height());
    }
    QStringList expected;
    for (int i = 0; i < rows; ++i) expected << QString::number(i + 1);
    QCOMPARE(codes, expected);
}

void TestListReport::everyPageHasItsHeader()
{
    // Exactly two full pages, so the second page's header comes from a page break and not from a
    // partial page.
    const auto laid = sample(2 * perPage()).pages(kA4, kDay);
    QCOMPARE(int(laid.size()), 2);
    for (const auto& page : laid) {
        QStringList texts;
        for (const auto& t : page.texts)
            if (t.style != ReportText::Detail || t.rect.y() < 30) texts << t.text;
        QCOMPARE(texts, (QStringList{"Ingredientes", "Fecha", "15/03/2024", "Página", QString::number(page.number),
                                     "Código", "Descripción", "Costo"}));
        QCOMPARE(page.frames.size(), 2u);
    }
    // The second page resumes at row perPage()+1, so no row is repeated or skipped at the break.
    QCOMPARE(details(laid[1]).front(), (QStringList{QString::number(perPage() + 1),
                                                    QStringLiteral("Ingrediente %1").arg(perPage() + 1), "1,00"}));
}

void TestListReport::columnsShareTheWidth()
{
    const auto page = sample(1).pages(kA4, kDay).front();
    // The last three texts are taken as the single row's cells, which relies on pages() emitting
    // the detail row after the header.
    const auto row = std::vector<ReportText>(page.texts.end() - 3, page.texts.end());
    QCOMPARE(row[0].text, QStringLiteral("1"));
    QVERIFY(qAbs(row[0].rect.width() - 28) < 0.01);             // 30 less the padding
    QVERIFY(qAbs(row[1].rect.width() - (180 - 58 - 2)) < 0.01); // the rest
    QVERIFY(row[2].align & Qt::AlignRight);
    // The right-aligned cost box ends at 179, one unit in from the 180 width, so each side carries
    // half of the 2 of padding.
    QVERIFY(qAbs(row[2].rect.right() - 179) < 0.01);
}

void TestListReport::pdfHasOnePagePerReportPage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listado.pdf"));
    const ListReport report = sample(perPage() + 3);
    QVERIFY(ListReportPreview::savePdf(report, path, kDay));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    // A page object is counted when "/Type /Page" is followed by a newline, a carriage return, a
    // dictionary end or a space, which leaves out "/Type /Pages". perPage()+3 rows make two pages.
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page>>") +
                 pdf.count("/Type /Page "),
             qsizetype(2));
}

void TestListReport::previewOpensReadable()
{
    QWidget owner;
    owner.show();
    // The owner must be shown and exposed so the preview has a screen whose available size it can
    // fill.
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    bool fitted = false;
    QSize size;
    // The callback runs once the preview is open, records its state and closes it, so exec returns
    // and the checks below can run.
    whenModal([&](QWidget* preview) {
        fitted = preview->findChild<QAction*>(QStringLiteral("fitWidthAction"))->isChecked();
        size = preview->size();
        preview->close();
    });
    ListReportPreview::exec(sample(10), &owner);
    QVERIFY(fitted);
    const QRect area = owner.screen()->availableGeometry();
    // The preview must take at least 80% of the screen's available height; the message prints the
    // size on failure.
    QVERIFY2(size.height() >= area.height() * 8 / 10,
             qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
}

QTEST_MAIN(TestListReport)
#include "test_list_report.moc"
