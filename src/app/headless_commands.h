#pragma once

#include "app/command_line.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

// Commands that run without windows; each returns the process exit status. A database failure
// anywhere in a command is printed as "Error nro.: " with the engine's code and text, and gives 1.
class HeadlessCommands {
public:
    static int info(const QString& databasePath, QTextStream& out, QTextStream& err);
    // Exit status: 0 optimum, 1 database or formula not opened (or the save failed), 2 refused before
    // solving, 3 no feasible formula, 4 any other solver outcome. Writes nothing unless `save` is
    // given and the result is an optimum.
    // formulate --type N --all [--save] [--format F]: every formula of the type (latest version), one summary
    // each; 0 when all reached an optimum, else the highest status met; each save its own transaction.
    static int formulateAll(const QString& databasePath, const CommandLine::Formulate& options, QTextStream& out,
                            QTextStream& err);
    static int formulate(const QString& databasePath, const CommandLine::Formulate& options, QTextStream& out,
                         QTextStream& err);
    // export: the formula as the workspace shows it after opening it (or after formulating it, with
    // --formulate) written to a PDF, .docx, .xlsx or CSV file. Exit statuses as formulate; 1 also when the
    // file cannot be written. Opens nothing.
    static int exportFormula(const QString& databasePath, const CommandLine::Export& options, QTextStream& out,
                             QTextStream& err);
};
