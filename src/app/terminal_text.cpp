/*
 * Turns text into a form a terminal prints literally. Each character is copied as is, or replaced
 * by a backslash escape when it is a backslash, a control character, or a line or paragraph
 * separator. Both public functions share escape and differ only in whether a newline passes
 * through unchanged.
 */
#include "app/terminal_text.h"

namespace {

QString escape(const QString& text, bool keepLines)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Checked before every other branch so that keepLines lets a newline through; a carriage
        // return or tab is still escaped.
        if (keepLines && u == u'\n') {
            out += c;
        } else if (u == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (u == u'\n') {
            out += QStringLiteral("\\n");
        } else if (u == u'\r') {
            out += QStringLiteral("\\r");
        } else if (u == u'\t') {
            out += QStringLiteral("\\t");
        } else if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
                   c.category() == QChar::Separator_Paragraph) {
            const QString hex = QString::number(u, 16).toUpper();
            out += u < 0x100 ? QStringLiteral("\\x") + hex.rightJustified(2, u'0')
                             : QStringLiteral("\\u") + hex.rightJustified(4, u'0');
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString TerminalText::escaped(const QString& text)
{
    return escape(text, false);
}

QString TerminalText::escapedKeepingLines(const QString& text)
{
    return escape(text, true);
}
