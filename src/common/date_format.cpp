#include "common/date_format.h"

#include <QRegularExpression>

namespace {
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
    if (!d.isValid() && pattern.contains(u'/')) d = QDate::fromString(t, qtPattern(pattern, false));
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString DateFormat::toStored(const QDate& date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QDate DateFormat::fromStored(const QString& text)
{
    return QDate::fromString(text.left(10), Qt::ISODate);
}
