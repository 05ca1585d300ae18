#include "data/app_context.h"

#include "common/decimal_separator.h"
#include "common/number_format.h"
#include "data/db_error.h"
#include "data/statement.h"

std::optional<AppContext::Failure> AppContext::start(AppContext& ctx, const QString& path, Database::OpenMode mode,
                                                     const QLocale& locale, const Database::Populate& populate)
{
    const auto sep = detectDecimalSeparator(locale);
    if (!sep) return Failure{Messages::Icon::Error, QStringLiteral("El separador decimal no es válido.")};
    ctx.gSepDecimal = *sep;
    try {
        ctx.m_db = std::make_unique<Database>(path, mode, Database::defaultKey(), populate);
        ctx.txtVersion = versionText(*ctx.m_db);
        ctx.gIdBase = 1;
        ctx.gIdCliente = 0;
        Statement st(*ctx.m_db, QStringLiteral("Select idBase,idCliente from parametros"));
        if (st.next()) {
            if (!st.isNull(0)) ctx.gIdBase = st.value(0).toLongLong();
            if (!st.isNull(1)) ctx.gIdCliente = st.value(1).toLongLong();
        }
    } catch (const DbError& e) {
        ctx.m_db.reset();
        return Failure{Messages::Icon::None, QStringLiteral("Error nro.: %1\n%2").arg(e.code()).arg(e.text())};
    }
    return std::nullopt;
}

QString AppContext::versionText(Database& db)
{
    Statement st(db, QStringLiteral("SELECT * FROM versionado ORDER BY idVersionado DESC"));
    if (!st.next()) return QStringLiteral("0.00.0");
    const double app = st.value(QStringLiteral("versionapnueva")).toDouble() / 100.0;
    const double base = st.value(QStringLiteral("versionbdnueva")).toDouble();
    return NumberFormat::format(app, QStringLiteral("0.00"), u'.') + u'.' +
           NumberFormat::format(base, QStringLiteral("0"), u'.');
}

bool AppContext::selectFormulationType(qint64 n)
{
    if (n < 1 || n > 3) return false;
    m_db->exec(QStringLiteral("update parametros set idBase =?"), {n});
    gIdBase = n;
    return true;
}

