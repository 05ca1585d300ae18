#pragma once

#include <QApplication>

// The hourglass for a synchronous operation, restored however the scope is left.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor()
    {
        if (m_on) QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // The arrow back while the user is asked something in the middle of the operation.
    void pause()
    {
        if (m_on) QApplication::restoreOverrideCursor();
        m_on = false;
    }
    void resume()
    {
        if (!m_on) QApplication::setOverrideCursor(Qt::WaitCursor);
        m_on = true;
    }

private:
    bool m_on = true;
};
