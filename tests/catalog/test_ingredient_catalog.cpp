#include "catalog/ingredient_catalog.h"
#include "catalog_fixture.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"

#include <QtTest>

using Field = IngredientCatalog::Field;
Q_DECLARE_METATYPE(IngredientFilter)
Q_DECLARE_METATYPE(IngredientFields)
Q_DECLARE_METATYPE(IngredientCatalog::Field)

class TestIngredientCatalog : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void filterRefusals_data();
    void filterRefusals();
    void checkOrder_data();
    void checkOrder();
    void createAddsValueForEveryNutrient();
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
    fixture::ingredient(db, 1, 1, QStringLiteral("3"), QStringLiteral("Afrechillo de trigo"), QStringLiteral("mg"),
                        0.18, 87);
    fixture::ingredient(db, 2, 1, QStringLiteral("5"), QStringLiteral("Conchilla"), QStringLiteral("%"), 0.05, 98);
    fixture::ingredient(db, 3, 1, QStringLiteral("7"), QStringLiteral("Harina de Soja"), QStringLiteral("%"), 0.60, 89);
    fixture::ingredient(db, 4, 1, QStringLiteral("12"), QStringLiteral("Maíz molido"), QStringLiteral("%"), 0.25, 88);
    fixture::ingredient(db, 5, 1, QStringLiteral("20"), QStringLiteral("sal común"), QStringLiteral("PPM"), 0.10, 99);
    fixture::ingredient(db, 6, 2, QStringLiteral("5"), QStringLiteral("Maíz entero"), QStringLiteral("%"), 0.20, 88);
    const double protein[] = {15, 0, 44, 8.5, 0, 9};
    for (int id = 1; id <= 6; ++id) {
        fixture::value(db, id, 1, protein[id - 1]);
        fixture::value(db, id, 2, 1);
    }
}

QStringList codes(const std::vector<IngredientRow>& rows)
{
    QStringList out;
    for (const auto& r : rows) out << r.codigo;
    return out;
}

IngredientFields fields(const QString& code, const QString& name, const QString& unit, const QString& cost,
                        const QString& dryMatter)
{
    return IngredientFields{code, name, unit, cost, dryMatter};
}
} // namespace

void TestIngredientCatalog::search_data()
{
    QTest::addColumn<IngredientFilter>("filter");
    QTest::addColumn<QStringList>("expected");
    auto f = [](auto&& set) {
        IngredientFilter filter;
        set(filter);
        return filter;
    };
    const QStringList all{"3", "5", "7", "12", "20"};
    QTest::newRow("no filter: only the current type, by description") << IngredientFilter{} << all;
    QTest::newRow("code 5 to 12 in numeric order") << f([](auto& x) {
        x.codeFrom = "5";
        x.codeTo = "12";
    }) << QStringList{"5", "7", "12"};
    QTest::newRow("code from ' 7 '") << f([](auto& x) { x.codeFrom = " 7 "; }) << QStringList{"7", "12", "20"};
    QTest::newRow("code to 5") << f([](auto& x) { x.codeTo = "5"; }) << QStringList{"3", "5"};
    QTest::newRow("description without accent") << f([](auto& x) { x.description = "maiz"; }) << QStringList{"12"};
    QTest::newRow("description in capitals") << f([](auto& x) { x.description = " SOJA "; }) << QStringList{"7"};
    QTest::newRow("description with accent, stored lower case")
        << f([](auto& x) { x.description = "Sal Común"; }) << QStringList{"20"};
    QTest::newRow("a % typed is no wildcard") << f([](auto& x) { x.description = "%"; }) << QStringList{};
    QTest::newRow("unit") << f([](auto& x) { x.unit = "%"; }) << QStringList{"5", "7", "12"};
    QTest::newRow("cost range with comma") << f([](auto& x) {
        x.costFrom = "0,1";
        x.costTo = "0.25";
    }) << QStringList{"3", "12", "20"};
    QTest::newRow("nutrient without bounds: every ingredient of the type")
        << f([](auto& x) { x.nutrientId = 1; }) << all;
    QTest::newRow("nutrient value range") << f([](auto& x) {
        x.nutrientId = 1;
        x.valueFrom = "8,5";
        x.valueTo = "15";
    }) << QStringList{"3", "12"};
    QTest::newRow("nutrient value from") << f([](auto& x) {
        x.nutrientId = 1;
        x.valueFrom = "10";
    }) << QStringList{"3", "7"};
    QTest::newRow("value bounds without a nutrient are ignored") << f([](auto& x) {
        x.valueFrom = "100";
        x.valueTo = "200";
    }) << all;
    QTest::newRow("combined: unit, cost and nutrient value") << f([](auto& x) {
        x.unit = "%";
        x.costFrom = "0.1";
        x.nutrientId = 1;
        x.valueFrom = "1";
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

void TestIngredientCatalog::filterRefusals_data()
{
    QTest::addColumn<IngredientFilter>("filter");
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("message");
    const QString cost = QStringLiteral("El Precio de Costo debe ser numérico");
    const QString range = QStringLiteral("El rango de Nutrientes debe ser numérico");
    auto f = [](auto&& set) {
        IngredientFilter filter;
        set(filter);
        return filter;
    };
    QTest::newRow("all blank") << f([](auto& x) {
        x.costFrom = "  ";
        x.valueTo = " ";
    }) << Field::None << QString();
    QTest::newRow("cost from") << f([](auto& x) {
        x.costFrom = "a";
        x.valueFrom = "b";
    }) << Field::CostFrom << cost;
    QTest::newRow("cost to") << f([](auto& x) { x.costTo = "1.2.3"; }) << Field::CostTo << cost;
    QTest::newRow("value from, checked without a nutrient too")
        << f([](auto& x) { x.valueFrom = "x"; }) << Field::ValueFrom << range;
    QTest::newRow("value to") << f([](auto& x) {
        x.costTo = "1";
        x.valueTo = "--";
    }) << Field::ValueTo << range;
}

void TestIngredientCatalog::filterRefusals()
{
    QFETCH(IngredientFilter, filter);
    QFETCH(Field, field);
    QFETCH(QString, message);
    const auto refusal = IngredientCatalog::checkFilter(filter);
    QCOMPARE(refusal ? refusal->field : Field::None, field);
    QCOMPARE(refusal ? refusal->message : QString(), message);
}

void TestIngredientCatalog::checkOrder_data()
{
    QTest::addColumn<IngredientFields>("input");
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("message");
    QTest::newRow("everything empty: the code first")
        << fields("", "", "", "", "") << Field::Codigo << QStringLiteral("Debe ingresar el Código");
    QTest::newRow("blank code") << fields("  ", "Maíz", "%", "1", "88") << Field::Codigo
                                << QStringLiteral("Debe ingresar el Código");
    QTest::newRow("description") << fields("1", " ", "", "x", "x") << Field::Nombre
                                 << QStringLiteral("Debe ingresar la Descripción");
    QTest::newRow("unit") << fields("1", "Maíz", "", "x", "x") << Field::Unidad
                          << QStringLiteral("Debe ingresar la Unidad");
    QTest::newRow("cost") << fields("1", "Maíz", "%", "uno", "x") << Field::Costo
                          << QStringLiteral("Debe ingresar el Costo por Unidad de Producto");
    QTest::newRow("dry matter not numeric")
        << fields("1", "Maíz", "%", "1", "") << Field::MateriaSeca
        << QStringLiteral("Debe ingresar el Porcentaje de Materia Seca del Producto");
    QTest::newRow("dry matter 100.01") << fields("1", "Maíz", "%", "1", "100.01") << Field::MateriaSeca
                                       << QStringLiteral("El valor debe estar comprendido entre 0 y 100");
    QTest::newRow("dry matter -1") << fields("1", "Maíz", "%", "1", "-1") << Field::MateriaSeca
                                   << QStringLiteral("El valor debe estar comprendido entre 0 y 100");
    QTest::newRow("dry matter 100 accepted") << fields("1", "Maíz", "%", "1", "100") << Field::None << QString();
    QTest::newRow("dry matter 0 and comma cost") << fields("1", "Maíz", "%", "0,25", "0") << Field::None << QString();
}

void TestIngredientCatalog::checkOrder()
{
    QFETCH(IngredientFields, input);
    QFETCH(Field, field);
    QFETCH(QString, message);
    TempDatabase t;
    ScriptedMessages messages;
    const auto result = IngredientCatalog(t.db(), 1).save(std::nullopt, input, messages);
    QCOMPARE(result.saved, field == Field::None);
    QCOMPARE(result.focus, field);
    if (field == Field::None) {
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(fixture::count(t.db(), "productos"), 1);
    } else {
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
        QCOMPARE(messages.shown[0].text, message);
        QCOMPARE(fixture::count(t.db(), "productos"), 0);
    }
}

void TestIngredientCatalog::createAddsValueForEveryNutrient()
{
    TempDatabase t;
    seed(t.db());
    fixture::nutrient(t.db(), 7, QStringLiteral("Calcio"));
    ScriptedMessages messages;
    IngredientCatalog catalog(t.db(), 2);
    const auto result = catalog.save(std::nullopt, fields(" 44 ", "  Sorgo ", "Kg", "0,1234", "87.5"), messages);
    QVERIFY(result.saved);
    QCOMPARE(result.id, 7);
    const auto row = t.db().rows(QStringLiteral("select codigo,nombre,unidad,costo,materia_seca,idBase from productos "
                                                "where id_producto=7"));
    QCOMPARE(row.size(), 1u);
    QCOMPARE(row[0][0].toString(), QString(18, u' ') + "44");
    QCOMPARE(row[0][1].toString(), QStringLiteral("Sorgo"));
    QCOMPARE(row[0][2].toString(), QStringLiteral("Kg"));
    QCOMPARE(row[0][3].toDouble(), 0.1234);
    QCOMPARE(row[0][4].toDouble(), 87.5);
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

void TestIngredientCatalog::duplicateCodeWithinType_data()
{
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same type, same code") << qint64(1) << "7" << false;
    QTest::newRow("same type, blanks around") << qint64(1) << " 7 " << false;
    QTest::newRow("other type") << qint64(3) << "7" << true;
    QTest::newRow("same type, other code") << qint64(1) << "70" << true;
}

void TestIngredientCatalog::duplicateCodeWithinType()
{
    QFETCH(qint64, type);
    QFETCH(QString, code);
    QFETCH(bool, accepted);
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    const auto result =
        IngredientCatalog(t.db(), type).save(std::nullopt, fields(code, "Nuevo", "%", "1", "90"), messages);
    QCOMPARE(result.saved, accepted);
    QCOMPARE(fixture::count(t.db(), "productos"), accepted ? 7 : 6);
    if (!accepted) {
        QCOMPARE(result.focus, Field::Codigo);
        QCOMPARE(messages.texts(), QStringList{"El Código del Producto Ya fue Ingresado"});
        QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    }
}

void TestIngredientCatalog::editKeepsCode()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    IngredientCatalog catalog(t.db(), 1);
    const auto result = catalog.save(qint64(4), fields("999", "Maíz partido", "Kg", "0.3", "86"), messages);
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

void TestIngredientCatalog::editOfMissingIngredient()
{
    TempDatabase t;
    ScriptedMessages messages;
    const auto result = IngredientCatalog(t.db(), 1).save(qint64(42), fields("1", "X", "%", "1", "1"), messages);
    QVERIFY(!result.saved);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].icon, Messages::Icon::None);
    QCOMPARE(messages.shown[0].text, QStringLiteral("Se ha producido un error"));
}

void TestIngredientCatalog::failedCreateLeavesNothing()
{
    TempDatabase t;
    seed(t.db());
    fixture::failInserts(t.db(), "producto_propiedad");
    ScriptedMessages messages;
    const auto result =
        IngredientCatalog(t.db(), 1).save(std::nullopt, fields("50", "Avena", "%", "1", "90"), messages);
    QVERIFY(!result.saved);
    QCOMPARE(messages.errors.size(), 1);
    QCOMPARE(messages.errors[0].message, QStringLiteral("No es posible grabar el Registro"));
    QVERIFY(messages.errors[0].description.contains("disco lleno"));
    QVERIFY(messages.errors[0].code != 0);
    QCOMPARE(fixture::count(t.db(), "productos"), 6);
    QCOMPARE(fixture::count(t.db(), "producto_propiedad"), 12);
}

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
    if (!withValues) t.db().exec(QStringLiteral("delete from producto_propiedad where id_producto=3"));
    t.db().exec(QStringLiteral("insert into formula_producto (id_formula,id_producto) values (1,3)"));
    ScriptedMessages messages;
    messages.answers = answers;
    QCOMPARE(IngredientCatalog(t.db(), 1).remove(3, QStringLiteral("Harina de Soja"), messages), deleted);
    QCOMPARE(messages.shown.size(), questions);
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Question);
    QCOMPARE(messages.shown[0].text, QStringLiteral("Desea eliminar el Ingrediente Harina de Soja ?"));
    if (questions == 2)
        QCOMPARE(messages.shown[1].text, QStringLiteral("El Ingrediente << Harina de Soja >> posee nutrientes "
                                                        "asignados\n\n¿Confirma la Eliminación del Ingrediente?"));
    QCOMPARE(t.db().scalar("select count(*) from productos where id_producto=3").toInt(), deleted ? 0 : 1);
    QCOMPARE(t.db().scalar("select count(*) from producto_propiedad where id_producto=3").toInt(),
             deleted || !withValues ? 0 : 2);
    // Formulas keep naming it; they join with the catalogue and no longer show it.
    QCOMPARE(fixture::count(t.db(), "formula_producto"), 1);
    QCOMPARE(fixture::count(t.db(), "productos"), deleted ? 5 : 6);
}

void TestIngredientCatalog::lastCodeOfType()
{
    TempDatabase t;
    QCOMPARE(IngredientCatalog(t.db(), 1).lastCode(), QString());
    seed(t.db());
    QCOMPARE(IngredientCatalog(t.db(), 1).lastCode(), QStringLiteral("20"));
    QCOMPARE(IngredientCatalog(t.db(), 2).lastCode(), QStringLiteral("5"));
}

void TestIngredientCatalog::apostrophesAndAccents()
{
    TempDatabase t;
    ScriptedMessages messages;
    IngredientCatalog catalog(t.db(), 1);
    QVERIFY(catalog.save(std::nullopt, fields("O'1", "Harina 'Ñandú' d'Ávila", "%", "1", "90"), messages).saved);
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
