// Times the formulation workspace on a large catalogue: loading a formula, one formulation end to
// end through the screen (checks, solve, write-back, refresh, both grids), the sensitivity window filled,
// one cell edit, and undoing and redoing the formulation, and the composition table.
#include "common/fixed_width_code.h"
#include "common/messages.h"
#include "data/app_context.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "formula/composition.h"
#include "formula/formula_repository.h"
#include "formula/formulation_service.h"
#include "formula/price_curve.h"
#include "workspace/workspace_screen.h"

#include "large_catalogue.h"
#include "bench_place.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableWidget>
#include <QTableView>
#include <QUndoStack>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr int kFormulaIngredients = 300;
constexpr int kFormulaNutrients = 60;

// Fills the large catalogue and then formula 1, "Grande", with 300 distinct ingredients drawn at
// random with a fixed seed, all in one transaction.
void fill(Database& db)
{
    fillLargeCatalogue(db, 7);
    std::mt19937 rng(7);
    Transaction tx(db);
    // A formula whose limits surround a random mix of its ingredients, so that it has an optimum.
    db.exec(QStringLiteral("insert into formulas values (1, ?, 'Grande', 100, 0, '2026-01-01', null, 1, 1, 1, 0)"),
            {fixedWidthCode(QStringLiteral("1"))});
    std::vector<int> ids(kIngredients);
    std::iota(ids.begin(), ids.end(), 1);
    std::shuffle(ids.begin(), ids.end(), rng);
    // Shuffling and then keeping the first 300 ids gives distinct ingredients.
    ids.resize(kFormulaIngredients);
    // Each line gets a minimum of 0 and every third one a maximum of 20. Dry matter and cost are
    // copied from the ingredient.
    for (int i = 0; i < kFormulaIngredients; ++i)
        db.exec(QStringLiteral(
                    "insert into formula_producto (id_formula, id_producto, minimo, maximo, materia_seca, costo) "
                    "select 1, id_producto, 0, ?, materia_seca, costo from productos where id_producto = ?"),
                {i % 3 == 0 ? QVariant(20.0) : QVariant(), ids[static_cast<size_t>(i)]});
    for (int p = 1; p <= kFormulaNutrients; ++p) {
        // Level of an even mix of the formula's ingredients, as fed.
        double level = 0;
        // One scalar query per ingredient and nutrient, 300 × 60 = 18,000 in all. Each adds value
        // × dry matter / 100 divided by 300.
        for (int id : ids)
            level +=
                db.scalar(QStringLiteral(
                              "select pp.valor * p.materia_seca / 100 from producto_propiedad pp, productos p "
                              "where pp.id_producto = p.id_producto and pp.id_producto = ? and pp.id_propiedad = ?"),
                          {id, p})
                    .toDouble() /
                kFormulaIngredients;
        // Odd nutrients get a minimum of 0.9 × level and even ones a maximum of 1.1 × level. For
        // example, level 5 gives a minimum of 4.5 or a maximum of 5.5.
        db.exec(QStringLiteral("insert into formula_propiedad values (1, ?, ?, ?, null)"),
                {p, p % 2 ? QVariant(level * 0.9) : QVariant(), p % 2 ? QVariant() : QVariant(level * 1.1)});
    }
    tx.commit();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Here the offscreen platform is set unconditionally, overriding any platform the caller
    // chose.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // --servidor: the same on a PostgreSQL server of the benchmark's own, reached by its local socket.
    std::unique_ptr<TempPostgres> server;
    const QString place = benchPlace(argc, argv, dir, server);
    if (place.isEmpty()) return 1;
    AppContext ctx;
    if (AppContext::start(ctx, place, Database::OpenMode::CreateIfMissing,
                          QLocale(QLocale::English, QLocale::UnitedStates))) {
        std::fprintf(stderr, "no se pudo crear la base\n");
        return 1;
    }
    QElapsedTimer build;
    build.start();
    fill(ctx.conn());
    analyzeOnServer(ctx.conn());
    std::printf("catálogo de %d ingredientes x %d nutrientes generado en %.1f s\n", kIngredients, kNutrients,
                build.elapsed() / 1000.0);

    SilentMessages messages;
    std::vector<double> load, formulate, edit, undo, redo, readFormula, readCatalogue, solve, composition,
        compositionBuild, curve, analysis;
    std::size_t curvePoints = 0;
    // Five runs; the median of each series is its third value after sorting.
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        // The parts of a load and a formulation that are not the screen's.
        t.start();
        const auto stored = FormulaRepository::load(ctx.conn(), 1);
        readFormula.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        // Reads the catalogue values only for the ingredients of the formula just loaded.
        const CatalogueValues catalogue = FormulaRepository::catalogue(ctx.conn(), *stored.formula);
        readCatalogue.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        // The service's result is discarded; only its time counts.
        FormulationService::formulate(*stored.formula, catalogue, 100, u'.');
        solve.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        // The price curve is computed for the formula's first ingredient. The point count is 0
        // when compute returns nothing.
        const auto points = PriceCurve::compute(*stored.formula, catalogue, 100, stored.formula->ingredients.front().id);
        curve.push_back(t.nsecsElapsed() / 1e6);
        curvePoints = points ? points->size() : 0;

        t.restart();
        // The load time covers building the screen, showing it and painting both grids.
        WorkspaceScreen screen(ctx, messages, 1);
        screen.show();
        // The grids are found by their object names; the timings rely on those names existing.
        auto* grid = screen.findChild<QTableView*>(QStringLiteral("flexProd"));
        auto* nutrients = screen.findChild<QTableView*>(QStringLiteral("flexProp"));
        // The timings include painting both grids, as a user would see them.
        auto paint = [&] {
            grid->viewport()->repaint();
            nutrients->viewport()->repaint();
        };
        paint();
        load.push_back(t.nsecsElapsed() / 1e6);

        // The quantity is set before the timer restarts, so the text change is not counted.
        screen.findChild<QLineEdit*>(QStringLiteral("txt_cantidad"))->setText(QStringLiteral("100"));
        t.restart();
        screen.cmdFormular();
        paint();
        formulate.push_back(t.nsecsElapsed() / 1e6);

        // The sensitivity window opened on the run's records, its first grid painted.
        t.restart();
        screen.cmdAnalisis();
        auto* analysisWindow = screen.findChild<QDialog*>(QStringLiteral("frmAnalisis"));
        analysisWindow->findChild<QTableWidget*>(QStringLiteral("FlexGrid0"))->viewport()->repaint();
        analysis.push_back(t.nsecsElapsed() / 1e6);
        // Closing the window keeps it from adding to the next steps.
        analysisWindow->close();

        t.restart();
        // Opens the editor on row 0, column 12.
        screen.openEditor(grid, 0, 12); // as-fed quantity of the first ingredient
        auto* editor = screen.findChild<QLineEdit*>(QStringLiteral("Text1"));
        editor->setText(QStringLiteral("10"));
        // Return commits the edit, which is then refreshed and painted.
        QTest::keyClick(editor, Qt::Key_Return);
        paint();
        edit.push_back(t.nsecsElapsed() / 1e6);

        QUndoStack& history = screen.workspace().document().history();
        // The edit is undone outside the timer, so the timed undo that follows is the
        // formulation's.
        history.undo(); // the edit
        paint();
        t.restart();
        history.undo(); // "Formular"
        paint();
        undo.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        // Redo reapplies the formulation that was just undone.
        history.redo();
        paint();
        redo.push_back(t.nsecsElapsed() / 1e6);

        // "&Composición" on the formulated mix: the table made and its window shown and painted.
        t.restart();
        // Builds the table alone, without the window, for comparison with the full step below.
        Composition::build(screen.workspace().formula(), screen.workspace().catalogue());
        compositionBuild.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        screen.cmdComposicion();
        auto* window = screen.findChild<QWidget*>(QStringLiteral("frmResultados"));
        window->findChild<QTableView*>(QStringLiteral("FlexGrid1"))->viewport()->repaint();
        composition.push_back(t.nsecsElapsed() / 1e6);
        window->close();
    }
    // Each line prints the median in milliseconds and, where there is one, the goal.
    std::printf("%-45s %10s %10s\n", "operación (300 ingredientes, 60 nutrientes)", "mediana ms", "objetivo");
    std::printf("%-45s %10.1f %10s\n", "cargar la fórmula", median(load), "40");
    std::printf("%-45s %10.1f %10s\n", "  leer la fórmula", median(readFormula), "");
    std::printf("%-45s %10.1f %10s\n", "  leer el catálogo de sus ingredientes", median(readCatalogue), "");
    std::printf("%-45s %10.1f %10s\n", "formular de punta a punta", median(formulate), "16");
    std::printf("%-45s %10.1f %10s\n", "  el servicio de formulación solo", median(solve), "");
    std::printf("%-45s %10.1f %10s\n", "ventana de análisis llena", median(analysis), "50");
    std::printf("%-45s %10.1f %10s   (%zu puntos)\n", "curva de precio de un ingrediente", median(curve), "1000",
                curvePoints);
    std::printf("%-45s %10.1f %10s\n", "editar una cantidad y refrescar", median(edit), "3");
    std::printf("%-45s %10.1f %10s\n", "deshacer \"Formular\"", median(undo), "5");
    std::printf("%-45s %10.1f %10s\n", "rehacer \"Formular\"", median(redo), "5");
    std::printf("%-45s %10.1f %10s\n", "tabla de composición (ventana pintada)", median(composition), "50");
    std::printf("%-45s %10.1f %10s\n", "  la tabla sola", median(compositionBuild), "");
    return 0;
}
