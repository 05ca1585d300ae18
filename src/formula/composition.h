#pragma once

#include "formula/formula.h"

#include <QString>
#include <optional>
#include <vector>

// `rsResultado`: what each ingredient brings of each of the formula's nutrients, and the mix's total.
struct CompositionTable {
    struct Column {
        qint64 id_propiedad = 0;
        QString nombre;
    };
    struct Row {
        std::optional<qint64> id_producto; // null in the total row
        std::optional<QString> nombre;     // null in the total row
        std::optional<double> cantidad_seca;
        std::optional<double> porcentaje_seca; // fraction of 1
        std::optional<double> cantidad_humeda;
        std::optional<double> porcentaje_humeda; // fraction of 1
        std::vector<std::optional<double>> aportes; // one per column; null where the catalogue has no value
        bool isTotal() const { return !id_producto; }
    };

    std::vector<Column> columns; // the nutrient grid's order
    std::vector<Row> rows;       // the ingredient grid's order, then the total row; none without nutrients

    bool empty() const { return rows.empty(); }
};

namespace Composition {

// The contributions with the catalogue as given (its current dry matter for nutrients as fed). The total
// row sums every line, so it is the level the mix reaches on the nutrient basis.
CompositionTable build(const Formula& formula, const CatalogueValues& catalogue);

} // namespace Composition
