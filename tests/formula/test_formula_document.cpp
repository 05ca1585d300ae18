/*
 * Tests FormulaDocument, which holds one formula, applies each edit as a step on an undo history,
 * and reports what changed through its changed signal. A Fixture builds an as-fed formula with
 * three ingredients and two nutrients. The document reads the catalogue through a callback, so a
 * test can change catalogue values between steps. The data-driven case applies one edit, checks
 * the step's undo text, then undoes and redoes it, comparing every number. Other cases cover
 * merged typing, undoing formulate and rescale, the saved and modified state, refused edits and
 * the signal's flags.
 */
#include "formula/formula_document.h"
#include "formula_compare.h"

#include <QSignalSpy>
#include <QtTest>
#include <functional>

// Undo and redo give back the formula exactly (numbers compared), typed edits of one cell are one
// step, and "modified" is the history's clean state.
class TestFormulaDocument : public QObject {
    Q_OBJECT
private slots:
    void stepUndoneAndRedone_data();
    void stepUndoneAndRedone();
    void typingIntoOneCellIsOneStep();
    void formulateUndoneGivesBackTheRun();
    void rescaleSetsBatchAndNutrients_data();
    void rescaleSetsBatchAndNutrients();
    void rescaleUndoneGivesBackLevelsNeverComputed();
    void cleanStateIsModified();
    void nothingChangedIsNoStep();
    void neverFormulatedLevelsAreNotMarked();
    void signalsNameWhatChanged();
};

namespace {

// Maize, soy and a by-product: protein and energy contents on dry matter; the mix as fed.
struct Fixture {
    // The document's callback returns a reference to this member, so a Step that edits the
    // catalogue changes what the document reads next.
    CatalogueValues catalogue;
    FormulaDocument doc{[this](const Formula&) -> const CatalogueValues& { return catalogue; }, u'.'};

    Fixture()
    {
        // Protein is nutrient id 1 and energy id 2, both on dry matter.
        auto ingredient = [](std::optional<double> ms, std::optional<double> cost, double protein, double energy) {
            CatalogueValues::Ingredient i;
            i.materia_seca = ms;
            i.costo = cost;
            i.valores = {{1, protein}, {2, energy}};
            return i;
        };
        // Ids 1, 2 and 3 are maize, soy and the by-product; the steps reach maize and soy by index
        // 0 and 1.
        catalogue.ingredients = {{1, ingredient(88, 0.20, 9, 3.3)},
                                 {2, ingredient(90, 0.45, 48, 2.9)},
                                 {3, ingredient(35, 7.0, 30, 2.5)}};
        Formula f;
        f.header.id = 1;
        // With a batch of 100 the as-fed amounts are the shares times 100: 75, 25 and 0.
        f.cantidad = 100;
        f.ingredientBasis = Basis::AsFed;
        f.nutrientBasis = Basis::AsFed;
        auto line = [](qint64 id, const char* name, double ms, double price, double share, std::optional<double> max) {
            IngredientLine l;
            l.id = id;
            l.nombre = QString::fromUtf8(name);
            l.materia_seca = ms;
            l.costo_humeda = price;
            l.minimo = 0.0;
            l.maximo = max;
            l.cantidad_humeda = share * 100;
            l.porcentaje_humeda = share;
            // Dry amount is the as-fed amount times the line's dry matter, e.g. maize 75 × 88 /
            // 100 = 66.
            l.cantidad_seca = share * 100 * ms / 100;
            l.porcentaje_seca = share; // not exactly the dry shares: undo must give back what was there
            return l;
        };
        // Soy's maximum of 40 and the by-product's share of 0 are the values that later cases set
        // again or expect back after an undo.
        f.ingredients = {line(1, "Maíz", 88, 0.20, 0.75, std::nullopt), line(2, "Harina de Soja", 90, 0.45, 0.25, 40),
                         line(3, "Burlanda", 35, 7.0, 0, std::nullopt)};
        NutrientLine protein;
        protein.id = 1;
        protein.nombre = QStringLiteral("Proteína");
        protein.minimo = 15;
        // These levels are the as-fed mix: share × catalogue dry matter / 100 × content. Protein
        // is 0.75 × 0.88 × 9 + 0.25 × 0.9 × 48 = 16.74, and energy is 0.75 × 0.88 × 3.3 + 0.25 ×
        // 0.9 × 2.9 = 2.8305.
        protein.valor = protein.valorAnterior = 16.74;
        NutrientLine energy;
        energy.id = 2;
        energy.nombre = QStringLiteral("Energía");
        energy.maximo = 3.2;
        energy.valor = energy.valorAnterior = 2.8305;
        // Energy comes before protein, so grid order differs from id order and nutrients[0] is
        // energy.
        f.nutrients = {energy, protein};
        // Every case starts from an empty history and an unmodified document.
        doc.reset(f, true);
    }
};

using Step = std::function<void(FormulaDocument&, CatalogueValues&)>;

} // namespace

Q_DECLARE_METATYPE(Step)

void TestFormulaDocument::stepUndoneAndRedone_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("name");
    using L = FormulaDocument::Limit;
    // Undo texts join the edited field with the ingredient's or nutrient's name.
    QTest::newRow("ingredient minimum") << Step([](FormulaDocument& d, CatalogueValues&) {
        d.setIngredientLimit(2, L::Minimum, 10);
    }) << QStringLiteral("Mínimo de Harina de Soja");
    // Emptying soy's maximum of 40 is a change; setting it to 40 again is not a step.
    QTest::newRow("ingredient maximum emptied") << Step([](FormulaDocument& d, CatalogueValues&) {
        d.setIngredientLimit(2, L::Maximum, std::nullopt);
    }) << QStringLiteral("Máximo de Harina de Soja");
    QTest::newRow("price") << Step([](FormulaDocument& d, CatalogueValues&) { d.setPrice(1, 0.31); })
                           << QStringLiteral("Precio de Maíz");
    // The by-product goes from 0 to 200, which changes every line's share.
    QTest::newRow("amount as fed") << Step([](FormulaDocument& d, CatalogueValues&) {
        d.setAmount(3, Basis::AsFed, 200);
    }) << QStringLiteral("Cantidad de Burlanda");
    QTest::newRow("amount on dry matter") << Step([](FormulaDocument& d, CatalogueValues&) {
        d.setAmount(1, Basis::Dry, 12.345);
    }) << QStringLiteral("Cantidad de Maíz");
    QTest::newRow("nutrient limit") << Step([](FormulaDocument& d, CatalogueValues&) {
        d.setNutrientLimit(1, L::Maximum, 18);
    }) << QStringLiteral("Máximo de Proteína");
    QTest::newRow("batch") << Step([](FormulaDocument& d, CatalogueValues&) { d.setBatch(250, QStringLiteral("250")); })
                           << QStringLiteral("Cantidad a elaborar");
    // Both bases dry is a change from the fixture; dry ingredients with as-fed nutrients is
    // refused outright.
    QTest::newRow("bases") << Step([](FormulaDocument& d, CatalogueValues&) { d.setBases(Basis::Dry, Basis::Dry); })
                           << QStringLiteral("Base");
    QTest::newRow("add ingredient") << Step([](FormulaDocument& d, CatalogueValues&) {
        IngredientLine l;
        l.id = 4;
        l.nombre = QStringLiteral("Afrechillo");
        l.materia_seca = 89;
        l.minimo = 0.0;
        d.addIngredient(l);
    }) << QStringLiteral("Agregar Afrechillo");
    QTest::newRow("remove ingredient") << Step([](FormulaDocument& d, CatalogueValues&) { d.removeIngredient(1); })
                                       << QStringLiteral("Quitar Maíz");
    QTest::newRow("add nutrient") << Step([](FormulaDocument& d, CatalogueValues&) {
        NutrientLine n;
        n.id = 7;
        n.nombre = QStringLiteral("Calcio");
        n.minimo = 0.0;
        d.addNutrient(n);
    }) << QStringLiteral("Agregar Calcio");
    QTest::newRow("remove nutrient") << Step([](FormulaDocument& d, CatalogueValues&) { d.removeNutrient(2); })
                                     << QStringLiteral("Quitar Energía");
    // Maize's catalogue dry matter moves from 88 to 86 first, so taking it changes the formula;
    // the Step gets the catalogue by reference for this.
    QTest::newRow("catalogue dry matter") << Step([](FormulaDocument& d, CatalogueValues& c) {
        c.ingredients[0].second.materia_seca = 86;
        d.takeCatalogueDryMatter();
    }) << QStringLiteral("Actualizar M.Seca");
    // Soy's catalogue price moves from 0.45 to 0.5 before it is taken.
    QTest::newRow("catalogue prices") << Step([](FormulaDocument& d, CatalogueValues& c) {
        c.ingredients[1].second.costo = 0.5;
        d.takeCataloguePrices();
    }) << QStringLiteral("Actualizar Precios");
    // A failing QVERIFY here returns from the lambda, not from the test function.
    QTest::newRow("formulate") << Step([](FormulaDocument& d, CatalogueValues&) {
        QVERIFY(d.formulate(100).amountsWritten);
    }) << QStringLiteral("Formular Mínimo Costo");
    QTest::newRow("rescale") << Step([](FormulaDocument& d, CatalogueValues&) { d.rescale(400); })
                             << QStringLiteral("Recalcular");
    QTest::newRow("rescale with the nutrients rebuilt") << Step([](FormulaDocument& d, CatalogueValues&) {
        NutrientLine calcio;
        calcio.id = 7;
        calcio.nombre = QStringLiteral("Calcio");
        calcio.minimo = 0.0;
        calcio.valor = 0.0;
        NutrientLine proteina = calcio;
        proteina.id = 1;
        proteina.nombre = QStringLiteral("Proteína");
        d.rescale(1000, std::vector<NutrientLine>{proteina, calcio});
    }) << QStringLiteral("Recalcular");
}

void TestFormulaDocument::stepUndoneAndRedone()
{
    QFETCH(Step, step);
    QFETCH(QString, name);
    Fixture x;
    // The formula, totals and batch are snapshotted before the step, for comparison after the
    // undo.
    const Formula before = x.doc.formula();
    const FormulaTotals totalsBefore = x.doc.totals();
    const FormulaDocument::Batch batchBefore = x.doc.batch();
    step(x.doc, x.catalogue);
    QCOMPARE(x.doc.history().count(), 1);
    QCOMPARE(x.doc.history().undoText(), name);
    QVERIFY(x.doc.modified());
    const Formula after = x.doc.formula();
    const FormulaDocument::Batch batchAfter = x.doc.batch();
    // The step must change some number, or the undo check below would pass without proving
    // anything.
    QVERIFY(!formulaDifference(before, after).isEmpty());

    x.doc.history().undo();
    // Levels are the mix's with the catalogue as it is now, also after an undo.
    Formula expected = before;
    // The catalogue steps leave the catalogue changed, so the expected undo result is the old
    // formula with its levels recomputed on the present catalogue.
    FormulationService::refresh(expected, x.catalogue);
    QCOMPARE_FORMULA(x.doc.formula(), expected);
    // Only cost and dry matter are compared among the totals.
    QCOMPARE(x.doc.totals().costoTotal, totalsBefore.costoTotal);
    QCOMPARE(x.doc.totals().materiaSeca, totalsBefore.materiaSeca);
    QVERIFY(x.doc.batch() == batchBefore);
    // Undoing to the starting point returns to the clean state, so the document is no longer
    // modified.
    QVERIFY(!x.doc.modified());

    x.doc.history().redo();
    QCOMPARE_FORMULA(x.doc.formula(), after);
    QVERIFY(x.doc.batch() == batchAfter);
    QVERIFY(x.doc.modified());
}

void TestFormulaDocument::typingIntoOneCellIsOneStep()
{
    Fixture x;
    const Formula before = x.doc.formula();
    x.doc.setIngredientLimit(2, FormulaDocument::Limit::Maximum, 30);
    x.doc.setIngredientLimit(2, FormulaDocument::Limit::Maximum, 35);
    x.doc.setAmount(3, Basis::AsFed, 5);
    x.doc.setAmount(3, Basis::AsFed, 7);
    // Another cell is another step.
    x.doc.setIngredientLimit(2, FormulaDocument::Limit::Minimum, 1);
    // 30 then 35 on soy's maximum merge into one step, 5 then 7 on the by-product's amount into
    // another, and soy's minimum is the third.
    QCOMPARE(x.doc.history().count(), 3);
    QCOMPARE(x.doc.formula().ingredient(2)->maximo, std::optional<double>(35));
    x.doc.history().undo();
    x.doc.history().undo();
    // Two undos remove the minimum and the merged amount, bringing the by-product back to 0, while
    // soy's maximum is still 35 until the third.
    QCOMPARE(x.doc.formula().ingredient(3)->cantidad_humeda, std::optional<double>(0));
    QCOMPARE(x.doc.formula().ingredient(2)->maximo, std::optional<double>(35));
    x.doc.history().undo();
    QCOMPARE_FORMULA(x.doc.formula(), before);
}

void TestFormulaDocument::formulateUndoneGivesBackTheRun()
{
    Fixture x;
    QVERIFY(x.doc.formulate(100).amountsWritten);
    const Formula first = x.doc.formula();
    const std::vector<AnalysisLine> records = x.doc.analysis();
    QVERIFY(!records.empty());
    // A second run on a dearer maize: other amounts, other records.
    x.doc.setPrice(1, 0.6);
    QVERIFY(x.doc.formulate(100).amountsWritten);
    QVERIFY(!formulaDifference(first, x.doc.formula()).isEmpty());
    QCOMPARE(x.doc.history().undoText(), QStringLiteral("Formular Mínimo Costo"));
    x.doc.history().undo(); // the second run
    x.doc.history().undo(); // the price
    QCOMPARE_FORMULA(x.doc.formula(), first);
    // Undoing the second run also gives back the first run's analysis records and shown totals,
    // not only the formula.
    QVERIFY(x.doc.analysis() == records);
    QVERIFY(x.doc.totalsShown());
}

void TestFormulaDocument::rescaleSetsBatchAndNutrients_data()
{
    QTest::addColumn<Basis>("basis");
    QTest::addColumn<double>("cantidad");
    QTest::addColumn<bool>("rebuild");
    QTest::newRow("as fed, nutrients kept") << Basis::AsFed << 1000.0 << false;
    QTest::newRow("as fed, nutrients rebuilt") << Basis::AsFed << 250.5 << true;
    QTest::newRow("dry matter, nutrients kept") << Basis::Dry << 0.001 << false;
    QTest::newRow("dry matter, beyond the batch limit") << Basis::Dry << 5000.0 << true;
}

// The batch becomes the new quantity and the amounts add up to it on the ingredient basis, unrounded;
// a rebuilt list replaces the nutrients, limits and all, and its levels are the mix's.
void TestFormulaDocument::rescaleSetsBatchAndNutrients()
{
    QFETCH(Basis, basis);
    QFETCH(double, cantidad);
    QFETCH(bool, rebuild);
    Fixture x;
    // The dry basis requires both bases dry; only ingredients dry with nutrients as fed is
    // refused.
    if (basis == Basis::Dry) x.doc.setBases(Basis::Dry, Basis::Dry);
    // Shares that are not round, so that a rounded amount would show.
    x.doc.setAmount(3, Basis::AsFed, 7.77);
    const Formula before = x.doc.formula();
    const int steps = x.doc.history().count();
    std::optional<std::vector<NutrientLine>> list;
    if (rebuild) {
        NutrientLine n;
        n.id = 2;
        n.nombre = QStringLiteral("Energía");
        n.minimo = 0.0;
        n.valor = 0.0;
        list = std::vector<NutrientLine>{n};
    }
    // rescale reports success, and the success adds exactly one history step.
    QVERIFY(x.doc.rescale(cantidad, list));
    QCOMPARE(x.doc.history().count(), steps + 1);
    const Formula& f = x.doc.formula();
    QCOMPARE(f.cantidad, cantidad);
    double total = 0;
    for (const IngredientLine& l : f.ingredients) {
        const IngredientLine& b = *before.ingredient(l.id);
        // The shares stay put and each amount becomes share × new batch; QCOMPARE on doubles is
        // fuzzy, so tiny rounding differences pass.
        QCOMPARE(l.porcentaje(basis), b.porcentaje(basis));
        QCOMPARE(l.cantidad(basis), b.porcentaje(basis) * cantidad);
        const double ms = *l.materia_seca / 100;
        // The other basis follows through the line's dry matter, e.g. 100 as fed at 88 % gives 88
        // dry.
        if (basis == Basis::AsFed)
            QCOMPARE(*l.cantidad_seca, *l.cantidad_humeda * ms);
        else
            QCOMPARE(*l.cantidad_humeda, *l.cantidad_seca / ms);
        total += l.cantidad(basis);
    }
    // A relative tolerance, so the 0.001 batch allows 1e-12 and the 5000 batch 5e-6.
    QVERIFY(qAbs(total - cantidad) <= 1e-9 * cantidad);
    if (rebuild) {
        QCOMPARE(f.nutrients.size(), std::size_t(1));
        QCOMPARE(f.nutrients[0].id, qint64(2));
        QCOMPARE(f.nutrients[0].minimo, std::optional<double>(0.0));
        QVERIFY(!f.nutrients[0].maximo);
        // The level is the mix's (the refresh follows), not the 0 the line came with.
        QVERIFY(f.nutrients[0].valor && *f.nutrients[0].valor > 2.5);
    } else {
        QCOMPARE(f.nutrients.size(), before.nutrients.size());
        for (std::size_t i = 0; i < f.nutrients.size(); ++i) {
            QCOMPARE(f.nutrients[i].minimo, before.nutrients[i].minimo);
            QCOMPARE(f.nutrients[i].maximo, before.nutrients[i].maximo);
        }
    }
    // One undo gives back the whole pre-rescale formula, nutrient list included.
    x.doc.history().undo();
    QCOMPARE_FORMULA(x.doc.formula(), before);
}

void TestFormulaDocument::rescaleUndoneGivesBackLevelsNeverComputed()
{
    Fixture x;
    NutrientLine calcio;
    calcio.id = 7;
    calcio.nombre = QStringLiteral("Calcio");
    calcio.minimo = 0.0;
    // The added line has no level, and rescale with a rebuilt list drops it.
    x.doc.addNutrient(calcio); // no level until the next refresh
    const Formula before = x.doc.formula();
    QVERIFY(!before.nutrient(7)->valor);
    NutrientLine energia = calcio;
    energia.id = 2;
    energia.nombre = QStringLiteral("Energía");
    energia.valor = 0.0;
    QVERIFY(x.doc.rescale(500, std::vector<NutrientLine>{energia}));
    QVERIFY(!x.doc.formula().nutrient(7));
    x.doc.history().undo();
    QCOMPARE_FORMULA(x.doc.formula(), before);
    // Undo gives back the absent level as it was, not a level computed during the rescale.
    QVERIFY(!x.doc.formula().nutrient(7)->valor);
    // Without a rebuilt list the refresh gives the new line its level.
    x.doc.rescale(500);
    // A rescale without a list keeps the calcium line and fills in its level; undoing that gives
    // back the empty level again.
    QVERIFY(x.doc.formula().nutrient(7)->valor);
    x.doc.history().undo();
    QCOMPARE_FORMULA(x.doc.formula(), before);
}

void TestFormulaDocument::cleanStateIsModified()
{
    Fixture x;
    QSignalSpy changed(&x.doc, &FormulaDocument::changed);
    x.doc.setPrice(1, 0.3);
    // saved marks the present history state as clean.
    x.doc.saved(x.doc.formula()); // "Grabar"
    QVERIFY(!x.doc.modified());
    // Undoing past the save is a change again; back to it, none.
    x.doc.history().undo();
    QVERIFY(x.doc.modified());
    x.doc.history().redo();
    QVERIFY(!x.doc.modified());
    // A new step after redo leaves the clean state behind.
    x.doc.setPrice(1, 0.4);
    QVERIFY(x.doc.modified());
    // "Cancelar": the formula as read, nothing to undo.
    x.doc.reset(x.doc.formula(), false);
    QVERIFY(!x.doc.modified());
    QVERIFY(!x.doc.history().canUndo());
}

void TestFormulaDocument::nothingChangedIsNoStep()
{
    Fixture x;
    // Each edit repeats the fixture's value: soy maximum 40, maize price 0.20, protein minimum 15.
    // So each returns false and records no step.
    QVERIFY(!x.doc.setIngredientLimit(2, FormulaDocument::Limit::Maximum, 40));
    QVERIFY(!x.doc.setPrice(1, 0.20));
    QVERIFY(!x.doc.setNutrientLimit(1, FormulaDocument::Limit::Minimum, 15));
    QVERIFY(!x.doc.setBases(Basis::AsFed, Basis::AsFed));
    QVERIFY(!x.doc.setBases(Basis::Dry, Basis::AsFed)); // never allowed
    // Id 99 is not in the formula.
    QVERIFY(!x.doc.removeIngredient(99));
    QVERIFY(!x.doc.formulate(0).amountsWritten); // refused
    QCOMPARE(x.doc.history().count(), 0);
    QVERIFY(!x.doc.modified());
    // After clear there are no ingredients, so rescale is refused and still adds no step.
    x.doc.clear();
    QVERIFY(!x.doc.rescale(100)); // no ingredients
    QCOMPARE(x.doc.history().count(), 0);
}

void TestFormulaDocument::neverFormulatedLevelsAreNotMarked()
{
    Fixture x;
    Formula f = x.doc.formula();
    // nutrients[0] is energy because of the fixture's order, and changedSinceSaved takes ids: 2
    // for energy, 1 for protein.
    f.nutrients[0].valorAnterior.reset(); // energy never formulated
    f.nutrients[1].valorAnterior = 12.0;  // protein stored at another level
    x.doc.reset(f, true);
    QVERIFY(!x.doc.changedSinceSaved(2));
    // Protein's stored level of 12 differs from its present 16.74, so it is marked; energy, with
    // no stored level, is not.
    QVERIFY(x.doc.changedSinceSaved(1));
}

void TestFormulaDocument::signalsNameWhatChanged()
{
    Fixture x;
    QSignalSpy changed(&x.doc, &FormulaDocument::changed);
    x.doc.setIngredientLimit(2, FormulaDocument::Limit::Minimum, 3);
    // One row's limit: that row, not the whole grid (and the modified state).
    FormulaDocument::Changes all;
    // Each emission carries the Changes flags, plus the row's id when IngredientRow is set; the
    // flags are OR-ed over all emissions.
    for (const QList<QVariant>& c : changed) {
        const auto what = c.at(0).value<FormulaDocument::Changes>();
        all |= what;
        if (what.testFlag(FormulaDocument::IngredientRow)) QCOMPARE(c.at(1).toLongLong(), qint64(2));
    }
    QVERIFY(all.testFlag(FormulaDocument::IngredientRow));
    QVERIFY(all.testFlag(FormulaDocument::Header));
    QVERIFY(!all.testFlag(FormulaDocument::Ingredients));
    QVERIFY(!all.testFlag(FormulaDocument::Totals));
    changed.clear();
    x.doc.history().undo();
    // Undo also emits changed, so views refresh after history moves too.
    QVERIFY(!changed.isEmpty());
}

// Same test entry point and moc include as the composition test.
QTEST_GUILESS_MAIN(TestFormulaDocument)
#include "test_formula_document.moc"
