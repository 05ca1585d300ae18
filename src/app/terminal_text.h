#pragma once

#include <QString>

// Stored text on its way to a terminal: a name holding control characters must not move the
// cursor, clear the screen or retitle the window. Control characters are written as escapes
// ("\n", "\x1B"), and a backslash is doubled so that the escapes stay unambiguous.
class TerminalText {
public:
    static QString escaped(const QString& text);
    // The same, but line breaks stay: for messages whose lines are meant to be lines.
    static QString escapedKeepingLines(const QString& text);
};
