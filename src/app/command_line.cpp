/*
 * Turns the program's arguments into a CommandLine value and builds the help texts. parse first
 * finds the command word, reads the general options before it with a Reader, then passes the rest
 * to the command's own parser: info, formulate and export here, compare and copy through their own
 * classes. Every parser writes into the same CommandLine: its error string, the help or version
 * flag, and the command's option struct. Parsing stops at the first error, so error holds one
 * message at most. readOptions holds the rules formulate and export share, and usage builds each
 * command's help from the same text blocks as the full help.
 */
#include "app/command_line.h"

#include "data/schema.h"

#include <QRegularExpression>
#include <climits>
#include <cmath>

namespace {

// The command words, used both by parse to pick a parser and by usage to pick a help text, so the
// help shown matches the command accepted.
const QString kInfo = QStringLiteral("info");
const QString kFormulate = QStringLiteral("formulate");
const QString kExport = QStringLiteral("export");

bool isHelp(const QString& a)
{
    return a == QStringLiteral("--help") || a == QStringLiteral("-h");
}

// Reads the options of one level (before the command, or the command's own) one at a time:
// "--name value" and "--name=value" alike; a value never starts with "--", so that
// "--quantity --save" reports the missing quantity instead of taking "--save" as it.
class Reader {
public:
    // Reads the arguments in [from, to). The list is kept by reference, so it must outlive the
    // Reader.
    Reader(const QStringList& args, int from, int to) : m_args(args), m_i(from), m_end(to) {}

    bool atEnd() const { return m_i >= m_end; }
    QString current() const { return m_args[m_i]; }
    // The argument after the current one, anywhere on the line; empty at the end of the line.
    QString following() const { return m_i + 1 < m_args.size() ? m_args[m_i + 1] : QString(); }

    // The option's name (up to "=" when written joined).
    QString name() const
    {
        const QString& a = m_args[m_i];
        const qsizetype eq = a.indexOf(u'=');
        // Only a "--" option is split at its first "=": "--to=a=b.pdf" gives "--to", while "-x=1"
        // and "--code" come back whole.
        return a.startsWith(QStringLiteral("--")) && eq > 0 ? a.left(eq) : a;
    }
    // True for "--name=..." forms, including "--name=" with nothing after it, whose empty value is
    // then reported as blank.
    bool hasJoinedValue() const { return name() != m_args[m_i]; }

    // The value of the current option; advances past it. Sets `error` when there is none or it is blank.
    QString value(QString& error)
    {
        const QString opt = name();
        QString v;
        if (hasJoinedValue()) {
            // Skips the name and the "=" itself.
            v = m_args[m_i].mid(opt.size() + 1);
        } else if (m_i + 1 < m_end && !m_args[m_i + 1].startsWith(QStringLiteral("--"))) {
            // Both the option and its value are consumed: the increment here moves onto the value,
            // the one below moves past it.
            v = m_args[++m_i];
        } else {
            // The option itself is still skipped, so the reader always advances, though callers
            // stop at the error anyway.
            error = QStringLiteral("Falta el valor de %1").arg(opt);
            ++m_i;
            return QString();
        }
        ++m_i;
        // A blank value such as " " is still returned and consumed; only the error tells the
        // caller to stop.
        if (v.trimmed().isEmpty()) error = QStringLiteral("El valor de %1 no puede estar vacío").arg(opt);
        return v;
    }
    void skip() { ++m_i; }

private:
    const QStringList& m_args;
    int m_i;
    int m_end;
};

// "--help" and "--version" end the line: whatever follows them is refused, as any extra argument is.
bool endsLine(const Reader& r, QString& error)
{
    // following() looks past the level's end, so "kornalia --help info" reports "Argumento de más:
    // info" instead of showing help.
    if (r.following().isEmpty()) return true;
    error = CommandLine::extraArgument(r.following());
    return false;
}

// A quantity as typed: a decimal number with "." or "," and, as any program writes it, an optional
// exponent. A number too large for a double is out of range; the formulation's own checks say what is
// wrong with any other size.
std::optional<double> quantity(const QString& v, QString& error)
{
    // Accepts "2", "2.", ".5", "2,5", "+1" and "2.5e2"; refuses "1e", "1.2.3", "inf" and "nan". It
    // is compiled once, as a static.
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!decimal.match(v).hasMatch()) {
        error = QStringLiteral("--quantity debe ser un número: %1").arg(v);
        return std::nullopt;
    }
    bool ok = false;
    const double d = QString(v).replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(d)) {
        error = QStringLiteral("--quantity está fuera de rango: %1").arg(v);
        return std::nullopt;
    }
    return d;
}

// Records each option by its name, so "--code=a" and a later "--code b" count as the same option
// and the second is refused.
bool once(QStringList& seen, const QString& opt, QString& error)
{
    if (seen.contains(opt)) {
        error = QStringLiteral("La opción %1 se indicó más de una vez").arg(opt);
        return false;
    }
    seen << opt;
    return true;
}

} // namespace

// The number returned only counts when error stays empty: "4" sets the error yet returns 4, and
// "x" returns 0.
int CommandLine::formulaType(const QString& v, QString& error)
{
    if (v != QStringLiteral("1") && v != QStringLiteral("2") && v != QStringLiteral("3"))
        error = QStringLiteral("--type debe ser 1, 2 o 3: %1").arg(v);
    return v.toInt();
}

std::optional<qint64> CommandLine::formulaVersion(const QString& v, QString& error)
{
    // The digit pattern refuses what toLongLong alone would accept, such as "+3" or " 3". ok fails
    // on numbers too long for qint64, and n > INT_MAX refuses 2147483648, so a result lies in
    // 0..INT_MAX.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!digits.match(v).hasMatch() || !ok || n > INT_MAX) {
        error = QStringLiteral("--version debe ser un número entero entre 0 y %1: %2").arg(INT_MAX).arg(v);
        return std::nullopt;
    }
    return n;
}

namespace {

// Reads a command's options: flags (no value) and options with a value, each at most once; anything else
// is refused. Returns the options seen; stops at the first error, or at "--help" (which ends the line).
template <class OnFlag, class OnValue>
QStringList readOptions(Reader& r, CommandLine& cl, const QStringList& flags, const QStringList& valued, OnFlag onFlag,
                        OnValue onValue)
{
    QStringList seen;
    // The callbacks write cl.error directly, so an error set inside onValue ends the loop here.
    while (!r.atEnd() && cl.error.isEmpty()) {
        const QString opt = r.name();
        // Help is checked on the whole argument: "--help=x" is not help and falls through to be
        // refused as an unknown option.
        if (isHelp(r.current())) {
            cl.help = endsLine(r, cl.error);
            return seen;
        }
        if (flags.contains(opt)) {
            // A flag written as "--save=yes" is refused, not ignored.
            if (r.hasJoinedValue()) {
                cl.error = QStringLiteral("%1 no admite un valor").arg(opt);
                return seen;
            }
            if (!once(seen, opt, cl.error)) return seen;
            onFlag(opt);
            r.skip();
            continue;
        }
        if (!valued.contains(opt)) {
            cl.error = CommandLine::extraArgument(r.current());
            return seen;
        }
        // The repeat check comes before reading the value, so a repeated option is reported even
        // when its second value is also bad.
        if (!once(seen, opt, cl.error)) return seen;
        const QString v = r.value(cl.error);
        // Reader.value set the error for a missing or blank value; onValue is not called then.
        if (!cl.error.isEmpty()) return seen;
        onValue(opt, v);
    }
    return seen;
}

void parseFormulate(Reader& r, CommandLine& cl)
{
    // Used for --price-curve; "-1" does not start with "--", so the Reader hands it over as a
    // value, and this pattern refuses it.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    CommandLine::Formulate& f = cl.formulate;
    // The two flags set the matching bool of the formulate options; the valued options are checked
    // one by one in the lambda.
    const QStringList seen = readOptions(
        r, cl, {QStringLiteral("--save"), QStringLiteral("--all")},
        {QStringLiteral("--type"), QStringLiteral("--code"), QStringLiteral("--version"), QStringLiteral("--quantity"),
         QStringLiteral("--format"), QStringLiteral("--price-curve")},
        [&](const QString& opt) { (opt == QStringLiteral("--save") ? f.save : f.all) = true; },
        [&](const QString& opt, const QString& v) {
            if (opt == QStringLiteral("--type")) {
                f.type = CommandLine::formulaType(v, cl.error);
            } else if (opt == QStringLiteral("--code")) {
                f.code = v;
            } else if (opt == QStringLiteral("--version")) {
                f.version = CommandLine::formulaVersion(v, cl.error);
            } else if (opt == QStringLiteral("--quantity")) {
                f.quantity = quantity(v, cl.error);
            } else if (opt == QStringLiteral("--price-curve")) {
                bool ok = false;
                const qint64 n = v.toLongLong(&ok);
                // n < 1 refuses "0" and "000", which pass the digit pattern.
                if (!digits.match(v).hasMatch() || !ok || n < 1)
                    cl.error = QStringLiteral("--price-curve debe ser el número de un ingrediente: %1").arg(v);
                else
                    f.priceCurve = n;
            } else if (opt == QStringLiteral("--format")) {
                // Format names are matched exactly, so "JSON" is refused.
                if (v == QStringLiteral("text"))
                    f.format = CommandLine::Format::Text;
                else if (v == QStringLiteral("csv"))
                    f.format = CommandLine::Format::Csv;
                else if (v == QStringLiteral("json"))
                    f.format = CommandLine::Format::Json;
                else
                    cl.error = QStringLiteral("--format debe ser text, csv o json: %1").arg(v);
            }
        });
    // Stops here so that a value error or a help request is not hidden by a "Falta ..." message.
    if (!cl.error.isEmpty() || cl.help) return;
    // A missing --type is reported before anything about --code or --all.
    if (!seen.contains(QStringLiteral("--type"))) {
        cl.error = QStringLiteral("Falta --type");
    } else if (f.all) {
        // --all formulates each formula as stored: its latest version, its own quantity.
        for (const QString& one :
             {QStringLiteral("--code"), QStringLiteral("--version"), QStringLiteral("--quantity"),
              QStringLiteral("--price-curve")}) {
            // Only the first clashing option is reported; --save and --format remain allowed with
            // --all.
            if (seen.contains(one)) {
                cl.error = QStringLiteral("--all no se puede usar con %1").arg(one);
                break;
            }
        }
    } else if (!seen.contains(QStringLiteral("--code"))) {
        // Without --all a code is required, since a single formula is then formulated.
        cl.error = QStringLiteral("Falta --code o --all");
    }
}

void parseExport(Reader& r, CommandLine& cl)
{
    // Case-insensitive, so "informe.PDF" is accepted while "a.xls" is not.
    static const QRegularExpression ending(QStringLiteral("\\.(pdf|docx|xlsx|csv)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    CommandLine::Export& e = cl.exportOptions;
    const QStringList seen = readOptions(
        r, cl, {QStringLiteral("--costs"), QStringLiteral("--formulate")},
        {QStringLiteral("--type"), QStringLiteral("--code"), QStringLiteral("--version"), QStringLiteral("--to")},
        [&](const QString& opt) { (opt == QStringLiteral("--costs") ? e.costs : e.formulate) = true; },
        [&](const QString& opt, const QString& v) {
            if (opt == QStringLiteral("--type")) {
                e.type = CommandLine::formulaType(v, cl.error);
            } else if (opt == QStringLiteral("--code")) {
                e.code = v;
            } else if (opt == QStringLiteral("--version")) {
                e.version = CommandLine::formulaVersion(v, cl.error);
            } else if (opt == QStringLiteral("--to")) {
                if (!ending.match(v).hasMatch())
                    cl.error = QStringLiteral("--to debe terminar en .pdf, .docx, .xlsx o .csv: %1").arg(v);
                e.to = v;
            }
        });
    if (!cl.error.isEmpty() || cl.help) return;
    // --version stays optional; the first missing option is reported in the order --type, --code,
    // --to.
    for (const QString& needed : {QStringLiteral("--type"), QStringLiteral("--code"), QStringLiteral("--to")})
        if (!seen.contains(needed)) {
            cl.error = QStringLiteral("Falta %1").arg(needed);
            return;
        }
}

// info takes no options: an empty rest is fine, "--help" ends the line, and anything else is an
// extra argument.
void parseInfo(Reader& r, CommandLine& cl)
{
    if (r.atEnd()) return;
    if (isHelp(r.current()))
        cl.help = endsLine(r, cl.error);
    else
        cl.error = CommandLine::extraArgument(r.current());
}

} // namespace

CommandLine CommandLine::parse(const QStringList& args)
{
    CommandLine cl;
    const int n = static_cast<int>(args.size());
    // commandAt stays at n when there is no command, which parse reports by returning before it
    // reads any command.
    int commandAt = n;
    // The command is the first argument not starting with "-" that is not the value of --database,
    // -platform or -style. For ["--database", "x.mdb", "info"] it is at 2; for
    // ["--database=x.mdb", "info"] at 1.
    for (int i = 0; i < n; ++i)
        if (!args[i].startsWith(u'-') &&
            (i == 0 || (args[i - 1] != QStringLiteral("--database") && args[i - 1] != QStringLiteral("-platform") &&
                        args[i - 1] != QStringLiteral("-style")))) {
            commandAt = i;
            break;
        }

    Reader global(args, 0, commandAt);
    bool databaseSeen = false;
    while (!global.atEnd() && cl.error.isEmpty()) {
        const QString a = global.current();
        const QString opt = global.name();
        if (isHelp(a)) {
            cl.help = endsLine(global, cl.error);
            return cl;
        }
        // At this level "--version" shows the program version; after formulate or export it is a
        // formula version, read by another Reader.
        if (a == QStringLiteral("--version")) {
            cl.version = endsLine(global, cl.error);
            return cl;
        }
        // Compared by name, so "--database=RUTA" is accepted as well as the separate form.
        if (opt == QStringLiteral("--database")) {
            // This level keeps no list of options seen, so the repeat is checked with its own
            // flag.
            if (databaseSeen) {
                cl.error = QStringLiteral("La opción --database se indicó más de una vez");
                return cl;
            }
            databaseSeen = true;
            cl.database = global.value(cl.error);
        } else if (a == QStringLiteral("-platform") || a == QStringLiteral("-style")) {
            // The toolkit's own options of the windowed program; QApplication reads them itself.
            if (commandAt < n) {
                // These options are allowed only when no command follows, that is, for the
                // windowed program.
                cl.error = QStringLiteral("%1 sólo vale para el programa con ventanas").arg(a);
                return cl;
            }
            // The value is consumed and discarded so the loop does not mistake it for an option.
            global.value(cl.error);
        } else {
            // The error ends the loop through its condition.
            cl.error = QStringLiteral("Opción desconocida: %1").arg(a);
        }
    }
    if (!cl.error.isEmpty() || commandAt == n) return cl;

    cl.command = args[commandAt];
    // The command's own options run from the word after the command to the end of the line.
    Reader rest(args, commandAt + 1, n);
    if (cl.command == kInfo)
        parseInfo(rest, cl);
    else if (cl.command == kFormulate)
        parseFormulate(rest, cl);
    else if (cl.command == kExport)
        parseExport(rest, cl);
    else if (cl.command == CompareCommand::name())
        CompareCommand::parse(args.mid(commandAt + 1), cl.compare, cl.help, cl.error);
    else if (cl.command == CopyCommand::name())
        CopyCommand::parse(args.mid(commandAt + 1), cl.copy, cl.help, cl.error);
    else
        cl.error = QStringLiteral("Comando desconocido: %1").arg(cl.command);
    return cl;
}

QString CommandLine::versionText()
{
    return QStringLiteral("Kornalia ") + Schema::programVersion();
}

QString CommandLine::usage(const QString& command)
{
    const QString info =
        QStringLiteral("  info\n"
                       "      Muestra la versión, el tipo de formulación y el cliente actuales, y las filas de cada\n"
                       "      tabla. Antes comprueba que la base de datos esté completa (las nueve tablas con sus\n"
                       "      columnas) y sana (cada página, en archivos de hasta 128 MB). La abre sólo para\n"
                       "      consulta: no la crea si no existe ni la modifica. No tiene opciones.\n"
                       "      Estado de salida: 0 correcto; 1 la base de datos no se pudo abrir o leer, o está\n"
                       "      dañada o incompleta (\"Error nro.: ...\"); 5 línea de comandos no entendida.\n");
    const QString formulate = QStringLiteral(
        "  formulate --type 1|2|3 --code CODIGO [--version V] [--quantity Q] [--format text|csv|json] [--save]\n"
        "            [--price-curve ID]\n"
        "      Formula sin ventanas una fórmula guardada e imprime el resultado; los mensajes van a la\n"
        "      salida de errores. No graba nada salvo que se indique --save y el resultado sea óptimo.\n"
        "      --type N          tipo de formulación: 1, 2 o 3 (obligatoria)\n"
        "      --code CODIGO     código de la fórmula (obligatoria)\n"
        "      --version V       versión de la fórmula, número entero (por omisión, la última)\n"
        "      --quantity Q      cantidad a elaborar, número decimal con \".\" o \",\", también con exponente\n"
        "                        (2.5e2); por omisión, la guardada\n"
        "      --format F        text (por omisión), csv o json\n"
        "      --save            graba el resultado óptimo como \"Grabar\" sobre la misma versión\n"
        "      --price-curve ID  agrega la curva de precio del ingrediente ID (id_producto): su porcentaje\n"
        "                        y el costo total mientras su precio va de 0 al triple del actual, un punto\n"
        "                        por cambio de la mezcla (en json, \"curva_precio\")\n"
        "      Estado de salida: 0 óptimo; 1 la base de datos o la fórmula no se pudo abrir, leer o\n"
        "      grabar (\"Error nro.: ...\"); 2 rechazada antes de resolver; 3 sin solución posible;\n"
        "      4 otro resultado del método; 5 línea de comandos no entendida.\n"
        "  formulate --type 1|2|3 --all [--save] [--format text|csv|json]\n"
        "      Formula en un solo proceso la última versión de cada fórmula del tipo e imprime un resumen\n"
        "      por fórmula: código, versión, resultado, costo de la cantidad a elaborar, costo guardado\n"
        "      (cantidades y precios de la última grabación) y la diferencia. Con --save graba cada\n"
        "      resultado óptimo como \"Grabar\" sobre la misma versión, cada fórmula por separado.\n"
        "      Estado de salida: 0 si todas llegaron al óptimo; si no, el mayor estado de las fórmulas\n"
        "      (como arriba); 1 también si la base de datos no se pudo abrir; 5 línea de comandos no\n"
        "      entendida.\n");
    const QString exportText = QStringLiteral(
        "  export --type 1|2|3 --code CODIGO [--version V] --to ARCHIVO [--costs] [--formulate]\n"
        "      Escribe una fórmula guardada como la imprime o exporta el programa, sin ventanas y sin\n"
        "      abrir el archivo: tal como la muestra la fórmula recién abierta (sus cantidades guardadas,\n"
        "      los niveles de nutrientes del catálogo de hoy), o formulada antes con --formulate.\n"
        "      --type N          tipo de formulación: 1, 2 o 3 (obligatoria)\n"
        "      --code CODIGO     código de la fórmula (obligatoria)\n"
        "      --version V       versión de la fórmula, número entero (por omisión, la última)\n"
        "      --to ARCHIVO      el archivo a escribir (obligatoria); su terminación elige el destino:\n"
        "                        .pdf el informe impreso, .docx el documento, .xlsx la planilla,\n"
        "                        .csv el archivo CSV\n"
        "      --costs           incluye los costos (como \"Incluir Costos\")\n"
        "      --formulate       formula antes de escribir; sin resultado óptimo no escribe nada\n"
        "      Estado de salida: 0 escrito; 1 la base de datos o la fórmula no se pudo abrir o leer, o el\n"
        "      archivo no se pudo escribir; con --formulate, 2 rechazada antes de resolver, 3 sin solución\n"
        "      posible, 4 otro resultado del método; 5 línea de comandos no entendida (también otra\n"
        "      terminación de ARCHIVO).\n");
    const QString options =
        QStringLiteral("Opciones generales (antes del comando):\n"
                       "  --database RUTA   usa otra base de datos (también --database=RUTA): la ruta de un archivo\n"
                       "                    o la dirección de un servidor PostgreSQL\n"
                       "                    (postgresql://usuario@servidor:puerto/base; la contraseña de\n"
                       "                    PGPASSWORD o de ~/.pgpass)\n"
                       "  --help, -h        muestra esta ayuda; después de un comando, la ayuda del comando\n"
                       "  --version         muestra la versión del programa\n");
    // Each command's help is followed by the general options; an unknown or empty command gets the
    // full help below.
    if (command == kInfo) return QStringLiteral("Uso: kornalia [--database RUTA] info\n\n") + info + u'\n' + options;
    if (command == kFormulate)
        return QStringLiteral("Uso: kornalia [--database RUTA] formulate OPCIONES\n\n") + formulate + u'\n' + options;
    if (command == kExport)
        return QStringLiteral("Uso: kornalia [--database RUTA] export OPCIONES\n\n") + exportText + u'\n' + options;
    if (command == CompareCommand::name())
        return QStringLiteral("Uso: kornalia [--database RUTA] compare OPCIONES\n\n") + CompareCommand::usage() + u'\n' +
               options;
    if (command == CopyCommand::name())
        return QStringLiteral("Uso: kornalia [--database ORIGEN] copy --to DESTINO\n\n") + CopyCommand::usage() + u'\n' +
               options;
    return QStringLiteral("Uso: kornalia [--database RUTA] [COMANDO [OPCIONES]]\n"
                          "     kornalia --help | --version\n"
                          "     kornalia COMANDO --help\n"
                          "\n"
                          "Sin comando abre el programa. La base de datos predeterminada es Kornalia.mdb en la\n"
                          "carpeta de datos del usuario; si no existe, el programa con ventanas la crea.\n"
                          "\n") +
           options + QStringLiteral("\nComandos:\n") + info + formulate + exportText + CompareCommand::usage() +
           CopyCommand::usage() +
           QStringLiteral("\nEstado de salida del programa con ventanas: 0 al cerrarlo; 1 la base de datos no se\n"
                          "pudo abrir o está dañada o incompleta; 5 línea de comandos no entendida.\n");
}

QString CommandLine::extraArgument(const QString& a)
{
    // "-x" is reported as an unknown option, and a word without a leading "-", such as "foo", as
    // an extra argument.
    return a.startsWith(u'-') ? QStringLiteral("Opción desconocida: %1").arg(a)
                              : QStringLiteral("Argumento de más: %1").arg(a);
}

bool CommandLine::helpEndsLine(const QStringList& args, int i, bool& help, QString& error)
{
    // i must be a valid index. The result is true whenever args[i] asks for help, whether it set
    // help or error, so the caller must stop parsing in both cases.
    if (!isHelp(args[i])) return false;
    if (i + 1 < args.size())
        error = CommandLine::extraArgument(args[i + 1]);
    else
        help = true;
    return true;
}
