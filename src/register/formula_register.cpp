/*
 * Builds and runs the register's formula search and carries out its delete and customer-setting
 * requests against a Database. buildQuery checks the typed dates and value bounds. It appends each
 * condition and its value together into a parameterised SELECT, so the ? marks and the params stay
 * in the same order. run executes that Query and turns each result row into a RegisterRow with
 * display dates. remove hands the deletion to FormulaRepository, storeCustomer writes the chosen
 * customer to parametros, and customers lists the customer box's entries.
 */
#include "register/formula_register.h"

#include "formula/formula_repository.h"

#include "common/date_format.h"
#include "common/fixed_width_code.h"
#include "common/name_search.h"
#include "common/number_format.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"

// The query is built in a local and copied into q only at the end, so every Failure leaves q as
// the caller passed it.
std::optional<FormulaRegister::Failure> FormulaRegister::buildQuery(const RegisterCriteria& c, qint64 idBase, Query& q,
                                                                    const QLocale& locale)
{
    const struct {
        const QString& text;
        const char* field;
    } dates[] = {{c.creacionDesde, "txtCreacionDesde"},
                 {c.creacionHasta, "txtCreacionHasta"},
                 {c.modificacionDesde, "txtModificacionDesde"},
                 {c.modificacionHasta, "txtModificacionHasta"}};
    // All four dates are checked before any SQL is written; a blank date is no filter, and the
    // first one that does not parse names its box.
    for (const auto& d : dates)
        if (!d.text.trimmed().isEmpty() && !DateFormat::parseTyped(d.text, locale))
            return Failure{QStringLiteral("La fecha no es Válida"), QString::fromLatin1(d.field)};

    Query out;
    out.sql = QStringLiteral("SELECT f.id_formula,f.codigo,f.producto,f.cantidad,f.version,f.fecha_creacion,"
                             "f.fecha_modificacion, c.nombre FROM formulas f LEFT JOIN clientes c ON "
                             "f.idcliente=c.idcliente");
    // Each join is added only for a chosen nutrient or ingredient, so the aliases fn and fi exist
    // exactly when the conditions below use them.
    if (c.idPropiedad) out.sql += QStringLiteral(" INNER JOIN formula_propiedad fn ON f.id_formula=fn.id_formula");
    if (c.idProducto) out.sql += QStringLiteral(" INNER JOIN formula_producto fi ON f.id_formula=fi.id_formula");
    out.sql += QStringLiteral(" WHERE f.idBase = ?");
    // idBase is always the first parameter, matching the first ? in the WHERE clause.
    out.params << idBase;
    auto add = [&out](const QString& condition, const QVariant& value) {
        out.sql += condition;
        out.params << value;
    };
    // Code bounds are inclusive text comparisons on the fixedWidthCode form of the typed code.
    if (!c.codigoDesde.trimmed().isEmpty()) add(QStringLiteral(" AND f.codigo>=?"), fixedWidthCode(c.codigoDesde));
    if (!c.codigoHasta.trimmed().isEmpty()) add(QStringLiteral(" AND f.codigo<=?"), fixedWidthCode(c.codigoHasta));
    if (!c.producto.trimmed().isEmpty())
        add(QStringLiteral(" AND ") + NameSearch::contains(QStringLiteral("f.producto")),
            NameSearch::parameter(c.producto));
    // This dereferences parseTyped's result; every call below is for a non-blank date that the
    // check at the top already parsed.
    auto date = [&locale](const QString& text) { return DateFormat::toStored(*DateFormat::parseTyped(text, locale)); };
    if (!c.creacionDesde.trimmed().isEmpty()) add(QStringLiteral(" and f.fecha_creacion>=?"), date(c.creacionDesde));
    // An upper bound also lists formulas with no date, while a lower bound drops them. For
    // example, only "hasta" typed lists undated formulas; adding "desde" leaves them out.
    if (!c.creacionHasta.trimmed().isEmpty())
        add(QStringLiteral(" and (f.fecha_creacion<=? or (f.fecha_creacion IS NULL))"), date(c.creacionHasta));
    if (!c.modificacionDesde.trimmed().isEmpty())
        add(QStringLiteral(" and f.fecha_modificacion>=?"), date(c.modificacionDesde));
    if (!c.modificacionHasta.trimmed().isEmpty())
        add(QStringLiteral(" and (f.fecha_modificacion<=? or (f.fecha_modificacion IS NULL))"),
            date(c.modificacionHasta));
    // The value bounds count only with a nutrient chosen; a bound that is not a number stops the
    // search with its box's name.
    if (c.idPropiedad) {
        add(QStringLiteral(" and fn.id_propiedad=?"), c.idPropiedad);
        const struct {
            const QString& text;
            const char* op;
            const char* field;
        } bounds[] = {{c.valorDesde, ">=", "txtValorDesde"}, {c.valorHasta, "<=", "txtValorHasta"}};
        for (const auto& b : bounds) {
            if (b.text.trimmed().isEmpty()) continue;
            const auto v = NumberFormat::parse(b.text);
            if (!v)
                return Failure{QStringLiteral("Debe ingresar un valor numérico Válido"), QString::fromLatin1(b.field)};
            // The operator comes from the fixed table above. For example, the lower bound appends
            // " and fn.valor>=?" with its parsed number.
            add(QStringLiteral(" and fn.valor%1?").arg(QLatin1String(b.op)), *v);
        }
    }
    if (c.idProducto) add(QStringLiteral(" and fi.id_producto=?"), c.idProducto);
    // 0 means the search covers all customers.
    if (c.idCliente) add(QStringLiteral(" AND f.idCliente = ?"), c.idCliente);
    // Newest change first; among equal dates, the latest saved first.
    out.sql += QStringLiteral(" ORDER BY f.fecha_modificacion DESC, f.id_formula DESC");
    q = out;
    return std::nullopt;
}

// Columns are read by position, so their order must match the SELECT built in buildQuery.
std::vector<RegisterRow> FormulaRegister::run(Database& db, const Query& query)
{
    std::vector<RegisterRow> rows;
    Statement st(db, query.sql, query.params);
    const QString shown = QStringLiteral("dd/mm/yyyy");
    while (st.next()) {
        RegisterRow r;
        r.id_formula = st.value(0).toLongLong();
        // Only the code is trimmed; the product and the version keep their text as stored.
        r.codigo = st.value(1).toString().trimmed();
        r.producto = st.value(2).toString();
        r.cantidad = st.value(3).toDouble();
        r.version = st.value(4).toString();
        r.fecha_Creacion = DateFormat::format(DateFormat::fromStored(st.value(5).toString()), shown);
        r.fecha_Modificacion = DateFormat::format(DateFormat::fromStored(st.value(6).toString()), shown);
        r.cliente = st.value(7).toString();
        rows.push_back(r);
    }
    return rows;
}

void FormulaRegister::remove(Database& db, qint64 idFormula)
{
    FormulaRepository::remove(db, idFormula);
}

void FormulaRegister::storeCustomer(Database& db, qint64 idCliente)
{
    // A setting already stored is not written again, so that a database opened read-only only
    // complains when the user really changes it.
    const QVariant stored = db.scalar(QStringLiteral("select idcliente from parametros"));
    // Example: stored 5 and chosen 5 returns at once; stored 5 and chosen 0, or a null or missing
    // stored value, goes on to the update.
    if (stored.isValid() && !stored.isNull() && stored.toLongLong() == idCliente) return;
    // The update has no WHERE, so it sets every row of parametros.
    db.exec(QStringLiteral("update parametros set idcliente=?"), {idCliente});
}

std::vector<std::pair<qint64, QString>> FormulaRegister::customers(Database& db)
{
    std::vector<std::pair<qint64, QString>> out;
    // The sort order of the names is whatever NameSearch::orderBy writes.
    for (const auto& r : db.rows(QStringLiteral("SELECT idCliente, nombre FROM clientes ORDER BY ") +
                                 NameSearch::orderBy(QStringLiteral("nombre"))))
        out.emplace_back(r[0].toLongLong(), r[1].toString());
    return out;
}
