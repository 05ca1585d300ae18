#pragma once

#include <QString>
#include <QVariant>

class Database;
struct sqlite3_stmt;

// A prepared statement with bound parameters; rows keep null as null (an invalid QVariant).
class Statement {
public:
    Statement(Database& db, const QString& sql, const QVariantList& params = {});
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QVariant& value); // 1-based
    // Steps to the next row; false at the end. Throws DbError on failure.
    bool next();
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    QVariant value(int i) const;
    QVariant value(const QString& name) const;
    bool isNull(int i) const;

private:
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};
