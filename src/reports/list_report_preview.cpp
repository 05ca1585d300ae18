#include "reports/list_report_preview.h"

#include "reports/list_report.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStandardPaths>
#include <QToolBar>

#include <algorithm>

namespace {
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
    const QRectF area = layout.paintRect(QPageLayout::Millimeter);
    const auto pages = report.pages(area.size(), date);
    QPainter painter(&device);
    if (!painter.isActive()) return;
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    auto toDevice = [dotsPerMm](const QRectF& mm) {
        return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
    };
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) device.newPage();
        painter.setPen(QPen(Qt::black, 0.3 * dotsPerMm));
        for (const QRectF& frame : pages[i].frames) painter.drawRect(toDevice(frame));
        for (const ReportText& t : pages[i].texts) {
            const QFont font = fontFor(t.style);
            painter.setFont(font);
            const QRectF rect = toDevice(t.rect);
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
    return QFileInfo(path).exists() && QFileInfo(path).size() > 0;
}

void ListReportPreview::exec(const ListReport& report, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(report.title());
    const QDate today = QDate::currentDate();
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(report.name());
    preview.setWindowTitle(report.title());
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&report, today](QPrinter* p) { paint(report, *p, today); });
    if (auto* toolbar = preview.findChild<QToolBar*>()) {
        toolbar->addSeparator();
        QAction* pdf = toolbar->addAction(QStringLiteral("Guardar PDF"));
        pdf->setObjectName(QStringLiteral("cmdGuardarPdf"));
        pdf->setToolTip(QStringLiteral("Guardar el listado como PDF"));
        QObject::connect(pdf, &QAction::triggered, &preview, [&preview, &report, today] {
            const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            QString path = QFileDialog::getSaveFileName(&preview, QStringLiteral("Guardar PDF"),
                                                        dir + u'/' + report.title() + QStringLiteral(".pdf"),
                                                        QStringLiteral("Documentos PDF (*.pdf)"));
            if (path.isEmpty()) return;
            if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
            if (!savePdf(report, path, today))
                QMessageBox::warning(&preview, QStringLiteral("Kornalia"),
                                     QStringLiteral("No es posible grabar el documento"));
        });
    }
    // Large enough to read a page, fitted to its width (Qt opens it small, showing a whole page).
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const int height = area.height() * 9 / 10;
        preview.resize(std::min(area.width() * 8 / 10, height * 9 / 10), height);
    }
    if (auto* fitWidth = preview.findChild<QAction*>(QStringLiteral("fitWidthAction"))) fitWidth->trigger();
    preview.exec();
}
