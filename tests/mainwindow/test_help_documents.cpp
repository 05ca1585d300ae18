/*
 * Checks HelpDocuments and DocumentAssociations without starting any viewer. The tests cover where
 * help files are looked for, which text each launch result code maps to, and how openWith combines
 * a program check and a URL opener passed in as functions. Associations are read from desktop
 * entries and mimeapps.list files written to temporary folders. The built PDFs are read from the
 * build folder and their page objects counted.
 */
#include "common/document_associations.h"
#include "mainwindow/help_documents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <QtTest>

class TestHelpDocuments : public QObject {
    Q_OBJECT
private slots:
    void pathIsBesideTheExecutable();
    void failureText_data();
    void failureText();
    void missingFileIsNotHandedOn();
    void existingFile_data();
    void existingFile();
    void associations_data();
    void associations();
    void builtDocuments_data();
    void builtDocuments();
};

void TestHelpDocuments::pathIsBesideTheExecutable()
{
    // absoluteFilePath on both sides makes the check compare only the location, not how the path
    // is spelled.
    QCOMPARE(QFileInfo(HelpDocuments::path(QStringLiteral("talvero.pdf"))).absoluteFilePath(),
             QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/talvero.pdf")).absoluteFilePath());
}

void TestHelpDocuments::failureText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    const QString acrobat = QStringLiteral("Debe instalar Acrobat Reader para poder visualizar el documento");
    const QString cannot = QStringLiteral("No es posible visualizar el documento");
    // Codes above 32 give no text. Only 31 asks for a reader to be installed. 32 and every lower
    // code, zero included, give the general message.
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
    // Both functions would succeed, so the only possible cause of failure is the missing file.
    // calls staying at 0 shows the opener is never reached.
    const int code = HelpDocuments::openWith(
        QStringLiteral("no-existe-este-documento.pdf"), [](const QString&) { return true; },
        [&](const QUrl&) {
            ++calls;
            return true;
        });
    QCOMPARE(code, HelpDocuments::kFileNotFound);
    QCOMPARE(code, 2);
    QCOMPARE(calls, 0);
    QCOMPARE(HelpDocuments::failureText(code), QStringLiteral("No es posible visualizar el documento"));
    // open() with the real system functions also returns 2 for a missing file.
    QCOMPARE(HelpDocuments::open(QStringLiteral("no-existe-este-documento.pdf")), 2);
}

void TestHelpDocuments::existingFile_data()
{
    QTest::addColumn<bool>("program");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("code");
    QTest::newRow("a viewer opens it") << true << true << 33;
    QTest::newRow("the system cannot open it") << true << false << 31;
    // The system's launcher would start and report success; it is not asked.
    QTest::newRow("no program for the kind of file") << false << true << 31;
}

void TestHelpDocuments::existingFile()
{
    QFETCH(bool, program);
    QFETCH(bool, opens);
    QFETCH(int, code);
    // The file is created beside the executable because that is where path() resolves names. The
    // X's become a unique suffix, and the file is removed when the object goes out of scope.
    QTemporaryFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/ayuda-XXXXXX.pdf"));
    QVERIFY(file.open());
    const QString name = QFileInfo(file.fileName()).fileName();
    QList<QUrl> asked;
    const int result = HelpDocuments::openWith(
        name, [program](const QString&) { return program; },
        [&](const QUrl& url) {
            asked << url;
            return opens;
        });
    QCOMPARE(result, code);
    QCOMPARE(asked.size(), program ? 1 : 0);
    // The opener receives a local-file URL of the full path, not the bare name.
    if (program) QCOMPARE(asked[0], QUrl::fromLocalFile(HelpDocuments::path(name)));
    // The failure text is empty only when a program exists and the opener succeeds.
    QCOMPARE(HelpDocuments::failureText(result).isEmpty(), program && opens);
}

void TestHelpDocuments::associations_data()
{
    QTest::addColumn<QString>("desktopFile"); // an application's entry; empty for none
    QTest::addColumn<QString>("mimeapps");    // the user's mimeapps.list; empty for none
    QTest::addColumn<QString>("file");        // the document's name, its content a PDF
    QTest::addColumn<bool>("hasProgram");
    const QString viewer =
        QStringLiteral("[Desktop Entry]\nName=Visor\nExec=visor %f\nMimeType=image/png;application/pdf;\n");
    QTest::newRow("viewer declares PDF") << viewer << QString() << "ayuda.pdf" << true;
    // The content is a PDF but the name does not end in .pdf, and a program is still expected. The
    // kind of file is therefore decided by its content.
    QTest::newRow("PDF by content, whatever the name") << viewer << QString() << "guia.ded" << true;
    QTest::newRow("no application at all") << QString() << QString() << "ayuda.pdf" << false;
    QTest::newRow("only images") << QStringLiteral("[Desktop Entry]\nName=Fotos\nMimeType=image/png;image/jpeg;\n")
                                 << QString() << "ayuda.pdf" << false;
    // An entry marked Hidden=true is ignored even though it declares application/pdf.
    QTest::newRow("a hidden entry does not count")
        << QStringLiteral("[Desktop Entry]\nName=Visor\nHidden=true\nMimeType=application/pdf;\n") << QString()
        << "ayuda.pdf" << false;
    // An association in the user's mimeapps.list counts even with no desktop entry written.
    QTest::newRow("the user's own association")
        << QString() << QStringLiteral("[Added Associations]\napplication/pdf=visor.desktop;\n") << "ayuda.pdf" << true;
}

void TestHelpDocuments::associations()
{
    QFETCH(QString, desktopFile);
    QFETCH(QString, mimeapps);
    QFETCH(QString, file);
    QFETCH(bool, hasProgram);
    QTemporaryDir data, config, docs;
    // Creates the parent folders first, since applications/ does not exist in a fresh temporary
    // folder.
    auto write = [](const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    if (!desktopFile.isEmpty())
        write(data.filePath(QStringLiteral("applications/visor.desktop")), desktopFile.toUtf8());
    if (!mimeapps.isEmpty()) write(config.filePath(QStringLiteral("mimeapps.list")), mimeapps.toUtf8());
    // The smallest content that starts and ends like a PDF.
    write(docs.filePath(file), "%PDF-1.4\n%%EOF\n");
    // Only the temporary folders are searched, so programs installed on the machine cannot change
    // the result.
    const DocumentAssociations associations({data.path()}, {config.path()});
    QCOMPARE(associations.hasProgramFor(docs.filePath(file)), hasProgram);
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
    // The guide must have between 2 and 4 pages, and the maker document exactly 1.
    QVERIFY2(pages >= minPages && pages <= maxPages, qPrintable(QString::number(pages)));
}

QTEST_MAIN(TestHelpDocuments)
#include "test_help_documents.moc"
