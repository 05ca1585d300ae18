#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// kornalia [--database PATH] [COMMAND [OPTIONS]]
struct CommandLine {
    QString database;        // empty: the default place
    QString command;         // empty: the windowed program
    QStringList commandArgs; // what follows the command
    bool help = false;
    QString error; // set when the line cannot be understood

    static CommandLine parse(const QStringList& args); // args without the program name
    static QString usage();
};
