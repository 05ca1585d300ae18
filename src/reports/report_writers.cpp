/*
 * Maps a file's ending to one of the four report destinations and creates the writer for it;
 * callers get the kind from the path with kindFor, then pass it to make.
 */
#include "reports/report_writers.h"

#include "reports/csv_report_writer.h"
#include "reports/docx_report_writer.h"
#include "reports/pdf_report_writer.h"
#include "reports/xlsx_report_writer.h"

std::optional<ReportWriters::Kind> ReportWriters::kindFor(const QString& path)
{
    // Lowered once, so ".PDF" and ".Pdf" match just like ".pdf".
    const QString lower = path.toLower();
    if (lower.endsWith(QStringLiteral(".pdf"))) return Kind::Pdf;
    if (lower.endsWith(QStringLiteral(".docx"))) return Kind::Docx;
    if (lower.endsWith(QStringLiteral(".xlsx"))) return Kind::Xlsx;
    if (lower.endsWith(QStringLiteral(".csv"))) return Kind::Csv;
    return std::nullopt;
}

std::unique_ptr<ReportWriter> ReportWriters::make(Kind kind)
{
    switch (kind) {
    case Kind::Xlsx:
        return std::make_unique<XlsxReportWriter>();
    case Kind::Csv:
        return std::make_unique<CsvReportWriter>();
    case Kind::Pdf:
        return std::make_unique<PdfReportWriter>();
    case Kind::Docx:
        return std::make_unique<DocxReportWriter>();
    }
    // Reached only by a value outside the enum's four members.
    return nullptr;
}
