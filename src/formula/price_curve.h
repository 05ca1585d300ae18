#pragma once

#include "formula/formula.h"

#include <optional>
#include <vector>

// How one ingredient's share of the mix and the batch cost follow its price, from 0 to three times
// today's price (three times the dearest price of the formula when it costs nothing today). The mix
// changes only at breakpoints, found from the price ranges of each optimum: between two breakpoints the
// share stays and the cost is a straight line; at a breakpoint both neighbouring mixes are optimal and
// the curve holds two points at the same price, one for each. Nothing is written anywhere.
namespace PriceCurve {

struct Point {
    double precio = 0.0;     // on the formula's ingredient basis, as the grid shows the price
    double porcentaje = 0.0; // the ingredient's share on the ingredient basis, a fraction of 1
    double costoTotal = 0.0; // the batch cost
};

// Empty when the ingredient is not in the formula or the formula has no optimum at some price.
std::optional<std::vector<Point>> compute(const Formula& formula, const CatalogueValues& catalogue, double cantidad,
                                          qint64 idProducto);

} // namespace PriceCurve
