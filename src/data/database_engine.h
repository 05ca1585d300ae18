#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

// A bound value as every engine stores it: no value (also an invalid date), a whole number, a real, or
// text (a date as ISO text).
using BoundValue = std::variant<std::monostate, qint64, double, QByteArray>;

inline BoundValue boundValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return std::monostate();
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return static_cast<qint64>(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QDate:
        if (!value.toDate().isValid()) return std::monostate();
        return value.toDate().toString(Qt::ISODate).toUtf8();
    default:
        return value.toString().toUtf8();
    }
}

// One engine's side of a prepared statement: bound parameters, rows with null as an invalid QVariant.
// Failures throw DbError with the engine's code and text.
class EngineStatement {
public:
    virtual ~EngineStatement() = default;
    virtual void bind(int index, const QVariant& value) = 0; // 1-based
    virtual bool next() = 0;
    virtual void reset() = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int i) const = 0;
    virtual QVariant value(int i) const = 0;
    virtual bool isNull(int i) const = 0;
    // Rows written by the statement's last run.
    virtual int changes() const = 0;
};

// What differs between the embedded file and a server: the connection, the dialect, the change stamp.
// Features see only Database, Statement and Transaction.
class DatabaseEngine {
public:
    using WaitObserver = std::function<void(int waitedMs)>;

    virtual ~DatabaseEngine() = default;
    virtual std::unique_ptr<EngineStatement> prepare(const QString& sql) = 0;
    virtual bool inTransaction() = 0;
    // Opens an outermost transaction that will write.
    virtual QString beginSql() const = 0;
    // True when the database holds no tables at all.
    virtual bool empty() = 0;
    virtual bool hasTable(const QString& table) = 0;
    // Keeps two starts from creating the same new database at once; inside the creating transaction.
    virtual void lockForCreation() {}
    // Makes the max + 1 of new keys, codes and versions one writer's at a time: another transaction
    // that asks waits until this one ends. Inside the writing transaction, before the max is read.
    virtual void lockKeys() {}
    // What the server needs beside the tables (its fold function, the change counter); inside the
    // creating transaction, after the schema.
    virtual void completeSchema() {}
    virtual std::pair<qint64, qint64> changeStamp() = 0;
    virtual void setBusyTimeout(int ms) = 0;
    virtual void setWaitObserver(WaitObserver observer) = 0;
};
