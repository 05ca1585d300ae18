/*
 * Exercises FormulationWorkspace without a window, over a temporary fixture database: loading, the
 * text and colours of grid cells, editor validation, basis coupling, catalogue refreshes,
 * formulating through the optimizer, the modified flag, saving in one write, and recalculating for
 * another batch. Each test builds a Loaded, which fills the fixture, runs an optional setup on the
 * database and only then loads the formula. Results are read back through the workspace's formula,
 * totals and cell accessors. Expected numbers are traced from the fixture's amounts, dry matters
 * and nutrient contents.
 */
#include "common/vb_colors.h"
#include "data/db_error.h"
#include "register/formula_header.h"
#include "support/failing_writes.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "workspace/formulation_workspace.h"
#include "workspace_fixture.h"

#include <QtTest>

using Kind = FormulationWorkspace::EditKind;
using C = IngredientColumn;
using N = NutrientColumn;
namespace opt = kornalia::optimizer;
// Registers the two types so they can be QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(FormulationWorkspace::EditKind)
Q_DECLARE_METATYPE(Basis)

class TestFormulationWorkspace : public QObject {
    Q_OBJECT
private slots:
    void newFormulaIsEmpty();
    void loadsStoredFormula();
    void loadMarksCatalogueChanges();
    void commaSeparator();
    void ingredientWithoutDryMatterLeftOut();
    void missingFormula();
    void neverFormulatedKeepsBatch();
    void nutrientMarkAfterRounding_data();
    void nutrientMarkAfterRounding();
    void ingredientMarkOnShownValues_data();
    void ingredientMarkOnShownValues();
    void nutrientsSortedAsCataloguesSearch();
    void ownCustomer_data();
    void ownCustomer();
    void editors_data();
    void editors();
    void quantityConversions_data();
    void quantityConversions();
    void priceConversion();
    void batchQuantity_data();
    void batchQuantity();
    void basisCoupling();
    void addAndRemove();
    void catalogueRefreshes();
    void staleCatalogue_data();
    void staleCatalogue();
    void catalogueRefreshReadsCatalogueNow_data();
    void catalogueRefreshReadsCatalogueNow();
    void formulateValidationMessages_data();
    void formulateValidationMessages();
    void formulateOptimum();
    void formulateOnDryBasis();
    void fixedIngredient_data();
    void fixedIngredient();
    void unlimitedPriceRise();
    void formulateUnreachableMinimum();
    void formulateInfeasible();
    void modified_data();
    void modified();
    void saveWritesAndReloads();
    void failedSaveWritesNothing();
    void recalculationQuantity_data();
    void recalculationQuantity();
    void recalculate_data();
    void recalculate();
    void recalculateRebuildsNutrients();
    void recalculateFailedReadChangesNothing();
};

namespace {

// The fixture's formula loaded into a workspace, after `setup` ran on the database.
struct Loaded {
    // Declared before ws, so the database exists when ws is constructed from t.db(): members are
    // built in declaration order.
    TempDatabase t;
    ScriptedMessages messages;
    FormulationWorkspace ws;

    // Fixture formula 1 holds maize (id 1, 88 % dry matter, protein 9, price 0.20) at 75 and soy
    // (id 2, 90 %, protein 48, price 0.45, maximum 40) at 25 as fed, with burlanda (id 3) unused,
    // a protein minimum of 15 and an energy maximum of 3.2; id 0 loads a new formula. ws is built
    // before the fixture is filled, but load runs after fill and setup, so load reads whatever
    // setup changed.
    explicit Loaded(qint64 id = 1, QChar sep = u'.', const std::function<void(Database&)>& setup = {}) : ws(t.db(), sep)
    {
        WorkspaceFixture::fill(t.db());
        if (setup) setup(t.db());
        ws.load(id, messages);
    }
    Database& db() { return t.db(); }
    // Position of an ingredient in the formula's vector, taken as its grid row; -1 when the id is
    // absent.
    int rowOf(qint64 id) const
    {
        const auto& lines = ws.formula().ingredients;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].id == id) return static_cast<int>(i);
        return -1;
    }
    int nutrientRowOf(qint64 id) const
    {
        const auto& lines = ws.formula().nutrients;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].id == id) return static_cast<int>(i);
        return -1;
    }
    // Cell accessors by id rather than by row, because rows reorder by share.
    GridCell prod(qint64 id, C column) const { return ws.ingredientCell(rowOf(id), column); }
    GridCell prop(qint64 id, N column) const { return ws.nutrientCell(nutrientRowOf(id), column); }
    // These dereference the line, so the id must be in the formula.
    const IngredientLine& ing(qint64 id) const { return *ws.formula().ingredient(id); }
    const NutrientLine& nut(qint64 id) const { return *ws.formula().nutrient(id); }
    void edit(Kind kind, const char* field, qint64 id, const QString& text)
    {
        // Fails the test on any refusal message, so only edits that are accepted go through this
        // helper.
        const auto out = ws.commitEdit(kind, QString::fromLatin1(field), id, text);
        QVERIFY2(out.message.isEmpty(), qPrintable(out.message));
    }
};

QStringList noticeTexts(const FormulationRun& run)
{
    QStringList out;
    for (const Notice& n : run.notices) out << n.text;
    return out;
}

// Absolute difference, not relative.
bool near(double a, double b, double tolerance = 1e-9)
{
    return qAbs(a - b) <= tolerance;
}

// Seventeen significant digits, enough to tell two different doubles apart in a failure message.
QString numbers(double a, double b)
{
    return QStringLiteral("%1 against %2").arg(a, 0, 'g', 17).arg(b, 0, 'g', 17);
}

// Compares two doubles within a tolerance, printing both on a failure.
#define QCOMPARE_NEAR(actual, expected, tolerance)                                                                     \
    QVERIFY2(near((actual), (expected), (tolerance)), qPrintable(numbers((actual), (expected))))

} // namespace

void TestFormulationWorkspace::newFormulaIsEmpty()
{
    // Id 0 loads nothing: no lines, no totals, and both bases default to dry matter.
    Loaded l(0);
    QVERIFY(l.ws.formula().ingredients.empty());
    QVERIFY(l.ws.formula().nutrients.empty());
    QCOMPARE(l.ws.ingredientRows(), 0);
    QVERIFY(l.ws.quantityText().isEmpty());
    QVERIFY(!l.ws.totalsShown());
    QCOMPARE(l.ws.totals().cantidadHumeda, 0.0);
    QCOMPARE(l.ws.formula().ingredientBasis, Basis::Dry);
    QCOMPARE(l.ws.formula().nutrientBasis, Basis::Dry);
    QCOMPARE(l.ws.baseNutCaption(), QStringLiteral("Base Seca"));
    QVERIFY(l.messages.shown.isEmpty());
}

void TestFormulationWorkspace::loadsStoredFormula()
{
    Loaded l;
    const FormulaHeaderData& h = l.ws.formula().header;
    QCOMPARE(h.id, qint64(1));
    QCOMPARE(h.codigo, QStringLiteral("10"));
    QCOMPARE(h.producto, QStringLiteral("Iniciador"));
    QCOMPARE(h.creada, QDate(2026, 3, 15));
    QVERIFY(h.modificada.isNull());
    QCOMPARE(l.ws.formula().ingredientBasis, Basis::AsFed);
    QCOMPARE(l.ws.formula().nutrientBasis, Basis::AsFed);
    QCOMPARE(l.ws.baseNutCaption(), QStringLiteral("Base Húmeda"));
    // Sorted by as-fed share, largest first; nutrients by name.
    QCOMPARE(l.ws.formula().ingredients.front().id, 1);
    QCOMPARE(l.ws.formula().ingredients.back().id, 3);
    QCOMPARE(l.ws.formula().nutrients.front().nombre, QStringLiteral("Energía"));
    // Totals and the quantity field from the as-fed amounts.
    const FormulaTotals& t = l.ws.totals();
    QVERIFY(l.ws.totalsShown());
    QCOMPARE(t.cantidadHumeda, 100.0);
    QCOMPARE(t.cantidadSeca, 88.269);
    QCOMPARE(t.porcentajeHumeda, 1.0);
    QVERIFY(!l.ws.shareTotalOff(Basis::AsFed));
    QCOMPARE(l.ws.quantityText(), QStringLiteral("100.00"));
    // Cost: 75 × 0.20 + 25 × 0.45 = 26.25 for the batch of 100, so 0.2625 per unit.
    QCOMPARE(t.costoHumeda, 0.2625);
    QCOMPARE(t.costoTotal, 26.25);
    QCOMPARE(t.materiaSeca, 88.5);
    // Grid: shares times 100, used rows bold on the as-fed columns, the unused row grey and emptied.
    QCOMPARE(l.prod(1, C::PorcentajeHumeda).text, QStringLiteral("75.00"));
    // The cell's value keeps the share as a fraction; only its text is multiplied by 100.
    QCOMPARE(l.prod(1, C::PorcentajeHumeda).value.value_or(-1), 0.75);
    QVERIFY(l.prod(1, C::CantidadHumeda).bold && l.prod(1, C::PorcentajeHumeda).bold && l.prod(1, C::Nombre).bold);
    QVERIFY(!l.prod(1, C::CantidadSeca).bold);
    // Maize: 75 × 0.20.
    QCOMPARE(l.prod(1, C::CostoTotal).text, QStringLiteral("$ 15.00"));
    QCOMPARE(l.prod(1, C::CostoTotal).value.value_or(-1), 15.0);
    QCOMPARE(l.prod(3, C::Nombre).background, VbColor::LightGrey);
    QVERIFY(!l.prod(3, C::Nombre).bold);
    QCOMPARE(l.prod(3, C::Sep1).background, VbColor::Grey);
    // Burlanda has no amount, so its amount and cost cells are left blank.
    QVERIFY(l.prod(3, C::CantidadHumeda).text.isEmpty());
    QVERIFY(l.prod(3, C::CostoTotal).text.isEmpty());
    // Limits show with three decimals; an absent maximum is blank text with no value.
    QCOMPARE(l.prod(1, C::Minimo).text, QStringLiteral("0.000"));
    QVERIFY(l.prod(1, C::Maximo).text.isEmpty());
    QVERIFY(!l.prod(1, C::Maximo).value);
    QCOMPARE(l.prod(2, C::Maximo).text, QStringLiteral("40.000"));
    // Dry matter shows with two decimals and a percent sign, prices with a dollar sign and two
    // decimals.
    QCOMPARE(l.prod(1, C::MateriaSeca).text, QStringLiteral("88.00 %"));
    QCOMPARE(l.prod(1, C::CostoHumeda).text, QStringLiteral("$ 0.20"));
    // -1 means no colour is set: nothing differs from the catalogue.
    QCOMPARE(l.prod(1, C::MateriaSeca).background, -1);
    QCOMPARE(l.prod(1, C::CantidadHumeda).background, -1);
    // Nutrient levels as fed: protein = 9*0.88*0.75 + 48*0.9*0.25.
    QCOMPARE_NEAR(*l.nut(1).valor, 9 * 0.88 * 0.75 + 48 * 0.9 * 0.25, 1e-12);
    // 16.74 against the minimum of 15: white and bold.
    QCOMPARE(l.prop(1, N::Valor).text, QStringLiteral("16.74"));
    QCOMPARE(l.prop(1, N::Valor).background, VbColor::White);
    QVERIFY(l.prop(1, N::Valor).bold);
    QCOMPARE(l.prop(1, N::Minimo).text, QStringLiteral("15.00"));
    QVERIFY(l.prop(1, N::Maximo).text.isEmpty());
    QVERIFY(l.messages.shown.isEmpty());
    QVERIFY(l.messages.errors.isEmpty());
}

void TestFormulationWorkspace::loadMarksCatalogueChanges()
{
    // Catalogue and stored values are changed behind the stored formula before it is loaded.
    Loaded l(1, u'.', [](Database& db) {
        db.exec(QStringLiteral("update productos set materia_seca = 87 where id_producto = 1"));
        db.exec(QStringLiteral("update productos set costo = 0.5 where id_producto = 2"));
        db.exec(QStringLiteral("update formula_propiedad set valor = 9.9 where id_propiedad = 2"));
    });
    // A dry matter that differs from the catalogue's is red with white text; a differing price is
    // green.
    QCOMPARE(l.prod(1, C::MateriaSeca).background, VbColor::Red);
    QCOMPARE(l.prod(1, C::MateriaSeca).foreground, VbColor::White);
    QCOMPARE(l.prod(2, C::CostoHumeda).background, VbColor::Green);
    QCOMPARE(l.prod(1, C::CostoHumeda).background, -1);
    // The energy value no longer matches the stored one: its name is marked while loading.
    QCOMPARE(l.prop(2, N::Nombre).background, VbColor::Green);
    // As fed, protein follows maize's dry matter in the catalogue: it changed too.
    QCOMPARE(l.prop(1, N::Nombre).background, VbColor::Green);
    // The stored level stays as the previous value, beside the level computed now.
    QCOMPARE(l.prop(2, N::ValorAnterior).value.value_or(-1), 9.9);
    // Taking over the catalogue's values clears every mark, the energy one included.
    l.ws.refreshDryMatter();
    l.ws.refreshPrices();
    QCOMPARE(l.prod(1, C::MateriaSeca).background, -1);
    QCOMPARE(l.prod(2, C::CostoHumeda).background, -1);
    QCOMPARE(l.prop(2, N::Nombre).background, -1);
}

void TestFormulationWorkspace::commaSeparator()
{
    Loaded l(1, u',');
    // Every number follows the separator passed at construction.
    QCOMPARE(l.prod(1, C::PorcentajeHumeda).text, QStringLiteral("75,00"));
    QCOMPARE(l.prod(2, C::Maximo).text, QStringLiteral("40,000"));
    QCOMPARE(l.prod(2, C::CostoHumeda).text, QStringLiteral("$ 0,45"));
    QCOMPARE(l.prop(1, N::Valor).text, QStringLiteral("16,74"));
    QCOMPARE(l.ws.quantityText(), QStringLiteral("100,00"));
    QVERIFY(!l.ws.shareTotalOff(Basis::AsFed));
}

void TestFormulationWorkspace::ingredientWithoutDryMatterLeftOut()
{
    // A stored line with 0 dry matter is dropped at load with one error naming it, and the other
    // two lines load.
    Loaded l(1, u'.', [](Database& db) {
        db.exec(QStringLiteral("update formula_producto set materia_seca = 0 where id_producto = 3"));
    });
    QCOMPARE(l.ws.formula().ingredients.size(), std::size_t(2));
    QVERIFY(!l.ws.formula().ingredient(3));
    QCOMPARE(l.messages.shown.size(), 1);
    QCOMPARE(l.messages.shown[0].icon, Messages::Icon::Error);
    QCOMPARE(l.messages.shown[0].text,
             QStringLiteral("El Ingrediente no posee materia seca definida\n\nEl ingrediente Burlanda no "
                            "se ha ingresado a la Fórmula"));
    QCOMPARE(l.messages.shown[0].title, Messages::defaultTitle());
}

void TestFormulationWorkspace::missingFormula()
{
    // An id with no stored formula gives one error.
    Loaded l(99);
    QCOMPARE(l.messages.texts(), QStringList{QStringLiteral("No se pudo establecer la Fórmula")});
    QCOMPARE(l.messages.shown[0].icon, Messages::Icon::Error);
    // The workspace falls back to a new formula: id 0, batch 0, empty header and empty field.
    QCOMPARE(l.ws.formulaId(), 0);
    QCOMPARE(l.ws.formula().cantidad, 0.0);
    QVERIFY(l.ws.formula().header.codigo.isEmpty());
    QVERIFY(l.ws.quantityText().isEmpty());
}

void TestFormulationWorkspace::neverFormulatedKeepsBatch()
{
    // All amounts are zeroed as if never formulated, and the stored batch is set to 250.
    Loaded l(1, u',', [](Database& db) {
        db.exec(QStringLiteral("update formula_producto set porcentaje_seca = 0, porcentaje_humeda = 0, "
                               "cantidad_seca = 0, cantidad_humeda = 0"));
        db.exec(QStringLiteral("update formulas set cantidad = 250"));
    });
    // With no amounts, the field shows the stored batch with three decimals; after formulating it
    // shows the amounts' total with two.
    QCOMPARE(l.ws.quantityText(), QStringLiteral("250,000"));
    QCOMPARE(l.ws.totals().cantidadHumeda, 0.0);
    QVERIFY(l.ws.shareTotalOff(Basis::AsFed));
    // Formulating on the field's own text gives back the same batch of 250.
    const FormulationRun run = l.ws.formulate(l.ws.quantityText());
    QVERIFY(run.outcome.solucion);
    QCOMPARE(run.outcome.solucion->status, opt::SolveStatus::Optimal);
    QVERIFY(run.notices.empty());
    // Two decimals now that the field shows the amounts' total.
    QCOMPARE(l.ws.quantityText(), QStringLiteral("250,00"));
    QCOMPARE_NEAR(l.ws.totals().cantidadHumeda, 250, 1e-5);
}

void TestFormulationWorkspace::nutrientMarkAfterRounding_data()
{
    // Protein reaches 16.74; its limit is stored with more decimals than the grid shows.
    QTest::addColumn<QVariant>("minimo");
    QTest::addColumn<QVariant>("maximo");
    QTest::addColumn<bool>("red");
    // The mark compares the values as shown to two decimals: 16.744 shows as 16.74, equal to the
    // level, while 16.746 shows as 16.75, above it.
    QTest::newRow("minimum 0.004 above") << QVariant(16.744) << QVariant() << false;
    QTest::newRow("minimum 0.006 above") << QVariant(16.746) << QVariant() << true;
    QTest::newRow("at the minimum") << QVariant(16.74) << QVariant() << false;
    // Mirror cases for a maximum: 16.736 shows as 16.74 and 16.734 as 16.73.
    QTest::newRow("maximum 0.004 below") << QVariant() << QVariant(16.736) << false;
    QTest::newRow("maximum 0.006 below") << QVariant() << QVariant(16.734) << true;
    QTest::newRow("no limit") << QVariant() << QVariant() << false;
    // The minimum shows as "16.75" (halves away from zero), above the level shown.
    QTest::newRow("minimum shown rounded up") << QVariant(16.745) << QVariant() << true;
}

void TestFormulationWorkspace::nutrientMarkAfterRounding()
{
    QFETCH(QVariant, minimo);
    QFETCH(QVariant, maximo);
    QFETCH(bool, red);
    // Captured by reference; the lambda runs inside the constructor, while the fetched values are
    // alive. An invalid QVariant binds as null.
    Loaded l(1, u'.', [&](Database& db) {
        db.exec(QStringLiteral("update formula_propiedad set minimo = ?, maximo = ? where id_propiedad = 1"),
                {minimo, maximo});
    });
    const GridCell cell = l.prop(1, N::Valor);
    QCOMPARE(cell.text, QStringLiteral("16.74"));
    // Red means a red background with white text; otherwise the background is white and the text
    // keeps its default colour, -1.
    QCOMPARE(cell.background, red ? VbColor::Red : VbColor::White);
    QCOMPARE(cell.foreground, red ? VbColor::White : -1);
    QVERIFY(cell.bold);
}

void TestFormulationWorkspace::ingredientMarkOnShownValues_data()
{
    // The soy amount (as fed) against its limits: only a difference the grid shows is red.
    QTest::addColumn<QVariant>("minimo");
    QTest::addColumn<QVariant>("maximo");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("red");
    // The stored amount differs from the limit only in its last bit and shows as the same
    // three-decimal text, so it gets no mark.
    QTest::newRow("maximum but for the last bit")
        << QVariant() << QVariant(32.782) << 32.782000000000004 << "32.782" << false;
    QTest::newRow("above the maximum") << QVariant() << QVariant(32.782) << 32.783 << "32.783" << true;
    QTest::newRow("minimum but for the last bit")
        << QVariant(32.782) << QVariant() << 32.781999999999996 << "32.782" << false;
    QTest::newRow("below the minimum") << QVariant(32.782) << QVariant() << 32.781 << "32.781" << true;
    // 32.7825 shows as "32.783" (halves away from zero): above the maximum shown.
    QTest::newRow("shown rounded up above the maximum")
        << QVariant() << QVariant(32.782) << 32.7825 << "32.783" << true;
    // A minimum equal to the maximum fixes the amount; a last-bit difference is not marked, but a
    // shown one of 0.001 is.
    QTest::newRow("fixed, last bit above") << QVariant(3.0) << QVariant(3.0) << 3.0000000000000004 << "3.000" << false;
    QTest::newRow("fixed, last bit below") << QVariant(3.0) << QVariant(3.0) << 2.9999999999999996 << "3.000" << false;
    QTest::newRow("fixed, widened by 0.001") << QVariant(3.0) << QVariant(3.0) << 2.999 << "2.999" << true;
}

void TestFormulationWorkspace::ingredientMarkOnShownValues()
{
    QFETCH(QVariant, minimo);
    QFETCH(QVariant, maximo);
    QFETCH(double, amount);
    QFETCH(QString, shown);
    QFETCH(bool, red);
    Loaded l(1, u'.', [&](Database& db) {
        db.exec(QStringLiteral("update formula_producto set minimo = ?, maximo = ?, cantidad_humeda = ? "
                               "where id_producto = 2"),
                {minimo, maximo, amount});
    });
    // Exact comparison on purpose: the last bit must survive the load, or these rows would test
    // nothing.
    QVERIFY(l.ing(2).cantidad_humeda == amount); // the stored double, not a rounded one
    const GridCell cell = l.prod(2, C::CantidadHumeda);
    QCOMPARE(cell.text, shown);
    QCOMPARE(cell.background, red ? VbColor::Red : -1);
    QCOMPARE(cell.foreground, red ? VbColor::White : -1);
}

void TestFormulationWorkspace::nutrientsSortedAsCataloguesSearch()
{
    Loaded l(1, u'.', [](Database& db) {
        // Names mixing case and accents, to check that the sort ignores both.
        db.exec(QStringLiteral("insert into propiedades values (3, 'Zinc', 'ppm'), (4, 'álcali', '%'), "
                               "(5, 'Acido', '%'), (6, 'Ácido', '%'), (7, 'calcio', '%')"));
        for (int id = 3; id <= 7; ++id)
            db.exec(QStringLiteral("insert into formula_propiedad values (1, ?, 1, null, null)"), {id});
    });
    QStringList names;
    for (const NutrientLine& n : l.ws.formula().nutrients) names << n.nombre;
    // Folded names tie for the two acids; the exact text breaks the tie.
    QCOMPARE(names, QStringLiteral("Acido Ácido álcali calcio Energía Proteína Zinc").split(u' '));
    // Grid rows follow the sorted order, so álcali is third.
    QCOMPARE(l.ws.nutrientCell(2, N::Nombre).text, QStringLiteral("álcali"));
}

void TestFormulationWorkspace::ownCustomer_data()
{
    // Formula 1 is version 0 of code 10; formula 2 is version 1 of the same code.
    QTest::addColumn<qint64>("own");
    QTest::addColumn<qint64>("other");
    QTest::addColumn<QString>("cliente");
    QTest::newRow("own customer") << qint64(1) << qint64(2) << "Estancia La Paz";
    // A formula with no customer of its own gives an empty name, even though version 1 of the same
    // code has one.
    QTest::newRow("none, the other version has one") << qint64(0) << qint64(2) << "";
    QTest::newRow("own customer, the other has none") << qint64(2) << qint64(0) << "Tambo Sur";
}

void TestFormulationWorkspace::ownCustomer()
{
    QFETCH(qint64, own);
    QFETCH(qint64, other);
    QFETCH(QString, cliente);
    Loaded l(1, u'.', [&](Database& db) {
        db.exec(QStringLiteral("insert into clientes values (1, 'Estancia La Paz', '', '', '', ''), "
                               "(2, 'Tambo Sur', '', '', '', '')"));
        db.exec(QStringLiteral("update formulas set idCliente = ? where id_formula = 1"), {own});
        // A copy of formula 1 as id 2, version 1 of the same code, with its own customer.
        db.exec(QStringLiteral("insert into formulas select 2, codigo, producto, cantidad, 1, fecha_creacion, null, "
                               "tipoBase, tipoBaseNutrientes, idBase, ? from formulas where id_formula = 1"),
                {other});
    });
    QCOMPARE(l.ws.formula().header.cliente, cliente);
    QCOMPARE(l.ws.formula().header.idCliente, own);
    // The header keeps the loaded formula's version, 0.
    QCOMPARE(l.ws.formula().header.version, qint64(0));
}

void TestFormulationWorkspace::editors_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QVariant>("stored"); // invalid: null
    QTest::addColumn<bool>("changes");    // the formula counts as modified
    // Ingredient limits accept 0 to 1000 inclusive and round to three decimals; an empty text
    // clears the limit.
    QTest::newRow("limit 1000") << Kind::IngredientLimit << "maximo"
                                << "1000"
                                << "" << QVariant(1000.0) << true;
    QTest::newRow("limit 1000.0001") << Kind::IngredientLimit << "maximo"
                                     << "1000.0001"
                                     << "El valor debe ser menor a 1000 unidades" << QVariant(40.0) << false;
    QTest::newRow("limit -1") << Kind::IngredientLimit << "maximo"
                              << "-1"
                              << "El valor debe ser mayor que cero" << QVariant(40.0) << false;
    QTest::newRow("limit 0") << Kind::IngredientLimit << "maximo"
                             << "0"
                             << "" << QVariant(0.0) << true;
    QTest::newRow("limit cleared") << Kind::IngredientLimit << "maximo"
                                   << ""
                                   << "" << QVariant() << true;
    QTest::newRow("limit text") << Kind::IngredientLimit << "maximo"
                                << "mucho"
                                << "El valor debe ser numérico" << QVariant(40.0) << false;
    // A comma is read as the decimal point even though this workspace's separator is '.'; 2.12345
    // rounds to 2.123.
    QTest::newRow("limit 3 decimals") << Kind::IngredientLimit << "minimo"
                                      << "2,12345"
                                      << "" << QVariant(2.123) << true;
    // An empty price keeps the old one and does not count as a change.
    QTest::newRow("price empty keeps") << Kind::Price << "costo_humeda"
                                       << ""
                                       << "" << QVariant(0.45) << false;
    // Prices round to four decimals: 0.123456 becomes 0.1235.
    QTest::newRow("price 4 decimals") << Kind::Price << "costo_humeda"
                                      << "0.123456"
                                      << "" << QVariant(0.1235) << true;
    QTest::newRow("price negative") << Kind::Price << "costo_humeda"
                                    << "-2"
                                    << "El valor debe ser mayor que cero" << QVariant(0.45) << false;
    // An empty amount is taken as 0.
    QTest::newRow("quantity empty is 0") << Kind::Amount << "cantidad_humeda"
                                         << ""
                                         << "" << QVariant(0.0) << true;
    QTest::newRow("quantity text") << Kind::Amount << "cantidad_humeda"
                                   << "x"
                                   << "El valor debe ser numérico" << QVariant(25.0) << false;
    // Nutrient limits may be negative and round to two decimals, -1.555 to -1.56; blank text
    // clears them.
    QTest::newRow("nutrient limit negative") << Kind::NutrientLimit << "maximo"
                                             << "-1,555"
                                             << "" << QVariant(-1.56) << true;
    QTest::newRow("nutrient limit cleared") << Kind::NutrientLimit << "minimo"
                                            << " "
                                            << "" << QVariant() << true;
    QTest::newRow("nutrient limit text") << Kind::NutrientLimit << "minimo"
                                         << "15 %"
                                         << "El valor debe ser numérico" << QVariant(15.0) << false;
}

void TestFormulationWorkspace::editors()
{
    QFETCH(Kind, kind);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QVariant, stored);
    QFETCH(bool, changes);
    Loaded l;
    // Ingredient editors on soy (id 2), the nutrient editor on protein (id 1).
    const qint64 id = kind == Kind::NutrientLimit ? 1 : 2;
    // stay is set exactly when there is a message.
    const auto out = l.ws.commitEdit(kind, field, id, text);
    QCOMPARE(out.message, message);
    QCOMPARE(out.stay, !message.isEmpty());
    std::optional<double> v;
    if (kind == Kind::NutrientLimit) {
        v = field == QStringLiteral("maximo") ? l.nut(1).maximo : l.nut(1).minimo;
    } else {
        const IngredientLine& r = l.ing(2);
        v = field == QStringLiteral("maximo")         ? r.maximo
            : field == QStringLiteral("minimo")       ? r.minimo
            : field == QStringLiteral("costo_humeda") ? r.costo_humeda
                                                      : r.cantidad_humeda;
    }
    // An invalid stored value means the field must be empty.
    QCOMPARE(v.has_value(), stored.isValid());
    if (stored.isValid()) QCOMPARE(*v, stored.toDouble());
    QCOMPARE(l.ws.modified(), changes);
}

void TestFormulationWorkspace::quantityConversions_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seca");
    QTest::addColumn<double>("humeda");
    QTest::newRow("as fed 100") << "cantidad_humeda"
                                << "100" << 35.0 << 100.0;
    // Burlanda's dry matter is 35 %, so either field sets the other: 35 on dry matter is 100 as
    // fed.
    QTest::newRow("dry 35") << "cantidad_seca"
                            << "35" << 35.0 << 100.0;
}

void TestFormulationWorkspace::quantityConversions()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(double, seca);
    QFETCH(double, humeda);
    Loaded l;
    QVERIFY(l.ws.commitEdit(Kind::Amount, field, 3, text).message.isEmpty());
    const IngredientLine& r = l.ing(3);
    QCOMPARE(*r.cantidad_seca, seca);
    QCOMPARE(*r.cantidad_humeda, humeda);
    // Every share and total follows the new amounts; the grid reorders by share.
    QCOMPARE_NEAR(l.ws.totals().porcentajeHumeda, 1.0, 1e-12);
    // 75 + 25 + 100 as fed.
    QCOMPARE(l.ws.totals().cantidadHumeda, 200.0);
    QCOMPARE(*r.porcentaje_humeda, 100.0 / 200.0);
    // Burlanda, at 100 of 200, now leads the grid and is bold as a used row.
    QCOMPARE(l.ws.formula().ingredients.front().id, 3);
    QCOMPARE(l.prod(3, C::PorcentajeHumeda).text, QStringLiteral("50.00"));
    QVERIFY(l.prod(3, C::Nombre).bold);
    // All quantities at zero give zero shares.
    for (qint64 id : {1, 2, 3}) l.edit(Kind::Amount, "cantidad_humeda", id, QStringLiteral("0"));
    for (const auto& p : l.ws.formula().ingredients) {
        QCOMPARE(*p.porcentaje_humeda, 0.0);
        QCOMPARE(*p.porcentaje_seca, 0.0);
    }
    QVERIFY(l.ws.shareTotalOff(Basis::AsFed));
    QVERIFY(l.ws.shareTotalOff(Basis::Dry));
}

void TestFormulationWorkspace::priceConversion()
{
    Loaded l;
    // Burlanda at 7 as fed, over 35 % dry matter, costs 20 on dry matter.
    l.edit(Kind::Price, "costo_humeda", 3, QStringLiteral("7"));
    QCOMPARE(*l.ing(3).costo_seca(), 20.0);
    l.edit(Kind::Price, "costo_humeda", 1, QStringLiteral("0.4"));
    // The totals follow at once: maize 75 at 0.4 and soy 25 at 0.45.
    QCOMPARE(l.ws.totals().costoTotal, 41.25);
    QCOMPARE(l.prod(1, C::CostoTotal).text, QStringLiteral("$ 30.00"));
    // The dry price is the as-fed price divided by the dry matter.
    QCOMPARE(l.prod(1, C::CostoSeca).value.value_or(-1), 0.4 / 0.88);
}

void TestFormulationWorkspace::batchQuantity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<double>("cantidad");
    // An empty text is taken as 0; a numeric one rounds to three decimals, so 12.34567 becomes
    // 12.346; a refused text keeps the stored 100.
    QTest::newRow("empty") << ""
                           << "" << 0.0;
    QTest::newRow("rounded") << "12,34567"
                             << "" << 12.346;
    QTest::newRow("text") << "cien"
                          << "Debe ingresar un valor Numérico" << 100.0;
}

void TestFormulationWorkspace::batchQuantity()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(double, cantidad);
    Loaded l;
    const auto out = l.ws.setBatchQuantity(text);
    QCOMPARE(out.message, message);
    // A refused text keeps the editor open.
    QCOMPARE(out.stay, !message.isEmpty());
    QCOMPARE(l.ws.formula().cantidad, cantidad);
}

void TestFormulationWorkspace::basisCoupling()
{
    Loaded l;
    l.ws.setIngredientBasis(Basis::Dry); // dry-matter ingredients pull the nutrients to dry matter
    QCOMPARE(l.ws.formula().ingredientBasis, Basis::Dry);
    QCOMPARE(l.ws.formula().nutrientBasis, Basis::Dry);
    l.ws.setNutrientBasis(Basis::AsFed); // as-fed nutrients pull the ingredients to as fed
    QCOMPARE(l.ws.formula().ingredientBasis, Basis::AsFed);
    QCOMPARE(l.ws.formula().nutrientBasis, Basis::AsFed);
    // Nutrients on dry matter do not pull as-fed ingredients back: only the two directions above
    // are coupled.
    l.ws.setNutrientBasis(Basis::Dry);
    QCOMPARE(l.ws.formula().ingredientBasis, Basis::AsFed);
    QCOMPARE(l.ws.formula().nutrientBasis, Basis::Dry);
    QCOMPARE(l.ws.baseNutCaption(), QStringLiteral("Base Seca"));
}

void TestFormulationWorkspace::addAndRemove()
{
    Loaded l;
    // Duplicates are refused with a message, and the list keeps its three lines.
    QCOMPARE(l.ws.addIngredient(2), QStringLiteral("El Ingrediente Ya se encuentra Asginado a la Fórmula"));
    QCOMPARE(l.ws.addNutrient(1, QStringLiteral("Proteína")),
             QStringLiteral("El Nutriente Ya se encuentra Asginada a la Fórmula"));
    QCOMPARE(l.ws.formula().ingredients.size(), std::size_t(3));
    // An ingredient with 0 dry matter in the catalogue is refused when added.
    WorkspaceFixture::addIngredient(l.db(), 4, QStringLiteral("Sin secar"), 1.0, 0, {});
    QCOMPARE(l.ws.addIngredient(4),
             QStringLiteral("El Ingrediente no posee materia seca definida\n\nEl ingrediente Sin "
                            "secar no se ha ingresado a la Fórmule"));
    WorkspaceFixture::addIngredient(l.db(), 5, QStringLiteral("Expeller O'Higgins"), 0.3, 91, {40.0});
    // It is added with minimum 0, no maximum and a dry price of 0.3 / 0.91; it is grey because it
    // has no amount yet.
    QVERIFY(l.ws.addIngredient(5).isEmpty());
    const IngredientLine& added = l.ing(5);
    QCOMPARE(*added.minimo, 0.0);
    QVERIFY(!added.maximo);
    QCOMPARE(*added.costo_seca(), 0.3 / 0.91);
    QCOMPARE(l.prod(5, C::Nombre).text, QStringLiteral("Expeller O'Higgins"));
    QCOMPARE(l.prod(5, C::Nombre).background, VbColor::LightGrey);
    l.db().exec(QStringLiteral("insert into propiedades values (3, 'Calcio', '%')"));
    QVERIFY(l.ws.addNutrient(3, QStringLiteral("Calcio")).isEmpty());
    QCOMPARE(l.ws.formula().nutrients.back().nombre, QStringLiteral("Calcio"));
    // An added nutrient has no level until the results are computed again.
    QVERIFY(!l.ws.formula().nutrients.back().valor);

    // Without maize, soy's 25 is the whole batch.
    QVERIFY(l.ws.removeIngredient(1).isEmpty());
    QCOMPARE(*l.ing(2).porcentaje_humeda, 1.0);
    QCOMPARE(l.ws.totals().cantidadHumeda, 25.0);
    // Removing an id that is no longer present is refused.
    QCOMPARE(l.ws.removeIngredient(1), QStringLiteral("No se pudo eliminar el Ingrediente"));
    QVERIFY(l.ws.removeNutrient(3).isEmpty());
    QCOMPARE(l.ws.removeNutrient(3), QStringLiteral("No se pudo eliminar el Nutriente"));
    // Nothing reached the database.
    QCOMPARE(l.db().scalar(QStringLiteral("select count(*) from formula_producto")).toInt(), 3);
    // Adding and removing change only the workspace; the stored lines stay as they were.
    QCOMPARE(l.db().scalar(QStringLiteral("select count(*) from formula_propiedad")).toInt(), 2);
}

void TestFormulationWorkspace::catalogueRefreshes()
{
    Loaded l;
    l.db().exec(QStringLiteral("update productos set materia_seca = 50, costo = 1 where id_producto = 2"));
    // This only marks soy's cells; the values stay until the refreshes below.
    l.ws.refreshCatalogueMarks(2);
    QCOMPARE(l.prod(2, C::MateriaSeca).background, VbColor::Red);
    QCOMPARE(l.prod(2, C::CostoHumeda).background, VbColor::Green);
    l.ws.refreshDryMatter(); // as fed: the as-fed amount stays, the dry amount follows
    const IngredientLine& r = l.ing(2);
    QCOMPARE(*r.materia_seca, 50.0);
    QCOMPARE(*r.cantidad_humeda, 25.0);
    QCOMPARE(*r.cantidad_seca, 12.5);
    // Price 0.45 over 50 % dry matter.
    QCOMPARE(*r.costo_seca(), 0.9);
    QCOMPARE(l.prod(2, C::MateriaSeca).background, -1);
    l.ws.refreshPrices();
    QCOMPARE(*r.costo_humeda, 1.0);
    QCOMPARE(*r.costo_seca(), 2.0);
    QCOMPARE(l.prod(2, C::CostoHumeda).background, -1);
    // Maize 75 × 0.20 plus soy 25 × 1.
    QCOMPARE(l.ws.totals().costoTotal, 75 * 0.2 + 25 * 1.0);
}

void TestFormulationWorkspace::staleCatalogue_data()
{
    QTest::addColumn<bool>("otherProgram");
    QTest::newRow("changed by this program") << false;
    QTest::newRow("changed by another program") << true;
}

void TestFormulationWorkspace::staleCatalogue()
{
    QFETCH(bool, otherProgram);
    Loaded l;
    QCOMPARE(l.prop(1, N::Valor).text, QStringLiteral("16.74"));
    l.ws.actuResultados(); // read once more: what is read stays until the catalogue changes
    // Soy's protein is lowered in the catalogue while the formula is open.
    const QString lower =
        QStringLiteral("update producto_propiedad set valor = 40 where id_producto = 2 and id_propiedad = 1");
    // The other program is a second connection to the same database, so nothing in this connection
    // can know of the change.
    if (otherProgram)
        l.t.open()->exec(lower);
    else
        l.db().exec(lower);

    // The results refresh reads the catalogue as it is now: 9*0.88*0.75 + 40*0.9*0.25 misses the minimum.
    l.ws.actuResultados();
    QCOMPARE_NEAR(*l.nut(1).valor, 9 * 0.88 * 0.75 + 40 * 0.9 * 0.25, 1e-12);
    // 5.94 + 40 × 0.9 × 0.25 = 14.94, below the minimum of 15, so the cell is red.
    QCOMPARE(l.prop(1, N::Valor).text, QStringLiteral("14.94"));
    QCOMPARE(l.prop(1, N::Valor).background, VbColor::Red);

    // So does formulating: soy covers the minimum with its new protein (36 per unit as fed, maize 7.92).
    const FormulationRun run = l.ws.formulate(QStringLiteral("100"));
    QVERIFY(run.outcome.solucion);
    QCOMPARE(run.outcome.solucion->status, opt::SolveStatus::Optimal);
    // The soy share s solves 7.92 (1 − s) + 36 s = 15.
    QCOMPARE_NEAR(*l.ing(2).porcentaje_humeda, (15 - 7.92) / (36 - 7.92), 1e-6);
    QCOMPARE_NEAR(*l.nut(1).valor, 15, 1e-6);
    QCOMPARE(l.prop(1, N::Valor).text, QStringLiteral("15.00"));
    QCOMPARE(l.prop(1, N::Valor).background, VbColor::White);
}

void TestFormulationWorkspace::catalogueRefreshReadsCatalogueNow_data()
{
    QTest::addColumn<bool>("dryMatter");
    QTest::newRow("dry matter") << true;
    QTest::newRow("prices") << false;
}

void TestFormulationWorkspace::catalogueRefreshReadsCatalogueNow()
{
    QFETCH(bool, dryMatter);
    Loaded l;
    // Soy edited in the catalogue while the formula is open (from the pick list of "Agregar"), not
    // through the ingredient screen the grid opens.
    l.db().exec(QStringLiteral("update productos set materia_seca = 80, costo = 0.6 where id_producto = 2"));
    if (dryMatter) {
        l.ws.refreshDryMatter();
        QCOMPARE(l.ing(2).materia_seca.value_or(-1), 80.0);
        // As fed, the as-fed 25 stays and the dry amount follows: 25 × 0.8.
        QCOMPARE(l.ing(2).cantidad_seca.value_or(-1), 25 * 0.8);
        QCOMPARE(l.prod(2, C::MateriaSeca).background, -1);
        // The next formulation takes soy's protein at 80 % dry matter: 38.4 per unit as fed.
        l.ws.formulate(QStringLiteral("100"));
        QCOMPARE_NEAR(*l.ing(2).porcentaje_humeda, (15 - 7.92) / (48 * 0.8 - 7.92), 1e-6);
        QCOMPARE_NEAR(*l.nut(1).valor, 15, 1e-6);
    } else {
        l.ws.refreshPrices();
        QCOMPARE(l.ing(2).costo_humeda.value_or(-1), 0.6);
        QCOMPARE(l.prod(2, C::CostoHumeda).background, -1);
        // Maize 75 × 0.20 plus soy 25 × 0.6.
        QCOMPARE(l.ws.totals().costoTotal, 75 * 0.2 + 25 * 0.6);
    }
}

void TestFormulationWorkspace::formulateValidationMessages_data()
{
    QTest::addColumn<QString>("cantidad");
    QTest::addColumn<QString>("expected");
    // Unlike setBatchQuantity, formulate refuses an empty text; anything above 1000 is refused
    // too, and each message focuses the quantity field.
    QTest::newRow("not numeric") << "cien"
                                 << "La cantidad a elaborar debe ser numérica";
    QTest::newRow("empty") << ""
                           << "La cantidad a elaborar debe ser numérica";
    QTest::newRow("zero") << "0"
                          << "La cantidad a elaborar debe ser mayor que cero";
    QTest::newRow("above 1000") << "1000.01"
                                << "La cantidad a elaborar no puede ser mayor a 1000";
}

void TestFormulationWorkspace::formulateValidationMessages()
{
    QFETCH(QString, cantidad);
    QFETCH(QString, expected);
    Loaded l;
    const FormulationRun run = l.ws.formulate(cantidad);
    QCOMPARE(noticeTexts(run), QStringList{expected});
    // Each notice is an error under the default title.
    QCOMPARE(run.notices[0].icon, Messages::Icon::Error);
    QCOMPARE(run.notices[0].title, Messages::defaultTitle());
    QVERIFY(run.notices[0].focusQuantity);
    QVERIFY(!run.outcome.solucion);
    // A refused run leaves the formula, its analysis and the modified flag untouched.
    QCOMPARE(l.ws.formula().ingredients.size(), std::size_t(3));
    QCOMPARE(*l.ing(1).cantidad_humeda, 75.0);
    QCOMPARE(l.ws.formula().cantidad, 100.0);
    QVERIFY(l.ws.analysis().empty());
    QVERIFY(!l.ws.modified());
}

void TestFormulationWorkspace::formulateOptimum()
{
    Loaded l;
    const FormulationRun run = l.ws.formulate(QStringLiteral("100"));
    QVERIFY(run.outcome.solucion);
    QCOMPARE(run.outcome.solucion->status, opt::SolveStatus::Optimal);
    QVERIFY(run.notices.empty());
    // There is no contributions caption when the run is solved.
    QVERIFY(!run.aportesCaption);
    // The total rows allow the batch 1e-8 either way.
    QCOMPARE_NEAR(l.ws.totals().porcentajeHumeda, 1.0, 1e-7);
    QVERIFY(!l.ws.shareTotalOff(Basis::AsFed));
    QCOMPARE_NEAR(l.ws.totals().cantidadHumeda, 100.0, 1e-5);
    QCOMPARE(l.ws.quantityText(), QStringLiteral("100.00"));
    QVERIFY(!l.ws.analysis().empty());
    // The analysis begins with ingredient lines, tipo IA, each named after its ingredient.
    QCOMPARE(l.ws.analysis().front().tipo(), QStringLiteral("IA"));
    QCOMPARE(l.ws.analysis().front().detalle, l.ws.formula().ingredient(l.ws.analysis().front().record.id)->nombre);
    // Protein at least 15 as fed: maize 7.92 and soy 43.2 per unit; the cheapest mix just meets it.
    const double protein = *l.nut(1).valor;
    QVERIFY(protein >= 15 - 1e-9);
    QVERIFY(protein < 15 + 1e-6);
    QCOMPARE(l.prop(1, N::Valor).background, VbColor::White);
    const double soy = *l.ing(2).porcentaje_humeda;
    // The soy share comes from 7.92 (1 − s) + 43.2 s = 15, about 0.2007.
    QCOMPARE_NEAR(soy, (15 - 7.92) / (43.2 - 7.92), 1e-5);
    // Maize, at about 0.80, stays first.
    QCOMPARE(l.ws.formula().ingredients.front().id, 1); // largest share first
    // The binding protein minimum is named after the nutrient.
    const auto rn = std::find_if(l.ws.analysis().begin(), l.ws.analysis().end(),
                                 [](const AnalysisLine& a) { return a.tipo() == QStringLiteral("RN"); });
    QVERIFY(rn != l.ws.analysis().end());
    // The RN line for the binding protein minimum is named "Mínimo para" followed by the nutrient.
    QCOMPARE(rn->detalle, QStringLiteral("Mínimo para Proteína"));
}

void TestFormulationWorkspace::formulateOnDryBasis()
{
    Loaded l;
    l.ws.setIngredientBasis(Basis::Dry);
    QCOMPARE(l.ws.formula().nutrientBasis, Basis::Dry);
    // On dry matter the energy maximum 3.2 binds: 3.3 a + 2.9 b = 3.2 gives soy at a quarter.
    const FormulationRun run = l.ws.formulate(QStringLiteral("100"));
    QVERIFY(run.outcome.solucion);
    QCOMPARE(run.outcome.solucion->status, opt::SolveStatus::Optimal);
    const FormulaTotals& t = l.ws.totals();
    QCOMPARE_NEAR(t.cantidadSeca, 100, 1e-5);
    QCOMPARE_NEAR(t.porcentajeSeca, 1, 1e-7);
    QVERIFY(!l.ws.shareTotalOff(Basis::Dry));
    QCOMPARE_NEAR(*l.ing(1).cantidad_seca, 75, 1e-5);
    QCOMPARE_NEAR(*l.ing(2).cantidad_seca, 25, 1e-5);
    // The as-fed amounts follow through each dry matter, and their total is not the batch.
    QCOMPARE_NEAR(*l.ing(1).cantidad_humeda, 75 / 0.88, 1e-5);
    // About 85.23 + 27.78 ≈ 113.0.
    QCOMPARE_NEAR(t.cantidadHumeda, 75 / 0.88 + 25 / 0.9, 1e-5);
    // Energy sits exactly on its maximum.
    QCOMPARE_NEAR(*l.nut(2).valor, 3.2, 1e-9);
    // The quantity field shows the dry total, and the grid marks the dry columns.
    QCOMPARE(l.ws.quantityText(), QStringLiteral("100.00"));
    QVERIFY(l.prod(1, C::CantidadSeca).bold && l.prod(1, C::PorcentajeSeca).bold);
    QVERIFY(!l.prod(1, C::CantidadHumeda).bold);
    QCOMPARE(l.prod(1, C::CantidadSeca).text, QStringLiteral("75.000"));

    // A second "Formular" on the field as shown gives the same mix.
    std::vector<double> before;
    for (const IngredientLine& i : l.ws.formula().ingredients) before.push_back(i.cantidad_seca.value_or(-1));
    // The field shows the dry total, 100.00, so formulating on it again keeps the batch and the
    // amounts.
    const FormulationRun again = l.ws.formulate(l.ws.quantityText());
    QVERIFY(again.notices.empty());
    // The batch stays 100 on dry matter.
    QCOMPARE(l.ws.formula().cantidad, 100.0);
    QCOMPARE(l.ws.quantityText(), QStringLiteral("100.00"));
    for (std::size_t i = 0; i < before.size(); ++i)
        QCOMPARE_NEAR(l.ws.formula().ingredients[i].cantidad_seca.value_or(-1), before[i], 1e-9);
    QCOMPARE_NEAR(l.ws.totals().cantidadSeca, 100, 1e-5);
}

void TestFormulationWorkspace::fixedIngredient_data()
{
    QTest::addColumn<Basis>("basis");
    QTest::newRow("as fed") << Basis::AsFed;
    QTest::newRow("dry matter") << Basis::Dry;
}

// Burlanda is fixed at 3 by equal limits on each basis: its amount lands on 3 on that basis,
// unmarked and bold.
void TestFormulationWorkspace::fixedIngredient()
{
    QFETCH(Basis, basis);
    Loaded l;
    l.ws.setIngredientBasis(basis);
    l.edit(Kind::IngredientLimit, "minimo", 3, QStringLiteral("3"));
    l.edit(Kind::IngredientLimit, "maximo", 3, QStringLiteral("3"));
    const FormulationRun run = l.ws.formulate(QStringLiteral("100"));
    QVERIFY(run.outcome.solucion);
    QCOMPARE(run.outcome.solucion->status, opt::SolveStatus::Optimal);
    QVERIFY2(near(l.ing(3).cantidad(basis), 3.0, 1e-9), qPrintable(QString::number(l.ing(3).cantidad(basis), 'g', 17)));
    const GridCell cell = l.prod(3, basis == Basis::Dry ? C::CantidadSeca : C::CantidadHumeda);
    QCOMPARE(cell.text, QStringLiteral("3.000"));
    QCOMPARE(cell.background, -1);
    QVERIFY(cell.bold);
}

void TestFormulationWorkspace::unlimitedPriceRise()
{
    // Maize alone meets a low protein minimum: no price makes it leave the mix.
    Loaded l(1, u'.', [](Database& db) {
        // Only maize remains, with its 7.92 of protein above the minimum of 5, and there is no
        // energy limit.
        db.exec(QStringLiteral("delete from formula_producto where id_producto <> 1"));
        db.exec(QStringLiteral("update formula_propiedad set minimo = 5, maximo = null where id_propiedad = 1"));
        db.exec(QStringLiteral("delete from formula_propiedad where id_propiedad = 2"));
    });
    l.ws.formulate(QStringLiteral("100"));
    QVERIFY(!l.ws.analysis().empty());
    const AnalysisLine& maize = l.ws.analysis().front();
    QCOMPARE(maize.tipo(), QStringLiteral("IA"));
    QVERIFY(maize.record.id == 1);
    // unlimited flags that no price rise drives maize out of the mix; valor2 is then 0.
    QVERIFY(maize.record.unlimited);
    QCOMPARE(maize.record.valor2, 0.0);

    // With soy to take over, maize's price has a ceiling.
    Loaded two;
    two.ws.formulate(QStringLiteral("100"));
    const auto ia = std::find_if(two.ws.analysis().begin(), two.ws.analysis().end(), [](const AnalysisLine& a) {
        return a.tipo() == QStringLiteral("IA") && a.record.id == 1;
    });
    QVERIFY(ia != two.ws.analysis().end());
    // With soy available, maize's line has a finite, positive valor2.
    QVERIFY(!ia->record.unlimited);
    QVERIFY(ia->record.valor2 > 0);
}

void TestFormulationWorkspace::formulateUnreachableMinimum()
{
    Loaded l;
    l.edit(Kind::NutrientLimit, "minimo", 1, QStringLiteral("60")); // no ingredient has that much protein
    const FormulationRun run = l.ws.formulate(QStringLiteral("100"));
    // The pre-check stops before solving: contributions are returned and there is no solution.
    QVERIFY(run.outcome.aportes);
    QVERIFY(!run.outcome.solucion);
    // The caption shows the limit with two decimals.
    QCOMPARE(run.aportesCaption.value_or(QString()),
             QStringLiteral("PROBLEMA CON RESTRICCIÓN: Mínimo para Proteína = 60.00"));
    QVERIFY(run.aportesNotice);
    QCOMPARE(run.aportesNotice->text, QStringLiteral("No es posible alcanzar el Mínimo para la propiedad Proteína"));
    QCOMPARE(run.aportesNotice->title, QStringLiteral("Se ha cancelado la Formulación"));
    QCOMPARE(run.aportesNotice->icon, Messages::Icon::Error);
    // One contribution row per ingredient, maize first.
    QCOMPARE(run.aportes.size(), std::size_t(3));
    QCOMPARE(run.aportes.front().producto, QStringLiteral("Maíz"));
    // The amounts stay as loaded.
    QCOMPARE(*l.ing(1).cantidad_humeda, 75.0);
}

void TestFormulationWorkspace::formulateInfeasible()
{
    Loaded l;
    // Each limit is reachable alone, not both together: protein needs soy, energy needs maize.
    l.edit(Kind::NutrientLimit, "minimo", 2, QStringLiteral("2.9"));
    l.edit(Kind::NutrientLimit, "maximo", 2, QString());
    const FormulationRun run = l.ws.formulate(QStringLiteral("100"));
    QVERIFY(run.outcome.solucion);
    // An infeasible status still comes with a solution whose shares add up to 1, but with no
    // analysis and with a warning notice.
    QCOMPARE(run.outcome.solucion->status, opt::SolveStatus::Infeasible);
    QVERIFY(l.ws.analysis().empty());
    QCOMPARE_NEAR(l.ws.totals().porcentajeHumeda, 1.0, 1e-7);
    QVERIFY(!run.notices.empty());
    QCOMPARE(run.notices.front().text, QStringLiteral("No es posible cumplir todas las restricciones"));
    QCOMPARE(run.notices.front().title, QStringLiteral("Se ha detenido la Formulación"));
    QCOMPARE(run.notices.front().icon, Messages::Icon::Warning);
}

namespace {
// One action per modified_data row, each being the step whose effect on modified() is tested.
enum class Action {
    None,
    IngredientLimit,
    RefusedLimit,
    Price,
    Amount,
    NutrientLimit,
    SameBatch,
    OtherBatch,
    RefusedBatch,
    Basis,
    SameBasis,
    AddIngredient,
    RemoveNutrient,
    RefreshPrices,
    Formulate,
    RefusedFormulate,
    Refresh,
};
} // namespace
Q_DECLARE_METATYPE(Action)

void TestFormulationWorkspace::modified_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("modified");
    QTest::newRow("loaded") << Action::None << false;
    QTest::newRow("ingredient limit") << Action::IngredientLimit << true;
    QTest::newRow("refused limit") << Action::RefusedLimit << false;
    QTest::newRow("price") << Action::Price << true;
    QTest::newRow("amount") << Action::Amount << true;
    QTest::newRow("nutrient limit") << Action::NutrientLimit << true;
    // 100.000 equals the loaded batch, so nothing changes.
    QTest::newRow("batch unchanged") << Action::SameBatch << false;
    QTest::newRow("batch changed") << Action::OtherBatch << true;
    QTest::newRow("refused batch") << Action::RefusedBatch << false;
    QTest::newRow("basis") << Action::Basis << true;
    QTest::newRow("same basis") << Action::SameBasis << false;
    QTest::newRow("ingredient added") << Action::AddIngredient << true;
    QTest::newRow("nutrient removed") << Action::RemoveNutrient << true;
    // Taking the catalogue's prices counts as a change even when they match.
    QTest::newRow("catalogue prices") << Action::RefreshPrices << true;
    QTest::newRow("formulated") << Action::Formulate << true;
    QTest::newRow("refused formulation") << Action::RefusedFormulate << false;
    // Recomputing the results does not count as a change.
    QTest::newRow("results refreshed") << Action::Refresh << false;
}

void TestFormulationWorkspace::modified()
{
    QFETCH(Action, action);
    QFETCH(bool, modified);
    Loaded l;
    QVERIFY(!l.ws.modified());
    switch (action) {
    case Action::None:
        break;
    case Action::IngredientLimit:
        l.edit(Kind::IngredientLimit, "maximo", 2, QStringLiteral("30"));
        break;
    case Action::RefusedLimit:
        QVERIFY(l.ws.commitEdit(Kind::IngredientLimit, QStringLiteral("maximo"), 2, QStringLiteral("x")).stay);
        break;
    case Action::Price:
        l.edit(Kind::Price, "costo_humeda", 2, QStringLiteral("0.5"));
        break;
    case Action::Amount:
        l.edit(Kind::Amount, "cantidad_humeda", 3, QStringLiteral("1"));
        break;
    case Action::NutrientLimit:
        l.edit(Kind::NutrientLimit, "maximo", 1, QStringLiteral("20"));
        break;
    case Action::SameBatch:
        l.ws.setBatchQuantity(QStringLiteral("100.000"));
        break;
    case Action::OtherBatch:
        l.ws.setBatchQuantity(QStringLiteral("120"));
        break;
    case Action::RefusedBatch:
        QVERIFY(l.ws.setBatchQuantity(QStringLiteral("mucho")).stay);
        break;
    case Action::Basis:
        l.ws.setNutrientBasis(Basis::Dry);
        break;
    case Action::SameBasis:
        l.ws.setIngredientBasis(Basis::AsFed);
        break;
    case Action::AddIngredient:
        WorkspaceFixture::addIngredient(l.db(), 4, QStringLiteral("Afrechillo"), 0.1, 89, {15.0});
        QVERIFY(l.ws.addIngredient(4).isEmpty());
        break;
    case Action::RemoveNutrient:
        QVERIFY(l.ws.removeNutrient(2).isEmpty());
        break;
    case Action::RefreshPrices:
        l.ws.refreshPrices();
        break;
    case Action::Formulate:
        QVERIFY(l.ws.formulate(QStringLiteral("100")).notices.empty());
        break;
    case Action::RefusedFormulate:
        QVERIFY(!l.ws.formulate(QStringLiteral("0")).notices.empty());
        break;
    case Action::Refresh:
        l.ws.actuResultados();
        break;
    }
    // Only the rows that change a value, the line set or the basis count; refusals, unchanged
    // values and refreshed results do not.
    QCOMPARE(l.ws.modified(), modified);
}

void TestFormulationWorkspace::saveWritesAndReloads()
{
    Loaded l;
    l.edit(Kind::IngredientLimit, "maximo", 2, QStringLiteral("30"));
    l.edit(Kind::NutrientLimit, "maximo", 1, QStringLiteral("18"));
    QVERIFY(l.ws.removeIngredient(3).isEmpty());
    l.ws.formulate(QStringLiteral("100"));
    QVERIFY(l.ws.modified());
    QString error;
    // Reads the stored header for formula 1, failing the test with its error text if none comes
    // back.
    const auto form = FormulaHeader::load(l.db(), 1, 1, 0, &error);
    QVERIFY2(form, qPrintable(error));
    const Formula& f = l.ws.formula();
    // save runs the header writer, which returns the formula id, then stores the lines and
    // reloads.
    const qint64 id = l.ws.save(
        [&](Database& db) {
            return FormulaHeader::write(db, *form, f.cantidad, f.ingredientBasis == Basis::Dry,
                                        f.nutrientBasis == Basis::Dry, 1, QDate(2026, 4, 1));
        },
        l.messages);
    QCOMPARE(id, qint64(1));
    QVERIFY(!l.ws.modified());
    QVERIFY(l.messages.shown.isEmpty());
    // The rows stored are the formula's lines, and the workspace holds them as reloaded.
    Database& db = l.db();
    // Burlanda was removed, so two lines are stored.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from formula_producto where id_formula = 1")).toInt(), 2);
    // The edited limits are in the database.
    QCOMPARE(db.scalar(QStringLiteral("select maximo from formula_producto where id_producto = 2")).toDouble(), 30.0);
    QCOMPARE(db.scalar(QStringLiteral("select maximo from formula_propiedad where id_propiedad = 1")).toDouble(), 18.0);
    const double soy =
        db.scalar(QStringLiteral("select cantidad_humeda from formula_producto where id_producto = 2")).toDouble();
    QCOMPARE(*l.ing(2).cantidad_humeda, soy);
    // The reload picks up the date the writer stored.
    QCOMPARE(l.ws.formula().header.modificada, QDate(2026, 4, 1));
    QVERIFY(!l.ws.formula().ingredient(3));
    // The stored levels are the new "previous" values: nothing is marked as changed.
    QCOMPARE(*l.nut(1).valorAnterior, *l.nut(1).valor);
    QCOMPARE(l.prop(1, N::Nombre).background, -1);
}

void TestFormulationWorkspace::failedSaveWritesNothing()
{
    Loaded l;
    l.edit(Kind::IngredientLimit, "maximo", 2, QStringLiteral("30"));
    QVERIFY(l.ws.removeIngredient(3).isEmpty());
    // The header and soy's row are written before the removed row's delete fails.
    FailingWrites::make(l.db(), QStringLiteral("no_delete"), QStringLiteral("formula_producto"),
                        FailingWrites::Delete, QStringLiteral("bloqueado"));
    bool failed = false;
    try {
        // The header change and soy's row are undone along with the failed delete, so the whole
        // save acts as one write; the DbError reaches the caller.
        l.ws.save(
            [](Database& db) -> qint64 {
                db.exec(QStringLiteral("update formulas set producto = 'Cambiado' where id_formula = 1"));
                return 1;
            },
            l.messages);
    } catch (const DbError&) {
        failed = true;
    }
    QVERIFY(failed);
    Database& db = l.db();
    QCOMPARE(db.scalar(QStringLiteral("select producto from formulas where id_formula = 1")).toString(),
             QStringLiteral("Iniciador"));
    // All three lines are still stored, and soy's maximum is still 40.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from formula_producto")).toInt(), 3);
    QCOMPARE(db.scalar(QStringLiteral("select maximo from formula_producto where id_producto = 2")).toDouble(), 40.0);
    // The workspace keeps what the user did.
    QVERIFY(l.ws.modified());
    QCOMPARE(*l.ing(2).maximo, 30.0);
    QVERIFY(!l.ws.formula().ingredient(3));
}


// Recalculation quantities come back as a double or as the refusal message; unlike the batch
// field, this parse neither rounds nor caps.
void TestFormulationWorkspace::recalculationQuantity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: taken
    QTest::addColumn<double>("cantidad");
    const QString notNumeric = QStringLiteral("La cantidad debe ser un dato numérico válido");
    const QString notPositive = QStringLiteral("La cantidad debe ser mayor que cero");
    QTest::newRow("text") << "abc" << notNumeric << 0.0;
    QTest::newRow("empty") << "" << notNumeric << 0.0;
    QTest::newRow("zero") << "0" << notPositive << 0.0;
    QTest::newRow("negative") << "-5" << notPositive << 0.0;
    QTest::newRow("comma") << "12,5" << QString() << 12.5;
    QTest::newRow("not rounded") << "0.00001" << QString() << 0.00001;
    QTest::newRow("no upper cap") << "25000" << QString() << 25000.0;
}

void TestFormulationWorkspace::recalculationQuantity()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(double, cantidad);
    const auto read = FormulationWorkspace::recalculationQuantity(text);
    if (!message.isEmpty()) {
        QVERIFY(std::holds_alternative<QString>(read));
        QCOMPARE(std::get<QString>(read), message);
    } else {
        // A quantity that is taken comes back exactly as read.
        QVERIFY(std::holds_alternative<double>(read));
        QCOMPARE(std::get<double>(read), cantidad);
    }
}

void TestFormulationWorkspace::recalculate_data()
{
    QTest::addColumn<Basis>("basis");
    QTest::addColumn<double>("cantidad");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<double>("seca");
    QTest::addColumn<double>("humeda");
    // Soy is 25 % of the batch as fed and 25.42 % of it on dry matter.
    QTest::newRow("as fed, 25 % of 1000") << Basis::AsFed << 1000.0 << qint64(2) << 250 * 90 / 100.0 << 250.0;
    // On dry matter, soy's share is 22.5 / 88.5 ≈ 0.254237, taken at four decimals as 0.2542;
    // maize's 0.7458 makes the two add up to 1, so the batch comes out exact.
    QTest::newRow("dry matter, 25.42 % of 500")
        << Basis::Dry << 500.0 << qint64(2) << 0.2542 * 500 << 0.2542 * 500 / 0.9;
    QTest::newRow("dry matter, maize") << Basis::Dry << 500.0 << qint64(1) << 0.7458 * 500 << 0.7458 * 500 / 0.88;
}

void TestFormulationWorkspace::recalculate()
{
    QFETCH(Basis, basis);
    QFETCH(double, cantidad);
    QFETCH(qint64, id);
    QFETCH(double, seca);
    QFETCH(double, humeda);
    Loaded l;
    l.ws.setIngredientBasis(basis);
    // With true the nutrient limits stay, as checked below; the next test passes false, which
    // rebuilds the nutrient list.
    QVERIFY(l.ws.recalculate(cantidad, true));
    QVERIFY(qAbs(*l.ing(id).cantidad_seca - seca) < 1e-9);
    QVERIFY(qAbs(*l.ing(id).cantidad_humeda - humeda) < 1e-9);
    // The amounts add up to the new batch on the ingredient basis, which the batch field shows.
    const double total = basis == Basis::Dry ? l.ws.totals().cantidadSeca : l.ws.totals().cantidadHumeda;
    QVERIFY(qAbs(total - cantidad) < 1e-9);
    QCOMPARE(l.ws.formula().cantidad, cantidad);
    // The field shows the new batch formatted as a total amount.
    QCOMPARE(l.ws.quantityText(), l.ws.text(cantidad, Figure::TotalAmount));
    QCOMPARE(l.ws.document().history().undoText(), QStringLiteral("Recalcular"));
    // Limits stay.
    QCOMPARE(l.nut(1).minimo, std::optional<double>(15));

    // With no ingredients there is nothing to recalculate: the call returns false and pushes no
    // undo step.
    Loaded none(0);
    QVERIFY(!none.ws.recalculate(cantidad, false));
    QCOMPARE(none.ws.document().history().count(), 0);
}

// Every nutrient the ingredients contain other than 0, ingredient by ingredient in the grid's order,
// first met first; minimum 0, no maximum; the limits typed before are gone.
void TestFormulationWorkspace::recalculateRebuildsNutrients()
{
    Loaded l(1, u'.', [](Database& db) {
        db.exec(QStringLiteral("insert into propiedades values (3, 'Calcio', '%'), (4, 'Fósforo', '%'), "
                               "(5, 'Sodio', '%')"));
        // Values per ingredient and nutrient: burlanda's calcium is 0.5 and soy's phosphorus 0.6,
        // while maize's phosphorus and sodium are zero, so sodium never appears.
        db.exec(QStringLiteral("insert into producto_propiedad values (3, 3, 0.5), (1, 4, 0), (2, 4, 0.6), "
                               "(1, 5, 0)"));
    });
    QCOMPARE(l.ws.formula().ingredients[2].id, qint64(3)); // burlanda last: no share
    QVERIFY(l.ws.recalculate(200, false));
    QStringList names;
    for (const NutrientLine& n : l.ws.formula().nutrients) {
        names << n.nombre;
        QCOMPARE(n.minimo, std::optional<double>(0.0));
        QVERIFY(!n.maximo);
    }
    // Maize's protein and energy come first, then soy's phosphorus, then burlanda's calcium: the
    // order follows the ingredients, not the names.
    QCOMPARE(names, QStringList({"Proteína", "Energía", "Fósforo", "Calcio"}));
    // The levels are the mix's, as fed: soy's phosphorus at 25 % and 90 % dry matter.
    QVERIFY(qAbs(*l.nut(4).valor - 0.6 * 0.9 * 0.25) < 1e-12);
    // Burlanda has no share, so calcium is 0.
    QCOMPARE(*l.nut(3).valor, 0.0);
    // 0.135 is shown as 0.14, halves rounding away from zero.
    QCOMPARE(l.prop(4, N::Valor).text, QStringLiteral("0.14"));

    // One undo restores the nutrients with their limits, the batch and the amounts.
    l.ws.document().history().undo();
    QCOMPARE(l.ws.formula().nutrients.size(), std::size_t(2));
    QCOMPARE(l.nut(1).minimo, std::optional<double>(15));
    QCOMPARE(l.nut(2).maximo, std::optional<double>(3.2));
    QCOMPARE(l.ws.formula().cantidad, 100.0);
    // Soy is back at its loaded 25.
    QCOMPARE(*l.ing(2).cantidad_humeda, 25.0);
}

void TestFormulationWorkspace::recalculateFailedReadChangesNothing()
{
    Loaded l;
    const Formula before = l.ws.formula();
    // Dropping the table makes the rebuild's read throw DbError.
    l.db().exec(QStringLiteral("drop table propiedades"));
    bool failed = false;
    try {
        l.ws.recalculate(500, false);
    } catch (const DbError&) {
        failed = true;
    }
    QVERIFY(failed);
    // The read comes before any change: there is no undo step and the formula is as before.
    QCOMPARE(l.ws.document().history().count(), 0);
    QCOMPARE(l.ws.formula().cantidad, before.cantidad);
    QCOMPARE(l.ws.formula().nutrients.size(), before.nutrients.size());
    QCOMPARE(*l.ing(1).cantidad_humeda, *before.ingredient(1)->cantidad_humeda);
}

QTEST_GUILESS_MAIN(TestFormulationWorkspace)
#include "test_formulation_workspace.moc"
