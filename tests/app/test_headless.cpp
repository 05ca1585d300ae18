#include "../workspace/workspace_fixture.h"
#include "app/headless_commands.h"
#include "support/temp_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QProcess>
#include <QtTest>

class TestHeadless : public QObject {
    Q_OBJECT
private slots:
    void infoPrintsState();
    void infoOnMissingFile();
    void infoOnUnreadableFile();
    void help();
    void formulate_data();
    void formulate();
    void formulateJson();
    void formulateSave();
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

void TestHeadless::formulate_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stderrStart");
    QTest::newRow("optimum") << QStringList{} << "" << 0 << "";
    QTest::newRow("unknown code") << QStringList{QStringLiteral("--code"), QStringLiteral("77")} << "" << 1
                                  << "No se encontró la fórmula 77";
    QTest::newRow("quantity refused") << QStringList{QStringLiteral("--quantity"), QStringLiteral("1000.5")} << "" << 2
                                      << "La cantidad a elaborar no puede ser mayor a 1000";
    QTest::newRow("unreachable minimum") << QStringList{}
                                         << "update formula_propiedad set minimo = 60 where id_propiedad = 1" << 2
                                         << "No es posible alcanzar el Mínimo para la propiedad Proteína";
    QTest::newRow("infeasible") << QStringList{}
                                << "update formula_propiedad set minimo = 2.9, maximo = null where id_propiedad = 2"
                                << 3 << "No es posible cumplir todas las restricciones";
}

void TestHeadless::formulate()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, setup);
    QFETCH(int, status);
    QFETCH(QString, stderrStart);
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    if (!setup.isEmpty()) t.db().exec(setup);
    QStringList args{QStringLiteral("--database"), t.path(),
                     QStringLiteral("formulate"),  QStringLiteral("--type"),
                     QStringLiteral("1"),          QStringLiteral("--code"),
                     QStringLiteral("10")};
    args << extra;
    const Run r = run(args);
    QCOMPARE(r.status, status);
    if (stderrStart.isEmpty())
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    else
        QVERIFY2(r.err.startsWith(stderrStart), qPrintable(r.err));
    if (status == 0) {
        QVERIFY(r.out.contains(QStringLiteral("Resultado: optimo")));
        QVERIFY(r.out.contains(QStringLiteral("Costo Total $ ")));
        QVERIFY(r.out.contains(QStringLiteral("Análisis de resultados")));
    }
    // The stored amounts are untouched.
    QCOMPARE(
        t.db().scalar(QStringLiteral("select cantidad_humeda from formula_producto where id_producto = 1")).toDouble(),
        75.0);
}

void TestHeadless::formulateJson()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    const Run r = run({QStringLiteral("--database"), t.path(), QStringLiteral("formulate"), QStringLiteral("--type"),
                       QStringLiteral("1"), QStringLiteral("--code"), QStringLiteral("10"), QStringLiteral("--format"),
                       QStringLiteral("json")});
    QCOMPARE(r.status, 0);
    const QJsonObject root = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(root[QStringLiteral("resultado")].toString(), QStringLiteral("optimo"));
    const QJsonArray ingredients = root[QStringLiteral("ingredientes")].toArray();
    QCOMPARE(ingredients.size(), 3);
    double shares = 0, cost = 0;
    for (const auto& v : ingredients) {
        shares += v.toObject()[QStringLiteral("porcentaje_humeda")].toDouble();
        cost += v.toObject()[QStringLiteral("costo_total")].toDouble();
    }
    QVERIFY(qAbs(shares - 1.0) < 1e-7); // the total row asks for at least 0.99999999
    // 79.9 % maize and 20.1 % soy at $0.20 and $0.45 for 100 units.
    const double soy = (15 - 7.92) / (43.2 - 7.92);
    QVERIFY(qAbs(cost - 100 * (0.2 * (1 - soy) + 0.45 * soy)) < 1e-3);
    QCOMPARE(root[QStringLiteral("totales")].toObject()[QStringLiteral("porcentaje_humeda")].toString(),
             QStringLiteral("100.00"));
}

void TestHeadless::formulateSave()
{
    TempDatabase t;
    WorkspaceFixture::fill(t.db());
    QStringList args{QStringLiteral("--database"), t.path(),
                     QStringLiteral("formulate"),  QStringLiteral("--type"),
                     QStringLiteral("1"),          QStringLiteral("--code"),
                     QStringLiteral("10"),         QStringLiteral("--save")};
    // An infeasible result is not stored.
    t.db().exec(QStringLiteral("update formula_propiedad set minimo = 2.9, maximo = null where id_propiedad = 2"));
    QCOMPARE(run(args).status, 3);
    QCOMPARE(
        t.db().scalar(QStringLiteral("select cantidad_humeda from formula_producto where id_producto = 1")).toDouble(),
        75.0);
    t.db().exec(QStringLiteral("update formula_propiedad set minimo = null, maximo = 3.2 where id_propiedad = 2"));
    QCOMPARE(run(args).status, 0);
    const double soy = (15 - 7.92) / (43.2 - 7.92);
    QVERIFY(qAbs(t.db()
                     .scalar(QStringLiteral("select porcentaje_humeda from formula_producto where id_producto = 2"))
                     .toDouble() -
                 soy) < 1e-5);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from formulas")).toInt(), 1);
    QCOMPARE(t.db().scalar(QStringLiteral("select version from formulas")).toInt(), 0);
    QVERIFY(t.db().scalar(QStringLiteral("select valor from formula_propiedad where id_propiedad = 1")).toDouble() >=
            15 - 1e-9);
    QCOMPARE(t.db().scalar(QStringLiteral("select fecha_modificacion from formulas")).toString(),
             QDate::currentDate().toString(Qt::ISODate));
}

QTEST_GUILESS_MAIN(TestHeadless)
#include "test_headless.moc"
