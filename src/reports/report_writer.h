#pragma once

#include <QString>
#include <memory>
#include <optional>

struct FormulaReport;

// One destination of a formula report: writes the whole file at `path`, or says why it could not
// (a sentence for the user). Writers open no window, so screens and headless commands share them.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual std::optional<QString> write(const FormulaReport& report, const QString& path) const = 0;
};
