// Times `copy` of a large library (5,000 ingredients x 200 nutrients, a million value rows, and 2,000
// formulas of 40 lines and 12 nutrient limits): file to a throw-away server, that server back to a new
// file, and file to file. Each copy is one transaction on the target, counts checked before the commit.
#include "data/database.h"
#include "data/library_copy.h"
#include "data/statement.h"
#include "data/transaction.h"

#include "large_catalogue.h"
#include "support/temp_postgres.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace {

// With these counts the generated data holds 80,000 formula lines and 24,000 nutrient limits.
constexpr int kFormulas = 2000;
constexpr int kLines = 40;
constexpr int kLimits = 12;

// Uses a fixed seed so every run generates the same data. All inserts go into one transaction,
// through three prepared statements that are bound, stepped and reset for each row.
void fillFormulas(Database& db)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> share(0.0, 50.0);
    Transaction tx(db);
    Statement header(db, QStringLiteral("insert into formulas (id_formula, codigo, producto, cantidad, version, "
                                        "fecha_creacion, fecha_modificacion, tipoBase, tipoBaseNutrientes, idBase, "
                                        "idCliente) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Statement line(db, QStringLiteral("insert into formula_producto (id_formula, id_producto, minimo, maximo, "
                                      "porcentaje_seca, porcentaje_humeda, cantidad_seca, cantidad_humeda, materia_seca, "
                                      "costo) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Statement limit(db, QStringLiteral("insert into formula_propiedad (id_formula, id_propiedad, minimo, maximo, valor) "
                                       "values (?, ?, ?, ?, ?)"));
    for (int f = 1; f <= kFormulas; ++f) {
        // The code is right-justified to 20 characters with spaces, so formula 7 gets 19 spaces
        // and then "7". The empty QVariant writes a null modification date.
        const QVariantList h{f, QString::number(f).rightJustified(20, u' '), QStringLiteral("Fórmula %1").arg(f), 1000.0,
                             1, QStringLiteral("2025-01-01"), QVariant(), 1, 1, 1, 0};
        // Statement parameters are numbered from 1.
        for (int i = 0; i < h.size(); ++i) header.bind(i + 1, h[i]);
        // Steps the statement until it reports no more rows, which executes the insert. The reset
        // lets the same statement be bound again for the next row.
        while (header.next()) {
        }
        header.reset();
        for (int l = 0; l < kLines; ++l) {
            // The ingredient id is 1 + (f*7 + l*113) mod kIngredients. For f=1 this gives 8 for
            // l=0 and 121 for l=1. The minimum is null, and the percentages are the shares divided
            // by 100.
            const QVariantList v{f, 1 + (f * 7 + l * 113) % kIngredients, QVariant(), share(rng), share(rng) / 100,
                                 share(rng) / 100, share(rng) * 10, share(rng) * 10, 88.0, share(rng)};
            for (int i = 0; i < v.size(); ++i) line.bind(i + 1, v[i]);
            while (line.next()) {
            }
            line.reset();
        }
        for (int p = 0; p < kLimits; ++p) {
            // The nutrient id is 1 + (f + p*17) mod kNutrients. Each limit has a random minimum, a
            // null maximum and a random value.
            const QVariantList v{f, 1 + (f + p * 17) % kNutrients, share(rng), QVariant(), share(rng)};
            for (int i = 0; i < v.size(); ++i) limit.bind(i + 1, v[i]);
            while (limit.next()) {
            }
            limit.reset();
        }
    }
    // The single commit writes every formula at once.
    tx.commit();
}

// Only the copy call is timed. The printed row count is the sum of the per-table counts in
// r.copied, and the refusal text is shown when the copy did not succeed.
void timeCopy(const char* what, Database& source, Database& target)
{
    QElapsedTimer timer;
    timer.start();
    const LibraryCopy::Result r = LibraryCopy::copy(source, target);
    const double s = timer.elapsed() / 1000.0;
    qint64 rows = 0;
    for (const auto& t : r.copied) rows += t.second;
    std::printf("%-28s %9lld rows  %7.2f s  %s\n", what, rows, s, r.ok() ? "" : qPrintable(r.refusal));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TempPostgres server;
    if (!server.ok()) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(server.why()));
        return 1;
    }
    // Exceptions thrown while opening, filling or copying end the benchmark with their message and
    // status 1.
    try {
        Database file(dir.filePath(QStringLiteral("origen.mdb")), Database::OpenMode::CreateIfMissing);
        fillLargeCatalogue(file, 11);
        fillFormulas(file);
        // An empty database created on the throw-away server, used as the first target.
        Database onServer(Database::Server{server.newDatabase()}, Database::OpenMode::CreateIfMissing);
        timeCopy("file to server", file, onServer);
        Database back(dir.filePath(QStringLiteral("vuelta.mdb")), Database::OpenMode::CreateIfMissing);
        // The server copy goes back into a new file, so that direction reads from the server.
        timeCopy("server to file", onServer, back);
        Database again(dir.filePath(QStringLiteral("otra.mdb")), Database::OpenMode::CreateIfMissing);
        // The last copy reads the original file again, not the server.
        timeCopy("file to file", file, again);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
