/*
 * Covers choosing which database the program opens. The tests read what MainWindow's status bar
 * says, check how DatabaseSettings::place picks among the command line, the stored choice and the
 * default, and drive the frmBaseDatos screen reached from the mnuBaseDatos action. Settings are
 * redirected to a temporary folder once, and init clears the stored choice before every slot.
 * Questions are answered from ScriptedMessages' answers list in order, and the shown messages and
 * errors are read back after the screen closes. setRestart swaps the real restart for a flag, so
 * accepting a choice never restarts the test.
 */
#include "catalog/modal.h"
#include "data/database.h"
#include "mainwindow/database_settings.h"
#include "mainwindow/main_window.h"
#include "support/mnemonics.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "support/temp_postgres.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

// Choosing the database the windowed program opens: the main window says which one is open, and
// `frmBaseDatos` keeps the choice for the next start.
class TestDatabaseSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void mainWindowShowsOpenDatabase();
    void placeChosen_data();
    void placeChosen();
    void screenKeepsChoice_data();
    void screenKeepsChoice();
    void screenByKeyboard();
    void testConnection_data();
    void testConnection();

private:
    // The folder lives as long as the test object, so the settings path set in initTestCase stays
    // valid for every slot.
    QTemporaryDir m_settings;
};

namespace {
// The settings screen opened from the main window's menu, handed to `act` once on screen.
void withScreen(MainWindow& w, const std::function<void(QWidget*)>& act)
{
    // Set only by the handler. If the action opened no modal screen, the check below fails instead
    // of passing silently.
    bool acted = false;
    // The handler is registered before the trigger, because trigger() does not return while the
    // modal screen is open. The check of acted right after it depends on that.
    whenModal([&](QWidget* screen) {
        act(screen);
        acted = true;
        // Refused choices and connection tests leave the screen open, and it must be closed for
        // trigger() to return.
        if (screen->isVisible()) screen->close();
    });
    w.findChild<QAction*>(QStringLiteral("mnuBaseDatos"))->trigger();
    QVERIFY(acted);
}
} // namespace

void TestDatabaseSettings::initTestCase()
{
    // The user's own settings are never touched by a test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
}

void TestDatabaseSettings::init()
{
    // Runs before every slot, so a choice stored by one row is never seen by the next.
    DatabaseSettings::store(QString());
}

void TestDatabaseSettings::mainWindowShowsOpenDatabase()
{
    TempDatabase t;
    ScriptedMessages messages;
    MainWindow w(t.ctx, messages);
    auto* place = w.statusBar()->findChild<QLabel*>(QStringLiteral("lblBaseDatos"));
    QVERIFY(place);
    // The label shows Database::displayName of the open path, not the raw path, and never contains
    // a password.
    QCOMPARE(place->text(), QStringLiteral("Base de datos: ") + Database::displayName(t.db().path()));
    QVERIFY(!place->text().contains(QStringLiteral("password")));
}

void TestDatabaseSettings::placeChosen_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("opened"); // "default": the file in the user's folder
    QTest::newRow("nothing") << QString() << QString() << QStringLiteral("default");
    QTest::newRow("stored") << QString() << QStringLiteral("postgresql://ana@servidor/k")
                            << QStringLiteral("postgresql://ana@servidor/k");
    // The command line takes precedence over a stored choice, which takes precedence over the
    // default file.
    QTest::newRow("command line wins") << QStringLiteral("/tmp/otra.mdb") << QStringLiteral("postgresql://ana@servidor/k")
                                       << QStringLiteral("/tmp/otra.mdb");
}

void TestDatabaseSettings::placeChosen()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, stored);
    QFETCH(QString, opened);
    DatabaseSettings::store(stored);
    // The "default" marker in the data stands for Database::defaultPath(), which differs from
    // machine to machine.
    QCOMPARE(DatabaseSettings::place(commandLine),
             opened == QStringLiteral("default") ? Database::defaultPath() : opened);
}

void TestDatabaseSettings::screenKeepsChoice_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<bool>>("answers"); // to "¿Desea reiniciar Kornalia ahora?"
    QTest::addColumn<QString>("warning");     // empty: none
    QTest::addColumn<QString>("stored");      // "-": nothing stored
    QTest::addColumn<bool>("restarted");
    const QString address = QStringLiteral("postgresql://ana@servidor:5432/kornalia");
    // Each accepted choice asks the restart question exactly once, so it carries one answer.
    // Refused and cancelled rows carry none, because the question is never asked.
    QTest::newRow("server, restart now") << true << address << "cmdAceptar" << QList<bool>{true} << QString() << address
                                         << true;
    QTest::newRow("server, restart later") << true << address << "cmdAceptar" << QList<bool>{false} << QString()
                                           << address << false;
    QTest::newRow("not an address") << true << QStringLiteral("servidor/kornalia") << "cmdAceptar" << QList<bool>{}
                                    << QStringLiteral("La dirección del servidor debe comenzar con postgresql://, por "
                                                      "ejemplo:\npostgresql://usuario@servidor:5432/kornalia")
                                    << "-" << false;
    QTest::newRow("another file") << false << QStringLiteral("/tmp/otra/Kornalia.mdb") << "cmdAceptar"
                                  << QList<bool>{true} << QString() << QStringLiteral("/tmp/otra/Kornalia.mdb") << true;
    // Two spaces count as no path at all, so the typed text is trimmed before it is checked.
    QTest::newRow("no file") << false << QStringLiteral("  ") << "cmdAceptar" << QList<bool>{} 
                             << QStringLiteral("Escriba la ruta del archivo de la base de datos.") << "-" << false;
    QTest::newRow("cancelled") << true << address << "cmdCancelar" << QList<bool>{} << QString() << "-" << false;
}

void TestDatabaseSettings::screenKeepsChoice()
{
    QFETCH(bool, server);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QList<bool>, answers);
    QFETCH(QString, warning);
    QFETCH(QString, stored);
    QFETCH(bool, restarted);
    TempDatabase t;
    ScriptedMessages messages;
    // Replies to the screen's questions in the order they are asked.
    messages.answers = answers;
    MainWindow w(t.ctx, messages);
    bool restart = false;
    w.setRestart([&] { restart = true; });
    withScreen(w, [&](QWidget* screen) {
        QCOMPARE(screen->objectName(), QStringLiteral("frmBaseDatos"));
        // It opens on the database in use.
        const bool open = t.db().engine() == Database::Engine::PostgreSql;
        QCOMPARE(child<QRadioButton>(screen, "optServidor")->isChecked(), open);
        QCOMPARE(child<QLineEdit>(screen, open ? "txtServidor" : "txtArchivo")->text(),
                 open ? t.db().path() : QDir::toNativeSeparators(t.db().path()));
        QCOMPARE(child<QLineEdit>(screen, "txtServidor")->isEnabled(), open);
        // The radio buttons switch the controls: the server option enables the address box and
        // cmdProbar, and the file option enables cmdExaminar.
        child<QRadioButton>(screen, server ? "optServidor" : "optArchivo")->click();
        QCOMPARE(child<QLineEdit>(screen, "txtServidor")->isEnabled(), server);
        QCOMPARE(child<QPushButton>(screen, "cmdProbar")->isEnabled(), server);
        QCOMPARE(child<QPushButton>(screen, "cmdExaminar")->isEnabled(), !server);
        child<QLineEdit>(screen, server ? "txtServidor" : "txtArchivo")->setText(typed);
        child<QPushButton>(screen, qPrintable(button))->click();
        // A refused choice keeps the screen open for mending.
        QCOMPARE(screen->isVisible(), !warning.isEmpty());
    });
    // The warning is the first message shown. The screen stays open behind it, and withScreen
    // closes it.
    if (!warning.isEmpty()) QCOMPARE(messages.shown.first().text, warning);
    QCOMPARE(DatabaseSettings::stored(), stored == QStringLiteral("-") ? QString() : stored);
    // The question ends the exchange, so it is the last message shown.
    if (!answers.isEmpty())
        QCOMPARE(messages.lastText(), QStringLiteral("La base de datos elegida se abrirá al volver a iniciar "
                                                     "Kornalia.\n\n¿Desea reiniciar Kornalia ahora?"));
    // The restart callback runs only when the restart question is answered yes.
    QCOMPARE(restart, restarted);
}

void TestDatabaseSettings::screenByKeyboard()
{
    TempDatabase t;
    ScriptedMessages messages;
    messages.answers = {false};
    MainWindow w(t.ctx, messages);
    // Answering no must never restart, so a call fails the test where it happens.
    w.setRestart([] { QFAIL("restarted"); });
    withScreen(w, [&](QWidget* screen) {
        // Alt+S picks the server; Tab reaches its address; Enter accepts.
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen));
        // Alt+S is only meaningful if no two controls on the screen share a mnemonic letter.
        QVERIFY(mnemonicClashes(screen).isEmpty());
        QTest::keyClick(screen, Qt::Key_S, Qt::AltModifier);
        // Waits until the key event has been handled and the radio button is checked.
        QTRY_VERIFY(child<QRadioButton>(screen, "optServidor")->isChecked());
        // In the tab order, txtServidor must come straight after the server option.
        QTest::keyClick(screen->focusWidget(), Qt::Key_Tab);
        QCOMPARE(screen->focusWidget()->objectName(), QStringLiteral("txtServidor"));
        QTest::keyClicks(screen->focusWidget(), QStringLiteral("postgresql://ana@planta/k"));
        QTest::keyClick(screen->focusWidget(), Qt::Key_Return);
        // Return accepts through the default button, which closes the screen.
        QVERIFY(!screen->isVisible());
    });
    // The choice is stored even though the restart was declined.
    QCOMPARE(DatabaseSettings::stored(), QStringLiteral("postgresql://ana@planta/k"));
}

void TestDatabaseSettings::testConnection_data()
{
    QTest::addColumn<QString>("database"); // "empty", "library" or "missing"
    QTest::addColumn<QString>("said");     // the information shown; empty when the error screen is
    QTest::newRow("a library") << "library" << QStringLiteral("Conexión correcta.");
    QTest::newRow("an empty database")
        << "empty"
        << QStringLiteral("Conexión correcta. La base de datos está vacía: Kornalia creará sus tablas y la biblioteca "
                          "inicial al abrirla.");
    QTest::newRow("no such database") << "missing" << QString();
}

void TestDatabaseSettings::testConnection()
{
    QFETCH(QString, database);
    QFETCH(QString, said);
    // Static, so one server serves every row. When none can be started, each row is skipped with
    // the reason.
    static TempPostgres server;
    if (!server.ok()) QSKIP(qPrintable(server.why()));
    // Each row gets its own fresh, empty database.
    QString uri = server.newDatabase();
    if (database == QStringLiteral("library"))
        Database(Database::Server{uri}, Database::OpenMode::CreateIfMissing);
    // Rewrites the database name in the address so it points at one that does not exist. This
    // relies on the address containing ":///k", and the error description is expected to name
    // "nada".
    if (database == QStringLiteral("missing")) uri.replace(QStringLiteral(":///k"), QStringLiteral(":///nada"));
    // The main window runs on its own temporary database. The server is only typed into the
    // screen.
    TempDatabase t;
    ScriptedMessages messages;
    MainWindow w(t.ctx, messages);
    withScreen(w, [&](QWidget* screen) {
        child<QRadioButton>(screen, "optServidor")->click();
        child<QLineEdit>(screen, "txtServidor")->setText(uri);
        child<QPushButton>(screen, "cmdProbar")->click();
        // Testing the connection keeps the screen open, whatever the result.
        QVERIFY(screen->isVisible());
    });
    if (said.isEmpty()) {
        // A failed connection shows exactly one error screen, and shows no information message.
        QCOMPARE(messages.errors.size(), 1);
        QCOMPARE(messages.errors.first().message, QStringLiteral("No se pudo conectar con el servidor."));
        QVERIFY(messages.errors.first().description.contains(QStringLiteral("nada")));
    } else {
        QCOMPARE(messages.lastText(), said);
        QVERIFY(messages.errors.isEmpty());
    }
    // Trying writes nothing: an empty database stays empty.
    if (database == QStringLiteral("empty")) {
        // Were tables there, this would open it rather than create it.
        Database check(Database::Server{uri}, Database::OpenMode::CreateIfMissing);
        // wasCreated() is true only if no tables were found, which shows the connection test
        // created none.
        QVERIFY(check.wasCreated());
    }
    // Testing a connection never stores it as the choice.
    QCOMPARE(DatabaseSettings::stored(), QString());
}

QTEST_MAIN(TestDatabaseSettings)
#include "test_database_settings.moc"
