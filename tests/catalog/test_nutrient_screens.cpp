/*
 * Drives the nutrient list and edit screens through their widgets, found by object name. The
 * database holds three nutrients and one ingredient, which has a value only for nutrient 1.
 * Dialogs that the screens open modally are handled by callbacks passed to whenModal before the
 * action that opens them. The tests cover the list's columns, ordering, search and clearing, and
 * picking a nutrient in search mode. They also cover adding and editing from the list, with the
 * current row following the record, plus reloading, closing with unsaved changes, deletion and the
 * printed list.
 */
#include "catalog/nutrient_edit_screen.h"
#include "catalog/nutrient_list_screen.h"
#include "catalog_fixture.h"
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

class TestNutrientScreens : public QObject {
    Q_OBJECT
private slots:
    void listColumnsAndSearch();
    void pickInBuscarMode_data();
    void pickInBuscarMode();
    void newFromListIsSelected();
    void editFromListKeepsRow();
    void editScreenLoadsUnit();
    void closeWithChanges_data();
    void closeWithChanges();
    void deleteFromList();
    void reportOfTheList();
};

namespace {
// The names mix case to check case-blind ordering: calcio, Energía, Proteína. Only nutrient 1 has
// a value, so deleting calcio asks a single question.
void seed(Database& db)
{
    fixture::nutrient(db, 1, QStringLiteral("Proteína"), QStringLiteral("%"));
    fixture::nutrient(db, 2, QStringLiteral("Energía"), QStringLiteral("Mcal"));
    fixture::nutrient(db, 3, QStringLiteral("calcio"), QStringLiteral("%"));
    fixture::ingredient(db, 1, 1, QStringLiteral("1"), QStringLiteral("Maíz"));
    fixture::value(db, 1, 1, 8);
}
} // namespace

void TestNutrientScreens::listColumnsAndSearch()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    NutrientListScreen list(t.ctx, messages, ListMode::ABM);
    QCOMPARE(list.objectName(), QStringLiteral("frmpropiedades"));
    QCOMPARE(list.windowTitle(), QStringLiteral("Nutrientes"));
    auto* grid = child<QTableWidget>(&list, "flexgrid1");
    // Column 0 holds the id and stays hidden. Rows sort by name without regard to case.
    QVERIFY(grid->isColumnHidden(0));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Descripción"));
    QCOMPARE(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Unidad"));
    QCOMPARE(column(grid, 1), (QStringList{"calcio", "Energía", "Proteína"}));
    QCOMPARE(column(grid, 2), (QStringList{"%", "Mcal", "%"}));
    // command4 is hidden in ABM mode but visible in the pick mode tested below.
    QVERIFY(!child<QPushButton>(&list, "command4")->isVisibleTo(&list));
    QTest::keyClicks(child<QLineEdit>(&list, "Text1"), "ENERGIA");
    QTest::keyClick(child<QLineEdit>(&list, "Text1"), Qt::Key_Return);
    QCOMPARE(column(grid, 1), QStringList{"Energía"});
    // Appending x makes the filter "ENERGIAx", which matches nothing. Command1 runs the search as
    // Return does, and lblNoHubo appears.
    QTest::keyClicks(child<QLineEdit>(&list, "Text1"), "x");
    child<QPushButton>(&list, "Command1")->click();
    QCOMPARE(grid->rowCount(), 0);
    QVERIFY(child<QLabel>(&list, "lblNoHubo")->isVisibleTo(&list));
    // KewlButtons1 empties the filter and lists all three again, hiding the label.
    child<QPushButton>(&list, "KewlButtons1")->click();
    QVERIFY(child<QLineEdit>(&list, "Text1")->text().isEmpty());
    QCOMPARE(grid->rowCount(), 3);
    QVERIFY(!child<QLabel>(&list, "lblNoHubo")->isVisibleTo(&list));
}

void TestNutrientScreens::pickInBuscarMode_data()
{
    QTest::addColumn<bool>("pick");
    QTest::newRow("picked with Enter") << true;
    QTest::newRow("closed") << false;
}

void TestNutrientScreens::pickInBuscarMode()
{
    QFETCH(bool, pick);
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    // Set up before pick opens the dialog. Row 1 of the sorted grid is Energía, id 2.
    whenModal([pick](QWidget* w) {
        auto* grid = child<QTableWidget>(w, "flexgrid1");
        QVERIFY(child<QPushButton>(w, "command4")->isVisible());
        grid->setCurrentCell(1, 1);
        if (pick)
            QTest::keyClick(grid, Qt::Key_Enter);
        else
            QTest::keyClick(grid, Qt::Key_Escape);
    });
    const auto picked = NutrientListScreen::pick(t.ctx, messages);
    QCOMPARE(picked.has_value(), pick);
    if (pick) {
        QCOMPARE(picked->id, 2);
        QCOMPARE(picked->nombre, QStringLiteral("Energía"));
    }
}

void TestNutrientScreens::newFromListIsSelected()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    NutrientListScreen list(t.ctx, messages, ListMode::ABM);
    // Fills in the edit dialog that cmdAdd opens. Combo1 takes "mg" as typed text.
    whenModal([](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("frmpropiedad"));
        QTest::keyClicks(child<QLineEdit>(w, "Text1"), "Lisina");
        child<QComboBox>(w, "Combo1")->setCurrentText("mg");
        child<QPushButton>(w, "cmdUpdate")->click();
    });
    child<QPushButton>(&list, "cmdAdd")->click();
    auto* grid = child<QTableWidget>(&list, "flexgrid1");
    // The list reloads with four rows and selects the new one. The single seeded ingredient gets
    // one value row for the new id 4, one above the highest seeded id.
    QCOMPARE(grid->rowCount(), 4);
    QCOMPARE(grid->item(grid->currentRow(), 1)->text(), QStringLiteral("Lisina"));
    QCOMPARE(t.db().scalar("select count(*) from producto_propiedad where id_propiedad=4").toInt(), 1);
}

void TestNutrientScreens::editFromListKeepsRow()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    NutrientListScreen list(t.ctx, messages, ListMode::ABM);
    auto* grid = child<QTableWidget>(&list, "flexgrid1");
    grid->setCurrentCell(2, 1); // Proteína
    whenModal([](QWidget* w) {
        QCOMPARE(child<QLineEdit>(w, "Text1")->text(), QStringLiteral("Proteína"));
        child<QLineEdit>(w, "Text1")->setText("Abc proteína");
        child<QPushButton>(w, "cmdUpdate")->click();
    });
    // Return on the grid opens the edit dialog for the current row. "Abc proteína" then sorts
    // first, and the current row follows it to 0.
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(column(grid, 1), (QStringList{"Abc proteína", "calcio", "Energía"}));
    QCOMPARE(grid->currentRow(), 0);
}

void TestNutrientScreens::editScreenLoadsUnit()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    NutrientEditScreen edit(t.ctx, messages, qint64(2));
    QCOMPARE(edit.objectName(), QStringLiteral("frmpropiedad"));
    QCOMPARE(child<QLineEdit>(&edit, "Text1")->text(), QStringLiteral("Energía"));
    QCOMPARE(child<QComboBox>(&edit, "Combo1")->currentText(), QStringLiteral("Mcal"));
    child<QLineEdit>(&edit, "Text1")->setText("x");
    child<QComboBox>(&edit, "Combo1")->setCurrentIndex(0);
    // cmdRefresh discards the edits and reloads the stored name and unit.
    child<QPushButton>(&edit, "cmdRefresh")->click();
    QCOMPARE(child<QLineEdit>(&edit, "Text1")->text(), QStringLiteral("Energía"));
    QCOMPARE(child<QComboBox>(&edit, "Combo1")->currentText(), QStringLiteral("Mcal"));
    // The static edit returns false for an id with no row, after telling the user.
    QVERIFY(!NutrientEditScreen::edit(t.ctx, messages, qint64(40)));
    QCOMPARE(messages.texts(), QStringList{"No se encuentra el Nutriente"});
}

void TestNutrientScreens::closeWithChanges_data()
{
    // After the unit, going by the row names, each row gives the answer to the closing question,
    // the unit then stored for nutrient 2 and whether the screen closes. A blank unit makes the
    // Yes save fail, so Mcal stays and the screen stays open.
    closeWithChangesColumns("unit");
    QTest::newRow("unit typed outside the list, Yes") << "g/kg" << true << "g/kg" << true;
    QTest::newRow("No") << "PPM" << false << "Mcal" << true;
    QTest::newRow("Yes, refused: stays open") << "" << true << "Mcal" << false;
}

void TestNutrientScreens::closeWithChanges()
{
    QFETCH(QString, unit);
    QFETCH(bool, answer);
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    messages.answers = {answer};
    NutrientEditScreen edit(t.ctx, messages, qint64(2));
    edit.show();
    child<QComboBox>(&edit, "Combo1")->setCurrentText(unit);
    // The query reads the unit stored for nutrient 2, which the helper checks after trying to
    // close.
    checkCloseWithChanges(edit, messages, t.db(), "select unidad from propiedades where id_propiedad=2");
}

void TestNutrientScreens::deleteFromList()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    messages.answers = {true};
    NutrientListScreen list(t.ctx, messages, ListMode::ABM);
    auto* grid = child<QTableWidget>(&list, "flexgrid1");
    grid->setCurrentCell(0, 1); // calcio: no ingredient has a value for it
    child<QPushButton>(&list, "cmdDelete")->click();
    // Only the first question is asked because calcio has no ingredient values, and the list drops
    // it at once.
    QCOMPARE(messages.texts(), QStringList{"Desea eliminar el Nutriente calcio ?"});
    QCOMPARE(column(grid, 1), (QStringList{"Energía", "Proteína"}));
}

void TestNutrientScreens::reportOfTheList()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    NutrientListScreen list(t.ctx, messages, ListMode::ABM);
    // Every seeded name contains an i, so the filtered grid and the report keep all three rows in
    // grid order.
    QTest::keyClicks(child<QLineEdit>(&list, "Text1"), "i");
    child<QPushButton>(&list, "Command1")->click();
    const ListReport report = list.report();
    QCOMPARE(report.name(), QStringLiteral("repNutrientes"));
    QCOMPARE(report.title(), QStringLiteral("Nutrientes"));
    // Report rows hold only the name and unit, without the hidden id.
    QCOMPARE(report.rows().size(), 3u);
    QCOMPARE(report.rows()[0], (QStringList{"calcio", "%"}));
    QCOMPARE(report.rows()[1], (QStringList{"Energía", "Mcal"}));
    // cmdImprimir opens the report as a modal window named repNutrientes, which the callback
    // closes.
    whenModal([](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("repNutrientes"));
        w->close();
    });
    child<QPushButton>(&list, "cmdImprimir")->click();
}

QTEST_MAIN(TestNutrientScreens)
#include "test_nutrient_screens.moc"
