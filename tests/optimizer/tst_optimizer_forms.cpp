// The condensed tableau takes the same pivots as the dense one and ends with the same numbers, the
// same sensitivity records and the same amounts, on seeded generated formulations.
#include "optimizer/formulation_command.h"
#include "optimizer/formulation_problem.h"
#include "problem_generator.h"

#include <QtTest>

using namespace kornalia::optimizer;
using namespace kornalia::optimizer::testing;

Q_DECLARE_METATYPE(Basis)

class OptimizerFormsTest : public QObject {
    Q_OBJECT

private slots:
    void samePivots_data();
    void samePivots();
};

// Each basis gets small ordinary rows (60 seeds), small rows with contents from 1e-3 to 1e7 (40
// seeds) and large rows (5 seeds).
void OptimizerFormsTest::samePivots_data()
{
    QTest::addColumn<Basis>("basis");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("minIngredients");
    QTest::addColumn<int>("maxIngredients");
    QTest::addColumn<int>("seeds");

    const std::pair<Basis, const char*> bases[] = {
        {Basis::DryDry, "dry/dry"}, {Basis::AsFedAsFed, "as-fed/as-fed"}, {Basis::AsFedDry, "as-fed/dry"}};
    for (const auto& [basis, name] : bases) {
        QTest::newRow(qPrintable(QString(name) + ", small")) << basis << false << 3 << 40 << 60;
        QTest::newRow(qPrintable(QString(name) + ", small, contents from 1e-3 to 1e7"))
            << basis << true << 3 << 40 << 40;
        // Large enough that the first phase restarts with the dual method.
        QTest::newRow(qPrintable(QString(name) + ", large")) << basis << false << 60 << 150 << 5;
    }
}

void OptimizerFormsTest::samePivots()
{
    QFETCH(Basis, basis);
    QFETCH(bool, wide);
    QFETCH(int, minIngredients);
    QFETCH(int, maxIngredients);
    QFETCH(int, seeds);

    // Dense turns condensed off; the condensed run uses default-constructed options, so this
    // compares the default against condensed = false.
    SolverOptions dense;
    dense.condensed = false;
    const SolverOptions condensed;
    for (int i = 0; i < seeds; ++i) {
        // Seeds are 70000, plus basis*1000, plus 500 for wide rows, plus 250 for large rows, plus
        // i. Rows stay apart while i < 250; with basis value 1 a wide small row at i = 3 uses
        // 71503.
        const std::uint64_t seed = 70000 + std::uint64_t(basis) * 1000 + wide * 500 + (minIngredients > 40) * 250 + i;
        Random sizes(seed);
        GeneratorSettings settings;
        settings.basis = basis;
        settings.wideContents = wide;
        // Every third seed (i = 2, 5, 8, ...) uses tight limits.
        settings.tight = i % 3 == 2;
        settings.ingredients = sizes.integer(minIngredients, maxIngredients);
        // Large rows take a third of the ingredient count as nutrients; small rows draw 1 to 20.
        settings.nutrients = minIngredients > 40 ? settings.ingredients / 3 : sizes.integer(1, 20);
        const FormulationInput in = generateProblem(seed, settings);
        const QString where = QString("seed %1").arg(seed);

        const FormulationOutcome a = FormulationCommand::run(in, dense);
        const FormulationOutcome b = FormulationCommand::run(in, condensed);
        // Both forms must agree on whether a solution exists; refusals are skipped.
        QCOMPARE(a.solucion.has_value(), b.solucion.has_value());
        if (!a.solucion) continue;
        QVERIFY2(a.solucion->status == b.solucion->status, qPrintable(where));
        QVERIFY2(a.solucion->restarted == b.solucion->restarted, qPrintable(where));
        QVERIFY2(a.rsAnalisis == b.rsAnalisis, qPrintable(where + ": records differ"));
        QVERIFY2(a.cantidades == b.cantidades, qPrintable(where + ": amounts differ"));
        const Tableau& ta = *a.tableau;
        const Tableau& tb = *b.tableau;
        QVERIFY2(ta.basisList() == tb.basisList(), qPrintable(where));
        // Cells are compared with != and no tolerance, so the two forms must end with
        // bit-identical tableaux.
        for (int r = 0; r < ta.rows(); ++r) {
            for (int c = 0; c < ta.cols(); ++c) {
                if (ta.at(r, c) != tb.at(r, c))
                    QFAIL(qPrintable(where +
                                     QString(": T(%1,%2) %3 vs %4").arg(r).arg(c).arg(ta.at(r, c)).arg(tb.at(r, c))));
            }
        }

        std::vector<PivotStep> pa;
        std::vector<PivotStep> pb;
        // One freshly built tableau is copied so both solvers start from the same matrix. Their
        // pivot logs must be nonempty and equal step by step.
        Tableau da = FormulationProblem(in).buildTableau();
        Tableau db = da;
        SimplexSolver(dense).solve(da, &pa);
        SimplexSolver(condensed).solve(db, &pb);
        QVERIFY2(!pa.empty(), qPrintable(where));
        QVERIFY2(pa == pb, qPrintable(where + ": pivots differ"));
    }
}

QTEST_APPLESS_MAIN(OptimizerFormsTest)
#include "tst_optimizer_forms.moc"
