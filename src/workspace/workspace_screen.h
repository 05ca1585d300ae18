#pragma once

#include "formulas/formula_header_screen.h"
#include "workspace/formulation_workspace.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class Messages;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

// The catalogue screens the workspace opens; each entry whose service is missing is not shown.
struct WorkspaceServices {
    struct Pick {
        qint64 id;
        QString nombre;
    };
    std::function<std::optional<Pick>(QWidget*)> pickIngredient;
    std::function<std::optional<Pick>(QWidget*)> pickNutrient;
    std::function<void(QWidget*, qint64 id)> editIngredient;
    std::function<void(QWidget*, qint64 id, const QString& nombre)> showNutrientValues;
    FormulaHeaderScreen::CustomerPicker pickCustomer;
};

// `frmoptimizacion`: one formula in memory, edited and formulated at least cost.
class WorkspaceScreen : public QDialog {
    Q_OBJECT
public:
    WorkspaceScreen(AppContext& ctx, Messages& messages, qint64 idFormula, WorkspaceServices services = {},
                    QWidget* parent = nullptr);
    ~WorkspaceScreen() override;

    FormulationWorkspace& workspace() { return m_ws; }

    // Commands, also reachable from the menu.
    void cmdFormular();
    void cmdCancelar();
    void cmdGrabar();
    void cmdVerNutrientes();
    void addIngredient();
    void removeIngredient();
    void addNutrient();
    void removeNutrient();
    void updateDryMatter();
    void updatePrices();

    // Opens the floating editor of a data cell (row in grid order), as a double click does.
    void openEditor(QTableWidget* grid, int row, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    void buildMenu(QMenuBar* bar);
    void render();
    void renderGrid(QTableWidget* grid, const GridRows& rows);
    void placeTotals();
    void setBasisOptions();
    void finishEdit();
    void closeEditor();
    void showPopup(QTableWidget* grid, int row, int column);
    void leaveQuantity();
    qint64 currentId(QTableWidget* grid) const;
    QRect cellRect(QTableWidget* grid, int row, int column) const;
    void showMessages(const std::vector<kornalia::optimizer::Message>& messages);

    AppContext& m_ctx;
    Messages& m_messages;
    WorkspaceServices m_services;
    FormulationWorkspace m_ws;

    QLineEdit* m_formula = nullptr;
    QLineEdit* m_codigo = nullptr;
    QLineEdit* m_version = nullptr;
    QLineEdit* m_creada = nullptr;
    QLineEdit* m_modificada = nullptr;
    QLineEdit* m_cantidad = nullptr;
    QRadioButton* m_ingSeca = nullptr;
    QRadioButton* m_ingHumeda = nullptr;
    QRadioButton* m_nutSeca = nullptr;
    QRadioButton* m_nutHumeda = nullptr;
    QTableWidget* m_flexProd = nullptr;
    QTableWidget* m_flexProp = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_totalsRow = nullptr;
    struct TotalBox {
        QLineEdit* box;
        QLabel* label;
        int column;
    };
    std::vector<TotalBox> m_totalBoxes;
    QLineEdit* m_cosS = nullptr;
    QLineEdit* m_cosH = nullptr;

    // Floating editors and pop-ups.
    QLineEdit* m_txtProd = nullptr;
    QLineEdit* m_txtPrecio = nullptr;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_txtProp = nullptr;
    QLineEdit* m_text8 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_activeEditor = nullptr;
    FormulationWorkspace::Editor m_editor = FormulationWorkspace::Editor::txtProd;
    QTableWidget* m_editGrid = nullptr;
    QString m_selectedField;
    qint64 m_editId = 0;
    int m_editRow = 0;
    int m_editColumn = 0;
    int m_editingKey = 0;
    bool m_validating = false;
    bool m_quantityChecking = false;
};
