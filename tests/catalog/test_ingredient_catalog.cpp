/*
 * Checks the ingredient catalogue against a fresh temporary database for each case; each catalogue
 * instance is bound to one ingredient type, stored as idBase. seed writes straight into productos
 * and producto_propiedad through the fixture helpers, so the only catalogue writes in a case are
 * those under test. The cases cover the filtered search, the order in which fields are checked in
 * read and in save, creation with value rows, new ids, duplicate codes by scope, edits, removal
 * and quoted text. Refused or failed writes must leave every table unchanged, compared through
 * tableSnapshot.
 */
#include "catalog/ingredient_catalog.h"
#include "catalog_fixture.h"
#include "data/db_error.h"
#include "support/scripted_messages.h"
#include "support/table_snapshot.h"
#include "support/temp_database.h"

#include <QtTest>
#include <limits>

using Field = IngredientCatalog::Field;
using Scope = IngredientCatalog::CodeScope;
using Values = std::vector<NutrientValue>;
// Registers the filter, input and record types, the two enums and the value list so they can be
// columns of data-driven tests.
Q_DECLARE_METATYPE(IngredientFilter)
Q_DECLARE_METATYPE(IngredientInput)
Q_DECLARE_METATYPE(IngredientRecord)
Q_DECLARE_METATYPE(IngredientCatalog::Field)
Q_DECLARE_METATYPE(IngredientCatalog::CodeScope)
Q_DECLARE_METATYPE(Values)

// Found through NutrientValue by QCOMPARE on the value rows.
bool operator==(const NutrientValue& a, const NutrientValue& b)
{
    // Doubles are compared exactly, so a stored value must read back identical to what was
    // written.
    return a.idPropiedad == b.idPropiedad && a.valor == b.valor;
}

// Lets QCOMPARE print a failing value list as id=value pairs. 17 significant digits expose any
// difference between doubles, and qstrdup gives QTest a copy it frees itself.
char* toString(const Values& values)
{
    QByteArray out;
    for (const auto& v : values)
        out += QByteArray::number(v.idPropiedad) + '=' + QByteArray::number(v.valor, 'g', 17) + ' ';
    return qstrdup(out.constData());
}

class TestIngredientCatalog : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void checkOrder_data();
    void checkOrder();
    void createAddsValueForEveryNutrient();
    void createWithValues_data();
    void createWithValues();
    void createRefusedWritesNothing_data();
    void createRefusedWritesNothing();
    void createFailingPartWayWritesNothing();
    void newIdPassesIdsNamedByFormulas();
    void duplicateCodeWithinType_data();
    void duplicateCodeWithinType();
    void editKeepsCode();
    void editOfMissingIngredient();
    void failedCreateLeavesNothing();
    void remove_data();
    void remove();
    void lastCodeOfType();
    void apostrophesAndAccents();
};

namespace {
// Names sort in the same order as the codes, so a code range can be read off the result.
void seed(Database& db)
{
    fixture::nutrient(db, 1, QStringLiteral("Proteína"));
    fixture::nutrient(db, 2, QStringLiteral("Fibra"));
    // Type 1 gets codes 3, 5, 7, 12 and 20, which as plain text would sort 12 and 20 before 3.
    // Ingredient 6 is of type 2 and reuses code 5.
    fixture::ingredient(db, 1, 1, QStringLiteral("3"), QStringLiteral("Afrechillo de trigo"), QStringLiteral("mg"),
                        0.18, 87);
    fixture::ingredient(db, 2, 1, QStringLiteral("5"), QStringLiteral("Conchilla"), QStringLiteral("%"), 0.05, 98);
    fixture::ingredient(db, 3, 1, QStringLiteral("7"), QStringLiteral("Harina de Soja"), QStringLiteral("%"), 0.60, 89);
    fixture::ingredient(db, 4, 1, QStringLiteral("12"), QStringLiteral("Maíz molido"), QStringLiteral("%"), 0.25, 88);
    fixture::ingredient(db, 5, 1, QStringLiteral("20"), QStringLiteral("sal común"), QStringLiteral("PPM"), 0.10, 99);
    fixture::ingredient(db, 6, 2, QStringLiteral("5"), QStringLiteral("Maíz entero"), QStringLiteral("%"), 0.20, 88);
    // Protein by ingredient id is 15, 0, 44, 8.5, 0 and 9, and every ingredient gets Fibra 1, for
    // 12 value rows in all.
    const double protein[] = {15, 0, 44, 8.5, 0, 9};
    for (int id = 1; id <= 6; ++id) {
        fixture::value(db, id, 1, protein[id - 1]);
        fixture::value(db, id, 2, 1);
    }
}

// Result order is kept, so the search cases check both which rows match and how they are sorted.
QStringList codes(const std::vector<IngredientRow>& rows)
{
    QStringList out;
    for (const auto& r : rows) out << r.codigo;
    return out;
}

// Defaults that pass every check, so a case changes only the field it tests.
IngredientRecord record(const QString& code, const QString& name = QStringLiteral("Nuevo"),
                        const QString& unit = QStringLiteral("%"), double cost = 1.0, double dryMatter = 90.0)
{
    return IngredientRecord{code, name, unit, cost, dryMatter};
}

// An empty optional is box text that is not a number.
IngredientInput input(const QString& code, const QString& name, const QString& unit, std::optional<double> cost,
                      std::optional<double> dryMatter)
{
    return IngredientInput{code, name, unit, cost, dryMatter};
}

// NaN and the infinities can reach the catalogue only in a caller's record, and it must refuse
// them as not numeric.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The value rows of one ingredient, by nutrient.
Values storedValues(Database& db, qint64 id)
{
    // Read in nutrient order, so an expected list must be written in that order too.
    Values out;
    for (const auto& r : db.rows(QStringLiteral("select id_propiedad,valor from producto_propiedad where "
                                                "id_producto=? order by id_propiedad"),
                                 {id}))
        out.push_back({r[0].toLongLong(), r[1].toDouble()});
    return out;
}

} // namespace

void TestIngredientCatalog::search_data()
{
    QTest::addColumn<IngredientFilter>("filter");
    QTest::addColumn<QStringList>("expected");
    // Applies a lambda to a default filter, so each row sets only the bounds it tests.
    auto f = [](auto&& set) {
        IngredientFilter filter;
        set(filter);
        return filter;
    };
    const QStringList all{"3", "5", "7", "12", "20"};
    // Type-2 'Maíz entero' never appears because the catalogue is for type 1.
    QTest::newRow("no filter: only the current type, by description") << IngredientFilter{} << all;
    // Codes compare as numbers: 5 to 12 gives 5, 7 and 12, whereas text order would put '12'
    // before '5' and match nothing.
    QTest::newRow("code 5 to 12 in numeric order") << f([](auto& x) {
        x.codeFrom = "5";
        x.codeTo = "12";
    }) << QStringList{"5", "7", "12"};
    // Blanks around a bound are dropped before it is compared.
    QTest::newRow("code from ' 7 '") << f([](auto& x) { x.codeFrom = " 7 "; }) << QStringList{"7", "12", "20"};
    QTest::newRow("code to 5") << f([](auto& x) { x.codeTo = "5"; }) << QStringList{"3", "5"};
    QTest::newRow("description without accent") << f([](auto& x) { x.description = "maiz"; }) << QStringList{"12"};
    QTest::newRow("description in capitals") << f([](auto& x) { x.description = " SOJA "; }) << QStringList{"7"};
    // Case is ignored, so 'Sal Común' finds the stored 'sal común'.
    QTest::newRow("description with accent, stored lower case")
        << f([](auto& x) { x.description = "Sal Común"; }) << QStringList{"20"};
    // '%' is matched literally, not as a LIKE wildcard, and no name contains it.
    QTest::newRow("a % typed is no wildcard") << f([](auto& x) { x.description = "%"; }) << QStringList{};
    // Unit '%' leaves out 'mg' (code 3) and 'PPM' (code 20).
    QTest::newRow("unit") << f([](auto& x) { x.unit = "%"; }) << QStringList{"5", "7", "12"};
    // Both ends count: 0.18, 0.25 and 0.10 match (codes 3, 12 and 20), while 0.05 and 0.60 do not.
    QTest::newRow("cost range, both ends included") << f([](auto& x) {
        x.costFrom = 0.1;
        x.costTo = 0.25;
    }) << QStringList{"3", "12", "20"};
    // Choosing a nutrient with no bounds keeps every row, including those whose protein is 0.
    QTest::newRow("nutrient without bounds: every ingredient of the type")
        << f([](auto& x) { x.nutrientId = 1; }) << all;
    // Protein 8.5 to 15 keeps 15 (code 3) and 8.5 (code 12), both ends included. The 9 belongs to
    // type 2 and stays out.
    QTest::newRow("nutrient value range") << f([](auto& x) {
        x.nutrientId = 1;
        x.valueFrom = 8.5;
        x.valueTo = 15.0;
    }) << QStringList{"3", "12"};
    // Protein from 10 keeps 15 (code 3) and 44 (code 7).
    QTest::newRow("nutrient value from") << f([](auto& x) {
        x.nutrientId = 1;
        x.valueFrom = 10.0;
    }) << QStringList{"3", "7"};
    // Bounds of 100 to 200 would exclude every row, so a full result shows they are skipped when
    // no nutrient is chosen.
    QTest::newRow("value bounds without a nutrient are ignored") << f([](auto& x) {
        x.valueFrom = 100.0;
        x.valueTo = 200.0;
    }) << all;
    // The conditions combine. Unit % and cost from 0.1 leave codes 7 and 12, since code 5 costs
    // 0.05, and protein from 1 keeps both (44 and 8.5).
    QTest::newRow("combined: unit, cost and nutrient value") << f([](auto& x) {
        x.unit = "%";
        x.costFrom = 0.1;
        x.nutrientId = 1;
        x.valueFrom = 1.0;
    }) << QStringList{"7", "12"};
    QTest::newRow("nothing matches") << f([](auto& x) { x.codeFrom = "99"; }) << QStringList{};
}

void TestIngredientCatalog::search()
{
    QFETCH(IngredientFilter, filter);
    QFETCH(QStringList, expected);
    TempDatabase t;
    seed(t.db());
    QCOMPARE(codes(IngredientCatalog(t.db(), 1).search(filter)), expected);
}

// Each row may leave several boxes wrong, but only the first failing one is reported, in the order
// code, description, unit, cost and dry matter.
void TestIngredientCatalog::checkOrder_data()
{
    QTest::addColumn<IngredientInput>("boxes");
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("message");
    const auto none = std::nullopt;
    QTest::newRow("everything empty: the code first")
        << input("", "", "", none, none) << Field::Codigo << QStringLiteral("Debe ingresar el Código");
    QTest::newRow("blank code") << input("  ", "Maíz", "%", 1, 88) << Field::Codigo
                                << QStringLiteral("Debe ingresar el Código");
    QTest::newRow("description before the numbers")
        << input("1", " ", "", none, none) << Field::Nombre << QStringLiteral("Debe ingresar la Descripción");
    // Dry matter 120 is out of range, yet the empty unit is reported first.
    QTest::newRow("unit before the numbers")
        << input("1", "Maíz", "", none, 120) << Field::Unidad << QStringLiteral("Debe ingresar la Unidad");
    QTest::newRow("cost not a number") << input("1", "Maíz", "%", none, none) << Field::Costo
                                       << QStringLiteral("Debe ingresar el Costo por Unidad de Producto");
    QTest::newRow("dry matter not a number")
        << input("1", "Maíz", "%", 1, none) << Field::MateriaSeca
        << QStringLiteral("Debe ingresar el Porcentaje de Materia Seca del Producto");
    // Dry matter must lie between 0 and 100 inclusive: 100.01 and -1 are refused, while 100 and 0
    // are accepted.
    QTest::newRow("dry matter 100.01") << input("1", "Maíz", "%", 1, 100.01) << Field::MateriaSeca
                                       << QStringLiteral("El valor debe estar comprendido entre 0 y 100");
    QTest::newRow("dry matter -1") << input("1", "Maíz", "%", 1, -1) << Field::MateriaSeca
                                   << QStringLiteral("El valor debe estar comprendido entre 0 y 100");
    // An infinite cost is treated like a box that is not a number.
    QTest::newRow("cost infinite") << input("1", "Maíz", "%", kInf, 90) << Field::Costo
                                   << QStringLiteral("Debe ingresar el Costo por Unidad de Producto");
    QTest::newRow("dry matter NaN") << input("1", "Maíz", "%", 1, kNaN) << Field::MateriaSeca
                                    << QStringLiteral("Debe ingresar el Porcentaje de Materia Seca del Producto");
    QTest::newRow("dry matter 100 accepted") << input("1", "Maíz", "%", 1, 100) << Field::None << QString();
    // A cost as small as 0.00004 must be stored without rounding, which the case checks below.
    QTest::newRow("dry matter 0 and a small cost") << input("1", "Maíz", "%", 0.00004, 0) << Field::None << QString();
}

void TestIngredientCatalog::checkOrder()
{
    QFETCH(IngredientInput, boxes);
    QFETCH(Field, field);
    QFETCH(QString, message);
    // read yields either a record or a Refusal that names the field to focus and the message.
    const auto read = IngredientCatalog::read(boxes);
    const auto* refusal = std::get_if<IngredientCatalog::Refusal>(&read);
    QCOMPARE(refusal ? refusal->field : Field::None, field);
    QCOMPARE(refusal ? refusal->message : QString(), message);

    // The catalogue applies the same rules to a record from any caller, a refused one writes nothing,
    // and an accepted one is stored with exactly its numbers.
    TempDatabase t;
    ScriptedMessages messages;
    // Missing numbers become NaN, so the record carries the same fault as the boxes and save must
    // refuse it on the same field.
    const IngredientRecord record{boxes.codigo, boxes.nombre, boxes.unidad, boxes.costo.value_or(kNaN),
                                  boxes.materia_seca.value_or(kNaN)};
    // No id means a new ingredient.
    const auto result = IngredientCatalog(t.db(), 1).save(std::nullopt, record, messages);
    QCOMPARE(result.saved, field == Field::None);
    QCOMPARE(result.focus, field);
    if (field == Field::None) {
        QVERIFY(messages.shown.isEmpty());
        // Accepted numbers pass through read and the store unchanged, compared exactly.
        QCOMPARE(std::get<IngredientRecord>(read).costo, *boxes.costo);
        QCOMPARE(t.db().scalar("select costo from productos").toDouble(), *boxes.costo);
        QCOMPARE(t.db().scalar("select materia_seca from productos").toDouble(), *boxes.materia_seca);
    } else {
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
        QCOMPARE(messages.shown[0].text, message);
        // A refusal shows one error-icon message and inserts no row.
        QCOMPARE(fixture::count(t.db(), "productos"), 0);
    }
}

// Nutrient 7 has no values yet, but the new ingredient still gets a row for each of nutrients 1, 2
// and 7, each holding 0.
void TestIngredientCatalog::createAddsValueForEveryNutrient()
{
    TempDatabase t;
    seed(t.db());
    fixture::nutrient(t.db(), 7, QStringLiteral("Calcio"));
    ScriptedMessages messages;
    IngredientCatalog catalog(t.db(), 2);
    // The code ' 44 ' and the name '  Sorgo ' are trimmed before they are stored.
    const auto result = catalog.save(std::nullopt, record(" 44 ", "  Sorgo ", "Kg", 0.1234, 87.5), messages);
    QVERIFY(result.saved);
    // Six seeded ingredients, so the new id is 7.
    QCOMPARE(result.id, 7);
    const auto row = t.db().rows(QStringLiteral("select codigo,nombre,unidad,costo,materia_seca,idBase from productos "
                                                "where id_producto=7"));
    QCOMPARE(row.size(), 1u);
    // The code is stored right-aligned in 20 characters: 18 blanks and then 44.
    QCOMPARE(row[0][0].toString(), QString(18, u' ') + "44");
    QCOMPARE(row[0][1].toString(), QStringLiteral("Sorgo"));
    QCOMPARE(row[0][2].toString(), QStringLiteral("Kg"));
    QCOMPARE(row[0][3].toDouble(), 0.1234);
    QCOMPARE(row[0][4].toDouble(), 87.5);
    // idBase comes from the catalogue's type, 2, not from the record.
    QCOMPARE(row[0][5].toInt(), 2);
    const auto values = t.db().rows(QStringLiteral("select id_propiedad,valor from producto_propiedad where "
                                                   "id_producto=7 order by id_propiedad"));
    QCOMPARE(values.size(), 3u);
    QCOMPARE(values[0][0].toInt(), 1);
    QCOMPARE(values[1][0].toInt(), 2);
    QCOMPARE(values[2][0].toInt(), 7);
    for (const auto& v : values) QCOMPARE(v[1].toDouble(), 0.0);
    QVERIFY(messages.shown.isEmpty());
}

// Values given at creation are stored exactly as passed. Nutrients left out get no row, and an
// empty list writes none.
void TestIngredientCatalog::createWithValues_data()
{
    QTest::addColumn<Values>("values");
    QTest::newRow("every nutrient, negative and tiny values kept") << Values{{1, 12.5}, {2, -3.25}, {7, 0.000041}};
    QTest::newRow("some of the nutrients") << Values{{2, 88.456}};
    QTest::newRow("none") << Values{};
}

void TestIngredientCatalog::createWithValues()
{
    QFETCH(Values, values);
    TempDatabase t;
    seed(t.db());
    fixture::nutrient(t.db(), 7, QStringLiteral("Calcio"));
    // A deleted ingredient 9 is still named by a formula, and a value row was left under id 10.
    t.db().exec(QStringLiteral("insert into formula_producto (id_formula,id_producto) values (1,9)"));
    fixture::value(t.db(), 10, 1, 99);
    IngredientCatalog catalog(t.db(), 2);
    // AllTypes checks the code against every type, and 44 is free in all of them.
    const auto created = catalog.create(record(" 44 ", "Premezcla", "Kg", 0.123456, 88.456), values, Scope::AllTypes);
    QVERIFY(std::holds_alternative<qint64>(created));
    // The id skips 9, which a formula still names, but reuses 10 despite the leftover value row.
    // That row (nutrient 1, value 99) does not survive, since only the values passed are stored.
    QCOMPARE(std::get<qint64>(created), 10);
    QCOMPARE(storedValues(t.db(), 10), values);
    const auto row = catalog.load(10);
    QVERIFY(row);
    QCOMPARE(row->codigo, QStringLiteral("44"));
    QCOMPARE(row->nombre, QStringLiteral("Premezcla"));
    QCOMPARE(row->costo, 0.123456);
    QCOMPARE(row->materia_seca, 88.456);
    QCOMPARE(t.db().scalar("select idBase from productos where id_producto=10").toInt(), 2);
    // The other ingredients keep their values.
    QCOMPARE(fixture::count(t.db(), "producto_propiedad"), 12 + qint64(values.size()));
}

void TestIngredientCatalog::createRefusedWritesNothing_data()
{
    QTest::addColumn<IngredientRecord>("input");
    QTest::addColumn<Values>("values");
    QTest::addColumn<Scope>("scope");
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("message");
    const Values fine{{1, 10}, {2, 5}};
    // Code 3 belongs to type 1, so with every type checked a type-2 catalogue refuses it.
    QTest::newRow("code of another type, every type checked")
        << record("3") << fine << Scope::AllTypes << Field::Codigo << "El Código del Producto Ya fue Ingresado";
    // ' 5 ' trimmed is the code of type-2 ingredient 6, so even the narrower scope refuses it.
    QTest::newRow("code of its own type")
        << record(" 5 ") << fine << Scope::Type << Field::Codigo << "El Código del Producto Ya fue Ingresado";
    // A bad value is reported with the nutrient's catalogue name: nutrient 2 is Fibra.
    QTest::newRow("value not a number") << record("60") << Values{{1, 10}, {2, kNaN}} << Scope::AllTypes
                                        << Field::NutrientValues << "El valor del Nutriente Fibra debe ser numérico";
    QTest::newRow("value infinite") << record("60") << Values{{1, -kInf}} << Scope::AllTypes << Field::NutrientValues
                                    << "El valor del Nutriente Proteína debe ser numérico";
    // Nutrient 99 does not exist, so no value can be written for it.
    QTest::newRow("nutrient gone from the catalogue") << record("60") << Values{{1, 10}, {99, 1}} << Scope::AllTypes
                                                      << Field::NutrientValues << "No se encuentra el Nutriente";
    // create checks the record's own fields as save does.
    QTest::newRow("dry matter above 100") << record("60", "Mezcla", "%", 1, 100.5) << fine << Scope::AllTypes
                                          << Field::MateriaSeca << "El valor debe estar comprendido entre 0 y 100";
    QTest::newRow("cost not a number") << record("60", "Mezcla", "%", kNaN, 90) << fine << Scope::AllTypes
                                       << Field::Costo << "Debe ingresar el Costo por Unidad de Producto";
}

void TestIngredientCatalog::createRefusedWritesNothing()
{
    QFETCH(IngredientRecord, input);
    QFETCH(Values, values);
    QFETCH(Scope, scope);
    QFETCH(Field, field);
    QFETCH(QString, message);
    TempDatabase t;
    seed(t.db());
    // create returns each refusal instead of throwing, and the snapshot shows every table
    // unchanged.
    const QByteArray before = tableSnapshot(t.db());
    const auto created = IngredientCatalog(t.db(), 2).create(input, values, scope);
    const auto* refusal = std::get_if<IngredientCatalog::Refusal>(&created);
    QVERIFY(refusal);
    QCOMPARE(refusal->field, field);
    QCOMPARE(refusal->message, message);
    QCOMPARE(tableSnapshot(t.db()), before);
}

void TestIngredientCatalog::createFailingPartWayWritesNothing()
{
    TempDatabase t;
    seed(t.db());
    // The ingredient row and the first value are written before the second value fails.
    FailingWrites::make(t.db(), QStringLiteral("fail_second"), QStringLiteral("producto_propiedad"),
                        FailingWrites::Insert, QStringLiteral("disco lleno"), QStringLiteral("new.id_propiedad = 2"));
    // The snapshot is taken after the trigger is in place, so only the catalogue's writes could
    // change it.
    const QByteArray before = tableSnapshot(t.db());
    IngredientCatalog catalog(t.db(), 1);
    const Values values{{1, 10}, {2, 5}};
    // create throws the DbError itself, and the ingredient row and first value written before it
    // are undone.
    QVERIFY_THROWS_EXCEPTION(DbError, catalog.create(record("60"), values, Scope::AllTypes));
    QCOMPARE(tableSnapshot(t.db()), before);

    // Through "Grabar": the error screen, and still nothing written.
    ScriptedMessages messages;
    // save reports the same failure on the error screen rather than in a message box, and still
    // writes nothing.
    const auto result = catalog.save(std::nullopt, record("60"), messages, values, Scope::AllTypes);
    QVERIFY(!result.saved);
    QCOMPARE(messages.errors.size(), 1);
    QCOMPARE(messages.errors[0].message, QStringLiteral("No es posible grabar el Registro"));
    QVERIFY(messages.errors[0].description.contains("disco lleno"));
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(tableSnapshot(t.db()), before);
}

// newId is one above the highest id in productos or formula_producto: 1 when both are empty, 5
// after ingredient 4, and 10 once a formula names 9.
void TestIngredientCatalog::newIdPassesIdsNamedByFormulas()
{
    TempDatabase t;
    QCOMPARE(IngredientCatalog(t.db(), 1).newId(), 1);
    fixture::ingredient(t.db(), 4, 1, "1", "Maíz");
    QCOMPARE(IngredientCatalog(t.db(), 1).newId(), 5);
    // Ingredient 9 was deleted but an old formula still names it.
    t.db().exec(QStringLiteral("insert into formula_producto (id_formula,id_producto) values (1,9)"));
    QCOMPARE(IngredientCatalog(t.db(), 1).newId(), 10);
}

// Scope::Type checks a code only within the catalogue's type, and AllTypes checks it against every
// type. The seeded codes are 3, 5, 7, 12 and 20 for type 1 and 5 for type 2.
void TestIngredientCatalog::duplicateCodeWithinType_data()
{
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<Scope>("scope");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same type, same code") << qint64(1) << "7" << Scope::Type << false;
    QTest::newRow("same type, blanks around") << qint64(1) << " 7 " << Scope::Type << false;
    // Type 3 has no ingredients, so 7 is free there.
    QTest::newRow("other type") << qint64(3) << "7" << Scope::Type << true;
    QTest::newRow("same type, other code") << qint64(1) << "70" << Scope::Type << true;
    QTest::newRow("every type: code of another type") << qint64(3) << " 7" << Scope::AllTypes << false;
    QTest::newRow("every type: code of its own type") << qint64(2) << "5" << Scope::AllTypes << false;
    QTest::newRow("every type: a new code") << qint64(3) << "70" << Scope::AllTypes << true;
}

// A refused duplicate leaves the six seeded rows, focuses the code and shows one error-icon
// message.
void TestIngredientCatalog::duplicateCodeWithinType()
{
    QFETCH(qint64, type);
    QFETCH(QString, code);
    QFETCH(Scope, scope);
    QFETCH(bool, accepted);
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    const auto result = IngredientCatalog(t.db(), type).save(std::nullopt, record(code), messages, std::nullopt, scope);
    QCOMPARE(result.saved, accepted);
    QCOMPARE(fixture::count(t.db(), "productos"), accepted ? 7 : 6);
    if (!accepted) {
        QCOMPARE(result.focus, Field::Codigo);
        QCOMPARE(messages.texts(), QStringList{"El Código del Producto Ya fue Ingresado"});
        QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    }
}

// Saving an existing id changes name, unit, cost and dry matter but keeps code 12 and ignores the
// 999 in the record. It adds or removes no value rows.
void TestIngredientCatalog::editKeepsCode()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    IngredientCatalog catalog(t.db(), 1);
    const auto result = catalog.save(qint64(4), record("999", "Maíz partido", "Kg", 0.3, 86), messages);
    QVERIFY(result.saved);
    const auto row = catalog.load(4);
    QVERIFY(row);
    QCOMPARE(row->codigo, QStringLiteral("12"));
    QCOMPARE(row->nombre, QStringLiteral("Maíz partido"));
    QCOMPARE(row->unidad, QStringLiteral("Kg"));
    QCOMPARE(row->costo, 0.3);
    QCOMPARE(row->materia_seca, 86.0);
    QCOMPARE(fixture::count(t.db(), "producto_propiedad"), 12);
}

// Editing an id that has no row fails with the generic text and no icon, while input refusals use
// the error icon.
void TestIngredientCatalog::editOfMissingIngredient()
{
    TempDatabase t;
    ScriptedMessages messages;
    const auto result = IngredientCatalog(t.db(), 1).save(qint64(42), record("1", "X", "%", 1, 1), messages);
    QVERIFY(!result.saved);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].icon, Messages::Icon::None);
    QCOMPARE(messages.shown[0].text, QStringLiteral("Se ha producido un error"));
}

// Every insert into producto_propiedad fails, so the ingredient row must be undone too, leaving
// six ingredients and twelve values. The error carries a nonzero engine code and the trigger's
// text.
void TestIngredientCatalog::failedCreateLeavesNothing()
{
    TempDatabase t;
    seed(t.db());
    fixture::failInserts(t.db(), "producto_propiedad");
    ScriptedMessages messages;
    const auto result = IngredientCatalog(t.db(), 1).save(std::nullopt, record("50", "Avena"), messages);
    QVERIFY(!result.saved);
    QCOMPARE(messages.errors.size(), 1);
    QCOMPARE(messages.errors[0].message, QStringLiteral("No es posible grabar el Registro"));
    QVERIFY(messages.errors[0].description.contains("disco lleno"));
    QVERIFY(messages.errors[0].code != 0);
    QCOMPARE(fixture::count(t.db(), "productos"), 6);
    QCOMPARE(fixture::count(t.db(), "producto_propiedad"), 12);
}

// The delete is asked once, and a second time only when the ingredient has values; No to either
// question keeps it.
void TestIngredientCatalog::remove_data()
{
    QTest::addColumn<bool>("withValues");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("with values, Yes and Yes") << true << QList<bool>{true, true} << 2 << true;
    QTest::newRow("with values, Yes then No") << true << QList<bool>{true, false} << 2 << false;
    QTest::newRow("No at once") << true << QList<bool>{false} << 1 << false;
    QTest::newRow("without values, one question") << false << QList<bool>{true} << 1 << true;
}

void TestIngredientCatalog::remove()
{
    QFETCH(bool, withValues);
    QFETCH(QList<bool>, answers);
    QFETCH(int, questions);
    QFETCH(bool, deleted);
    TempDatabase t;
    seed(t.db());
    // With no values only one question is asked.
    if (!withValues) t.db().exec(QStringLiteral("delete from producto_propiedad where id_producto=3"));
    // A formula naming ingredient 3 does not block the delete, unlike for customers.
    t.db().exec(QStringLiteral("insert into formula_producto (id_formula,id_producto) values (1,3)"));
    ScriptedMessages messages;
    messages.answers = answers;
    QCOMPARE(IngredientCatalog(t.db(), 1).remove(3, QStringLiteral("Harina de Soja"), messages), deleted);
    QCOMPARE(messages.shown.size(), questions);
    // The first question uses the question icon and the name as passed.
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Question);
    QCOMPARE(messages.shown[0].text, QStringLiteral("Desea eliminar el Ingrediente Harina de Soja ?"));
    if (questions == 2)
        QCOMPARE(messages.shown[1].text, QStringLiteral("El Ingrediente << Harina de Soja >> posee nutrientes "
                                                        "asignados\n\n¿Confirma la Eliminación del Ingrediente?"));
    QCOMPARE(t.db().scalar("select count(*) from productos where id_producto=3").toInt(), deleted ? 0 : 1);
    // A declined delete keeps both value rows, and an accepted one removes them with the
    // ingredient.
    QCOMPARE(t.db().scalar("select count(*) from producto_propiedad where id_producto=3").toInt(),
             deleted || !withValues ? 0 : 2);
    // Formulas keep naming it; they join with the catalogue and no longer show it.
    QCOMPARE(fixture::count(t.db(), "formula_producto"), 1);
    QCOMPARE(fixture::count(t.db(), "productos"), deleted ? 5 : 6);
}

// lastCode gives the highest code of the catalogue's own type without padding: 20 for type 1 and 5
// for type 2. With no ingredients at all it returns an empty string.
void TestIngredientCatalog::lastCodeOfType()
{
    TempDatabase t;
    QCOMPARE(IngredientCatalog(t.db(), 1).lastCode(), QString());
    seed(t.db());
    QCOMPARE(IngredientCatalog(t.db(), 1).lastCode(), QStringLiteral("20"));
    QCOMPARE(IngredientCatalog(t.db(), 2).lastCode(), QStringLiteral("5"));
}

// Quotes and accents in the code and name are stored and read back as typed. The description
// filter, with its own quotes, finds the row regardless of case and accents, and codeExists finds
// the quoted code.
void TestIngredientCatalog::apostrophesAndAccents()
{
    TempDatabase t;
    ScriptedMessages messages;
    IngredientCatalog catalog(t.db(), 1);
    QVERIFY(catalog.save(std::nullopt, record("O'1", "Harina 'Ñandú' d'Ávila"), messages).saved);
    IngredientFilter filter;
    filter.description = QStringLiteral("'ñandu' D'AVILA");
    const auto rows = catalog.search(filter);
    QCOMPARE(rows.size(), 1u);
    QCOMPARE(rows[0].nombre, QStringLiteral("Harina 'Ñandú' d'Ávila"));
    QCOMPARE(rows[0].codigo, QStringLiteral("O'1"));
    QVERIFY(catalog.codeExists(QStringLiteral("O'1")));
    QVERIFY(messages.shown.isEmpty());
}

QTEST_GUILESS_MAIN(TestIngredientCatalog)
#include "test_ingredient_catalog.moc"
