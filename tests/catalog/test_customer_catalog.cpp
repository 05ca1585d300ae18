/*
 * Checks the customer catalogue against a fresh temporary database for each case. The cases cover
 * search by name and town, saving new and existing rows, the required name, and removal guarded by
 * a question and by formulas that name the customer. ScriptedMessages records every message that
 * would be shown and supplies the answers to questions in order, so cases compare exact texts and
 * icons.
 */
#include "catalog/customer_catalog.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"

#include <QtTest>

class TestCustomerCatalog : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void saveNewAndExisting();
    void nameRequired();
    void remove_data();
    void remove();
};

namespace {
// Three customers suited to the search cases: one name has an apostrophe, one starts in lower case
// with an accent, and one has NULL in every optional column rather than an empty string.
void seed(Database& db)
{
    const char* sql = "insert into clientes (idCliente,nombre,direccion,localidad,telefono,mail) values (?,?,?,?,?,?)";
    db.exec(sql, {1, "Granja O'Brien", "Ruta 5 km 3", "Pergamino", "0247", "ob@x.ar"});
    db.exec(sql, {2, "cabaña Los Álamos", "", "Tandil", "", ""});
    db.exec(sql, {3, "Avícola del Sur", QVariant(), QVariant(), QVariant(), QVariant()});
}

// Keeps the catalogue's order, so a case checks sorting as well as which rows matched.
QStringList names(const std::vector<Customer>& rows)
{
    QStringList out;
    for (const auto& c : rows) out << c.nombre;
    return out;
}
} // namespace

void TestCustomerCatalog::search_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("localidad");
    QTest::addColumn<QStringList>("expected");
    // Empty filters return every row sorted by name without regard to case: 'cabaña' falls between
    // 'Avícola' and 'Granja', where a case-sensitive order would put it last.
    QTest::newRow("all, by name") << ""
                                  << "" << QStringList{"Avícola del Sur", "cabaña Los Álamos", "Granja O'Brien"};
    // 'ALAMOS' finds part of 'Los Álamos', so the name filter ignores both case and accents.
    QTest::newRow("accents and case") << "ALAMOS"
                                      << "" << QStringList{"cabaña Los Álamos"};
    QTest::newRow("apostrophe") << "o'b"
                                << "" << QStringList{"Granja O'Brien"};
    QTest::newRow("town") << ""
                          << "tand" << QStringList{"cabaña Los Álamos"};
    QTest::newRow("both") << "granja"
                          << "pergamino" << QStringList{"Granja O'Brien"};
    QTest::newRow("both, no match") << "granja"
                                    << "tandil" << QStringList{};
    // Customer 3's town is NULL, so any town filter, even a single letter, leaves it out.
    QTest::newRow("without town never matches a town") << "avicola"
                                                       << "a" << QStringList{};
}

void TestCustomerCatalog::search()
{
    QFETCH(QString, nombre);
    QFETCH(QString, localidad);
    QFETCH(QStringList, expected);
    TempDatabase t;
    seed(t.db());
    QCOMPARE(names(CustomerCatalog(t.db()).search(nombre, localidad)), expected);
}

void TestCustomerCatalog::saveNewAndExisting()
{
    TempDatabase t;
    ScriptedMessages messages;
    CustomerCatalog catalog(t.db());
    // Id 0 means a new customer, and the first one in an empty table gets 1; the blanks around the
    // name are not stored.
    const auto id = catalog.save({0, " Tambo 'La Ñata' ", "Calle 1", "Rafaela", "03492", "t@n.ar"}, messages);
    QCOMPARE(id, qint64(1));
    auto c = catalog.load(1);
    QVERIFY(c);
    QCOMPARE(c->nombre, QStringLiteral("Tambo 'La Ñata'"));
    QCOMPARE(c->mail, QStringLiteral("t@n.ar"));
    c->localidad = "Sunchales";
    QCOMPARE(catalog.save(*c, messages), qint64(1));
    QCOMPARE(catalog.load(1)->localidad, QStringLiteral("Sunchales"));
    // An id with no stored row is not created; the save returns no id and shows only the generic
    // error text.
    QCOMPARE(catalog.save({9, "Nadie", "", "", "", ""}, messages), std::nullopt);
    QCOMPARE(messages.texts(), QStringList{"Se ha producido un error"});
}

// A name made only of blanks counts as missing, so the save is refused with an error icon and
// nothing is inserted.
void TestCustomerCatalog::nameRequired()
{
    TempDatabase t;
    ScriptedMessages messages;
    QVERIFY(!CustomerCatalog(t.db()).save({0, "  ", "Calle", "", "", ""}, messages));
    QCOMPARE(messages.texts(), QStringList{"Debe ingresar el nombre"});
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    QCOMPARE(t.db().scalar("select count(*) from clientes").toInt(), 0);
}

// Formula types 1 and 3 both block removal, so any formula naming the customer counts, whatever
// its idBase.
void TestCustomerCatalog::remove_data()
{
    QTest::addColumn<int>("formulaType"); // 0: no formula names the customer
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("deleted");
    const QString ask = QStringLiteral("Desea eliminar el Cliente Granja O'Brien ?");
    const QString refused = QStringLiteral("El Cliente << Granja O'Brien >> posee Formulas Cargadas ");
    QTest::newRow("no formulas, Yes") << 0 << true << QStringList{ask} << true;
    QTest::newRow("no formulas, No") << 0 << false << QStringList{ask} << false;
    QTest::newRow("formulas in the current type") << 1 << true << QStringList{ask, refused} << false;
    QTest::newRow("formulas only in another type") << 3 << true << QStringList{ask, refused} << false;
}

void TestCustomerCatalog::remove()
{
    QFETCH(int, formulaType);
    QFETCH(bool, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, deleted);
    TempDatabase t;
    seed(t.db());
    // A formula naming customer 1 is inserted only for nonzero rows, and its idBase is the row's
    // type.
    if (formulaType)
        t.db().exec("insert into formulas (id_formula,codigo,idBase,idCliente) values (1,'x',?,1)", {formulaType});
    ScriptedMessages shown;
    // One answer is enough because the delete question is the only question; the refusal that may
    // follow is a notice.
    shown.answers = {answer};
    QCOMPARE(CustomerCatalog(t.db()).remove(1, QStringLiteral("Granja O'Brien"), shown), deleted);
    QCOMPARE(shown.texts(), messages);
    if (messages.size() > 1) QCOMPARE(shown.shown[1].icon, Messages::Icon::None);
    // The table itself is read, so a declined or refused delete must have left the row in place.
    QCOMPARE(t.db().scalar("select count(*) from clientes where idCliente=1").toInt(), deleted ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestCustomerCatalog)
#include "test_customer_catalog.moc"
