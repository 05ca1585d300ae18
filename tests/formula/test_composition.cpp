/*
 * Checks Composition::build, which turns a formula and its ingredients' catalogue values into a
 * table. The table has one row per ingredient line, in the grid's order, then a total row, and one
 * column per nutrient line, each cell holding that ingredient's contribution. The data-driven case
 * builds the formula and catalogue in memory from compact Line records and compares every cell
 * with a hand-worked value, using NaN for an expected null. Two more cases check that a formula
 * with no nutrients gives an empty table, and that after a least-cost run on each starter formula
 * the total row equals the levels the run wrote.
 */
#include "data/starter_library.h"
#include "formula/composition.h"
#include "formula/formula_repository.h"
#include "formula/formulation_service.h"
#include "support/temp_database.h"

#include <QtTest>
#include <cmath>

// The composition table from numbers in memory: no database but for the starter formulas, no screen.
class TestComposition : public QObject {
    Q_OBJECT
private slots:
    void contributions_data();
    void contributions();
    void noNutrientsNoTable();
    void totalRowIsTheMixLevels();
};

namespace {

// One ingredient line and what the catalogue holds for it; a NaN value is "no row in the catalogue".
struct Line {
    qint64 id;
    // Dry-matter share as a fraction (0.6 is 60 %); it becomes the line's porcentaje_seca and is
    // what the dry basis multiplies.
    double porcentajeSeca;
    // As-fed share as a fraction; it becomes porcentaje_humeda and, times 20, cantidad_humeda.
    double porcentajeHumeda;
    std::optional<double> msCatalogo; // nullopt: the ingredient is not in the catalogue at all
    QList<double> valores;            // one per nutrient of the formula, in its order
};

using Cells = QList<QList<double>>; // one list per row, the total last; NaN for a null cell

// One quiet NaN marks both a value absent from the catalogue and a cell expected to be null; it is
// tested with std::isnan, because NaN never equals itself.
constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

} // namespace

// QTest::addColumn stores its data in QVariant, which needs these types registered with the
// meta-type system.
Q_DECLARE_METATYPE(Basis)
Q_DECLARE_METATYPE(Line)

void TestComposition::contributions_data()
{
    QTest::addColumn<Basis>("basis");
    QTest::addColumn<QList<qint64>>("nutrients");
    QTest::addColumn<QList<Line>>("lines");
    QTest::addColumn<Cells>("expected");

    // Two ingredients of 60 % and 40 % on dry matter with protein 10 and 20.
    QTest::newRow("dry matter: 6 and 8, total 14")
        << Basis::Dry << QList<qint64>{1} << QList<Line>{{1, 0.6, 0.5, 90.0, {10}}, {2, 0.4, 0.5, 88.0, {20}}}
        << Cells{{6}, {8}, {14}};
    // As fed the catalogue's dry matter (80 %) counts, not the line's.
    QTest::newRow("as fed: half the batch, 80 % dry matter, 10 gives 4")
        << Basis::AsFed << QList<qint64>{1} << QList<Line>{{1, 0.3, 0.5, 80.0, {10}}, {2, 0.7, 0.5, 50.0, {0}}}
        << Cells{{4}, {0}, {4}};
    // Nutrient 2 is missing for ingredient 1, so that cell is null and the total adds only 0.5 × 4
    // = 2. Protein gives 0.5 × 10 = 5 and 0.5 × 20 = 10, for a total of 15.
    QTest::newRow("a missing value is null, the others add up")
        << Basis::Dry << QList<qint64>{1, 2}
        << QList<Line>{{1, 0.5, 0.5, 90.0, {10, kNull}}, {2, 0.5, 0.5, 90.0, {20, 4}}}
        << Cells{{5, kNull}, {10, 2}, {15, 2}};
    // When no ingredient has the nutrient, every ingredient cell is null but the total is 0, not
    // null.
    QTest::newRow("a nutrient no ingredient has totals 0")
        << Basis::AsFed << QList<qint64>{7}
        << QList<Line>{{1, 0.5, 0.5, 90.0, {kNull}}, {2, 0.5, 0.5, 90.0, {kNull}}} << Cells{{kNull}, {kNull}, {0}};
    // A zero share still has a catalogue value, so its cell is 0 × 30 = 0, not null.
    QTest::newRow("an ingredient with quantity 0 contributes 0")
        << Basis::Dry << QList<qint64>{1} << QList<Line>{{1, 1.0, 1.0, 90.0, {10}}, {2, 0.0, 0.0, 90.0, {30}}}
        << Cells{{10}, {0}, {10}};
    // Without a catalogue entry the line keeps its row but gets a null cell, and the total counts
    // only ingredient 1: 0.5 × 10 = 5.
    QTest::newRow("an ingredient gone from the catalogue has no values")
        << Basis::Dry << QList<qint64>{1} << QList<Line>{{1, 0.5, 0.5, 90.0, {10}}, {2, 0.5, 0.5, std::nullopt, {}}}
        << Cells{{5}, {kNull}, {5}};
    // Rows keep the grid's order and columns the nutrient grid's, whatever the ids.
    QTest::newRow("the grids' orders, not the ids'")
        << Basis::Dry << QList<qint64>{9, 3}
        << QList<Line>{{5, 0.25, 0.25, 90.0, {100, 1}}, {2, 0.75, 0.75, 90.0, {200, 2}}}
        << Cells{{25, 0.25}, {150, 1.5}, {175, 1.75}};
}

// Ingredients are always as fed here and only the nutrient basis varies, so the rows can tell
// apart which share each basis uses.
void TestComposition::contributions()
{
    QFETCH(Basis, basis);
    QFETCH(QList<qint64>, nutrients);
    QFETCH(QList<Line>, lines);
    QFETCH(Cells, expected);

    Formula f;
    f.ingredientBasis = Basis::AsFed;
    f.nutrientBasis = basis;
    // Each nutrient is named "N" plus its id, so the column names can be checked against the list
    // below.
    for (qint64 id : nutrients) f.nutrients.push_back({id, QStringLiteral("N%1").arg(id), {}, {}, {}, {}});
    CatalogueValues catalogue;
    for (const Line& l : lines) {
        IngredientLine line;
        line.id = l.id;
        line.nombre = QStringLiteral("I%1").arg(l.id);
        line.materia_seca = 50.0; // the line's own, never used for the contributions
        line.porcentaje_seca = l.porcentajeSeca;
        line.porcentaje_humeda = l.porcentajeHumeda;
        // The amounts are the shares times arbitrary batch sizes of 10 and 20; the row is expected
        // to carry cantidad_humeda over unchanged.
        line.cantidad_seca = l.porcentajeSeca * 10;
        line.cantidad_humeda = l.porcentajeHumeda * 20;
        f.ingredients.push_back(line);
        // An ingredient without a catalogue entry still becomes a formula line, which the "gone
        // from the catalogue" row depends on.
        if (!l.msCatalogo) continue;
        CatalogueValues::Ingredient c;
        c.materia_seca = *l.msCatalogo;
        for (int i = 0; i < l.valores.size(); ++i)
            if (!std::isnan(l.valores[i])) c.valores.push_back({nutrients[i], l.valores[i]});
        std::sort(c.valores.begin(), c.valores.end());
        catalogue.ingredients.push_back({l.id, c});
    }
    // The catalogue is sorted by ingredient id whatever the line order, so the "grids' orders"
    // row, with ids 5 then 2, shows that rows follow the formula.
    std::sort(catalogue.ingredients.begin(), catalogue.ingredients.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    // The expected cells follow two rules. On the dry basis a cell is the dry share times the
    // value (0.6 × 10 = 6). As fed it is the as-fed share times the catalogue dry matter times the
    // value (0.5 × 80 / 100 × 10 = 4).
    const CompositionTable t = Composition::build(f, catalogue);
    QCOMPARE(t.columns.size(), std::size_t(nutrients.size()));
    for (int c = 0; c < nutrients.size(); ++c) {
        QCOMPARE(t.columns[c].id_propiedad, nutrients[c]);
        QCOMPARE(t.columns[c].nombre, QStringLiteral("N%1").arg(nutrients[c]));
    }
    QCOMPARE(t.rows.size(), std::size_t(expected.size()));
    for (int r = 0; r < expected.size(); ++r) {
        const CompositionTable::Row& row = t.rows[r];
        // The last expected row is the total; isTotal must hold only there, and the total row has
        // no name.
        const bool total = r == expected.size() - 1;
        QCOMPARE(row.isTotal(), total);
        if (total) {
            QVERIFY(!row.nombre);
        } else {
            QCOMPARE(*row.id_producto, lines[r].id);
            QCOMPARE(*row.nombre, QStringLiteral("I%1").arg(lines[r].id));
            QCOMPARE(*row.porcentaje_seca, lines[r].porcentajeSeca);
            QCOMPARE(*row.cantidad_humeda, lines[r].porcentajeHumeda * 20);
        }
        QCOMPARE(row.aportes.size(), std::size_t(expected[r].size()));
        for (int c = 0; c < expected[r].size(); ++c) {
            const double want = expected[r][c];
            const auto& got = row.aportes[c];
            const QString where = QStringLiteral("row %1 column %2").arg(r).arg(c);
            if (std::isnan(want)) {
                QVERIFY2(!got, qPrintable(where));
            } else {
                QVERIFY2(got, qPrintable(where));
                // The 1e-12 tolerance absorbs rounding in the multiplications, such as 0.75 × 2 =
                // 1.5 in the grid-order case.
                QVERIFY2(std::fabs(*got - want) < 1e-12, qPrintable(where + QStringLiteral(": %1").arg(*got)));
            }
        }
    }
    // The quantity and share totals add up the lines.
    double ps = 0, ch = 0;
    for (const Line& l : lines) {
        ps += l.porcentajeSeca;
        ch += l.porcentajeHumeda * 20;
    }
    // For the first row the dry shares add to 0.6 + 0.4 = 1 and the as-fed amounts to 0.5 × 20 +
    // 0.5 × 20 = 20.
    QVERIFY(std::fabs(*t.rows.back().porcentaje_seca - ps) < 1e-12);
    QVERIFY(std::fabs(*t.rows.back().cantidad_humeda - ch) < 1e-12);
}

// The ingredient has catalogue values, yet with no nutrient lines the table has no columns and
// counts as empty.
void TestComposition::noNutrientsNoTable()
{
    Formula f;
    IngredientLine l;
    l.id = 1;
    l.porcentaje_seca = 1.0;
    f.ingredients.push_back(l);
    CatalogueValues catalogue;
    catalogue.ingredients.push_back({1, {90.0, 0.2, {{1, 10.0}}}});
    const CompositionTable t = Composition::build(f, catalogue);
    QVERIFY(t.empty());
    QVERIFY(t.columns.empty());
}

// After "Formular Mínimo Costo" the total row is the level each nutrient reaches, on either basis.
void TestComposition::totalRowIsTheMixLevels()
{
    // Real formulas come from a temporary database filled with the starter library, bases 1 to 3,
    // so this case depends on that library's content.
    TempDatabase db;
    QVERIFY(db.ok());
    StarterLibrary::fill(db.db());
    QSet<int> basesChecked;
    for (qint64 base : {1, 2, 3})
        for (const auto& v : FormulaRepository::latestVersions(db.db(), base)) {
            auto loaded = FormulaRepository::load(db.db(), v.id);
            QVERIFY(loaded.formula);
            // Every formula is formulated twice, once per nutrient basis, each time on a fresh
            // copy of the loaded formula.
            for (Basis nutrientBasis : {Basis::Dry, Basis::AsFed}) {
                Formula f = *loaded.formula;
                // Nutrients as fed need ingredients as fed.
                if (nutrientBasis == Basis::AsFed) f.ingredientBasis = Basis::AsFed;
                f.nutrientBasis = nutrientBasis;
                const CatalogueValues catalogue = FormulaRepository::catalogue(db.db(), f);
                const FormulationResult run = FormulationService::formulate(f, catalogue, f.cantidad, u'.');
                // Runs that write no amounts are skipped; the final check still requires at least
                // one written run on each basis.
                if (!run.amountsWritten) continue;
                const CompositionTable t = Composition::build(run.formula, catalogue);
                // One row per ingredient line, in the formula's order, and then the total.
                QCOMPARE(t.rows.size(), run.formula.ingredients.size() + 1);
                for (std::size_t i = 0; i < run.formula.ingredients.size(); ++i)
                    QCOMPARE(*t.rows[i].id_producto, run.formula.ingredients[i].id);
                const CompositionTable::Row& total = t.rows.back();
                QVERIFY(total.isTotal());
                for (std::size_t c = 0; c < t.columns.size(); ++c) {
                    const NutrientLine& n = run.formula.nutrients[c];
                    QCOMPARE(t.columns[c].id_propiedad, n.id);
                    QVERIFY(n.valor && total.aportes[c]);
                    // Exact equality: the total row must reproduce the level the run stored, not
                    // merely come close to it.
                    QCOMPARE(*total.aportes[c], *n.valor);
                }
                // Both share columns of the total add to 1 within 1e-7.
                QVERIFY(std::fabs(*total.porcentaje_humeda - 1.0) < 1e-7);
                QVERIFY(std::fabs(*total.porcentaje_seca - 1.0) < 1e-7);
                basesChecked.insert(int(nutrientBasis));
            }
        }
    // Two distinct bases seen means that both the dry and the as-fed paths were exercised at least
    // once.
    QCOMPARE(basesChecked.size(), 2);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the .moc include adds the
// meta-object code for the class declared in this .cpp.
QTEST_GUILESS_MAIN(TestComposition)
#include "test_composition.moc"
