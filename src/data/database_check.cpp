#include "data/database_check.h"

#include "data/database.h"
#include "data/db_error.h"
#include "data/schema.h"
#include "data/statement.h"

#include <QFileInfo>
#include <QStringList>

void DatabaseCheck::requireTables(Database& db)
{
    // Preparing a read of every column makes the engine name what is missing.
    for (const auto& [table, columns] : Schema::tables())
        Statement(db, QStringLiteral("select %1 from %2 limit 0").arg(columns.join(u','), table)).next();
}

void DatabaseCheck::quickCheck(Database& db)
{
    // A server keeps its own pages whole; there is no file here to check.
    if (db.engine() != Database::Engine::SqlCipher) return;
    Statement st(db, QStringLiteral("pragma quick_check"));
    QStringList problems;
    while (st.next()) {
        // A row may hold several lines of the report.
        const QString text = st.value(0).toString();
        if (text != QStringLiteral("ok")) problems << text.split(u'\n', Qt::SkipEmptyParts);
    }
    // The first lines tell what is wrong; a badly damaged file lists every page after them.
    constexpr int kShown = 4;
    if (problems.size() > kShown) problems = problems.mid(0, kShown) << QStringLiteral("...");
    if (!problems.isEmpty()) throw DbError(DbError::Corrupt, problems.join(u'\n'));
}

void DatabaseCheck::verify(Database& db)
{
    requireTables(db);
    if (db.engine() == Database::Engine::SqlCipher && QFileInfo(db.path()).size() <= kQuickCheckLimitBytes)
        quickCheck(db);
}

std::vector<std::pair<QString, qint64>> DatabaseCheck::rowCounts(Database& db)
{
    std::vector<std::pair<QString, qint64>> out;
    for (const auto& table : Schema::tables())
        out.emplace_back(table.first,
                         db.scalar(QStringLiteral("select count(*) from %1").arg(table.first)).toLongLong());
    return out;
}
