/*
 * Tests how the formula being worked on is turned into a catalogue ingredient: the cost and dry
 * matter it opens with, the nutrient rows it would store, refusals with their message and field,
 * and the save itself. The Mix fixture builds a temporary database from WorkspaceFixture, adds a
 * third nutrient and loads formula 1 into a FormulationWorkspace. Its save hands the workspace's
 * formula and totals to MixAsIngredient::save, and ScriptedMessages records what the user is
 * shown. The tests read the tables directly to check the result, including that a refused or
 * failed save stores nothing.
 */
#include "common/fixed_width_code.h"
#include "data/database.h"
#include "data/statement.h"
#include "support/failing_writes.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "workspace/formulation_workspace.h"
#include "workspace/mix_as_ingredient.h"
#include "workspace_fixture.h"

#include <QtTest>

// Lets Basis serve as a QTest column type in valuesOnDryMatter_data and be read back with QFETCH.
Q_DECLARE_METATYPE(Basis)

// The mix as a catalogue ingredient, without the screen: the figures it opens with, the nutrient rows
// it stores and the save, all or nothing.
class TestMixAsIngredient : public QObject {
    Q_OBJECT
private slots:
    void prefill_data();
    void prefill();
    void valuesOnDryMatter_data();
    void valuesOnDryMatter();
    void levelNeverComputedRefused();
    void refusals_data();
    void refusals();
    void savesOneRowPerNutrient();
    void failureMidwayLeavesNothing();
    void newIdSkipsIdsNamedByFormulas();
};

namespace {

// The fixture's formula (as fed on both bases) with a third nutrient, loaded into a workspace.
struct Mix {
    // Declared before ws, so the database exists when the workspace is built from t.db(); members
    // are built in declaration order.
    TempDatabase t;
    ScriptedMessages messages;
    FormulationWorkspace ws{t.db(), u'.'};
    Mix()
    {
        WorkspaceFixture::fill(t.db());
        // The inserts run before load, so the loaded workspace already carries the third nutrient,
        // Calcio, with levels for products 1 to 3.
        t.db().exec(QStringLiteral("insert into propiedades values (3, 'Calcio', '%')"));
        t.db().exec(QStringLiteral("insert into producto_propiedad values (1, 3, 0.03), (2, 3, 0.3), (3, 3, 0.6)"));
        t.db().exec(QStringLiteral("insert into formula_propiedad values (1, 3, 0, null, null)"));
        ws.load(1, messages);
    }
    Database& db() { return t.db(); }
    // Cost and dry matter come from prefill of the workspace totals, so a default save stores
    // exactly the figures the screen would open with.
    IngredientInput input(const QString& codigo = QStringLiteral("PRE1")) const
    {
        const auto p = MixAsIngredient::prefill(ws.totals());
        return {codigo, QStringLiteral("Premezcla"), QStringLiteral("Kg"), p.costo, p.materia_seca};
    }
    IngredientCatalog::SaveResult save(const IngredientInput& in)
    {
        // The 1 passed here is what savesOneRowPerNutrient later finds as idBase of the new
        // product.
        return MixAsIngredient::save(db(), 1, in, ws.formula(), ws.totals(), messages);
    }
    qint64 count(const QString& sql) { return db().scalar(sql).toLongLong(); }
    // Nothing of a refused or failed save is stored.
    void nothingWritten()
    {
        // The fixture leaves three products, so a fourth row or any nutrient row for another
        // product means something was written.
        QCOMPARE(count(QStringLiteral("select count(*) from productos")), qint64(3));
        QCOMPARE(count(QStringLiteral("select count(*) from producto_propiedad where id_producto not in (1, 2, 3)")),
                 qint64(0));
    }
};

// The ids are out of order, 4 before 2, so the tests can see that rows keep the formula's order
// rather than being sorted by id; 1/3 has no exact binary form, which exposes any rounding.
Formula twoNutrients(Basis basis)
{
    Formula f;
    f.nutrientBasis = basis;
    f.ingredientBasis = basis;
    NutrientLine a, b;
    a.id = 4;
    a.nombre = QStringLiteral("Lisina");
    a.valor = 12.5;
    b.id = 2;
    b.nombre = QStringLiteral("Energía");
    b.valor = 1.0 / 3.0;
    f.nutrients = {a, b};
    return f;
}

} // namespace

void TestMixAsIngredient::prefill_data()
{
    QTest::addColumn<double>("costo");
    QTest::addColumn<double>("materiaSeca");
    QTest::addColumn<double>("costoShown");
    QTest::addColumn<double>("materiaSecaShown");
    // Cost is rounded to four decimals (0.123456 becomes 0.1235) and dry matter to two (88.456
    // becomes 88.46).
    QTest::newRow("rounded") << 0.123456 << 88.456 << 0.1235 << 88.46;
    QTest::newRow("already short") << 2.5 << 100.0 << 2.5 << 100.0;
    QTest::newRow("nothing formulated") << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestMixAsIngredient::prefill()
{
    QFETCH(double, costo);
    QFETCH(double, materiaSeca);
    QFETCH(double, costoShown);
    QFETCH(double, materiaSecaShown);
    // Only the as-fed cost and the dry matter are set, since prefill reads only those.
    FormulaTotals t;
    t.costoHumeda = costo;
    t.materiaSeca = materiaSeca;
    const auto p = MixAsIngredient::prefill(t);
    QCOMPARE(p.costo, costoShown);
    QCOMPARE(p.materia_seca, materiaSecaShown);
}

void TestMixAsIngredient::valuesOnDryMatter_data()
{
    QTest::addColumn<Basis>("basis");
    QTest::addColumn<double>("factor"); // stored = level × factor
    // The catalogue keeps contents on dry matter: levels as fed are divided by the mix's dry matter.
    QTest::newRow("nutrients on dry matter") << Basis::Dry << 1.0;
    // For example, 12.5 as fed with 88.456% dry matter becomes about 14.131 on dry matter.
    QTest::newRow("nutrients as fed") << Basis::AsFed << 100 / 88.456;
}

void TestMixAsIngredient::valuesOnDryMatter()
{
    QFETCH(Basis, basis);
    QFETCH(double, factor);
    FormulaTotals totals;
    totals.materiaSeca = 88.456;
    const auto out = MixAsIngredient::values(twoNutrients(basis), totals);
    QVERIFY(std::holds_alternative<std::vector<NutrientValue>>(out));
    const auto& rows = std::get<std::vector<NutrientValue>>(out);
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[0].idPropiedad, qint64(4));
    QCOMPARE(rows[1].idPropiedad, qint64(2));
    // Full precision: no rounding to what a grid shows.
    QCOMPARE(rows[0].valor, basis == Basis::Dry ? 12.5 : 12.5 / (88.456 / 100.0));
    QCOMPARE(rows[1].valor, basis == Basis::Dry ? 1.0 / 3.0 : (1.0 / 3.0) / (88.456 / 100.0));
    QVERIFY(qAbs(rows[0].valor - 12.5 * factor) < 1e-12);
}

void TestMixAsIngredient::levelNeverComputedRefused()
{
    Formula f = twoNutrients(Basis::Dry);
    // The level is cleared and the name padded: the message shows the trimmed name, and the
    // refusal comes even with empty totals.
    f.nutrients[1].valor.reset();
    f.nutrients[1].nombre = QStringLiteral("Energía  ");
    const auto out = MixAsIngredient::values(f, FormulaTotals{});
    QVERIFY(std::holds_alternative<IngredientCatalog::Refusal>(out));
    QCOMPARE(std::get<IngredientCatalog::Refusal>(out).message,
             QStringLiteral("El Nutriente Energía no tiene valor en la fórmula.\n\nFormule antes de guardarla como "
                            "Ingrediente."));

    // Through the save: a nutrient added after the last refresh stops it before anything is written.
    Mix m;
    // An empty return means the workspace accepted the nutrient; it has no level because nothing
    // was recalculated.
    QVERIFY(m.ws.addNutrient(7, QStringLiteral("Sodio")).isEmpty());
    // The property exists in the catalogue, so the refusal comes from the missing level and not
    // from an unknown nutrient.
    m.db().exec(QStringLiteral("insert into propiedades values (7, 'Sodio', '%')"));
    QVERIFY(!m.save(m.input()).saved);
    QCOMPARE(m.messages.shown.size(), 1);
    QCOMPARE(m.messages.shown[0].icon, Messages::Icon::Error);
    QVERIFY(m.messages.shown[0].text.startsWith(QStringLiteral("El Nutriente Sodio no tiene valor")));
    m.nothingWritten();
}

void TestMixAsIngredient::refusals_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("unidad");
    QTest::addColumn<QVariant>("costo");
    QTest::addColumn<QVariant>("materiaSeca");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::addColumn<int>("focus");
    using F = IngredientCatalog::Field;
    // An invalid QVariant stands for an empty field; the number lambda turns it into nullopt.
    const QVariant none;
    // In the screen's order, the first failure wins.
    QTest::newRow("nothing") << "" << "" << "" << none << none << "Debe ingresar el Código" << int(F::Codigo);
    // A description of only spaces counts as missing.
    QTest::newRow("no description") << "P1" << " " << "" << none << none << "Debe ingresar la Descripción"
                                    << int(F::Nombre);
    QTest::newRow("no unit") << "P1" << "Premezcla" << "" << none << none << "Debe ingresar la Unidad"
                             << int(F::Unidad);
    QTest::newRow("no cost") << "P1" << "Premezcla" << "Kg" << none << QVariant(50.0)
                             << "Debe ingresar el Costo por Unidad de Producto" << int(F::Costo);
    QTest::newRow("no dry matter") << "P1" << "Premezcla" << "Kg" << QVariant(1.0) << none
                                   << "Debe ingresar el Porcentaje de Materia Seca del Producto" << int(F::MateriaSeca);
    QTest::newRow("dry matter above 100") << "P1" << "Premezcla" << "Kg" << QVariant(1.0) << QVariant(100.01)
                                          << "El valor debe estar comprendido entre 0 y 100" << int(F::MateriaSeca);
    QTest::newRow("dry matter below 0") << "P1" << "Premezcla" << "Kg" << QVariant(1.0) << QVariant(-1.0)
                                        << "El valor debe estar comprendido entre 0 y 100" << int(F::MateriaSeca);
    // Both ends of the 0 to 100 range are accepted.
    QTest::newRow("dry matter 100") << "P1" << "Premezcla" << "Kg" << QVariant(1.0) << QVariant(100.0) << QString()
                                    << int(F::None);
    QTest::newRow("dry matter 0") << "P1" << "Premezcla" << "Kg" << QVariant(1.0) << QVariant(0.0) << QString()
                                  << int(F::None);
    // Spaces around the code are removed before the duplicate check, and the code is then found
    // taken.
    QTest::newRow("code of this type") << " 2 " << "Premezcla" << "Kg" << QVariant(1.0) << QVariant(50.0)
                                       << "El Código del Producto Ya fue Ingresado" << int(F::Codigo);
    // OTRO belongs to a product of another type, inserted below, yet is still refused, so codes
    // must not repeat across types.
    QTest::newRow("code of another type") << "OTRO" << "Premezcla" << "Kg" << QVariant(1.0) << QVariant(50.0)
                                          << "El Código del Producto Ya fue Ingresado" << int(F::Codigo);
}

void TestMixAsIngredient::refusals()
{
    QFETCH(QString, codigo);
    QFETCH(QString, nombre);
    QFETCH(QString, unidad);
    QFETCH(QVariant, costo);
    QFETCH(QVariant, materiaSeca);
    QFETCH(QString, message);
    QFETCH(int, focus);
    Mix m;
    // This extra product raises the expected count of products to four on a refusal.
    m.db().exec(QStringLiteral("insert into productos values (40, ?, 'Otro tipo', 'kg', 1, 90, 2)"),
                {fixedWidthCode(QStringLiteral("OTRO"))});
    auto number = [](const QVariant& v) { return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt; };
    const auto result = m.save({codigo, nombre, unidad, number(costo), number(materiaSeca)});
    // An empty message marks a row that must save without showing anything.
    if (message.isEmpty()) {
        QVERIFY(result.saved);
        QVERIFY(m.messages.shown.isEmpty());
        return;
    }
    QVERIFY(!result.saved);
    QCOMPARE(int(result.focus), focus);
    QCOMPARE(m.messages.texts(), QStringList{message});
    QCOMPARE(m.messages.shown[0].icon, Messages::Icon::Error);
    QCOMPARE(m.count(QStringLiteral("select count(*) from productos")), qint64(4));
    QCOMPARE(m.count(QStringLiteral("select count(*) from producto_propiedad where id_producto > 3")), qint64(0));
}

// One row for each of the formula's three nutrients (not one for every nutrient of the catalogue), on dry
// matter and at full precision; the ingredient of the current type with the mix's figures.
void TestMixAsIngredient::savesOneRowPerNutrient()
{
    Mix m;
    // A catalogue nutrient outside the formula, which must get no row.
    m.db().exec(QStringLiteral("insert into propiedades values (8, 'Sin usar', '%')"));
    // The padded code must be stored trimmed and in fixed width.
    const auto result = m.save(m.input(QStringLiteral(" PRE1 ")));
    QVERIFY(result.saved);
    QVERIFY(m.messages.shown.isEmpty());
    QVERIFY(m.messages.errors.isEmpty());
    Statement row(m.db(), QStringLiteral("select codigo, nombre, unidad, costo, materia_seca, idBase from productos "
                                         "where id_producto = ?"),
                  {result.id});
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toString(), fixedWidthCode(QStringLiteral("PRE1")));
    QCOMPARE(row.value(1).toString(), QStringLiteral("Premezcla"));
    QCOMPARE(row.value(2).toString(), QStringLiteral("Kg"));
    const auto p = MixAsIngredient::prefill(m.ws.totals());
    QCOMPARE(row.value(3).toDouble(), p.costo);
    QCOMPARE(row.value(4).toDouble(), p.materia_seca);
    QCOMPARE(row.value(5).toLongLong(), qint64(1));

    // Dry matter as a fraction, for example 88.456% gives 0.88456.
    const double dm = m.ws.totals().materiaSeca / 100.0;
    Statement values(m.db(), QStringLiteral("select id_propiedad, valor from producto_propiedad "
                                            "where id_producto = ? order by id_propiedad"),
                     {result.id});
    int rows = 0;
    while (values.next()) {
        ++rows;
        const NutrientLine* n = m.ws.formula().nutrient(values.value(0).toLongLong());
        QVERIFY(n && n->valor);
        // Stored as a real number: each engine hands back the kind it stored.
        QCOMPARE(values.value(1).typeId(), QMetaType::Double);
        // Exact equality: the stored value is not rounded.
        QCOMPARE(values.value(1).toDouble(), *n->valor / dm); // the formula's nutrients are as fed
    }
    QCOMPARE(rows, 3);
}

void TestMixAsIngredient::failureMidwayLeavesNothing()
{
    Mix m;
    // The trigger rejects only the insert of nutrient 3, so the save fails partway; nothingWritten
    // then shows the product and any earlier rows were undone together.
    FailingWrites::make(m.db(), QStringLiteral("fail_calcio"), QStringLiteral("producto_propiedad"),
                        FailingWrites::Insert, QStringLiteral("disco lleno"), QStringLiteral("new.id_propiedad = 3"));
    QVERIFY(!m.save(m.input()).saved);
    // The write error is reported once, through errors rather than shown.
    QCOMPARE(m.messages.errors.size(), 1);
    QVERIFY(m.messages.errors[0].message.startsWith(QStringLiteral("No es posible grabar el Registro")));
    m.nothingWritten();
}

void TestMixAsIngredient::newIdSkipsIdsNamedByFormulas()
{
    Mix m;
    // A deleted ingredient still named by another formula keeps its id.
    m.db().exec(QStringLiteral("insert into formula_producto values (9, 50, 0, null, 0, 0, 0, 0, 90, 1)"));
    const auto result = m.save(m.input());
    QVERIFY(result.saved);
    // The new id is one past 50, so ids still named by formulas count when the next free id is
    // chosen.
    QCOMPARE(result.id, qint64(51));
}

// Runs the tests without widgets.
QTEST_GUILESS_MAIN(TestMixAsIngredient)
#include "test_mix_as_ingredient.moc"
