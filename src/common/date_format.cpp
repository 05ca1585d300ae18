/*
 * Converts dates between the program's lowercase patterns, text the user types, and stored text.
 * qtPattern turns a program pattern into Qt's, and parse() tries it strictly and then with
 * one-digit day and month. parseTyped() reads the day, month and year order from the locale's
 * short format and resolves two-digit years. Stored dates and moments use fixed ISO text so they
 * read back the same whatever the locale.
 */
#include "common/date_format.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

namespace {
// "dd/mm/yyyy" becomes "dd/MM/yyyy", because Qt's "mm" means minutes. Loosely, it becomes
// "d/M/yyyy", which accepts one or two digits; "yyyymmdd" becomes "yyyyMMdd".
QString qtPattern(const QString& pattern, bool strict)
{
    QString p = pattern.toLower();
    p.replace(QStringLiteral("mm"), QStringLiteral("MM"));
    if (!strict) {
        p.replace(QStringLiteral("dd"), QStringLiteral("d"));
        p.replace(QStringLiteral("MM"), QStringLiteral("M"));
    }
    return p;
}
} // namespace

QString DateFormat::format(const QDate& date, const QString& pattern)
{
    if (!date.isValid()) return QString();
    return date.toString(qtPattern(pattern, true));
}

std::optional<QDate> DateFormat::parse(const QString& text, const QString& pattern)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    QDate d = QDate::fromString(t, qtPattern(pattern, true));
    // The loose retry is only for patterns with "/": without separators, one-digit fields could
    // not be told apart.
    if (!d.isValid() && pattern.contains(u'/')) d = QDate::fromString(t, qtPattern(pattern, false));
    if (!d.isValid()) return std::nullopt;
    return d;
}

std::optional<QDate> DateFormat::parseTyped(const QString& text, const QLocale& locale, const QDate& today)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,4})[/.-](\\d{1,4})[/.-](\\d{1,4})$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    // The order of day, month and year in the locale's short date; day first when it has no clear one.
    const QString pattern = locale.dateFormat(QLocale::ShortFormat).toLower();
    const qsizetype d = pattern.indexOf(u'd'), mo = pattern.indexOf(u'm'), y = pattern.indexOf(u'y');
    QString order = QStringLiteral("dmy");
    if (d >= 0 && mo >= 0 && y >= 0 && !pattern.contains(QStringLiteral("mmm"))) {
        std::array<std::pair<qsizetype, QChar>, 3> parts{{{d, u'd'}, {mo, u'm'}, {y, u'y'}}};
        std::sort(parts.begin(), parts.end());
        order = QString(parts[0].second) + parts[1].second + parts[2].second;
    }
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString part = m.captured(i + 1);
        const QChar what = order[i];
        // A day or month has at most two digits, and a year has exactly two or four.
        if (what != u'y' && part.size() > 2) return std::nullopt;
        if (what == u'y' && part.size() != 2 && part.size() != 4) return std::nullopt;
        (what == u'd' ? day : what == u'm' ? month : year) = part.toInt();
        if (what == u'y' && part.size() == 2) {
            // The century that puts the year nearest, looking back 80 years and ahead 20.
            year += today.year() / 100 * 100;
            if (year > today.year() + 20) year -= 100;
        }
    }
    // Four-digit years outside 1900–2099 are refused as well as resolved two-digit ones.
    if (year < 1900 || year > 2099) return std::nullopt;
    const QDate date(year, month, day);
    // Day and month are only checked here: "31/02/2024" builds an invalid QDate and is refused.
    if (!date.isValid()) return std::nullopt;
    return date;
}

QString DateFormat::toStored(const QDate& date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QDate DateFormat::fromStored(const QString& text)
{
    // left(10) drops the time of a stored moment, so both stored forms read as a date.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

QString DateFormat::toStoredMoment(const QDateTime& moment)
{
    if (!moment.isValid()) return QString();
    // No milliseconds or zone, matching the fixed pattern fromStoredMoment parses.
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QDateTime DateFormat::fromStoredMoment(const QString& text)
{
    return QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString DateFormat::timeShown(const QTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("HH:mm")) : QString();
}
