/*
 * Shows a modal Qt print preview of a PreviewDocument on an A4 high-resolution printer with the
 * document's margins and title. The preview calls document.paint whenever it needs the pages; a
 * toolbar action asks for a file name in the documents folder and passes it to document.savePdf,
 * showing any message returned as a warning. The dialog is sized to the screen and switched to
 * fit-width before it runs; the document must outlive exec, since both callbacks hold it by
 * reference.
 */
#include "reports/report_preview.h"

#include <QAction>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStandardPaths>
#include <QToolBar>

#include <algorithm>

void ReportPreview::exec(const PreviewDocument& document, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(document.marginsMm, QPageLayout::Millimeter);
    printer.setDocName(document.title);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(document.name);
    preview.setWindowTitle(document.title);
    // The preview may request pages more than once, so paint must be repeatable.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document](QPrinter* p) { document.paint(*p); });
    // The action is added only if a toolbar is found in the dialog; otherwise the preview offers
    // no PDF saving.
    if (auto* toolbar = preview.findChild<QToolBar*>()) {
        toolbar->addSeparator();
        QAction* pdf = toolbar->addAction(QStringLiteral("Guardar PDF"));
        pdf->setObjectName(QStringLiteral("cmdGuardarPdf"));
        pdf->setToolTip(document.pdfToolTip);
        QObject::connect(pdf, &QAction::triggered, &preview, [&preview, &document] {
            const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            QString path = QFileDialog::getSaveFileName(&preview, QStringLiteral("Guardar PDF"),
                                                        dir + u'/' + document.fileName,
                                                        QStringLiteral("Documentos PDF (*.pdf)"));
            if (path.isEmpty()) return;
            // A name typed without the extension gets ".pdf"; one ending in any letter case of
            // ".pdf" is kept as typed.
            if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
            if (const auto error = document.savePdf(path))
                QMessageBox::warning(&preview, QStringLiteral("Kornalia"), *error);
        });
    }
    // Large enough to read a page, fitted to its width (Qt opens it small, showing a whole page).
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const int height = area.height() * 9 / 10;
        // 90% of the available height, and a width of 80% of the screen or 90% of that height,
        // whichever is less: on a 1920×1040 area, 936 high and min(1536, 842) = 842 wide.
        preview.resize(std::min(area.width() * 8 / 10, height * 9 / 10), height);
    }
    // Looked up by object name; if not found the zoom stays as the dialog opens it.
    if (auto* fitWidth = preview.findChild<QAction*>(QStringLiteral("fitWidthAction"))) fitWidth->trigger();
    preview.exec();
}
