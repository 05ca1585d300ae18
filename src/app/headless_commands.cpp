#include "app/headless_commands.h"

#include "data/app_context.h"

int HeadlessCommands::info(const QString& databasePath, QTextStream& out, QTextStream& err)
{
    AppContext ctx;
    if (auto failure = AppContext::start(ctx, databasePath, Database::OpenMode::ExistingOnly)) {
        err << failure->text << Qt::endl;
        return 1;
    }
    out << "Base de datos: " << ctx.conn().path() << '\n';
    out << "Versión: " << ctx.txtVersion << '\n';
    out << "Tipo de formulación: " << ctx.gIdBase << '\n';
    out << "Cliente: " << ctx.gIdCliente << '\n';
    static const char* const tables[] = {"productos",        "propiedades",       "producto_propiedad",
                                         "clientes",         "formulas",          "formula_producto",
                                         "formula_propiedad", "parametros",       "versionado"};
    for (const char* t : tables) {
        const QString table = QString::fromLatin1(t);
        out << table << ": " << ctx.conn().scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong()
            << '\n';
    }
    out.flush();
    return 0;
}
