/*
 * Provides keyboard filters for entry boxes and buttons. attach, enterMovesOn and onEnter each
 * install a NumericInput filter parented to the widget, so the filter is deleted along with it.
 * Enter then runs the filter's action or sends a Tab, and a numeric line edit types the user's
 * separator for either "." or ",". installButtonKeys adds one application-wide filter that makes
 * Enter act on the focused button.
 */
#include "common/numeric_input.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QWidget>

NumericInput::NumericInput(QObject* parent, QChar sep, bool numeric, std::function<void()> action)
    : QObject(parent), m_sep(sep), m_numeric(numeric), m_action(std::move(action))
{
}

void NumericInput::attach(QWidget* box, QChar sepDecimal)
{
    box->installEventFilter(new NumericInput(box, sepDecimal, true));
}

void NumericInput::enterMovesOn(QWidget* box)
{
    box->installEventFilter(new NumericInput(box, QChar(), false));
}

void NumericInput::onEnter(QWidget* widget, std::function<void()> action)
{
    widget->installEventFilter(new NumericInput(widget, QChar(), false, std::move(action)));
}

void NumericInput::enterMovesTo(QWidget* box, QWidget* target)
{
    // When the target is disabled or hidden, Enter falls back to a Tab sent from the box, moving
    // to the next widget in focus order.
    onEnter(box, [box, target] {
        if (target->isEnabled() && target->isVisible()) {
            target->setFocus(Qt::TabFocusReason);
            return;
        }
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &tab);
    });
}

namespace {
class ButtonKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Only a fresh Enter on the focused, enabled button is handled; auto-repeats from a held
        // key pass through unchanged.
        if (!button || !NumericInput::isEnter(key) || key->isAutoRepeat() || !button->hasFocus() ||
            !button->isEnabled())
            return false;
        // Check boxes and radio buttons move on to the next widget, as a field does, instead of
        // toggling.
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(button, &tab);
        } else {
            button->click();
        }
        return true;
    }
};
} // namespace

void NumericInput::installButtonKeys()
{
    // The QPointer empties if the filter is destroyed, so a later call installs a new one; while
    // the filter exists, further calls do nothing.
    static QPointer<ButtonKeys> installed;
    if (installed || !QCoreApplication::instance()) return;
    installed = new ButtonKeys(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

bool NumericInput::isEnter(const QKeyEvent* key)
{
    // The keypad modifier is ignored so that the keypad's Enter counts, but Enter with Shift or
    // Ctrl does not.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool NumericInput::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (isEnter(key)) {
        if (m_action) {
            m_action();
        } else if (widget) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &tab);
        }
        // Enter is consumed even when there is no action and the watched object is not a widget.
        return true;
    }
    // Only a QLineEdit gets the separator; in any other widget the key passes through unchanged.
    if (m_numeric && (key->text() == QStringLiteral(".") || key->text() == QStringLiteral(","))) {
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->insert(QString(m_sep));
            return true;
        }
    }
    return false;
}
