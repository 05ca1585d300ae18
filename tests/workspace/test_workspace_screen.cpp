/*
 * Drives the formula workspace window through its widgets, much as a user would, and checks what
 * the grids, total boxes, radio buttons, menus and scripted message boxes show. Most tests build a
 * Screen: a temporary database filled by WorkspaceFixture, optionally changed by a callback before
 * the window opens, a ScriptedMessages that records messages and hands out queued answers, and a
 * shown WorkspaceScreen for one formula id. Widgets are looked up by object name, so renaming one
 * on the screen makes the lookups here return null. Pickers, header prompts, ingredient editing
 * and printing are injected per test through WorkspaceServices; tests built without a picker or
 * print service check that the matching button or menu entry is absent.
 */
#include "common/grid_helper.h"
#include "common/twips.h"
#include "common/vb_colors.h"
#include "register/formula_header.h"
#include "support/database_lock.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "workspace/workspace_grid_models.h"
#include "workspace/workspace_screen.h"
#include "workspace_fixture.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using C = IngredientColumn;

// QtTest runs each private slot as a test; a slot named foo_data declares columns and rows, and
// foo then runs once per row, reading the columns with QFETCH in the same order.
class TestWorkspaceScreen : public QObject {
    Q_OBJECT
private slots:
    void opensStoredFormula();
    void titleWithCustomer_data();
    void titleWithCustomer();
    void limitEditor_data();
    void limitEditor();
    void editorFollowsItsCell_data();
    void editorFollowsItsCell();
    void formulateThroughScreen();
    void oneMessageForATextQuantity();
    void contributionsWindow();
    void pickersAndDuplicates();
    void basisOptionsCoupled();
    void cancelReloads();
    void catalogueRefreshAsks_data();
    void catalogueRefreshAsks();
    void popUpsShowFullPrecision();
    void nameOpensIngredientScreen();
    void quantityFieldRefusesText();
    void escapeNeverCloses_data();
    void escapeNeverCloses();
    void closeAsksToSave_data();
    void closeAsksToSave();
    void totalsFollowTheirColumns();
    void lockedDatabase_data();
    void lockedDatabase();
    void undoEntriesNameTheStep();
    void undoRedoKeys_data();
    void undoRedoKeys();
    void closeAfterUndo_data();
    void closeAfterUndo();
    void passingThroughBatchIsNoEdit();
    void typingInBatchFieldIsUndoneFirst();
    void smallWindowShowsWholeFigures_data();
    void smallWindowShowsWholeFigures();
    void printHandsWhatIsShown_data();
    void printHandsWhatIsShown();
};

namespace {
// Members are built in declaration order and destroyed in reverse, so the screen is destroyed
// first, before the message recorder and the temporary database it was given.
struct Screen {
    TempDatabase t;
    ScriptedMessages messages;
    std::unique_ptr<WorkspaceScreen> w;
    // The defaults open formula 1 with no services. The extra callback runs after the fixture fill
    // and before the screen is built, so the screen loads the altered rows.
    explicit Screen(WorkspaceServices services = {}, qint64 id = 1, std::function<void(Database&)> extra = {})
    {
        WorkspaceFixture::fill(t.db());
        if (extra) extra(t.db());
        w = std::make_unique<WorkspaceScreen>(t.ctx, messages, id, std::move(services));
        w->show();
        // Waits until the window is really on screen so that geometry, focus and key tests act on
        // laid-out widgets; a failed wait is recorded against the running test but only returns
        // from the constructor.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    // findChild searches all descendants by object name and yields null when none matches; the
    // absence checks on buttons and actions rely on that null.
    template <typename T> T* find(const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }
    QTableView* prod() { return find<QTableView>("flexProd"); }
    QTableView* prop() { return find<QTableView>("flexProp"); }
    // Rows are looked up by ingredient id because the row order can change, for example when
    // formulating puts the largest share first.
    int rowOf(qint64 id) { return w->ingredientModel()->rowOf(id); }
    // Builds the index from the id's current row and the enum column, so a test keeps pointing at
    // the same ingredient after rows move.
    QModelIndex cell(qint64 id, C column) { return w->ingredientModel()->index(rowOf(id), int(column)); }
    QString text(qint64 id, C column) { return cell(id, column).data().toString(); }
    // Reads the cell's background role as a brush and compares only its colour, the way the
    // catalogue-change marks are checked.
    QColor background(qint64 id, C column) { return cell(id, column).data(Qt::BackgroundRole).value<QBrush>().color(); }
    QAction* action(const char* name) { return w->findChild<QAction*>(QString::fromLatin1(name)); }
    // What the screen shows of the formula: every grid cell in grid order, the batch and the totals.
    QStringList shown()
    {
        // Two calls to shown() give equal lists only if nothing visible in either grid or the nine
        // boxes has changed, which is how the undo tests compare whole states.
        QStringList texts;
        // The ingredient grid comes first, then the nutrient grid, each read row by row and left
        // to right.
        for (QTableView* grid : {prod(), prop()})
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                for (int c = 0; c < grid->model()->columnCount(); ++c)
                    if (!grid->isColumnHidden(c)) texts << grid->model()->index(r, c).data().toString();
        // The boxes are read in a fixed order after the grids, so lists taken at different moments
        // line up entry by entry.
        for (const char* box : {"txt_cantidad", "txtMatSeca", "txtCanS", "txtPorS", "txtCanH", "txtPorH", "txtCosTot",
                                "txtCosS", "txtCosH"})
            texts << find<QLineEdit>(box)->text();
        return texts;
    }
    // Types into a cell's floating editor and ends it with Enter; the focus goes back to the grid.
    void typeInto(QTableView* grid, int row, int column, const char* editorName, const QString& text)
    {
        // Opens the floating editor over the cell through the screen itself rather than by
        // clicking, which does not depend on where the cell is drawn.
        w->openEditor(grid, row, column);
        auto* editor = find<QLineEdit>(editorName);
        QVERIFY(editor);
        // The editor gets focus asynchronously, so the test waits for it before typing.
        QTRY_VERIFY(editor->hasFocus());
        // Selecting the old value first makes the typed text replace it instead of being appended.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The grid taking focus back shows that Enter closed the editor and the value was
        // committed.
        QTRY_VERIFY(grid->hasFocus());
    }
    // A key chord sent to the widget that has the focus, as the user presses it.
    void chord(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // Focus is set first because the same chord can be handled differently by different
        // widgets; for example, Ctrl+Z in the batch field undoes the typing there before it undoes
        // the formula.
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
        QTest::keyClick(widget, key, modifiers);
    }
};

// Ten more ingredients in formula 1, so that the ingredient grid scrolls.
void manyIngredients(Database& db)
{
    // Adds ingredients with ids 10 through 39 to the catalogue and to formula 1, each with zero
    // amounts, so the ingredient grid gets more rows than fit and can scroll.
    for (int i = 0; i < 30; ++i) {
        const qint64 id = 10 + i;
        WorkspaceFixture::addIngredient(db, id, QStringLiteral("Ingrediente %1").arg(id), 0.3, 90, {10.0, 3.0});
        // The single placeholder is bound to the new ingredient's id; the other values are fixed
        // for every added row.
        db.exec(QStringLiteral("insert into formula_producto values (1, ?, 0, null, 0, 0, 0, 0, 90, 0.3)"), {id});
    }
}
} // namespace

void TestWorkspaceScreen::opensStoredFormula()
{
    // The default Screen opens formula 1 as stored by the fixture.
    Screen s;
    QCOMPARE(s.w->objectName(), QStringLiteral("frmoptimizacion"));
    QCOMPARE(s.w->windowTitle(), QStringLiteral("Fórmulas"));
    // Formula 1 is shown with the code "10" and its stored batch formatted with two decimals.
    QCOMPARE(s.find<QLineEdit>("txt_CodFormula")->text(), QStringLiteral("10"));
    QCOMPARE(s.find<QLineEdit>("txt_cantidad")->text(), QStringLiteral("100.00"));
    QCOMPARE(s.prod()->model()->rowCount(), 3);
    // The id, dry-cost and current-dry-matter columns exist in the model but are hidden in the
    // view.
    QVERIFY(s.prod()->isColumnHidden(int(C::Id)) && s.prod()->isColumnHidden(int(C::CostoSeca)) &&
            s.prod()->isColumnHidden(int(C::MateriaSecaActual)));
    QCOMPARE(s.prod()->model()->headerData(int(C::CantidadHumeda), Qt::Horizontal).toString(),
             QStringLiteral("B.Húmeda"));
    QCOMPARE(s.text(1, C::PorcentajeHumeda), QStringLiteral("75.00"));
    // Ingredient 3's name is drawn on light grey and ingredient 1's name in bold, so the fixture's
    // three ingredients are not all drawn alike.
    QCOMPARE(s.background(3, C::Nombre), GridHelper::vbColor(VbColor::LightGrey));
    QVERIFY(s.cell(1, C::Nombre).data(Qt::FontRole).value<QFont>().bold());
    auto* porH = s.find<QLineEdit>("txtPorH");
    QCOMPARE(porH->text(), QStringLiteral("100.00"));
    QCOMPARE(porH->palette().color(QPalette::Base), GridHelper::vbColor(VbColor::White));
    // A saved formula opens with Option1_1 and Option2_1 checked, and the second tab is titled for
    // the wet basis.
    QVERIFY(s.find<QRadioButton>("Option1_1")->isChecked());
    QVERIFY(s.find<QRadioButton>("Option2_1")->isChecked());
    QCOMPARE(s.find<QTabWidget>("SSTab1")->tabText(1), QStringLiteral("Base Húmeda"));
    QCOMPARE(s.prop()->model()->rowCount(), 2);
    // Without catalogue screens to pick from, there is nothing to add with.
    QVERIFY(!s.find<QToolButton>("cmdAgregarIngrediente"));
    // Opening a stored formula shows no message at all.
    QVERIFY(s.messages.shown.isEmpty());
}

void TestWorkspaceScreen::titleWithCustomer_data()
{
    // formula 0 opens a new, unsaved formula; 1 opens the fixture's formula.
    QTest::addColumn<qint64>("formula");
    QTest::addColumn<qint64>("formulaCustomer"); // customer of formula 1
    QTest::addColumn<qint64>("current");         // the customer in force
    QTest::addColumn<QString>("title");
    // A new formula has no customer of its own, so the title takes the customer in force (7).
    QTest::newRow("new formula: the customer in force") << 0LL << 0LL << 7LL << "Fórmulas - Granja Ana";
    // A saved formula uses its own customer (8) even though another customer (7) is in force.
    QTest::newRow("saved formula: its own customer") << 1LL << 8LL << 7LL << "Fórmulas - Tambo Sur";
    // A saved formula whose customer column is 0 gets the bare title, even with a customer in
    // force.
    QTest::newRow("saved formula without customer") << 1LL << 0LL << 7LL << "Fórmulas";
}

void TestWorkspaceScreen::titleWithCustomer()
{
    QFETCH(qint64, formula);
    QFETCH(qint64, formulaCustomer);
    QFETCH(qint64, current);
    QFETCH(QString, title);
    // Built without Screen because the context's customer must be set before the window is
    // constructed, and the title can be checked without showing it.
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    // Two customers to choose between: 7 for the one in force and 8 for the formula's own.
    t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (7, 'Granja Ana'), (8, 'Tambo Sur')"));
    t.db().exec(QStringLiteral("update formulas set idCliente = ? where id_formula = 1"), {formulaCustomer});
    // Set before construction, since the title is checked right after the constructor returns.
    t.ctx.gIdCliente = current;
    ScriptedMessages m;
    WorkspaceScreen w(t.ctx, m, formula);
    QCOMPARE(w.windowTitle(), title);
    // A new formula starts with no ingredients, an empty batch field and Option1_0 checked, unlike
    // the saved formula.
    if (formula == 0) {
        QCOMPARE(w.ingredientModel()->rowCount(), 0);
        QVERIFY(w.findChild<QLineEdit*>(QStringLiteral("txt_cantidad"))->text().isEmpty());
        QVERIFY(w.findChild<QRadioButton*>(QStringLiteral("Option1_0"))->isChecked());
    }
}

void TestWorkspaceScreen::limitEditor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("message");
    // cell is the text ingredient 2's Maximo column must show afterwards; "40.000" is its stored
    // limit, so rows ending with it mean nothing changed.
    QTest::addColumn<QString>("cell");
    QTest::newRow("enter saves") << "5" << int(Qt::Key_Return) << ""
                                 << "5.000";
    QTest::newRow("keypad enter saves") << "6" << int(Qt::Key_Enter) << ""
                                        << "6.000";
    QTest::newRow("esc discards") << "5" << int(Qt::Key_Escape) << ""
                                  << "40.000";
    // Clearing the editor and pressing Enter removes the limit, leaving the cell empty instead of
    // showing zero.
    QTest::newRow("cleared removes the limit") << "" << int(Qt::Key_Return) << ""
                                               << "";
    // 1000.0001 is just above 1000, so the limit check rejects any value above 1000; the editor
    // stays open and the stored 40 is kept.
    QTest::newRow("over 1000 stays") << "1000.0001" << int(Qt::Key_Return) << "El valor debe ser menor a 1000 unidades"
                                     << "40.000";
    // A negative limit is rejected with its own message.
    QTest::newRow("negative stays") << "-1" << int(Qt::Key_Return) << "El valor debe ser mayor que cero"
                                    << "40.000";
}

void TestWorkspaceScreen::limitEditor()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, message);
    QFETCH(QString, cell);
    Screen s;
    // Opens the limit editor on ingredient 2's Maximo cell; the editor is the line edit named
    // txtProd.
    s.w->openEditor(s.prod(), s.rowOf(2), int(C::Maximo));
    auto* editor = s.find<QLineEdit>("txtProd");
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    // The editor starts with the stored value formatted with three decimals.
    QCOMPARE(editor->text(), QStringLiteral("40.000"));
    editor->selectAll();
    // With the whole text selected, Delete empties the editor, which is how the "cleared" row is
    // typed.
    if (typed.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, typed);
    // The key was stored as an int in the data row and is cast back to a key code here.
    QTest::keyClick(editor, Qt::Key(key));
    // Accepted or discarded input shows nothing; rejected input shows exactly one message.
    QCOMPARE(s.messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // After a rejected value the editor stays open for correction; Escape then discards the input,
    // which is why those rows end with the old value.
    if (!message.isEmpty()) {
        QVERIFY(editor->isVisible());
        QTest::keyClick(editor, Qt::Key_Escape);
    }
    // Accepts the editor being either destroyed or just hidden once it is done.
    QTRY_VERIFY(!s.find<QLineEdit>("txtProd") || !s.find<QLineEdit>("txtProd")->isVisible());
    QCOMPARE(s.text(2, C::Maximo), cell);
    // However the editor ends, the current cell returns to the one that was being edited.
    QCOMPARE(s.prod()->currentIndex().row(), s.rowOf(2));
    QCOMPARE(s.prod()->currentIndex().column(), int(C::Maximo));
    // Escape in the editor discards the input without closing the window.
    QVERIFY(s.w->isVisible());
}

void TestWorkspaceScreen::editorFollowsItsCell_data()
{
    QTest::addColumn<bool>("scroll");
    QTest::addColumn<bool>("resize");
    // Each row moves the grid under an open editor in a different way.
    QTest::newRow("the grid scrolls") << true << false;
    QTest::newRow("the window is resized") << false << true;
    QTest::newRow("both") << true << true;
}

// The value typed lands on the line the editor covers, and the editor stays over it.
void TestWorkspaceScreen::editorFollowsItsCell()
{
    QFETCH(bool, scroll);
    QFETCH(bool, resize);
    // The extra ingredients make the grid tall enough to scroll.
    Screen s({}, 1, manyIngredients);
    QTableView* grid = s.prod();
    // The ingredient id at row 0 is captured before anything moves, so the check at the end does
    // not depend on row positions.
    const qint64 id = s.w->ingredientModel()->idAt(0);
    s.w->openEditor(grid, 0, int(C::Minimo));
    auto* editor = s.find<QLineEdit>("txtProd");
    QTRY_VERIFY(editor && editor->hasFocus());
    const QModelIndex index = s.cell(id, C::Minimo);
    if (resize) {
        // Wider and lower at once, so the columns and the visible rows both change while the
        // editor is open.
        s.w->resize(s.w->width() + 240, s.w->height() - 60);
        QApplication::processEvents();
    }
    if (scroll) {
        // Moves the vertical scroll bar one step, so the edited cell is no longer where it was
        // when the editor opened.
        grid->verticalScrollBar()->setValue(1);
        QApplication::processEvents();
    }
    // After scrolling the cell may leave the view and the editor may be hidden; if it is visible
    // it must cover the cell's current rectangle.
    QTRY_VERIFY(!editor->isVisible() || editor->geometry() == grid->visualRect(index));
    // Without scrolling the cell stays in view, so the editor must sit exactly on it.
    if (!scroll) QCOMPARE(editor->geometry(), grid->visualRect(index));
    editor->setText(QStringLiteral("7"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Enter commits to the ingredient captured at the start, not to whatever row now sits at the
    // editor's old place.
    QCOMPARE(*s.w->workspace().formula().ingredient(id)->minimo, 7.0);
    // No other line received the value: their minimum is unset or the 0 inserted by
    // manyIngredients.
    for (const IngredientLine& l : s.w->workspace().formula().ingredients)
        if (l.id != id) QVERIFY(!l.minimo || *l.minimo == 0.0);
}

void TestWorkspaceScreen::formulateThroughScreen()
{
    Screen s;
    auto* cantidad = s.find<QLineEdit>("txt_cantidad");
    // An empty batch field is refused before formulating, with an error icon.
    cantidad->clear();
    s.find<QPushButton>("cmdFormular")->click();
    QCOMPARE(s.messages.texts(), QStringList{QStringLiteral("La cantidad a elaborar debe ser numérica")});
    QCOMPARE(s.messages.shown[0].icon, Messages::Icon::Error);
    s.messages.clear();
    // Typing into the now empty field gives a valid batch for the second run.
    QTest::keyClicks(cantidad, QStringLiteral("100"));
    s.find<QPushButton>("cmdFormular")->click();
    // On failure the message texts, joined by '|', are printed to show what the screen complained
    // about.
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.texts().join(u'|')));
    // After a run the wet percentages add up to 100.00 and the total box keeps the white
    // background.
    QCOMPARE(s.find<QLineEdit>("txtPorH")->text(), QStringLiteral("100.00"));
    QCOMPARE(s.find<QLineEdit>("txtPorH")->palette().color(QPalette::Base), GridHelper::vbColor(VbColor::White));
    // The batch field is rewritten after the run in the two-decimal format.
    QCOMPARE(cantidad->text(), QStringLiteral("100.00"));
    // A successful run leaves an analysis in the workspace; the undo tests check that it empties
    // when the run is undone.
    QVERIFY(!s.w->workspace().analysis().empty());
    // Maize first: it has the largest share.
    QCOMPARE(s.prod()->model()->index(0, int(C::Nombre)).data().toString(), QStringLiteral("Maíz"));
}

void TestWorkspaceScreen::oneMessageForATextQuantity()
{
    Screen s;
    auto* cantidad = s.find<QLineEdit>("txt_cantidad");
    cantidad->setText(QStringLiteral("cien"));
    s.find<QPushButton>("cmdFormular")->click();
    // Non-numeric text gives exactly one message, different from the one for an empty field.
    QCOMPARE(s.messages.texts(), QStringList{QStringLiteral("Debe ingresar un valor Numérico")});
}

void TestWorkspaceScreen::contributionsWindow()
{
    Screen s;
    // Sets a minimum of 60 on nutrient 1 straight through the workspace, a limit the ingredients
    // cannot reach, so the run fails.
    s.w->workspace().commitEdit(FormulationWorkspace::EditKind::NutrientLimit, QStringLiteral("minimo"), 1,
                                QStringLiteral("60"));
    QString caption, largest;
    // The click opens a modal window and only returns once that window closes, so the checks are
    // queued beforehand; the modal's own event loop runs this timer.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget* modal = QApplication::activeModalWidget();
        caption = modal->windowTitle();
        largest = modal->findChild<QLabel*>(QStringLiteral("Label1_1"))->text();
        // The failure message is already shown while the contributions window is open; closing the
        // window lets the click return.
        QTRY_COMPARE(s.messages.shown.size(), 1);
        modal->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    });
    s.find<QPushButton>("cmdFormular")->click();
    // The caption names the limit kind, the nutrient and the limit with two decimals.
    QCOMPARE(caption, QStringLiteral("PROBLEMA CON RESTRICCIÓN: Mínimo para Proteína = 60.00"));
    QCOMPARE(largest, QStringLiteral("17.28")); // soy at its 40 % maximum
    QCOMPARE(s.messages.shown[0].text, QStringLiteral("No es posible alcanzar el Mínimo para la propiedad Proteína"));
    QCOMPARE(s.messages.shown[0].title, QStringLiteral("Se ha cancelado la Formulación"));
    QCOMPARE(s.messages.shown[0].icon, Messages::Icon::Error);
}

void TestWorkspaceScreen::pickersAndDuplicates()
{
    // Both pickers capture next by reference, so changing it later changes what the next click
    // picks.
    qint64 next = 2;
    WorkspaceServices services;
    // The ingredient picker returns id 2, already in the formula, so adding it only shows the
    // duplicate message.
    services.pickIngredient = [&](QWidget*) { return std::optional<WorkspaceServices::Pick>({next, QString()}); };
    // The nutrient picker also returns id 2 with a name; that nutrient is in the formula too, so
    // it is refused as a duplicate.
    services.pickNutrient = [&](QWidget*) {
        return std::optional<WorkspaceServices::Pick>({next, QStringLiteral("Energía")});
    };
    Screen s(services);
    s.find<QToolButton>("cmdAgregarIngrediente")->click();
    QCOMPARE(s.messages.texts(), QStringList{QStringLiteral("El Ingrediente Ya se encuentra Asginado a la Fórmula")});
    s.find<QToolButton>("cmdAgregarNutriente")->click();
    QCOMPARE(s.messages.lastText(), QStringLiteral("El Nutriente Ya se encuentra Asginada a la Fórmula"));
    // The ingredient is added to the catalogue after the screen opened; the screen finds it when
    // it is picked.
    WorkspaceFixture::addIngredient(s.t.db(), 4, QStringLiteral("Avena"), 0.18, 89, {11.0, 2.8});
    next = 4;
    s.find<QToolButton>("cmdAgregarIngrediente")->click();
    QCOMPARE(s.prod()->model()->rowCount(), 4);
    // The added ingredient becomes the current row.
    QCOMPARE(s.prod()->currentIndex().siblingAtColumn(int(C::Nombre)).data().toString(), QStringLiteral("Avena"));
    // Removing acts on the current row, so the just-added ingredient is the one removed.
    s.find<QToolButton>("cmdQuitarIngrediente")->click();
    QCOMPARE(s.prod()->model()->rowCount(), 3);
    QVERIFY(!s.w->workspace().formula().ingredient(4));
}

void TestWorkspaceScreen::basisOptionsCoupled()
{
    Screen s;
    s.find<QRadioButton>("Option1_0")->click(); // dry-matter ingredients with as-fed nutrients is not allowed
    // Choosing the dry basis for ingredients also switches the nutrients to the dry basis and
    // retitles the second tab.
    QVERIFY(s.find<QRadioButton>("Option2_0")->isChecked());
    QCOMPARE(s.find<QTabWidget>("SSTab1")->tabText(1), QStringLiteral("Base Seca"));
    // The coupling works the other way too: the wet basis for nutrients moves the ingredients back
    // to the wet basis.
    s.find<QRadioButton>("Option2_1")->click();
    QVERIFY(s.find<QRadioButton>("Option1_1")->isChecked());
    QCOMPARE(s.find<QTabWidget>("SSTab1")->tabText(1), QStringLiteral("Base Húmeda"));
}

void TestWorkspaceScreen::cancelReloads()
{
    Screen s;
    // Removes the current ingredient, leaving two unsaved lines.
    s.find<QToolButton>("cmdQuitarIngrediente")->click();
    QCOMPARE(s.prod()->model()->rowCount(), 2);
    // Cancel throws the edit away by reloading the formula from the database, so all three lines
    // return and nothing is marked modified.
    s.find<QPushButton>("cmdCancelar")->click();
    QCOMPARE(s.prod()->model()->rowCount(), 3);
    QVERIFY(!s.w->workspace().modified());
}

void TestWorkspaceScreen::catalogueRefreshAsks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("yes");
    QTest::newRow("prices, yes") << "cmdActualizarPrecios"
                                 << "Confirma la Actualización de los Precios para los Ingredietnes?" << true;
    QTest::newRow("prices, no") << "cmdActualizarPrecios"
                                << "Confirma la Actualización de los Precios para los Ingredietnes?" << false;
    QTest::newRow("dry matter, yes") << "cmdActualizarMS"
                                     << "Confirma la Actualización de la Materia Seca para los Ingredientes?" << true;
}

void TestWorkspaceScreen::catalogueRefreshAsks()
{
    QFETCH(QString, button);
    QFETCH(QString, question);
    QFETCH(bool, yes);
    Screen s;
    // Changes ingredient 2's catalogue price and dry matter behind the open screen.
    s.t.db().exec(QStringLiteral("update productos set costo = 0.5, materia_seca = 91 where id_producto = 2"));
    s.find<QPushButton>("cmdCancelar")->click(); // reloaded: the marks show the catalogue's changes
    // The queued answer is what the confirmation question returns.
    s.messages.answers << yes;
    s.w->findChild<QPushButton*>(button)->click();
    // Only the confirmation is shown; answering does not bring up a second message.
    QCOMPARE(s.messages.shown.size(), 1);
    QCOMPARE(s.messages.shown[0].text, question);
    QCOMPARE(s.messages.shown[0].icon, Messages::Icon::Question);
    const bool prices = button == QStringLiteral("cmdActualizarPrecios");
    const C column = prices ? C::CostoHumeda : C::MateriaSeca;
    // Price differences are marked green and dry-matter differences red.
    const QColor mark = GridHelper::vbColor(prices ? VbColor::Green : VbColor::Red);
    // Answered no, the mark stays on ingredient 2's cell; answered yes, the catalogue value is
    // taken and the mark goes.
    QCOMPARE(s.background(2, column) == mark, !yes);
    // Taken values are formatted as "$ 0.50" for price and "91.00 %" for dry matter.
    if (yes) QCOMPARE(s.text(2, column), prices ? QStringLiteral("$ 0.50") : QStringLiteral("91.00 %"));
}

void TestWorkspaceScreen::popUpsShowFullPrecision()
{
    Screen s;
    auto* text8 = s.find<QLineEdit>("Text8");
    // The clicked signal is emitted directly, as if the cell had been clicked, without depending
    // on where it is drawn.
    emit s.prod()->clicked(s.cell(2, C::PorcentajeSeca));
    QVERIFY(text8->isVisible());
    // The pop-up shows the stored fraction as a percentage, 0.2542 as 25.42.
    QCOMPARE(text8->text(), QStringLiteral("25.42")); // 0.2542 stored
    emit s.prod()->clicked(s.cell(2, C::Minimo));     // a column without a pop-up hides it
    QVERIFY(!text8->isVisible());
    // Clicking the first nutrient's value opens a separate pop-up showing four decimals.
    emit s.prop()->clicked(s.prop()->model()->index(0, int(NutrientColumn::Valor)));
    auto* text2 = s.find<QLineEdit>("Text2");
    QVERIFY(text2->isVisible());
    QCOMPARE(text2->text(), QStringLiteral("2.8305"));
}

void TestWorkspaceScreen::nameOpensIngredientScreen()
{
    WorkspaceServices services;
    qint64 opened = 0;
    // Records which ingredient was opened instead of showing a real edit screen.
    services.editIngredient = [&](QWidget*, qint64 id) { opened = id; };
    Screen s(services);
    // What the edit screen would save: a new catalogue price.
    s.t.db().exec(QStringLiteral("update productos set costo = 0.99 where id_producto = 2"));
    // Double-clicking the name cell calls the edit service with the row's ingredient id.
    emit s.prod()->doubleClicked(s.cell(2, C::Nombre));
    QCOMPARE(opened, 2);
    // After the edit service returns, the screen has reread the catalogue and marks the changed
    // price in green.
    QCOMPARE(s.background(2, C::CostoHumeda), GridHelper::vbColor(VbColor::Green));
}

void TestWorkspaceScreen::quantityFieldRefusesText()
{
    Screen s;
    auto* cantidad = s.find<QLineEdit>("txt_cantidad");
    // Focus is in the field so that Enter is handled by it.
    cantidad->setFocus();
    QTRY_VERIFY(cantidad->hasFocus());
    cantidad->setText(QStringLiteral("cien"));
    QTest::keyClick(cantidad, Qt::Key_Return);
    // Enter on text refuses it with the numeric-value message.
    QCOMPARE(s.messages.texts(), QStringList{QStringLiteral("Debe ingresar un valor Numérico")});
    // After the refusal the focus is back in the field, ready for a correction.
    QTRY_VERIFY(cantidad->hasFocus());
    cantidad->setText(QStringLiteral("250"));
    QTest::keyClick(cantidad, Qt::Key_Return);
    // A numeric value confirmed with Enter becomes the formula's batch.
    QCOMPARE(s.w->workspace().formula().cantidad, 250.0);
}

void TestWorkspaceScreen::escapeNeverCloses_data()
{
    QTest::addColumn<QString>("widget");
    QTest::newRow("ingredient grid") << "flexProd";
    QTest::newRow("nutrient grid") << "flexProp";
    QTest::newRow("batch quantity") << "txt_cantidad";
}

void TestWorkspaceScreen::escapeNeverCloses()
{
    QFETCH(QString, widget);
    Screen s;
    // Leaves an unsaved change, so any attempt to close would have to ask about saving.
    s.w->workspace().commitEdit(FormulationWorkspace::EditKind::IngredientLimit, QStringLiteral("maximo"), 2,
                                QStringLiteral("35")); // unsaved work
    auto* target = s.w->findChild<QWidget*>(widget);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    // Escape is sent to each widget in turn, so none of them may treat it as closing.
    QTest::keyClick(target, Qt::Key_Escape);
    QApplication::processEvents();
    QVERIFY(s.w->isVisible());
    QVERIFY(s.messages.shown.isEmpty());
    // The window stays, nothing is asked, and the unsaved limit is kept.
    QCOMPARE(*s.w->workspace().formula().ingredient(2)->maximo, 35.0);
}

void TestWorkspaceScreen::closeAsksToSave_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    // The answer is stored as an int and cast back to Messages::Answer in the test.
    QTest::newRow("yes saves and closes") << int(Messages::Answer::Yes) << true << true;
    QTest::newRow("no closes without saving") << int(Messages::Answer::No) << true << false;
    QTest::newRow("cancel keeps the formula open") << int(Messages::Answer::Cancel) << false << false;
}

void TestWorkspaceScreen::closeAsksToSave()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    bool asked = false;
    WorkspaceServices services;
    // The header prompt hands back a writer that stores the requested batch and returns the
    // formula id; asked shows whether saving got that far.
    services.askHeader =
        [&](QWidget*, const WorkspaceServices::SaveRequest& request) -> std::optional<FormulaRepository::HeaderWriter> {
        asked = true;
        return FormulaRepository::HeaderWriter([request](Database& db) {
            db.exec(QStringLiteral("update formulas set cantidad = ? where id_formula = ?"),
                    {request.cantidad, request.formulaId});
            return request.formulaId;
        });
    };
    // s is built first; a second screen with its own temporary database opens and closes below
    // while s stays open.
    Screen s(services);
    // Nothing changed: closing asks nothing.
    {
        // With no change made, closing goes straight through without asking.
        Screen quiet(services);
        quiet.w->close();
        QVERIFY(!quiet.w->isVisible());
        QVERIFY(quiet.messages.shown.isEmpty());
    }
    // Removes an ingredient so there is something to save.
    s.find<QToolButton>("cmdQuitarIngrediente")->click();
    // The queued choice answers the save question.
    s.messages.choices << Messages::Answer(answer);
    s.find<QToolButton>("cmdSalir")->click();
    QCOMPARE(s.messages.texts(), QStringList{QStringLiteral("¿Desea Grabar las Modificaciones?")});
    QCOMPARE(s.messages.shown[0].icon, Messages::Icon::Question);
    // Yes and No close the window; Cancel keeps it open.
    QCOMPARE(!s.w->isVisible(), closed);
    // The header is asked for only when the user chose to save.
    QCOMPARE(asked, saved);
    const auto stored = s.t.db().scalar(QStringLiteral("select count(*) from formula_producto where id_formula = 1"));
    // Saving writes the two remaining lines; No and Cancel leave the three stored lines alone.
    QCOMPARE(stored.toInt(), saved ? 2 : 3);
}

// The totals stand under their columns and their labels are whole, at any width.
void TestWorkspaceScreen::totalsFollowTheirColumns()
{
    Screen s;
    QTableView* grid = s.prod();
    // The same layout check at three window widths, since the grid's columns move as the window
    // grows.
    for (int width : {900, 1100, 1500}) {
        s.w->resize(width, 700);
        QApplication::processEvents();
        // Each total box and the grid column it stands under.
        const struct {
            const char* box;
            C column;
        } totals[] = {{"txtMatSeca", C::Maximo},      {"txtCanS", C::CantidadSeca},     {"txtPorS", C::PorcentajeSeca},
                      {"txtCanH", C::CantidadHumeda}, {"txtPorH", C::PorcentajeHumeda}, {"txtCosTot", C::CostoTotal}};
        for (const auto& t : totals) {
            auto* box = s.find<QLineEdit>(t.box);
            const int columnLeft =
                grid->viewport()->mapTo(s.w.get(), QPoint(grid->columnViewportPosition(int(t.column)), 0)).x();
            const int boxLeft = box->parentWidget()->mapTo(s.w.get(), box->geometry().topLeft()).x();
            // Each box starts 20 twips left of its column's edge, allowing one pixel for rounding.
            QVERIFY2(qAbs(boxLeft - (columnLeft - Twips::toPixels(20, s.w.get()))) <= 1,
                     qPrintable(QStringLiteral("%1 at width %2").arg(QString::fromLatin1(t.box)).arg(width)));
            // Each box is as wide as its column.
            QCOMPARE(box->width(), grid->columnWidth(int(t.column)));
            // The label's name is the box's name with "txt" replaced by "lbl", so txtMatSeca pairs
            // with lblMatSeca.
            auto* label = s.find<QLabel>(qPrintable(QStringLiteral("lbl") + QString::fromLatin1(t.box).mid(3)));
            // A label at least as wide as its size hint shows its text whole.
            QVERIFY2(label->width() >= label->sizeHint().width(), t.box);
        }
    }
    QCOMPARE(s.find<QLabel>("lblCanH")->text(), QStringLiteral("Mat.Húmeda"));
}

void TestWorkspaceScreen::lockedDatabase_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("formulate") << "cmdFormular";
    QTest::newRow("cancel") << "cmdCancelar";
    QTest::newRow("save") << "cmdGrabar";
    QTest::newRow("prices from the catalogue") << "cmdActualizarPrecios";
}

// Another program holds the file: the action reports it, the formula on screen stays, and it goes on
// once the file is free.
void TestWorkspaceScreen::lockedDatabase()
{
    QFETCH(QString, button);
    WorkspaceServices services;
    services.askHeader =
        [](QWidget*, const WorkspaceServices::SaveRequest& request) -> std::optional<FormulaRepository::HeaderWriter> {
        // The writer writes nothing and returns the id, so saving does not stop at the header
        // prompt.
        return FormulaRepository::HeaderWriter([id = request.formulaId](Database&) { return id; });
    };
    Screen s(services);
    // A 50 ms busy timeout makes the locked database fail fast instead of waiting.
    s.t.db().setBusyTimeout(50);
    // Removing an ingredient leaves unsaved work, which a failed action must not lose.
    s.find<QToolButton>("cmdQuitarIngrediente")->click(); // unsaved work: two ingredients left
    // A queued yes for the confirmation the price button asks before it reaches the database.
    s.messages.answers << true;
    {
        // The lock lasts only for this block and is released when it ends.
        DatabaseLock lock(s.t.place());
        s.w->findChild<QPushButton*>(button)->click();
        QVERIFY2(!s.messages.errors.isEmpty(), qPrintable(s.messages.texts().join(u'|')));
        // The reported error carries the lock's own code.
        QCOMPARE(s.messages.errors[0].code, DatabaseLock::kLockedCode);
        QVERIFY(s.w->isVisible());
        // The unsaved removal survives: the failed action neither closed the window nor reloaded
        // the stored three lines.
        QCOMPARE(s.w->ingredientModel()->rowCount(), 2);
    }
    s.messages.clear();
    // Once the lock is gone the same screen formulates with no error.
    s.find<QPushButton>("cmdFormular")->click();
    QVERIFY(s.messages.errors.isEmpty());
    QVERIFY(!s.w->workspace().analysis().empty());
}

// The entries of "Opciones › Fórmula" name the step they would undo or redo, and are off when there is none.
void TestWorkspaceScreen::undoEntriesNameTheStep()
{
    Screen s;
    QAction* undo = s.action("mnuDeshacer");
    QAction* redo = s.action("mnuRehacer");
    QVERIFY(undo && redo);
    // Both actions must be entries of the "Fórmula" menu, not just children of the window.
    const QList<QAction*> inMenu = s.find<QMenu>("mnuFormula")->actions();
    QVERIFY(inMenu.contains(undo) && inMenu.contains(redo));
    QCOMPARE(undo->text(), QStringLiteral("Deshacer"));
    QCOMPARE(redo->text(), QStringLiteral("Rehacer"));
    // Before any step both entries are off and carry only their bare verbs.
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());
    s.find<QPushButton>("cmdFormular")->click();
    QVERIFY(undo->isEnabled() && !redo->isEnabled());
    // After a run the undo entry names the step it would undo.
    QCOMPARE(undo->text(), QStringLiteral("Deshacer Formular Mínimo Costo"));
    undo->trigger();
    // After undoing, the step moves to redo and the undo entry is off again.
    QVERIFY(!undo->isEnabled() && redo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("Rehacer Formular Mínimo Costo"));
    QCOMPARE(undo->text(), QStringLiteral("Deshacer"));
    QVERIFY(s.messages.shown.isEmpty());
}

void TestWorkspaceScreen::undoRedoKeys_data()
{
    QTest::addColumn<QString>("focus"); // where the keys are pressed
    QTest::addColumn<int>("redoKey");
    QTest::addColumn<int>("redoModifiers");
    // "half" gives ingredients 1 and 2 half of the mix each; any other value empties every amount.
    QTest::addColumn<QString>("stored"); // the mix stored with the formula
    QTest::newRow("ingredient grid, Ctrl+Y") << "flexProd" << int(Qt::Key_Y) << int(Qt::ControlModifier) << "half";
    QTest::newRow("ingredient grid, Ctrl+Shift+Z")
        << "flexProd" << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier) << "half";
    QTest::newRow("nutrient grid, Ctrl+Y") << "flexProp" << int(Qt::Key_Y) << int(Qt::ControlModifier) << "half";
    // The batch field shows the stored batch before, the run's total after.
    QTest::newRow("never formulated") << "flexProd" << int(Qt::Key_Y) << int(Qt::ControlModifier) << "none";
    // The field the window opens with: with nothing typed of its own to undo, the keys reach the formula.
    QTest::newRow("batch field, Ctrl+Y") << "txt_cantidad" << int(Qt::Key_Y) << int(Qt::ControlModifier) << "half";
    QTest::newRow("batch field, Ctrl+Shift+Z")
        << "txt_cantidad" << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier) << "half";
}

// Ctrl+Z gives back the amounts, levels, totals and batch text "Formular" replaced; the redo keys bring
// its result back.
void TestWorkspaceScreen::undoRedoKeys()
{
    QFETCH(QString, focus);
    QFETCH(int, redoKey);
    QFETCH(int, redoModifiers);
    QFETCH(QString, stored);
    // Sets the stored mix before the screen loads it.
    Screen s({}, 1, [&](Database& db) {
        if (stored == QStringLiteral("half")) // far from the optimum
            db.exec(QStringLiteral("update formula_producto set cantidad_humeda = 50, porcentaje_humeda = 0.5 "
                                   "where id_formula = 1 and id_producto in (1, 2)"));
        else
            db.exec(QStringLiteral("update formula_producto set cantidad_humeda = 0, cantidad_seca = 0, "
                                   "porcentaje_humeda = 0, porcentaje_seca = 0"));
    });
    // Key chords are only handled in an active window, so the test waits for activation before
    // pressing any.
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    auto* view = s.w->findChild<QWidget*>(focus);
    // Everything visible before the run, to compare with after the undo.
    const QStringList before = s.shown();
    s.find<QPushButton>("cmdFormular")->click();
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.texts().join(u'|')));
    const QStringList formulated = s.shown();
    // The run must change something visible, otherwise the undo check would prove nothing.
    QVERIFY(formulated != before);
    // Ctrl+Z from the chosen widget undoes the run.
    s.chord(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(s.shown(), before);
    QVERIFY(s.w->workspace().analysis().empty());
    // Undoing the only step leaves the formula as loaded, so it is no longer modified.
    QVERIFY(!s.w->workspace().modified());
    // The redo chord from the same widget brings back the run's result.
    s.chord(view, Qt::Key(redoKey), Qt::KeyboardModifiers(redoModifiers));
    QCOMPARE(s.shown(), formulated);
    QVERIFY(!s.w->workspace().analysis().empty());
    QVERIFY(s.w->workspace().modified());
    QVERIFY(s.messages.shown.isEmpty());
}

void TestWorkspaceScreen::closeAfterUndo_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("undos");
    QTest::addColumn<bool>("asked");
    // Each kind of edit gets two rows: one undone with a single Ctrl+Z, which closes without
    // asking, and one kept, which asks.
    for (const char* edit : {"ingredient limit", "price", "amount", "nutrient limit", "batch", "formulate"}) {
        QTest::addRow("%s, undone", edit) << QString::fromLatin1(edit) << 1 << false;
        QTest::addRow("%s, kept", edit) << QString::fromLatin1(edit) << 0 << true;
    }
    // Undoing one of two edits still leaves a change to save; undoing both does not.
    QTest::addRow("two edits, one undone") << "limit and amount" << 1 << true;
    QTest::addRow("two edits, both undone") << "limit and amount" << 2 << false;
}

// Undoing back to the formula as saved leaves nothing to save: the window closes without asking.
void TestWorkspaceScreen::closeAfterUndo()
{
    QFETCH(QString, edit);
    QFETCH(int, undos);
    QFETCH(bool, asked);
    Screen s;
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    QTableView* prod = s.prod();
    const QStringList before = s.shown();
    // Each edit goes through the editor its column opens: txtProd for limits, txtPrecio for
    // prices, Text1 for amounts, txtProp for nutrient limits.
    if (edit == QStringLiteral("ingredient limit") || edit == QStringLiteral("limit and amount"))
        s.typeInto(prod, s.rowOf(2), int(C::Maximo), "txtProd", QStringLiteral("30"));
    if (edit == QStringLiteral("price"))
        s.typeInto(prod, s.rowOf(1), int(C::CostoHumeda), "txtPrecio", QStringLiteral("0.3"));
    if (edit == QStringLiteral("amount") || edit == QStringLiteral("limit and amount"))
        s.typeInto(prod, s.rowOf(1), int(C::CantidadHumeda), "Text1", QStringLiteral("80"));
    if (edit == QStringLiteral("nutrient limit"))
        s.typeInto(s.prop(), 0, int(NutrientColumn::Minimo), "txtProp", QStringLiteral("1"));
    if (edit == QStringLiteral("batch")) {
        auto* cantidad = s.find<QLineEdit>("txt_cantidad");
        cantidad->setFocus();
        QTRY_VERIFY(cantidad->hasFocus());
        cantidad->selectAll();
        QTest::keyClicks(cantidad, QStringLiteral("250"));
        // Tab leaves the field, which commits the typed batch.
        QTest::keyClick(cantidad, Qt::Key_Tab);
    }
    if (edit == QStringLiteral("formulate")) s.find<QPushButton>("cmdFormular")->click();
    // None of the edits is refused.
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.texts().join(u'|')));
    QVERIFY(s.w->workspace().modified());
    QVERIFY(s.shown() != before);
    // Undo is pressed with the ingredient grid focused, whichever widget the edit went through.
    for (int i = 0; i < undos; ++i) s.chord(prod, Qt::Key_Z, Qt::ControlModifier);
    // Undoing everything must restore exactly what was shown at the start.
    if (!asked) QCOMPARE(s.shown(), before);
    // If the question does come, No closes without saving, so the window closes in every row.
    s.messages.choices << Messages::Answer::No;
    s.find<QToolButton>("cmdSalir")->click();
    QCOMPARE(s.messages.texts(),
             asked ? QStringList{QStringLiteral("¿Desea Grabar las Modificaciones?")} : QStringList());
    QVERIFY(!s.w->isVisible());
}

// A batch stored apart from the amounts' total (120 against 100): the field shows the total, and only
// typing into it changes the batch. Passing through it is no step to undo and nothing to save.
void TestWorkspaceScreen::passingThroughBatchIsNoEdit()
{
    // Stores a batch of 120 while the amounts still add up to 100.
    Screen s({}, 1, [](Database& db) { db.exec(QStringLiteral("update formulas set cantidad = 120")); });
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    auto* cantidad = s.find<QLineEdit>("txt_cantidad");
    // The field shows the total of the amounts, not the stored batch.
    QCOMPARE(cantidad->text(), QStringLiteral("100.00"));
    cantidad->setFocus();
    QTRY_VERIFY(cantidad->hasFocus());
    // Tabbing through the field without typing records no step.
    QTest::keyClick(cantidad, Qt::Key_Tab);
    QTRY_VERIFY(!cantidad->hasFocus());
    QVERIFY(!s.action("mnuDeshacer")->isEnabled());
    // An edit, then Ctrl+Z: the edit is what is undone.
    s.typeInto(s.prod(), s.rowOf(1), int(C::CantidadHumeda), "Text1", QStringLiteral("80"));
    // The undo entry names the amount edit and the ingredient it changed.
    QCOMPARE(s.action("mnuDeshacer")->text(), QStringLiteral("Deshacer Cantidad de Maíz"));
    s.chord(s.prod(), Qt::Key_Z, Qt::ControlModifier);
    // Undoing the amount restores Maíz's 75 with three decimals.
    QCOMPARE(s.text(1, C::CantidadHumeda), QStringLiteral("75.000"));
    QCOMPARE(cantidad->text(), QStringLiteral("100.00"));
    // The stored 120 batch is never replaced, since nothing was typed into the field.
    QCOMPARE(s.w->workspace().formula().cantidad, 120.0);
    // With nothing left to save, exiting asks nothing.
    s.find<QToolButton>("cmdSalir")->click();
    QVERIFY(s.messages.shown.isEmpty());
    QVERIFY(!s.w->isVisible());
}

// Ctrl+Z in the batch field takes back what was typed there before it reaches the formula's history.
void TestWorkspaceScreen::typingInBatchFieldIsUndoneFirst()
{
    Screen s;
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    // Formulates first so there is a formula step below the typing.
    s.find<QPushButton>("cmdFormular")->click();
    const QStringList formulated = s.shown();
    auto* cantidad = s.find<QLineEdit>("txt_cantidad");
    cantidad->setFocus();
    QTRY_VERIFY(cantidad->hasFocus());
    cantidad->selectAll();
    QTest::keyClicks(cantidad, QStringLiteral("250"));
    // The first Ctrl+Z goes to the line edit's own undo and takes back the typed 250.
    QTest::keyClick(cantidad, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(cantidad->text(), QStringLiteral("100.00"));
    // The formula is still as the run left it, and its undo entry is unchanged.
    QCOMPARE(s.shown(), formulated);
    QCOMPARE(s.action("mnuDeshacer")->text(), QStringLiteral("Deshacer Formular Mínimo Costo"));
    // With nothing typed left to undo, the second Ctrl+Z reaches the formula and undoes the run.
    QTest::keyClick(cantidad, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(s.w->workspace().analysis().empty());
    QVERIFY(!s.w->workspace().modified());
}

void TestWorkspaceScreen::smallWindowShowsWholeFigures_data()
{
    QTest::addColumn<QSize>("size");
    // A 1×1 request gets clamped to the layout's minimum size, checked below.
    QTest::newRow("as small as it goes") << QSize(1, 1);
    QTest::newRow("narrow") << QSize(300, 1000);
    // Wide but very low, so only the vertical space is short.
    QTest::newRow("low") << QSize(1400, 150);
}

// However small the window is made, every number box shows its whole figure and "Producto" the
// beginning of the name.
void TestWorkspaceScreen::smallWindowShowsWholeFigures()
{
    QFETCH(QSize, size);
    // A long product name, well beyond what the name box shows.
    const QString producto = QStringLiteral("Pollo Parrillero Iniciador con Harina de Carne y Hueso");
    Screen s({}, 1, [&](Database& db) {
        db.exec(QStringLiteral("update formulas set producto = ?, cantidad = 1000, version = 12, "
                               "fecha_modificacion = '2026-04-30'"),
                {producto});
        // Ten times the amounts gives a batch of 1000 and longer figures.
        db.exec(QStringLiteral("update formula_producto set cantidad_humeda = cantidad_humeda * 10, "
                               "cantidad_seca = cantidad_seca * 10"));
        // A costly maize: the cost figures are long.
        db.exec(QStringLiteral("update formula_producto set costo = 123.4567 where id_producto = 1"));
        // The catalogue gets the same price as the formula line.
        db.exec(QStringLiteral("update productos set costo = 123.4567 where id_producto = 1"));
    });
    QCOMPARE(s.find<QLineEdit>("txt_cantidad")->text(), QStringLiteral("1000.00"));
    // The total cost is shown with three decimals.
    QCOMPARE(s.find<QLineEdit>("txtCosTot")->text(), QStringLiteral("$ 92705.025"));
    s.w->resize(size);
    QApplication::processEvents();
    // The window never ends up smaller than its layout's minimum.
    QVERIFY(s.w->width() >= s.w->layout()->minimumSize().width());
    QVERIFY(s.w->height() >= s.w->layout()->minimumSize().height());
    const QRect window = s.w->rect();
    for (const char* name :
         {"txt_cantidad", "txt_CodFormula", "txt_VerFormula", "txt_FecCFormula", "txt_FecMFormula", "txtMatSeca",
          "txtCanS", "txtPorS", "txtCanH", "txtPorH", "txtCosTot", "txtCosS", "txtCosH"}) {
        auto* box = s.find<QLineEdit>(name);
        QVERIFY2(!box->text().isEmpty(), name);
        // The text, the frame on both sides, the line edit's inner margin of 2 pixels a side, the cursor.
        const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
        const QMargins margins = box->textMargins();
        // The width the text needs, built from its advance, the frame on both sides, 2 pixels of
        // inner margin per side, 1 for the cursor and any text margins.
        const int needed = box->fontMetrics().horizontalAdvance(box->text()) + 2 * frame + 2 * 2 + 1 + margins.left() +
                           margins.right();
        QVERIFY2(needed <= box->width(), qPrintable(QStringLiteral("%1: \"%2\" needs %3, has %4")
                                                        .arg(QString::fromLatin1(name), box->text())
                                                        .arg(needed)
                                                        .arg(box->width())));
        // Whole on the screen, not cut by the window or the row that holds it.
        const QRect onWindow(box->mapTo(s.w.get(), QPoint(0, 0)), box->size());
        QVERIFY2(window.contains(onWindow), name);
        // The box also fits inside its parent, so the row holding it does not clip it.
        QVERIFY2(box->parentWidget()->rect().contains(box->geometry()), name);
    }
    // "Producto" starts at the beginning of the name and shows a good part of it.
    auto* name = s.find<QLineEdit>("txt_Formula");
    QCOMPARE(name->text(), producto);
    name->grab(); // lays the text out as it is painted
    const int middle = name->height() / 2;
    // At the left edge the cursor position is 0, so the name is not scrolled away from its start.
    QCOMPARE(name->cursorPositionAt(QPoint(4, middle)), 0);
    // At the right edge at least as many characters as "Pollo Parrillero Iniciador" are visible.
    QVERIFY(name->cursorPositionAt(QPoint(name->width() - 4, middle)) >=
            int(QStringLiteral("Pollo Parrillero Iniciador").size()));
}

void TestWorkspaceScreen::printHandsWhatIsShown_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << "cmdImprimir";
    QTest::newRow("menu") << "mnuImprimir";
    // An empty value stands for pressing Ctrl+P instead of using a widget.
    QTest::newRow("Ctrl+P") << "";
}

// "Imprimir" hands the formula as the screen shows it, typed edits included, without the ingredient the
// mix leaves out; without a print service there is no entry at all.
void TestWorkspaceScreen::printHandsWhatIsShown()
{
    QFETCH(QString, how);
    {
        // Without a print service neither the button nor the menu entry is created.
        Screen none;
        QVERIFY(!none.find<QPushButton>("cmdImprimir"));
        QVERIFY(!none.action("mnuImprimir"));
    }
    WorkspaceServices services;
    std::vector<FormulaReport> printed;
    // Keeps every report handed over, so the number of calls can be checked.
    services.print = [&](QWidget*, const FormulaReport& r) { printed.push_back(r); };
    Screen s(services);
    // A typed, unsaved nutrient minimum that the report has to include.
    s.typeInto(s.prop(), 0, int(NutrientColumn::Minimo), "txtProp", QStringLiteral("16"));
    // The empty row sends Ctrl+P to the grid; names starting with "cmd" are buttons, the rest menu
    // actions.
    if (how.isEmpty())
        s.chord(s.prod(), Qt::Key_P, Qt::ControlModifier);
    else if (how.startsWith(QStringLiteral("cmd")))
        s.w->findChild<QPushButton*>(how)->click();
    else
        s.w->findChild<QAction*>(how)->trigger();
    // Each way of printing hands over exactly one report.
    QCOMPARE(printed.size(), std::size_t(1));
    const FormulaReport& r = printed[0];
    QCOMPARE(r.producto, QStringLiteral("Iniciador"));
    QCOMPARE(r.codigo, QStringLiteral("10"));
    QCOMPARE(r.version, QStringLiteral("0"));
    // Two of the three ingredient lines go into the report.
    QCOMPARE(r.ingredients.size(), std::size_t(2));
    QCOMPARE(r.ingredients[0].nombre, QStringLiteral("Maíz"));
    // The report carries the typed minimum, not the stored one.
    QCOMPARE(r.nutrients[0].minimo, std::optional<double>(16.0));
    // The report's totals, formatted with its separator, read like the boxes on screen.
    QCOMPARE(r.cantidadHumeda.text(r.sep), s.find<QLineEdit>("txtCanH")->text());
    QCOMPARE(r.costoTotal.text(r.sep), s.find<QLineEdit>("txtCosTot")->text());
    // The report is handed over with incluirCostos false.
    QVERIFY(!r.incluirCostos);
}

// Generates main, which creates the application object and runs every private slot of the test
// class.
QTEST_MAIN(TestWorkspaceScreen)
#include "test_workspace_screen.moc"
