#pragma once

#include <QDate>
#include <QString>
#include <optional>

// The date patterns the program uses: "dd/mm/yyyy" (shown), "mm/dd/yyyy" and "yyyymmdd".
// Dates are stored as ISO "yyyy-mm-dd" text so that they compare as dates; null stays null.
class DateFormat {
public:
    static QString format(const QDate& date, const QString& pattern);
    // Strict: the whole text must be a real date in the pattern (days and months may have one digit).
    static std::optional<QDate> parse(const QString& text, const QString& pattern = QStringLiteral("dd/mm/yyyy"));
    static QString toStored(const QDate& date); // "" for a null date
    static QDate fromStored(const QString& text);
};
