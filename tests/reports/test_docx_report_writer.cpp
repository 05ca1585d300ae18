/*
 * Checks the Word report writer by building a fixed starter formula and its totals, turning them
 * into a FormulaReport with a fixed day and a chosen decimal separator, and reading back the
 * word/document.xml bytes that DocxReportWriter::document produces. readDocument and readTable
 * walk that XML with a pull reader into plain ReadDocument, ReadTable and ReadCell values. Each
 * test then compares tables, rows, cell widths, shading, bold, alignment and text rather than raw
 * markup. The file tests go through DocxReportWriter::write or ReportWriters and open the
 * resulting package with ZipParts, checking its parts, the error text on failure and what is left
 * on disk.
 */
#include "reports/docx_document.h"
#include "reports/docx_report_writer.h"
#include "reports/formula_report.h"
#include "reports/report_writers.h"
#include "reports/zip_parts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// The document as a word processor reads it back from word/document.xml.
struct ReadCell {
    // Concatenation of every w:t text in the cell, across all its paragraphs and runs.
    QString text;
    // Set when any run in the cell has a w:b in its run properties; the value of that b element is
    // not read.
    bool bold = false;
    // True when the last w:jc met in the cell's paragraph properties has the value right.
    bool right = false;
    // Taken from w:tcW; stays -1 when the cell carries no width.
    int width = -1; // dxa
    QString fill;   // shading, "" when none
};
// One w:tbl as read back: column widths from w:tblGrid, the w:type of w:tblLayout, the border
// values from w:tblBorders in written order, and the w:tc cells of each w:tr.
struct ReadTable {
    QList<int> grid; // dxa
    QString layout;
    QStringList borders; // w:val of each side
    QList<QList<ReadCell>> rows;
    // Gathers column c from every row; QList::value yields a default cell for a row without that
    // column, so such a row adds an empty string instead of failing.
    QStringList column(int c) const
    {
        QStringList out;
        for (const auto& r : rows) out << r.value(c).text;
        return out;
    }
};
// The children of w:body in order, the tables parsed from them, and any parse error.
struct ReadDocument {
    // Any other body child, such as section properties, is skipped without an entry.
    QStringList body; // "tbl" or "p", in order
    QList<ReadTable> tables;
    QString error; // the XML reader's, when the part is not well-formed
};

// Each slot builds its own report from starter() and parses it again, so the tests share no state;
// each _data function feeds the slot of the same name one row at a time.
class TestDocxReportWriter : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void texts_data();
    void texts();
    void headingsShadedAndBold();
    void numbersRightAligned();
    void noCostsAnywhere();
    void nutrientRows_data();
    void nutrientRows();
    void ingredientsWithoutAmountLeftOut();
    void names_data();
    void names();
    void arialNine();
    void package();
    void golden_data();
    void golden();
    void cannotWrite_data();
    void cannotWrite();
    void replacesAnExistingFile();
};

namespace {

// Passed as the report's day so the date text in the title is fixed and never depends on when the
// test runs.
const QDate kToday(2026, 12, 13);

// Called with the reader on a w:tbl start element. readNextStartElement returns false at each
// matching end tag, so every nested loop stops at its parent's end and the reader leaves on the
// table's end tag; elements not named here are skipped whole, keeping the walk in step with the
// nesting.
ReadTable readTable(QXmlStreamReader& x)
{
    ReadTable t;
    while (x.readNextStartElement()) {
        // name() is the local name, so the w: prefix takes no part in these comparisons, while
        // attributes are looked up by their qualified w: names.
        if (x.name() == u"tblPr") {
            while (x.readNextStartElement()) {
                if (x.name() == u"tblLayout") {
                    t.layout = x.attributes().value(QLatin1String("w:type")).toString();
                    x.skipCurrentElement();
                } else if (x.name() == u"tblBorders") {
                    // Every child of w:tblBorders adds its w:val, so the list holds one entry per
                    // side in the order written.
                    while (x.readNextStartElement()) {
                        t.borders << x.attributes().value(QLatin1String("w:val")).toString();
                        x.skipCurrentElement();
                    }
                } else {
                    x.skipCurrentElement();
                }
            }
        } else if (x.name() == u"tblGrid") {
            while (x.readNextStartElement()) {
                // One gridCol per column; its w:w gives the width in dxa.
                t.grid << x.attributes().value(QLatin1String("w:w")).toInt();
                x.skipCurrentElement();
            }
        } else if (x.name() == u"tr") {
            QList<ReadCell> row;
            while (x.readNextStartElement()) {
                // Anything in a row other than a w:tc, such as row properties, is skipped and does
                // not become a cell.
                if (x.name() != u"tc") {
                    x.skipCurrentElement();
                    continue;
                }
                ReadCell cell;
                while (x.readNextStartElement()) {
                    if (x.name() == u"tcPr") {
                        while (x.readNextStartElement()) {
                            if (x.name() == u"tcW") cell.width = x.attributes().value(QLatin1String("w:w")).toInt();
                            if (x.name() == u"shd") cell.fill = x.attributes().value(QLatin1String("w:fill")).toString();
                            // Every property child is skipped after its attributes are read, so
                            // the loop always moves on to the next sibling.
                            x.skipCurrentElement();
                        }
                    } else if (x.name() == u"p") {
                        while (x.readNextStartElement()) {
                            if (x.name() == u"pPr") {
                                while (x.readNextStartElement()) {
                                    // Assigned rather than combined, so a later w:jc with another
                                    // value clears an earlier right alignment.
                                    if (x.name() == u"jc") cell.right = x.attributes().value(QLatin1String("w:val")) == u"right";
                                    x.skipCurrentElement();
                                }
                            } else if (x.name() == u"r") {
                                while (x.readNextStartElement()) {
                                    if (x.name() == u"rPr") {
                                        while (x.readNextStartElement()) {
                                            // Presence alone counts here.
                                            if (x.name() == u"b") cell.bold = true;
                                            x.skipCurrentElement();
                                        }
                                    } else if (x.name() == u"t") {
                                        // readElementText consumes the element up to its end tag,
                                        // so no skip follows; text from several runs is appended
                                        // in order.
                                        cell.text += x.readElementText();
                                    } else {
                                        x.skipCurrentElement();
                                    }
                                }
                            } else {
                                x.skipCurrentElement();
                            }
                        }
                    } else {
                        x.skipCurrentElement();
                    }
                }
                // A cell is added even when it holds no paragraph, so the row's cell count matches
                // the XML.
                row << cell;
            }
            t.rows << row;
        } else {
            x.skipCurrentElement();
        }
    }
    return t;
}

// Leaves the lists empty when the root is not w:document or its first child is not w:body; the
// error field then still tells whether the bytes were well-formed.
ReadDocument readDocument(const QByteArray& xml)
{
    ReadDocument d;
    QXmlStreamReader x(xml);
    if (x.readNextStartElement() && x.name() == u"document" && x.readNextStartElement() && x.name() == u"body") {
        while (x.readNextStartElement()) {
            if (x.name() == u"tbl") {
                d.body << QStringLiteral("tbl");
                d.tables << readTable(x);
            } else {
                if (x.name() == u"p") d.body << QStringLiteral("p");
                x.skipCurrentElement();
            }
        }
    }
    while (!x.atEnd()) x.readNext();
    // The drain loop just above reads to the end of the part, so malformed markup anywhere, not
    // only in the elements walked, reaches hasError and errorString.
    if (x.hasError()) d.error = x.errorString();
    return d;
}

// Argument order is dry amount, dry share, wet amount, wet share, then the unit price stored as
// costo_humeda; std::nullopt leaves a value absent, while 0 sets it to zero. Shares are fractions,
// such as 0.5706 for 57.06 %.
IngredientLine ingredient(const char* name, std::optional<double> seca, std::optional<double> porSeca,
                          std::optional<double> humeda, std::optional<double> porHumeda,
                          std::optional<double> precio)
{
    IngredientLine l;
    l.nombre = QString::fromUtf8(name);
    l.cantidad_seca = seca;
    l.porcentaje_seca = porSeca;
    l.cantidad_humeda = humeda;
    l.porcentaje_humeda = porHumeda;
    l.costo_humeda = precio;
    return l;
}

// min and max are the nutrient's limits and valor the level reached; any may be left absent with
// std::nullopt.
NutrientLine nutrient(const char* name, std::optional<double> min, std::optional<double> max,
                      std::optional<double> valor)
{
    NutrientLine n;
    n.nombre = QString::fromUtf8(name);
    n.minimo = min;
    n.maximo = max;
    n.valor = valor;
    return n;
}

// The starter broiler formula after formulating, with the odd lines a workspace may hold: amounts of 0
// and none, an ingredient without a price, a nutrient without limits or level.
Formula starter()
{
    Formula f;
    f.header.id = 7;
    f.header.codigo = QStringLiteral("1");
    f.header.version = 2;
    // The product name ends in blanks, which the identification table shows trimmed.
    f.header.producto = QStringLiteral("Pollo Parrillero Iniciador  ");
    f.header.modificada = QDate(2026, 3, 14);
    // Order matters: texts() addresses rows by index, and the all-zero line and the line without
    // amounts are dropped, so shown rows 1 to 6 are Maíz, Harina de Soja 44, Aceite de Soja,
    // Fosfato Bicálcico, Conchilla and the Núcleo line.
    f.ingredients = {
        ingredient("Maíz", 502.35, 0.5706, 577.41, 0.57741, 0.21),
        ingredient("Harina de Soja 44", 299.52, 0.34024, 333.95, 0.33381, 0.42),
        ingredient("Harina de Soja 48", 0, 0, 0, 0, 0.45),
        ingredient("Expeller de Soja", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.38),
        ingredient("Aceite de Soja", 29.70, 0.03374, 30.0, 0.03, 1.15),
        ingredient("Fosfato Bicálcico", 18.6, 0.125, 19.0, 0.019, 0.95),
        ingredient("Conchilla", 14.85, 0.01687, 15.0, 0.015, std::nullopt),
        ingredient("Núcleo Vitamínico Mineral", 2.91, 0.00331, 3.0, 0.003, 3.5),
    };
    // Twelve nutrients give the 13 rows of the nutrient table with its heading; the last, with no
    // limits and no level, gives a row of empty value cells.
    f.nutrients = {
        nutrient("Proteína Bruta", 22, 24, 22.01234),
        nutrient("Energía Metab. Aves", 3.05, std::nullopt, 3.1),
        nutrient("Fibra Bruta", std::nullopt, 5, 3.2),
        nutrient("Calcio", 0.95, 1.05, 0.95),
        nutrient("Fósforo Disponible", 0.45, std::nullopt, 0.45),
        nutrient("Sodio", 0.16, 0.22, 0.18),
        nutrient("Lisina", 1.25, std::nullopt, 1.31),
        nutrient("Metionina", 0.5, std::nullopt, 0.52),
        nutrient("Metionina + Cistina", 0.9, std::nullopt, 0.9),
        nutrient("Treonina", 0.8, std::nullopt, 0.84),
        nutrient("Triptófano", 0.2, std::nullopt, 0.24),
        nutrient("Grasa Bruta", std::nullopt, std::nullopt, std::nullopt),
    };
    return f;
}

FormulaTotals starterTotals()
{
    // Totals are given directly, not computed from the lines; the identification table shows
    // Materia Seca and the three costs from here, with costoHumeda 0.27656 rounded to four
    // decimals as $ 0.2766.
    FormulaTotals t;
    t.cantidadSeca = 867.93;
    t.cantidadHumeda = 978.36;
    t.porcentajeSeca = 1;
    t.porcentajeHumeda = 1;
    t.costoSeca = 0.3125;
    t.costoHumeda = 0.27656;
    t.materiaSeca = 88.5;
    t.costoTotal = 276.56;
    return t;
}

// The default f is a fresh starter() on each call; the third argument to FormulaReport::from is
// true in every test here.
FormulaReport report(bool costs, QChar sep = u'.', const Formula& f = starter())
{
    return FormulaReport::from(f, starterTotals(), true, costs, sep, kToday);
}

// Expectations are written with a dot and each dot is replaced by the separator under test, so
// 88.50 % becomes 88,50 % with a comma; labels such as Costo U.Seca are not passed through, as
// their dots stay.
QString dot(QString text, QChar sep)
{
    return text.replace(u'.', sep);
}

} // namespace

// Widths in dxa. Without costs the ingredient table keeps all seven columns, the two cost columns
// at width 0 and the name column grown from 2000 to 3400; the identification table loses its three
// cost rows, going from 8 to 5.
void TestDocxReportWriter::layout_data()
{
    QTest::addColumn<bool>("costs");
    QTest::addColumn<QList<int>>("ingredientGrid");
    QTest::addColumn<int>("identificationRows");
    QTest::newRow("con costos") << true << QList<int>{2000, 1200, 1000, 1400, 1000, 1000, 1000} << 8;
    QTest::newRow("sin costos") << false << QList<int>{3400, 1200, 1000, 1400, 1000, 0, 0} << 5;
}

void TestDocxReportWriter::layout()
{
    QFETCH(bool, costs);
    QFETCH(QList<int>, ingredientGrid);
    QFETCH(int, identificationRows);
    const ReadDocument d = readDocument(DocxReportWriter::document(report(costs)).documentXml());
    QVERIFY2(d.error.isEmpty(), qPrintable(d.error));

    // Two empty paragraphs after the title, one between the others, and the closing one.
    QCOMPARE(d.body, QStringList({"tbl", "p", "p", "tbl", "p", "tbl", "p", "tbl", "p"}));
    QCOMPARE(d.tables.size(), 4);
    // Tables in body order: title, identification, nutrients, ingredients.
    const QList<QList<int>> grids = {{6300, 1700}, {2400, 5600}, {4400, 1200, 1200, 1200}, ingredientGrid};
    // 13 is the heading plus the starter's twelve nutrients; 7 is the heading plus the six
    // ingredients that have a wet amount.
    const QList<int> rows = {1, identificationRows, 13, 7};
    const QStringList borders = {"none", "none", "single", "single"};
    for (int i = 0; i < 4; ++i) {
        const ReadTable& t = d.tables[i];
        QCOMPARE(t.grid, grids[i]);
        QCOMPARE(t.layout, QStringLiteral("fixed"));
        // Every table lists six border sides, all with one value: none around the title and
        // identification, single lines around the data.
        QCOMPARE(t.borders, QStringList(6, borders[i]));
        QCOMPARE(t.rows.size(), rows[i]);
        for (const auto& row : t.rows) {
            // Each row has one cell per grid column, and each cell's w:tcW repeats its column's
            // width, so cells and grid never disagree.
            QCOMPARE(row.size(), t.grid.size());
            for (int c = 0; c < row.size(); ++c) QCOMPARE(row[c].width, t.grid[c]);
        }
    }
}

// Each cost setting runs with both separators, since the separator changes every number in the
// tables.
void TestDocxReportWriter::texts_data()
{
    QTest::addColumn<bool>("costs");
    QTest::addColumn<QChar>("sep");
    QTest::newRow("con costos, punto") << true << QChar(u'.');
    QTest::newRow("con costos, coma") << true << QChar(u',');
    QTest::newRow("sin costos, punto") << false << QChar(u'.');
    QTest::newRow("sin costos, coma") << false << QChar(u',');
}

void TestDocxReportWriter::texts()
{
    QFETCH(bool, costs);
    QFETCH(QChar, sep);
    const ReadDocument d = readDocument(DocxReportWriter::document(report(costs, sep)).documentXml());
    QCOMPARE(d.tables.size(), 4);

    const ReadTable& title = d.tables[0];
    // One row: the bold heading on the left, the date from kToday in plain text on the right.
    QCOMPARE(title.column(0), QStringList{"KORNALIA - Composición de Fórmulas"});
    QCOMPARE(title.column(1), QStringList{"Fecha: 13/12/2026"});
    QVERIFY(title.rows[0][0].bold);
    QVERIFY(!title.rows[0][1].bold);

    const ReadTable& id = d.tables[1];
    QStringList labels = {"Fórmula:", "Código:", "Versión:", "Última modificación:", "Materia Seca:"};
    // The product comes trimmed of the starter's trailing blanks; Materia Seca 88.5 shows with two
    // decimals and a percent sign.
    QStringList values = {"Pollo Parrillero Iniciador", "1", "2", "14/03/2026", dot("88.50 %", sep)};
    if (costs) {
        labels << "Costo U.Seca" << "Costo U.Húmeda" << "Costo Total";
        // Unit costs show four decimals and the total two: 0.27656 rounds to 0.2766, while 276.56
        // stays as it is.
        values << dot("$ 0.3125", sep) << dot("$ 0.2766", sep) << dot("$ 276.56", sep);
    }
    QCOMPARE(id.column(0), labels);
    QCOMPARE(id.column(1), values);
    // Labels plain and values bold in every identification row.
    for (const auto& row : id.rows) {
        QVERIFY(!row[0].bold);
        QVERIFY(row[1].bold);
    }

    const ReadTable& nut = d.tables[2];
    QCOMPARE(nut.rows[0].size(), 4);
    // The headings sit in the first row: the nutrient title, then Mínimo, Máximo and Valor.
    QCOMPARE(nut.column(0).first(4), QStringList({"NUTRIENTES", "Proteína Bruta", "Energía Metab. Aves", "Fibra Bruta"}));
    QCOMPARE(nut.rows[0][1].text + nut.rows[0][2].text + nut.rows[0][3].text, QStringLiteral("MínimoMáximoValor"));
    const auto cells = [](const QList<ReadCell>& row) {
        QStringList out;
        for (const auto& c : row) out << c.text;
        return out;
    };
    // Values round to two decimals, so 22.01234 shows as 22.01, and a missing limit leaves its
    // cell empty rather than showing 0.
    QCOMPARE(cells(nut.rows[1]), QStringList({"Proteína Bruta", dot("22.00", sep), dot("24.00", sep), dot("22.01", sep)}));
    QCOMPARE(cells(nut.rows[2]), QStringList({"Energía Metab. Aves", dot("3.05", sep), "", dot("3.10", sep)}));
    QCOMPARE(cells(nut.rows[3]), QStringList({"Fibra Bruta", "", dot("5.00", sep), dot("3.20", sep)}));
    QCOMPARE(cells(nut.rows[12]), QStringList({"Grasa Bruta", "", "", ""}));

    const ReadTable& ing = d.tables[3];
    // Base Seca and Base Húmeda each head two columns, amount and share, so the cell after each is
    // blank; the cost headings are blank without costs.
    QCOMPARE(cells(ing.rows[0]), QStringList({"INGREDIENTES", "Base Seca", "", "Base Húmeda", "",
                                               costs ? "Costo Unit." : "", costs ? "Costo Total" : ""}));
    QCOMPARE(ing.column(0), QStringList({"INGREDIENTES", "Maíz", "Harina de Soja 44", "Aceite de Soja",
                                          "Fosfato Bicálcico", "Conchilla", "Núcleo Vitamínico Mineral"}));
    const auto costCells = [costs, sep](const char* unit, const char* total) {
        return costs ? QStringList{dot(QString::fromUtf8(unit), sep), dot(QString::fromUtf8(total), sep)}
                     : QStringList{"", ""};
    };
    // Shares show as percents, 0.5706 as 57.06 % and 0.57741 as 57.74 %; the total cost is wet
    // amount times unit price, 577.41 × 0.21 = 121.2561, shown as 121.26.
    QCOMPARE(cells(ing.rows[1]), QStringList({"Maíz", dot("502.35", sep), dot("57.06 %", sep), dot("577.41", sep),
                                              dot("57.74 %", sep)}) + costCells("0.21", "121.26"));
    // Harina de Soja 44: 333.95 × 0.42 = 140.259, shown as 140.26.
    QCOMPARE(cells(ing.rows[2]).mid(5), costCells("0.42", "140.26"));
    // Row 4 is Fosfato Bicálcico, whose dry share 0.125 shows as 12.50 %.
    QCOMPARE(cells(ing.rows[4]).mid(1, 2), QStringList({dot("18.60", sep), dot("12.50 %", sep)}));
    // No price: the cost cells stay empty even with costs.
    QCOMPARE(cells(ing.rows[5]), QStringList({"Conchilla", dot("14.85", sep), dot("1.69 %", sep), dot("15.00", sep),
                                              dot("1.50 %", sep), "", ""}));
}

void TestDocxReportWriter::headingsShadedAndBold()
{
    // Both cost settings, since the ingredient heading row has different blank cells in each.
    for (bool costs : {true, false}) {
        const ReadDocument d = readDocument(DocxReportWriter::document(report(costs)).documentXml());
        for (int t = 0; t < 4; ++t) {
            // Tables 2 and 3 hold the nutrients and ingredients, and their first row is the
            // heading.
            const bool data = t >= 2;
            for (int r = 0; r < d.tables[t].rows.size(); ++r) {
                for (const ReadCell& c : d.tables[t].rows[r]) {
                    if (data && r == 0) {
                        QCOMPARE(c.fill, QStringLiteral("E0E0E0"));
                        // Blank heading cells, such as the second cell under each Base heading,
                        // need carry no bold run.
                        QVERIFY(c.bold || c.text.isEmpty());
                    } else {
                        QCOMPARE(c.fill, QString());
                        // Bold in the title and identification tables is checked in texts(); here
                        // only the data rows are held plain.
                        if (data) QVERIFY2(!c.bold, qPrintable(c.text));
                    }
                }
            }
        }
    }
}

void TestDocxReportWriter::numbersRightAligned()
{
    const ReadDocument d = readDocument(DocxReportWriter::document(report(true)).documentXml());
    // In the data tables the name column stays left and every other column, heading included, is
    // right-aligned.
    for (int t = 2; t < 4; ++t) {
        for (const auto& row : d.tables[t].rows) {
            QVERIFY2(!row[0].right, qPrintable(row[0].text));
            for (int c = 1; c < row.size(); ++c) QVERIFY2(row[c].right, qPrintable(row[c].text));
        }
    }
    // Nothing in the title or identification tables is right-aligned, the date cell included.
    for (int t = 0; t < 2; ++t)
        for (const auto& row : d.tables[t].rows)
            for (const auto& c : row) QVERIFY(!c.right);
}

void TestDocxReportWriter::noCostsAnywhere()
{
    const QString xml = QString::fromUtf8(DocxReportWriter::document(report(false)).documentXml());
    // The numbers are the starter's costs as the report would write them; the trailing '<' in
    // 0.21< and 1.15< ties the price to the end of a cell's text, and $ catches the currency sign.
    for (const char* cost : {"Costo", "$", "0.3125", "0.2766", "276.56", "121.26", "140.26", "0.21<", "1.15<"})
        QVERIFY2(!xml.contains(QLatin1String(cost)), cost);
    // The prices are in the report all the same: only the writer leaves them out.
    QVERIFY(QString::fromUtf8(DocxReportWriter::document(report(true)).documentXml()).contains(u"1.15<"));
}

// Counts cover an empty table, one line, the starter's count and a long list, so the table follows
// the number of lines rather than a fixed size.
void TestDocxReportWriter::nutrientRows_data()
{
    QTest::addColumn<int>("nutrients");
    QTest::newRow("ninguno") << 0;
    QTest::newRow("uno") << 1;
    QTest::newRow("doce") << 12;
    QTest::newRow("sesenta") << 60;
}

void TestDocxReportWriter::nutrientRows()
{
    QFETCH(int, nutrients);
    Formula f = starter();
    f.nutrients.clear();
    for (int i = 0; i < nutrients; ++i)
        f.nutrients.push_back(nutrient(QStringLiteral("N%1").arg(i + 1).toUtf8().constData(), i, std::nullopt, i));
    const ReadDocument d = readDocument(DocxReportWriter::document(report(true, u'.', f)).documentXml());
    // One heading row plus one per nutrient, even with none at all.
    QCOMPARE(d.tables[2].rows.size(), nutrients + 1);
    // The last row names the last nutrient, so none was dropped or reordered.
    if (nutrients) QCOMPARE(d.tables[2].rows.last()[0].text, QStringLiteral("N%1").arg(nutrients));
}

void TestDocxReportWriter::ingredientsWithoutAmountLeftOut()
{
    // Only the wet amount decides whether a line shows: Harina de Soja 48 keeps 0 in its dry
    // amount and shares yet appears once its wet amount is 12.5, while every other line, priced or
    // not, is hidden at 0.
    Formula f = starter();
    for (auto& l : f.ingredients) l.cantidad_humeda = 0;
    f.ingredients[2].cantidad_humeda = 12.5;
    const ReadDocument d = readDocument(DocxReportWriter::document(report(true, u'.', f)).documentXml());
    QCOMPARE(d.tables[3].column(0), QStringList({"INGREDIENTES", "Harina de Soja 48"}));
    // The one shown row still has all seven cells.
    QCOMPARE(d.tables[3].rows[1].size(), 7);

    // With every wet amount absent only the heading row remains, and without costs the grid still
    // keeps seven columns.
    for (auto& l : f.ingredients) l.cantidad_humeda = std::nullopt;
    const ReadDocument none = readDocument(DocxReportWriter::document(report(false, u'.', f)).documentXml());
    QCOMPARE(none.tables[3].rows.size(), 1);
    QCOMPARE(none.tables[3].grid.size(), 7);
}

void TestDocxReportWriter::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Markup characters and a CDATA terminator are kept as written; readDocument's error check
    // fails unless they are written escaped.
    QTest::newRow("marcas de XML") << QStringLiteral("A&B <\"x\">") << QStringLiteral("A&B <\"x\">");
    QTest::newRow("apóstrofo y ]]>") << QStringLiteral("Soja 'A' ]]>") << QStringLiteral("Soja 'A' ]]>");
    // Control characters become one space each, so \x01 and ESC give the two spaces before [31m.
    QTest::newRow("bytes de control") << QStringLiteral("Maíz\x01\x1B[31m") << QStringLiteral("Maíz  [31m");
    // Tab, CR and LF each become a space, so CR LF leaves two.
    QTest::newRow("tabulador y saltos") << QStringLiteral("Maíz\tpartido\r\nfino") << QStringLiteral("Maíz partido  fino");
    // The C1 control 0x85 and DEL are replaced as well; the space from the final DEL is kept, so
    // trimming applies to the name as given, not to its cleaned text.
    QTest::newRow("C1 y DEL") << QStringLiteral("Sal") + QChar(0x85) + QStringLiteral("gruesa") + QChar(0x7F)
                              << QStringLiteral("Sal gruesa ");
    // An unpaired surrogate cannot appear in XML and comes out as the replacement character
    // U+FFFD.
    QTest::newRow("suplente suelto") << QStringLiteral("Soja") + QChar(0xD800) + QStringLiteral("44")
                                     << QStringLiteral("Soja\uFFFD44");
    // The noncharacters U+FFFE and U+FFFF are likewise not XML characters and each becomes U+FFFD.
    QTest::newRow("no caracteres") << QStringLiteral("Sal") + QChar(0xFFFE) + QChar(0xFFFF)
                                   << QStringLiteral("Sal\uFFFD\uFFFD");
    // A character outside the basic plane, held as a surrogate pair, is valid and kept.
    QTest::newRow("fuera del plano básico") << QString::fromUtf8("Premezcla \xF0\x9F\x90\x94")
                                            << QString::fromUtf8("Premezcla \xF0\x9F\x90\x94");
    // A name of blanks alone becomes empty.
    QTest::newRow("blancos") << QStringLiteral("  ") << QStringLiteral("");
}

// Whatever a name holds, the part stays well-formed XML and reads back as the name.
void TestDocxReportWriter::names()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    Formula f = starter();
    f.header.producto = name;
    // The same name goes into the product, the first ingredient and the first nutrient, so each of
    // the three tables is checked.
    f.ingredients[0].nombre = name;
    f.nutrients[0].nombre = name;
    const ReadDocument d = readDocument(DocxReportWriter::document(report(true, u'.', f)).documentXml());
    QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
    QCOMPARE(d.tables[1].rows[0][1].text, shown);
    QCOMPARE(d.tables[2].rows[1][0].text, shown);
    QCOMPARE(d.tables[3].rows[1][0].text, shown);

    // The package's title carries the name as well.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.docx"));
    // write returns std::nullopt on success and an error text otherwise.
    QCOMPARE(DocxReportWriter().write(report(true, u'.', f), path), std::nullopt);
    QXmlStreamReader core(ZipParts::read(path, QStringLiteral("docProps/core.xml")).value_or(QByteArray()));
    QString title;
    while (!core.atEnd())
        if (core.readNext() == QXmlStreamReader::StartElement && core.name() == u"title") title = core.readElementText();
    // The loop above takes the text of the element named title in core.xml; with a blank name the
    // title is the heading alone, without the colon.
    QVERIFY2(!core.hasError(), qPrintable(core.errorString()));
    QCOMPARE(title, shown.trimmed().isEmpty() ? QStringLiteral("KORNALIA - Composición de Fórmulas")
                                              : QStringLiteral("KORNALIA - Composición de Fórmulas: ") + shown);
}

// Arial 9 for the whole document: set once as the default, and no run sets another font or size.
void TestDocxReportWriter::arialNine()
{
    // document() builds the parts in memory, so stylesXml and documentXml are read without writing
    // a file.
    const DocxDocument doc = DocxReportWriter::document(report(true));
    QXmlStreamReader x(doc.stylesXml());
    QString font, size;
    bool inDefaults = false;
    // inDefaults marks the span of w:rPrDefault, so a font or size set in a named style elsewhere
    // in the part is not taken for the default.
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"rPrDefault") inDefaults = true;
        if (x.isEndElement() && x.name() == u"rPrDefault") inDefaults = false;
        if (inDefaults && x.isStartElement() && x.name() == u"rFonts") {
            QCOMPARE(x.attributes().value(QLatin1String("w:ascii")).toString(), QStringLiteral("Arial"));
            QCOMPARE(x.attributes().value(QLatin1String("w:hAnsi")).toString(), QStringLiteral("Arial"));
            // The cs font and the size are checked after the loop, so a missing rFonts or sz
            // element leaves them empty and fails there.
            font = x.attributes().value(QLatin1String("w:cs")).toString();
        }
        if (inDefaults && x.isStartElement() && x.name() == u"sz") size = x.attributes().value(QLatin1String("w:val")).toString();
    }
    QVERIFY(!x.hasError());
    QCOMPARE(font, QStringLiteral("Arial"));
    QCOMPARE(size, QStringLiteral("18")); // half points
    const QByteArray body = doc.documentXml();
    QVERIFY(!body.contains("w:rFonts"));
    // The space after w:sz ends the element name in the search.
    QVERIFY(!body.contains("w:sz "));
}

// The package a word processor opens: every part present, well-formed, typed and related.
void TestDocxReportWriter::package()
{
    QTemporaryDir dir;
    // An upper-case ending and a name with a space and a hyphen still give the Word kind.
    const QString path = dir.filePath(QStringLiteral("Pollo 1-2.DOCX"));
    // As the export command and the "&Word" destination get it: by the file's ending.
    const auto kind = ReportWriters::kindFor(path);
    QCOMPARE(kind, std::optional(ReportWriters::Kind::Docx));
    const auto writer = ReportWriters::make(*kind);
    QVERIFY(writer);
    QCOMPARE(writer->write(report(true), path), std::nullopt);

    const QStringList parts = ZipParts::names(path);
    const QStringList expected = {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/styles.xml",
                                  "word/settings.xml", "word/_rels/document.xml.rels", "docProps/core.xml",
                                  "docProps/app.xml"};
    // Compared as a list, so the order of entries in the archive is fixed as well, with the
    // content types first.
    QCOMPARE(parts, expected);
    for (const QString& p : parts) {
        const auto bytes = ZipParts::read(path, p);
        QVERIFY2(bytes, qPrintable(p));
        QXmlStreamReader x(*bytes);
        while (!x.atEnd()) x.readNext();
        QVERIFY2(!x.hasError(), qPrintable(p + QStringLiteral(": ") + x.errorString()));
        // Each part must also open with an XML declaration naming UTF-8, not just parse.
        QVERIFY2(bytes->startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""), qPrintable(p));
    }
    // The part in the package equals the in-memory document byte for byte, so the texts and golden
    // checks on document() hold for the file.
    QCOMPARE(*ZipParts::read(path, QStringLiteral("word/document.xml")),
             DocxReportWriter::document(report(true)).documentXml());

    // Every part but the relationships and the types themselves is named in the content types; every
    // relationship's target exists.
    const QString types = QString::fromUtf8(*ZipParts::read(path, QStringLiteral("[Content_Types].xml")));
    // Relationship parts and the content types part itself are left out; every other part needs a
    // PartName naming it from the package root.
    for (const QString& p : parts)
        if (!p.endsWith(QStringLiteral(".rels")) && !p.startsWith(u'[')) QVERIFY2(types.contains(QStringLiteral("PartName=\"/") + p + u'"'), qPrintable(p));
    // Collects each Relationship's Target prefixed with base: package-level targets are taken from
    // the root, the document's from the word/ folder.
    const auto targets = [&](const QString& rels, const QString& base) {
        QXmlStreamReader x(*ZipParts::read(path, rels));
        QStringList out;
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"Relationship")
                out << base + x.attributes().value(QLatin1String("Target")).toString();
        return out;
    };
    const QStringList related = targets(QStringLiteral("_rels/.rels"), QString()) +
                                targets(QStringLiteral("word/_rels/document.xml.rels"), QStringLiteral("word/"));
    // Five relationships across the two parts, each pointing at a part present in the archive.
    QCOMPARE(related.size(), 5);
    for (const QString& t : related) QVERIFY2(parts.contains(t), qPrintable(t));
}

void TestDocxReportWriter::golden_data()
{
    QTest::addColumn<bool>("costs");
    QTest::addColumn<QString>("file");
    QTest::newRow("con costos") << true << QStringLiteral("docx_document_con_costos.xml");
    QTest::newRow("sin costos") << false << QStringLiteral("docx_document_sin_costos.xml");
}

// The layout as a whole cannot drift unnoticed. KORNALIA_UPDATE_GOLDEN=1 writes the files anew.
void TestDocxReportWriter::golden()
{
    QFETCH(bool, costs);
    QFETCH(QString, file);
    // Built with a comma separator, so the golden files also fix how numbers are written with it.
    const QByteArray actual = DocxReportWriter::document(report(costs, u',')).documentXml();
    // KORNALIA_GOLDEN_DIR comes from the build as a string literal, joined here with a slash.
    QFile golden(QStringLiteral(KORNALIA_GOLDEN_DIR "/") + file);
    // Updating writes the current bytes before the comparison, so an update run always passes.
    if (qEnvironmentVariableIntValue("KORNALIA_UPDATE_GOLDEN") == 1) {
        QVERIFY(golden.open(QIODevice::WriteOnly));
        golden.write(actual);
        golden.close();
    }
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
    // Split into lines so a failure names the first differing line and shows what was produced
    // there, instead of one long byte comparison.
    const QList<QByteArray> want = golden.readAll().split('\n');
    const QList<QByteArray> got = actual.split('\n');
    for (int i = 0; i < std::min(want.size(), got.size()); ++i)
        QVERIFY2(want[i] == got[i], qPrintable(QStringLiteral("line %1: %2").arg(i + 1).arg(QString::fromUtf8(got[i]))));
    // Line counts are compared last, so a changed line is reported before a mere difference in
    // length.
    QCOMPARE(got.size(), want.size());
}

void TestDocxReportWriter::cannotWrite_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("why");
    // A path under folders that do not exist, and a path naming a folder; each error must give the
    // reason in these words.
    QTest::newRow("carpeta inexistente") << QStringLiteral("no/existe/f.docx") << QStringLiteral("no existe");
    QTest::newRow("es una carpeta") << QStringLiteral("carpeta") << QStringLiteral("ya existe una carpeta");
}

void TestDocxReportWriter::cannotWrite()
{
    QFETCH(QString, relative);
    QFETCH(QString, why);
    QTemporaryDir dir;
    // The folder is made for both rows, so the final listing is the same in each.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("carpeta")));
    const QString path = dir.filePath(relative);
    const auto error = DocxReportWriter().write(report(true), path);
    QVERIFY(error);
    // The error opens with the path in the platform's own separators.
    QVERIFY2(error->startsWith(QStringLiteral("No es posible grabar el documento ") + QDir::toNativeSeparators(path)),
             qPrintable(*error));
    QVERIFY2(error->contains(why), qPrintable(*error));
    // Nothing is left behind by a failed write: no partial file and no temporary one beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"carpeta"});
}

void TestDocxReportWriter::replacesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.docx"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x')); // longer than the document: nothing of it may stay
    }
    QCOMPARE(DocxReportWriter().write(report(false), path), std::nullopt);
    QCOMPARE(*ZipParts::read(path, QStringLiteral("word/document.xml")),
             DocxReportWriter::document(report(false)).documentXml());
    // The file ends up smaller than the old one, so none of the old bytes remain past the new
    // package.
    QVERIFY(QFileInfo(path).size() < 100000);
    // Only the new file remains in the folder, with no temporary file beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"f.docx"});
}

// Main without a GUI: these tests build XML and files and create no widgets.
QTEST_GUILESS_MAIN(TestDocxReportWriter)
#include "test_docx_report_writer.moc"
