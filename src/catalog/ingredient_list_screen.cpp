/*
 * The list of ingredients of the current type, filtered by code range, description, unit, cost
 * range and one nutrient's value range; pick() opens it in BUSCAR mode and maintain() in ABM mode.
 * search() reads the boxes through filter(), runs IngredientCatalog::search and fills the grid. It
 * keeps the last accepted filter, so print() reports the same rows even after the boxes change.
 * The nutrient filter is an id set only by chooseNutrient(), shown in a read-only box. Editing
 * goes to IngredientEditScreen, deleting to the catalog, and picking returns the stored row.
 */
#include "catalog/ingredient_list_screen.h"

#include "catalog/catalog_reports.h"
#include "catalog/ingredient_edit_screen.h"
#include "catalog/ingredient_values_screen.h"
#include "catalog/nutrient_list_screen.h"
#include "common/command_words.h"
#include "common/grid_helper.h"
#include "common/number_format.h"
#include "common/numeric_input.h"
#include "common/read_only_look.h"
#include "common/wait_cursor.h"
#include "data/app_context.h"
#include "data/db_error.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {
// Grid column order, matching the rows built in search(); ColId and ColMateriaSeca get width 0, so
// they carry data without showing it.
enum Column { ColId, ColCodigo, ColNombre, ColUnidad, ColCosto, ColMateriaSeca };
}

IngredientListScreen::IngredientListScreen(AppContext& ctx, Messages& messages, ListMode mode,
                                           const QPixmap& typePicture, QWidget* parent)
    : CatalogListScreen(ctx, messages, mode, parent), m_picture(typePicture), m_catalog(ctx.conn(), ctx.gIdBase)
{
    setObjectName(QStringLiteral("frmproductos"));
    setWindowTitle(QStringLiteral("Ingredientes"));

    m_codeFrom = ScreenKit::box(this, QStringLiteral("Text1"));
    m_codeTo = ScreenKit::box(this, QStringLiteral("Text2"));
    m_codeFrom->setMaxLength(20);
    m_codeTo->setMaxLength(20);
    m_descripcion = ScreenKit::box(this, QStringLiteral("Text3"));
    m_unidad = new QComboBox(this);
    m_unidad->setObjectName(QStringLiteral("Combo1"));
    m_unidad->setEditable(true);
    m_unidad->setInsertPolicy(QComboBox::NoInsert);
    // The empty first item is what clearFilters() returns to with index 0, meaning no unit filter.
    m_unidad->addItems({"", "%", "mg", "Mcal", "PPM", "UI"});
    m_costFrom = ScreenKit::box(this, QStringLiteral("Text4"));
    m_costTo = ScreenKit::box(this, QStringLiteral("Text5"));
    m_nutriente = ScreenKit::box(this, QStringLiteral("Text6"));
    ReadOnlyLook::apply(m_nutriente, true);
    auto* elegir = ScreenKit::button(this, QStringLiteral("command9"), QStringLiteral("..."));
    elegir->setToolTip(QStringLiteral("Elegir el Nutriente"));
    m_valueFrom = ScreenKit::box(this, QStringLiteral("Text7"));
    m_valueTo = ScreenKit::box(this, QStringLiteral("Text8"));

    // Only these four boxes take numbers; their text is parsed again in filter().
    for (QLineEdit* box : {m_costFrom, m_costTo, m_valueFrom, m_valueTo}) {
        NumericInput::attach(box, ctx.gSepDecimal);
        box->setAlignment(Qt::AlignRight);
    }
    NumericInput::enterMovesOn(m_unidad);
    // Enter in these boxes runs the search at once.
    for (QLineEdit* box : {m_codeFrom, m_codeTo, m_descripcion, m_costFrom, m_costTo})
        NumericInput::onEnter(box, [this] { search(); });

    auto* buscar = commandButton(Command::Search, CommandWords::buscar());
    auto* limpiar = commandButton(Command::Clear, CommandWords::limpiar());
    connect(elegir, &QPushButton::clicked, this, &IngredientListScreen::chooseNutrient);

    auto* filters = new QGridLayout;
    filters->addWidget(ScreenKit::label(this, QStringLiteral("&Código"), m_codeFrom), 0, 0);
    filters->addWidget(m_codeFrom, 0, 1);
    filters->addWidget(ScreenKit::label(this, QStringLiteral("a"), m_codeTo), 0, 2);
    filters->addWidget(m_codeTo, 0, 3);
    filters->addWidget(ScreenKit::label(this, QStringLiteral("&Descripción"), m_descripcion), 1, 0);
    filters->addWidget(m_descripcion, 1, 1, 1, 3);
    filters->addWidget(ScreenKit::label(this, QStringLiteral("&Unidad"), m_unidad), 2, 0);
    filters->addWidget(m_unidad, 2, 1);
    filters->addWidget(ScreenKit::label(this, QStringLiteral("C&osto"), m_costFrom), 3, 0);
    filters->addWidget(m_costFrom, 3, 1);
    filters->addWidget(ScreenKit::label(this, QStringLiteral("a"), m_costTo), 3, 2);
    filters->addWidget(m_costTo, 3, 3);
    filters->addWidget(ScreenKit::label(this, QStringLiteral("Nu&triente"), elegir), 0, 4);
    auto* nutrientRow = new QHBoxLayout;
    nutrientRow->addWidget(m_nutriente, 1);
    nutrientRow->addWidget(elegir);
    filters->addLayout(nutrientRow, 0, 5, 1, 3);
    filters->addWidget(ScreenKit::label(this, QStringLiteral("&Valor"), m_valueFrom), 1, 4);
    filters->addWidget(m_valueFrom, 1, 5);
    filters->addWidget(ScreenKit::label(this, QStringLiteral("a"), m_valueTo), 1, 6);
    filters->addWidget(m_valueTo, 1, 7);
    auto* filterButtons = new QHBoxLayout;
    filterButtons->addStretch();
    filterButtons->addWidget(buscar);
    filterButtons->addWidget(limpiar);
    filters->addLayout(filterButtons, 3, 4, 1, 4);
    filters->setColumnStretch(1, 1);
    filters->setColumnStretch(5, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(ScreenKit::typePicture(this, typePicture), 0, Qt::AlignTop);
    top->addLayout(filters, 1);

    // Widths match Column: hidden id, visible code, description, unit and cost, then hidden dry
    // matter.
    createGrid({{QString(), 0},
                {QStringLiteral("Código"), 1000},
                {QStringLiteral("Descripción"), GridHelper::kRestOfWidth},
                {QStringLiteral("Unidad"), 1100},
                {QStringLiteral("Costo"), 1000, Qt::AlignRight | Qt::AlignVCenter},
                {QString(), 0}});

    auto* nuevo = commandButton(Command::New, CommandWords::nuevo());
    m_editar = commandButton(Command::Edit, CommandWords::editar());
    m_eliminar = commandButton(Command::Delete, CommandWords::eliminar());
    m_nutrientes = ScreenKit::button(this, QStringLiteral("CmdPropiedades"), CommandWords::nutrientes());
    connect(m_nutrientes, &QPushButton::clicked, this, &IngredientListScreen::openNutrientValues);
    auto* imprimir = ScreenKit::button(this, QStringLiteral("cmdImprimir"), CommandWords::imprimir());
    connect(imprimir, &QPushButton::clicked, this, &IngredientListScreen::print);
    m_seleccionar = commandButton(Command::Select, CommandWords::seleccionar());
    auto* cerrar = commandButton(Command::Close, CommandWords::salir());
    arrange(top, {nuevo, m_editar, m_eliminar, m_nutrientes, imprimir, m_seleccionar, cerrar});
    resize(860, 560);

    firstSearch();
    m_codeFrom->setFocus();
}

std::optional<Pick> IngredientListScreen::pick(AppContext& ctx, Messages& messages, QWidget* parent,
                                               const QPixmap& typePicture)
{
    IngredientListScreen screen(ctx, messages, ListMode::BUSCAR, typePicture, parent);
    screen.exec();
    return screen.picked();
}

void IngredientListScreen::maintain(AppContext& ctx, Messages& messages, QWidget* parent, const QPixmap& typePicture)
{
    IngredientListScreen screen(ctx, messages, ListMode::ABM, typePicture, parent);
    screen.exec();
}

// Each row of `numbers` holds a reference into `f`, so parsing a box writes straight into the
// filter that is returned. An empty box is skipped and stays none. The first box that fails to
// parse is returned with its message, to be focused.
std::variant<IngredientFilter, IngredientListScreen::Refused> IngredientListScreen::filter() const
{
    IngredientFilter f;
    f.codeFrom = m_codeFrom->text();
    f.codeTo = m_codeTo->text();
    f.description = m_descripcion->text();
    f.unit = m_unidad->currentText();
    f.nutrientId = m_nutrientId;
    const QString cost = QStringLiteral("El Precio de Costo debe ser numérico");
    const QString range = QStringLiteral("El rango de Nutrientes debe ser numérico");
    // In this order, each only when filled; the value bounds even without a nutrient.
    const struct {
        QLineEdit* box;
        std::optional<double>& number;
        const QString& message;
    } numbers[] = {{m_costFrom, f.costFrom, cost},
                   {m_costTo, f.costTo, cost},
                   {m_valueFrom, f.valueFrom, range},
                   {m_valueTo, f.valueTo, range}};
    for (const auto& n : numbers) {
        if (n.box->text().trimmed().isEmpty()) continue;
        n.number = NumberFormat::parse(n.box->text());
        if (!n.number) return Refused{n.box, n.message};
    }
    return f;
}

// A refused filter stops before the query and leaves the grid as it was. A database error is
// shown, and the grid is then filled with no rows. m_lastFilter changes only after a query that
// worked. The true result means the filters were read, not that the query succeeded.
bool IngredientListScreen::search()
{
    const auto read = filter();
    if (const auto* refused = std::get_if<Refused>(&read)) {
        messages().error(refused->message);
        refused->box->setFocus();
        return false;
    }
    const IngredientFilter& f = std::get<IngredientFilter>(read);
    WaitCursor wait;
    std::vector<QStringList> rows;
    try {
        for (const auto& r : m_catalog.search(f))
            rows.push_back({QString::number(r.id), r.codigo, r.nombre, r.unidad,
                            NumberFormat::formatVisible(r.costo, QStringLiteral("0.0000"), ctx().gSepDecimal),
                            QString::number(r.materia_seca)});
        m_lastFilter = f;
    } catch (const DbError& e) {
        ScreenKit::showDbError(messages(), e);
    }
    fill(rows);
    updateButtons();
    return true;
}

void IngredientListScreen::updateButtons()
{
    // The commands that act on a row are enabled only when the grid holds rows.
    const bool any = grid()->rowCount() > 0;
    m_editar->setEnabled(any);
    m_eliminar->setEnabled(any);
    m_nutrientes->setEnabled(any);
    m_seleccionar->setEnabled(any);
}

void IngredientListScreen::clearFilters()
{
    for (QLineEdit* box :
         {m_codeFrom, m_codeTo, m_descripcion, m_costFrom, m_costTo, m_nutriente, m_valueFrom, m_valueTo})
        box->clear();
    // Index 0 is the empty unit, and the edit text is cleared as well because the combo is
    // editable.
    m_unidad->setCurrentIndex(0);
    m_unidad->setEditText(QString());
    // The nutrient id is reset with its box; the search that follows then runs with no filters.
    m_nutrientId = 0;
    search();
}

void IngredientListScreen::chooseNutrient()
{
    const auto picked = NutrientListScreen::pick(ctx(), messages(), this, m_picture);
    // Cancelling the pick, or a pick with an id below 1, clears the nutrient filter instead of
    // keeping the previous nutrient.
    if (!picked || picked->id < 1) {
        m_nutrientId = 0;
        m_nutriente->clear();
        return;
    }
    m_nutrientId = picked->id;
    m_nutriente->setText(picked->nombre);
}

std::optional<qint64> IngredientListScreen::openEditor(std::optional<qint64> id)
{
    return IngredientEditScreen::edit(ctx(), messages(), id, this);
}

bool IngredientListScreen::removeRow(qint64 id)
{
    return m_catalog.remove(id, selectedText(ColNombre), messages());
}

void IngredientListScreen::openNutrientValues()
{
    const qint64 id = takeSelected();
    // An id below 1 means there is no ingredient to open.
    if (id < 1) return;
    IngredientValuesScreen screen(ctx(), messages(), id, selectedText(ColNombre).trimmed(), this);
    screen.exec();
}

void IngredientListScreen::selectCurrent()
{
    const qint64 id = selectedId();
    if (id < 1) return;
    // A row deleted since the search loads nothing, and the screen stays open, as it does after a
    // database error.
    try {
        // The stored cost, not the four decimals the grid shows.
        if (const auto row = m_catalog.load(id)) {
            m_picked = Pick{id, row->nombre, row->costo};
            accept();
        }
    } catch (const DbError& e) {
        ScreenKit::showDbError(messages(), e);
    }
}

// Re-runs the last accepted filter, so the report lists what the search showed, not what the boxes
// hold now; a DbError from it is not caught here.
ListReport IngredientListScreen::report() const
{
    return CatalogReports::ingredients(m_catalog.search(m_lastFilter), ctx().gSepDecimal);
}

void IngredientListScreen::print()
{
    preview([this] { return report(); });
}
