#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// kornalia [--database ORIGEN] copy --to DESTINO: the whole library copied into a file or a server
// database that holds none yet, in one transaction on the target.
struct CopyOptions {
    QString to; // a file's path or a server's address
};

class CopyCommand {
public:
    static QString name() { return QStringLiteral("copy"); }
    // The arguments after the command's name. Sets `help` for --help, or `error` for anything not understood.
    static void parse(const QStringList& args, CopyOptions& options, bool& help, QString& error);
    static QString usage();
    // Exit status: 0 copied; 1 a database could not be opened, read or written, or the target holds data;
    // 5 the target is the source itself. The source is opened read-only.
    static int run(const QString& source, const CopyOptions& options, QTextStream& out, QTextStream& err);
    // True when both places name the same database: the same server address, or the same file by any path.
    static bool samePlace(const QString& a, const QString& b);
};
