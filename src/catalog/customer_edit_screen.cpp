/*
 * Dialog that edits one customer. The constructor builds five boxes and, when given an id, loads
 * that customer into m_loaded; restore then copies m_loaded into the boxes. typed reads the boxes
 * back into a Customer that keeps m_loaded's id, and save hands it to CustomerCatalog, which
 * inserts it when the id is 0. Closing with changes asks whether to save first. edit is the entry
 * point and skips exec when the customer could not be loaded.
 */
#include "catalog/customer_edit_screen.h"

#include "catalog/screen_kit.h"
#include "common/numeric_input.h"
#include "common/stored_text.h"
#include "data/app_context.h"
#include "data/column_length.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CustomerEditScreen::CustomerEditScreen(AppContext& ctx, Messages& messages, qint64 vIdCliente, QWidget* parent)
    : QDialog(parent), m_messages(messages), m_catalog(ctx.conn())
{
    setObjectName(QStringLiteral("frmCliente"));
    setWindowTitle(QStringLiteral("Cliente"));

    m_nombre = ScreenKit::box(this, QStringLiteral("Text1"));
    m_direccion = ScreenKit::box(this, QStringLiteral("Text2"));
    m_localidad = ScreenKit::box(this, QStringLiteral("Text3"));
    m_telefono = ScreenKit::box(this, QStringLiteral("Text4"));
    m_mail = ScreenKit::box(this, QStringLiteral("Text5"));
    // Teléfono gets its own length limit; the other four boxes share kCliente.
    for (QLineEdit* box : {m_nombre, m_direccion, m_localidad, m_mail}) StoredText::limit(box, ColumnLength::kCliente);
    StoredText::limit(m_telefono, ColumnLength::kTelefono);
    auto* form = new QFormLayout;
    // Each ampersand marks the label's mnemonic letter. The texts are UTF-8 literals with accents,
    // so they are converted with fromUtf8.
    const std::pair<const char*, QLineEdit*> fields[] = {{"&Nombre", m_nombre},
                                                         {"&Dirección", m_direccion},
                                                         {"L&ocalidad", m_localidad},
                                                         {"&Teléfono", m_telefono},
                                                         {"&E-Mail", m_mail}};
    for (const auto& [text, box] : fields) {
        NumericInput::enterMovesOn(box);
        form->addRow(ScreenKit::label(this, QString::fromUtf8(text), box), box);
    }

    auto* buttons = ScreenKit::editButtons(
        this, [this] { restore(); }, [this] { save(); }, m_mail);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(520, 240);

    // When an id is given and the load fails, m_found becomes false and m_loaded stays empty; edit
    // then returns none without showing the screen.
    if (vIdCliente > 0) {
        const auto c = ScreenKit::loadRow(m_messages, QStringLiteral("No se encuentra el Cliente"),
                                          [&] { return m_catalog.load(vIdCliente); });
        if (c)
            m_loaded = *c;
        else
            m_found = false;
    }
    // For a new customer m_loaded is default-constructed, so restore clears the boxes; for a
    // loaded one it fills them.
    restore();
    // Only a record loaded from the database is checked, after the boxes are filled, so stored
    // values longer than the column limits are reported.
    if (vIdCliente > 0 && m_found)
        StoredText::reportTooLong(m_messages, {{m_nombre, QStringLiteral("Nombre"), ColumnLength::kCliente},
                                               {m_direccion, QStringLiteral("Dirección"), ColumnLength::kCliente},
                                               {m_localidad, QStringLiteral("Localidad"), ColumnLength::kCliente},
                                               {m_telefono, QStringLiteral("Teléfono"), ColumnLength::kTelefono},
                                               {m_mail, QStringLiteral("E-Mail"), ColumnLength::kCliente}});
    m_nombre->setFocus();
}

std::optional<qint64> CustomerEditScreen::edit(AppContext& ctx, Messages& messages, qint64 vIdCliente, QWidget* parent)
{
    CustomerEditScreen screen(ctx, messages, vIdCliente, parent);
    if (!screen.wasFound()) return std::nullopt;
    screen.exec();
    return screen.savedId();
}

void CustomerEditScreen::restore()
{
    StoredText::set(m_nombre, m_loaded.nombre, ColumnLength::kCliente);
    StoredText::set(m_direccion, m_loaded.direccion, ColumnLength::kCliente);
    StoredText::set(m_localidad, m_loaded.localidad, ColumnLength::kCliente);
    StoredText::set(m_telefono, m_loaded.telefono, ColumnLength::kTelefono);
    StoredText::set(m_mail, m_loaded.mail, ColumnLength::kCliente);
}

Customer CustomerEditScreen::typed() const
{
    // The id comes from m_loaded, so a new customer keeps id 0 and save inserts it.
    return Customer{m_loaded.id,         m_nombre->text(),   m_direccion->text(),
                    m_localidad->text(), m_telefono->text(), m_mail->text()};
}

bool CustomerEditScreen::hasChanges() const
{
    const Customer c = typed();
    // Raw text is compared, so adding only surrounding spaces counts as a change even though save
    // trims them.
    return c.nombre != m_loaded.nombre || c.direccion != m_loaded.direccion || c.localidad != m_loaded.localidad ||
           c.telefono != m_loaded.telefono || c.mail != m_loaded.mail;
}

bool CustomerEditScreen::save()
{
    const auto id = m_catalog.save(typed(), m_messages);
    // Any refusal or failure keeps the dialog open. The focus moves to the name box only when an
    // empty name was the cause.
    if (!id) {
        if (m_nombre->text().trimmed().isEmpty()) m_nombre->setFocus();
        return false;
    }
    // Set before accept, so edit can read it once exec returns.
    m_saved = id;
    QDialog::accept();
    return true;
}

void CustomerEditScreen::reject()
{
    // A save that was asked for and refused keeps the screen open, so that nothing typed is lost.
    if (hasChanges() && ScreenKit::askToSave(m_messages)) {
        // On success save has already accepted the dialog, so reject must not close it again.
        save();
        return;
    }
    // With no changes, or when askToSave returns false, the dialog closes without saving.
    QDialog::reject();
}
