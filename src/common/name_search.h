#pragma once

#include <QString>
#include <QVariantList>

// Searching and ordering by a name as users expect: "maiz" finds "Maíz", "SOJA" finds "Harina de
// Soja", and a typed "%" or "_" is taken literally instead of as a wildcard.
class NameSearch {
public:
    // Condition with one `?` parameter, to be bound to parameter(text).
    static QString contains(const QString& column);
    static QString parameter(const QString& typed);
    // Appends " and " the condition on `column` to `sql`, and its parameter, unless `typed` is blank.
    static void narrow(QString& sql, QVariantList& params, const QString& column, const QString& typed);
    // Case- and accent-insensitive order, ties broken by the exact text.
    static QString orderBy(const QString& column);
};
