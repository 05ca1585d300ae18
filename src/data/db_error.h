#pragma once

#include <QString>
#include <stdexcept>

// A failure reported by the database engine: its code and its text travel to the error screen.
// The codes are SQLite's numbers, which the file reports as they are; a server's SQLSTATE is mapped
// onto the few the program acts on and kept whole in state().
class DbError : public std::runtime_error {
public:
    enum Code { Error = 1, Busy = 5, ReadOnly = 8, Corrupt = 11, CantOpen = 14, Constraint = 19, NotADatabase = 26 };

    DbError(int code, const QString& text, const QString& reason = QString(), const QString& state = QString())
        : std::runtime_error(text.toStdString()), m_code(code), m_text(text), m_reason(reason), m_state(state)
    {
    }
    int code() const { return m_code; }
    // The server's five-character SQLSTATE ("23505"); empty for the file.
    QString state() const { return m_state; }
    QString text() const { return m_text; }
    // Why, in Spanish, when the cause is one the user can mend (a file or folder that cannot be
    // written); empty otherwise. The engine's text stays for "Detalle".
    QString reason() const { return m_reason; }
    // What the error screen says: the action that failed, and why when known.
    QString message(const QString& failed) const
    {
        return m_reason.isEmpty() ? failed : failed + QStringLiteral("\n\n") + m_reason;
    }

private:
    int m_code;
    QString m_text;
    QString m_reason;
    QString m_state;
};
