/*
 * Shows the program's messages and questions as modal Qt dialogs over the active window. Each
 * dialog is built on the stack and run with exec(), so every call blocks until the user answers.
 * While it runs, an AnsweringPointer swaps any busy override cursor for an arrow. show and the two
 * Yes/No questions add a spacer so the title fits; askYesNoCancel does not. The error screen is
 * handed to ErrorScreen along with this object.
 */
#include "data/message_box_messages.h"

#include "data/error_screen.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace {
// A box shown in the middle of a busy operation (a question asked while saving) is answered with the
// ordinary pointer, not the hourglass.
class AnsweringPointer {
public:
    // The arrow is pushed only when a cursor was already overridden, so the destructor's restore
    // pops just the cursor pushed here and leaves the caller's busy cursor in place.
    AnsweringPointer() : m_busy(QApplication::overrideCursor() != nullptr)
    {
        if (m_busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~AnsweringPointer()
    {
        if (m_busy) QApplication::restoreOverrideCursor();
    }
    // Copying is deleted so that no second object restores the override cursor a second time.
    AnsweringPointer(const AnsweringPointer&) = delete;
    AnsweringPointer& operator=(const AnsweringPointer&) = delete;

private:
    bool m_busy;
};

// Messages::Icon::None, and any value the switch does not list, falls through to NoIcon.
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

// A short message makes a narrow box, whose title the window manager then cuts: keep room for the
// title and the title bar's buttons.
void roomForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont bold = box.font();
    bold.setBold(true);
    // The title is measured in bold. A 200-pixel title gives a 320-pixel spacer, which leaves 120
    // pixels for the title bar's buttons.
    const int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 120;
    // The spacer has zero height and sits on a new row spanning every column, so it widens the box
    // without making it taller. A layout that is not a QGridLayout is left unchanged.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
} // namespace

void MessageBoxMessages::show(Icon icon, const QString& text, const QString& title)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, QApplication::activeWindow());
    roomForTitle(box);
    // Declared after the box, so it is destroyed first: the busy cursor returns as soon as exec()
    // is over.
    AnsweringPointer pointer;
    box.exec();
}

namespace {
// A Yes/No question; Esc answers No.
bool yesNo(const QString& text, const QString& title, bool yesByDefault)
{
    // NoButton leaves no standard buttons, so only the two buttons with Spanish labels added below
    // appear.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* yes = box.addButton(QStringLiteral("Sí"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    box.setDefaultButton(yesByDefault ? yes : no);
    box.setEscapeButton(no);
    roomForTitle(box);
    AnsweringPointer pointer;
    box.exec();
    // Only the Yes button gives true; Esc and any other way of closing the box count as No.
    return box.clickedButton() == yes;
}
} // namespace

bool MessageBoxMessages::ask(const QString& text, const QString& title)
{
    return yesNo(text, title, true);
}

// The same question, but Enter answers No.
bool MessageBoxMessages::askNoByDefault(const QString& text, const QString& title)
{
    return yesNo(text, title, false);
}

Messages::Answer MessageBoxMessages::askYesNoCancel(const QString& text, const QString& title)
{
    // Unlike the Yes/No questions, this box gets no title spacer.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* yes = box.addButton(QStringLiteral("Sí"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    AnsweringPointer pointer;
    box.exec();
    // Esc maps to the Cancel button, and any click that is neither Yes nor No also ends in
    // Answer::Cancel.
    if (box.clickedButton() == yes) return Answer::Yes;
    if (box.clickedButton() == no) return Answer::No;
    return Answer::Cancel;
}

void MessageBoxMessages::errorScreen(const QString& message, int code, const QString& description)
{
    // The error screen receives this object as its Messages and runs modally, with no cursor swap
    // made here.
    ErrorScreen screen(*this, message, code, description, QApplication::activeWindow());
    screen.exec();
}
