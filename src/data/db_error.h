#pragma once

#include <QString>
#include <stdexcept>

// A failure reported by the database engine: its code and its text travel to the error screen.
class DbError : public std::runtime_error {
public:
    DbError(int code, const QString& text, const QString& reason = QString())
        : std::runtime_error(text.toStdString()), m_code(code), m_text(text), m_reason(reason)
    {
    }
    int code() const { return m_code; }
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
};
