#pragma once

#include "register/formula_register.h"
#include "workspace/workspace_screen.h"

#include <QDialog>
#include <QPixmap>
#include <functional>

class AppContext;
class Messages;
class QComboBox;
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

    bool search();
    void clearFields();
    void newFormula();
    void editFormula();
    void deleteFormula();
    void printFormulas();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RegisterCriteria criteria() const;
    void openWorkspace(qint64 id);
    void loadCustomers();
    void pick(bool ingredient);
    QLineEdit* field(const char* name) const;

    AppContext& m_ctx;
    Messages& m_messages;
    WorkspaceServices m_services;
    ListPrinter m_printList;
    qint64 m_idPropiedad = 0;
    qint64 m_idProducto = 0;
    FormulaRegister::Query m_lastQuery;
    std::vector<RegisterRow> m_rows;
    QTableWidget* m_grid = nullptr;
    QLabel* m_noMatches = nullptr;
    QComboBox* m_cliente = nullptr;
    bool m_checkingDate = false;
};
