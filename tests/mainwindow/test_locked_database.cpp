#include "../workspace/workspace_fixture.h"
#include "catalog/customer_edit_screen.h"
#include "catalog/customer_list_screen.h"
#include "catalog/ingredient_list_screen.h"
#include "catalog/ingredient_values_screen.h"
#include "catalog/nutrient_edit_screen.h"
#include "catalog/nutrient_list_screen.h"
#include "register/formula_header.h"
#include "register/formula_header_screen.h"
#include "register/formula_register_screen.h"
#include "mainwindow/database_wait_notice.h"
#include "mainwindow/screen_services.h"
#include "support/database_lock.h"
#include "support/scripted_messages.h"
#include "support/table_snapshot.h"
#include "support/temp_database.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

// Another program holds the database while the user acts: every action reports the lock on the
// error screen, the screen stays open and usable, and nothing is written.
class TestLockedDatabase : public QObject {
    Q_OBJECT
private slots:
    void registerActions_data();
    void registerActions();
    void catalogueActions_data();
    void catalogueActions();
    void editScreenSaves_data();
    void editScreenSaves();
    void headerCustomerPick();
    void shortLockWaitedOut();
    void waitShownWhileWaiting();
};

namespace {
// Closes any modal screen an action opens (none should open while the file is locked), so that a
// wrong answer shows as a failure instead of a hang. Stops with the test row.
class ModalCloser {
public:
    ModalCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++opened;
                d->reject();
            }
        });
        m_timer.start(20);
    }
    int opened = 0;

private:
    QTimer m_timer;
};

template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c) qWarning("no %s", name);
    return c;
}

void seed(Database& db)
{
    WorkspaceFixture::fill(db); // nutrients 1-2, ingredients 1-3, formula 1
    db.exec(QStringLiteral("insert into clientes (idCliente, nombre) values (1, 'Granja Sur')"));
}

// A seeded database whose connection gives up on a lock at once, and its rows before acting.
struct Setup {
    Setup()
    {
        seed(t.db());
        t.db().setBusyTimeout(50);
        before = tableSnapshot(t.db());
    }
    TempDatabase t;
    ScriptedMessages messages;
    QByteArray before;
};

void checkLockReported(const ScriptedMessages& messages)
{
    QVERIFY2(!messages.errors.isEmpty(), qPrintable(messages.texts().join(u'|')));
    for (const auto& e : messages.errors) {
        QCOMPARE(e.code, DatabaseLock::kLockedCode);
        QVERIFY(!e.message.isEmpty());
        QVERIFY(!e.description.isEmpty());
    }
}
} // namespace

void TestLockedDatabase::registerActions_data()
{
    QTest::addColumn<QString>("action");
    for (const char* a : {"open", "cmdBuscar", "cmdEditar", "cmdNuevo", "cmdEliminar", "cmdImprimir", "cboCliente"})
        QTest::newRow(a) << QString::fromLatin1(a);
}

void TestLockedDatabase::registerActions()
{
    QFETCH(QString, action);
    Setup setup;
    TempDatabase& t = setup.t;
    ScriptedMessages& messages = setup.messages;
    ModalCloser closer;
    int printed = 0;
    auto lock = action == QStringLiteral("open") ? std::make_unique<DatabaseLock>(t.place()) : nullptr;
    FormulaRegisterScreen reg(t.ctx, messages, catalogueServices(t.ctx, messages, QPixmap()), QPixmap(),
                              [&](QWidget*, const std::vector<RegisterRow>&) { ++printed; });
    reg.show();
    auto* grid = child<QTableWidget>(&reg, "FlexGrid1");
    if (!lock) {
        QCOMPARE(grid->rowCount(), 1);
        grid->setCurrentCell(0, 1);
        lock = std::make_unique<DatabaseLock>(t.place());
        messages.answers << true; // "Eliminar" is confirmed
        if (action == QStringLiteral("cboCliente"))
            emit child<QComboBox>(&reg, "cboCliente")->activated(1);
        else
            child<QPushButton>(&reg, action.toLatin1().constData())->click();
    }
    checkLockReported(messages);
    // A new formula needs nothing stored, so its workspace may open; a stored one cannot be read.
    if (action != QStringLiteral("cmdNuevo")) QCOMPARE(closer.opened, 0);
    QCOMPARE(printed, 0);
    QVERIFY(reg.isVisible());

    // The register goes on once the other program lets go; nothing was written meanwhile.
    lock->release();
    QCOMPARE(tableSnapshot(t.db()), setup.before);
    messages.clear();
    child<QPushButton>(&reg, "cmdBuscar")->click();
    QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.value(0).description));
    QCOMPARE(grid->rowCount(), 1);
}

void TestLockedDatabase::catalogueActions_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("action");
    for (const char* s : {"ingredientes", "nutrientes", "clientes"})
        for (const char* a : {"open", "Command1", "cmdEditar", "cmdAdd", "cmdDelete"})
            QTest::addRow("%s %s", s, a) << QString::fromLatin1(s) << QString::fromLatin1(a);
    QTest::newRow("valores open") << "valores"
                                  << "open";
    QTest::newRow("valores cmdDelete") << "valores"
                                       << "cmdDelete";
}

void TestLockedDatabase::catalogueActions()
{
    QFETCH(QString, screen);
    QFETCH(QString, action);
    Setup setup;
    TempDatabase& t = setup.t;
    ScriptedMessages& messages = setup.messages;
    ModalCloser closer;
    auto lock = action == QStringLiteral("open") ? std::make_unique<DatabaseLock>(t.place()) : nullptr;
    std::unique_ptr<QDialog> list;
    if (screen == QStringLiteral("ingredientes"))
        list = std::make_unique<IngredientListScreen>(t.ctx, messages, ListMode::ABM);
    else if (screen == QStringLiteral("nutrientes"))
        list = std::make_unique<NutrientListScreen>(t.ctx, messages, ListMode::ABM);
    else if (screen == QStringLiteral("clientes"))
        list = std::make_unique<CustomerListScreen>(t.ctx, messages, ListMode::ABM);
    else
        list = std::make_unique<IngredientValuesScreen>(t.ctx, messages, 1, QStringLiteral("Maíz"));
    list->show();
    if (!lock) {
        auto* grid = child<QTableWidget>(list.get(), "flexgrid1");
        QVERIFY(grid->rowCount() > 0);
        grid->setCurrentCell(0, 1);
        lock = std::make_unique<DatabaseLock>(t.place());
        messages.answers << true << true; // the delete and its second question
        child<QPushButton>(list.get(), action.toLatin1().constData())->click();
    }
    checkLockReported(messages);
    QVERIFY(list->isVisible());
    lock->release();
    QCOMPARE(tableSnapshot(t.db()), setup.before);
}

void TestLockedDatabase::editScreenSaves_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("creating");
    QTest::newRow("new nutrient") << "nutriente" << true;
    QTest::newRow("nutrient") << "nutriente" << false;
    QTest::newRow("new customer") << "cliente" << true;
    QTest::newRow("customer") << "cliente" << false;
}

void TestLockedDatabase::editScreenSaves()
{
    QFETCH(QString, screen);
    QFETCH(bool, creating);
    Setup setup;
    TempDatabase& t = setup.t;
    ScriptedMessages& messages = setup.messages;
    std::unique_ptr<QDialog> edit;
    if (screen == QStringLiteral("nutriente")) {
        edit =
            std::make_unique<NutrientEditScreen>(t.ctx, messages, creating ? std::nullopt : std::optional<qint64>(1));
        child<QComboBox>(edit.get(), "Combo1")->setCurrentText(QStringLiteral("%"));
    } else {
        edit = std::make_unique<CustomerEditScreen>(t.ctx, messages, creating ? 0 : 1);
    }
    edit->show();
    child<QLineEdit>(edit.get(), "Text1")->setText(QStringLiteral("Nuevo nombre"));
    DatabaseLock lock(t.place());
    child<QPushButton>(edit.get(), "cmdUpdate")->click();
    checkLockReported(messages);
    QCOMPARE(messages.errors[0].message, QStringLiteral("No es posible grabar el Registro"));
    QVERIFY(edit->isVisible());
    // What was typed is still there, and saves once the file is free.
    lock.release();
    QCOMPARE(tableSnapshot(t.db()), setup.before);
    QCOMPARE(child<QLineEdit>(edit.get(), "Text1")->text(), QStringLiteral("Nuevo nombre"));
    messages.clear();
    child<QPushButton>(edit.get(), "cmdUpdate")->click();
    QVERIFY(messages.errors.isEmpty());
    QVERIFY(tableSnapshot(t.db()).contains("Nuevo nombre"));
}

void TestLockedDatabase::headerCustomerPick()
{
    Setup setup;
    QString error;
    const auto form = FormulaHeader::load(setup.t.db(), 1, 1, 0, &error);
    QVERIFY(form);
    FormulaHeaderScreen header(setup.t.ctx, setup.messages, *form, [](QWidget*) {
        return std::optional<Pick>(Pick{1, QStringLiteral("Granja Sur")});
    });
    header.show();
    DatabaseLock lock(setup.t.place());
    child<QPushButton>(&header, "cmdCliente")->click();
    checkLockReported(setup.messages);
    QVERIFY(header.isVisible());
    QCOMPARE(child<QLineEdit>(&header, "txtCliente")->text(), QString());
}

void TestLockedDatabase::shortLockWaitedOut()
{
    // A save of another program that ends within the waiting time is not reported.
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    FormulaRegisterScreen reg(t.ctx, messages, WorkspaceServices{}, QPixmap(), {});
    reg.show();
    auto* grid = child<QTableWidget>(&reg, "FlexGrid1");
    grid->setCurrentCell(0, 1);
    DatabaseLock lock(t.place());
    lock.releaseAfter(300);
    messages.answers << true;
    child<QPushButton>(&reg, "cmdEliminar")->click();
    QVERIFY(messages.errors.isEmpty());
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from formulas")).toInt(), 0);
}

// A wait for another program is shown as it happens: the hourglass and a line in the window in
// front, painted while the statement waits; both go once it goes on.
void TestLockedDatabase::waitShownWhileWaiting()
{
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    CustomerListScreen list(t.ctx, messages, ListMode::ABM);
    list.show();
    list.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&list));
    DatabaseWaitNotice notice(t.db());
    QString shown;
    bool hourglass = false;
    // Runs while the search below waits: only if the window keeps handling its events.
    QTimer::singleShot(400, [&] {
        auto* line = list.findChild<QLabel*>(QStringLiteral("lblEsperando"));
        shown = line && line->isVisible() ? line->text() : QString();
        hourglass = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    DatabaseLock lock(t.place());
    lock.releaseAfter(800);
    child<QPushButton>(&list, "Command1")->click();
    // A server cannot tell a lock from a slow answer, and says so.
    QCOMPARE(shown, TempDatabase::onServer() ? QStringLiteral("Esperando respuesta del servidor de la base de datos…")
                                             : QStringLiteral("Esperando a que otro programa libere la base de datos…"));
    QVERIFY(hourglass);
    QVERIFY(messages.errors.isEmpty());
    QVERIFY(!list.findChild<QLabel*>(QStringLiteral("lblEsperando")));
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TestLockedDatabase)
#include "test_locked_database.moc"
