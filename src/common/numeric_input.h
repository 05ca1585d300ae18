#pragma once

#include <QChar>
#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

// One keyboard behaviour for every box: Enter (the main key or the keypad's) moves on as Tab does,
// and in number boxes a typed "." or "," becomes the user's decimal separator.
class NumericInput : public QObject {
    Q_OBJECT
public:
    // A number box: separator replacement and Enter as Tab.
    static void attach(QWidget* box, QChar sepDecimal);
    // Any other box: Enter as Tab only.
    static void enterMovesOn(QWidget* box);
    // Enter on `widget` runs `action` instead of whatever the widget would do. Install it after any
    // other key behaviour of the widget, so that it is seen first.
    static void onEnter(QWidget* widget, std::function<void()> action);
    // Enter in `box` moves to `target` (the screen's default button) instead of on as Tab does; when
    // the target cannot take the focus, Tab as usual. Install it after the box's other behaviour.
    static void enterMovesTo(QWidget* box, QWidget* target);
    // Once for the program: Enter on a focused button presses it, as Space does, and on a check box
    // or an option button moves on as Tab does, so that Enter alone carries a keyboard user through
    // every screen, standard dialogs included.
    static void installButtonKeys();
    // The main Enter key or the keypad's, with no modifier but the keypad's own.
    static bool isEnter(const QKeyEvent* key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NumericInput(QObject* parent, QChar sep, bool numeric, std::function<void()> action = {});
    QChar m_sep;
    bool m_numeric;
    std::function<void()> m_action;
};
