#pragma once

#include "reports/report_writer.h"
#include "reports/xlsx_book.h"

// The formula as a workbook: figures are numeric cells showing the report's digits, and with costs each
// line's total is a formula (price × as-fed amount) that recalculates when a price is edited.
class XlsxReportWriter : public ReportWriter {
public:
    static XlsxBook book(const FormulaReport& report);
    std::optional<QString> write(const FormulaReport& report, const QString& path) const override;
};
