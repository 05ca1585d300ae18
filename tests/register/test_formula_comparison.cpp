#include "comparison_fixture.h"
#include "../formula/starter_formulas.h"
#include "formula/formula_math.h"
#include "formula/formulation_service.h"
#include "formula/formula_comparison.h"
#include "support/temp_database.h"

#include <QtTest>

// Formulas side by side from what their last save stored.
class TestFormulaComparison : public QObject {
    Q_OBJECT
private slots:
    void sheet_data();
    void sheet();
    void summaryByHand();
    void summaryOfSavedStarterFormulas();
    void storedLinesKept();
    void notFormulatedNote();
};

namespace {

FormulaComparison::Marked marked(Database& db, qint64 id)
{
    return FormulaComparison::Marked::from(*FormulaRepository::loadHeader(db, id));
}

FormulaComparison compare(Database& db, const QList<qint64>& ids)
{
    std::vector<FormulaComparison::Marked> m;
    for (qint64 id : ids) m.push_back(marked(db, id));
    return FormulaComparison::read(db, m);
}

// A row as the sheet shows it: the label, then every formula's cells, "|" between.
QString shown(const FormulaComparison::Row& r)
{
    QStringList fields{r.nombre};
    for (const auto& c : r.cells) fields << c.shown(u'.');
    return fields.join(u'|');
}

// The rows from `from` (a label) up to the next separator row.
QStringList section(const FormulaComparison& c, const QString& from)
{
    QStringList out;
    bool in = false;
    for (const auto& r : c.sheet) {
        if (r.tipo != FormulaComparison::Row::Tipo::None && r.nombre == from) in = true;
        else if (in && r.tipo == FormulaComparison::Row::Tipo::None) break;
        if (in) out << shown(r);
    }
    return out;
}

} // namespace

void TestFormulaComparison::sheet_data()
{
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("rows");
    // Shared nutrients make one row each; a formula without one leaves its cell empty. Levels and amounts
    // are shown with "0.00", halves away from zero (14.125 → 14.13).
    QTest::newRow("nutrients, leftmost first")
        << QList<qint64>{1, 2} << "Propiedades"
        << QStringList{"Propiedades|Valor|||Valor||", "Proteína|16.74|||14.13||", "Energía|2.83|||||",
                       "Calcio||||0.90||", "Fósforo \"disp.\"||||0.25||"};
    QTest::newRow("nutrients, the other formula leftmost")
        << QList<qint64>{2, 1} << "Propiedades"
        << QStringList{"Propiedades|Valor|||Valor||", "Proteína|14.13|||16.74||", "Calcio|0.90|||||",
                       "Fósforo \"disp.\"|0.25|||||", "Energía||||2.83||"};
    // Every stored ingredient row, amount 0 included; the dry share in percent after "% "; the unit price.
    QTest::newRow("ingredients, leftmost first")
        << QList<qint64>{1, 2} << "Ingredientes"
        << QStringList{"Ingredientes|Cant.Seca|%|Costo|Cant.Seca|%|Costo",
                       "Maíz|65.77|% 74.58|0.20|55.00|% 80.73|0.20", "Harina de Soja|22.50|% 25.42|0.45|||",
                       "Burlanda|0.00|% 0.00|7.00|13.13|% 19.27|7.00", "Agua||||0.00|% 0.00|0.50"};
    QTest::newRow("ingredients, the other formula leftmost")
        << QList<qint64>{2, 1} << "Ingredientes"
        << QStringList{"Ingredientes|Cant.Seca|%|Costo|Cant.Seca|%|Costo",
                       "Maíz|55.00|% 80.73|0.20|65.77|% 74.58|0.20", "Burlanda|13.13|% 19.27|7.00|0.00|% 0.00|7.00",
                       "Agua|0.00|% 0.00|0.50|||", "Harina de Soja||||22.50|% 25.42|0.45"};
    // A line stored without amounts or level keeps its row, with empty cells.
    QTest::newRow("never formulated") << QList<qint64>{3} << "Ingredientes"
                                      << QStringList{"Ingredientes|Cant.Seca|%|Costo", "Harina de Soja|||0.45"};
    QTest::newRow("level not stored") << QList<qint64>{3} << "Propiedades"
                                      << QStringList{"Propiedades|Valor||", "Energía|||"};
    QTest::newRow("heading rows") << QList<qint64>{1, 2} << ""
                                  << QStringList{"|10|Versión 0||20|Versión 1|", "Fórmula|Iniciador|||Terminador \"Premium\"||",
                                                 "Ult.Modificación||||02/05/2026||",
                                                 "Cant.Húmeda|100.00|||100.00||", "Cant.Seca|88.27|||68.12||",
                                                 "Materia Seca %|88.50|||68.12||", "Costo U.Húmeda|0.2625|||2.7500||",
                                                 "Costo U.Seca|0.2966|||4.0375||", "Costo Total|26.25|||275.00||"};
}

void TestFormulaComparison::sheet()
{
    QFETCH(QList<qint64>, ids);
    QFETCH(QString, from);
    QFETCH(QStringList, rows);
    TempDatabase t;
    ComparisonFixture::fill(t.db());
    const FormulaComparison c = compare(t.db(), ids);
    QCOMPARE(section(c, from), rows);
    // Row 1 and the two headings, nothing else, are headings.
    QStringList headings;
    for (const auto& r : c.sheet)
        if (r.heading) headings << r.nombre;
    QCOMPARE(headings, (QStringList{"", "Propiedades", "Ingredientes"}));
}

void TestFormulaComparison::summaryByHand()
{
    // Formula 2 as stored (shares as fractions):
    //   Maíz     62.5 as fed, 55 dry, shares 0.625 / 0.8073, 88 % dry matter, $0.20
    //   Burlanda 37.5 as fed, 13.125 dry, shares 0.375 / 0.1927, 35 %, $7
    //   Agua     0, 0, shares 0 / 0, 0 %, $0.50
    // as-fed quantity 62.5 + 37.5 + 0                            = 100     → 100.00
    // dry quantity    55 + 13.125 + 0                            = 68.125  → 68.12 (half to even)
    // dry matter      0.625 × 88 + 0.375 × 35 + 0 × 0            = 68.125  → 68.12
    // as-fed cost     0.625 × 0.20 + 0.375 × 7 + 0 × 0.50        = 2.75    → 2.7500
    // dry cost        0.8073 × 0.20 / 0.88 + 0.1927 × 7 / 0.35 + (Agua: no dry matter, 0)
    //                 = 0.183477… + 3.854                        = 4.037477… → 4.0375
    // total cost      62.5 × 0.20 + 37.5 × 7 + 0 × 0.50          = 275     → 275.00
    // Formula 1: 100; 65.769 + 22.5 = 88.269 → 88.27; 0.75 × 88 + 0.25 × 90 = 88.5; 0.75 × 0.20 +
    // 0.25 × 0.45 = 0.2625; 0.7458 × 0.20 / 0.88 + 0.2542 × 0.45 / 0.90 = 0.1695 + 0.1271 = 0.2966;
    // 75 × 0.20 + 25 × 0.45 = 26.25.
    TempDatabase t;
    ComparisonFixture::fill(t.db());
    const FormulaComparison c = compare(t.db(), {2, 1});
    QCOMPARE(c.formulas.size(), std::size_t(2));
    const auto& f2 = c.formulas[0];
    QCOMPARE(f2.codigo, QStringLiteral("20"));
    QCOMPARE(f2.version, QStringLiteral("1"));
    QCOMPARE(f2.nombre, QStringLiteral("Terminador \"Premium\""));
    QCOMPARE(f2.fecha_modificacion, QStringLiteral("02/05/2026"));
    QCOMPARE(f2.cantidad_humeda, 100.0);
    QCOMPARE(f2.cantidad_seca, 68.12);
    QCOMPARE(f2.materia_seca, 68.12);
    QCOMPARE(f2.costoU_humeda, 2.75);
    QCOMPARE(f2.costoU_seca, 4.0375);
    QCOMPARE(f2.costo_total, 275.0);
    QVERIFY(f2.formulada);
    const auto& f1 = c.formulas[1];
    QCOMPARE(f1.fecha_modificacion, QString());
    QCOMPARE(f1.cantidad_humeda, 100.0);
    QCOMPARE(f1.cantidad_seca, 88.27);
    QCOMPARE(f1.materia_seca, 88.5);
    QCOMPARE(f1.costoU_humeda, 0.2625);
    QCOMPARE(f1.costoU_seca, 0.2966);
    QCOMPARE(f1.costo_total, 26.25);
    // The ingredient table keeps the shares in percent, in grid order of the formulas.
    QCOMPARE(c.ingredients.front().id_formula, qint64(2));
    QCOMPARE(*c.ingredients.front().porcentaje_humeda, 62.5);
}

void TestFormulaComparison::summaryOfSavedStarterFormulas()
{
    // Two starter formulas formulated and saved: the comparison's totals, from the stored rows alone, are
    // the workspace's totals of the same formulas read back, kept to 2 and 4 decimals halves to even.
    TempDatabase t;
    StarterLibrary::fill(t.db());
    const auto versions = FormulaRepository::latestVersions(t.db(), 1);
    QVERIFY(versions.size() >= 2);
    QList<qint64> ids;
    for (std::size_t i = 0; i < 2; ++i) {
        const qint64 id = versions[i].id;
        Formula f = *FormulaRepository::load(t.db(), id).formula;
        const CatalogueValues catalogue = FormulaRepository::catalogue(t.db(), f);
        const FormulationResult run = FormulationService::formulate(f, catalogue, f.cantidad, u'.');
        QVERIFY(run.amountsWritten);
        FormulaRepository::save(t.db(), run.formula, [id](Database&) { return id; });
        ids << id;
    }
    const FormulaComparison c = compare(t.db(), ids);
    for (int i = 0; i < 2; ++i) {
        const Formula stored = *FormulaRepository::load(t.db(), ids[i]).formula;
        const FormulaTotals totals = FormulaMath::totals(stored);
        const auto& s = c.formulas[static_cast<std::size_t>(i)];
        QVERIFY(s.formulada);
        QCOMPARE(s.cantidad_humeda, FigureFormat::roundHalfEven(totals.cantidadHumeda, 2));
        QCOMPARE(s.cantidad_seca, FigureFormat::roundHalfEven(totals.cantidadSeca, 2));
        QCOMPARE(s.materia_seca, FigureFormat::roundHalfEven(totals.materiaSeca, 2));
        QCOMPARE(s.costoU_humeda, FigureFormat::roundHalfEven(totals.costoHumeda, 4));
        QCOMPARE(s.costoU_seca, FigureFormat::roundHalfEven(totals.costoSeca, 4));
        QCOMPARE(s.costo_total, FigureFormat::roundHalfEven(totals.costoTotal, 2));
        QVERIFY(s.costo_total > 0);
    }
}

void TestFormulaComparison::storedLinesKept()
{
    TempDatabase t;
    ComparisonFixture::fill(t.db());
    // An ingredient and a nutrient gone from the catalogue keep their rows, without a name.
    t.db().exec(QStringLiteral("insert into formula_producto values (1, 99, 0, null, 0, 0, 0, 0, 50, 1)"));
    t.db().exec(QStringLiteral("insert into formula_propiedad values (1, 98, null, null, 3)"));
    const FormulaComparison c = compare(t.db(), {1});
    QCOMPARE(c.ingredients.size(), std::size_t(4)); // Burlanda's amount 0 and the unknown one included
    QCOMPARE(section(c, "Ingredientes").last(), QStringLiteral("|0.00|% 0.00|1.00"));
    QCOMPARE(section(c, "Propiedades").last(), QStringLiteral("|3.00||"));
    QCOMPARE(c.sheet.back().id, qint64(99));
}

void TestFormulaComparison::notFormulatedNote()
{
    TempDatabase t;
    ComparisonFixture::fill(t.db());
    const FormulaComparison formulated = compare(t.db(), {1, 2});
    QVERIFY(!formulated.note);
    // Zero totals, told apart from a free formula by the note under the sheet.
    const FormulaComparison c = compare(t.db(), {1, 3});
    QVERIFY(!c.formulas[1].formulada);
    QCOMPARE(c.formulas[1].costo_total, 0.0);
    QCOMPARE(c.formulas[1].cantidad_humeda, 0.0);
    QVERIFY(c.note);
    QCOMPARE(shown(*c.note), QStringLiteral("Sin formular||||Sin formular||"));
}

QTEST_GUILESS_MAIN(TestFormulaComparison)
#include "test_formula_comparison.moc"
