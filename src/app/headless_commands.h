#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// Commands that run without windows; each returns the process exit status.
class HeadlessCommands {
public:
    static int info(const QString& databasePath, QTextStream& out, QTextStream& err);
    // formulate --type N --code CODE [--version V] [--quantity Q] [--format text|csv|json] [--save]
    // Exit status: 0 optimum, 1 database or formula not opened (or the save failed), 2 refused before
    // solving, 3 no feasible formula, 4 any other solver outcome, 5 bad arguments. Writes nothing
    // unless --save is given and the result is an optimum.
    static int formulate(const QString& databasePath, const QStringList& args, QTextStream& out, QTextStream& err);
};
