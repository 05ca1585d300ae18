#pragma once

// The zip library the program itself links (see the top CMakeLists.txt).
#include <minizip/unzip.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

// Reads a written Office file back as a user's office suite would: its zip entries by name.
namespace ZipParts {

inline QStringList names(const QString& zipPath)
{
    QStringList out;
    unzFile uf = unzOpen64(QFile::encodeName(zipPath).constData());
    if (!uf) return out;
    for (int s = unzGoToFirstFile(uf); s == UNZ_OK; s = unzGoToNextFile(uf)) {
        char name[512];
        if (unzGetCurrentFileInfo64(uf, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        out << QString::fromUtf8(name);
    }
    unzClose(uf);
    return out;
}

inline std::optional<QByteArray> read(const QString& zipPath, const QString& part)
{
    unzFile uf = unzOpen64(QFile::encodeName(zipPath).constData());
    if (!uf) return std::nullopt;
    std::optional<QByteArray> out;
    if (unzLocateFile(uf, part.toUtf8().constData(), 1) == UNZ_OK && unzOpenCurrentFile(uf) == UNZ_OK) {
        QByteArray bytes;
        char buffer[8192];
        int n = 0;
        while ((n = unzReadCurrentFile(uf, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
        // A bad checksum shows on close.
        if (unzCloseCurrentFile(uf) == UNZ_OK && n == 0) out = bytes;
    }
    unzClose(uf);
    return out;
}

} // namespace ZipParts
