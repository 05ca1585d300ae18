#pragma once

#include <QString>

// Every message box of the program goes through here, so that logic and screens can be driven
// without a person. The program shows real boxes; tests script the answers.
class Messages {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    static QString defaultTitle() { return QStringLiteral("Kornalia"); }

    virtual ~Messages() = default;
    virtual void show(Icon icon, const QString& text, const QString& title) = 0;
    // Yes/No question with the question icon; true for Yes.
    virtual bool ask(const QString& text, const QString& title) = 0;
    // Yes/No/Cancel question with the question icon, for a close that may still be called off.
    enum class Answer { Yes, No, Cancel };
    virtual Answer askYesNoCancel(const QString& text, const QString& title = defaultTitle())
    {
        return ask(text, title) ? Answer::Yes : Answer::No;
    }
    // Yes/No question whose default answer is No: for a step the user should not take by pressing Enter.
    virtual bool askNoByDefault(const QString& text, const QString& title = defaultTitle()) { return ask(text, title); }
    // The error screen `errores`: `message` in its box, "Detalle" shows the engine's code and text.
    virtual void errorScreen(const QString& message, int code, const QString& description) = 0;

    void information(const QString& text, const QString& title = defaultTitle())
    {
        show(Icon::Information, text, title);
    }
    void warning(const QString& text, const QString& title = defaultTitle()) { show(Icon::Warning, text, title); }
    void error(const QString& text, const QString& title = defaultTitle()) { show(Icon::Error, text, title); }
    void plain(const QString& text, const QString& title = defaultTitle()) { show(Icon::None, text, title); }
    bool question(const QString& text, const QString& title = defaultTitle()) { return ask(text, title); }
};
