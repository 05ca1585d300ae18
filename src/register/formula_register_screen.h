#pragma once

#include "common/document_opener.h"
#include "register/formula_register.h"
#include "workspace/workspace_screen.h"

#include <QDialog>
#include <QPixmap>
#include <functional>

class AppContext;
class Messages;
class QCheckBox;
class QComboBox;
class QPushButton;
class QLabel;
class QLineEdit;
class QTableWidget;

// `frmformulas` ("Fórmulas"): the formulas of the current type, searched, opened, created and deleted.
class FormulaRegisterScreen : public QDialog {
    Q_OBJECT
public:
    // Prints the list of the last search (the formula list report).
    using ListPrinter = std::function<void(QWidget*, const std::vector<RegisterRow>&)>;

    FormulaRegisterScreen(AppContext& ctx, Messages& messages, WorkspaceServices services, const QPixmap& basePicture,
                          ListPrinter printList = {}, QWidget* parent = nullptr);

    // How a written workbook is opened (the system's program for it, unless replaced).
    using OpenDocument = std::function<DocumentOpener::Result(const QString& path)>;
    void setDocumentOpener(OpenDocument open);

    bool search();
    void clearFields();
    void newFormula();
    void editFormula();
    void deleteFormula();
    void printFormulas();
    // Comparison mode: the column of marks, and "Comparar".
    void setComparing(bool on);
    void toggleMark(int row);
    // Writes the marked formulas' comparison and opens it; nothing when no row is marked.
    void compareFormulas();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RegisterCriteria criteria() const;
    void openWorkspace(qint64 id);
    void loadCustomers();
    void pick(bool ingredient);
    QLineEdit* field(const char* name) const;
    void showPlainColumns();
    // The rows of the last search in the plain list.
    void showList();

    AppContext& m_ctx;
    Messages& m_messages;
    WorkspaceServices m_services;
    ListPrinter m_printList;
    OpenDocument m_openDocument;
    QCheckBox* m_compare = nullptr;
    QPushButton* m_compareButton = nullptr;
    bool m_comparing = false;
    qint64 m_idPropiedad = 0;
    qint64 m_idProducto = 0;
    FormulaRegister::Query m_lastQuery;
    std::vector<RegisterRow> m_rows;
    QTableWidget* m_grid = nullptr;
    QLabel* m_noMatches = nullptr;
    QComboBox* m_cliente = nullptr;
    bool m_checkingDate = false;
};
