#pragma once

#include "app/terminal_text.h"
#include "common/messages.h"
#include "data/db_error.h"

#include <QTextStream>

// Messages of a command without windows: written to a stream (standard error) with the same texts.
// Questions are answered No, so nothing is changed behind the user's back.
class StreamMessages : public Messages {
public:
    explicit StreamMessages(QTextStream& out) : m_out(out) {}
    void show(Icon, const QString& text, const QString&) override
    {
        m_out << TerminalText::escapedKeepingLines(text) << Qt::endl;
    }
    bool ask(const QString& text, const QString&) override
    {
        m_out << TerminalText::escapedKeepingLines(text) << Qt::endl;
        return false;
    }
    void errorScreen(const QString& message, int code, const QString& description) override
    {
        m_out << message << "\nCódigo del error: " << code
              << "\n\nDescripción : " << TerminalText::escapedKeepingLines(description) << Qt::endl;
    }

private:
    QTextStream& m_out;
};

// A database failure as every command reports it: the engine's code and text, then why when known.
inline void printDbError(QTextStream& err, const DbError& e)
{
    err << "Error nro.: " << e.code() << '\n' << TerminalText::escapedKeepingLines(e.text()) << Qt::endl;
    if (!e.reason().isEmpty()) err << e.reason() << Qt::endl;
}
