#pragma once

#include "reports/report_writer.h"

class DocxDocument;

// The formula as a word-processor document (.docx): a title table, the identification table, the
// nutrient table and the ingredient table, in Arial 9.
class DocxReportWriter : public ReportWriter {
public:
    std::optional<QString> write(const FormulaReport& report, const QString& path) const override;

    // The document itself, for the tests that read its parts.
    static DocxDocument document(const FormulaReport& report);
};
