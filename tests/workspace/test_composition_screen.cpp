#include "common/grid_helper.h"
#include "common/vb_colors.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "workspace/composition_screen.h"
#include "workspace/workspace_grid_models.h"
#include "workspace/workspace_screen.h"
#include "workspace_fixture.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The composition window beside the workspace: opened by its button and its menu entry, and following
// the formula while it stays open.
class TestCompositionScreen : public QObject {
    Q_OBJECT
private slots:
    void opensWithItsLook_data();
    void opensWithItsLook();
    void followsTheDocument();
    void noWindowWithoutNutrients();
};

namespace {

struct Screen {
    TempDatabase t;
    ScriptedMessages messages;
    std::unique_ptr<WorkspaceScreen> w;
    explicit Screen(QChar sep = u'.', std::function<void(Database&)> extra = {})
    {
        WorkspaceFixture::fill(t.db());
        if (extra) extra(t.db());
        t.ctx.gSepDecimal = sep;
        w = std::make_unique<WorkspaceScreen>(t.ctx, messages, 1);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    CompositionScreen* window() { return w->findChild<CompositionScreen*>(QStringLiteral("frmResultados")); }
    QTableView* grid() { return window()->findChild<QTableView*>(QStringLiteral("FlexGrid1")); }
    // The shown text of a cell, by ingredient id (0: the total row) and column.
    QString text(qint64 id, int column)
    {
        const QAbstractItemModel* m = grid()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QVariant rowId = m->index(r, 0).data(CompositionModel::ValueRole);
            if ((id == 0 && !rowId.isValid()) || (rowId.isValid() && rowId.toLongLong() == id))
                return m->index(r, column).data().toString();
        }
        return QStringLiteral("<no row>");
    }
};

} // namespace

void TestCompositionScreen::opensWithItsLook_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("button") << false;
    QTest::newRow("menu entry") << true;
}

// The fixture is as fed on both bases: maize 75 % (88 % dry matter, protein 9), soy 25 % (90 %, 48).
void TestCompositionScreen::opensWithItsLook()
{
    QFETCH(bool, fromMenu);
    Screen s(u',');
    auto* button = s.w->findChild<QPushButton*>(QStringLiteral("cmdComposicion"));
    auto* entry = s.w->findChild<QAction*>(QStringLiteral("mnuComposicion"));
    QVERIFY(button && entry);
    QCOMPARE(button->text(), QStringLiteral("&Composición"));
    QCOMPARE(entry->text(), QStringLiteral("Composición de la fórmula"));
    // In "Opciones › Fórmula", after "Recalcular Valores".
    const QList<QAction*> formula = s.w->findChild<QMenu*>(QStringLiteral("mnuFormula"))->actions();
    const int at = formula.indexOf(entry);
    QVERIFY(at > 0);
    QCOMPARE(formula[at - 1]->objectName(), QStringLiteral("mnuRecalcular"));

    if (fromMenu)
        entry->trigger();
    else
        button->click();
    CompositionScreen* window = s.window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Composición de la Fórmula"));
    QVERIFY(!window->isModal());
    QAbstractItemModelTester tester(window->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QTableView* grid = s.grid();
    const QStringList headers{QString(),  QStringLiteral("Ingrediente"), QStringLiteral("Mat.Seca"),
                              QString(),  QStringLiteral("Mat.Húmeda"),  QString(),
                              QString(),  QStringLiteral("Energía"),     QStringLiteral("Proteína")};
    QCOMPARE(grid->model()->columnCount(), headers.size());
    for (int c = 1; c < headers.size(); ++c)
        QCOMPARE(grid->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    QVERIFY(grid->isColumnHidden(0));
    const int widths[] = {0, 2950, 1000, 850, 1000, 850, 80, 2000, 2000};
    // The given widths, wider only where a heading would otherwise be cut.
    const QFontMetrics header = grid->horizontalHeader()->fontMetrics();
    for (int c = 1; c < headers.size(); ++c) {
        const int given = GridHelper::twipsToPixels(widths[c], grid);
        if (headers[c].isEmpty() || header.horizontalAdvance(headers[c]) + 16 <= given)
            QCOMPARE(grid->columnWidth(c), given);
        else
            QVERIFY(grid->columnWidth(c) >= header.horizontalAdvance(headers[c]) + 16);
    }
    const auto background = [&](int column) {
        return grid->model()->index(0, column).data(Qt::BackgroundRole).value<QColor>();
    };
    QCOMPARE(background(6), GridHelper::vbColor(VbColor::Grey));
    QCOMPARE(background(3), GridHelper::vbColor(VbColor::LightGrey));
    QCOMPARE(background(5), GridHelper::vbColor(VbColor::LightGrey));
    QVERIFY(!background(7).isValid());

    // Rows in the grid's order, then the total with no name; shares as "##0.00%" with the user's comma.
    QCOMPARE(grid->model()->rowCount(), 4);
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("Maíz"));
    QCOMPARE(grid->model()->index(3, 1).data().toString(), QString());
    QCOMPARE(s.text(1, 4), QStringLiteral("75,00"));
    QCOMPARE(s.text(1, 5), QStringLiteral("75,00%"));
    QCOMPARE(s.text(1, 3), QStringLiteral("74,58%"));
    // Protein (column 8): 9 × 0.88 × 0.75 and 48 × 0.90 × 0.25; energy (column 7) totals 2.8305.
    QCOMPARE(s.text(1, 8), QStringLiteral("5,94"));
    QCOMPARE(s.text(2, 8), QStringLiteral("10,80"));
    QCOMPARE(s.text(3, 8), QStringLiteral("0,00")); // burlanda unused
    QCOMPARE(s.text(0, 8), QStringLiteral("16,74"));
    QCOMPARE(s.text(0, 7), QStringLiteral("2,83"));
    QCOMPARE(s.text(0, 5), QStringLiteral("100,00%"));

    // Asked again, the same window comes forward.
    button->click();
    QCOMPARE(s.w->findChildren<CompositionScreen*>().size(), 1);
}

void TestCompositionScreen::followsTheDocument()
{
    Screen s;
    s.w->findChild<QPushButton*>(QStringLiteral("cmdComposicion"))->click();
    QPointer<CompositionScreen> window = s.window();
    QVERIFY(window);
    FormulaDocument& doc = s.w->workspace().document();

    // An edit: maize 50 units of 75, soy 25: maize brings 9 × 0.88 × 2/3.
    QVERIFY(doc.setAmount(1, Basis::AsFed, 50));
    QCOMPARE(s.text(1, 8), QStringLiteral("5.28"));
    doc.history().undo();
    QCOMPARE(s.text(1, 8), QStringLiteral("5.94"));

    // A content changed in the catalogue shows when the composition is asked for again.
    s.t.db().exec(QStringLiteral("update producto_propiedad set valor = 10 where id_producto = 1 and id_propiedad = 1"));
    s.w->findChild<QPushButton*>(QStringLiteral("cmdComposicion"))->click();
    QCOMPARE(s.window(), window.data());
    QCOMPARE(s.text(1, 8), QStringLiteral("6.60")); // 10 × 0.88 × 0.75

    // "Formular": the total row is each nutrient's level in the nutrient grid.
    s.w->cmdFormular();
    QVERIFY(s.messages.shown.isEmpty());
    const Formula& f = s.w->workspace().formula();
    for (std::size_t i = 0; i < f.nutrients.size(); ++i)
        QCOMPARE(s.text(0, CompositionModel::kFixedColumns + int(i)),
                 FigureFormat::text(*f.nutrients[i].valor, Figure::Contribution, u'.'));

    // A nutrient taken out takes its column along; without nutrients the window goes.
    QVERIFY(doc.removeNutrient(2));
    QCOMPARE(s.grid()->model()->columnCount(), CompositionModel::kFixedColumns + 1);
    QCOMPARE(s.grid()->model()->headerData(CompositionModel::kFixedColumns, Qt::Horizontal).toString(),
             QStringLiteral("Proteína"));
    QVERIFY(doc.removeNutrient(1));
    QTRY_VERIFY(window.isNull());
    doc.history().undo();
    QVERIFY(!s.window()); // it stays closed until asked for again
}

void TestCompositionScreen::noWindowWithoutNutrients()
{
    Screen s(u'.', [](Database& db) { db.exec(QStringLiteral("delete from formula_propiedad")); });
    QCOMPARE(s.w->workspace().formula().nutrients.size(), std::size_t(0));
    s.w->findChild<QPushButton*>(QStringLiteral("cmdComposicion"))->click();
    s.w->findChild<QAction*>(QStringLiteral("mnuComposicion"))->trigger();
    QVERIFY(!s.window());
    QVERIFY(s.messages.shown.isEmpty());
}

QTEST_MAIN(TestCompositionScreen)
#include "test_composition_screen.moc"
