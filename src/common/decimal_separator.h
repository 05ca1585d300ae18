#pragma once

#include <QChar>
#include <QLocale>
#include <optional>

// The user's decimal separator, read by formatting 10/3 in the user's number format.
// Empty when the format gives neither "." nor ",".
std::optional<QChar> detectDecimalSeparator(const QLocale& locale = QLocale::system());
