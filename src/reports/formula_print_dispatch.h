#pragma once

#include "common/document_opener.h"
#include "reports/formula_report.h"
#include "reports/print_destination_screen.h"
#include "reports/report_writers.h"

#include <QString>
#include <QStringList>
#include <functional>

class Messages;
class QWidget;

// "Imprimir" in the workspace: asks the destination, then previews the printed report, or writes the
// document, the CSV file or the workbook where the user says and opens it with the system's program.
class FormulaPrintDispatch {
public:
    struct SaveRequest {
        QString title;
        QString suggested; // full path of the suggested file
        QStringList filters;
    };
    struct Services {
        std::function<PrintChoice(QWidget*)> chooseDestination;
        std::function<void(const FormulaReport&, QWidget*)> preview;
        std::function<QString(QWidget*, const SaveRequest&)> askPath; // empty: cancelled
        std::function<std::unique_ptr<ReportWriter>(ReportWriters::Kind)> writer;
        std::function<DocumentOpener::Result(const QString&)> open;
    };
    // The program's own screens, writers and system.
    static Services standard();

    // `report` carries what the workspace shows; the destination's choice of costs is set on a copy.
    static void run(const FormulaReport& report, Messages& messages, QWidget* parent, const Services& services);

    // The suggested file name: the formula's code and version ("Fórmula 12 versión 3.docx").
    static QString suggestedName(const FormulaReport& report, const QString& ending);
};
