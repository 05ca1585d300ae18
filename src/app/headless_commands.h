#pragma once

#include <QString>
#include <QTextStream>

// Commands that run without windows; each returns the process exit status.
class HeadlessCommands {
public:
    static int info(const QString& databasePath, QTextStream& out, QTextStream& err);
};
