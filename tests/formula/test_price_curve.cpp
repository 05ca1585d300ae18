/*
 * Checks PriceCurve::compute for a single ingredient line against fresh formulations. The curve is
 * a list of breakpoints, each holding a price, the line's share and the total cost. Every segment
 * between two breakpoints is checked by solving again at its midpoint price and comparing the
 * share and cost.
 */
#include "formula/formulation_service.h"
#include "formula/price_curve.h"
#include "starter_formulas.h"

#include <QtTest>
#include <cmath>

// The price curve against the formulation itself: at any price between breakpoints the mix the curve
// gives is the optimum, and the cost is the optimum's.
class TestPriceCurve : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void curveMatchesSolvesAtEveryPrice_data();
    void curveMatchesSolvesAtEveryPrice();
    void notInTheFormula();

private:
    // Loaded once by initTestCase. Data rows choose a formula by its index here.
    std::vector<std::pair<Formula, CatalogueValues>> m_starter;
};

void TestPriceCurve::initTestCase()
{
    m_starter = starterFormulas();
    QVERIFY(!m_starter.empty());
}

void TestPriceCurve::curveMatchesSolvesAtEveryPrice_data()
{
    QTest::addColumn<int>("formula");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("dryBasis");
    for (int f = 0; f < 2; ++f)
        for (int line : {0, 1, 3})
            for (bool dry : {false, true})
                QTest::addRow("formula %d line %d %s", f, line, dry ? "dry" : "as fed") << f << line << dry;
}

void TestPriceCurve::curveMatchesSolvesAtEveryPrice()
{
    QFETCH(int, formula);
    QFETCH(int, line);
    QFETCH(bool, dryBasis);
    Formula f = m_starter.at(static_cast<std::size_t>(formula)).first;
    const CatalogueValues& catalogue = m_starter.at(static_cast<std::size_t>(formula)).second;
    // Switching both bases to dry makes the curve show prices per dry unit.
    if (dryBasis) {
        f.ingredientBasis = Basis::Dry;
        f.nutrientBasis = Basis::Dry;
    }
    QVERIFY(line < static_cast<int>(f.ingredients.size()));
    const IngredientLine& l = f.ingredients[static_cast<std::size_t>(line)];
    const double q = f.cantidad;
    const auto curve = PriceCurve::compute(f, catalogue, q, l.id);
    QVERIFY(curve);
    QVERIFY(curve->size() >= 2);
    // Converts an as-fed price into the shown price. With materia_seca 88 the factor is 100/88 ≈
    // 1.136, so an as-fed 200 shows as about 227.3.
    const double toShown = dryBasis ? 100.0 / *l.materia_seca : 1.0;
    QCOMPARE(curve->front().precio, 0.0);
    // The curve ends at three times the line's current cost, in shown units. The added 1e-12 keeps
    // the check from demanding exact equality near zero.
    QVERIFY(std::fabs(curve->back().precio - 3 * *l.costo_humeda * toShown) < 1e-9 * curve->back().precio + 1e-12);
    // Prices rise; the share only ever falls as the price rises.
    for (std::size_t i = 1; i < curve->size(); ++i) {
        QVERIFY((*curve)[i].precio >= (*curve)[i - 1].precio);
        QVERIFY((*curve)[i].porcentaje <= (*curve)[i - 1].porcentaje + 1e-9);
    }
    // Between breakpoints: the curve's share and cost are the optimum's.
    for (std::size_t i = 0; i + 1 < curve->size(); ++i) {
        const auto& a = (*curve)[i];
        const auto& b = (*curve)[i + 1];
        // Two breakpoints at nearly the same price mark a jump in share at that price, so there is
        // no interval to sample.
        if (b.precio - a.precio < 1e-6) continue; // a step
        const double shown = (a.precio + b.precio) / 2;
        Formula at = f;
        // The midpoint price is converted back to as-fed before being set. It is set on a copy, so
        // f stays as it was for the next segment.
        at.ingredient(l.id)->costo_humeda = shown / toShown;
        const FormulationResult run = FormulationService::formulate(at, catalogue, q, u'.');
        QVERIFY(run.amountsWritten);
        // The share is read on the formula's ingredient basis. It is compared with the segment's
        // starting share, since the share holds constant up to the next breakpoint.
        const double share = run.formula.ingredient(l.id)->porcentaje(f.ingredientBasis);
        QVERIFY2(std::fabs(share - a.porcentaje) < 1e-7,
                 qPrintable(QStringLiteral("precio %1: %2 / %3").arg(shown).arg(share).arg(a.porcentaje)));
        // With the mix fixed, the cost is linear in the price, so the cost at the midpoint is the
        // mean of the two endpoint costs.
        const double cost = (a.costoTotal + b.costoTotal) / 2;
        QVERIFY2(std::fabs(run.totals.costoTotal - cost) < 1e-6 * std::max(1.0, cost),
                 qPrintable(QStringLiteral("precio %1: %2 / %3").arg(shown).arg(run.totals.costoTotal).arg(cost)));
    }
}

void TestPriceCurve::notInTheFormula()
{
    const auto& [f, catalogue] = m_starter.front();
    // An id absent from the formula yields no curve.
    QVERIFY(!PriceCurve::compute(f, catalogue, f.cantidad, 999999));
}

QTEST_GUILESS_MAIN(TestPriceCurve)
#include "test_price_curve.moc"
