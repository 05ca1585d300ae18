/*
 * Exercises the formula arithmetic through data-driven Qt tests, where each *_data slot lists rows
 * and the matching slot fetches them, builds a Formula from the helpers below and checks one
 * FormulaMath call. Most rows start from twoLines, a mix of 75 as fed at 88 % dry matter and 25 at
 * 90 %, so its dry amounts are 66 and 22.5 and its dry batch is 88.5. Amounts and shares are kept
 * on both bases, dry and as fed. Several tests set the basis not under test to values that would
 * give a different answer, so a call reading the wrong basis fails. Floating results are compared
 * within an absolute tolerance rather than exactly.
 */
#include "formula/formula_math.h"

#include <QtTest>
#include <cmath>

// Lets Basis values travel through QTest data columns and QFETCH, which hold each cell as a
// QVariant.
Q_DECLARE_METATYPE(Basis)

class TestFormulaMath : public QObject {
    Q_OBJECT
private slots:
    void totals_data();
    void totals();
    void recomputeShares_data();
    void recomputeShares();
    void setAmount_data();
    void setAmount();
    void nutrientLevels_data();
    void nutrientLevels();
    void rescale_data();
    void rescale();
    void ingredientLimits_data();
    void ingredientLimits();
    void nutrientLimits_data();
    void nutrientLimits();
    void sortByShare_data();
    void sortByShare();
    void catalogueDryMatter_data();
    void catalogueDryMatter();
};

namespace {

using Opt = std::optional<double>;

// A line with both amounts and shares given; nullopt for "empty".
IngredientLine line(qint64 id, Opt ms, Opt price, Opt qS, Opt pS, Opt qH, Opt pH)
{
    IngredientLine l;
    l.id = id;
    // Gives each line a distinct name built from its id, such as I3 for id 3.
    l.nombre = QStringLiteral("I%1").arg(id);
    l.materia_seca = ms;
    l.costo_humeda = price;
    l.cantidad_seca = qS;
    l.porcentaje_seca = pS;
    l.cantidad_humeda = qH;
    l.porcentaje_humeda = pH;
    return l;
}

Opt opt(const QVariant& v)
{
    return v.isValid() ? Opt(v.toDouble()) : std::nullopt;
}

bool near(double a, double b, double tolerance = 1e-12)
{
    // Compares the absolute difference, not a relative one; callers whose results pass through
    // more multiplications and divisions loosen it to 1e-9.
    return std::fabs(a - b) <= tolerance;
}

// Maize 88 % at $0.20 (75 as fed) and soy 90 % at $0.45 (25 as fed).
Formula twoLines()
{
    // 66 = 75 × 0.88 and 22.5 = 25 × 0.90, so each dry amount matches its as-fed one, and the dry
    // shares divide by the dry batch 88.5.
    Formula f;
    f.ingredientBasis = Basis::AsFed;
    f.ingredients.push_back(line(1, 88, 0.20, 66, 66 / 88.5, 75, 0.75));
    f.ingredients.push_back(line(2, 90, 0.45, 22.5, 22.5 / 88.5, 25, 0.25));
    return f;
}

} // namespace

void TestFormulaMath::totals_data()
{
    // formula picks the input built in totals: 0 is an empty Formula, 1 is twoLines, and 2 is
    // twoLines plus two lines that must add nothing.
    QTest::addColumn<int>("formula");
    QTest::addColumn<double>("cantidadSeca");
    QTest::addColumn<double>("cantidadHumeda");
    QTest::addColumn<double>("porcentajeSeca");
    QTest::addColumn<double>("porcentajeHumeda");
    QTest::addColumn<double>("costoSeca");
    QTest::addColumn<double>("costoHumeda");
    QTest::addColumn<double>("materiaSeca");
    QTest::addColumn<double>("costoTotal");
    // An empty formula gives 0 everywhere, not NaN, even for the shares and the dry matter that
    // divide by the batch.
    QTest::newRow("empty formula") << 0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    // costoSeca: dry shares times dry prices, 66/88.5 * 0.20/0.88 + 22.5/88.5 * 0.45/0.90.
    QTest::newRow("two lines") << 1 << 88.5 << 100.0 << 1.0 << 1.0 << (66 * 0.20 / 0.88 + 22.5 * 0.5) / 88.5 << 0.2625
                               << 88.5 << 26.25;
    // Rows 1 and 2 expect the same figures: costoHumeda 0.75 × 0.20 + 0.25 × 0.45 = 0.2625,
    // costoTotal 75 × 0.20 + 25 × 0.45 = 26.25, and materiaSeca (88 × 75 + 90 × 25) / 100 = 88.5.
    QTest::newRow("empty values count as nothing")
        << 2 << 88.5 << 100.0 << 1.0 << 1.0 << (66 * 0.20 / 0.88 + 22.5 * 0.5) / 88.5 << 0.2625 << 88.5 << 26.25;
}

void TestFormulaMath::totals()
{
    QFETCH(int, formula);
    Formula f;
    if (formula >= 1) f = twoLines();
    if (formula == 2) {
        // An added line never formulated and one without a price.
        f.ingredients.push_back(line(3, 35, 7, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
        f.ingredients.push_back(line(4, std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt, 0));
    }
    // With formula 2 the totals must still match row 1, so empty amounts count as 0 and a price
    // without an amount adds no cost.
    const FormulaTotals t = FormulaMath::totals(f);
    QFETCH(double, cantidadSeca);
    QFETCH(double, cantidadHumeda);
    QFETCH(double, porcentajeSeca);
    QFETCH(double, porcentajeHumeda);
    QFETCH(double, costoSeca);
    QFETCH(double, costoHumeda);
    QFETCH(double, materiaSeca);
    QFETCH(double, costoTotal);
    QVERIFY(near(t.cantidadSeca, cantidadSeca));
    QVERIFY(near(t.cantidadHumeda, cantidadHumeda));
    QVERIFY(near(t.porcentajeSeca, porcentajeSeca));
    QVERIFY(near(t.porcentajeHumeda, porcentajeHumeda));
    // Prints the cost at full precision when it misses, since its expected value is itself a
    // computed expression.
    QVERIFY2(near(t.costoSeca, costoSeca), qPrintable(QString::number(t.costoSeca, 'g', 17)));
    QVERIFY(near(t.costoHumeda, costoHumeda));
    QVERIFY(near(t.materiaSeca, materiaSeca));
    QVERIFY(near(t.costoTotal, costoTotal));
}

void TestFormulaMath::recomputeShares_data()
{
    // Amounts as "seca,humeda" per line; shares expected in the same shape.
    QTest::addColumn<QVariantList>("seca");
    QTest::addColumn<QVariantList>("humeda");
    QTest::addColumn<QList<double>>("porSeca");
    QTest::addColumn<QList<double>>("porHumeda");
    // Each share is the line's amount over the sum on its own basis: 66 / 88.5 ≈ 0.746 dry and 75
    // / 100 = 0.75 as fed.
    QTest::newRow("two lines") << QVariantList{66.0, 22.5} << QVariantList{75.0, 25.0}
                               << QList<double>{66 / 88.5, 22.5 / 88.5} << QList<double>{0.75, 0.25};
    // Dry amounts 10 and empty sum to 10, giving shares 1 and 0; as-fed amounts empty and 4 give
    // shares 0 and 1.
    QTest::newRow("an empty amount is 0") << QVariantList{10.0, QVariant()} << QVariantList{QVariant(), 4.0}
                                          << QList<double>{1.0, 0.0} << QList<double>{0.0, 1.0};
    // With nothing to divide by, the shares become 0 rather than NaN or empty.
    QTest::newRow("all zero") << QVariantList{0.0, 0.0} << QVariantList{0.0, 0.0} << QList<double>{0.0, 0.0}
                              << QList<double>{0.0, 0.0};
    QTest::newRow("all empty") << QVariantList{QVariant(), QVariant()} << QVariantList{QVariant(), QVariant()}
                               << QList<double>{0.0, 0.0} << QList<double>{0.0, 0.0};
}

void TestFormulaMath::recomputeShares()
{
    QFETCH(QVariantList, seca);
    QFETCH(QVariantList, humeda);
    QFETCH(QList<double>, porSeca);
    QFETCH(QList<double>, porHumeda);
    Formula f;
    for (int i = 0; i < seca.size(); ++i)
        f.ingredients.push_back(line(i + 1, 50, 1, opt(seca[i]), 0.3, opt(humeda[i]), 0.3));
    FormulaMath::recomputeShares(f);
    for (int i = 0; i < seca.size(); ++i) {
        const IngredientLine& l = f.ingredients[static_cast<std::size_t>(i)];
        QVERIFY(l.porcentaje_seca && l.porcentaje_humeda); // never left empty
        QVERIFY(near(*l.porcentaje_seca, porSeca[i]));
        QVERIFY(near(*l.porcentaje_humeda, porHumeda[i]));
    }
}

void TestFormulaMath::setAmount_data()
{
    QTest::addColumn<double>("ms");
    QTest::addColumn<Basis>("basis");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("seca");
    QTest::addColumn<double>("humeda");
    // Typed as fed, the dry amount is value × ms / 100, so 100 × 0.35 = 35; typed dry, the as-fed
    // amount is value × 100 / ms, so 35 / 0.35 = 100.
    QTest::newRow("35 % as fed 100") << 35.0 << Basis::AsFed << 100.0 << 35.0 << 100.0;
    QTest::newRow("35 % dry 35") << 35.0 << Basis::Dry << 35.0 << 35.0 << 100.0;
    QTest::newRow("88 % as fed 75") << 88.0 << Basis::AsFed << 75.0 << 66.0 << 75.0;
    // 1 × 0.333333 = 0.333333, which is stored as 0.333.
    QTest::newRow("as fed, dry rounded to 3 decimals") << 33.3333 << Basis::AsFed << 1.0 << 0.333 << 1.0;
    // 10 / 0.333 = 30.03003…, which is stored as 30.03.
    QTest::newRow("dry, as fed rounded to 3 decimals") << 33.3 << Basis::Dry << 10.0 << 10.0 << 30.03;
    // Zero dry matter leaves the as-fed amount at 0 instead of dividing by zero.
    QTest::newRow("dry, no dry matter") << 0.0 << Basis::Dry << 5.0 << 5.0 << 0.0;
    QTest::newRow("zero") << 88.0 << Basis::Dry << 0.0 << 0.0 << 0.0;
}

void TestFormulaMath::setAmount()
{
    QFETCH(double, ms);
    QFETCH(Basis, basis);
    QFETCH(double, value);
    QFETCH(double, seca);
    QFETCH(double, humeda);
    // Starts from amounts 7 and 8, which no row expects, so each amount must be rewritten by the
    // call; the shares of 0.5 must be left alone.
    IngredientLine l = line(1, ms, 1, 7, 0.5, 8, 0.5);
    FormulaMath::setAmount(l, basis, value);
    // QCOMPARE is exact here, so rounding to 3 decimals must give the same double as the literal
    // in the row.
    QCOMPARE(*l.cantidad_seca, seca);
    QCOMPARE(*l.cantidad_humeda, humeda);
    // The amount typed is kept as typed, on its own basis.
    QCOMPARE(l.cantidad(basis), value);
    // Shares are left to recomputeShares.
    QCOMPARE(*l.porcentaje_seca, 0.5);
}

void TestFormulaMath::nutrientLevels_data()
{
    // A nutrient's level sums, over the lines found in the catalogue, the content times the line's
    // share on the nutrient basis; as fed, the content is first scaled by the catalogue's dry
    // matter. Dry protein is 9 × 0.7 + 48 × 0.3 = 20.7, and as fed it is 5.4 + 10.8 = 16.2.
    QTest::addColumn<Basis>("basis");
    QTest::addColumn<double>("protein");
    QTest::addColumn<double>("energy");
    // Contents on dry matter: maize 9 / 3.3, soy 48 / (none). Dry shares 0.7, 0.3; as-fed 0.75, 0.25.
    QTest::newRow("dry matter") << Basis::Dry << 9 * 0.7 + 48 * 0.3 << 3.3 * 0.7;
    // As fed through the catalogue's dry matter (80 % and 90 %), not the line's.
    QTest::newRow("as fed") << Basis::AsFed << 9 * 0.8 * 0.75 + 48 * 0.9 * 0.25 << 3.3 * 0.8 * 0.75;
}

void TestFormulaMath::nutrientLevels()
{
    QFETCH(Basis, basis);
    QFETCH(double, protein);
    QFETCH(double, energy);
    Formula f;
    // Only nutrientBasis is set and ingredientBasis keeps its default, so the two rows differ by
    // the nutrient basis alone.
    f.nutrientBasis = basis;
    // The line's dry matter of 88 differs from the catalogue's 80, so an as-fed level taken from
    // the line's value would not match.
    f.ingredients.push_back(line(1, 88, 0.2, 70, 0.7, 75, 0.75));
    f.ingredients.push_back(line(2, 90, 0.45, 30, 0.3, 25, 0.25));
    f.ingredients.push_back(line(3, 35, 7, 10, 0.1, 10, 0.1)); // not in the catalogue: adds nothing
    NutrientLine p, e, z;
    p.id = 1;
    e.id = 2;
    z.id = 3; // no ingredient has it: 0, not empty
    f.nutrients = {p, e, z};
    CatalogueValues c;
    CatalogueValues::Ingredient maize, soy;
    maize.materia_seca = 80;
    // Contents are keyed by nutrient id; soy has no entry for nutrient 2, so it contributes
    // nothing to energy.
    maize.valores = {{1, 9.0}, {2, 3.3}};
    soy.materia_seca = 90;
    soy.valores = {{1, 48.0}};
    c.ingredients = {{1, maize}, {2, soy}};
    // Writes each nutrient's valor in place; nutrient(id) then finds the line by its id.
    FormulaMath::computeNutrientLevels(f, c);
    QVERIFY(near(*f.nutrient(1)->valor, protein));
    QVERIFY(near(*f.nutrient(2)->valor, energy));
    QVERIFY(f.nutrient(3)->valor);
    QCOMPARE(*f.nutrient(3)->valor, 0.0);
}

void TestFormulaMath::rescale_data()
{
    QTest::addColumn<Basis>("basis");
    QTest::addColumn<double>("cantidad");
    QTest::addColumn<double>("seca1");
    QTest::addColumn<double>("humeda1");
    // Rescaling keeps the shares and sets the amounts on the ingredient basis to share × new
    // batch: maize as fed is 0.75 × 200 = 150, and dry it is 150 × 0.88 = 132.
    QTest::newRow("as fed to 200") << Basis::AsFed << 200.0 << 150 * 0.88 << 150.0;
    // On dry matter, maize gets 66 / 88.5 × 50 ≈ 37.29 dry, and that over 0.88 ≈ 42.37 as fed.
    QTest::newRow("dry to 50") << Basis::Dry << 50.0 << 50 * 66 / 88.5 << 50 * 66 / 88.5 / 0.88;
    // A zero batch zeroes every amount.
    QTest::newRow("to 0") << Basis::AsFed << 0.0 << 0.0 << 0.0;
}

void TestFormulaMath::rescale()
{
    QFETCH(Basis, basis);
    QFETCH(double, cantidad);
    QFETCH(double, seca1);
    QFETCH(double, humeda1);
    Formula f = twoLines();
    f.ingredientBasis = basis;
    // A copy taken before the call, used to check that the shares are left untouched.
    const Formula before = f;
    FormulaMath::rescale(f, cantidad);
    const IngredientLine& maize = *f.ingredient(1);
    QVERIFY(near(*maize.cantidad_seca, seca1, 1e-9));
    QVERIFY(near(*maize.cantidad_humeda, humeda1, 1e-9));
    // The batch on the ingredient basis is the new quantity; shares stay.
    const FormulaTotals t = FormulaMath::totals(f);
    // Only the batch on the ingredient basis must equal the target; the other basis follows from
    // the dry matter.
    QVERIFY(near(basis == Basis::Dry ? t.cantidadSeca : t.cantidadHumeda, cantidad, 1e-9));
    for (std::size_t i = 0; i < f.ingredients.size(); ++i) {
        QCOMPARE(f.ingredients[i].porcentaje_seca, before.ingredients[i].porcentaje_seca);
        QCOMPARE(f.ingredients[i].porcentaje_humeda, before.ingredients[i].porcentaje_humeda);
    }
}

void TestFormulaMath::ingredientLimits_data()
{
    QTest::addColumn<QVariant>("minimo");
    QTest::addColumn<QVariant>("maximo");
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("below");
    QTest::addColumn<bool>("above");
    // Amounts are compared with the limits at 3 decimals, so a difference in the last bit of a
    // double is not a breach.
    QTest::newRow("no limits") << QVariant() << QVariant() << 5.0 << false << false;
    QTest::newRow("within") << QVariant(1.0) << QVariant(10.0) << 5.0 << false << false;
    QTest::newRow("at the maximum but for the last bit")
        << QVariant() << QVariant(32.782) << 32.782000000000004 << false << false;
    QTest::newRow("above the maximum") << QVariant() << QVariant(32.782) << 32.783 << false << true;
    // 32.7824 shows as 32.782, equal to the maximum, so it is not above; 32.7826 shows as 32.783,
    // which is.
    QTest::newRow("above by less than shown") << QVariant() << QVariant(32.782) << 32.7824 << false << false;
    QTest::newRow("above, shows one more") << QVariant() << QVariant(32.782) << 32.7826 << false << true;
    // The grid shows 32.7825 as "32.783" (halves away from zero): above a maximum shown as "32.782".
    QTest::newRow("above, half shown rounded up") << QVariant() << QVariant(32.782) << 32.7825 << false << true;
    QTest::newRow("at the minimum but for the last bit")
        << QVariant(32.782) << QVariant() << 32.781999999999996 << false << false;
    // 32.781 shows as below the minimum of 32.782.
    QTest::newRow("below the minimum") << QVariant(32.782) << QVariant() << 32.781 << true << false;
    QTest::newRow("fixed, exact") << QVariant(3.0) << QVariant(3.0) << 3.0 << false << false;
    // A minimum equal to the maximum fixes the amount; 2.999 is below it, and only the minimum is
    // reported.
    QTest::newRow("fixed, widened") << QVariant(3.0) << QVariant(3.0) << 2.999 << true << false;
    // A minimum of 0 with an amount of 0 is met, not breached.
    QTest::newRow("minimum 0, empty amount") << QVariant(0.0) << QVariant() << 0.0 << false << false;
}

void TestFormulaMath::ingredientLimits()
{
    QFETCH(QVariant, minimo);
    QFETCH(QVariant, maximo);
    QFETCH(double, amount);
    QFETCH(bool, below);
    QFETCH(bool, above);
    // Runs every row on both bases, so each check must read the amount of the basis it is given.
    for (Basis basis : {Basis::Dry, Basis::AsFed}) {
        IngredientLine l;
        l.minimo = opt(minimo);
        l.maximo = opt(maximo);
        // The amount on the basis compared; the other one far off, so a mix-up shows.
        (basis == Basis::Dry ? l.cantidad_seca : l.cantidad_humeda) = amount;
        (basis == Basis::Dry ? l.cantidad_humeda : l.cantidad_seca) = 500.0;
        QCOMPARE(FormulaMath::belowMinimum(l, basis), below);
        QCOMPARE(FormulaMath::aboveMaximum(l, basis), above);
    }
}

void TestFormulaMath::nutrientLimits_data()
{
    QTest::addColumn<QVariant>("minimo");
    QTest::addColumn<QVariant>("maximo");
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<bool>("outside");
    // A nutrient without a level is not reported outside its limits, even when it has a minimum.
    QTest::newRow("no level") << QVariant(15.0) << QVariant() << QVariant() << false;
    QTest::newRow("within") << QVariant(15.0) << QVariant(18.0) << QVariant(16.0) << false;
    // Nutrient levels are compared at 2 decimals: 14.996 rounds to 15.00 and meets 15, while
    // 14.994 rounds to 14.99 and falls short.
    QTest::newRow("minimum, 0.004 short") << QVariant(15.0) << QVariant() << QVariant(14.996) << false;
    QTest::newRow("minimum, 0.006 short") << QVariant(15.0) << QVariant() << QVariant(14.994) << true;
    QTest::newRow("minimum, last bit short") << QVariant(15.0) << QVariant() << QVariant(14.999999999999998) << false;
    QTest::newRow("maximum, last bit over") << QVariant() << QVariant(3.2) << QVariant(3.2000000000000006) << false;
    QTest::newRow("maximum, 0.006 over") << QVariant() << QVariant(3.2) << QVariant(3.206) << true;
    // Shown as "15.13" (halves away from zero), equal to the minimum shown.
    QTest::newRow("minimum, half shown rounded up") << QVariant(15.13) << QVariant() << QVariant(15.125) << false;
    // Negative limits work the same way: -1.5 lies between -2 and -1.
    QTest::newRow("negative limit") << QVariant(-2.0) << QVariant(-1.0) << QVariant(-1.5) << false;
}

void TestFormulaMath::nutrientLimits()
{
    QFETCH(QVariant, minimo);
    QFETCH(QVariant, maximo);
    QFETCH(QVariant, valor);
    QFETCH(bool, outside);
    NutrientLine n;
    n.minimo = opt(minimo);
    n.maximo = opt(maximo);
    n.valor = opt(valor);
    QCOMPARE(FormulaMath::outsideLimits(n), outside);
}

void TestFormulaMath::sortByShare_data()
{
    // Shares on the ingredient basis per line, ids 1.., and the order expected.
    QTest::addColumn<Basis>("basis");
    QTest::addColumn<QVariantList>("shares");
    QTest::addColumn<QList<qint64>>("order");
    // Lines go in decreasing share on the ingredient basis: 0.6 (id 2), 0.3 (id 3), then 0.1 (id
    // 1).
    QTest::newRow("decreasing share") << Basis::AsFed << QVariantList{0.1, 0.6, 0.3} << QList<qint64>{2, 3, 1};
    QTest::newRow("ties keep their order")
        << Basis::AsFed << QVariantList{0.2, 0.4, 0.2, 0.2} << QList<qint64>{2, 1, 3, 4};
    // An empty share sorts after a share of 0.
    QTest::newRow("empty share last") << Basis::Dry << QVariantList{QVariant(), 0.0, 0.5} << QList<qint64>{3, 2, 1};
    QTest::newRow("dry basis") << Basis::Dry << QVariantList{0.3, 0.7} << QList<qint64>{2, 1};
}

void TestFormulaMath::sortByShare()
{
    QFETCH(Basis, basis);
    QFETCH(QVariantList, shares);
    QFETCH(QList<qint64>, order);
    Formula f;
    f.ingredientBasis = basis;
    for (int i = 0; i < shares.size(); ++i) {
        IngredientLine l;
        l.id = i + 1;
        // The other basis' shares run the other way, so sorting on the wrong one shows.
        (basis == Basis::Dry ? l.porcentaje_seca : l.porcentaje_humeda) = opt(shares[i]);
        (basis == Basis::Dry ? l.porcentaje_humeda : l.porcentaje_seca) = double(i);
        f.ingredients.push_back(l);
    }
    FormulaMath::sortByShare(f);
    QList<qint64> ids;
    for (const IngredientLine& l : f.ingredients) ids << l.id;
    QCOMPARE(ids, order);
    // sortById puts the ids back in ascending order; only the order and the count are checked
    // afterwards.
    FormulaMath::sortById(f);
    ids.clear();
    for (const IngredientLine& l : f.ingredients) ids << l.id;
    QCOMPARE(ids.size(), shares.size());
    QVERIFY(std::is_sorted(ids.begin(), ids.end()));
}

void TestFormulaMath::catalogueDryMatter_data()
{
    QTest::addColumn<Basis>("basis");
    QTest::addColumn<double>("seca1");
    QTest::addColumn<double>("seca2");
    QTest::addColumn<double>("humeda1");
    QTest::addColumn<double>("humeda2");
    // Maize's dry matter goes from 88 to 80 %. As fed the amounts as fed stay and the dry ones follow;
    // on dry matter the dry amounts stay and the ones as fed follow (divided, not multiplied).
    QTest::newRow("as fed") << Basis::AsFed << 60.0 << 22.5 << 75.0 << 25.0;
    // On dry matter, maize keeps 66 and its as-fed amount becomes 66 / 0.80 = 82.5.
    QTest::newRow("dry matter") << Basis::Dry << 66.0 << 22.5 << 82.5 << 25.0;
}

void TestFormulaMath::catalogueDryMatter()
{
    QFETCH(Basis, basis);
    QFETCH(double, seca1);
    QFETCH(double, seca2);
    QFETCH(double, humeda1);
    QFETCH(double, humeda2);
    Formula f = twoLines();
    f.ingredientBasis = basis;
    // Sets the dry matter the call takes over; the checks below expect it in materia_seca, with
    // the amounts moved to match.
    f.ingredients[0].materiaSecaActual = 80;
    f.ingredients[1].materiaSecaActual = 90;
    FormulaMath::takeCatalogueDryMatter(f);
    const IngredientLine& a = f.ingredients[0];
    const IngredientLine& b = f.ingredients[1];
    QCOMPARE(*a.materia_seca, 80.0);
    QVERIFY(near(*a.cantidad_seca, seca1, 1e-9));
    QVERIFY(near(*b.cantidad_seca, seca2, 1e-9));
    QVERIFY(near(*a.cantidad_humeda, humeda1, 1e-9));
    QVERIFY(near(*b.cantidad_humeda, humeda2, 1e-9));
    // Every figure that depends on the amounts follows at once: the shares on both bases and the mix's
    // dry matter.
    QVERIFY(near(*a.porcentaje_seca, seca1 / (seca1 + seca2)));
    QVERIFY(near(*a.porcentaje_humeda, humeda1 / (humeda1 + humeda2)));
    QVERIFY(near(*b.porcentaje_seca + *a.porcentaje_seca, 1.0));
    const FormulaTotals t = FormulaMath::totals(f);
    // The mix's dry matter weights each line's dry matter by its as-fed amount, so as fed it is
    // (80 × 75 + 90 × 25) / 100 = 82.5.
    QVERIFY(near(t.materiaSeca, (80 * humeda1 + 90 * humeda2) / (humeda1 + humeda2), 1e-9));
}

// Runs the tests under a core application object, without a GUI.
QTEST_GUILESS_MAIN(TestFormulaMath)
#include "test_formula_math.moc"
