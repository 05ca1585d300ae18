/*
 * Checks the formula register against a small set of stored formulas. It covers the criteria that
 * FormulaRegister::buildQuery turns into a query for formulation type 1 and the refusals it
 * reports with their message and form field. It also covers deleting a single version, storing the
 * chosen customer, and the list report built from a run's rows. A query may be run only after
 * buildQuery returns no failure, and each case fills a fresh temporary database.
 */
#include "../workspace/workspace_fixture.h"
#include "common/fixed_width_code.h"
#include "register/formula_list_report.h"
#include "register/formula_register.h"
#include "support/temp_database.h"

#include <QtTest>

// Lets RegisterCriteria travel as a column of QTest's data-driven rows.
Q_DECLARE_METATYPE(RegisterCriteria)

class TestFormulaRegister : public QObject {
    Q_OBJECT
private slots:
    void filters_data();
    void filters();
    void refused_data();
    void refused();
    void deleteOneVersion();
    void customerStored();
    void listReport();
};

namespace {
// Formulas of type 1 (and one of type 2): id, code, product, version, created, modified, customer.
void fill(Database& db)
{
    WorkspaceFixture::fill(db); // formula 1: code 10, "Iniciador", created 2026-03-15, never modified
    db.exec(QStringLiteral("insert into clientes (idCliente, nombre) values (3, 'Granja Sur')"));
    // Each row lists id, code, product, version, creation, modification, customer and type. The
    // insert binds type before customer, so r[7] and r[6] swap places to match the column order.
    const QVariantList rows[] = {
        {2, QStringLiteral("5"), QStringLiteral("Engorde Maíz"), 0, QStringLiteral("2026-01-10"),
         QStringLiteral("2026-02-01"), 3, 1},
        {3, QStringLiteral("12"), QStringLiteral("Terminador"), 0, QVariant(), QStringLiteral("2026-05-20"), 0, 1},
        {4, QStringLiteral("12"), QStringLiteral("Terminador"), 1, QStringLiteral("2026-06-01"),
         QStringLiteral("2026-06-01"), 0, 1},
        {5, QStringLiteral("40"), QStringLiteral("Postura"), 0, QStringLiteral("2026-07-01"),
         QStringLiteral("2026-07-02"), 0, 1},
        {6, QStringLiteral("7"), QStringLiteral("Cerdos crecimiento"), 0, QStringLiteral("2026-07-01"),
         QStringLiteral("2026-07-01"), 0, 2},
    };
    for (const auto& r : rows)
        db.exec(QStringLiteral("insert into formulas values (?, ?, ?, 100, ?, ?, ?, 0, 0, ?, ?)"),
                {r[0], fixedWidthCode(r[1].toString()), r[2], r[3], r[4], r[5], r[7], r[6]});
    // Nutrient 1 is worth 18.5 in formula 2 and 15.2 in formula 3, while formula 5 holds only
    // nutrient 2; the value filters below depend on these figures.
    db.exec(QStringLiteral("insert into formula_propiedad values (2, 1, 18, null, 18.5), (3, 1, 15, null, 15.2), "
                           "(5, 2, null, 3, 2.9)"));
    // Formula 1 already holds ingredient 3 from the workspace fixture, as the ingredient case
    // shows.
    db.exec(QStringLiteral("insert into formula_producto (id_formula, id_producto) values (2, 3), (5, 3)"));
}
} // namespace

void TestFormulaRegister::filters_data()
{
    QTest::addColumn<RegisterCriteria>("criteria");
    QTest::addColumn<QList<qint64>>("ids");
    RegisterCriteria all;
    // Order is by last modification, newest first: 5, 4, 3, 2, then formula 1, which was never
    // modified. Formula 6 is of type 2 and never appears.
    QTest::newRow("all of the type, newest change first") << all << QList<qint64>{5, 4, 3, 2, 1};
    RegisterCriteria range;
    range.codigoDesde = QStringLiteral("5");
    range.codigoHasta = QStringLiteral("12");
    // As text "5" sorts after "12", yet codes 5, 10 and 12 are all found, so the bounds compare as
    // numbers; 40 falls outside.
    QTest::newRow("code range in numeric order") << range << QList<qint64>{4, 3, 2, 1};
    RegisterCriteria product;
    product.producto = QStringLiteral("maiz");
    // "maiz" finds "Engorde Maíz", so case and accents are ignored in the product match.
    QTest::newRow("product without accents") << product << QList<qint64>{2};
    // SQL LIKE wildcards must match only themselves, so none of these patterns finds a product.
    for (const char* wildcard : {"%", "_", "Engorde%Maíz"}) {
        RegisterCriteria literal;
        literal.producto = QString::fromUtf8(wildcard);
        QTest::newRow(qPrintable(QStringLiteral("product \"%1\" taken literally").arg(literal.producto)))
            << literal << QList<qint64>{};
    }
    RegisterCriteria createdTo;
    createdTo.creacionHasta = QStringLiteral("31/01/2026");
    // Formula 2, created in January, passes, and formula 3 with no creation date passes too;
    // formula 1, created in March, does not.
    QTest::newRow("creation to lets null dates through") << createdTo << QList<qint64>{3, 2};
    RegisterCriteria createdFrom;
    // "1/6/26" is read as 1 June 2026 and the bound is inclusive, since formula 4 was created that
    // very day.
    createdFrom.creacionDesde = QStringLiteral("1/6/26");
    QTest::newRow("creation from") << createdFrom << QList<qint64>{5, 4};
    RegisterCriteria modified;
    modified.modificacionDesde = QStringLiteral("01/03/2026");
    modified.modificacionHasta = QStringLiteral("01/06/2026");
    // Both ends are inclusive: formula 4, modified on the upper bound, qualifies alongside formula
    // 3.
    QTest::newRow("modification range") << modified << QList<qint64>{4, 3};
    RegisterCriteria modifiedTo;
    modifiedTo.modificacionHasta = QStringLiteral("01/03/2026");
    QTest::newRow("modification to lets null dates through") << modifiedTo << QList<qint64>{2, 1};
    RegisterCriteria nutrient;
    nutrient.idPropiedad = 1;
    nutrient.valorDesde = QStringLiteral("16");
    // Formula 2 (18.5) passes and formula 3 (15.2) does not; formula 5 lacks nutrient 1
    // altogether.
    QTest::newRow("nutrient with value") << nutrient << QList<qint64>{2, 1};
    RegisterCriteria boundsOnly;
    boundsOnly.valorDesde = QStringLiteral("16");
    boundsOnly.valorHasta = QStringLiteral("17");
    QTest::newRow("value bounds without nutrient ignored") << boundsOnly << QList<qint64>{5, 4, 3, 2, 1};
    RegisterCriteria ingredient;
    ingredient.idProducto = 3;
    QTest::newRow("ingredient") << ingredient << QList<qint64>{5, 2, 1};
    RegisterCriteria customer;
    customer.idCliente = 3;
    QTest::newRow("customer") << customer << QList<qint64>{2};
    RegisterCriteria combined;
    combined.idProducto = 3;
    combined.idPropiedad = 1;
    // A decimal comma is accepted. The 17.5 ceiling drops formula 2 (18.5), and formula 5 lacks
    // nutrient 1, which leaves formula 1.
    combined.valorHasta = QStringLiteral("17,5");
    QTest::newRow("combined") << combined << QList<qint64>{1};
}

void TestFormulaRegister::filters()
{
    QFETCH(RegisterCriteria, criteria);
    QFETCH(QList<qint64>, ids);
    TempDatabase t;
    fill(t.db());
    FormulaRegister::Query q;
    // buildQuery returns a failure only when the criteria are refused; an empty result means q was
    // filled.
    QVERIFY(!FormulaRegister::buildQuery(criteria, 1, q));
    QList<qint64> found;
    for (const auto& r : FormulaRegister::run(t.db(), q)) found << r.id_formula;
    QCOMPARE(found, ids);
}

void TestFormulaRegister::refused_data()
{
    QTest::addColumn<RegisterCriteria>("criteria");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    RegisterCriteria badDate;
    badDate.modificacionDesde = QStringLiteral("31/02/2026");
    badDate.creacionHasta = QStringLiteral("ayer");
    // Both dates are invalid, yet only the creation field is reported, so creation bounds are
    // checked before modification bounds.
    QTest::newRow("first bad date in order") << badDate << "La fecha no es Válida"
                                             << "txtCreacionHasta";
    RegisterCriteria badValue;
    badValue.idPropiedad = 1;
    badValue.valorHasta = QStringLiteral("mucho");
    QTest::newRow("value not numeric") << badValue << "Debe ingresar un valor numérico Válido"
                                       << "txtValorHasta";
}

void TestFormulaRegister::refused()
{
    QFETCH(RegisterCriteria, criteria);
    QFETCH(QString, message);
    QFETCH(QString, field);
    FormulaRegister::Query q;
    // No database is opened: a refusal comes from the criteria alone.
    const auto failure = FormulaRegister::buildQuery(criteria, 1, q);
    QVERIFY(failure);
    QCOMPARE(failure->text, message);
    QCOMPARE(failure->field, field);
}

void TestFormulaRegister::deleteOneVersion()
{
    TempDatabase t;
    fill(t.db());
    // Formula 3 shares code 12 with formula 4. Removing it keeps formula 4 and drops formula 3's
    // nutrient rows.
    FormulaRegister::remove(t.db(), 3);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from formulas where id_formula in (3, 4)")).toInt(), 1);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from formula_propiedad where id_formula = 3")).toInt(), 0);
    // Formulas 1 and 2 both hold ingredient 3, and only formula 1's ingredient rows go.
    FormulaRegister::remove(t.db(), 1);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from formula_producto where id_formula = 1")).toInt(), 0);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from formula_producto where id_formula = 2")).toInt(), 1);
}

void TestFormulaRegister::customerStored()
{
    TempDatabase t;
    FormulaRegister::storeCustomer(t.db(), 3);
    QCOMPARE(t.db().scalar(QStringLiteral("select idCliente from parametros")).toInt(), 3);
    // Storing 0 overwrites the earlier 3 instead of being skipped.
    FormulaRegister::storeCustomer(t.db(), 0);
    QCOMPARE(t.db().scalar(QStringLiteral("select idCliente from parametros")).toInt(), 0);
}

void TestFormulaRegister::listReport()
{
    TempDatabase t;
    fill(t.db());
    RegisterCriteria c;
    c.codigoDesde = QStringLiteral("12");
    FormulaRegister::Query q;
    QVERIFY(!FormulaRegister::buildQuery(c, 1, q));
    // A lower code bound of 12 yields formulas 5, 4 and 3, in that order.
    const ListReport report = FormulaListReport::build(FormulaRegister::run(t.db(), q));
    QCOMPARE(report.name(), QStringLiteral("repFormulas"));
    QCOMPARE(report.title(), QStringLiteral("Fórmulas"));
    QStringList headings;
    for (const auto& col : report.columns()) headings << col.header;
    QCOMPARE(headings, (QStringList{QStringLiteral("Código"), QStringLiteral("Versión"), QStringLiteral("Producto"),
                                    QStringLiteral("Fecha Creación"), QStringLiteral("Última modificación")}));
    QCOMPARE(report.rows().size(), size_t(3));
    // Dates come out as day/month/year and the version as plain text. The first row is formula 5,
    // the most recently modified.
    QCOMPARE(report.rows()[0], (QStringList{QStringLiteral("40"), QStringLiteral("0"), QStringLiteral("Postura"),
                                            QStringLiteral("01/07/2026"), QStringLiteral("02/07/2026")}));
    QCOMPARE(report.rows()[2][3], QString()); // no creation date
}

QTEST_GUILESS_MAIN(TestFormulaRegister)
#include "test_formula_register.moc"
