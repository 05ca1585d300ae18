// Our optimizer against GLPK on seeded generated formulations: same verdict, same least cost, and
// amounts that meet every limit.
#include "glpk_reference.h"
#include "optimizer/formulation_command.h"
#include "problem_generator.h"

#include <QtTest>

#include <cmath>
#include <map>

using namespace kornalia::optimizer;
using namespace kornalia::optimizer::testing;

Q_DECLARE_METATYPE(Basis)

enum class Contents { Ordinary, Wide, OneInLargeUnits };
Q_DECLARE_METATYPE(Contents)

namespace {

// Counts gathered over every data row and checked once in cleanupTestCase.
struct Tally {
    int compared = 0;
    int optimal = 0;
    int infeasible = 0;
    int refusedByPreCheck = 0;
    int refusedByValidation = 0;
    int restarted = 0;
    int guarded = 0;
    // Largest relative cost gap seen on formulas that both solvers found optimal.
    double worstRelativeGap = 0;
};

// Global so it keeps accumulating across all data rows of agreesWithGlpk.
Tally tally;

// Checks the written amounts against every limit of the formula; returns what is wrong, or empty.
QString limitViolation(const FormulationInput& in, double q, const FormulationOutcome& out)
{
    // Amounts are looked up by product id; at() throws if an ingredient row has no amount.
    std::map<std::int64_t, const IngredientAmounts*> byId;
    for (const IngredientAmounts& a : out.cantidades) byId[a.id_producto] = &a;
    auto share = [&](const IngredientRow& row) {
        const IngredientAmounts* a = byId.at(row.id_producto);
        // A share is read on the ingredients' basis: porcentaje_seca when vSecaIng, otherwise
        // porcentaje_humeda.
        return in.vSecaIng ? a->porcentaje_seca : a->porcentaje_humeda;
    };
    double total = 0;
    for (const IngredientRow& row : in.productos) {
        const double x = share(row);
        total += x;
        if (x < -1e-9) return QString("negative share %1 for %2").arg(x).arg(row.id_producto);
        const double amount = x * q;
        // When minimum equals maximum, both bounds widen by 0.001, and every bound also allows
        // 1e-7*q. With q = 1000 and minimum = maximum = 50, amounts from 49.9989 to 50.0011 pass.
        const double widen = row.minimo && row.maximo && *row.minimo == *row.maximo ? 0.001 : 0.0;
        if (row.minimo && amount < *row.minimo - widen - 1e-7 * q)
            return QString("ingredient %1 amount %2 below %3").arg(row.id_producto).arg(amount).arg(*row.minimo);
        if (row.maximo && amount > *row.maximo + widen + 1e-7 * q)
            return QString("ingredient %1 amount %2 above %3").arg(row.id_producto).arg(amount).arg(*row.maximo);
    }
    // The shares must add up to 1 within about 1e-8.
    if (total < 0.99999999 - 1e-9 || total > 1.00000001 + 1e-9)
        return QString("shares add up to %1").arg(total, 0, 'g', 17);
    for (const NutrientRow& nut : in.propiedades) {
        double num = 0;
        double den = 0;
        for (const IngredientRow& row : in.productos) {
            const double v = in.valor(row.id_producto, nut.id_propiedad);
            // materia_seca is read as a percentage and made a fraction; each ingredient row must
            // have one.
            const double dm = *row.materia_seca / 100;
            const double x = share(row);
            // The level is worked out on the nutrients' basis. When both bases match it is simply
            // the sum of content times share. Otherwise it is num/den with dry-matter weighting:
            // one as-fed ingredient with content 10, dm 0.9 and share 1 gives 9/0.9 = 10.
            num += (in.vSecaIng ? v : v * dm) * x;
            den += (in.vSecaIng == in.vSecaNut ? 1.0 : dm) * x;
        }
        const double level = in.vSecaIng == in.vSecaNut ? num : num / den;
        // Nutrient bounds allow 1e-7 of the limit, or 1e-7 absolute for limits below 1.
        if (nut.minimo && level < *nut.minimo - 1e-7 * std::max(1.0, std::fabs(*nut.minimo)))
            return QString("nutrient %1 level %2 below %3").arg(nut.id_propiedad).arg(level).arg(*nut.minimo);
        if (nut.maximo && level > *nut.maximo + 1e-7 * std::max(1.0, std::fabs(*nut.maximo)))
            return QString("nutrient %1 level %2 above %3").arg(nut.id_propiedad).arg(level).arg(*nut.maximo);
    }
    return {};
}

} // namespace

class OptimizerGlpkTest : public QObject {
    Q_OBJECT

private slots:
    void agreesWithGlpk_data();
    void agreesWithGlpk();
    void cleanupTestCase();
};

// Small rows cover every basis, with and without ingredient limits, tight and loose; large rows
// and the wide-content rows follow per basis.
void OptimizerGlpkTest::agreesWithGlpk_data()
{
    QTest::addColumn<Basis>("basis");
    QTest::addColumn<bool>("ingredientLimits");
    QTest::addColumn<bool>("tight");
    QTest::addColumn<int>("minIngredients");
    QTest::addColumn<int>("maxIngredients");
    QTest::addColumn<int>("seeds");
    QTest::addColumn<Contents>("contents");

    const std::pair<Basis, const char*> bases[] = {
        {Basis::DryDry, "dry/dry"}, {Basis::AsFedAsFed, "as-fed/as-fed"}, {Basis::AsFedDry, "as-fed/dry"}};
    for (const auto& [basis, name] : bases) {
        for (bool limits : {true, false}) {
            for (bool tight : {false, true}) {
                const QString row = QString("%1, %2 ingredient limits, %3 limits")
                                        .arg(name, limits ? "with" : "without", tight ? "tight" : "loose");
                QTest::newRow(qPrintable(row + ", small"))
                    << basis << limits << tight << 5 << 40 << 25 << Contents::Ordinary;
            }
        }
        // Large enough that the row-repairing first phase wanders and is restarted.
        QTest::newRow(qPrintable(QString(name) + ", large, loose"))
            << basis << true << false << 60 << 150 << 6 << Contents::Ordinary;
        QTest::newRow(qPrintable(QString(name) + ", large, tight"))
            << basis << true << true << 60 << 150 << 6 << Contents::Ordinary;
        // Vitamins in UI beside minerals in per cent: the solver's sign tests must follow each row's size.
        QTest::newRow(qPrintable(QString(name) + ", contents from 1e-3 to 1e7"))
            << basis << true << false << 5 << 40 << 300 << Contents::Wide;
        QTest::newRow(qPrintable(QString(name) + ", one nutrient in large units"))
            << basis << true << false << 5 << 40 << 300 << Contents::OneInLargeUnits;
        QTest::newRow(qPrintable(QString(name) + ", large, contents from 1e-3 to 1e7"))
            << basis << true << true << 60 << 150 << 6 << Contents::Wide;
    }
}

void OptimizerGlpkTest::agreesWithGlpk()
{
    QFETCH(Basis, basis);
    QFETCH(bool, ingredientLimits);
    QFETCH(bool, tight);
    QFETCH(int, minIngredients);
    QFETCH(int, maxIngredients);
    QFETCH(int, seeds);
    QFETCH(Contents, contents);

    // The group packs contents, basis, limits, tight and the large flag into decimal places. Seed
    // = group*1000 + i gives each row its own block, and the 300 seeds of the widest rows fit in
    // it.
    const std::uint64_t group = std::uint64_t(contents) * 10000 + std::uint64_t(basis) * 1000 + ingredientLimits * 100 +
                                tight * 10 + (minIngredients > 40);
    for (int i = 0; i < seeds; ++i) {
        const std::uint64_t seed = group * 1000 + i;
        Random sizes(seed);
        GeneratorSettings settings;
        settings.basis = basis;
        settings.ingredientLimits = ingredientLimits;
        settings.tight = tight;
        settings.ingredients = sizes.integer(minIngredients, maxIngredients);
        settings.nutrients = minIngredients > 40 ? sizes.integer(15, 40) : sizes.integer(3, 20);
        settings.wideContents = contents == Contents::Wide;
        settings.oneNutrientInLargeUnits = contents == Contents::OneInLargeUnits;
        const FormulationInput in = generateProblem(seed, settings);
        const QString where = QString("seed %1, %2 ingredients").arg(seed).arg(settings.ingredients);

        const FormulationOutcome out = FormulationCommand::run(in);
        // Validation refusals are counted but not compared with GLPK.
        if (!out.validacion.ok()) {
            ++tally.refusedByValidation;
            continue;
        }
        const double q = in.cantidad;
        const ReferenceResult ref = solveReference(in, q);
        // GLPK must reach a verdict, or the comparison means nothing.
        QVERIFY2(ref.optimal || ref.infeasible, qPrintable(where + ": GLPK undecided"));
        ++tally.compared;
        // A pre-check refusal is accepted only when GLPK also finds no solution.
        if (out.aportes) {
            // The pre-check may only refuse what cannot be met.
            QVERIFY2(ref.infeasible, qPrintable(where + ": pre-check refused a feasible formula"));
            ++tally.refusedByPreCheck;
            continue;
        }
        QVERIFY2(out.solucion, qPrintable(where));
        const SolveResult& solved = *out.solucion;
        // Hitting the pass limit fails the row, even when the status would otherwise match.
        QVERIFY2(!solved.passLimitReached, qPrintable(where + ": pass limit"));
        tally.restarted += solved.restarted;
        tally.guarded += solved.guardActivations > 0;
        if (ref.infeasible) {
            QVERIFY2(solved.status == SolveStatus::Infeasible,
                     qPrintable(where + QString(": GLPK infeasible, ours status %1").arg(int(solved.status))));
            ++tally.infeasible;
            continue;
        }
        QVERIFY2(solved.status == SolveStatus::Optimal,
                 qPrintable(where + QString(": GLPK optimal, ours status %1").arg(int(solved.status))));
        // The cost is the negated right-hand side of tableau row 0. The gap is relative to
        // |ref.cost|, floored at 1e-12 so a zero reference cost gives no division by zero.
        const double cost = -out.tableau->at(0, out.tableau->rhs());
        const double gap = std::fabs(cost - ref.cost) / std::max(std::fabs(ref.cost), 1e-12);
        tally.worstRelativeGap = std::max(tally.worstRelativeGap, gap);
        QVERIFY2(gap <= 1e-7,
                 qPrintable(where + QString(": cost %1, GLPK %2").arg(cost, 0, 'g', 17).arg(ref.cost, 0, 'g', 17)));
        const QString violation = limitViolation(in, q, out);
        QVERIFY2(violation.isEmpty(), qPrintable(where + ": " + violation));
        ++tally.optimal;
    }
}

// Prints the tally, then requires all rows together to give over 100 optimal, over 30 infeasible
// and more than 5 restarted formulas. These counts depend on the generator and the fixed seeds.
void OptimizerGlpkTest::cleanupTestCase()
{
    qInfo("compared %d (optimal %d, infeasible %d, refused by the pre-check %d), refused by validation %d, "
          "first phase restarted %d, anti-cycling guard used %d, worst relative cost gap %.1e",
          tally.compared, tally.optimal, tally.infeasible, tally.refusedByPreCheck, tally.refusedByValidation,
          tally.restarted, tally.guarded, tally.worstRelativeGap);
    // The generator must keep producing both verdicts and problems that need the restart.
    QVERIFY(tally.optimal > 100);
    QVERIFY(tally.infeasible > 30);
    QVERIFY(tally.restarted > 5);
}

QTEST_APPLESS_MAIN(OptimizerGlpkTest)
#include "tst_optimizer_glpk.moc"
