#pragma once

#include <QMarginsF>
#include <QString>
#include <functional>
#include <optional>

class QPagedPaintDevice;
class QWidget;

// What a print preview shows and saves: every printed report goes through the same preview.
struct PreviewDocument {
    QString name;        // the preview window's objectName
    QString title;       // its window title and the printed document's name
    QString fileName;    // suggested when saving it as PDF
    QString pdfToolTip;  // of the "Guardar PDF" action
    QMarginsF marginsMm; // asked of the printer
    std::function<void(QPagedPaintDevice&)> paint;
    // Writes the PDF; the reason for the user when it could not.
    std::function<std::optional<QString>(const QString& path)> savePdf;
};

// A modal print preview in Spanish, opening at a readable size fitted to the page's width, from which
// the user prints the document or saves it as PDF ("Guardar PDF").
class ReportPreview {
public:
    static void exec(const PreviewDocument& document, QWidget* parent);
};
