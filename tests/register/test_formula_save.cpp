/*
 * Checks how a formula's header and lines are written. FormulaHeader loads a header form for a
 * formula id and type, validates code and product in that order, reports the highest code and
 * proposes the next version within a formulation type, then writes the header row.
 * FormulationWorkspace::save calls a header writer and then stores the ingredient and nutrient
 * rows. writer() reads the workspace's amount and bases when it is built, and every write is
 * stamped with kToday. A save that fails partway must leave the database as it was and the
 * workspace holding the user's edits.
 */
#include "../workspace/workspace_fixture.h"
#include "common/fixed_width_code.h"
#include "data/db_error.h"
#include "register/formula_header.h"
#include "support/failing_writes.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "workspace/formulation_workspace.h"

#include <QtTest>

class TestFormulaSave : public QObject {
    Q_OBJECT
private slots:
    void firstFormula();
    void codes_data();
    void codes();
    void ultimoIsHighestCode();
    void saveSameVersion();
    void saveNewVersion();
    void versionsCountedWithinType();
    void workspaceRowsMerged();
    void newFormulaFromWorkspace();
    void failedSaveLeavesNothing();
};

namespace {
// Every write receives this date, so the creation and modification columns can be checked against
// one known value.
const QDate kToday(2026, 12, 12);

// The header row as "Grabar" writes it, inside the save's transaction.
FormulaRepository::HeaderWriter writer(const FormulaHeaderForm& form, const FormulationWorkspace& ws)
{
    const Formula& f = ws.formula();
    // The lambda copies the form and reads amount and bases at this point, so edits made to ws
    // later are not seen. A Dry basis on either side is passed as true.
    return [form, cantidad = f.cantidad, seca = f.ingredientBasis == Basis::Dry,
            secaNut = f.nutrientBasis == Basis::Dry](Database& db) {
        // The 1 is the type written as idBase, and the id returned here becomes the saved
        // formula's id.
        return FormulaHeader::write(db, form, cantidad, seca, secaNut, 1, kToday);
    };
}

FormulaHeaderForm newForm(Database& db, const QString& code, qint64 base = 1)
{
    QString error;
    // Id 0 asks for a blank form of type base. The error text is ignored and the form is
    // dereferenced on the assumption that it loaded.
    auto form = FormulaHeader::load(db, 0, base, 0, &error);
    form->codigo = code;
    form->producto = QStringLiteral("Engorde");
    return *form;
}
} // namespace

void TestFormulaSave::firstFormula()
{
    TempDatabase t;
    QString error;
    const auto form = FormulaHeader::load(t.db(), 0, 1, 0, &error);
    QVERIFY(form);
    // With no formulas stored there is no highest code, and the first version shown is 0.
    QVERIFY(form->ultimo.isEmpty());
    QCOMPARE(form->versionShown(), QStringLiteral("0"));
    QVERIFY(form->nuevo);
    // Validation reports one problem at a time, code before product, and names the form field to
    // focus.
    QCOMPARE(FormulaHeader::validate(t.db(), *form, 1)->text, QStringLiteral("Debe ingresar el Código de la Fórmula"));
    FormulaHeaderForm f = *form;
    f.codigo = QStringLiteral("1");
    QCOMPARE(FormulaHeader::validate(t.db(), f, 1)->text, QStringLiteral("Debe ingresar el Producto para la Fórmula"));
    QCOMPARE(FormulaHeader::validate(t.db(), f, 1)->field, QStringLiteral("txtProducto"));
    // Surrounding blanks are trimmed on write, and the apostrophe is stored as typed.
    f.producto = QStringLiteral("  Iniciador O'Higgins ");
    QVERIFY(!FormulaHeader::validate(t.db(), f, 1));
    // The as-fed ingredient basis (false) stores tipoBase 1 and the dry nutrient basis (true)
    // stores tipoBaseNutrientes 0. idBase takes the argument 2 rather than the form's type, and
    // the first formula gets id 1.
    QCOMPARE(FormulaHeader::write(t.db(), f, 250, false, true, 2, kToday), 1);
    const auto row = t.db().rows(QStringLiteral("select codigo, producto, cantidad, version, fecha_creacion, "
                                                "fecha_modificacion, tipoBase, tipoBaseNutrientes, idBase, idCliente "
                                                "from formulas"));
    QCOMPARE(row.size(), size_t(1));
    QCOMPARE(row[0], (QVariantList{fixedWidthCode(QStringLiteral("1")), QStringLiteral("Iniciador O'Higgins"), 250.0, 0,
                                   QStringLiteral("2026-12-12"), QStringLiteral("2026-12-12"), 1, 0, 2, 0}));
}

void TestFormulaSave::codes_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<bool>("refused");
    // The stored formula holds code 12 in type 1. "  12 " is refused once trimmed, while the same
    // code in type 2 and a different code are both accepted.
    QTest::newRow("blanks around") << "  12 " << qint64(1) << true;
    QTest::newRow("another type") << "12" << qint64(2) << false;
    QTest::newRow("another code") << "13" << qint64(1) << false;
}

void TestFormulaSave::codes()
{
    QFETCH(QString, second);
    QFETCH(qint64, base);
    QFETCH(bool, refused);
    TempDatabase t;
    FormulaHeader::write(t.db(), newForm(t.db(), QStringLiteral("12")), 100, true, true, 1, kToday);
    const auto failure = FormulaHeader::validate(t.db(), newForm(t.db(), second, base), base);
    QCOMPARE(failure.has_value(), refused);
    if (refused) QCOMPARE(failure->text, QStringLiteral("El Código de la Fórmula Ya fue Ingresado"));
    // A code longer than 20 characters keeps its first 20.
    FormulaHeader::write(t.db(), newForm(t.db(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY")), 100, true, true, 1,
                         kToday);
    // This is the second header written, hence id 2.
    QCOMPARE(t.db().scalar(QStringLiteral("select codigo from formulas where id_formula = 2")).toString(),
             QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
}

void TestFormulaSave::ultimoIsHighestCode()
{
    TempDatabase t;
    FormulaHeader::write(t.db(), newForm(t.db(), QStringLiteral("9")), 100, true, true, 1, kToday);
    FormulaHeader::write(t.db(), newForm(t.db(), QStringLiteral("10")), 100, true, true, 1, kToday);
    FormulaHeader::write(t.db(), newForm(t.db(), QStringLiteral("99"), 2), 100, true, true, 2, kToday);
    QString error;
    // As text "9" would win. ultimo is 10, the numeric highest, and the 99 of type 2 is not
    // counted.
    QCOMPARE(FormulaHeader::load(t.db(), 0, 1, 0, &error)->ultimo, QStringLiteral("10"));
}

void TestFormulaSave::saveSameVersion()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (4, 'Cooperativa')"));
    QString error;
    auto form = FormulaHeader::load(t.db(), 1, 1, 4, &error);
    QVERIFY(form && !form->nuevo);
    QCOMPARE(form->codigo, QStringLiteral("10"));
    // The proposal is the highest version of the code plus one, 1 here, but it is used only when
    // nuevaVersion is set.
    QCOMPARE(form->versionPropuesta, 1);
    form->producto = QStringLiteral("Iniciador 2");
    form->idCliente = 4;
    QVERIFY(!FormulaHeader::validate(t.db(), *form, 1)); // its own code is not a duplicate
    // Without nuevaVersion, row 1 is updated in place. Version and creation date stay, the
    // modification date becomes kToday, the amount becomes 80 and the dry basis gives tipoBase 0.
    QCOMPARE(FormulaHeader::write(t.db(), *form, 80, true, true, 1, kToday), 1);
    const auto row =
        t.db().rows(QStringLiteral("select id_formula, codigo, version, fecha_creacion, fecha_modificacion, "
                                   "producto, cantidad, tipoBase, idCliente from formulas"));
    QCOMPARE(row.size(), size_t(1));
    QCOMPARE(row[0], (QVariantList{1, fixedWidthCode(QStringLiteral("10")), 0, QStringLiteral("2026-03-15"),
                                   QStringLiteral("2026-12-12"), QStringLiteral("Iniciador 2"), 80.0, 0, 4}));
    // A header that no longer exists counts as cancelled.
    QVERIFY(!FormulaHeader::load(t.db(), 42, 1, 0, &error));
    QCOMPARE(error, QStringLiteral("No es posible grabar la fórmula"));
}

void TestFormulaSave::saveNewVersion()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    ScriptedMessages m;
    FormulationWorkspace ws(t.db(), u'.');
    ws.load(1, m);
    QString error;
    auto form = FormulaHeader::load(t.db(), 1, 1, 0, &error);
    form->nuevaVersion = true;
    // Setting nuevaVersion makes the shown version the proposed one.
    QCOMPARE(form->versionShown(), QStringLiteral("1"));
    // The save inserts a new header with id 2. The workspace then follows that id and no longer
    // counts as modified.
    const qint64 id = ws.save(writer(*form, ws), m);
    QCOMPARE(id, 2);
    QCOMPARE(ws.formulaId(), 2);
    QCOMPARE(ws.formula().header.version, 1);
    QVERIFY(!ws.modified());
    QCOMPARE(t.db()
                 .scalar(QStringLiteral("select count(*) from formulas where codigo = ?"),
                         {fixedWidthCode(QStringLiteral("10"))})
                 .toInt(),
             2);
    // A new version gets its own creation date instead of inheriting formula 1's.
    QCOMPARE(t.db().scalar(QStringLiteral("select fecha_creacion from formulas where id_formula = 2")).toString(),
             QStringLiteral("2026-12-12"));
    for (const char* table : {"formula_producto", "formula_propiedad"}) {
        const QString sql = QStringLiteral("select count(*) from %1 where id_formula = ?").arg(QLatin1String(table));
        // The new version carries as many ingredient and nutrient rows as the version it came
        // from, and the original's rows remain.
        QCOMPARE(t.db().scalar(sql, {2}).toInt(), t.db().scalar(sql, {1}).toInt());
    }
    // A third version takes max + 1 over every version of the code.
    QCOMPARE(FormulaHeader::load(t.db(), 1, 1, 0, &error)->versionPropuesta, 2);
}

void TestFormulaSave::versionsCountedWithinType()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    // Code 10 of formulation type 1 (formula 1, version 0) also exists in type 2, at version 0 only.
    t.db().exec(QStringLiteral("insert into formulas (id_formula, codigo, producto, cantidad, version, idBase, "
                               "idCliente) values (2, ?, 'Cerdos', 100, 0, 2, 0)"),
                {fixedWidthCode(QStringLiteral("10"))});
    QString error;
    auto form = FormulaHeader::load(t.db(), 1, 1, 0, &error);
    form->nuevaVersion = true;
    // In type 1 only version 0 of code 10 exists, so the new version is 1 and takes the next free
    // id, 3.
    QCOMPARE(FormulaHeader::write(t.db(), *form, 100, true, true, 1, kToday), 3);
    // Formula 2 in type 2 still proposes 1, because versions created in type 1 don't count there.
    QCOMPARE(FormulaHeader::load(t.db(), 2, 2, 0, &error)->versionPropuesta, 1);
    QCOMPARE(FormulaHeader::load(t.db(), 1, 1, 0, &error)->versionPropuesta, 2);
    QCOMPARE(FormulaHeader::nextVersion(t.db(), QStringLiteral(" 10 "), 3), 1);
}

void TestFormulaSave::workspaceRowsMerged()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    WorkspaceFixture::addIngredient(t.db(), 4, QStringLiteral("Avena"), 0.18, 89, {11.0, 2.8});
    t.db().exec(QStringLiteral("insert into propiedades values (3, 'Calcio', '%')"));
    ScriptedMessages m;
    FormulationWorkspace ws(t.db(), u'.');
    ws.load(1, m);
    // Ingredient 3 is dropped, Avena and Calcio are added, and ingredient 1's maximum becomes 90,
    // all before saving over the same version.
    ws.removeIngredient(3);
    ws.addIngredient(4);
    ws.addNutrient(3, QStringLiteral("Calcio"));
    ws.commitEdit(FormulationWorkspace::EditKind::IngredientLimit, QStringLiteral("maximo"), 1, QStringLiteral("90"));
    QString error;
    ws.save(writer(*FormulaHeader::load(t.db(), 1, 1, 0, &error), ws), m);
    const auto products = t.db().rows(
        QStringLiteral("select id_producto, minimo, maximo, cantidad_humeda from formula_producto where id_formula = 1 "
                       "order by id_producto"));
    QCOMPARE(products.size(), size_t(3));
    // Ingredient 1 keeps its stored amount of 75 under the new maximum; the removed ingredient 3
    // has no row left.
    QCOMPARE(products[0], (QVariantList{1, 0.0, 90.0, 75.0}));
    // An added ingredient is stored with minimum 0, no maximum and amount 0.
    QCOMPARE(products[2], (QVariantList{4, 0.0, QVariant(), 0.0}));
    const auto calcio =
        t.db().rows(QStringLiteral("select minimo, maximo, valor from formula_propiedad where id_formula = 1 "
                                   "and id_propiedad = 3"));
    QCOMPARE(calcio.size(), size_t(1));
    QCOMPARE(calcio[0], (QVariantList{0.0, QVariant(), QVariant()})); // never formulated: no value
    // Reloaded: ordered by share, nutrients by name.
    QCOMPARE(ws.formula().ingredients.front().id, 1);
    QCOMPARE(ws.formula().nutrients.front().nombre, QStringLiteral("Calcio"));
}

void TestFormulaSave::newFormulaFromWorkspace()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    ScriptedMessages m;
    FormulationWorkspace ws(t.db(), u'.');
    ws.load(0, m);
    // An empty message means the ingredient was accepted.
    for (qint64 id : {1, 2, 3}) QVERIFY(ws.addIngredient(id).isEmpty());
    ws.addNutrient(1, QStringLiteral("Proteína"));
    ws.addNutrient(2, QStringLiteral("Energía"));
    ws.commitEdit(FormulationWorkspace::EditKind::NutrientLimit, QStringLiteral("minimo"), 1, QStringLiteral("16"));
    // Protein must reach at least 16, and a batch of 100 is solved before saving.
    QVERIFY(ws.formulate(QStringLiteral("100")).outcome.solucion);
    const qint64 id = ws.save(writer(newForm(t.db(), QStringLiteral("20")), ws), m);
    QCOMPARE(id, 2);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from formula_producto where id_formula = 2")).toInt(), 3);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from formula_propiedad where id_formula = 2")).toInt(), 2);
    // The solver may land a hair under the bound, hence the 1e-9 tolerance.
    QVERIFY(t.db()
                .scalar(QStringLiteral("select valor from formula_propiedad where id_formula = 2 and id_propiedad = 1"))
                .toDouble() >= 16 - 1e-9);
    // The header stores the batch amount that was passed to formulate.
    QCOMPARE(t.db().scalar(QStringLiteral("select cantidad from formulas where id_formula = 2")).toDouble(), 100.0);
}

void TestFormulaSave::failedSaveLeavesNothing()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    WorkspaceFixture::addIngredient(t.db(), 4, QStringLiteral("Avena"), 0.18, 89, {11.0, 2.8});
    // A trigger rejects inserting Avena's ingredient row with the text "avena rechazada", so the
    // save fails after it has started writing.
    FailingWrites::make(t.db(), QStringLiteral("no_avena"), QStringLiteral("formula_producto"), FailingWrites::Insert,
                        QStringLiteral("avena rechazada"), QStringLiteral("new.id_producto = 4"));
    ScriptedMessages m;
    FormulationWorkspace ws(t.db(), u'.');
    ws.load(1, m);
    ws.removeNutrient(2);
    ws.addIngredient(4);
    QString error;
    auto form = FormulaHeader::load(t.db(), 1, 1, 0, &error);
    form->nuevaVersion = true;
    try {
        // The trigger's text reaches the caller inside the DbError thrown by save.
        ws.save(writer(*form, ws), m);
        QFAIL("the save went through");
    } catch (const DbError& e) {
        QVERIFY(e.text().contains(QStringLiteral("avena rechazada")));
    }
    // Nothing of the new version survives: one header remains, and the original's two nutrient
    // rows are still there, including nutrient 2, which the workspace removed.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from formulas")).toInt(), 1);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from formula_propiedad")).toInt(), 2);
    // The workspace keeps the user's work.
    QCOMPARE(ws.formulaId(), 1);
    // Nothing is reloaded after the failure. Avena stays, nutrient 2 stays removed, and the
    // formula still counts as modified.
    QVERIFY(ws.formula().ingredient(4));
    QVERIFY(!ws.formula().nutrient(2));
    QVERIFY(ws.modified());
}

QTEST_GUILESS_MAIN(TestFormulaSave)
#include "test_formula_save.moc"
