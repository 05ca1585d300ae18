/*
 * Base of the catalogue list dialogs. A subclass builds its filters, then calls createGrid,
 * commandButton for each button, arrange and firstSearch; arrange needs createGrid first because
 * it places m_grid and m_noMatches. Commands reach the subclass through its overrides (openEditor,
 * removeRow, searchAgain, selectCurrent, clearFilters). After each command the list is searched
 * again, and fill reselects the row whose id was kept in m_keepId. Enter or a double click on the
 * grid picks the row in BUSCAR mode and edits it in any other mode.
 */
#include "catalog/catalog_list_screen.h"

#include "common/messages.h"
#include "common/numeric_input.h"
#include "common/wait_cursor.h"
#include "data/db_error.h"
#include "reports/list_report.h"
#include "reports/list_report_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// selectedId reads the id from this column, and fill matches the kept id against it.
constexpr int kIdColumn = 0;
}

CatalogListScreen::CatalogListScreen(AppContext& ctx, Messages& messages, ListMode mode, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messages(messages), m_mode(mode)
{
}

void CatalogListScreen::createGrid(const QList<GridColumn>& columns)
{
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("flexgrid1"));
    GridHelper::setColumns(m_grid, columns);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { act(); });
    NumericInput::onEnter(m_grid, [this] { act(); });
    m_noMatches = ScreenKit::noMatchesLabel(this);
}

QPushButton* CatalogListScreen::commandButton(Command command, const QString& text)
{
    struct Wiring {
        const char* objectName;
        std::function<void()> action;
    };
    // Each command gets an object name and an action. Close, and any value with no case, falls
    // through to cmdClose, which is wired to reject.
    const Wiring w = [&]() -> Wiring {
        switch (command) {
        case Command::Search:
            return {"Command1", [this] { searchAgain(); }};
        case Command::Clear:
            return {"KewlButtons1", [this] { clearFilters(); }};
        case Command::New:
            return {"cmdAdd", [this] { addNew(); }};
        case Command::Edit:
            return {"cmdEditar", [this] { editSelected(); }};
        case Command::Delete:
            return {"cmdDelete", [this] { deleteSelected(); }};
        case Command::Select:
            return {"command4", [this] { selectCurrent(); }};
        case Command::Close:
            break;
        }
        return {"cmdClose", [this] { reject(); }};
    }();
    auto* b = ScreenKit::button(this, QString::fromLatin1(w.objectName), text);
    connect(b, &QPushButton::clicked, this, w.action);
    // In modes other than BUSCAR the Select button is still created, but it is hidden.
    if (command == Command::Select) b->setVisible(m_mode == ListMode::BUSCAR);
    return b;
}

void CatalogListScreen::arrange(QLayout* filters, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addWidget(m_noMatches);
    row->addStretch();
    for (QPushButton* b : buttons) row->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_grid, 1);
    layout->addLayout(row);
}

void CatalogListScreen::firstSearch()
{
    searchAgain();
    // The flag is cleared only after the first search, so that search leaves the focus where the
    // screen put it.
    m_firstSearch = false;
}

void CatalogListScreen::fill(const std::vector<QStringList>& rows)
{
    // While m_keepId is 0 (no row acted on yet) the key is empty and no row is reselected. The
    // grid takes the focus when GridHelper::fill returns true, except during the first search.
    const QString keep = m_keepId > 0 ? QString::number(m_keepId) : QString();
    if (GridHelper::fill(m_grid, rows, m_noMatches, keep, kIdColumn) && !m_firstSearch) m_grid->setFocus();
}

qint64 CatalogListScreen::selectedId() const
{
    // toLongLong gives 0 for empty or non-numeric text, so "no selection" reads as 0, which
    // callers treat as below 1.
    return selectedText(kIdColumn).toLongLong();
}

QString CatalogListScreen::selectedText(int column) const
{
    return GridHelper::selectedText(m_grid, column);
}

qint64 CatalogListScreen::takeSelected()
{
    const qint64 id = selectedId();
    // Only a valid id replaces the kept one, so with nothing selected the previously kept row
    // stays.
    if (id >= 1) m_keepId = id;
    return id;
}

void CatalogListScreen::act()
{
    if (m_mode == ListMode::BUSCAR)
        selectCurrent();
    else
        editSelected();
}

void CatalogListScreen::addNew()
{
    // A newly saved record becomes the kept id, so the refreshed list selects it. A cancelled
    // editor leaves the kept id alone, and the list is searched anyway.
    if (const auto id = openEditor(std::nullopt)) m_keepId = *id;
    searchAgain();
}

void CatalogListScreen::editSelected()
{
    const qint64 id = takeSelected();
    if (id < 1) return;
    // The editor's result is not needed here, because takeSelected already kept this row's id.
    openEditor(id);
    searchAgain();
}

void CatalogListScreen::deleteSelected()
{
    const qint64 id = takeSelected();
    if (id < 1) return;
    // The list is refreshed only after a successful delete. The kept id still holds the deleted
    // id, which then matches no row.
    if (removeRow(id)) searchAgain();
}

void CatalogListScreen::preview(const std::function<ListReport()>& make)
{
    // The report is built inside the try while the wait cursor is shown. A DbError is shown and no
    // preview opens. The preview runs only after the WaitCursor has left scope.
    std::optional<ListReport> printed;
    try {
        WaitCursor wait;
        printed = make();
    } catch (const DbError& e) {
        ScreenKit::showDbError(m_messages, e);
        return;
    }
    ListReportPreview::exec(*printed, this);
}
