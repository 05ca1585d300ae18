#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class Database;

// The nine tables, their keys and indexes, and the first rows of a new database.
class Schema {
public:
    // The version row a new database receives: the program's version times 100, and the database's.
    static constexpr int kAppVersion = 201;
    static constexpr int kDatabaseVersion = 1;

    static void create(Database& db);

    // The nine tables, each with the columns the program reads and writes, in creation order.
    static const std::vector<std::pair<QString, QStringList>>& tables();

    // Tables added after the first release, each with its columns: a writable database lacking one
    // receives it when opened; a database opened read-only may lack them. Not in tables().
    //   formula_grabaciones: who saved each formula row last, where and when, and how many times.
    static const std::vector<std::pair<QString, QStringList>>& laterTables();
    // Creates the later tables a database lacks; true when one was created.
    static bool createLaterTables(Database& db);

    // A version as shown: the program's version / 100 with two decimals, ".", the database's ("2.01.1").
    static QString versionText(double appVersion, double databaseVersion);
    // The program's own version, the one every screen and command shows.
    static QString programVersion() { return versionText(kAppVersion, kDatabaseVersion); }
};
