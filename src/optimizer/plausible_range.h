#pragma once

#include <string>

namespace kornalia::optimizer {

// The contents and limits a nutrient can have: a percent lies in 0..100, an energy in Mcal per kg
// below what pure fat holds, and so on. Anything outside is a typing or import fault.
struct PlausibleRange {
    double lowest = 0.0;
    double highest = 0.0; // of a limit, and of a content unless highestContent says more
    double highestContent = 0.0;
};

// Largest size a cost, content or limit of a real feed can have in any unit in use (vitamins are
// counted up to about 1e7 UI/kg): anything beyond is a typing or import fault, not data.
constexpr double kLargestValue = 1e9;

// From the nutrient's unit (trimmed, any case, "/kg" after it read alike: "mg/kg" is "mg"); units
// not in the table may be anything up to kLargestValue. Only a nutrient that may be negative
// (mayBeNegative) has a range below 0, as wide below as above. A content in percent may pass 100:
// the crude protein of urea, counted as nitrogen times 6.25, is about 290 %.
PlausibleRange plausibleRange(const std::string& unidad, const std::string& nombre);

// A balance or difference of ions (electrolyte balance, cation-anion difference) can be below zero:
// a nutrient counted in milliequivalents, or whose name says it is a balance.
bool mayBeNegative(const std::string& unidad, const std::string& nombre);

} // namespace kornalia::optimizer
