/*
 * Shared wrappers for catalogue writes. A delete is confirmed first. A DbError thrown by the
 * supplied write or delete is caught and shown on the error screen with the engine's code and
 * text, and the result becomes false or none.
 */
#include "catalog/catalog_write.h"

#include "common/messages.h"
#include "data/db_error.h"

bool CatalogWrite::remove(Messages& messages, const QString& what, const QString& nombre,
                          const std::function<bool()>& remove)
{
    // If the user does not confirm, false is returned before remove runs, so nothing is touched.
    if (!messages.question(QStringLiteral("Desea eliminar el ") + what + QStringLiteral(" ") + nombre +
                           QStringLiteral(" ?")))
        return false;
    try {
        return remove();
    } catch (const DbError& e) {
        messages.errorScreen(e.message(QStringLiteral("No es posible eliminar el Registro")), e.code(), e.text());
        return false;
    }
}

std::optional<qint64> CatalogWrite::save(Messages& messages, const std::function<std::optional<qint64>()>& write)
{
    try {
        return write();
    } catch (const DbError& e) {
        messages.errorScreen(e.message(QStringLiteral("No es posible grabar el Registro")), e.code(), e.text());
        return std::nullopt;
    }
}

bool CatalogWrite::updated(int changed, Messages& messages)
{
    // Any non-zero count is success; zero shows a plain message and returns false.
    if (changed != 0) return true;
    messages.plain(QStringLiteral("Se ha producido un error"));
    return false;
}
