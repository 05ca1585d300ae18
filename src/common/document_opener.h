#pragma once

#include <QString>
#include <functional>

class QUrl;

// Opens a written file with the program the system associates with its kind, and tells why not.
class DocumentOpener {
public:
    enum class Result { Opened, NoProgram, Failed, Missing };
    using HasProgram = std::function<bool(const QString& path)>;
    using Opener = std::function<bool(const QUrl& url)>;

    static Result open(const QString& path);
    // The same with other ways of telling whether a program opens the file and of opening it.
    static Result open(const QString& path, const HasProgram& hasProgram, const Opener& opener);
    // The warning after a file the program wrote could not be shown (it stays, and the text says where);
    // empty when it was opened.
    static QString notOpenedText(Result result, const QString& path);
};
