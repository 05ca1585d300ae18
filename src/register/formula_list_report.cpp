/*
 * Turns the register's rows into the "repFormulas" list report with five columns, one report row
 * per register row in the given order.
 */
#include "register/formula_list_report.h"

ListReport FormulaListReport::build(const std::vector<RegisterRow>& rows)
{
    ListReport report(QStringLiteral("repFormulas"), QStringLiteral("Fórmulas"),
                      {{QStringLiteral("Código"), 25, Qt::AlignRight},
                       {QStringLiteral("Versión"), 16, Qt::AlignRight},
                       {QStringLiteral("Producto"), 0},
                       {QStringLiteral("Fecha Creación"), 32},
                       {QStringLiteral("Última modificación"), 42}});
    // The dates are already text in dd/mm/yyyy form from FormulaRegister::run.
    for (const auto& r : rows) report.addRow({r.codigo, r.version, r.producto, r.fecha_Creacion, r.fecha_Modificacion});
    return report;
}
