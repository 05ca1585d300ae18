// Times a `formulate` process and its steps: process start-up, Qt start-up, opening the database
// (with the key derivation), loading the formula, solving, output; and `formulate --all` over 200
// formulas of 40 ingredients.
#include "common/fixed_width_code.h"
#include "data/app_context.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "workspace/formulation_workspace.h"

#include "large_catalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr int kCatalogue = 400;
constexpr int kNutrientsPerFormula = 12;
constexpr int kFormulas = 200;
constexpr int kFormulaIngredients = 40;

// Milliseconds since the steady clock's epoch; only differences between two readings mean
// anything.
double now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes the vector by value and partially orders it with nth_element. For an even count it returns
// the upper middle element.
double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        const double t0 = now();
        work();
        samples.push_back(now() - t0);
    }
    return median(samples);
}

// A type-1 catalogue and kFormulas formulas, each of kFormulaIngredients ingredients with nutrient
// limits around an even mix of them (so that each has an optimum) and a saved solution.
void fill(Database& db)
{
    // Uses a fixed seed, so every run builds the same catalogue and formulas, all in one
    // transaction.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> cost(0.05, 2.0), dm(80, 95), value(0.1, 50), unit(0, 1);
    Transaction tx(db);
    for (int p = 1; p <= kNutrientsPerFormula; ++p)
        db.exec(QStringLiteral("insert into propiedades values (?, ?, '%')"),
                {p, QStringLiteral("Nutriente %1").arg(p)});
    // A flat table of nutrient values indexed i*(kNutrientsPerFormula+1)+p. Index 0 of both
    // dimensions is unused because ids start at 1; for example i=2, p=3 gives index 29.
    std::vector<double> values(static_cast<std::size_t>(kCatalogue + 1) * (kNutrientsPerFormula + 1));
    // The dry matter of each ingredient is kept so the nutrient levels of the mix can be computed
    // later.
    std::vector<double> dms(kCatalogue + 1);
    for (int i = 1; i <= kCatalogue; ++i) {
        dms[i] = dm(rng);
        db.exec(QStringLiteral("insert into productos values (?, ?, ?, 'kg', ?, ?, 1)"),
                {i, fixedWidthCode(QString::number(i)), QStringLiteral("Ingrediente %1").arg(i), cost(rng), dms[i]});
        for (int p = 1; p <= kNutrientsPerFormula; ++p) {
            const double v = value(rng);
            values[static_cast<std::size_t>(i) * (kNutrientsPerFormula + 1) + p] = v;
            db.exec(QStringLiteral("insert into producto_propiedad values (?, ?, ?)"), {i, p, v});
        }
    }
    std::vector<int> ids(kCatalogue);
    std::iota(ids.begin(), ids.end(), 1);
    // Each formula is reshuffled and takes the first 40 ids, so its ingredients are distinct.
    for (int f = 1; f <= kFormulas; ++f) {
        std::shuffle(ids.begin(), ids.end(), rng);
        db.exec(QStringLiteral("insert into formulas values (?, ?, ?, 1000, 0, '2026-01-01', null, 1, 1, 1, 0)"),
                {f, fixedWidthCode(QString::number(f)), QStringLiteral("Fórmula %1").arg(f)});
        for (int k = 0; k < kFormulaIngredients; ++k) {
            const int id = ids[static_cast<std::size_t>(k)];
            // Each line copies the ingredient's dry matter and 97% of its cost. Every third line
            // gets a maximum of 200. Each line starts at 1000/40 = 25 as fed, which is 0.025 of
            // the mix.
            db.exec(QStringLiteral("insert into formula_producto (id_formula, id_producto, minimo, maximo, "
                                   "cantidad_humeda, porcentaje_humeda, materia_seca, costo) select ?, id_producto, "
                                   "null, ?, ?, ?, materia_seca, costo * 0.97 from productos where id_producto = ?"),
                    {f, k % 3 == 0 ? QVariant(200.0) : QVariant(), 1000.0 / kFormulaIngredients,
                     1.0 / kFormulaIngredients, id});
        }
        for (int p = 1; p <= kNutrientsPerFormula; ++p) {
            // The level is the average over the 40 ingredients of value × dry matter / 100, which
            // is the nutrient level of the even mix.
            double level = 0;
            for (int k = 0; k < kFormulaIngredients; ++k) {
                const int id = ids[static_cast<std::size_t>(k)];
                level += values[static_cast<std::size_t>(id) * (kNutrientsPerFormula + 1) + p] * dms[id] / 100 /
                         kFormulaIngredients;
            }
            // The spread lies in [0.85, 0.95). Odd nutrients get a minimum below the level and
            // even ones a maximum above it, so the even mix meets every limit. For example, level
            // 10 with spread 0.9 gives a minimum of 9 or a maximum of about 11.1.
            const double spread = 0.85 + 0.1 * unit(rng);
            db.exec(
                QStringLiteral("insert into formula_propiedad values (?, ?, ?, ?, null)"),
                {f, p, p % 2 ? QVariant(level * spread) : QVariant(), p % 2 ? QVariant() : QVariant(level / spread)});
        }
    }
    tx.commit();
}

// The status stays -1 when the child did not exit normally.
struct Process {
    int status = -1;
    QByteArray out;
};

// Waits up to 600,000 ms for the child before reading its whole standard output.
Process run(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KORNALIA_EXE), args);
    p.waitForFinished(600000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput()};
}

} // namespace

int main(int argc, char* argv[])
{
    // This reading measures only the construction of QCoreApplication.
    const double qtStart = now();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kornalia"));
    const double qtStartMs = now() - qtStart;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kornalia.mdb"));
    {
        // The context ends at the closing brace, before any child process opens the same file.
        AppContext ctx;
        if (AppContext::start(ctx, path, Database::OpenMode::CreateIfMissing)) return 1;
        fill(ctx.conn());
    }

    // Whole processes.
    const QStringList one{QStringLiteral("--database"), path,
                          QStringLiteral("formulate"),  QStringLiteral("--type"),
                          QStringLiteral("1"),          QStringLiteral("--code"),
                          QStringLiteral("7"),          QStringLiteral("--format"),
                          QStringLiteral("json")};
    // The first run serves both as a check that formula 7 reaches an optimum and as a warm-up; a
    // non-zero status is only reported.
    if (run(one).status != 0) std::printf("formula 7 did not reach an optimum\n");
    // A process that only prints its version measures process start-up and exit.
    const double versionMs = medianMs(20, [] { run({QStringLiteral("--version")}); });
    const double processMs = medianMs(20, [&] { run(one); });

    // The same steps in this process, one after the other as the command takes them.
    SilentMessages messages;
    std::vector<double> open, load, solve;
    for (int i = 0; i < 20; ++i) {
        const double t0 = now();
        AppContext ctx;
        // The status returned by start is not checked here; the timing assumes the existing file
        // opens.
        AppContext::start(ctx, path, Database::OpenMode::ExistingOnly);
        const double t1 = now();
        FormulationWorkspace ws(ctx.conn(), u'.');
        ws.load(7, messages);
        const double t2 = now();
        ws.formulate(ws.quantityText());
        const double t3 = now();
        open.push_back(t1 - t0);
        load.push_back(t2 - t1);
        solve.push_back(t3 - t2);
    }
    // Opening in a process of its own, as the command does: `info` opens the database and counts rows.
    const double infoMs = medianMs(20, [&] { run({QStringLiteral("--database"), path, QStringLiteral("info")}); });
    // The open time is derived, not measured directly. For example, info at 120 ms, version at 30
    // ms and Qt start-up at 5 ms give 85 ms.
    const double openMs = infoMs - versionMs - qtStartMs;
    const double openHereMs = median(open);
    const double loadMs = median(load);
    const double solveMs = median(solve);
    // The rest is what remains of the whole process time. It can come out negative, because each
    // term is a median of separate samples.
    const double restMs = processMs - versionMs - qtStartMs - openMs - loadMs - solveMs;

    std::printf("formulate, one formula of %d ingredients and %d nutrient limits (medians, ms):\n", kFormulaIngredients,
                kNutrientsPerFormula);
    std::printf("  whole process                                  %8.2f\n", processMs);
    std::printf("  process start-up and exit (kornalia --version) %8.2f\n", versionMs);
    std::printf("  Qt start-up (QCoreApplication)                 %8.2f\n", qtStartMs);
    std::printf("  open the database, key derivation included     %8.2f (%.2f in this process)\n", openMs, openHereMs);
    std::printf("  load the formula                               %8.2f\n", loadMs);
    std::printf("  solve (checks, tableau, simplex, write-back)   %8.2f\n", solveMs);
    std::printf("  output and the rest                            %8.2f\n", restMs);

    const QStringList all{QStringLiteral("--database"), path,
                          QStringLiteral("formulate"),  QStringLiteral("--type"),
                          QStringLiteral("1"),          QStringLiteral("--all")};
    int status = 0;
    // Three runs; the printed status is that of the last one.
    const double allMs = medianMs(3, [&] { status = run(all).status; });
    std::printf("formulate --all, %d formulas of %d ingredients: %.0f ms (exit status %d)\n", kFormulas,
                kFormulaIngredients, allMs, status);
    return 0;
}
