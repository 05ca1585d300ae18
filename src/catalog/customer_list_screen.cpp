#include "catalog/customer_list_screen.h"

#include "catalog/customer_edit_screen.h"
#include "common/grid_helper.h"
#include "common/messages.h"
#include "common/wait_cursor.h"
#include "data/app_context.h"
#include "data/db_error.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
enum Column { ColId, ColNombre, ColDireccion, ColLocalidad };
}

CustomerListScreen::CustomerListScreen(AppContext& ctx, Messages& messages, ListMode vAction, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messages(messages), m_mode(vAction), m_catalog(ctx.conn())
{
    setObjectName(QStringLiteral("frmClientes"));
    setWindowTitle(QStringLiteral("Clientes"));

    m_nombre = ScreenKit::box(this, QStringLiteral("Text1"));
    m_localidad = ScreenKit::box(this, QStringLiteral("Text2"));
    for (QLineEdit* box : {m_nombre, m_localidad})
        connect(box, &QLineEdit::returnPressed, this, &CustomerListScreen::search);
    auto* buscar = ScreenKit::button(this, QStringLiteral("Command1"), QStringLiteral("&Buscar"));
    auto* limpiar = ScreenKit::button(this, QStringLiteral("KewlButtons1"), QStringLiteral("Lim&piar"));
    connect(buscar, &QPushButton::clicked, this, &CustomerListScreen::search);
    connect(limpiar, &QPushButton::clicked, this, &CustomerListScreen::clearFilters);
    auto* filters = new QGridLayout;
    filters->addWidget(ScreenKit::label(this, QStringLiteral("&Nombre"), m_nombre), 0, 0);
    filters->addWidget(m_nombre, 0, 1);
    filters->addWidget(ScreenKit::label(this, QStringLiteral("L&ocalidad"), m_localidad), 1, 0);
    filters->addWidget(m_localidad, 1, 1);
    filters->addWidget(buscar, 0, 2);
    filters->addWidget(limpiar, 1, 2);
    filters->setColumnStretch(1, 1);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("flexgrid1"));
    GridHelper::setColumns(m_grid, {{QString(), 0},
                                    {QStringLiteral("Nombre"), 3000},
                                    {QStringLiteral("Dirección"), 2500},
                                    {QStringLiteral("Localidad"), 2500}});
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { act(); });
    ScreenKit::onEnter(m_grid, [this] { act(); });
    m_noMatches = ScreenKit::noMatchesLabel(this);

    auto* nuevo = ScreenKit::button(this, QStringLiteral("cmdAdd"), QStringLiteral("&Nuevo"));
    m_editar = ScreenKit::button(this, QStringLiteral("cmdEditar"), QStringLiteral("&Editar"));
    m_eliminar = ScreenKit::button(this, QStringLiteral("cmdDelete"), QStringLiteral("E&liminar"));
    m_seleccionar = ScreenKit::button(this, QStringLiteral("command4"), QStringLiteral("&Seleccionar"));
    auto* cerrar = ScreenKit::button(this, QStringLiteral("cmdClose"), QStringLiteral("Sa&lir"));
    connect(nuevo, &QPushButton::clicked, this, &CustomerListScreen::addNew);
    connect(m_editar, &QPushButton::clicked, this, &CustomerListScreen::editSelected);
    connect(m_eliminar, &QPushButton::clicked, this, &CustomerListScreen::deleteSelected);
    connect(m_seleccionar, &QPushButton::clicked, this, &CustomerListScreen::selectCurrent);
    connect(cerrar, &QPushButton::clicked, this, &CustomerListScreen::reject);
    m_seleccionar->setVisible(vAction == ListMode::BUSCAR);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_noMatches);
    buttons->addStretch();
    for (QPushButton* b : {nuevo, m_editar, m_eliminar, m_seleccionar, cerrar}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(GridHelper::twipsToPixels(3000 + 2500 + 2500, this) + 60, 460);

    search();
    m_firstSearch = false;
}

std::optional<CustomerPick> CustomerListScreen::pick(AppContext& ctx, Messages& messages, QWidget* parent)
{
    CustomerListScreen screen(ctx, messages, ListMode::BUSCAR, parent);
    screen.exec();
    return screen.picked();
}

void CustomerListScreen::maintain(AppContext& ctx, Messages& messages, QWidget* parent)
{
    CustomerListScreen screen(ctx, messages, ListMode::ABM, parent);
    screen.exec();
}

void CustomerListScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_nombre->setFocus();
}

void CustomerListScreen::search()
{
    WaitCursor wait;
    std::vector<QStringList> rows;
    try {
        for (const auto& c : m_catalog.search(m_nombre->text(), m_localidad->text()))
            rows.push_back({QString::number(c.id), c.nombre, c.direccion, c.localidad});
    } catch (const DbError& e) {
        m_messages.errorScreen(QStringLiteral("Se ha producido un error"), e.code(), e.text());
    }
    const QString keep = m_vIdCliente > 0 ? QString::number(m_vIdCliente) : QString();
    if (GridHelper::fill(m_grid, rows, m_noMatches, keep, ColId) && !m_firstSearch) m_grid->setFocus();
    updateButtons();
}

void CustomerListScreen::updateButtons()
{
    const bool any = m_grid->rowCount() > 0;
    m_editar->setEnabled(any);
    m_eliminar->setEnabled(any);
    m_seleccionar->setEnabled(any);
}

void CustomerListScreen::clearFilters()
{
    m_nombre->clear();
    m_localidad->clear();
    search();
}

qint64 CustomerListScreen::selectedId() const
{
    return GridHelper::selectedText(m_grid, ColId).toLongLong();
}

void CustomerListScreen::act()
{
    if (m_mode == ListMode::BUSCAR)
        selectCurrent();
    else
        editSelected();
}

void CustomerListScreen::addNew()
{
    if (const auto id = CustomerEditScreen::edit(m_ctx, m_messages, 0, this)) m_vIdCliente = *id;
    search();
}

void CustomerListScreen::editSelected()
{
    const qint64 id = selectedId();
    if (id < 1) return;
    m_vIdCliente = id;
    CustomerEditScreen::edit(m_ctx, m_messages, id, this);
    search();
}

void CustomerListScreen::deleteSelected()
{
    const qint64 id = selectedId();
    if (id < 1) return;
    m_vIdCliente = id;
    if (m_catalog.remove(id, GridHelper::selectedText(m_grid, ColNombre), m_messages)) search();
}

void CustomerListScreen::selectCurrent()
{
    const qint64 id = selectedId();
    if (id < 1) return;
    m_vIdCliente = id;
    m_picked = CustomerPick{id, GridHelper::selectedText(m_grid, ColNombre)};
    accept();
}
