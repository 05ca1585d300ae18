/*
 * Formats doubles with a small pattern language. It counts the placeholders in the integer and
 * fraction parts, rounds through DecimalRounding to the pattern's maximum number of decimals, then
 * lays the digits back into the pattern, keeping the literals. visiblePattern widens a pattern for
 * a small value other than zero that would otherwise show only zeros, and formatVisible formats
 * with that pattern. parse reads typed numbers with either decimal mark, and the grid functions
 * convert cell text before parsing.
 */
#include "common/number_format.h"

#include "rounding/decimal_rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

bool isPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}

} // namespace

QString NumberFormat::format(double value, const QString& pattern, QChar sep)
{
    // NaN and infinities give an empty string.
    if (std::isnan(value) || std::isinf(value)) return QString();
    const int point = pattern.indexOf(u'.');
    const QString intPat = point < 0 ? pattern : pattern.left(point);
    const QString fracPat = point < 0 ? QString() : pattern.mid(point + 1);
    // A "%" anywhere in the pattern, even among literals, scales the value by 100.
    if (pattern.contains(u'%')) value *= 100.0;

    int minInt = 0, fracMin = 0, fracMax = 0;
    for (QChar c : intPat)
        if (c == u'0') ++minInt;
    // Each "0" raises fracMin to its own position, so "0.00##" gives fracMin 2 and fracMax 4; a
    // "#" standing before a "0" therefore counts as required.
    for (QChar c : fracPat) {
        if (c == u'0') {
            ++fracMax;
            fracMin = fracMax;
        } else if (c == u'#')
            ++fracMax;
    }
    using kornalia::DecimalRounding;
    const DecimalRounding::Digits d = DecimalRounding::digits(value, fracMax, DecimalRounding::Halves::AwayFromZero);
    const bool negative = d.negative;
    // "#" shows no integer digit for a value below 1.
    std::string intDigits = d.integer == "0" ? std::string() : d.integer;
    if (static_cast<int>(intDigits.size()) < minInt)
        intDigits.insert(0, static_cast<size_t>(minInt - static_cast<int>(intDigits.size())), '0');
    std::string frac = d.fraction;
    while (static_cast<int>(frac.size()) > fracMin && !frac.empty() && frac.back() == '0') frac.pop_back();

    QString out;
    // The minus sign goes before every literal, so "$ 0.00" shows -2 as "-$ 2,00".
    if (negative) out += u'-';
    // Integer part: all digits go where the first placeholder stands; literals are copied.
    bool intPlaced = false;
    for (QChar c : intPat) {
        if (isPlaceholder(c)) {
            if (!intPlaced) {
                out += QString::fromLatin1(intDigits.c_str());
                intPlaced = true;
            }
        } else {
            out += c;
        }
    }
    // A pattern with no integer placeholder still gets its integer digits, placed after its
    // literals.
    if (!intPlaced) out += QString::fromLatin1(intDigits.c_str());
    if (point >= 0) {
        out += sep;
        size_t next = 0;
        for (QChar c : fracPat) {
            if (isPlaceholder(c)) {
                // Placeholders beyond the trimmed digits print nothing, while the literals that
                // follow them still print, so a suffix stays in place.
                if (next < frac.size()) out += QChar::fromLatin1(frac[next]);
                ++next;
            } else {
                out += c;
            }
        }
    }
    return out;
}

QString NumberFormat::formatVisible(double value, const QString& pattern, QChar sep, int significant)
{
    return format(value, visiblePattern(value, pattern, significant), sep);
}

QString NumberFormat::visiblePattern(double value, const QString& pattern, int significant)
{
    // Zero, NaN and infinities keep the pattern, as does any value whose formatted text already
    // has a digit other than zero.
    if (value == 0.0 || !std::isfinite(value)) return pattern;
    for (QChar c : format(value, pattern, u'.'))
        if (c.isDigit() && c != u'0') return pattern;
    // Every digit shown is 0: widen the fraction with optional digits, just enough for the
    // significant ones, after the pattern's own.
    const double shown = pattern.contains(u'%') ? value * 100.0 : value;
    // This counts the zeros after the point before the first significant digit. For 0.00004, log10
    // is about -4.4 and its floor is -5, giving 4 zeros; with significant 3 that needs 7 decimals.
    const int leadingZeros = -static_cast<int>(std::floor(std::log10(std::fabs(shown)))) - 1;
    const int decimals = leadingZeros + std::max(1, significant);
    const int point = pattern.indexOf(u'.');
    int lastPlaceholder = -1;
    int fractionDigits = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        if (!isPlaceholder(pattern[i])) continue;
        lastPlaceholder = i;
        if (point >= 0 && i > point) ++fractionDigits;
    }
    // A pattern with no placeholder, or one that already has enough decimals, is returned
    // unchanged.
    if (lastPlaceholder < 0 || decimals <= fractionDigits) return pattern;
    QString widened = pattern;
    const QString extra(decimals - fractionDigits, u'#');
    // The extra "#" go after the last fraction placeholder, so suffix literals stay at the end.
    // For example, "0.0000" becomes "0.0000###" and shows 0.00004 as "0,00004". A pattern with no
    // point gets a new "." after its last placeholder.
    if (point >= 0 && lastPlaceholder > point)
        widened.insert(lastPlaceholder + 1, extra);
    else if (point >= 0)
        widened.insert(point + 1, extra);
    else
        widened.insert(lastPlaceholder + 1, u'.' + extra);
    return widened;
}

double NumberFormat::roundHalfEven(double value, int decimals)
{
    return kornalia::DecimalRounding::roundHalfEven(value, decimals);
}

std::optional<double> NumberFormat::parse(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    int i = 0;
    if (t[0] == u'+' || t[0] == u'-') i = 1;
    int digits = 0, marks = 0;
    QString normal = t.left(i);
    for (; i < t.size(); ++i) {
        QChar c = t[i];
        // Only ASCII digits are accepted. Either "." or "," becomes ".", and only once, so
        // "1.234,5" fails to parse.
        if (c.isDigit() && c.unicode() < 128) {
            ++digits;
            normal += c;
        } else if (c == u'.' || c == u',') {
            if (++marks > 1) return std::nullopt;
            normal += u'.';
        } else
            return std::nullopt;
    }
    // A lone sign or mark has no digits and gives no value, while ",5" reads as 0.5.
    if (digits == 0) return std::nullopt;
    bool ok = false;
    double v = normal.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QString NumberFormat::gridText(const QString& cellText, QChar sep)
{
    QString t = cellText;
    // For a "," separator, "1.5" becomes "1,5"; parse accepts both marks either way.
    if (sep == u',') t.replace(u'.', u',');
    return t;
}

std::optional<double> NumberFormat::gridTextToNumber(const QString& cellText, QChar sep)
{
    return parse(gridText(cellText, sep));
}
