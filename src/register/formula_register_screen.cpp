#include "register/formula_register_screen.h"

#include "common/command_words.h"
#include "common/date_format.h"
#include "common/grid_helper.h"
#include "common/messages.h"
#include "common/numeric_input.h"
#include "common/read_only_look.h"
#include "common/wait_cursor.h"
#include "data/app_context.h"
#include "data/db_error.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const char* const kDateFields[] = {"txtCreacionDesde", "txtCreacionHasta", "txtModificacionDesde",
                                   "txtModificacionHasta"};
}

FormulaRegisterScreen::FormulaRegisterScreen(AppContext& ctx, Messages& messages, WorkspaceServices services,
                                             const QPixmap& basePicture, ListPrinter printList, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messages(messages), m_services(std::move(services)),
      m_printList(std::move(printList))
{
    setObjectName(QStringLiteral("frmformulas"));
    setWindowTitle(QStringLiteral("Fórmulas"));

    auto* fields = new QGridLayout;
    auto box = [this](const char* name) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QString::fromLatin1(name));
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
    for (const char* d : kDateFields) field(d)->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));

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
    if (m_services.pickNutrient) {
        picker(4, QStringLiteral("Nu&triente"), "txtNutriente", "cmdNutriente", false);
        row(5, QStringLiteral("&Valor"), "txtValorDesde", "txtValorHasta");
        NumericInput::attach(field("txtValorDesde"), m_ctx.gSepDecimal);
        NumericInput::attach(field("txtValorHasta"), m_ctx.gSepDecimal);
    }
    if (m_services.pickIngredient) picker(6, QStringLiteral("In&grediente"), "txtIngrediente", "cmdIngrediente", true);
    m_cliente = new QComboBox(this);
    m_cliente->setObjectName(QStringLiteral("cboCliente"));
    fields->addWidget(new QLabel(QStringLiteral("Cliente"), this), 7, 0);
    fields->addWidget(m_cliente, 7, 1, 1, 3);
    loadCustomers();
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
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    GridHelper::setColumns(m_grid, {{QString(), 0},
                                    {QStringLiteral("Código"), 1000, right},
                                    {QStringLiteral("Producto"), 2900},
                                    {QString(), 0},
                                    {QStringLiteral("Versión"), 700, right},
                                    {QString(), 0},
                                    {QStringLiteral("Modificada"), 1100},
                                    {QStringLiteral("Cliente"), GridHelper::kRestOfWidth}});
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { editFormula(); });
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
    if (m_printList) command("cmdImprimir", CommandWords::imprimir(), &FormulaRegisterScreen::printFormulas);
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
    search();
    producto->setFocus();
}

QLineEdit* FormulaRegisterScreen::field(const char* name) const
{
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}

void FormulaRegisterScreen::loadCustomers()
{
    const qint64 chosen = m_cliente->currentData().toLongLong();
    m_cliente->clear();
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
    c.idCliente = m_cliente->currentData().toLongLong();
    return c;
}

bool FormulaRegisterScreen::search()
{
    FormulaRegister::Query query;
    const RegisterCriteria c = criteria();
    if (auto failure = FormulaRegister::buildQuery(c, m_ctx.gIdBase, query)) {
        m_messages.error(failure->text);
        if (QLineEdit* f = findChild<QLineEdit*>(failure->field)) f->setFocus();
        return false;
    }
    WaitCursor wait;
    try {
        m_rows = FormulaRegister::run(m_ctx.conn(), query);
        m_lastQuery = query;
    } catch (const DbError& e) {
        m_messages.errorScreen(e.message(QStringLiteral("Se ha producido un error")), e.code(), e.text());
        return false;
    }
    std::vector<QStringList> rows;
    for (const auto& r : m_rows)
        rows.push_back({QString::number(r.id_formula), r.codigo, r.producto, QString::number(r.cantidad), r.version,
                        r.fecha_Creacion, r.fecha_Modificacion, r.cliente});
    GridHelper::fill(m_grid, rows, m_noMatches);
    // The list stands whatever becomes of the setting.
    try {
        FormulaRegister::storeCustomer(m_ctx.conn(), c.idCliente);
    } catch (const DbError& e) {
        m_messages.errorScreen(e.message(QStringLiteral("No es posible grabar el Registro")), e.code(), e.text());
    }
    return true;
}

void FormulaRegisterScreen::clearFields()
{
    for (QLineEdit* f : findChildren<QLineEdit*>()) f->clear();
    m_idPropiedad = 0;
    m_idProducto = 0;
    m_grid->setRowCount(0);
    m_rows.clear();
    m_noMatches->hide();
}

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
    const QString id = GridHelper::selectedText(m_grid, 0);
    if (id.isEmpty()) return;
    openWorkspace(id.toLongLong());
}

void FormulaRegisterScreen::deleteFormula()
{
    const QString id = GridHelper::selectedText(m_grid, 0);
    if (id.isEmpty()) return;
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
    search();
}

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
        const QString name = watched->objectName();
        if (enter && (name.startsWith(QStringLiteral("txtCodigo")) || name == QStringLiteral("txtProducto") ||
                      name.startsWith(QStringLiteral("txtCreacion")) ||
                      name.startsWith(QStringLiteral("txtModificacion")) || name == QStringLiteral("txtNutriente"))) {
            search();
            return true;
        }
        if ((enter || key == Qt::Key_Escape) && name.startsWith(QStringLiteral("txtValor"))) {
            static_cast<QWidget*>(watched)->nextInFocusChain()->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut && !m_checkingDate) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        const QString name = watched->objectName();
        const bool isDate =
            name.startsWith(QStringLiteral("txtCreacion")) || name.startsWith(QStringLiteral("txtModificacion"));
        // A message box or a pop-up taking the focus is not the user leaving the field.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (box && isDate && !box->text().trimmed().isEmpty() && !DateFormat::parseTyped(box->text()) &&
            reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            m_checkingDate = true;
            m_messages.error(QStringLiteral("La fecha no es Válida"));
            box->setFocus();
            m_checkingDate = false;
        }
    }
    return QDialog::eventFilter(watched, event);
}
