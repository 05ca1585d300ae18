#include "workspace/workspace_screen.h"

#include "common/grid_helper.h"
#include "common/messages.h"
#include "common/number_format.h"
#include "common/numeric_input.h"
#include "common/vb_colors.h"
#include "common/wait_cursor.h"
#include "data/app_context.h"
#include "data/db_error.h"
#include "data/statement.h"
#include "workspace/contributions_screen.h"

#include <QAction>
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
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace opt = kornalia::optimizer;

namespace {

const QStringList kProdFields = {"id_producto",
                                 "nombre",
                                 "materia_seca",
                                 "costo_seca",
                                 "costo_humeda",
                                 "sep1",
                                 "minimo",
                                 "maximo",
                                 "sep2",
                                 "cantidad_seca",
                                 "porcentaje_seca",
                                 "sep3",
                                 "cantidad_humeda",
                                 "porcentaje_humeda",
                                 "costo_total",
                                 "materiaSecaActual",
                                 "costoHumedaActual"};
const QStringList kPropFields = {"id_propiedad", "nombre", "sep1",  "minimo",
                                 "maximo",       "sep2",   "valor", "valorAnterior"};

const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

QList<GridColumn> prodColumns()
{
    return {{QString(), 0},
            {QStringLiteral("Descripción"), GridHelper::kRestOfWidth},
            {QStringLiteral("Mat.Seca"), 900, kRight},
            {QString(), 0},
            {QStringLiteral("Precio"), 950, kRight},
            {QString(), 80},
            {QStringLiteral("Mínimo"), 1000, kRight},
            {QStringLiteral("Máximo"), 1000, kRight},
            {QString(), 80},
            {QStringLiteral("B.Seca"), 1050, kRight},
            {QStringLiteral("%"), 700, kRight},
            {QString(), 80},
            {QStringLiteral("B.Húmeda"), 1050, kRight},
            {QStringLiteral("%"), 700, kRight},
            {QStringLiteral("Costo"), 1200, kRight},
            {QString(), 0},
            {QString(), 0}};
}

QList<GridColumn> propColumns()
{
    return {{QString(), 0},
            {QStringLiteral("Descripción"), GridHelper::kRestOfWidth},
            {QString(), 80},
            {QStringLiteral("Mínimo"), 1200, kRight},
            {QStringLiteral("Máximo"), 1200, kRight},
            {QString(), 80},
            {QStringLiteral("Valor"), 1200, kRight},
            {QString(), 0}};
}

Messages::Icon toIcon(opt::MessageIcon icon)
{
    switch (icon) {
    case opt::MessageIcon::Information:
        return Messages::Icon::Information;
    case opt::MessageIcon::Question:
        return Messages::Icon::Question;
    case opt::MessageIcon::Warning:
        return Messages::Icon::Warning;
    case opt::MessageIcon::Error:
        return Messages::Icon::Error;
    case opt::MessageIcon::None:
        break;
    }
    return Messages::Icon::None;
}

QLineEdit* readOnlyBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QLineEdit* floatingBox(QWidget* parent, const QString& name, bool readOnly)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(readOnly);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->hide();
    return box;
}

} // namespace

WorkspaceScreen::WorkspaceScreen(AppContext& ctx, Messages& messages, qint64 idFormula, WorkspaceServices services,
                                 QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messages(messages), m_services(std::move(services)),
      m_ws(ctx.conn(), ctx.gSepDecimal)
{
    setObjectName(QStringLiteral("frmoptimizacion"));
    QString title = QStringLiteral("Fórmulas");
    if (ctx.gIdCliente >= 1) {
        const QVariant name =
            ctx.conn().scalar(QStringLiteral("select nombre from clientes where idcliente=?"), {ctx.gIdCliente});
        if (name.isValid()) title += QStringLiteral(" - ") + name.toString();
    }
    setWindowTitle(title);
    buildUi();
    m_ws.formulaId = idFormula;
    {
        WaitCursor wait;
        m_ws.actuFormula(m_messages);
    }
    render();
    m_tabs->setCurrentIndex(0);
}

WorkspaceScreen::~WorkspaceScreen() = default;

void WorkspaceScreen::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);

    auto* header = new QGridLayout;
    auto addField = [&](int row, int col, const QString& label, QLineEdit* box) {
        auto* l = new QLabel(label, this);
        l->setBuddy(box);
        header->addWidget(l, row, col);
        header->addWidget(box, row, col + 1);
    };
    m_formula = readOnlyBox(this, QStringLiteral("txt_Formula"));
    m_codigo = readOnlyBox(this, QStringLiteral("txt_CodFormula"));
    m_version = readOnlyBox(this, QStringLiteral("txt_VerFormula"));
    m_creada = readOnlyBox(this, QStringLiteral("txt_FecCFormula"));
    m_modificada = readOnlyBox(this, QStringLiteral("txt_FecMFormula"));
    m_cantidad = new QLineEdit(this);
    m_cantidad->setObjectName(QStringLiteral("txt_cantidad"));
    m_cantidad->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NumericInput::attach(m_cantidad, m_ctx.gSepDecimal);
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
    connect(m_ingSeca, &QRadioButton::clicked, this, [this] {
        m_ws.setIngredientBasis(true);
        setBasisOptions();
    });
    connect(m_ingHumeda, &QRadioButton::clicked, this, [this] {
        m_ws.setIngredientBasis(false);
        setBasisOptions();
    });
    layout->addLayout(header);

    m_flexProd = new QTableWidget(this);
    m_flexProd->setObjectName(QStringLiteral("flexProd"));
    GridHelper::setColumns(m_flexProd, prodColumns());
    m_flexProd->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_flexProd->installEventFilter(this);
    layout->addWidget(m_flexProd, 3);
    connect(m_flexProd, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { openEditor(m_flexProd, r, c); });
    connect(m_flexProd, &QTableWidget::cellClicked, this, [this](int r, int c) { showPopup(m_flexProd, r, c); });
    connect(m_flexProd->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeTotals(); });
    connect(m_flexProd->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { placeTotals(); });

    m_totalsRow = new QWidget(this);
    m_totalsRow->setMinimumHeight(44);
    const struct {
        const char* name;
        const char* label;
        int column;
    } totals[] = {{"txtMatSeca", "% Mat.Seca", 7}, {"txtCanS", "Mat.Seca", 9}, {"txtPorS", "%", 10},
                  {"txtCanH", "Mat.Húmeda", 12},   {"txtPorH", "%", 13},       {"txtCosTot", "Costo Total", 14}};
    for (const auto& t : totals) {
        auto* box = readOnlyBox(m_totalsRow, QString::fromLatin1(t.name));
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* label = new QLabel(QString::fromUtf8(t.label), m_totalsRow);
        m_totalBoxes.push_back({box, label, t.column});
    }
    layout->addWidget(m_totalsRow);

    auto* bottom = new QHBoxLayout;
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    auto* nutTab = new QWidget;
    auto* nutLayout = new QVBoxLayout(nutTab);
    m_flexProp = new QTableWidget(nutTab);
    m_flexProp->setObjectName(QStringLiteral("flexProp"));
    GridHelper::setColumns(m_flexProp, propColumns());
    m_flexProp->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_flexProp->installEventFilter(this);
    nutLayout->addWidget(m_flexProp);
    connect(m_flexProp, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { openEditor(m_flexProp, r, c); });
    connect(m_flexProp, &QTableWidget::cellClicked, this, [this](int r, int c) { showPopup(m_flexProp, r, c); });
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
    m_tabs->addTab(baseTab, QString());
    connect(m_nutSeca, &QRadioButton::clicked, this, [this] {
        m_ws.setNutrientBasis(true);
        setBasisOptions();
    });
    connect(m_nutHumeda, &QRadioButton::clicked, this, [this] {
        m_ws.setNutrientBasis(false);
        setBasisOptions();
    });
    bottom->addWidget(m_tabs, 3);

    auto* side = new QVBoxLayout;
    auto* costs = new QGridLayout;
    m_cosS = readOnlyBox(this, QStringLiteral("txtCosS"));
    m_cosH = readOnlyBox(this, QStringLiteral("txtCosH"));
    m_cosS->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_cosH->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    costs->addWidget(new QLabel(QStringLiteral("Costo U. Seca"), this), 0, 0);
    costs->addWidget(m_cosS, 0, 1);
    costs->addWidget(new QLabel(QStringLiteral("Costo U.Húmeda"), this), 1, 0);
    costs->addWidget(m_cosH, 1, 1);
    side->addLayout(costs);

    auto button = [&](const QString& name, const QString& caption, void (WorkspaceScreen::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        side->addWidget(b);
        return b;
    };
    button(QStringLiteral("cmdFormular"), QStringLiteral("&Formular Mínimo Costo"), &WorkspaceScreen::cmdFormular);
    button(QStringLiteral("cmdGrabar"), QStringLiteral("Grabar"), &WorkspaceScreen::cmdGrabar);
    button(QStringLiteral("cmdCancelar"), QStringLiteral("Cancelar"), &WorkspaceScreen::cmdCancelar);
    if (m_services.showNutrientValues)
        button(QStringLiteral("cmdVerNutrientes"), QStringLiteral("Ver &Nutrientes"),
               &WorkspaceScreen::cmdVerNutrientes);
    button(QStringLiteral("cmdActualizarMS"), QStringLiteral("Actualizar &M.Seca"), &WorkspaceScreen::updateDryMatter);
    button(QStringLiteral("cmdActualizarPrecios"), QStringLiteral("Actualizar &Precios"),
           &WorkspaceScreen::updatePrices);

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
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    side->addWidget(close, 0, Qt::AlignRight);
    bottom->addLayout(side, 1);
    layout->addLayout(bottom, 2);

    m_txtProd = floatingBox(this, QStringLiteral("txtProd"), false);
    m_txtPrecio = floatingBox(this, QStringLiteral("txtPrecio"), false);
    m_text1 = floatingBox(this, QStringLiteral("Text1"), false);
    m_txtProp = floatingBox(this, QStringLiteral("txtProp"), false);
    for (QLineEdit* e : {m_txtProd, m_txtPrecio, m_text1, m_txtProp}) {
        NumericInput::attach(e, m_ctx.gSepDecimal);
        e->installEventFilter(this); // installed last, so it sees Enter and Esc first
    }
    m_text8 = floatingBox(this, QStringLiteral("Text8"), true);
    m_text2 = floatingBox(this, QStringLiteral("Text2"), true);
    for (QLineEdit* e : {m_text8, m_text2}) e->installEventFilter(this);

    buildMenu(bar);
    resize(1100, 720);
}

void WorkspaceScreen::buildMenu(QMenuBar* bar)
{
    QMenu* opciones = bar->addMenu(QStringLiteral("Opciones"));
    opciones->setObjectName(QStringLiteral("mnuOpciones"));
    auto add = [this](QMenu* menu, const QString& name, const QString& caption, void (WorkspaceScreen::*slot)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
    };
    QMenu* formula = opciones->addMenu(QStringLiteral("Fórmula"));
    formula->setObjectName(QStringLiteral("mnuFormula"));
    add(formula, QStringLiteral("mnuFormular"), QStringLiteral("Formular mínimo costo"), &WorkspaceScreen::cmdFormular);
    formula->addSeparator();
    add(formula, QStringLiteral("mnuGrabar"), QStringLiteral("Grabar"), &WorkspaceScreen::cmdGrabar);
    add(formula, QStringLiteral("mnuCancelar"), QStringLiteral("Cancelar"), &WorkspaceScreen::cmdCancelar);

    QMenu* nutrientes = opciones->addMenu(QStringLiteral("Nutrientes"));
    nutrientes->setObjectName(QStringLiteral("mnuNutrientes"));
    if (m_services.pickNutrient)
        add(nutrientes, QStringLiteral("mnuAgregarNutriente"), QStringLiteral("Agregar"),
            &WorkspaceScreen::addNutrient);
    add(nutrientes, QStringLiteral("mnuQuitarNutriente"), QStringLiteral("Quitar"), &WorkspaceScreen::removeNutrient);

    QMenu* ingredientes = opciones->addMenu(QStringLiteral("Ingredientes"));
    ingredientes->setObjectName(QStringLiteral("mnuIngredientes"));
    if (m_services.pickIngredient)
        add(ingredientes, QStringLiteral("mnuAgregarIngrediente"), QStringLiteral("Agregar"),
            &WorkspaceScreen::addIngredient);
    add(ingredientes, QStringLiteral("mnuQuitarIngrediente"), QStringLiteral("Quitar"),
        &WorkspaceScreen::removeIngredient);
    if (m_services.showNutrientValues) {
        ingredientes->addSeparator();
        add(ingredientes, QStringLiteral("mnuVerNutrientes"), QStringLiteral("Ver Nutrientes del ingrediente"),
            &WorkspaceScreen::cmdVerNutrientes);
    }
    ingredientes->addSeparator();
    add(ingredientes, QStringLiteral("mnuActualizarMS"), QStringLiteral("Actualizar Materia Seca"),
        &WorkspaceScreen::updateDryMatter);
    add(ingredientes, QStringLiteral("mnuActualizarPrecios"), QStringLiteral("Actualizar Precios"),
        &WorkspaceScreen::updatePrices);
    opciones->addSeparator();
    QAction* salir = opciones->addAction(QStringLiteral("Salir"));
    salir->setObjectName(QStringLiteral("mnuSalir"));
    connect(salir, &QAction::triggered, this, &QDialog::accept);
}

void WorkspaceScreen::render()
{
    m_formula->setText(m_ws.header.producto);
    m_codigo->setText(m_ws.header.codigo);
    m_version->setText(m_ws.header.version);
    m_creada->setText(m_ws.header.creada);
    m_modificada->setText(m_ws.header.modificada);
    m_cantidad->setText(m_ws.txtCantidad);
    setBasisOptions();
    renderGrid(m_flexProd, m_ws.flexProd);
    renderGrid(m_flexProp, m_ws.flexProp);

    const auto& t = m_ws.totals;
    const QString texts[] = {t.txtMatSeca, t.txtCanS, t.txtPorS, t.txtCanH, t.txtPorH, t.txtCosTot};
    for (size_t i = 0; i < m_totalBoxes.size(); ++i) m_totalBoxes[i].box->setText(texts[i]);
    m_cosS->setText(t.txtCosS);
    m_cosH->setText(t.txtCosH);
    // Shares that do not add up to 100 are painted red.
    for (auto& tb : m_totalBoxes) {
        const bool isPorS = tb.box->objectName() == QStringLiteral("txtPorS");
        const bool isPorH = tb.box->objectName() == QStringLiteral("txtPorH");
        if (!isPorS && !isPorH) continue;
        const bool red = !tb.box->text().isEmpty() && (isPorS ? t.porSRed : t.porHRed);
        QPalette pal = tb.box->palette();
        pal.setColor(QPalette::Base, GridHelper::vbColor(red ? VbColor::Red : VbColor::White));
        pal.setColor(QPalette::Text, GridHelper::vbColor(red ? VbColor::White : VbColor::Black));
        tb.box->setPalette(pal);
    }
    placeTotals();
}

void WorkspaceScreen::renderGrid(QTableWidget* grid, const GridRows& rows)
{
    grid->setUpdatesEnabled(false);
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& row = rows[static_cast<size_t>(r)];
        for (int c = 0; c < static_cast<int>(row.size()) && c < grid->columnCount(); ++c) {
            const GridCell& cell = row[static_cast<size_t>(c)];
            QTableWidgetItem* item = grid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                grid->setItem(r, c, item);
            }
            item->setText(cell.text);
            item->setTextAlignment(c == 1 ? Qt::AlignLeft | Qt::AlignVCenter : kRight);
            item->setBackground(cell.background >= 0 ? QBrush(GridHelper::vbColor(cell.background)) : QBrush());
            item->setForeground(cell.foreground >= 0 ? QBrush(GridHelper::vbColor(cell.foreground)) : QBrush());
            QFont f = grid->font();
            f.setBold(cell.bold);
            item->setFont(f);
        }
    }
    // As a freshly bound grid, the first data row is current.
    if (grid->currentRow() < 0 && grid->rowCount() > 0) grid->setCurrentCell(0, 1);
    grid->setUpdatesEnabled(true);
}

void WorkspaceScreen::placeTotals()
{
    if (!m_totalsRow) return;
    const int origin = m_flexProd->viewport()->mapTo(this, QPoint(0, 0)).x() - m_totalsRow->x();
    const int nudge = GridHelper::twipsToPixels(20, this);
    for (auto& tb : m_totalBoxes) {
        const int left = origin + m_flexProd->columnViewportPosition(tb.column) - nudge;
        const int width = m_flexProd->columnWidth(tb.column);
        tb.label->setGeometry(left, 0, qMax(0, width - GridHelper::twipsToPixels(50, this)), 18);
        tb.box->setGeometry(left, 20, width, 22);
    }
}

void WorkspaceScreen::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeTotals();
}

void WorkspaceScreen::setBasisOptions()
{
    m_ingSeca->setChecked(m_ws.vSecaIng);
    m_ingHumeda->setChecked(!m_ws.vSecaIng);
    m_nutSeca->setChecked(m_ws.vSecaNut);
    m_nutHumeda->setChecked(!m_ws.vSecaNut);
    m_tabs->setTabText(1, m_ws.baseNutCaption());
}

QRect WorkspaceScreen::cellRect(QTableWidget* grid, int row, int column) const
{
    const QRect r(grid->columnViewportPosition(column), grid->rowViewportPosition(row), grid->columnWidth(column),
                  grid->rowHeight(row));
    return QRect(grid->viewport()->mapTo(this, r.topLeft()), r.size());
}

qint64 WorkspaceScreen::currentId(QTableWidget* grid) const
{
    const int row = grid->currentRow();
    if (row < 0 || !grid->item(row, 0)) return 0;
    return grid->item(row, 0)->text().toLongLong();
}

void WorkspaceScreen::openEditor(QTableWidget* grid, int row, int column)
{
    if (row < 0 || row >= grid->rowCount() || column < 0) return;
    const bool prod = grid == m_flexProd;
    const QString field = (prod ? kProdFields : kPropFields).value(column);
    m_selectedField = field;
    m_editGrid = grid;
    m_editRow = row;
    m_editColumn = column;
    m_editingKey = 0;
    m_editId = grid->item(row, 0) ? grid->item(row, 0)->text().toLongLong() : 0;
    QLineEdit* editor = nullptr;
    QString text = grid->item(row, column) ? grid->item(row, column)->text() : QString();
    if (prod) {
        if (field == QStringLiteral("costo_humeda")) {
            editor = m_txtPrecio;
            m_editor = FormulationWorkspace::Editor::txtPrecio;
            text.remove(u'$');
            text = text.trimmed();
        } else if (field == QStringLiteral("cantidad_seca") || field == QStringLiteral("cantidad_humeda")) {
            editor = m_text1;
            m_editor = FormulationWorkspace::Editor::Text1;
        } else if (field == QStringLiteral("minimo") || field == QStringLiteral("maximo")) {
            editor = m_txtProd;
            m_editor = FormulationWorkspace::Editor::txtProd;
        } else if (field == QStringLiteral("nombre") && m_services.editIngredient) {
            {
                WaitCursor wait;
                m_services.editIngredient(this, m_editId);
            }
            m_ws.refreshCatalogueMarks(m_editId);
            render();
            return;
        }
    } else if (field == QStringLiteral("minimo") || field == QStringLiteral("maximo")) {
        editor = m_txtProp;
        m_editor = FormulationWorkspace::Editor::txtProp;
    }
    if (!editor) return;
    m_activeEditor = editor;
    editor->setGeometry(cellRect(grid, row, column));
    editor->setText(text);
    editor->show();
    editor->raise();
    editor->selectAll();
    editor->setFocus();
}

void WorkspaceScreen::finishEdit()
{
    QLineEdit* editor = m_activeEditor;
    if (!editor || m_validating) return;
    m_validating = true;
    if (m_editingKey == 0) m_editingKey = 13;
    FormulationWorkspace::EditOutcome outcome;
    if (m_editingKey != 27) {
        outcome = m_ws.commitEdit(m_editor, m_selectedField, m_editId, editor->text());
        if (outcome.stay) {
            m_messages.error(outcome.message);
            m_editingKey = 0;
            editor->show();
            editor->setFocus();
            editor->selectAll();
            m_validating = false;
            return;
        }
    }
    m_activeEditor = nullptr;
    editor->hide();
    if (!outcome.message.isEmpty()) m_messages.error(outcome.message);
    render();
    QTableWidget* grid = m_editGrid;
    grid->setFocus();
    if (m_editRow < grid->rowCount() && m_editColumn < grid->columnCount()) {
        grid->setCurrentCell(m_editRow, m_editColumn);
        if (grid == m_flexProp)
            grid->scrollToItem(grid->item(m_editRow, m_editColumn), QAbstractItemView::PositionAtTop);
    }
    m_validating = false;
}

void WorkspaceScreen::showPopup(QTableWidget* grid, int row, int column)
{
    m_text8->hide();
    m_text2->hide();
    if (row < 0 || !grid->item(row, 0)) return;
    const qint64 id = grid->item(row, 0)->text().toLongLong();
    if (grid == m_flexProd) {
        const QString field = kProdFields.value(column);
        if (field != QStringLiteral("porcentaje_seca") && field != QStringLiteral("porcentaje_humeda")) return;
        const ProductoRow* r = m_ws.findProducto(id);
        if (!r) return;
        const double v = val(field == QStringLiteral("porcentaje_seca") ? r->porcentaje_seca : r->porcentaje_humeda);
        m_text8->setText(NumberFormat::format(v * 100, QStringLiteral("0.00########"), m_ctx.gSepDecimal));
        QRect rect = cellRect(grid, row, column);
        rect.setWidth(qMax(rect.width(), 140));
        m_text8->setGeometry(rect);
        m_text8->show();
        m_text8->raise();
    } else {
        if (kPropFields.value(column) != QStringLiteral("valor")) return;
        const PropiedadRow* p = m_ws.findPropiedad(id);
        if (!p || !p->valor) return;
        m_text2->setText(NumberFormat::format(*p->valor, QStringLiteral("#####0.00########"), m_ctx.gSepDecimal));
        QRect rect = cellRect(grid, row, column);
        rect.setWidth(qMax(rect.width(), 160));
        m_text2->setGeometry(rect);
        m_text2->show();
        m_text2->raise();
    }
}

void WorkspaceScreen::leaveQuantity()
{
    if (m_quantityChecking) return;
    m_quantityChecking = true;
    const auto outcome = m_ws.setBatchQuantity(m_cantidad->text());
    if (outcome.stay) {
        m_messages.error(outcome.message);
        m_cantidad->setFocus();
    }
    m_quantityChecking = false;
}

bool WorkspaceScreen::eventFilter(QObject* watched, QEvent* event)
{
    const bool isEditor = watched == m_txtProd || watched == m_txtPrecio || watched == m_text1 || watched == m_txtProp;
    if (isEditor && watched == m_activeEditor) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                m_editingKey = key == Qt::Key_Escape ? 27 : 13;
                finishEdit();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // A message box taking the focus is not the user leaving the cell.
            if (!m_validating && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) finishEdit();
        }
        return false;
    }
    if ((watched == m_text8 || watched == m_text2) &&
        (event->type() == QEvent::FocusOut || event->type() == QEvent::MouseButtonPress)) {
        static_cast<QWidget*>(watched)->hide();
        return false;
    }
    if (watched == m_cantidad && event->type() == QEvent::FocusOut) {
        leaveQuantity();
        return false;
    }
    if ((watched == m_flexProd || watched == m_flexProp) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* grid = static_cast<QTableWidget*>(watched);
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openEditor(grid, grid->currentRow(), grid->currentColumn());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void WorkspaceScreen::showMessages(const std::vector<opt::Message>& messages)
{
    for (const auto& m : messages) {
        m_messages.show(toIcon(m.icon), QString::fromStdString(m.text), QString::fromStdString(m.title));
        if (m.focus == "txt_cantidad") m_cantidad->setFocus();
    }
}

void WorkspaceScreen::cmdFormular()
{
    if (m_activeEditor) finishEdit();
    leaveQuantity();
    m_ws.txtCantidad = m_cantidad->text();
    opt::FormulationOutcome outcome;
    {
        WaitCursor wait;
        outcome = m_ws.formulate();
    }
    render();
    showMessages(outcome.mensajes);
    if (outcome.aportes) {
        ContributionsScreen aportes(m_messages, m_ws.rsAportes, QString::fromStdString(outcome.aportes->caption),
                                    QString::fromStdString(outcome.aportes->aviso.text), m_ctx.gSepDecimal, this);
        aportes.exec();
        m_ws.rsAportes.clear();
    }
}

void WorkspaceScreen::cmdCancelar()
{
    if (m_activeEditor) {
        m_editingKey = 27;
        finishEdit();
    }
    {
        WaitCursor wait;
        m_ws.actuFormula(m_messages);
    }
    render();
}

void WorkspaceScreen::cmdGrabar()
{
    if (m_activeEditor) finishEdit();
    leaveQuantity();
    const auto form = FormulaHeaderScreen::ask(m_ctx, m_messages, m_ws.formulaId, m_services.pickCustomer, this);
    if (!form) return;
    try {
        WaitCursor wait;
        m_ws.save(*form, m_ctx.gIdBase, m_messages, QDate::currentDate());
    } catch (const DbError& e) {
        // Nothing was written; the workspace keeps what the user did.
        m_messages.errorScreen(QStringLiteral("No es posible grabar el Registro"), e.code(), e.text());
    }
    render();
}

void WorkspaceScreen::cmdVerNutrientes()
{
    const int row = m_flexProd->currentRow();
    if (row < 0 || !m_services.showNutrientValues) return;
    const qint64 id = currentId(m_flexProd);
    const ProductoRow* r = m_ws.findProducto(id);
    if (!r) return;
    m_services.showNutrientValues(this, id, r->nombre.trimmed());
    m_ws.invalidateCatalog();
}

void WorkspaceScreen::addIngredient()
{
    if (!m_services.pickIngredient) return;
    const auto pick = m_services.pickIngredient(this);
    if (!pick || pick->id == 0) return;
    const QString error = m_ws.addIngredient(pick->id);
    if (!error.isEmpty()) {
        m_messages.error(error);
        return;
    }
    render();
    for (int r = 0; r < m_flexProd->rowCount(); ++r)
        if (m_flexProd->item(r, 0) && m_flexProd->item(r, 0)->text().toLongLong() == pick->id)
            m_flexProd->setCurrentCell(r, 1);
}

void WorkspaceScreen::removeIngredient()
{
    if (m_flexProd->currentRow() < 0) return;
    const QString error = m_ws.removeIngredient(currentId(m_flexProd));
    if (!error.isEmpty()) m_messages.error(error);
    render();
}

void WorkspaceScreen::addNutrient()
{
    if (!m_services.pickNutrient) return;
    const auto pick = m_services.pickNutrient(this);
    if (!pick || pick->id == 0) return;
    const QString error = m_ws.addNutrient(pick->id, pick->nombre);
    if (!error.isEmpty()) {
        m_messages.error(error);
        return;
    }
    render();
    m_flexProp->setCurrentCell(m_flexProp->rowCount() - 1, 1);
}

void WorkspaceScreen::removeNutrient()
{
    if (m_flexProp->currentRow() < 0) return;
    const QString error = m_ws.removeNutrient(currentId(m_flexProp));
    if (!error.isEmpty()) m_messages.error(error);
    render();
}

void WorkspaceScreen::updateDryMatter()
{
    if (!m_messages.question(QStringLiteral("Confirma la Actualización de la Materia Seca para los Ingredientes?")))
        return;
    m_ws.refreshDryMatter();
    render();
}

void WorkspaceScreen::updatePrices()
{
    if (!m_messages.question(QStringLiteral("Confirma la Actualización de los Precios para los Ingredietnes?"))) return;
    m_ws.refreshPrices();
    render();
}
