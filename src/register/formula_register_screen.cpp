/*
 * Register dialog that searches formulas, lists them in a grid and opens, deletes, prints or
 * compares them. criteria() reads the search boxes. search() turns them into a FormulaRegister
 * query, keeps the result in m_rows and the query in m_lastQuery, and showList() redraws the grid
 * from m_rows, which also ends comparison mode. Comparison mode adds a mark column. toggleMark
 * flips a row's mark, and compareFormulas reads the marked rows, writes a workbook to a temporary
 * path and opens it through m_openDocument. Grid row indexes double as indexes into m_rows.
 * eventFilter gives Enter, Space and Escape their meaning per box and checks dates when a date box
 * loses focus.
 */
#include "register/formula_register_screen.h"

#include "common/command_words.h"
#include "common/date_format.h"
#include "common/grid_helper.h"
#include "common/messages.h"
#include "common/numeric_input.h"
#include "common/read_only_look.h"
#include "common/vb_colors.h"
#include "common/wait_cursor.h"
#include "data/app_context.h"
#include "data/db_error.h"
#include "formula/formula_comparison.h"
#include "reports/comparison_workbook.h"
#include "common/document_opener.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The four date boxes; each gets the date placeholder, and eventFilter checks them by their name
// prefixes.
const char* const kDateFields[] = {"txtCreacionDesde", "txtCreacionHasta", "txtModificacionDesde",
                                   "txtModificacionHasta"};

// The customer column is the last of the eight plain columns (indexes 0 to 7); the mark column,
// index 8, exists only in comparison mode.
constexpr int kCustomerColumn = 7;
constexpr int kMarkColumn = 8;
// Boxes every Linux desktop font draws (DejaVu Sans has them).
const QString kUnmarked = QStringLiteral("\u2610");
const QString kMarked = QStringLiteral("\u2611");

// Columns 0, 3 and 5 have no title and width 0; they hold the id, quantity and creation date that
// showList writes there. Edit and delete read the formula id from column 0's text.
QList<GridColumn> registerColumns()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {{QString(), 0},
            {QStringLiteral("Código"), 1000, right},
            {QStringLiteral("Producto"), 2900},
            {QString(), 0},
            {QStringLiteral("Versión"), 700, right},
            {QString(), 0},
            {QStringLiteral("Modificada"), 1100},
            {QStringLiteral("Cliente"), GridHelper::kRestOfWidth}};
}

// A row counts as marked only when its mark cell exists and holds true in UserRole; outside
// comparison mode there is no such cell.
bool isMarked(const QTableWidget* grid, int row)
{
    const QTableWidgetItem* mark = grid->item(row, kMarkColumn);
    return mark && mark->data(Qt::UserRole).toBool();
}
} // namespace

// m_openDocument starts as DocumentOpener::open; setDocumentOpener replaces it.
FormulaRegisterScreen::FormulaRegisterScreen(AppContext& ctx, Messages& messages, WorkspaceServices services,
                                             const QPixmap& basePicture, ListPrinter printList, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messages(messages), m_services(std::move(services)),
      m_printList(std::move(printList)), m_openDocument([](const QString& path) { return DocumentOpener::open(path); })
{
    setObjectName(QStringLiteral("frmformulas"));
    setWindowTitle(QStringLiteral("Fórmulas"));

    auto* fields = new QGridLayout;
    auto box = [this](const char* name) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QString::fromLatin1(name));
        // Every box is filtered by this dialog, so eventFilter sees its key presses and focus
        // losses.
        b->installEventFilter(this);
        return b;
    };
    // A field's label takes the user to it with its Alt letter.
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    // The boxes are made one by one, in the order Tab visits them.
    auto row = [&](int r, const QString& text, const char* from, const char* to) {
        QLineEdit* first = box(from);
        fields->addWidget(label(text, first), r, 0);
        fields->addWidget(first, r, 1);
        fields->addWidget(new QLabel(QStringLiteral("a"), this), r, 2);
        fields->addWidget(box(to), r, 3);
    };
    row(0, QStringLiteral("&Código"), "txtCodigoDesde", "txtCodigoHasta");
    auto* producto = box("txtProducto");
    fields->addWidget(label(QStringLiteral("Pr&oducto"), producto), 1, 0);
    fields->addWidget(producto, 1, 1, 1, 3);
    row(2, QStringLiteral("C&reación"), "txtCreacionDesde", "txtCreacionHasta");
    row(3, QStringLiteral("Mo&dificación"), "txtModificacionDesde", "txtModificacionHasta");
    // field() finds the boxes by objectName, so it works here only because the row calls above
    // already made the four date boxes.
    for (const char* d : kDateFields) field(d)->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));

    // The picker's box is read-only, so the Alt letter takes the user to the "..." button instead.
    auto picker = [&](int r, const QString& text, const char* name, const char* button, bool ingredient) {
        auto* b = box(name);
        ReadOnlyLook::apply(b);
        auto* dots = new QPushButton(QStringLiteral("..."), this);
        fields->addWidget(label(text, dots), r, 0);
        fields->addWidget(b, r, 1, 1, 2);
        dots->setObjectName(QString::fromLatin1(button));
        dots->setAutoDefault(false);
        dots->setMaximumWidth(32);
        connect(dots, &QPushButton::clicked, this, [this, ingredient] { pick(ingredient); });
        fields->addWidget(dots, r, 3, Qt::AlignLeft);
    };
    // Without a nutrient picker the value boxes are never made; field() then returns null for
    // them, and criteria() reads their text as empty.
    if (m_services.pickNutrient) {
        picker(4, QStringLiteral("Nu&triente"), "txtNutriente", "cmdNutriente", false);
        row(5, QStringLiteral("&Valor"), "txtValorDesde", "txtValorHasta");
        // Both value boxes take numbers with the context's decimal separator.
        NumericInput::attach(field("txtValorDesde"), m_ctx.gSepDecimal);
        NumericInput::attach(field("txtValorHasta"), m_ctx.gSepDecimal);
    }
    if (m_services.pickIngredient) picker(6, QStringLiteral("In&grediente"), "txtIngrediente", "cmdIngrediente", true);
    m_cliente = new QComboBox(this);
    m_cliente->setObjectName(QStringLiteral("cboCliente"));
    fields->addWidget(new QLabel(QStringLiteral("Cliente"), this), 7, 0);
    fields->addWidget(m_cliente, 7, 1, 1, 3);
    // The list is filled before the signal is connected; activated fires only on the user's own
    // choice anyway.
    loadCustomers();
    // The blank entry (id 0) clears the current customer without searching; any real customer
    // searches at once.
    connect(m_cliente, &QComboBox::activated, this, [this](int index) {
        const qint64 id = m_cliente->itemData(index).toLongLong();
        m_ctx.gIdCliente = id;
        if (id > 0) search();
    });

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgBase"));
    picture->setPixmap(basePicture);
    auto* buscar = new QPushButton(CommandWords::buscar(), this);
    buscar->setObjectName(QStringLiteral("cmdBuscar"));
    buscar->setAutoDefault(false);
    connect(buscar, &QPushButton::clicked, this, [this] { search(); });
    auto* limpiar = new QPushButton(CommandWords::limpiar(), this);
    limpiar->setObjectName(QStringLiteral("cmdLimpiar"));
    limpiar->setAutoDefault(false);
    connect(limpiar, &QPushButton::clicked, this, &FormulaRegisterScreen::clearFields);
    auto* side = new QVBoxLayout;
    side->addWidget(picture, 0, Qt::AlignHCenter);
    side->addStretch();
    side->addWidget(buscar);
    side->addWidget(limpiar);
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(side);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("FlexGrid1"));
    GridHelper::setColumns(m_grid, registerColumns());
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        // A quick second click on a mark is a second toggle, not an order to open the formula.
        if (m_comparing && column == kMarkColumn) {
            toggleMark(m_grid->currentRow());
            return;
        }
        editFormula();
    });
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (m_comparing && column == kMarkColumn) toggleMark(row);
    });
    // The "no matches" label starts hidden; GridHelper::fill decides when it shows.
    m_noMatches = new QLabel(GridHelper::noMatchesText(), this);
    m_noMatches->setObjectName(QStringLiteral("lblNoHubo"));
    m_noMatches->hide();

    auto* buttons = new QHBoxLayout;
    auto command = [&](const char* name, const QString& caption, void (FormulaRegisterScreen::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    command("cmdNuevo", CommandWords::nuevo(), &FormulaRegisterScreen::newFormula);
    command("cmdEditar", CommandWords::editar(), &FormulaRegisterScreen::editFormula);
    command("cmdEliminar", CommandWords::eliminar(), &FormulaRegisterScreen::deleteFormula);
    // The print command exists only when a list printer was given.
    if (m_printList) command("cmdImprimir", CommandWords::imprimir(), &FormulaRegisterScreen::printFormulas);
    m_compare = new QCheckBox(QStringLiteral("Comparar &fórmulas"), this);
    m_compare->setObjectName(QStringLiteral("chkComparar"));
    connect(m_compare, &QCheckBox::toggled, this, [this](bool on) {
        // Clearing the box while "Comparar" shows runs the search, which leaves comparison mode; a search
        // refused for a field's text still leaves it, with the list as it was.
        if (on)
            setComparing(true);
        else if (m_comparing && !search())
            showList();
    });
    buttons->addWidget(m_compare);
    // "Comparar" stays hidden until comparison mode shows it.
    m_compareButton = new QPushButton(QStringLiteral("Comp&arar"), this);
    m_compareButton->setObjectName(QStringLiteral("cmdComparar"));
    m_compareButton->setAutoDefault(false);
    m_compareButton->hide();
    connect(m_compareButton, &QPushButton::clicked, this, &FormulaRegisterScreen::compareFormulas);
    buttons->addWidget(m_compareButton);
    buttons->addWidget(m_noMatches);
    buttons->addStretch();
    auto* close = new QPushButton(CommandWords::salir(), this);
    close->setObjectName(QStringLiteral("cmdCerrar"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(900, 640);
    // The first search runs with every box empty and the customer box on its blank entry.
    search();
    producto->setFocus();
}

// Returns null when no box has that name, such as the value boxes without a nutrient picker.
QLineEdit* FormulaRegisterScreen::field(const char* name) const
{
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}

// The current choice survives the reload. If that customer is gone, findData gives -1 and std::max
// falls back to index 0, the blank entry.
void FormulaRegisterScreen::loadCustomers()
{
    const qint64 chosen = m_cliente->currentData().toLongLong();
    m_cliente->clear();
    // The blank entry carries id 0, which buildQuery reads as no customer filter.
    m_cliente->addItem(QString(), qint64(0));
    try {
        for (const auto& [id, nombre] : FormulaRegister::customers(m_ctx.conn())) m_cliente->addItem(nombre, id);
    } catch (const DbError&) {
        // An unreadable customer list leaves the box empty; searching still works.
    }
    m_cliente->setCurrentIndex(std::max(0, m_cliente->findData(chosen)));
}

RegisterCriteria FormulaRegisterScreen::criteria() const
{
    RegisterCriteria c;
    auto text = [this](const char* name) {
        QLineEdit* f = field(name);
        return f ? f->text() : QString();
    };
    c.codigoDesde = text("txtCodigoDesde");
    c.codigoHasta = text("txtCodigoHasta");
    c.producto = text("txtProducto");
    c.creacionDesde = text("txtCreacionDesde");
    c.creacionHasta = text("txtCreacionHasta");
    c.modificacionDesde = text("txtModificacionDesde");
    c.modificacionHasta = text("txtModificacionHasta");
    c.idPropiedad = m_idPropiedad;
    c.valorDesde = text("txtValorDesde");
    c.valorHasta = text("txtValorHasta");
    c.idProducto = m_idProducto;
    // The customer comes from the box's item data, 0 for the blank entry.
    c.idCliente = m_cliente->currentData().toLongLong();
    return c;
}

// Returns false when a box's text stops the query or the database fails. In both cases m_rows,
// m_lastQuery and the grid keep what they had.
bool FormulaRegisterScreen::search()
{
    FormulaRegister::Query query;
    const RegisterCriteria c = criteria();
    if (auto failure = FormulaRegister::buildQuery(c, m_ctx.gIdBase, query)) {
        m_messages.error(failure->text);
        if (QLineEdit* f = findChild<QLineEdit*>(failure->field)) f->setFocus();
        return false;
    }
    // The wait cursor lasts until the function returns, through the grid refill and the customer
    // write.
    WaitCursor wait;
    try {
        m_rows = FormulaRegister::run(m_ctx.conn(), query);
        // m_lastQuery changes only with a successful run, so printing reruns the search whose rows
        // the grid shows.
        m_lastQuery = query;
    } catch (const DbError& e) {
        m_messages.errorScreen(e.message(QStringLiteral("Se ha producido un error")), e.code(), e.text());
        return false;
    }
    showList();
    // The list stands whatever becomes of the setting.
    try {
        FormulaRegister::storeCustomer(m_ctx.conn(), c.idCliente);
    } catch (const DbError& e) {
        m_messages.errorScreen(e.message(QStringLiteral("No es posible grabar el Registro")), e.code(), e.text());
    }
    return true;
}

// showPlainColumns runs first so the grid has its eight plain columns. Each row's strings follow
// registerColumns' order, with the id in column 0.
void FormulaRegisterScreen::showList()
{
    showPlainColumns();
    std::vector<QStringList> rows;
    for (const auto& r : m_rows)
        rows.push_back({QString::number(r.id_formula), r.codigo, r.producto, QString::number(r.cantidad), r.version,
                        r.fecha_Creacion, r.fecha_Modificacion, r.cliente});
    GridHelper::fill(m_grid, rows, m_noMatches);
}

void FormulaRegisterScreen::setDocumentOpener(OpenDocument open)
{
    m_openDocument = std::move(open);
}

void FormulaRegisterScreen::showPlainColumns()
{
    // Every search ends in the plain list: marks gone, "Comparar" hidden, the box cleared.
    const bool wasComparing = m_comparing;
    m_comparing = false;
    m_compareButton->hide();
    {
        // Blocking the signal keeps this unchecking from reaching the toggled handler, which would
        // search again.
        const QSignalBlocker quiet(m_compare);
        m_compare->setChecked(false);
    }
    // The columns are rebuilt only when leaving comparison mode or when the grid lacks exactly the
    // eight plain columns, as before the first search.
    if (wasComparing || m_grid->columnCount() != kMarkColumn) GridHelper::setColumns(m_grid, registerColumns());
}

// Turning it off only searches, and the search's showList ends the mode. Turning it on adds the
// mark column once and does nothing if the mode is already on.
void FormulaRegisterScreen::setComparing(bool on)
{
    if (!on) {
        search();
        return;
    }
    if (m_comparing) return;
    m_comparing = true;
    // Repaints are held off while one mark item is added per row.
    m_grid->setUpdatesEnabled(false);
    m_grid->setColumnCount(kMarkColumn + 1);
    auto* header = new QTableWidgetItem(QString());
    header->setBackground(GridHelper::vbColor(VbColor::Grey));
    header->setForeground(GridHelper::vbColor(VbColor::White));
    m_grid->setHorizontalHeaderItem(kMarkColumn, header);
    QHeaderView* h = m_grid->horizontalHeader();
    // The customer column gets a fixed width of 1000 twips, and the mark column a fixed 500.
    h->setSectionResizeMode(kCustomerColumn, QHeaderView::Interactive);
    m_grid->setColumnWidth(kCustomerColumn, GridHelper::twipsToPixels(1000, m_grid));
    h->setSectionResizeMode(kMarkColumn, QHeaderView::Fixed);
    m_grid->setColumnWidth(kMarkColumn, GridHelper::twipsToPixels(500, m_grid));
    QFont markFont = m_grid->font();
    markFont.setPointSize(13);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        auto* mark = new QTableWidgetItem(kUnmarked);
        mark->setFont(markFont);
        mark->setTextAlignment(Qt::AlignCenter);
        // Every row starts unmarked; isMarked reads this UserRole value, not the box character.
        mark->setData(Qt::UserRole, false);
        m_grid->setItem(r, kMarkColumn, mark);
    }
    m_grid->setUpdatesEnabled(true);
    m_compareButton->show();
    // Marking comes next: Space marks the current row at once.
    if (m_grid->rowCount() > 0) m_grid->setFocus(Qt::OtherFocusReason);
    if (!m_compare->isChecked()) {
        const QSignalBlocker quiet(m_compare);
        m_compare->setChecked(true);
    }
}

void FormulaRegisterScreen::toggleMark(int row)
{
    // Calls outside comparison mode or for a row out of range are ignored; currentRow gives -1
    // when there is no current row.
    if (!m_comparing || row < 0 || row >= m_grid->rowCount()) return;
    const bool marked = !isMarked(m_grid, row);
    m_grid->item(row, kMarkColumn)->setText(marked ? kMarked : kUnmarked);
    m_grid->item(row, kMarkColumn)->setData(Qt::UserRole, marked);
    // A marked row wears the selection's colours, an unmarked one the grid's own.
    const QPalette& p = m_grid->palette();
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        QTableWidgetItem* item = m_grid->item(row, c);
        if (!item) continue;
        // Clearing the role data gives the cell back the grid's own colours.
        item->setData(Qt::BackgroundRole, marked ? QVariant(p.brush(QPalette::Highlight)) : QVariant());
        item->setData(Qt::ForegroundRole, marked ? QVariant(p.brush(QPalette::HighlightedText)) : QVariant());
    }
}

// Marked rows are matched to m_rows by index, and the loop stops at the shorter of the grid and
// m_rows. With nothing marked it returns without a message.
void FormulaRegisterScreen::compareFormulas()
{
    if (!m_comparing) return;
    std::vector<FormulaComparison::Marked> marked;
    for (int r = 0; r < m_grid->rowCount() && r < static_cast<int>(m_rows.size()); ++r)
        if (isMarked(m_grid, r)) {
            const RegisterRow& row = m_rows[static_cast<size_t>(r)];
            marked.push_back({row.id_formula, row.codigo.trimmed(), row.producto, row.version, row.fecha_Modificacion});
        }
    if (marked.empty()) return;
    QString path;
    DocumentOpener::Result opened;
    {
        // The wait cursor covers only this block, so it is gone before any warning below.
        WaitCursor wait;
        FormulaComparison comparison;
        try {
            comparison = FormulaComparison::read(m_ctx.conn(), marked);
        } catch (const DbError& e) {
            m_messages.errorScreen(e.message(QStringLiteral("Se ha producido un error")), e.code(), e.text());
            return;
        }
        const QDateTime now = QDateTime::currentDateTime();
        path = ComparisonWorkbook::temporaryPath(now);
        std::optional<QString> failure;
        // An empty path means no temporary place could be written; the message names the file and
        // the temporary folder.
        if (path.isEmpty())
            failure = QStringLiteral("No es posible grabar el archivo %1: no se puede escribir en la carpeta %2.")
                          .arg(ComparisonWorkbook::fileName(now), QDir::toNativeSeparators(QDir::tempPath()));
        else if ((failure = ComparisonWorkbook::writeXlsx(comparison, path)))
            QDir(QFileInfo(path).absolutePath()).removeRecursively(); // the folder made for it, empty
        if (failure) {
            m_messages.error(*failure);
            return;
        }
        // The result is kept so the warning after the block can say where the file was left if it
        // did not open.
        opened = m_openDocument(path);
    }
    // Not opened: the user is told where the workbook was left.
    if (const QString text = DocumentOpener::notOpenedText(opened, path); !text.isEmpty())
        m_messages.warning(text);
}

// Every box is cleared, read-only nutrient and ingredient boxes included, and their ids go back to
// 0. The customer box keeps its choice.
void FormulaRegisterScreen::clearFields()
{
    for (QLineEdit* f : findChildren<QLineEdit*>()) f->clear();
    m_idPropiedad = 0;
    m_idProducto = 0;
    m_grid->setRowCount(0);
    m_rows.clear();
    m_noMatches->hide();
}

// An empty pick, or one with id below 1, drops that filter: its id becomes 0 and its box is
// cleared.
void FormulaRegisterScreen::pick(bool ingredient)
{
    const auto picked = ingredient ? m_services.pickIngredient(this) : m_services.pickNutrient(this);
    qint64& id = ingredient ? m_idProducto : m_idPropiedad;
    QLineEdit* name = field(ingredient ? "txtIngrediente" : "txtNutriente");
    if (!picked || picked->id < 1) {
        id = 0;
        name->clear();
    } else {
        id = picked->id;
        name->setText(picked->nombre.trimmed());
    }
}

// Id 0 opens an empty workspace for a new formula. If building the workspace throws, the register
// stays as it was.
void FormulaRegisterScreen::openWorkspace(qint64 id)
{
    std::unique_ptr<WorkspaceScreen> workspace;
    try {
        WaitCursor wait;
        workspace = std::make_unique<WorkspaceScreen>(m_ctx, m_messages, id, m_services, this);
    } catch (const DbError& e) {
        // The formula could not be read (another program holding the file, say): the register stays.
        m_messages.errorScreen(e.message(QStringLiteral("Se ha producido un error")), e.code(), e.text());
        return;
    }
    workspace->exec();
    // The workspace is destroyed before the customer list is reloaded and the search runs again.
    workspace.reset();
    // A customer may have been added from the workspace.
    loadCustomers();
    search();
}

void FormulaRegisterScreen::newFormula()
{
    openWorkspace(0);
}

void FormulaRegisterScreen::editFormula()
{
    // Column 0 of the selected row holds the id; empty text means nothing is selected, so nothing
    // happens.
    const QString id = GridHelper::selectedText(m_grid, 0);
    if (id.isEmpty()) return;
    openWorkspace(id.toLongLong());
}

void FormulaRegisterScreen::deleteFormula()
{
    const QString id = GridHelper::selectedText(m_grid, 0);
    if (id.isEmpty()) return;
    // The code and the version come from the selected row's columns 1 and 4.
    const QString code = GridHelper::selectedText(m_grid, 1).trimmed();
    // Versions share the code: the question names the one that goes.
    const QString version = GridHelper::selectedText(m_grid, 4).trimmed();
    if (!m_messages.question(QStringLiteral("Desea eliminar la Fórmula %1 versión %2 ?").arg(code, version))) return;
    try {
        FormulaRegister::remove(m_ctx.conn(), id.toLongLong());
    } catch (const DbError& e) {
        m_messages.errorScreen(e.message(QStringLiteral("No es posible eliminar el Registro")), e.code(), e.text());
        return;
    }
    // The list is refreshed only after a successful delete; a failed one leaves it as it was.
    search();
}

// Nothing is printed while the grid is empty. m_lastQuery is run again, so the printout shows the
// database's current rows for the last search, not the grid's copy.
void FormulaRegisterScreen::printFormulas()
{
    if (!m_printList || m_grid->rowCount() == 0) return;
    std::vector<RegisterRow> rows;
    try {
        rows = FormulaRegister::run(m_ctx.conn(), m_lastQuery);
    } catch (const DbError& e) {
        m_messages.errorScreen(e.message(QStringLiteral("No es posible grabar el Registro")), e.code(), e.text());
        return;
    }
    m_printList(this, rows);
}

// Enter in the grid edits the current formula, and Space with no modifier toggles its mark in
// comparison mode. Enter in the code, product, date or nutrient boxes searches. Enter or Escape in
// a value box moves on like Tab.
bool FormulaRegisterScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        const bool enter = NumericInput::isEnter(keyEvent);
        if (watched == m_grid && enter) {
            editFormula();
            return true;
        }
        if (watched == m_grid && m_comparing && key == Qt::Key_Space && keyEvent->modifiers() == Qt::NoModifier) {
            toggleMark(m_grid->currentRow());
            return true;
        }
        const QString name = watched->objectName();
        if (enter && (name.startsWith(QStringLiteral("txtCodigo")) || name == QStringLiteral("txtProducto") ||
                      name.startsWith(QStringLiteral("txtCreacion")) ||
                      name.startsWith(QStringLiteral("txtModificacion")) || name == QStringLiteral("txtNutriente"))) {
            search();
            return true;
        }
        if ((enter || key == Qt::Key_Escape) && name.startsWith(QStringLiteral("txtValor"))) {
            // Focus moves to the next widget in the focus chain, the same move Tab makes.
            static_cast<QWidget*>(watched)->nextInFocusChain()->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // m_checkingDate stops a second check while the error message for the first is showing.
    if (event->type() == QEvent::FocusOut && !m_checkingDate) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        const QString name = watched->objectName();
        const bool isDate =
            name.startsWith(QStringLiteral("txtCreacion")) || name.startsWith(QStringLiteral("txtModificacion"));
        // A message box or a pop-up taking the focus is not the user leaving the field.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A blank date box passes; only non-blank text that does not parse triggers the message.
        if (box && isDate && !box->text().trimmed().isEmpty() && !DateFormat::parseTyped(box->text()) &&
            reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            m_checkingDate = true;
            m_messages.error(QStringLiteral("La fecha no es Válida"));
            // The focus returns to the bad date box after the message closes.
            box->setFocus();
            m_checkingDate = false;
        }
    }
    // Every event not consumed above still reaches its box through the base class.
    return QDialog::eventFilter(watched, event);
}
