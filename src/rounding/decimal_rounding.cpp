/*
 * Rounds a double by working on its decimal text instead of on binary arithmetic. fixedText writes
 * the absolute value with 15 significant digits in plain notation; digits splits that text at the
 * point and lets the dropped digits decide whether one is added to the kept ones; roundAs turns
 * the resulting digits back into a double.
 */
#include "rounding/decimal_rounding.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kornalia {

namespace {

using Halves = DecimalRounding::Halves;

// |value| in fixed notation from its 15 significant digits.
std::string fixedText(double value)
{
    char buf[64];
    // %.14e gives one digit, the point, 14 more digits and the exponent: 2.675 prints as
    // "2.67500000000000e+00".
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    const std::string text(buf);
    const auto e = text.find('e');
    const int exp = std::atoi(text.c_str() + e + 1);
    std::string mant = text.substr(0, 1) + text.substr(2, e - 2); // 15 digits, point after the first
    const int point = exp + 1;                                     // digits before the point
    // With 0.125 the exponent is -1, so point is 0 and the result is "0.125000000000000"; large
    // exponents pad zeros instead of leaving a fraction.
    if (point <= 0) return "0." + std::string(static_cast<std::size_t>(-point), '0') + mant;
    if (point >= static_cast<int>(mant.size()))
        return mant + std::string(static_cast<std::size_t>(point) - mant.size(), '0');
    return mant.substr(0, static_cast<std::size_t>(point)) + "." + mant.substr(static_cast<std::size_t>(point));
}

} // namespace

DecimalRounding::Digits DecimalRounding::digits(double value, int decimals, Halves halves)
{
    if (decimals < 0) decimals = 0;
    const std::string text = fixedText(value);
    Digits d;
    d.negative = std::signbit(value);
    const auto point = text.find('.');
    const std::string integer = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);

    // Missing fraction digits are padded with zeros, so 2 decimals of "12" give kept "00".
    std::string kept = fraction.substr(0, std::min<std::size_t>(fraction.size(), decimals));
    kept.resize(static_cast<std::size_t>(decimals), '0');
    const std::string dropped =
        fraction.size() > static_cast<std::size_t>(decimals) ? fraction.substr(static_cast<std::size_t>(decimals)) : "";

    bool up = false;
    if (!dropped.empty()) {
        const char first = dropped.front();
        const bool restNonZero = dropped.find_first_not_of('0', 1) != std::string::npos;
        if (first > '5' || (first == '5' && restNonZero)) {
            up = true;
        } else if (first == '5') {
            if (halves == Halves::AwayFromZero) {
                up = true;
            } else {
                // On an exact half, rounding to even looks at the last kept digit (the last
                // integer digit for 0 decimals): 0.125 to 2 places stays 0.12, while 2.675 becomes
                // 2.68.
                const char last = decimals > 0 ? kept.back() : integer.back();
                up = (last - '0') % 2 == 1;
            }
        }
    }

    std::string all = integer + kept;
    if (up) {
        // The carry runs leftwards through nines and can add a digit: 9.995 to 2 places turns
        // "999" into "1000", which is read back as 10.00.
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') {
            all[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0)
            ++all[static_cast<std::size_t>(i)];
        else
            all.insert(all.begin(), '1');
    }
    d.integer = all.substr(0, all.size() - static_cast<std::size_t>(decimals));
    d.fraction = all.substr(all.size() - static_cast<std::size_t>(decimals));
    const auto firstNonZero = d.integer.find_first_not_of('0');
    d.integer = firstNonZero == std::string::npos ? "0" : d.integer.substr(firstNonZero);
    // Clears the sign when everything rounded to zero, e.g. -0.004 to 2 places, so no "-0.00"
    // results.
    if (d.integer == "0" && d.fraction.find_first_not_of('0') == std::string::npos) d.negative = false;
    return d;
}

namespace {

double roundAs(double value, int decimals, Halves halves)
{
    // Infinities and NaN are returned unchanged, since digits handles finite values only.
    if (!std::isfinite(value)) return value;
    const DecimalRounding::Digits d = DecimalRounding::digits(value, decimals, halves);
    const std::string text = (d.negative ? "-" : "") + d.integer + "." + d.fraction;
    double out = 0.0;
    // The text has no exponent and uses "." whatever the locale, which from_chars reads directly.
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

} // namespace

double DecimalRounding::roundHalfEven(double value, int decimals)
{
    return roundAs(value, decimals, Halves::ToEven);
}

double DecimalRounding::roundHalfAway(double value, int decimals)
{
    return roundAs(value, decimals, Halves::AwayFromZero);
}

} // namespace kornalia
