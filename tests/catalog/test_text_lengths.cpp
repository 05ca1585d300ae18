/*
 * Checks the text limits on the ingredient, nutrient, customer and formula header screens against
 * a database holding one record of each. open builds a screen either for the stored record or for
 * a new one. box finds a text box by name, whether it is a line edit or the edit part of an
 * editable combo. One test types past each limit and expects the text cut to the column length
 * with no message. The other writes an over-long value with SQL, opens the screen, and expects the
 * value shown whole, one warning, and the value unchanged after another field is saved.
 */
#include "../workspace/workspace_fixture.h"
#include "catalog/customer_edit_screen.h"
#include "catalog/ingredient_edit_screen.h"
#include "catalog/nutrient_edit_screen.h"
#include "register/formula_header.h"
#include "register/formula_header_screen.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Text boxes are as long as their columns; a value stored longer is shown and saved whole, and
// the user is told, instead of being cut when something else on the screen is saved.
class TestTextLengths : public QObject {
    Q_OBJECT
private slots:
    void newValuesLimited_data();
    void newValuesLimited();
    void longStoredValueKept_data();
    void longStoredValueKept();
};

namespace {
void seed(Database& db)
{
    WorkspaceFixture::fill(db); // ingredient 1, nutrient 1, formula 1
    // This row gives the customer screen a record 1 to open.
    db.exec(QStringLiteral("insert into clientes (idCliente, nombre, localidad) values (1, 'Granja Sur', 'Azul')"));
}

// Any key other than the three named opens the formula header screen. A stored record means id 1;
// otherwise a new record is opened, passed as nullopt or, for the customer and formula, as 0.
std::unique_ptr<QDialog> open(const QString& screen, AppContext& ctx, Messages& messages, bool stored)
{
    if (screen == QStringLiteral("ingrediente"))
        return std::make_unique<IngredientEditScreen>(ctx, messages, stored ? std::optional<qint64>(1) : std::nullopt);
    if (screen == QStringLiteral("nutriente"))
        return std::make_unique<NutrientEditScreen>(ctx, messages, stored ? std::optional<qint64>(1) : std::nullopt);
    if (screen == QStringLiteral("cliente")) return std::make_unique<CustomerEditScreen>(ctx, messages, stored ? 1 : 0);
    QString error;
    const auto form = FormulaHeader::load(ctx.conn(), stored ? 1 : 0, 1, 0, &error);
    return std::make_unique<FormulaHeaderScreen>(ctx, messages, *form, FormulaHeaderScreen::CustomerPicker{});
}

// Combo boxes are looked up first so that an editable combo's own line edit is returned. A name
// matching neither gives null, which the callers check.
QLineEdit* box(QWidget* screen, const QString& name)
{
    if (auto* combo = screen->findChild<QComboBox*>(name)) return combo->lineEdit();
    return screen->findChild<QLineEdit*>(name);
}
} // namespace

void TestTextLengths::newValuesLimited_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("length");
    // Each length is the number of characters the box must accept and no more.
    QTest::newRow("ingredient code") << "ingrediente"
                                     << "Text1" << 20;
    QTest::newRow("ingredient name") << "ingrediente"
                                     << "Text2" << 100;
    QTest::newRow("ingredient unit") << "ingrediente"
                                     << "Combo1" << 20;
    QTest::newRow("nutrient name") << "nutriente"
                                   << "Text1" << 100;
    QTest::newRow("nutrient unit") << "nutriente"
                                   << "Combo1" << 20;
    QTest::newRow("customer name") << "cliente"
                                   << "Text1" << 100;
    QTest::newRow("customer address") << "cliente"
                                      << "Text2" << 100;
    QTest::newRow("customer town") << "cliente"
                                   << "Text3" << 100;
    QTest::newRow("customer telephone") << "cliente"
                                        << "Text4" << 50;
    QTest::newRow("customer e-mail") << "cliente"
                                     << "Text5" << 100;
    QTest::newRow("formula code") << "formula"
                                  << "txtCodigo" << 20;
    QTest::newRow("formula product") << "formula"
                                     << "txtProducto" << 100;
}

void TestTextLengths::newValuesLimited()
{
    QFETCH(QString, screen);
    QFETCH(QString, box);
    QFETCH(int, length);
    TempDatabase t;
    seed(t.db());
    ScriptedMessages messages;
    auto s = open(screen, t.ctx, messages, false);
    s->show();
    QLineEdit* b = ::box(s.get(), box);
    QVERIFY(b);
    b->clear();
    // Typing five more than the limit, such as 25 characters into a 20-character box, leaves
    // exactly 20 without any message.
    QTest::keyClicks(b, QString(length + 5, u'x'));
    QCOMPARE(b->text().size(), length);
    QVERIFY(messages.shown.isEmpty());
}

void TestTextLengths::longStoredValueKept_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("store"); // writes the long value, bound to ?
    QTest::addColumn<QString>("read");  // reads it back
    QTest::addColumn<QString>("box");   // where it shows
    QTest::addColumn<QString>("other"); // another box changed before saving
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("field");
    // Every length exceeds its box's limit, from 30 in a 20-character unit box up to 100000 in a
    // 100-character name box.
    QTest::newRow("ingredient name, 100 KB") << "ingrediente"
                                             << "update productos set nombre=? where id_producto=1"
                                             << "select nombre from productos where id_producto=1"
                                             << "Text2"
                                             << "Text3" << 100000 << "Descripción";
    QTest::newRow("ingredient unit") << "ingrediente"
                                     << "update productos set unidad=? where id_producto=1"
                                     << "select unidad from productos where id_producto=1"
                                     << "Combo1"
                                     << "Text2" << 30 << "Unidad";
    QTest::newRow("nutrient name") << "nutriente"
                                   << "update propiedades set nombre=? where id_propiedad=1"
                                   << "select nombre from propiedades where id_propiedad=1"
                                   << "Text1"
                                   << "Combo1" << 150 << "Descripción";
    QTest::newRow("customer e-mail") << "cliente"
                                     << "update clientes set mail=? where idCliente=1"
                                     << "select mail from clientes where idCliente=1"
                                     << "Text5"
                                     << "Text3" << 120 << "E-Mail";
    // An empty other box ends this row after the warning check.
    QTest::newRow("formula product") << "formula"
                                     << "update formulas set producto=? where id_formula=1"
                                     << "select producto from formulas where id_formula=1"
                                     << "txtProducto" << QString() << 40000 << "Producto";
}

void TestTextLengths::longStoredValueKept()
{
    QFETCH(QString, screen);
    QFETCH(QString, store);
    QFETCH(QString, read);
    QFETCH(QString, box);
    QFETCH(QString, other);
    QFETCH(int, length);
    QFETCH(QString, field);
    TempDatabase t;
    seed(t.db());
    QString value;
    // Digits 0 to 9 repeat until the length is reached, so length 30 gives 0123456789 three times,
    // and any cut or shift shows up in the comparison.
    for (int i = 0; value.size() < length; ++i) value += QString::number(i % 10);
    // The value is bound as a parameter, so it reaches the column without passing through the
    // screen's limits.
    t.db().exec(store, {value});
    ScriptedMessages messages;
    auto s = open(screen, t.ctx, messages, true);
    s->show();
    QCOMPARE(::box(s.get(), box)->text(), value);
    // Exactly one Warning appears, and its text begins with the field label and the stored length,
    // for example "Unidad tiene 30 caracteres guardados".
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Warning);
    QVERIFY2(
        messages.shown[0].text.startsWith(QStringLiteral("%1 tiene %2 caracteres guardados").arg(field).arg(length)),
        qPrintable(messages.shown[0].text));
    if (other.isEmpty()) return; // the header is saved by the workspace
    QLineEdit* changed = ::box(s.get(), other);
    // Changing another field and saving must write the long value back whole, with no error.
    changed->setText(QStringLiteral("2"));
    s->findChild<QPushButton*>(QStringLiteral("cmdUpdate"))->click();
    QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.texts().join(u'|')));
    QCOMPARE(t.db().scalar(read).toString(), value);
}

QTEST_MAIN(TestTextLengths)
#include "test_text_lengths.moc"
