#pragma once

#include "data/database.h"
#include "support/temp_postgres.h"

#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>

// Where a benchmark keeps its library: a new encrypted file, or with --servidor a new database on a
// PostgreSQL server started for the run (local socket). Empty after saying why there is none.
inline QString benchPlace(int argc, char** argv, const QTemporaryDir& dir, std::unique_ptr<TempPostgres>& server)
{
    bool onServer = false;
    for (int i = 1; i < argc; ++i) onServer = onServer || std::strcmp(argv[i], "--servidor") == 0;
    if (!onServer) return dir.filePath(QStringLiteral("Kornalia.mdb"));
    server = std::make_unique<TempPostgres>();
    if (!server->ok()) {
        std::fprintf(stderr, "no PostgreSQL server: %s\n", qPrintable(server->why()));
        return QString();
    }
    std::printf("on a PostgreSQL server (local socket)\n");
    return server->newDatabase();
}

// A server plans its queries from statistics its background worker gathers a while after a bulk
// load; a library in use has them, so the timings are taken with them.
inline void analyzeOnServer(Database& db)
{
    if (db.engine() == Database::Engine::PostgreSql) db.exec(QStringLiteral("analyze"));
}
