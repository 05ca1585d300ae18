/*
 * Customer list dialog built on CatalogListScreen. Two filter boxes, name and locality, drive
 * search, which fills the grid from CustomerCatalog and enables the row buttons only when there
 * are rows. pick runs the dialog in BUSCAR mode and returns the chosen id and name; maintain runs
 * it in ABM mode. The base class calls back into searchAgain, openEditor, removeRow and
 * selectCurrent.
 */
#include "catalog/customer_list_screen.h"

#include "catalog/customer_edit_screen.h"
#include "common/command_words.h"
#include "common/numeric_input.h"
#include "common/wait_cursor.h"
#include "data/app_context.h"
#include "data/db_error.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {
// Must match the order of the QStringList built in search; ColId is the id column the base class
// reads.
enum Column { ColId, ColNombre, ColDireccion, ColLocalidad };
}

CustomerListScreen::CustomerListScreen(AppContext& ctx, Messages& messages, ListMode vAction, QWidget* parent)
    : CatalogListScreen(ctx, messages, vAction, parent), m_catalog(ctx.conn())
{
    setObjectName(QStringLiteral("frmClientes"));
    setWindowTitle(QStringLiteral("Clientes"));

    m_nombre = ScreenKit::box(this, QStringLiteral("Text1"));
    m_localidad = ScreenKit::box(this, QStringLiteral("Text2"));
    // Pressing Enter in either filter box runs the search.
    for (QLineEdit* box : {m_nombre, m_localidad}) NumericInput::onEnter(box, [this] { search(); });
    auto* buscar = commandButton(Command::Search, CommandWords::buscar());
    auto* limpiar = commandButton(Command::Clear, CommandWords::limpiar());
    auto* filters = new QGridLayout;
    filters->addWidget(ScreenKit::label(this, QStringLiteral("N&ombre"), m_nombre), 0, 0);
    filters->addWidget(m_nombre, 0, 1);
    filters->addWidget(ScreenKit::label(this, QStringLiteral("Lo&calidad"), m_localidad), 1, 0);
    filters->addWidget(m_localidad, 1, 1);
    filters->addWidget(buscar, 0, 2);
    filters->addWidget(limpiar, 1, 2);
    filters->setColumnStretch(1, 1);

    // Widths are in twips; the id column gets 0, and Localidad takes the rest of the width.
    createGrid({{QString(), 0},
                {QStringLiteral("Nombre"), 3000},
                {QStringLiteral("Dirección"), 2500},
                {QStringLiteral("Localidad"), GridHelper::kRestOfWidth}});

    auto* nuevo = commandButton(Command::New, CommandWords::nuevo());
    m_editar = commandButton(Command::Edit, CommandWords::editar());
    m_eliminar = commandButton(Command::Delete, CommandWords::eliminar());
    m_seleccionar = commandButton(Command::Select, CommandWords::seleccionar());
    auto* cerrar = commandButton(Command::Close, CommandWords::salir());
    arrange(filters, {nuevo, m_editar, m_eliminar, m_seleccionar, cerrar});
    // Sized as if Localidad were 2500 twips: 3000 + 2500 + 2500 = 8000 twips, converted to pixels,
    // plus 60 for margins.
    resize(GridHelper::twipsToPixels(3000 + 2500 + 2500, this) + 60, 460);

    // The first search runs in the constructor, so the grid is already filled when exec shows the
    // dialog.
    firstSearch();
}

std::optional<Pick> CustomerListScreen::pick(AppContext& ctx, Messages& messages, QWidget* parent)
{
    CustomerListScreen screen(ctx, messages, ListMode::BUSCAR, parent);
    screen.exec();
    // picked stays empty when the dialog closes without selectCurrent.
    return screen.picked();
}

void CustomerListScreen::maintain(AppContext& ctx, Messages& messages, QWidget* parent)
{
    CustomerListScreen screen(ctx, messages, ListMode::ABM, parent);
    screen.exec();
}

void CustomerListScreen::showEvent(QShowEvent* event)
{
    CatalogListScreen::showEvent(event);
    // The name box takes the focus on every show, after the base class has handled the event.
    m_nombre->setFocus();
}

void CustomerListScreen::search()
{
    WaitCursor wait;
    std::vector<QStringList> rows;
    try {
        // If search throws, rows stays empty; the error is shown, fill empties the grid, and the
        // row buttons are disabled.
        for (const auto& c : m_catalog.search(m_nombre->text(), m_localidad->text()))
            rows.push_back({QString::number(c.id), c.nombre, c.direccion, c.localidad});
    } catch (const DbError& e) {
        ScreenKit::showDbError(messages(), e);
    }
    fill(rows);
    updateButtons();
}

void CustomerListScreen::updateButtons()
{
    // With no rows, Edit, Delete and Select are disabled because they have no row to act on.
    const bool any = grid()->rowCount() > 0;
    m_editar->setEnabled(any);
    m_eliminar->setEnabled(any);
    m_seleccionar->setEnabled(any);
}

void CustomerListScreen::clearFilters()
{
    m_nombre->clear();
    m_localidad->clear();
    // Clearing searches again at once, so the list shows every customer.
    search();
}

std::optional<qint64> CustomerListScreen::openEditor(std::optional<qint64> id)
{
    // None becomes 0, which the edit screen treats as a new customer.
    return CustomerEditScreen::edit(ctx(), messages(), id.value_or(0), this);
}

bool CustomerListScreen::removeRow(qint64 id)
{
    // The name for the confirmation question is read from the selected row.
    return m_catalog.remove(id, selectedText(ColNombre), messages());
}

void CustomerListScreen::selectCurrent()
{
    const qint64 id = takeSelected();
    if (id < 1) return;
    // takeSelected has already kept the id; the pick pairs it with the name shown in that row.
    m_picked = Pick{id, selectedText(ColNombre)};
    accept();
}
