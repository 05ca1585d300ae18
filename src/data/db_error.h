#pragma once

#include <QString>
#include <stdexcept>

// A failure reported by the database engine: its code and its text travel to the error screen.
class DbError : public std::runtime_error {
public:
    DbError(int code, const QString& text) : std::runtime_error(text.toStdString()), m_code(code), m_text(text) {}
    int code() const { return m_code; }
    QString text() const { return m_text; }

private:
    int m_code;
    QString m_text;
};
