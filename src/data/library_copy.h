#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class Database;

// A whole library copied from one database to another (file or server, either way), ids kept, into a
// target that holds no library yet. Everything is written in one transaction on the target, checked
// there before it is committed; the source is only read, from one consistent snapshot.
class LibraryCopy {
public:
    using TableRows = std::vector<std::pair<QString, qint64>>;

    struct Result {
        TableRows copied; // rows written to each table, in the order copied
        QString refusal;  // non-empty: nothing was written, and why (Spanish)
        bool ok() const { return refusal.isEmpty(); }
    };

    // The rows a target holds beyond what a new database writes (its one parametros row and its one
    // versionado row): each table of the library with rows that a copy would have to overwrite.
    // Empty when the target may receive a library.
    static TableRows heldData(Database& target);

    // The refusal of a target that holds data, naming its tables and rows.
    static QString heldDataText(const TableRows& held);

    // Copies every table of Schema::tables() and every later table the source has. The target's
    // parametros and versionado rows become the source's. Throws DbError for an engine failure (the
    // target's transaction rolled back); a target with data, or a value the target cannot take as it
    // is, is a refusal with nothing written.
    // A server source is read `pageRows` rows per query.
    static Result copy(Database& source, Database& target, int pageRows = kPageRows);

    // Rows read per query from a server: the memory a copy needs stays the same for any library.
    static constexpr int kPageRows = 5000;
};
