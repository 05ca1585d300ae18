#pragma once

#include "app/compare_command.h"
#include "app/copy_command.h"

#include <QString>
#include <QStringList>
#include <optional>

// kornalia [--database RUTA] [COMANDO [OPCIONES]], kornalia --help, kornalia --version.
// Anything not understood is refused before any file is opened: a mistyped option must never
// let a command run against another database or with a default in place of the user's value.
struct CommandLine {
    enum class Format { Text, Csv, Json };

    struct Formulate {
        int type = 0;
        QString code;
        std::optional<qint64> version;   // none: the latest version
        std::optional<double> quantity; // typed as a plain decimal number, "." or "," as the separator
        Format format = Format::Text;
        bool save = false;
        bool all = false; // every formula of the type, its latest version
        std::optional<qint64> priceCurve; // the ingredient whose price curve is added to the output
    };

    // export: the formula as printed or exported, written to a file whose ending picks the destination.
    struct Export {
        int type = 0;
        QString code;
        std::optional<qint64> version; // none: the latest version
        QString to;                    // ends in .pdf, .docx, .xlsx or .csv (any case)
        bool costs = false;
        bool formulate = false; // formulate first; nothing is written without an optimum
    };

    // Exit statuses shared by every command.
    static constexpr int kExitOk = 0;
    static constexpr int kExitDatabase = 1; // the database or the formula cannot be opened or written
    static constexpr int kExitUsage = 5;    // the command line was not understood

    QString database; // empty: the default place
    QString command;  // empty: the windowed program
    Formulate formulate;
    Export exportOptions;
    CompareOptions compare;
    CopyOptions copy;
    bool help = false;    // print usage() (for `command` when one is given) and end
    bool version = false; // print versionText() and end
    QString error;        // set when the line cannot be understood

    static CommandLine parse(const QStringList& args); // args without the program name
    // The values of the commands that name a formula: "--type" 1, 2 or 3, "--version" a whole number;
    // `error` is set when the value is not one.
    static int formulaType(const QString& value, QString& error);
    static std::optional<qint64> formulaVersion(const QString& value, QString& error);
    // The whole usage, or one command's usage when `command` is given.
    static QString usage(const QString& command = QString());
    // A command's own options read in a loop: "--help" or "-h" at args[i] ends the line; true when it
    // is there, with `help` set or, when something follows it, `error`.
    static bool helpEndsLine(const QStringList& args, int i, bool& help, QString& error);
    // What is said of an argument no option takes.
    static QString extraArgument(const QString& argument);
    static QString versionText();
};
