#pragma once

#include "reports/report_writer.h"

#include <QString>
#include <memory>
#include <optional>

// The destinations a formula report can be written to, told by a file's ending.
namespace ReportWriters {
enum class Kind { Pdf, Docx, Xlsx, Csv };
// None for any other ending (compared without regard to case).
std::optional<Kind> kindFor(const QString& path);
std::unique_ptr<ReportWriter> make(Kind kind);
} // namespace ReportWriters
