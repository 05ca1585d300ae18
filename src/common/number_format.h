#pragma once

#include <QChar>
#include <QString>
#include <optional>

// Numbers as the user sees them: display patterns, rounding and reading typed text.
class NumberFormat {
public:
    // Pattern language: "0" a digit always shown, "#" a digit shown only when significant, "." the
    // decimal separator (printed as `sep`), "%" multiplies by 100 and is printed; anything else is
    // copied. Halves are rounded away from zero.
    static QString format(double value, const QString& pattern, QChar sep);

    // As format(), except that a value other than zero which the pattern would show as zero keeps its
    // first `significant` significant digits (trailing zeros dropped): a price per mg of 0.00004 with
    // "0.0000" is "0,00004", not "0,0000", so that a small value never looks lost. Any other value,
    // zero included, is shown exactly as format() shows it.
    static QString formatVisible(double value, const QString& pattern, QChar sep, int significant = 3);
    // The pattern formatVisible() shows the value with: the pattern itself, or it widened with optional
    // decimals for a small value.
    static QString visiblePattern(double value, const QString& pattern, int significant = 3);

    // Rounds to `decimals` places, halves to even (as opposed to format()).
    static double roundHalfEven(double value, int decimals);

    // "Numeric" in the user's format: the user may have typed "." or "," as the decimal mark
    // (both become the user's separator as they are typed). Surrounding blanks are ignored.
    static std::optional<double> parse(const QString& text);
    static bool isNumeric(const QString& text) { return parse(text).has_value(); }

    // Grid cells hold text; when the separator is "," every "." in it is first turned into ",".
    static QString gridText(const QString& cellText, QChar sep);
    static std::optional<double> gridTextToNumber(const QString& cellText, QChar sep);
};
