#pragma once

#include <string>

namespace kornalia {

// Decimal rounding without a locale, for the whole program: the optimizer, the marks and every figure
// shown. A double is read from its 15-significant-digit form, so 2.675 and 311.52849999999995 are
// treated as the user typed or sees them, and a figure and the mark beside it never disagree.
class DecimalRounding {
public:
    enum class Halves { AwayFromZero, ToEven };
    struct Digits {
        bool negative = false; // false when the rounded value is zero
        std::string integer;   // at least "0"
        std::string fraction;  // exactly the requested decimals
    };
    // The decimal digits of `value` rounded to `decimals` places (finite values only).
    static Digits digits(double value, int decimals, Halves halves);

    // Rounds to the given decimals, halves to even (a value rounded to n decimals).
    static double roundHalfEven(double value, int decimals);
    // Rounds as a number is shown: halves away from zero.
    static double roundHalfAway(double value, int decimals);
};

} // namespace kornalia
