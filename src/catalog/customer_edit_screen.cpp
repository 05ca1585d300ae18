#include "catalog/customer_edit_screen.h"

#include "catalog/screen_kit.h"
#include "common/numeric_input.h"
#include "data/app_context.h"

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
    auto* form = new QFormLayout;
    const std::pair<const char*, QLineEdit*> fields[] = {{"&Nombre", m_nombre},
                                                         {"&Dirección", m_direccion},
                                                         {"&Localidad", m_localidad},
                                                         {"&Teléfono", m_telefono},
                                                         {"&E-Mail", m_mail}};
    for (const auto& [text, box] : fields) {
        NumericInput::enterMovesOn(box);
        form->addRow(ScreenKit::label(this, QString::fromUtf8(text), box), box);
    }

    auto* buttons = ScreenKit::editButtons(
        this, [this] { restore(); }, [this] { save(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(520, 240);

    if (vIdCliente > 0) {
        const auto c = ScreenKit::loadRow(m_messages, QStringLiteral("No se encuentra el Cliente"),
                                          [&] { return m_catalog.load(vIdCliente); });
        if (c)
            m_loaded = *c;
        else
            m_found = false;
    }
    restore();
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
    m_nombre->setText(m_loaded.nombre);
    m_direccion->setText(m_loaded.direccion);
    m_localidad->setText(m_loaded.localidad);
    m_telefono->setText(m_loaded.telefono);
    m_mail->setText(m_loaded.mail);
}

Customer CustomerEditScreen::typed() const
{
    return Customer{m_loaded.id,         m_nombre->text(),   m_direccion->text(),
                    m_localidad->text(), m_telefono->text(), m_mail->text()};
}

bool CustomerEditScreen::hasChanges() const
{
    const Customer c = typed();
    return c.nombre != m_loaded.nombre || c.direccion != m_loaded.direccion || c.localidad != m_loaded.localidad ||
           c.telefono != m_loaded.telefono || c.mail != m_loaded.mail;
}

bool CustomerEditScreen::save()
{
    const auto id = m_catalog.save(typed(), m_messages);
    if (!id) {
        if (m_nombre->text().trimmed().isEmpty()) m_nombre->setFocus();
        return false;
    }
    m_saved = id;
    QDialog::accept();
    return true;
}

void CustomerEditScreen::reject()
{
    // A save that was asked for and refused keeps the screen open, so that nothing typed is lost.
    if (hasChanges() && ScreenKit::askToSave(m_messages)) {
        save();
        return;
    }
    QDialog::reject();
}
