#pragma once

#include <quazip.h>
#include <quazipfile.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Reads a written Office file back as a user's office suite would: its zip entries by name.
namespace ZipParts {

inline QStringList names(const QString& zipPath)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) return {};
    return zip.getFileNameList();
}

inline std::optional<QByteArray> read(const QString& zipPath, const QString& part)
{
    QuaZipFile file(zipPath, part, QuaZip::csSensitive);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    file.close();
    if (file.getZipError() != 0) return std::nullopt; // a bad checksum shows on close
    return bytes;
}

} // namespace ZipParts
