/*
 * Builds the about dialog: a group box holding the logo, the program title and the version taken
 * from Schema, above a right-aligned Aceptar button that accepts the dialog. On every window
 * activation the group box caption is cleared, so the Kornalia caption set at construction shows
 * only until the dialog first becomes active.
 */
#include "mainwindow/about_screen.h"

#include "data/schema.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutScreen::AboutScreen(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmacercade"));
    setWindowTitle(QStringLiteral("Acerca de Kornalia"));
    m_frame = new QGroupBox(QStringLiteral("Kornalia"), this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    auto* logo = new QLabel(m_frame);
    logo->setPixmap(QIcon(QStringLiteral(":/images/seleccion.svg")).pixmap(64, 64));
    auto* title =
        new QLabel(QStringLiteral("Sistema de Administración y Optimización de Fórmulas de Elaboración"), m_frame);
    title->setObjectName(QStringLiteral("lblTitulo"));
    title->setWordWrap(true);
    auto* version = new QLabel(QStringLiteral("Versión ") + Schema::programVersion(), m_frame);
    version->setObjectName(QStringLiteral("lblVersion"));
    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(version);
    auto* inner = new QHBoxLayout(m_frame);
    inner->addWidget(logo);
    // Stretch factor 1 gives the texts the spare width beside the logo, and the title wraps within
    // it.
    inner->addLayout(texts, 1);

    auto* ok = new QPushButton(QStringLiteral("Aceptar"), this);
    ok->setObjectName(QStringLiteral("cmdAceptar"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

bool AboutScreen::event(QEvent* event)
{
    // The event is still passed on so QDialog handles activation as usual.
    if (event->type() == QEvent::WindowActivate) m_frame->setTitle(QString());
    return QDialog::event(event);
}
