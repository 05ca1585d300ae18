/*
 * Qt Test checks for IngredientValuesScreen, the grid that lists, filters, edits, adds and deletes
 * the nutrient values of one ingredient. Each test builds its own TempDatabase, seeds it, sets any
 * decimal separator, and only then opens the screen through Screen, because the grid is read when
 * the screen opens. Tests then press keys, click buttons or answer the prompts queued in
 * ScriptedMessages. Each checks the grid, the inline editor txt_aux, the prompt texts recorded,
 * and the rows left in producto_propiedad.
 */
#include "catalog/ingredient_values_screen.h"
#include "catalog_fixture.h"
#include "modal.h"
#include "screen_test_kit.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

// Every slot ending in _data supplies the rows that Qt Test runs through the slot of the same name
// without the suffix.
class TestValuesScreen : public QObject {
    Q_OBJECT
private slots:
    void listsByValueThenName();
    void filterByName();
    void editor_data();
    void editor();
    void refusedTextKeepsEditorOpen();
    void roundedValueKeptUnlessChanged_data();
    void roundedValueKeptUnlessChanged();
    void newNutrientIsEditedAtOnce();
    void newNutrientAlreadyThere();
    void deleteAsks_data();
    void deleteAsks();
};

namespace {
// Ingredient 1 gets four nutrients with values 8.5, 3.3, 0 and 0. The two zeros let the tests see
// that ties fall back to name order (Calcio before Fósforo). Only energía is given a unit, Mcal;
// the listing test expects the others to show "%".
void seed(Database& db)
{
    fixture::ingredient(db, 1, 1, QStringLiteral("1"), QStringLiteral("Maíz"));
    fixture::nutrient(db, 1, QStringLiteral("Proteína"));
    fixture::nutrient(db, 2, QStringLiteral("energía"), QStringLiteral("Mcal"));
    fixture::nutrient(db, 3, QStringLiteral("Calcio"));
    fixture::nutrient(db, 4, QStringLiteral("Fósforo"));
    fixture::value(db, 1, 1, 8.5);
    fixture::value(db, 1, 2, 3.3);
    fixture::value(db, 1, 3, 0);
    fixture::value(db, 1, 4, 0);
}

// Reads the stored value of one nutrient of ingredient 1, passing the nutrient id as a bound
// parameter.
double stored(Database& db, int nutrient)
{
    return db.scalar("select valor from producto_propiedad where id_producto=1 and id_propiedad=?", {nutrient})
        .toDouble();
}

// Opens the screen for ingredient 1 and waits for it to become the active window, so that key
// clicks reach it. ok records whether that happened, and the key-driven tests verify it first.
// grid and editor are looked up by object name only after show().
struct Screen {
    Screen(TempDatabase& t, ScriptedMessages& m) : screen(t.ctx, m, 1, QStringLiteral("Maíz"))
    {
        screen.show();
        screen.activateWindow();
        ok = QTest::qWaitForWindowActive(&screen);
        grid = child<QTableWidget>(&screen, "flexgrid1");
        editor = child<QLineEdit>(&screen, "txt_aux");
    }
    // Finds a row by its name in column 2, the first visible column, and returns -1 when no row
    // matches.
    int row(const QString& name) const
    {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 2)->text() == name) return r;
        return -1;
    }
    IngredientValuesScreen screen;
    QTableWidget* grid;
    QLineEdit* editor;
    bool ok = false;
};
} // namespace

// Rows sort by value from largest to smallest, and equal values sort by name. Values show five
// decimals with the ',' set before the screen opened, so 8.5 reads "8,50000".
void TestValuesScreen::listsByValueThenName()
{
    TempDatabase t;
    seed(t.db());
    t.ctx.gSepDecimal = u',';
    ScriptedMessages messages;
    Screen s(t, messages);
    QCOMPARE(s.screen.objectName(), QStringLiteral("frmproducto_propiedades"));
    QCOMPARE(s.screen.windowTitle(), QStringLiteral("Maíz"));
    QCOMPARE(column(s.grid, 2), (QStringList{"Proteína", "energía", "Calcio", "Fósforo"}));
    QCOMPARE(column(s.grid, 3), (QStringList{"8,50000", "3,30000", "0,00000", "0,00000"}));
    QCOMPARE(s.grid->horizontalHeaderItem(2)->text(), QStringLiteral("Nutriente"));
    QCOMPARE(s.grid->horizontalHeaderItem(3)->text(), QStringLiteral("Valor"));
    // Each value beside its unit, and the basis they are on said above them.
    QCOMPARE(s.grid->horizontalHeaderItem(4)->text(), QStringLiteral("Unidad"));
    QCOMPARE(column(s.grid, 4), (QStringList{"%", "Mcal", "%", "%"}));
    QCOMPARE(child<QLabel>(&s.screen, "lblBase")->text(), QStringLiteral("Valores sobre materia seca"));
    // The two leading columns are hidden, which is why names sit in column 2 and values in column
    // 3.
    QVERIFY(s.grid->isColumnHidden(0) && s.grid->isColumnHidden(1));
    QVERIFY(!s.editor->isVisible());
}

void TestValuesScreen::filterByName()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    Screen s(t, messages);
    // "FOSF" still finds "Fósforo", so the filter ignores case and the accent. It is applied on
    // Return.
    QTest::keyClicks(child<QLineEdit>(&s.screen, "Text1"), "FOSF");
    QTest::keyClick(child<QLineEdit>(&s.screen, "Text1"), Qt::Key_Return);
    QCOMPARE(column(s.grid, 2), QStringList{"Fósforo"});
}

// Each row edits energía, stored as 3.3. The columns say how the edit starts, what replaces the
// text, how the edit ends, the answers queued for prompts, the value expected in the database and
// the prompts expected. The question shows "2,50" because the separator is ','.
void TestValuesScreen::editor_data()
{
    QTest::addColumn<QString>("start");  // how the edit starts: enter, double, button, digit
    QTest::addColumn<QString>("typed");  // replaces the text; "=" keeps it
    QTest::addColumn<QString>("finish"); // enter, esc, leave
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QStringList>("messages");
    const QStringList none;
    const QString ask = QStringLiteral("Desea Grabar el Valor 2,50 para el Nutriente energía ?");
    QTest::newRow("Enter saves, '.' typed as ','") << "enter"
                                                   << "2.5"
                                                   << "enter" << QList<bool>{} << 2.5 << none;
    QTest::newRow("Esc writes nothing") << "enter"
                                        << "2.5"
                                        << "esc" << QList<bool>{} << 3.3 << none;
    // Leaving the editor after a change asks one question. A Yes answer stores 2.5, and a No
    // answer leaves 3.3.
    QTest::newRow("leaving after a change asks, Yes") << "double"
                                                      << "2.5"
                                                      << "leave" << QList<bool>{true} << 2.5 << QStringList{ask};
    QTest::newRow("leaving after a change asks, No") << "button"
                                                     << "2.5"
                                                     << "leave" << QList<bool>{false} << 3.3 << QStringList{ask};
    QTest::newRow("blank stores 0") << "enter"
                                    << ""
                                    << "enter" << QList<bool>{} << 0.0 << none;
    // When the text is left as it was, Enter writes nothing and no prompt is shown, so the stored
    // value stays 3.3.
    QTest::newRow("Enter without a change asks and writes nothing") << "enter"
                                                                    << "="
                                                                    << "enter" << QList<bool>{} << 3.3 << none;
    QTest::newRow("leaving without a change asks nothing") << "enter"
                                                           << "="
                                                           << "leave" << QList<bool>{} << 3.3 << none;
    // Here typed is empty: the 7 that opens the editor becomes its whole text, so Enter stores
    // 7.0.
    QTest::newRow("typing a digit on the grid starts the edit") << "digit"
                                                                << ""
                                                                << "enter" << QList<bool>{} << 7.0 << none;
}

void TestValuesScreen::editor()
{
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, finish);
    QFETCH(QList<bool>, answers);
    QFETCH(double, expected);
    QFETCH(QStringList, messages);
    TempDatabase t;
    seed(t.db());
    t.ctx.gSepDecimal = u',';
    ScriptedMessages shown;
    shown.answers = answers;
    Screen s(t, shown);
    QVERIFY(s.ok);
    const int row = s.row("energía");
    s.grid->setCurrentCell(row, 2);
    s.grid->setFocus();
    // The final branch covers the "digit" start, which types 7 straight onto the grid.
    if (start == "enter")
        QTest::keyClick(s.grid, Qt::Key_Return);
    else if (start == "double")
        emit s.grid->cellDoubleClicked(row, 2);
    else if (start == "button")
        child<QPushButton>(&s.screen, "cmdEditar")->click();
    else
        QTest::keyClick(s.grid, Qt::Key_7);
    QVERIFY(s.editor->isVisible());
    // The editor must hold focus, or the key clicks below would go to the grid.
    QCOMPARE(QApplication::focusWidget(), s.editor);
    if (start == "digit") {
        QCOMPARE(s.editor->text(), QStringLiteral("7"));
    } else {
        // Any start other than a digit fills the editor with the shown value, fully selected, so
        // typing replaces it.
        QCOMPARE(s.editor->text(), QStringLiteral("3,30000"));
        QCOMPARE(s.editor->selectedText(), QStringLiteral("3,30000"));
        // The editor lies over the value cell.
        QCOMPARE(s.editor->geometry(), s.grid->visualItemRect(s.grid->item(row, 3)));
    }
    if (typed != "=") {
        // A digit start already holds "7", so clearing is skipped; typed is "" there and nothing
        // is added.
        if (start != "digit") s.editor->clear();
        QTest::keyClicks(s.editor, typed);
    }
    if (finish == "enter")
        QTest::keyClick(s.editor, Qt::Key_Return);
    else if (finish == "esc")
        QTest::keyClick(s.editor, Qt::Key_Escape);
    else
        child<QLineEdit>(&s.screen, "Text1")->setFocus(Qt::MouseFocusReason);
    QVERIFY(!s.editor->isVisible());
    QVERIFY(s.screen.isVisible()); // Esc in the editor does not close the screen
    QCOMPARE(shown.texts(), messages);
    QCOMPARE(stored(t.db(), 2), expected);
    // The row acted on stays selected after the list is read again.
    QCOMPARE(s.grid->item(s.grid->currentRow(), 2)->text(), QStringLiteral("energía"));
    QVERIFY(shown.errors.isEmpty());
}

// Uses the default separator, so "1.25" is typed with a period.
void TestValuesScreen::refusedTextKeepsEditorOpen()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    Screen s(t, messages);
    s.grid->setCurrentCell(s.row("Calcio"), 2);
    QTest::keyClick(s.grid, Qt::Key_Return);
    s.editor->setText("abc");
    QTest::keyClick(s.editor, Qt::Key_Return);
    // Text that does not parse is refused with one error message. No value is written, and the
    // editor stays open.
    QCOMPARE(messages.texts(), QStringList{"El valor debe ser numérico"});
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    QVERIFY(s.editor->isVisible());
    // QTRY_COMPARE keeps polling because focus may only come back to the editor after the message
    // has been handled.
    QTRY_COMPARE(QApplication::focusWidget(), s.editor);
    s.editor->setText("1.25");
    QTest::keyClick(s.editor, Qt::Key_Return);
    QVERIFY(!s.editor->isVisible());
    // After the save the list is sorted again. Calcio at 1.25 moves above Fósforo at 0 but stays
    // below energía at 3.3, so energía keeps row 1 and the current row follows Calcio.
    QCOMPARE(stored(t.db(), 3), 1.25);
    // Now the largest value after Proteína.
    QCOMPARE(s.grid->item(1, 2)->text(), QStringLiteral("energía"));
    QCOMPARE(s.grid->item(s.grid->currentRow(), 2)->text(), QStringLiteral("Calcio"));
}

// Calcio is stored as 0.000001, which five fixed decimals would show as zero. Each row gives the
// editor's final text and the value expected in the database.
void TestValuesScreen::roundedValueKeptUnlessChanged_data()
{
    QTest::addColumn<QString>("typed"); // "=": the shown text is left as it is
    QTest::addColumn<double>("expected");
    QTest::newRow("left as shown") << "=" << 0.000001;
    // The text the cell shows stands for the stored value, however it came back into the box.
    QTest::newRow("typed again as shown") << "0,000001" << 0.000001;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("a new value") << "0,5" << 0.5;
}

void TestValuesScreen::roundedValueKeptUnlessChanged()
{
    QFETCH(QString, typed);
    QFETCH(double, expected);
    TempDatabase t;
    seed(t.db());
    // The update runs before Screen is built, so the grid reads the tiny value.
    t.db().exec("update producto_propiedad set valor = 0.000001 where id_propiedad = 3");
    t.ctx.gSepDecimal = u',';
    ScriptedMessages messages;
    Screen s(t, messages);
    QVERIFY(s.ok);
    const int row = s.row("Calcio");
    // Shown with its significant digits, not as a lost "0,00000".
    QCOMPARE(s.grid->item(row, 3)->text(), QStringLiteral("0,000001"));
    s.grid->setCurrentCell(row, 2);
    s.grid->setFocus();
    // Keypad Enter opens and closes the editor just as Return does.
    QTest::keyClick(s.grid, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(s.editor->isVisible());
    if (typed != "=") {
        s.editor->clear();
        QTest::keyClicks(s.editor, typed);
    }
    QTest::keyClick(s.editor, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!s.editor->isVisible());
    QCOMPARE(stored(t.db(), 3), expected);
    // No row shows a prompt, whether the value changed or not.
    QVERIFY(messages.shown.isEmpty());
}

// Nutrient 5 exists but is not assigned to the ingredient. Picking it must insert it with value 0
// and open the editor on its row at once.
void TestValuesScreen::newNutrientIsEditedAtOnce()
{
    TempDatabase t;
    seed(t.db());
    fixture::nutrient(t.db(), 5, QStringLiteral("Lisina"));
    ScriptedMessages messages;
    Screen s(t, messages);
    // The handler is registered before the click because the picker opens as a modal window inside
    // that click. It filters the picker to the single Lisina row and chooses it with Return.
    whenModal([](QWidget* w) {
        auto* grid = child<QTableWidget>(w, "flexgrid1");
        QTest::keyClicks(child<QLineEdit>(w, "Text1"), "lisina");
        QTest::keyClick(child<QLineEdit>(w, "Text1"), Qt::Key_Return);
        QCOMPARE(grid->rowCount(), 1);
        QTest::keyClick(grid, Qt::Key_Return);
    });
    child<QPushButton>(&s.screen, "cmdNuevo")->click();
    QCOMPARE(t.db().scalar("select count(*) from producto_propiedad where id_producto=1 and id_propiedad=5").toInt(),
             1);
    QCOMPARE(stored(t.db(), 5), 0.0);
    QVERIFY(s.editor->isVisible());
    QCOMPARE(s.grid->item(s.grid->currentRow(), 2)->text(), QStringLiteral("Lisina"));
    s.editor->setText("0.9");
    QTest::keyClick(s.editor, Qt::Key_Return);
    QCOMPARE(stored(t.db(), 5), 0.9);
    QVERIFY(messages.shown.isEmpty());
}

// Every nutrient that exists (ids 1 to 4) is already assigned by seed, so picker row 0 is always a
// duplicate. Choosing it shows one message, adds no row and opens no editor.
void TestValuesScreen::newNutrientAlreadyThere()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    Screen s(t, messages);
    whenModal([](QWidget* w) {
        child<QTableWidget>(w, "flexgrid1")->setCurrentCell(0, 1);
        child<QPushButton>(w, "command4")->click();
    });
    child<QPushButton>(&s.screen, "cmdNuevo")->click();
    QCOMPARE(messages.texts(), QStringList{"El Nutriente Ya se encuentra Asginada al Producto"});
    QCOMPARE(fixture::count(t.db(), "producto_propiedad"), 4);
    QVERIFY(!s.editor->isVisible());
}

// One row answers Yes and the other No to the single confirmation.
void TestValuesScreen::deleteAsks_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

// Deleting Fósforo asks once and names it. Yes drops it from both the grid and the table (4 to 3
// rows), while No leaves both at 4.
void TestValuesScreen::deleteAsks()
{
    QFETCH(bool, answer);
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    messages.answers = {answer};
    Screen s(t, messages);
    s.grid->setCurrentCell(s.row("Fósforo"), 2);
    child<QPushButton>(&s.screen, "cmdDelete")->click();
    QCOMPARE(messages.texts(), QStringList{"¿Confirma la eliminación del Nutriente Fósforo para el Producto?"});
    QCOMPARE(s.grid->rowCount(), answer ? 3 : 4);
    QCOMPARE(fixture::count(t.db(), "producto_propiedad"), answer ? 3 : 4);
}

// QTEST_MAIN creates a full QApplication, which the widgets under test need.
QTEST_MAIN(TestValuesScreen)
#include "test_values_screen.moc"
