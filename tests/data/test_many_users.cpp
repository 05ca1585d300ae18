#include "catalog/customer_catalog.h"
#include "catalog/ingredient_catalog.h"
#include "catalog/nutrient_catalog.h"
#include "common/fixed_width_code.h"
#include "data/database.h"
#include "data/db_error.h"
#include "formula/formula_repository.h"
#include "register/formula_header.h"
#include "support/scripted_messages.h"
#include "support/temp_postgres.h"

#include <QTemporaryDir>
#include <QtTest>
#include <barrier>
#include <memory>
#include <mutex>
#include <thread>

// Two users saving at the same moment, each on a connection of its own in a thread of its own, on
// the server and on the file: every new key, code and version is taken once, nothing fails and
// nothing is lost.
class TestManyUsers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void racingSaves_data();
    void racingSaves();

private:
    // Where the row's backend keeps a new database; empty when the row is skipped.
    QString newPlace(const QString& backend);
    std::unique_ptr<Database> open(const QString& place, Database::OpenMode mode);

    std::unique_ptr<TempPostgres> m_server;
    QTemporaryDir m_dir;
    int m_files = 0;
};

namespace {

constexpr int kRounds = 15;
constexpr qint64 kBase = 1;

// One formula line of each kind, so that every save merges rows.
Formula formulaNamed(const QString& codigo, qint64 id)
{
    Formula f;
    f.header.id = id;
    f.header.codigo = codigo;
    f.header.producto = QStringLiteral("Iniciador ") + codigo;
    f.header.idBase = kBase;
    f.cantidad = 100;
    IngredientLine l;
    l.id = 1;
    l.minimo = 0.0;
    l.materia_seca = 88;
    l.costo_humeda = 0.2;
    f.ingredients.push_back(l);
    NutrientLine n;
    n.id = 1;
    n.minimo = 15.0;
    f.nutrients.push_back(n);
    return f;
}

FormulaHeaderForm newFormulaForm(const QString& codigo)
{
    FormulaHeaderForm form;
    form.codigo = codigo;
    form.producto = QStringLiteral("Iniciador ") + codigo;
    form.idBase = kBase;
    form.nuevo = true;
    return form;
}

FormulaRepository::HeaderWriter writerFor(const FormulaHeaderForm& form)
{
    return FormulaHeader::writer(form, 100, Basis::Dry, Basis::Dry, kBase);
}

// What one user saw: failures, and the outcome of the saves that may meet a conflict.
struct UserLog {
    QStringList failures;
    int sharedCodesSaved = 0;
    int sharedCodesTaken = 0;
    int overwrites = 0;
    int overwritesRefused = 0;
};

void user(const QString& place, bool server, int who, std::barrier<>& sync, UserLog& log)
{
    std::unique_ptr<Database> db;
    try {
        db = server ? std::make_unique<Database>(Database::Server{place}, Database::OpenMode::ExistingOnly)
                    : std::make_unique<Database>(place, Database::OpenMode::ExistingOnly);
    } catch (const DbError& e) {
        log.failures << e.text();
    }
    ScriptedMessages messages;
    const QString me = QString::number(who);
    for (int round = 0; round < kRounds; ++round) {
        const QString r = QString::number(round);
        bool met = false; // the round's second meeting
        sync.arrive_and_wait();
        try {
            if (!db) throw DbError(0, QStringLiteral("sin conexión"));
            const auto ingredient = IngredientCatalog(*db, kBase).create(
                {QStringLiteral("I") + me + u'-' + r, QStringLiteral("Maíz ") + me + r, QStringLiteral("kg"), 0.2, 88});
            if (!std::holds_alternative<qint64>(ingredient)) log.failures << QStringLiteral("ingrediente rechazado");
            if (!NutrientCatalog(*db).save(std::nullopt, QStringLiteral("Proteína ") + me + r, QStringLiteral("%"),
                                           messages)
                     .saved)
                log.failures << QStringLiteral("nutriente no grabado");
            if (!CustomerCatalog(*db).save({0, QStringLiteral("Cliente ") + me + r, {}, {}, {}, {}}, messages))
                log.failures << QStringLiteral("cliente no grabado");
            const QString own = QStringLiteral("F") + me + u'-' + r;
            FormulaRepository::save(*db, formulaNamed(own, 0), writerFor(newFormulaForm(own)));

            // Both users create a formula with the same code: one of them gets it.
            const QString shared = QStringLiteral("S") + r;
            const auto outcome = FormulaRepository::save(*db, formulaNamed(shared, 0),
                                                         writerFor(newFormulaForm(shared)), std::nullopt);
            if (std::holds_alternative<qint64>(outcome))
                ++log.sharedCodesSaved;
            else if (std::get<FormulaRepository::SaveConflict>(outcome).kind ==
                     FormulaRepository::SaveConflict::Kind::CodeTaken)
                ++log.sharedCodesTaken;

            // Both users save a new version of formula 1, proposed from the same highest version.
            QString error;
            auto form = FormulaHeader::load(*db, 1, kBase, 0, &error);
            if (!form) throw DbError(0, error);
            form->nuevaVersion = true;
            FormulaRepository::save(*db, formulaNamed(QStringLiteral("100"), 1), writerFor(*form));

            // Both users read formula 1, then both save over it: one save is kept, the other refused.
            const qint64 loaded = FormulaRepository::load(*db, 1).numero;
            met = true;
            sync.arrive_and_wait();
            form = FormulaHeader::load(*db, 1, kBase, 0, &error);
            if (!form) throw DbError(0, error);
            const auto over =
                FormulaRepository::save(*db, formulaNamed(QStringLiteral("100"), 1), writerFor(*form), loaded);
            if (std::holds_alternative<qint64>(over))
                ++log.overwrites;
            else
                ++log.overwritesRefused;
        } catch (const DbError& e) {
            log.failures << QStringLiteral("%1: %2").arg(e.code()).arg(e.text());
            if (!met) sync.arrive_and_wait();
        }
    }
    for (const auto& e : messages.errors) log.failures << e.message + u' ' + e.description;
    for (const auto& s : messages.shown) log.failures << s.text;
}

qint64 count(Database& db, const QString& sql)
{
    return db.scalar(sql).toLongLong();
}

} // namespace

void TestManyUsers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<TempPostgres>();
    if (!m_server->ok()) qWarning("PostgreSQL rows skipped: %s", qPrintable(m_server->why()));
}

QString TestManyUsers::newPlace(const QString& backend)
{
    if (backend == QStringLiteral("sqlcipher")) return m_dir.filePath(QStringLiteral("k%1.mdb").arg(++m_files));
    return m_server->ok() ? m_server->newDatabase() : QString();
}

std::unique_ptr<Database> TestManyUsers::open(const QString& place, Database::OpenMode mode)
{
    if (Database::isServerAddress(place)) return std::make_unique<Database>(Database::Server{place}, mode);
    return std::make_unique<Database>(place, mode);
}

void TestManyUsers::racingSaves_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlcipher") << "sqlcipher";
    QTest::newRow("postgresql") << "postgresql";
}

void TestManyUsers::racingSaves()
{
    QFETCH(QString, backend);
    const QString place = newPlace(backend);
    if (place.isEmpty()) QSKIP(qPrintable(m_server->why()));
    {
        // Ingredient 1, nutrient 1 and formula 1 (code 100, version 0) before the users start.
        auto db = open(place, Database::OpenMode::CreateIfMissing);
        ScriptedMessages messages;
        QVERIFY(NutrientCatalog(*db).save(std::nullopt, QStringLiteral("Proteína"), QStringLiteral("%"), messages).saved);
        const auto first = IngredientCatalog(*db, kBase).create({QStringLiteral("1"), QStringLiteral("Maíz"),
                                                                 QStringLiteral("kg"), 0.2, 88});
        QCOMPARE(std::get<qint64>(first), 1);
        QCOMPARE(FormulaRepository::save(*db, formulaNamed(QStringLiteral("100"), 0),
                                         writerFor(newFormulaForm(QStringLiteral("100")))),
                 1);
    }

    std::barrier<> sync(2);
    UserLog logs[2];
    std::thread a(user, place, backend == QStringLiteral("postgresql"), 1, std::ref(sync), std::ref(logs[0]));
    std::thread b(user, place, backend == QStringLiteral("postgresql"), 2, std::ref(sync), std::ref(logs[1]));
    a.join();
    b.join();

    QCOMPARE(logs[0].failures, QStringList());
    QCOMPARE(logs[1].failures, QStringList());
    auto db = open(place, Database::OpenMode::ExistingOnly);
    // Every row saved.
    QCOMPARE(count(*db, QStringLiteral("select count(*) from productos")), 1 + 2 * kRounds);
    QCOMPARE(count(*db, QStringLiteral("select count(*) from propiedades")), 1 + 2 * kRounds);
    QCOMPARE(count(*db, QStringLiteral("select count(*) from clientes")), 2 * kRounds);
    // An ingredient and a nutrient created at the same moment still meet: one value for every pair.
    QCOMPARE(count(*db, QStringLiteral("select count(*) from producto_propiedad")),
             (1 + 2 * kRounds) * (1 + 2 * kRounds));
    // Keys are primary keys; codes and versions are not, so they are checked here.
    QCOMPARE(count(*db, QStringLiteral("select count(*) from (select codigo from productos group by idBase, codigo "
                                       "having count(*) > 1) d")),
             0);
    QCOMPARE(count(*db, QStringLiteral("select count(*) from (select codigo from formulas group by idBase, codigo, "
                                       "version having count(*) > 1) d")),
             0);
    // Each shared code went to exactly one user.
    QCOMPARE(logs[0].sharedCodesSaved + logs[1].sharedCodesSaved, kRounds);
    QCOMPARE(logs[0].sharedCodesTaken + logs[1].sharedCodesTaken, kRounds);
    QCOMPARE(count(*db, QStringLiteral("select count(*) from formulas where trim(codigo) like 'S%'")), kRounds);
    // Formula 100 has versions 0 to 2 × rounds, none skipped.
    const QVariantList code{fixedWidthCode(QStringLiteral("100"))};
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from formulas where codigo=?"), code).toLongLong(),
             1 + 2 * kRounds);
    QCOMPARE(db->scalar(QStringLiteral("select max(version) from formulas where codigo=?"), code).toLongLong(),
             2 * kRounds);
    // Of two saves over the same version read by both, one is kept and the other refused.
    QCOMPARE(logs[0].overwrites + logs[1].overwrites, kRounds);
    QCOMPARE(logs[0].overwritesRefused + logs[1].overwritesRefused, kRounds);
    QCOMPARE(FormulaRepository::saveMark(*db, 1).numero, 1 + kRounds);
    // Every formula carries its save mark and its rows.
    const qint64 formulas = count(*db, QStringLiteral("select count(*) from formulas"));
    QCOMPARE(formulas, 1 + 2 * kRounds + kRounds + 2 * kRounds);
    QCOMPARE(count(*db, QStringLiteral("select count(*) from formula_grabaciones")), formulas);
    QCOMPARE(count(*db, QStringLiteral("select count(*) from formula_producto")), formulas);
    QCOMPARE(count(*db, QStringLiteral("select count(*) from formula_propiedad")), formulas);
}

QTEST_GUILESS_MAIN(TestManyUsers)
#include "test_many_users.moc"
