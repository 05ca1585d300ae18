/*
 * Drives the customer list and edit screens as a user would, on a temporary database seeded with
 * two customers. Widgets are found by object name through child, and keys and clicks go through
 * QTest. A screen opened modally blocks the call that opens it, so whenModal must queue the
 * actions before that call. ScriptedMessages answers the questions the screens ask and records
 * what they show.
 */
#include "catalog/customer_edit_screen.h"
#include "catalog/customer_list_screen.h"
#include "modal.h"
#include "screen_test_kit.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

class TestCustomerScreens : public QObject {
    Q_OBJECT
private slots:
    void listColumnsAndFilters();
    void pickInBuscarMode_data();
    void pickInBuscarMode();
    void newCustomerFromList();
    void editScreenCloseWithChanges_data();
    void editScreenCloseWithChanges();
};

namespace {
// The name order, Avícola before Granja, is the reverse of the id order, so the grid order shows
// that rows are sorted by name.
void seed(Database& db)
{
    const char* sql = "insert into clientes (idCliente,nombre,direccion,localidad,telefono,mail) values (?,?,?,?,?,?)";
    db.exec(sql, {1, "Granja Norte", "Ruta 5", "Pergamino", "0247", ""});
    db.exec(sql, {2, "Avícola Sur", "Calle 9", "Tandil", "", ""});
}
} // namespace

// In ABM mode the list opens with focus in the name filter, column 0 hidden and the pick button
// hidden.
void TestCustomerScreens::listColumnsAndFilters()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    CustomerListScreen list(t.ctx, messages, ListMode::ABM);
    showActive(list);
    QCOMPARE(list.objectName(), QStringLiteral("frmClientes"));
    QCOMPARE(list.windowTitle(), QStringLiteral("Clientes"));
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&list, "Text1"));
    auto* grid = child<QTableWidget>(&list, "flexgrid1");
    QVERIFY(grid->isColumnHidden(0));
    QStringList headers;
    for (int c = 1; c < 4; ++c) headers << grid->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"Nombre", "Dirección", "Localidad"}));
    QCOMPARE(column(grid, 1), (QStringList{"Avícola Sur", "Granja Norte"}));
    // Towns follow the same row order as the names, so each row stays whole after sorting.
    QCOMPARE(column(grid, 3), (QStringList{"Tandil", "Pergamino"}));
    QVERIFY(!child<QPushButton>(&list, "command4")->isVisible());
    QTest::keyClicks(child<QLineEdit>(&list, "Text2"), "perga");
    // Return in the town box applies the filter, and 'perga' keeps only Pergamino.
    QTest::keyClick(child<QLineEdit>(&list, "Text2"), Qt::Key_Return);
    QCOMPARE(column(grid, 1), QStringList{"Granja Norte"});
    child<QPushButton>(&list, "KewlButtons1")->click();
    // KewlButtons1 clears the filter and both customers come back.
    QCOMPARE(grid->rowCount(), 2);
}

void TestCustomerScreens::pickInBuscarMode_data()
{
    QTest::addColumn<bool>("pick");
    QTest::newRow("Seleccionar") << true;
    QTest::newRow("closed without a pick") << false;
}

// Rows are sorted by name, so grid row 1 is Granja Norte with id 1. Pressing command4 returns that
// customer, while cmdClose returns nothing.
void TestCustomerScreens::pickInBuscarMode()
{
    QFETCH(bool, pick);
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    whenModal([pick](QWidget* w) {
        // In the picking mode the select button is visible, unlike in ABM mode.
        QVERIFY(child<QPushButton>(w, "command4")->isVisible());
        child<QTableWidget>(w, "flexgrid1")->setCurrentCell(1, 1);
        child<QPushButton>(w, pick ? "command4" : "cmdClose")->click();
    });
    const auto picked = CustomerListScreen::pick(t.ctx, messages);
    QCOMPARE(picked.has_value(), pick);
    if (pick) {
        QCOMPARE(picked->id, 1);
        QCOMPARE(picked->nombre, QStringLiteral("Granja Norte"));
    }
}

// cmdAdd opens the edit screen modally. After the save the list shows the new customer in name
// order, selects it, and holds id 3, the next after the two seeded rows.
void TestCustomerScreens::newCustomerFromList()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    CustomerListScreen list(t.ctx, messages, ListMode::ABM);
    whenModal([](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("frmCliente"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Cliente"));
        child<QLineEdit>(w, "Text1")->setFocus();
        child<QLineEdit>(w, "Text1")->setText("Cabaña Ñandú");
        QTest::keyClick(child<QLineEdit>(w, "Text1"), Qt::Key_Return); // moves on
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "Text2"));
        // Text5 is the mail box, as the read of clientes.mail below confirms.
        QTest::keyClicks(child<QLineEdit>(w, "Text5"), "c@n.ar");
        child<QPushButton>(w, "cmdUpdate")->click();
    });
    child<QPushButton>(&list, "cmdAdd")->click();
    auto* grid = child<QTableWidget>(&list, "flexgrid1");
    QCOMPARE(column(grid, 1), (QStringList{"Avícola Sur", "Cabaña Ñandú", "Granja Norte"}));
    // 'Cabaña Ñandú' sorts between the two seeded names, so the selected row is 1.
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(list.vIdCliente(), 3);
    QCOMPARE(t.db().scalar("select mail from clientes where idCliente=3").toString(), QStringLiteral("c@n.ar"));
}

// Yes stores the typed name and closes, and No keeps the stored name and still closes. Yes with an
// empty name is refused, so nothing is saved and the screen stays open.
void TestCustomerScreens::editScreenCloseWithChanges_data()
{
    closeWithChangesColumns("name");
    QTest::newRow("Yes") << "Granja Norte SA" << true << "Granja Norte SA" << true;
    QTest::newRow("No") << "Granja Norte SA" << false << "Granja Norte" << true;
    QTest::newRow("Yes with the name cleared: refused, stays") << "" << true << "Granja Norte" << false;
}

void TestCustomerScreens::editScreenCloseWithChanges()
{
    QFETCH(QString, name);
    QFETCH(bool, answer);
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    messages.answers = {answer};
    // The edit screen for customer 1 must show its stored town before anything is typed.
    CustomerEditScreen edit(t.ctx, messages, 1);
    edit.show();
    QCOMPARE(child<QLineEdit>(&edit, "Text3")->text(), QStringLiteral("Pergamino"));
    // Changing the name makes cmdClose ask whether to save; checkCloseWithChanges clicks it and
    // checks what is stored and whether the screen closed.
    child<QLineEdit>(&edit, "Text1")->setText(name);
    checkCloseWithChanges(edit, messages, t.db(), "select nombre from clientes where idCliente=1");
}

QTEST_MAIN(TestCustomerScreens)
#include "test_customer_screens.moc"
