/*
 * Drives the formula register screen through its comparison mode, using a scratch database filled
 * by ComparisonFixture plus one customer who owns formulas 1 and 2. init builds a fresh screen for
 * each test and replaces its document opener with a lambda that records every path and returns
 * m_result, so no workbook is really shown and each test chooses the outcome. Tests tick
 * chkComparar, mark rows in the extra column by mouse or Space, then press cmdComparar. They then
 * check the recorded path, the workbook read back with XlsxReader, and the messages captured by
 * ScriptedMessages. cleanup deletes the folders of the recorded files before freeing the screen
 * and then the database.
 */
#include "../catalog/modal.h"
#include "../catalog/screen_test_kit.h"
#include "comparison_fixture.h"
#include "common/grid_helper.h"
#include "register/formula_register_screen.h"
#include "reports/comparison_workbook.h"
#include "support/mnemonics.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "support/xlsx_reader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

// Needed so QTest::addColumn and QFETCH can carry DocumentOpener::Result in notOpened_data.
Q_DECLARE_METATYPE(DocumentOpener::Result)

// Marking formulas in the register and comparing them.
class TestCompareScreen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void boxAndButton();
    void comparisonMode();
    void toggling_data();
    void toggling();
    void searchLeavesComparison_data();
    void searchLeavesComparison();
    void keyboardOnly();
    void compareOpensTheWorkbook();
    void nothingMarked();
    void notOpened_data();
    void notOpened();

private:
    // Recreated in every init, so no test sees another's changes.
    std::unique_ptr<TempDatabase> m_db;
    // Collects the screen's messages instead of showing them; shown and errors are read by the
    // tests and cleared in init.
    ScriptedMessages m_messages;
    // Every path handed to the opener, in call order; cleanup removes their folders.
    QStringList m_opened;
    // What the opener lambda answers; reset to Opened in init and overridden only by notOpened.
    DocumentOpener::Result m_result = DocumentOpener::Result::Opened;
    // Reset before m_db in cleanup, so the screen never outlives its database.
    std::unique_ptr<FormulaRegisterScreen> m_reg;
    // Non-owning pointers to the screen's children, looked up by object name in init.
    QTableWidget* m_grid = nullptr;
    QCheckBox* m_box = nullptr;
    QPushButton* m_compare = nullptr;

    int rowOf(qint64 id) const;
    void click(int row, int column);
};

namespace {
// The marks column is appended after columns 0 to 7 of the plain list, which is why the column
// count goes from 8 to 9 in comparison mode.
constexpr int kMarks = 8;
// Exact texts of an unmarked and a marked cell; tests compare them literally.
const QString kUnmarked = QStringLiteral("\u2610");
const QString kMarked = QStringLiteral("\u2611");

// Services whose ingredient and nutrient pickers return an empty optional every time, so no picker
// dialog can block a test.
WorkspaceServices pickers()
{
    WorkspaceServices s;
    s.pickIngredient = [](QWidget*) { return std::optional<WorkspaceServices::Pick>(); };
    s.pickNutrient = [](QWidget*) { return std::optional<WorkspaceServices::Pick>(); };
    return s;
}
} // namespace

void TestCompareScreen::init()
{
    m_db = std::make_unique<TempDatabase>();
    ComparisonFixture::fill(m_db->db());
    // Customer 3 owns formulas 1 and 2, so the cboCliente case of searchLeavesComparison has an
    // entry to pick.
    m_db->db().exec(QStringLiteral("insert into clientes (idCliente, nombre) values (3, 'Granja Sur')"));
    m_db->db().exec(QStringLiteral("update formulas set idCliente = 3 where id_formula in (1, 2)"));
    m_messages.clear();
    m_opened.clear();
    m_result = DocumentOpener::Result::Opened;
    m_reg = std::make_unique<FormulaRegisterScreen>(m_db->ctx, m_messages, pickers(), QPixmap());
    // Nothing is opened: the lambda only records the path and returns whatever m_result holds at
    // call time.
    m_reg->setDocumentOpener([this](const QString& path) {
        m_opened << path;
        return m_result;
    });
    // The screen has to be on screen for the isVisible and focus checks to mean anything.
    showActive(*m_reg);
    m_grid = child<QTableWidget>(m_reg.get(), "FlexGrid1");
    m_box = child<QCheckBox>(m_reg.get(), "chkComparar");
    m_compare = child<QPushButton>(m_reg.get(), "cmdComparar");
    QVERIFY(m_grid && m_box && m_compare);
    // Newest change first: 4 (10/06), 2 (02/05), then the two never modified, latest saved first.
    QCOMPARE(m_grid->rowCount(), 4);
}

void TestCompareScreen::cleanup()
{
    // Removes the whole folder holding each workbook the screen tried to open, so no files are
    // left between tests.
    for (const QString& path : m_opened) QDir(QFileInfo(path).absolutePath()).removeRecursively();
    m_reg.reset();
    m_db.reset();
}

// Finds a formula's row by the id text in column 0, because the grid's order depends on
// modification dates.
int TestCompareScreen::rowOf(qint64 id) const
{
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (m_grid->item(r, 0)->text() == QString::number(id)) return r;
    // No row shows the id; callers pass the result straight to the grid, so the id must be listed.
    return -1;
}

void TestCompareScreen::click(int row, int column)
{
    // visualRect is in viewport coordinates, so the click is sent to the viewport, not the table
    // widget.
    const QRect cell = m_grid->visualRect(m_grid->model()->index(row, column));
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void TestCompareScreen::boxAndButton()
{
    // The box is there from the start; "Comparar" only once it is ticked.
    QVERIFY(m_box->isVisible());
    QVERIFY(!m_box->isChecked());
    QCOMPARE(m_box->text(), QStringLiteral("Comparar &fórmulas"));
    QVERIFY(!m_compare->isVisible());
    // The plain list has no marks column while the box is clear.
    QCOMPARE(m_grid->columnCount(), 8);
    // The failure message lists the clashing mnemonics, joined by commas.
    QVERIFY2(mnemonicClashes(m_reg.get()).isEmpty(), qPrintable(mnemonicClashes(m_reg.get()).join(u',')));
}

void TestCompareScreen::comparisonMode()
{
    // click() toggles the box and emits its signals, as a user's click would.
    m_box->click();
    QVERIFY(m_box->isChecked());
    QVERIFY(m_compare->isVisible());
    QCOMPARE(m_compare->text(), QStringLiteral("Comp&arar"));
    // The list takes the keys: Space marks the current row.
    QCOMPARE(QApplication::focusWidget(), m_grid);
    QVERIFY2(mnemonicClashes(m_reg.get()).isEmpty(), qPrintable(mnemonicClashes(m_reg.get()).join(u',')));
    QCOMPARE(m_grid->columnCount(), 9);
    // The marks' column: 500 twips under an empty grey heading; the customer narrowed to 1000.
    QTableWidgetItem* heading = m_grid->horizontalHeaderItem(kMarks);
    QVERIFY(heading);
    QCOMPARE(heading->text(), QString());
    QCOMPARE(heading->background().color(), QColor(128, 128, 128));
    // Widths are compared in pixels after the same twips conversion the screen uses for this grid.
    QCOMPARE(m_grid->columnWidth(kMarks), GridHelper::twipsToPixels(500, m_grid));
    QCOMPARE(m_grid->columnWidth(7), GridHelper::twipsToPixels(1000, m_grid));
    // While marks are shown, column 7 no longer stretches; searchLeavesComparison checks that
    // stretching comes back.
    QVERIFY(m_grid->horizontalHeader()->sectionResizeMode(7) != QHeaderView::Stretch);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QTableWidgetItem* mark = m_grid->item(r, kMarks);
        QVERIFY(mark);
        QCOMPARE(mark->text(), kUnmarked);
        QCOMPARE(mark->font().pointSize(), 13);
        QCOMPARE(Qt::Alignment(mark->textAlignment()), Qt::Alignment(Qt::AlignCenter));
    }
}

void TestCompareScreen::toggling_data()
{
    // Each press toggles the mark, so odd counts leave the row marked and even counts leave it
    // clear.
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<int>("times");
    QTest::addColumn<bool>("marked");
    QTest::newRow("click once") << false << 1 << true;
    QTest::newRow("click twice") << false << 2 << false;
    QTest::newRow("click three times") << false << 3 << true;
    QTest::newRow("Space once") << true << 1 << true;
    QTest::newRow("Space twice") << true << 2 << false;
}

void TestCompareScreen::toggling()
{
    QFETCH(bool, byKey);
    QFETCH(int, times);
    QFETCH(bool, marked);
    m_box->click();
    // Row 1 is marked while row 0 is checked afterwards to prove that only the pressed row
    // changed.
    const int row = 1;
    // A click elsewhere on the row selects it and leaves the mark alone.
    click(row, 2);
    QCOMPARE(m_grid->item(row, kMarks)->text(), kUnmarked);
    for (int i = 0; i < times; ++i) {
        if (byKey) {
            m_grid->setFocus();
            QTest::keyClick(m_grid, Qt::Key_Space);
        } else {
            // Without the pause below, consecutive clicks would reach the grid as a double-click.
            click(row, kMarks);
            // Clicks apart, as a user makes them.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
        }
    }
    QCOMPARE(m_grid->item(row, kMarks)->text(), marked ? kMarked : kUnmarked);
    // A marked row wears the selection's colours on every cell; an unmarked one the grid's.
    const QPalette& p = m_grid->palette();
    // The bound includes kMarks, so all nine cells are checked, the mark cell too.
    for (int c = 0; c <= kMarks; ++c) {
        const QVariant bg = m_grid->item(row, c)->data(Qt::BackgroundRole);
        const QVariant fg = m_grid->item(row, c)->data(Qt::ForegroundRole);
        if (marked) {
            QCOMPARE(bg.value<QBrush>().color(), p.color(QPalette::Highlight));
            QCOMPARE(fg.value<QBrush>().color(), p.color(QPalette::HighlightedText));
        } else {
            // Unmarked cells carry no colour data at all, not a default colour, so the grid's own
            // palette applies.
            QVERIFY(!bg.isValid());
            QVERIFY(!fg.isValid());
        }
    }
    // The other rows are untouched, and no formula was opened.
    QCOMPARE(m_grid->item(0, kMarks)->text(), kUnmarked);
    QVERIFY(m_messages.shown.isEmpty());
}

void TestCompareScreen::searchLeavesComparison_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Buscar") << "cmdBuscar";
    QTest::newRow("Enter in Producto") << "txtProducto";
    QTest::newRow("customer picked") << "cboCliente";
    QTest::newRow("box cleared") << "chkComparar";
    // The search refuses the date and the list stays as it was; comparison mode is left all the same.
    QTest::newRow("box cleared, search refused") << "txtCreacionDesde";
}

void TestCompareScreen::searchLeavesComparison()
{
    QFETCH(QString, how);
    // Two rows are marked, row 0 by a click and row 2 by Space on the current cell, before
    // comparison mode is left.
    m_box->click();
    click(0, kMarks);
    m_grid->setFocus();
    m_grid->setCurrentCell(2, 1);
    QTest::keyClick(m_grid, Qt::Key_Space);
    QCOMPARE(m_grid->item(2, kMarks)->text(), kMarked);
    if (how == QStringLiteral("cmdBuscar")) {
        child<QPushButton>(m_reg.get(), "cmdBuscar")->click();
    } else if (how == QStringLiteral("txtProducto")) {
        auto* producto = child<QLineEdit>(m_reg.get(), "txtProducto");
        producto->setFocus();
        QTest::keyClick(producto, Qt::Key_Return);
    } else if (how == QStringLiteral("cboCliente")) {
        auto* cliente = child<QComboBox>(m_reg.get(), "cboCliente");
        cliente->setCurrentIndex(cliente->findText(QStringLiteral("Granja Sur")));
        // setCurrentIndex alone does not emit activated, so the signal a user's pick would send is
        // emitted by hand.
        emit cliente->activated(cliente->currentIndex());
    } else if (how == QStringLiteral("txtCreacionDesde")) {
        // 31 February is not a date. Clearing the box below then runs a search that rejects it.
        child<QLineEdit>(m_reg.get(), "txtCreacionDesde")->setText(QStringLiteral("31/02/2026"));
        m_box->click();
        QCOMPARE(m_messages.texts(), QStringList{"La fecha no es Válida"});
        // The refused search leaves all four rows in place.
        QCOMPARE(m_grid->rowCount(), 4);
    } else {
        m_box->click();
    }
    // The plain list: no marks, no colours, "Comparar" hidden, the box cleared.
    QVERIFY(!m_box->isChecked());
    QVERIFY(!m_compare->isVisible());
    QCOMPARE(m_grid->columnCount(), 8);
    QVERIFY(m_grid->horizontalHeader()->sectionResizeMode(7) == QHeaderView::Stretch);
    // Guards the colour loop below against passing on an empty grid.
    QVERIFY(m_grid->rowCount() > 0);
    for (int r = 0; r < m_grid->rowCount(); ++r)
        for (int c = 0; c < m_grid->columnCount(); ++c)
            QVERIFY(!m_grid->item(r, c)->data(Qt::BackgroundRole).isValid());
    // Ticking again starts with every mark clear.
    m_box->click();
    // Marks are not kept across leaving and re-entering comparison mode.
    for (int r = 0; r < m_grid->rowCount(); ++r) QCOMPARE(m_grid->item(r, kMarks)->text(), kUnmarked);
    QVERIFY(m_opened.isEmpty());
}

void TestCompareScreen::keyboardOnly()
{
    // Alt+F ticks the box, the arrows and Space mark, Alt+A compares.
    QTest::keyClick(m_reg.get(), Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(m_box->isChecked());
    QTRY_COMPARE(QApplication::focusWidget(), m_grid);
    // From row 0, Down then Space marks row 1 (formula 2, code 20); two more Downs reach row 3
    // (formula 1, code 10), which Space marks too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Alt+A is the mnemonic of "Comp&arar".
    QTest::keyClick(m_reg.get(), Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(m_opened.size(), 1);
    const auto x = XlsxReader::read(m_opened.first());
    QVERIFY(x);
    // Each formula takes three columns from D, so D1 and G1 hold the codes of the first and second
    // compared formulas.
    QCOMPARE(x->text("D1"), QStringLiteral("20"));
    QCOMPARE(x->text("G1"), QStringLiteral("10"));
}

void TestCompareScreen::compareOpensTheWorkbook()
{
    m_box->click();
    // Marked in the order 1 then 2; compared in the grid's order, 2 (row 1) before 1 (row 3).
    click(rowOf(1), kMarks);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    click(rowOf(2), kMarks);
    // Taken before the write, so the name check below holds even if the minute changes during the
    // comparison.
    const QDateTime before = QDateTime::currentDateTime();
    m_compare->click();
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(m_messages.shown.isEmpty());
    const QFileInfo file(m_opened.first());
    QVERIFY(file.isFile());
    QVERIFY(file.absolutePath().startsWith(QDir::tempPath()));
    QVERIFY(file.fileName() == ComparisonWorkbook::fileName(before) ||
            file.fileName() == ComparisonWorkbook::fileName(QDateTime::currentDateTime()));
    const auto x = XlsxReader::read(file.filePath());
    QVERIFY(x);
    QCOMPARE(x->text("D1"), QStringLiteral("20"));
    QCOMPARE(x->text("E1"), QStringLiteral("Versión 1"));
    QCOMPARE(x->text("G1"), QStringLiteral("10"));
    // With two formulas the sheet ends at column I.
    QCOMPARE(x->text("J1"), QString());
    QCOMPARE(x->text("C12"), QStringLiteral("Proteína"));
    // The marks stay for another comparison.
    QCOMPARE(m_grid->item(rowOf(1), kMarks)->text(), kMarked);
    QVERIFY(m_compare->isVisible());
}

void TestCompareScreen::nothingMarked()
{
    m_box->click();
    // With nothing marked, pressing Comparar writes nothing and says nothing.
    m_compare->click();
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_messages.shown.isEmpty());
    QVERIFY(m_messages.errors.isEmpty());
}

void TestCompareScreen::notOpened_data()
{
    // first is the expected start of the warning; it is empty for Opened, where no message may
    // appear.
    QTest::addColumn<DocumentOpener::Result>("result");
    QTest::addColumn<QString>("first");
    QTest::newRow("opened") << DocumentOpener::Result::Opened << QString();
    QTest::newRow("no program for workbooks")
        << DocumentOpener::Result::NoProgram
        << "No se encontró instalado el editor para visualizar el tipo de documento seleccionado.";
    QTest::newRow("the system failed") << DocumentOpener::Result::Failed << "No es posible visualizar el documento.";
}

void TestCompareScreen::notOpened()
{
    // A workbook nothing opens is kept, and the user is told where.
    QFETCH(DocumentOpener::Result, result);
    QFETCH(QString, first);
    m_result = result;
    m_box->click();
    // One marked row is enough; the opener is still called once whatever it answers.
    click(0, kMarks);
    m_compare->click();
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(QFileInfo(m_opened.first()).isFile());
    if (first.isEmpty()) {
        QVERIFY(m_messages.shown.isEmpty());
        return;
    }
    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(m_messages.shown[0].icon, Messages::Icon::Warning);
    // The warning holds the reason, a blank line, then the file's path in native separators.
    QVERIFY(m_messages.shown[0].text.startsWith(first + QStringLiteral("\n\n")));
    QVERIFY(m_messages.shown[0].text.endsWith(QDir::toNativeSeparators(m_opened.first())));
}

// A full QApplication, because the screen's widgets, focus and mouse events are exercised.
QTEST_MAIN(TestCompareScreen)
#include "test_compare_screen.moc"
