#pragma once

#include <QString>
#include <utility>
#include <vector>

class Database;

// Whether a file is whole before the program works on it: a damaged or incomplete file is refused
// as it is, never written into.
class DatabaseCheck {
public:
    // Files up to this size get the engine's quick check of every page at each start; it reads the
    // whole file, and up to here that takes under a second on the development machine (see the
    // benchmark bench_quick_check). Larger files get the table check only.
    static constexpr qint64 kQuickCheckLimitBytes = 128LL * 1024 * 1024;

    // The nine tables and their columns; throws DbError with the engine's code and text
    // ("no such table: clientes", "no such column: ...").
    static void requireTables(Database& db);
    // The engine's quick check of every page; throws DbError (engine code 11 when it reports damage).
    static void quickCheck(Database& db);
    // Both, the quick check only up to kQuickCheckLimitBytes.
    static void verify(Database& db);

    // Rows of each of the nine tables, in creation order.
    static std::vector<std::pair<QString, qint64>> rowCounts(Database& db);
};
