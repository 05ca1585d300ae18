#include "app/command_line.h"

CommandLine CommandLine::parse(const QStringList& args)
{
    CommandLine cl;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!cl.command.isEmpty()) {
            cl.commandArgs << a;
        } else if (a == QStringLiteral("--help") || a == QStringLiteral("-h")) {
            cl.help = true;
        } else if (a == QStringLiteral("--database")) {
            if (i + 1 >= args.size()) {
                cl.error = QStringLiteral("Falta la ruta de la base de datos después de --database");
                return cl;
            }
            cl.database = args[++i];
        } else if (a.startsWith(QStringLiteral("--database="))) {
            cl.database = a.mid(11);
        } else if (a.startsWith(u'-')) {
            // Qt's own options (-platform, -style ...) are left to QApplication.
            if (a == QStringLiteral("-platform") || a == QStringLiteral("-style")) ++i;
        } else {
            cl.command = a;
        }
    }
    if (!cl.command.isEmpty() && cl.command != QStringLiteral("info") && cl.command != QStringLiteral("formulate"))
        cl.error = QStringLiteral("Comando desconocido: %1").arg(cl.command);
    return cl;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Uso: kornalia [--database RUTA] [COMANDO]\n"
        "\n"
        "Sin comando abre el programa. La base de datos predeterminada es Kornalia.mdb en la carpeta\n"
        "de datos del usuario; si no existe se crea.\n"
        "\n"
        "Opciones:\n"
        "  --database RUTA   usa otra base de datos\n"
        "  --help            muestra esta ayuda\n"
        "\n"
        "Comandos:\n"
        "  info              versión, tipo de formulación y cliente actuales, y filas de cada tabla\n"
        "                    (no crea la base de datos si no existe)\n");
}
