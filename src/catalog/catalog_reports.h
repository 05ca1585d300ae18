#pragma once

#include "reports/list_report.h"

#include <QChar>
#include <vector>

struct IngredientRow;
struct NutrientRow;

// The list reports of the ingredient and nutrient lists.
class CatalogReports {
public:
    // `repIngredientes`: code, description, dry matter and cost, both with two decimals.
    static ListReport ingredients(const std::vector<IngredientRow>& rows, QChar sepDecimal);
    // `repNutrientes`: description and unit.
    static ListReport nutrients(const std::vector<NutrientRow>& rows);
};
