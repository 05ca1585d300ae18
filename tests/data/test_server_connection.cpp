#include "data/app_context.h"
#include "data/database.h"
#include "data/db_error.h"
#include "data/postgres_engine.h"
#include "support/temp_postgres.h"

#include <QFile>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

// Reaching a server as a team's desktops do: the address as given and as shown, the password from
// libpq's sources or from the user, the wait for another user's lock, and the server's own codes.
class TestServerConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void places_data();
    void places();
    void passwordSources_data();
    void passwordSources();
    void passwordAskedUntilRight_data();
    void passwordAskedUntilRight();
    void lockWaitObserved_data();
    void lockWaitObserved();
    void serverCodeInText();

private:
    TempPostgres m_server;
    QString m_library; // a database with tables, for the role with a password
};

namespace {
const QString kRole = QStringLiteral("ana");
const QString kPassword = QStringLiteral("Trigo 3'18");

QString withUser(const QString& uri, const QString& user)
{
    QString out = uri;
    return out.replace(QStringLiteral("user=kornalia"), QStringLiteral("user=") + user);
}
} // namespace

void TestServerConnection::initTestCase()
{
    if (!m_server.ok()) QSKIP(qPrintable(m_server.why()));
    m_library = m_server.newDatabase();
    Database admin(Database::Server{m_library}, Database::OpenMode::CreateIfMissing);
    // A role that must give its password over the socket, as a desktop on the network would.
    admin.exec(QStringLiteral("create role ana login password 'Trigo 3''18'"));
    admin.exec(QStringLiteral("grant all on all tables in schema public to ana"));
    const QString hba = admin.scalar(QStringLiteral("show hba_file")).toString();
    QFile file(hba);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray rules = file.readAll();
    file.close();
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("local all ana scram-sha-256\n" + rules);
    file.close();
    admin.scalar(QStringLiteral("select pg_reload_conf()"));
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", "/nonexistent/kornalia-test-pgpass");
}

void TestServerConnection::places_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("shown");
    QTest::newRow("file") << QStringLiteral("/home/ana/Kornalia.mdb") << false << QStringLiteral("/home/ana/Kornalia.mdb");
    QTest::newRow("server") << QStringLiteral("postgresql://ana@servidor:5432/kornalia") << true
                            << QStringLiteral("postgresql://ana@servidor:5432/kornalia");
    QTest::newRow("short scheme, any case") << QStringLiteral("POSTGRES://ana@servidor/k") << true
                                            << QStringLiteral("postgres://ana@servidor/k");
    QTest::newRow("password in the address") << QStringLiteral("postgresql://ana:secreta@servidor/kornalia") << true
                                             << QStringLiteral("postgresql://ana@servidor/kornalia");
    QTest::newRow("password as a parameter")
        << QStringLiteral("postgresql://servidor/kornalia?user=ana&password=secreta&sslmode=require") << true
        << QStringLiteral("postgresql://servidor/kornalia?user=ana&sslmode=require");
    QTest::newRow("a file named like a scheme") << QStringLiteral("postgresql.mdb") << false
                                                << QStringLiteral("postgresql.mdb");
}

void TestServerConnection::places()
{
    QFETCH(QString, place);
    QFETCH(bool, server);
    QFETCH(QString, shown);
    QCOMPARE(Database::isServerAddress(place), server);
    QCOMPARE(Database::displayName(place), shown);
    QVERIFY(!Database::displayName(place).contains(QStringLiteral("secreta")));
}

void TestServerConnection::passwordSources_data()
{
    QTest::addColumn<QString>("inAddress");
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("outcome"); // AppContext::Failure::Password, or -1 for opened
    const int missing = int(AppContext::Failure::Password::Missing);
    const int refused = int(AppContext::Failure::Password::Refused);
    QTest::newRow("none") << QString() << QByteArray() << QString() << missing;
    QTest::newRow("wrong, typed") << QString() << QByteArray() << QStringLiteral("cebada") << refused;
    QTest::newRow("right, typed") << QString() << QByteArray() << kPassword << -1;
    QTest::newRow("PGPASSWORD") << QString() << kPassword.toUtf8() << QString() << -1;
    QTest::newRow("wrong PGPASSWORD") << QString() << QByteArray("cebada") << QString() << refused;
    QTest::newRow("typed wins over PGPASSWORD") << QString() << QByteArray("cebada") << kPassword << -1;
    QTest::newRow("in the address") << QStringLiteral("&password=Trigo%203'18") << QByteArray() << QString() << -1;
}

void TestServerConnection::passwordSources()
{
    QFETCH(QString, inAddress);
    QFETCH(QByteArray, environment);
    QFETCH(QString, typed);
    QFETCH(int, outcome);
    if (!environment.isEmpty()) qputenv("PGPASSWORD", environment);
    const QString uri = withUser(m_library, kRole) + inAddress;
    AppContext ctx;
    const auto failure = AppContext::start(ctx, Database::Server{uri, typed}, Database::OpenMode::ExistingOnly);
    qunsetenv("PGPASSWORD");
    if (outcome < 0) {
        QVERIFY2(!failure, failure ? qPrintable(failure->text) : "");
        QVERIFY(ctx.isOpen());
        QCOMPARE(ctx.conn().scalar(QStringLiteral("select current_user")).toString(), kRole);
        // The address kept for showing never carries the typed password.
        QVERIFY(!ctx.conn().path().contains(kPassword));
        return;
    }
    QVERIFY(failure);
    QCOMPARE(int(failure->password), outcome);
    QCOMPARE(failure->code, int(DbError::CantOpen));
    QVERIFY(!ctx.isOpen());
}

void TestServerConnection::passwordAskedUntilRight_data()
{
    QTest::addColumn<QStringList>("answers"); // "-" gives up
    QTest::addColumn<QList<bool>>("refusedFlags");
    QTest::addColumn<bool>("opened");
    QTest::newRow("right at once") << QStringList{kPassword} << QList<bool>{false} << true;
    QTest::newRow("wrong, then right") << QStringList{QStringLiteral("x"), kPassword} << QList<bool>{false, true}
                                       << true;
    QTest::newRow("gives up") << QStringList{QStringLiteral("-")} << QList<bool>{false} << false;
    QTest::newRow("three wrong") << QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), kPassword}
                                 << QList<bool>{false, true, true} << false;
}

void TestServerConnection::passwordAskedUntilRight()
{
    QFETCH(QStringList, answers);
    QFETCH(QList<bool>, refusedFlags);
    QFETCH(bool, opened);
    QList<bool> asked;
    QStringList shownPlaces;
    AppContext ctx;
    const auto failure = AppContext::start(
        ctx, withUser(m_library, kRole), Database::OpenMode::ExistingOnly,
        [&](const QString& shown, bool refused) -> std::optional<QString> {
            asked << refused;
            shownPlaces << shown;
            const QString answer = answers.takeFirst();
            if (answer == QStringLiteral("-")) return std::nullopt;
            return answer;
        });
    QCOMPARE(asked, refusedFlags);
    QCOMPARE(!failure, opened);
    QCOMPARE(ctx.isOpen(), opened);
    for (const QString& shown : shownPlaces) QVERIFY(shown.startsWith(QStringLiteral("postgresql:///")));
}

void TestServerConnection::lockWaitObserved_data()
{
    QTest::addColumn<int>("releaseAfterMs"); // -1: never, within the wait
    QTest::newRow("given up") << -1;
    QTest::newRow("waited out") << 150;
}

void TestServerConnection::lockWaitObserved()
{
    QFETCH(int, releaseAfterMs);
    const QString uri = m_server.newDatabase();
    Database user(Database::Server{uri}, Database::OpenMode::CreateIfMissing);
    Database other(Database::Server{uri}, Database::OpenMode::ExistingOnly);
    other.exec(QStringLiteral("begin"));
    other.exec(QStringLiteral("lock table clientes in access exclusive mode"));
    std::thread release;
    if (releaseAfterMs >= 0)
        release = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(releaseAfterMs));
            other.exec(QStringLiteral("rollback"));
        });
    QList<int> told;
    user.setBusyTimeout(400);
    user.setWaitObserver([&](int ms) { told << ms; });
    try {
        user.rows(QStringLiteral("select nombre from clientes"));
        QVERIFY(releaseAfterMs >= 0);
    } catch (const DbError& e) {
        QVERIFY(releaseAfterMs < 0);
        QCOMPARE(e.code(), int(DbError::Busy));
        QCOMPARE(e.state(), QStringLiteral("55P03"));
    }
    if (release.joinable()) release.join();
    else other.exec(QStringLiteral("rollback"));
    // Told while waiting, in growing steps, then told it is over.
    QVERIFY2(told.size() >= 3, qPrintable(QString::number(told.size())));
    QCOMPARE(told.last(), -1);
    for (int i = 1; i + 1 < told.size(); ++i) QVERIFY(told[i] >= told[i - 1]);
    QVERIFY(told[told.size() - 2] >= 100);
    // Nothing is told of an answer that comes at once.
    told.clear();
    user.scalar(QStringLiteral("select count(*) from clientes"));
    QVERIFY(told.isEmpty());
}

void TestServerConnection::serverCodeInText()
{
    Database db(Database::Server{m_server.newDatabase()}, Database::OpenMode::CreateIfMissing);
    db.exec(QStringLiteral("insert into clientes (idCliente, nombre) values (?, ?)"), {7, QStringLiteral("A")});
    try {
        db.exec(QStringLiteral("insert into clientes (idCliente, nombre) values (?, ?)"), {7, QStringLiteral("B")});
        QFAIL("a repeated key was written");
    } catch (const DbError& e) {
        QCOMPARE(e.code(), int(DbError::Constraint));
        QCOMPARE(e.state(), QStringLiteral("23505"));
        // The server's code and its detail reach "Detalle" on the error screen.
        QVERIFY2(e.text().endsWith(QStringLiteral("(SQLSTATE 23505)")), qPrintable(e.text()));
        QVERIFY2(e.text().contains(QStringLiteral("(idcliente)=(7)")), qPrintable(e.text()));
    }
}

QTEST_GUILESS_MAIN(TestServerConnection)
#include "test_server_connection.moc"
