/*
 * Tests ErrorScreen, the dialog built from a message sink, the failed action's text, an error code
 * and the engine's text. The Detalle button shows one box titled "Información del error" through
 * the sink and hides the screen, while Aceptar hides it and shows nothing. A message holding a
 * blank line is split: the part before it goes into txtMensaje, the rest into lblMotivo. Each test
 * reads the boxes recorded in messages.shown.
 */
#include "data/error_screen.h"
#include "support/scripted_messages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestErrorScreen : public QObject {
    Q_OBJECT
private slots:
    void showsMessageAndDetail();
    void acceptCloses();
    void reasonBeneath();
};

void TestErrorScreen::showsMessageAndDetail()
{
    ScriptedMessages messages;
    ErrorScreen screen(messages, QStringLiteral("No es posible grabar el Registro"), 19,
                       QStringLiteral("UNIQUE constraint failed"));
    QCOMPARE(screen.objectName(), QStringLiteral("errores"));
    QCOMPARE(screen.windowTitle(), QStringLiteral("Kornalia"));
    QCOMPARE(screen.findChild<QLineEdit*>(QStringLiteral("txtMensaje"))->text(),
             QStringLiteral("No es posible grabar el Registro"));
    // The screen is shown first so that hiding after Detalle can be checked.
    screen.show();
    screen.findChild<QPushButton*>(QStringLiteral("cmdDetalle"))->click();
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].title, QStringLiteral("Información del error"));
    // The detail puts the code on its own line, then a blank line, then the engine text after
    // "Descripción : ".
    QCOMPARE(messages.shown[0].text, QStringLiteral("Código del error: 19\n\nDescripción : UNIQUE constraint failed"));
    QVERIFY(!screen.isVisible());
}

void TestErrorScreen::acceptCloses()
{
    ScriptedMessages messages;
    ErrorScreen screen(messages, QStringLiteral("No es posible eliminar el Registro"), 5, QStringLiteral("x"));
    screen.show();
    screen.findChild<QPushButton*>(QStringLiteral("cmdAceptar"))->click();
    QVERIFY(!screen.isVisible());
    QVERIFY(messages.shown.isEmpty());
}

// A message with a reason: what failed in the box, why in full beneath it.
void TestErrorScreen::reasonBeneath()
{
    ScriptedMessages messages;
    ErrorScreen screen(messages,
                       QStringLiteral("No es posible grabar el Registro\n\nLa base de datos no se puede grabar: el "
                                      "archivo es de sólo lectura."),
                       8, QStringLiteral("attempt to write a readonly database"));
    // Only the text before the blank line reaches the box; the reason goes into the label below
    // it.
    QCOMPARE(screen.findChild<QLineEdit*>(QStringLiteral("txtMensaje"))->text(),
             QStringLiteral("No es posible grabar el Registro"));
    QCOMPARE(screen.findChild<QLabel*>(QStringLiteral("lblMotivo"))->text(),
             QStringLiteral("La base de datos no se puede grabar: el archivo es de sólo lectura."));
}

QTEST_MAIN(TestErrorScreen)
#include "test_error_screen.moc"
