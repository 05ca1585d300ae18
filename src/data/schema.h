#pragma once

class Database;

// The nine tables, their keys and indexes, and the first rows of a new database.
class Schema {
public:
    static void create(Database& db);
};
