/*
 * Decides which contents and limits a nutrient may plausibly take from its unit and name. The unit
 * is folded to lower case without blanks, and a trailing "/kg" is dropped before it is looked up
 * in a small table of highest values. A nutrient counted in milliequivalents, or named as a
 * balance, gets a range reaching as far below zero as above.
 */
#include "optimizer/plausible_range.h"

#include <algorithm>
#include <cctype>

namespace kornalia::optimizer {

namespace {

// Lower case (ASCII letters only: the units and words looked for are plain ASCII), no blanks.
std::string folded(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        if (!std::isspace(c)) out += static_cast<char>(std::tolower(c));
    return out;
}

std::string unitKey(const std::string& unidad)
{
    std::string u = folded(unidad);
    const std::string perKg = "/kg";
    // Only a unit longer than "/kg" loses it, so "Mg / Kg" becomes "mg", while a bare "/kg" is
    // kept rather than emptied.
    if (u.size() > perKg.size() && u.compare(u.size() - perKg.size(), perKg.size(), perKg) == 0)
        u.erase(u.size() - perKg.size());
    return u;
}

} // namespace

bool mayBeNegative(const std::string& unidad, const std::string& nombre)
{
    const std::string unit = folded(unidad);
    const std::string name = folded(nombre);
    // rfind at position 0 tests for a prefix, so "meq", "meq/kg" and "meq/100g" all count.
    return unit.rfind("meq", 0) == 0 || name.find("balance") != std::string::npos ||
           name.find("dcad") != std::string::npos || name.find("dcab") != std::string::npos;
}

PlausibleRange plausibleRange(const std::string& unidad, const std::string& nombre)
{
    static const struct {
        const char* unit;
        double highest;
    } table[] = {
        {"%", 100.0},      {"g", 1000.0}, {"mg", 1e6},  {"ppm", 1e6},      {"mcal", 10.0},
        {"kcal", 10000.0}, {"mj", 50.0},  {"meq", 1e5}, {"meq/100g", 1e4},
    };
    const std::string key = unitKey(unidad);
    // A unit missing from the table keeps kLargestValue as its highest value.
    double highest = kLargestValue;
    for (const auto& row : table)
        if (key == row.unit) highest = row.highest;
    // Only a percent content may go past its limit ceiling, up to 300.
    const double highestContent = key == "%" ? 300.0 : highest;
    return PlausibleRange{mayBeNegative(unidad, nombre) ? -highest : 0.0, highest, highestContent};
}

} // namespace kornalia::optimizer
