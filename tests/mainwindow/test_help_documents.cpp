#include "mainwindow/help_documents.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <QtTest>

// Stands in for the system's document viewer.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class TestHelpDocuments : public QObject {
    Q_OBJECT
private slots:
    void pathIsBesideTheExecutable();
    void failureText_data();
    void failureText();
    void missingFileIsNotHandedOn();
    void existingFile_data();
    void existingFile();
    void openGoesThroughTheSystem();
    void builtDocuments_data();
    void builtDocuments();
};

void TestHelpDocuments::pathIsBesideTheExecutable()
{
    QCOMPARE(QFileInfo(HelpDocuments::path(QStringLiteral("talvero.pdf"))).absoluteFilePath(),
             QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/talvero.pdf")).absoluteFilePath());
}

void TestHelpDocuments::failureText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    const QString acrobat = QStringLiteral("Debe instalar Acrobat Reader para poder visualizar el documento");
    const QString cannot = QStringLiteral("No es posible visualizar el documento");
    QTest::newRow("opened 33") << 33 << QString();
    QTest::newRow("opened 42") << 42 << QString();
    QTest::newRow("no program 31") << 31 << acrobat;
    QTest::newRow("limit 32") << 32 << cannot;
    QTest::newRow("file not found 2") << 2 << cannot;
    QTest::newRow("path not found 3") << 3 << cannot;
    QTest::newRow("zero") << 0 << cannot;
}

void TestHelpDocuments::failureText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(HelpDocuments::failureText(code), text);
}

void TestHelpDocuments::missingFileIsNotHandedOn()
{
    int calls = 0;
    const int code = HelpDocuments::openWith(QStringLiteral("no-existe-este-documento.pdf"), [&](const QUrl&) {
        ++calls;
        return true;
    });
    QCOMPARE(code, HelpDocuments::kFileNotFound);
    QCOMPARE(code, 2);
    QCOMPARE(calls, 0);
    QCOMPARE(HelpDocuments::failureText(code), QStringLiteral("No es posible visualizar el documento"));
    QCOMPARE(HelpDocuments::open(QStringLiteral("no-existe-este-documento.pdf")), 2);
}

void TestHelpDocuments::existingFile_data()
{
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("code");
    QTest::newRow("a viewer opens it") << true << 33;
    QTest::newRow("nothing can open it") << false << 31;
}

void TestHelpDocuments::existingFile()
{
    QFETCH(bool, opens);
    QFETCH(int, code);
    QTemporaryFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/ayuda-XXXXXX.pdf"));
    QVERIFY(file.open());
    const QString name = QFileInfo(file.fileName()).fileName();
    QList<QUrl> asked;
    const int result = HelpDocuments::openWith(name, [&](const QUrl& url) {
        asked << url;
        return opens;
    });
    QCOMPARE(result, code);
    QCOMPARE(asked, QList<QUrl>{QUrl::fromLocalFile(HelpDocuments::path(name))});
    QCOMPARE(HelpDocuments::failureText(result).isEmpty(), opens);
}

void TestHelpDocuments::openGoesThroughTheSystem()
{
    QTemporaryFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/ayuda-XXXXXX.pdf"));
    QVERIFY(file.open());
    const QString name = QFileInfo(file.fileName()).fileName();
    UrlRecorder viewer;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &viewer, "open");
    const int code = HelpDocuments::open(name);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(code, 33);
    QCOMPARE(viewer.urls, QList<QUrl>{QUrl::fromLocalFile(HelpDocuments::path(name))});
}

void TestHelpDocuments::builtDocuments_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("minPages");
    QTest::addColumn<int>("maxPages");
    QTest::newRow("guide") << HelpDocuments::guideFileName() << 2 << 4;
    QTest::newRow("maker") << HelpDocuments::makerFileName() << 1 << 1;
}

void TestHelpDocuments::builtDocuments()
{
    QFETCH(QString, fileName);
    QFETCH(int, minPages);
    QFETCH(int, maxPages);
    // The build writes them beside the executable, at the top of the build folder.
    QFile file(QStringLiteral(KORNALIA_BUILD_DIR "/") + fileName);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    const qsizetype pages =
        pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page/") + pdf.count("/Type /Page>");
    QVERIFY2(pages >= minPages && pages <= maxPages, qPrintable(QString::number(pages)));
}

QTEST_MAIN(TestHelpDocuments)
#include "test_help_documents.moc"
