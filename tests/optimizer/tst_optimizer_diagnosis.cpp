// The diagnosis of a formula without solution: the least weighted change of limits, checked against
// GLPK's optimum of the same relaxation problem, and every move shown necessary by solving again.
#include "optimizer/formulation_command.h"
#include "optimizer/limit_relaxation.h"
#include "optimizer_fixtures.h"
#include "problem_generator.h"
#include "relaxation_reference.h"

#include <QtTest>

#include <cmath>

using namespace kornalia::optimizer;
using namespace kornalia::optimizer::testing;
namespace fx = kornalia::optimizer::fixtures;

Q_DECLARE_METATYPE(Basis)
Q_DECLARE_METATYPE(kornalia::optimizer::FormulationInput)

namespace {

// Formats a move as owner, id, side, then actual and sugerido to 12 significant digits; an absent
// actual prints as -1. It only feeds failure messages.
QString describe(const LimitMove& m)
{
    return QString("%1 %2 %3: %4 -> %5")
        .arg(m.owner == LimitOwner::Nutrient ? "nutriente" : "ingrediente")
        .arg(m.id)
        .arg(m.maximum ? "maximo" : "minimo")
        .arg(m.actual.value_or(-1), 0, 'g', 12)
        .arg(m.sugerido, 0, 'g', 12);
}

// Every move must carry an actual value and push it outward: a maximum's sugerido must be above
// actual, a minimum's below it. An empty list passes here; soundness rejects it before calling.
bool movesTowardRelief(const Diagnosis& d)
{
    for (const LimitMove& m : d.moves) {
        if (!m.actual) return false;
        // The negated comparisons make a NaN sugerido fail on either side, since every comparison
        // with NaN is false.
        if (m.maximum ? !(m.sugerido > *m.actual) : !(m.sugerido < *m.actual)) return false;
    }
    return true;
}

// Checks a diagnosis: the relaxed limits give an optimum, putting any one move back gives none.
QString soundness(const FormulationInput& in, const Diagnosis& d)
{
    // An empty diagnosis is a fault, because a diagnosis is only asked for formulas that have no
    // optimum as given.
    if (d.moves.empty()) return "no moves";
    if (!movesTowardRelief(d)) return "a move that does not relax its limit";
    double cost = 0;
    // The relaxed formula must solve and report its cost, which must match costoRelajado within
    // 1e-9 relative, or 1e-9 absolute when the cost is below 1.
    if (!LimitRelaxation::solvable(LimitRelaxation::relaxed(in, d.moves), {}, &cost)) return "relaxed not solvable";
    if (std::fabs(cost - d.costoRelajado) > 1e-9 * std::max(1.0, cost)) return "relaxed cost differs";
    // Minimality check: each move in turn is dropped from a copy and the others kept. If the
    // formula with the rest still solves, that move was not needed. With moves A and B, dropping A
    // leaves B alone; if B alone solves, A is reported.
    for (std::size_t i = 0; i < d.moves.size(); ++i) {
        std::vector<LimitMove> back = d.moves;
        back.erase(back.begin() + static_cast<std::ptrdiff_t>(i));
        if (LimitRelaxation::solvable(LimitRelaxation::relaxed(in, back)))
            return "move not needed: " + describe(d.moves[i]);
    }
    // Moves must come in non-increasing weightedSize; equal neighbours are allowed.
    for (std::size_t i = 1; i < d.moves.size(); ++i)
        if (d.moves[i].weightedSize() > d.moves[i - 1].weightedSize()) return "moves out of order";
    // An empty string means sound; callers test isEmpty and print anything else.
    return {};
}

} // namespace

class OptimizerDiagnosisTest : public QObject {
    Q_OBJECT

private slots:
    void generatedAgreeWithGlpk_data();
    void generatedAgreeWithGlpk();
    void refusalsAboutLimits_data();
    void refusalsAboutLimits();
    void noCureNoDiagnosis_data();
    void noCureNoDiagnosis();
    void weights_data();
    void weights();
};

// Each of the three bases gets a small row (5 to 40 ingredients, 40 infeasible formulas wanted)
// and a large row (60 to 120 ingredients, 3 wanted).
void OptimizerDiagnosisTest::generatedAgreeWithGlpk_data()
{
    QTest::addColumn<Basis>("basis");
    QTest::addColumn<int>("minIngredients");
    QTest::addColumn<int>("maxIngredients");
    QTest::addColumn<int>("wanted"); // infeasible formulas to check
    const std::pair<Basis, const char*> bases[] = {
        {Basis::DryDry, "dry/dry"}, {Basis::AsFedAsFed, "as-fed/as-fed"}, {Basis::AsFedDry, "as-fed/dry"}};
    for (const auto& [basis, name] : bases) {
        QTest::newRow(qPrintable(QString(name) + ", small")) << basis << 5 << 40 << 40;
        QTest::newRow(qPrintable(QString(name) + ", large")) << basis << 60 << 120 << 3;
    }
}

void OptimizerDiagnosisTest::generatedAgreeWithGlpk()
{
    QFETCH(Basis, basis);
    QFETCH(int, minIngredients);
    QFETCH(int, maxIngredients);
    QFETCH(int, wanted);
    int checked = 0;
    int moves = 0;
    // Seeds run from 1 until the wanted number of formulas needing a diagnosis is reached. The cap
    // of 4000 ends the loop, and the QCOMPARE below then fails, if the generator yields too few.
    for (std::uint64_t seed = 1; checked < wanted && seed < 4000; ++seed) {
        // Sizes come from their own Random, seeded with seed*31 plus the basis value, while the
        // problem uses seed+500000. Seed 2 thus draws sizes from 62 plus the basis value and the
        // problem from 500002.
        Random sizes(seed * 31 + static_cast<int>(basis));
        GeneratorSettings s;
        s.basis = basis;
        s.tight = true;
        s.ingredients = sizes.integer(minIngredients, maxIngredients);
        // At least two nutrients: 5 ingredients give max(2, 1) = 2, and 40 give 13.
        s.nutrients = std::max(2, s.ingredients / 3);
        const FormulationInput in = generateProblem(seed + 500000, s);
        const FormulationOutcome out = FormulationCommand::run(in);
        // Only outcomes that LimitRelaxation::wanted accepts count; the rest are skipped without
        // advancing checked.
        if (!LimitRelaxation::wanted(out)) continue;
        ++checked;
        const auto d = LimitRelaxation::diagnose(in);
        QVERIFY2(d, qPrintable(QString("seed %1: no diagnosis").arg(seed)));
        const QString fault = soundness(in, *d);
        QVERIFY2(fault.isEmpty(), qPrintable(QString("seed %1: %2").arg(seed).arg(fault)));
        // relaxationOptimum solves the same relaxation with GLPK. Its optimum must equal
        // weightedSum within 1e-6 relative, with at least 1e-6 absolute.
        const auto reference = relaxationOptimum(in);
        QVERIFY2(reference, qPrintable(QString("seed %1: GLPK found no optimum").arg(seed)));
        QVERIFY2(std::fabs(d->weightedSum - *reference) <= 1e-6 * std::max(1.0, *reference),
                 qPrintable(QString("seed %1: weighted sum %2, GLPK %3").arg(seed).arg(d->weightedSum, 0, 'g', 12)
                                .arg(*reference, 0, 'g', 12)));
        moves += static_cast<int>(d->moves.size());
    }
    QCOMPARE(checked, wanted);
    // Across all checked formulas there must be at least one move per formula on average.
    QVERIFY(moves >= checked);
}

// Every refusal about limits gets a diagnosis whose limits pass the checks and reach an optimum.
void OptimizerDiagnosisTest::refusalsAboutLimits_data()
{
    QTest::addColumn<FormulationInput>("input");
    QTest::addColumn<QString>("expected"); // which refusal or end the formula meets first
    QTest::addColumn<QStringList>("mayMove"); // the limits the diagnosis may name

    // Protein 60 % when soy (48 %) is held to 40 units of 100: the pre-check refuses it.
    FormulationInput unreachable = fx::cornAndSoy(true, true);
    unreachable.productos[0].maximo = 40;
    unreachable.propiedades[0].minimo = 60;
    // Expected "aportes" means out.aportes must be set. The diagnosis may lower the nutrient
    // minimum or raise the ingredient maximum.
    QTest::newRow("pre-check: one nutrient unreachable")
        << unreachable << "aportes" << QStringList{"nutriente 1 minimo", "ingrediente 20 maximo"};

    // Minimum 25 above maximum 20 is refused by validation; the diagnosis may move either side.
    FormulationInput crossed = fx::cornAndSoy(false, false);
    crossed.propiedades = {fx::nutrient(1, "Proteína", 25, 20)};
    QTest::newRow("minimum above maximum") << crossed << "NutrientMaximumNotAboveMinimum"
                                           << QStringList{"nutriente 1 minimo", "nutriente 1 maximo"};
    // Equal bounds of 20 and 20 meet the same refusal as crossed ones.
    FormulationInput equal = fx::cornAndSoy(false, true);
    equal.propiedades = {fx::nutrient(1, "Proteína", 20, 20)};
    QTest::newRow("minimum equal to maximum, concentration")
        << equal << "NutrientMaximumNotAboveMinimum" << QStringList{"nutriente 1 minimo", "nutriente 1 maximo"};

    FormulationInput minimums = fx::cornAndSoy(true, true);
    minimums.productos[0].minimo = 60;
    minimums.productos[1].minimo = 50;
    // Minimums of 60 and 50 add up to 110, above the batch; either may be lowered.
    QTest::newRow("minimums above the batch") << minimums << "MinimumsAboveQuantity"
                                              << QStringList{"ingrediente 10 minimo", "ingrediente 20 minimo"};

    // A batch of 1000 against maximums of 300 and 0, which add up to only 300.
    FormulationInput maximums = fx::cornAndSoy(false, false, 1000);
    maximums.productos[0].maximo = 300;
    maximums.productos[1].maximo = 0; // a maximum of 0 still has a price
    QTest::newRow("maximums below the batch") << maximums << "MaximumsBelowQuantity"
                                              << QStringList{"ingrediente 10 maximo", "ingrediente 20 maximo"};

    // Fibre at most 3 % and protein at least 20 %: maize alone has too little protein, soy too much fibre.
    FormulationInput conflict = fx::cornAndSoy(true, true);
    conflict.propiedades = {fx::nutrient(1, "Proteína", 20, {}), fx::nutrient(2, "Fibra", {}, 3)};
    // "Infeasible" means the formula passes validation and the pre-check, and the solver itself
    // finds no optimum.
    QTest::newRow("two nutrients in conflict")
        << conflict << "Infeasible"
        << QStringList{"nutriente 1 minimo", "nutriente 2 maximo"};
}

void OptimizerDiagnosisTest::refusalsAboutLimits()
{
    QFETCH(FormulationInput, input);
    QFETCH(QString, expected);
    QFETCH(QStringList, mayMove);
    const FormulationOutcome out = FormulationCommand::run(input);
    QVERIFY(LimitRelaxation::wanted(out));
    // Confirms which stage refused: aportes for the pre-check, the solver status for "Infeasible",
    // otherwise a validation failure.
    if (expected == "aportes")
        QVERIFY(out.aportes);
    else if (expected == "Infeasible")
        QVERIFY(out.solucion && out.solucion->status == SolveStatus::Infeasible);
    else
        QVERIFY(out.validacion.failure);

    const auto d = LimitRelaxation::diagnose(input);
    QVERIFY(d);
    const QString fault = soundness(input, *d);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Only each move's owner, id and side are matched against mayMove; the amounts are left to
    // soundness.
    for (const LimitMove& m : d->moves) {
        const QString name = QString("%1 %2 %3")
                                 .arg(m.owner == LimitOwner::Nutrient ? "nutriente" : "ingrediente")
                                 .arg(m.id)
                                 .arg(m.maximum ? "maximo" : "minimo");
        QVERIFY2(mayMove.contains(name), qPrintable(describe(m)));
    }
    // The relaxed formula formulates as the workspace would.
    const FormulationOutcome again = FormulationCommand::run(LimitRelaxation::relaxed(input, d->moves));
    // The relaxed input must pass every stage of FormulationCommand::run and end Optimal, not only
    // LimitRelaxation::solvable.
    QVERIFY(!again.refused());
    QCOMPARE(again.solucion->status, SolveStatus::Optimal);
}

// Inputs that are refused but must get no diagnosis at all.
void OptimizerDiagnosisTest::noCureNoDiagnosis_data()
{
    QTest::addColumn<FormulationInput>("input");
    FormulationInput noNutrients = fx::cornAndSoy(true, true);
    noNutrients.propiedades.clear();
    QTest::newRow("no nutrients") << noNutrients;
    FormulationInput noIngredients = fx::cornAndSoy(true, true);
    noIngredients.productos.clear();
    QTest::newRow("no ingredients") << noIngredients;
    FormulationInput batch = fx::cornAndSoy(true, true, 0);
    QTest::newRow("batch of 0") << batch;
    // Both minimums of 80 are above the batch, and one ingredient also has materia_seca 0, a fault
    // that moving limits does not remove.
    FormulationInput dryMatter = fx::cornAndSoy(false, false);
    dryMatter.productos[0].minimo = 80;
    dryMatter.productos[1].minimo = 80;
    dryMatter.productos[1].materia_seca = 0;
    QTest::newRow("no dry matter, minimums above the batch") << dryMatter;
}

void OptimizerDiagnosisTest::noCureNoDiagnosis()
{
    QFETCH(FormulationInput, input);
    const FormulationOutcome out = FormulationCommand::run(input);
    // Each row must first be refused, so the missing diagnosis is not just a formula that has an
    // optimum.
    QVERIFY(out.refused());
    // A refusal that comes before any limit is looked at is none of the diagnosis' business; one about
    // limits behind which another fault waits gets no diagnosis, since no limit move gives a formula.
    QVERIFY(!LimitRelaxation::diagnose(input));
}

// LimitRelaxation::limits must report the given scale, with weight 1/scale. For a nutrient the
// scale is the larger of the limit and the contents' spread of 39: 60 gives 60, 20 gives 39, 0
// gives 39. For an ingredient it is the larger of the limit and 1 % of the batch of 200: 0 gives
// 2, 50 gives 50.
void OptimizerDiagnosisTest::weights_data()
{
    QTest::addColumn<bool>("ingredient");
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("scale");
    // Maize 9 and soy 48 % protein (dry matter, so the spread is 39).
    QTest::newRow("nutrient limit above the spread") << false << 60.0 << 60.0;
    QTest::newRow("nutrient limit below the spread") << false << 20.0 << 39.0;
    QTest::newRow("nutrient maximum of 0: the contents' spread") << false << 0.0 << 39.0;
    QTest::newRow("ingredient maximum of 0: 1 % of the batch") << true << 0.0 << 2.0;
    QTest::newRow("ingredient maximum above 1 %") << true << 50.0 << 50.0;
}

void OptimizerDiagnosisTest::weights()
{
    QFETCH(bool, ingredient);
    QFETCH(double, limit);
    QFETCH(double, scale);
    FormulationInput in = fx::cornAndSoy(true, true, 200);
    // Protein is given no bounds, so only the limit set below can appear; the test expects exactly
    // one entry.
    in.propiedades = {fx::nutrient(1, "Proteína", {}, {})};
    if (ingredient)
        in.productos[0].maximo = limit;
    else
        in.propiedades[0].maximo = limit;
    const auto limits = LimitRelaxation::limits(in);
    QCOMPARE(limits.size(), std::size_t(1));
    QCOMPARE(limits[0].scale, scale);
    // The weight is compared exactly with 1.0 / scale. isfinite shows that a limit of 0 still gets
    // a nonzero scale, not a division by zero.
    QCOMPARE(limits[0].weight, 1.0 / scale);
    QVERIFY(std::isfinite(limits[0].weight));
}

QTEST_GUILESS_MAIN(OptimizerDiagnosisTest)
#include "tst_optimizer_diagnosis.moc"
