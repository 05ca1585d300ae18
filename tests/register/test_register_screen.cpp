#include "../catalog/modal.h"
#include "../catalog/screen_test_kit.h"
#include "../workspace/workspace_fixture.h"
#include "register/formula_register_screen.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

class TestRegisterScreen : public QObject {
    Q_OBJECT
private slots:
    void tabOrder();
    void invalidDateToldOnce();
    void readOnlyDatabaseStillLists();
    void customerBox();
    void deleteNamesTheVersion();
};

namespace {
// A message box takes the focus from the window while it is shown, as a real one does.
class FocusTakingMessages : public ScriptedMessages {
public:
    void show(Icon icon, const QString& text, const QString& title) override
    {
        ScriptedMessages::show(icon, text, title);
        if (QWidget* w = QApplication::focusWidget()) {
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(w, &out);
        }
    }
};

WorkspaceServices pickers()
{
    WorkspaceServices s;
    s.pickIngredient = [](QWidget*) { return std::optional<WorkspaceServices::Pick>(); };
    s.pickNutrient = [](QWidget*) { return std::optional<WorkspaceServices::Pick>(); };
    return s;
}

QStringList comboTexts(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}
} // namespace

void TestRegisterScreen::tabOrder()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    ScriptedMessages messages;
    FormulaRegisterScreen reg(t.ctx, messages, pickers(), QPixmap());
    showActive(reg);
    child<QLineEdit>(&reg, "txtCodigoDesde")->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    // Each "from" box before its "to" box. The "..." name boxes are read-only and take no focus;
    // their buttons do.
    QCOMPARE(visited, (QStringList{"txtCodigoDesde", "txtCodigoHasta", "txtProducto", "txtCreacionDesde",
                                   "txtCreacionHasta", "txtModificacionDesde", "txtModificacionHasta", "cmdNutriente",
                                   "txtValorDesde", "txtValorHasta"}));
    // One Tab leaves the result grid, whatever cell is current.
    auto* grid = child<QTableWidget>(&reg, "FlexGrid1");
    QCOMPARE(grid->rowCount(), 1);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != grid);
}

void TestRegisterScreen::invalidDateToldOnce()
{
    TempDatabase t;
    FocusTakingMessages messages;
    FormulaRegisterScreen reg(t.ctx, messages, pickers(), QPixmap());
    showActive(reg);
    auto* date = child<QLineEdit>(&reg, "txtCreacionDesde");
    date->setFocus();
    QTest::keyClicks(date, "31/02/2026");
    QTest::keyClick(date, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(messages.texts(), QStringList{"La fecha no es Válida"});
    QCOMPARE(QApplication::focusWidget(), date);
    messages.clear();
    QTest::keyClick(date, Qt::Key_Tab);
    QCOMPARE(messages.texts(), QStringList{"La fecha no es Válida"});
    QCOMPARE(QApplication::focusWidget(), date);
}

void TestRegisterScreen::readOnlyDatabaseStillLists()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (3, 'Granja Sur')"));
    t.db().exec(QStringLiteral("update formulas set idCliente = 3"));
    // The connection may read but not write, as with a read-only file (which root would still write).
    t.stopWrites();
    ScriptedMessages messages;
    FormulaRegisterScreen reg(t.ctx, messages, pickers(), QPixmap());
    auto* grid = child<QTableWidget>(&reg, "FlexGrid1");
    QCOMPARE(grid->rowCount(), 1);
    QVERIFY(messages.errors.isEmpty()); // the setting already holds "no customer"
    auto* cliente = child<QComboBox>(&reg, "cboCliente");
    cliente->setCurrentIndex(cliente->findText(QStringLiteral("Granja Sur")));
    emit cliente->activated(cliente->currentIndex());
    QCOMPARE(messages.errors.size(), 1);
    // What failed, and why in Spanish; the engine's own text stays for "Detalle".
    QVERIFY2(messages.errors[0].message.startsWith(
                 QStringLiteral("No es posible grabar el Registro\n\nLa base de datos no se puede grabar: ")),
             qPrintable(messages.errors[0].message));
    QCOMPARE(messages.errors[0].code, 8);
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 7)->text(), QStringLiteral("Granja Sur"));
}

void TestRegisterScreen::customerBox()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (1, 'Granja Sur'), (2, 'Álvarez'), "
                               "(3, 'zapata')"));
    ScriptedMessages messages;
    FormulaRegisterScreen reg(t.ctx, messages, pickers(), QPixmap());
    auto* cliente = child<QComboBox>(&reg, "cboCliente");
    QCOMPARE(comboTexts(cliente), (QStringList{"", "Álvarez", "Granja Sur", "zapata"}));
    cliente->setCurrentIndex(2);
    // A customer added while the register is open (from the workspace's header screen) is offered on return,
    // and the one chosen stays chosen.
    whenModal([&t](QWidget* workspace) {
        t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (4, 'Bodega')"));
        workspace->close();
    });
    reg.newFormula();
    QCOMPARE(comboTexts(cliente), (QStringList{"", "Álvarez", "Bodega", "Granja Sur", "zapata"}));
    QCOMPARE(cliente->currentText(), QStringLiteral("Granja Sur"));
}

// Two versions share the code: the question names the one that goes, and only that one goes.
void TestRegisterScreen::deleteNamesTheVersion()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    t.db().exec(QStringLiteral("insert into formulas select 2, codigo, producto, cantidad, 1, fecha_creacion, "
                               "'2026-04-01', tipoBase, tipoBaseNutrientes, idBase, idCliente from formulas"));
    ScriptedMessages messages;
    FormulaRegisterScreen reg(t.ctx, messages, pickers(), QPixmap());
    auto* grid = child<QTableWidget>(&reg, "FlexGrid1");
    QCOMPARE(grid->rowCount(), 2);
    const int row = rowOf(grid, 4, QStringLiteral("1"));
    grid->setCurrentCell(row, 1);
    messages.answers << true;
    child<QPushButton>(&reg, "cmdEliminar")->click();
    QCOMPARE(messages.texts(), QStringList{"Desea eliminar la Fórmula 10 versión 1 ?"});
    const auto versions = t.db().rows(QStringLiteral("select version from formulas"));
    QCOMPARE(versions.size(), size_t(1));
    QCOMPARE(versions[0].value(0).toLongLong(), qint64(0));
    QCOMPARE(grid->rowCount(), 1);
}
QTEST_MAIN(TestRegisterScreen)
#include "test_register_screen.moc"
