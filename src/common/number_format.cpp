#include "common/number_format.h"

#include "rounding/decimal_rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Decimal digits of |value| rounded half away from zero to `decimals` places, read from its
// 15-significant-digit form so that 1.005 is taken as typed, not as its binary neighbour.
struct Digits {
    std::string integer;  // no leading zeros; empty for 0
    std::string fraction; // exactly `decimals` digits
};

Digits roundedDigits(double value, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: d.dddddddddddddde[+-]xx
    std::string mant;
    mant += buf[0];
    mant.append(buf + 2, buf + 16);
    int exp = std::atoi(std::string(buf).substr(std::string(buf).find('e') + 1).c_str());
    // value = 0.mant * 10^(exp+1); position of decimal point after (exp+1) digits.
    int pointPos = exp + 1;
    std::string digits = mant;
    if (pointPos <= 0) {
        digits = std::string(static_cast<size_t>(-pointPos), '0') + digits;
        pointPos = 0;
    }
    if (static_cast<int>(digits.size()) < pointPos + decimals + 1)
        digits.append(static_cast<size_t>(pointPos + decimals + 1 - static_cast<int>(digits.size())), '0');
    std::string kept = digits.substr(0, static_cast<size_t>(pointPos + decimals));
    bool roundUp = digits[static_cast<size_t>(pointPos + decimals)] >= '5';
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9') {
            kept[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i >= 0)
            kept[static_cast<size_t>(i)]++;
        else {
            kept.insert(kept.begin(), '1');
            ++pointPos;
        }
    }
    Digits d;
    d.integer = kept.substr(0, static_cast<size_t>(pointPos));
    d.fraction = kept.substr(static_cast<size_t>(pointPos));
    size_t nz = d.integer.find_first_not_of('0');
    d.integer = nz == std::string::npos ? std::string() : d.integer.substr(nz);
    return d;
}

bool isPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}

} // namespace

QString NumberFormat::format(double value, const QString& pattern, QChar sep)
{
    if (std::isnan(value) || std::isinf(value)) return QString();
    const int point = pattern.indexOf(u'.');
    const QString intPat = point < 0 ? pattern : pattern.left(point);
    const QString fracPat = point < 0 ? QString() : pattern.mid(point + 1);
    if (pattern.contains(u'%')) value *= 100.0;

    int minInt = 0, fracMin = 0, fracMax = 0;
    for (QChar c : intPat)
        if (c == u'0') ++minInt;
    for (QChar c : fracPat) {
        if (c == u'0') {
            ++fracMax;
            fracMin = fracMax;
        } else if (c == u'#')
            ++fracMax;
    }
    Digits d = roundedDigits(value, fracMax);
    bool negative = value < 0 && (d.integer.find_first_not_of('0') != std::string::npos ||
                                  d.fraction.find_first_not_of('0') != std::string::npos);
    std::string intDigits = d.integer;
    if (static_cast<int>(intDigits.size()) < minInt)
        intDigits.insert(0, static_cast<size_t>(minInt - static_cast<int>(intDigits.size())), '0');
    std::string frac = d.fraction;
    while (static_cast<int>(frac.size()) > fracMin && !frac.empty() && frac.back() == '0') frac.pop_back();

    QString out;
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
    if (!intPlaced) out += QString::fromLatin1(intDigits.c_str());
    if (point >= 0) {
        out += sep;
        size_t next = 0;
        for (QChar c : fracPat) {
            if (isPlaceholder(c)) {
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
    const QString usual = format(value, pattern, sep);
    if (value == 0.0 || !std::isfinite(value)) return usual;
    for (QChar c : usual)
        if (c.isDigit() && c != u'0') return usual;
    // Every digit shown is 0: widen the fraction with optional digits, just enough for the
    // significant ones, after the pattern's own.
    const double shown = pattern.contains(u'%') ? value * 100.0 : value;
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
    if (lastPlaceholder < 0 || decimals <= fractionDigits) return usual;
    QString widened = pattern;
    const QString extra(decimals - fractionDigits, u'#');
    if (point >= 0 && lastPlaceholder > point)
        widened.insert(lastPlaceholder + 1, extra);
    else if (point >= 0)
        widened.insert(point + 1, extra);
    else
        widened.insert(lastPlaceholder + 1, u'.' + extra);
    return format(value, widened, sep);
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
        if (c.isDigit() && c.unicode() < 128) {
            ++digits;
            normal += c;
        } else if (c == u'.' || c == u',') {
            if (++marks > 1) return std::nullopt;
            normal += u'.';
        } else
            return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    bool ok = false;
    double v = normal.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QString NumberFormat::gridText(const QString& cellText, QChar sep)
{
    QString t = cellText;
    if (sep == u',') t.replace(u'.', u',');
    return t;
}

std::optional<double> NumberFormat::gridTextToNumber(const QString& cellText, QChar sep)
{
    return parse(gridText(cellText, sep));
}
