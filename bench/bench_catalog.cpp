// Times the catalogues on a generated catalogue of 5,000 ingredients and 200 nutrients (a million
// value rows): creating a nutrient and an ingredient, an ingredient search filtered by a nutrient
// value, and opening the nutrient values of one ingredient.
#include "catalog/ingredient_catalog.h"
#include "catalog/ingredient_list_screen.h"
#include "catalog/ingredient_nutrient_values.h"
#include "catalog/ingredient_values_screen.h"
#include "catalog/nutrient_catalog.h"
#include "common/fixed_width_code.h"
#include "common/messages.h"
#include "data/app_context.h"
#include "data/statement.h"
#include "data/transaction.h"

#include "large_catalogue.h"
#include "bench_place.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

// Milliseconds of the median run and of the slowest run.
struct Figures {
    double median, max;
};

// Runs the callable `runs` times and converts each nanosecond reading to milliseconds. After
// sorting, the median is the element at size/2, which for an even count is the upper middle (20
// runs give index 10, the 11th fastest). The last element is the maximum. `runs` must be at least
// one.
Figures measure(int runs, const std::function<void()>& run)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// The verdict compares the maximum, not the median, with the goal, so a single slow run is enough
// to print OVER. A maximum exactly equal to the goal also counts as OVER.
void report(const char* what, int runs, Figures f, double limitMs)
{
    std::printf("%-58s %3d runs  median %8.2f ms  max %8.2f ms  (goal < %g ms)%s\n", what, runs, f.median, f.max,
                limitMs, f.max < limitMs ? "" : "  OVER");
}

} // namespace

int main(int argc, char* argv[])
{
    // The offscreen platform is set only when the variable is empty, so a platform the caller
    // chose stays; the screens timed below need some platform to build widgets.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // --servidor: the same on a PostgreSQL server of the benchmark's own, reached by its local socket.
    std::unique_ptr<TempPostgres> server;
    // An empty result means benchPlace has already printed why there is no place.
    const QString place = benchPlace(argc, argv, dir, server);
    if (place.isEmpty()) return 1;
    AppContext ctx;
    // start returns a failure only when opening or creating went wrong; its text goes to stderr.
    if (auto failure = AppContext::start(ctx, place, Database::OpenMode::CreateIfMissing)) {
        std::fprintf(stderr, "%s\n", qPrintable(failure->text));
        return 1;
    }
    Database& db = ctx.conn();
    // The setup timer covers both generating the catalogue and gathering server statistics.
    QElapsedTimer setup;
    setup.start();
    fillLargeCatalogue(db, 11);
    analyzeOnServer(db);
    // The row count is read back from producto_propiedad rather than computed from the two
    // constants.
    std::printf("catalogue: %d ingredients, %d nutrients, %lld value rows (generated in %.1f s)\n", kIngredients,
                kNutrients, db.scalar(QStringLiteral("select count(*) from producto_propiedad")).toLongLong(),
                setup.elapsed() / 1000.0);

    SilentMessages messages;
    NutrientCatalog nutrients(db);
    // Numbers the new nutrients so each run saves a distinct name, "Nuevo 1" through "Nuevo 5".
    int n = 0;
    report("create a nutrient (a value row for every ingredient)", 5,
           measure(5,
                   [&] {
                       // A save that does not report success aborts the benchmark, so a failed
                       // save is never timed and reported as a result.
                       if (!nutrients
                                .save(std::nullopt, QStringLiteral("Nuevo %1").arg(++n), QStringLiteral("%"), messages)
                                .saved)
                           std::abort();
                   }),
           1000);

    IngredientCatalog ingredients(db, 1);
    // Each run takes the next code, 100001 to 100020, so no two saves in the loop share a code.
    int code = 100000;
    report("create an ingredient (a value row for every nutrient)", 20,
           measure(20,
                   [&] {
                       const IngredientRecord r{QString::number(++code), QStringLiteral("Nuevo"), QStringLiteral("%"),
                                                1.0, 90.0};
                       if (!ingredients.save(std::nullopt, r, messages).saved) std::abort();
                   }),
           100);

    std::size_t found = 0;
    IngredientFilter filter;
    // The first search filters only on values of nutrient 57 between 10 and 20.5.
    filter.nutrientId = 57;
    filter.valueFrom = 10.0;
    filter.valueTo = 20.5;
    report("ingredient search by nutrient value range", 20,
           measure(20, [&] { found = ingredients.search(filter).size(); }), 200);
    std::printf("  (the value range finds %zu ingredients)\n", found);
    // The second search keeps the nutrient range and adds description and cost conditions, so all
    // three filters apply together.
    filter.description = QStringLiteral("INGREDIENTE 1");
    filter.costFrom = 0.5;
    report("ingredient search by description, cost and nutrient value", 20,
           measure(20, [&] { found = ingredients.search(filter).size(); }), 200);
    std::printf("  (with description and cost: %zu ingredients)\n", found);

    // Values of ingredient 2500, listed with an empty text argument.
    IngredientNutrientValues values(db, 2500);
    report("nutrient values of one ingredient (query)", 50, measure(50, [&] { values.list(QString()); }), 100);
    // The screen is built and destroyed inside the lambda, so each timing covers construction
    // (with the grid filled) and destruction.
    report("nutrient values screen of one ingredient (opened, grid filled)", 20,
           measure(20, [&] { IngredientValuesScreen screen(ctx, messages, 2500, QStringLiteral("Ingrediente 2500")); }),
           100);
    report("ingredient list screen, whole type (opened, grid filled)", 5,
           measure(5, [&] { IngredientListScreen screen(ctx, messages, ListMode::ABM); }), 1000);
    return 0;
}
