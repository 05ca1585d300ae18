#pragma once

#include <QChar>
#include <QObject>

class QWidget;

// One keyboard behaviour for every box: Enter moves on as Tab does, and in number boxes a typed
// "." or "," becomes the user's decimal separator.
class NumericInput : public QObject {
    Q_OBJECT
public:
    // A number box: separator replacement and Enter as Tab.
    static void attach(QWidget* box, QChar sepDecimal);
    // Any other box: Enter as Tab only.
    static void enterMovesOn(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NumericInput(QObject* parent, QChar sep, bool numeric);
    QChar m_sep;
    bool m_numeric;
};
