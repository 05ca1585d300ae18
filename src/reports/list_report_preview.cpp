/*
 * Turns a ListReport into painted pages and hands it to the shared print preview. paint asks the
 * report for its pages, laid out in millimetres on the device's printable area, then converts each
 * frame and text to device dots and draws it, starting a new device page before every page after
 * the first. savePdf runs paint on an A4 PDF writer with 15 mm margins and judges success by the
 * file left on disk. exec wraps both in a PreviewDocument whose callbacks hold the report by
 * reference and one date taken when exec starts.
 */
#include "reports/list_report_preview.h"

#include "reports/list_report.h"
#include "reports/report_preview.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

namespace {
// Title is 14 pt bold, Label and Heading 9 pt bold, Detail 9 pt regular; the sans-serif hint lets
// the font system choose a similar face where Arial is missing.
QFont fontFor(ReportText::Style style)
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    switch (style) {
    case ReportText::Title:
        f.setPointSizeF(14);
        f.setBold(true);
        break;
    case ReportText::Label:
        f.setPointSizeF(9);
        f.setBold(true);
        break;
    case ReportText::Heading:
        f.setPointSizeF(9);
        f.setBold(true);
        break;
    case ReportText::Detail:
        f.setPointSizeF(9);
        break;
    }
    return f;
}
} // namespace

void ListReportPreview::paint(const ListReport& report, QPagedPaintDevice& device, const QDate& date)
{
    const QPageLayout layout = device.pageLayout();
    // The report is laid out in millimetres of the printable area, whose corner is the painter's
    // origin on a paged device, so no margin offset is added when drawing.
    const QRectF area = layout.paintRect(QPageLayout::Millimeter);
    const auto pages = report.pages(area.size(), date);
    QPainter painter(&device);
    // Pages are computed first; if the painter cannot start on the device, nothing is drawn.
    if (!painter.isActive()) return;
    // One factor serves both axes: at 1200 dpi one millimetre is 1200 / 25.4 ≈ 47.24 dots.
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    auto toDevice = [dotsPerMm](const QRectF& mm) {
        return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
    };
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) device.newPage();
        // The pen is set again on every page at 0.3 mm, converted to dots.
        painter.setPen(QPen(Qt::black, 0.3 * dotsPerMm));
        for (const QRectF& frame : pages[i].frames) painter.drawRect(toDevice(frame));
        for (const ReportText& t : pages[i].texts) {
            const QFont font = fontFor(t.style);
            painter.setFont(font);
            const QRectF rect = toDevice(t.rect);
            // A text wider than its rectangle is cut with an ellipsis, measured with the device's
            // own metrics so the cut matches what is drawn.
            const QString text = QFontMetricsF(font, &device).elidedText(t.text, Qt::ElideRight, rect.width());
            painter.drawText(rect, static_cast<int>(t.align), text);
        }
    }
}

bool ListReportPreview::savePdf(const ListReport& report, const QString& path, const QDate& date)
{
    QPdfWriter pdf(path);
    pdf.setTitle(report.title());
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    paint(report, pdf, date);
    // paint returns no result, so success is judged by a file of non-zero size existing at the
    // path afterwards.
    return QFileInfo(path).exists() && QFileInfo(path).size() > 0;
}

void ListReportPreview::exec(const ListReport& report, QWidget* parent)
{
    // Taken once, so every repaint of the preview and every saved PDF show the same date.
    const QDate today = QDate::currentDate();
    PreviewDocument document;
    document.name = report.name();
    document.title = report.title();
    document.fileName = report.title() + QStringLiteral(".pdf");
    document.pdfToolTip = QStringLiteral("Guardar el listado como PDF");
    document.marginsMm = QMarginsF(15, 15, 15, 15);
    // Both callbacks hold the report by reference; they run only while ReportPreview::exec below
    // is running.
    document.paint = [&report, today](QPagedPaintDevice& device) { paint(report, device, today); };
    document.savePdf = [&report, today](const QString& path) -> std::optional<QString> {
        // No value means the PDF was written; otherwise the message is returned for the preview to
        // show as a warning.
        if (savePdf(report, path, today)) return std::nullopt;
        return QStringLiteral("No es posible grabar el documento");
    };
    ReportPreview::exec(document, parent);
}
