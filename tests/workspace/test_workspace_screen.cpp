#include "common/grid_helper.h"
#include "common/vb_colors.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "workspace/workspace_screen.h"
#include "workspace_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

class TestWorkspaceScreen : public QObject {
    Q_OBJECT
private slots:
    void opensStoredFormula();
    void titleWithCustomer();
    void limitEditor_data();
    void limitEditor();
    void formulateThroughScreen();
    void contributionsWindow();
    void pickersAndDuplicates();
    void basisOptionsCoupled();
    void cancelReloads();
    void catalogueRefreshAsks_data();
    void catalogueRefreshAsks();
    void popUpsShowFullPrecision();
    void nameOpensIngredientScreen();
    void quantityFieldRefusesText();
};

namespace {
struct Screen {
    TempDatabase t;
    ScriptedMessages messages;
    std::unique_ptr<WorkspaceScreen> w;
    explicit Screen(WorkspaceServices services = {}, qint64 id = 1)
    {
        WorkspaceFixture::fill(t.db());
        w = std::make_unique<WorkspaceScreen>(t.ctx, messages, id, std::move(services));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    template <typename T> T* find(const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }
    QTableWidget* prod() { return find<QTableWidget>("flexProd"); }
    int rowOf(qint64 id)
    {
        for (int r = 0; r < prod()->rowCount(); ++r)
            if (prod()->item(r, 0)->text().toLongLong() == id) return r;
        return -1;
    }
};
} // namespace

void TestWorkspaceScreen::opensStoredFormula()
{
    Screen s;
    QCOMPARE(s.w->objectName(), QStringLiteral("frmoptimizacion"));
    QCOMPARE(s.w->windowTitle(), QStringLiteral("Fórmulas"));
    QCOMPARE(s.find<QLineEdit>("txt_CodFormula")->text(), QStringLiteral("10"));
    QCOMPARE(s.find<QLineEdit>("txt_cantidad")->text(), QStringLiteral("100.00"));
    QCOMPARE(s.prod()->rowCount(), 3);
    QVERIFY(s.prod()->isColumnHidden(0) && s.prod()->isColumnHidden(3) && s.prod()->isColumnHidden(15));
    QCOMPARE(s.prod()->horizontalHeaderItem(12)->text(), QStringLiteral("B.Húmeda"));
    QCOMPARE(s.prod()->item(s.rowOf(1), 13)->text(), QStringLiteral("75.00"));
    QCOMPARE(s.prod()->item(s.rowOf(3), 1)->background().color(), GridHelper::vbColor(VbColor::LightGrey));
    QVERIFY(s.prod()->item(s.rowOf(1), 1)->font().bold());
    auto* porH = s.find<QLineEdit>("txtPorH");
    QCOMPARE(porH->text(), QStringLiteral("100.00"));
    QCOMPARE(porH->palette().color(QPalette::Base), GridHelper::vbColor(VbColor::White));
    QVERIFY(s.find<QRadioButton>("Option1_1")->isChecked());
    QVERIFY(s.find<QRadioButton>("Option2_1")->isChecked());
    QCOMPARE(s.find<QTabWidget>("SSTab1")->tabText(1), QStringLiteral("Base Húmeda"));
    QCOMPARE(s.find<QTableWidget>("flexProp")->rowCount(), 2);
    // Without catalogue screens to pick from, there is nothing to add with.
    QVERIFY(!s.find<QToolButton>("cmdAgregarIngrediente"));
    QVERIFY(s.messages.shown.isEmpty());
}

void TestWorkspaceScreen::titleWithCustomer()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (7, 'Granja Ana')"));
    t.ctx.gIdCliente = 7;
    ScriptedMessages m;
    WorkspaceScreen w(t.ctx, m, 0);
    QCOMPARE(w.windowTitle(), QStringLiteral("Fórmulas - Granja Ana"));
    QCOMPARE(w.findChild<QTableWidget*>(QStringLiteral("flexProd"))->rowCount(), 0);
    QVERIFY(w.findChild<QLineEdit*>(QStringLiteral("txt_cantidad"))->text().isEmpty());
    QVERIFY(w.findChild<QRadioButton*>(QStringLiteral("Option1_0"))->isChecked());
}

void TestWorkspaceScreen::limitEditor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("cell");
    QTest::newRow("enter saves") << "5" << int(Qt::Key_Return) << ""
                                 << "5.000";
    QTest::newRow("esc discards") << "5" << int(Qt::Key_Escape) << ""
                                  << "40.000";
    QTest::newRow("cleared removes the limit") << "" << int(Qt::Key_Return) << ""
                                               << "";
    QTest::newRow("over 1000 stays") << "1000.0001" << int(Qt::Key_Return) << "El valor debe ser menor a 1000 unidades"
                                     << "40.000";
}

void TestWorkspaceScreen::limitEditor()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, message);
    QFETCH(QString, cell);
    Screen s;
    const int row = s.rowOf(2);
    s.w->openEditor(s.prod(), row, 7);
    auto* editor = s.find<QLineEdit>("txtProd");
    QTRY_VERIFY(editor->hasFocus());
    QCOMPARE(editor->text(), QStringLiteral("40.000"));
    editor->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key(key));
    QCOMPARE(s.messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QVERIFY(editor->isVisible());
        QTest::keyClick(editor, Qt::Key_Escape);
    }
    QVERIFY(!editor->isVisible());
    QCOMPARE(s.prod()->item(s.rowOf(2), 7)->text(), cell);
    QCOMPARE(s.prod()->currentRow(), s.rowOf(2));
    QCOMPARE(s.prod()->currentColumn(), 7);
}

void TestWorkspaceScreen::formulateThroughScreen()
{
    Screen s;
    auto* cantidad = s.find<QLineEdit>("txt_cantidad");
    cantidad->clear();
    s.find<QPushButton>("cmdFormular")->click();
    QCOMPARE(s.messages.texts(), QStringList{QStringLiteral("La cantidad a elaborar debe ser numérica")});
    QCOMPARE(s.messages.shown[0].icon, Messages::Icon::Error);
    s.messages.clear();
    QTest::keyClicks(cantidad, QStringLiteral("100"));
    s.find<QPushButton>("cmdFormular")->click();
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.texts().join(u'|')));
    QCOMPARE(s.find<QLineEdit>("txtPorH")->text(), QStringLiteral("100.00"));
    QCOMPARE(s.find<QLineEdit>("txtPorH")->palette().color(QPalette::Base), GridHelper::vbColor(VbColor::White));
    QCOMPARE(cantidad->text(), QStringLiteral("100.00"));
    QVERIFY(!s.w->workspace().rsAnalisis.empty());
    // Maize first: it has the largest share.
    QCOMPARE(s.prod()->item(0, 1)->text(), QStringLiteral("Maíz"));
}

void TestWorkspaceScreen::contributionsWindow()
{
    Screen s;
    s.w->workspace().findPropiedad(1)->minimo = 60;
    QString caption, largest;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget* modal = QApplication::activeModalWidget();
        caption = modal->windowTitle();
        largest = modal->findChild<QLabel*>(QStringLiteral("Label1_1"))->text();
        QTRY_COMPARE(s.messages.shown.size(), 1);
        modal->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    });
    s.find<QPushButton>("cmdFormular")->click();
    QCOMPARE(caption, QStringLiteral("PROBLEMA CON RESTRICCIÓN: Mínimo para Proteína = 60.00"));
    QCOMPARE(largest, QStringLiteral("17.28")); // soy at its 40 % maximum
    QCOMPARE(s.messages.shown[0].text, QStringLiteral("No es posible alcanzar el Mínimo para la propiedad Proteína"));
    QCOMPARE(s.messages.shown[0].title, QStringLiteral("Se ha cancelado la Formulación"));
    QCOMPARE(s.messages.shown[0].icon, Messages::Icon::Error);
}

void TestWorkspaceScreen::pickersAndDuplicates()
{
    qint64 next = 2;
    WorkspaceServices services;
    services.pickIngredient = [&](QWidget*) { return std::optional<WorkspaceServices::Pick>({next, QString()}); };
    services.pickNutrient = [&](QWidget*) {
        return std::optional<WorkspaceServices::Pick>({next, QStringLiteral("Energía")});
    };
    Screen s(services);
    s.find<QToolButton>("cmdAgregarIngrediente")->click();
    QCOMPARE(s.messages.texts(), QStringList{QStringLiteral("El Ingrediente Ya se encuentra Asginado a la Fórmula")});
    s.find<QToolButton>("cmdAgregarNutriente")->click();
    QCOMPARE(s.messages.lastText(), QStringLiteral("El Nutriente Ya se encuentra Asginada a la Fórmula"));
    WorkspaceFixture::addIngredient(s.t.db(), 4, QStringLiteral("Avena"), 0.18, 89, {11.0, 2.8});
    next = 4;
    s.find<QToolButton>("cmdAgregarIngrediente")->click();
    QCOMPARE(s.prod()->rowCount(), 4);
    QCOMPARE(s.prod()->item(s.prod()->currentRow(), 1)->text(), QStringLiteral("Avena"));
    s.find<QToolButton>("cmdQuitarIngrediente")->click();
    QCOMPARE(s.prod()->rowCount(), 3);
    QVERIFY(!s.w->workspace().findProducto(4));
}

void TestWorkspaceScreen::basisOptionsCoupled()
{
    Screen s;
    s.find<QRadioButton>("Option1_0")->click(); // dry-matter ingredients with as-fed nutrients is not allowed
    QVERIFY(s.find<QRadioButton>("Option2_0")->isChecked());
    QCOMPARE(s.find<QTabWidget>("SSTab1")->tabText(1), QStringLiteral("Base Seca"));
    s.find<QRadioButton>("Option2_1")->click();
    QVERIFY(s.find<QRadioButton>("Option1_1")->isChecked());
    QCOMPARE(s.find<QTabWidget>("SSTab1")->tabText(1), QStringLiteral("Base Húmeda"));
}

void TestWorkspaceScreen::cancelReloads()
{
    Screen s;
    s.find<QToolButton>("cmdQuitarIngrediente")->click();
    QCOMPARE(s.prod()->rowCount(), 2);
    s.find<QPushButton>("cmdCancelar")->click();
    QCOMPARE(s.prod()->rowCount(), 3);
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
    s.t.db().exec(QStringLiteral("update productos set costo = 0.5, materia_seca = 91 where id_producto = 2"));
    s.find<QPushButton>("cmdCancelar")->click(); // reloaded: the marks show the catalogue's changes
    s.messages.answers << yes;
    s.w->findChild<QPushButton*>(button)->click();
    QCOMPARE(s.messages.shown.size(), 1);
    QCOMPARE(s.messages.shown[0].text, question);
    QCOMPARE(s.messages.shown[0].icon, Messages::Icon::Question);
    const bool prices = button == QStringLiteral("cmdActualizarPrecios");
    const QTableWidgetItem* cell = s.prod()->item(s.rowOf(2), prices ? 4 : 2);
    const QColor mark = GridHelper::vbColor(prices ? VbColor::Green : VbColor::Red);
    QCOMPARE(cell->background().color() == mark, !yes);
    if (yes) QCOMPARE(cell->text(), prices ? QStringLiteral("$ 0.50") : QStringLiteral("91.00 %"));
}

void TestWorkspaceScreen::popUpsShowFullPrecision()
{
    Screen s;
    auto* text8 = s.find<QLineEdit>("Text8");
    const int row = s.rowOf(2);
    emit s.prod()->cellClicked(row, 10);
    QVERIFY(text8->isVisible());
    QCOMPARE(text8->text(), QStringLiteral("25.42")); // 0.2542 stored
    emit s.prod()->cellClicked(row, 6);               // a column without a pop-up hides it
    QVERIFY(!text8->isVisible());
    auto* prop = s.find<QTableWidget>("flexProp");
    emit prop->cellClicked(0, 6);
    auto* text2 = s.find<QLineEdit>("Text2");
    QVERIFY(text2->isVisible());
    QCOMPARE(text2->text(), QStringLiteral("2.8305"));
}

void TestWorkspaceScreen::nameOpensIngredientScreen()
{
    WorkspaceServices services;
    qint64 opened = 0;
    services.editIngredient = [&](QWidget*, qint64 id) { opened = id; };
    Screen s(services);
    // What the edit screen would save: a new catalogue price.
    s.t.db().exec(QStringLiteral("update productos set costo = 0.99 where id_producto = 2"));
    emit s.prod()->cellDoubleClicked(s.rowOf(2), 1);
    QCOMPARE(opened, 2);
    QCOMPARE(s.prod()->item(s.rowOf(2), 4)->background().color(), GridHelper::vbColor(VbColor::Green));
}

void TestWorkspaceScreen::quantityFieldRefusesText()
{
    Screen s;
    auto* cantidad = s.find<QLineEdit>("txt_cantidad");
    cantidad->setFocus();
    QTRY_VERIFY(cantidad->hasFocus());
    cantidad->setText(QStringLiteral("cien"));
    QTest::keyClick(cantidad, Qt::Key_Return);
    QCOMPARE(s.messages.texts(), QStringList{QStringLiteral("Debe ingresar un valor Numérico")});
    QTRY_VERIFY(cantidad->hasFocus());
    cantidad->setText(QStringLiteral("250"));
    QTest::keyClick(cantidad, Qt::Key_Return);
    QCOMPARE(s.w->workspace().cantidad, 250.0);
}

QTEST_MAIN(TestWorkspaceScreen)
#include "test_workspace_screen.moc"
