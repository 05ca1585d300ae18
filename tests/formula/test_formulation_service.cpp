/*
 * Checks FormulationService::formulate on the four starter formulas, which initTestCase loads
 * once. Each slot copies an entry from m_starter, may alter one of its limits, and runs it at the
 * batch size stored in the formula. Optimal runs are compared with opt::testing::solveReference,
 * which is given the same optimizerInput. Refused and infeasible runs are checked for their
 * notices, for amounts left unwritten, and for an analysis that is neither replaced nor filled.
 */
#include "formula/formula_repository.h"
#include "formula/formulation_service.h"
#include "formula_compare.h"
#include "optimizer/glpk_reference.h"
#include "starter_formulas.h"

#include <QtTest>
#include <cmath>

namespace opt = kornalia::optimizer;

// The formulation service on its own: the formula and catalogue are numbers in memory, read once
// from the starter library; nothing below reaches a database or a screen.
class TestFormulationService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void starterFormulasReachTheReferenceOptimum();
    void refusalLeavesTheFormula();
    void infeasibleRunIsReported();
    void recordsAreNamed();

private:
    // Pairs a formula with the catalogue values it is solved against. The slots that alter a
    // formula copy the pair first, so a change made in one slot never reaches the next.
    struct Stored {
        Formula formula;
        CatalogueValues catalogue;
    };
    std::vector<Stored> m_starter;
};

void TestFormulationService::initTestCase()
{
    for (auto& [formula, catalogue] : starterFormulas()) m_starter.push_back(Stored{formula, catalogue});
    // The count is pinned at four. The refusal, infeasibility and naming slots all work on
    // front(), so they rely on the library being non-empty.
    QCOMPARE(m_starter.size(), std::size_t(4));
}

void TestFormulationService::starterFormulasReachTheReferenceOptimum()
{
    for (const Stored& s : m_starter) {
        const double q = s.formula.cantidad;
        const FormulationResult run = FormulationService::formulate(s.formula, s.catalogue, q, u'.');
        QVERIFY2(run.outcome.solucion && run.outcome.solucion->status == opt::SolveStatus::Optimal,
                 qPrintable(s.formula.header.producto));
        QVERIFY(run.amountsWritten);
        QVERIFY(run.notices.empty());
        const auto reference =
            opt::testing::solveReference(FormulationService::optimizerInput(s.formula, s.catalogue, q), q);
        QVERIFY(reference.optimal);
        // The cost is compared on the basis the ingredients are expressed in: costoSeca for a dry
        // formula, costoHumeda otherwise. The totals for the amount below follow the same rule.
        const double cost =
            s.formula.ingredientBasis == Basis::Dry ? run.totals.costoSeca : run.totals.costoHumeda;
        // The tolerance is relative, with a floor of 1e-7. A reference cost of 250 allows a
        // difference of 2.5e-5, while one of 0.3 still allows 1e-7.
        QVERIFY2(std::fabs(cost - reference.cost) <= 1e-7 * std::max(1.0, reference.cost),
                 qPrintable(QStringLiteral("%1: %2 / %3").arg(s.formula.header.producto).arg(cost).arg(reference.cost)));
        // The amounts add up to the batch, the levels are within their limits, the input is untouched.
        const double total =
            s.formula.ingredientBasis == Basis::Dry ? run.totals.cantidadSeca : run.totals.cantidadHumeda;
        // The batch is checked relative to its size: for q = 1000 the amounts may miss by up to
        // 1e-3.
        QVERIFY(std::fabs(total - q) < 1e-6 * q);
        QCOMPARE(run.formula.cantidad, q);
        for (const NutrientLine& n : run.formula.nutrients) {
            // After an optimal run every nutrient must carry a computed valor. Its limits are
            // checked with 1e-6 of slack, because the optimum often lies on a limit up to
            // rounding.
            QVERIFY(n.valor);
            if (n.minimo) QVERIFY(*n.valor >= *n.minimo - 1e-6);
            if (n.maximo) QVERIFY(*n.valor <= *n.maximo + 1e-6);
        }
    }
}

void TestFormulationService::refusalLeavesTheFormula()
{
    Stored s = m_starter.front();
    NutrientLine& n = s.formula.nutrients.front();
    // A minimum of 10 above a maximum of 5 cannot be met, so the run is refused during validation,
    // before any solve.
    n.minimo = 10;
    n.maximo = 5;
    const FormulationResult run = FormulationService::formulate(s.formula, s.catalogue, s.formula.cantidad, u'.');
    QVERIFY(run.outcome.refused());
    QCOMPARE(run.outcome.validacion.failure->kind, opt::RefusalKind::NutrientMaximumNotAboveMinimum);
    QVERIFY(!run.amountsWritten);
    QVERIFY(!run.analysisReplaced);
    QCOMPARE(run.notices.size(), std::size_t(1));
    // The single notice names the offending nutrient by its trimmed name.
    QVERIFY2(run.notices.front().text.contains(n.nombre.trimmed()), qPrintable(run.notices.front().text));
    // The formula that comes back equals the altered input: a refusal writes nothing into it.
    QCOMPARE_FORMULA(run.formula, s.formula);

    // A batch out of range is refused, and the formula keeps its own.
    const FormulationResult zero = FormulationService::formulate(m_starter.front().formula,
                                                                 m_starter.front().catalogue, 0, u'.');
    QVERIFY(zero.outcome.refused());
    QVERIFY(!zero.notices.empty());
    // A zero batch is refused too, and its first notice is marked with focusQuantity rather than
    // pointing at a nutrient.
    QVERIFY(zero.notices.front().focusQuantity);
}

void TestFormulationService::infeasibleRunIsReported()
{
    Stored s = m_starter.front();
    // The first ingredient takes at least nine tenths of the batch, and a nutrient it is rich in may not
    // reach half of what those nine tenths bring: each limit can be met, not both.
    IngredientLine& first = s.formula.ingredients.front();
    const CatalogueValues::Ingredient* c = s.catalogue.find(first.id);
    QVERIFY(c);
    const NutrientLine* rich = nullptr;
    // Keeps the last nutrient with a positive value for this ingredient. A value the catalogue
    // lacks counts as zero.
    for (const NutrientLine& n : s.formula.nutrients)
        if (c->valor(n.id).value_or(0) > 0) rich = &n;
    QVERIFY(rich);
    // On an as-fed nutrient basis the catalogue value is scaled by dry matter. A value of 8 with
    // materia_seca 88 gives 8 × 0.88 = 7.04.
    const double content = *c->valor(rich->id) * (s.formula.nutrientBasis == Basis::Dry ? 1.0 : *first.materia_seca / 100);
    first.minimo = 0.9 * s.formula.cantidad;
    // Removing the upper limit means the new minimum cannot be refused for lying above a maximum.
    first.maximo.reset();
    NutrientLine* n = s.formula.nutrient(rich->id);
    // With its minimum cleared, the nutrient has only a maximum, and each limit passes validation
    // on its own.
    n->minimo.reset();
    n->maximo = 0.5 * content;
    const FormulationResult run = FormulationService::formulate(s.formula, s.catalogue, s.formula.cantidad, u'.');
    // The conflict only appears when solving: the run is not refused, and the solver reports
    // Infeasible.
    QVERIFY(!run.outcome.refused());
    QVERIFY(run.outcome.solucion);
    QCOMPARE(run.outcome.solucion->status, opt::SolveStatus::Infeasible);
    QVERIFY(!run.notices.empty());
    QVERIFY(run.analysis.empty());
}

void TestFormulationService::recordsAreNamed()
{
    const Stored& s = m_starter.front();
    const FormulationResult run = FormulationService::formulate(s.formula, s.catalogue, s.formula.cantidad, u'.');
    // An optimal run on the first formula replaces the analysis with a non-empty one.
    QVERIFY(run.analysisReplaced);
    QVERIFY(!run.analysis.empty());
    bool limitSeen = false;
    for (const AnalysisLine& a : run.analysis) {
        // Ingredient records must show the ingredient's name as stored. Limit records must show
        // "Mínimo para" or "Máximo para" followed by the trimmed name. Other kinds are not
        // checked.
        switch (a.record.kind) {
        case opt::RecordKind::ActiveIngredient:
        case opt::RecordKind::InactiveIngredient:
            QVERIFY(s.formula.ingredient(a.record.id));
            QCOMPARE(a.detalle, s.formula.ingredient(a.record.id)->nombre);
            break;
        case opt::RecordKind::IngredientLimit:
        case opt::RecordKind::NutrientLimit: {
            limitSeen = true;
            const QString name = a.record.kind == opt::RecordKind::IngredientLimit
                                     ? s.formula.ingredient(a.record.id)->nombre.trimmed()
                                     : s.formula.nutrient(a.record.id)->nombre.trimmed();
            QVERIFY2(a.detalle == QStringLiteral("Mínimo para ") + name || a.detalle == QStringLiteral("Máximo para ") + name,
                     qPrintable(a.detalle));
            break;
        }
        default:
            break;
        }
    }
    // The first starter formula's optimum has at least one limit in its analysis, so the limit
    // branch above is always exercised.
    QVERIFY(limitSeen);
}

QTEST_GUILESS_MAIN(TestFormulationService)
#include "test_formulation_service.moc"
