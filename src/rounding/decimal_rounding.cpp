#include "rounding/decimal_rounding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kornalia {

namespace {

enum class Halves { AwayFromZero, ToEven };

struct Decimal {
    bool negative = false;
    std::string integer;  // at least "0"
    std::string fraction; // exactly the requested decimals after rounding
};

// Shortest round-trip text in fixed notation, split and rounded to `decimals` places.
Decimal roundDecimal(double value, int decimals, Halves halves)
{
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");

    Decimal d;
    if (!text.empty() && text.front() == '-') {
        d.negative = true;
        text.erase(0, 1);
    }
    const auto point = text.find('.');
    std::string integer = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);

    std::string kept = fraction.substr(0, std::min<std::size_t>(fraction.size(), decimals));
    kept.resize(decimals, '0');
    const std::string dropped = fraction.size() > static_cast<std::size_t>(decimals) ? fraction.substr(decimals) : "";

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
                const char last = decimals > 0 ? kept.back() : integer.back();
                up = (last - '0') % 2 == 1;
            }
        }
    }

    std::string digits = integer + kept;
    if (up) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9') {
            digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
        }
    }
    d.integer = digits.substr(0, digits.size() - decimals);
    d.fraction = digits.substr(digits.size() - decimals);
    const auto firstNonZero = d.integer.find_first_not_of('0');
    d.integer = firstNonZero == std::string::npos ? "0" : d.integer.substr(firstNonZero);
    if (d.integer == "0" && d.fraction.find_first_not_of('0') == std::string::npos) d.negative = false;
    return d;
}

} // namespace

namespace {

double roundAs(double value, int decimals, Halves halves)
{
    if (!std::isfinite(value)) return value;
    const Decimal d = roundDecimal(value, decimals, halves);
    const std::string text = (d.negative ? "-" : "") + d.integer + "." + d.fraction;
    double out = 0.0;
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
