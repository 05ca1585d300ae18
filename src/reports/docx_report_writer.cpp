/*
 * Builds the formula report as a DocxDocument and saves it. The document is a title table, the
 * identification table, the nutrient table and the ingredient table, with empty paragraphs between
 * them, all in Arial 9. Small helpers make the three cell styles used here: a plain left-aligned
 * label, bold text, and a right-aligned number. A fourth helper shades a heading row grey. The
 * write path passes a package title that names the product, when there is one, to
 * DocxDocument::save.
 */
#include "reports/docx_report_writer.h"

#include "common/date_format.h"
#include "reports/docx_document.h"
#include "reports/formula_report.h"

namespace {

const QString kTitle = QStringLiteral("KORNALIA - Composición de Fórmulas");
constexpr QRgb kHeadingShade = 0xFFE0E0E0; // light grey, 224 in each channel

DocxDocument::Cell label(const QString& text)
{
    return {text, false, false};
}
DocxDocument::Cell bold(const QString& text)
{
    return {text, true, false};
}
DocxDocument::Cell number(const QString& text)
{
    return {text, false, true};
}
DocxDocument::Row heading(std::vector<DocxDocument::Cell> cells)
{
    return {std::move(cells), kHeadingShade};
}

// Two borderless columns, 315 + 85 = 400 pt, in a single row: the bold report title on the left
// and the print date, formatted dd/mm/yyyy, on the right.
DocxDocument::Table titleTable(const FormulaReport& r)
{
    DocxDocument::Table t{{315, 85}, false, {}};
    t.rows.push_back({{bold(kTitle), label(QStringLiteral("Fecha: ") +
                                          DateFormat::format(r.fecha, QStringLiteral("dd/mm/yyyy")))}});
    return t;
}

// "Fórmula:" comes first here, and the cost labels have no colon: the document's own wording.
DocxDocument::Table identificationTable(const FormulaReport& r)
{
    // Two borderless columns of 120 + 280 = 400 pt. Each line is a plain label beside a bold
    // value. The three cost lines are added only when costs are included, so the table has either
    // five or eight rows.
    DocxDocument::Table t{{120, 280}, false, {}};
    const auto line = [&t](const QString& name, const QString& value) {
        t.rows.push_back({{label(name), bold(value)}});
    };
    line(QStringLiteral("Fórmula:"), r.producto);
    line(QStringLiteral("Código:"), r.codigo);
    line(QStringLiteral("Versión:"), r.version);
    line(QStringLiteral("Última modificación:"), DateFormat::format(r.modificada, QStringLiteral("dd/mm/yyyy")));
    line(QStringLiteral("Materia Seca:"), r.materiaSeca.text(r.sep));
    if (r.incluirCostos) {
        line(QStringLiteral("Costo U.Seca"), r.costoSeca.text(r.sep));
        line(QStringLiteral("Costo U.Húmeda"), r.costoHumeda.text(r.sep));
        line(QStringLiteral("Costo Total"), r.costoTotal.text(r.sep));
    }
    return t;
}

DocxDocument::Table nutrientTable(const FormulaReport& r)
{
    // Bordered, 220 + 3 × 60 = 400 pt. The shaded heading row has right-aligned bold titles over
    // the three figures. A nutrient without a minimum, maximum or value gets an empty cell there.
    DocxDocument::Table t{{220, 60, 60, 60}, true, {}};
    t.rows.push_back(heading({bold(QStringLiteral("NUTRIENTES")), {QStringLiteral("Mínimo"), true, true},
                              {QStringLiteral("Máximo"), true, true}, {QStringLiteral("Valor"), true, true}}));
    const auto level = [&r](const std::optional<double>& v) {
        return number(FigureFormat::text(v, Figure::ReportLevel, r.sep));
    };
    for (const FormulaReport::Nutrient& n : r.nutrients)
        t.rows.push_back({{label(n.nombre), level(n.minimo), level(n.maximo), level(n.valor)}});
    return t;
}

// Seven columns with or without costs: without them the last two stay, of no width and empty.
DocxDocument::Table ingredientTable(const FormulaReport& r)
{
    const bool costs = r.incluirCostos;
    // The widths add up to 430 pt with costs (100+60+50+70+50+50+50) and 400 pt without
    // (170+60+50+70+50+0+0). The name column takes the space the cost columns give up.
    DocxDocument::Table t{{costs ? 100 : 170, 60, 50, 70, 50, costs ? 50 : 0, costs ? 50 : 0}, true, {}};
    const auto head = [](const QString& text) { return DocxDocument::Cell{text, true, true}; };
    // Each base title sits over its amount column. The empty heading cell after it covers that
    // base's share column.
    t.rows.push_back(heading({bold(QStringLiteral("INGREDIENTES")), head(QStringLiteral("Base Seca")), head({}),
                              head(QStringLiteral("Base Húmeda")), head({}),
                              head(costs ? QStringLiteral("Costo Unit.") : QString()),
                              head(costs ? QStringLiteral("Costo Total") : QString())}));
    const auto fig = [&r](const std::optional<double>& v, Figure f) { return number(FigureFormat::text(v, f, r.sep)); };
    for (const FormulaReport::Ingredient& i : r.ingredients) {
        // The cells are: name, dry amount, dry share, as-fed amount, as-fed share, unit cost and
        // line total. A line without a price has no total, so both cost cells stay empty for it
        // even when costs are shown.
        t.rows.push_back({{label(i.nombre), fig(i.cantidad_seca, Figure::ReportAmount),
                           fig(i.porcentaje_seca, Figure::ReportShare), fig(i.cantidad_humeda, Figure::ReportAmount),
                           fig(i.porcentaje_humeda, Figure::ReportShare),
                           costs ? fig(i.costo_humeda, Figure::ReportCost) : number({}),
                           costs ? fig(i.costo_total(), Figure::ReportCost) : number({})}});
    }
    return t;
}

} // namespace

// The two empty paragraphs after the title table leave a wider gap than the single ones between
// the other tables.
DocxDocument DocxReportWriter::document(const FormulaReport& report)
{
    DocxDocument doc(QStringLiteral("Arial"), 9);
    doc.addTable(titleTable(report));
    doc.addParagraph();
    doc.addParagraph();
    doc.addTable(identificationTable(report));
    doc.addParagraph();
    doc.addTable(nutrientTable(report));
    doc.addParagraph();
    doc.addTable(ingredientTable(report));
    return doc;
}

std::optional<QString> DocxReportWriter::write(const FormulaReport& report, const QString& path) const
{
    // For a formula with no product name (never saved), the package title is just the report
    // title. Otherwise it is "<title>: <product>".
    const QString title = report.producto.isEmpty() ? kTitle : kTitle + QStringLiteral(": ") + report.producto;
    return document(report).save(path, title);
}
