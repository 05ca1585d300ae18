/*
 * Reads and writes the `producto_propiedad` rows of the one ingredient the object was built with
 * (`m_id`), joined to `propiedades` for each nutrient's name and unit. `list` builds its query in
 * steps and copies the rows into `NutrientValueRow`, with no catch of its own. `setValue`, `add`
 * and `remove` each run their statements inside a try and turn a `DbError` into a message and a
 * result, so no database error leaves them.
 */
#include "catalog/ingredient_nutrient_values.h"

#include "common/figure_format.h"
#include "common/messages.h"
#include "common/name_search.h"
#include "common/number_format.h"
#include "data/database.h"
#include "data/db_error.h"
#include "data/statement.h"

#include <cmath>

std::vector<NutrientValueRow> IngredientNutrientValues::list(const QString& nameFilter) const
{
    // The base query always limits the rows to this ingredient. `NameSearch::narrow` may add a
    // condition on `p.nombre` to `sql` and values to `params`, so both must be built before the
    // `Statement` is made.
    QString sql =
        QStringLiteral("select pp.id_producto,pp.id_propiedad,p.nombre,pp.valor,p.unidad from producto_propiedad pp "
                       "join propiedades p on pp.id_propiedad=p.id_propiedad where pp.id_producto=?");
    QVariantList params{m_id};
    NameSearch::narrow(sql, params, QStringLiteral("p.nombre"), nameFilter);
    // Highest value first. Ties, such as the zeros a new nutrient starts with, fall back to the
    // name order from `NameSearch`.
    sql += QStringLiteral(" order by pp.valor desc, ") + NameSearch::orderBy(QStringLiteral("p.nombre"));
    Statement st(m_db, sql, params);
    std::vector<NutrientValueRow> out;
    while (st.next()) {
        // `valor` starts empty and is set only when the column is not null, so a null value stays
        // apart from 0.
        NutrientValueRow r{st.value(0).toLongLong(), st.value(1).toLongLong(), st.value(2).toString(), std::nullopt, QString()};
        if (!st.isNull(3)) r.valor = st.value(3).toDouble();
        r.unidad = st.value(4).toString();
        out.push_back(std::move(r));
    }
    return out;
}

QString IngredientNutrientValues::valueText(const std::optional<double>& valor, QChar sep)
{
    return FigureFormat::text(valor, Figure::CatalogueValue, sep);
}

IngredientNutrientValues::Written IngredientNutrientValues::setValue(qint64 idPropiedad, double valor,
                                                                     Messages& messages)
{
    // NaN and infinities are refused before any write. The screen keeps its editor open on
    // `Refused`.
    if (!std::isfinite(valor)) {
        messages.error(QStringLiteral("El valor debe ser numérico"));
        return Written::Refused;
    }
    try {
        m_db.exec(QStringLiteral("update producto_propiedad set valor=? where id_producto=? and id_propiedad=?"),
                  {valor, m_id, idPropiedad});
        return Written::Yes;
    } catch (const DbError& e) {
        messages.errorScreen(e.message(QStringLiteral("ERROR. No se pudo actualizar el Nutriente para el producto.")),
                             e.code(), e.text());
        return Written::Failed;
    }
}

bool IngredientNutrientValues::add(qint64 idPropiedad, Messages& messages)
{
    try {
        // An ingredient that already has this nutrient is refused with a message before any insert
        // is tried.
        if (Statement(m_db,
                      QStringLiteral("select id_producto from producto_propiedad where id_producto=? and "
                                     "id_propiedad=?"),
                      {m_id, idPropiedad})
                .next()) {
            messages.error(QStringLiteral("El Nutriente Ya se encuentra Asginada al Producto"));
            return false;
        }
        // A newly added value starts at 0, not null.
        m_db.exec(QStringLiteral("insert into producto_propiedad (id_producto,id_propiedad,valor) values (?,?,0)"),
                  {m_id, idPropiedad});
        return true;
    } catch (const DbError& e) {
        messages.errorScreen(e.message(QStringLiteral("No es posible grabar el Registro")), e.code(), e.text());
        return false;
    }
}

bool IngredientNutrientValues::remove(qint64 idPropiedad, const QString& nombre, Messages& messages)
{
    // Declining the question returns false without touching the database, the same result as a
    // failed delete.
    if (!messages.question(QStringLiteral("¿Confirma la eliminación del Nutriente ") + nombre +
                           QStringLiteral(" para el Producto?")))
        return false;
    try {
        m_db.exec(QStringLiteral("delete from producto_propiedad where id_producto=? and id_propiedad=?"),
                  {m_id, idPropiedad});
        return true;
    } catch (const DbError& e) {
        messages.errorScreen(e.message(QStringLiteral("No es posible eliminar el Registro")), e.code(), e.text());
        return false;
    }
}
