#pragma once

#include "data/database.h"

#include <QString>
#include <chrono>
#include <memory>
#include <thread>

// Another program holding the database: a second connection to the same file inside an
// exclusive transaction, so that every read and write of the connection under test waits and then
// fails with "database is locked" (engine code 5).
//
//   t.db().setBusyTimeout(50);       // the connection under test gives up quickly
//   DatabaseLock lock(t.path());     // held from here ...
//   ... act; expect the error screen with code 5 and the screen still usable ...
//   lock.release();                  // ... to here (or to the end of the scope)
//   lock.releaseAfter(200);          // or: a short write of the other program, to be waited out
class DatabaseLock {
public:
    explicit DatabaseLock(const QString& path)
        : m_db(std::make_unique<Database>(path, Database::OpenMode::ExistingOnly))
    {
        m_db->exec(QStringLiteral("begin exclusive"));
        m_held = true;
    }
    ~DatabaseLock()
    {
        if (m_thread.joinable()) m_thread.join();
        release();
    }
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    void release()
    {
        if (!m_held) return;
        m_held = false;
        m_db->exec(QStringLiteral("rollback"));
    }

    // Lets go from another thread after `ms`, while the connection under test is waiting.
    void releaseAfter(int ms)
    {
        m_thread = std::thread([this, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            release();
        });
    }

    static constexpr int kLockedCode = 5; // SQLITE_BUSY

private:
    std::unique_ptr<Database> m_db;
    bool m_held = false;
    std::thread m_thread;
};
