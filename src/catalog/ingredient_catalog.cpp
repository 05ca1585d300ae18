#include "catalog/ingredient_catalog.h"

#include "catalog/catalog_write.h"
#include "common/fixed_width_code.h"
#include "common/messages.h"
#include "common/name_search.h"
#include "common/number_format.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"

#include <algorithm>

namespace {
IngredientRow readRow(const Statement& st)
{
    IngredientRow r;
    r.id = st.value(0).toLongLong();
    r.codigo = st.value(1).toString().trimmed();
    r.nombre = st.value(2).toString();
    r.unidad = st.value(3).toString();
    r.costo = st.value(4).toDouble();
    r.materia_seca = st.value(5).toDouble();
    return r;
}

bool filled(const QString& text)
{
    return !text.trimmed().isEmpty();
}
} // namespace

std::optional<IngredientCatalog::Refusal> IngredientCatalog::checkFilter(const IngredientFilter& f)
{
    const QString cost = QStringLiteral("El Precio de Costo debe ser numérico");
    const QString range = QStringLiteral("El rango de Nutrientes debe ser numérico");
    if (filled(f.costFrom) && !NumberFormat::isNumeric(f.costFrom)) return Refusal{Field::CostFrom, cost};
    if (filled(f.costTo) && !NumberFormat::isNumeric(f.costTo)) return Refusal{Field::CostTo, cost};
    if (filled(f.valueFrom) && !NumberFormat::isNumeric(f.valueFrom)) return Refusal{Field::ValueFrom, range};
    if (filled(f.valueTo) && !NumberFormat::isNumeric(f.valueTo)) return Refusal{Field::ValueTo, range};
    return std::nullopt;
}

std::vector<IngredientRow> IngredientCatalog::search(const IngredientFilter& f) const
{
    QString sql = QStringLiteral("select p.id_producto,p.codigo,p.nombre,p.unidad,p.costo,p.materia_seca "
                                 "from productos p");
    QVariantList params;
    if (f.nutrientId > 0) {
        sql += QStringLiteral(" join producto_propiedad pp on pp.id_producto=p.id_producto and pp.id_propiedad=?");
        params << f.nutrientId;
    }
    sql += QStringLiteral(" where p.idBase=?");
    params << m_idBase;
    auto number = [](const QString& text) { return *NumberFormat::parse(text); };
    if (filled(f.codeFrom)) {
        sql += QStringLiteral(" and p.codigo>=?");
        params << fixedWidthCode(f.codeFrom);
    }
    if (filled(f.codeTo)) {
        sql += QStringLiteral(" and p.codigo<=?");
        params << fixedWidthCode(f.codeTo);
    }
    NameSearch::narrow(sql, params, QStringLiteral("p.nombre"), f.description);
    if (filled(f.unit)) {
        sql += QStringLiteral(" and p.unidad=?");
        params << f.unit.trimmed();
    }
    if (filled(f.costFrom)) {
        sql += QStringLiteral(" and p.costo>=?");
        params << number(f.costFrom);
    }
    if (filled(f.costTo)) {
        sql += QStringLiteral(" and p.costo<=?");
        params << number(f.costTo);
    }
    if (f.nutrientId > 0) {
        if (filled(f.valueFrom)) {
            sql += QStringLiteral(" and pp.valor>=?");
            params << number(f.valueFrom);
        }
        if (filled(f.valueTo)) {
            sql += QStringLiteral(" and pp.valor<=?");
            params << number(f.valueTo);
        }
    }
    sql += QStringLiteral(" order by ") + NameSearch::orderBy(QStringLiteral("p.nombre")) +
           QStringLiteral(", p.id_producto");
    Statement st(m_db, sql, params);
    std::vector<IngredientRow> out;
    while (st.next()) out.push_back(readRow(st));
    return out;
}

std::optional<IngredientRow> IngredientCatalog::load(qint64 id) const
{
    Statement st(m_db,
                 QStringLiteral("select id_producto,codigo,nombre,unidad,costo,materia_seca from productos "
                                "where id_producto=?"),
                 {id});
    if (!st.next()) return std::nullopt;
    return readRow(st);
}

std::optional<QString> IngredientCatalog::name(qint64 id) const
{
    Statement st(m_db, QStringLiteral("select nombre from productos where id_producto=?"), {id});
    if (!st.next()) return std::nullopt;
    return st.value(0).toString();
}

QString IngredientCatalog::lastCode() const
{
    return m_db.scalar(QStringLiteral("select max(codigo) from productos where idBase=?"), {m_idBase})
        .toString()
        .trimmed();
}

std::optional<IngredientCatalog::Refusal> IngredientCatalog::check(const IngredientFields& f)
{
    if (!filled(f.codigo)) return Refusal{Field::Codigo, QStringLiteral("Debe ingresar el Código")};
    if (!filled(f.nombre)) return Refusal{Field::Nombre, QStringLiteral("Debe ingresar la Descripción")};
    if (!filled(f.unidad)) return Refusal{Field::Unidad, QStringLiteral("Debe ingresar la Unidad")};
    if (!NumberFormat::isNumeric(f.costo))
        return Refusal{Field::Costo, QStringLiteral("Debe ingresar el Costo por Unidad de Producto")};
    const auto ms = NumberFormat::parse(f.materia_seca);
    if (!ms)
        return Refusal{Field::MateriaSeca, QStringLiteral("Debe ingresar el Porcentaje de Materia Seca del Producto")};
    if (*ms < 0 || *ms > 100)
        return Refusal{Field::MateriaSeca, QStringLiteral("El valor debe estar comprendido entre 0 y 100")};
    return std::nullopt;
}

bool IngredientCatalog::codeExists(const QString& code) const
{
    Statement st(m_db, QStringLiteral("select id_producto from productos where codigo=? and idBase=?"),
                 {fixedWidthCode(code), m_idBase});
    return st.next();
}

bool IngredientCatalog::hasNutrientValues(qint64 id) const
{
    Statement st(m_db, QStringLiteral("select 1 from producto_propiedad where id_producto=? limit 1"), {id});
    return st.next();
}

qint64 IngredientCatalog::newId() const
{
    return std::max(m_db.newKey(QStringLiteral("productos"), QStringLiteral("id_producto")),
                    m_db.newKey(QStringLiteral("formula_producto"), QStringLiteral("id_producto")));
}

IngredientCatalog::SaveResult IngredientCatalog::save(std::optional<qint64> id, const IngredientFields& f,
                                                      Messages& messages)
{
    if (auto refusal = check(f)) {
        messages.error(refusal->message);
        return {false, id.value_or(0), refusal->field};
    }
    const QString nombre = f.nombre.trimmed();
    const QString unidad = f.unidad.trimmed();
    const double costo = *NumberFormat::parse(f.costo);
    const double materiaSeca = *NumberFormat::parse(f.materia_seca);
    Field focus = Field::None;
    const auto saved = CatalogWrite::save(messages, [&]() -> std::optional<qint64> {
        if (!id) {
            if (codeExists(f.codigo)) {
                messages.error(QStringLiteral("El Código del Producto Ya fue Ingresado"));
                focus = Field::Codigo;
                return std::nullopt;
            }
            Transaction tx(m_db);
            const qint64 newKey = newId();
            m_db.exec(QStringLiteral("insert into productos (id_producto,codigo,nombre,unidad,costo,materia_seca,"
                                     "idBase) values (?,?,?,?,?,?,?)"),
                      {newKey, fixedWidthCode(f.codigo), nombre, unidad, costo, materiaSeca, m_idBase});
            m_db.exec(QStringLiteral("delete from producto_propiedad where id_producto=?"), {newKey});
            m_db.exec(QStringLiteral("insert into producto_propiedad (id_producto,id_propiedad,valor) "
                                     "select ?,id_propiedad,0 from propiedades"),
                      {newKey});
            tx.commit();
            return newKey;
        }
        const int changed = m_db.exec(QStringLiteral("update productos set nombre=?,unidad=?,costo=?,materia_seca=? "
                                                     "where id_producto=?"),
                                      {nombre, unidad, costo, materiaSeca, *id});
        if (!CatalogWrite::updated(changed, messages)) return std::nullopt;
        return *id;
    });
    if (!saved) return {false, id.value_or(0), focus};
    return {true, *saved, Field::None};
}

bool IngredientCatalog::remove(qint64 id, const QString& nombre, Messages& messages)
{
    return CatalogWrite::remove(messages, QStringLiteral("Ingrediente"), nombre, [&] {
        if (hasNutrientValues(id) &&
            !messages.question(QStringLiteral("El Ingrediente << ") + nombre +
                               QStringLiteral(" >> posee nutrientes asignados\n\n¿Confirma la Eliminación del "
                                              "Ingrediente?")))
            return false;
        Transaction tx(m_db);
        m_db.exec(QStringLiteral("delete from producto_propiedad where id_producto=?"), {id});
        m_db.exec(QStringLiteral("delete from productos where id_producto=?"), {id});
        tx.commit();
        return true;
    });
}
