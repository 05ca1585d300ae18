/*
 * Reads and writes the nutrients in `propiedades` through the `Database` given at construction.
 * `search` and `load` only read and have no catch of their own. `save` checks the texts, then
 * inserts or updates inside `CatalogWrite::save`; `remove` deletes inside `CatalogWrite::remove`,
 * and both report through `Messages`. Creating and deleting a nutrient change `producto_propiedad`
 * together with `propiedades` in one transaction each.
 */
#include "catalog/nutrient_catalog.h"

#include "catalog/catalog_write.h"
#include "common/messages.h"
#include "common/name_search.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"

#include <algorithm>

std::vector<NutrientRow> NutrientCatalog::search(const QString& description) const
{
    // `where 1=1` gives `NameSearch::narrow` a where clause to extend even when no other condition
    // is present.
    QString sql = QStringLiteral("select p.id_propiedad,p.nombre,p.unidad from propiedades p where 1=1");
    QVariantList params;
    NameSearch::narrow(sql, params, QStringLiteral("p.nombre"), description);
    sql += QStringLiteral(" order by ") + NameSearch::orderBy(QStringLiteral("p.nombre")) +
           QStringLiteral(", p.id_propiedad");
    Statement st(m_db, sql, params);
    std::vector<NutrientRow> out;
    while (st.next()) out.push_back({st.value(0).toLongLong(), st.value(1).toString(), st.value(2).toString()});
    return out;
}

std::optional<NutrientRow> NutrientCatalog::load(qint64 id) const
{
    Statement st(m_db, QStringLiteral("select id_propiedad,nombre,unidad from propiedades where id_propiedad=?"), {id});
    if (!st.next()) return std::nullopt;
    return NutrientRow{st.value(0).toLongLong(), st.value(1).toString(), st.value(2).toString()};
}

qint64 NutrientCatalog::newId() const
{
    // Takes the larger of the two tables' new keys. For example, 12 from `propiedades` and 15 from
    // `formula_propiedad` gives 15.
    return std::max(m_db.newKey(QStringLiteral("propiedades"), QStringLiteral("id_propiedad")),
                    m_db.newKey(QStringLiteral("formula_propiedad"), QStringLiteral("id_propiedad")));
}

NutrientCatalog::SaveResult NutrientCatalog::save(std::optional<qint64> id, const QString& nombre,
                                                  const QString& unidad, Messages& messages)
{
    // The checks run in order, so an empty description is reported before an empty unit. The
    // `Field` tells the screen which box gets focus, and `value_or(0)` gives 0 for a new nutrient.
    if (nombre.trimmed().isEmpty()) {
        messages.error(QStringLiteral("Debe ingresar la Descripción"));
        return {false, id.value_or(0), Field::Nombre};
    }
    if (unidad.trimmed().isEmpty()) {
        messages.error(QStringLiteral("Debe ingresar la Unidad"));
        return {false, id.value_or(0), Field::Unidad};
    }
    const auto saved = CatalogWrite::save(messages, [&]() -> std::optional<qint64> {
        if (!id) {
            // The new nutrient and a zero value for it in every row of `productos` are committed
            // together. An exception before `commit` leaves the transaction uncommitted.
            Transaction tx(m_db);
            const qint64 newKey = newId();
            m_db.exec(QStringLiteral("insert into propiedades (id_propiedad,nombre,unidad) values (?,?,?)"),
                      {newKey, nombre.trimmed(), unidad.trimmed()});
            m_db.exec(QStringLiteral("insert into producto_propiedad (id_producto,id_propiedad,valor) "
                                     "select id_producto,?,0 from productos"),
                      {newKey});
            tx.commit();
            return newKey;
        }
        const int changed = m_db.exec(QStringLiteral("update propiedades set nombre=?,unidad=? where id_propiedad=?"),
                                      {nombre.trimmed(), unidad.trimmed(), *id});
        // `CatalogWrite::updated` judges the changed-row count. A refusal returns no id, so the
        // result is not saved.
        if (!CatalogWrite::updated(changed, messages)) return std::nullopt;
        return *id;
    });
    // On failure the incoming id is kept, which is 0 for a new nutrient.
    if (!saved) return {false, id.value_or(0), Field::None};
    return {true, *saved, Field::None};
}

bool NutrientCatalog::remove(qint64 id, const QString& nombre, Messages& messages)
{
    return CatalogWrite::remove(messages, QStringLiteral("Nutriente"), nombre, [&] {
        // One matching row is enough to know that ingredients have a value for it.
        const bool used =
            Statement(m_db, QStringLiteral("select 1 from producto_propiedad where id_propiedad=? limit 1"), {id})
                .next();
        // Declining here returns false before the transaction starts, so nothing is deleted.
        if (used && !messages.question(QStringLiteral("El Nutriente << ") + nombre +
                                       QStringLiteral(" >> posee Ingredientes asignados\n\n¿Confirma la Eliminación "
                                                      "del Nutriente?")))
            return false;
        Transaction tx(m_db);
        // The value rows are deleted first and then the nutrient, under the same transaction.
        m_db.exec(QStringLiteral("delete from producto_propiedad where id_propiedad=?"), {id});
        m_db.exec(QStringLiteral("delete from propiedades where id_propiedad=?"), {id});
        tx.commit();
        return true;
    });
}
