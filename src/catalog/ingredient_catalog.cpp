/*
 * Reads and writes the ingredients of one formulation type (rows of `productos` whose idBase is
 * m_idBase) and their nutrient values in `producto_propiedad`. A screen's values first pass
 * through read(), which turns typed texts and parsed numbers into an IngredientRecord or the first
 * Refusal. They then go to save(), which runs change() for an existing id or create() for a new
 * one inside CatalogWrite::save and shows any refusal through Messages. create() and change() both
 * repeat check(), so a record built without read() meets the same rules. Codes are stored and
 * compared through fixedWidthCode, and readRow trims them for display.
 */
#include "catalog/ingredient_catalog.h"

#include "catalog/catalog_write.h"
#include "common/fixed_width_code.h"
#include "common/messages.h"
#include "common/name_search.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {
// Column order must match the select lists of search() and load(): id, code, description, unit,
// cost, dry matter. Only the code is trimmed, so the blanks stored in front of it never reach a
// screen.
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

// Text of blanks only counts as empty, both for a filter, which is then not applied, and for a
// required box, which is then refused.
bool filled(const QString& text)
{
    return !text.trimmed().isEmpty();
}

const QString kNoCost = QStringLiteral("Debe ingresar el Costo por Unidad de Producto");
const QString kNoDryMatter = QStringLiteral("Debe ingresar el Porcentaje de Materia Seca del Producto");

// Shared by read() and check(), in screen order, so the refusal names the first empty box: code,
// then description, then unit.
std::optional<IngredientCatalog::Refusal> blankText(const IngredientRecord& r)
{
    using F = IngredientCatalog::Field;
    if (!filled(r.codigo)) return IngredientCatalog::Refusal{F::Codigo, QStringLiteral("Debe ingresar el Código")};
    if (!filled(r.nombre)) return IngredientCatalog::Refusal{F::Nombre, QStringLiteral("Debe ingresar la Descripción")};
    if (!filled(r.unidad)) return IngredientCatalog::Refusal{F::Unidad, QStringLiteral("Debe ingresar la Unidad")};
    return std::nullopt;
}
} // namespace

// Each clause is appended together with its parameter, so the ? markers and params stay in step.
// The nutrient join comes first because its ? precedes the where clause, and being an inner join
// it drops ingredients with no row for that nutrient. Example: nutrientId 7 and costFrom 2 alone
// give params [7, m_idBase, 2].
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
    if (filled(f.codeFrom)) {
        sql += QStringLiteral(" and p.codigo>=?");
        // Bounds get the same fixed-width form as stored codes, so the text comparison lines up
        // with what is stored.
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
    if (f.costFrom) {
        sql += QStringLiteral(" and p.costo>=?");
        params << *f.costFrom;
    }
    if (f.costTo) {
        sql += QStringLiteral(" and p.costo<=?");
        params << *f.costTo;
    }
    // The value bounds are applied only with a nutrient, because only then is `pp` joined.
    if (f.nutrientId > 0) {
        if (f.valueFrom) {
            sql += QStringLiteral(" and pp.valor>=?");
            params << *f.valueFrom;
        }
        if (f.valueTo) {
            sql += QStringLiteral(" and pp.valor<=?");
            params << *f.valueTo;
        }
    }
    // The id breaks ties between equal descriptions, so rows keep the same order from one search
    // to the next.
    sql += QStringLiteral(" order by ") + NameSearch::orderBy(QStringLiteral("p.nombre")) +
           QStringLiteral(", p.id_producto");
    Statement st(m_db, sql, params);
    std::vector<IngredientRow> out;
    while (st.next()) out.push_back(readRow(st));
    return out;
}

// Looks up the id alone, without the idBase condition that search() uses; none when no row has it.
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

// The maximum is taken over the stored fixed-width text and trimmed only afterwards for the
// "Último" box.
QString IngredientCatalog::lastCode() const
{
    return m_db.scalar(QStringLiteral("select max(codigo) from productos where idBase=?"), {m_idBase})
        .toString()
        .trimmed();
}

// The code is converted to the form create() stores before comparing; AllTypes simply drops the
// idBase condition.
bool IngredientCatalog::codeExists(const QString& code, CodeScope scope) const
{
    if (scope == CodeScope::AllTypes)
        return Statement(m_db, QStringLiteral("select 1 from productos where codigo=? limit 1"), {fixedWidthCode(code)})
            .next();
    return Statement(m_db, QStringLiteral("select 1 from productos where codigo=? and idBase=? limit 1"),
                     {fixedWidthCode(code), m_idBase})
        .next();
}

bool IngredientCatalog::hasNutrientValues(qint64 id) const
{
    Statement st(m_db, QStringLiteral("select 1 from producto_propiedad where id_producto=? limit 1"), {id});
    return st.next();
}

// Whichever of the two tables' new keys is larger wins; for example, 40 from productos and 52 from
// formula_producto give 52.
qint64 IngredientCatalog::newId() const
{
    return std::max(m_db.newKey(QStringLiteral("productos"), QStringLiteral("id_producto")),
                    m_db.newKey(QStringLiteral("formula_producto"), QStringLiteral("id_producto")));
}

// The record is built with 0 for a missing number only so that blankText can run first. The
// missing cost and dry matter are refused before check() ever sees those zeros. Order: texts, cost
// present, dry matter present, then check().
std::variant<IngredientRecord, IngredientCatalog::Refusal> IngredientCatalog::read(const IngredientInput& in)
{
    const IngredientRecord record{in.codigo, in.nombre, in.unidad, in.costo.value_or(0.0),
                                  in.materia_seca.value_or(0.0)};
    if (auto refusal = blankText(record)) return *refusal;
    if (!in.costo) return Refusal{Field::Costo, kNoCost};
    if (!in.materia_seca) return Refusal{Field::MateriaSeca, kNoDryMatter};
    if (auto refusal = check(record)) return *refusal;
    return record;
}

std::optional<IngredientCatalog::Refusal> IngredientCatalog::check(const IngredientRecord& r)
{
    if (auto refusal = blankText(r)) return refusal;
    // NaN or infinity is refused with the same message as a missing number; cost has no range, dry
    // matter must lie within 0 to 100 inclusive, so 100 passes and 100.5 is refused.
    if (!std::isfinite(r.costo)) return Refusal{Field::Costo, kNoCost};
    if (!std::isfinite(r.materia_seca)) return Refusal{Field::MateriaSeca, kNoDryMatter};
    if (r.materia_seca < 0 || r.materia_seca > 100)
        return Refusal{Field::MateriaSeca, QStringLiteral("El valor debe estar comprendido entre 0 y 100")};
    return std::nullopt;
}

// Loads every nutrient name once into a map keyed by id, so each value needs one lookup, and the
// name goes into the message for a value that is not finite. The first bad value ends the check.
std::optional<IngredientCatalog::Refusal> IngredientCatalog::checkValues(const std::vector<NutrientValue>& values) const
{
    std::unordered_map<qint64, QString> names;
    Statement st(m_db, QStringLiteral("select id_propiedad,nombre from propiedades"));
    while (st.next()) names.emplace(st.value(0).toLongLong(), st.value(1).toString().trimmed());
    for (const auto& v : values) {
        const auto name = names.find(v.idPropiedad);
        // A value for a nutrient deleted meanwhile would be a row no screen shows, and would block
        // a later nutrient that takes its id.
        if (name == names.end()) return Refusal{Field::NutrientValues, QStringLiteral("No se encuentra el Nutriente")};
        if (!std::isfinite(v.valor))
            return Refusal{Field::NutrientValues, QStringLiteral("El valor del Nutriente ") + name->second +
                                                      QStringLiteral(" debe ser numérico")};
    }
    return std::nullopt;
}

// check() runs before the transaction, so a bad record opens none. Each later refusal returns
// before any write and before commit. Then the id is taken and both tables are written inside the
// same transaction.
std::variant<qint64, IngredientCatalog::Refusal>
IngredientCatalog::create(const IngredientRecord& record, const std::optional<std::vector<NutrientValue>>& values,
                          CodeScope scope)
{
    if (auto refusal = check(record)) return *refusal;
    // Taken before the code is checked, so that no other user stores the same code or id in between.
    Transaction tx(m_db);
    m_db.lockKeys();
    if (codeExists(record.codigo, scope))
        return Refusal{Field::Codigo, QStringLiteral("El Código del Producto Ya fue Ingresado")};
    if (values)
        if (auto refusal = checkValues(*values)) return *refusal;
    const qint64 id = newId();
    m_db.exec(QStringLiteral("insert into productos (id_producto,codigo,nombre,unidad,costo,materia_seca,idBase) "
                             "values (?,?,?,?,?,?,?)"),
              {id, fixedWidthCode(record.codigo), record.nombre.trimmed(), record.unidad.trimmed(), record.costo,
               record.materia_seca, m_idBase});
    // Rows left under this id by an older ingredient would mix into the new one's.
    m_db.exec(QStringLiteral("delete from producto_propiedad where id_producto=?"), {id});
    // Given values are stored exactly as listed; without them, one row with value 0 is added for
    // each row of `propiedades`.
    if (values) {
        Statement insert(m_db, QStringLiteral("insert into producto_propiedad (id_producto,id_propiedad,valor) "
                                              "values (?,?,?)"));
        for (const auto& v : *values) {
            // Parameters are bound from 1 here, and reset() readies the same prepared insert for
            // the next value.
            insert.bind(1, id);
            insert.bind(2, v.idPropiedad);
            insert.bind(3, v.valor);
            insert.next();
            insert.reset();
        }
    } else {
        m_db.exec(QStringLiteral("insert into producto_propiedad (id_producto,id_propiedad,valor) "
                                 "select ?,id_propiedad,0 from propiedades"),
                  {id});
    }
    tx.commit();
    return id;
}

// The update touches neither code nor idBase, so the record's codigo is ignored here although
// check() still requires it. Zero rows changed means the id is gone, refused with Field::None so
// that save() shows it without the error icon.
std::variant<qint64, IngredientCatalog::Refusal> IngredientCatalog::change(qint64 id, const IngredientRecord& record)
{
    if (auto refusal = check(record)) return *refusal;
    const int changed =
        m_db.exec(QStringLiteral("update productos set nombre=?,unidad=?,costo=?,materia_seca=? "
                                 "where id_producto=?"),
                  {record.nombre.trimmed(), record.unidad.trimmed(), record.costo, record.materia_seca, id});
    if (changed == 0) return Refusal{Field::None, QStringLiteral("Se ha producido un error")};
    return id;
}

// The refusal becomes a message inside the callback, so CatalogWrite::save only sees an id or
// none; `focus` is captured by reference to report the box to return to. A database failure leaves
// focus at None. When nothing is saved, the given id, or 0, comes back.
IngredientCatalog::SaveResult IngredientCatalog::save(std::optional<qint64> id, const IngredientRecord& record,
                                                      Messages& messages,
                                                      const std::optional<std::vector<NutrientValue>>& values,
                                                      CodeScope scope)
{
    Field focus = Field::None;
    const auto saved = CatalogWrite::save(messages, [&]() -> std::optional<qint64> {
        const auto outcome = id ? change(*id, record) : create(record, values, scope);
        if (const auto* refusal = std::get_if<Refusal>(&outcome)) {
            if (refusal->field == Field::None)
                messages.plain(refusal->message);
            else
                messages.error(refusal->message);
            focus = refusal->field;
            return std::nullopt;
        }
        return std::get<qint64>(outcome);
    });
    if (!saved) return {false, id.value_or(0), focus};
    return {true, *saved, Field::None};
}

// The extra question is asked only when the ingredient has nutrient values, and a no makes the
// callback return false. Values are deleted before the row, both in one transaction.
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
