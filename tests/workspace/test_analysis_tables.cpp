/*
 * Checks AnalysisTables::build, which sorts a sensitivity run's records into four tables of text
 * rows, each with its title, grid name and headers. line() and records() make records by hand to
 * test ordering and number texts in isolation, with the other kinds mixed in to show each tab
 * keeps only its own. Formulated runs a real formulation of the fixture's formula so the tables
 * can be checked against worked values. The last test shows that an infeasible run leaves every
 * table empty with its headers kept.
 */
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "workspace/analysis_tables.h"
#include "workspace/formulation_workspace.h"
#include "workspace_fixture.h"

#include <QtTest>

using Kind = kornalia::optimizer::RecordKind;
using Tab = AnalysisTables::Tab;
// Lets RecordKind serve as a QTest data column in order_data.
Q_DECLARE_METATYPE(Kind)

class TestAnalysisTables : public QObject {
    Q_OBJECT
private slots:
    void tabsAndHeaders();
    void order_data();
    void order();
    void texts_data();
    void texts();
    void formulatedFormula_data();
    void formulatedFormula();
    void emptyAfterInfeasibleRun();
};

namespace {

// A record as a sensitivity run gives it; `unlimited` only for an active ingredient.
AnalysisLine line(Kind kind, const QString& detalle, double valor1, double valor2, double valor3,
                  bool unlimited = false)
{
    // valor1, valor2 and valor3 fill the row's three number columns in that order, as texts
    // checks.
    AnalysisLine a;
    a.record.kind = kind;
    a.record.valor1 = valor1;
    a.record.valor2 = valor2;
    a.record.valor3 = valor3;
    a.record.unlimited = unlimited;
    a.detalle = detalle;
    return a;
}

// Records written "name:valor2" ("name:*" for a price that may rise without bound).
std::vector<AnalysisLine> records(Kind kind, const QStringList& texts)
{
    std::vector<AnalysisLine> out;
    for (const QString& s : texts) {
        // Splits at the first colon: "Maíz:0.25" gives the name "Maíz" and valor2 0.25, with
        // valor1 fixed at 1.0 and valor3 at 1.25, so only valor2 differs between records. "Sal:*"
        // gives unlimited with valor2 0. Spaces before the colon stay in the name.
        const QString name = s.section(u':', 0, 0);
        const QString v = s.section(u':', 1);
        const bool unlimited = v == QStringLiteral("*");
        const double valor2 = unlimited ? 0.0 : v.toDouble();
        out.push_back(line(kind, name, 1.0, valor2, 1.0 + valor2, unlimited));
    }
    return out;
}

const AnalysisTables::Table& tableOf(const std::array<AnalysisTables::Table, AnalysisTables::kTabs>& tables, Tab tab)
{
    for (const auto& t : tables)
        if (t.tab == tab) return t;
    // Falls back to the first table when no table has that tab.
    return tables.front();
}

// The fixture's formula as read and formulated on 100 units.
struct Formulated {
    TempDatabase t;
    ScriptedMessages messages;
    FormulationWorkspace ws;
    // The workspace is built on the database before the fixture fills it; load runs after the
    // fill, so it reads the filled formula.
    explicit Formulated(const std::function<void(FormulationWorkspace&)>& edit = {}) : ws(t.db(), u'.')
    {
        WorkspaceFixture::fill(t.db());
        ws.load(1, messages);
        // An edit runs between loading and the formulation on 100 units, so its effect is in the
        // records that analysis() returns.
        if (edit) edit(ws);
        ws.formulate(QStringLiteral("100"));
    }
};

} // namespace

void TestAnalysisTables::tabsAndHeaders()
{
    // The grids keep headers and order with no records at all.
    const auto tables = AnalysisTables::build({}, u'.');
    const QString perUnit = QStringLiteral("Por cada unidad de aumento en la restricción");
    const struct {
        Tab tab;
        const char* title;
        const char* grid;
        QStringList headers;
    } expected[] = {
        {Tab::ActiveIngredients, "Ingredientes Activos", "FlexGrid0",
         {"Ingrediente", "Precio Actual", "Máxima Variación", "Precio Máximo"}},
        {Tab::InactiveIngredients, "Ingredientes Inactivos", "FlexGrid1",
         {"Ingrediente", "Precio Actual", "Excedente", "Precio Oportuno"}},
        {Tab::IngredientLimits, "Restricciones de Ingredientes", "FlexGrid3",
         {perUnit, "Costo Actual", "Aumento del Costo", "Costo Estimado"}},
        {Tab::NutrientLimits, "Restricciones de Nutrientes", "FlexGrid2",
         {perUnit, "Costo Actual", "Aumento del Costo", "Costo Estimado"}},
    };
    for (int i = 0; i < AnalysisTables::kTabs; ++i) {
        const auto& t = tables[static_cast<std::size_t>(i)];
        QCOMPARE(t.tab, expected[i].tab);
        QCOMPARE(t.title, QString::fromUtf8(expected[i].title));
        QCOMPARE(t.gridName, QString::fromLatin1(expected[i].grid));
        // The headers include the hidden first column, so the four visible ones are compared from
        // index 1.
        QCOMPARE(t.headers.size(), AnalysisTables::kColumns);
        QCOMPARE(t.headers.mid(1), expected[i].headers);
        QVERIFY(t.rows.empty());
    }
}

void TestAnalysisTables::order_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("shown");
    // Sorted by valor2 ascending: 0.031, 0.25, 92.7.
    QTest::newRow("cheapest to raise first")
        << Kind::ActiveIngredient << QStringList{"Maíz:0.25", "Harina de Soja:92.7", "Avena:0.031"}
        << QStringList{"Avena", "Maíz", "Harina de Soja"};
    // Stored as a change of 0, an unbounded rise would otherwise come first.
    QTest::newRow("unbounded rise after every limited one")
        << Kind::ActiveIngredient << QStringList{"Sal:*", "Maíz:1000", "Avena:0"}
        << QStringList{"Avena", "Maíz", "Sal"};
    // Among unbounded rises, names decide regardless of case: "avena" before "Conchilla" before
    // "Sal".
    QTest::newRow("unbounded rises by name")
        << Kind::ActiveIngredient << QStringList{"Sal:*", "Conchilla:*", "Maíz:0.5", "avena:*"}
        << QStringList{"Maíz", "avena", "Conchilla", "Sal"};
    // "Burlanda" comes first on its lower value; the equal ones follow by name with accents and
    // case ignored, then "Maiz" before "maíz".
    QTest::newRow("equal values by name, accents and case aside")
        << Kind::InactiveIngredient << QStringList{"maíz:2", "Ácido:2", "Burlanda:1", "Avena:2", "Maiz:2"}
        << QStringList{"Burlanda", "Ácido", "Avena", "Maiz", "maíz"};
    // Negative changes come first: -2, then 0, then 0.709.
    QTest::newRow("a saving before a cost")
        << Kind::NutrientLimit << QStringList{"Mínimo para Proteína:0.709", "Máximo para Energía:-2", "Mínimo para Calcio:0"}
        << QStringList{"Máximo para Energía", "Mínimo para Calcio", "Mínimo para Proteína"};
    // Trailing spaces are dropped from the shown name and do not affect the order.
    QTest::newRow("padded names") << Kind::IngredientLimit
                                  << QStringList{"Mínimo para Maíz   :1", "Máximo para Avena    :1"}
                                  << QStringList{"Máximo para Avena", "Mínimo para Maíz"};
}

void TestAnalysisTables::order()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, given);
    QFETCH(QStringList, shown);
    // Records of the other kinds around them stay out of this tab.
    std::vector<AnalysisLine> all;
    // Each other kind gets one "Otro" record with valor2 -100, which would sort before everything
    // else if it leaked into this tab.
    for (Kind other : {Kind::ActiveIngredient, Kind::InactiveIngredient, Kind::NutrientLimit, Kind::IngredientLimit}) {
        if (other == kind) {
            for (AnalysisLine& a : records(kind, given)) all.push_back(a);
        } else {
            all.push_back(line(other, QStringLiteral("Otro"), 1, -100, 1));
        }
    }
    const auto tables = AnalysisTables::build(all, u'.');
    for (const auto& t : tables) {
        QStringList names;
        for (const QStringList& row : t.rows) {
            QCOMPARE(row.size(), AnalysisTables::kColumns);
            // Column 0 carries the kind's code, such as "IA" for active ingredients in texts.
            QCOMPARE(row[0], QString::fromLatin1(kornalia::optimizer::tipoCode(t.kind)));
            names << row[1];
        }
        QCOMPARE(names, t.kind == kind ? shown : QStringList{QStringLiteral("Otro")});
    }
}

void TestAnalysisTables::texts_data()
{
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<double>("valor1");
    QTest::addColumn<double>("valor2");
    QTest::addColumn<double>("valor3");
    QTest::addColumn<bool>("unlimited");
    QTest::addColumn<QStringList>("shown");
    // valor1 shows two decimals, valor2 and valor3 three: 0.0125 shows as "0.013" and 12.5125 as
    // "12.513", and the separator given replaces the point.
    QTest::newRow("point") << QChar(u'.') << 12.5 << 0.0125 << 12.5125 << false
                           << QStringList{"12.50", "0.013", "12.513"};
    QTest::newRow("comma") << QChar(u',') << 12.5 << 0.0125 << 12.5125 << false
                           << QStringList{"12,50", "0,013", "12,513"};
    QTest::newRow("a saving") << QChar(u',') << 250.0 << -2.0 << 248.0 << false
                              << QStringList{"250,00", "-2,000", "248,000"};
    // No grouping of thousands.
    QTest::newRow("large") << QChar(u'.') << 123456.789 << 1234.5675 << 124691.3565 << false
                           << QStringList{"123456.79", "1234.568", "124691.357"};
    QTest::newRow("no room to rise") << QChar(u'.') << 0.2 << 0.0 << 0.2 << false
                                     << QStringList{"0.20", "0.000", "0.200"};
    // An unlimited record shows "Sin límite" in both the change and the resulting columns whatever
    // their values; the current value still shows.
    QTest::newRow("rises without bound") << QChar(u',') << 0.2 << 0.0 << 0.2 << true
                                         << QStringList{"0,20", "Sin límite", "Sin límite"};
}

void TestAnalysisTables::texts()
{
    QFETCH(QChar, sep);
    QFETCH(double, valor1);
    QFETCH(double, valor2);
    QFETCH(double, valor3);
    QFETCH(bool, unlimited);
    QFETCH(QStringList, shown);
    // The padded name checks that the shown name loses its trailing spaces.
    const std::vector<AnalysisLine> rs{line(Kind::ActiveIngredient, QStringLiteral("Maíz      "), valor1, valor2, valor3,
                                            unlimited)};
    const auto tables = AnalysisTables::build(rs, sep);
    const auto& rows = tableOf(tables, Tab::ActiveIngredients).rows;
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0], (QStringList{"IA", "Maíz"} + shown));
}

void TestAnalysisTables::formulatedFormula_data()
{
    QTest::addColumn<QString>("soyMinimum");
    // The tab goes in as an int and is turned back with Tab(tab).
    QTest::addColumn<int>("tab");
    QTest::addColumn<QList<QStringList>>("rows");
    // Protein at least 15 as fed binds: soy (43.2 as fed) and maize (7.92) share it, 0.2007 and 0.7993,
    // a batch of 25.02. One unit more of protein costs 0.25 / 35.28 per unit of batch share, 0.709 on 100.
    // Maize may rise 0.25, to soy's price, before soy takes its place up to its 40 % maximum.
    QTest::newRow("active, maize first") << QString() << int(Tab::ActiveIngredients)
                                         << QList<QStringList>{{"IA", "Maíz", "0.20", "0.250", "0.450"}};
    // Burlanda is worth what its protein (10.5 as fed) and its place in the batch are worth:
    // 0.1439 + 10.5 × 0.00709 = 0.218.
    QTest::newRow("inactive") << QString() << int(Tab::InactiveIngredients)
                              << QList<QStringList>{{"II", "Burlanda", "7.00", "6.782", "0.218"}};
    QTest::newRow("nutrient limits") << QString() << int(Tab::NutrientLimits)
                                     << QList<QStringList>{{"RN", "Mínimo para Proteína", "25.02", "0.709", "25.726"}};
    // Soy held at 30 %: protein no longer binds; each unit more of soy replaces a unit of maize, 0.25 dearer.
    QTest::newRow("ingredient limits") << QStringLiteral("30") << int(Tab::IngredientLimits)
                                       << QList<QStringList>{{"RI", "Mínimo para Harina de Soja", "27.50", "0.250", "27.750"}};
    // With soy held at 30 no nutrient limit binds, so that table has no rows.
    QTest::newRow("no nutrient binds") << QStringLiteral("30") << int(Tab::NutrientLimits) << QList<QStringList>{};
}

void TestAnalysisTables::formulatedFormula()
{
    QFETCH(QString, soyMinimum);
    QFETCH(int, tab);
    QFETCH(QList<QStringList>, rows);
    Formulated f([&](FormulationWorkspace& ws) {
        // An empty soyMinimum leaves the fixture's formula as it is; otherwise ingredient 2's
        // minimum is set before formulating.
        if (!soyMinimum.isEmpty())
            ws.commitEdit(FormulationWorkspace::EditKind::IngredientLimit, QStringLiteral("minimo"), 2, soyMinimum);
    });
    const auto tables = AnalysisTables::build(f.ws.analysis(), u'.');
    const auto& table = tableOf(tables, Tab(tab));
    std::vector<QStringList> shown(table.rows.begin(), table.rows.end());
    if (Tab(tab) == Tab::ActiveIngredients) {
        // Soy may rise far before burlanda would take maize's place: it comes after maize.
        QCOMPARE(shown.size(), std::size_t(2));
        QCOMPARE(shown[1][1], QStringLiteral("Harina de Soja"));
        // The soy row is checked here and dropped, so the data row lists maize alone.
        shown.pop_back();
    }
    QCOMPARE(QList<QStringList>(shown.begin(), shown.end()), rows);
}

void TestAnalysisTables::emptyAfterInfeasibleRun()
{
    // Each energy and protein limit is reachable alone, not both together.
    Formulated f([](FormulationWorkspace& ws) {
        // This first run fills the records; the constructor's own formulate, after the edits, is
        // the infeasible one. The empty tables therefore show that its records replace the first
        // run's.
        ws.formulate(QStringLiteral("100")); // records of a first run, which the next one replaces
        ws.commitEdit(FormulationWorkspace::EditKind::NutrientLimit, QStringLiteral("minimo"), 2, QStringLiteral("2.9"));
        ws.commitEdit(FormulationWorkspace::EditKind::NutrientLimit, QStringLiteral("maximo"), 2, QString());
    });
    // Every table must be empty, not just one tab, and each keeps its full header row.
    for (const auto& t : AnalysisTables::build(f.ws.analysis(), u'.')) {
        QVERIFY2(t.rows.empty(), qPrintable(t.title));
        QCOMPARE(t.headers.size(), AnalysisTables::kColumns);
    }
}

QTEST_GUILESS_MAIN(TestAnalysisTables)
#include "test_analysis_tables.moc"
