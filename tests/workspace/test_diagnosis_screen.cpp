// A formula without solution in the workspace: the diagnosis window, "Aplicar", and an approximate
// composition that cannot pass for a formula.
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "workspace/workspace_screen.h"
#include "workspace_fixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

namespace {

using Edit = FormulationWorkspace::EditKind;

// Builds the workspace screen over the fixture database with two services replaced: askHeader only
// counts its calls and returns an empty optional, and print only counts its calls, so a test sees
// a save or print request only through these counters.
struct Screen {
    TempDatabase t;
    ScriptedMessages messages;
    int headerAsked = 0;
    int printed = 0;
    std::unique_ptr<WorkspaceScreen> w;
    Screen()
    {
        WorkspaceFixture::fill(t.db());
        WorkspaceServices services;
        services.askHeader = [this](QWidget*, const WorkspaceServices::SaveRequest&) {
            ++headerAsked;
            return std::optional<FormulaRepository::HeaderWriter>();
        };
        services.print = [this](QWidget*, const FormulaReport&) { ++printed; };
        w = std::make_unique<WorkspaceScreen>(t.ctx, messages, 1, std::move(services));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    template <typename T> T* find(const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }
    // Commits text the way a grid editor would, through commitEdit; the result, including any
    // refusal message, is not checked here.
    void edit(Edit kind, const char* field, qint64 id, const char* text)
    {
        w->workspace().commitEdit(kind, QString::fromLatin1(field), id, QString::fromUtf8(text));
    }
    // Protein at least 20 % needs soy; energy at least 2.85 Mcal allows hardly any: no mix meets both.
    void conflict()
    {
        // Soy needs at least (20 − 7.92) / (43.2 − 7.92) ≈ 0.342 of the mix for protein, while
        // energy as fed (maize 3.3 × 0.88 = 2.904, soy 2.9 × 0.9 = 2.61) allows soy at most (2.904
        // − 2.85) / 0.294 ≈ 0.184.
        edit(Edit::NutrientLimit, "minimo", 1, "20");
        edit(Edit::NutrientLimit, "minimo", 2, "2.85");
    }
    void formulate() { find<QPushButton>("cmdFormular")->click(); }
    // This returns null only once the window is gone: findChild also finds hidden widgets, so a
    // null here means the window was destroyed, not just hidden.
    QDialog* diagnosis() { return find<QDialog>("frmDiagnostico"); }
    bool banner() { return find<QLabel>("lblSinSolucion")->isVisible(); }
    QAction* menuEntry() { return find<QAction>("mnuDiagnostico"); }
    // The first-column texts of the diagnosis grid, one per listed limit; this expects the
    // diagnosis window to be open.
    QStringList limitsListed()
    {
        QStringList out;
        auto* grid = diagnosis()->findChild<QTableWidget*>(QStringLiteral("flexDiagnostico"));
        for (int r = 0; r < grid->rowCount(); ++r) out << grid->item(r, 0)->text();
        return out;
    }
    // The formula's current minimum or maximum for a nutrient id, read from the workspace rather
    // than the grid; the id has to be in the formula.
    std::optional<double> nutrientLimit(qint64 id, bool maximum)
    {
        const NutrientLine* n = w->workspace().formula().nutrient(id);
        return maximum ? n->maximo : n->minimo;
    }
};

// Closes the contributions window as soon as it is up (it runs its own event loop).
void closeContributionsWhenShown()
{
    // Polls every 10 ms, rescheduling itself until the active modal widget is the contributions
    // window; accepting it ends that window's own loop, so the formulate call that opened it can
    // return.
    QTimer::singleShot(10, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == QStringLiteral("frmAportes"))
            static_cast<QDialog*>(modal)->accept();
        else
            closeContributionsWhenShown();
    });
}

} // namespace

class TestDiagnosisScreen : public QObject {
    Q_OBJECT
private slots:
    void whichRunsGetTheWindow_data();
    void whichRunsGetTheWindow();
    void approximateCompositionIsNoFormula();
    void applyThenFormulate();
    void applyRefusedAfterALimitChanged();
};

// Each row names the edits made before formulating, whether the diagnosis window and its menu
// entry appear, whether the approximate-composition banner shows, and how the first message
// begins.
void TestDiagnosisScreen::whichRunsGetTheWindow_data()
{
    QTest::addColumn<QString>("edits");
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("banner"); // amounts written back that are only approximate
    QTest::addColumn<QString>("firstMessage");
    QTest::newRow("no feasible formula") << "conflict" << true << true
                                         << "No es posible cumplir todas las restricciones";
    QTest::newRow("minimum not below its maximum")
        << "crossed" << true << false << "El valor máximo debe ser mayor al mínimo para la propiedad <Energía>";
    QTest::newRow("pre-check: unreachable minimum")
        << "unreachable" << true << false << "No es posible alcanzar el Mínimo para la propiedad Proteína";
    // A batch of 0 is refused before any solving, so there is nothing to diagnose and the menu
    // entry stays disabled.
    QTest::newRow("batch of 0: no limit cures it") << "batch" << false << false
                                                   << "La cantidad a elaborar debe ser mayor que cero";
}

void TestDiagnosisScreen::whichRunsGetTheWindow()
{
    QFETCH(QString, edits);
    QFETCH(bool, window);
    QFETCH(bool, banner);
    QFETCH(QString, firstMessage);
    Screen s;
    // Before any run without solution there is nothing to diagnose.
    QVERIFY(!s.menuEntry()->isEnabled());
    if (edits == "conflict") s.conflict();
    // An energy minimum of 3.3, above the fixture's energy maximum of 3.2.
    if (edits == "crossed") s.edit(Edit::NutrientLimit, "minimo", 2, "3.3");
    if (edits == "unreachable") {
        // No ingredient reaches 60 of protein, so the pre-check opens the contributions window;
        // the closer is armed before formulating because that window blocks in its own loop.
        s.edit(Edit::NutrientLimit, "minimo", 1, "60");
        closeContributionsWhenShown();
    }
    if (edits == "batch") s.find<QLineEdit>("txt_cantidad")->setText(QStringLiteral("0"));
    s.formulate();
    QVERIFY(!s.messages.shown.isEmpty());
    // Only the prefix is compared; on failure the whole text is printed.
    QVERIFY2(s.messages.shown.first().text.startsWith(firstMessage), qPrintable(s.messages.shown.first().text));
    QCOMPARE(s.banner(), banner);
    QCOMPARE(s.menuEntry()->isEnabled(), window);
    QCOMPARE(bool(s.diagnosis()), window);
    if (!window) return;
    QDialog* d = s.diagnosis();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QCOMPARE(d->windowTitle(), QStringLiteral("Diagnóstico de la Fórmula"));
    // Nothing of the workspace can be touched while it is up.
    QCOMPARE(d->windowModality(), Qt::WindowModal);
    QVERIFY(!s.limitsListed().isEmpty());
    QVERIFY(d->findChild<QPushButton*>(QStringLiteral("cmdAplicar"))->isEnabled());
    // Esc closes it, as "Cerrar" does; the menu entry opens it again.
    QTest::keyClick(d, Qt::Key_Escape);
    // Polled, because the window goes away only after the event loop runs.
    QTRY_VERIFY(!s.diagnosis());
    // The entry stays enabled after closing, and triggering it creates the window again.
    s.menuEntry()->trigger();
    QVERIFY(s.diagnosis());
    QTRY_VERIFY(s.diagnosis()->isVisible());
}

void TestDiagnosisScreen::approximateCompositionIsNoFormula()
{
    Screen s;
    s.conflict();
    s.formulate();
    QVERIFY(s.banner());
    QCOMPARE(s.find<QLabel>("lblSinSolucion")->text(),
             QStringLiteral("Sin solución: composición aproximada, no cumple los límites"));
    // Which limits the diagnosis lists may vary; each listed one must be among the protein and
    // energy minimums or soy's maximum.
    const QStringList mayBeListed = {"Mínimo para Proteína", "Mínimo para Energía", "Máximo para Harina de Soja"};
    for (const QString& limit : s.limitsListed()) QVERIFY2(mayBeListed.contains(limit), qPrintable(limit));
    s.diagnosis()->close();
    s.messages.clear();

    // "Grabar" asks first, with No as the default answer; No saves nothing.
    const QString question =
        QStringLiteral("La fórmula no tiene solución: la composición es aproximada. ¿Desea grabarla igual?");
    // No answer is scripted, so the question takes its default, No, and askHeader is never
    // reached.
    s.find<QPushButton>("cmdGrabar")->click();
    QCOMPARE(s.messages.askedNoByDefault, QStringList{question});
    QCOMPARE(s.headerAsked, 0);
    // A scripted Yes lets the save go on and ask for the header once.
    s.messages.answers = {true};
    s.find<QPushButton>("cmdGrabar")->click();
    QCOMPARE(s.headerAsked, 1);

    // "Guardar como Ingrediente" refuses it outright.
    s.messages.clear();
    s.find<QPushButton>("cmdComoProducto")->click();
    QCOMPARE(s.messages.texts(), QStringList{QStringLiteral("La fórmula no tiene solución: la composición es "
                                                            "aproximada. No se puede guardar como ingrediente.")});
    QCOMPARE(s.messages.shown.first().icon, Messages::Icon::Error);

    // So do "Imprimir" and its exports.
    s.messages.clear();
    s.find<QPushButton>("cmdImprimir")->click();
    QCOMPARE(s.messages.texts(), QStringList{QStringLiteral("La fórmula no tiene solución: la composición es "
                                                            "aproximada. No se puede imprimir ni exportar.")});
    QCOMPARE(s.printed, 0);

    // Undoing the run gives back the formula as it was, which was no approximation.
    s.find<QAction>("mnuDeshacer")->trigger();
    // After undoing, the banner is gone and neither Grabar nor Imprimir is blocked: no question is
    // asked, and print runs once.
    QVERIFY(!s.banner());
    s.messages.clear();
    s.find<QPushButton>("cmdGrabar")->click();
    QVERIFY(s.messages.askedNoByDefault.isEmpty());
    s.find<QPushButton>("cmdImprimir")->click();
    QCOMPARE(s.printed, 1);
    // Redoing the run brings back the approximate amounts and the banner.
    s.find<QAction>("mnuRehacer")->trigger();
    QVERIFY(s.banner());
}

void TestDiagnosisScreen::applyThenFormulate()
{
    Screen s;
    s.conflict();
    s.formulate();
    QUndoStack& history = s.w->workspace().document().history();
    // The history count before applying, to show that Aplicar adds exactly one undo step.
    const int steps = history.count();
    const std::optional<double> proteinBefore = s.nutrientLimit(1, false);
    const std::optional<double> energyBefore = s.nutrientLimit(2, false);
    QDialog* d = s.diagnosis();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // Enter applies.
    QTest::keyClick(d, Qt::Key_Return);
    QTRY_VERIFY(!s.diagnosis());
    QCOMPARE(history.count(), steps + 1);
    QCOMPARE(history.undoText(), QStringLiteral("Aplicar diagnóstico"));
    // Applying has to loosen at least one limit: the protein minimum, the energy minimum, or soy's
    // maximum of 40.
    QVERIFY(s.nutrientLimit(1, false) != proteinBefore || s.nutrientLimit(2, false) != energyBefore ||
            s.w->workspace().formula().ingredient(2)->maximo != std::optional<double>(40));
    // The amounts are still those of the run without solution until it is formulated again.
    QVERIFY(s.banner());

    s.messages.clear();
    // Formulating with the applied limits finds a solution: no message, no banner, nothing left to
    // diagnose, and the sensitivity analysis filled.
    s.formulate();
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.texts().join(u'|')));
    QVERIFY(!s.banner());
    QVERIFY(!s.menuEntry()->isEnabled());
    QVERIFY(!s.diagnosis());
    QVERIFY(!s.w->workspace().analysis().empty());

    // Undo the run and the limits: the formula is back where the diagnosis found it.
    s.find<QAction>("mnuDeshacer")->trigger();
    // Two undos: the first takes back the successful run and the second takes back the Aplicar
    // step, which brings back the banner and the diagnosis entry.
    s.find<QAction>("mnuDeshacer")->trigger();
    QCOMPARE(s.nutrientLimit(1, false), proteinBefore);
    QCOMPARE(s.nutrientLimit(2, false), energyBefore);
    QVERIFY(s.banner());
    QVERIFY(s.menuEntry()->isEnabled());
}

void TestDiagnosisScreen::applyRefusedAfterALimitChanged()
{
    Screen s;
    s.conflict();
    s.formulate();
    s.diagnosis()->close();
    QTRY_VERIFY(!s.diagnosis());
    // The limits the diagnosis worked from are no longer the formula's.
    s.edit(Edit::NutrientLimit, "minimo", 1, "19");
    s.edit(Edit::NutrientLimit, "minimo", 2, "2.8");
    // The history length before Aplicar, to show that the refused apply pushes nothing.
    const int steps = s.w->workspace().document().history().count();
    // The menu entry reopens the old diagnosis, whose limits no longer match the formula.
    s.menuEntry()->trigger();
    s.messages.clear();
    s.diagnosis()->findChild<QPushButton*>(QStringLiteral("cmdAplicar"))->click();
    QCOMPARE(s.messages.texts(),
             QStringList{QStringLiteral("Los límites de la fórmula cambiaron desde el diagnóstico. Formule otra vez "
                                        "para obtener uno nuevo.")});
    QCOMPARE(s.w->workspace().document().history().count(), steps);
    // The typed protein minimum of 19 is kept.
    QCOMPARE(s.nutrientLimit(1, false), std::optional<double>(19));
}

QTEST_MAIN(TestDiagnosisScreen)
#include "test_diagnosis_screen.moc"
