#pragma once

#include "common/messages.h"

#include <QList>
#include <QString>

// Records every message instead of showing it and answers questions from a script.
class ScriptedMessages : public Messages {
public:
    struct Shown {
        Icon icon;
        QString text;
        QString title;
    };
    struct ErrorShown {
        QString message;
        int code;
        QString description;
    };

    void show(Icon icon, const QString& text, const QString& title) override { shown << Shown{icon, text, title}; }
    bool ask(const QString& text, const QString& title) override
    {
        shown << Shown{Icon::Question, text, title};
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    bool askNoByDefault(const QString& text, const QString& title) override
    {
        askedNoByDefault << text;
        return ask(text, title);
    }
    Answer askYesNoCancel(const QString& text, const QString& title) override
    {
        shown << Shown{Icon::Question, text, title};
        return choices.isEmpty() ? Answer::Cancel : choices.takeFirst();
    }
    void errorScreen(const QString& message, int code, const QString& description) override
    {
        errors << ErrorShown{message, code, description};
    }

    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    QStringList texts() const
    {
        QStringList t;
        for (const auto& s : shown) t << s.text;
        return t;
    }
    void clear()
    {
        shown.clear();
        errors.clear();
        askedNoByDefault.clear();
        answers.clear();
        choices.clear();
    }

    QList<Shown> shown;
    QList<ErrorShown> errors;
    QStringList askedNoByDefault; // questions asked with No as the default answer
    QList<bool> answers;   // Yes = true, consumed in order; No when the script runs out
    QList<Answer> choices; // answers to Yes/No/Cancel questions, in order; Cancel when the script runs out
};
