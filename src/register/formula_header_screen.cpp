/*
 * Dialog that asks for a formula's code, product, version and customer before the caller saves it.
 * ask loads a FormulaHeaderForm, runs the dialog modally and returns the edited copy only when
 * grabar accepted it. The constructor builds the boxes from that form and keeps m_form in step
 * with the version check box and the customer picker. grabar copies the typed code and product
 * into m_form and has FormulaHeader::validate check them before the dialog closes. pickCustomer
 * writes the chosen customer into m_form, into the shared context's gIdCliente and into the box.
 * Nothing here writes the header to the database.
 */
#include "register/formula_header_screen.h"

#include "common/command_words.h"
#include "common/messages.h"
#include "common/numeric_input.h"
#include "common/read_only_look.h"
#include "common/stored_text.h"
#include "data/app_context.h"
#include "data/column_length.h"
#include "data/db_error.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FormulaHeaderScreen::FormulaHeaderScreen(AppContext& ctx, Messages& messages, const FormulaHeaderForm& form,
                                         CustomerPicker pickCustomer, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messages(messages), m_form(form), m_pickCustomer(std::move(pickCustomer))
{
    setObjectName(QStringLiteral("frmnueva_formula"));
    setWindowTitle(QStringLiteral("Grabar Fórmula"));
    // Every box moves on with Enter, read-only ones included; read-only boxes only change their
    // look here.
    auto box = [this](const QString& name, const QString& text, bool readOnly) {
        auto* b = new QLineEdit(text, this);
        b->setObjectName(name);
        if (readOnly) ReadOnlyLook::apply(b);
        NumericInput::enterMovesOn(b);
        return b;
    };
    // The code can be typed only for a new formula; an existing formula keeps its code.
    m_codigo = box(QStringLiteral("txtCodigo"), form.codigo, !form.nuevo);
    StoredText::limit(m_codigo, ColumnLength::kCodigo);
    m_producto = box(QStringLiteral("txtProducto"), QString(), false);
    // The product goes in through StoredText against the name column's length; the reportTooLong
    // call at the end of the constructor reports on the same box.
    StoredText::set(m_producto, form.producto, ColumnLength::kNombre);
    m_version = box(QStringLiteral("txtVersion"), form.versionShown(), true);
    m_cliente = box(QStringLiteral("txtCliente"), form.cliente, true);
    m_ultimo = box(QStringLiteral("txtUltimo"), form.ultimo, true);
    m_nuevaVersion = new QCheckBox(QStringLiteral("Guardar una nueva &Versión de la Fórmula"), this);
    m_nuevaVersion->setObjectName(QStringLiteral("chkNuevaVersion"));
    // Only an existing formula can be saved as a new version, so for a new one the box stays
    // disabled.
    m_nuevaVersion->setEnabled(!form.nuevo);
    // m_form.nuevaVersion changes before versionShown is called, so the version box always follows
    // the check box.
    connect(m_nuevaVersion, &QCheckBox::toggled, this, [this](bool on) {
        m_form.nuevaVersion = on;
        m_version->setText(m_form.versionShown());
    });

    auto* clienteRow = new QHBoxLayout;
    clienteRow->addWidget(m_cliente, 1);
    // Without a picker, pick stays null: the label then gets no Alt letter and no buddy, and the
    // tab loop skips it.
    QPushButton* pick = nullptr;
    if (m_pickCustomer) {
        pick = new QPushButton(QStringLiteral("..."), this);
        pick->setObjectName(QStringLiteral("cmdCliente"));
        pick->setAutoDefault(false);
        pick->setMaximumWidth(32);
        connect(pick, &QPushButton::clicked, this, &FormulaHeaderScreen::pickCustomer);
        clienteRow->addWidget(pick);
    }

    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    auto* fields = new QFormLayout;
    fields->addRow(label(QStringLiteral("&Código"), m_codigo), m_codigo);
    // The "Último" row is laid out only for a new formula.
    if (form.nuevo) fields->addRow(QStringLiteral("Último"), m_ultimo);
    fields->addRow(label(QStringLiteral("&Producto"), m_producto), m_producto);
    fields->addRow(QStringLiteral("Versión"), m_version);
    // The label carries the Alt letter only when a "..." button exists to be its buddy.
    fields->addRow(label(pick ? QStringLiteral("C&liente") : QStringLiteral("Cliente"), pick), clienteRow);
    fields->addRow(QString(), m_nuevaVersion);
    // m_ultimo is a child of the dialog even when it is not in a layout, so it must be hidden or
    // it would still show.
    if (!form.nuevo) m_ultimo->hide();

    auto* grabar = new QPushButton(CommandWords::grabar(), this);
    grabar->setObjectName(QStringLiteral("cmdGrabar"));
    // No button becomes the default, so Enter is left to the NumericInput handlers set on the
    // boxes.
    grabar->setAutoDefault(false);
    auto* cancelar = new QPushButton(CommandWords::cancelar(), this);
    cancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cancelar->setAutoDefault(false);
    connect(grabar, &QPushButton::clicked, this, &FormulaHeaderScreen::grabar);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(grabar);
    buttons->addWidget(cancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // Tab follows the screen from top to bottom; Enter in the last box the user types in goes to
    // "Grabar" (the customer and the new version are chosen, not typed).
    QWidget* order[] = {m_codigo, m_producto, pick, m_nuevaVersion, grabar, cancelar};
    // Null entries (no picker button) are skipped and the rest are chained in array order.
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (!w) continue;
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
    // Enter in the product box jumps straight to "Grabar" instead of the next box.
    NumericInput::enterMovesTo(m_producto, grabar);
    setMinimumWidth(460);
    StoredText::reportTooLong(m_messages, {{m_producto, QStringLiteral("Producto"), ColumnLength::kNombre}});
    (form.nuevo ? m_codigo : m_producto)->setFocus();
}

// A DbError while loading shows the error screen. An empty load result shows the text load left in
// error. Either way nothing is returned, as on cancel.
std::optional<FormulaHeaderForm> FormulaHeaderScreen::ask(AppContext& ctx, Messages& messages, qint64 idFormula,
                                                          CustomerPicker pickCustomer, QWidget* parent)
{
    QString error;
    std::optional<FormulaHeaderForm> form;
    try {
        form = FormulaHeader::load(ctx.conn(), idFormula, ctx.gIdBase, ctx.gIdCliente, &error);
    } catch (const DbError& e) {
        messages.errorScreen(e.message(QStringLiteral("No es posible grabar el Registro")), e.code(), e.text());
        return std::nullopt;
    }
    if (!form) {
        messages.error(error);
        return std::nullopt;
    }
    // The screen lives on the stack; its form is copied out only after an accepted exec.
    FormulaHeaderScreen screen(ctx, messages, *form, std::move(pickCustomer), parent);
    if (screen.exec() != QDialog::Accepted) return std::nullopt;
    return screen.form();
}

// The dialog closes only when validate returns no failure; a DbError or a failure leaves it open
// with the typed text already copied into m_form.
void FormulaHeaderScreen::grabar()
{
    m_form.codigo = m_codigo->text();
    m_form.producto = m_producto->text();
    std::optional<FormulaHeader::Failure> failure;
    try {
        failure = FormulaHeader::validate(m_ctx.conn(), m_form, m_ctx.gIdBase);
    } catch (const DbError& e) {
        m_messages.errorScreen(e.message(QStringLiteral("No es posible grabar el Registro")), e.code(), e.text());
        return;
    }
    if (failure) {
        m_messages.error(failure->text);
        // failure->field is a box's objectName; if no QLineEdit has that name, the focus stays
        // where it is.
        if (auto* field = findChild<QLineEdit*>(failure->field)) field->setFocus();
        return;
    }
    accept();
}

// A cancelled pick counts as id 0: customerName is still asked for it, and the form, the context
// and the box all take that result.
void FormulaHeaderScreen::pickCustomer()
{
    const auto pick = m_pickCustomer(this);
    qint64 id = pick ? pick->id : 0;
    try {
        // The name is fetched first; if that throws, the form, the context and the box all keep
        // their previous customer.
        m_form.cliente = FormulaHeader::customerName(m_ctx.conn(), id);
    } catch (const DbError& e) {
        m_messages.errorScreen(e.message(QStringLiteral("Se ha producido un error")), e.code(), e.text());
        return;
    }
    m_form.idCliente = id;
    // The choice becomes the context's current customer as well as the form's.
    m_ctx.gIdCliente = id;
    m_cliente->setText(m_form.cliente);
}
