#pragma once

namespace kornalia {

// Decimal rounding without a locale, for the whole program.
// Rounding works on the shortest decimal text of the double, so 2.675 is treated as the user typed it.
class DecimalRounding {
public:
    // Rounds to the given decimals, halves to even.
    static double roundHalfEven(double value, int decimals);
    // Rounds as a number is shown: halves away from zero.
    static double roundHalfAway(double value, int decimals);
};

} // namespace kornalia
