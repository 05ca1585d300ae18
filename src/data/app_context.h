#pragma once

#include "common/messages.h"
#include "data/database.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <memory>
#include <optional>

// The process-wide values: the one connection, the user's decimal separator, the current
// formulation type and customer. Ids handed between screens travel as arguments, not here.
class AppContext {
public:
    struct Failure {
        Messages::Icon icon;
        QString text;
    };

    // Start-up steps 1 to 7: decimal separator, connection, version text, settings. A database
    // created by this start receives `populate` (the program gives the starter library) with its
    // schema, all or nothing. On failure returns the message to show before the program ends.
    static std::optional<Failure> start(AppContext& ctx, const QString& path, Database::OpenMode mode,
                                        const QLocale& locale = QLocale::system(),
                                        const Database::Populate& populate = {});

    static QString versionText(Database& db);

    Database& conn() { return *m_db; }
    bool isOpen() const { return m_db != nullptr; }

    // Selecting a formulation type: writes it to `parametros` only when it is 1, 2 or 3.
    bool selectFormulationType(qint64 n);

    QChar gSepDecimal = u'.';
    qint64 gIdBase = 1;
    qint64 gIdCliente = 0;
    QString txtVersion = QStringLiteral("0.00.0");

private:
    std::unique_ptr<Database> m_db;
};
