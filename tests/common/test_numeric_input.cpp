#include "common/numeric_input.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

class TestNumericInput : public QObject {
    Q_OBJECT
private slots:
    void separatorTyped_data();
    void separatorTyped();
    void enterMovesOn();
};

void TestNumericInput::separatorTyped_data()
{
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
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
    NumericInput::attach(&box, sep.at(0));
    QTest::keyClicks(&box, typed);
    QCOMPARE(box.text(), shown);
}

void TestNumericInput::enterMovesOn()
{
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    NumericInput::attach(first, u',');
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Return);
    QTRY_VERIFY(second->hasFocus());
}

QTEST_MAIN(TestNumericInput)
#include "test_numeric_input.moc"
