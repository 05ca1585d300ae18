#pragma once

#include "data/starter_library.h"
#include "formula/formula_repository.h"
#include "support/temp_database.h"

#include <utility>
#include <vector>

// The starter library's formulas, each with the catalogue values of its ingredients, read once from a
// temporary database so that what is tested with them needs no database.
inline std::vector<std::pair<Formula, CatalogueValues>> starterFormulas()
{
    std::vector<std::pair<Formula, CatalogueValues>> out;
    TempDatabase t;
    if (!t.ok()) return out;
    StarterLibrary::fill(t.db());
    for (qint64 base : {1, 2, 3})
        for (const auto& v : FormulaRepository::latestVersions(t.db(), base)) {
            auto loaded = FormulaRepository::load(t.db(), v.id);
            if (!loaded.formula) continue;
            CatalogueValues catalogue = FormulaRepository::catalogue(t.db(), *loaded.formula);
            out.emplace_back(std::move(*loaded.formula), std::move(catalogue));
        }
    return out;
}
