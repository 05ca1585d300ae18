#include "optimizer/sensitivity_analysis.h"

#include <algorithm>
#include <optional>

namespace kornalia::optimizer {

namespace {

const IngredientRow* findIngredient(const std::vector<IngredientRow>& productos, std::int64_t id)
{
    auto it = std::find_if(productos.begin(), productos.end(), [id](const auto& row) { return row.id_producto == id; });
    return it == productos.end() ? nullptr : &*it;
}

bool isMaximumLabel(const std::string& label)
{
    return label.rfind("Máximo", 0) == 0;
}

} // namespace

std::vector<AnalysisRecord> SensitivityAnalysis::records(const Tableau& t, const std::vector<IngredientRow>& productos,
                                                         double cantidad, bool vSecaIng, double epsilon)
{
    const int n = t.n();
    const int m = t.m();
    const int rhs = t.rhs();
    std::vector<bool> basic(t.cols(), false);
    for (int i = 1; i <= m; ++i) basic[t.basis(i)] = true;
    const double* d = t.row(0);
    std::vector<AnalysisRecord> out;

    auto ingredientRecord = [&](const char* tipo, int k, double change, bool rises) {
        const IngredientRow* row = findIngredient(productos, t.id(k));
        if (row == nullptr) return AnalysisRecord{tipo, "XXX", 0.0, 0.0, 0.0};
        // Dry-matter prices are restated per unit as fed.
        const double v2 = vSecaIng ? change * t.dm(k) : change;
        const double v1 = row->costo_humeda;
        return AnalysisRecord{tipo, row->nombre, v1, v2, rises ? v1 + v2 : v1 - v2};
    };

    for (int i = 1; i <= m; ++i) {
        const int k = t.basis(i);
        if (k > n) continue;
        // The total rows' slacks (the last two columns) do not bound the price.
        std::optional<double> delta;
        const double* row = t.row(i);
        for (int j = 1; j <= n + m - 2; ++j) {
            if (basic[j] || !(row[j] > epsilon)) continue;
            const double ratio = d[j] / row[j];
            if (!delta || ratio < *delta) delta = ratio;
        }
        out.push_back(ingredientRecord("IA", k, delta.value_or(0.0), true));
    }
    for (int k = 1; k <= n; ++k) {
        if (!basic[k]) out.push_back(ingredientRecord("II", k, d[k], false));
    }

    const double z = -t.at(0, rhs);
    auto limitRecord = [&](const char* tipo, int j, double factor) {
        const std::string& label = t.label(j - n);
        const double v1 = z * cantidad;
        const double v2 = (isMaximumLabel(label) ? -d[j] : d[j]) * factor;
        return AnalysisRecord{tipo, label, v1, v2, v1 + v2};
    };
    const int nutrientEnd = n + t.nutrientRows();
    const int ingredientEnd = nutrientEnd + t.ingredientRows();
    // Nutrient limits are per unit of batch share, ingredient limits per unit of Q.
    for (int j = n + 1; j <= nutrientEnd; ++j) {
        if (!basic[j]) out.push_back(limitRecord("RN", j, cantidad));
    }
    for (int j = nutrientEnd + 1; j <= ingredientEnd; ++j) {
        if (!basic[j]) out.push_back(limitRecord("RI", j, 1.0));
    }
    return out;
}

} // namespace kornalia::optimizer
