#pragma once

#include "common/document_opener.h"

#include <QString>
#include <functional>

class QUrl;

// The help documents installed beside the executable, opened with the program the system associates
// with them. Results follow the shell's convention: above 32 opened, 31 no program could open it,
// 2 the file is missing.
class HelpDocuments {
public:
    static constexpr int kOpened = 33;
    static constexpr int kNoAssociation = 31;
    static constexpr int kFileNotFound = 2;

    static QString guideFileName() { return QStringLiteral("divididizuzarovudi.ded"); }
    static QString makerFileName() { return QStringLiteral("talvero.pdf"); }

    // The executable's folder + file name.
    static QString path(const QString& fileName);
    // Opens the document with the system's associated program.
    static int open(const QString& fileName);
    // The same with other ways of telling whether a program opens the file (given its path) and of
    // opening it (true: opened).
    static int openWith(const QString& fileName, const std::function<bool(const QString&)>& hasProgram,
                        const std::function<bool(const QUrl&)>& opener);
    static int code(DocumentOpener::Result result);
    // The warning to show for a result; empty when the document was opened.
    static QString failureText(int code);
};
