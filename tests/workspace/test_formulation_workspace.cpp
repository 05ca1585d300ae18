#include "common/vb_colors.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "workspace/formulation_workspace.h"
#include "workspace_fixture.h"

#include <QtTest>

using Editor = FormulationWorkspace::Editor;
Q_DECLARE_METATYPE(FormulationWorkspace::Editor)

class TestFormulationWorkspace : public QObject {
    Q_OBJECT
private slots:
    void newFormulaIsEmpty();
    void loadsStoredFormula();
    void loadMarksCatalogueChanges();
    void commaSeparator();
    void ingredientWithoutDryMatterLeftOut();
    void missingFormula();
    void neverFormulatedKeepsBatch();
    void nutrientMarkAfterRounding_data();
    void nutrientMarkAfterRounding();
    void editors_data();
    void editors();
    void quantityConversions_data();
    void quantityConversions();
    void priceConversion();
    void batchQuantity_data();
    void batchQuantity();
    void basisCoupling();
    void addAndRemove();
    void catalogueRefreshes();
    void formulateValidationMessages_data();
    void formulateValidationMessages();
    void formulateOptimum();
    void formulateUnreachableMinimum();
    void formulateInfeasible();
};

namespace {
struct Loaded {
    TempDatabase t;
    ScriptedMessages messages;
    std::unique_ptr<FormulationWorkspace> ws;
    explicit Loaded(qint64 id = 1, QChar sep = u'.')
    {
        WorkspaceFixture::fill(t.db());
        ws = std::make_unique<FormulationWorkspace>(t.db(), sep);
        ws->formulaId = id;
        ws->actuFormula(messages);
    }
    int rowOf(qint64 id) const
    {
        for (size_t i = 0; i < ws->rsProductos.size(); ++i)
            if (ws->rsProductos[i].id_producto == id) return static_cast<int>(i);
        return -1;
    }
    const GridCell& prod(qint64 id, int col) const
    {
        return ws->flexProd[static_cast<size_t>(rowOf(id))][static_cast<size_t>(col)];
    }
};
} // namespace

void TestFormulationWorkspace::newFormulaIsEmpty()
{
    Loaded l(0);
    QVERIFY(l.ws->rsProductos.empty());
    QVERIFY(l.ws->rsPropiedades.empty());
    QVERIFY(l.ws->flexProd.empty());
    QVERIFY(l.ws->txtCantidad.isEmpty());
    QVERIFY(l.ws->totals.txtCanH.isEmpty());
    QVERIFY(l.ws->vSecaIng && l.ws->vSecaNut);
    QCOMPARE(l.ws->baseNutCaption(), QStringLiteral("Base Seca"));
    QVERIFY(l.messages.shown.isEmpty());
}

void TestFormulationWorkspace::loadsStoredFormula()
{
    Loaded l;
    QCOMPARE(l.ws->header.codigo, QStringLiteral("10"));
    QCOMPARE(l.ws->header.producto, QStringLiteral("Iniciador"));
    QCOMPARE(l.ws->header.creada, QStringLiteral("15/03/2026"));
    QVERIFY(l.ws->header.modificada.isEmpty());
    QVERIFY(!l.ws->vSecaIng);
    QVERIFY(!l.ws->vSecaNut);
    QCOMPARE(l.ws->baseNutCaption(), QStringLiteral("Base Húmeda"));
    // Sorted by as-fed share, largest first; nutrients by name.
    QCOMPARE(l.ws->rsProductos[0].id_producto, 1);
    QCOMPARE(l.ws->rsProductos[2].id_producto, 3);
    QCOMPARE(l.ws->rsPropiedades[0].nombre, QStringLiteral("Energía"));
    // Totals and the quantity field from the as-fed amounts.
    QCOMPARE(l.ws->totals.txtCanH, QStringLiteral("100.00"));
    QCOMPARE(l.ws->totals.txtPorH, QStringLiteral("100.00"));
    QVERIFY(!l.ws->totals.porHRed);
    QCOMPARE(l.ws->txtCantidad, QStringLiteral("100.00"));
    QCOMPARE(l.ws->totals.txtCosH, QStringLiteral("$ 0.2625"));
    QCOMPARE(l.ws->totals.txtCosTot, QStringLiteral("$ 26.25"));
    QCOMPARE(l.ws->totals.txtMatSeca, QStringLiteral("88.50 %"));
    // Grid: shares times 100, used rows bold on the as-fed columns, the unused row grey and emptied.
    QCOMPARE(l.prod(1, 13).text, QStringLiteral("75.00"));
    QVERIFY(l.prod(1, 12).bold && l.prod(1, 13).bold && l.prod(1, 1).bold);
    QCOMPARE(l.prod(1, 14).text, QStringLiteral("$ 15.00"));
    QCOMPARE(l.prod(3, 1).background, VbColor::LightGrey);
    QCOMPARE(l.prod(3, 5).background, VbColor::Grey);
    QVERIFY(l.prod(3, 12).text.isEmpty());
    QVERIFY(l.prod(3, 14).text.isEmpty());
    QCOMPARE(l.prod(1, 6).text, QStringLiteral("0.000"));
    QVERIFY(l.prod(1, 7).text.isEmpty());
    QCOMPARE(l.prod(2, 7).text, QStringLiteral("40.000"));
    QCOMPARE(l.prod(1, 2).text, QStringLiteral("88.00 %"));
    QCOMPARE(l.prod(1, 4).text, QStringLiteral("$ 0.20"));
    QCOMPARE(l.prod(1, 2).background, -1);
    // Nutrient levels as fed: protein = 9*0.88*0.75 + 48*0.9*0.25.
    const PropiedadRow* protein = l.ws->findPropiedad(1);
    QVERIFY(qAbs(*protein->valor - (9 * 0.88 * 0.75 + 48 * 0.9 * 0.25)) < 1e-12);
    QVERIFY(l.messages.shown.isEmpty());
}

void TestFormulationWorkspace::loadMarksCatalogueChanges()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    t.db().exec(QStringLiteral("update productos set materia_seca = 87 where id_producto = 1"));
    t.db().exec(QStringLiteral("update productos set costo = 0.5 where id_producto = 2"));
    t.db().exec(QStringLiteral("update formula_propiedad set valor = 9.9 where id_propiedad = 2"));
    ScriptedMessages m;
    FormulationWorkspace ws(t.db(), u'.');
    ws.formulaId = 1;
    ws.actuFormula(m);
    auto cell = [&](qint64 id, int col) {
        for (size_t i = 0; i < ws.rsProductos.size(); ++i)
            if (ws.rsProductos[i].id_producto == id) return ws.flexProd[i][static_cast<size_t>(col)];
        return GridCell();
    };
    QCOMPARE(cell(1, 2).background, VbColor::Red);
    QCOMPARE(cell(1, 2).foreground, VbColor::White);
    QCOMPARE(cell(2, 4).background, VbColor::Green);
    QCOMPARE(cell(1, 4).background, -1);
    // The energy value no longer matches the stored one: its name is marked while loading.
    QCOMPARE(ws.flexProp[0][1].background, VbColor::Green);
    ws.refreshDryMatter();
    ws.refreshPrices();
    QCOMPARE(cell(1, 2).background, -1);
    QCOMPARE(cell(2, 4).background, -1);
    QCOMPARE(ws.flexProp[0][1].background, -1);
}

void TestFormulationWorkspace::commaSeparator()
{
    Loaded l(1, u',');
    QCOMPARE(l.prod(1, 13).text, QStringLiteral("75,00"));
    QCOMPARE(l.prod(2, 7).text, QStringLiteral("40,000"));
    QCOMPARE(l.ws->totals.txtPorH, QStringLiteral("100,00"));
    QVERIFY(!l.ws->totals.porHRed);
    QCOMPARE(l.ws->totals.txtCosH, QStringLiteral("$ 0,2625"));
}

void TestFormulationWorkspace::ingredientWithoutDryMatterLeftOut()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    t.db().exec(QStringLiteral("update formula_producto set materia_seca = 0 where id_producto = 3"));
    ScriptedMessages m;
    FormulationWorkspace ws(t.db(), u'.');
    ws.formulaId = 1;
    ws.actuFormula(m);
    QCOMPARE(ws.rsProductos.size(), size_t(2));
    QCOMPARE(m.shown.size(), 1);
    QCOMPARE(m.shown[0].icon, Messages::Icon::Error);
    QCOMPARE(m.shown[0].text,
             QStringLiteral("El Ingrediente no posee materia seca definida\n\nEl ingrediente Burlanda no "
                            "se ha ingresado a la Fórmula"));
}

void TestFormulationWorkspace::missingFormula()
{
    Loaded l(99);
    QCOMPARE(l.messages.texts(), QStringList{QStringLiteral("No se pudo establecer la Fórmula")});
    QCOMPARE(l.ws->formulaId, 0);
    QCOMPARE(l.ws->cantidad, 0.0);
    QVERIFY(l.ws->header.codigo.isEmpty());
}

void TestFormulationWorkspace::neverFormulatedKeepsBatch()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    t.db().exec(
        QStringLiteral("update formula_producto set porcentaje_seca = 0, porcentaje_humeda = 0, cantidad_seca = 0, "
                       "cantidad_humeda = 0"));
    t.db().exec(QStringLiteral("update formulas set cantidad = 250"));
    ScriptedMessages m;
    FormulationWorkspace ws(t.db(), u',');
    ws.formulaId = 1;
    ws.actuFormula(m);
    QCOMPARE(ws.txtCantidad, QStringLiteral("250,000"));
    QCOMPARE(ws.totals.txtCanH, QStringLiteral("0,00"));
    const auto out = ws.formulate();
    QVERIFY(out.solucion);
    QCOMPARE(ws.txtCantidad, QStringLiteral("250,00"));
}

void TestFormulationWorkspace::nutrientMarkAfterRounding_data()
{
    QTest::addColumn<double>("below");
    QTest::addColumn<bool>("red");
    QTest::newRow("0.004 below") << 0.004 << false;
    QTest::newRow("0.006 below") << 0.006 << true;
    QTest::newRow("at the minimum") << 0.0 << false;
}

void TestFormulationWorkspace::nutrientMarkAfterRounding()
{
    QFETCH(double, below);
    QFETCH(bool, red);
    Loaded l;
    PropiedadRow* protein = l.ws->findPropiedad(1);
    protein->minimo = *protein->valor + below;
    l.ws->actu_FlexProp();
    const GridCell& cell = l.ws->flexProp[1][6];
    QCOMPARE(cell.background, red ? VbColor::Red : VbColor::White);
    QVERIFY(cell.bold);
}

void TestFormulationWorkspace::editors_data()
{
    QTest::addColumn<Editor>("editor");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QVariant>("stored"); // invalid: null
    QTest::newRow("limit 1000") << Editor::txtProd << "maximo"
                                << "1000"
                                << "" << QVariant(1000.0);
    QTest::newRow("limit 1000.0001") << Editor::txtProd << "maximo"
                                     << "1000.0001"
                                     << "El valor debe ser menor a 1000 unidades" << QVariant(40.0);
    QTest::newRow("limit -1") << Editor::txtProd << "maximo"
                              << "-1"
                              << "El valor debe ser mayor que cero" << QVariant(40.0);
    QTest::newRow("limit 0") << Editor::txtProd << "maximo"
                             << "0"
                             << "" << QVariant(0.0);
    QTest::newRow("limit cleared") << Editor::txtProd << "maximo"
                                   << ""
                                   << "" << QVariant();
    QTest::newRow("limit text") << Editor::txtProd << "maximo"
                                << "mucho"
                                << "El valor debe ser numérico" << QVariant(40.0);
    QTest::newRow("limit 3 decimals") << Editor::txtProd << "minimo"
                                      << "2,12345"
                                      << "" << QVariant(2.123);
    QTest::newRow("price empty keeps") << Editor::txtPrecio << "costo_humeda"
                                       << ""
                                       << "" << QVariant(0.45);
    QTest::newRow("price 4 decimals") << Editor::txtPrecio << "costo_humeda"
                                      << "0.123456"
                                      << "" << QVariant(0.1235);
    QTest::newRow("price negative") << Editor::txtPrecio << "costo_humeda"
                                    << "-2"
                                    << "El valor debe ser mayor que cero" << QVariant(0.45);
    QTest::newRow("quantity empty is 0") << Editor::Text1 << "cantidad_humeda"
                                         << ""
                                         << "" << QVariant(0.0);
    QTest::newRow("quantity text") << Editor::Text1 << "cantidad_humeda"
                                   << "x"
                                   << "El valor debe ser numérico" << QVariant(25.0);
}

void TestFormulationWorkspace::editors()
{
    QFETCH(Editor, editor);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QVariant, stored);
    Loaded l;
    const auto out = l.ws->commitEdit(editor, field, 2, text);
    QCOMPARE(out.message, message);
    QCOMPARE(out.stay, !message.isEmpty());
    const ProductoRow* r = l.ws->findProducto(2);
    const std::optional<double>& v = field == QStringLiteral("maximo")         ? r->maximo
                                     : field == QStringLiteral("minimo")       ? r->minimo
                                     : field == QStringLiteral("costo_humeda") ? r->costo_humeda
                                                                               : r->cantidad_humeda;
    QCOMPARE(v.has_value(), stored.isValid());
    if (stored.isValid()) QCOMPARE(*v, stored.toDouble());
}

void TestFormulationWorkspace::quantityConversions_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seca");
    QTest::addColumn<double>("humeda");
    QTest::newRow("as fed 100") << "cantidad_humeda"
                                << "100" << 35.0 << 100.0;
    QTest::newRow("dry 35") << "cantidad_seca"
                            << "35" << 35.0 << 100.0;
}

void TestFormulationWorkspace::quantityConversions()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(double, seca);
    QFETCH(double, humeda);
    Loaded l;
    QVERIFY(l.ws->commitEdit(Editor::Text1, field, 3, text).message.isEmpty());
    const ProductoRow* r = l.ws->findProducto(3);
    QCOMPARE(*r->cantidad_seca, seca);
    QCOMPARE(*r->cantidad_humeda, humeda);
    // Every share follows the new totals.
    double sumH = 0;
    for (const auto& p : l.ws->rsProductos) sumH += *p.porcentaje_humeda;
    QVERIFY(qAbs(sumH - 1.0) < 1e-12);
    QCOMPARE(*r->porcentaje_humeda, 100.0 / 200.0);
    // All quantities at zero give zero shares.
    for (qint64 id : {1, 2, 3})
        l.ws->commitEdit(Editor::Text1, QStringLiteral("cantidad_humeda"), id, QStringLiteral("0"));
    for (const auto& p : l.ws->rsProductos) {
        QCOMPARE(*p.porcentaje_humeda, 0.0);
        QCOMPARE(*p.porcentaje_seca, 0.0);
    }
    QVERIFY(l.ws->totals.porHRed);
}

void TestFormulationWorkspace::priceConversion()
{
    Loaded l;
    QVERIFY(
        l.ws->commitEdit(Editor::txtPrecio, QStringLiteral("costo_humeda"), 3, QStringLiteral("7")).message.isEmpty());
    QCOMPARE(*l.ws->findProducto(3)->costo_seca, 20.0);
}

void TestFormulationWorkspace::batchQuantity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<double>("cantidad");
    QTest::newRow("empty") << ""
                           << "" << 0.0;
    QTest::newRow("rounded") << "12,34567"
                             << "" << 12.346;
    QTest::newRow("text") << "cien"
                          << "Debe ingresar un valor Numérico" << 100.0;
}

void TestFormulationWorkspace::batchQuantity()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(double, cantidad);
    Loaded l;
    QCOMPARE(l.ws->setBatchQuantity(text).message, message);
    QCOMPARE(l.ws->cantidad, cantidad);
}

void TestFormulationWorkspace::basisCoupling()
{
    Loaded l;
    l.ws->setIngredientBasis(true); // dry-matter ingredients pull the nutrients to dry matter
    QVERIFY(l.ws->vSecaIng && l.ws->vSecaNut);
    l.ws->setNutrientBasis(false); // as-fed nutrients pull the ingredients to as fed
    QVERIFY(!l.ws->vSecaIng && !l.ws->vSecaNut);
    l.ws->setNutrientBasis(true);
    QVERIFY(!l.ws->vSecaIng && l.ws->vSecaNut);
}

void TestFormulationWorkspace::addAndRemove()
{
    Loaded l;
    QCOMPARE(l.ws->addIngredient(2), QStringLiteral("El Ingrediente Ya se encuentra Asginado a la Fórmula"));
    QCOMPARE(l.ws->addNutrient(1, QStringLiteral("Proteína")),
             QStringLiteral("El Nutriente Ya se encuentra Asginada a la Fórmula"));
    QCOMPARE(l.ws->rsProductos.size(), size_t(3));
    WorkspaceFixture::addIngredient(l.t.db(), 4, QStringLiteral("Sin secar"), 1.0, 0, {});
    QCOMPARE(l.ws->addIngredient(4),
             QStringLiteral("El Ingrediente no posee materia seca definida\n\nEl ingrediente Sin "
                            "secar no se ha ingresado a la Fórmule"));
    WorkspaceFixture::addIngredient(l.t.db(), 5, QStringLiteral("Expeller O'Higgins"), 0.3, 91, {40.0});
    QVERIFY(l.ws->addIngredient(5).isEmpty());
    const ProductoRow* added = l.ws->findProducto(5);
    QCOMPARE(*added->minimo, 0.0);
    QVERIFY(!added->maximo);
    QCOMPARE(*added->costo_seca, 0.3 / 0.91);
    l.t.db().exec(QStringLiteral("insert into propiedades values (3, 'Calcio', '%')"));
    QVERIFY(l.ws->addNutrient(3, QStringLiteral("Calcio")).isEmpty());
    QCOMPARE(l.ws->rsPropiedades.back().nombre, QStringLiteral("Calcio"));
    QVERIFY(!l.ws->rsPropiedades.back().valor);

    QVERIFY(l.ws->removeIngredient(1).isEmpty());
    QCOMPARE(*l.ws->findProducto(2)->porcentaje_humeda, 1.0);
    QCOMPARE(l.ws->removeIngredient(1), QStringLiteral("No se pudo eliminar el Ingrediente"));
    QVERIFY(l.ws->removeNutrient(3).isEmpty());
    QCOMPARE(l.ws->removeNutrient(3), QStringLiteral("No se pudo eliminar el Nutriente"));
    // Nothing reached the database.
    QCOMPARE(l.t.db().scalar(QStringLiteral("select count(*) from formula_producto")).toInt(), 3);
}

void TestFormulationWorkspace::catalogueRefreshes()
{
    Loaded l;
    l.t.db().exec(QStringLiteral("update productos set materia_seca = 50, costo = 1 where id_producto = 2"));
    l.ws->refreshCatalogueMarks(2);
    l.ws->refreshDryMatter(); // as fed: the as-fed amount stays, the dry amount follows
    const ProductoRow* r = l.ws->findProducto(2);
    QCOMPARE(*r->materia_seca, 50.0);
    QCOMPARE(*r->cantidad_humeda, 25.0);
    QCOMPARE(*r->cantidad_seca, 12.5);
    QCOMPARE(*r->costo_seca, 0.9);
    l.ws->refreshPrices();
    QCOMPARE(*r->costo_humeda, 1.0);
    QCOMPARE(*r->costo_seca, 2.0);
}

void TestFormulationWorkspace::formulateValidationMessages_data()
{
    QTest::addColumn<QString>("cantidad");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("icon");
    QTest::newRow("not numeric") << "cien"
                                 << "La cantidad a elaborar debe ser numérica"
                                 << int(kornalia::optimizer::MessageIcon::Error);
    QTest::newRow("zero") << "0"
                          << "La cantidad a elaborar debe ser mayor que cero"
                          << int(kornalia::optimizer::MessageIcon::Error);
    QTest::newRow("above 1000") << "1000.01"
                                << "La cantidad a elaborar no puede ser mayor a 1000"
                                << int(kornalia::optimizer::MessageIcon::Error);
}

void TestFormulationWorkspace::formulateValidationMessages()
{
    QFETCH(QString, cantidad);
    QFETCH(QString, expected);
    QFETCH(int, icon);
    Loaded l;
    const auto before = l.ws->rsProductos.size();
    l.ws->txtCantidad = cantidad;
    const auto out = l.ws->formulate();
    QCOMPARE(out.mensajes.size(), size_t(1));
    QCOMPARE(QString::fromStdString(out.mensajes[0].text), expected);
    QCOMPARE(int(out.mensajes[0].icon), icon);
    QCOMPARE(QString::fromStdString(out.mensajes[0].focus), QStringLiteral("txt_cantidad"));
    QCOMPARE(l.ws->rsProductos.size(), before);
    QCOMPARE(*l.ws->findProducto(1)->cantidad_humeda, 75.0);
}

void TestFormulationWorkspace::formulateOptimum()
{
    Loaded l;
    l.ws->txtCantidad = QStringLiteral("100");
    const auto out = l.ws->formulate();
    QVERIFY(out.solucion);
    QCOMPARE(out.solucion->status, kornalia::optimizer::SolveStatus::Optimal);
    QCOMPARE(l.ws->totals.txtPorH, QStringLiteral("100.00"));
    QVERIFY(!l.ws->totals.porHRed);
    QCOMPARE(l.ws->totals.txtCanH, QStringLiteral("100.00"));
    QVERIFY(!l.ws->rsAnalisis.empty());
    QCOMPARE(l.ws->rsAnalisis.front().tipo, QStringLiteral("IA"));
    // Protein at least 15 as fed: maize 7.92 and soy 43.2 per unit; the cheapest mix just meets it.
    const double protein = *l.ws->findPropiedad(1)->valor;
    QVERIFY(protein >= 15 - 1e-9);
    QVERIFY(protein < 15 + 1e-6);
    const double soy = *l.ws->findProducto(2)->porcentaje_humeda;
    QVERIFY(qAbs(soy - (15 - 7.92) / (43.2 - 7.92)) < 1e-5);
    QCOMPARE(l.ws->rsProductos.front().id_producto, 1); // largest share first
}

void TestFormulationWorkspace::formulateUnreachableMinimum()
{
    Loaded l;
    l.ws->findPropiedad(1)->minimo = 60; // no ingredient has that much protein
    l.ws->txtCantidad = QStringLiteral("100");
    const auto out = l.ws->formulate();
    QVERIFY(out.aportes);
    QVERIFY(!out.solucion);
    QCOMPARE(l.ws->gNombrePropiedad, QStringLiteral("Proteína"));
    QCOMPARE(QString::fromStdString(out.aportes->caption),
             QStringLiteral("PROBLEMA CON RESTRICCIÓN: Mínimo para Proteína = 60.00"));
    QCOMPARE(l.ws->rsAportes.size(), size_t(3));
    QCOMPARE(*l.ws->findProducto(1)->cantidad_humeda, 75.0);
}

void TestFormulationWorkspace::formulateInfeasible()
{
    Loaded l;
    // Each minimum is reachable alone, not both together: protein needs soy, energy needs maize.
    l.ws->findPropiedad(2)->minimo = 2.9;
    l.ws->findPropiedad(2)->maximo = std::nullopt;
    l.ws->txtCantidad = QStringLiteral("100");
    const auto out = l.ws->formulate();
    QVERIFY(out.solucion);
    QCOMPARE(out.solucion->status, kornalia::optimizer::SolveStatus::Infeasible);
    QVERIFY(l.ws->rsAnalisis.empty());
    double sum = 0;
    for (const auto& r : l.ws->rsProductos) sum += *r.porcentaje_humeda;
    QVERIFY(qAbs(sum - 1.0) < 1e-9);
    QCOMPARE(QString::fromStdString(out.mensajes.front().text),
             QStringLiteral("No es posible cumplir todas las restricciones"));
}

QTEST_GUILESS_MAIN(TestFormulationWorkspace)
#include "test_formulation_workspace.moc"
