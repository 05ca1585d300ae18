#pragma once

#include "workspace/formulation_workspace.h"
#include "workspace/workspace_services.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <vector>

class AppContext;
class QAction;
class CellEditorDelegate;
class CompositionScreen;
class Messages;
class QLabel;
class QLineEdit;
class QMenuBar;
class QRadioButton;
class QTabWidget;
class QTableView;
class WorkspaceGridModel;

// `frmoptimizacion`: one formula in memory, edited and formulated at least cost.
class WorkspaceScreen : public QDialog {
    Q_OBJECT
public:
    // Throws DbError when the formula cannot be read.
    WorkspaceScreen(AppContext& ctx, Messages& messages, qint64 idFormula, WorkspaceServices services = {},
                    QWidget* parent = nullptr);
    ~WorkspaceScreen() override;

    FormulationWorkspace& workspace() { return m_ws; }
    WorkspaceGridModel* ingredientModel() const { return m_prodModel; }
    WorkspaceGridModel* nutrientModel() const { return m_propModel; }

    // Commands, also reachable from the menu.
    void cmdFormular();
    void cmdCancelar();
    void cmdImprimir();
    // "Grabar"; true when the formula was saved.
    bool cmdGrabar();
    void cmdVerNutrientes();
    // "Recalcular Valores": the mix scaled to a batch asked for.
    void cmdRecalcular();
    // "Guardar como Ingrediente": the mix as a new catalogue ingredient.
    void cmdComoIngrediente();
    // "&Composición": opens the composition window beside the grids, or brings it forward.
    void cmdComposicion();
    void addIngredient();
    void removeIngredient();
    void addNutrient();
    void removeNutrient();
    void updateDryMatter();
    void updatePrices();
    // "Análisis de Resultados": the sensitivity window, one at a time, beside the grids.
    void cmdAnalisis();
    // "Diagnóstico de la fórmula": the least change of limits that gives the last formulation a
    // solution (window-modal; the call returns at once).
    void cmdDiagnostico();

    // Opens the floating editor of a data cell (row in grid order), as a double click does.
    void openEditor(QTableView* grid, int row, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void buildMenu(QMenuBar* bar);
    void render();
    void renderHeader();
    void renderQuantity();
    void renderTotals();
    void renderTitle();
    // Follows what the document says changed.
    void follow(FormulaDocument::Changes what);
    // Undo (back) or redo, once an open edit is ended.
    void stepHistory(bool back);
    void placeTotals();
    void fitTotalColumns();
    void fitMinimumSizes();
    void setBasisOptions();
    void showPopup(QTableView* grid, const QModelIndex& index);
    void hidePopups();
    // Leaves "Cantidad a elaborar"; false when its text was refused (the focus stays there). A text the
    // user did not change is not taken unless `always`.
    bool leaveQuantity(bool always = false);
    // Ends an open cell edit and the quantity field, as a command does before it runs.
    bool endEdits();
    // Ends an open cell edit first; false when its text was refused.
    bool endCellEdit();
    qint64 currentId(QTableView* grid) const;
    QRect cellRect(QTableView* grid, const QModelIndex& index) const;
    void showNotice(const Notice& notice);
    void afterEdit(QTableView* grid, const QModelIndex& index);
    // Runs a user action; a database failure is shown on the error screen and the screen stays usable.
    bool guarded(const QString& failure, const std::function<void()>& action);

    AppContext& m_ctx;
    Messages& m_messages;
    WorkspaceServices m_services;
    FormulationWorkspace m_ws;
    WorkspaceGridModel* m_prodModel = nullptr;
    WorkspaceGridModel* m_propModel = nullptr;
    CellEditorDelegate* m_prodDelegate = nullptr;
    CellEditorDelegate* m_propDelegate = nullptr;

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
    QTableView* m_flexProd = nullptr;
    QTableView* m_flexProp = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_totalsRow = nullptr;
    struct TotalBox {
        QLineEdit* box;
        QLabel* label;
        IngredientColumn column;
    };
    std::vector<TotalBox> m_totalBoxes;
    QLineEdit* m_cosS = nullptr;
    QLineEdit* m_cosH = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QPointer<CompositionScreen> m_composition;
    QLineEdit* m_text8 = nullptr;
    QLineEdit* m_text2 = nullptr;
    // The text the screen last put in "Cantidad a elaborar" (or took from it).
    QString m_quantityShown;
    bool m_quantityChecking = false;
    bool m_closing = false;
    QPointer<QDialog> m_analisis;
    // A run without solution: the banner over the grids and the diagnosis.
    void renderSolution();
    QLabel* m_sinSolucion = nullptr;
    QAction* m_mnuDiagnostico = nullptr;
    QPointer<QDialog> m_diagnostico;
};
