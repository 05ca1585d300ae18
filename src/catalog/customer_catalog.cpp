/*
 * Reads and writes the clientes table. search and load share one select list and map each result
 * row through readCustomer. save checks the name, trims every field, and runs an insert or an
 * update inside CatalogWrite::save so that database failures are reported. remove confirms through
 * CatalogWrite::remove and refuses while any formula references the customer.
 */
#include "catalog/customer_catalog.h"

#include "catalog/catalog_write.h"
#include "common/messages.h"
#include "common/name_search.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace {
// Indexes follow the select list idCliente,nombre,direccion,localidad,telefono,mail. Reordering
// the columns in either query requires changing this too.
Customer readCustomer(const Statement& st)
{
    return Customer{st.value(0).toLongLong(), st.value(1).toString(), st.value(2).toString(),
                    st.value(3).toString(),   st.value(4).toString(), st.value(5).toString()};
}
} // namespace

std::vector<Customer> CustomerCatalog::search(const QString& nombre, const QString& localidad) const
{
    // "where 1=1" gives the optional filters a where clause they can always extend.
    QString sql = QStringLiteral("select idCliente,nombre,direccion,localidad,telefono,mail from clientes where 1=1");
    QVariantList params;
    NameSearch::narrow(sql, params, QStringLiteral("nombre"), nombre);
    NameSearch::narrow(sql, params, QStringLiteral("localidad"), localidad);
    // idCliente after the name keeps the order stable among customers with the same name.
    sql += QStringLiteral(" order by ") + NameSearch::orderBy(QStringLiteral("nombre")) + QStringLiteral(", idCliente");
    Statement st(m_db, sql, params);
    std::vector<Customer> out;
    while (st.next()) out.push_back(readCustomer(st));
    return out;
}

std::optional<Customer> CustomerCatalog::load(qint64 id) const
{
    Statement st(m_db,
                 QStringLiteral("select idCliente,nombre,direccion,localidad,telefono,mail from clientes where "
                                "idCliente=?"),
                 {id});
    // No row gives none, which the caller treats as "not found".
    if (!st.next()) return std::nullopt;
    return readCustomer(st);
}

std::optional<qint64> CustomerCatalog::save(const Customer& c, Messages& messages)
{
    // Checked before any database work; a name of spaces only counts as empty.
    if (c.nombre.trimmed().isEmpty()) {
        messages.error(QStringLiteral("Debe ingresar el nombre"));
        return std::nullopt;
    }
    // Trimmed once and shared by both statements. This order fills the placeholders after the id
    // in the insert and before the id in the update.
    const QVariantList fields{c.nombre.trimmed(), c.direccion.trimmed(), c.localidad.trimmed(), c.telefono.trimmed(),
                              c.mail.trimmed()};
    return CatalogWrite::save(messages, [&]() -> std::optional<qint64> {
        // An id below 1 means a new customer.
        if (c.id < 1) {
            // The transaction spans newKey and the insert, so the key taken and the row stored are
            // committed together.
            Transaction tx(m_db);
            const qint64 id = m_db.newKey(QStringLiteral("clientes"), QStringLiteral("idCliente"));
            m_db.exec(QStringLiteral("insert into clientes (idCliente,nombre,direccion,localidad,telefono,mail) "
                                     "values (?,?,?,?,?,?)"),
                      QVariantList{id} + fields);
            tx.commit();
            return id;
        }
        const int changed = m_db.exec(QStringLiteral("update clientes set nombre=?,direccion=?,localidad=?,telefono=?,"
                                                     "mail=? where idCliente=?"),
                                      fields + QVariantList{c.id});
        // Zero changed rows means the customer no longer exists; this is reported, and none is
        // returned.
        if (!CatalogWrite::updated(changed, messages)) return std::nullopt;
        return c.id;
    });
}

bool CustomerCatalog::remove(qint64 id, const QString& nombre, Messages& messages)
{
    return CatalogWrite::remove(messages, QStringLiteral("Cliente"), nombre, [&] {
        // Any formula naming this customer blocks the delete: a message is shown and false is
        // returned without deleting.
        if (Statement(m_db, QStringLiteral("select 1 from formulas where idCliente=? limit 1"), {id}).next()) {
            messages.plain(QStringLiteral("El Cliente << ") + nombre.trimmed() +
                           QStringLiteral(" >> posee Formulas Cargadas "));
            return false;
        }
        m_db.exec(QStringLiteral("delete from clientes where idCliente=?"), {id});
        return true;
    });
}
