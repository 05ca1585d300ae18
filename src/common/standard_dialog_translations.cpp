/*
 * Loads Qt's Spanish translation file from the first candidate path that exists and loads, then
 * installs a small fallback translator above it for dialog texts that file lacks. Qt asks the most
 * recently installed translator first, so the fallback is consulted before the loaded file. It
 * returns an empty string for anything it does not know, which Qt takes as no translation, and the
 * question passes on to the file.
 */
#include "common/standard_dialog_translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace {
// Texts of Qt 6's print and file dialogs that the translation files at hand do not cover.
class MissingTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Without this override the translator, which never loads a file, would report itself empty.
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* sourceText, const char*, int) const override
    {
        static const QHash<QString, QString> texts{
            {QStringLiteral("Off"), QStringLiteral("Desactivada")},
            {QStringLiteral("Long side binding"), QStringLiteral("Encuadernación por el lado largo")},
            {QStringLiteral("Short side binding"), QStringLiteral("Encuadernación por el lado corto")},
            {QStringLiteral("Double Sided Printing"), QStringLiteral("Impresión a doble cara")},
            {QStringLiteral("Pages"), QStringLiteral("Páginas")},
            {QStringLiteral("Advanced"), QStringLiteral("Avanzado")},
            {QStringLiteral("There are conflicts in some options. Please fix them."),
             QStringLiteral("Algunas opciones están en conflicto. Corríjalas.")},
            {QStringLiteral("Folder"), QStringLiteral("Carpeta")},
            {QStringLiteral("Drive"), QStringLiteral("Unidad")},
            {QStringLiteral("Unknown"), QStringLiteral("Desconocido")},
        };
        // Context, disambiguation and plural count are ignored, so the same English text gets the
        // same Spanish one in every dialog; an unknown text yields an empty string.
        return texts.value(QString::fromUtf8(sourceText));
    }
};
} // namespace

QStringList StandardDialogTranslations::candidates()
{
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_es.qm"),
            QStringLiteral("/usr/share/qt6/translations/qtbase_es.qm"),
            QStringLiteral("/usr/share/qt5/translations/qtbase_es.qm")};
}

QString StandardDialogTranslations::install()
{
    auto* app = QCoreApplication::instance();
    QString loaded;
    // The first candidate that loads ends the search; one that exists but fails to load is deleted
    // before the next is tried.
    for (const QString& file : candidates()) {
        if (!QFileInfo(file).isFile()) continue;
        auto* qt = new QTranslator(app);
        if (qt->load(file)) {
            QCoreApplication::installTranslator(qt);
            loaded = file;
            break;
        }
        delete qt;
    }
    // Installed last, so it is asked first; it answers only for the texts above.
    QCoreApplication::installTranslator(new MissingTexts(app));
    return loaded;
}
