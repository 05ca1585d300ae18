/*
 * Shows the user that a database statement is waiting. The constructor registers `waiting` as the
 * database's wait observer, and the destructor clears it. Each call from the database pumps paint
 * and layout events. The first call that reaches `kShowAfterMs` sets the wait cursor and puts a
 * yellow label at the foot of the window in front; with no window, the label becomes its own small
 * window in the middle of the screen. A negative wait, or the destructor, removes both again.
 */
#include "mainwindow/database_wait_notice.h"

#include "data/database.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

DatabaseWaitNotice::DatabaseWaitNotice(Database& db) : m_db(db)
{
    // The observer captures `this`, so it must be unregistered before the notice is destroyed.
    m_db.setWaitObserver([this](int waitedMs) { waiting(waitedMs); });
}

DatabaseWaitNotice::~DatabaseWaitNotice()
{
    // The observer is cleared first so that no callback can reach a half-destroyed notice. Then
    // `hide` removes any label and cursor still showing.
    m_db.setWaitObserver({});
    hide();
}

void DatabaseWaitNotice::waiting(int waitedMs)
{
    // A negative value ends the wait. The label and cursor go, and no events are pumped.
    if (waitedMs < 0) {
        hide();
        return;
    }
    // `m_cursor` stops a second label from appearing. Later calls in the same wait, for example at
    // 300 and 450 ms, only pump events.
    if (waitedMs >= kShowAfterMs && !m_cursor) show();
    // Paint and lay out, nothing the user does: a click now would act on a screen in mid-statement.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void DatabaseWaitNotice::show()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursor = true;
    // A modal dialog comes first, so the line lands on the dialog in front rather than on the
    // window behind it.
    QWidget* window = QApplication::activeModalWidget();
    if (!window) window = QApplication::activeWindow();
    auto* line = new QLabel(m_db.engine() == Database::Engine::PostgreSql ? serverText() : text(), window);
    line->setObjectName(QStringLiteral("lblEsperando"));
    line->setAlignment(Qt::AlignCenter);
    line->setAutoFillBackground(true);
    line->setMargin(6);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 225));
    p.setColor(QPalette::WindowText, Qt::black);
    line->setPalette(p);
    const int height = line->sizeHint().height();
    if (window) {
        line->setGeometry(0, window->height() - height, window->width(), height);
    } else {
        // No window yet (the program is starting): a small window of its own, in the middle of the screen.
        line->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        line->resize(line->sizeHint());
        if (QScreen* screen = QGuiApplication::primaryScreen())
            line->move(screen->availableGeometry().center() - line->rect().center());
    }
    line->show();
    line->raise();
    m_line = line;
}

void DatabaseWaitNotice::hide()
{
    // `QPointer` turns null if the label died with its parent window, so only a living label is
    // deleted. Calling `hide` twice does nothing the second time.
    if (m_line) delete m_line.data();
    // Override cursors stack, so the flag makes exactly one restore follow each set.
    if (m_cursor) QApplication::restoreOverrideCursor();
    m_cursor = false;
}
