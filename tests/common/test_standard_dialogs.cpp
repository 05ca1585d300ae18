/*
 * Checks that Qt's standard dialogs appear in Spanish once StandardDialogTranslations::install has
 * loaded translations, and that the application's message boxes leave room for their titles. The
 * texts helper gathers a dialog's visible strings, and each dialog test requires the Spanish
 * strings to be among them and the English ones to be absent. initTestCase fails the whole run
 * when install returns an empty result, so the later slots can assume the translations are loaded.
 */
#include "catalog/modal.h"
#include "data/message_box_messages.h"
#include "common/standard_dialog_translations.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QtTest>

class TestStandardDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void fileDialog();
    void printDialog();
    void printPreviewTooltips();
    void messageBoxKeepsRoomForItsTitle_data();
    void messageBoxKeepsRoomForItsTitle();
};

namespace {
// Collects each button's text and tooltip, each label's text, each group box title and each action
// tooltip among the children; empty strings are dropped, so a missing tooltip adds nothing.
QStringList texts(QWidget& w)
{
    QStringList out;
    for (auto* b : w.findChildren<QAbstractButton*>()) out << b->text() << b->toolTip();
    for (auto* l : w.findChildren<QLabel*>()) out << l->text();
    for (auto* g : w.findChildren<QGroupBox*>()) out << g->title();
    for (auto* a : w.findChildren<QAction*>()) out << a->toolTip();
    out.removeAll(QString());
    return out;
}
} // namespace

void TestStandardDialogs::initTestCase()
{
    if (StandardDialogTranslations::install().isEmpty())
        QFAIL("Qt's Spanish translations are not installed (qttranslations5-l10n)");
}

void TestStandardDialogs::messageBoxButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    // Buttons are stored as int and cast back in the test; the expected text keeps its mnemonic
    // marker, as in "&Sí".
    QTest::newRow("Ok") << int(QMessageBox::Ok) << QStringLiteral("Aceptar");
    QTest::newRow("Save") << int(QMessageBox::Save) << QStringLiteral("Guardar");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringLiteral("Cancelar");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << QStringLiteral("&Sí");
}

void TestStandardDialogs::messageBoxButtons()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Kornalia"), QStringLiteral("x"),
                    QMessageBox::StandardButton(button));
    QCOMPARE(box.button(QMessageBox::StandardButton(button))->text(), text);
}

void TestStandardDialogs::fileDialog()
{
    QFileDialog dialog(nullptr, QStringLiteral("Guardar PDF"));
    // The Qt-drawn dialog is forced because a native one has no Qt child widgets for texts to
    // read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Save mode makes the accept button read "&Guardar", which the list below expects.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList shown = texts(dialog);
    for (const char* spanish : {"Ver en:", "&Guardar", "Cancelar", "Ficheros de tipo:"})
        QVERIFY2(shown.contains(QString::fromUtf8(spanish)), spanish);
    for (const char* english : {"Look in:", "&Save", "Cancel", "Files of type:"})
        QVERIFY2(!shown.contains(QString::fromUtf8(english)), english);
    // The kind of a folder in the file list.
    QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
             QStringLiteral("Carpeta"));
}

void TestStandardDialogs::printDialog()
{
    QPrinter printer;
    QPrintDialog dialog(&printer);
    const QStringList shown = texts(dialog);
    for (const char* spanish :
         {"Im&primir", "Cancelar", "Impresora", "Impresión a doble cara", "Páginas", "Desactivada"})
        QVERIFY2(shown.contains(QString::fromUtf8(spanish)), spanish);
    // The English list has one more entry than the Spanish one, "Long side binding", which is only
    // checked to be absent.
    for (const char* english :
         {"&Print", "Cancel", "Printer", "Double Sided Printing", "Pages", "Off", "Long side binding"})
        QVERIFY2(!shown.contains(QString::fromUtf8(english)), english);
}

void TestStandardDialogs::printPreviewTooltips()
{
    QPrinter printer;
    QPrintPreviewDialog preview(&printer);
    const QStringList shown = texts(preview);
    for (const char* spanish : {"Ajustar ancho", "Página siguiente", "Imprimir", "Configuración de página"})
        QVERIFY2(shown.contains(QString::fromUtf8(spanish)), spanish);
    for (const char* english : {"Fit width", "Next page", "Print", "Page setup"})
        QVERIFY2(!shown.contains(QString::fromUtf8(english)), english);
}

void TestStandardDialogs::messageBoxKeepsRoomForItsTitle_data()
{
    QTest::addColumn<bool>("question");
    QTest::newRow("message") << false;
    QTest::newRow("question") << true;
}

void TestStandardDialogs::messageBoxKeepsRoomForItsTitle()
{
    QFETCH(bool, question);
    // The title is measured in the box's bold font, and the box must be wider than that text plus
    // 60 pixels.
    const QString title = QStringLiteral("Información del error de la base de datos");
    MessageBoxMessages messages;
    int width = 0, needed = 0;
    // The callback is set before question or error is called; it records the box width and the
    // bold title width, then closes the box so that the call below can return.
    whenModal([&](QWidget* box) {
        QFont bold = box->font();
        bold.setBold(true);
        needed = QFontMetrics(bold).horizontalAdvance(title);
        width = box->width();
        box->close();
    });
    if (question)
        messages.question(QStringLiteral("¿Sí?"), title);
    else
        messages.error(QStringLiteral("No"), title);
    // For example, a title measuring 300 pixels needs a box at least 361 pixels wide; the failure
    // message shows both numbers.
    QVERIFY2(width > needed + 60, qPrintable(QStringLiteral("%1 for %2").arg(width).arg(needed)));
}

QTEST_MAIN(TestStandardDialogs)
#include "test_standard_dialogs.moc"
