#pragma once

#include <QPointer>
#include <QString>

class Database;
class QLabel;

// While a statement waits for another program to let go of the database (up to five seconds), the
// user sees why: the hourglass and a line at the foot of the window in front, and the windows keep
// painting. Lives as long as the connection it watches.
class DatabaseWaitNotice {
public:
    explicit DatabaseWaitNotice(Database& db);
    ~DatabaseWaitNotice();
    DatabaseWaitNotice(const DatabaseWaitNotice&) = delete;
    DatabaseWaitNotice& operator=(const DatabaseWaitNotice&) = delete;

    static QString text() { return QStringLiteral("Esperando a que otro programa libere la base de datos…"); }
    // On a server the program cannot tell another user's lock from a slow answer.
    static QString serverText() { return QStringLiteral("Esperando respuesta del servidor de la base de datos…"); }
    // A wait shorter than this passes without a word (another save taking its usual moment).
    static constexpr int kShowAfterMs = 150;

private:
    void waiting(int waitedMs);
    void show();
    void hide();

    Database& m_db;
    QPointer<QLabel> m_line;
    bool m_cursor = false;
};
