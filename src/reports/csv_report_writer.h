#pragma once

#include "reports/csv_file.h"
#include "reports/report_writer.h"

// The formula as a CSV file of nine columns: the title, the date, the identification lines, the
// nutrients and the ingredients, for a spreadsheet or another program.
class CsvReportWriter : public ReportWriter {
public:
    static CsvTable table(const FormulaReport& report);
    std::optional<QString> write(const FormulaReport& report, const QString& path) const override;
};
