/*
 * Exercises the nutrient catalog and the per-ingredient nutrient values against a temporary
 * database. Each test builds its own TempDatabase, so no state passes between tests.
 * ScriptedMessages records what would be shown to the user and supplies the scripted answers to
 * questions. The tests pin down how search matches and orders names, and that creating a nutrient
 * gives every ingredient a zero value and is undone as a whole on failure. They also cover id
 * allocation, edits of rows that do not exist, two-step deletion and refusal of values that are
 * not finite.
 */
#include "catalog/ingredient_nutrient_values.h"
#include "catalog/nutrient_catalog.h"
#include "catalog_fixture.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"

#include <QtTest>
#include <limits>

class TestNutrientCatalog : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void createAddsValueToEveryIngredientOfEveryType();
    void refusals_data();
    void refusals();
    void failedCreateLeavesNothing();
    void newIdPassesIdsNamedByFormulas();
    void editAndMissing();
    void remove_data();
    void remove();
    void valueUpdateFailureIsReported();
    void valueNotFiniteIsRefused_data();
    void valueNotFiniteIsRefused();
};

namespace {
// Four nutrients and three ingredients give 12 producto_propiedad rows. Nutrient n holds value n
// for every ingredient, so ingredient 1 holds 2.0 for nutrient 2, which the last two tests expect
// to survive.
void seed(Database& db)
{
    fixture::nutrient(db, 1, QStringLiteral("Proteína Bruta"), QStringLiteral("%"));
    fixture::nutrient(db, 2, QStringLiteral("energía metabolizable"), QStringLiteral("Mcal"));
    fixture::nutrient(db, 3, QStringLiteral("Calcio"), QStringLiteral("%"));
    fixture::nutrient(db, 4, QStringLiteral("Vitamina A (10%)"), QStringLiteral("UI"));
    fixture::ingredient(db, 1, 1, QStringLiteral("1"), QStringLiteral("Maíz"));
    fixture::ingredient(db, 2, 2, QStringLiteral("1"), QStringLiteral("Maíz"));
    fixture::ingredient(db, 3, 3, QStringLiteral("8"), QStringLiteral("Heno"));
    for (int p = 1; p <= 3; ++p)
        for (int n = 1; n <= 4; ++n) fixture::value(db, p, n, n);
}

// Keeps only the names, in row order, so the search comparisons also check ordering.
QStringList names(const std::vector<NutrientRow>& rows)
{
    QStringList out;
    for (const auto& r : rows) out << r.nombre;
    return out;
}
} // namespace

void TestNutrientCatalog::search_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // An empty filter lists all four, ordered by name without regard to case: lower-case "energía"
    // falls between "Calcio" and "Proteína".
    QTest::newRow("all, by name whatever the case")
        << "" << QStringList{"Calcio", "energía metabolizable", "Proteína Bruta", "Vitamina A (10%)"};
    QTest::newRow("without accent") << "proteina" << QStringList{"Proteína Bruta"};
    // Surrounding spaces are dropped and neither case nor accents matter, so "  ENERGIA " finds
    // "energía".
    QTest::newRow("capitals") << "  ENERGIA " << QStringList{"energía metabolizable"};
    QTest::newRow("a % is literal") << "10%" << QStringList{"Vitamina A (10%)"};
    // Read as a wildcard, _ would let "a_a" match the "a A" in "Vitamina A (10%)", so the empty
    // result shows that _ is taken literally.
    QTest::newRow("a _ is literal") << "a_a" << QStringList{};
    QTest::newRow("nothing") << "lisina" << QStringList{};
}

void TestNutrientCatalog::search()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    TempDatabase t;
    seed(t.db());
    QCOMPARE(names(NutrientCatalog(t.db()).search(filter)), expected);
}

void TestNutrientCatalog::createAddsValueToEveryIngredientOfEveryType()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    // The name has spaces around it and an apostrophe. The stored name is trimmed and keeps the
    // apostrophe, and the id is the next after the seeded 1 to 4.
    const auto result = NutrientCatalog(t.db()).save(std::nullopt, QStringLiteral(" Lisina d'Or "), "%", messages);
    QVERIFY(result.saved);
    QCOMPARE(result.id, 5);
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(t.db().scalar("select nombre from propiedades where id_propiedad=5").toString(),
             QStringLiteral("Lisina d'Or"));
    // One row per ingredient, ids 1 to 3, each with value 0.
    const auto rows = t.db().rows("select id_producto,valor from producto_propiedad where id_propiedad=5 order by 1");
    QCOMPARE(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows[i][0].toInt(), i + 1);
        QCOMPARE(rows[i][1].toDouble(), 0.0);
    }
    // Listed at once among the values of an ingredient, with 0 after the others.
    const auto values = IngredientNutrientValues(t.db(), 3).list(QString());
    QCOMPARE(values.back().nombre, QStringLiteral("Lisina d'Or"));
    QCOMPARE(values.back().valor, 0.0);
}

void TestNutrientCatalog::refusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("field");
    // With both fields blank only the name message appears, because the name is checked first and
    // focus goes to it.
    QTest::newRow("name first") << " "
                                << ""
                                << "Debe ingresar la Descripción" << int(NutrientCatalog::Field::Nombre);
    QTest::newRow("unit") << "Lisina"
                          << " "
                          << "Debe ingresar la Unidad" << int(NutrientCatalog::Field::Unidad);
}

void TestNutrientCatalog::refusals()
{
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QString, message);
    QFETCH(int, field);
    TempDatabase t;
    ScriptedMessages messages;
    const auto result = NutrientCatalog(t.db()).save(std::nullopt, name, unit, messages);
    QVERIFY(!result.saved);
    QCOMPARE(int(result.focus), field);
    QCOMPARE(messages.texts(), QStringList{message});
    // Refusals use the error icon and leave propiedades empty.
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    QCOMPARE(fixture::count(t.db(), "propiedades"), 0);
}

void TestNutrientCatalog::failedCreateLeavesNothing()
{
    TempDatabase t;
    seed(t.db());
    // Only inserts into producto_propiedad fail, yet propiedades also stays at 4 rows and
    // producto_propiedad at 12, so the nutrient row is not kept without its values.
    fixture::failInserts(t.db(), "producto_propiedad");
    ScriptedMessages messages;
    QVERIFY(!NutrientCatalog(t.db()).save(std::nullopt, "Lisina", "%", messages).saved);
    // The failure goes to the error channel, not to the shown messages, with exactly one entry.
    QCOMPARE(messages.errors.size(), 1);
    QCOMPARE(messages.errors[0].message, QStringLiteral("No es posible grabar el Registro"));
    QCOMPARE(fixture::count(t.db(), "propiedades"), 4);
    QCOMPARE(fixture::count(t.db(), "producto_propiedad"), 12);
}

void TestNutrientCatalog::newIdPassesIdsNamedByFormulas()
{
    TempDatabase t;
    // The new id is one above the highest id found in propiedades and formula_propiedad: 1 when
    // both are empty, 5 after seeding, and 31 once a formula refers to nutrient 30 even though no
    // such nutrient exists.
    QCOMPARE(NutrientCatalog(t.db()).newId(), 1);
    seed(t.db());
    QCOMPARE(NutrientCatalog(t.db()).newId(), 5);
    t.db().exec("insert into formula_propiedad (id_formula,id_propiedad) values (1,30)");
    QCOMPARE(NutrientCatalog(t.db()).newId(), 31);
}

void TestNutrientCatalog::editAndMissing()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    NutrientCatalog catalog(t.db());
    // Saving with an existing id updates that row in place.
    QVERIFY(catalog.save(qint64(3), "Calcio total", "g/kg", messages).saved);
    QCOMPARE(catalog.load(3)->nombre, QStringLiteral("Calcio total"));
    QCOMPARE(catalog.load(3)->unidad, QStringLiteral("g/kg"));
    QVERIFY(messages.shown.isEmpty());
    // An id with no row is not saved and gives one message with no icon, unlike the refusals.
    QVERIFY(!catalog.save(qint64(99), "x", "%", messages).saved);
    QCOMPARE(messages.texts(), QStringList{"Se ha producido un error"});
    QCOMPARE(messages.shown[0].icon, Messages::Icon::None);
}

void TestNutrientCatalog::remove_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("deleted");
    // A first Yes leads to a second question because ingredients hold values for nutrient 1, and
    // deletion needs both answers to be Yes.
    QTest::newRow("Yes, Yes") << QList<bool>{true, true} << true;
    QTest::newRow("Yes, No") << QList<bool>{true, false} << false;
    QTest::newRow("No") << QList<bool>{false} << false;
}

void TestNutrientCatalog::remove()
{
    QFETCH(QList<bool>, answers);
    QFETCH(bool, deleted);
    TempDatabase t;
    seed(t.db());
    t.db().exec("insert into formula_propiedad (id_formula,id_propiedad,minimo) values (1,1,20)");
    ScriptedMessages messages;
    messages.answers = answers;
    QCOMPARE(NutrientCatalog(t.db()).remove(1, QStringLiteral("Proteína Bruta"), messages), deleted);
    QStringList asked{"Desea eliminar el Nutriente Proteína Bruta ?",
                      "El Nutriente << Proteína Bruta >> posee Ingredientes asignados\n\n¿Confirma la Eliminación del "
                      "Nutriente?"};
    // As many questions are asked as answers are scripted, so a first No stops before the second
    // question.
    QCOMPARE(messages.texts(), asked.mid(0, answers.size()));
    QCOMPARE(fixture::count(t.db(), "propiedades"), deleted ? 3 : 4);
    // Deleting nutrient 1 removes its three ingredient values (12 down to 9), while the formula's
    // reference to it stays either way.
    QCOMPARE(fixture::count(t.db(), "producto_propiedad"), deleted ? 9 : 12);
    QCOMPARE(fixture::count(t.db(), "formula_propiedad"), 1);
}

void TestNutrientCatalog::valueUpdateFailureIsReported()
{
    TempDatabase t;
    seed(t.db());
    // Updates of producto_propiedad fail with the text bloqueado. setValue then reports Failed
    // with one error, and the seeded 2.0 stays.
    FailingWrites::make(t.db(), QStringLiteral("no_update"), QStringLiteral("producto_propiedad"),
                        FailingWrites::Update, QStringLiteral("bloqueado"));
    ScriptedMessages messages;
    IngredientNutrientValues values(t.db(), 1);
    QCOMPARE(values.setValue(2, 3.0, messages), IngredientNutrientValues::Written::Failed);
    QCOMPARE(messages.errors.size(), 1);
    QCOMPARE(messages.errors[0].message, QStringLiteral("ERROR. No se pudo actualizar el Nutriente para el producto."));
    QCOMPARE(t.db().scalar("select valor from producto_propiedad where id_producto=1 and id_propiedad=2").toDouble(),
             2.0);
}

void TestNutrientCatalog::valueNotFiniteIsRefused_data()
{
    QTest::addColumn<double>("valor");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinite") << -std::numeric_limits<double>::infinity();
}

void TestNutrientCatalog::valueNotFiniteIsRefused()
{
    // The engine would store NaN as an empty value, not as a number.
    QFETCH(double, valor);
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    // Quiet NaN and negative infinity are both refused before any write, with one error message
    // and the seeded value untouched.
    QCOMPARE(IngredientNutrientValues(t.db(), 1).setValue(2, valor, messages),
             IngredientNutrientValues::Written::Refused);
    QCOMPARE(messages.texts(), QStringList{"El valor debe ser numérico"});
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    QCOMPARE(t.db().scalar("select valor from producto_propiedad where id_producto=1 and id_propiedad=2").toDouble(),
             2.0);
}

// No widget is created, so a GUI-less application runs these tests.
QTEST_GUILESS_MAIN(TestNutrientCatalog)
#include "test_nutrient_catalog.moc"
