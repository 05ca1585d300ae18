// kornalia_docgen: turns an HTML help source into the A4 PDF the program opens beside its executable.
// Usage: kornalia_docgen <input.html> <output>
// Runs at build time without a display (QT_QPA_PLATFORM=offscreen).

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

namespace {

// Pictures (the program's SVG drawings) are read at four times their size: the layout uses the
// width and height the HTML gives them, and the page then shows them sharp instead of enlarged.
class HelpDocument : public QTextDocument {
protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::ImageResource) {
            QImageReader reader(baseUrl().resolved(name).toLocalFile());
            if (reader.size().isValid()) reader.setScaledSize(reader.size() * 4);
            const QImage image = reader.read();
            if (!image.isNull()) return image;
        }
        return QTextDocument::loadResource(type, name);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "uso: kornalia_docgen <entrada.html> <salida>\n");
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "kornalia_docgen: no se puede leer %s\n", qPrintable(args[1]));
        return 1;
    }

    HelpDocument doc;
    // Pictures are named relative to the HTML file.
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(args[1]).absoluteFilePath()));
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    doc.setHtml(QString::fromUtf8(in.readAll()));

    // Written to a temporary name first, so that a failed run leaves no half document behind.
    const QString partial = args[2] + QStringLiteral(".part");
    {
        QPdfWriter pdf(partial);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(300);
        pdf.setTitle(doc.metaInformation(QTextDocument::DocumentTitle));
        pdf.setCreator(QStringLiteral("Talvero Sistemas"));
        // Margins left at zero: print() then adds its own 2 cm and numbers the pages at the foot.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        doc.print(&pdf);
    }
    QFile::remove(args[2]);
    if (QFileInfo(partial).size() == 0 || !QFile::rename(partial, args[2])) {
        QFile::remove(partial);
        std::fprintf(stderr, "kornalia_docgen: no se pudo escribir %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
