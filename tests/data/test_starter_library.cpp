#include "common/fixed_width_code.h"
#include "common/vb_colors.h"
#include "data/database.h"
#include "data/db_error.h"
#include "data/starter_library.h"
#include "support/failing_writes.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "workspace/formulation_workspace.h"

#include <QFile>
#include <QSet>
#include <QtTest>

using Rows = QList<QStringList>;

class TestStarterLibrary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parseCsv_data();
    void parseCsv();
    void newDatabaseStaysEmpty();
    void addedOnlyToANewDatabase();
    void interruptedCreationStartsAgain();
    void rowCounts();
    void fullMatrix();
    void oneIngredient();
    void formulaRows();
    void secondFillChangesNothing();
    void failureMidwayLeavesNothing();
    void formulatesToOptimum_data();
    void formulatesToOptimum();

private:
    // The shipped tables, read back from the program's resources (header row removed).
    Rows table(const QString& name) const { return m_tables.value(name); }
    static qint64 count(Database& db, const QString& table)
    {
        return db.scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
    }
    QHash<QString, Rows> m_tables;
};

void TestStarterLibrary::initTestCase()
{
    // Filling once makes the resources available to the test as well.
    TempDatabase t;
    QVERIFY(t.ok());
    StarterLibrary::fill(t.db());
    for (const char* name : {"nutrients.csv", "ingredients.csv", "ingredient_values.csv", "formulas.csv"}) {
        QFile f(QStringLiteral(":/sample-library/") + QLatin1String(name));
        QVERIFY2(f.open(QIODevice::ReadOnly), name);
        Rows rows = StarterLibrary::parseCsv(QString::fromUtf8(f.readAll()));
        QVERIFY(rows.size() > 1);
        rows.removeFirst();
        m_tables.insert(QLatin1String(name), rows);
    }
}

void TestStarterLibrary::parseCsv_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");
    QTest::newRow("plain LF") << QStringLiteral("a,b\n1,2\n") << Rows{{"a", "b"}, {"1", "2"}};
    QTest::newRow("CRLF") << QStringLiteral("a,b\r\n1,2\r\n") << Rows{{"a", "b"}, {"1", "2"}};
    QTest::newRow("no final break") << QStringLiteral("a,b\n1,2") << Rows{{"a", "b"}, {"1", "2"}};
    QTest::newRow("empty fields") << QStringLiteral("x,,\n,,y\n") << Rows{{"x", "", ""}, {"", "", "y"}};
    QTest::newRow("quoted comma") << QStringLiteral("1,\"Maíz, molido\",Kg\n") << Rows{{"1", "Maíz, molido", "Kg"}};
    QTest::newRow("doubled quote") << QStringLiteral("\"Harina \"\"48\"\"\",2\n") << Rows{{"Harina \"48\"", "2"}};
    QTest::newRow("break inside quotes") << QStringLiteral("\"dos\r\nlíneas\",z\n") << Rows{{"dos\r\nlíneas", "z"}};
    QTest::newRow("empty quoted") << QStringLiteral("\"\",a\n") << Rows{{"", "a"}};
    QTest::newRow("byte order mark") << QStringLiteral("\uFEFFnombre,unidad\n") << Rows{{"nombre", "unidad"}};
    QTest::newRow("empty text") << QString() << Rows{};
}

void TestStarterLibrary::parseCsv()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    QCOMPARE(StarterLibrary::parseCsv(text), rows);
}

void TestStarterLibrary::newDatabaseStaysEmpty()
{
    // Creating a database does not fill it: whoever creates it decides.
    TempDatabase t;
    QVERIFY(t.ok());
    for (const char* table :
         {"propiedades", "productos", "producto_propiedad", "formulas", "formula_producto", "formula_propiedad"})
        QCOMPARE(count(t.db(), QLatin1String(table)), 0);
}

void TestStarterLibrary::addedOnlyToANewDatabase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kornalia.mdb"));
    AppContext ctx;
    QVERIFY(!AppContext::start(ctx, path, Database::OpenMode::CreateIfMissing, QLocale::c(), &StarterLibrary::fill));
    QCOMPARE(count(ctx.conn(), QStringLiteral("formulas")), 4);
    QVERIFY(count(ctx.conn(), QStringLiteral("productos")) > 0);
    // A later start of the program on the same file adds nothing, even if the user emptied it.
    ctx.conn().exec(QStringLiteral("delete from formulas"));
    AppContext again;
    QVERIFY(!AppContext::start(again, path, Database::OpenMode::CreateIfMissing, QLocale::c(), &StarterLibrary::fill));
    QCOMPARE(count(again.conn(), QStringLiteral("formulas")), qint64(0));
}

void TestStarterLibrary::interruptedCreationStartsAgain()
{
    QTemporaryDir dir;
    QTemporaryDir copy;
    const QString path = dir.filePath(QStringLiteral("Kornalia.mdb"));
    const QString killed = copy.filePath(QStringLiteral("Kornalia.mdb"));
    // The library load fails at its end; what is on disk at that moment is what a kill leaves.
    auto failing = [&](Database& db) {
        db.exec(QStringLiteral("pragma cache_size = 2")); // written pages reach the file before the commit
        StarterLibrary::fill(db);
        for (const QString& suffix : {QString(), QStringLiteral("-journal")})
            if (QFile::exists(path + suffix)) QVERIFY(QFile::copy(path + suffix, killed + suffix));
        throw DbError(0, QStringLiteral("interrumpida"));
    };
    AppContext ctx;
    const auto failure = AppContext::start(ctx, path, Database::OpenMode::CreateIfMissing, QLocale::c(), failing);
    QVERIFY(failure);
    QVERIFY(failure->text.startsWith(QStringLiteral("Error nro.: 0\ninterrumpida")));
    // The file holds pages of the unfinished creation, and the journal that undoes them.
    QVERIFY(QFileInfo(killed).size() > 0);
    QVERIFY(QFile::exists(killed + QStringLiteral("-journal")));

    for (const QString& p : {path, killed}) {
        // Not a database a command can use ...
        AppContext reading;
        QVERIFY(AppContext::start(reading, p, Database::OpenMode::ExistingOnly, QLocale::c()));
        // ... and the next start of the program creates it whole.
        AppContext next;
        QVERIFY(!AppContext::start(next, p, Database::OpenMode::CreateIfMissing, QLocale::c(), &StarterLibrary::fill));
        QVERIFY(next.conn().wasCreated());
        QCOMPARE(count(next.conn(), QStringLiteral("formulas")), 4);
        QCOMPARE(count(next.conn(), QStringLiteral("parametros")), 1);
        QCOMPARE(count(next.conn(), QStringLiteral("versionado")), 1);
    }
}

void TestStarterLibrary::rowCounts()
{
    TempDatabase t;
    StarterLibrary::fill(t.db());
    Database& db = t.db();
    QCOMPARE(count(db, QStringLiteral("propiedades")), qint64(table("nutrients.csv").size()));
    QCOMPARE(count(db, QStringLiteral("productos")), qint64(table("ingredients.csv").size()));
    for (int base = 1; base <= 3; ++base) {
        qint64 expected = 0;
        for (const QStringList& r : table("ingredients.csv")) expected += r[0].toInt() == base;
        QVERIFY(expected > 0);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from productos where idBase=?"), {base}).toLongLong(),
                 expected);
    }
    QSet<QString> formulaKeys;
    qint64 ingredientLimits = 0, nutrientLimits = 0;
    for (const QStringList& r : table("formulas.csv")) {
        formulaKeys << r[0] + u'/' + r[1];
        (r[6] == QLatin1String("ingrediente") ? ingredientLimits : nutrientLimits)++;
    }
    QCOMPARE(formulaKeys.size(), 4);
    QCOMPARE(count(db, QStringLiteral("formulas")), qint64(formulaKeys.size()));
    QCOMPARE(count(db, QStringLiteral("formula_producto")), ingredientLimits);
    QCOMPARE(count(db, QStringLiteral("formula_propiedad")), nutrientLimits);
    // Keys are max + 1 from an empty table.
    QCOMPARE(db.scalar(QStringLiteral("select min(id_producto) from productos")).toLongLong(), 1);
    QCOMPARE(db.scalar(QStringLiteral("select max(id_producto) from productos")).toLongLong(),
             qint64(table("ingredients.csv").size()));
    QCOMPARE(db.scalar(QStringLiteral("select max(id_formula) from formulas")).toLongLong(), 4);
    // The settings row and the version log are left as they were.
    QCOMPARE(count(db, QStringLiteral("parametros")), 1);
    QCOMPARE(count(db, QStringLiteral("versionado")), 1);
}

void TestStarterLibrary::fullMatrix()
{
    TempDatabase t;
    StarterLibrary::fill(t.db());
    Database& db = t.db();
    const qint64 products = count(db, QStringLiteral("productos"));
    const qint64 nutrients = count(db, QStringLiteral("propiedades"));
    QCOMPARE(count(db, QStringLiteral("producto_propiedad")), products * nutrients);
    // Every pair once, with a value; the listed values are exactly the non-zero ones here.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from productos p, propiedades n where not exists (select 1 "
                                      "from producto_propiedad pp where pp.id_producto=p.id_producto and "
                                      "pp.id_propiedad=n.id_propiedad)"))
                 .toLongLong(),
             0);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from producto_propiedad where valor is null")).toLongLong(), 0);
    qint64 listedNonZero = 0;
    for (const QStringList& r : table("ingredient_values.csv")) listedNonZero += r[3].toDouble() != 0;
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from producto_propiedad where valor<>0")).toLongLong(),
             listedNonZero);
}

void TestStarterLibrary::oneIngredient()
{
    TempDatabase t;
    StarterLibrary::fill(t.db());
    Database& db = t.db();
    // Corn silage of the ruminant type: code 9, wet, and with no amino acids listed.
    const auto rows = db.rows(QStringLiteral("select id_producto, codigo, unidad, costo, materia_seca from productos "
                                             "where idBase=3 and nombre=?"),
                              {QStringLiteral("Silaje de Maíz")});
    QCOMPARE(rows.size(), size_t(1));
    const qint64 id = rows[0][0].toLongLong();
    QCOMPARE(rows[0][1].toString(), fixedWidthCode(QStringLiteral("9")));
    QCOMPARE(rows[0][1].toString().size(), kCodeWidth);
    QCOMPARE(rows[0][1].toString(), QString(19, u' ') + u'9');
    QCOMPARE(rows[0][2].toString(), QStringLiteral("Kg"));
    QCOMPARE(rows[0][3].toDouble(), 0.04);
    QCOMPARE(rows[0][4].toDouble(), 35.0);
    auto value = [&](const QString& nutrient) {
        return db
            .scalar(QStringLiteral("select pp.valor from producto_propiedad pp, propiedades n where "
                                   "pp.id_propiedad=n.id_propiedad and pp.id_producto=? and n.nombre=?"),
                    {id, nutrient})
            .toDouble();
    };
    QCOMPARE(value(QStringLiteral("Proteína Bruta")), 8.0);
    QCOMPARE(value(QStringLiteral("Fibra Detergente Neutro")), 45.14286);
    QCOMPARE(value(QStringLiteral("Lisina")), 0.0);
    QCOMPARE(db.scalar(QStringLiteral("select unidad from propiedades where nombre=?"),
                       {QStringLiteral("Energía Metab. Rumiantes")})
                 .toString(),
             QStringLiteral("Mcal"));
    // Each type has its own rows: the same name in another type is another ingredient.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from productos where nombre=?"), {QStringLiteral("Maíz")})
                 .toLongLong(),
             3);
}

void TestStarterLibrary::formulaRows()
{
    TempDatabase t;
    StarterLibrary::fill(t.db());
    Database& db = t.db();
    const QString today = QDate::currentDate().toString(Qt::ISODate);

    // Headers: fixed-width codes, version 0, no customer, both dates today, bases from the table.
    const auto headers = db.rows(QStringLiteral("select idBase, codigo, producto, cantidad, version, fecha_creacion, "
                                                "fecha_modificacion, tipoBase, tipoBaseNutrientes, idCliente "
                                                "from formulas order by id_formula"));
    QCOMPARE(headers.size(), size_t(4));
    for (const QVariantList& h : headers) {
        QCOMPARE(h[1].toString().size(), kCodeWidth);
        QCOMPARE(h[3].toDouble(), 1000.0);
        QCOMPARE(h[4].toInt(), 0);
        QCOMPARE(h[5].toString(), today);
        QCOMPARE(h[6].toString(), today);
        QCOMPARE(h[9].toInt(), 0);
    }
    QCOMPARE(headers[0][0].toInt(), 1);
    QCOMPARE(headers[0][1].toString(), fixedWidthCode(QStringLiteral("1")));
    QCOMPARE(headers[0][2].toString(), QStringLiteral("Pollo Parrillero Iniciador"));
    QCOMPARE(headers[0][7].toInt(), 1); // "humeda": as fed
    QCOMPARE(headers[0][8].toInt(), 1);
    QCOMPARE(headers[3][0].toInt(), 3);
    QCOMPARE(headers[3][2].toString(), QStringLiteral("Novillo Terminación"));
    QCOMPARE(headers[3][7].toInt(), 0); // "seca": dry matter
    QCOMPARE(headers[3][8].toInt(), 0);

    // The steer formula: limits, the ingredient's own dry matter and cost, nothing formulated yet.
    const qint64 steer = db.scalar(QStringLiteral("select id_formula from formulas where idBase=3")).toLongLong();
    auto ingredient = [&](const QString& name) {
        const auto r = db.rows(QStringLiteral("select fp.minimo, fp.maximo, fp.porcentaje_seca, fp.porcentaje_humeda, "
                                              "fp.cantidad_seca, fp.cantidad_humeda, fp.materia_seca, fp.costo, "
                                              "p.idBase from formula_producto fp, productos p where "
                                              "fp.id_producto=p.id_producto and fp.id_formula=? and p.nombre=?"),
                               {steer, name});
        return r.size() == 1 ? r[0] : QVariantList();
    };
    const QVariantList silage = ingredient(QStringLiteral("Silaje de Maíz"));
    QCOMPARE(silage.size(), 9);
    QCOMPARE(silage[0].toDouble(), 150.0);
    QVERIFY(silage[1].isNull());
    for (int c = 2; c <= 5; ++c) QCOMPARE(silage[c].toDouble(), 0.0);
    QCOMPARE(silage[6].toDouble(), 35.0);
    QCOMPARE(silage[7].toDouble(), 0.04);
    QCOMPARE(silage[8].toInt(), 3); // the ruminant type's own ingredient
    const QVariantList maize = ingredient(QStringLiteral("Maíz"));
    QVERIFY(maize[0].isNull() && maize[1].isNull());
    const QVariantList urea = ingredient(QStringLiteral("Urea"));
    QVERIFY(urea[0].isNull());
    QCOMPARE(urea[1].toDouble(), 10.0);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from formula_producto fp, productos p where "
                                      "fp.id_producto=p.id_producto and p.idBase<>3 and fp.id_formula=?"),
                       {steer})
                 .toLongLong(),
             0);

    const auto protein = db.rows(QStringLiteral("select fp.minimo, fp.maximo, fp.valor from formula_propiedad fp, "
                                                "propiedades n where fp.id_propiedad=n.id_propiedad and "
                                                "fp.id_formula=? and n.nombre=?"),
                                 {steer, QStringLiteral("Proteína Bruta")});
    QCOMPARE(protein.size(), size_t(1));
    QCOMPARE(protein[0][0].toDouble(), 12.5);
    QCOMPARE(protein[0][1].toDouble(), 14.0);
    QVERIFY(protein[0][2].isNull());
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from formula_propiedad where valor is not null")).toLongLong(),
             0);
}

void TestStarterLibrary::secondFillChangesNothing()
{
    TempDatabase t;
    StarterLibrary::fill(t.db());
    Database& db = t.db();
    const QStringList tables = {"propiedades", "productos",        "producto_propiedad",
                                "formulas",    "formula_producto", "formula_propiedad"};
    QList<qint64> before;
    for (const QString& table : tables) before << count(db, table);
    StarterLibrary::fill(db);
    QList<qint64> after;
    for (const QString& table : tables) after << count(db, table);
    QCOMPARE(after, before);

    // A database holding only the user's own nutrient is not mixed with the library either.
    TempDatabase own;
    own.db().exec(QStringLiteral("insert into propiedades values (1, 'Mi nutriente', '%')"));
    StarterLibrary::fill(own.db());
    QCOMPARE(count(own.db(), QStringLiteral("propiedades")), 1);
    QCOMPARE(count(own.db(), QStringLiteral("productos")), 0);
    QCOMPARE(count(own.db(), QStringLiteral("formulas")), 0);
}

void TestStarterLibrary::failureMidwayLeavesNothing()
{
    TempDatabase t;
    Database& db = t.db();
    // The very last kind of row written fails: everything before it must go too.
    FailingWrites::make(db, QStringLiteral("refuse"), QStringLiteral("formula_propiedad"), FailingWrites::Insert,
                        QStringLiteral("refused"));
    bool thrown = false;
    try {
        StarterLibrary::fill(db);
    } catch (const DbError& e) {
        thrown = true;
        QVERIFY(e.text().contains(QStringLiteral("refused")));
    }
    QVERIFY(thrown);
    for (const char* table :
         {"propiedades", "productos", "producto_propiedad", "formulas", "formula_producto", "formula_propiedad"})
        QCOMPARE(count(db, QLatin1String(table)), 0);

    // Nothing is left half open: the library goes in once the obstacle is gone.
    FailingWrites::remove(db, QStringLiteral("refuse"), QStringLiteral("formula_propiedad"));
    StarterLibrary::fill(db);
    QCOMPARE(count(db, QStringLiteral("formulas")), 4);
}

void TestStarterLibrary::formulatesToOptimum_data()
{
    QTest::addColumn<int>("idBase");
    QTest::addColumn<QString>("producto");
    QTest::newRow("broiler") << 1 << QStringLiteral("Pollo Parrillero Iniciador");
    QTest::newRow("layer") << 1 << QStringLiteral("Gallina Ponedora");
    QTest::newRow("pig") << 2 << QStringLiteral("Cerdo Crecimiento 25-50 kg");
    QTest::newRow("steer") << 3 << QStringLiteral("Novillo Terminación");
}

void TestStarterLibrary::formulatesToOptimum()
{
    QFETCH(int, idBase);
    QFETCH(QString, producto);
    TempDatabase t;
    StarterLibrary::fill(t.db());
    const qint64 id =
        t.db()
            .scalar(QStringLiteral("select id_formula from formulas where idBase=? and producto=?"), {idBase, producto})
            .toLongLong();
    QVERIFY(id > 0);

    FormulationWorkspace ws(t.db(), QChar('.'));
    ScriptedMessages messages;
    ws.load(id, messages);
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(u'|')));
    QVERIFY(!ws.formula().ingredients.empty());
    QVERIFY(!ws.formula().nutrients.empty());

    // Never formulated: the batch quantity stays in the field, so it formulates at once.
    QCOMPARE(ws.formula().cantidad, 1000.0);
    QCOMPARE(ws.quantityText(), QStringLiteral("1000.000"));
    const FormulationRun run = ws.formulate(ws.quantityText());
    QStringList texts;
    for (const Notice& n : run.notices) texts << n.text;
    QVERIFY2(run.notices.empty(), qPrintable(texts.join(u'|')));
    QVERIFY2(!run.aportesCaption, qPrintable(run.aportesCaption.value_or(QString())));
    QVERIFY(run.outcome.solucion);
    QCOMPARE(run.outcome.solucion->status, kornalia::optimizer::SolveStatus::Optimal);
    // The whole batch is made: the shares add up to 100 %.
    QVERIFY(!ws.shareTotalOff(ws.formula().ingredientBasis));
    // Fixed ingredients (minimum = maximum) are met exactly, and nothing is painted out of its limits.
    for (int r = 0; r < ws.ingredientRows(); ++r) {
        const IngredientLine& l = ws.formula().ingredients[std::size_t(r)];
        const IngredientColumn q = ws.formula().ingredientBasis == Basis::Dry ? IngredientColumn::CantidadSeca
                                                                              : IngredientColumn::CantidadHumeda;
        QVERIFY2(ws.ingredientCell(r, q).background != VbColor::Red, qPrintable(l.nombre));
        if (l.minimo && l.maximo && *l.minimo == *l.maximo)
            QVERIFY2(qAbs(l.cantidad(ws.formula().ingredientBasis) - *l.minimo) < 1e-9 * 1000, qPrintable(l.nombre));
    }
}

QTEST_GUILESS_MAIN(TestStarterLibrary)
#include "test_starter_library.moc"
