#include "reports/pdf_report_writer.h"

#include "reports/formula_report.h"
#include "reports/printed_formula_report.h"

#include <QDir>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QSaveFile>

std::optional<QString> PdfReportWriter::write(const FormulaReport& report, const QString& path) const
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QStringLiteral("No es posible grabar el archivo \"%1\": sin una aplicación gráfica no hay fuentes para escribirlo.").arg(shown);
    // Written aside and put in place at the end, so a failure leaves no half file and keeps an older one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("No es posible grabar el archivo \"%1\": %2").arg(shown, file.errorString());
    bool painted = false;
    {
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Portrait);
        // The positions are from the paper's corner; a PDF has no printer margins to avoid.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        pdf.setTitle(PrintedFormulaReport::documentTitle(report));
        pdf.setCreator(QStringLiteral("Kornalia"));
        painted = PrintedFormulaReport::paint(report, pdf);
    }
    if (!painted) {
        file.cancelWriting();
        return QStringLiteral("No es posible grabar el archivo \"%1\".").arg(shown);
    }
    if (!file.commit())
        return QStringLiteral("No es posible grabar el archivo \"%1\": %2").arg(shown, file.errorString());
    return std::nullopt;
}
