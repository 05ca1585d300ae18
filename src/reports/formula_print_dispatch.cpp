/*
 * Carries out the print command through a set of replaceable services, so tests can stand in for
 * the screens, writers and system. The steps are: choose a destination; then either preview for
 * the printer, or ask for a path, write the file with the matching writer and open it. The
 * standard() function wires in the program's real screens, writers and opener. Every cancel or
 * error ends the run before the next step.
 */
#include "reports/formula_print_dispatch.h"

#include "common/messages.h"
#include "common/wait_cursor.h"
#include "reports/csv_file.h"
#include "reports/formula_report_preview.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace {

// Adds the ending unless the path already has it, ignoring case. For example, "a.DOCX" is kept as
// it is, while "a" becomes "a.docx".
QString withEnding(const QString& path, const QString& ending)
{
    return path.endsWith(ending, Qt::CaseInsensitive) ? path : path + ending;
}

QString documentsFolder()
{
    // Falls back to the home folder when the system gives no documents folder or that folder does
    // not exist.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() || !QDir(docs).exists() ? QDir::homePath() : docs;
}

} // namespace

QString FormulaPrintDispatch::suggestedName(const FormulaReport& report, const QString& ending)
{
    QString name = QStringLiteral("Fórmula");
    // An empty code or version leaves its part out. For example, code "12" and no version gives
    // "Fórmula 12".
    if (!report.codigo.isEmpty()) name += u' ' + report.codigo;
    if (!report.version.isEmpty()) name += QStringLiteral(" versión ") + report.version;
    // Characters no file system takes in a name.
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
            c == u'|' || c.category() == QChar::Other_Control)
            c = u'_';
    // The ending is appended after the replacement, so it is never altered.
    return name + ending;
}

FormulaPrintDispatch::Services FormulaPrintDispatch::standard()
{
    Services s;
    s.chooseDestination = [](QWidget* parent) { return PrintDestinationScreen::ask(parent); };
    s.preview = [](const FormulaReport& report, QWidget* parent) { FormulaReportPreview::exec(report, parent); };
    s.askPath = [](QWidget* parent, const SaveRequest& request) {
        return QFileDialog::getSaveFileName(parent, request.title, request.suggested,
                                            request.filters.join(QStringLiteral(";;")));
    };
    s.writer = [](ReportWriters::Kind kind) { return ReportWriters::make(kind); };
    s.open = [](const QString& path) { return DocumentOpener::open(path); };
    return s;
}

void FormulaPrintDispatch::run(const FormulaReport& shown, Messages& messages, QWidget* parent,
                               const Services& services)
{
    // Choosing None cancels the whole command.
    const PrintChoice choice = services.chooseDestination(parent);
    if (choice.destination == PrintDestination::None) return;
    // The cost choice goes into a copy, so the report the workspace passed stays as it was.
    FormulaReport report = shown;
    report.incluirCostos = choice.incluirCostos;

    // The printer path asks for no file: the preview does the printing, or the PDF save, itself.
    if (choice.destination == PrintDestination::Printer) {
        services.preview(report, parent);
        return;
    }

    // Csv is the default kind, so any destination other than Word or Excel is written as a CSV
    // file.
    ReportWriters::Kind kind = ReportWriters::Kind::Csv;
    SaveRequest request;
    QString ending;
    switch (choice.destination) {
    case PrintDestination::Word:
        kind = ReportWriters::Kind::Docx;
        ending = QStringLiteral(".docx");
        request.title = QStringLiteral("Guardar documento");
        request.filters = {QStringLiteral("Documento de Word (*.docx)"), QStringLiteral("Todos los archivos (*)")};
        break;
    case PrintDestination::Excel:
        kind = ReportWriters::Kind::Xlsx;
        ending = QStringLiteral(".xlsx");
        request.title = QStringLiteral("Guardar planilla");
        request.filters = {QStringLiteral("Libro de Excel (*.xlsx)"), QStringLiteral("Todos los archivos (*)")};
        break;
    default:
        ending = QStringLiteral(".csv");
        request.title = QStringLiteral("Guardar Diario General");
        request.filters = {QStringLiteral("CSV (delimitado por comas) (*.csv)"),
                           QStringLiteral("Todos los archivos (*.*)")};
        break;
    }
    request.suggested = QDir(documentsFolder()).filePath(suggestedName(report, ending));
    QString path = services.askPath(parent, request);
    if (path.isEmpty()) return;
    // A CSV path gets its ending from CsvFile's own rule. The other kinds get their fixed ending
    // added when the name lacks it.
    path = kind == ReportWriters::Kind::Csv ? CsvFile::withEnding(path) : withEnding(path, ending);

    const std::unique_ptr<ReportWriter> writer = services.writer(kind);
    std::optional<QString> error;
    {
        // The wait cursor is scoped to the write, so the normal cursor is back before any message
        // box appears.
        WaitCursor wait;
        // If the services give no writer, the run reports an error message instead of writing.
        error = writer ? writer->write(report, path) : std::optional<QString>(QStringLiteral("Destino no disponible."));
    }
    if (error) {
        messages.error(*error);
        return;
    }
    // Only the CSV export confirms success with a message before the file is opened.
    if (kind == ReportWriters::Kind::Csv) messages.information(QStringLiteral("Archivo generado."));
    DocumentOpener::Result opened;
    {
        WaitCursor wait;
        opened = services.open(path);
    }
    // A warning is shown only when notOpenedText returns text for the open attempt's result.
    if (const QString text = DocumentOpener::notOpenedText(opened, path); !text.isEmpty()) messages.warning(text);
}
