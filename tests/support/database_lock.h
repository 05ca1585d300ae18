#pragma once

#include "data/database.h"
#include "data/schema.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <thread>

// Another program holding the database: a second connection to the same file inside an
// exclusive transaction, so that every read and write of the connection under test waits and then
// fails with "database is locked" (engine code 5). On a server the second connection holds every
// table of the program in access exclusive mode instead: reads and writes wait for it, and the
// server's lock timeout (the busy timeout there) reports the lock as the same code 5.
//
//   t.db().setBusyTimeout(50);       // the connection under test gives up quickly
//   DatabaseLock lock(t.place());    // held from here ...
//   ... act; expect the error screen with code 5 and the screen still usable ...
//   lock.release();                  // ... to here (or to the end of the scope)
//   lock.releaseAfter(200);          // or: a short write of the other program, to be waited out
class DatabaseLock {
public:
    // `place`: the file's path or the server's URI (TempDatabase::place()).
    explicit DatabaseLock(const QString& place)
        : m_db(Database::isServerAddress(place)
                   ? std::make_unique<Database>(Database::Server{place}, Database::OpenMode::ExistingOnly)
                   : std::make_unique<Database>(place, Database::OpenMode::ExistingOnly))
    {
        if (m_db->engine() == Database::Engine::SqlCipher) {
            m_db->exec(QStringLiteral("begin exclusive"));
        } else {
            QStringList tables{QStringLiteral("kornalia_cambios")}; // the change stamp is read too
            for (const auto& t : Schema::tables()) tables << t.first;
            for (const auto& t : Schema::laterTables())
                if (m_db->hasTable(t.first)) tables << t.first;
            m_db->exec(QStringLiteral("begin"));
            m_db->exec(QStringLiteral("lock table %1 in access exclusive mode").arg(tables.join(QStringLiteral(", "))));
        }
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

    static constexpr int kLockedCode = 5; // SQLITE_BUSY; the server's lock timeout maps onto it

private:
    std::unique_ptr<Database> m_db;
    bool m_held = false;
    std::thread m_thread;
};
