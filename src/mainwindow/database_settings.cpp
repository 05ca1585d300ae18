/*
 * Keeps the chosen database place in the user settings and offers a dialog to choose between a
 * local file and a PostgreSQL server address. place resolves what to open in this order: the
 * command line, then the stored setting, then the default path. Both testConnection and accept
 * validate through chosen. testConnection opens a throwaway read-only context. accept stores the
 * choice and, when it differs from the open connection, offers a restart through the callback. The
 * ask callback goes to the trial open so it can request a server password.
 */
#include "mainwindow/database_settings.h"

#include "common/messages.h"
#include "data/app_context.h"
#include "data/database.h"
#include "data/db_error.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {
// The single key for the place, whether a file path or a server address.
const QString kKey = QStringLiteral("baseDatos");

// Each call builds a fresh QSettings for the same organisation and application, so stored and
// store share one store.
QSettings settings()
{
    return QSettings(QStringLiteral("Kornalia"), QStringLiteral("Kornalia"));
}
} // namespace

QString DatabaseSettings::stored()
{
    return settings().value(kKey).toString();
}

void DatabaseSettings::store(const QString& place)
{
    QSettings s = settings();
    s.setValue(kKey, place);
    // sync writes at once, so a restart right after accept already reads the new place.
    s.sync();
}

// A non-empty command line is returned as is, even when a place is stored. With an empty one and
// nothing stored, the default path is used.
QString DatabaseSettings::place(const QString& commandLine)
{
    if (!commandLine.isEmpty()) return commandLine;
    const QString chosen = stored();
    return chosen.isEmpty() ? Database::defaultPath() : chosen;
}

std::optional<QString> askServerPassword(QWidget* parent, const QString& shownPlace, bool refused)
{
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("frmContrasena"));
    box.setWindowTitle(Messages::defaultTitle());
    box.setInputMode(QInputDialog::TextInput);
    box.setTextEchoMode(QLineEdit::Password);
    // "&" in an address would underline the letter after it.
    QString place = shownPlace;
    place.replace(u'&', QStringLiteral("&&"));
    const QString question = QStringLiteral("Contraseña para la base de datos\n%1:").arg(place);
    // After a refused password, the same question appears again below the refusal sentence.
    box.setLabelText(refused ? QStringLiteral("La contraseña no es correcta.\n\n") + question : question);
    box.setOkButtonText(QStringLiteral("Aceptar"));
    box.setCancelButtonText(QStringLiteral("Cancelar"));
    // Cancel gives nullopt, while OK with an empty field gives an empty string, so callers can
    // tell the two apart.
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.textValue();
}

DatabaseSettingsScreen::DatabaseSettingsScreen(AppContext& ctx, Messages& messages, std::function<void()> restart,
                                               std::function<std::optional<QString>(const QString&, bool)> ask,
                                               QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messages(messages), m_restart(std::move(restart)), m_ask(std::move(ask))
{
    setObjectName(QStringLiteral("frmBaseDatos"));
    setWindowTitle(QStringLiteral("Base de Datos"));
    setModal(true);

    auto* open = new QLabel(QStringLiteral("Base de datos abierta: %1").arg(Database::displayName(m_ctx.conn().path())),
                            this);
    open->setObjectName(QStringLiteral("lblAbierta"));
    open->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_file = new QRadioButton(QStringLiteral("&Archivo en este equipo"), this);
    m_file->setObjectName(QStringLiteral("optArchivo"));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("txtArchivo"));
    m_browse = new QPushButton(QStringLiteral("&Examinar..."), this);
    m_browse->setObjectName(QStringLiteral("cmdExaminar"));
    m_browse->setAutoDefault(false);

    m_server = new QRadioButton(QStringLiteral("&Servidor PostgreSQL compartido"), this);
    m_server->setObjectName(QStringLiteral("optServidor"));
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("txtServidor"));
    m_address->setPlaceholderText(serverExample());
    m_test = new QPushButton(QStringLiteral("&Probar conexión"), this);
    m_test->setObjectName(QStringLiteral("cmdProbar"));
    m_test->setAutoDefault(false);
    auto* hint = new QLabel(
        QStringLiteral("La contraseña no se guarda: se toma de PGPASSWORD o de ~/.pgpass,\no se pide al abrir."), this);
    hint->setObjectName(QStringLiteral("lblContrasena"));

    auto* accept = new QPushButton(QStringLiteral("Aceptar"), this);
    accept->setObjectName(QStringLiteral("cmdAceptar"));
    accept->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cmdCancelar"));
    cancel->setAutoDefault(false);

    // What is chosen now, or what the program has open.
    const QString current = DatabaseSettings::place(QString());
    // With nothing stored, the dialog shows the connection actually open. Once a place is stored
    // it shows that place, even when a different one is open.
    const QString shown = DatabaseSettings::stored().isEmpty() ? m_ctx.conn().path() : current;
    const bool onServer = Database::isServerAddress(shown);
    m_server->setChecked(onServer);
    m_file->setChecked(!onServer);
    // A server choice still fills the file field with the default path, so switching to the file
    // option has a path to start from.
    m_path->setText(QDir::toNativeSeparators(onServer ? Database::defaultPath() : shown));
    m_address->setText(onServer ? shown : QString());

    auto* fileRow = new QHBoxLayout;
    fileRow->addSpacing(20);
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(m_browse);
    auto* serverRow = new QHBoxLayout;
    serverRow->addSpacing(20);
    serverRow->addWidget(m_address, 1);
    serverRow->addWidget(m_test);
    auto* hintRow = new QHBoxLayout;
    hintRow->addSpacing(20);
    hintRow->addWidget(hint, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(open);
    layout->addSpacing(8);
    layout->addWidget(m_file);
    layout->addLayout(fileRow);
    layout->addSpacing(8);
    layout->addWidget(m_server);
    layout->addLayout(serverRow);
    layout->addLayout(hintRow);
    layout->addSpacing(8);
    layout->addStretch(1); // a taller window grows here, not between the lines
    layout->addLayout(buttons);
    // Never smaller than what it shows: a shrunk window would cut its texts.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    setMinimumWidth(520);

    // Tab order follows the layout: each radio button, then its field and button, then Aceptar and
    // Cancelar.
    setTabOrder(m_file, m_path);
    setTabOrder(m_path, m_browse);
    setTabOrder(m_browse, m_server);
    setTabOrder(m_server, m_address);
    setTabOrder(m_address, m_test);
    setTabOrder(m_test, accept);
    setTabOrder(accept, cancel);

    // Only m_file's signal is connected. Both radio buttons share this parent and are exclusive,
    // so checking either one toggles m_file.
    connect(m_file, &QRadioButton::toggled, this, &DatabaseSettingsScreen::follow);
    connect(m_browse, &QPushButton::clicked, this, &DatabaseSettingsScreen::browse);
    connect(m_test, &QPushButton::clicked, this, &DatabaseSettingsScreen::testConnection);
    connect(accept, &QPushButton::clicked, this, &DatabaseSettingsScreen::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Called once so the enabled fields match the initial choice.
    follow();
}

void DatabaseSettingsScreen::follow()
{
    const bool file = m_file->isChecked();
    m_path->setEnabled(file);
    m_browse->setEnabled(file);
    m_address->setEnabled(!file);
    m_test->setEnabled(!file);
}

void DatabaseSettingsScreen::browse()
{
    // DontConfirmOverwrite keeps the save dialog from asking about replacing an existing file when
    // one is picked.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Archivo de la base de datos"), m_path->text(),
                                                      QStringLiteral("Base de datos de Kornalia (*.mdb)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty()) m_path->setText(QDir::toNativeSeparators(path));
}

// Returns the place to use, or nullopt after warning and focusing the offending field. A file path
// that looks like a server address is refused. The path comes back with forward separators, and
// the address comes back trimmed but otherwise as typed.
std::optional<QString> DatabaseSettingsScreen::chosen()
{
    if (m_file->isChecked()) {
        const QString path = m_path->text().trimmed();
        if (path.isEmpty() || Database::isServerAddress(path)) {
            m_messages.warning(QStringLiteral("Escriba la ruta del archivo de la base de datos."));
            m_path->setFocus();
            return std::nullopt;
        }
        return QDir::fromNativeSeparators(path);
    }
    const QString address = m_address->text().trimmed();
    if (!Database::isServerAddress(address)) {
        m_messages.warning(QStringLiteral("La dirección del servidor debe comenzar con postgresql://, por ejemplo:\n%1")
                               .arg(serverExample()));
        m_address->setFocus();
        return std::nullopt;
    }
    return address;
}

void DatabaseSettingsScreen::testConnection()
{
    const auto place = chosen();
    if (!place) return;
    // Opened for reading only: a trial writes nothing, not even the tables of an empty database.
    AppContext trial;
    // m_ask is passed so the trial can ask for a server password.
    const auto failure = AppContext::start(trial, *place, Database::OpenMode::ReadOnly, m_ask);
    if (!failure) {
        m_messages.information(QStringLiteral("Conexión correcta."));
        return;
    }
    // A database without tables counts as a good connection. It is recognised by the CantOpen code
    // and the start of the engine's text. Any other failure is shown as an error.
    if (failure->code == DbError::CantOpen &&
        failure->engineText.startsWith(QStringLiteral("La base de datos no tiene tablas"))) {
        m_messages.information(QStringLiteral("Conexión correcta. La base de datos está vacía: Kornalia creará sus "
                                              "tablas y la biblioteca inicial al abrirla."));
        return;
    }
    m_messages.errorScreen(QStringLiteral("No se pudo conectar con el servidor."), failure->code, failure->engineText);
}

void DatabaseSettingsScreen::accept()
{
    // The choice is stored and the dialog closed before the restart question, so the setting stays
    // even when the user declines. Nothing is asked when the chosen place is the one already open,
    // and without a restart callback a yes does nothing.
    const auto place = chosen();
    if (!place) return;
    DatabaseSettings::store(*place);
    QDialog::accept();
    if (*place == m_ctx.conn().path()) return;
    if (m_messages.ask(QStringLiteral("La base de datos elegida se abrirá al volver a iniciar Kornalia.\n\n"
                                      "¿Desea reiniciar Kornalia ahora?"),
                       Messages::defaultTitle()) &&
        m_restart)
        m_restart();
}
