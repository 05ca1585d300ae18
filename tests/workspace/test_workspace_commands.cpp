/*
 * Drives the workspace screen's commands with Qt Test and checks that each command, fired from its
 * button or from its menu entry, leaves the same trace: service calls, messages, line counts, undo
 * text and whether the window stays open. Screen builds a workspace screen over a temporary
 * database filled by the fixture, with services that only log their names and return nothing.
 * ModalWatch polls for modal windows and acts on each new one, which lets a test answer or reject
 * a dialog whose event loop is still running inside the click that opened it. AsIngredient builds
 * the save-as-ingredient screen directly over a loaded workspace, so its fields, checks, saving
 * and closing can be tested without the workspace screen.
 */
#include "common/figure_format.h"
#include "data/statement.h"
#include "support/mnemonics.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "workspace/as_ingredient_screen.h"
#include "workspace/formulation_workspace.h"
#include "workspace/mix_as_ingredient.h"
#include "workspace/workspace_grid_models.h"
#include "workspace/workspace_screen.h"
#include "workspace_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Registers Basis with the meta-type system so recalculate_data can hold it in a data column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(Basis)

// The workspace's commands from their buttons and from the "Opciones" menu, the recalculation screen
// and the screen that saves the mix as an ingredient.
class TestWorkspaceCommands : public QObject {
    Q_OBJECT
private slots:
    // Each _data slot feeds rows to the slot of the same name, and QFETCH reads the values by
    // column name.
    void commandFromButtonAndMenu_data();
    void commandFromButtonAndMenu();
    void optionsMenu();
    void acceleratorsDoNotClash();
    void altLetterOpensItsScreen_data();
    void altLetterOpensItsScreen();
    void recalculate_data();
    void recalculate();
    void recalculateWithoutIngredients();
    void asIngredientOpens_data();
    void asIngredientOpens();
    void asIngredientSaves();
    void asIngredientRefusalKeepsScreen();
    void asIngredientCostLeft();
    void asIngredientClose_data();
    void asIngredientClose();
};

namespace {

// Acts on every modal window that opens while it lives, once it is on screen.
class ModalWatch {
public:
    // A dialog opened by a click runs its own event loop inside that click, so no code after the
    // click runs until the dialog closes. A timer keeps firing inside that loop, which is why the
    // watch polls every 5 ms instead of acting after the call returns.
    explicit ModalWatch(std::function<void(QWidget*)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // A window already handled, or one not yet visible, is skipped; an invisible one is
            // picked up on a later tick once it is shown.
            if (!w || !w->isVisible() || w == m_last) return;
            m_last = w;
            m_act(w);
        });
        m_timer.start();
    }

private:
    std::function<void(QWidget*)> m_act;
    // The timer is a member, so polling stops when the watch goes out of scope at the end of a
    // test.
    QTimer m_timer;
    // QPointer becomes null when the handled window is destroyed, so a later dialog created at the
    // same address is still seen as new.
    QPointer<QWidget> m_last;
};

struct Screen {
    TempDatabase t;
    ScriptedMessages messages;
    QStringList log; // what the screen asked of the services
    std::unique_ptr<WorkspaceScreen> w;
    // id picks the formula the screen loads; extra runs on the database after the fixture's rows
    // and before the screen is built, so added rows are part of what it loads.
    explicit Screen(qint64 id = 1, std::function<void(Database&)> extra = {})
    {
        WorkspaceFixture::fill(t.db());
        if (extra) extra(t.db());
        WorkspaceServices services;
        // Both pickers return an empty optional, which means the pick was cancelled, so an add
        // command goes no further than the log entry.
        services.pickIngredient = [this](QWidget*) {
            log << "pickIngredient";
            return std::optional<Pick>();
        };
        services.pickNutrient = [this](QWidget*) {
            log << "pickNutrient";
            return std::optional<Pick>();
        };
        services.editIngredient = [this](QWidget*, qint64) { log << "editIngredient"; };
        services.showNutrientValues = [this](QWidget*, qint64, const QString&) { log << "showNutrientValues"; };
        // No header writer comes back, so a save stops after asking for the header, and its log
        // entry is what the command test sees.
        services.askHeader = [this](QWidget*, const WorkspaceServices::SaveRequest&) {
            log << "askHeader";
            return std::optional<FormulaRepository::HeaderWriter>();
        };
        w = std::make_unique<WorkspaceScreen>(t.ctx, messages, id, std::move(services));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    template <typename T> T* find(const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }
    const Formula& formula() { return w->workspace().formula(); }
    // Buttons are searched before actions; the cmd names belong to buttons and the mnu names to
    // menu actions, and a name that matches neither fails the test.
    void trigger(const QString& name)
    {
        if (auto* b = w->findChild<QAbstractButton*>(name))
            b->click();
        else if (auto* a = w->findChild<QAction*>(name))
            a->trigger();
        else
            QFAIL(qPrintable(QStringLiteral("no command ") + name));
    }
};

QChar altLetter(const QString& text)
{
    // Returns a null QChar for text with no mnemonic, which acceleratorsDoNotClash uses to skip
    // such buttons.
    return mnemonicLetter(text);
}

// A menu's entries as their captions, "-" for a separator.
QStringList entries(QMenu* menu)
{
    QStringList out;
    // Separators have no caption, so they appear as "-" to keep their position in the compared
    // list.
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

// effect is a piece of text looked for in the joined trace of the button's run; the menu's run
// must then match that trace exactly.
void TestWorkspaceCommands::commandFromButtonAndMenu_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("effect"); // part of what happens
    // After formulating, the newest undo step is the formulation, so its text appears in the
    // summary part of the trace.
    QTest::newRow("formular") << "cmdFormular" << "mnuFormular" << "deshacer=Formular Mínimo Costo;";
    QTest::newRow("grabar") << "cmdGrabar" << "mnuGrabar" << "askHeader";
    // An empty undo text after Cancelar shows that the price edit made before the command was
    // discarded.
    QTest::newRow("cancelar") << "cmdCancelar" << "mnuCancelar" << "deshacer=;";
    // A "modal:" effect names the dialog the command opened, as logged by the watch before it
    // rejects the dialog.
    QTest::newRow("guardar como ingrediente") << "cmdComoProducto" << "mnuComoProducto" << "modal:frmComoProducto";
    QTest::newRow("recalcular") << "cmdRecalcular" << "mnuRecalcular" << "modal:frmRecalcular";
    QTest::newRow("agregar nutriente") << "cmdAgregarNutriente" << "mnuAgregarNutriente" << "pickNutrient";
    // The fixture's formula has two nutrients and three ingredients, so one removal leaves 1 and
    // 2.
    QTest::newRow("quitar nutriente") << "cmdQuitarNutriente" << "mnuQuitarNutriente" << "nutrientes=1;";
    QTest::newRow("agregar ingrediente") << "cmdAgregarIngrediente" << "mnuAgregarIngrediente" << "pickIngredient";
    QTest::newRow("quitar ingrediente") << "cmdQuitarIngrediente" << "mnuQuitarIngrediente" << "ingredientes=2;";
    QTest::newRow("ver nutrientes") << "cmdVerNutrientes" << "mnuVerNutrientes" << "showNutrientValues";
    // Both update commands ask for confirmation; the trace holds the question's text, appended
    // from the scripted messages.
    QTest::newRow("actualizar materia seca")
        << "cmdActualizarMS" << "mnuActualizarMS" << "Confirma la Actualización de la Materia Seca para los Ingredientes?";
    QTest::newRow("actualizar precios") << "cmdActualizarPrecios" << "mnuActualizarPrecios"
                                        << "Confirma la Actualización de los Precios para los Ingredietnes?";
    // Closing asks whether to save; the scripted No lets the screen close, so the summary ends
    // with "cerrada".
    QTest::newRow("salir") << "cmdSalir" << "mnuSalir" << "cerrada";
}

// A button and its menu entry do the same.
void TestWorkspaceCommands::commandFromButtonAndMenu()
{
    QFETCH(QString, button);
    QFETCH(QString, entry);
    QFETCH(QString, effect);
    QStringList effects;
    // Each command gets a fresh Screen so the button run and the menu run start from the same
    // database and formula.
    for (const QString& command : {button, entry}) {
        Screen s;
        // Something to undo, save or discard.
        s.w->workspace().commitEdit(FormulationWorkspace::EditKind::Price, QStringLiteral("costo_humeda"), 1,
                                    QStringLiteral("0.3"));
        s.messages.choices = {Messages::Answer::No}; // closing: do not save
        ModalWatch watch([&s](QWidget* modal) {
            s.log << QStringLiteral("modal:") + modal->objectName();
            // reject is queued so it runs inside the dialog's own event loop once that loop has
            // started, ending it and letting the triggering call return.
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        });
        s.trigger(command);
        // Gives the queued reject and any pending timer ticks time to run before the state is
        // read.
        QTest::qWait(20);
        const Formula& f = s.formula();
        s.log << s.messages.texts();
        // Summary of the state after the command, e.g.
        // "ingredientes=3;nutrientes=2;deshacer=…;abierta"; the undo text is empty when nothing is
        // left to undo.
        s.log << QStringLiteral("ingredientes=%1;nutrientes=%2;deshacer=%3;%4")
                     .arg(f.ingredients.size())
                     .arg(f.nutrients.size())
                     .arg(s.w->workspace().document().history().undoText(),
                          s.w->isVisible() ? QStringLiteral("abierta") : QStringLiteral("cerrada"));
        // Service calls, modal names, message texts and the summary are joined with '|' into one
        // string per run.
        effects << s.log.join(u'|');
    }
    // The effect is checked on the button's trace only; the comparison below carries it over to
    // the menu's trace.
    QVERIFY2(effects[0].contains(effect), qPrintable(effects[0]));
    QCOMPARE(effects[1], effects[0]);
}

void TestWorkspaceCommands::optionsMenu()
{
    Screen s;
    QMenuBar* bar = s.w->findChild<QMenuBar*>();
    QVERIFY(bar);
    // The bar holds a single top-level entry; captions keep their '&', so the Alt letter is part
    // of what is compared.
    QCOMPARE(bar->actions().size(), 1);
    QCOMPARE(bar->actions()[0]->text(), QStringLiteral("&Opciones"));
    QMenu* opciones = s.find<QMenu>("mnuOpciones");
    QCOMPARE(entries(opciones), QStringList({"Fórm&ula", "Nu&trientes", "Ingre&dientes", "-", "Sa&lir"}));
    QCOMPARE(entries(s.find<QMenu>("mnuFormula")),
             QStringList({"Formular mínimo costo", "-", "Grabar", "Cancelar", "-", "Guardar como Ingrediente",
                          "Recalcular Valores", "Composición de la fórmula", "Análisis de resultados",
                          "Diagnóstico de la fórmula", "-", "Deshacer", "Rehacer"}));
    QCOMPARE(entries(s.find<QMenu>("mnuNutrientes")), QStringList({"Agregar", "Quitar"}));
    QCOMPARE(entries(s.find<QMenu>("mnuIngredientes")),
             QStringList({"Agregar", "Quitar", "-", "Ver Nutrientes del ingrediente", "-", "Actualizar Materia Seca",
                          "Actualizar Precios"}));
}

// "Opciones" and its submenus take Alt letters that no button of the screen has; the two buttons of
// these commands have letters of their own.
void TestWorkspaceCommands::acceleratorsDoNotClash()
{
    Screen s;
    QMap<QChar, QStringList> buttons;
    // Only buttons visible within the screen count, and buttons without a mnemonic are left out;
    // the map gathers the captions sharing each letter.
    for (QAbstractButton* b : s.w->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(s.w.get()) && !altLetter(b->text()).isNull()) buttons[altLetter(b->text())] << b->text();
    // No two buttons of the screen share a letter.
    for (auto it = buttons.cbegin(); it != buttons.cend(); ++it)
        QVERIFY2(it.value().size() == 1, qPrintable(it.value().join(QStringLiteral(" / "))));
    // The letters come back in lower case, as 'r' for "&Recalcular Valores" shows; these two
    // buttons each own their letter alone.
    QCOMPARE(buttons.value(u'r'), QStringList{"&Recalcular Valores"});
    QCOMPARE(buttons.value(u'i'), QStringList{"Guardar como &Ingrediente"});
    // The set of menu letters starts with the letter of "&Opciones", and each submenu's letter
    // must be present, not taken by a button, and unique among the menu letters.
    QSet<QChar> menu{altLetter(s.w->findChild<QMenuBar*>()->actions()[0]->text())};
    QCOMPARE(*menu.begin(), QChar(u'o'));
    for (QAction* a : s.find<QMenu>("mnuOpciones")->actions()) {
        if (a->isSeparator()) continue;
        const QChar letter = altLetter(a->text());
        QVERIFY2(!letter.isNull(), qPrintable(a->text()));
        QVERIFY2(!buttons.contains(letter), qPrintable(a->text()));
        QVERIFY2(!menu.contains(letter), qPrintable(a->text()));
        menu.insert(letter);
    }
    // The top menu's letter must not be taken by any button either.
    QVERIFY(!buttons.contains(u'o'));
}

void TestWorkspaceCommands::altLetterOpensItsScreen_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("screen");
    QTest::newRow("Alt+R: Recalcular Valores") << int(Qt::Key_R) << "frmRecalcular";
    QTest::newRow("Alt+I: Guardar como Ingrediente") << int(Qt::Key_I) << "frmComoProducto";
}

void TestWorkspaceCommands::altLetterOpensItsScreen()
{
    QFETCH(int, key);
    QFETCH(QString, screen);
    Screen s;
    // The Alt key press is sent to the screen as the active window, so the test waits until it is
    // active before pressing.
    s.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    QString opened;
    ModalWatch watch([&opened](QWidget* modal) {
        opened = modal->objectName();
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    });
    // The key press can stay inside the opened dialog's event loop until the watch rejects it.
    QTest::keyClick(s.w.get(), Qt::Key(key), Qt::AltModifier);
    // QTRY_COMPARE polls until the dialog's name has been recorded or the default timeout passes.
    QTRY_COMPARE(opened, screen);
}

void TestWorkspaceCommands::recalculate_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Basis>("basis");
    QTest::addColumn<bool>("allNutrients");
    // Each refused text must produce one message in the messages column, in order, and the last
    // text is the one accepted.
    QTest::addColumn<QStringList>("texts"); // typed and accepted in turn; none: "Cancelar"
    QTest::addColumn<QStringList>("messages");
    const QString notNumeric = QStringLiteral("La cantidad debe ser un dato numérico válido");
    const QString notPositive = QStringLiteral("La cantidad debe ser mayor que cero");
    // "abc" is refused once as not numeric, then 1000 is accepted.
    QTest::newRow("text refused") << "cmdRecalcular" << Basis::AsFed << false << QStringList{"abc", "1000"}
                                  << QStringList{notNumeric};
    // Zero and a negative number each give the same message, and the row runs from the menu entry
    // instead of the button.
    QTest::newRow("zero and negative refused, from the menu")
        << "mnuRecalcular" << Basis::AsFed << false << QStringList{"0", "-3", "1000"}
        << QStringList{notPositive, notPositive};
    // Choosing "every nutrient" changes which nutrient lines the formula keeps and what limits
    // they hold, checked at the end.
    QTest::newRow("every nutrient affected") << "cmdRecalcular" << Basis::AsFed << true << QStringList{"1000"}
                                             << QStringList();
    // A dry-matter batch of 2500.5 is accepted without any message.
    QTest::newRow("dry matter, beyond the batch limit")
        << "cmdRecalcular" << Basis::Dry << false << QStringList{"2500.5"} << QStringList();
    // With no texts the watch clicks Cancelar, and the formula and history must stay as they were.
    QTest::newRow("cancelled") << "cmdRecalcular" << Basis::AsFed << true << QStringList() << QStringList();
}

void TestWorkspaceCommands::recalculate()
{
    QFETCH(QString, command);
    QFETCH(Basis, basis);
    QFETCH(bool, allNutrients);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, messages);
    // Burlanda, out of the mix, brings calcium.
    Screen s(1, [](Database& db) {
        db.exec(QStringLiteral("insert into propiedades values (3, 'Calcio', '%')"));
        db.exec(QStringLiteral("insert into producto_propiedad values (3, 3, 0.5)"));
    });
    // Option1_0 switches the workspace to dry-matter basis before the dialog opens, which changes
    // its caption and the amounts it recalculates.
    if (basis == Basis::Dry) s.find<QRadioButton>("Option1_0")->click();
    const Formula before = s.formula();
    // The history size is kept so a cancelled dialog can be shown to add no undo step.
    const int steps = s.w->workspace().document().history().count();
    QString title, caption;
    bool keepSelected = false;
    bool quantityFocused = false;
    QStringList openAfter; // the texts after which the screen stayed open
    // Inside the dialog: records its title, the basis caption and whether Option2_0 starts
    // checked, chooses every nutrient if asked, waits up to 2 s for the quantity box to take
    // focus, then types and accepts each text in turn.
    ModalWatch watch([&](QWidget* modal) {
        title = modal->windowTitle();
        caption = modal->findChild<QLineEdit*>(QStringLiteral("txtBase"))->text();
        keepSelected = modal->findChild<QRadioButton*>(QStringLiteral("Option2_0"))->isChecked();
        if (allNutrients) modal->findChild<QRadioButton*>(QStringLiteral("Option2_1"))->click();
        auto* box = modal->findChild<QLineEdit*>(QStringLiteral("txt_cantidad"));
        quantityFocused = QTest::qWaitFor([box] { return QApplication::focusWidget() == box; }, 2000);
        for (const QString& text : texts) {
            box->clear();
            QTest::keyClicks(box, text);
            modal->findChild<QPushButton*>(QStringLiteral("cmdAceptar"))->click();
            // A dialog still visible after Aceptar means that text was refused.
            if (modal->isVisible()) openAfter << text;
        }
        if (texts.isEmpty()) modal->findChild<QPushButton*>(QStringLiteral("cmdCancelar"))->click();
    });
    s.trigger(command);
    QCOMPARE(title, QStringLiteral("Recalcular"));
    QCOMPARE(caption, basis == Basis::Dry ? QStringLiteral("Materia Seca") : QStringLiteral("Materia Húmeda"));
    QVERIFY(keepSelected);
    QVERIFY(quantityFocused);
    QCOMPARE(s.messages.texts(), messages);
    for (const auto& m : s.messages.shown) QCOMPARE(m.icon, Messages::Icon::Error);
    // The refused texts are the first ones, one per message; e.g. {"0", "-3", "1000"} with two
    // messages gives {"0", "-3"}, and the accepted 1000 closed the dialog.
    QCOMPARE(openAfter, texts.mid(0, messages.size()));

    if (texts.isEmpty()) {
        QCOMPARE(s.w->workspace().document().history().count(), steps);
        QCOMPARE(s.formula().cantidad, before.cantidad);
        return;
    }
    // The accepted batch is the last text typed, e.g. 1000 or 2500.5.
    const double q = texts.last().toDouble();
    QCOMPARE(s.w->workspace().document().history().undoText(), QStringLiteral("Recalcular"));
    double total = 0;
    for (const IngredientLine& l : s.formula().ingredients) {
        // Each line's new amount is its previous share on the chosen basis times the batch.
        QCOMPARE(l.cantidad(basis), before.ingredient(l.id)->porcentaje(basis) * q);
        total += l.cantidad(basis);
    }
    // The new amounts add up to the batch, to within a relative 1e-9 for rounding.
    QVERIFY(qAbs(total - q) < 1e-9 * q);
    // The field shows the new batch, and the grid the new amounts.
    QCOMPARE(s.find<QLineEdit>("txt_cantidad")->text(), s.w->workspace().text(q, Figure::TotalAmount));
    if (basis == Basis::AsFed) {
        // Soy is ingredient 2; at a 25 % share of a 1000 batch it holds 250, and 225 on dry basis,
        // which is 90 % of 250.
        const int soy = s.w->ingredientModel()->rowOf(2);
        QCOMPARE(s.w->ingredientModel()->index(soy, int(IngredientColumn::CantidadHumeda)).data().toString(),
                 QStringLiteral("250.000"));
        QCOMPARE(s.w->ingredientModel()->index(soy, int(IngredientColumn::CantidadSeca)).data().toString(),
                 QStringLiteral("225.000"));
    }
    const NutrientLine* protein = s.formula().nutrient(1);
    QVERIFY(protein);
    // Protein's minimum is 0 once every nutrient is recalculated and keeps its 15 otherwise.
    QCOMPARE(protein->minimo, std::optional<double>(allNutrients ? 0.0 : 15.0));
    // The nutrient grid follows.
    QStringList names;
    for (int r = 0; r < s.w->nutrientModel()->rowCount(); ++r)
        names << s.w->nutrientModel()->index(r, int(NutrientColumn::Nombre)).data().toString();
    // Loaded by name; rebuilt ingredient by ingredient, maize first.
    QCOMPARE(names, allNutrients ? QStringList({"Proteína", "Energía", "Calcio"}) : QStringList({"Energía", "Proteína"}));
}

void TestWorkspaceCommands::recalculateWithoutIngredients()
{
    // Formula 0 has no ingredients, so neither the button nor the menu entry may open the dialog,
    // show a message or add an undo step.
    Screen s(0);
    bool opened = false;
    ModalWatch watch([&opened](QWidget* modal) {
        opened = true;
        modal->close();
    });
    s.trigger(QStringLiteral("cmdRecalcular"));
    s.trigger(QStringLiteral("mnuRecalcular"));
    // Leaves time for a dialog that would open to be seen by the watch.
    QTest::qWait(30);
    QVERIFY(!opened);
    QVERIFY(s.messages.shown.isEmpty());
    QCOMPARE(s.w->workspace().document().history().count(), 0);
}

namespace {

// The fixture's formula loaded into a workspace, and the save-as-ingredient screen over it.
struct AsIngredient {
    TempDatabase t;
    ScriptedMessages messages;
    FormulationWorkspace ws;
    std::unique_ptr<AsIngredientScreen> screen;
    // The locale given to TempDatabase sets ctx.gSepDecimal, which the workspace and the screen
    // use for decimal separators.
    explicit AsIngredient(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
        : t(locale), ws(t.db(), t.ctx.gSepDecimal)
    {
        WorkspaceFixture::fill(t.db());
        ws.load(1, messages);
        // The screen works from the loaded formula and its totals, not from the workspace itself.
        screen = std::make_unique<AsIngredientScreen>(t.ctx, messages, ws.formula(), ws.totals());
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }
    template <typename T> T* find(const char* name) { return screen->findChild<T*>(QString::fromLatin1(name)); }
    QLineEdit* box(const char* name) { return find<QLineEdit>(name); }
    void type(const char* name, const QString& text)
    {
        QLineEdit* b = box(name);
        // Focus and selection first, so the typed text replaces what the box holds and the box's
        // focus-out checks run as they do for a user.
        b->setFocus();
        b->selectAll();
        QTest::keyClicks(b, text);
    }
    void fill()
    {
        type("Text1", QStringLiteral("PRE1"));
        type("Text2", QStringLiteral("Premezcla"));
        // Index 2 is "Kg" in the unit list that asIngredientOpens checks.
        find<QComboBox>("Combo1")->setCurrentIndex(2); // "Kg"
    }
    void click(const char* name) { find<QPushButton>(name)->click(); }
    qint64 count(const QString& sql) { return t.db().scalar(sql).toLongLong(); }
    // The fixture's ingredients have ids 1 to 3, so any id above 3 is an ingredient this screen
    // stored.
    qint64 newIngredients() { return count(QStringLiteral("select count(*) from productos where id_producto > 3")); }
};

using Act = std::function<void(AsIngredient&)>;

} // namespace

// Registers Act so data rows can carry the actions each close case performs before closing.
Q_DECLARE_METATYPE(Act)

void TestWorkspaceCommands::asIngredientOpens_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QChar>("sep");
    QTest::newRow("point") << QLocale(QLocale::English, QLocale::UnitedStates) << QChar(u'.');
    QTest::newRow("comma") << QLocale(QLocale::Spanish, QLocale::Argentina) << QChar(u',');
}

void TestWorkspaceCommands::asIngredientOpens()
{
    QFETCH(QLocale, locale);
    QFETCH(QChar, sep);
    AsIngredient a(locale);
    // The separator comes from the locale: a point for English (US) and a comma for Spanish
    // (Argentina).
    QCOMPARE(a.t.ctx.gSepDecimal, sep);
    QCOMPARE(a.screen->objectName(), QStringLiteral("frmComoProducto"));
    QCOMPARE(a.screen->windowTitle(), QStringLiteral("Ingredientes"));
    // 75 % maize at $0.20 and 25 % soy at $0.45; dry matter 0.75 × 88 + 0.25 × 90.
    QCOMPARE(a.box("Text3")->text(), QStringLiteral("0.2625").replace(u'.', sep));
    // The cost shows four decimals and the dry matter two, each with the locale's separator.
    QCOMPARE(a.box("Text4")->text(), QStringLiteral("88.50").replace(u'.', sep));
    QVERIFY(a.box("Text1")->text().isEmpty());
    QVERIFY(!a.box("Text1")->isReadOnly());
    // The code box is the one to fill in, so it must be writable and reachable with Tab.
    QVERIFY(a.box("Text1")->focusPolicy() & Qt::TabFocus);
    auto* unit = a.find<QComboBox>("Combo1");
    QStringList items;
    for (int i = 0; i < unit->count(); ++i) items << unit->itemText(i);
    QCOMPARE(items, QStringList({"%", "mg", "Kg", "Mcal", "PPM", "UI"}));
    // No unit is chosen until the user picks one.
    QVERIFY(unit->currentText().isEmpty());
    // mnemonicClashes returns the captions whose Alt letters clash; none are expected.
    const QStringList clashes = mnemonicClashes(a.screen.get());
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u',')));

    // A value typed with the user's separator is stored as the number it is.
    a.fill();
    // The point typed here shows as the locale's separator in the box, so with a comma locale the
    // box converts what is typed.
    a.type("Text3", QStringLiteral("12.5"));
    QCOMPARE(a.box("Text3")->text(), QStringLiteral("12.5").replace(u'.', sep));
    a.click("cmdUpdate");
    QVERIFY(a.messages.shown.isEmpty());
    // In both locales the stored cost is the number 12.5, not text with the separator.
    QCOMPARE(a.t.db().scalar(QStringLiteral("select costo from productos where id_producto > 3")).toDouble(), 12.5);
}

// "Grabar" stores the ingredient and one row per nutrient of the formula, then closes.
void TestWorkspaceCommands::asIngredientSaves()
{
    AsIngredient a;
    a.fill();
    a.click("cmdUpdate");
    QVERIFY(a.messages.shown.isEmpty());
    QVERIFY(!a.screen->isVisible());
    QVERIFY(a.screen->savedId());
    QCOMPARE(a.newIngredients(), qint64(1));
    // Rounding costo × 10000 checks the stored cost of 0.2625 without comparing floating-point
    // numbers.
    QCOMPARE(a.count(QStringLiteral("select round(costo * 10000) from productos where id_producto > 3")), qint64(2625));
    // Two rows, one for each of the formula's nutrients, stored under the new ingredient's id.
    QCOMPARE(a.count(QStringLiteral("select count(*) from producto_propiedad where id_producto = %1")
                         .arg(*a.screen->savedId())),
             qint64(2));
}

void TestWorkspaceCommands::asIngredientRefusalKeepsScreen()
{
    AsIngredient a;
    // Code 2 already belongs to soy, so the save must be refused once the unit has been given.
    a.type("Text1", QStringLiteral("2")); // soy's code
    a.type("Text2", QStringLiteral("Premezcla"));
    a.click("cmdUpdate");
    // The missing unit is reported first and focus moves to the unit box.
    QCOMPARE(a.messages.texts(), QStringList{"Debe ingresar la Unidad"});
    QTRY_VERIFY(a.find<QComboBox>("Combo1")->hasFocus());
    a.find<QComboBox>("Combo1")->setCurrentIndex(1);
    a.click("cmdUpdate");
    // The duplicate code is refused next, with focus sent back to the code box; the screen stays
    // open, the name is kept and nothing is stored.
    QCOMPARE(a.messages.lastText(), QStringLiteral("El Código del Producto Ya fue Ingresado"));
    QTRY_VERIFY(a.box("Text1")->hasFocus());
    QVERIFY(a.screen->isVisible());
    QCOMPARE(a.box("Text2")->text(), QStringLiteral("Premezcla"));
    QCOMPARE(a.newIngredients(), qint64(0));
}

void TestWorkspaceCommands::asIngredientCostLeft()
{
    AsIngredient a;
    a.type("Text3", QStringLiteral("abc"));
    // Leaving the cost box with Tab checks its text; "abc" gives an error message and focus
    // returns to the box.
    QTest::keyClick(a.box("Text3"), Qt::Key_Tab);
    QTRY_COMPARE(a.messages.texts(), QStringList{"Debe ingresar el Costo por Unidad de Producto"});
    QCOMPARE(a.messages.shown[0].icon, Messages::Icon::Error);
    QTRY_VERIFY(a.box("Text3")->hasFocus());
    // An empty cost may be left; it is refused only by "Grabar".
    a.box("Text3")->clear();
    QTest::keyClick(a.box("Text3"), Qt::Key_Tab);
    QTest::qWait(20);
    // Still one message: leaving an empty cost box adds none.
    QCOMPARE(a.messages.shown.size(), 1);
}

void TestWorkspaceCommands::asIngredientClose_data()
{
    QTest::addColumn<Act>("act");
    // answer is the scripted reply to the save question, used only when that question is asked.
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("open");  // still open afterwards
    QTest::addColumn<int>("stored"); // new ingredients
    // Closing an untouched screen asks nothing and rejects the dialog.
    QTest::newRow("unchanged") << Act([](AsIngredient&) {}) << true << false << false << 0;
    QTest::newRow("code typed, not saved") << Act([](AsIngredient& a) { a.type("Text1", QStringLiteral("X")); })
                                           << false << true << false << 0;
    QTest::newRow("cost changed") << Act([](AsIngredient& a) { a.type("Text3", QStringLiteral("1")); }) << false
                                  << true << false << 0;
    // Text typed into the combo's edit without picking an item does not count as a change.
    QTest::newRow("unit typed, not picked")
        << Act([](AsIngredient& a) { QTest::keyClicks(a.find<QComboBox>("Combo1")->lineEdit(), QStringLiteral("t")); })
        << true << false << false << 0;
    QTest::newRow("unit picked") << Act([](AsIngredient& a) { a.find<QComboBox>("Combo1")->setCurrentIndex(0); })
                                 << false << true << false << 0;
    // cmdRefresh puts every field back as it was, so closing afterwards asks nothing.
    QTest::newRow("restored by Cancelar") << Act([](AsIngredient& a) {
        a.fill();
        a.type("Text4", QStringLiteral("50"));
        a.click("cmdRefresh");
    }) << true << false << false << 0;
    // With every field filled, Yes saves one ingredient and closes the screen.
    QTest::newRow("saved on Yes") << Act([](AsIngredient& a) { a.fill(); }) << true << true << false << 1;
    // A save asked for and refused keeps what was typed.
    QTest::newRow("refused on Yes") << Act([](AsIngredient& a) { a.type("Text1", QStringLiteral("X")); }) << true
                                    << true << true << 0;
}

void TestWorkspaceCommands::asIngredientClose()
{
    QFETCH(Act, act);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, open);
    QFETCH(int, stored);
    AsIngredient a;
    act(a);
    // The answer is scripted before the click so the question, if shown, gets it at once.
    a.messages.answers = {answer};
    a.click("cmdClose");
    // The question counts as asked only when it is the first message shown.
    QCOMPARE(!a.messages.shown.isEmpty() &&
                 a.messages.shown[0].text == QStringLiteral("¿Desea Grabar las Modificaciones?"),
             asked);
    if (asked) QCOMPARE(a.messages.shown[0].icon, Messages::Icon::Question);
    QCOMPARE(a.screen->isVisible(), open);
    QCOMPARE(a.newIngredients(), qint64(stored));
    if (open) QCOMPARE(a.box("Text1")->text(), QStringLiteral("X"));
    // A screen that closed without storing anything ends with a Rejected result.
    if (!a.screen->isVisible() && stored == 0) QCOMPARE(a.screen->result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestWorkspaceCommands)
#include "test_workspace_commands.moc"
