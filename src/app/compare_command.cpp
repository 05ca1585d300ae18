/*
 * Reads and runs the compare command. parse turns the words after "compare" into CompareOptions
 * and refuses anything it does not know. run opens the database read-only, looks up each requested
 * formula and its header, passes the ones found, in the order given, to FormulaComparison::read,
 * and has ComparisonWorkbook write the result as xlsx or csv. Nothing is written unless every
 * formula was found. A formula that was never formulated is still compared, with a warning on err.
 * A DbError thrown anywhere in run ends with status 1 after its code and text are printed.
 */
#include "app/compare_command.h"

#include "app/command_line.h"
#include "app/terminal_text.h"
#include "data/app_context.h"
#include "data/db_error.h"
#include "formula/formula_repository.h"
#include "formula/formula_comparison.h"
#include "reports/comparison_workbook.h"

#include <QRegularExpression>
#include <climits>

namespace {

} // namespace

void CompareCommand::parse(const QStringList& args, CompareOptions& o, bool& help, QString& error)
{
    // typeSeen and toSeen turn a repeated --type or --to into an error instead of a silent
    // overwrite. They also feed the checks for required options after the loop.
    bool typeSeen = false, toSeen = false;
    // Each --version belongs to the most recent --formula, and this flag stops a second one from
    // replacing the first. Example: "--formula A --version 2 --version 3" fails at the 3.
    bool versionOfLast = false; // the last --formula already has its --version
    // The loop stops at the first error, so later arguments cannot replace its message.
    for (int i = 0; i < args.size() && error.isEmpty(); ++i) {
        const QString a = args[i];
        if (CommandLine::helpEndsLine(args, i, help, error)) return;
        const qsizetype eq = a.indexOf(u'=');
        // A word is split only when it starts with "--" and has '=' after its first character.
        // "--type=1" gives opt "--type" and value "1". "-x=1" stays whole and is refused as
        // unknown.
        const QString opt = a.startsWith(QStringLiteral("--")) && eq > 0 ? a.left(eq) : a;
        const bool known = opt == QStringLiteral("--type") || opt == QStringLiteral("--formula") ||
                           opt == QStringLiteral("--version") || opt == QStringLiteral("--to");
        if (!known) {
            error = CommandLine::extraArgument(a);
            return;
        }
        // "--name value" or "--name=value"; a value never starts with "--", so that a missing one is told.
        QString v;
        // The split form takes everything after the first '=', so "--formula=A=B" gives the code
        // "A=B". A following word that starts with "--" is read as the next option, so "--to
        // --type 1" reports the value of --to as missing.
        if (opt != a) {
            v = a.mid(opt.size() + 1);
        } else if (i + 1 < args.size() && !args[i + 1].startsWith(QStringLiteral("--"))) {
            v = args[++i];
        } else {
            error = QStringLiteral("Falta el valor de %1").arg(opt);
            return;
        }
        // A value made only of spaces counts as empty.
        if (v.trimmed().isEmpty()) {
            error = QStringLiteral("El valor de %1 no puede estar vacío").arg(opt);
            return;
        }
        if (opt == QStringLiteral("--type")) {
            if (typeSeen) {
                error = QStringLiteral("La opción --type se indicó más de una vez");
            } else {
                o.type = CommandLine::formulaType(v, error);
            }
            typeSeen = true;
        } else if (opt == QStringLiteral("--formula")) {
            // Codes are kept in the order given, each without a version until a --version follows
            // it. The same code given twice gives two columns.
            o.formulas.push_back({v, std::nullopt});
            versionOfLast = false;
        } else if (opt == QStringLiteral("--version")) {
            if (o.formulas.empty())
                error = QStringLiteral("--version debe ir después del --formula al que corresponde");
            else if (versionOfLast)
                error = QStringLiteral("La fórmula %1 tiene más de un --version").arg(o.formulas.back().code);
            else
                o.formulas.back().version = CommandLine::formulaVersion(v, error);
            versionOfLast = true;
        } else if (opt == QStringLiteral("--to")) {
            if (toSeen) {
                error = QStringLiteral("La opción --to se indicó más de una vez");
            } else if (v.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
                // The ending is matched case-insensitively, so "Res.XLSX" is written as a
                // workbook.
                o.output = CompareOptions::Output::Xlsx;
            } else if (v.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
                o.output = CompareOptions::Output::Csv;
            } else {
                error = QStringLiteral("--to debe terminar en .xlsx o .csv: %1").arg(v);
            }
            toSeen = true;
            o.to = v;
        }
    }
    // The required options are checked only after a clean loop, in the order type, formula, to, so
    // only the first missing one is named.
    if (!error.isEmpty()) return;
    if (!typeSeen)
        error = QStringLiteral("Falta --type");
    else if (o.formulas.empty())
        error = QStringLiteral("Falta --formula");
    else if (!toSeen)
        error = QStringLiteral("Falta --to");
}

QString CompareCommand::usage()
{
    return QStringLiteral(
        "  compare --type 1|2|3 --formula CODIGO [--version V] [--formula CODIGO [--version V] ...]\n"
        "          --to ARCHIVO.xlsx|ARCHIVO.csv\n"
        "      Compara fórmulas guardadas lado a lado, como \"Comparar\" en Administración de Fórmulas,\n"
        "      con lo que guardó su última grabación (no las formula de nuevo), y graba el libro (.xlsx) o\n"
        "      sus celdas visibles (.csv). No abre ventanas ni modifica la base de datos.\n"
        "      --type N          tipo de formulación: 1, 2 o 3 (obligatoria)\n"
        "      --formula CODIGO  código de una fórmula (obligatoria; una o más, cada una en su columna,\n"
        "                        en el orden dado)\n"
        "      --version V       versión de la fórmula del --formula anterior, número entero (por\n"
        "                        omisión, la última)\n"
        "      --to ARCHIVO      archivo a grabar: .xlsx (libro) o .csv (obligatoria); si existe, se\n"
        "                        reemplaza\n"
        "      Estado de salida: 0 grabado; 1 la base de datos no se pudo abrir o leer, una fórmula no se\n"
        "      encontró o el archivo no se pudo grabar; 5 línea de comandos no entendida (también un\n"
        "      archivo que no termina en .xlsx ni .csv).\n");
}

int CompareCommand::run(const QString& databasePath, const CompareOptions& options, QTextStream& out,
                        QTextStream& err)
try {
    Q_UNUSED(out);
    AppContext ctx;
    // Comparing only reads: the file is never changed.
    if (auto failure = AppContext::start(ctx, databasePath, Database::OpenMode::ReadOnly)) {
        err << failure->text << Qt::endl;
        return 1;
    }
    std::vector<FormulaComparison::Marked> marked;
    // A missing formula does not stop the loop: every unknown code is reported before run returns
    // 1.
    bool missing = false;
    for (const CompareOptions::Wanted& w : options.formulas) {
        const auto id = FormulaRepository::find(ctx.conn(), options.type, w.code, w.version);
        // An id whose header cannot be loaded counts as not found, the same as an unknown code.
        const auto header = id ? FormulaRepository::loadHeader(ctx.conn(), *id) : std::nullopt;
        if (!header) {
            err << "No se encontró la fórmula " << TerminalText::escaped(w.code.trimmed())
                << (w.version ? QStringLiteral(" versión %1").arg(*w.version) : QString()) << " del tipo "
                << options.type << Qt::endl;
            missing = true;
            continue;
        }
        marked.push_back(FormulaComparison::Marked::from(*header));
    }
    // No comparison is read and no file is written while any formula is missing.
    if (missing) return 1;
    const FormulaComparison comparison = FormulaComparison::read(ctx.conn(), marked);
    for (const FormulaComparison::Summary& s : comparison.formulas)
        if (!s.formulada)
            err << "La fórmula " << TerminalText::escaped(s.codigo) << " versión " << s.version
                << " no está formulada: se compara con totales en cero" << Qt::endl;
    // output stays Xlsx unless parse saw a .csv ending.
    const auto failure = options.output == CompareOptions::Output::Csv
                             ? ComparisonWorkbook::writeCsv(comparison, options.to)
                             : ComparisonWorkbook::writeXlsx(comparison, options.to);
    if (failure) {
        err << *failure << Qt::endl;
        return 1;
    }
    return 0;
} catch (const DbError& e) {
    // The error text keeps its line breaks but is escaped for the terminal. The reason is printed
    // only when it is not empty.
    err << "Error nro.: " << e.code() << '\n' << TerminalText::escapedKeepingLines(e.text()) << Qt::endl;
    if (!e.reason().isEmpty()) err << e.reason() << Qt::endl;
    return 1;
}
