#pragma once

#include "optimizer/solution_write_back.h"
#include "formula/formula.h"

#include <QStringList>
#include <vector>

// The arithmetic of a formula, without a database or a screen.
namespace FormulaMath {

// Sums of the results refresh over every ingredient; empty values count as nothing.
FormulaTotals totals(const Formula& f);

// Every share from the amounts: amount / sum of the amounts on that basis (0 when the sum is 0).
void recomputeShares(Formula& f);

// An amount typed on one basis; the other basis follows through the dry matter, rounded to 3 decimals.
void setAmount(IngredientLine& line, Basis basis, double value);

// Nutrient levels the mix reaches with the catalogue as given, on the formula's nutrient basis. Contents
// on dry matter are weighted by the dry shares; as fed, by the as-fed shares and the catalogue's dry matter.
void computeNutrientLevels(Formula& f, const CatalogueValues& catalogue);

// Lines stored without dry matter cannot be formulated: they are taken out (their trimmed names returned).
QStringList leaveOutWithoutDryMatter(Formula& f);

// Ingredients by decreasing share on the ingredient basis (ties keep their order); or by id.
void sortByShare(Formula& f);
void sortById(Formula& f);

// Take the catalogue's dry matter, keeping the amount on the ingredient basis; or its prices.
void takeCatalogueDryMatter(Formula& f);
void takeCataloguePrices(Formula& f);

// The optimizer's amounts into the lines (ingredients it does not name are left as they are).
void applyAmounts(Formula& f, const std::vector<kornalia::optimizer::IngredientAmounts>& amounts);

// The mix scaled to another batch: each ingredient keeps its share on the ingredient basis.
void rescale(Formula& f, double cantidad);

// Limits compare with amounts as the grid shows them (3 decimals, halves away from zero), nutrient levels
// as shown (2 decimals), so that a mark never contradicts the figures beside it.
bool belowMinimum(const IngredientLine& line, Basis basis);
bool aboveMaximum(const IngredientLine& line, Basis basis);
bool outsideLimits(const NutrientLine& line);

} // namespace FormulaMath
