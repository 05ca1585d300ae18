/*
 * Declares the Messages implementation whose every operation blocks in a modal dialog over the
 * active window until answered.
 */
#pragma once

#include "common/messages.h"

class QWidget;

// The program's messages: real modal boxes over the active window.
class MessageBoxMessages : public Messages {
public:
    void show(Icon icon, const QString& text, const QString& title) override;
    bool ask(const QString& text, const QString& title) override;
    bool askNoByDefault(const QString& text, const QString& title) override;
    Answer askYesNoCancel(const QString& text, const QString& title) override;
    void errorScreen(const QString& message, int code, const QString& description) override;
};
