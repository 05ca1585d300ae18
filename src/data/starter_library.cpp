/*
 * Loads four CSV tables shipped as Qt resources and writes them into an empty database: nutrients,
 * ingredients with a full ingredient-by-nutrient value matrix, and sample formulas with their
 * ingredient and nutrient limits. Table parses one file with parseCsv and finds columns by header
 * name; a missing, malformed or out-of-range value becomes a DbError through inconsistent. fill
 * reads the files before it opens the transaction. It inserts nutrients and ingredients first,
 * because the values and the formula lines find them again through hashes built along the way. Any
 * throw leaves the transaction uncommitted, so its guard rolls back everything written.
 */
#include "data/starter_library.h"

#include "common/fixed_width_code.h"
#include "data/database.h"
#include "data/db_error.h"
#include "data/statement.h"
#include "data/transaction.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QVariant>
#include <optional>

// At global scope: the resource initialiser of a static library is declared there.
static void initSampleLibraryResources()
{
    // Registers the sample_library resources, so that paths under ":/sample-library/" can be
    // opened.
    Q_INIT_RESOURCE(sample_library);
}

namespace {

[[noreturn]] void inconsistent(const QString& text)
{
    // Code 0 because no engine code applies; every message starts with the library's name.
    throw DbError(0, QStringLiteral("Biblioteca de muestra: %1").arg(text));
}

// One CSV table read from the resources, its columns found by the header's names.
class Table {
public:
    explicit Table(const QString& name) : m_name(name)
    {
        // For example ":/sample-library/nutrients.csv".
        QFile file(QStringLiteral(":/sample-library/") + name);
        if (!file.open(QIODevice::ReadOnly)) inconsistent(QStringLiteral("no se puede leer %1").arg(name));
        m_rows = StarterLibrary::parseCsv(QString::fromUtf8(file.readAll()));
        // An empty file is rejected; a file with only a header is accepted and gives size() 0.
        if (m_rows.isEmpty()) inconsistent(QStringLiteral("%1 está vacío").arg(name));
        // After the header is taken, data row r is line r + 2 of the file, the number the messages
        // show.
        m_header = m_rows.takeFirst();
        for (QString& h : m_header) h = h.trimmed();
    }

    int size() const { return static_cast<int>(m_rows.size()); }

    QString text(int row, const QString& column) const
    {
        // indexOf needs the trimmed header name exactly, case included.
        const int c = static_cast<int>(m_header.indexOf(column));
        if (c < 0) inconsistent(QStringLiteral("%1 no tiene la columna %2").arg(m_name, column));
        const QStringList& r = m_rows[row];
        // A row shorter than the header reads as empty in its missing columns, which
        // optionalNumber takes as no value.
        return c < r.size() ? r[c].trimmed() : QString();
    }

    std::optional<double> optionalNumber(int row, const QString& column) const
    {
        const QString t = text(row, column);
        if (t.isEmpty()) return std::nullopt;
        bool ok = false;
        const double v = t.toDouble(&ok); // always "." as decimal point, whatever the locale
        if (!ok) inconsistent(QStringLiteral("%1, fila %2: \"%3\" no es un número").arg(m_name).arg(row + 2).arg(t));
        return v;
    }

    double number(int row, const QString& column) const
    {
        const auto v = optionalNumber(row, column);
        // Unlike optionalNumber, an empty cell is an error here.
        if (!v) inconsistent(QStringLiteral("%1, fila %2: falta %3").arg(m_name).arg(row + 2).arg(column));
        return *v;
    }

    int base(int row) const
    {
        const double b = number(row, QStringLiteral("idBase"));
        // Only formulation types 1, 2 and 3 pass; 1.5 fails because it equals none of them.
        if (b != 1 && b != 2 && b != 3)
            inconsistent(QStringLiteral("%1, fila %2: tipo de formulación %3").arg(m_name).arg(row + 2).arg(b));
        return static_cast<int>(b);
    }

    // "seca" is dry-matter basis (0), "humeda" as fed (1).
    int basis(int row, const QString& column) const
    {
        // Only exact, lower-case text passes: "Seca" or an empty cell throws.
        const QString t = text(row, column);
        if (t == QLatin1String("seca")) return 0;
        if (t == QLatin1String("humeda")) return 1;
        inconsistent(QStringLiteral("%1, fila %2: base \"%3\"").arg(m_name).arg(row + 2).arg(t));
    }

private:
    QString m_name;
    QStringList m_header;
    QList<QStringList> m_rows;
};

// What a formula's ingredient line copies from the catalogue: the key, the cost and the dry
// matter.
struct Ingredient {
    qint64 id;
    double costo;
    double materiaSeca;
};

QVariant nullable(const std::optional<double>& v)
{
    // A missing cell is stored as SQL null, not as 0.
    return v ? QVariant(*v) : QVariant();
}

bool databaseIsEmpty(Database& db)
{
    // Only these three tables decide; rows in other tables do not block the library.
    for (const char* table : {"propiedades", "productos", "formulas"})
        if (db.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toLongLong() > 0)
            return false;
    return true;
}

} // namespace

// A small state machine that reads one character at a time. For example, a,"b,""c""" gives the
// fields a and b,"c". A blank line between rows gives a row holding one empty field.
QList<QStringList> StarterLibrary::parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;     // inside a quoted field
    bool rowStarted = false; // something of the current row has been read
    // Skips the byte order mark U+FEFF when the text starts with one.
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    const qsizetype n = text.size();
    auto endRow = [&] {
        row << field;
        rows << row;
        row.clear();
        field.clear();
        rowStarted = false;
    };
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote also opens in mid-field and keeps what came before it, so x"y" reads as xy.
        if (c == u'"') {
            quoted = true;
            rowStarted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            rowStarted = true;
        } else if (c == u'\r' || c == u'\n') {
            // CR followed by LF is consumed as one break, so it ends one row, not two.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            endRow();
        } else {
            field += c;
            rowStarted = true;
        }
    }
    // A last row without a line break is still kept; an unclosed quote keeps the field as read so
    // far.
    if (rowStarted || quoted) endRow();
    return rows;
}

void StarterLibrary::fill(Database& db)
{
    initSampleLibraryResources();
    // Resources are read before the transaction, so a missing or empty file throws before anything
    // begins.
    const Table nutrients(QStringLiteral("nutrients.csv"));
    const Table ingredients(QStringLiteral("ingredients.csv"));
    const Table values(QStringLiteral("ingredient_values.csv"));
    const Table formulas(QStringLiteral("formulas.csv"));

    // The emptiness check runs inside the transaction, so it and the inserts see the same
    // database.
    Transaction tx(db);
    if (!databaseIsEmpty(db)) return; // the guard rolls back the empty transaction

    // Nutrients, by name.
    QHash<QString, qint64> nutrientIds;
    QList<qint64> nutrientOrder;
    for (int r = 0; r < nutrients.size(); ++r) {
        const QString nombre = nutrients.text(r, QStringLiteral("nombre"));
        // Names must be unique and non-empty, because values and formulas find nutrients by name.
        if (nombre.isEmpty() || nutrientIds.contains(nombre))
            inconsistent(QStringLiteral("nutriente repetido o sin nombre: \"%1\"").arg(nombre));
        const qint64 id = db.newKey(QStringLiteral("propiedades"), QStringLiteral("id_propiedad"));
        db.exec(QStringLiteral("insert into propiedades (id_propiedad, nombre, unidad) values (?, ?, ?)"),
                {id, nombre, nutrients.text(r, QStringLiteral("unidad"))});
        nutrientIds.insert(nombre, id);
        // The file's order is kept for the matrix below, since QHash iterates in no fixed order.
        nutrientOrder << id;
    }

    // Ingredients, by type and code and by type and name.
    QMap<QPair<int, QString>, Ingredient> byCode;
    QHash<QPair<int, QString>, Ingredient> byName;
    QList<qint64> ingredientOrder;
    for (int r = 0; r < ingredients.size(); ++r) {
        const int base = ingredients.base(r);
        // Codes pass through fixedWidthCode here and in every later lookup, so all tables match
        // ingredients on the same form of the code.
        const QString codigo = fixedWidthCode(ingredients.text(r, QStringLiteral("codigo")));
        const QString nombre = ingredients.text(r, QStringLiteral("nombre"));
        // The code is checked trimmed, so one made only of spaces counts as missing. A code or
        // name may repeat across formulation types but not within one.
        if (codigo.trimmed().isEmpty() || byCode.contains({base, codigo}) || byName.contains({base, nombre}))
            inconsistent(QStringLiteral("ingrediente repetido o sin código: \"%1\"").arg(nombre));
        const double materiaSeca = ingredients.number(r, QStringLiteral("materia_seca"));
        // Dry matter is a percentage, 0 to 100 inclusive.
        if (materiaSeca < 0 || materiaSeca > 100)
            inconsistent(QStringLiteral("materia seca fuera de 0 a 100: \"%1\"").arg(nombre));
        const Ingredient ing{db.newKey(QStringLiteral("productos"), QStringLiteral("id_producto")),
                             ingredients.number(r, QStringLiteral("costo")), materiaSeca};
        db.exec(
            QStringLiteral("insert into productos (id_producto, codigo, nombre, unidad, costo, materia_seca, "
                           "idBase) values (?, ?, ?, ?, ?, ?, ?)"),
            {ing.id, codigo, nombre, ingredients.text(r, QStringLiteral("unidad")), ing.costo, ing.materiaSeca, base});
        byCode.insert({base, codigo}, ing);
        byName.insert({base, nombre}, ing);
        ingredientOrder << ing.id;
    }

    // The full matrix: every ingredient with every nutrient, 0 where the table lists nothing.
    QHash<QPair<qint64, qint64>, double> listed;
    for (int r = 0; r < values.size(); ++r) {
        const QPair<int, QString> key{values.base(r), fixedWidthCode(values.text(r, QStringLiteral("codigo")))};
        const QString nutriente = values.text(r, QStringLiteral("nutriente"));
        // Values may name only ingredients and nutrients that were read above.
        if (!byCode.contains(key))
            inconsistent(QStringLiteral("valor de un ingrediente desconocido: tipo %1, código %2")
                             .arg(key.first)
                             .arg(key.second.trimmed()));
        if (!nutrientIds.contains(nutriente))
            inconsistent(QStringLiteral("valor de un nutriente desconocido: \"%1\"").arg(nutriente));
        // The contains checks above mean that operator[] finds existing entries and adds none.
        const QPair<qint64, qint64> pair{byCode[key].id, nutrientIds[nutriente]};
        // One value per ingredient and nutrient.
        if (listed.contains(pair))
            inconsistent(QStringLiteral("valor repetido: tipo %1, código %2, \"%3\"")
                             .arg(key.first)
                             .arg(key.second.trimmed(), nutriente));
        listed.insert(pair, values.number(r, QStringLiteral("valor")));
    }
    {
        // One prepared statement, reset and rebound for each pair. Example: 10 ingredients and 20
        // nutrients give 200 rows, and each pair missing from the values table is stored as 0.
        Statement insert(db, QStringLiteral("insert into producto_propiedad (id_producto, id_propiedad, valor) "
                                            "values (?, ?, ?)"));
        for (qint64 producto : ingredientOrder) {
            for (qint64 propiedad : nutrientOrder) {
                insert.reset();
                insert.bind(1, producto);
                insert.bind(2, propiedad);
                insert.bind(3, listed.value({producto, propiedad}, 0.0));
                // An insert returns no row, so the loop ends after one step; a failure throws.
                while (insert.next()) {
                }
            }
        }
    }

    // Formulas: one header per type and code, in the order they first appear.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QHash<QPair<int, QString>, qint64> formulaIds;
    for (int r = 0; r < formulas.size(); ++r) {
        const int base = formulas.base(r);
        const QString codigo = fixedWidthCode(formulas.text(r, QStringLiteral("codigo")));
        if (codigo.trimmed().isEmpty()) inconsistent(QStringLiteral("fórmula sin código, fila %1").arg(r + 2));
        // 0 marks a type and code not seen yet, so this row creates the formula's header.
        qint64 formula = formulaIds.value({base, codigo}, 0);
        if (formula == 0) {
            // The quantity, product and bases come from a formula's first row only; later rows'
            // values for them are not read.
            const double cantidad = formulas.number(r, QStringLiteral("cantidad"));
            // The quantity must lie in (0, 1000].
            if (cantidad <= 0 || cantidad > 1000)
                inconsistent(QStringLiteral("cantidad a elaborar fuera de rango, fila %1").arg(r + 2));
            formula = db.newKey(QStringLiteral("formulas"), QStringLiteral("id_formula"));
            db.exec(QStringLiteral("insert into formulas (id_formula, codigo, producto, cantidad, version, "
                                   "fecha_creacion, fecha_modificacion, tipoBase, tipoBaseNutrientes, idBase, "
                                   "idCliente) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {formula, codigo, formulas.text(r, QStringLiteral("producto")), cantidad, 0, today, today,
                     formulas.basis(r, QStringLiteral("base_ingredientes")),
                     formulas.basis(r, QStringLiteral("base_nutrientes")), base, 0});
            formulaIds.insert({base, codigo}, formula);
        }

        const QString clase = formulas.text(r, QStringLiteral("clase"));
        const QString nombre = formulas.text(r, QStringLiteral("nombre"));
        // An empty minimum or maximum is stored as null rather than as 0.
        const QVariant minimo = nullable(formulas.optionalNumber(r, QStringLiteral("minimo")));
        const QVariant maximo = nullable(formulas.optionalNumber(r, QStringLiteral("maximo")));
        if (clase == QLatin1String("ingrediente")) {
            // Formula lines find ingredients by name within the same formulation type, not by
            // code.
            const auto it = byName.constFind({base, nombre});
            if (it == byName.constEnd())
                inconsistent(QStringLiteral("la fórmula %1 nombra un ingrediente desconocido: \"%2\"")
                                 .arg(codigo.trimmed(), nombre));
            // Percentages and quantities start at 0; dry matter and cost are copied from the
            // ingredient as inserted above.
            db.exec(QStringLiteral("insert into formula_producto (id_formula, id_producto, minimo, maximo, "
                                   "porcentaje_seca, porcentaje_humeda, cantidad_seca, cantidad_humeda, "
                                   "materia_seca, costo) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {formula, it->id, minimo, maximo, 0.0, 0.0, 0.0, 0.0, it->materiaSeca, it->costo});
        } else if (clase == QLatin1String("nutriente")) {
            if (!nutrientIds.contains(nombre))
                inconsistent(QStringLiteral("la fórmula %1 nombra un nutriente desconocido: \"%2\"")
                                 .arg(codigo.trimmed(), nombre));
            db.exec(QStringLiteral("insert into formula_propiedad (id_formula, id_propiedad, minimo, maximo, valor) "
                                   "values (?, ?, ?, ?, ?)"),
                    {formula, nutrientIds[nombre], minimo, maximo, QVariant()});
        } else {
            inconsistent(QStringLiteral("fila %1: clase \"%2\"").arg(r + 2).arg(clase));
        }
    }
    // Only here do the writes become permanent; a throw anywhere above leaves the guard to roll
    // them back.
    tx.commit();
}
