#pragma once

#include "reports/report_writer.h"

// The printed formula as a PDF file on A4, its texts where the printed page has them. Needs a
// QGuiApplication (fonts); the offscreen platform is enough.
class PdfReportWriter : public ReportWriter {
public:
    std::optional<QString> write(const FormulaReport& report, const QString& path) const override;
};
