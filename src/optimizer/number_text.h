#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kornalia::optimizer {

// The few number conversions the optimizer's messages need, without a locale.
// Rounding works on the shortest decimal text of the double, so 2.675 is treated as the user typed it.
class NumberText {
public:
    // Reads a number typed with the given decimal separator: blanks around, optional sign, digits,
    // at most one separator. No thousands grouping, no exponent.
    static std::optional<double> parse(std::string_view text, char separator);

    // Fixed decimals, halves away from zero, at least one integer digit: "0.00" and "######0.00".
    static std::string fixed(double value, int decimals, char separator);

    // Rounds to the given decimals, halves to even.
    static double roundHalfEven(double value, int decimals);
};

} // namespace kornalia::optimizer
