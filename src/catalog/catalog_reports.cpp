/*
 * Builds the ListReport for the ingredient list and the one for the nutrient list. Each report
 * gets one row per catalogue row, in the order given.
 */
#include "catalog/catalog_reports.h"

#include "catalog/ingredient_catalog.h"
#include "catalog/nutrient_catalog.h"
#include "common/number_format.h"

ListReport CatalogReports::ingredients(const std::vector<IngredientRow>& rows, QChar sep)
{
    // Descripción is the only column given width 0 in either report; Código is left-aligned, while
    // the two numeric columns are right-aligned.
    ListReport report(QStringLiteral("repIngredientes"), QStringLiteral("Ingredientes"),
                      {{QStringLiteral("Código"), 30, Qt::AlignLeft},
                       {QStringLiteral("Descripción"), 0, Qt::AlignLeft},
                       {QStringLiteral("Materia Seca"), 28, Qt::AlignRight},
                       {QStringLiteral("Costo"), 28, Qt::AlignRight}});
    for (const auto& r : rows)
        report.addRow({r.codigo, r.nombre, NumberFormat::formatVisible(r.materia_seca, QStringLiteral("0.00"), sep),
                       NumberFormat::formatVisible(r.costo, QStringLiteral("0.00"), sep)});
    return report;
}

ListReport CatalogReports::nutrients(const std::vector<NutrientRow>& rows)
{
    ListReport report(
        QStringLiteral("repNutrientes"), QStringLiteral("Nutrientes"),
        {{QStringLiteral("Descripción"), 0, Qt::AlignLeft}, {QStringLiteral("Unidad"), 30, Qt::AlignLeft}});
    // Nutrient rows are copied as text, with no number formatting.
    for (const auto& r : rows) report.addRow({r.nombre, r.unidad});
    return report;
}
