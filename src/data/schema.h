#pragma once

class Database;

// The nine tables, their keys and indexes, and the first rows of a new database.
class Schema {
public:
    // The version row a new database receives: the program's version times 100, and the database's.
    static constexpr int kAppVersion = 201;
    static constexpr int kDatabaseVersion = 1;

    static void create(Database& db);
};
