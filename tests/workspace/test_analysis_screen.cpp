/*
 * Drives the results-analysis window of the workspace screen through its real widgets. Screen
 * fills a temporary database from WorkspaceFixture, shows a WorkspaceScreen on it, and finds the
 * button, actions, dialog and grids by object name; tests read what the screen reported through
 * messages. The tests cover opening by button or menu, the menu placement, that the window is
 * modeless and single, its tabs and grid headers, its grids following formulation, undo, redo and
 * a failed run, the locale's decimal separator, closing with the workspace, and the price curve
 * tab.
 */
#include "common/grid_helper.h"
#include "common/vb_colors.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "workspace/price_curve_tab.h"
#include "workspace/workspace_screen.h"
#include "workspace_fixture.h"

#include <QAction>
#include <QChartView>
#include <QComboBox>
#include <QLineSeries>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

class TestAnalysisScreen : public QObject {
    Q_OBJECT
private slots:
    void commandAndMenuEntry();
    void opensOnce_data();
    void opensOnce();
    void tabsAndGrids();
    void followsTheDocument();
    void commaSeparator();
    void closesWithTheWorkspace();
    void priceCurveTab();
};

namespace {

// The fixture's formula open in the workspace, never formulated: it has no records yet.
struct Screen {
    TempDatabase t;
    ScriptedMessages messages;
    std::unique_ptr<WorkspaceScreen> w;
    // Defaults to US English so numbers use a decimal point; commaSeparator passes a Spanish
    // locale to get a comma. The database is filled before the screen is built on it.
    explicit Screen(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates)) : t(locale)
    {
        WorkspaceFixture::fill(t.db());
        w = std::make_unique<WorkspaceScreen>(t.ctx, messages, 1);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    QPushButton* command1() { return w->findChild<QPushButton*>(QStringLiteral("Command1")); }
    QAction* action(const char* name) { return w->findChild<QAction*>(QString::fromLatin1(name)); }
    QList<QDialog*> windows() { return w->findChildren<QDialog*>(QStringLiteral("frmAnalisis")); }
    // The first analysis window, or null when none is open; opensOnce counts windows() to show
    // there is never more than one.
    QDialog* window() { return windows().value(0); }
    // Needs an open analysis window, since window() is dereferenced.
    QTableWidget* grid(const char* name) { return window()->findChild<QTableWidget*>(QString::fromLatin1(name)); }
    void open(const QString& how)
    {
        // Any text other than "button" goes through the menu entry.
        if (how == QStringLiteral("button"))
            command1()->click();
        else
            action("mnuanalisis")->trigger();
    }
    void formulate() { w->findChild<QPushButton*>(QStringLiteral("cmdFormular"))->click(); }
};

// The visible texts of a grid, row by row.
QList<QStringList> rows(QTableWidget* grid)
{
    QList<QStringList> out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList row;
        // Column 0 is skipped because every grid keeps it hidden, as tabsAndGrids checks; a cell
        // with no item reads as an empty string instead of failing.
        for (int c = 1; c < grid->columnCount(); ++c) row << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        out << row;
    }
    return out;
}

QStringList namesIn(QTableWidget* grid)
{
    QStringList names;
    // The first visible column holds the ingredient or limit name.
    for (const QStringList& row : rows(grid)) names << row.value(0);
    return names;
}

// In tab order: the third tab is FlexGrid3 and the fourth FlexGrid2, not in numeric order.
const char* const kGrids[] = {"FlexGrid0", "FlexGrid1", "FlexGrid3", "FlexGrid2"};

} // namespace

void TestAnalysisScreen::commandAndMenuEntry()
{
    Screen s;
    // The & marks the mnemonic letter of the button text.
    QCOMPARE(s.command1()->text(), QStringLiteral("Análi&sis de Resultados"));
    // In "Fórmula", after the formulation it explains.
    const QList<QAction*> entries = s.w->findChild<QMenu*>(QStringLiteral("mnuFormula"))->actions();
    const qsizetype at = entries.indexOf(s.action("mnuanalisis"));
    QVERIFY(at > entries.indexOf(s.action("mnuFormular")));
    // Needed because indexOf gives -1 for a missing entry, which would let the check above pass
    // whatever the analysis entry's position.
    QVERIFY(entries.indexOf(s.action("mnuFormular")) >= 0);
    QCOMPARE(entries[at]->text(), QStringLiteral("Análisis de resultados"));
}

void TestAnalysisScreen::opensOnce_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // The rows cover opening twice the same way and both mixes of button and menu, so each way of
    // opening finds the window the other made.
    QTest::newRow("button twice") << "button" << "button";
    QTest::newRow("menu, then button") << "menu" << "button";
    QTest::newRow("button, then menu") << "button" << "menu";
}

void TestAnalysisScreen::opensOnce()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    Screen s;
    s.open(first);
    QCOMPARE(s.windows().size(), 1);
    QDialog* window = s.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Análisis de los Resultados"));
    // The grids of the workspace stay usable beside it.
    QVERIFY(!window->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    // Moving to the third tab before the second open marks this window; a new window would start
    // again on tab 0.
    tabs->setCurrentIndex(2);
    s.open(second);
    QCOMPARE(s.windows().size(), 1);
    QCOMPARE(s.window(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(tabs->currentIndex(), 2); // raised as it was, not opened anew

    // Closed and opened again, it starts on the first tab.
    window->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    // QTRY polls because the window may go away only once events are processed after the click.
    QTRY_VERIFY(s.windows().isEmpty());
    s.open(second);
    QCOMPARE(s.windows().size(), 1);
    QCOMPARE(s.window()->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->currentIndex(), 0);
    // No message appeared along the way.
    QVERIFY(s.messages.shown.isEmpty());
}

void TestAnalysisScreen::tabsAndGrids()
{
    Screen s;
    s.open(QStringLiteral("button"));
    auto* tabs = s.window()->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    const QStringList titles{"Ingredientes Activos", "Ingredientes Inactivos", "Restricciones de Ingredientes",
                             "Restricciones de Nutrientes"};
    const QString perUnit = QStringLiteral("Por cada unidad de aumento en la restricción");
    const QList<QStringList> headers{{"Ingrediente", "Precio Actual", "Máxima Variación", "Precio Máximo"},
                                     {"Ingrediente", "Precio Actual", "Excedente", "Precio Oportuno"},
                                     {perUnit, "Costo Actual", "Aumento del Costo", "Costo Estimado"},
                                     {perUnit, "Costo Actual", "Aumento del Costo", "Costo Estimado"}};
    // The four grids of the records, then the price curve.
    QCOMPARE(tabs->count(), 5);
    QCOMPARE(tabs->currentIndex(), 0);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(tabs->tabText(i), titles[i]);
        auto* grid = qobject_cast<QTableWidget*>(tabs->widget(i));
        QVERIFY(grid);
        QCOMPARE(grid->objectName(), QString::fromLatin1(kGrids[i]));
        // Five columns: a hidden first one and the four headed ones.
        QCOMPARE(grid->columnCount(), 5);
        // A formula never formulated here has no records: the headers alone.
        QCOMPARE(grid->rowCount(), 0);
        QVERIFY(grid->isColumnHidden(0));
        // Only the name column stretches; the three number columns have their widths checked
        // below.
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
        for (int c = 1; c < 5; ++c) {
            const QTableWidgetItem* h = grid->horizontalHeaderItem(c);
            QCOMPARE(h->text(), headers[i][c - 1]);
            QCOMPARE(h->background().color(), GridHelper::vbColor(VbColor::Grey));
            QCOMPARE(h->foreground().color(), GridHelper::vbColor(VbColor::White));
            // 1500 twips, wider when the heading needs it: no heading is cut.
            if (c >= 2) {
                QVERIFY(grid->columnWidth(c) >= GridHelper::twipsToPixels(1500, grid));
                // The width must exceed the header font's advance for the heading text, so the
                // heading fits whole; QVERIFY2 names the heading on failure.
                QVERIFY2(grid->columnWidth(c) > grid->horizontalHeader()->fontMetrics().horizontalAdvance(h->text()),
                         qPrintable(h->text()));
            }
        }
    }
}

void TestAnalysisScreen::followsTheDocument()
{
    Screen s;
    s.open(QStringLiteral("menu"));
    // Formulating after the window is open shows that its grids update from the document, not only
    // when it opens.
    s.formulate();
    QVERIFY(s.messages.shown.isEmpty());
    // Maize may rise 0.25 before soy takes its place; soy far more: maize first.
    QCOMPARE(namesIn(s.grid("FlexGrid0")), (QStringList{"Maíz", "Harina de Soja"}));
    // After the name come the current value with two decimals, then the change and the resulting
    // value with three: 0.20 + 0.250 = 0.450.
    QCOMPARE(rows(s.grid("FlexGrid0")).first(), (QStringList{"Maíz", "0.20", "0.250", "0.450"}));
    QCOMPARE(rows(s.grid("FlexGrid1")), (QList<QStringList>{{"Burlanda", "7.00", "6.782", "0.218"}}));
    QCOMPARE(rows(s.grid("FlexGrid2")), (QList<QStringList>{{"Mínimo para Proteína", "25.02", "0.709", "25.726"}}));
    const auto numbers = s.grid("FlexGrid0")->item(0, 2)->textAlignment();
    // Numbers align right; only the horizontal part of the alignment is compared.
    QCOMPARE(Qt::Alignment(numbers) & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // Undoing the formulation gives back the records before it: none.
    s.action("mnuDeshacer")->trigger();
    for (const char* name : kGrids) QCOMPARE(s.grid(name)->rowCount(), 0);
    s.action("mnuRehacer")->trigger();
    QCOMPARE(namesIn(s.grid("FlexGrid0")), (QStringList{"Maíz", "Harina de Soja"}));

    // A run without a solution leaves the four grids with their headers alone.
    s.w->workspace().commitEdit(FormulationWorkspace::EditKind::NutrientLimit, QStringLiteral("minimo"), 2,
                                QStringLiteral("2.9"));
    // Setting a minimum of 2.9 and clearing the maximum for nutrient 2 leaves limits that cannot
    // all be met.
    s.w->workspace().commitEdit(FormulationWorkspace::EditKind::NutrientLimit, QStringLiteral("maximo"), 2, QString());
    s.formulate();
    QCOMPARE(s.messages.lastText(), QStringLiteral("No es posible cumplir todas las restricciones"));
    // The failed run reports a message but leaves the window open.
    QCOMPARE(s.windows().size(), 1);
    for (const char* name : kGrids) QCOMPARE(s.grid(name)->rowCount(), 0);
    // The headers survive the emptied grids.
    QCOMPARE(s.grid("FlexGrid0")->horizontalHeaderItem(3)->text(), QStringLiteral("Máxima Variación"));
}

void TestAnalysisScreen::commaSeparator()
{
    Screen s(QLocale(QLocale::Spanish, QLocale::Spain));
    QCOMPARE(s.t.ctx.gSepDecimal, QChar(u','));
    // Here formulation comes before opening, so the window fills from records that already exist
    // when it is built; the Spanish locale puts a comma in all three number columns.
    s.formulate();
    s.open(QStringLiteral("button"));
    QCOMPARE(rows(s.grid("FlexGrid0")).first(), (QStringList{"Maíz", "0,20", "0,250", "0,450"}));
    QCOMPARE(rows(s.grid("FlexGrid2")), (QList<QStringList>{{"Mínimo para Proteína", "25,02", "0,709", "25,726"}}));
}

void TestAnalysisScreen::closesWithTheWorkspace()
{
    Screen s;
    s.open(QStringLiteral("button"));
    // QPointer turns null if the dialog is deleted, so the check below accepts the window being
    // either deleted or hidden.
    QPointer<QDialog> window = s.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(s.w->close()); // nothing changed: it closes without asking
    QTRY_VERIFY(!window || !window->isVisible());
}

// The last tab draws the picked ingredient's price curve from the formula as it is now, and draws it
// again after an edit.
void TestAnalysisScreen::priceCurveTab()
{
    Screen s;
    s.open(QStringLiteral("button"));
    QDialog* window = s.window();
    QVERIFY(window);
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    QCOMPARE(tabs->tabText(tabs->count() - 1), QStringLiteral("Curva de Precio"));
    auto* tab = window->findChild<PriceCurveTab*>();
    QVERIFY(tab);
    tabs->setCurrentWidget(tab);
    auto* combo = tab->findChild<QComboBox*>(QStringLiteral("cboIngrediente"));
    // Three ingredients to pick from.
    QCOMPARE(combo->count(), 3);
    // Picks the entry whose item data is ingredient id 1, the maize priced again below.
    combo->setCurrentIndex(combo->findData(qint64(1)));
    FormulaDocument& doc = s.w->workspace().document();
    // The expected curve is computed directly from the document's current formula and catalogue;
    // the tab must agree with it in point count and in last price.
    auto expected = PriceCurve::compute(doc.formula(), doc.catalogue(), 100, 1);
    QVERIFY(expected && !expected->empty());
    QCOMPARE(tab->points().size(), expected->size());
    QCOMPARE(tab->points().back().precio, expected->back().precio);
    // Both lines are drawn, one point each per curve point.
    const auto series = tab->findChild<QChartView*>(QStringLiteral("chartCurva"))->chart()->series();
    QCOMPARE(series.size(), 2);
    // The first series has one point per curve point.
    QCOMPARE(static_cast<QLineSeries*>(series[0])->count(), int(expected->size()));
    // A dearer maize moves the end of the curve to three times its new price.
    doc.setPrice(1, 0.3);
    QVERIFY(!tab->points().empty());
    QVERIFY(qAbs(tab->points().back().precio - 0.9) < 1e-9);
}

QTEST_MAIN(TestAnalysisScreen)
#include "test_analysis_screen.moc"
