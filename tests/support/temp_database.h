#pragma once

#include "data/app_context.h"
#include "data/database.h"
#include "support/schema_listing.h"
#include "support/temp_postgres.h"

#include <QCryptographicHash>
#include <QFile>

#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

// A new, empty encrypted database in a temporary folder, opened as the program opens it.
// With KORNALIA_TEST_BACKEND=postgresql in the environment it is a new database on a throw-away
// server of the test program's own instead (the `_servidor` tests). Without the server's programs
// such a test program ends as skipped (exit code 77, ctest's SKIP_RETURN_CODE) instead of failing.
//
// Cases about the file itself skip on the server:
//   SKIP_ON_SERVER("the key encrypts the file");
class TempDatabase {
public:
    explicit TempDatabase(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        m_path = m_dir.filePath(QStringLiteral("Kornalia.mdb"));
        if (onServer()) {
            if (!TempPostgres::installed()) {
                std::fprintf(stderr, "SKIP: no PostgreSQL server programs in %s\n",
                             qPrintable(TempPostgres::binDir()));
                // At once: the test's objects (an application, open windows) are still alive here.
                std::fflush(nullptr);
                std::_Exit(kSkipped);
            }
            m_uri = server().ok() ? server().newDatabase() : QString();
            if (m_uri.isEmpty()) qFatal("no PostgreSQL server: %s", qPrintable(server().why()));
            m_failure = AppContext::start(ctx, Database::Server{m_uri}, Database::OpenMode::CreateIfMissing, locale);
        } else {
            m_failure = AppContext::start(ctx, m_path, Database::OpenMode::CreateIfMissing, locale);
        }
    }
    bool ok() const { return !m_failure && ctx.isOpen(); }
    Database& db() { return ctx.conn(); }
    // The file's path; on the server a file that is never there. Prefer place().
    QString path() const { return m_path; }
    // Where the database is, as --database and AppContext::start take it: the file or the server's URI.
    QString place() const { return m_uri.isEmpty() ? m_path : m_uri; }
    QString dir() const { return m_dir.path(); }
    // The test program's databases live on the server.
    static bool onServer() { return qgetenv("KORNALIA_TEST_BACKEND") == "postgresql"; }
    static constexpr int kSkipped = 77;
    // A second connection to the same database, as another program or a later start would open it.
    std::unique_ptr<Database> open(Database::OpenMode mode = Database::OpenMode::ExistingOnly) const
    {
        return m_uri.isEmpty() ? std::make_unique<Database>(m_path, mode)
                               : std::make_unique<Database>(Database::Server{m_uri}, mode);
    }
    // Opens the same database again, as a later start of the program would.
    std::unique_ptr<AppContext> reopen(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        auto other = std::make_unique<AppContext>();
        const auto failure =
            m_uri.isEmpty() ? AppContext::start(*other, m_path, Database::OpenMode::ExistingOnly, locale)
                            : AppContext::start(*other, Database::Server{m_uri}, Database::OpenMode::ExistingOnly, locale);
        if (failure) return nullptr;
        return other;
    }

    // From here the connection may read but not write, as with a file it may only read (which root
    // would still write) or a server session that is read-only.
    void stopWrites()
    {
        if (m_uri.isEmpty())
            db().exec(QStringLiteral("PRAGMA query_only = 1"));
        else
            db().exec(QStringLiteral("select set_config('default_transaction_read_only', 'on', false)"));
    }

    // What the database holds, to show that an action wrote nothing: the file byte for byte; on the
    // server every row of every table of the program, read through a connection of its own.
    QByteArray contents() const
    {
        if (m_uri.isEmpty()) {
            QFile f(m_path);
            return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                               : QByteArray();
        }
        auto db = open(Database::OpenMode::ReadOnly);
        QByteArray out;
        for (const QString& table : SchemaListing::tables(*db)) {
            const QStringList columns = SchemaListing::columns(*db, table);
            out += table.toUtf8() + ' ' + columns.join(u',').toUtf8() + '\n';
            QStringList order;
            for (int i = 1; i <= columns.size(); ++i) order << QString::number(i);
            for (const QVariantList& r :
                 db->rows(QStringLiteral("select * from %1 order by %2").arg(table, order.join(u',')))) {
                for (const QVariant& v : r) out += (v.isNull() ? QStringLiteral("null") : v.toString()).toUtf8() + '|';
                out += '\n';
            }
        }
        return out;
    }

    AppContext ctx;

private:
    static TempPostgres& server()
    {
        static TempPostgres s;
        return s;
    }

    QTemporaryDir m_dir;
    QString m_path;
    QString m_uri;
    std::optional<AppContext::Failure> m_failure;
};

// Leaves a case that is about the file itself (its bytes, key, folder or SQLite's own statements)
// when the test program runs on the server.
#define SKIP_ON_SERVER(why)                                                                                            \
    do {                                                                                                               \
        if (TempDatabase::onServer()) QSKIP("on the server: " why);                                                    \
    } while (false)
