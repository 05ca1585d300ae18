/*
 * Builds each help document's path from the executable's folder and opens it through
 * `DocumentOpener`, either with the system defaults or with injected checks. The opener's result
 * is turned into a shell-style number, and `failureText` turns that number into the warning, if
 * any, to show.
 */
#include "mainwindow/help_documents.h"

#include "common/document_opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString HelpDocuments::path(const QString& fileName)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
}

int HelpDocuments::open(const QString& fileName)
{
    return code(DocumentOpener::open(path(fileName)));
}

int HelpDocuments::openWith(const QString& fileName, const std::function<bool(const QString&)>& hasProgram,
                            const std::function<bool(const QUrl&)>& opener)
{
    return code(DocumentOpener::open(path(fileName), hasProgram, opener));
}

int HelpDocuments::code(DocumentOpener::Result result)
{
    // Both `NoProgram` and `Failed` become `kNoAssociation` (31), so both show the warning that
    // asks the user to install a reader.
    switch (result) {
    case DocumentOpener::Result::Opened:
        return kOpened;
    case DocumentOpener::Result::Missing:
        return kFileNotFound;
    case DocumentOpener::Result::NoProgram:
    case DocumentOpener::Result::Failed:
        break;
    }
    return kNoAssociation;
}

QString HelpDocuments::failureText(int code)
{
    // Any code above 32 (`kOpened` is 33) means opened and gives an empty text. Code 2, or any
    // other low value, gives the generic warning.
    if (code > 32) return {};
    if (code == kNoAssociation)
        return QStringLiteral("Debe instalar Acrobat Reader para poder visualizar el documento");
    return QStringLiteral("No es posible visualizar el documento");
}
