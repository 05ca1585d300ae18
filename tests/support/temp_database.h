#pragma once

#include "data/app_context.h"
#include "data/database.h"
#include "support/temp_postgres.h"

#include <QLocale>
#include <QTemporaryDir>
#include <memory>

// A new, empty encrypted database in a temporary folder, opened as the program opens it.
// With KORNALIA_TEST_BACKEND=postgresql in the environment it is a new database on a throw-away
// server of the test program's own instead: a way to see which tests hold on the server too.
class TempDatabase {
public:
    explicit TempDatabase(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        m_path = m_dir.filePath(QStringLiteral("Kornalia.mdb"));
        if (onServer()) {
            m_uri = server().ok() ? server().newDatabase() : QString();
            if (m_uri.isEmpty()) qFatal("no PostgreSQL server: %s", qPrintable(server().why()));
            m_failure = AppContext::start(ctx, Database::Server{m_uri}, Database::OpenMode::CreateIfMissing, locale);
        } else {
            m_failure = AppContext::start(ctx, m_path, Database::OpenMode::CreateIfMissing, locale);
        }
    }
    bool ok() const { return !m_failure && ctx.isOpen(); }
    Database& db() { return ctx.conn(); }
    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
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

    AppContext ctx;

private:
    static bool onServer() { return qgetenv("KORNALIA_TEST_BACKEND") == "postgresql"; }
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
