#pragma once

#include "data/database_engine.h"

#include <QByteArray>
#include <vector>

struct pg_conn;
struct pg_result;

// A PostgreSQL server through libpq. The features' SQL is SQLite's; what differs is made good here:
// `?` placeholders become $1..$n, `like` is case-blind as the file's is, table definitions get 64-bit
// integers and byte-order text, and the server receives its own fold() and a change counter.
class PostgresEngine : public DatabaseEngine {
public:
    // `conninfo`: a libpq connection string or URI; the password from libpq's usual sources. Throws DbError.
    // `password`, when not empty, is used in place of libpq's sources.
    PostgresEngine(const QString& conninfo, const QString& password, bool readOnly);
    // DbError::state() of a connection the server refused for want of a password, or for a wrong one.
    static constexpr const char* kPasswordMissing = "28000";
    static constexpr const char* kPasswordRefused = "28P01";
    ~PostgresEngine() override;
    PostgresEngine(const PostgresEngine&) = delete;
    PostgresEngine& operator=(const PostgresEngine&) = delete;

    std::unique_ptr<EngineStatement> prepare(const QString& sql) override;
    bool inTransaction() override;
    QString beginSql() const override { return QStringLiteral("begin"); }
    bool empty() override;
    bool hasTable(const QString& table) override;
    void lockForCreation() override;
    // Read committed lets two transactions read the same max: one advisory lock for all of them.
    void lockKeys() override;
    void completeSchema() override;
    std::pair<qint64, qint64> changeStamp() override;
    void setBusyTimeout(int ms) override;
    // While set, statements are sent and waited for in steps of kWaitStepMs, the observer told.
    void setWaitObserver(WaitObserver observer) override { m_waitObserver = std::move(observer); }

    // The statement as the server takes it, and how many parameters it has.
    static QByteArray translate(const QString& sql, int* parameterCount = nullptr);
    // Throws the server's error as DbError: SQLSTATE in state(), mapped onto the program's codes.
    [[noreturn]] void fail(const pg_result* result) const;
    pg_conn* connection() const { return m_conn; }
    // Runs a translated statement; the result is the caller's to clear.
    pg_result* execute(const QByteArray& sql, const std::vector<const char*>& values,
                       const std::vector<unsigned int>& types);
    static constexpr int kWaitStepMs = 20;
    bool readOnly() const { return m_readOnly; }

private:
    // Runs `sql` with `params` as text, throwing on failure.
    void run(const QString& sql, const QVariantList& params = {});
    pg_conn* m_conn = nullptr;
    bool m_readOnly = false;
    WaitObserver m_waitObserver;
};
