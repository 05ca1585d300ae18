#pragma once

#include <QDate>
#include <QString>

class ListReport;
class QPagedPaintDevice;
class QWidget;

// Draws a list report on a printer or PDF, and shows it in a modal print preview from which the
// user prints it or saves it as PDF.
class ListReportPreview {
public:
    static void paint(const ListReport& report, QPagedPaintDevice& device, const QDate& date);
    static void exec(const ListReport& report, QWidget* parent);
    // False when the file could not be written.
    static bool savePdf(const ListReport& report, const QString& path, const QDate& date);
};
