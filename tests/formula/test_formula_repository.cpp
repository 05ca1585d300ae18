/*
 * Checks FormulaRepository against a TempDatabase that each test creates and seeds with the
 * workspace fixture plus the extra formula rows from fill. Lookups return ids, headers or costs as
 * optionals that are empty when nothing matches. load returns the formula together with the names
 * of its lines that lack dry matter. The last test passes a loaded formula and its catalogue to
 * FormulationService, to see that text stored in a numeric field is refused.
 */
#include "../workspace/workspace_fixture.h"
#include "common/fixed_width_code.h"
#include "formula/formula_repository.h"
#include "formula/formulation_service.h"
#include "support/temp_database.h"

#include <QtTest>

// Formulas as stored: found by type, code and version, the latest versions of a type, the stored
// batch cost, and every line read back, those without dry matter included.
class TestFormulaRepository : public QObject {
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void latestVersions();
    void storedBatchCost();
    void lineWithoutDryMatterIsCarried();
    void headerReadOnce();
    void textInALimitIsRefused_data();
    void textInALimitIsRefused();
};

namespace {

// Formula 1 (code 10 version 0, type 1) from the workspace fixture; then code 10 versions 1 and 2 of
// type 1, code 10 version 5 of type 2, and code 7 of type 1.
void fill(Database& db)
{
    WorkspaceFixture::fill(db);
    // Each row holds id, code, version and type, bound in that order to the placeholders; the
    // other columns are fixed.
    const QVariantList rows[] = {{2, QStringLiteral("10"), 1, 1},
                                 {3, QStringLiteral("10"), 2, 1},
                                 {4, QStringLiteral("10"), 5, 2},
                                 {5, QStringLiteral("7"), 0, 1}};
    for (const auto& r : rows)
        db.exec(QStringLiteral("insert into formulas values (?, ?, 'P', 100, ?, '2026-01-01', null, 0, 0, ?, 0)"),
                {r[0], fixedWidthCode(r[1].toString()), r[2], r[3]});
}

} // namespace

void TestFormulaRepository::find_data()
{
    QTest::addColumn<qint64>("base");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariant>("version");
    QTest::addColumn<QVariant>("id");
    // With no version given, the highest one wins: code 10 of type 1 has versions 0, 1 and 2, with
    // ids 1, 2 and 3.
    QTest::newRow("latest when no version") << qint64(1) << QStringLiteral("10") << QVariant() << QVariant(3);
    QTest::newRow("a given version") << qint64(1) << QStringLiteral("10") << QVariant(1) << QVariant(2);
    QTest::newRow("version 0") << qint64(1) << QStringLiteral("10") << QVariant(0) << QVariant(1);
    // Blanks around the typed code are ignored.
    QTest::newRow("blanks around the code") << qint64(1) << QStringLiteral(" 10 ") << QVariant() << QVariant(3);
    // Type 2 has its own code 10, at version 5 with id 4.
    QTest::newRow("codes are per type") << qint64(2) << QStringLiteral("10") << QVariant() << QVariant(4);
    QTest::newRow("missing version") << qint64(1) << QStringLiteral("10") << QVariant(9) << QVariant();
    QTest::newRow("missing code") << qint64(1) << QStringLiteral("99") << QVariant() << QVariant();
    // Code 7 exists only in type 1.
    QTest::newRow("not in that type") << qint64(3) << QStringLiteral("7") << QVariant() << QVariant();
}

void TestFormulaRepository::find()
{
    QFETCH(qint64, base);
    QFETCH(QString, code);
    QFETCH(QVariant, version);
    QFETCH(QVariant, id);
    TempDatabase t;
    fill(t.db());
    const auto found = FormulaRepository::find(
        t.db(), base, code, version.isValid() ? std::optional<qint64>(version.toLongLong()) : std::nullopt);
    QCOMPARE(found.has_value(), id.isValid());
    if (found) QCOMPARE(*found, id.toLongLong());
}

void TestFormulaRepository::latestVersions()
{
    TempDatabase t;
    fill(t.db());
    // Returns one entry per code, the latest version of each.
    const auto latest = FormulaRepository::latestVersions(t.db(), 1);
    QCOMPARE(latest.size(), std::size_t(2));
    // By code as stored (right-aligned): "7" before "10".
    QCOMPARE(latest[0].codigo, QStringLiteral("7"));
    QCOMPARE(latest[0].id, qint64(5));
    QCOMPARE(latest[1].codigo, QStringLiteral("10"));
    QCOMPARE(latest[1].version, qint64(2));
    QCOMPARE(latest[1].id, qint64(3));
    // A type without formulas gives an empty list.
    QVERIFY(FormulaRepository::latestVersions(t.db(), 3).empty());
}

void TestFormulaRepository::storedBatchCost()
{
    TempDatabase t;
    fill(t.db());
    // 75 × 0.20 + 25 × 0.45 + 0 × 7
    QCOMPARE(*FormulaRepository::storedBatchCost(t.db(), 1), 26.25);
    // A formula without amounts, or without lines, has no stored cost.
    QVERIFY(!FormulaRepository::storedBatchCost(t.db(), 2));
    // With every as-fed amount at 0 there is no batch to cost, so the result is nullopt rather
    // than 0.
    t.db().exec(QStringLiteral("update formula_producto set cantidad_humeda = 0"));
    QVERIFY(!FormulaRepository::storedBatchCost(t.db(), 1));
}

void TestFormulaRepository::lineWithoutDryMatterIsCarried()
{
    TempDatabase t;
    fill(t.db());
    // Both a null and a zero dry matter mark a line as without dry matter.
    t.db().exec(QStringLiteral("update formula_producto set materia_seca = null where id_producto = 2"));
    t.db().exec(QStringLiteral("update formula_producto set materia_seca = 0 where id_producto = 3"));
    const auto loaded = FormulaRepository::load(t.db(), 1);
    QVERIFY(loaded.formula);
    QCOMPARE(loaded.formula->ingredients.size(), std::size_t(3));
    // The names are listed in line order.
    QCOMPARE(loaded.withoutDryMatter, (QStringList{QStringLiteral("Harina de Soja"), QStringLiteral("Burlanda")}));
    for (const IngredientLine& l : loaded.formula->ingredients) {
        QCOMPARE(l.sinMateriaSeca, l.id != 1);
        // Everything else of the line is read as stored.
        QVERIFY(l.costo_humeda);
    }
    QCOMPARE(loaded.formula->ingredient(2)->maximo, std::optional<double>(40));
    QCOMPARE(loaded.formula->ingredient(2)->cantidad_humeda, std::optional<double>(25));
}

void TestFormulaRepository::headerReadOnce()
{
    TempDatabase t;
    fill(t.db());
    // The customer is linked through idCliente, and the header carries its name.
    t.db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (3, 'Granja Sur')"));
    t.db().exec(QStringLiteral("update formulas set idCliente = 3 where id_formula = 1"));
    const auto header = FormulaRepository::loadHeader(t.db(), 1);
    QVERIFY(header);
    const auto loaded = FormulaRepository::load(t.db(), 1);
    QCOMPARE(loaded.formula->header.cliente, QStringLiteral("Granja Sur"));
    QCOMPARE(header->cliente, QStringLiteral("Granja Sur"));
    QCOMPARE(header->idCliente, qint64(3));
    QCOMPARE(header->idBase, qint64(1));
    QCOMPARE(header->codigo, QStringLiteral("10"));
    QCOMPARE(header->creada, QDate(2026, 3, 15));
    QCOMPARE(loaded.formula->cantidad, 100.0);
    // A customer deleted since is no customer.
    t.db().exec(QStringLiteral("delete from clientes"));
    QCOMPARE(FormulaRepository::loadHeader(t.db(), 1)->idCliente, qint64(0));
    // A formula id that does not exist gives no header.
    QVERIFY(!FormulaRepository::loadHeader(t.db(), 42));
}

void TestFormulaRepository::textInALimitIsRefused_data()
{
    QTest::addColumn<QString>("update");
    QTest::addColumn<QString>("named");
    QTest::newRow("ingredient minimum") << QStringLiteral("update formula_producto set minimo = 'abc' where id_producto = 2")
                                        << QStringLiteral("Harina de Soja");
    QTest::newRow("ingredient maximum") << QStringLiteral("update formula_producto set maximo = 'x' where id_producto = 1")
                                        << QStringLiteral("Maíz");
    QTest::newRow("price") << QStringLiteral("update formula_producto set costo = 'caro' where id_producto = 1")
                           << QStringLiteral("Maíz");
    QTest::newRow("nutrient minimum") << QStringLiteral("update formula_propiedad set minimo = '15%' where id_propiedad = 1")
                                      << QStringLiteral("Proteína");
}

// A limit or price stored as text is not taken as no limit: the formulation refuses it, naming the line.
void TestFormulaRepository::textInALimitIsRefused()
{
    QFETCH(QString, update);
    QFETCH(QString, named);
    // Skipped where the number columns cannot hold text, since the update below would fail there.
    SKIP_ON_SERVER("its number columns refuse text");
    TempDatabase t;
    fill(t.db());
    // Stores text in one numeric field of formula 1.
    t.db().exec(update);
    auto loaded = FormulaRepository::load(t.db(), 1);
    QVERIFY(loaded.formula);
    const CatalogueValues catalogue = FormulaRepository::catalogue(t.db(), *loaded.formula);
    const FormulationResult run = FormulationService::formulate(*loaded.formula, catalogue, 100, u'.');
    QVERIFY(run.outcome.refused());
    QVERIFY(!run.notices.empty());
    // The first notice must carry the name of the line whose field holds text.
    QVERIFY2(run.notices.front().text.contains(named), qPrintable(run.notices.front().text));
}

QTEST_GUILESS_MAIN(TestFormulaRepository)
#include "test_formula_repository.moc"
