/*
 * Builds the nutrient list on top of CatalogListScreen: a description filter with search and clear
 * buttons, a three-column grid, and the shared command row. search() reads matching rows from the
 * NutrientCatalog into the grid and remembers the filter of the last read that worked. report()
 * and print() reuse that filter, so printing repeats the last successful search rather than
 * whatever the box holds now. pick() and maintain() run the screen modally in BUSCAR or ABM mode;
 * editing goes to NutrientEditScreen and deleting to the catalogue.
 */
#include "catalog/nutrient_list_screen.h"

#include "catalog/catalog_reports.h"
#include "catalog/nutrient_edit_screen.h"
#include "common/command_words.h"
#include "common/numeric_input.h"
#include "common/wait_cursor.h"
#include "data/app_context.h"
#include "data/db_error.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Grid column indexes; selectCurrent and removeRow read the name from ColNombre.
enum Column { ColId, ColNombre, ColUnidad };
}

NutrientListScreen::NutrientListScreen(AppContext& ctx, Messages& messages, ListMode mode, const QPixmap& typePicture,
                                       QWidget* parent)
    : CatalogListScreen(ctx, messages, mode, parent), m_catalog(ctx.conn())
{
    setObjectName(QStringLiteral("frmpropiedades"));
    setWindowTitle(QStringLiteral("Nutrientes"));

    m_descripcion = ScreenKit::box(this, QStringLiteral("Text1"));
    NumericInput::onEnter(m_descripcion, [this] { search(); });
    auto* buscar = commandButton(Command::Search, CommandWords::buscar());
    auto* limpiar = commandButton(Command::Clear, CommandWords::limpiar());
    auto* top = new QHBoxLayout;
    top->addWidget(ScreenKit::typePicture(this, typePicture));
    top->addWidget(ScreenKit::label(this, QStringLiteral("&Descripción"), m_descripcion));
    top->addWidget(m_descripcion, 1);
    top->addWidget(buscar);
    top->addWidget(limpiar);

    // The columns must follow the order search() pushes id, nombre, unidad; the id column gets
    // width 0, so it is kept for selection but not shown.
    createGrid(
        {{QString(), 0}, {QStringLiteral("Descripción"), GridHelper::kRestOfWidth}, {QStringLiteral("Unidad"), 1000}});

    auto* nuevo = commandButton(Command::New, CommandWords::nuevo());
    auto* editar = commandButton(Command::Edit, CommandWords::editar());
    auto* eliminar = commandButton(Command::Delete, CommandWords::eliminar());
    auto* imprimir = ScreenKit::button(this, QStringLiteral("cmdImprimir"), CommandWords::imprimir());
    connect(imprimir, &QPushButton::clicked, this, &NutrientListScreen::print);
    auto* seleccionar = commandButton(Command::Select, CommandWords::seleccionar());
    auto* cerrar = commandButton(Command::Close, CommandWords::salir());
    arrange(top, {nuevo, editar, eliminar, imprimir, seleccionar, cerrar});
    resize(640, 480);

    firstSearch();
    m_descripcion->setFocus();
}

std::optional<Pick> NutrientListScreen::pick(AppContext& ctx, Messages& messages, QWidget* parent,
                                             const QPixmap& typePicture)
{
    NutrientListScreen screen(ctx, messages, ListMode::BUSCAR, typePicture, parent);
    // The screen is a local, so picked() is read after exec() returns while it still lives; it
    // stays empty unless selectCurrent ran.
    screen.exec();
    return screen.picked();
}

void NutrientListScreen::maintain(AppContext& ctx, Messages& messages, QWidget* parent, const QPixmap& typePicture)
{
    NutrientListScreen screen(ctx, messages, ListMode::ABM, typePicture, parent);
    screen.exec();
}

void NutrientListScreen::search()
{
    WaitCursor wait;
    std::vector<QStringList> rows;
    // If the read throws, the error is shown, m_lastFilter keeps the previous filter, and fill
    // still runs with whatever rows were gathered.
    try {
        for (const auto& r : m_catalog.search(m_descripcion->text()))
            rows.push_back({QString::number(r.id), r.nombre, r.unidad});
        // Saved only after a read that worked, so report() repeats the last good search.
        m_lastFilter = m_descripcion->text();
    } catch (const DbError& e) {
        ScreenKit::showDbError(messages(), e);
    }
    fill(rows);
}

void NutrientListScreen::clearFilters()
{
    m_descripcion->clear();
    search();
}

std::optional<qint64> NutrientListScreen::openEditor(std::optional<qint64> id)
{
    return NutrientEditScreen::edit(ctx(), messages(), id, this);
}

bool NutrientListScreen::removeRow(qint64 id)
{
    // The name passed along is read from the grid's selected row, not from the database.
    return m_catalog.remove(id, selectedText(ColNombre), messages());
}

void NutrientListScreen::selectCurrent()
{
    const qint64 id = selectedId();
    // An id below 1 is not taken as a pick: the screen stays open and m_picked stays empty.
    if (id < 1) return;
    m_picked = Pick{id, selectedText(ColNombre)};
    accept();
}

ListReport NutrientListScreen::report() const
{
    // The catalogue is queried again with the saved filter instead of copying the grid. Rows
    // changed since the search therefore appear, and a DbError here is not caught in this method.
    return CatalogReports::nutrients(m_catalog.search(m_lastFilter));
}

void NutrientListScreen::print()
{
    // The report is passed as a callable, so it is built only when preview calls it.
    preview([this] { return report(); });
}
