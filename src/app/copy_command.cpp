#include "app/copy_command.h"

#include "app/command_line.h"
#include "app/stream_messages.h"
#include "app/terminal_text.h"
#include "common/figure_format.h"
#include "data/app_context.h"
#include "data/database.h"
#include "data/db_error.h"
#include "data/library_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace {

QString shown(const QString& place)
{
    return TerminalText::escaped(Database::displayName(place));
}

QString count(qint64 n)
{
    return FigureFormat::text(static_cast<double>(n), Figure::RangeBound, u'.');
}

// A new target file is built under a temporary name beside it and given its name only once the copy is
// committed: a refused or failed copy leaves no half library, and nothing under the target's name. The
// folders this run made for it go too.
class NewFile {
public:
    explicit NewFile(const QString& target) : m_target(QFileInfo(target).absoluteFilePath())
    {
        QDir folder = QFileInfo(m_target).absoluteDir();
        while (!folder.exists()) {
            m_madeFolders << folder.absolutePath();
            if (!folder.cdUp()) break;
        }
        if (!m_madeFolders.isEmpty() && !QDir().mkpath(m_madeFolders.first()))
            throw DbError(DbError::CantOpen,
                          QStringLiteral("No se pudo crear la carpeta %1").arg(QDir::toNativeSeparators(m_madeFolders.first())));
        const QFileInfo info(m_target);
        do {
            m_temporary = info.absoluteDir().filePath(
                QStringLiteral(".%1.copia-%2").arg(info.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        } while (QFileInfo::exists(m_temporary));
    }
    ~NewFile()
    {
        if (m_done) return;
        for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(m_temporary + suffix);
        for (const QString& folder : m_madeFolders) QDir().rmdir(folder);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    QString temporary() const { return m_temporary; }

    // Gives the finished file the target's name; an empty file already there (a creation that never
    // began) gives way, anything else that appeared meanwhile is kept and the copy reported as failed.
    void place()
    {
        const QFileInfo there(m_target);
        if (there.exists() && there.isFile() && there.size() == 0) QFile::remove(m_target);
        if (!QFile::rename(m_temporary, m_target))
            throw DbError(DbError::CantOpen, QStringLiteral("No se pudo dar al archivo copiado el nombre %1")
                                                 .arg(QDir::toNativeSeparators(m_target)));
        m_done = true;
    }

private:
    QString m_target;
    QString m_temporary;
    QStringList m_madeFolders; // deepest first
    bool m_done = false;
};

// An empty file counts as missing, as when the program opens one.
bool fileIsNew(const QString& path)
{
    const QFileInfo info(path);
    return !info.exists() || (info.isFile() && info.size() == 0);
}

// The target's data, read without writing to it: a refused target is left byte for byte as it was (a
// writable open would give an older one the tables added since). Nothing when it has no tables yet.
std::optional<LibraryCopy::TableRows> heldDataOnServer(const QString& uri)
{
    try {
        Database probe(Database::Server{uri}, Database::OpenMode::ReadOnly);
        return LibraryCopy::heldData(probe);
    } catch (const DbError& e) {
        // A database without tables is refused by a read-only open before any statement reaches the
        // server (no SQLSTATE); the copy creates its tables.
        if (e.code() == DbError::CantOpen && e.state().isEmpty()) return std::nullopt;
        throw;
    }
}

} // namespace

void CopyCommand::parse(const QStringList& args, CopyOptions& o, bool& help, QString& error)
{
    bool toSeen = false;
    for (int i = 0; i < args.size() && error.isEmpty(); ++i) {
        const QString a = args[i];
        if (CommandLine::helpEndsLine(args, i, help, error)) return;
        const qsizetype eq = a.indexOf(u'=');
        const QString opt = a.startsWith(QStringLiteral("--")) && eq > 0 ? a.left(eq) : a;
        if (opt != QStringLiteral("--to")) {
            error = CommandLine::extraArgument(a);
            return;
        }
        if (toSeen) {
            error = QStringLiteral("La opción --to se indicó más de una vez");
            return;
        }
        toSeen = true;
        // "--to value" or "--to=value"; a value never starts with "--", so that a missing one is told.
        if (opt != a) {
            o.to = a.mid(opt.size() + 1);
        } else if (i + 1 < args.size() && !args[i + 1].startsWith(QStringLiteral("--"))) {
            o.to = args[++i];
        } else {
            error = QStringLiteral("Falta el valor de --to");
            return;
        }
        if (o.to.trimmed().isEmpty()) error = QStringLiteral("El valor de --to no puede estar vacío");
    }
    if (error.isEmpty() && !toSeen) error = QStringLiteral("Falta --to");
}

QString CopyCommand::usage()
{
    return QStringLiteral(
        "  copy --to DESTINO\n"
        "      Copia la biblioteca entera (ingredientes, nutrientes, clientes, fórmulas y sus líneas,\n"
        "      parámetros y versión, con sus números) de la base de datos de --database a DESTINO: un\n"
        "      archivo (se crea si no existe, sin la biblioteca inicial) o un servidor PostgreSQL\n"
        "      (postgresql://...; una base de datos sin tablas las recibe). Todo en una sola transacción:\n"
        "      se copia todo o nada. El origen se abre sólo para consulta.\n"
        "      Rechaza un destino que ya tenga datos (más allá de la fila de parámetros y la de versión\n"
        "      que tiene una base de datos nueva, que se reemplazan por las del origen) y lo deja como\n"
        "      estaba. Informa las filas copiadas de cada tabla.\n"
        "      --to DESTINO      ruta del archivo o dirección del servidor (obligatoria); no puede ser\n"
        "                        la misma base de datos que el origen\n"
        "      Estado de salida: 0 copiada; 1 una base de datos no se pudo abrir, leer o grabar\n"
        "      (\"Error nro.: ...\"), o el destino ya tiene datos; 5 línea de comandos no entendida\n"
        "      (también un destino que es el mismo origen).\n");
}

bool CopyCommand::samePlace(const QString& a, const QString& b)
{
    const bool serverA = Database::isServerAddress(a), serverB = Database::isServerAddress(b);
    if (serverA || serverB) return serverA && serverB && a.trimmed() == b.trimmed();
    const QFileInfo fa(a), fb(b);
    if (fa.absoluteFilePath() == fb.absoluteFilePath()) return true;
    // The same file by a link or another path.
    std::error_code ec;
    return fa.exists() && fb.exists() &&
           std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                       std::filesystem::path(QFile::encodeName(b).toStdString()), ec) &&
           !ec;
}

int CopyCommand::run(const QString& source, const CopyOptions& options, QTextStream& out, QTextStream& err)
{
    const QString& target = options.to;
    if (samePlace(source, target)) {
        err << "kornalia: El destino es la misma base de datos que el origen: " << shown(target) << "\n\n"
            << CommandLine::usage(name());
        return CommandLine::kExitUsage;
    }

    AppContext ctx;
    // The source is only read: checked as any start checks it, and never written.
    if (auto failure = AppContext::start(ctx, source, Database::OpenMode::ReadOnly)) {
        err << "No se pudo abrir la base de datos de origen " << shown(source) << Qt::endl;
        if (failure->damaged) err << AppContext::damagedText().section(u'\n', 0, 0) << Qt::endl;
        err << TerminalText::escapedKeepingLines(failure->text) << Qt::endl;
        return CommandLine::kExitDatabase;
    }

    LibraryCopy::Result result;
    try {
        if (Database::isServerAddress(target)) {
            if (const auto held = heldDataOnServer(target); held && !held->empty()) {
                err << LibraryCopy::heldDataText(*held) << Qt::endl;
                return CommandLine::kExitDatabase;
            }
            Database db(Database::Server{target}, Database::OpenMode::CreateIfMissing);
            result = LibraryCopy::copy(ctx.conn(), db);
        } else if (fileIsNew(target)) {
            NewFile file(target);
            {
                Database db(file.temporary(), Database::OpenMode::CreateIfMissing);
                result = LibraryCopy::copy(ctx.conn(), db);
            }
            if (result.ok()) file.place();
        } else {
            {
                Database probe(target, Database::OpenMode::ReadOnly);
                if (const auto held = LibraryCopy::heldData(probe); !held.empty()) {
                    err << LibraryCopy::heldDataText(held) << Qt::endl;
                    return CommandLine::kExitDatabase;
                }
            }
            Database db(target, Database::OpenMode::ExistingOnly);
            result = LibraryCopy::copy(ctx.conn(), db);
        }
    } catch (const DbError& e) {
        out.flush();
        err << "No se pudo copiar la biblioteca a " << shown(target) << ": no se copió nada." << Qt::endl;
        printDbError(err, e);
        return CommandLine::kExitDatabase;
    }
    if (!result.ok()) {
        err << TerminalText::escapedKeepingLines(result.refusal) << Qt::endl;
        return CommandLine::kExitDatabase;
    }

    qint64 total = 0;
    for (const auto& [table, rows] : result.copied) {
        out << table << ": " << count(rows) << '\n';
        total += rows;
    }
    out << "Biblioteca copiada de " << shown(source) << " a " << shown(target) << ": "
        << count(static_cast<qint64>(result.copied.size())) << " tablas, " << count(total)
        << (total == 1 ? " fila." : " filas.") << Qt::endl;
    return CommandLine::kExitOk;
}
