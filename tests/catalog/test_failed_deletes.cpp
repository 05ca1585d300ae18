#include "../workspace/workspace_fixture.h"
#include "catalog/customer_catalog.h"
#include "catalog/ingredient_catalog.h"
#include "catalog/ingredient_nutrient_values.h"
#include "catalog/nutrient_catalog.h"
#include "data/db_error.h"
#include "register/formula_register.h"
#include "support/failing_writes.h"
#include "support/scripted_messages.h"
#include "support/table_snapshot.h"
#include "support/temp_database.h"

#include <QtTest>

// Each delete is all or nothing: when its last statement fails, the rows its earlier statements
// removed are back, and the failure is reported with the engine's code and text.
class TestFailedDeletes : public QObject {
    Q_OBJECT
private slots:
    void lastStatementFails_data();
    void lastStatementFails();
};

void TestFailedDeletes::lastStatementFails_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("failingTable"); // the table the delete removes from last
    QTest::newRow("ingredient with its nutrient values") << "ingrediente"
                                                         << "productos";
    QTest::newRow("nutrient with its ingredient values") << "nutriente"
                                                         << "propiedades";
    QTest::newRow("customer") << "cliente"
                              << "clientes";
    QTest::newRow("nutrient value of an ingredient") << "valor"
                                                     << "producto_propiedad";
    QTest::newRow("formula with its limits") << "formula"
                                             << "formulas";
}

void TestFailedDeletes::lastStatementFails()
{
    QFETCH(QString, what);
    QFETCH(QString, failingTable);
    TempDatabase t;
    Database& db = t.db();
    WorkspaceFixture::fill(db); // ingredient 1 with values for nutrients 1 and 2, both in formula 1
    db.exec(QStringLiteral("insert into clientes (idCliente, nombre) values (5, 'Granja Sur')"));
    FailingWrites::make(db, QStringLiteral("fail"), failingTable, FailingWrites::Delete, QStringLiteral("disco lleno"));
    const QByteArray before = tableSnapshot(db);
    ScriptedMessages messages;
    messages.answers << true << true; // the delete question and the one about its values

    auto remove = [&]() -> bool {
        if (what == QStringLiteral("ingrediente"))
            return IngredientCatalog(db, 1).remove(1, QStringLiteral("Maíz"), messages);
        if (what == QStringLiteral("nutriente"))
            return NutrientCatalog(db).remove(1, QStringLiteral("Proteína"), messages);
        if (what == QStringLiteral("cliente"))
            return CustomerCatalog(db).remove(5, QStringLiteral("Granja Sur"), messages);
        if (what == QStringLiteral("valor"))
            return IngredientNutrientValues(db, 1).remove(1, QStringLiteral("Proteína"), messages);
        try { // the register screen reports it as the catalogues do
            FormulaRegister::remove(db, 1);
            return true;
        } catch (const DbError& e) {
            messages.errorScreen(QStringLiteral("No es posible eliminar el Registro"), e.code(), e.text());
            return false;
        }
    };
    const bool deleted = remove();
    QVERIFY(!deleted);
    QCOMPARE(messages.errors.size(), 1);
    QCOMPARE(messages.errors[0].message, QStringLiteral("No es posible eliminar el Registro"));
    QCOMPARE(messages.errors[0].code, 19); // a constraint stopped it
    QVERIFY(messages.errors[0].description.contains(QStringLiteral("disco lleno")));
    QCOMPARE(tableSnapshot(db), before);

    // Nothing is left half open: once the obstacle is gone the same delete goes through.
    FailingWrites::remove(db, QStringLiteral("fail"), failingTable);
    messages.clear();
    messages.answers << true << true;
    QVERIFY(remove());
    QVERIFY(messages.errors.isEmpty());
    QVERIFY(tableSnapshot(db) != before);
}

QTEST_GUILESS_MAIN(TestFailedDeletes)
#include "test_failed_deletes.moc"
