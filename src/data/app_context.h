#pragma once

#include "common/messages.h"
#include "data/database.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The process-wide values: the one connection, the user's decimal separator, the current
// formulation type and customer. Ids handed between screens travel as arguments, not here.
class AppContext {
public:
    struct Failure {
        Messages::Icon icon;
        QString text; // "Error nro.: " + code + line feed + the engine's text for a database failure
        // A file that opened but is damaged or incomplete: the error screen shows damagedText() with
        // the engine's code and text.
        bool damaged = false;
        int code = 0;
        QString engineText;
        // A server that wants a password none of libpq's sources gave (Missing), or that refused the
        // one given (Refused): the windowed program asks the user and tries again.
        enum class Password { Fine, Missing, Refused };
        Password password = Password::Fine;
    };
    static QString damagedText()
    {
        return QStringLiteral("La base de datos está dañada o incompleta\n\nNo se puede usar. El archivo se dejó "
                              "como estaba.");
    }

    // Start-up steps 1 to 7: decimal separator, connection, version text, settings. A database
    // created by this start receives `populate` (the program gives the starter library) with its
    // schema, all or nothing. An existing file is checked first (DatabaseCheck::verify) and nothing
    // is written to it. On failure returns the message to show before the program ends. A `path` that
    // is a server's address (Database::isServerAddress) starts on that server.
    static std::optional<Failure> start(AppContext& ctx, const QString& path, Database::OpenMode mode,
                                        const QLocale& locale = QLocale::system(),
                                        const Database::Populate& populate = {});

    // The same start on a PostgreSQL server: a server database without tables gets them, as a new
    // file does.
    static std::optional<Failure> start(AppContext& ctx, const Database::Server& server, Database::OpenMode mode,
                                        const QLocale& locale = QLocale::system(),
                                        const Database::Populate& populate = {});

    // The same start, asking for a password when a server wants one that libpq's sources did not
    // give: `ask` receives the place as it may be shown and whether the last password was refused,
    // and returns the password, or nothing to give up (the failure is then returned as it is).
    using PasswordPrompt = std::function<std::optional<QString>(const QString& shownPlace, bool refused)>;
    static constexpr int kPasswordTries = 3;
    static std::optional<Failure> start(AppContext& ctx, const QString& place, Database::OpenMode mode,
                                        const PasswordPrompt& ask, const QLocale& locale = QLocale::system(),
                                        const Database::Populate& populate = {});

    static QString versionText(Database& db);

    Database& conn() { return *m_db; }
    bool isOpen() const { return m_db != nullptr; }

    // Selecting a formulation type: only 1, 2 or 3 is taken and stored, and the settings row is
    // written only when it holds another type. False for a type outside 1..3.
    bool selectFormulationType(qint64 n);

    QChar gSepDecimal = u'.';
    qint64 gIdBase = 1;
    qint64 gIdCliente = 0;
    QString txtVersion = QStringLiteral("0.00.0");

private:
    static std::optional<Failure> start(AppContext& ctx, const std::function<std::unique_ptr<Database>()>& open,
                                        const QLocale& locale);
    std::unique_ptr<Database> m_db;
};
