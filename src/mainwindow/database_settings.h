#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class AppContext;
class Messages;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Which database the windowed program opens: the one named on the command line, else the one the
// user chose in `frmBaseDatos` (kept in the user's settings), else the file in the user's folder.
class DatabaseSettings {
public:
    static QString stored();
    static void store(const QString& place);
    static QString place(const QString& commandLine);
};

// The password a server wants, asked in a small window; nothing when the user gives up.
std::optional<QString> askServerPassword(QWidget* parent, const QString& shownPlace, bool refused);

// `frmBaseDatos`: the database the program opens from its next start, a file on this computer or a
// PostgreSQL server shared by the team. "Probar conexión" tries a server before it is kept.
class DatabaseSettingsScreen : public QDialog {
    Q_OBJECT
public:
    // `restart` starts the program again on the chosen database (after the user agrees); `ask` is
    // the password prompt for "Probar conexión".
    DatabaseSettingsScreen(AppContext& ctx, Messages& messages, std::function<void()> restart,
                           std::function<std::optional<QString>(const QString&, bool)> ask,
                           QWidget* parent = nullptr);

    static QString serverExample() { return QStringLiteral("postgresql://usuario@servidor:5432/kornalia"); }

private:
    void browse();
    void testConnection();
    void accept() override;
    void follow();
    // The place the boxes name, or nothing after telling the user what is wrong.
    std::optional<QString> chosen();

    AppContext& m_ctx;
    Messages& m_messages;
    std::function<void()> m_restart;
    std::function<std::optional<QString>(const QString&, bool)> m_ask;
    QRadioButton* m_file = nullptr;
    QRadioButton* m_server = nullptr;
    QLineEdit* m_path = nullptr;
    QLineEdit* m_address = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_test = nullptr;
};
