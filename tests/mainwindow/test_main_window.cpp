/*
 * Drives the main window and the catalogue, register and header screens it opens, each test
 * building its own TempDatabase, a ScriptedMessages that records what would have been shown or
 * reported, and a window or screen over that context. Modal screens are met by whenModal callbacks
 * registered before the action that opens them, so a test inspects and closes each dialog instead
 * of blocking on it. Data-driven tests pass ScreenMaker factories through QFETCH. The checks cover
 * start-up state, the stored formulation type and its write-back, layout, menu contents, Alt
 * letters and keyboard flow through edit screens.
 */
#include "catalog/customer_edit_screen.h"
#include "catalog/customer_list_screen.h"
#include "catalog/ingredient_edit_screen.h"
#include "catalog/ingredient_list_screen.h"
#include "catalog/ingredient_values_screen.h"
#include "catalog/modal.h"
#include "catalog/nutrient_edit_screen.h"
#include "catalog/nutrient_list_screen.h"
#include "common/numeric_input.h"
#include "register/formula_header_screen.h"
#include "register/formula_register_screen.h"
#include "mainwindow/about_screen.h"
#include "mainwindow/main_window.h"
#include "mainwindow/screen_services.h"
#include "support/mnemonics.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

using ScreenMaker = std::function<QDialog*(AppContext&, Messages&)>;
// Registers the std::function type with Qt's meta-type system, which addColumn<ScreenMaker> and
// QFETCH need to hold factories in data rows.
Q_DECLARE_METATYPE(ScreenMaker)

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void startsOnTemporaryDatabase();
    void startAndCloseLeaveFileUntouched();
    void storedTypeSelected_data();
    void storedTypeSelected();
    void clickingTypeButtons();
    void layoutAroundCentre();
    void aboutScreen();
    void salirCloses();
    void catalogueEntries();
    void catalogueEntryOpensScreen_data();
    void catalogueEntryOpensScreen();
    void typeButtonWriteFails();
    void acceleratorsDoNotClash_data();
    void acceleratorsDoNotClash();
    void acceleratorPressesItsButton_data();
    void acceleratorPressesItsButton();
    void enterCarriesThroughAScreen_data();
    void enterCarriesThroughAScreen();
    void headerTabOrder();
};

namespace {
// The index is appended to the object name, so i = 2 looks up "btnTipoFormulacion2"; findChild
// returns null when no child has that name.
QToolButton* typeButton(MainWindow& w, int i)
{
    return w.findChild<QToolButton*>(QStringLiteral("btnTipoFormulacion%1").arg(i));
}
} // namespace

// A fresh temporary database starts with type 1 in force: its button shows the enabled picture and
// the others the disabled one.
void TestMainWindow::startsOnTemporaryDatabase()
{
    TempDatabase t;
    ScriptedMessages messages;
    MainWindow w(t.ctx, messages);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.objectName(), QStringLiteral("menu"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Kornalia - Formulación de raciones al mínimo costo"));
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("txtVersion"))->text(), QStringLiteral("2.01.1"));
    QVERIFY(w.isSelected(1));
    QVERIFY(!w.isSelected(2));
    // Equal cache keys mean the button holds the very icon the window hands out, not just a
    // similar-looking image.
    QCOMPARE(typeButton(w, 1)->icon().cacheKey(), w.imgBaseHab(1).cacheKey());
    QCOMPARE(typeButton(w, 2)->icon().cacheKey(), w.imgBaseDes(2).cacheKey());
    // Only the first and last menu titles are fixed in place; the others need only be present.
    QStringList menus;
    for (QAction* a : w.menuBar()->actions()) menus << a->text();
    QCOMPARE(menus.first(), QStringLiteral("&Datos del Sistema"));
    QVERIFY(menus.contains(QStringLiteral("&Fórmulas")));
    QVERIFY(menus.contains(QStringLiteral("&Ayuda")));
    QCOMPARE(menus.last(), QStringLiteral("&Salir"));
    QVERIFY(messages.shown.isEmpty());
}

// A start that changes nothing leaves the file byte for byte: opening the register and closing
// everything included.
void TestMainWindow::startAndCloseLeaveFileUntouched()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kornalia.mdb"));
    {
        AppContext first;
        // The test treats a false result from start as a successful start.
        QVERIFY(!AppContext::start(first, path, Database::OpenMode::CreateIfMissing));
        // With type 3 already stored, the type the main window writes at start-up matches what is
        // there.
        first.conn().exec(QStringLiteral("update parametros set idBase = 3, idCliente = 0"));
    }
    // The first context has gone out of scope, so the bytes are read after it has let go of the
    // file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    AppContext ctx;
    QVERIFY(!AppContext::start(ctx, path, Database::OpenMode::CreateIfMissing));
    ScriptedMessages messages;
    {
        MainWindow w(ctx, messages);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.isSelected(3));
        // Registered before openRegister so the register dialog is closed as soon as it comes up
        // modal and the call returns.
        whenModal([](QWidget* modal) { modal->close(); });
        w.openRegister();
        w.close();
    }
    // Replacing ctx with an empty AppContext drops its hold on the database, so the final read
    // sees the file after everything is closed.
    ctx = AppContext();
    QVERIFY(messages.shown.isEmpty());
    QVERIFY(messages.errors.isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == before);
}

// Each row gives the value put into parametros.idBase and the button expected selected; 7 lies
// outside 1..3, so no button is selected.
void TestMainWindow::storedTypeSelected_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("selected"); // 0: none
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("outside 1..3") << 7 << 0;
}

void TestMainWindow::storedTypeSelected()
{
    QFETCH(int, stored);
    QFETCH(int, selected);
    TempDatabase t;
    // Customer 7 is stored too, to check that gIdCliente is loaded along with the type.
    t.db().exec(QStringLiteral("update parametros set idBase = ?, idCliente = 7"), {stored});
    // reopen gives a new context that reads the values at start; QVERIFY(ctx) checks one was
    // obtained.
    auto ctx = t.reopen();
    QVERIFY(ctx);
    // Show that the start-up write happens: clear the row's type first.
    ctx->conn().exec(QStringLiteral("update parametros set idBase = null"));
    ScriptedMessages messages;
    MainWindow w(*ctx, messages);
    // Exactly the expected button is selected, or none when selected is 0.
    for (int i = 1; i <= 3; ++i) QCOMPARE(w.isSelected(i), i == selected);
    // The context keeps the stored number even out of range: 7 stays 7 while no button shows it.
    QCOMPARE(ctx->gIdBase, qint64(stored));
    QCOMPARE(ctx->gIdCliente, qint64(7));
    // A null column comes back as an invalid QVariant, so for 7 the null set above survives,
    // proving nothing is written; for 2 or 3 the start-up write has restored the value.
    const QVariant written = ctx->conn().scalar(QStringLiteral("select idBase from parametros"));
    if (selected)
        QCOMPARE(written.toInt(), stored);
    else
        QVERIFY(!written.isValid());
}

void TestMainWindow::clickingTypeButtons()
{
    TempDatabase t;
    ScriptedMessages messages;
    MainWindow w(t.ctx, messages);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The window is activated and the activation awaited first; the drop-down checked below
    // depends on it.
    w.activateWindow();
    QTRY_VERIFY(w.wasActivated());
    typeButton(w, 2)->click();
    QVERIFY(w.isSelected(2));
    QVERIFY(!w.isSelected(1));
    QCOMPARE(t.ctx.gIdBase, qint64(2));
    QCOMPARE(t.db().scalar(QStringLiteral("select idBase from parametros")).toInt(), 2);
    // After the first activation a selection drops "&Fórmulas" down.
    QTRY_VERIFY(w.formulasMenu()->isVisible());
    w.formulasMenu()->close();
    QTRY_VERIFY(!w.formulasMenu()->isVisible());
    // The selected button again: written again and dropped down again.
    t.db().exec(QStringLiteral("update parametros set idBase = 9"));
    typeButton(w, 2)->click();
    QCOMPARE(t.db().scalar(QStringLiteral("select idBase from parametros")).toInt(), 2);
    QTRY_VERIFY(w.formulasMenu()->isVisible());
    w.formulasMenu()->close();
}

void TestMainWindow::layoutAroundCentre()
{
    TempDatabase t;
    ScriptedMessages messages;
    MainWindow w(t.ctx, messages);
    // A fixed size makes the geometry comparisons below repeatable.
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* centre = w.findChild<QLabel*>(QStringLiteral("imgSeleccion"));
    // Button 1 to the left of the centre picture, button 2 to its right, button 3 below it.
    QVERIFY(typeButton(w, 1)->geometry().right() <= centre->geometry().left());
    QVERIFY(typeButton(w, 2)->geometry().left() >= centre->geometry().right());
    QVERIFY(typeButton(w, 3)->geometry().top() >= centre->geometry().bottom());
    auto* logo = w.findChild<QLabel*>(QStringLiteral("imgLogoTalvero"));
    // The logo must sit wholly inside the right half of the window.
    QVERIFY(logo->geometry().right() < w.width());
    QVERIFY(logo->geometry().left() > w.width() / 2);
}

void TestMainWindow::aboutScreen()
{
    // The about screen is built on its own, without a database or main window.
    AboutScreen about;
    QCOMPARE(about.objectName(), QStringLiteral("frmacercade"));
    QStringList texts;
    for (QLabel* l : about.findChildren<QLabel*>()) texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("Sistema de Administración y Optimización de Fórmulas de Elaboración")));
    // One version everywhere: the program's, as the main window and `kornalia --version` show it.
    QVERIFY(texts.contains(QStringLiteral("Versión 2.01.1")));
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    about.activateWindow();
    // QTRY_VERIFY polls because the title may only be cleared once the activation has been
    // processed.
    QTRY_VERIFY(about.findChild<QGroupBox*>()->title().isEmpty());
}

void TestMainWindow::salirCloses()
{
    TempDatabase t;
    ScriptedMessages messages;
    MainWindow w(t.ctx, messages);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Both exit actions are tried, the window shown again in between, and each must hide it.
    w.findChild<QAction*>(QStringLiteral("salir"))->trigger();
    QVERIFY(!w.isVisible());
    w.show();
    w.findChild<QAction*>(QStringLiteral("mnuSalir2"))->trigger();
    QVERIFY(!w.isVisible());
}

namespace {
// Lists a menu as "objectName=text" per action and "-" per separator; an action with no object
// name gives a leading "=", as in "=&Ingredientes".
QStringList entries(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + u'=' + a->text());
    return out;
}
} // namespace

void TestMainWindow::catalogueEntries()
{
    TempDatabase t;
    ScriptedMessages messages;
    MainWindow w(t.ctx, messages);
    QCOMPARE(entries(w.findChild<QMenu*>(QStringLiteral("datos"))),
             (QStringList{"=&Ingredientes", "=&Nutrientes", "mnuBaseDatos=&Base de Datos...", "-", "mnuSalir2=Salir"}));
    QCOMPARE(entries(w.findChild<QMenu*>(QStringLiteral("productos"))),
             (QStringList{"mnuNueIng=Nuevo Ingrediente", "mnuConIng=Consultas"}));
    QCOMPARE(entries(w.findChild<QMenu*>(QStringLiteral("propiedades"))),
             (QStringList{"mnuNUeNut=Nuevo Nutriente", "mnuConNut=Consultas"}));
    auto* clientes = w.findChild<QMenu*>(QStringLiteral("mnuClientes"));
    // The customer submenu hangs off the formulas menu, found by its menu action.
    QVERIFY(w.formulasMenu()->actions().contains(clientes->menuAction()));
    QCOMPARE(clientes->title(), QStringLiteral("Clientes"));
    QCOMPARE(entries(clientes), (QStringList{"mnuNuevoCliente=Nuevo", "mnuClienteConsultas=Consultas"}));
}

// Each row pairs an action's object name with the object name of the modal screen it must open.
void TestMainWindow::catalogueEntryOpensScreen_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("screen");
    QTest::newRow("new ingredient") << "mnuNueIng"
                                    << "frmproducto";
    QTest::newRow("ingredients") << "mnuConIng"
                                 << "frmproductos";
    QTest::newRow("new nutrient") << "mnuNUeNut"
                                  << "frmpropiedad";
    QTest::newRow("nutrients") << "mnuConNut"
                               << "frmpropiedades";
    QTest::newRow("new customer") << "mnuNuevoCliente"
                                  << "frmCliente";
    QTest::newRow("customers") << "mnuClienteConsultas"
                               << "frmClientes";
}

void TestMainWindow::catalogueEntryOpensScreen()
{
    QFETCH(QString, entry);
    QFETCH(QString, screen);
    TempDatabase t;
    ScriptedMessages messages;
    MainWindow w(t.ctx, messages);
    w.show();
    QString opened;
    bool typePicture = false;
    QStringList clashes;
    // The callback records the screen's name, its Alt-letter clashes and clipped labels, and
    // whether its type picture holds a pixmap, then closes it so the trigger returns.
    whenModal([&](QWidget* modal) {
        opened = modal->objectName();
        clashes = mnemonicClashes(modal) + clippedLabels(modal);
        if (auto* picture = modal->findChild<QLabel*>(QStringLiteral("picTipoFormulacion")))
            typePicture = !picture->pixmap().isNull();
        modal->close();
    });
    // opened is checked right after, so the screen must come up and be closed before trigger
    // returns.
    w.findChild<QAction*>(entry)->trigger();
    QCOMPARE(opened, screen);
    // Only the two list screens are required to show the type picture.
    if (screen == "frmproductos" || screen == "frmpropiedades") QVERIFY(typePicture);
    QVERIFY(messages.shown.isEmpty());
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u',')));
}

void TestMainWindow::typeButtonWriteFails()
{
    TempDatabase t;
    ScriptedMessages messages;
    MainWindow w(t.ctx, messages);
    t.stopWrites(); // the database can no longer be written
    typeButton(w, 2)->click();
    // Exactly one error is reported for the failed write.
    QCOMPARE(messages.errors.size(), 1);
    // What failed, and why in Spanish; the engine's own text stays for "Detalle".
    QVERIFY2(messages.errors[0].message.startsWith(
                 QStringLiteral("No es posible grabar el Registro\n\nLa base de datos no se puede grabar: ")),
             qPrintable(messages.errors[0].message));
    QCOMPARE(messages.errors[0].code, 8);
    // The type in force stays the one shown.
    QCOMPARE(t.ctx.gIdBase, qint64(1));
    QVERIFY(w.isSelected(1));
    QVERIFY(!w.isSelected(2));
    // The icon check confirms button 2 still shows its disabled picture after the failed click.
    QCOMPARE(typeButton(w, 2)->icon().cacheKey(), w.imgBaseDes(2).cacheKey());
}

// Each row is a factory for one screen over the test's context, covering both list modes and new
// and saved edit screens.
void TestMainWindow::acceleratorsDoNotClash_data()
{
    QTest::addColumn<ScreenMaker>("make");
    // The identity lambda turns a lambda into a ScreenMaker, as the explicit ScreenMaker(...) does
    // in the other rows, since the row takes the column's type.
    auto screen = [](ScreenMaker m) { return m; };
    QTest::newRow("ingredient list") << screen([](AppContext& c, Messages& m) -> QDialog* {
        return new IngredientListScreen(c, m, ListMode::ABM);
    });
    QTest::newRow("ingredient list, picking") << ScreenMaker(
        [](AppContext& c, Messages& m) -> QDialog* { return new IngredientListScreen(c, m, ListMode::BUSCAR); });
    QTest::newRow("nutrient list") << ScreenMaker(
        [](AppContext& c, Messages& m) -> QDialog* { return new NutrientListScreen(c, m, ListMode::ABM); });
    QTest::newRow("nutrient list, picking") << ScreenMaker(
        [](AppContext& c, Messages& m) -> QDialog* { return new NutrientListScreen(c, m, ListMode::BUSCAR); });
    QTest::newRow("customer list") << ScreenMaker(
        [](AppContext& c, Messages& m) -> QDialog* { return new CustomerListScreen(c, m, ListMode::ABM); });
    QTest::newRow("customer list, picking") << ScreenMaker(
        [](AppContext& c, Messages& m) -> QDialog* { return new CustomerListScreen(c, m, ListMode::BUSCAR); });
    QTest::newRow("ingredient, new") << ScreenMaker(
        [](AppContext& c, Messages& m) -> QDialog* { return new IngredientEditScreen(c, m, std::nullopt); });
    // Id 1 is the product the test inserts before building the screen.
    QTest::newRow("ingredient, saved") << ScreenMaker(
        [](AppContext& c, Messages& m) -> QDialog* { return new IngredientEditScreen(c, m, qint64(1)); });
    QTest::newRow("nutrient") << ScreenMaker(
        [](AppContext& c, Messages& m) -> QDialog* { return new NutrientEditScreen(c, m, std::nullopt); });
    QTest::newRow("customer") << ScreenMaker(
        [](AppContext& c, Messages& m) -> QDialog* { return new CustomerEditScreen(c, m, 0); });
    QTest::newRow("nutrient values") << ScreenMaker([](AppContext& c, Messages& m) -> QDialog* {
        return new IngredientValuesScreen(c, m, 1, QStringLiteral("Maíz"));
    });
    QTest::newRow("formula register") << ScreenMaker([](AppContext& c, Messages& m) -> QDialog* {
        // The register gets catalogue services built with an empty pixmap and a callback that
        // ignores the rows it is handed.
        return new FormulaRegisterScreen(
            c, m, catalogueServices(c, m, QPixmap()), QPixmap(), [](QWidget*, const std::vector<RegisterRow>&) {});
    });
    QTest::newRow("formula header, new") << ScreenMaker([](AppContext& c, Messages& m) -> QDialog* {
        // The picker returns an empty optional, so picking never yields a choice.
        return new FormulaHeaderScreen(c, m, FormulaHeaderForm{}, [](QWidget*) { return std::optional<Pick>(); });
    });
    QTest::newRow("formula header, saved") << ScreenMaker([](AppContext& c, Messages& m) -> QDialog* {
        FormulaHeaderForm form;
        form.nuevo = false;
        return new FormulaHeaderScreen(c, m, form, [](QWidget*) { return std::optional<Pick>(); });
    });
}

// One set of words and Alt letters for the same actions in every screen, and no letter with two
// owners inside a screen.
void TestMainWindow::acceleratorsDoNotClash()
{
    QFETCH(ScreenMaker, make);
    TempDatabase t;
    // Product 1 gives the saved-ingredient and nutrient-values screens a row to load.
    t.db().exec(QStringLiteral("insert into productos values (1, '1', 'Maíz', 'kg', 0.2, 88, 1)"));
    ScriptedMessages messages;
    std::unique_ptr<QDialog> screen(make(t.ctx, messages));
    const QStringList clashes = mnemonicClashes(screen.get());
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u',')));
    // Maps a plain word to its expected text with the Alt letter after the '&'; "Cerrar" maps to a
    // text no such button can carry, so a button labelled "&Cerrar" strips to "Cerrar" and then
    // fails the comparison.
    static const QMap<QString, QString> words{
        {"Buscar", "&Buscar"},           {"Limpiar", "Lim&piar"},         {"Nuevo", "&Nuevo"},
        {"Editar", "&Editar"},           {"Eliminar", "Eli&minar"},       {"Imprimir", "&Imprimir"},
        {"Seleccionar", "&Seleccionar"}, {"Nutrientes", "Nut&rientes"},   {"Grabar", "&Grabar"},
        {"Cancelar", "C&ancelar"},       {"Salir", "Sa&lir"},             {"Cerrar", "(Salir, as elsewhere)"}};
    int shared = 0;
    for (QAbstractButton* b : screen->findChildren<QAbstractButton*>()) {
        // Removing every '&' gives the plain word, e.g. "Lim&piar" becomes "Limpiar".
        const QString plain = QString(b->text()).remove(u'&');
        if (!words.contains(plain)) continue;
        ++shared;
        QCOMPARE(b->text(), words.value(plain));
    }
    // At least two known buttons are required, so a screen with none of these words cannot pass by
    // default.
    QVERIFY(shared >= 2);
}

// Each row gives the screen factory, the object name of the modal the key must open, and the key
// pressed with Alt.
void TestMainWindow::acceleratorPressesItsButton_data()
{
    QTest::addColumn<ScreenMaker>("make");
    QTest::addColumn<QString>("opens");
    QTest::addColumn<int>("key");
    QTest::newRow("customer list, Alt+N: Nuevo") << ScreenMaker([](AppContext& c, Messages& m) -> QDialog* {
        return new CustomerListScreen(c, m, ListMode::ABM);
    }) << "frmCliente" << int(Qt::Key_N);
    QTest::newRow("ingredient, Alt+R: Nutrientes")
        << ScreenMaker([](AppContext& c, Messages& m) -> QDialog* { return new IngredientEditScreen(c, m, qint64(1)); })
        << "frmproducto_propiedades" << int(Qt::Key_R);
    QTest::newRow("register, Alt+N: Nuevo") << ScreenMaker([](AppContext& c, Messages& m) -> QDialog* {
        return new FormulaRegisterScreen(c, m, catalogueServices(c, m, QPixmap()), QPixmap());
    }) << "frmoptimizacion" << int(Qt::Key_N);
}

void TestMainWindow::acceleratorPressesItsButton()
{
    QFETCH(ScreenMaker, make);
    QFETCH(QString, opens);
    QFETCH(int, key);
    TempDatabase t;
    t.db().exec(QStringLiteral("insert into productos values (1, '1', 'Maíz', 'kg', 0.2, 88, 1)"));
    ScriptedMessages messages;
    std::unique_ptr<QDialog> screen(make(t.ctx, messages));
    screen->show();
    screen->activateWindow();
    // The screen must be the active window for the Alt press to reach its buttons.
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    QString opened;
    whenModal([&opened](QWidget* modal) {
        opened = modal->objectName();
        modal->close();
    });
    QTest::keyClick(screen.get(), Qt::Key(key), Qt::AltModifier);
    // QTRY_COMPARE polls, since the modal may only open once queued events are processed.
    QTRY_COMPARE(opened, opens);
}

void TestMainWindow::enterCarriesThroughAScreen_data()
{
    // Typed into the screen's first box, then Enter after each text: Enter moves on box by box, from
    // the last box to "Grabar", and on "Grabar" saves.
    QTest::addColumn<ScreenMaker>("make");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("stored"); // a query whose count is 1 once saved
    QTest::newRow("customer") << ScreenMaker([](AppContext& c, Messages& m) -> QDialog* {
        return new CustomerEditScreen(c, m, 0);
    }) << QStringList{"Granja Sur", "Ruta 5", "Azul", "555", "granja@sur"}
                              << "select count(*) from clientes where nombre='Granja Sur' and mail='granja@sur'";
    QTest::newRow("nutrient") << ScreenMaker([](AppContext& c, Messages& m) -> QDialog* {
        return new NutrientEditScreen(c, m, std::nullopt);
    }) << QStringList{"Lisina", "%"} << "select count(*) from propiedades where nombre='Lisina' and unidad='%'";
    QTest::newRow("ingredient") << ScreenMaker([](AppContext& c, Messages& m) -> QDialog* {
        return new IngredientEditScreen(c, m, std::nullopt);
    }) << QStringList{"44", "Harina de Soja", "Kg", "0.45", "89"}
                                << "select count(*) from productos where nombre='Harina de Soja' and costo=0.45";
}

void TestMainWindow::enterCarriesThroughAScreen()
{
    QFETCH(ScreenMaker, make);
    QFETCH(QStringList, texts);
    QFETCH(QString, stored);
    NumericInput::installButtonKeys();
    TempDatabase t;
    ScriptedMessages messages;
    std::unique_ptr<QDialog> screen(make(t.ctx, messages));
    screen->show();
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    for (const QString& text : texts) {
        // Each text goes into whichever widget holds focus, so the texts must follow the screen's
        // focus order.
        QWidget* box = QApplication::focusWidget();
        QVERIFY(box);
        // An editable combo's line edit is cleared first so the typed text replaces whatever it
        // held.
        if (auto* combo = qobject_cast<QComboBox*>(box)) combo->lineEdit()->clear();
        QTest::keyClicks(box, text);
        // Return goes to the widget still focused after typing, moving focus to the next box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // After the last box, focus must have reached the save button, and nothing is stored yet.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdUpdate"));
    QCOMPARE(t.db().scalar(stored).toInt(), 0);
    // Return on the save button stores the record, and no message may come up on the way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(u'|')));
    QCOMPARE(t.db().scalar(stored).toInt(), 1);
}

// Tab visits the header screen from top to bottom; Enter after the product goes to "Grabar", and
// Enter there saves.
void TestMainWindow::headerTabOrder()
{
    NumericInput::installButtonKeys();
    TempDatabase t;
    ScriptedMessages messages;
    FormulaHeaderForm form;
    form.nuevo = false;
    form.codigo = QStringLiteral("10");
    form.producto = QStringLiteral("Iniciador");
    // The picker returns an empty optional, so no customer is ever picked.
    FormulaHeaderScreen screen(t.ctx, messages, form, [](QWidget*) { return std::optional<Pick>(); });
    screen.show();
    screen.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    // Focus starts on the product box, which is the first entry of the expected order.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtProducto"));
    QStringList visited{QStringLiteral("txtProducto")};
    // Four Tabs from the product box give the five names compared below.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{"txtProducto", "cmdCliente", "chkNuevaVersion", "cmdGrabar", "cmdCancelar"}));
    // Focus is put back on the product box so a single Return can be shown to move to Grabar.
    screen.findChild<QLineEdit*>(QStringLiteral("txtProducto"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdGrabar"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return on Grabar accepts the dialog.
    QCOMPARE(screen.result(), int(QDialog::Accepted));
}

// QTEST_MAIN builds the application and runs each private slot; the moc include supplies the
// Q_OBJECT code for the class declared in this file.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
