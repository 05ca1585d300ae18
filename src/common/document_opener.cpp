#include "common/document_opener.h"

#include "common/document_associations.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

DocumentOpener::Result DocumentOpener::open(const QString& path)
{
    return open(
        path,
        [](const QString& file) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
            return DocumentAssociations().hasProgramFor(file);
#else
            Q_UNUSED(file);
            return true;
#endif
        },
        [](const QUrl& url) { return QDesktopServices::openUrl(url); });
}

DocumentOpener::Result DocumentOpener::open(const QString& path, const HasProgram& hasProgram, const Opener& opener)
{
    // A missing file is not handed to the system: its viewer would only report it later.
    if (!QFileInfo(path).isFile()) return Result::Missing;
    // Nor is one that nothing opens: the system's launcher would start, and then show nothing.
    if (!hasProgram(path)) return Result::NoProgram;
    return opener(QUrl::fromLocalFile(path)) ? Result::Opened : Result::Failed;
}

QString DocumentOpener::notOpenedText(Result result, const QString& path)
{
    if (result == Result::Opened) return {};
    const QString reason =
        result == Result::NoProgram
            ? QStringLiteral("No se encontró instalado el editor para visualizar el tipo de documento seleccionado.")
            : QStringLiteral("No es posible visualizar el documento.");
    return reason + QStringLiteral("\n\nEl archivo quedó grabado en:\n") + QDir::toNativeSeparators(path);
}
