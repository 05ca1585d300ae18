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
Q_DECLARE_METATYPE(Records)
Q_DECLARE_METATYPE(Amounts)
Q_DECLARE_METATYPE(FormulationInput)

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b));
}

QString describe(const AnalysisRecord& r)
{
    return QString("%1 %2 %3 %4 %5").arg(q(r.tipo), q(r.detalle)).arg(r.valor1).arg(r.valor2).arg(r.valor3);
}

void compareRecords(const Records& actual, const Records& expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const AnalysisRecord& a = actual[i];
        const AnalysisRecord& e = expected[i];
        QVERIFY2(a.tipo == e.tipo && a.detalle == e.detalle && near(a.valor1, e.valor1) && near(a.valor2, e.valor2) &&
                     near(a.valor3, e.valor3),
                 qPrintable(describe(a) + " != " + describe(e)));
    }
}

std::vector<IngredientRow> threeIngredients()
{
    return {ingredient(30, "Pescado", 92, 1.2), ingredient(10, "Maíz", 88, 0.2), ingredient(20, "Soja", 90, 0.5)};
}

// Final tableau of three ingredients (Maíz basic in row 1, Soja in row 3, Pescado out) with a binding
// fibre maximum (row 1) and a binding corn minimum (row 3); cost 0.25 per unit of batch.
Tableau analysedTableau()
{
    Tableau t(3, 6);
    t.setRowCounts(2, 2);
    const std::int64_t ids[] = {10, 20, 30};
    const double dm[] = {0.88, 0.90, 0.92};
    for (int k = 1; k <= 3; ++k) {
        t.setId(k, ids[k - 1]);
        t.setDm(k, dm[k - 1]);
    }
    const char* labels[] = {"Máximo para Fibra", "Mínimo para Proteína", "Mínimo para Maíz",
                            "Mínimo para Soja",  "Cantidad > 1.0000001", "Cantidad < 0.0000009"};
    for (int i = 1; i <= 6; ++i) t.setLabel(i, labels[i - 1]);
    const int basis[] = {1, 5, 2, 7, 8, 9};
    for (int i = 1; i <= 6; ++i) {
        t.setBasis(i, basis[i - 1]);
        t.at(i, basis[i - 1]) = 1.0;
    }
    t.at(0, 3) = 0.1;
    t.at(0, 4) = 0.002;
    t.at(0, 6) = 0.5;
    t.at(0, t.rhs()) = -0.25;
    t.at(1, 3) = 0.5; // 0.1 / 0.5 = 0.2
    t.at(1, 4) = 0.5; // 0.002 / 0.5 = 0.004, the smallest
    t.at(1, 6) = 2.0; // 0.5 / 2 = 0.25
    t.at(1, 8) = 5.0; // basic: not considered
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
    void command_data();
    void command();
    void optimalProtein();
};

void OptimizerResultsTest::records_data()
{
    QTest::addColumn<bool>("vSecaIng");
    QTest::addColumn<double>("cantidad");
    QTest::addColumn<bool>("withoutSoja");
    QTest::addColumn<Records>("expected");

    QTest::newRow("as fed, batch of 1000") << false << 1000.0 << false
                                           << Records{{"IA", "Maíz", 0.2, 0.004, 0.204},
                                                      {"IA", "Soja", 0.5, 0, 0.5},
                                                      {"II", "Pescado", 1.2, 0.1, 1.1},
                                                      {"RN", "Máximo para Fibra", 250, -2, 248},
                                                      {"RI", "Mínimo para Maíz", 250, 0.5, 250.5}};
    QTest::newRow("dry prices restated as fed") << true << 1000.0 << false
                                                << Records{{"IA", "Maíz", 0.2, 0.004 * 0.88, 0.2 + 0.004 * 0.88},
                                                           {"IA", "Soja", 0.5, 0, 0.5},
                                                           {"II", "Pescado", 1.2, 0.1 * 0.92, 1.2 - 0.1 * 0.92},
                                                           {"RN", "Máximo para Fibra", 250, -2, 248},
                                                           {"RI", "Mínimo para Maíz", 250, 0.5, 250.5}};
    QTest::newRow("batch of 1: ingredient limits unchanged")
        << false << 1.0 << false
        << Records{{"IA", "Maíz", 0.2, 0.004, 0.204},
                   {"IA", "Soja", 0.5, 0, 0.5},
                   {"II", "Pescado", 1.2, 0.1, 1.1},
                   {"RN", "Máximo para Fibra", 0.25, -0.002, 0.248},
                   {"RI", "Mínimo para Maíz", 0.25, 0.5, 0.75}};
    QTest::newRow("ingredient missing from the workspace") << false << 1000.0 << true
                                                           << Records{{"IA", "Maíz", 0.2, 0.004, 0.204},
                                                                      {"IA", "XXX", 0, 0, 0},
                                                                      {"II", "Pescado", 1.2, 0.1, 1.1},
                                                                      {"RN", "Máximo para Fibra", 250, -2, 248},
                                                                      {"RI", "Mínimo para Maíz", 250, 0.5, 250.5}};
}

void OptimizerResultsTest::records()
{
    QFETCH(bool, vSecaIng);
    QFETCH(double, cantidad);
    QFETCH(bool, withoutSoja);
    QFETCH(Records, expected);

    std::vector<IngredientRow> productos = threeIngredients();
    if (withoutSoja) productos.pop_back();
    compareRecords(SensitivityAnalysis::records(analysedTableau(), productos, cantidad, vSecaIng), expected);
}

void OptimizerResultsTest::amounts_data()
{
    QTest::addColumn<bool>("vSecaIng");
    QTest::addColumn<Amounts>("expected");

    // Maíz (88 % dry matter) at 0.25 and Soja (50 %) at 0.75 of a batch of 200; Pescado out.
    QTest::newRow("as fed") << false
                            << Amounts{{10, 44, 44.0 / 119, 50, 0.25, 0},
                                       {20, 75, 75.0 / 119, 150, 0.75, 0},
                                       {30, 0, 0, 0, 0, 0}};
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
    productos[2].materia_seca = 50;
    Tableau t(3, 2);
    t.setId(1, 10);
    t.setId(2, 20);
    t.setId(3, 30);
    t.setBasis(1, 2);
    t.setBasis(2, 1);
    t.at(1, t.rhs()) = 0.75;
    t.at(2, t.rhs()) = 0.25;

    const WriteBackResult r = SolutionWriteBack::amounts(t, productos, 200, vSecaIng);
    QVERIFY(r.mensajes.empty());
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

void OptimizerResultsTest::missingIngredientWhileWritingAmounts()
{
    Tableau t(2, 1);
    t.setId(1, 10);
    t.setId(2, 77);
    t.setBasis(1, 2);
    t.at(1, t.rhs()) = 1.0;
    const WriteBackResult r = SolutionWriteBack::amounts(t, threeIngredients(), 100, false);
    QCOMPARE(r.mensajes.size(), std::size_t(1));
    QCOMPARE(q(r.mensajes[0].text), "No se pudo obtener los datos del ingrediente 77");
    QCOMPARE(r.mensajes[0].icon, MessageIcon::Error);
    for (const IngredientAmounts& a : r.filas) QCOMPARE(a.cantidad_humeda, 0.0);
}

void OptimizerResultsTest::command_data()
{
    QTest::addColumn<FormulationInput>("input");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("aportes");
    QTest::addColumn<bool>("solved");
    QTest::addColumn<bool>("records");

    FormulationInput invalid = cornAndSoy(true, true, "cero");
    FormulationInput unreachable = cornAndSoy(true, true);
    unreachable.propiedades[0].minimo = 50;
    FormulationInput infeasible = cornAndSoy(true, true);
    infeasible.propiedades.push_back(nutrient(2, "Fibra", {}, 2));

    QTest::newRow("validation stops") << invalid << QStringList{"La cantidad a elaborar debe ser numérica"} << false
                                      << false << false;
    QTest::newRow("unreachable minimum") << unreachable << QStringList{} << true << false << false;
    QTest::newRow("infeasible") << infeasible << QStringList{"No es posible cumplir todas las restricciones"} << false
                                << true << false;
    QTest::newRow("optimal") << cornAndSoy(true, true) << QStringList{} << false << true << true;
}

void OptimizerResultsTest::command()
{
    QFETCH(FormulationInput, input);
    QFETCH(QStringList, messages);
    QFETCH(bool, aportes);
    QFETCH(bool, solved);
    QFETCH(bool, records);

    const FormulationOutcome out = FormulationCommand::run(input);
    QStringList shown;
    for (const Message& m : out.mensajes) shown << q(m.text);
    QCOMPARE(shown, messages);
    QCOMPARE(out.aportes.has_value(), aportes);
    QCOMPARE(out.preparado, solved);
    QCOMPARE(out.solucion.has_value(), solved);
    QCOMPARE(out.vaciarAnalisis, solved);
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
    QVERIFY(out.mensajes.empty());
    QCOMPARE(q(*out.validacion.cantidadTexto), "100,00");
    const double total = 0.99999999;
    const double soy = (20 - 9 * total) / 39;
    const double corn = total - soy;
    const double cCorn = 0.2 / 0.88;
    const double cSoy = 0.5 / 0.9;
    const double cost = (cCorn * corn + cSoy * soy) * 100;

    QCOMPARE(out.cantidades.size(), std::size_t(2));
    QCOMPARE(out.cantidades[0].id_producto, std::int64_t(10));
    QVERIFY(near(out.cantidades[0].cantidad_seca, corn * 100));
    QVERIFY(near(out.cantidades[1].cantidad_seca, soy * 100));
    QVERIFY(near(out.cantidades[1].cantidad_humeda, soy * 100 / 0.9));

    const Records& r = out.rsAnalisis;
    QCOMPARE(r.size(), std::size_t(3));
    QCOMPARE(q(r[0].tipo + r[1].tipo), "IAIA");
    QCOMPARE(q(r[2].tipo), "RN");
    QCOMPARE(q(r[2].detalle), "Mínimo para Proteína");
    QVERIFY(near(r[2].valor1, cost));
    QVERIFY(near(r[2].valor2, (cSoy - cCorn) / 39 * 100));
}

QTEST_APPLESS_MAIN(OptimizerResultsTest)
#include "tst_optimizer_results.moc"
