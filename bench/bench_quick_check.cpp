// How long the start-up's check of every page (the engine's quick check) takes for files of growing
// size: the README's size limit for running it at each start comes from here. Files are filled with
// the large catalogue (5,000 ingredients x 200 nutrients) and then with customers of long texts.
#include "data/app_context.h"
#include "data/database_check.h"
#include "data/transaction.h"

#include "large_catalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double medianCheckMs(const QString& path, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        // A new connection each time, as each start of the program has.
        Database db(path, Database::OpenMode::ReadOnly);
        QElapsedTimer timer;
        timer.start();
        DatabaseCheck::quickCheck(db);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kornalia.mdb"));
    {
        AppContext ctx;
        if (AppContext::start(ctx, path, Database::OpenMode::CreateIfMissing)) return 1;
        fillLargeCatalogue(ctx.conn(), 7);
    }
    std::printf("%10s %12s %10s\n", "MB", "check (ms)", "MB/s");
    qint64 nextId = 1;
    const QString text(4000, u'x');
    for (double targetMb : {0.0, 96.0, 128.0, 192.0}) {
        {
            Database db(path, Database::OpenMode::ExistingOnly);
            while (QFileInfo(path).size() / 1048576.0 < targetMb) {
                Transaction tx(db);
                for (int i = 0; i < 1000; ++i, ++nextId)
                    db.exec(QStringLiteral("insert into clientes (idCliente, nombre, direccion) values (?, ?, ?)"),
                            {nextId, QStringLiteral("Cliente %1").arg(nextId), text});
                tx.commit();
            }
        }
        const double mb = QFileInfo(path).size() / 1048576.0;
        const double ms = medianCheckMs(path, 3);
        std::printf("%10.1f %12.1f %10.1f\n", mb, ms, mb / (ms / 1000.0));
    }
    std::printf("limit used at start-up: %lld MB\n", DatabaseCheck::kQuickCheckLimitBytes / 1048576);
    return 0;
}
