/*
 * Lays out formulas side by side from what each one's last save stored. read asks the repository
 * for each marked formula's stored lines, in the order given, and passes them to build. build
 * fills flat lists of summaries, ingredients and nutrients, then a sheet: a heading row, the name,
 * the last-modified date and six total rows, a separator, one row per distinct nutrient, another
 * separator and one row per distinct ingredient. Formula k owns cells k*3 to k*3+2 of every row. A
 * note row is kept apart from the sheet and only when some formula has no as-fed amount.
 */
#include "formula/formula_comparison.h"

#include "common/date_format.h"

#include <map>

FormulaComparison::Marked FormulaComparison::Marked::from(const FormulaHeaderData& header)
{
    // The code is trimmed again so the marked formula shows the same code however the header was
    // filled; the version becomes text for the "Versión" heading.
    return {header.id, header.codigo.trimmed(), header.producto, QString::number(header.version),
            DateFormat::format(header.modificada, QStringLiteral("dd/mm/yyyy"))};
}

QString FormulaComparison::Cell::shown(QChar sep) const
{
    // Empty gives empty text and numbers are written by FigureFormat with the cell's figure kind
    // and the separator given; the return after the switch is reached only for a kind outside the
    // enum.
    switch (kind) {
    case Kind::Empty:
        return QString();
    case Kind::Text:
        return text;
    case Kind::Number:
        return FigureFormat::text(number, figure, sep);
    }
    return QString();
}

FormulaComparison FormulaComparison::read(Database& db, const std::vector<Marked>& formulas)
{
    // One repository read per marked formula, in order, so stored[k] belongs to formulas[k]; if a
    // read throws, build is never reached.
    std::vector<FormulaRepository::StoredResults> stored;
    stored.reserve(formulas.size());
    for (const Marked& m : formulas) stored.push_back(FormulaRepository::storedResults(db, m.id_formula));
    return build(formulas, stored);
}

namespace {

using Cell = FormulaComparison::Cell;
using Row = FormulaComparison::Row;

Row row(Row::Tipo tipo, const QString& nombre, std::size_t formulas)
{
    Row r;
    r.tipo = tipo;
    r.nombre = nombre;
    // Every row gets the same width, three empty cells per formula: with 2 formulas, 6 cells.
    r.cells.resize(formulas * FormulaComparison::kCellsPerFormula);
    return r;
}

// The sheet row of a nutrient or ingredient, added where it is first met.
class DistinctRows {
public:
    // Rows are appended to the caller's sheet. A reference returned by at is used at once, since a
    // later at may push_back and move the vector's storage.
    DistinctRows(std::vector<Row>& sheet, Row::Tipo tipo, std::size_t formulas)
        : m_sheet(sheet), m_tipo(tipo), m_formulas(formulas)
    {
    }
    Row& at(qint64 id, const QString& nombre)
    {
        // The name is taken only where the id is first met; a later formula giving another name
        // for the same id keeps the first name.
        const auto it = m_index.find(id);
        if (it != m_index.end()) return m_sheet[it->second];
        Row r = row(m_tipo, nombre, m_formulas);
        r.id = id;
        // The position is taken before push_back, so it is the index the new row gets.
        m_index.emplace(id, m_sheet.size());
        m_sheet.push_back(std::move(r));
        return m_sheet.back();
    }

private:
    std::vector<Row>& m_sheet;
    Row::Tipo m_tipo;
    std::size_t m_formulas;
    // Positions, not pointers, because the sheet keeps growing.
    std::map<qint64, std::size_t> m_index;
};

std::optional<double> percent(const std::optional<double>& share)
{
    // Stored shares are fractions of 1: 0.25 gives 25; a missing share stays missing.
    return share ? std::optional<double>(*share * 100.0) : std::nullopt;
}

} // namespace

FormulaComparison FormulaComparison::build(const std::vector<Marked>& marked,
                                           const std::vector<FormulaRepository::StoredResults>& stored)
{
    FormulaComparison c;
    // Only as many formulas as both lists cover are built; extra entries in the longer list are
    // ignored.
    const std::size_t n = std::min(marked.size(), stored.size());
    for (std::size_t k = 0; k < n; ++k) {
        const Marked& m = marked[k];
        Summary s;
        s.id_formula = m.id_formula;
        s.codigo = m.codigo;
        s.nombre = m.producto;
        s.version = m.version;
        s.fecha_modificacion = m.fecha_modificacion;
        double humeda = 0, seca = 0, costoHumeda = 0, costoSeca = 0, materiaSeca = 0, total = 0;
        for (const FormulaRepository::StoredIngredient& l : stored[k].ingredients) {
            c.ingredients.push_back({m.id_formula, l.id_producto, l.nombre.value_or(QString()), l.cantidad_seca,
                                     l.cantidad_humeda, percent(l.porcentaje_seca), percent(l.porcentaje_humeda),
                                     l.materia_seca, l.costo});
            const double ms = l.materia_seca.value_or(0.0);
            const double costo = l.costo.value_or(0.0);
            // Without dry matter there is no price per unit of it: the line adds nothing to the dry unit cost.
            const double costoSecaLinea = ms > 0 ? costo / (ms / 100.0) : 0.0;
            humeda += l.cantidad_humeda.value_or(0.0);
            seca += l.cantidad_seca.value_or(0.0);
            // Unit cost as fed is the share-weighted price: shares 0.6 at 2.0 and 0.4 at 3.0 give
            // 1.2 + 1.2 = 2.4.
            costoHumeda += l.porcentaje_humeda.value_or(0.0) * costo;
            // Same weighting on the dry basis: a price of 2.0 at 80 % dry matter is 2.0 / 0.8 =
            // 2.5 per unit of dry matter.
            costoSeca += l.porcentaje_seca.value_or(0.0) * costoSecaLinea;
            // As-fed shares times dry-matter percents give a percent: 0.6 × 90 + 0.4 × 85 = 88.
            materiaSeca += l.porcentaje_humeda.value_or(0.0) * ms;
            total += l.cantidad_humeda.value_or(0.0) * costo;
            // One line with a nonzero as-fed amount is enough to count the formula as formulated.
            if (l.cantidad_humeda.value_or(0.0) != 0.0) s.formulada = true;
        }
        // Rounded once on the sums, not per line, to the decimals the header states.
        s.cantidad_humeda = FigureFormat::roundHalfEven(humeda, 2);
        s.cantidad_seca = FigureFormat::roundHalfEven(seca, 2);
        s.materia_seca = FigureFormat::roundHalfEven(materiaSeca, 2);
        s.costoU_humeda = FigureFormat::roundHalfEven(costoHumeda, 4);
        s.costoU_seca = FigureFormat::roundHalfEven(costoSeca, 4);
        s.costo_total = FigureFormat::roundHalfEven(total, 2);
        c.formulas.push_back(s);
        for (const FormulaRepository::StoredNutrient& p : stored[k].nutrients)
            c.nutrients.push_back({m.id_formula, p.id_propiedad, p.nombre.value_or(QString()), p.valor});
    }

    std::vector<Row>& sheet = c.sheet;
    // The returned reference is filled before the next add, since the next push_back may move the
    // sheet.
    auto add = [&](Row::Tipo tipo, const QString& nombre) -> Row& {
        sheet.push_back(row(tipo, nombre, n));
        return sheet.back();
    };
    // cellsOf gives up to three cells for a summary, written into formula k's block in order; a
    // shorter vector leaves the rest of the block empty.
    auto each = [&](Row& r, auto cellsOf) {
        for (std::size_t k = 0; k < n; ++k) {
            const auto cells = cellsOf(c.formulas[k]);
            for (std::size_t i = 0; i < cells.size(); ++i) r.cells[k * kCellsPerFormula + i] = cells[i];
        }
    };
    using S = const Summary&;
    Row& first = add(Row::Tipo::Formula, QString());
    first.heading = true;
    each(first, [](S s) {
        return std::vector<Cell>{Cell::ofText(s.codigo), Cell::ofText(QStringLiteral("Versión ") + s.version)};
    });
    each(add(Row::Tipo::Formula, QStringLiteral("Fórmula")), [](S s) { return std::vector{Cell::ofText(s.nombre)}; });
    each(add(Row::Tipo::Formula, QStringLiteral("Ult.Modificación")),
         [](S s) { return std::vector{Cell::ofText(s.fecha_modificacion)}; });
    // Label, summary member and figure kind per total row, so one loop writes all six; only the
    // unit costs use the unit-cost figure.
    const struct {
        const char* label;
        double Summary::*value;
        Figure figure;
    } totals[] = {
        {"Cant.Húmeda", &Summary::cantidad_humeda, Figure::ComparisonTotal},
        {"Cant.Seca", &Summary::cantidad_seca, Figure::ComparisonTotal},
        {"Materia Seca %", &Summary::materia_seca, Figure::ComparisonTotal},
        {"Costo U.Húmeda", &Summary::costoU_humeda, Figure::ComparisonUnitCost},
        {"Costo U.Seca", &Summary::costoU_seca, Figure::ComparisonUnitCost},
        {"Costo Total", &Summary::costo_total, Figure::ComparisonTotal},
    };
    for (const auto& t : totals)
        each(add(Row::Tipo::Formula, QString::fromUtf8(t.label)),
             [&t](S s) { return std::vector{Cell::ofNumber(s.*t.value, t.figure)}; });

    add(Row::Tipo::None, QString());
    Row& nutrientHeading = add(Row::Tipo::Propiedad, QStringLiteral("Propiedades"));
    nutrientHeading.heading = true;
    // The heading labels only the first cell of each block, where each nutrient's level goes.
    each(nutrientHeading, [](S) { return std::vector{Cell::ofText(QStringLiteral("Valor"))}; });
    // Positions rather than ids: the same formula asked for twice fills both its columns.
    {
        // Scoped so its index ends before the ingredient rows; nutrient rows follow first
        // appearance over the formulas in order, and a formula lacking a nutrient, or its level,
        // leaves that cell empty.
        DistinctRows rows(sheet, Row::Tipo::Propiedad, n);
        for (std::size_t k = 0; k < n; ++k)
            for (const FormulaRepository::StoredNutrient& p : stored[k].nutrients)
                rows.at(p.id_propiedad, p.nombre.value_or(QString())).cells[k * kCellsPerFormula] =
                    Cell::ofNumber(p.valor, Figure::Plain2);
    }

    add(Row::Tipo::None, QString());
    Row& ingredientHeading = add(Row::Tipo::Producto, QStringLiteral("Ingredientes"));
    ingredientHeading.heading = true;
    each(ingredientHeading, [](S) {
        return std::vector{Cell::ofText(QStringLiteral("Cant.Seca")), Cell::ofText(QStringLiteral("%")),
                           Cell::ofText(QStringLiteral("Costo"))};
    });
    {
        DistinctRows rows(sheet, Row::Tipo::Producto, n);
        for (std::size_t k = 0; k < n; ++k)
            for (const FormulaRepository::StoredIngredient& l : stored[k].ingredients) {
                // Three cells per formula: dry amount, dry share in percent and price, matching
                // the heading above.
                Row& r = rows.at(l.id_producto, l.nombre.value_or(QString()));
                r.cells[k * kCellsPerFormula] = Cell::ofNumber(l.cantidad_seca, Figure::Plain2);
                r.cells[k * kCellsPerFormula + 1] = Cell::ofNumber(percent(l.porcentaje_seca), Figure::ComparisonPercent);
                r.cells[k * kCellsPerFormula + 2] = Cell::ofNumber(l.costo, Figure::Plain2);
            }
    }

    // Built apart from the sheet: the label is the not-formulated text, and each formula with no
    // as-fed amount gets the same text in its first cell.
    Row note = row(Row::Tipo::None, notFormulatedText(), n);
    bool any = false;
    for (std::size_t k = 0; k < n; ++k)
        if (!c.formulas[k].formulada) {
            note.cells[k * kCellsPerFormula] = Cell::ofText(notFormulatedText());
            any = true;
        }
    if (any) c.note = std::move(note);
    return c;
}
