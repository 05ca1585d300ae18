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

} // namespace

std::vector<AnalysisRecord> SensitivityAnalysis::records(const Tableau& t, const std::vector<IngredientRow>& productos,
                                                         double cantidad, bool vSecaIng, bool vSecaNut, double epsilon)
{
    const int n = t.n();
    const int m = t.m();
    const int rhs = t.rhs();
    std::vector<bool> basic(t.cols(), false);
    for (int i = 1; i <= m; ++i) basic[t.basis(i)] = true;
    const double* d = t.row(0);
    std::vector<AnalysisRecord> out;

    auto ingredientRecord = [&](RecordKind kind, int k, double change, bool rises) {
        AnalysisRecord record;
        record.kind = kind;
        record.id = t.id(k);
        const IngredientRow* row = findIngredient(productos, t.id(k));
        if (row == nullptr) {
            record.found = false;
            return record;
        }
        // Dry-matter prices are restated per unit as fed.
        record.valor1 = row->costo_humeda;
        record.valor2 = vSecaIng ? change * t.dm(k) : change;
        record.valor3 = rises ? record.valor1 + record.valor2 : record.valor1 - record.valor2;
        return record;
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
        AnalysisRecord record = ingredientRecord(RecordKind::ActiveIngredient, k, delta.value_or(0.0), true);
        record.unlimited = record.found && !delta;
        out.push_back(record);
    }
    for (int k = 1; k <= n; ++k) {
        if (!basic[k]) out.push_back(ingredientRecord(RecordKind::InactiveIngredient, k, d[k], false));
    }

    const double z = -t.at(0, rhs);
    // With ingredients as fed and nutrients on dry matter a nutrient row states a concentration in the
    // dry matter of the mix: one unit more of the limit moves the row's right-hand side by the mix's
    // dry-matter share, not by one.
    double nutrientUnit = 1.0;
    if (!vSecaIng && vSecaNut) {
        nutrientUnit = 0.0;
        for (int i = 1; i <= m; ++i) {
            const int k = t.basis(i);
            if (k <= n) nutrientUnit += t.dm(k) * t.at(i, rhs);
        }
    }
    auto limitRecord = [&](RecordKind kind, int j, double factor) {
        AnalysisRecord record;
        record.kind = kind;
        record.limit = t.rowKind(j - n);
        record.id = t.rowId(j - n);
        record.valor1 = z * cantidad;
        record.valor2 = (isMaximum(record.limit) ? -d[j] : d[j]) * factor;
        record.valor3 = record.valor1 + record.valor2;
        return record;
    };
    const int nutrientEnd = n + t.nutrientRows();
    const int ingredientEnd = nutrientEnd + t.ingredientRows();
    // Nutrient limits are per unit of batch share, ingredient limits per unit of Q.
    for (int j = n + 1; j <= nutrientEnd; ++j) {
        if (!basic[j]) out.push_back(limitRecord(RecordKind::NutrientLimit, j, cantidad * nutrientUnit));
    }
    for (int j = nutrientEnd + 1; j <= ingredientEnd; ++j) {
        if (!basic[j]) out.push_back(limitRecord(RecordKind::IngredientLimit, j, 1.0));
    }
    return out;
}

} // namespace kornalia::optimizer
