/*
 * Fills in a PreviewDocument for the formula report and runs it in ReportPreview. Painting and
 * saving as PDF both draw from the same report.
 */
#include "reports/formula_report_preview.h"

#include "reports/formula_print_dispatch.h"
#include "reports/formula_report.h"
#include "reports/pdf_report_writer.h"
#include "reports/printed_formula_report.h"
#include "reports/report_preview.h"

void FormulaReportPreview::exec(const FormulaReport& report, QWidget* parent)
{
    PreviewDocument document;
    document.name = QStringLiteral("formulaReportPreview");
    document.title = PrintedFormulaReport::documentTitle(report);
    document.fileName = FormulaPrintDispatch::suggestedName(report, QStringLiteral(".pdf"));
    document.pdfToolTip = QStringLiteral("Guardar la fórmula como PDF");
    // The page is placed from the paper's corner; the printer's own margins move it in when they must.
    document.marginsMm = QMarginsF(0, 0, 0, 0);
    // Both callbacks capture the report by reference, so the report must outlive every use the
    // preview makes of them.
    document.paint = [&report](QPagedPaintDevice& device) { PrintedFormulaReport::paint(report, device); };
    document.savePdf = [&report](const QString& path) { return PdfReportWriter().write(report, path); };
    ReportPreview::exec(document, parent);
}
