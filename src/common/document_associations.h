#pragma once

#include <QString>
#include <QStringList>

// Whether the desktop has a program for a kind of file, as the freedesktop rules record it:
// applications declare the MIME types they open in their .desktop files, and users add theirs in
// mimeapps.list. The system's "open" action cannot tell: it reports success as soon as its
// launcher starts, even when the launcher then finds nothing to open the file with.
class DocumentAssociations {
public:
    // The system's folders (XDG data and config dirs).
    DocumentAssociations();
    DocumentAssociations(QStringList dataDirs, QStringList configDirs);

    // The file's kind is read from its name, or from its content when the name does not tell.
    bool hasProgramFor(const QString& filePath) const;
    bool hasProgramForType(const QString& mimeType) const;

private:
    QStringList m_dataDirs;
    QStringList m_configDirs;
};
