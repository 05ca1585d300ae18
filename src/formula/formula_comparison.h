#pragma once

#include "common/figure_format.h"
#include "formula/formula.h"
#include "formula/formula_repository.h"

#include <QString>
#include <optional>
#include <vector>

class Database;

// Formulas side by side, from what their last save stored (never formulated again): a summary of each,
// then every nutrient and every ingredient met in any of them, one row each.
class FormulaComparison {
public:
    // A formula to compare, as the register lists it.
    struct Marked {
        qint64 id_formula = 0;
        QString codigo; // trimmed
        QString producto;
        QString version;
        QString fecha_modificacion; // dd/mm/yyyy; empty when never modified
        static Marked from(const FormulaHeaderData& header);
    };

    // One row of the summary table: the sums of the stored lines, rounded halves to even (quantities,
    // dry matter and total cost to 2 decimals, unit costs to 4).
    struct Summary {
        qint64 id_formula = 0;
        QString codigo, nombre, version, fecha_modificacion;
        double cantidad_humeda = 0, cantidad_seca = 0, materia_seca = 0;
        double costoU_seca = 0, costoU_humeda = 0, costo_total = 0;
        // No stored line has an as-fed amount: its zero totals are not a free formula.
        bool formulada = false;
    };
    struct Ingredient {
        qint64 id_formula = 0, id_producto = 0;
        QString nombre_producto; // empty when the ingredient is gone from the catalogue
        std::optional<double> cantidad_seca, cantidad_humeda;
        std::optional<double> porcentaje_seca, porcentaje_humeda; // in percent (the stored share × 100)
        std::optional<double> materia_seca, costo;
    };
    struct Nutrient {
        qint64 id_formula = 0, id_propiedad = 0;
        QString nombre_propiedad;
        std::optional<double> valor;
    };

    // A cell of the sheet: nothing, a text, or a number shown as its figure kind.
    struct Cell {
        enum class Kind { Empty, Text, Number } kind = Kind::Empty;
        QString text;
        double number = 0;
        Figure figure = Figure::Plain2;
        static Cell ofText(const QString& t) { return {Kind::Text, t, 0, Figure::Plain2}; }
        static Cell ofNumber(double v, Figure f) { return {Kind::Number, QString(), v, f}; }
        static Cell ofNumber(const std::optional<double>& v, Figure f) { return v ? ofNumber(*v, f) : Cell{}; }
        // What the cell shows, with the decimal separator `sep`.
        QString shown(QChar sep) const;
        bool operator==(const Cell&) const = default;
    };
    // A row of the sheet: the label in `nombre`, then three cells per formula in the order compared.
    struct Row {
        enum class Tipo { None, Formula, Propiedad, Producto } tipo = Tipo::None; // None: a separator row
        qint64 id = 0;
        QString nombre;
        std::vector<Cell> cells;
        // Row 1 and the headings of the nutrients and of the ingredients.
        bool heading = false;
    };

    // Reads the stored lines of each formula, in the order given. Throws DbError.
    static FormulaComparison read(Database& db, const std::vector<Marked>& formulas);
    // The same from lines already read, one entry per formula.
    static FormulaComparison build(const std::vector<Marked>& formulas,
                                   const std::vector<FormulaRepository::StoredResults>& stored);

    static constexpr int kCellsPerFormula = 3;
    static QString notFormulatedText() { return QStringLiteral("Sin formular"); }

    std::vector<Summary> formulas;
    std::vector<Ingredient> ingredients;
    std::vector<Nutrient> nutrients;
    std::vector<Row> sheet;
    // Under the sheet, when a formula compared was never formulated: the label, and the mark in the
    // first cell of each such formula.
    std::optional<Row> note;
};
