/*
 * Walks one formulation end to end from the main window, through the register, the workspace, the
 * list pickers and the header screen, each met by a whenModal callback registered before the click
 * that opens it. Callbacks nest, inner ones registered inside outer ones, so their order follows
 * the order in which dialogs appear. Once the outer trigger returns, the test checks what the
 * callbacks recorded and the rows saved. A second test checks that a help entry with no document
 * gives one warning.
 */
#include "../catalog/modal.h"
#include "../workspace/workspace_fixture.h"
#include "mainwindow/main_window.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

// The road of a typical formulation, from the main window and back, as a user walks it.
class TestRoad : public QObject {
    Q_OBJECT
private slots:
    void newFormulaFoundFirst();
    void helpDocumentMissing();
};

namespace {
// Makes column 1 the current cell of each row whose column-0 text reads as id, so the last
// matching row wins and no match leaves the selection unchanged.
void selectRow(QTableWidget* grid, qint64 id)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text().toLongLong() == id) grid->setCurrentCell(r, 1);
}

// Queues a handler for the next modal list: it selects the row for id and presses command4. It
// must be called before the click that opens the list.
void pickFromList(qint64 id)
{
    whenModal([id](QWidget* list) {
        selectRow(child<QTableWidget>(list, "flexgrid1"), id);
        child<QPushButton>(list, "command4")->click();
    });
}
} // namespace

void TestRoad::newFormulaFoundFirst()
{
    TempDatabase t;
    // The fixture supplies the ingredients, nutrient and existing formula that the walk uses.
    WorkspaceFixture::fill(t.db());
    ScriptedMessages messages;
    MainWindow w(t.ctx, messages);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QStringList listed;
    bool walked = false;
    whenModal([&](QWidget* reg) {
        QCOMPARE(reg->objectName(), QStringLiteral("frmformulas"));
        whenModal([&](QWidget* ws) {
            QCOMPARE(ws->objectName(), QStringLiteral("frmoptimizacion"));
            // Ingredients 1 and 2 are each picked from the list opened by the add button, then
            // nutrient 1.
            for (qint64 id : {1, 2}) {
                pickFromList(id);
                child<QToolButton>(ws, "cmdAgregarIngrediente")->click();
            }
            pickFromList(1);
            child<QToolButton>(ws, "cmdAgregarNutriente")->click();
            QCOMPARE(child<QTableView>(ws, "flexProd")->model()->rowCount(), 2);
            // Protein at least 15, typed in the nutrient grid's floating editor.
            auto* prop = child<QTableView>(ws, "flexProp");
            // Emitting doubleClicked on column 3 of the first nutrient row brings up the floating
            // editor txtProp.
            emit prop->doubleClicked(prop->model()->index(0, 3));
            auto* editor = child<QLineEdit>(ws, "txtProp");
            QTRY_VERIFY(editor->isVisible());
            editor->setText(QStringLiteral("15"));
            QTest::keyClick(editor, Qt::Key_Return);
            auto* cantidad = child<QLineEdit>(ws, "txt_cantidad");
            cantidad->setText(QStringLiteral("100"));
            child<QPushButton>(ws, "cmdFormular")->click();
            // With quantity 100 set, formulating must give a total of "100.00" in txtPorH.
            QCOMPARE(child<QLineEdit>(ws, "txtPorH")->text(), QStringLiteral("100.00"));
            // Registered before Grabar so the header screen it opens gets code 20 and a product
            // name and is saved.
            whenModal([](QWidget* header) {
                QCOMPARE(header->objectName(), QStringLiteral("frmnueva_formula"));
                child<QLineEdit>(header, "txtCodigo")->setText(QStringLiteral("20"));
                child<QLineEdit>(header, "txtProducto")->setText(QStringLiteral("Broiler nuevo"));
                child<QPushButton>(header, "cmdGrabar")->click();
            });
            child<QPushButton>(ws, "cmdGrabar")->click();
            QCOMPARE(child<QLineEdit>(ws, "txt_CodFormula")->text(), QStringLiteral("20"));
            child<QToolButton>(ws, "cmdSalir")->click();
        });
        // The workspace handler runs while this click is in progress; the grid is read after the
        // workspace has closed.
        child<QPushButton>(reg, "cmdNuevo")->click();
        auto* grid = child<QTableWidget>(reg, "FlexGrid1");
        for (int r = 0; r < grid->rowCount(); ++r) listed << grid->item(r, 1)->text();
        // Set only once the whole nested path has returned.
        walked = true;
        child<QPushButton>(reg, "cmdCerrar")->click();
    });
    w.findChild<QAction*>(QStringLiteral("admformulas"))->trigger();
    QVERIFY(walked);
    QCOMPARE(listed, (QStringList{QStringLiteral("20"), QStringLiteral("10")}));
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(u'|')));
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from formula_producto where id_formula = 2")).toInt(), 2);
    // The saved bound for the new formula, id 2, must be at least 15, allowing 1e-9 for
    // floating-point rounding.
    QVERIFY(t.db().scalar(QStringLiteral("select valor from formula_propiedad where id_formula = 2")).toDouble() >=
            15 - 1e-9);
}

void TestRoad::helpDocumentMissing()
{
    TempDatabase t;
    ScriptedMessages messages;
    MainWindow w(t.ctx, messages);
    // The test program's folder holds no help documents.
    w.findChild<QAction*>(QStringLiteral("guiarapida"))->trigger();
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Warning);
    QCOMPARE(messages.shown[0].text, QStringLiteral("No es posible visualizar el documento"));
}

QTEST_MAIN(TestRoad)
#include "test_road.moc"
