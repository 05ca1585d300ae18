/*
 * Tells whether some installed program opens a MIME type by reading the freedesktop files
 * themselves. The wanted set is the type plus its ancestors, leaving out application/octet-stream.
 * mimeapps.list files in the config and data folders are tried first, then every .desktop file
 * under the data folders' applications directories. The first match returns true.
 */
#include "common/document_associations.h"

#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

namespace {
// The entries of `key` in `section` of a desktop-entry style file, split at ";".
QStringList entries(const QString& path, const QString& section, const QStringList& keys, bool* hidden = nullptr)
{
    // A missing or unreadable file gives no entries, the same as a file without associations.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&file);
    QString current;
    QStringList out;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // A header is kept with its brackets, so callers name sections as "[Desktop Entry]".
        if (line.startsWith(u'[')) {
            current = line;
            continue;
        }
        if (current != section) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Only a "Hidden=true" line inside the requested section sets the flag.
        if (hidden && key == QStringLiteral("Hidden") && value == QStringLiteral("true")) *hidden = true;
        // "MimeType=text/plain;text/x-c;" adds "text/plain" and "text/x-c"; empty pieces are
        // dropped, and repeated keys add up.
        if (keys.contains(key)) out << value.split(u';', Qt::SkipEmptyParts);
    }
    return out;
}
} // namespace

DocumentAssociations::DocumentAssociations()
    : m_dataDirs(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)),
      m_configDirs(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
{
}

DocumentAssociations::DocumentAssociations(QStringList dataDirs, QStringList configDirs)
    : m_dataDirs(std::move(dataDirs)), m_configDirs(std::move(configDirs))
{
}

bool DocumentAssociations::hasProgramFor(const QString& filePath) const
{
    return hasProgramForType(QMimeDatabase().mimeTypeForFile(filePath).name());
}

bool DocumentAssociations::hasProgramForType(const QString& mimeType) const
{
    // A program for a broader kind opens this one too (a text editor opens any text), but one that
    // opens any file at all does not count.
    QSet<QString> wanted{mimeType};
    // For a type whose ancestors are text/plain and application/octet-stream, the wanted set holds
    // the type and text/plain.
    for (const QString& parent : QMimeDatabase().mimeTypeForName(mimeType).allAncestors())
        if (parent != QStringLiteral("application/octet-stream")) wanted.insert(parent);

    // Config folders come before data folders. Any wanted type listed under Added Associations or
    // Default Applications counts, whichever program it names.
    for (const QString& dir : m_configDirs + m_dataDirs) {
        for (const QString& list :
             {dir + QStringLiteral("/mimeapps.list"), dir + QStringLiteral("/applications/mimeapps.list")}) {
            const QStringList added =
                entries(list, QStringLiteral("[Added Associations]"), QStringList(wanted.values())) +
                entries(list, QStringLiteral("[Default Applications]"), QStringList(wanted.values()));
            if (!added.isEmpty()) return true;
        }
    }
    // Subdirectories are searched too, since desktop files may sit in nested folders under
    // applications.
    for (const QString& dir : m_dataDirs) {
        QDirIterator it(dir + QStringLiteral("/applications"), {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            bool hidden = false;
            const QStringList types =
                entries(it.next(), QStringLiteral("[Desktop Entry]"), {QStringLiteral("MimeType")}, &hidden);
            // A hidden entry's MIME types are ignored entirely.
            if (hidden) continue;
            for (const QString& t : types)
                if (wanted.contains(t)) return true;
        }
    }
    return false;
}
