// What a solved tableau leaves behind: sensitivity records, amounts on both bases, and the whole
// formulation command from the workspace's input to what the screen shows.
#include "optimizer/formulation_command.h"
#include "optimizer/sensitivity_analysis.h"
#include "optimizer/solution_write_back.h"
#include "optimizer_fixtures.h"

#include <QtTest>

#include <cmath>

using namespace kornalia::optimizer;
using namespace kornalia::optimizer::fixtures;

using Records = std::vector<AnalysisRecord>;
using Amounts = std::vector<IngredientAmounts>;
// These declarations let the record lists, amount lists and FormulationInput travel through QTest
// data columns and come back out through QFETCH.
Q_DECLARE_METATYPE(Records)
Q_DECLARE_METATYPE(Amounts)
Q_DECLARE_METATYPE(FormulationInput)

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Relative tolerance scaled by the expected value b, with an absolute floor of 1e-12. For b = 250
// the allowed gap is 2.5e-10; for b = 0.004 it stays 1e-12.
bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b));
}

// One-line rendering used only in failure messages. The last field is "sin limite" for an
// unlimited record, empty for an ordinary found record, and "XXX" for a record whose ingredient
// was not found.
QString describe(const AnalysisRecord& r)
{
    return QString("%1 %2 %3 %4 %5 %6 %7")
        .arg(tipoCode(r.kind))
        .arg(r.id)
        .arg(int(r.limit))
        .arg(r.valor1)
        .arg(r.valor2)
        .arg(r.valor3)
        .arg(r.found ? (r.unlimited ? "sin limite" : "") : "XXX");
}

// Builds an expected record. Fields it does not set, such as limit and found, keep whatever
// AnalysisRecord gives them by default.
AnalysisRecord ingredientRecord(RecordKind kind, std::int64_t id, double v1, double v2, double v3,
                                bool unlimited = false)
{
    AnalysisRecord r;
    r.kind = kind;
    r.id = id;
    r.valor1 = v1;
    r.valor2 = v2;
    r.valor3 = v3;
    r.unlimited = unlimited;
    return r;
}

AnalysisRecord limitRecord(RecordKind kind, RowKind limit, std::int64_t id, double v1, double v2, double v3)
{
    AnalysisRecord r = ingredientRecord(kind, id, v1, v2, v3);
    r.limit = limit;
    return r;
}

// Expected shape for an id absent from the ingredient list: all three values zero and found
// cleared, so compareRecords also checks that the analysis reports the absence.
AnalysisRecord missing(RecordKind kind, std::int64_t id)
{
    AnalysisRecord r = ingredientRecord(kind, id, 0, 0, 0);
    r.found = false;
    return r;
}

constexpr auto IA = RecordKind::ActiveIngredient;
constexpr auto II = RecordKind::InactiveIngredient;
constexpr auto RN = RecordKind::NutrientLimit;
constexpr auto RI = RecordKind::IngredientLimit;

// Order matters. Records are compared position by position after the sizes match. Kinds, ids and
// flags must be equal exactly, and the three values within near().
void compareRecords(const Records& actual, const Records& expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const AnalysisRecord& a = actual[i];
        const AnalysisRecord& e = expected[i];
        QVERIFY2(a.kind == e.kind && a.id == e.id && a.limit == e.limit && a.found == e.found &&
                     a.unlimited == e.unlimited && near(a.valor1, e.valor1) && near(a.valor2, e.valor2) &&
                     near(a.valor3, e.valor3),
                 qPrintable(describe(a) + " != " + describe(e)));
    }
}

// Soja comes last on purpose, so pop_back() in records() removes exactly id 20.
std::vector<IngredientRow> threeIngredients()
{
    return {ingredient(30, "Pescado", 92, 1.2), ingredient(10, "Maíz", 88, 0.2), ingredient(20, "Soja", 90, 0.5)};
}

// Final tableau of three ingredients (Maíz basic in row 1, Soja in row 3, Pescado out) with a binding
// fibre maximum (row 1) and a binding corn minimum (row 3); cost 0.25 per unit of batch.
Tableau analysedTableau()
{
    // Three ingredient columns and six rows. As in the layout test, slack i sits in column 3 + i,
    // so columns 4 to 9 are the slacks of rows 1 to 6 and the right-hand side follows.
    Tableau t(3, 6);
    // Two nutrient rows and two ingredient rows; rows 5 and 6 are the two total rows.
    t.setRowCounts(2, 2);
    const std::int64_t ids[] = {10, 20, 30};
    const double dm[] = {0.88, 0.90, 0.92};
    // Columns hold ids in ascending order (10, 20, 30), each with its dry-matter fraction.
    for (int k = 1; k <= 3; ++k) {
        t.setId(k, ids[k - 1]);
        t.setDm(k, dm[k - 1]);
    }
    t.setRow(1, RowKind::NutrientMaximum, 2);
    t.setRow(2, RowKind::NutrientMinimum, 1);
    t.setRow(3, RowKind::IngredientMinimum, 10);
    t.setRow(4, RowKind::IngredientMinimum, 20);
    t.setRow(5, RowKind::TotalMaximum, 0);
    t.setRow(6, RowKind::TotalMinimum, 0);
    // Each basic column gets a unit entry in its row. The nonbasic columns are 3 (Pescado), 4
    // (slack of the fibre maximum) and 6 (slack of the corn minimum), the only ones with reduced
    // costs below.
    const int basis[] = {1, 5, 2, 7, 8, 9};
    for (int i = 1; i <= 6; ++i) {
        t.setBasis(i, basis[i - 1]);
        t.at(i, basis[i - 1]) = 1.0;
    }
    t.at(0, 3) = 0.1;
    t.at(0, 4) = 0.002;
    t.at(0, 6) = 0.5;
    // The objective's right-hand side holds minus the cost per unit. The analysis turns it into
    // 0.25 × batch, which is 250 for a batch of 1000.
    t.at(0, t.rhs()) = -0.25;
    t.at(1, t.rhs()) = 0.4; // Maíz
    t.at(3, t.rhs()) = 0.6; // Soja: dry matter of the mix 0.88 * 0.4 + 0.9 * 0.6 = 0.892
    t.at(1, 3) = 0.5;       // 0.1 / 0.5 = 0.2
    t.at(1, 4) = 0.5;       // 0.002 / 0.5 = 0.004, the smallest
    t.at(1, 6) = 2.0;       // 0.5 / 2 = 0.25
    t.at(1, 8) = 5.0;       // basic: not considered
    t.at(3, 3) = -1.0;
    t.at(3, 4) = -2.0; // Soja: no positive entry, its price may rise without limit
    return t;
}

} // namespace

class OptimizerResultsTest : public QObject {
    Q_OBJECT

private slots:
    void records_data();
    void records();
    void amounts_data();
    void amounts();
    void missingIngredientWhileWritingAmounts();
    void limitCostMatchesResolving_data();
    void limitCostMatchesResolving();
    void command_data();
    void command();
    void optimalProtein();
};

void OptimizerResultsTest::records_data()
{
    QTest::addColumn<bool>("vSecaIng");
    QTest::addColumn<bool>("vSecaNut");
    QTest::addColumn<double>("cantidad");
    QTest::addColumn<bool>("withoutSoja");
    QTest::addColumn<Records>("expected");

    // The third value of every limit record is the sum of the first two, for example 250 + (-2) =
    // 248.
    const auto fibra = [](double v1, double v2) {
        return limitRecord(RN, RowKind::NutrientMaximum, 2, v1, v2, v1 + v2);
    };
    const auto maiz = [](double v1, double v2) {
        return limitRecord(RI, RowKind::IngredientMinimum, 10, v1, v2, v1 + v2);
    };
    // Maíz range: price 0.2 plus the smallest ratio 0.004 gives 0.204. Pescado: 1.2 minus its
    // reduced cost 0.1 gives 1.1. Soja has no positive entry in its row, so it is unlimited.
    QTest::newRow("as fed, batch of 1000")
        << false << false << 1000.0 << false
        << Records{ingredientRecord(IA, 10, 0.2, 0.004, 0.204), ingredientRecord(IA, 20, 0.5, 0, 0.5, true),
                   ingredientRecord(II, 30, 1.2, 0.1, 1.1), fibra(250, -2), maiz(250, 0.5)};
    // The price-side amounts are multiplied by the column's dry matter: 0.004 × 0.88 = 0.00352 and
    // 0.1 × 0.92 = 0.092. The first value stays the raw price.
    QTest::newRow("dry prices restated as fed")
        << true << true << 1000.0 << false
        << Records{ingredientRecord(IA, 10, 0.2, 0.004 * 0.88, 0.2 + 0.004 * 0.88),
                   ingredientRecord(IA, 20, 0.5, 0, 0.5, true),
                   ingredientRecord(II, 30, 1.2, 0.1 * 0.92, 1.2 - 0.1 * 0.92), fibra(250, -2), maiz(250, 0.5)};
    // A concentration in the mix's dry matter: one unit of the limit moves the row by the dry share.
    QTest::newRow("as fed with nutrients on dry matter")
        << false << true << 1000.0 << false
        << Records{ingredientRecord(IA, 10, 0.2, 0.004, 0.204), ingredientRecord(IA, 20, 0.5, 0, 0.5, true),
                   ingredientRecord(II, 30, 1.2, 0.1, 1.1), fibra(250, -2 * 0.892), maiz(250, 0.5)};
    // The nutrient limit's values scale with the batch (250 becomes 0.25, -2 becomes -0.002),
    // while the ingredient limit keeps 0.5.
    QTest::newRow("batch of 1: ingredient limits unchanged")
        << false << false << 1.0 << false
        << Records{ingredientRecord(IA, 10, 0.2, 0.004, 0.204), ingredientRecord(IA, 20, 0.5, 0, 0.5, true),
                   ingredientRecord(II, 30, 1.2, 0.1, 1.1), fibra(0.25, -0.002), maiz(0.25, 0.5)};
    // With Soja dropped from the list, its record comes back as missing and every other record is
    // unchanged.
    QTest::newRow("ingredient missing from the workspace")
        << false << false << 1000.0 << true
        << Records{ingredientRecord(IA, 10, 0.2, 0.004, 0.204), missing(IA, 20),
                   ingredientRecord(II, 30, 1.2, 0.1, 1.1), fibra(250, -2), maiz(250, 0.5)};
}

void OptimizerResultsTest::records()
{
    QFETCH(bool, vSecaIng);
    QFETCH(bool, vSecaNut);
    QFETCH(double, cantidad);
    QFETCH(bool, withoutSoja);
    QFETCH(Records, expected);

    std::vector<IngredientRow> productos = threeIngredients();
    if (withoutSoja) productos.pop_back();
    compareRecords(SensitivityAnalysis::records(analysedTableau(), productos, cantidad, vSecaIng, vSecaNut), expected);
}

// As fed, Maíz is 0.25 × 200 = 50 wet and 50 × 0.88 = 44 dry. Soja is 150 wet and 150 × 0.5 = 75
// dry. Dry shares are taken over 44 + 75 = 119.
void OptimizerResultsTest::amounts_data()
{
    QTest::addColumn<bool>("vSecaIng");
    QTest::addColumn<Amounts>("expected");

    // Maíz (88 % dry matter) at 0.25 and Soja (50 %) at 0.75 of a batch of 200; Pescado out.
    QTest::newRow("as fed") << false
                            << Amounts{{10, 44, 44.0 / 119, 50, 0.25, 0},
                                       {20, 75, 75.0 / 119, 150, 0.75, 0},
                                       {30, 0, 0, 0, 0, 0}};
    // On dry matter the shares apply to the dry amounts instead. Maíz is then 50 dry, or 50 / 0.88
    // ≈ 56.8 wet, and Soja is 300 wet, so wet shares are taken over corn + 300.
    const double corn = 50 / 0.88;
    QTest::newRow("dry matter") << true
                                << Amounts{{10, 50, 0.25, corn, corn / (corn + 300), 0},
                                           {20, 150, 0.75, 300, 300 / (corn + 300), 0},
                                           {30, 0, 0, 0, 0, 0}};
}

void OptimizerResultsTest::amounts()
{
    QFETCH(bool, vSecaIng);
    QFETCH(Amounts, expected);

    std::vector<IngredientRow> productos = threeIngredients();
    // Index 2 is Soja (id 20). Its dry matter drops to 50 % so that the wet and dry shares differ
    // visibly.
    productos[2].materia_seca = 50;
    Tableau t(3, 2);
    t.setId(1, 10);
    t.setId(2, 20);
    t.setId(3, 30);
    // Soja (column 2) is basic in row 1 at 0.75 and Maíz (column 1) in row 2 at 0.25. Pescado is
    // nonbasic and gets zero.
    t.setBasis(1, 2);
    t.setBasis(2, 1);
    t.at(1, t.rhs()) = 0.75;
    t.at(2, t.rhs()) = 0.25;

    const WriteBackResult r = SolutionWriteBack::amounts(t, productos, 200, vSecaIng);
    QVERIFY(r.missing.empty());
    QCOMPARE(r.filas.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const IngredientAmounts& a = r.filas[i];
        const IngredientAmounts& e = expected[i];
        QCOMPARE(a.id_producto, e.id_producto);
        QVERIFY(near(a.cantidad_seca, e.cantidad_seca) && near(a.porcentaje_seca, e.porcentaje_seca));
        QVERIFY(near(a.cantidad_humeda, e.cantidad_humeda) && near(a.porcentaje_humeda, e.porcentaje_humeda));
        QCOMPARE(a.costo_total, 0.0);
    }
}

// The basic column carries id 77, which no ingredient has. The id is reported as missing, and no
// written row receives an as-fed amount, because the whole batch sat on that column.
void OptimizerResultsTest::missingIngredientWhileWritingAmounts()
{
    Tableau t(2, 1);
    t.setId(1, 10);
    t.setId(2, 77);
    t.setBasis(1, 2);
    t.at(1, t.rhs()) = 1.0;
    const WriteBackResult r = SolutionWriteBack::amounts(t, threeIngredients(), 100, false);
    QCOMPARE(r.missing, std::vector<std::int64_t>{77});
    for (const IngredientAmounts& a : r.filas) QCOMPARE(a.cantidad_humeda, 0.0);
}

// "Aumento del Costo" of a binding nutrient limit is what the batch cost does when the limit moves by
// a little, in every combination of bases.
void OptimizerResultsTest::limitCostMatchesResolving_data()
{
    QTest::addColumn<bool>("vSecaIng");
    QTest::addColumn<bool>("vSecaNut");
    QTest::newRow("dry, dry") << true << true;
    QTest::newRow("as fed, as fed") << false << false;
    QTest::newRow("as fed, dry") << false << true;
}

// A finite-difference check: re-solve with the minimum raised by h = 1e-4, then require the
// batch-cost slope to match the record's second value within 0.1 %.
void OptimizerResultsTest::limitCostMatchesResolving()
{
    QFETCH(bool, vSecaIng);
    QFETCH(bool, vSecaNut);
    // Corn and a wet by-product: the mix is far from all dry matter, so a missing factor shows.
    auto input = [&](double minimo) {
        FormulationInput in = cornAndSoy(vSecaIng, vSecaNut, 1000);
        in.productos = {ingredient(10, "Maíz", 88, 0.20), ingredient(20, "Burlanda", 30, 0.35)};
        in.setValor(20, 1, 30);
        in.propiedades[0].minimo = minimo;
        return in;
    };
    const double minimo = vSecaNut ? 15 : 8.2;
    const FormulationOutcome base = FormulationCommand::run(input(minimo));
    QVERIFY(base.solucion && base.solucion->status == SolveStatus::Optimal);
    const auto rn = std::find_if(base.rsAnalisis.begin(), base.rsAnalisis.end(),
                                 [](const AnalysisRecord& r) { return r.kind == RN; });
    // The check needs the minimum to bind, or there would be no nutrient-limit record to compare.
    QVERIFY(rn != base.rsAnalisis.end());
    const double h = 1e-4;
    const FormulationOutcome moved = FormulationCommand::run(input(minimo + h));
    QVERIFY(moved.solucion && moved.solucion->status == SolveStatus::Optimal);
    const auto moved_rn = std::find_if(moved.rsAnalisis.begin(), moved.rsAnalisis.end(),
                                       [](const AnalysisRecord& r) { return r.kind == RN; });
    const double change = (moved_rn->valor1 - rn->valor1) / h;
    QVERIFY2(std::fabs(change - rn->valor2) <= 1e-3 * std::fabs(rn->valor2),
             qPrintable(QString("re-solved %1, record %2").arg(change).arg(rn->valor2)));
}

// invalid uses a batch of 0, unreachable asks for a minimum of 50, and infeasible adds a fibre
// maximum of 2. The boolean columns give the outcome the command is expected to produce for each.
void OptimizerResultsTest::command_data()
{
    QTest::addColumn<FormulationInput>("input");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("aportes");
    QTest::addColumn<bool>("solved");
    QTest::addColumn<bool>("records");

    FormulationInput invalid = cornAndSoy(true, true, 0);
    FormulationInput unreachable = cornAndSoy(true, true);
    unreachable.propiedades[0].minimo = 50;
    FormulationInput infeasible = cornAndSoy(true, true);
    infeasible.propiedades.push_back(nutrient(2, "Fibra", {}, 2));

    QTest::newRow("validation stops") << invalid << true << false << false << false;
    QTest::newRow("unreachable minimum") << unreachable << true << true << false << false;
    QTest::newRow("infeasible") << infeasible << false << false << true << false;
    QTest::newRow("optimal") << cornAndSoy(true, true) << false << false << true << true;
}

void OptimizerResultsTest::command()
{
    QFETCH(FormulationInput, input);
    QFETCH(bool, refused);
    QFETCH(bool, aportes);
    QFETCH(bool, solved);
    QFETCH(bool, records);

    const FormulationOutcome out = FormulationCommand::run(input);
    QCOMPARE(out.refused(), refused);
    QCOMPARE(out.aportes.has_value(), aportes);
    QCOMPARE(out.solucion.has_value(), solved);
    // Amounts are flagged for writing exactly when a solution exists, even an infeasible one.
    QCOMPARE(out.escribirCantidades, solved);
    QCOMPARE(!out.rsAnalisis.empty(), records);
    if (!solved) {
        QVERIFY(out.cantidades.empty());
        return;
    }
    // Shares written back add up to 1 on both bases, the approximate composition included.
    double seca = 0;
    double humeda = 0;
    for (const IngredientAmounts& a : out.cantidades) {
        QVERIFY(a.porcentaje_seca >= 0 && a.porcentaje_humeda >= 0);
        seca += a.porcentaje_seca;
        humeda += a.porcentaje_humeda;
    }
    QVERIFY(std::fabs(seca - 1) < 1e-7);
    QVERIFY(std::fabs(humeda - 1) < 1e-7);
}

// 20 % protein from corn (9 %) and soy (48 %) on dry matter: the shares' sum settles at its lower
// bound, and one more unit of protein costs the price gap over the protein gap.
void OptimizerResultsTest::optimalProtein()
{
    const FormulationOutcome out = FormulationCommand::run(cornAndSoy(true, true));
    QVERIFY(out.solucion && out.solucion->status == SolveStatus::Optimal && !out.solucion->passLimitReached);
    QVERIFY(out.missing.empty());
    // The shares' lower bound, matching the total minimum row's right-hand side of -0.99999999.
    const double total = 0.99999999;
    // From 9 corn + 48 soy = 20 and corn + soy = t, soy = (20 - 9t) / 39 ≈ 11/39 ≈ 0.282. Corn
    // takes the rest, about 0.718.
    const double soy = (20 - 9 * total) / 39;
    const double corn = total - soy;
    // Prices on dry matter: as-fed price divided by dry fraction.
    const double cCorn = 0.2 / 0.88;
    const double cSoy = 0.5 / 0.9;
    // About (0.2273 × 0.718 + 0.5556 × 0.282) × 100 ≈ 31.99 for a batch of 100.
    const double cost = (cCorn * corn + cSoy * soy) * 100;

    QCOMPARE(out.cantidades.size(), std::size_t(2));
    QCOMPARE(out.cantidades[0].id_producto, std::int64_t(10));
    QVERIFY(near(out.cantidades[0].cantidad_seca, corn * 100));
    QVERIFY(near(out.cantidades[1].cantidad_seca, soy * 100));
    QVERIFY(near(out.cantidades[1].cantidad_humeda, soy * 100 / 0.9));

    const Records& r = out.rsAnalisis;
    // Two active-ingredient records followed by the binding protein minimum. Its cost slope is
    // (0.5556 - 0.2273) / 39 × 100 ≈ 0.842.
    QCOMPARE(r.size(), std::size_t(3));
    QCOMPARE(r[0].kind, IA);
    QCOMPARE(r[1].kind, IA);
    QCOMPARE(r[2].kind, RN);
    QCOMPARE(r[2].limit, RowKind::NutrientMinimum);
    QCOMPARE(r[2].id, std::int64_t(1));
    QVERIFY(near(r[2].valor1, cost));
    QVERIFY(near(r[2].valor2, (cSoy - cCorn) / 39 * 100));
}

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(OptimizerResultsTest)
#include "tst_optimizer_results.moc"
