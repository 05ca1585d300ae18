#pragma once

#include "common/figure_format.h"
#include "formula/formula.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// A formula as it is handed to the mill or the customer: what the workspace shows right now, as
// numbers. Every destination (printed report, document, workbook, CSV file) formats it through the
// figure table with its own words and digits.
struct FormulaReport {
    // A number with the kind it is shown as; no value leaves its place empty.
    struct Figured {
        std::optional<double> value;
        Figure figure = Figure::Plain2;
        QString text(QChar sep) const { return FigureFormat::text(value, figure, sep); }
    };
    struct Nutrient {
        QString nombre; // trimmed
        std::optional<double> minimo;
        std::optional<double> maximo;
        std::optional<double> valor;
    };
    // Only lines with an as-fed amount other than 0: what is left out of the mix is not reported.
    struct Ingredient {
        QString nombre; // trimmed
        std::optional<double> cantidad_seca;
        std::optional<double> porcentaje_seca; // fraction of 1
        std::optional<double> cantidad_humeda;
        std::optional<double> porcentaje_humeda; // fraction of 1
        std::optional<double> costo_humeda;      // price per unit as fed
        // The line's cost; none without a price.
        std::optional<double> costo_total() const
        {
            if (!costo_humeda) return std::nullopt;
            return *costo_humeda * cantidad_humeda.value_or(0.0);
        }
    };

    // The header boxes, as the workspace shows them: empty for a formula never saved.
    QString producto; // trimmed
    QString codigo;   // trimmed
    QString version;
    QDate modificada; // null when never modified
    // The mix, as the workspace's total boxes show it (no values when they are empty).
    Figured materiaSeca;      // txtMatSeca
    Figured cantidadSeca;     // txtCanS
    Figured porcentajeSeca;   // txtPorS
    Figured cantidadHumeda;   // txtCanH
    Figured porcentajeHumeda; // txtPorH
    Figured costoSeca;        // txtCosS
    Figured costoHumeda;      // txtCosH
    Figured costoTotal;       // txtCosTot
    std::vector<Nutrient> nutrients;
    std::vector<Ingredient> ingredients;

    // Costs are left out everywhere unless asked for.
    bool incluirCostos = false;
    QChar sep = u'.';  // the user's decimal separator
    QDate fecha;       // the day it is printed or exported

    // `totalsShown`: whether the workspace's total boxes show figures (they are empty before any
    // refresh). Lines keep the formula's order.
    static FormulaReport from(const Formula& formula, const FormulaTotals& totals, bool totalsShown,
                              bool incluirCostos, QChar sep, const QDate& fecha);
};
