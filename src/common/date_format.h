#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

// The date patterns the program uses: "dd/mm/yyyy" (shown), "mm/dd/yyyy" and "yyyymmdd".
// Dates are stored as ISO "yyyy-mm-dd" text so that they compare as dates; null stays null.
class DateFormat {
public:
    static QString format(const QDate& date, const QString& pattern);
    // Strict: the whole text must be a real date in the pattern (days and months may have one digit).
    static std::optional<QDate> parse(const QString& text, const QString& pattern = QStringLiteral("dd/mm/yyyy"));
    // A date typed by the user: day, month and year in the order the locale writes them, day and month
    // of one or two digits, a year of two digits (the nearest one, at most 20 years ahead) or four.
    // Years no formula can carry (before 1900 or after 2099) are refused.
    static std::optional<QDate> parseTyped(const QString& text, const QLocale& locale = QLocale::system(),
                                           const QDate& today = QDate::currentDate());
    static QString toStored(const QDate& date); // "" for a null date
    static QDate fromStored(const QString& text);
    // A moment (who saved a formula, when): stored as local ISO text "yyyy-mm-ddThh:mm:ss", whole
    // seconds; an unreadable text gives an invalid moment.
    static QString toStoredMoment(const QDateTime& moment);
    static QDateTime fromStoredMoment(const QString& text);
    // The time of day as shown: "hh:mm", 24 hours.
    static QString timeShown(const QTime& time);
};
