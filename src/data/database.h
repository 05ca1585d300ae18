#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class DatabaseEngine;
class Statement;

// The one connection: the encrypted file or a PostgreSQL server. Every value reaches SQL as a bound
// parameter; the features write one SQL for both, and what differs lives in the engine.
class Database {
public:
    enum class Engine { SqlCipher, PostgreSql };
    // ReadOnly: an existing file, opened so that nothing can be written to it (inspection).
    enum class OpenMode { ExistingOnly, CreateIfMissing, ReadOnly };
    // What a new database receives besides the schema and its first rows, in the same transaction.
    using Populate = std::function<void(Database&)>;

    // How long a statement waits for another program's write before reporting the lock. A save of
    // the largest catalogue takes a fraction of a second (see the catalogue benchmark); five seconds
    // waits out another Kornalia saving, even on a slow disk, and is still short enough that a user
    // left waiting gets an answer before thinking the program hung.
    static constexpr int kBusyTimeoutMs = 5000;

    static QString fileName() { return QStringLiteral("Kornalia.mdb"); }
    static QString defaultPath(); // the user's application-data folder + Kornalia.mdb

    // Opens the file or, when allowed and it is missing, creates it: the schema, its first rows and
    // `populate` in one transaction, so that an interrupted creation leaves no usable half database.
    // A file with no tables at all (such a creation killed before it committed) counts as missing.
    // Throws DbError; a file that cannot be decrypted with the key is refused without being written.
    Database(const QString& path, OpenMode mode, const QByteArray& key = defaultKey(), const Populate& populate = {});
    // A PostgreSQL server by a libpq connection string or URI (postgresql://user@host:port/name). A
    // database without tables is created as a new file is, when allowed; ReadOnly makes every
    // transaction read-only. Throws DbError.
    struct Server {
        explicit Server(QString address, QString typed = QString())
            : uri(std::move(address)), password(std::move(typed))
        {
        }
        QString uri;
        QString password; // empty: libpq's own sources (PGPASSWORD, the password file)
    };
    Database(const Server& server, OpenMode mode, const Populate& populate = {});
    // A place the user names, as --database or the settings take it: a libpq URI
    // (postgresql://… or postgres://…) names a server, anything else a file.
    static bool isServerAddress(const QString& place);
    // The place as it may be shown: a server's address without its password.
    static QString displayName(const QString& place);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The file's path, or the server's connection string.
    QString path() const { return m_path; }
    Engine engine() const { return m_kind; }
    bool wasCreated() const { return m_created; }
    void setBusyTimeout(int ms);
    // Told while a statement waits for another program's lock: the milliseconds waited so far, every
    // few milliseconds, then -1 once the statement goes on or gives up. The windowed program shows the
    // wait and keeps its windows painted from here; nothing may use this connection from inside it.
    using WaitObserver = std::function<void(int waitedMs)>;
    void setWaitObserver(WaitObserver observer);

    // Why a write failed, in Spanish, when the file or its folder cannot be written; empty otherwise.
    static QString readOnlyReason(bool fileWritable, bool folderWritable);

    // Changes whenever this connection or another program has written to the database since: what was
    // read before the same stamp is still what the database holds.
    std::pair<qint64, qint64> changeStamp();

    // Runs a statement that returns no rows; returns the number of rows changed.
    int exec(const QString& sql, const QVariantList& params = {});
    // First column of the first row; null QVariant when no row or a null value.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // Every row, each as its columns in order.
    std::vector<QVariantList> rows(const QString& sql, const QVariantList& params = {});

    // True when the database holds `table` (a name fixed in code).
    bool hasTable(const QString& table);

    // New key: max(column) + 1 over the whole table, 1 when empty. Table and column are fixed in code.
    // Takes lockKeys() first: call it inside the transaction that inserts the row.
    qint64 newKey(const QString& table, const QString& column);
    // Before any max + 1 that decides what a transaction writes (a key, a code, a version): until the
    // transaction ends, another user's max waits for it. Taking it again in the same transaction is harmless.
    void lockKeys();

    static QByteArray defaultKey() { return QByteArrayLiteral("trigo318"); }

    // Inside a transaction (or a savepoint of one).
    bool inTransaction();
    DatabaseEngine& engineImpl() { return *m_engine; }

private:
    // The tables, their first rows and `populate` for a database without tables, or its refusal.
    void createIfEmpty(OpenMode mode, const Populate& populate);
    // Gives an older database the tables added since, when it may be written.
    void addLaterTables(OpenMode mode);
    std::unique_ptr<DatabaseEngine> m_engine;
    Engine m_kind;
    QString m_path;
    bool m_created = false;
};
