#include "catalog/nutrient_list_screen.h"

#include "catalog/nutrient_edit_screen.h"
#include "common/grid_helper.h"
#include "common/messages.h"
#include "common/wait_cursor.h"
#include "data/app_context.h"
#include "data/db_error.h"
#include "reports/catalog_reports.h"
#include "reports/list_report_preview.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
enum Column { ColId, ColNombre, ColUnidad };
}

NutrientListScreen::NutrientListScreen(AppContext& ctx, Messages& messages, ListMode mode, const QPixmap& typePicture,
                                       QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messages(messages), m_mode(mode), m_picture(typePicture), m_catalog(ctx.conn())
{
    setObjectName(QStringLiteral("frmpropiedades"));
    setWindowTitle(QStringLiteral("Nutrientes"));

    m_descripcion = ScreenKit::box(this, QStringLiteral("Text1"));
    connect(m_descripcion, &QLineEdit::returnPressed, this, &NutrientListScreen::search);
    auto* buscar = ScreenKit::button(this, QStringLiteral("Command1"), QStringLiteral("&Buscar"));
    auto* limpiar = ScreenKit::button(this, QStringLiteral("KewlButtons1"), QStringLiteral("&Limpiar"));
    connect(buscar, &QPushButton::clicked, this, &NutrientListScreen::search);
    connect(limpiar, &QPushButton::clicked, this, &NutrientListScreen::clearFilters);
    auto* top = new QHBoxLayout;
    top->addWidget(ScreenKit::typePicture(this, typePicture));
    top->addWidget(ScreenKit::label(this, QStringLiteral("&Descripción"), m_descripcion));
    top->addWidget(m_descripcion, 1);
    top->addWidget(buscar);
    top->addWidget(limpiar);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("flexgrid1"));
    GridHelper::setColumns(
        m_grid,
        {{QString(), 0}, {QStringLiteral("Descripción"), GridHelper::kRestOfWidth}, {QStringLiteral("Unidad"), 1000}});
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { act(); });
    ScreenKit::onEnter(m_grid, [this] { act(); });
    m_noMatches = ScreenKit::noMatchesLabel(this);

    auto* nuevo = ScreenKit::button(this, QStringLiteral("cmdAdd"), QStringLiteral("&Nuevo"));
    auto* editar = ScreenKit::button(this, QStringLiteral("cmdEditar"), QStringLiteral("&Editar"));
    auto* eliminar = ScreenKit::button(this, QStringLiteral("cmdDelete"), QStringLiteral("E&liminar"));
    auto* imprimir = ScreenKit::button(this, QStringLiteral("cmdImprimir"), QStringLiteral("&Imprimir"));
    auto* seleccionar = ScreenKit::button(this, QStringLiteral("command4"), QStringLiteral("Se&leccionar"));
    auto* cerrar = ScreenKit::button(this, QStringLiteral("cmdClose"), QStringLiteral("&Salir"));
    connect(nuevo, &QPushButton::clicked, this, &NutrientListScreen::addNew);
    connect(editar, &QPushButton::clicked, this, &NutrientListScreen::editSelected);
    connect(eliminar, &QPushButton::clicked, this, &NutrientListScreen::deleteSelected);
    connect(imprimir, &QPushButton::clicked, this, &NutrientListScreen::print);
    connect(seleccionar, &QPushButton::clicked, this, &NutrientListScreen::selectCurrent);
    connect(cerrar, &QPushButton::clicked, this, &NutrientListScreen::reject);
    seleccionar->setVisible(mode == ListMode::BUSCAR);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_noMatches);
    buttons->addStretch();
    for (QPushButton* b : {nuevo, editar, eliminar, imprimir, seleccionar, cerrar}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(640, 480);

    search();
    m_firstSearch = false;
    m_descripcion->setFocus();
}

std::optional<NutrientPick> NutrientListScreen::pick(AppContext& ctx, Messages& messages, QWidget* parent,
                                                     const QPixmap& typePicture)
{
    NutrientListScreen screen(ctx, messages, ListMode::BUSCAR, typePicture, parent);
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
    try {
        for (const auto& r : m_catalog.search(m_descripcion->text()))
            rows.push_back({QString::number(r.id), r.nombre, r.unidad});
        m_lastFilter = m_descripcion->text();
    } catch (const DbError& e) {
        m_messages.errorScreen(QStringLiteral("Se ha producido un error"), e.code(), e.text());
    }
    if (GridHelper::fill(m_grid, rows, m_noMatches, m_keepId, ColId) && !m_firstSearch) m_grid->setFocus();
}

void NutrientListScreen::clearFilters()
{
    m_descripcion->clear();
    search();
}

qint64 NutrientListScreen::selectedId() const
{
    return GridHelper::selectedText(m_grid, ColId).toLongLong();
}

void NutrientListScreen::act()
{
    if (m_mode == ListMode::BUSCAR)
        selectCurrent();
    else
        editSelected();
}

void NutrientListScreen::addNew()
{
    if (const auto id = NutrientEditScreen::edit(m_ctx, m_messages, std::nullopt, this))
        m_keepId = QString::number(*id);
    search();
}

void NutrientListScreen::editSelected()
{
    const qint64 id = selectedId();
    if (id < 1) return;
    m_keepId = QString::number(id);
    NutrientEditScreen::edit(m_ctx, m_messages, id, this);
    search();
}

void NutrientListScreen::deleteSelected()
{
    const qint64 id = selectedId();
    if (id < 1) return;
    m_keepId = QString::number(id);
    if (m_catalog.remove(id, GridHelper::selectedText(m_grid, ColNombre), m_messages)) search();
}

void NutrientListScreen::selectCurrent()
{
    const qint64 id = selectedId();
    if (id < 1) return;
    m_picked = NutrientPick{id, GridHelper::selectedText(m_grid, ColNombre)};
    accept();
}

ListReport NutrientListScreen::report() const
{
    return CatalogReports::nutrients(m_catalog.search(m_lastFilter));
}

void NutrientListScreen::print()
{
    std::optional<ListReport> printed;
    try {
        WaitCursor wait;
        printed = report();
    } catch (const DbError& e) {
        m_messages.errorScreen(QStringLiteral("Se ha producido un error"), e.code(), e.text());
        return;
    }
    ListReportPreview::exec(*printed, this);
}
