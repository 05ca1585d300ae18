#pragma once

#include "catalog/screen_kit.h"
#include "common/grid_helper.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class AppContext;
class ListReport;
class Messages;
class QLabel;
class QLayout;
class QPushButton;
class QTableWidget;

// What the catalogue lists share: a grid whose hidden first column holds the row's id, Enter or a
// double click acting on the row (pick or edit, by the mode), and the commands on the selected
// row, after which that row is selected again.
class CatalogListScreen : public QDialog {
    Q_OBJECT
public:
    void addNew();
    void editSelected();
    void deleteSelected();
    virtual void selectCurrent() = 0;
    virtual void clearFilters() = 0;

protected:
    enum class Command { Search, Clear, New, Edit, Delete, Select, Close };

    CatalogListScreen(AppContext& ctx, Messages& messages, ListMode mode, QWidget* parent);

    // The edit screen for the row, or for a new one; the id it saved, if any.
    virtual std::optional<qint64> openEditor(std::optional<qint64> id) = 0;
    // Asks, then deletes through the catalogue; true when deleted.
    virtual bool removeRow(qint64 id) = 0;
    // The search again, with the filters as they stand.
    virtual void searchAgain() = 0;

    // The grid `flexgrid1` and the "No hubo coincidencias" label.
    void createGrid(const QList<GridColumn>& columns);
    // One of the list's commands, wired to its action; "Seleccionar" shows only when picking.
    QPushButton* commandButton(Command command, const QString& text);
    // Filters on top, the grid, and the buttons in a row behind "No hubo coincidencias".
    void arrange(QLayout* filters, std::initializer_list<QPushButton*> buttons);
    // Runs the search that opens the list; the grid takes the focus only on later ones.
    void firstSearch();
    // Fills the grid and selects again the row last acted on.
    void fill(const std::vector<QStringList>& rows);
    // "Imprimir": previews the report `make` gives.
    void preview(const std::function<ListReport()>& make);

    qint64 selectedId() const;
    QString selectedText(int column) const;
    // The selected id, remembered as the row acted on; below 1 when none is selected.
    qint64 takeSelected();
    qint64 keptId() const { return m_keepId; }

    AppContext& ctx() const { return m_ctx; }
    Messages& messages() const { return m_messages; }
    QTableWidget* grid() const { return m_grid; }

private:
    void act();

    AppContext& m_ctx;
    Messages& m_messages;
    ListMode m_mode;
    QTableWidget* m_grid = nullptr;
    QLabel* m_noMatches = nullptr;
    qint64 m_keepId = 0;
    bool m_firstSearch = true;
};
