#pragma once

struct FormulaReport;
class QWidget;

// The printed formula in the print preview, from which the user prints it or saves it as PDF.
class FormulaReportPreview {
public:
    static void exec(const FormulaReport& report, QWidget* parent);
};
