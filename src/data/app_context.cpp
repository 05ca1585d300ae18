/*
 * Runs the program's start-up: the decimal separator, the database opened from a file path or a
 * server address, a check of an existing file, then the version text and the stored formulation
 * type and customer. Each failure comes back as a Failure instead of an exception; after a failure
 * past the open the connection is dropped, so isOpen() is false. The prompting overload retries a
 * server start with typed passwords.
 */
#include "data/app_context.h"

#include "common/decimal_separator.h"
#include "data/database_check.h"
#include "data/db_error.h"
#include "data/postgres_engine.h"
#include "data/schema.h"
#include "data/statement.h"

namespace {
AppContext::Failure failure(const DbError& e, bool damaged)
{
    AppContext::Failure f{damaged ? Messages::Icon::Error : Messages::Icon::None,
                          QStringLiteral("Error nro.: %1\n%2").arg(e.code()).arg(e.text()), damaged, e.code(), e.text()};
    // The engine's state code tells a missing password from a refused one; any other state leaves
    // Fine, which ends the prompting loop.
    if (e.state() == QLatin1String(PostgresEngine::kPasswordMissing)) f.password = AppContext::Failure::Password::Missing;
    if (e.state() == QLatin1String(PostgresEngine::kPasswordRefused)) f.password = AppContext::Failure::Password::Refused;
    return f;
}
} // namespace

std::optional<AppContext::Failure> AppContext::start(AppContext& ctx, const QString& path, Database::OpenMode mode,
                                                     const QLocale& locale, const Database::Populate& populate)
{
    if (Database::isServerAddress(path)) return start(ctx, Database::Server{path}, mode, locale, populate);
    return start(
        ctx, [&] { return std::make_unique<Database>(path, mode, Database::defaultKey(), populate); }, locale);
}

std::optional<AppContext::Failure> AppContext::start(AppContext& ctx, const Database::Server& server,
                                                     Database::OpenMode mode, const QLocale& locale,
                                                     const Database::Populate& populate)
{
    return start(ctx, [&] { return std::make_unique<Database>(server, mode, populate); }, locale);
}

std::optional<AppContext::Failure> AppContext::start(AppContext& ctx, const QString& place, Database::OpenMode mode,
                                                     const PasswordPrompt& ask, const QLocale& locale,
                                                     const Database::Populate& populate)
{
    auto failed = start(ctx, place, mode, locale, populate);
    // Files, and callers without a prompt, get the first result unchanged.
    if (!Database::isServerAddress(place) || !ask) return failed;
    // With kPasswordTries at 3, a user refused each time makes three prompts and sees four failed
    // starts, then gets the last failure; success or a failure not about the password ends the
    // loop early.
    for (int tries = 0; failed && failed->password != Failure::Password::Fine && tries < kPasswordTries; ++tries) {
        const auto password = ask(Database::displayName(place), failed->password == Failure::Password::Refused);
        // A cancelled prompt returns the last failure as it is.
        if (!password) break;
        failed = start(ctx, Database::Server{place, *password}, mode, locale, populate);
    }
    return failed;
}

std::optional<AppContext::Failure> AppContext::start(AppContext& ctx,
                                                     const std::function<std::unique_ptr<Database>()>& open,
                                                     const QLocale& locale)
{
    const auto sep = detectDecimalSeparator(locale);
    if (!sep) return Failure{Messages::Icon::Error, QStringLiteral("El separador decimal no es válido."), false, 0, {}};
    ctx.gSepDecimal = *sep;
    try {
        ctx.m_db = open();
    } catch (const DbError& e) {
        return failure(e, false);
    }
    try {
        // A database this start just created is not verified; only an existing one is.
        if (!ctx.m_db->wasCreated()) DatabaseCheck::verify(*ctx.m_db);
    } catch (const DbError& e) {
        ctx.m_db.reset();
        // Another program's lock is not damage: it is reported as any failed open.
        return failure(e, e.code() == DbError::Corrupt || e.code() == DbError::NotADatabase || e.code() == DbError::Error);
    }
    try {
        ctx.txtVersion = versionText(*ctx.m_db);
        // These defaults stand when parametros has no row or a null column: type 1 and customer 0.
        ctx.gIdBase = 1;
        ctx.gIdCliente = 0;
        Statement st(*ctx.m_db, QStringLiteral("Select idBase,idCliente from parametros"));
        if (st.next()) {
            if (!st.isNull(0)) ctx.gIdBase = st.value(0).toLongLong();
            if (!st.isNull(1)) ctx.gIdCliente = st.value(1).toLongLong();
        }
    } catch (const DbError& e) {
        ctx.m_db.reset();
        return failure(e, false);
    }
    return std::nullopt;
}

QString AppContext::versionText(Database& db)
{
    Statement st(db, QStringLiteral("SELECT * FROM versionado ORDER BY idVersionado DESC"));
    if (!st.next()) return QStringLiteral("0.00.0");
    return Schema::versionText(st.value(QStringLiteral("versionapnueva")).toDouble(),
                               st.value(QStringLiteral("versionbdnueva")).toDouble());
}

bool AppContext::selectFormulationType(qint64 n)
{
    if (n < 1 || n > 3) return false;
    // Writing the same value back would still rewrite the file: a start or a click that changes
    // nothing leaves it as it was (and a read-only file opens quietly).
    const QVariant stored = m_db->scalar(QStringLiteral("select idBase from parametros"));
    // An invalid or null stored value also counts as a change, so the row is written then.
    if (!stored.isValid() || stored.isNull() || stored.toLongLong() != n)
        m_db->exec(QStringLiteral("update parametros set idBase =?"), {n});
    gIdBase = n;
    return true;
}

