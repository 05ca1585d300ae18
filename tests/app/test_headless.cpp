#include "app/headless_commands.h"
#include "support/temp_database.h"

#include <QProcess>
#include <QtTest>

class TestHeadless : public QObject {
    Q_OBJECT
private slots:
    void infoPrintsState();
    void infoOnMissingFile();
    void infoOnUnreadableFile();
    void help();
};

namespace {
struct Run {
    int status;
    QString out;
    QString err;
};
Run run(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KORNALIA_EXE), args);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

void TestHeadless::infoPrintsState()
{
    TempDatabase t;
    t.db().exec(QStringLiteral("update parametros set idBase = 3, idCliente = 7"));
    t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (7, 'Ana')"));
    const Run r = run({QStringLiteral("--database"), t.path(), QStringLiteral("info")});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(QStringLiteral("Versión: 2.01.1")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("Tipo de formulación: 3")));
    QVERIFY(r.out.contains(QStringLiteral("Cliente: 7")));
    QVERIFY(r.out.contains(QStringLiteral("clientes: 1")));
    QVERIFY(r.out.contains(QStringLiteral("formula_producto: 0")));
}

void TestHeadless::infoOnMissingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/Kornalia.mdb"));
    const Run r = run({QStringLiteral("--database"), path, QStringLiteral("info")});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.startsWith(QStringLiteral("Error nro.: ")));
    QVERIFY(!QFileInfo::exists(path));
}

void TestHeadless::infoOnUnreadableFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("basura.mdb"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2048, 'z'));
    f.close();
    const Run r = run({QStringLiteral("--database"), path, QStringLiteral("info")});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("Error nro.: 26\n")), qPrintable(r.err));
    QCOMPARE(QFileInfo(path).size(), 2048);
}

void TestHeadless::help()
{
    const Run r = run({QStringLiteral("--help")});
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.contains(QStringLiteral("--database")));
    QVERIFY(r.out.contains(QStringLiteral("info")));
}

QTEST_GUILESS_MAIN(TestHeadless)
#include "test_headless.moc"
