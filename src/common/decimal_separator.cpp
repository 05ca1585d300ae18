/*
 * Formats 10/3 with two decimals in the locale and returns whichever of "." or "," appears.
 */
#include "common/decimal_separator.h"

std::optional<QChar> detectDecimalSeparator(const QLocale& locale)
{
    const QString text = locale.toString(10.0 / 3.0, 'f', 2);
    if (text.contains(u'.')) return QChar(u'.');
    if (text.contains(u',')) return QChar(u',');
    return std::nullopt;
}
