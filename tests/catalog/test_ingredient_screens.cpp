/*
 * Drives the ingredient list and edit screens through their widgets, against a temporary database
 * seeded with one nutrient and four ingredients, and checks what they show, store and report. Each
 * test builds a fresh TempDatabase, seeds it, and hands the screen a ScriptedMessages that
 * collects each message shown and supplies preset yes/no answers in order. A dialog that a screen
 * opens modally is handled by a callback registered with whenModal before the click that opens it;
 * the callback finds widgets by object name, then clicks or closes them. Data-driven tests pair a
 * _data method that declares columns and rows with a test that fetches them.
 */
#include "catalog/ingredient_edit_screen.h"
#include "catalog/ingredient_list_screen.h"
#include "catalog_fixture.h"
#include "common/grid_helper.h"
#include "modal.h"
#include "screen_test_kit.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

// Qt Test runs each private slot as a test case, and a slot ending in _data feeds its rows to the
// slot of the same name without the suffix.
class TestIngredientScreens : public QObject {
    Q_OBJECT
private slots:
    void listShowsColumnsAndFormats();
    void emptyResultSaysSo();
    void pickInBuscarMode_data();
    void pickInBuscarMode();
    void filterRefusedKeepsFocus();
    void filterNumbersReadAtTheBoxes_data();
    void filterNumbersReadAtTheBoxes();
    void nutrientFilterChosenWithPicker();
    void deleteAsksTwiceAndRefreshes();
    void reportHasTheListedRows();
    void createThenEditLocksCode();
    void refusalFocusesField_data();
    void refusalFocusesField();
    void closeWithChanges_data();
    void closeWithChanges();
    void cancelRestoresLoadedValues();
    void costLeftIsCheckedAndFormatted();
    void missingIngredient();
    void limpiarClearsEveryFilter();
    void nutrientValuesOpenWithDescription_data();
    void nutrientValuesOpenWithDescription();
    void numbersKeepWhatWasTyped_data();
    void numbersKeepWhatWasTyped();
};

namespace {
// The list tests expect only ingredients 1 to 3, so ingredient 4, which differs in its second
// argument, never appears in the listing. Nutrient values are 8.5 for Maíz molido, 44 for Harina
// de Soja and 15 for afrechillo. Those figures decide the nutrient filter and report tests below.
void seed(Database& db)
{
    fixture::nutrient(db, 1, QStringLiteral("Proteína"));
    fixture::ingredient(db, 1, 1, QStringLiteral("3"), QStringLiteral("Maíz molido"), QStringLiteral("%"), 0.25, 88);
    fixture::ingredient(db, 2, 1, QStringLiteral("12"), QStringLiteral("Harina de Soja"), QStringLiteral("Kg"), 0.61234,
                        89.5);
    fixture::ingredient(db, 3, 1, QStringLiteral("7"), QStringLiteral("afrechillo"), QStringLiteral("%"), 0.18, 87);
    fixture::ingredient(db, 4, 2, QStringLiteral("1"), QStringLiteral("Otro tipo"), QStringLiteral("%"), 1, 1);
    fixture::value(db, 1, 1, 8.5);
    fixture::value(db, 2, 1, 44);
    fixture::value(db, 3, 1, 15);
}
} // namespace

void TestIngredientScreens::listShowsColumnsAndFormats()
{
    TempDatabase t;
    seed(t.db());
    // A cost this small would read 0,0000 at four decimals. It proves that the cost column
    // switches to significant digits.
    t.db().exec(QStringLiteral("update productos set costo = 0.00004 where id_producto = 1")); // a price per mg
    // From here on, every number the screen formats must use the comma.
    t.ctx.gSepDecimal = u',';
    ScriptedMessages messages;
    IngredientListScreen list(t.ctx, messages, ListMode::ABM);
    QCOMPARE(list.objectName(), QStringLiteral("frmproductos"));
    QCOMPARE(list.windowTitle(), QStringLiteral("Ingredientes"));
    auto* grid = child<QTableWidget>(&list, "flexgrid1");
    QCOMPARE(grid->columnCount(), 6);
    QStringList headers;
    // Columns 0 and 5 have empty headers and are checked as hidden below.
    for (int c = 0; c < 6; ++c) headers << grid->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"", "Código", "Descripción", "Unidad", "Costo", ""}));
    QVERIFY(grid->isColumnHidden(0));
    QVERIFY(grid->isColumnHidden(5));
    QCOMPARE(grid->horizontalHeaderItem(1)->background().color(), GridHelper::vbColor(8421504));
    QCOMPARE(grid->horizontalHeaderItem(1)->foreground().color(), QColor(Qt::white));
    // The order afrechillo, Harina, Maíz shows a case-insensitive sort by description, since plain
    // byte order would put the lowercase name last.
    QCOMPARE(column(grid, 2), (QStringList{"afrechillo", "Harina de Soja", "Maíz molido"}));
    // Codes follow the row order, not numeric order.
    QCOMPARE(column(grid, 1), (QStringList{"7", "12", "3"}));
    // A price that would round to zero is shown with its significant digits.
    QCOMPARE(column(grid, 4), (QStringList{"0,1800", "0,6123", "0,00004"}));
    // Only the first row's cost cell is checked for right alignment.
    QVERIFY(grid->item(0, 4)->textAlignment() & Qt::AlignRight);
    // The select button stays hidden in ABM mode, but the pick test expects it visible.
    QVERIFY(!child<QPushButton>(&list, "command4")->isVisibleTo(&list));
    QVERIFY(!child<QLabel>(&list, "lblNoHubo")->isVisibleTo(&list));
    QVERIFY(messages.shown.isEmpty());
}

void TestIngredientScreens::emptyResultSaysSo()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    IngredientListScreen list(t.ctx, messages, ListMode::ABM);
    // Return in the description box runs the search without pressing the search button.
    QTest::keyClicks(child<QLineEdit>(&list, "Text3"), "cebada");
    QTest::keyClick(child<QLineEdit>(&list, "Text3"), Qt::Key_Return);
    QCOMPARE(child<QTableWidget>(&list, "flexgrid1")->rowCount(), 0);
    QVERIFY(child<QLabel>(&list, "lblNoHubo")->isVisibleTo(&list));
    QCOMPARE(child<QLabel>(&list, "lblNoHubo")->text(), QStringLiteral("No hubo coincidencias"));
    // With no rows there is nothing to edit, so the edit button is disabled.
    QVERIFY(!child<QPushButton>(&list, "cmdEditar")->isEnabled());
}

// "how" holds either a button's object name or a keyword for a key press or a double click on the
// grid.
void TestIngredientScreens::pickInBuscarMode_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("picked");
    QTest::newRow("Seleccionar") << "command4" << true;
    QTest::newRow("Enter on the grid") << "enter" << true;
    QTest::newRow("double click") << "double" << true;
    QTest::newRow("closed without a pick") << "cmdClose" << false;
}

void TestIngredientScreens::pickInBuscarMode()
{
    QFETCH(QString, how);
    QFETCH(bool, picked);
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    // This is registered before pick() because pick() blocks in the dialog's modal loop until the
    // callback closes it.
    whenModal([how](QWidget* w) {
        auto* grid = child<QTableWidget>(w, "flexgrid1");
        QVERIFY(child<QPushButton>(w, "command4")->isVisible());
        grid->setCurrentCell(rowOf(grid, 2, "Harina de Soja"), 2);
        // The final else branch uses "how" as an object name, which covers both command4 and
        // cmdClose.
        if (how == "enter")
            QTest::keyClick(grid, Qt::Key_Return);
        else if (how == "double")
            emit grid->cellDoubleClicked(grid->currentRow(), 2);
        else
            child<QPushButton>(w, how.toLatin1().constData())->click();
    });
    // Closing without a pick yields an empty optional, so has_value() matches the "picked" column.
    const auto pick = IngredientListScreen::pick(t.ctx, messages, nullptr);
    QCOMPARE(pick.has_value(), picked);
    if (picked) {
        QCOMPARE(pick->id, 2);
        QCOMPARE(pick->nombre, QStringLiteral("Harina de Soja"));
        // The pick carries the full stored cost 0.61234, not the four-decimal text shown in the
        // grid.
        QCOMPARE(pick->costo, std::optional(0.61234));
    }
    QVERIFY(messages.shown.isEmpty());
}

void TestIngredientScreens::filterRefusedKeepsFocus()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    IngredientListScreen list(t.ctx, messages, ListMode::ABM);
    // The screen must be shown and active for the focus checks to mean anything.
    showActive(list);
    QTest::keyClicks(child<QLineEdit>(&list, "Text3"), "soja");
    // Text8 is the upper bound of the nutrient value range, and "mucho" is not a number.
    QTest::keyClicks(child<QLineEdit>(&list, "Text8"), "mucho");
    child<QPushButton>(&list, "Command1")->click();
    QCOMPARE(messages.texts(), QStringList{"El rango de Nutrientes debe ser numérico"});
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    // The refusal puts focus back on the offending box so the user can correct it.
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&list, "Text8"));
    QCOMPARE(child<QTableWidget>(&list, "flexgrid1")->rowCount(), 3); // no search ran
}

void TestIngredientScreens::filterNumbersReadAtTheBoxes_data()
{
    // The typed list is indexed in the same order as the boxes array in the test.
    QTest::addColumn<QStringList>("typed"); // cost from, cost to, value from, value to
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("listed");
    const QString cost = QStringLiteral("El Precio de Costo debe ser numérico");
    const QString range = QStringLiteral("El rango de Nutrientes debe ser numérico");
    // Whitespace-only boxes count as empty, so no bound applies and all three ingredients are
    // listed.
    QTest::newRow("blanks are no filter") << QStringList{"  ", "", "", " "} << QString() << QString()
                                          << QStringList{"afrechillo", "Harina de Soja", "Maíz molido"};
    // Both the cost-from box and the value-from box are bad here, yet only the cost message
    // appears. The checks run cost first and stop at the first refusal.
    QTest::newRow("cost from refused before the value")
        << QStringList{"a", "", "b", ""} << cost << "Text4" << QStringList{};
    QTest::newRow("cost to") << QStringList{"", "1.2.3", "", ""} << cost << "Text5" << QStringList{};
    QTest::newRow("value from, checked without a nutrient too")
        << QStringList{"", "", "x", ""} << range << "Text7" << QStringList{};
    QTest::newRow("value to") << QStringList{"", "1", "", "--"} << range << "Text8" << QStringList{};
    // Both separators are accepted, giving the range 0.2 to 0.7. That keeps Maíz at 0.25 and
    // Harina at 0.61234, and drops afrechillo at 0.18.
    QTest::newRow("cost range with a comma and a point")
        << QStringList{"0,2", "0.7", "", ""} << QString() << QString() << QStringList{"Harina de Soja", "Maíz molido"};
    // The numbers are valid but no nutrient is chosen, so the value range is skipped and all three
    // rows remain.
    QTest::newRow("value bounds without a nutrient are ignored")
        << QStringList{"", "", "100", "200"} << QString() << QString()
        << QStringList{"afrechillo", "Harina de Soja", "Maíz molido"};
}

void TestIngredientScreens::filterNumbersReadAtTheBoxes()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QStringList, listed);
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    IngredientListScreen list(t.ctx, messages, ListMode::ABM);
    showActive(list);
    const char* boxes[] = {"Text4", "Text5", "Text7", "Text8"};
    for (int i = 0; i < 4; ++i) child<QLineEdit>(&list, boxes[i])->setText(typed[i]);
    // Focus starts on Text1, so the focus check proves the screen moved it to the refused box.
    child<QLineEdit>(&list, "Text1")->setFocus();
    child<QPushButton>(&list, "Command1")->click();
    if (message.isEmpty()) {
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(column(child<QTableWidget>(&list, "flexgrid1"), 2), listed);
        return;
    }
    QCOMPARE(messages.texts(), QStringList{message});
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // filter() returns a variant, and a refused box leaves it holding the Refused alternative.
    QVERIFY(std::holds_alternative<IngredientListScreen::Refused>(list.filter()));
}

void TestIngredientScreens::nutrientFilterChosenWithPicker()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    IngredientListScreen list(t.ctx, messages, ListMode::ABM);
    showActive(list);
    whenModal([](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("frmpropiedades"));
        // Row 0 is the only seeded nutrient, Proteína.
        child<QTableWidget>(w, "flexgrid1")->setCurrentCell(0, 1);
        child<QPushButton>(w, "command4")->click();
    });
    child<QPushButton>(&list, "command9")->click();
    QCOMPARE(child<QLineEdit>(&list, "Text6")->text(), QStringLiteral("Proteína"));
    // A lower bound of 10 keeps afrechillo (15) and Harina de Soja (44) and drops Maíz molido
    // (8.5).
    QTest::keyClicks(child<QLineEdit>(&list, "Text7"), "10");
    child<QPushButton>(&list, "Command1")->click();
    QCOMPARE(column(child<QTableWidget>(&list, "flexgrid1"), 2), (QStringList{"afrechillo", "Harina de Soja"}));
    // Closing the picker without a pick clears the nutrient filter, and the value boxes no longer apply.
    whenModal([](QWidget* w) { child<QPushButton>(w, "cmdClose")->click(); });
    child<QPushButton>(&list, "command9")->click();
    QVERIFY(child<QLineEdit>(&list, "Text6")->text().isEmpty());
    child<QPushButton>(&list, "Command1")->click();
    // Text7 still holds 10, but with no nutrient chosen the range is ignored and all three rows
    // return.
    QCOMPARE(child<QTableWidget>(&list, "flexgrid1")->rowCount(), 3);
}

void TestIngredientScreens::deleteAsksTwiceAndRefreshes()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    // The two answers are consumed in order by the two confirmations the delete asks.
    messages.answers = {true, true};
    IngredientListScreen list(t.ctx, messages, ListMode::ABM);
    auto* grid = child<QTableWidget>(&list, "flexgrid1");
    grid->setCurrentCell(rowOf(grid, 2, "Maíz molido"), 2);
    child<QPushButton>(&list, "cmdDelete")->click();
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown[0].text, QStringLiteral("Desea eliminar el Ingrediente Maíz molido ?"));
    QCOMPARE(column(grid, 2), (QStringList{"afrechillo", "Harina de Soja"}));
    // The count drops from 3 to 2, so the deleted ingredient's nutrient value row goes with it.
    QCOMPARE(fixture::count(t.db(), "producto_propiedad"), 2);
}

void TestIngredientScreens::reportHasTheListedRows()
{
    TempDatabase t;
    seed(t.db());
    // Harina de Soja gets a tiny cost, so the report must print it with significant digits as
    // well.
    t.db().exec(QStringLiteral("update productos set costo = 0.00004 where id_producto = 2"));
    t.ctx.gSepDecimal = u',';
    ScriptedMessages messages;
    IngredientListScreen list(t.ctx, messages, ListMode::ABM);
    whenModal([](QWidget* w) {
        child<QTableWidget>(w, "flexgrid1")->setCurrentCell(0, 1);
        child<QPushButton>(w, "command4")->click();
    });
    child<QPushButton>(&list, "command9")->click();
    QTest::keyClicks(child<QLineEdit>(&list, "Text7"), "10");
    // The searched result is afrechillo and Harina de Soja, the two with Proteína of at least 10.
    child<QPushButton>(&list, "Command1")->click();
    // A filter typed but not searched is not what the list shows, so it is not printed.
    QTest::keyClicks(child<QLineEdit>(&list, "Text3"), "soja");
    const ListReport report = list.report();
    QCOMPARE(report.name(), QStringLiteral("repIngredientes"));
    QCOMPARE(report.rows().size(), 2u);
    // Report columns are code, description, dry matter at two decimals and cost. Costs print at
    // two decimals unless that would hide a tiny value.
    QCOMPARE(report.rows()[0], (QStringList{"7", "afrechillo", "87,00", "0,18"}));
    QCOMPARE(report.rows()[1], (QStringList{"12", "Harina de Soja", "89,50", "0,00004"}));
    // Printing opens the report in a dialog named after the report. Closing it ends the click
    // below.
    whenModal([](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("repIngredientes"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Ingredientes"));
        w->close();
    });
    child<QPushButton>(&list, "cmdImprimir")->click();
}

void TestIngredientScreens::createThenEditLocksCode()
{
    TempDatabase t;
    seed(t.db());
    t.ctx.gSepDecimal = u',';
    ScriptedMessages messages;
    // std::nullopt opens the screen for a new ingredient.
    IngredientEditScreen edit(t.ctx, messages, std::nullopt);
    showActive(edit);
    QCOMPARE(edit.objectName(), QStringLiteral("frmproducto"));
    // The existing codes are 3, 12 and 7, and the hint shows 12. That is the numeric maximum,
    // whereas as strings "7" would sort highest.
    QCOMPARE(child<QLineEdit>(&edit, "txtUltimo")->text(), QStringLiteral("12"));
    // Nutrient values need a saved ingredient, so the button stays disabled until the first save.
    QVERIFY(!child<QPushButton>(&edit, "CmdPropiedades")->isEnabled());
    QTest::keyClicks(child<QLineEdit>(&edit, "Text1"), "13");
    QTest::keyClicks(child<QLineEdit>(&edit, "Text2"), "Sorgo");
    child<QComboBox>(&edit, "Combo1")->setFocus();
    child<QComboBox>(&edit, "Combo1")->setCurrentText("Kg");
    // Return in the unit combo moves focus to the cost box, as the next check shows.
    QTest::keyClick(child<QComboBox>(&edit, "Combo1"), Qt::Key_Return); // moves on
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Text3"));
    QTest::keyClicks(child<QLineEdit>(&edit, "Text3"), "0.2");
    QTest::keyClicks(child<QLineEdit>(&edit, "Text4"), "87.5");
    // The point typed here is turned into the configured comma while typing.
    QCOMPARE(child<QLineEdit>(&edit, "Text4")->text(), QStringLiteral("87,5"));
    child<QPushButton>(&edit, "cmdUpdate")->click();
    QVERIFY(messages.shown.isEmpty());
    // The new ingredient gets id 5, after the four seeded ones.
    QCOMPARE(edit.ingredientId(), 5);
    QCOMPARE(t.db().scalar("select costo from productos where id_producto=5").toDouble(), 0.2);
    // With one nutrient seeded, the first save adds exactly one nutrient value row for the new
    // ingredient.
    QCOMPARE(t.db().scalar("select count(*) from producto_propiedad where id_producto=5").toInt(), 1);
    // After the first save the code is locked, both against typing and against focus.
    QVERIFY(child<QLineEdit>(&edit, "Text1")->isReadOnly());
    QCOMPARE(child<QLineEdit>(&edit, "Text1")->focusPolicy(), Qt::NoFocus);
    QVERIFY(child<QPushButton>(&edit, "CmdPropiedades")->isEnabled());
    QVERIFY(!child<QLineEdit>(&edit, "txtUltimo")->isVisible());
    // Reloaded values are formatted with four decimals for cost and two for dry matter.
    QCOMPARE(child<QLineEdit>(&edit, "Text3")->text(), QStringLiteral("0,2000"));
    QCOMPARE(child<QLineEdit>(&edit, "Text4")->text(), QStringLiteral("87,50"));
    // Saving again changes the same ingredient.
    child<QLineEdit>(&edit, "Text2")->setText("Sorgo molido");
    child<QPushButton>(&edit, "cmdUpdate")->click();
    // The count stays at 5, so the second save updated id 5 instead of inserting a new row.
    QCOMPARE(fixture::count(t.db(), "productos"), 5);
    QCOMPARE(t.db().scalar("select nombre from productos where id_producto=5").toString(),
             QStringLiteral("Sorgo molido"));
}

void TestIngredientScreens::refusalFocusesField_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("dryMatter");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // 100.01 is just past the 0 to 100 limit on dry matter.
    QTest::newRow("dry matter above 100") << "50"
                                          << "100.01"
                                          << "El valor debe estar comprendido entre 0 y 100"
                                          << "Text4";
    // Once its leading space is trimmed, " 7" collides with afrechillo's existing code 7.
    QTest::newRow("code of the type") << " 7"
                                      << "90"
                                      << "El Código del Producto Ya fue Ingresado"
                                      << "Text1";
}

void TestIngredientScreens::refusalFocusesField()
{
    QFETCH(QString, code);
    QFETCH(QString, dryMatter);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    IngredientEditScreen edit(t.ctx, messages, std::nullopt);
    showActive(edit);
    child<QLineEdit>(&edit, "Text1")->setText(code);
    child<QLineEdit>(&edit, "Text2")->setText("Sorgo");
    child<QComboBox>(&edit, "Combo1")->setCurrentText("%");
    child<QLineEdit>(&edit, "Text3")->setText("1");
    child<QLineEdit>(&edit, "Text4")->setText(dryMatter);
    // save() returns false on a refusal, and nothing is written to the database.
    QVERIFY(!edit.save());
    QCOMPARE(messages.texts(), QStringList{message});
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(fixture::count(t.db(), "productos"), 4);
    // No id is assigned while the ingredient remains unsaved.
    QVERIFY(!edit.ingredientId());
}

void TestIngredientScreens::closeWithChanges_data()
{
    // Each row gives the dry matter typed, the answer to the close question, the name expected in
    // the database afterwards, and a flag the shared helper checks. Per the comment below, that
    // flag is false where a refused save keeps the screen open.
    closeWithChangesColumns("dryMatter");
    QTest::newRow("Yes saves") << "80" << true << "Maíz partido" << true;
    QTest::newRow("No discards") << "80" << false << "Maíz molido" << true;
    // Answering Yes to a save that is refused keeps the screen, and what was typed, open.
    QTest::newRow("Yes, refused") << "120" << true << "Maíz molido" << false;
}

void TestIngredientScreens::closeWithChanges()
{
    QFETCH(QString, dryMatter);
    QFETCH(bool, answer);
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    // The single answer is consumed by the question asked when closing with unsaved changes.
    messages.answers = {answer};
    IngredientEditScreen edit(t.ctx, messages, qint64(1));
    showActive(edit);
    child<QLineEdit>(&edit, "Text2")->setText("Maíz partido");
    child<QLineEdit>(&edit, "Text4")->setText(dryMatter);
    // The shared helper closes the screen and compares the query's result with the row's expected
    // name.
    checkCloseWithChanges(edit, messages, t.db(), "select nombre from productos where id_producto=1");
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Question);
}

void TestIngredientScreens::cancelRestoresLoadedValues()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    IngredientEditScreen edit(t.ctx, messages, qint64(2));
    QCOMPARE(child<QLineEdit>(&edit, "Text1")->text(), QStringLiteral("12"));
    // No separator is set in this test, so the cost shows a point and four decimals: 0.61234
    // becomes 0.6123.
    QCOMPARE(child<QLineEdit>(&edit, "Text3")->text(), QStringLiteral("0.6123"));
    QCOMPARE(child<QLineEdit>(&edit, "Text4")->text(), QStringLiteral("89.50"));
    // The last-code hint is only filled for a new ingredient.
    QVERIFY(child<QLineEdit>(&edit, "txtUltimo")->text().isEmpty());
    child<QLineEdit>(&edit, "Text2")->setText("x");
    child<QComboBox>(&edit, "Combo1")->setCurrentText("mg");
    child<QLineEdit>(&edit, "Text3")->setText("9");
    QVERIFY(edit.hasChanges());
    // cmdRefresh reloads the stored values into every edited field and clears the change state.
    child<QPushButton>(&edit, "cmdRefresh")->click();
    QCOMPARE(child<QLineEdit>(&edit, "Text2")->text(), QStringLiteral("Harina de Soja"));
    QCOMPARE(child<QComboBox>(&edit, "Combo1")->currentText(), QStringLiteral("Kg"));
    QCOMPARE(child<QLineEdit>(&edit, "Text3")->text(), QStringLiteral("0.6123"));
    QVERIFY(!edit.hasChanges());
    // Closing without changes asks nothing.
    child<QPushButton>(&edit, "cmdClose")->click();
    QVERIFY(messages.shown.isEmpty());
}

void TestIngredientScreens::costLeftIsCheckedAndFormatted()
{
    TempDatabase t;
    ScriptedMessages messages;
    // No seed is needed, since entering a new ingredient's cost does not depend on other rows.
    IngredientEditScreen edit(t.ctx, messages, std::nullopt);
    showActive(edit);
    auto* cost = child<QLineEdit>(&edit, "Text3");
    cost->setFocus();
    QTest::keyClicks(cost, "1,5");
    QTest::keyClick(cost, Qt::Key_Return); // moves on
    // The comma is accepted on input, but the default point separator is used when the value is
    // formatted: 1,5 becomes 1.5000.
    QCOMPARE(cost->text(), QStringLiteral("1.5000"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Text4"));
    cost->setFocus();
    cost->setText("uno");
    QTest::keyClick(cost, Qt::Key_Tab);
    // QTRY_COMPARE retries until its timeout, so the check holds even if the message appears only
    // after the focus change is processed.
    QTRY_COMPARE(messages.texts(), QStringList{"Debe ingresar el Costo por Unidad de Producto"});
    QTRY_COMPARE(QApplication::focusWidget(), cost);
}

void TestIngredientScreens::missingIngredient()
{
    TempDatabase t;
    ScriptedMessages messages;
    // Id 77 does not exist in the empty database, so edit() reports the error and returns without
    // opening the screen.
    QVERIFY(!IngredientEditScreen::edit(t.ctx, messages, qint64(77), nullptr));
    QCOMPARE(messages.texts(), QStringList{"No se encuentra el Producto"});
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
}

void TestIngredientScreens::limpiarClearsEveryFilter()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    IngredientListScreen list(t.ctx, messages, ListMode::ABM);
    whenModal([](QWidget* w) {
        child<QTableWidget>(w, "flexgrid1")->setCurrentCell(0, 1);
        child<QPushButton>(w, "command4")->click();
    });
    child<QPushButton>(&list, "command9")->click();
    const char* boxes[] = {"Text1", "Text2", "Text3", "Text4", "Text5", "Text7", "Text8"};
    // Every filter box gets 9, a value no ingredient matches.
    for (const char* name : boxes) child<QLineEdit>(&list, name)->setText("9");
    child<QComboBox>(&list, "Combo1")->setCurrentText("UI");
    child<QPushButton>(&list, "Command1")->click();
    // No row matches, so the grid is empty before the clear.
    QCOMPARE(child<QTableWidget>(&list, "flexgrid1")->rowCount(), 0);
    // KewlButtons1 clears every box, the nutrient and the combo, then runs the search again, which
    // brings back all three rows.
    child<QPushButton>(&list, "KewlButtons1")->click();
    for (const char* name : boxes) QVERIFY(child<QLineEdit>(&list, name)->text().isEmpty());
    QVERIFY(child<QLineEdit>(&list, "Text6")->text().isEmpty());
    QVERIFY(child<QComboBox>(&list, "Combo1")->currentText().isEmpty());
    // A cleared filter holds nutrient id 0, meaning no nutrient filter.
    QCOMPARE(std::get<IngredientFilter>(list.filter()).nutrientId, 0);
    QCOMPARE(child<QTableWidget>(&list, "flexgrid1")->rowCount(), 3);
}

void TestIngredientScreens::nutrientValuesOpenWithDescription_data()
{
    QTest::addColumn<bool>("fromList");
    QTest::newRow("from the list") << true;
    QTest::newRow("from the edit screen") << false;
}

void TestIngredientScreens::nutrientValuesOpenWithDescription()
{
    QFETCH(bool, fromList);
    TempDatabase t;
    seed(t.db());
    // The name is padded with spaces to check that the dialog caption trims them.
    t.db().exec("update productos set nombre='  Harina de Soja ' where id_producto=2");
    ScriptedMessages messages;
    QString caption;
    QStringList nutrients;
    whenModal([&](QWidget* w) {
        caption = w->windowTitle();
        QCOMPARE(w->objectName(), QStringLiteral("frmproducto_propiedades"));
        auto* grid = child<QTableWidget>(w, "flexgrid1");
        for (int r = 0; r < grid->rowCount(); ++r)
            nutrients << grid->item(r, 2)->text() + "=" + grid->item(r, 3)->text();
        w->close();
    });
    if (fromList) {
        IngredientListScreen list(t.ctx, messages, ListMode::ABM);
        auto* grid = child<QTableWidget>(&list, "flexgrid1");
        // The grid keeps the stored padding, so the row is looked up by the untrimmed name.
        grid->setCurrentCell(rowOf(grid, 2, "  Harina de Soja "), 2);
        child<QPushButton>(&list, "CmdPropiedades")->click();
    } else {
        IngredientEditScreen edit(t.ctx, messages, qint64(2));
        child<QPushButton>(&edit, "CmdPropiedades")->click();
    }
    QCOMPARE(caption, QStringLiteral("Harina de Soja"));
    // The value 44 is shown with five decimals, with a point because no separator is set here.
    QCOMPARE(nutrients, QStringList{"Proteína=44.00000"});
}

void TestIngredientScreens::numbersKeepWhatWasTyped_data()
{
    QTest::addColumn<double>("before"); // the stored value
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed"); // empty: the box is not touched
    QTest::addColumn<QString>("shown"); // after leaving the box
    QTest::addColumn<double>("stored");
    // A small price stays visible in the box.
    QTest::newRow("cost per mg") << 0.25 << "Text3"
                                 << "0.00004"
                                 << "0,00004" << 0.00004;
    // The display rounds to 12,3457, but the full typed value is what gets stored.
    QTest::newRow("cost with many decimals") << 0.25 << "Text3"
                                             << "12.345678"
                                             << "12,3457" << 12.345678;
    // Retyping the shown text stores that text's value, 0.6124, replacing 0.61234.
    QTest::newRow("cost typed as shown") << 0.61234 << "Text3"
                                         << "0,6124"
                                         << "0,6124" << 0.6124;
    // When the cost box is left alone, its rounded text must not overwrite the stored 0.61234.
    QTest::newRow("untouched cost") << 0.61234 << "Text3"
                                    << ""
                                    << "0,6123" << 0.61234;
    QTest::newRow("untouched tiny cost") << 0.00004 << "Text3"
                                         << ""
                                         << "0,00004" << 0.00004;
    // The display rounds to two decimals, 87,56, while 87.555 is stored.
    QTest::newRow("dry matter with three decimals") << 0.25 << "Text4"
                                                    << "87.555"
                                                    << "87,56" << 87.555;
}

void TestIngredientScreens::numbersKeepWhatWasTyped()
{
    QFETCH(double, before);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    TempDatabase t;
    seed(t.db());
    t.ctx.gSepDecimal = u',';
    // Ingredient 2's stored cost is set to the row's starting value before the screen loads it.
    t.db().exec("update productos set costo = ? where id_producto = 2", {before});
    ScriptedMessages messages;
    IngredientEditScreen edit(t.ctx, messages, qint64(2));
    showActive(edit);
    // findChild takes the QString name from the data row, since the box varies per row.
    auto* number = edit.findChild<QLineEdit*>(box);
    if (!typed.isEmpty()) {
        number->setFocus();
        number->selectAll();
        QTest::keyClicks(number, typed);
        QTest::keyClick(number, Qt::Key_Tab);
    } else {
        // Changing the name gives the screen a change to save while the number box stays
        // untouched.
        child<QLineEdit>(&edit, "Text2")->setText("Harina de Soja 44");
    }
    QCOMPARE(number->text(), shown);
    QVERIFY(edit.hasChanges());
    child<QPushButton>(&edit, "cmdUpdate")->click();
    QVERIFY(messages.shown.isEmpty());
    // Text3 maps to the cost column and Text4 to dry matter.
    const char* column = box == QStringLiteral("Text3") ? "costo" : "materia_seca";
    QCOMPARE(t.db().scalar(QStringLiteral("select %1 from productos where id_producto=2").arg(column)).toDouble(),
             stored);
    // What was stored is what the reloaded box holds: saving again changes nothing.
    QCOMPARE(number->text(), shown);
    QVERIFY(!edit.hasChanges());
}

// QTEST_MAIN creates the application object that these widget tests need and runs every test slot.
QTEST_MAIN(TestIngredientScreens)
#include "test_ingredient_screens.moc"
