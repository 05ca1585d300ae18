#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class Database;
class EngineStatement;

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
    // Back to before the first row, the bound values kept.
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    QVariant value(int i) const;
    QVariant value(const QString& name) const;
    bool isNull(int i) const;
    // Rows written by the last run.
    int changes() const;

private:
    std::unique_ptr<EngineStatement> m_impl;
};
