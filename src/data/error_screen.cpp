/*
 * A modal dialog reports a failure: the constructor splits the message at its first blank line
 * into a one-line read-only box for what failed and a wrapped label for why. "Aceptar" closes it,
 * and "Detalle" shows the engine's code and text through Messages before closing it the same way.
 */
#include "data/error_screen.h"

#include "common/messages.h"
#include "common/read_only_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

ErrorScreen::ErrorScreen(Messages& messages, const QString& message, int code, const QString& description,
                         QWidget* parent)
    : QDialog(parent), m_messages(messages), m_code(code), m_description(description)
{
    setObjectName(QStringLiteral("errores"));
    setWindowTitle(Messages::defaultTitle());
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    // The box says what failed; a paragraph after it ("\n\n"), why, in full beneath.
    const qsizetype split = message.indexOf(QStringLiteral("\n\n"));
    // With no "\n\n" the whole message goes in the box. A DbError::message("No se pudo grabar")
    // whose reason is "X" gives the box "No se pudo grabar" and the label "X".
    auto* text = new QLineEdit(split < 0 ? message : message.left(split), this);
    text->setObjectName(QStringLiteral("txtMensaje"));
    ReadOnlyLook::apply(text);
    text->setMinimumWidth(320);
    // Keeps a long message showing from its start rather than its end.
    text->setCursorPosition(0);
    QLabel* reason = nullptr;
    if (split >= 0) {
        // Skips the two newlines of the split; trimmed() drops any further blank lines.
        reason = new QLabel(message.mid(split + 2).trimmed(), this);
        reason->setObjectName(QStringLiteral("lblMotivo"));
        reason->setWordWrap(true);
        reason->setMinimumWidth(320);
    }

    auto* detail = new QPushButton(QStringLiteral("Detalle"), this);
    detail->setObjectName(QStringLiteral("cmdDetalle"));
    auto* accept = new QPushButton(QStringLiteral("Aceptar"), this);
    accept->setObjectName(QStringLiteral("cmdAceptar"));
    accept->setDefault(true);
    connect(detail, &QPushButton::clicked, this, &ErrorScreen::showDetail);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(text);
    if (reason) texts->addWidget(reason);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(detail);
    buttons->addWidget(accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

void ErrorScreen::showDetail()
{
    m_messages.information(QStringLiteral("Código del error: %1\n\nDescripción : %2").arg(m_code).arg(m_description),
                           QStringLiteral("Información del error"));
    // Closing with accept() means the caller's exec() returns Accepted whichever button was used.
    accept();
}
