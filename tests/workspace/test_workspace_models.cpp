/*
 * Checks WorkspaceGridModel, the table model that shows a FormulationWorkspace's ingredient or
 * nutrient lines, against the fixture's formula. It covers row structure under
 * QAbstractItemModelTester, ids kept on each row's cells across reorders, numbers versus display
 * texts, the colours and fonts that mark limits, headers, and which columns are editable. The
 * Workspace helper loads formula 1 with soy's maximum and protein's minimum tightened so both are
 * out of range, then refreshes both models. Tests edit through the workspace and either call
 * refresh or check that the model follows the document by itself.
 */
#include "common/vb_colors.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "workspace/workspace_grid_models.h"
#include "workspace_fixture.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QFont>
#include <QtTest>

using Grid = WorkspaceGridModel::Grid;
using C = IngredientColumn;
using N = NutrientColumn;
using Kind = FormulationWorkspace::EditKind;
// Registers Grid so data rows can choose which model a test uses.
Q_DECLARE_METATYPE(WorkspaceGridModel::Grid)

class TestWorkspaceModels : public QObject {
    Q_OBJECT
private slots:
    void modelTester_data();
    void modelTester();
    void idsFollowTheOrder();
    void currentCellFollowsItsLine();
    void valuesAndTexts();
    void colours();
    void bold();
    void headers_data();
    void headers();
    void editableColumns_data();
    void editableColumns();
};

namespace {

// The fixture's formula with soy's maximum at 20 (it holds 25) and protein's minimum at 17 (it reaches 16.74).
struct Workspace {
    TempDatabase t;
    ScriptedMessages messages;
    FormulationWorkspace ws;
    WorkspaceGridModel prod;
    WorkspaceGridModel prop;

    // Members are built in declaration order, so both models hold the workspace before anything is
    // loaded; the database is filled, changed and loaded in the body, then refresh makes the
    // models show the loaded lines.
    Workspace() : ws(t.db(), u'.'), prod(ws, Grid::Ingredients), prop(ws, Grid::Nutrients)
    {
        WorkspaceFixture::fill(t.db());
        t.db().exec(QStringLiteral("update formula_producto set maximo = 20 where id_producto = 2"));
        t.db().exec(QStringLiteral("update formula_propiedad set minimo = 17 where id_propiedad = 1"));
        ws.load(1, messages);
        prod.refresh();
        prop.refresh();
    }
    QVariant at(const WorkspaceGridModel& m, qint64 id, int column, int role) const
    {
        // rowOf gives -1 for an id not in the grid, which makes an invalid index and an invalid
        // value.
        return m.data(m.index(m.rowOf(id), column), role);
    }
    QVariant ing(qint64 id, C column, int role) const { return at(prod, id, int(column), role); }
    QVariant nut(qint64 id, N column, int role) const { return at(prop, id, int(column), role); }
};

QColor brushColour(const QVariant& v)
{
    // Reads the colour out of a BackgroundRole or ForegroundRole brush; an invalid variant gives a
    // default QColor.
    return v.value<QBrush>().color();
}

} // namespace

void TestWorkspaceModels::modelTester_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::newRow("flexProd") << Grid::Ingredients;
    QTest::newRow("flexProp") << Grid::Nutrients;
}

void TestWorkspaceModels::modelTester()
{
    QFETCH(Grid, grid);
    Workspace w;
    WorkspaceGridModel& model = grid == Grid::Ingredients ? w.prod : w.prop;
    // The tester checks the model's signals and structure on every change until the end of the
    // test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), grid == Grid::Ingredients ? 3 : 2);
    QCOMPARE(model.columnCount(), grid == Grid::Ingredients ? int(C::Count) : int(N::Count));

    // Same rows (reordered by the edit), then more rows, then fewer, then none.
    QVERIFY(
        w.ws.commitEdit(Kind::Amount, QStringLiteral("cantidad_humeda"), 3, QStringLiteral("200")).message.isEmpty());
    model.refresh();
    // Ingredient 4 must exist in the database before the workspace can add it to the formula.
    WorkspaceFixture::addIngredient(w.t.db(), 4, QStringLiteral("Afrechillo"), 0.1, 89, {15.0});
    QVERIFY(w.ws.addIngredient(4).isEmpty());
    // Nutrient 3 is inserted into the database before the workspace adds it by id and name.
    w.t.db().exec(QStringLiteral("insert into propiedades values (3, 'Calcio', '%')"));
    QVERIFY(w.ws.addNutrient(3, QStringLiteral("Calcio")).isEmpty());
    model.refresh();
    QCOMPARE(model.rowCount(), grid == Grid::Ingredients ? 4 : 3);
    QVERIFY(w.ws.removeIngredient(1).isEmpty());
    QVERIFY(w.ws.removeNutrient(1).isEmpty());
    model.refresh();
    // Removing ingredient 1 and nutrient 1 leaves 4 − 1 = 3 ingredient rows and 3 − 1 = 2 nutrient
    // rows.
    QCOMPARE(model.rowCount(), 2 + (grid == Grid::Ingredients ? 1 : 0));
    // Loading formula 0 leaves no lines, and an index into the empty model gives no data.
    w.ws.load(0, w.messages);
    model.refresh();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.data(model.index(0, 0)).isValid());
}

void TestWorkspaceModels::idsFollowTheOrder()
{
    Workspace w;
    QSignalSpy reset(&w.prod, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&w.prod, &QAbstractItemModel::dataChanged);
    // The id in Qt::UserRole of every cell of a row, as idAt and rowOf see it.
    auto ids = [&w] {
        QList<qint64> out;
        for (int r = 0; r < w.prod.rowCount(); ++r) {
            const qint64 id = w.prod.data(w.prod.index(r, int(C::CostoTotal)), Qt::UserRole).toLongLong();
            const bool same = w.prod.data(w.prod.index(r, int(C::Nombre)), Qt::UserRole).toLongLong() == id &&
                              w.prod.idAt(r) == id && w.prod.rowOf(id) == r;
            out << (same ? id : -1);
        }
        return out;
    };
    QCOMPARE(ids(), (QList<qint64>{1, 2, 3}));
    // Burlanda becomes the largest share: it moves to the top, and its cells with it.
    QVERIFY(
        w.ws.commitEdit(Kind::Amount, QStringLiteral("cantidad_humeda"), 3, QStringLiteral("200")).message.isEmpty());
    // The model follows the document on its own.
    QCOMPARE(ids(), (QList<qint64>{3, 1, 2}));
    QCOMPARE(w.prod.data(w.prod.index(0, int(C::Nombre))).toString(), QStringLiteral("Burlanda"));
    // ValueRole holds the number behind the cell, here the 200 just committed.
    QCOMPARE(w.prod.data(w.prod.index(0, int(C::CantidadHumeda)), WorkspaceGridModel::ValueRole).toDouble(), 200.0);
    // The same number of rows keeps the view's current cell: a change, not a reset.
    QCOMPARE(reset.count(), 0);
    QCOMPARE(changed.count(), 1);
    // idAt gives 0 for a row out of range, and rowOf gives -1 for an id not in the grid.
    QCOMPARE(w.prod.idAt(5), qint64(0));
    QCOMPARE(w.prod.rowOf(99), -1);
    // Nutrient rows are ordered too: Energía, id 2, comes first.
    QCOMPARE(w.prop.data(w.prop.index(0, int(N::Valor)), Qt::UserRole).toLongLong(), qint64(2)); // Energía first
}

// An undo or redo that reorders the lines by share keeps a view's current cell on the same ingredient.
void TestWorkspaceModels::currentCellFollowsItsLine()
{
    Workspace w;
    QAbstractItemModelTester tester(&w.prod, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(
        w.ws.commitEdit(Kind::Amount, QStringLiteral("cantidad_humeda"), 3, QStringLiteral("200")).message.isEmpty());
    QCOMPARE(w.prod.idAt(0), qint64(3));
    // Persistent indexes on maize's Minimo cell and Burlanda's Maximo cell at row 0, after the
    // edit moved Burlanda to the top.
    const QPersistentModelIndex maize(w.prod.index(w.prod.rowOf(1), int(C::Minimo)));
    const QPersistentModelIndex burlanda(w.prod.index(0, int(C::Maximo)));
    // Undoing the edit moves Burlanda back to the bottom; each persistent index must follow its
    // ingredient's row, keeping its column.
    w.ws.document().history().undo();
    QCOMPARE(w.prod.idAt(2), qint64(3)); // back to the bottom
    QCOMPARE(w.prod.idAt(burlanda.row()), qint64(3));
    QCOMPARE(burlanda.column(), int(C::Maximo));
    QCOMPARE(w.prod.idAt(maize.row()), qint64(1));
    w.ws.document().history().redo();
    // Redo moves Burlanda back to the top, and its index with it.
    QCOMPARE(burlanda.row(), 0);
    QCOMPARE(w.prod.idAt(maize.row()), qint64(1));
}

void TestWorkspaceModels::valuesAndTexts()
{
    Workspace w;
    // Amounts show three decimals; shares are held as fractions, 0.75, and shown as percentages
    // with two decimals, "75.00".
    QCOMPARE(w.ing(1, C::CantidadHumeda, WorkspaceGridModel::ValueRole).toDouble(), 75.0);
    QCOMPARE(w.ing(1, C::CantidadHumeda, Qt::DisplayRole).toString(), QStringLiteral("75.000"));
    QCOMPARE(w.ing(1, C::PorcentajeHumeda, WorkspaceGridModel::ValueRole).toDouble(), 0.75);
    QCOMPARE(w.ing(1, C::PorcentajeHumeda, Qt::DisplayRole).toString(), QStringLiteral("75.00"));
    // Soy's 25 at $0.45 costs 25 × 0.45 = 11.25, shown with a "$ " prefix and two decimals.
    QCOMPARE(w.ing(2, C::CostoTotal, WorkspaceGridModel::ValueRole).toDouble(), 11.25);
    QCOMPARE(w.ing(2, C::CostoTotal, Qt::DisplayRole).toString(), QStringLiteral("$ 11.25"));
    QCOMPARE(w.ing(2, C::MateriaSeca, WorkspaceGridModel::ValueRole).toDouble(), 90.0);
    // The dry-matter cost is the price over the dry-matter fraction: 0.45 / 0.90 = 0.5.
    QCOMPARE(w.ing(2, C::CostoSeca, WorkspaceGridModel::ValueRole).toDouble(), 0.5);
    // Empty cells hold no number: no limit is not a limit of 0.
    QVERIFY(!w.ing(1, C::Maximo, WorkspaceGridModel::ValueRole).isValid());
    QVERIFY(w.ing(1, C::Maximo, Qt::DisplayRole).toString().isEmpty());
    // A minimum of 0 is still a number, unlike the empty maximum above, and the name cell carries
    // no number at all.
    QCOMPARE(w.ing(1, C::Minimo, WorkspaceGridModel::ValueRole).toDouble(), 0.0);
    QVERIFY(w.ing(1, C::Minimo, WorkspaceGridModel::ValueRole).isValid());
    QVERIFY(!w.ing(1, C::Nombre, WorkspaceGridModel::ValueRole).isValid());
    QCOMPARE(w.ing(1, C::Nombre, Qt::DisplayRole).toString(), QStringLiteral("Maíz"));
    // The value keeps more precision than the "16.74" shown, which is why it is compared as
    // greater than 16.739.
    QVERIFY(w.nut(1, N::Valor, WorkspaceGridModel::ValueRole).toDouble() > 16.739);
    QCOMPARE(w.nut(1, N::Valor, Qt::DisplayRole).toString(), QStringLiteral("16.74"));
    QCOMPARE(w.nut(2, N::ValorAnterior, WorkspaceGridModel::ValueRole).toDouble(), 2.8305);
    QVERIFY(!w.nut(2, N::Minimo, WorkspaceGridModel::ValueRole).isValid());
    // Names left, numbers right.
    QCOMPARE(w.ing(1, C::Nombre, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(w.ing(1, C::CantidadHumeda, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}

void TestWorkspaceModels::colours()
{
    Workspace w;
    const QColor red(255, 0, 0), white(255, 255, 255);
    // Soy above its maximum, as fed: the as-fed amount is red with white text, the dry one is not.
    QVERIFY(w.ing(2, C::CantidadHumeda, Qt::BackgroundRole).canConvert<QBrush>());
    QCOMPARE(brushColour(w.ing(2, C::CantidadHumeda, Qt::BackgroundRole)), red);
    QCOMPARE(brushColour(w.ing(2, C::CantidadHumeda, Qt::ForegroundRole)), white);
    QVERIFY(!w.ing(2, C::CantidadSeca, Qt::BackgroundRole).isValid());
    QVERIFY(!w.ing(1, C::CantidadHumeda, Qt::BackgroundRole).isValid());
    QVERIFY(!w.ing(1, C::CantidadHumeda, Qt::ForegroundRole).isValid());
    // Protein below its minimum; energy within its maximum on a white cell.
    QCOMPARE(brushColour(w.nut(1, N::Valor, Qt::BackgroundRole)), red);
    QCOMPARE(brushColour(w.nut(1, N::Valor, Qt::ForegroundRole)), white);
    QCOMPARE(brushColour(w.nut(2, N::Valor, Qt::BackgroundRole)), white);
    // Separators grey; the unused row light grey.
    QCOMPARE(brushColour(w.ing(1, C::Sep2, Qt::BackgroundRole)), QColor(128, 128, 128));
    // Burlanda, not in the mix, is light grey even in its name column.
    QCOMPARE(brushColour(w.ing(3, C::Nombre, Qt::BackgroundRole)), QColor(224, 224, 224));
    // An edit that brings soy within its limit clears the mark once the model takes it.
    QVERIFY(
        w.ws.commitEdit(Kind::IngredientLimit, QStringLiteral("maximo"), 2, QStringLiteral("25")).message.isEmpty());
    w.prod.refresh();
    QVERIFY(!w.ing(2, C::CantidadHumeda, Qt::BackgroundRole).isValid());
    // Header cells grey with white text.
    QCOMPARE(brushColour(w.prod.headerData(int(C::Nombre), Qt::Horizontal, Qt::BackgroundRole)), QColor(128, 128, 128));
    QCOMPARE(brushColour(w.prop.headerData(int(N::Nombre), Qt::Horizontal, Qt::ForegroundRole)), white);
}

void TestWorkspaceModels::bold()
{
    Workspace w;
    // For a line in the mix, the name, the as-fed amount and its share are bold; the dry amount is
    // not.
    for (C column : {C::Nombre, C::CantidadHumeda, C::PorcentajeHumeda}) {
        const QVariant font = w.ing(1, column, Qt::FontRole);
        QVERIFY(font.canConvert<QFont>());
        QVERIFY(font.value<QFont>().bold());
    }
    QVERIFY(!w.ing(1, C::CantidadSeca, Qt::FontRole).value<QFont>().bold());
    // A line not in the mix has no bold name, and for nutrients only the value is bold.
    QVERIFY(!w.ing(3, C::Nombre, Qt::FontRole).value<QFont>().bold()); // not in the mix
    QVERIFY(w.nut(2, N::Valor, Qt::FontRole).value<QFont>().bold());
    QVERIFY(!w.nut(2, N::Nombre, Qt::FontRole).value<QFont>().bold());
}

void TestWorkspaceModels::headers_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    // Id, CostoSeca and ValorAnterior have empty header texts.
    QTest::newRow("Id") << Grid::Ingredients << int(C::Id) << "";
    QTest::newRow("Nombre") << Grid::Ingredients << int(C::Nombre) << "Descripción";
    QTest::newRow("MateriaSeca") << Grid::Ingredients << int(C::MateriaSeca) << "Mat.Seca";
    QTest::newRow("CostoSeca") << Grid::Ingredients << int(C::CostoSeca) << "";
    QTest::newRow("CostoHumeda") << Grid::Ingredients << int(C::CostoHumeda) << "Precio";
    QTest::newRow("Minimo") << Grid::Ingredients << int(C::Minimo) << "Mínimo";
    QTest::newRow("Maximo") << Grid::Ingredients << int(C::Maximo) << "Máximo";
    QTest::newRow("CantidadSeca") << Grid::Ingredients << int(C::CantidadSeca) << "B.Seca";
    QTest::newRow("PorcentajeSeca") << Grid::Ingredients << int(C::PorcentajeSeca) << "%";
    QTest::newRow("CantidadHumeda") << Grid::Ingredients << int(C::CantidadHumeda) << "B.Húmeda";
    QTest::newRow("PorcentajeHumeda") << Grid::Ingredients << int(C::PorcentajeHumeda) << "%";
    QTest::newRow("CostoTotal") << Grid::Ingredients << int(C::CostoTotal) << "Costo";
    QTest::newRow("nutrient Nombre") << Grid::Nutrients << int(N::Nombre) << "Descripción";
    QTest::newRow("nutrient Minimo") << Grid::Nutrients << int(N::Minimo) << "Mínimo";
    QTest::newRow("nutrient Maximo") << Grid::Nutrients << int(N::Maximo) << "Máximo";
    QTest::newRow("nutrient Valor") << Grid::Nutrients << int(N::Valor) << "Valor";
    QTest::newRow("nutrient ValorAnterior") << Grid::Nutrients << int(N::ValorAnterior) << "";
}

void TestWorkspaceModels::headers()
{
    QFETCH(Grid, grid);
    QFETCH(int, column);
    QFETCH(QString, text);
    Workspace w;
    const WorkspaceGridModel& m = grid == Grid::Ingredients ? w.prod : w.prop;
    QCOMPARE(m.headerData(column, Qt::Horizontal).toString(), text);
    // The models give no vertical header text.
    QVERIFY(!m.headerData(0, Qt::Vertical).isValid());
}

void TestWorkspaceModels::editableColumns_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("kind"); // -1: not editable
    QTest::addColumn<QString>("field");
    QTest::newRow("Nombre") << Grid::Ingredients << int(C::Nombre) << -1 << "nombre";
    QTest::newRow("MateriaSeca") << Grid::Ingredients << int(C::MateriaSeca) << -1 << "materia_seca";
    QTest::newRow("CostoHumeda") << Grid::Ingredients << int(C::CostoHumeda) << int(Kind::Price) << "costo_humeda";
    QTest::newRow("Minimo") << Grid::Ingredients << int(C::Minimo) << int(Kind::IngredientLimit) << "minimo";
    QTest::newRow("Maximo") << Grid::Ingredients << int(C::Maximo) << int(Kind::IngredientLimit) << "maximo";
    QTest::newRow("CantidadSeca") << Grid::Ingredients << int(C::CantidadSeca) << int(Kind::Amount) << "cantidad_seca";
    QTest::newRow("PorcentajeSeca") << Grid::Ingredients << int(C::PorcentajeSeca) << -1 << "porcentaje_seca";
    QTest::newRow("CantidadHumeda") << Grid::Ingredients << int(C::CantidadHumeda) << int(Kind::Amount)
                                    << "cantidad_humeda";
    QTest::newRow("CostoTotal") << Grid::Ingredients << int(C::CostoTotal) << -1 << "costo_total";
    QTest::newRow("nutrient Minimo") << Grid::Nutrients << int(N::Minimo) << int(Kind::NutrientLimit) << "minimo";
    QTest::newRow("nutrient Maximo") << Grid::Nutrients << int(N::Maximo) << int(Kind::NutrientLimit) << "maximo";
    QTest::newRow("nutrient Valor") << Grid::Nutrients << int(N::Valor) << -1 << "valor";
}

void TestWorkspaceModels::editableColumns()
{
    QFETCH(Grid, grid);
    QFETCH(int, column);
    QFETCH(int, kind);
    QFETCH(QString, field);
    Workspace w;
    const WorkspaceGridModel& m = grid == Grid::Ingredients ? w.prod : w.prop;
    // editKind is empty for read-only columns, and the ItemIsEditable flag must agree with it;
    // every column stays enabled, and fieldName names the column's field whether it is editable or
    // not.
    const auto k = m.editKind(column);
    QCOMPARE(k.has_value(), kind >= 0);
    if (k) QCOMPARE(int(*k), kind);
    QCOMPARE(bool(m.flags(m.index(0, column)) & Qt::ItemIsEditable), kind >= 0);
    QVERIFY(m.flags(m.index(0, column)) & Qt::ItemIsEnabled);
    QCOMPARE(m.fieldName(column), field);
}

QTEST_MAIN(TestWorkspaceModels)
#include "test_workspace_models.moc"
