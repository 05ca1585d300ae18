/*
 * Reads the arguments and picks one of three runs. Help, version and parse errors print and return
 * before any application object exists. The export command gets a GUI application so it can draw
 * fonts, and other named commands get a core application. With no command, the main window opens
 * on the database, asking for a server password when needed.
 */
#include "app/command_line.h"
#include "app/compare_command.h"
#include "app/headless_commands.h"
#include "data/message_box_messages.h"
#include "common/numeric_input.h"
#include "common/standard_dialog_translations.h"
#include "common/wait_cursor.h"
#include "data/app_context.h"
#include "data/starter_library.h"
#include "mainwindow/database_settings.h"
#include "mainwindow/database_wait_notice.h"
#include "mainwindow/main_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const CommandLine cl = CommandLine::parse(args);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Help is checked before version and the parse error, so a help request prints usage even when
    // the rest of the line failed to parse.
    if (cl.help) {
        out << CommandLine::usage(cl.command);
        return CommandLine::kExitOk;
    }
    if (cl.version) {
        out << CommandLine::versionText() << '\n';
        return CommandLine::kExitOk;
    }
    if (!cl.error.isEmpty()) {
        err << "kornalia: " << cl.error << "\n\n" << CommandLine::usage(cl.command);
        return CommandLine::kExitUsage;
    }

    if (cl.command == QStringLiteral("export")) {
        // The printed report is drawn with fonts: a window system without a display serves.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // The toolkit's notes about the session it runs in are not the command's output.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // Debug, info and warning messages are dropped; only critical and fatal ones reach
            // standard error.
            if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qUtf8Printable(text));
        });
        QGuiApplication app(argc, argv);
        QGuiApplication::setApplicationName(QStringLiteral("Kornalia"));
        // Without a database argument the default path is used, while the window run asks
        // DatabaseSettings instead.
        const QString db = cl.database.isEmpty() ? Database::defaultPath() : cl.database;
        return HeadlessCommands::exportFormula(db, cl.exportOptions, out, err);
    }
    if (!cl.command.isEmpty()) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Kornalia"));
        const QString db = cl.database.isEmpty() ? Database::defaultPath() : cl.database;
        if (cl.command == QStringLiteral("info")) return HeadlessCommands::info(db, out, err);
        if (cl.command == CompareCommand::name()) return CompareCommand::run(db, cl.compare, out, err);
        // Any command other than info and the compare command falls through to formulate.
        return HeadlessCommands::formulate(db, cl.formulate, out, err);
    }

    QApplication app(argc, argv);
    // No display name: the window system would append it to every window title.
    QApplication::setApplicationName(QStringLiteral("Kornalia"));
    StandardDialogTranslations::install();
    NumericInput::installButtonKeys();
    MessageBoxMessages messages;
    AppContext ctx;
    const QString db = DatabaseSettings::place(cl.database);
    std::optional<AppContext::Failure> failure;
    {
        // The block ends the wait cursor before a failure message or the window appears.
        WaitCursor wait; // opening and checking the file, or waiting out another program's save
        failure = AppContext::start(
            ctx, db, Database::OpenMode::CreateIfMissing,
            [&wait](const QString& shown, bool refused) {
                // The cursor is paused while the password is asked for, then resumed for the rest
                // of the opening.
                wait.pause();
                auto password = askServerPassword(nullptr, shown, refused);
                wait.resume();
                return password;
            },
            QLocale::system(), &StarterLibrary::fill);
    }
    if (failure) {
        // A damaged file gets the error screen with the engine's code and text; other failures get
        // a plain message.
        if (failure->damaged)
            messages.errorScreen(AppContext::damagedText(), failure->code, failure->engineText);
        else
            messages.show(failure->icon, failure->text, Messages::defaultTitle());
        return 1;
    }
    // Another program's lock is waited for in sight of the user.
    DatabaseWaitNotice waitNotice(ctx.conn());
    MainWindow window(ctx, messages);
    window.show();
    return app.exec();
}
