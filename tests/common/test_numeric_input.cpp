/*
 * Checks the numeric-input helpers with real key events. A line edit attached with a decimal
 * separator must show that separator whether period or comma is typed. Enter or keypad Enter on a
 * helped box must either move focus to the next box in the window or run a given action and keep
 * focus.
 */
#include "common/numeric_input.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

class TestNumericInput : public QObject {
    Q_OBJECT
private slots:
    void separatorTyped_data();
    void separatorTyped();
    void enterMovesOn_data();
    void enterMovesOn();
};

void TestNumericInput::separatorTyped_data()
{
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Each row gives the user's separator, the text typed and the text the box must show: for a
    // comma user, typing 12.5 ends as 12,5, while a separator that already matches stays as typed.
    QTest::newRow("period with comma user") << ","
                                            << "12.5"
                                            << "12,5";
    QTest::newRow("comma with comma user") << ","
                                           << "12,5"
                                           << "12,5";
    QTest::newRow("comma with period user") << "."
                                            << "12,5"
                                            << "12.5";
    QTest::newRow("period with period user") << "."
                                             << "12.5"
                                             << "12.5";
}

void TestNumericInput::separatorTyped()
{
    QFETCH(QString, sep);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QLineEdit box;
    // Only the first character of the row's separator is passed, so each row's separator must be
    // one character long.
    NumericInput::attach(&box, sep.at(0));
    QTest::keyClicks(&box, typed);
    QCOMPARE(box.text(), shown);
}

void TestNumericInput::enterMovesOn_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("keypad");
    // Four box kinds times two Enter keys make eight rows, named like "combo, keypad Enter".
    for (const char* box : {"number", "text", "combo", "action"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, Enter").arg(QLatin1String(box)))) << box << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, keypad Enter").arg(QLatin1String(box)))) << box << true;
    }
}

void TestNumericInput::enterMovesOn()
{
    QFETCH(QString, box);
    QFETCH(bool, keypad);
    QWidget window;
    QWidget* first = nullptr;
    if (box == QStringLiteral("combo")) {
        auto* combo = new QComboBox(&window);
        combo->setEditable(true);
        first = combo;
    } else {
        first = new QLineEdit(&window);
    }
    auto* second = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    bool acted = false;
    if (box == QStringLiteral("number"))
        NumericInput::attach(first, u',');
    else if (box == QStringLiteral("action"))
        NumericInput::onEnter(first, [&acted] { acted = true; });
    else
        NumericInput::enterMovesOn(first);
    // The window must be shown and exposed before focus can be given, and QTRY_VERIFY then waits
    // until the focus has actually arrived.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());
    // The key goes to whatever widget holds focus rather than to first itself, so a focus-holding
    // child inside an editable combo receives it as a user's key would.
    QTest::keyClick(QApplication::focusWidget(), keypad ? Qt::Key_Enter : Qt::Key_Return,
                    keypad ? Qt::KeypadModifier : Qt::NoModifier);
    // The action row expects the callback to have run and focus to stay put; every other row polls
    // until focus reaches the second line edit.
    if (box == QStringLiteral("action")) {
        QVERIFY(acted);
        QVERIFY(first->hasFocus());
    } else {
        QTRY_VERIFY(second->hasFocus());
    }
}

QTEST_MAIN(TestNumericInput)
#include "test_numeric_input.moc"
