/*
 * Reads and writes formulas: the header with its customer, the nutrient and ingredient lines, the
 * catalogue values the arithmetic needs and a save mark per formula (a counter, login, host and
 * moment). A save runs in one transaction after db.lockKeys. The header writer yields the id, a
 * reopened formula is checked against the mark number it was loaded with, then the child rows are
 * merged to match the lines and the mark goes up. Limits, prices and contents are read through
 * storedNumber so non-numeric cells surface as NaN, and codes are compared in fixedWidthCode form.
 */
#include "formula/formula_repository.h"

#include "common/date_format.h"
#include "common/fixed_width_code.h"
#include "common/name_search.h"
#include "data/database.h"
#include "data/db_error.h"
#include "data/statement.h"
#include "data/transaction.h"

#include <QSet>
#include <QHash>
#include <QSysInfo>
#include <algorithm>
#include <limits>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

std::optional<double> optDouble(const QVariant& v)
{
    // A null cell or one that does not convert reads as empty. Text such as "abc" therefore
    // becomes nullopt here, where storedNumber gives NaN.
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// A limit, price or content as stored: a value that is not a number (text typed into the file by
// another tool) reads as NaN, which the formulation refuses naming its line, instead of as 0 or as
// no limit at all.
std::optional<double> storedNumber(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Only cells typed as a real or an integer count as numbers. Text that would convert, such as
    // "12", still reads as NaN.
    const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
    return number && ok ? d : std::numeric_limits<double>::quiet_NaN();
}

QVariant stored(const std::optional<double>& v)
{
    // An empty value writes NULL.
    return v ? QVariant(*v) : QVariant();
}

// Makes the rows of `table` under a formula exactly `rows` (key value, then `columns` in order).
// Table and column names are fixed by the caller.
void mergeRows(Database& db, const QString& table, const QString& key, const QStringList& columns, qint64 idFormula,
               const std::vector<std::pair<qint64, QVariantList>>& rows)
{
    // The keys already stored are read first. Each wanted row is updated when its key is present
    // and inserted otherwise, and the stored keys it does not name are deleted. For example,
    // stored {1, 2} and rows {2, 3} update 2, insert 3 and delete 1.
    QSet<qint64> present;
    for (const auto& row : db.rows(QStringLiteral("select %1 from %2 where id_formula=?").arg(key, table), {idFormula}))
        present.insert(row[0].toLongLong());
    QStringList sets, marks;
    for (const QString& c : columns) {
        sets << c + QStringLiteral("=?");
        marks << QStringLiteral("?");
    }
    const QString update =
        QStringLiteral("update %1 set %2 where id_formula=? and %3=?").arg(table, sets.join(u','), key);
    // Both statements end with id_formula and then the key, so one parameter list (values,
    // idFormula, id) fits either.
    const QString insert = QStringLiteral("insert into %1 (%2, id_formula, %3) values (%4, ?, ?)")
                               .arg(table, columns.join(u','), key, marks.join(u','));
    QSet<qint64> kept;
    for (const auto& [id, values] : rows) {
        kept.insert(id);
        db.exec(present.contains(id) ? update : insert, QVariantList(values) << idFormula << id);
    }
    for (qint64 gone : present)
        if (!kept.contains(gone))
            db.exec(QStringLiteral("delete from %1 where id_formula=? and %2=?").arg(table, key), {idFormula, gone});
}

// The login name a save is marked with.
QString loginName()
{
#ifdef Q_OS_UNIX
    // The passwd name of the effective user is used first on Unix. After that come the environment
    // variables in this order, and an empty string when none is set.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
#endif
    for (const char* variable : {"USERNAME", "USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty()) return name;
    }
    return QString();
}

const QString kMarks = QStringLiteral("formula_grabaciones");

// The save mark of an id goes one up, with who saves and when.
void writeMark(Database& db, qint64 idFormula)
{
    // The next number is one past the stored one, or one past a fresh SaveMark's number when none
    // is stored.
    const qint64 numero = FormulaRepository::saveMark(db, idFormula).numero + 1;
    const QVariantList values{loginName(), QSysInfo::machineHostName(),
                              DateFormat::toStoredMoment(QDateTime::currentDateTime()), numero, idFormula};
    // The update runs first, and an affected count of 0 means no mark row existed, so one is
    // inserted. Both statements list their columns in the order of `values`.
    if (db.exec(QStringLiteral("update formula_grabaciones set usuario=?,equipo=?,momento=?,numero=? "
                               "where id_formula=?"),
                values) == 0)
        db.exec(QStringLiteral("insert into formula_grabaciones (usuario,equipo,momento,numero,id_formula) "
                               "values (?,?,?,?,?)"),
                values);
}

} // namespace

namespace {

// The one reading of a header row: the header, the batch and the bases.
std::optional<Formula> readHeader(Database& db, qint64 idFormula)
{
    // The LEFT JOIN keeps the formula row when its customer is gone; the customer's name then
    // comes back null, which is what the idCliente check below looks at.
    Statement h(db,
                QStringLiteral("SELECT f.codigo, f.version, f.producto, f.fecha_creacion, f.fecha_modificacion, "
                               "f.idCliente, c.nombre, f.idBase, f.cantidad, f.tipoBase, f.tipoBaseNutrientes "
                               "FROM formulas f LEFT JOIN clientes c ON c.idCliente = f.idCliente "
                               "WHERE f.id_formula=?"),
                {idFormula});
    // A missing formula gives nullopt, and callers stop there.
    if (!h.next()) return std::nullopt;
    Formula f;
    FormulaHeaderData& header = f.header;
    header.id = idFormula;
    // Codes are stored padded with fixedWidthCode; the trim gives back the typed code.
    header.codigo = h.value(0).toString().trimmed();
    header.version = h.value(1).toLongLong();
    header.producto = h.value(2).toString();
    header.creada = DateFormat::fromStored(h.value(3).toString());
    header.modificada = DateFormat::fromStored(h.value(4).toString());
    // A customer that no longer exists is no customer.
    header.idCliente = h.value(6).isNull() ? 0 : h.value(5).toLongLong();
    header.cliente = h.value(6).toString();
    header.idBase = h.value(7).toLongLong();
    // A null batch reads as 0.
    f.cantidad = h.value(8).toDouble();
    f.ingredientBasis = basisFromStored(h.value(9).toInt());
    f.nutrientBasis = basisFromStored(h.value(10).toInt());
    return f;
}

} // namespace

std::optional<FormulaHeaderData> FormulaRepository::loadHeader(Database& db, qint64 idFormula)
{
    auto f = readHeader(db, idFormula);
    if (!f) return std::nullopt;
    return f->header;
}

FormulaRepository::SaveMark FormulaRepository::saveMark(Database& db, qint64 idFormula)
{
    SaveMark mark;
    // A database opened only for reading may predate the table: nothing there has been marked.
    if (!db.hasTable(kMarks)) return mark;
    // The caller's default mark stands when the formula was never marked.
    Statement st(db, QStringLiteral("select numero, usuario, equipo, momento from formula_grabaciones "
                                    "where id_formula=?"),
                 {idFormula});
    if (!st.next()) return mark;
    mark.numero = st.value(0).toLongLong();
    mark.usuario = st.value(1).toString();
    mark.equipo = st.value(2).toString();
    mark.momento = DateFormat::fromStoredMoment(st.value(3).toString());
    return mark;
}

FormulaRepository::Loaded FormulaRepository::load(Database& db, qint64 idFormula)
{
    Loaded out;
    // The mark is read even when the header is gone, so a missing formula returns only the number.
    out.numero = saveMark(db, idFormula).numero;
    auto read = readHeader(db, idFormula);
    if (!read) return out;
    Formula f = std::move(*read);

    // The inner join drops lines whose property no longer exists. The lines are ordered by name,
    // and valorAnterior keeps the stored level for comparing with a level recomputed from today's
    // catalogue.
    Statement p(
        db,
        QStringLiteral("SELECT fp.id_propiedad,p.nombre,fp.minimo,fp.maximo,fp.valor FROM formula_propiedad fp, "
                       "propiedades p WHERE fp.id_propiedad=p.id_propiedad AND fp.id_formula=? ORDER BY ") +
            NameSearch::orderBy(QStringLiteral("p.nombre")),
        {idFormula});
    while (p.next()) {
        NutrientLine n;
        n.id = p.value(0).toLongLong();
        n.nombre = p.value(1).toString();
        n.minimo = storedNumber(p.value(2));
        n.maximo = storedNumber(p.value(3));
        n.valor = optDouble(p.value(4));
        n.valorAnterior = n.valor;
        f.nutrients.push_back(n);
    }

    // The inner join drops lines whose product no longer exists, and lines come in decreasing
    // stored as-fed share.
    Statement q(db,
                QStringLiteral("SELECT fp.id_producto,p.nombre,fp.costo,p.costo,fp.materia_seca,p.materia_seca,"
                               "fp.minimo,fp.maximo,fp.porcentaje_humeda,fp.porcentaje_seca,fp.cantidad_humeda,"
                               "fp.cantidad_seca FROM formula_producto fp, productos p WHERE "
                               "fp.id_producto=p.id_producto AND fp.id_formula=? ORDER BY fp.porcentaje_humeda DESC"),
                {idFormula});
    while (q.next()) {
        const auto ms = optDouble(q.value(4));
        IngredientLine l;
        // `!(*ms > 0)` is also true for NaN, so null, zero, negative and NaN dry matter all mark
        // the line. The line is still loaded and only reported through withoutDryMatter.
        if (!ms || !(*ms > 0)) {
            l.sinMateriaSeca = true;
            out.withoutDryMatter << q.value(1).toString().trimmed();
        }
        l.id = q.value(0).toLongLong();
        l.nombre = q.value(1).toString();
        // Stored limits and prices go through storedNumber, while the catalogue's current values
        // and the amounts go through optDouble.
        l.costo_humeda = storedNumber(q.value(2));
        l.costoHumedaActual = optDouble(q.value(3));
        l.materia_seca = ms;
        l.materiaSecaActual = optDouble(q.value(5));
        l.minimo = storedNumber(q.value(6));
        l.maximo = storedNumber(q.value(7));
        l.porcentaje_humeda = optDouble(q.value(8));
        l.porcentaje_seca = optDouble(q.value(9));
        l.cantidad_humeda = optDouble(q.value(10));
        l.cantidad_seca = optDouble(q.value(11));
        f.ingredients.push_back(l);
    }
    out.formula = std::move(f);
    return out;
}

FormulaRepository::StoredResults FormulaRepository::storedResults(Database& db, qint64 idFormula)
{
    StoredResults out;
    // LEFT JOINs keep the stored rows whose product or property was deleted; their name is then
    // nullopt.
    auto name = [](const QVariant& v) { return v.isNull() ? std::nullopt : std::optional<QString>(v.toString()); };
    Statement q(db,
                QStringLiteral("SELECT fp.id_producto,p.nombre,fp.cantidad_seca,fp.cantidad_humeda,fp.porcentaje_seca,"
                               "fp.porcentaje_humeda,fp.materia_seca,fp.costo FROM formula_producto fp LEFT JOIN "
                               "productos p ON fp.id_producto=p.id_producto WHERE fp.id_formula=? "
                               "ORDER BY fp.id_producto"),
                {idFormula});
    while (q.next()) {
        StoredIngredient l;
        l.id_producto = q.value(0).toLongLong();
        l.nombre = name(q.value(1));
        l.cantidad_seca = optDouble(q.value(2));
        l.cantidad_humeda = optDouble(q.value(3));
        l.porcentaje_seca = optDouble(q.value(4));
        l.porcentaje_humeda = optDouble(q.value(5));
        l.materia_seca = optDouble(q.value(6));
        l.costo = optDouble(q.value(7));
        out.ingredients.push_back(std::move(l));
    }
    Statement p(db,
                QStringLiteral("SELECT fp.id_propiedad,p.nombre,fp.valor FROM formula_propiedad fp LEFT JOIN "
                               "propiedades p ON fp.id_propiedad=p.id_propiedad WHERE fp.id_formula=? "
                               "ORDER BY fp.id_propiedad"),
                {idFormula});
    while (p.next()) {
        StoredNutrient n;
        n.id_propiedad = p.value(0).toLongLong();
        n.nombre = name(p.value(1));
        n.valor = optDouble(p.value(2));
        out.nutrients.push_back(std::move(n));
    }
    return out;
}

qint64 FormulaRepository::save(Database& db, const Formula& formula, const HeaderWriter& writeHeader)
{
    // No loaded mark is passed, so only CodeTaken and Removed can come back, and both become a
    // constraint error carrying the message.
    const auto outcome = save(db, formula, writeHeader, std::nullopt);
    if (const auto* id = std::get_if<qint64>(&outcome)) return *id;
    const bool removed = std::get<SaveConflict>(outcome).kind == SaveConflict::Kind::Removed;
    const QString reason = removed ? QStringLiteral("La fórmula fue eliminada por otro usuario.")
                                   : QStringLiteral("El Código de la Fórmula Ya fue Ingresado");
    throw DbError(DbError::Constraint, reason, reason);
}

std::variant<qint64, FormulaRepository::SaveConflict> FormulaRepository::save(Database& db, const Formula& formula,
                                                                              const HeaderWriter& writeHeader,
                                                                              std::optional<qint64> loaded,
                                                                              HeaderWrite how)
{
    // Every early return below leaves before tx.commit().
    Transaction tx(db);
    // Formula saves one at a time: the conflict check below and the writer's new id, code and version
    // all see every save committed before this one.
    db.lockKeys();
    const qint64 id = writeHeader(db, how);
    // writeHeader returns 0 when a new formula's code is already taken.
    if (id < 1) return SaveConflict{SaveConflict::Kind::CodeTaken, {}};
    const qint64 opened = formula.header.id;
    // The checks only run when the writer returned the formula that was opened, that is, an
    // update. The row must still exist, and the stored mark must still equal the loaded one. For
    // example, loaded 4 and stored 5 give SavedMeanwhile, with the mark telling who saved. New
    // formulas and versions get a fresh id and skip this.
    if (opened > 0 && id == opened) {
        if (!db.scalar(QStringLiteral("select 1 from formulas where id_formula=?"), {id}).isValid())
            return SaveConflict{SaveConflict::Kind::Removed, {}};
        const SaveMark mark = saveMark(db, id);
        if (loaded && mark.numero != *loaded) return SaveConflict{SaveConflict::Kind::SavedMeanwhile, mark};
    }
    std::vector<std::pair<qint64, QVariantList>> nutrients;
    // Each value list follows the column list passed to mergeRows, position by position.
    for (const NutrientLine& n : formula.nutrients)
        nutrients.push_back({n.id, {stored(n.minimo), stored(n.maximo), stored(n.valor)}});
    mergeRows(db, QStringLiteral("formula_propiedad"), QStringLiteral("id_propiedad"),
              {QStringLiteral("minimo"), QStringLiteral("maximo"), QStringLiteral("valor")}, id, nutrients);
    std::vector<std::pair<qint64, QVariantList>> ingredients;
    for (const IngredientLine& l : formula.ingredients)
        ingredients.push_back(
            {l.id,
             {stored(l.minimo), stored(l.maximo), stored(l.porcentaje_seca), stored(l.porcentaje_humeda),
              stored(l.cantidad_seca), stored(l.cantidad_humeda), stored(l.materia_seca), stored(l.costo_humeda)}});
    mergeRows(db, QStringLiteral("formula_producto"), QStringLiteral("id_producto"),
              {QStringLiteral("minimo"), QStringLiteral("maximo"), QStringLiteral("porcentaje_seca"),
               QStringLiteral("porcentaje_humeda"), QStringLiteral("cantidad_seca"), QStringLiteral("cantidad_humeda"),
               QStringLiteral("materia_seca"), QStringLiteral("costo")},
              id, ingredients);
    // The mark rises in the same transaction as the rows, so a save that fails leaves the number
    // as it was.
    writeMark(db, id);
    tx.commit();
    return id;
}

void FormulaRepository::remove(Database& db, qint64 idFormula)
{
    Transaction tx(db);
    // After a save of the same formula in flight, never between its check and its rows.
    db.lockKeys();
    // The child rows are deleted before the formula row they hang on.
    db.exec(QStringLiteral("delete from formula_grabaciones where id_formula=?"), {idFormula});
    db.exec(QStringLiteral("delete from formula_propiedad where id_formula=?"), {idFormula});
    db.exec(QStringLiteral("delete from formula_producto where id_formula=?"), {idFormula});
    db.exec(QStringLiteral("delete from formulas where id_formula=?"), {idFormula});
    tx.commit();
}

CatalogueValues FormulaRepository::catalogue(Database& db, const Formula& formula)
{
    CatalogueValues out;
    // With no ingredients no statement runs, and the units stay empty too.
    if (formula.ingredients.empty()) return out;
    std::vector<qint64> ids;
    for (const IngredientLine& l : formula.ingredients) ids.push_back(l.id);
    // Sorted, unique ids give the order find's binary search needs, and one entry per product.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QSet<qint64> wanted;
    for (const NutrientLine& n : formula.nutrients) wanted.insert(n.id);

    // The ingredients' dry matter and price beside their contents of the formula's nutrients, each
    // looked up by key rather than every content of an ingredient read and dropped; many ingredients
    // per statement, since on a server each statement is a round trip.
    std::vector<qint64> nutrients;
    for (const NutrientLine& n : formula.nutrients) nutrients.push_back(n.id);
    std::sort(nutrients.begin(), nutrients.end());
    nutrients.erase(std::unique(nutrients.begin(), nutrients.end()), nutrients.end());
    // SQLite takes at most 999 parameters: beyond that every content is read and the wanted ones kept.
    constexpr std::size_t kMaxParameters = 990;
    // For example, with 10 nutrients each statement takes min(500, 980) = 500 products and 10
    // nutrient parameters; with 600 nutrients it takes 390. With none, or 989 or more, contents
    // are not filtered in SQL, and `wanted` filters them below; with no nutrients it is empty and
    // keeps nothing.
    const bool byKey = !nutrients.empty() && nutrients.size() < kMaxParameters - 1;
    const std::size_t perStatement = std::min<std::size_t>(500, kMaxParameters - (byKey ? nutrients.size() : 0));
    auto marks = [](std::size_t n) {
        QStringList m;
        for (std::size_t i = 0; i < n; ++i) m << QStringLiteral("?");
        return m.join(u',');
    };
    for (std::size_t from = 0; from < ids.size(); from += perStatement) {
        const std::size_t count = std::min(perStatement, ids.size() - from);
        QString sql = QStringLiteral("select p.id_producto, p.materia_seca, p.costo, pp.id_propiedad, pp.valor "
                                     "from productos p left join producto_propiedad pp on pp.id_producto = p.id_producto");
        QVariantList params;
        if (byKey) {
            // The nutrient filter sits in the join's ON clause, so a product with none of these
            // contents still returns one row with null content columns and so still gets its dry
            // matter and price.
            sql += QStringLiteral(" and pp.id_propiedad in (%1)").arg(marks(nutrients.size()));
            for (qint64 n : nutrients) params << n;
        }
        sql += QStringLiteral(" where p.id_producto in (%1) order by p.id_producto, pp.id_propiedad").arg(marks(count));
        // The nutrient parameters are bound first because their placeholders come before the
        // product placeholders in the SQL.
        for (std::size_t i = 0; i < count; ++i) params << ids[from + i];
        Statement st(db, sql, params);
        // Rows arrive ordered by product id, as the chunk's ids are, so a single cursor walks both
        // in step.
        bool row = st.next();
        // Every id of the chunk gets its entry, in order; one without a catalogue row stays empty.
        for (std::size_t i = 0; i < count; ++i) {
            const qint64 id = ids[from + i];
            CatalogueValues::Ingredient ing;
            // Every row repeats the product's dry matter and price, so the last one read stands.
            for (; row && st.value(0).toLongLong() == id; row = st.next()) {
                ing.materia_seca = storedNumber(st.value(1));
                ing.costo = storedNumber(st.value(2));
                // A null property or content is the row of a product without matching contents.
                if (st.isNull(3) || st.isNull(4)) continue;
                const qint64 nutrient = st.value(3).toLongLong();
                // The cell is not null here, so storedNumber yields a number or NaN.
                if (byKey || wanted.contains(nutrient)) ing.valores.push_back({nutrient, *storedNumber(st.value(4))});
            }
            out.ingredients.push_back({id, std::move(ing)});
        }
    }
    // The units bound the contents and limits the formulation accepts.
    QHash<qint64, QString> units;
    // A nutrient missing from propiedades gets an empty unit, and unidades follows the formula's
    // own nutrient order.
    for (std::size_t from = 0; from < nutrients.size(); from += kMaxParameters) {
        const std::size_t count = std::min(kMaxParameters, nutrients.size() - from);
        QVariantList params;
        for (std::size_t i = 0; i < count; ++i) params << nutrients[from + i];
        Statement st(db, QStringLiteral("select id_propiedad, unidad from propiedades where id_propiedad in (%1)")
                             .arg(marks(count)),
                     params);
        while (st.next()) units.insert(st.value(0).toLongLong(), st.value(1).toString());
    }
    for (const NutrientLine& n : formula.nutrients) out.unidades.push_back({n.id, units.value(n.id)});
    return out;
}

std::optional<FormulaRepository::CatalogueEntry> FormulaRepository::catalogueEntry(Database& db, qint64 idProducto)
{
    Statement st(db, QStringLiteral("select nombre, materia_seca, costo from productos where id_producto=?"),
                 {idProducto});
    if (!st.next()) return std::nullopt;
    // An unknown product gives nullopt; null dry matter or price gives empty fields.
    return CatalogueEntry{st.value(0).toString(), optDouble(st.value(1)), optDouble(st.value(2))};
}

std::vector<NutrientLine> FormulaRepository::containedNutrients(Database& db, const Formula& formula)
{
    std::vector<NutrientLine> out;
    QSet<qint64> seen;
    // One statement is prepared and rebound per ingredient. Only nonzero contents count, and each
    // nutrient is kept once, the first time it is met, so the order is by ingredient and then by
    // property id.
    Statement st(db, QStringLiteral("select pp.id_propiedad, p.nombre from producto_propiedad pp "
                                    "join propiedades p on p.id_propiedad = pp.id_propiedad "
                                    "where pp.id_producto = ? and pp.valor <> 0 order by pp.id_propiedad"));
    for (const IngredientLine& l : formula.ingredients) {
        st.reset();
        st.bind(1, l.id);
        while (st.next()) {
            const qint64 id = st.value(0).toLongLong();
            if (seen.contains(id)) continue;
            seen.insert(id);
            NutrientLine n;
            n.id = id;
            n.nombre = st.value(1).toString();
            // A new line starts with a minimum of 0 and a level of 0.
            n.minimo = 0.0;
            n.valor = 0.0;
            out.push_back(std::move(n));
        }
    }
    return out;
}

std::optional<QString> FormulaRepository::customerName(Database& db, qint64 idCliente)
{
    const QVariant name = db.scalar(QStringLiteral("select nombre from clientes where idcliente=?"), {idCliente});
    // An invalid result means no customer has that id.
    if (!name.isValid()) return std::nullopt;
    return name.toString();
}

std::optional<qint64> FormulaRepository::find(Database& db, qint64 idBase, const QString& codigo,
                                              std::optional<qint64> version)
{
    // The code is padded as stored. Without a version the highest one wins, and equal versions go
    // to the highest id.
    QString sql = QStringLiteral("select id_formula from formulas where idBase = ? and codigo = ?");
    QVariantList params{idBase, fixedWidthCode(codigo)};
    if (version) {
        sql += QStringLiteral(" and version = ?");
        params << *version;
    }
    sql += QStringLiteral(" order by version desc, id_formula desc limit 1");
    const QVariant id = db.scalar(sql, params);
    if (!id.isValid()) return std::nullopt;
    return id.toLongLong();
}

std::vector<FormulaRepository::Version> FormulaRepository::latestVersions(Database& db, qint64 idBase)
{
    std::vector<Version> out;
    // The correlated subquery keeps, per code, the rows at its highest version; duplicates at that
    // version all come back, ordered by id.
    for (const QVariantList& r :
         db.rows(QStringLiteral("select f.id_formula, f.codigo, f.version from formulas f where f.idBase = ? and "
                                "f.version = (select max(g.version) from formulas g where g.idBase = f.idBase and "
                                "g.codigo = f.codigo) order by f.codigo, f.id_formula"),
                 {idBase}))
        out.push_back({r[0].toLongLong(), r[1].toString().trimmed(), r[2].toLongLong()});
    return out;
}

std::optional<double> FormulaRepository::storedBatchCost(Database& db, qint64 idFormula)
{
    // This sums, for example, 100 × 2 + 50 × 4 = 400.
    const QVariant stored = db.scalar(
        QStringLiteral("select sum(cantidad_humeda * costo) from formula_producto where id_formula = ?"), {idFormula});
    // A formula never solved stores no amounts: it has no cost to compare with.
    if (!stored.isValid() || stored.isNull() || stored.toDouble() == 0.0) return std::nullopt;
    return stored.toDouble();
}

std::optional<qint64> FormulaRepository::nextVersion(Database& db, const QString& codigo, qint64 idBase)
{
    // No formula with the code gives a null max, so the next version is 1; versions 1 and 2 give
    // 3.
    Statement v(db, QStringLiteral("select max(version) from formulas where codigo=? and idbase=?"),
                {fixedWidthCode(codigo), idBase});
    if (!v.next()) return std::nullopt;
    return v.isNull(0) ? 1 : v.value(0).toLongLong() + 1;
}

QString FormulaRepository::lastCode(Database& db, qint64 idBase)
{
    // The maximum compares the padded codes as text.
    const QVariant ultimo = db.scalar(QStringLiteral("select max(codigo) from formulas where idbase=?"), {idBase});
    return ultimo.isValid() ? ultimo.toString().trimmed() : QString();
}

bool FormulaRepository::codeExists(Database& db, const QString& codigo, qint64 idBase)
{
    return db.scalar(QStringLiteral("select codigo from formulas where codigo=? and idbase=?"),
                     {fixedWidthCode(codigo), idBase})
        .isValid();
}

qint64 FormulaRepository::writeHeader(Database& db, const HeaderRow& row, const QDate& today)
{
    // Both new rows and updates take today's date as their modification date.
    const QString date = DateFormat::toStored(today);
    const FormulaHeaderData& h = row.header;
    const int tipoBase = storedBasis(row.ingredientBasis);
    const int tipoBaseNut = storedBasis(row.nutrientBasis);
    // New formulas and new versions insert a row. The lock is taken here as well, so that the code
    // check and the version lookup run under it.
    if (row.kind != HeaderRow::Kind::Update) {
        // The code and the version shown were read before: taken again here, under the lock.
        db.lockKeys();
        qint64 version = h.version;
        // Returning 0 reports the taken code, and save turns it into CodeTaken.
        if (row.kind == HeaderRow::Kind::NewFormula && codeExists(db, h.codigo, h.idBase)) return 0;
        if (row.kind == HeaderRow::Kind::NewVersion) {
            // The version shown on screen is replaced by the one computed under the lock.
            const auto next = nextVersion(db, h.codigo, h.idBase);
            if (!next) throw DbError(DbError::Error, QStringLiteral("No se pudo recuperar la versión"));
            version = *next;
        }
        const qint64 id = db.newKey(QStringLiteral("formulas"), QStringLiteral("id_formula"));
        // A new row starts with both its creation and modification dates set to today.
        db.exec(QStringLiteral("insert into formulas (id_formula,codigo,producto,cantidad,version,fecha_creacion,"
                               "fecha_modificacion,tipoBase,tipoBaseNutrientes,idBase, idCliente) values "
                               "(?,?,?,?,?,?,?,?,?,?,?)"),
                {id, fixedWidthCode(h.codigo), h.producto.trimmed(), row.cantidad, version, date, date, tipoBase,
                 tipoBaseNut, h.idBase, h.idCliente});
        return id;
    }
    // An update keeps the code, version, base and creation date, and returns the header's own id,
    // which save compares with the opened one.
    db.exec(QStringLiteral("UPDATE formulas SET idcliente=?,producto=?,cantidad=?,fecha_modificacion=?,tipoBase=?,"
                           "tipoBaseNutrientes=? WHERE id_formula=?"),
            {h.idCliente, h.producto.trimmed(), row.cantidad, date, tipoBase, tipoBaseNut, h.id});
    return h.id;
}
