/*
 * Builds the nine-column CsvTable for a formula report, in reading order. It holds the title and
 * date, the identification lines, the optional cost lines, then the nutrient block and the
 * ingredient block, each after an empty row. write passes the table to CsvFile with its header
 * line. Because the nine field names begin with "_", that header line comes out as nine empty
 * quoted fields.
 */
#include "reports/csv_report_writer.h"

#include "common/date_format.h"
#include "reports/formula_report.h"

CsvTable CsvReportWriter::table(const FormulaReport& r)
{
    CsvTable t;
    for (int i = 1; i <= 9; ++i) t.fields << QStringLiteral("_%1").arg(i);
    using Row = std::vector<std::optional<QString>>;
    // resize pads every row to nine cells with empty optionals, so short rows such as the title
    // still give nine fields.
    auto row = [&t](Row cells) {
        cells.resize(9);
        t.rows.push_back(std::move(cells));
    };
    // A missing figure becomes an empty field rather than "0", and figures use the report's
    // decimal separator.
    auto figure = [&r](const std::optional<double>& v, Figure f) -> std::optional<QString> {
        if (!v) return std::nullopt;
        return FigureFormat::text(*v, f, r.sep);
    };
    row({QStringLiteral("KORNALIA - Composición de Fórmulas")});
    row({QStringLiteral("Fecha: "), DateFormat::format(r.fecha, QStringLiteral("dd/mm/yyyy"))});
    row({QStringLiteral("Fórmula:"), r.producto});
    row({QStringLiteral("Código:"), r.codigo});
    row({QStringLiteral("Versión:"), r.version});
    row({QStringLiteral("Cantidad Húmeda:"), r.cantidadHumeda.text(r.sep)});
    row({QStringLiteral("Cantidad Seca:"), r.cantidadSeca.text(r.sep)});
    row({QStringLiteral("Materia Seca %:"), r.materiaSeca.text(r.sep)});
    if (r.incluirCostos) {
        row({QStringLiteral("Costo U.Seca:"), r.costoSeca.text(r.sep)});
        row({QStringLiteral("Costo U.Húmeda:"), r.costoHumeda.text(r.sep)});
        row({QStringLiteral("Costo Total:"), r.costoTotal.text(r.sep)});
    }
    row({});
    row({QStringLiteral("NUTRIENTES"), QStringLiteral("Mínimo"), QStringLiteral("Máximo"), QStringLiteral("Valor")});
    for (const FormulaReport::Nutrient& n : r.nutrients)
        row({n.nombre, figure(n.minimo, Figure::ReportLevel), figure(n.maximo, Figure::ReportLevel),
             figure(n.valor, Figure::ReportLevel)});
    row({});
    // "Base Seca" heads the amount and share columns together, so the share columns (third and
    // fifth) have empty headings.
    Row heading{QStringLiteral("INGREDIENTES"), QStringLiteral("Base Seca"), std::nullopt, QStringLiteral("Base Húmeda")};
    if (r.incluirCostos) {
        // With costs the heading grows to seven cells, and the cost headings land in the sixth and
        // seventh columns, after the wet share.
        heading.resize(7);
        heading[5] = QStringLiteral("Costo U.");
        heading[6] = QStringLiteral("Costo Total");
    }
    row(heading);
    for (const FormulaReport::Ingredient& i : r.ingredients) {
        Row cells{i.nombre, figure(i.cantidad_seca, Figure::ReportAmount), figure(i.porcentaje_seca, Figure::ReportShare),
                  figure(i.cantidad_humeda, Figure::ReportAmount), figure(i.porcentaje_humeda, Figure::ReportShare)};
        // An ingredient without a wet price keeps its five cells even when costs are included, and
        // its cost columns stay empty.
        if (r.incluirCostos && i.costo_humeda) {
            // The line's cost from the two figures as the file shows them.
            const double price = FigureFormat::shown(*i.costo_humeda, Figure::ReportPrice);
            // A missing wet amount counts as zero, so the line's total cost is zero.
            const double amount = FigureFormat::shown(i.cantidad_humeda.value_or(0.0), Figure::ReportAmount);
            cells.push_back(FigureFormat::text(price, Figure::ReportPrice, r.sep));
            cells.push_back(FigureFormat::text(price * amount, Figure::ReportPrice, r.sep));
        }
        row(cells);
    }
    return t;
}

std::optional<QString> CsvReportWriter::write(const FormulaReport& report, const QString& path) const
{
    return CsvFile::write(table(report), path);
}
