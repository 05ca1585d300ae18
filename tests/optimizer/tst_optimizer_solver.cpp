// The tableau as the formulation lays it out, and the solver's outcomes, tie-breaks and restart.
#include "formula/formulation_notices.h"
#include "optimizer/formulation_command.h"
#include "optimizer/formulation_problem.h"
#include "optimizer/simplex_solver.h"
#include "optimizer_fixtures.h"
#include "problem_generator.h"

#include <QtTest>

#include <cmath>
#include <functional>

using namespace kornalia::optimizer;
using namespace kornalia::optimizer::fixtures;

using TableauFactory = std::function<Tableau()>;
Q_DECLARE_METATYPE(TableauFactory)
Q_DECLARE_METATYPE(SolverOptions)

namespace {

// A tableau written out row by row; every row has n + m + 2 entries.
Tableau hand(int n, int m, const std::vector<std::vector<double>>& rows, const std::vector<int>& basis)
{
    Tableau t(n, m);
    for (int i = 0; i <= m; ++i) {
        for (int j = 0; j < t.cols(); ++j) t.at(i, j) = rows[i][j];
    }
    for (int i = 1; i <= m; ++i) t.setBasis(i, basis[i - 1]);
    return t;
}

Tableau fromInput(FormulationInput in, double cantidad)
{
    in.cantidad = cantidad;
    return FormulationProblem(in).buildTableau();
}

// min x1 + x2 with x1 >= 2 and x2 >= x1: the second row turns negative only after the first is repaired.
Tableau twoPasses()
{
    return hand(2, 2, {{1, 1, 1, 0, 0, 0}, {0, -1, 0, 1, 0, -2}, {0, 1, -1, 0, 1, 0}}, {3, 4});
}

// min -x1 - 2 x2 with x1 <= 1 and x2 <= 1: two second-phase pivots, x2 first.
Tableau twoIterations()
{
    return hand(2, 2, {{1, -1, -2, 0, 0, 0}, {0, 1, 0, 1, 0, 1}, {0, 0, 1, 0, 1, 1}}, {3, 4});
}

// Protein 20 % from corn and soy: the soy share is (20 - 9 t) / 39 with t the shares' lower bound.
FormulationInput proteinFromCornAndSoy()
{
    return cornAndSoy(true, true);
}

// Nutrient A at least 15 needs 75 % of X, nutrient B at most 5 allows 50 %: no mix meets both.
FormulationInput conflicting()
{
    FormulationInput in;
    in.cantidad = 100;
    in.vSecaIng = true;
    in.vSecaNut = true;
    in.productos = {ingredient(1, "X", 90, 1.0), ingredient(2, "Y", 90, 0.5)};
    in.propiedades = {nutrient(1, "A", 15, {}), nutrient(2, "B", {}, 5)};
    in.setValor(1, 1, 20);
    in.setValor(1, 2, 10);
    return in;
}

// Five ingredients and four nutrients with limits of every kind, in the given bases.
FormulationInput layerFeed(bool vSecaIng, bool vSecaNut, double soyCost = 0.50)
{
    FormulationInput in;
    in.cantidad = 500;
    in.vSecaIng = vSecaIng;
    in.vSecaNut = vSecaNut;
    in.productos = {ingredient(1, "Maíz", 88, 0.20), ingredient(2, "Soja", 90, soyCost, {}, 150),
                    ingredient(3, "Conchilla", 99, 0.05, 25, {}), ingredient(4, "Afrechillo", 89, 0.12, {}, 100),
                    ingredient(5, "Harina de carne", 94, 0.45, 10, 10)};
    in.propiedades = {nutrient(1, "Proteína", 16, 19), nutrient(2, "Calcio", 3.2, {}), nutrient(3, "Fibra", {}, 5),
                      nutrient(4, "Energía", 2700, 3100)};
    const double values[5][4] = {
        {9, 0.02, 2.5, 3350}, {48, 0.3, 6, 2450}, {0, 38, 0, 0}, {16, 0.12, 10, 1900}, {50, 10, 2, 2300}};
    for (int k = 0; k < 5; ++k) {
        for (int p = 0; p < 4; ++p) {
            if (values[k][p] != 0) in.setValor(k + 1, p + 1, values[k][p]);
        }
    }
    return in;
}

SolverOptions restartAtOnce()
{
    SolverOptions o;
    o.budgetPerRow = 0;
    o.budgetBase = 0;
    return o;
}

// The restart's own pivots, after those of the first phase.
std::vector<PivotStep> restartSteps(const std::vector<PivotStep>& steps, const SolveResult& r)
{
    const auto from = steps.begin() + r.firstPhasePivots;
    return {from, from + r.restartPivots};
}

// Replays the first phase's pivots on the tableau in the solver's scaled units and counts, as the
// wander rule does, when the number or the sum of negative right-hand sides last reached a new low:
// the restart is due exactly the default window of pivots after it.
long long lastLowPlusWindow(const FormulationInput& in, const std::vector<PivotStep>& steps, long long pivots)
{
    const SolverOptions defaults;
    Tableau t = fromInput(in, 100);
    t.scaleRows();
    auto shortfall = [&t, &defaults](int& count, double& sum) {
        count = 0;
        sum = 0.0;
        for (int i = 1; i <= t.m(); ++i) {
            const double b = t.at(i, t.rhs());
            if (b < -defaults.epsilon) {
                ++count;
                sum += b;
            }
        }
    };
    int leastCount = 0;
    double leastSum = 0.0;
    shortfall(leastCount, leastSum);
    long long lastLow = 0;
    for (long long p = 1; p <= pivots; ++p) {
        const PivotStep& step = steps[static_cast<std::size_t>(p - 1)];
        t.pivot(step.row, step.column, defaults.dropTolerance);
        int count = 0;
        double sum = 0.0;
        shortfall(count, sum);
        bool low = false;
        if (count < leastCount) {
            leastCount = count;
            low = true;
        }
        if (sum > leastSum) {
            leastSum = sum;
            low = true;
        }
        if (low) lastLow = p;
    }
    return lastLow + defaults.wanderWindow;
}

} // namespace

class OptimizerSolverTest : public QObject {
    Q_OBJECT

private slots:
    void layout();
    void nutrientCoefficients_data();
    void nutrientCoefficients();
    void ingredientRows_data();
    void ingredientRows();
    void outcomes_data();
    void outcomes();
    void pivotChoices_data();
    void pivotChoices();
    void approximateComposition_data();
    void approximateComposition();
    void restart_data();
    void restart();
    void toleranceEdge_data();
    void toleranceEdge();
    void wanderingRestart();
    void primalTieGoesToLowestColumn();
    void unitsOfANutrient_data();
    void unitsOfANutrient();
};

void OptimizerSolverTest::layout()
{
    FormulationInput in;
    in.vSecaIng = true;
    in.productos = {ingredient(40, "D", 90, 1), ingredient(10, "A", 80, 2, {}, 50), ingredient(30, "C", 70, 3, 5, 20),
                    ingredient(20, "B", 60, 4)};
    in.propiedades = {nutrient(1, "N1", 1, 5), nutrient(2, "N2", 2, {}), nutrient(3, "N3", {}, 3)};
    in.setValor(10, 1, 7);
    in.setValor(40, 3, 8);

    const Tableau t = fromInput(in, 100);
    QCOMPARE(t.rows(), 13);
    QCOMPARE(t.cols(), 18);
    QCOMPARE(t.nutrientRows(), 4);
    QCOMPARE(t.ingredientRows(), 6);
    QCOMPARE(t.basisList(), (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    const std::vector<std::int64_t> ids{t.id(1), t.id(2), t.id(3), t.id(4)};
    QCOMPARE(ids, (std::vector<std::int64_t>{10, 20, 30, 40}));
    QCOMPARE(t.dm(3), 0.7);
    using K = RowKind;
    const std::vector<std::pair<RowKind, std::int64_t>> expected{
        {K::NutrientMinimum, 1},    {K::NutrientMaximum, 1},    {K::NutrientMinimum, 2},    {K::NutrientMaximum, 3},
        {K::IngredientMinimum, 10}, {K::IngredientMaximum, 10}, {K::IngredientMinimum, 20}, {K::IngredientMinimum, 30},
        {K::IngredientMaximum, 30}, {K::IngredientMinimum, 40}, {K::TotalMaximum, 0},       {K::TotalMinimum, 0}};
    std::vector<std::pair<RowKind, std::int64_t>> rows;
    for (int i = 1; i <= t.m(); ++i) rows.push_back({t.rowKind(i), t.rowId(i)});
    QVERIFY(rows == expected);
    // Costs on dry matter, the objective marker, one unit slack per row.
    QCOMPARE(t.at(0, 0), 1.0);
    QCOMPARE(t.at(0, 2), 4 / 0.6);
    for (int i = 1; i <= t.m(); ++i) {
        QCOMPARE(t.at(i, 0), 0.0);
        for (int j = t.n() + 1; j <= t.n() + t.m(); ++j) QCOMPARE(t.at(i, j), j == t.n() + i ? 1.0 : 0.0);
    }
    // Contents absent from the catalogue are 0; present ones land in their ingredient's column.
    QCOMPARE(t.at(1, 1), -7.0);
    QCOMPARE(t.at(1, 4), 0.0);
    QCOMPARE(t.at(4, 4), 8.0);
    QCOMPARE(t.at(3, 1), 0.0);
    // Ingredient rows and the two total rows.
    QCOMPARE(t.at(5, 1), -1.0);
    QCOMPARE(t.at(6, 1), 1.0);
    QCOMPARE(t.at(6, t.rhs()), 0.5);
    QCOMPARE(t.at(8, t.rhs()), -0.05);
    for (int k = 1; k <= 4; ++k) {
        QCOMPARE(t.at(11, k), 1.0);
        QCOMPARE(t.at(12, k), -1.0);
    }
    QCOMPARE(t.at(11, t.rhs()), 1.00000001);
    QCOMPARE(t.at(12, t.rhs()), -0.99999999);
}

void OptimizerSolverTest::nutrientCoefficients_data()
{
    QTest::addColumn<bool>("vSecaIng");
    QTest::addColumn<bool>("vSecaNut");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("minCoefficient");
    QTest::addColumn<double>("minRhs");
    QTest::addColumn<double>("maxCoefficient");
    QTest::addColumn<double>("maxRhs");

    // Content 30 on dry matter, dry matter 80 %, limits 10 to 20, as-fed price 0.4.
    QTest::newRow("dry ingredients, dry nutrients") << true << true << 0.5 << -30.0 << -10.0 << 30.0 << 20.0;
    QTest::newRow("as fed, as fed") << false << false << 0.4 << -24.0 << -10.0 << 24.0 << 20.0;
    QTest::newRow("as fed, nutrients on dry matter")
        << false << true << 0.4 << 0.8 * (10 - 30) << 0.0 << 0.8 * (30 - 20) << 0.0;
}

void OptimizerSolverTest::nutrientCoefficients()
{
    QFETCH(bool, vSecaIng);
    QFETCH(bool, vSecaNut);
    QFETCH(double, cost);
    QFETCH(double, minCoefficient);
    QFETCH(double, minRhs);
    QFETCH(double, maxCoefficient);
    QFETCH(double, maxRhs);

    FormulationInput in;
    in.vSecaIng = vSecaIng;
    in.vSecaNut = vSecaNut;
    in.productos = {ingredient(1, "I", 80, 0.4)};
    in.propiedades = {nutrient(1, "N", 10, 20)};
    in.setValor(1, 1, 30);
    const Tableau t = fromInput(in, 100);
    QCOMPARE(t.at(0, 1), cost);
    QCOMPARE(t.at(1, 1), minCoefficient);
    QCOMPARE(t.at(1, t.rhs()), minRhs);
    QCOMPARE(t.at(2, 1), maxCoefficient);
    QCOMPARE(t.at(2, t.rhs()), maxRhs);
}

void OptimizerSolverTest::ingredientRows_data()
{
    QTest::addColumn<double>("cantidad");
    QTest::addColumn<double>("minimo"); // NaN: empty
    QTest::addColumn<double>("maximo"); // NaN: empty, and then there is no maximum row
    QTest::addColumn<double>("minRhs");
    QTest::addColumn<double>("maxRhs");

    const double none = std::nan("");
    QTest::newRow("no limits") << 100.0 << none << none << 0.0 << none;
    QTest::newRow("minimum 30") << 100.0 << 30.0 << none << -0.3 << none;
    QTest::newRow("maximum 50 of 200") << 200.0 << none << 50.0 << 0.0 << 0.25;
    // Equal limits are stated as they are: the solver meets them exactly.
    QTest::newRow("equal 40") << 100.0 << 40.0 << 40.0 << -0.4 << 0.4;
    QTest::newRow("equal 40 of 200") << 200.0 << 40.0 << 40.0 << -0.2 << 0.2;
}

void OptimizerSolverTest::ingredientRows()
{
    QFETCH(double, cantidad);
    QFETCH(double, minimo);
    QFETCH(double, maximo);
    QFETCH(double, minRhs);
    QFETCH(double, maxRhs);

    auto opt = [](double v) { return std::isnan(v) ? std::optional<double>() : v; };
    FormulationInput in;
    in.productos = {ingredient(1, "I", 80, 0.4, opt(minimo), opt(maximo))};
    in.propiedades = {nutrient(1, "N", {}, 20)};
    const Tableau t = fromInput(in, cantidad);
    QCOMPARE(t.m(), std::isnan(maximo) ? 4 : 5);
    QVERIFY(std::fabs(t.at(2, t.rhs()) - minRhs) < 1e-15);
    if (!std::isnan(maximo)) QVERIFY(std::fabs(t.at(3, t.rhs()) - maxRhs) < 1e-15);
}

void OptimizerSolverTest::outcomes_data()
{
    QTest::addColumn<TableauFactory>("make");
    QTest::addColumn<SolverOptions>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("records");
    QTest::addColumn<bool>("amounts");

    const QString infeasible = "No es posible cumplir todas las restricciones";
    SolverOptions onePass;
    onePass.passLimit = 1;
    onePass.budgetPerRow = -1;
    SolverOptions oneIteration;
    oneIteration.iterationLimit = 1;

    QTest::newRow("optimal") << TableauFactory([] { return fromInput(proteinFromCornAndSoy(), 100); })
                             << SolverOptions{} << int(SolveStatus::Optimal) << QStringList{} << true << true;
    QTest::newRow("infeasible") << TableauFactory([] { return fromInput(conflicting(), 100); }) << SolverOptions{}
                                << int(SolveStatus::Infeasible) << QStringList{infeasible} << false << true;
    QTest::newRow("pass limit, then the feasibility test")
        << TableauFactory(twoPasses) << onePass << int(SolveStatus::Infeasible)
        << QStringList{"No es posible definir el estado de la solución", infeasible} << false << true;
    QTest::newRow("not standard") << TableauFactory([] {
        return hand(1, 1, {{1, 1, 0, 0}, {0, 1, 2, 1}}, {2});
    }) << SolverOptions{} << int(SolveStatus::NotStandard)
                                  << QStringList{"Problema no standar"} << false << false;
    QTest::newRow("unbounded") << TableauFactory([] {
        return hand(1, 1, {{1, -1, 0, 0}, {0, -1, 1, 1}}, {2});
    }) << SolverOptions{} << int(SolveStatus::Unbounded)
                               << QStringList{"Aun existen ingredientes que pueden mejorar la solución pero no es "
                                              "posible desplazar otros"}
                               << true << true;
    QTest::newRow("iteration limit") << TableauFactory(twoIterations) << oneIteration
                                     << int(SolveStatus::IterationLimit)
                                     << QStringList{"Se ha detenido la ejecución sin llegar a una solución óptima "
                                                    "luego de 1.000.000 de iteraciones"}
                                     << false << true;
}

void OptimizerSolverTest::outcomes()
{
    QFETCH(TableauFactory, make);
    QFETCH(SolverOptions, options);
    QFETCH(int, status);
    QFETCH(QStringList, messages);
    QFETCH(bool, records);
    QFETCH(bool, amounts);

    Tableau t = make();
    const SolveResult r = SimplexSolver(options).solve(t);
    QCOMPARE(int(r.status), status);
    QStringList shown;
    for (const Notice& n : FormulationNotices::solved(r)) {
        shown << n.text;
        const bool infeasible = n.text == QStringLiteral("No es posible cumplir todas las restricciones");
        QCOMPARE(n.title, infeasible ? QStringLiteral("Se ha detenido la Formulación") : QStringLiteral("Kornalia"));
        QCOMPARE(n.icon, infeasible ? Messages::Icon::Warning : Messages::Icon::None);
    }
    QCOMPARE(shown, messages);
    QCOMPARE(r.writesRecords(), records);
    QCOMPARE(r.writesAmounts(), amounts);
}

void OptimizerSolverTest::pivotChoices_data()
{
    QTest::addColumn<TableauFactory>("make");
    QTest::addColumn<QVector<int>>("basis"); // final basic column of each row, 0 for "any slack"
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("cost");

    // Three identical ingredients costing 2, 1 and 1 with a fibre maximum only: the bottom row is
    // repaired with the cheaper of the two equal entries, and of the equal costs the lower column.
    auto noMinimums = [] {
        FormulationInput in;
        in.vSecaIng = true;
        in.productos = {ingredient(30, "C", 90, 0.9), ingredient(10, "A", 90, 1.8), ingredient(20, "B", 90, 0.9)};
        in.propiedades = {nutrient(1, "Fibra", {}, 10)};
        for (int id : {10, 20, 30}) in.setValor(id, 1, 4);
        return fromInput(in, 100);
    };
    QTest::newRow("cheapest, then lowest column")
        << TableauFactory(noMinimums) << QVector<int>{0, 0, 0, 0, 0, 2}
        << QVector<double>{6.00000004, 0, 0.99999999, 0, 0.00000002, 0.99999999} << 0.99999999;
    // min -x1 with x1 <= 2 and 2 x1 <= 4: equal ratios, the upper row leaves.
    QTest::newRow("equal ratios: upper row") << TableauFactory([] {
        return hand(1, 2, {{1, -1, 0, 0, 0}, {0, 1, 1, 0, 2}, {0, 2, 0, 1, 4}}, {2, 3});
    }) << QVector<int>{1, 3} << QVector<double>{2, 0}
                                             << -2.0;
    // The most negative reduced cost enters first; both variables end at their bounds.
    QTest::newRow("most negative reduced cost")
        << TableauFactory(twoIterations) << QVector<int>{1, 2} << QVector<double>{1, 1} << -3.0;
    QTest::newRow("two passes") << TableauFactory(twoPasses) << QVector<int>{1, 2} << QVector<double>{2, 2} << 4.0;
}

void OptimizerSolverTest::pivotChoices()
{
    QFETCH(TableauFactory, make);
    QFETCH(QVector<int>, basis);
    QFETCH(QVector<double>, values);
    QFETCH(double, cost);

    Tableau t = make();
    const SolveResult r = SimplexSolver().solve(t);
    QCOMPARE(int(r.status), int(SolveStatus::Optimal));
    for (int i = 1; i <= t.m(); ++i) {
        if (basis[i - 1] != 0) QCOMPARE(t.basis(i), basis[i - 1]);
        QVERIFY2(std::fabs(t.at(i, t.rhs()) - values[i - 1]) < 1e-12, qPrintable(QString::number(i)));
    }
    QVERIFY(std::fabs(-t.at(0, t.rhs()) - cost) < 1e-12);
}

void OptimizerSolverTest::approximateComposition_data()
{
    QTest::addColumn<QVector<double>>("rhs");      // of three ingredient rows; a fourth slack row is at -1
    QTest::addColumn<QVector<double>>("expected"); // the four right-hand sides afterwards

    QTest::newRow("clipped and renormalised")
        << QVector<double>{-0.2, 0.3, 0.5} << QVector<double>{0, 0.375, 0.625, -1};
    QTest::newRow("nothing positive stays 0") << QVector<double>{-0.2, 0, -0.5} << QVector<double>{0, 0, 0, -1};
}

void OptimizerSolverTest::approximateComposition()
{
    QFETCH(QVector<double>, rhs);
    QFETCH(QVector<double>, expected);

    // Three ingredients basic in rows 1..3; row 4 cannot be repaired (no negative entry).
    Tableau t = hand(3, 4,
                     {{1, 0, 0, 0, 1, 1, 1, 1, 0},
                      {0, 1, 0, 0, 1, 0, 0, 0, rhs[0]},
                      {0, 0, 1, 0, 0, 1, 0, 0, rhs[1]},
                      {0, 0, 0, 1, 0, 0, 1, 0, rhs[2]},
                      {0, 0, 0, 0, 1, 1, 0, 1, -1}},
                     {1, 2, 3, 7});
    const SolveResult r = SimplexSolver().solve(t);
    QCOMPARE(int(r.status), int(SolveStatus::Infeasible));
    for (int i = 1; i <= 4; ++i) QVERIFY(std::fabs(t.at(i, t.rhs()) - expected[i - 1]) < 1e-15);
}

void OptimizerSolverTest::restart_data()
{
    QTest::addColumn<TableauFactory>("make");

    QTest::newRow("dry, dry") << TableauFactory([] { return fromInput(layerFeed(true, true), 500); });
    QTest::newRow("as fed, as fed") << TableauFactory([] { return fromInput(layerFeed(false, false), 500); });
    QTest::newRow("as fed, dry") << TableauFactory([] { return fromInput(layerFeed(false, true), 500); });
    QTest::newRow("negative price") << TableauFactory([] { return fromInput(layerFeed(false, true, -0.3), 500); });
    QTest::newRow("infeasible") << TableauFactory([] { return fromInput(conflicting(), 100); });
}

// Restarting the first phase at once must reach the same verdict and cost as letting it finish.
void OptimizerSolverTest::restart()
{
    QFETCH(TableauFactory, make);

    Tableau plain = make();
    const SolveResult expected = SimplexSolver().solve(plain);
    QVERIFY(!expected.restarted);

    Tableau restarted = make();
    const SolveResult r = SimplexSolver(restartAtOnce()).solve(restarted);
    QVERIFY(r.restarted);
    QVERIFY(!r.passLimitReached);
    QCOMPARE(int(r.status), int(expected.status));
    if (r.status == SolveStatus::Optimal) {
        const double a = restarted.at(0, restarted.rhs());
        const double b = plain.at(0, plain.rhs());
        QVERIFY2(std::fabs(a - b) <= 1e-12 * std::fabs(b), qPrintable(QString("%1 vs %2").arg(a).arg(b)));
    }
}

void OptimizerSolverTest::toleranceEdge_data()
{
    QTest::addColumn<double>("entry"); // of x1 in row 2, the row's only entry besides its slack
    QTest::addColumn<double>("rhs");   // of row 2
    QTest::addColumn<int>("status");

    // Rounding residue below a row with no negative entry is not a shortfall; a real one is, in the
    // row's own units.
    QTest::newRow("residue -1e-10") << 1.0 << -1e-10 << int(SolveStatus::Optimal);
    QTest::newRow("shortfall -1e-8") << 1.0 << -1e-8 << int(SolveStatus::Infeasible);
    QTest::newRow("residue -1e-4 in a row of millions") << 3e6 << -1e-4 << int(SolveStatus::Optimal);
    QTest::newRow("shortfall -1e-2 in a row of millions") << 3e6 << -1e-2 << int(SolveStatus::Infeasible);
    QTest::newRow("shortfall -1e-11 in a row of thousandths") << 2e-3 << -1e-11 << int(SolveStatus::Infeasible);
}

// min x1 with x1 <= 1 and a second row entry * x1 <= rhs.
void OptimizerSolverTest::toleranceEdge()
{
    QFETCH(double, entry);
    QFETCH(double, rhs);
    QFETCH(int, status);

    Tableau t = hand(1, 2, {{1, 1, 0, 0, 0}, {0, 1, 1, 0, 1}, {0, entry, 0, 1, rhs}}, {2, 3});
    const SolveResult r = SimplexSolver().solve(t);
    QCOMPARE(int(r.status), status);
    QCOMPARE(t.at(2, t.rhs()), rhs); // the solver's scaling leaves the numbers as they were
}

// On generated formulas large enough that the described first phase sometimes wanders: a run that
// ends within the budget takes exactly the same pivots as before, and a wandering one restarts sooner
// and reaches the same verdict and cost.
void OptimizerSolverTest::wanderingRestart()
{
    using namespace kornalia::optimizer::testing;
    SolverOptions budgetOnly;
    budgetOnly.wanderWindow = -1;
    int sooner = 0;
    long long savedPivots = 0;
    bool pinned = false;
    for (int i = 0; i < 36; ++i) {
        Random sizes(4400 + i);
        GeneratorSettings settings;
        settings.basis = testing::Basis(i % 3);
        settings.tight = i % 4 == 3;
        settings.ingredients = sizes.integer(60, 150);
        settings.nutrients = settings.ingredients / 3;
        FormulationInput in = generateProblem(4400 + i, settings);
        const QString where = QString("seed %1").arg(4400 + i);

        Tableau before = fromInput(in, 100);
        std::vector<PivotStep> beforeSteps;
        const SolveResult old = SimplexSolver(budgetOnly).solve(before, &beforeSteps);
        Tableau after = fromInput(in, 100);
        std::vector<PivotStep> afterSteps;
        const SolveResult now = SimplexSolver().solve(after, &afterSteps);

        QVERIFY2(!now.passLimitReached, qPrintable(where));
        QCOMPARE(int(now.status), int(old.status));
        if (!old.restarted) {
            QVERIFY2(!now.restarted, qPrintable(where));
            QVERIFY2(afterSteps == beforeSteps, qPrintable(where));
            continue;
        }
        QVERIFY2(now.restarted, qPrintable(where));
        QVERIFY2(now.firstPhasePivots <= old.firstPhasePivots, qPrintable(where));
        if (now.restartedWandering) {
            ++sooner;
            savedPivots += old.firstPhasePivots - now.firstPhasePivots;
            if (!pinned) {
                QCOMPARE(now.firstPhasePivots, lastLowPlusWindow(in, afterSteps, now.firstPhasePivots));
                pinned = true;
            }
        }
        // The restart starts over from the initial tableau: its own pivots are the same however far
        // the first phase went, and it needs no anti-cycling guard.
        Tableau atOnce = fromInput(in, 100);
        std::vector<PivotStep> atOnceSteps;
        const SolveResult once = SimplexSolver(restartAtOnce()).solve(atOnce, &atOnceSteps);
        QVERIFY2(restartSteps(afterSteps, now) == restartSteps(atOnceSteps, once), qPrintable(where));
        QVERIFY2(now.guardActivations == 0, qPrintable(where));
        if (now.status == SolveStatus::Optimal) {
            const double a = after.at(0, after.rhs());
            const double b = before.at(0, before.rhs());
            QVERIFY2(std::fabs(a - b) <= 1e-9 * std::fabs(b), qPrintable(where + QString(": %1 vs %2").arg(a).arg(b)));
        }
    }
    qInfo("restarted sooner %d times, %lld first-phase pivots saved", sooner, savedPivots);
    QVERIFY(sooner >= 3);
    QVERIFY(pinned);
}

// min -x1 - x2 with x1 <= 1 and x2 <= 1: two equal reduced costs, the lower column enters first, in
// both forms of the tableau.
void OptimizerSolverTest::primalTieGoesToLowestColumn()
{
    for (bool condensed : {true, false}) {
        Tableau t = hand(2, 2, {{1, -1, -1, 0, 0, 0}, {0, 1, 0, 1, 0, 1}, {0, 0, 1, 0, 1, 1}}, {3, 4});
        SolverOptions options;
        options.condensed = condensed;
        std::vector<PivotStep> steps;
        const SolveResult r = SimplexSolver(options).solve(t, &steps);
        QCOMPARE(int(r.status), int(SolveStatus::Optimal));
        QCOMPARE(r.firstPhasePivots, 0);
        QVERIFY(steps.size() == 2);
        QCOMPARE(steps[0], (PivotStep{1, 1}));
        QCOMPARE(steps[1], (PivotStep{2, 2}));
    }
}

void OptimizerSolverTest::unitsOfANutrient_data()
{
    QTest::addColumn<bool>("vSecaIng");
    QTest::addColumn<bool>("vSecaNut");
    QTest::addColumn<double>("factor");

    for (double factor : {1e6, 1e-3, 2e7, 1e-6}) {
        const QString unit = QString("calcium times %1").arg(factor);
        QTest::newRow(qPrintable(unit + ", dry, dry")) << true << true << factor;
        QTest::newRow(qPrintable(unit + ", as fed, as fed")) << false << false << factor;
        QTest::newRow(qPrintable(unit + ", as fed, dry")) << false << true << factor;
    }
}

// Counting one nutrient in another unit (contents and limits times a factor) changes neither the mix,
// nor the price ranges, nor what the other limits cost; that nutrient's limit costs per unit divide.
void OptimizerSolverTest::unitsOfANutrient()
{
    QFETCH(bool, vSecaIng);
    QFETCH(bool, vSecaNut);
    QFETCH(double, factor);

    const FormulationInput plain = layerFeed(vSecaIng, vSecaNut);
    FormulationInput other = plain;
    for (auto& [key, v] : other.valores) {
        if (key.second == 2) v *= factor;
    }
    *other.propiedades[1].minimo *= factor;
    const FormulationOutcome a = FormulationCommand::run(plain);
    const FormulationOutcome b = FormulationCommand::run(other);
    QVERIFY(a.solucion && b.solucion);
    QCOMPARE(int(b.solucion->status), int(a.solucion->status));
    if (a.solucion->status != SolveStatus::Optimal) return; // as fed on both bases, the layer feed cannot be met
    auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(y)); };
    QCOMPARE(a.cantidades.size(), b.cantidades.size());
    for (std::size_t k = 0; k < a.cantidades.size(); ++k)
        QVERIFY(near(b.cantidades[k].cantidad_humeda, a.cantidades[k].cantidad_humeda));
    QCOMPARE(a.rsAnalisis.size(), b.rsAnalisis.size());
    bool calciumBinds = false;
    for (std::size_t r = 0; r < a.rsAnalisis.size(); ++r) {
        const AnalysisRecord& x = a.rsAnalisis[r];
        const AnalysisRecord& y = b.rsAnalisis[r];
        QCOMPARE(int(y.kind), int(x.kind));
        QCOMPARE(y.id, x.id);
        const bool calcium = x.kind == RecordKind::NutrientLimit && x.id == 2;
        calciumBinds = calciumBinds || calcium;
        const double expected = calcium ? x.valor2 / factor : x.valor2;
        QVERIFY2(near(y.valor2, expected),
                 qPrintable(QString("record %1: %2 vs %3").arg(r).arg(y.valor2, 0, 'g', 17).arg(expected, 0, 'g', 17)));
        QCOMPARE(y.unlimited, x.unlimited);
    }
    QVERIFY(calciumBinds);
}

QTEST_APPLESS_MAIN(OptimizerSolverTest)
#include "tst_optimizer_solver.moc"
