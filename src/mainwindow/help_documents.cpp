#include "mainwindow/help_documents.h"

#include "mainwindow/document_associations.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString HelpDocuments::path(const QString& fileName)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
}

namespace {
bool systemHasProgram(const QString& file)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return DocumentAssociations().hasProgramFor(file);
#else
    Q_UNUSED(file);
    return true;
#endif
}
} // namespace

int HelpDocuments::open(const QString& fileName)
{
    return openFile(path(fileName));
}

int HelpDocuments::openWith(const QString& fileName, const std::function<bool(const QString&)>& hasProgram,
                            const std::function<bool(const QUrl&)>& opener)
{
    return openFileWith(path(fileName), hasProgram, opener);
}

int HelpDocuments::openFile(const QString& filePath)
{
    return openFileWith(filePath, &systemHasProgram, [](const QUrl& url) { return QDesktopServices::openUrl(url); });
}

int HelpDocuments::openFileWith(const QString& file, const std::function<bool(const QString&)>& hasProgram,
                                const std::function<bool(const QUrl&)>& opener)
{
    // A missing document is not handed to the system: its viewer would only report it later.
    if (!QFileInfo(file).isFile()) return kFileNotFound;
    // Nor is one that nothing opens: the system's launcher would start, and then show nothing.
    if (!hasProgram(file)) return kNoAssociation;
    return opener(QUrl::fromLocalFile(file)) ? kOpened : kNoAssociation;
}

QString HelpDocuments::failureText(int code)
{
    if (code > 32) return {};
    if (code == kNoAssociation)
        return QStringLiteral("Debe instalar Acrobat Reader para poder visualizar el documento");
    return QStringLiteral("No es posible visualizar el documento");
}

QString HelpDocuments::writtenFileFailureText(int code, const QString& filePath)
{
    if (code > 32) return {};
    const QString text = code == kNoAssociation
                             ? QStringLiteral("No se encontró instalado el editor para visualizar el tipo de documento "
                                              "seleccionado.")
                             : QStringLiteral("No es posible visualizar el documento.");
    // The file is kept: the user can still open it by hand.
    return text + QStringLiteral("\n\nEl archivo quedó guardado en:\n") + QDir::toNativeSeparators(filePath);
}
