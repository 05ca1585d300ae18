#pragma once

#include "data/database_engine.h"

#include <QByteArray>

struct sqlite3;

// The encrypted file through SQLCipher's sqlite3 API.
class SqlCipherEngine : public DatabaseEngine {
public:
    // Opens (or, with `create`, creates) the file and gives it the key; throws DbError.
    SqlCipherEngine(const QString& path, bool readOnly, bool create, const QByteArray& key);
    ~SqlCipherEngine() override;
    SqlCipherEngine(const SqlCipherEngine&) = delete;
    SqlCipherEngine& operator=(const SqlCipherEngine&) = delete;

    std::unique_ptr<EngineStatement> prepare(const QString& sql) override;
    bool inTransaction() override;
    // "immediate" takes the write lock at once, so the busy timeout applies here and never to a
    // deadlock between two readers that both want to write.
    QString beginSql() const override { return QStringLiteral("begin immediate"); }
    // Nothing to take: a writing transaction holds the file's one write lock from its begin, so no
    // other connection reads a max between this one's read and its insert.
    bool empty() override;
    bool hasTable(const QString& table) override;
    std::pair<qint64, qint64> changeStamp() override;
    void setBusyTimeout(int ms) override { m_busyTimeoutMs = ms; }
    void setWaitObserver(WaitObserver observer) override { m_waitObserver = std::move(observer); }

    // Throws the engine's code and text for `rc`, with the reason when the file cannot be written.
    [[noreturn]] void fail(int rc) const;
    // Called after every call into the engine that may have waited for a lock.
    void waitOver();
    sqlite3* handle() const { return m_db; }

private:
    static int busy(void* self, int count);
    sqlite3* m_db = nullptr;
    QString m_path;
    int m_busyTimeoutMs = 0;
    qint64 m_waitStarted = -1; // ms on the monotonic clock when the current wait began; -1 when none
    WaitObserver m_waitObserver;
};
