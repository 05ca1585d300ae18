#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>
#include <vector>

// kornalia compare --type N --formula CODIGO [--version V] ... --to ARCHIVO.xlsx|.csv: the formulas side by
// side as the register's "Comparar" writes them, without windows.
struct CompareOptions {
    enum class Output { Xlsx, Csv };
    struct Wanted {
        QString code;
        std::optional<qint64> version; // none: the latest version
    };
    int type = 0;
    std::vector<Wanted> formulas; // in the order given: the order of the columns
    QString to;
    Output output = Output::Xlsx;
};

class CompareCommand {
public:
    static QString name() { return QStringLiteral("compare"); }
    // The arguments after the command's name. Sets `help` for --help, or `error` for anything not understood.
    static void parse(const QStringList& args, CompareOptions& options, bool& help, QString& error);
    static QString usage();
    // Exit status: 0 written; 1 the database could not be read, a formula was not found, or the file could
    // not be written. The database is opened read-only.
    static int run(const QString& databasePath, const CompareOptions& options, QTextStream& out, QTextStream& err);
};
