#pragma once

#include "data/app_context.h"
#include "data/database.h"

#include <QLocale>
#include <QTemporaryDir>
#include <memory>

// A new, empty encrypted database in a temporary folder, opened as the program opens it.
class TempDatabase {
public:
    explicit TempDatabase(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        m_path = m_dir.filePath(QStringLiteral("Kornalia.mdb"));
        m_failure = AppContext::start(ctx, m_path, Database::OpenMode::CreateIfMissing, locale);
    }
    bool ok() const { return !m_failure && ctx.isOpen(); }
    Database& db() { return ctx.conn(); }
    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    // Opens the same file again, as a later start of the program would.
    std::unique_ptr<AppContext> reopen(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        auto other = std::make_unique<AppContext>();
        if (AppContext::start(*other, m_path, Database::OpenMode::ExistingOnly, locale)) return nullptr;
        return other;
    }

    AppContext ctx;

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::optional<AppContext::Failure> m_failure;
};
