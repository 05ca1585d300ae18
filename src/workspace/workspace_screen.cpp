/*
 * The formulation workspace dialog loads one formula into a FormulationWorkspace and shows its
 * header, batch quantity, both bases, the ingredient and nutrient grids, the totals under the
 * ingredient grid and the unit costs. It routes every command to the workspace: formulate, save,
 * cancel, print, recalculate, composition, analysis, diagnosis, add or remove lines and refresh
 * from the catalogue. The display follows the FormulaDocument's changed signal through follow,
 * which re-renders only the parts a change names; the two grid models follow the same signal on
 * their own. Before most commands, endEdits ends an open cell editor and commits the quantity
 * field, and a refusal stops the command. guarded turns database errors into an error screen, and
 * undo and redo are routed through stepHistory so that pending edits end first.
 */
#include "workspace/workspace_screen.h"

#include "common/command_words.h"
#include "common/date_format.h"
#include "common/grid_helper.h"
#include "common/messages.h"
#include "common/number_format.h"
#include "common/numeric_input.h"
#include "common/read_only_look.h"
#include "common/twips.h"
#include "common/vb_colors.h"
#include "common/wait_cursor.h"
#include "data/app_context.h"
#include "data/db_error.h"
#include "workspace/analysis_screen.h"
#include "workspace/as_ingredient_screen.h"
#include "workspace/cell_editor_delegate.h"
#include "workspace/composition_screen.h"
#include "workspace/contributions_screen.h"
#include "workspace/diagnosis_screen.h"
#include "workspace/recalculation_screen.h"
#include "workspace/workspace_grid_models.h"

#include <QAction>
#include <QUndoStack>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Widths for the ingredient grid in column order. Column 1, the name, takes the rest of the width.
QList<GridColumn> prodColumns()
{
    return {{QString(), 0},    {QString(), GridHelper::kRestOfWidth},
            {QString(), 900},  {QString(), 0},
            {QString(), 950},  {QString(), 80},
            {QString(), 1000}, {QString(), 1000},
            {QString(), 80},   {QString(), 1050},
            {QString(), 700},  {QString(), 80},
            {QString(), 1050}, {QString(), 700},
            {QString(), 1200}, {QString(), 0},
            {QString(), 0}};
}

QList<GridColumn> propColumns()
{
    return {{QString(), 0},    {QString(), GridHelper::kRestOfWidth},
            {QString(), 80},   {QString(), 1200},
            {QString(), 1200}, {QString(), 80},
            {QString(), 1200}, {QString(), 0}};
}

// These boxes take no focus, so Tab passes over the totals and costs.
QLineEdit* readOnlyBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// The header of the formula: shown, never typed into here.
QLineEdit* headerBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    ReadOnlyLook::apply(box);
    return box;
}

// A detail popup: right-aligned and hidden until showPopup places it over a clicked cell.
QLineEdit* popupBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setAlignment(kRight);
    box->hide();
    return box;
}

// The width at which a line edit shows `text` whole: its frame, inner margins and cursor around it.
int widthToShow(const QLineEdit* box, const QString& text)
{
    // The option is built as a line edit builds its own, so the style's sizeFromContents gives the
    // width that the style would give for this content.
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QFontMetrics fm = box->fontMetrics();
    const QMargins margins = box->textMargins();
    // The text advance, plus 2 pixels on each side, 1 pixel for the cursor and the box's own text
    // margins.
    const int inner = fm.horizontalAdvance(text) + 2 * 2 + 1 + margins.left() + margins.right();
    return box->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(inner, fm.height()), box).width();
}

// A figure's widest expected text (a batch of five whole digits at most), as the figure table shows it.
QString widest(Figure figure, QChar sep)
{
    // Formatted by the figure's own rules, so the decimals and separator match what the box will
    // show.
    return FigureFormat::text(88888.8888, figure, sep);
}

QTableView* gridView(QWidget* parent, const QString& name)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setWordWrap(false);
    grid->setTabKeyNavigation(false); // Tab leaves the grid
    return grid;
}

} // namespace

WorkspaceScreen::WorkspaceScreen(AppContext& ctx, Messages& messages, qint64 idFormula, WorkspaceServices services,
                                 QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messages(messages), m_services(std::move(services)),
      m_ws(ctx.conn(), ctx.gSepDecimal)
{
    setObjectName(QStringLiteral("frmoptimizacion"));
    // The UI is built before the load, so the models are already connected to the document when
    // the load fills it.
    buildUi();
    {
        // A formula that cannot be read is not opened: DbError goes to the opener, which reports it.
        WaitCursor wait;
        // The wait cursor's scope closes whether load returns or throws.
        m_ws.load(idFormula, m_messages);
    }
    // The first render draws the whole loaded state, since the screen's follow connection is made
    // only afterwards.
    render();
    connect(&m_ws.document(), &FormulaDocument::changed, this,
            [this](FormulaDocument::Changes what, qint64) { follow(what); });
    // The nutrient tab is the one shown first.
    m_tabs->setCurrentIndex(0);
}

WorkspaceScreen::~WorkspaceScreen()
{
    // The widgets outlive the members they call back into while the dialog tears them down.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
    m_totalsRow = nullptr;
}

// Runs the action and turns a DbError into an error screen with the failure text, the code and the
// text; it returns false so the caller can stop. Any other exception passes through.
bool WorkspaceScreen::guarded(const QString& failure, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const DbError& e) {
        m_messages.errorScreen(e.message(failure), e.code(), e.text());
        return false;
    }
}

void WorkspaceScreen::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);

    auto* header = new QGridLayout;
    // The label goes in column col and the box in col + 1; the label is made the box's buddy so
    // its Alt letter focuses the box.
    auto addField = [&](int row, int col, const QString& label, QLineEdit* box) {
        auto* l = new QLabel(label, this);
        l->setBuddy(box);
        header->addWidget(l, row, col);
        header->addWidget(box, row, col + 1);
    };
    m_formula = headerBox(this, QStringLiteral("txt_Formula"));
    m_codigo = headerBox(this, QStringLiteral("txt_CodFormula"));
    m_version = headerBox(this, QStringLiteral("txt_VerFormula"));
    m_creada = headerBox(this, QStringLiteral("txt_FecCFormula"));
    m_modificada = headerBox(this, QStringLiteral("txt_FecMFormula"));
    m_cantidad = new QLineEdit(this);
    m_cantidad->setObjectName(QStringLiteral("txt_cantidad"));
    m_cantidad->setAlignment(kRight);
    NumericInput::attach(m_cantidad, m_ctx.gSepDecimal);
    // The filter sees the quantity field's focus-out, which commits it, and its shortcut override,
    // which lends Ctrl+Z to the history.
    m_cantidad->installEventFilter(this);
    addField(0, 0, QStringLiteral("Producto"), m_formula);
    addField(0, 2, QStringLiteral("Código"), m_codigo);
    addField(0, 4, QStringLiteral("Versión"), m_version);
    addField(1, 0, QStringLiteral("Cantidad a elaborar"), m_cantidad);
    addField(1, 2, QStringLiteral("Creada"), m_creada);
    addField(1, 4, QStringLiteral("Modificada"), m_modificada);
    header->setColumnStretch(1, 3);

    auto* option1 = new QGroupBox(this);
    option1->setObjectName(QStringLiteral("Option1"));
    m_ingSeca = new QRadioButton(QStringLiteral("Mat. Seca"), option1);
    m_ingSeca->setObjectName(QStringLiteral("Option1_0"));
    m_ingHumeda = new QRadioButton(QStringLiteral("Mat. Húmeda"), option1);
    m_ingHumeda->setObjectName(QStringLiteral("Option1_1"));
    auto* o1 = new QHBoxLayout(option1);
    o1->addWidget(m_ingSeca);
    o1->addWidget(m_ingHumeda);
    header->addWidget(option1, 0, 6, 2, 1);
    // The workspace's basis is changed first, then all four buttons are set from the formula's
    // bases.
    connect(m_ingSeca, &QRadioButton::clicked, this, [this] {
        m_ws.setIngredientBasis(Basis::Dry);
        setBasisOptions();
    });
    connect(m_ingHumeda, &QRadioButton::clicked, this, [this] {
        m_ws.setIngredientBasis(Basis::AsFed);
        setBasisOptions();
    });
    layout->addLayout(header);

    // One editor delegate per grid: a view closes only the editors it opened.
    const CellEditorDelegate::Commit commit = [this](const QModelIndex& index,
                                                     const QString& text) -> FormulationWorkspace::EditOutcome {
        const auto* model = qobject_cast<const WorkspaceGridModel*>(index.model());
        FormulationWorkspace::EditOutcome outcome;
        // An index that belongs to some other model gives a default outcome.
        if (!model) return outcome;
        const bool ok = guarded(QStringLiteral("No es posible leer los valores del catálogo"), [&] {
            // editKind is dereferenced without a check: editors open only on columns that flags
            // marks editable, and those are exactly the columns with a kind.
            outcome = m_ws.commitEdit(*model->editKind(index.column()), model->fieldName(index.column()),
                                      model->idAt(index.row()), text);
        });
        // After a database failure and its error screen, the delegate gets a default outcome.
        if (!ok) return {};
        // A refusal text from the workspace is shown here; the outcome still goes back to the
        // delegate, which handles its editor.
        if (!outcome.message.isEmpty()) m_messages.error(outcome.message);
        return outcome;
    };
    m_prodDelegate = new CellEditorDelegate(m_ctx.gSepDecimal, commit, this);
    m_propDelegate = new CellEditorDelegate(m_ctx.gSepDecimal, commit, this);

    m_flexProd = gridView(this, QStringLiteral("flexProd"));
    m_prodModel = new WorkspaceGridModel(m_ws, WorkspaceGridModel::Grid::Ingredients, this);
    m_flexProd->setModel(m_prodModel);
    m_flexProd->setItemDelegate(m_prodDelegate);
    GridHelper::setColumns(m_flexProd, prodColumns());
    // Items are selected one cell at a time, so the current index names a single column, as
    // openEditor and showPopup need.
    m_flexProd->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Filtered for Enter, which opens the editor, and for resizes, which move the totals.
    m_flexProd->installEventFilter(this);
    // An approximate composition must not pass for a formula.
    m_sinSolucion = new QLabel(QStringLiteral("Sin solución: composición aproximada, no cumple los límites"), this);
    m_sinSolucion->setObjectName(QStringLiteral("lblSinSolucion"));
    m_sinSolucion->setAlignment(Qt::AlignCenter);
    m_sinSolucion->setAutoFillBackground(true);
    {
        QPalette pal = m_sinSolucion->palette();
        pal.setColor(QPalette::Window, GridHelper::vbColor(VbColor::Red));
        pal.setColor(QPalette::WindowText, GridHelper::vbColor(VbColor::White));
        m_sinSolucion->setPalette(pal);
        QFont bold = m_sinSolucion->font();
        bold.setBold(true);
        m_sinSolucion->setFont(bold);
    }
    m_sinSolucion->hide();
    layout->addWidget(m_sinSolucion);
    layout->addWidget(m_flexProd, 3);
    // A double click opens the cell's editor; a single click shows the finer figure for the share
    // and value columns.
    connect(m_flexProd, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { openEditor(m_flexProd, i.row(), i.column()); });
    connect(m_flexProd, &QTableView::clicked, this, [this](const QModelIndex& i) { showPopup(m_flexProd, i); });
    // Resizing a column, a change of the header's geometry or a horizontal scroll each moves the
    // totals to stay under their columns.
    connect(m_flexProd->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeTotals(); });
    connect(m_flexProd->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { placeTotals(); });
    connect(m_flexProd->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { placeTotals(); });
    // A popup covers one cell, so a vertical scroll hides it instead of leaving it over another
    // row.
    connect(m_flexProd->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { hidePopups(); });

    m_totalsRow = new QWidget(this);
    m_totalsRow->setObjectName(QStringLiteral("totales"));
    // Each total sits under an ingredient column. The dry-matter percentage is placed under the
    // Maximo column, and the rest under their own amount, share and cost columns.
    const struct {
        const char* name;
        const char* label;
        IngredientColumn column;
    } totals[] = {{"txtMatSeca", "% Mat.Seca", IngredientColumn::Maximo},
                  {"txtCanS", "Mat.Seca", IngredientColumn::CantidadSeca},
                  {"txtPorS", "%", IngredientColumn::PorcentajeSeca},
                  {"txtCanH", "Mat.Húmeda", IngredientColumn::CantidadHumeda},
                  {"txtPorH", "%", IngredientColumn::PorcentajeHumeda},
                  {"txtCosTot", "Costo Total", IngredientColumn::CostoTotal}};
    for (const auto& t : totals) {
        auto* box = readOnlyBox(m_totalsRow, QString::fromLatin1(t.name));
        box->setAlignment(kRight);
        auto* label = new QLabel(QString::fromUtf8(t.label), m_totalsRow);
        // The label's name is "lbl" plus the box name after its first three letters: "txtCanS"
        // gives "lblCanS".
        label->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(t.name).mid(3));
        m_totalBoxes.push_back({box, label, t.column});
    }
    // There is room for one label, a 2-pixel gap and one box, as placeTotals lays them out, plus 2
    // spare pixels.
    m_totalsRow->setMinimumHeight(m_totalBoxes.front().label->sizeHint().height() +
                                  m_totalBoxes.front().box->sizeHint().height() + 4);
    layout->addWidget(m_totalsRow);
    // This runs after setColumns and after the labels exist, since it widens columns to fit their
    // labels.
    fitTotalColumns();

    auto* bottom = new QHBoxLayout;
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    auto* nutTab = new QWidget;
    auto* nutLayout = new QVBoxLayout(nutTab);
    m_flexProp = gridView(nutTab, QStringLiteral("flexProp"));
    m_propModel = new WorkspaceGridModel(m_ws, WorkspaceGridModel::Grid::Nutrients, this);
    m_flexProp->setModel(m_propModel);
    m_flexProp->setItemDelegate(m_propDelegate);
    GridHelper::setColumns(m_flexProp, propColumns());
    m_flexProp->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_flexProp->installEventFilter(this);
    nutLayout->addWidget(m_flexProp);
    connect(m_flexProp, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { openEditor(m_flexProp, i.row(), i.column()); });
    connect(m_flexProp, &QTableView::clicked, this, [this](const QModelIndex& i) { showPopup(m_flexProp, i); });
    connect(m_flexProp->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { hidePopups(); });
    m_tabs->addTab(nutTab, QStringLiteral("Nutrientes"));
    auto* baseTab = new QWidget;
    auto* baseLayout = new QVBoxLayout(baseTab);
    auto* option2 = new QGroupBox(baseTab);
    option2->setObjectName(QStringLiteral("Option2"));
    m_nutSeca = new QRadioButton(QStringLiteral("Base Seca"), option2);
    m_nutSeca->setObjectName(QStringLiteral("Option2_0"));
    m_nutHumeda = new QRadioButton(QStringLiteral("Base Húmeda"), option2);
    m_nutHumeda->setObjectName(QStringLiteral("Option2_1"));
    auto* o2 = new QVBoxLayout(option2);
    o2->addWidget(m_nutSeca);
    o2->addWidget(m_nutHumeda);
    auto* hint = new QLabel(
        QStringLiteral("Indique el Tipo de Base utilizada para expresar los nutrientes de la fórmula"), baseTab);
    hint->setWordWrap(true);
    baseLayout->addWidget(hint);
    baseLayout->addWidget(option2);
    baseLayout->addStretch();
    // The tab's caption is left empty here; setBasisOptions sets it from the workspace's
    // baseNutCaption.
    m_tabs->addTab(baseTab, QString());
    connect(m_nutSeca, &QRadioButton::clicked, this, [this] {
        m_ws.setNutrientBasis(Basis::Dry);
        setBasisOptions();
    });
    connect(m_nutHumeda, &QRadioButton::clicked, this, [this] {
        m_ws.setNutrientBasis(Basis::AsFed);
        setBasisOptions();
    });
    bottom->addWidget(m_tabs, 3);

    // When an editor ends, focus and the current cell go back to the grid at the edited position.
    connect(m_prodDelegate, &CellEditorDelegate::editFinished, this,
            [this](const QModelIndex& index, bool) { afterEdit(m_flexProd, index); });
    connect(m_propDelegate, &CellEditorDelegate::editFinished, this,
            [this](const QModelIndex& index, bool) { afterEdit(m_flexProp, index); });

    auto* side = new QVBoxLayout;
    auto* costs = new QGridLayout;
    m_cosS = readOnlyBox(this, QStringLiteral("txtCosS"));
    m_cosH = readOnlyBox(this, QStringLiteral("txtCosH"));
    m_cosS->setAlignment(kRight);
    m_cosH->setAlignment(kRight);
    costs->addWidget(new QLabel(QStringLiteral("Costo U. Seca"), this), 0, 0);
    costs->addWidget(m_cosS, 0, 1);
    costs->addWidget(new QLabel(QStringLiteral("Costo U.Húmeda"), this), 1, 0);
    costs->addWidget(m_cosH, 1, 1);
    side->addLayout(costs);

    // Side buttons are never auto-default, so Enter, which opens a grid's editor, never presses
    // one of them.
    auto button = [&](const QString& name, const QString& caption, auto slot) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        side->addWidget(b);
        return b;
    };
    button(QStringLiteral("cmdFormular"), QStringLiteral("&Formular Mínimo Costo"), [this] { cmdFormular(); });
    button(QStringLiteral("cmdGrabar"), CommandWords::grabar(), [this] { cmdGrabar(); });
    button(QStringLiteral("cmdCancelar"), CommandWords::cancelar(), [this] { cmdCancelar(); });
    // Every letter of "Imprimir" already has an owner here: Ctrl+P and the menu reach it by keyboard.
    if (m_services.print) button(QStringLiteral("cmdImprimir"), QStringLiteral("Imprimir"), [this] { cmdImprimir(); });
    button(QStringLiteral("cmdComoProducto"), QStringLiteral("Guardar como &Ingrediente"),
           [this] { cmdComoIngrediente(); });
    button(QStringLiteral("cmdRecalcular"), QStringLiteral("&Recalcular Valores"), [this] { cmdRecalcular(); });
    button(QStringLiteral("cmdComposicion"), QStringLiteral("&Composición"), [this] { cmdComposicion(); });
    button(QStringLiteral("Command1"), QStringLiteral("Análi&sis de Resultados"), [this] { cmdAnalisis(); });
    // Optional services add their buttons only when set; the slots check the service again.
    if (m_services.showNutrientValues)
        button(QStringLiteral("cmdVerNutrientes"), QStringLiteral("Ver &Nutrientes"), [this] { cmdVerNutrientes(); });
    button(QStringLiteral("cmdActualizarMS"), QStringLiteral("Actualizar &M.Seca"), [this] { updateDryMatter(); });
    button(QStringLiteral("cmdActualizarPrecios"), QStringLiteral("Actualizar &Precios"), [this] { updatePrices(); });

    auto imageButton = [&](QBoxLayout* row, const QString& name, const QString& tip, QStyle::StandardPixmap icon,
                           void (WorkspaceScreen::*slot)()) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setIcon(style()->standardIcon(icon));
        connect(b, &QToolButton::clicked, this, slot);
        row->addWidget(b);
    };
    auto* ingRow = new QHBoxLayout;
    ingRow->addWidget(new QLabel(QStringLiteral("Ingredientes"), this));
    if (m_services.pickIngredient)
        imageButton(ingRow, QStringLiteral("cmdAgregarIngrediente"), QStringLiteral("Agregar ingrediente"),
                    QStyle::SP_FileDialogNewFolder, &WorkspaceScreen::addIngredient);
    imageButton(ingRow, QStringLiteral("cmdQuitarIngrediente"), QStringLiteral("Quitar ingrediente"),
                QStyle::SP_TrashIcon, &WorkspaceScreen::removeIngredient);
    side->addLayout(ingRow);
    auto* nutRow = new QHBoxLayout;
    nutRow->addWidget(new QLabel(QStringLiteral("Nutrientes"), this));
    if (m_services.pickNutrient)
        imageButton(nutRow, QStringLiteral("cmdAgregarNutriente"), QStringLiteral("Agregar nutriente"),
                    QStyle::SP_FileDialogNewFolder, &WorkspaceScreen::addNutrient);
    imageButton(nutRow, QStringLiteral("cmdQuitarNutriente"), QStringLiteral("Quitar nutriente"), QStyle::SP_TrashIcon,
                &WorkspaceScreen::removeNutrient);
    side->addLayout(nutRow);
    side->addStretch();
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("cmdSalir"));
    close->setToolTip(QStringLiteral("Salir"));
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // Closing goes through closeEvent, which ends edits and offers to save.
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    side->addWidget(close, 0, Qt::AlignRight);
    bottom->addLayout(side, 1);
    layout->addLayout(bottom, 2);

    // Text8 shows an ingredient's share in detail and Text2 a nutrient's value. Both are filtered
    // so that losing focus or a click hides them.
    m_text8 = popupBox(this, QStringLiteral("Text8"));
    m_text2 = popupBox(this, QStringLiteral("Text2"));
    for (QLineEdit* e : {m_text8, m_text2}) e->installEventFilter(this);

    buildMenu(bar);
    // This runs last, once every widget and the menu exist, since the minimums depend on their
    // fonts and column widths.
    fitMinimumSizes();
    resize(1100, 720);
}

void WorkspaceScreen::fitMinimumSizes()
{
    // No box narrower than its widest expected text, so a small window never cuts a figure; the
    // window's minimum follows from the layout.
    const QChar sep = m_ctx.gSepDecimal;
    const auto fit = [](QLineEdit* box, const QString& text) { box->setMinimumWidth(widthToShow(box, text)); };
    fit(m_cantidad, widest(Figure::Amount, sep));
    fit(m_codigo, QString(20, u'0')); // codes are 20 characters at most
    fit(m_version, QStringLiteral("00000"));
    fit(m_creada, QStringLiteral("00/00/0000"));
    fit(m_modificada, QStringLiteral("00/00/0000"));
    fit(m_cosS, widest(Figure::Money, sep));
    fit(m_cosH, widest(Figure::Money, sep));
    fit(m_formula, QString(30, u'n')); // a good part of a long product name

    // Each grid keeps room for all its columns and a few rows, so the totals under the ingredient grid
    // never scroll out of sight.
    for (QTableView* grid : {m_flexProd, m_flexProp}) {
        // The minimum width is both frames, a scroll bar, 20 average characters for the stretched
        // name column, and the width of every visible fixed column.
        int width = 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid) +
                    grid->fontMetrics().averageCharWidth() * 20; // the name column
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c) && grid->horizontalHeader()->sectionResizeMode(c) != QHeaderView::Stretch)
                width += grid->columnWidth(c);
        grid->setMinimumWidth(width);
        // Both frames, the header and four rows of the default height.
        grid->setMinimumHeight(2 * grid->frameWidth() + grid->horizontalHeader()->sizeHint().height() +
                               4 * grid->verticalHeader()->defaultSectionSize());
    }
}

void WorkspaceScreen::buildMenu(QMenuBar* bar)
{
    // Alt letters: "Opciones" O; its submenus take letters no button of the screen has.
    QMenu* opciones = bar->addMenu(QStringLiteral("&Opciones"));
    opciones->setObjectName(QStringLiteral("mnuOpciones"));
    auto add = [this](QMenu* menu, const QString& name, const QString& caption, auto slot) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* formula = opciones->addMenu(QStringLiteral("Fórm&ula"));
    formula->setObjectName(QStringLiteral("mnuFormula"));
    add(formula, QStringLiteral("mnuFormular"), QStringLiteral("Formular mínimo costo"), [this] { cmdFormular(); });
    formula->addSeparator();
    add(formula, QStringLiteral("mnuGrabar"), QStringLiteral("Grabar"), [this] { cmdGrabar(); });
    add(formula, QStringLiteral("mnuCancelar"), QStringLiteral("Cancelar"), [this] { cmdCancelar(); });
    // The print action is also added to the dialog with a window context, so Ctrl+P works anywhere
    // in the window, not only with the menu open.
    if (m_services.print) {
        QAction* print = add(formula, QStringLiteral("mnuImprimir"), QStringLiteral("Imprimir"), [this] { cmdImprimir(); });
        print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
        print->setShortcutContext(Qt::WindowShortcut);
        addAction(print);
    }
    formula->addSeparator();
    add(formula, QStringLiteral("mnuComoProducto"), QStringLiteral("Guardar como Ingrediente"),
        [this] { cmdComoIngrediente(); });
    add(formula, QStringLiteral("mnuRecalcular"), QStringLiteral("Recalcular Valores"), [this] { cmdRecalcular(); });
    add(formula, QStringLiteral("mnuComposicion"), QStringLiteral("Composición de la fórmula"),
        [this] { cmdComposicion(); });
    add(formula, QStringLiteral("mnuanalisis"), QStringLiteral("Análisis de resultados"), [this] { cmdAnalisis(); });
    add(formula, QStringLiteral("mnuDiagnostico"), QStringLiteral("Diagnóstico de la fórmula"),
        [this] { cmdDiagnostico(); });
    // The last entry added is the diagnosis. It starts disabled, and renderSolution enables it
    // only while the document has no solution.
    m_mnuDiagnostico = formula->actions().constLast();
    m_mnuDiagnostico->setEnabled(false);
    formula->addSeparator();
    // The entries name the step they undo or redo ("Deshacer Formular Mínimo Costo").
    QUndoStack& history = m_ws.document().history();
    // The stack's actions keep their own enabled state and the text of the step in step with the
    // history.
    QAction* undo = history.createUndoAction(this, QStringLiteral("Deshacer"));
    undo->setObjectName(QStringLiteral("mnuDeshacer"));
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    undo->setShortcutContext(Qt::WindowShortcut);
    QAction* redo = history.createRedoAction(this, QStringLiteral("Rehacer"));
    redo->setObjectName(QStringLiteral("mnuRehacer"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    redo->setShortcutContext(Qt::WindowShortcut);
    // A step is taken only once a cell edit or the quantity field is ended.
    for (QAction* a : {undo, redo}) {
        formula->addAction(a);
        // The actions are added to the dialog as well, so their shortcuts work with focus anywhere
        // in the window.
        addAction(a);
    }
    // The stack's own undo and redo connections are cut and replaced by stepHistory. An open cell
    // edit or a typed quantity is ended, and becomes its own step, before the history moves.
    disconnect(undo, &QAction::triggered, &history, nullptr);
    disconnect(redo, &QAction::triggered, &history, nullptr);
    connect(undo, &QAction::triggered, this, [this] { stepHistory(true); });
    connect(redo, &QAction::triggered, this, [this] { stepHistory(false); });
    m_undo = undo;
    m_redo = redo;

    QMenu* nutrientes = opciones->addMenu(QStringLiteral("Nu&trientes"));
    nutrientes->setObjectName(QStringLiteral("mnuNutrientes"));
    if (m_services.pickNutrient)
        add(nutrientes, QStringLiteral("mnuAgregarNutriente"), QStringLiteral("Agregar"), [this] { addNutrient(); });
    add(nutrientes, QStringLiteral("mnuQuitarNutriente"), QStringLiteral("Quitar"), [this] { removeNutrient(); });

    QMenu* ingredientes = opciones->addMenu(QStringLiteral("Ingre&dientes"));
    ingredientes->setObjectName(QStringLiteral("mnuIngredientes"));
    if (m_services.pickIngredient)
        add(ingredientes, QStringLiteral("mnuAgregarIngrediente"), QStringLiteral("Agregar"),
            [this] { addIngredient(); });
    add(ingredientes, QStringLiteral("mnuQuitarIngrediente"), QStringLiteral("Quitar"), [this] { removeIngredient(); });
    if (m_services.showNutrientValues) {
        ingredientes->addSeparator();
        add(ingredientes, QStringLiteral("mnuVerNutrientes"), QStringLiteral("Ver Nutrientes del ingrediente"),
            [this] { cmdVerNutrientes(); });
    }
    ingredientes->addSeparator();
    add(ingredientes, QStringLiteral("mnuActualizarMS"), QStringLiteral("Actualizar Materia Seca"),
        [this] { updateDryMatter(); });
    add(ingredientes, QStringLiteral("mnuActualizarPrecios"), QStringLiteral("Actualizar Precios"),
        [this] { updatePrices(); });
    opciones->addSeparator();
    QAction* salir = opciones->addAction(CommandWords::salir());
    salir->setObjectName(QStringLiteral("mnuSalir"));
    connect(salir, &QAction::triggered, this, &QWidget::close);
}

void WorkspaceScreen::renderTitle()
{
    QString title = QStringLiteral("Fórmulas");
    QString cliente = m_ws.formula().header.cliente;
    // A saved formula shows its own customer; a new one the customer in force.
    if (m_ws.formulaId() == 0 && m_ctx.gIdCliente >= 1)
        guarded(QStringLiteral("No es posible leer el Cliente"),
                [&] { cliente = FormulaRepository::customerName(m_ctx.conn(), m_ctx.gIdCliente).value_or(QString()); });
    if (!cliente.isEmpty()) title += QStringLiteral(" - ") + cliente;
    setWindowTitle(title);
}

void WorkspaceScreen::stepHistory(bool back)
{
    // An edit that is refused stops the undo or redo; the user must fix or end it first.
    if (!endEdits()) return;
    // The popups' figures may no longer hold after the step, so they are hidden.
    hidePopups();
    QUndoStack& history = m_ws.document().history();
    back ? history.undo() : history.redo();
}

void WorkspaceScreen::follow(FormulaDocument::Changes what)
{
    using D = FormulaDocument;
    // Each kind of change re-renders only its part. Ingredient-list changes touch the banner, the
    // totals and the current cells, and a single-line change touches the totals.
    if (what & D::Header) renderHeader();
    if (what & (D::Solution | D::Analysis | D::Ingredients)) renderSolution();
    if (what & D::Bases) setBasisOptions();
    if (what & D::BatchField) renderQuantity();
    if (what & (D::Totals | D::Ingredients | D::IngredientRow)) renderTotals();
    if (what & (D::Ingredients | D::Nutrients)) {
        // As a freshly bound grid, the first data row is current.
        for (QTableView* grid : {m_flexProd, m_flexProp})
            if (!grid->currentIndex().isValid() && grid->model()->rowCount() > 0)
                grid->setCurrentIndex(grid->model()->index(0, 1));
    }
}

void WorkspaceScreen::renderQuantity()
{
    // Text the user is typing stays while it reads as the document's figure; otherwise the field shows
    // the document's text, so an undo gives back the text that was there.
    const QString typing = m_cantidad->text();
    // The typed text stays while it differs from the last shown text but parses to the document's
    // batch. Example: "100" shown, "0100" typed, batch 100: the field is left as typed.
    if (typing != m_quantityShown && NumberFormat::parse(typing) == m_ws.document().batch().value) return;
    // Otherwise the field takes the document's text, and setText runs only when that text differs,
    // so an equal field keeps its cursor and its own undo.
    m_quantityShown = m_ws.quantityText();
    if (typing != m_quantityShown) m_cantidad->setText(m_quantityShown);
}

void WorkspaceScreen::render()
{
    renderHeader();
    renderQuantity();
    setBasisOptions();
    // Both models take the current lines explicitly, whatever they already followed during the
    // load.
    m_prodModel->refresh();
    m_propModel->refresh();
    // As a freshly bound grid, the first data row is current.
    for (QTableView* grid : {m_flexProd, m_flexProp})
        if (!grid->currentIndex().isValid() && grid->model()->rowCount() > 0)
            grid->setCurrentIndex(grid->model()->index(0, 1));
    renderTotals();
    renderSolution();
}

void WorkspaceScreen::renderSolution()
{
    const FormulaDocument& doc = m_ws.document();
    // The red banner shows while the composition is approximate; the diagnosis entry is enabled
    // only while there is no solution.
    m_sinSolucion->setVisible(doc.approximate());
    m_mnuDiagnostico->setEnabled(doc.withoutSolution());
}

void WorkspaceScreen::renderHeader()
{
    const FormulaHeaderData& h = m_ws.formula().header;
    const bool saved = h.id != 0;
    // An unsaved formula (id 0) leaves the name, code and version blank; the dates are formatted
    // either way.
    m_formula->setText(saved ? h.producto : QString());
    m_formula->setCursorPosition(0); // a name longer than the box shows its beginning
    m_codigo->setText(saved ? h.codigo : QString());
    m_version->setText(saved ? QString::number(h.version) : QString());
    m_creada->setText(DateFormat::format(h.creada, QStringLiteral("dd/mm/yyyy")));
    m_modificada->setText(DateFormat::format(h.modificada, QStringLiteral("dd/mm/yyyy")));
    renderTitle();
}

void WorkspaceScreen::renderTotals()
{
    const FormulaTotals& t = m_ws.totals();
    const bool shown = m_ws.totalsShown();
    // The texts follow the order of the totals table in buildUi: dry matter, dry amount, dry
    // share, as-fed amount, as-fed share and total cost.
    const QString texts[] = {m_ws.text(t.materiaSeca, Figure::DryMatter),    m_ws.text(t.cantidadSeca, Figure::TotalAmount),
                             m_ws.text(t.porcentajeSeca, Figure::TotalShare), m_ws.text(t.cantidadHumeda, Figure::TotalAmount),
                             m_ws.text(t.porcentajeHumeda, Figure::TotalShare), m_ws.text(t.costoTotal, Figure::Money)};
    // While the workspace says totals are not shown, every total box and both costs are emptied.
    for (std::size_t i = 0; i < m_totalBoxes.size(); ++i) m_totalBoxes[i].box->setText(shown ? texts[i] : QString());
    m_cosS->setText(shown ? m_ws.text(t.costoSeca, Figure::Money) : QString());
    m_cosH->setText(shown ? m_ws.text(t.costoHumeda, Figure::Money) : QString());
    // Shares that do not add up to 100 are painted red.
    for (auto& tb : m_totalBoxes) {
        const bool isPorS = tb.column == IngredientColumn::PorcentajeSeca;
        const bool isPorH = tb.column == IngredientColumn::PorcentajeHumeda;
        if (!isPorS && !isPorH) continue;
        // Red is only for shown totals that the workspace finds off on that basis; otherwise the
        // box is reset to white on black.
        const bool red = shown && m_ws.shareTotalOff(isPorS ? Basis::Dry : Basis::AsFed);
        QPalette pal = tb.box->palette();
        pal.setColor(QPalette::Base, GridHelper::vbColor(red ? VbColor::Red : VbColor::White));
        pal.setColor(QPalette::Text, GridHelper::vbColor(red ? VbColor::White : VbColor::Black));
        tb.box->setPalette(pal);
    }
    // Texts change widths, so the boxes are placed again.
    placeTotals();
}

void WorkspaceScreen::fitTotalColumns()
{
    // A total's label must not be cut: its column is widened when the label needs more room.
    const int margin = Twips::toPixels(50, this);
    for (const auto& tb : m_totalBoxes) {
        const int column = static_cast<int>(tb.column);
        const int needed = tb.label->sizeHint().width() + margin;
        if (m_flexProd->columnWidth(column) < needed) m_flexProd->setColumnWidth(column, needed);
    }
}

void WorkspaceScreen::placeTotals()
{
    // This is called from signals and events that can come before the totals exist or after the
    // destructor nulled m_totalsRow.
    if (!m_totalsRow || !m_flexProd) return;
    // origin converts viewport x to totals-row x. Example: viewport at x=30 in the dialog and the
    // row at x=10 give origin 20.
    const int origin = m_flexProd->viewport()->mapTo(this, QPoint(0, 0)).x() - m_totalsRow->x();
    const int nudge = Twips::toPixels(20, this);
    const int labelHeight = m_totalBoxes.front().label->sizeHint().height();
    const int boxHeight = m_totalBoxes.front().box->sizeHint().height();
    for (auto& tb : m_totalBoxes) {
        const int column = static_cast<int>(tb.column);
        // columnViewportPosition already includes the horizontal scroll, so the boxes follow the
        // grid. Example: origin 20, a column at 200 and a nudge of 1 pixel give left 219.
        const int left = origin + m_flexProd->columnViewportPosition(column) - nudge;
        const int width = m_flexProd->columnWidth(column);
        // A label may be wider than its column; the box always keeps the column's width.
        tb.label->setGeometry(left, 0, std::max(width, tb.label->sizeHint().width()), labelHeight);
        tb.box->setGeometry(left, labelHeight + 2, width, boxHeight);
    }
}

void WorkspaceScreen::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeTotals();
}

void WorkspaceScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    placeTotals();
}

void WorkspaceScreen::setBasisOptions()
{
    const Formula& f = m_ws.formula();
    m_ingSeca->setChecked(f.ingredientBasis == Basis::Dry);
    m_ingHumeda->setChecked(f.ingredientBasis == Basis::AsFed);
    m_nutSeca->setChecked(f.nutrientBasis == Basis::Dry);
    m_nutHumeda->setChecked(f.nutrientBasis == Basis::AsFed);
    m_tabs->setTabText(1, m_ws.baseNutCaption());
}

QRect WorkspaceScreen::cellRect(QTableView* grid, const QModelIndex& index) const
{
    const QRect r = grid->visualRect(index);
    // The popups are children of the dialog, so the cell's viewport rectangle is mapped into
    // dialog coordinates.
    return QRect(grid->viewport()->mapTo(this, r.topLeft()), r.size());
}

qint64 WorkspaceScreen::currentId(QTableView* grid) const
{
    const QModelIndex i = grid->currentIndex();
    // 0 when the grid has no current cell, the same id idAt gives for a row out of range.
    return i.isValid() ? static_cast<const WorkspaceGridModel*>(grid->model())->idAt(i.row()) : 0;
}

void WorkspaceScreen::openEditor(QTableView* grid, int row, int column)
{
    auto* model = static_cast<WorkspaceGridModel*>(grid->model());
    // A position out of range, such as a double click below the last row, does nothing.
    if (row < 0 || row >= model->rowCount() || column < 0 || column >= model->columnCount()) return;
    hidePopups();
    const QModelIndex index = model->index(row, column);
    grid->setCurrentIndex(index);
    // A double click on an ingredient's name opens that ingredient through the editIngredient
    // service instead of a cell editor; afterwards the catalogue marks of that line are read
    // again.
    if (grid == m_flexProd && static_cast<IngredientColumn>(column) == IngredientColumn::Nombre) {
        if (!m_services.editIngredient) return;
        const qint64 id = model->idAt(row);
        {
            WaitCursor wait;
            m_services.editIngredient(this, id);
        }
        guarded(QStringLiteral("No es posible leer el Ingrediente"), [&] { m_ws.refreshCatalogueMarks(id); });
        return;
    }
    // A column without an edit kind opens nothing.
    if (!model->editKind(column)) return;
    grid->edit(index);
}

void WorkspaceScreen::afterEdit(QTableView* grid, const QModelIndex& index)
{
    const int row = index.row();
    const int column = index.column();
    grid->setFocus();
    // The edited row may be gone after the commit, so the current cell is restored only while the
    // position is still in range.
    if (row >= 0 && row < grid->model()->rowCount() && column < grid->model()->columnCount()) {
        const QModelIndex back = grid->model()->index(row, column);
        grid->setCurrentIndex(back);
        // In the nutrient grid the edited row is scrolled to the top.
        if (grid == m_flexProp) grid->scrollTo(back, QAbstractItemView::PositionAtTop);
    }
}

bool WorkspaceScreen::endCellEdit()
{
    // && stops at the ingredient grid's editor: if that one refuses, the nutrient grid's editor is
    // not touched.
    return m_prodDelegate->finishOpenEdit(false) && m_propDelegate->finishOpenEdit(false);
}

void WorkspaceScreen::hidePopups()
{
    m_text8->hide();
    m_text2->hide();
}

void WorkspaceScreen::showPopup(QTableView* grid, const QModelIndex& index)
{
    hidePopups();
    if (!index.isValid()) return;
    const qint64 id = static_cast<const WorkspaceGridModel*>(grid->model())->idAt(index.row());
    QLineEdit* popup = nullptr;
    if (grid == m_flexProd) {
        const auto column = static_cast<IngredientColumn>(index.column());
        // Only the two share columns of the ingredient grid have a detail popup, which shows the
        // share in the ShareDetail figure.
        if (column != IngredientColumn::PorcentajeSeca && column != IngredientColumn::PorcentajeHumeda) return;
        const IngredientLine* l = m_ws.formula().ingredient(id);
        if (!l) return;
        const double v = l->porcentaje(column == IngredientColumn::PorcentajeSeca ? Basis::Dry : Basis::AsFed);
        m_text8->setText(m_ws.text(v, Figure::ShareDetail));
        popup = m_text8;
    } else {
        if (static_cast<NutrientColumn>(index.column()) != NutrientColumn::Valor) return;
        const NutrientLine* n = m_ws.formula().nutrient(id);
        // A nutrient with no value shows nothing.
        if (!n || !n->valor) return;
        m_text2->setText(m_ws.text(*n->valor, Figure::NutrientLevelDetail));
        popup = m_text2;
    }
    QRect rect = cellRect(grid, index);
    // The popup is at least the cell's width, and wider when the text plus 16 pixels needs more.
    rect.setWidth(std::max(rect.width(), popup->fontMetrics().horizontalAdvance(popup->text()) + 16));
    popup->setGeometry(rect);
    popup->show();
    // Raised, so it shows above the grid it covers.
    popup->raise();
}

bool WorkspaceScreen::leaveQuantity(bool always)
{
    // The error message takes the focus and causes another focus-out while the check runs; this
    // flag stops that second check.
    if (m_quantityChecking) return true;
    // Passing through the field is no edit: an untouched total would become a step of its own.
    if (!always && m_cantidad->text() == m_quantityShown) return true;
    m_quantityChecking = true;
    const QString typed = m_cantidad->text();
    const auto outcome = m_ws.setBatchQuantity(typed);
    // stay means the workspace refused the quantity. The message is shown and focus goes back to
    // the field, so the user corrects it there.
    if (outcome.stay) {
        m_messages.error(outcome.message);
        m_cantidad->setFocus();
    } else if (m_cantidad->text() == typed) {
        m_quantityShown = typed;
    }
    m_quantityChecking = false;
    return !outcome.stay;
}

bool WorkspaceScreen::endEdits()
{
    // The cell edit ends first, then the quantity; a refusal of either stops the caller.
    return endCellEdit() && leaveQuantity();
}

bool WorkspaceScreen::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_text8 || watched == m_text2) &&
        (event->type() == QEvent::FocusOut || event->type() == QEvent::MouseButtonPress)) {
        static_cast<QWidget*>(watched)->hide();
        // Returning false lets the focus-out or the click carry on to the popup.
        return false;
    }
    if (watched == m_cantidad && event->type() == QEvent::ShortcutOverride && m_undo) {
        // The window opens with the focus here: with no typing of its own to undo, the field leaves
        // the keys to the formula's history.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        // Swallowing the override keeps the line edit from claiming the key, so the window's undo
        // or redo action fires. While the field has its own typing to undo or redo, it keeps the
        // keys.
        if ((m_undo->shortcuts().contains(pressed) && !m_cantidad->isUndoAvailable()) ||
            (m_redo->shortcuts().contains(pressed) && !m_cantidad->isRedoAvailable()))
            return true;
    }
    if (watched == m_cantidad && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Losing focus to a popup menu or to another window is not leaving the field, so opening
        // the menu or a message box does not commit it.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) leaveQuantity();
        return false;
    }
    if ((watched == m_flexProd || watched == m_flexProp) && event->type() == QEvent::KeyPress) {
        auto* grid = static_cast<QTableView*>(watched);
        // Enter on a grid opens the current cell's editor and is consumed, so it never reaches the
        // dialog.
        if (NumericInput::isEnter(static_cast<QKeyEvent*>(event))) {
            const QModelIndex i = grid->currentIndex();
            if (i.isValid()) openEditor(grid, i.row(), i.column());
            return true;
        }
    }
    if (watched == m_flexProd && event->type() == QEvent::Resize) placeTotals();
    return QDialog::eventFilter(watched, event);
}

void WorkspaceScreen::keyPressEvent(QKeyEvent* event)
{
    // Esc only ever discards a cell edit; it never closes the formula.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WorkspaceScreen::closeEvent(QCloseEvent* event)
{
    // An edit that cannot end keeps the window open.
    if (!endEdits()) {
        event->ignore();
        return;
    }
    if (m_ws.modified()) {
        switch (m_messages.askYesNoCancel(QStringLiteral("¿Desea Grabar las Modificaciones?"))) {
        case Messages::Answer::Yes:
            // With Yes the window closes only if the save succeeds; Cancel, or a failed or
            // declined save, keeps it open.
            if (!cmdGrabar()) {
                event->ignore();
                return;
            }
            break;
        case Messages::Answer::No:
            break;
        case Messages::Answer::Cancel:
            event->ignore();
            return;
        }
    }
    QDialog::closeEvent(event);
}

void WorkspaceScreen::showNotice(const Notice& notice)
{
    m_messages.show(notice.icon, notice.text, notice.title);
    // Some notices point back at the quantity, which then gets the focus.
    if (notice.focusQuantity) m_cantidad->setFocus();
}

void WorkspaceScreen::cmdFormular()
{
    if (!endCellEdit()) return;
    // A refused quantity is reported once, by the field itself.
    if (!leaveQuantity()) return;
    FormulationRun run;
    const bool ok = guarded(QStringLiteral("No es posible leer los valores del catálogo"), [&] {
        WaitCursor wait;
        // The workspace formulates from the quantity field's text as it now stands.
        run = m_ws.formulate(m_cantidad->text());
    });
    if (!ok) return;
    for (const Notice& n : run.notices) showNotice(n);
    // The contributions screen appears only when the run gives a caption; aportesNotice is read
    // whenever the caption is set.
    if (run.aportesCaption) {
        ContributionsScreen aportes(m_messages, run.aportes, *run.aportesCaption, *run.aportesNotice, m_ctx.gSepDecimal,
                                    this);
        aportes.exec();
    }
    // A run without a solution opens the diagnosis straight away.
    if (run.withoutSolution) cmdDiagnostico();
}

void WorkspaceScreen::cmdCancelar()
{
    // Both editors are finished with true and endEdits is not called, so a refused value never
    // blocks the cancel. The workspace then reloads the formula.
    m_prodDelegate->finishOpenEdit(true);
    m_propDelegate->finishOpenEdit(true);
    guarded(QStringLiteral("No es posible leer la Fórmula"), [&] {
        WaitCursor wait;
        m_ws.reload(m_messages);
    });
}

void WorkspaceScreen::cmdImprimir()
{
    if (!endEdits()) return;
    // An approximate composition is never printed; the refusal uses the service's own sentence.
    if (m_ws.document().approximate()) {
        m_messages.error(FormulationService::approximateSentence() +
                         QStringLiteral(" No se puede imprimir ni exportar."));
        return;
    }
    // The report is built from the formula, its totals, whether the totals are shown, the decimal
    // separator and today's date.
    m_services.print(this, FormulaReport::from(m_ws.formula(), m_ws.totals(), m_ws.totalsShown(), false,
                                               m_ctx.gSepDecimal, QDate::currentDate()));
}

bool WorkspaceScreen::cmdGrabar()
{
    // The header screen is handed the batch as shown, typed or not.
    if (!endCellEdit() || !leaveQuantity(true)) return false;
    // Without a header service nothing is saved, and false makes closeEvent keep the window open.
    if (!m_services.askHeader) return false;
    // An approximate composition is saved only if the user confirms a question whose default is
    // No.
    if (m_ws.document().approximate() &&
        !m_messages.askNoByDefault(FormulationService::approximateSentence() + QStringLiteral(" ¿Desea grabarla igual?")))
        return false;
    const Formula& f = m_ws.formula();
    // The header screen gets the id, quantity and both bases, and returns a writer, or nothing
    // when cancelled.
    const auto writer = m_services.askHeader(this, {f.header.id, f.cantidad, f.ingredientBasis, f.nutrientBasis});
    if (!writer) return false;
    // Nothing is written on a failure or a refused conflict; the workspace keeps what the user did.
    qint64 id = 0;
    const bool saved = guarded(QStringLiteral("No es posible grabar el Registro"), [&] {
        WaitCursor wait;
        id = m_ws.save(*writer, m_messages);
    });
    // Success needs both no database error and a positive id, which closeEvent relies on before
    // closing.
    return saved && id > 0;
}

void WorkspaceScreen::cmdVerNutrientes()
{
    if (!m_services.showNutrientValues) return;
    // The ingredient on the grid's current row; with no current row, or a line not found, nothing
    // is shown.
    const IngredientLine* l = m_ws.formula().ingredient(currentId(m_flexProd));
    if (!l) return;
    m_services.showNutrientValues(this, l->id, l->nombre.trimmed());
}

void WorkspaceScreen::cmdRecalcular()
{
    // A formula without ingredients is not recalculated.
    if (!endEdits() || m_ws.formula().ingredients.empty()) return;
    hidePopups();
    const auto request = RecalculationScreen::ask(m_messages, m_ctx.gSepDecimal, m_ws.formula().ingredientBasis, this);
    if (!request) return;
    guarded(QStringLiteral("No es posible leer los valores del catálogo"), [&] {
        WaitCursor wait;
        // The workspace rescales to the requested quantity, keeping or widening the nutrient list
        // as chosen.
        m_ws.recalculate(request->cantidad, request->keepNutrients);
    });
}

void WorkspaceScreen::cmdComoIngrediente()
{
    if (!endEdits()) return;
    hidePopups();
    // An approximate composition is refused with the service's sentence before any screen opens.
    if (m_ws.document().approximate()) {
        m_messages.error(FormulationService::approximateSentence() +
                         QStringLiteral(" No se puede guardar como ingrediente."));
        return;
    }
    AsIngredientScreen screen(m_ctx, m_messages, m_ws.formula(), m_ws.totals(), this);
    screen.exec();
}

void WorkspaceScreen::cmdComposicion()
{
    if (!endEdits()) return;
    CompositionTable table;
    if (!guarded(QStringLiteral("No es posible leer los valores del catálogo"),
                 [&] { table = Composition::build(m_ws.formula(), m_ws.catalogue()); }))
        return;
    // A table without nutrients shows nothing, not even an already open window.
    if (table.empty()) return; // no nutrients: nothing to show
    if (m_composition) {
        // The catalogue may have changed without the formula: the figures are taken again.
        m_composition->showTable(std::move(table));
        m_composition->raise();
        m_composition->activateWindow();
        return;
    }
    m_composition = new CompositionScreen(m_ws, std::move(table), this);
    m_composition->show();
}

void WorkspaceScreen::addIngredient()
{
    if (!m_services.pickIngredient || !endEdits()) return;
    const auto pick = m_services.pickIngredient(this);
    // A cancelled pick or an id of 0 adds nothing.
    if (!pick || pick->id == 0) return;
    QString error;
    if (!guarded(QStringLiteral("No es posible leer el Ingrediente"), [&] { error = m_ws.addIngredient(pick->id); }))
        return;
    if (!error.isEmpty()) {
        m_messages.error(error);
        return;
    }
    // The model has already followed the document's change, so the new line is found by id and
    // made current.
    const int row = m_prodModel->rowOf(pick->id);
    if (row >= 0) m_flexProd->setCurrentIndex(m_prodModel->index(row, 1));
}

void WorkspaceScreen::removeIngredient()
{
    // Removing needs a current cell in the ingredient grid.
    if (!endEdits() || !m_flexProd->currentIndex().isValid()) return;
    QString error;
    guarded(QStringLiteral("No es posible leer los valores del catálogo"),
            [&] { error = m_ws.removeIngredient(currentId(m_flexProd)); });
    if (!error.isEmpty()) m_messages.error(error);
}

void WorkspaceScreen::addNutrient()
{
    if (!m_services.pickNutrient || !endEdits()) return;
    const auto pick = m_services.pickNutrient(this);
    if (!pick || pick->id == 0) return;
    const QString error = m_ws.addNutrient(pick->id, pick->nombre);
    if (!error.isEmpty()) {
        m_messages.error(error);
        return;
    }
    // The current cell moves to the last row of the nutrient grid, column 1.
    m_flexProp->setCurrentIndex(m_propModel->index(m_propModel->rowCount() - 1, 1));
}

void WorkspaceScreen::removeNutrient()
{
    // Removing needs a current cell in the nutrient grid.
    if (!endEdits() || !m_flexProp->currentIndex().isValid()) return;
    const QString error = m_ws.removeNutrient(currentId(m_flexProp));
    if (!error.isEmpty()) m_messages.error(error);
}

void WorkspaceScreen::updateDryMatter()
{
    if (!endEdits()) return;
    // The catalogue is read only after the user confirms.
    if (!m_messages.question(QStringLiteral("Confirma la Actualización de la Materia Seca para los Ingredientes?")))
        return;
    guarded(QStringLiteral("No es posible leer los valores del catálogo"), [&] { m_ws.refreshDryMatter(); });
}

void WorkspaceScreen::updatePrices()
{
    if (!endEdits()) return;
    // Prices are refreshed from the catalogue only after the user confirms.
    if (!m_messages.question(QStringLiteral("Confirma la Actualización de los Precios para los Ingredietnes?"))) return;
    guarded(QStringLiteral("No es posible leer los valores del catálogo"), [&] { m_ws.refreshPrices(); });
}

void WorkspaceScreen::cmdAnalisis()
{
    // The analysis window is created on first use and deleted when closed; while it exists, it is
    // shown and brought to the front.
    if (!m_analisis) {
        m_analisis = new AnalysisScreen(m_ws.document(), m_ctx.gSepDecimal, this);
        m_analisis->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_analisis->show();
    m_analisis->raise();
    m_analisis->activateWindow();
}

void WorkspaceScreen::cmdDiagnostico()
{
    // Diagnosis applies only while the document has no solution.
    if (!m_ws.document().withoutSolution()) return;
    // An open diagnosis is closed, and a new one is built on the document as it stands now.
    if (m_diagnostico) m_diagnostico->close();
    m_diagnostico = new DiagnosisScreen(m_ws.document(), m_messages, m_ctx.gSepDecimal, this);
    m_diagnostico->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the diagnosis window-modal without blocking this call.
    m_diagnostico->open();
}
