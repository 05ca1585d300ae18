/*
 * Implements Messages with real modal dialogs, each parented to the active window and run with
 * exec(), so every call blocks until the user answers. The question boxes use custom Spanish
 * buttons rather than the standard ones, with explicit default and escape buttons.
 */
#include "common/message_box_messages.h"

#include "data/error_screen.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Error maps to Critical; None, like any value not listed, falls through to NoIcon.
QMessageBox::Icon boxIcon(Messages::Icon icon)
{
    switch (icon) {
    case Messages::Icon::Information:
        return QMessageBox::Information;
    case Messages::Icon::Warning:
        return QMessageBox::Warning;
    case Messages::Icon::Error:
        return QMessageBox::Critical;
    case Messages::Icon::Question:
        return QMessageBox::Question;
    case Messages::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void MessageBoxMessages::show(Icon icon, const QString& text, const QString& title)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool MessageBoxMessages::ask(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, QApplication::activeWindow());
    // Custom buttons are used so they read "Sí" and "No"; Enter answers Yes and Escape answers No.
    QPushButton* yes = box.addButton(QStringLiteral("Sí"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Any outcome other than pressing Yes, however the box is closed, returns false.
    return box.clickedButton() == yes;
}

Messages::Answer MessageBoxMessages::askYesNoCancel(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* yes = box.addButton(QStringLiteral("Sí"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    // Escape gives Cancel, as does any outcome that is neither Yes nor No.
    if (box.clickedButton() == yes) return Answer::Yes;
    if (box.clickedButton() == no) return Answer::No;
    return Answer::Cancel;
}

void MessageBoxMessages::errorScreen(const QString& message, int code, const QString& description)
{
    // The error screen is given this object together with the message, the engine's code and its
    // description, and it runs modally.
    ErrorScreen screen(*this, message, code, description, QApplication::activeWindow());
    screen.exec();
}
