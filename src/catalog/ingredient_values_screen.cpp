/*
 * A modal dialog lists one ingredient's nutrient values and edits them in place: a hidden line
 * edit is laid over the value cell of the row being edited. `startEdit` records the row's
 * nutrient, stored value and shown text in `m_edit`. The editor's key and focus events, seen in
 * `eventFilter`, set `m_decision` and call `finishEdit`; `endEdit` then decides, asks when needed
 * and writes through `IngredientNutrientValues`. `m_editing` stops a second edit from starting or
 * an edit from ending twice. Adding, deleting and closing each end any open edit first.
 */
#include "catalog/ingredient_values_screen.h"

#include "catalog/ingredient_catalog.h"
#include "catalog/nutrient_list_screen.h"
#include "catalog/screen_kit.h"
#include "common/command_words.h"
#include "common/grid_helper.h"
#include "common/messages.h"
#include "common/number_format.h"
#include "common/numeric_input.h"
#include "data/app_context.h"
#include "data/db_error.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The two id columns get width 0, so they are hidden, but the row's nutrient id can still be read
// from `ColPropiedad`.
enum Column { ColProducto, ColPropiedad, ColNombre, ColValor, ColUnidad };
}

IngredientValuesScreen::IngredientValuesScreen(AppContext& ctx, Messages& messages, qint64 ingredientId,
                                               const QString& caption, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messages(messages), m_values(ctx.conn(), ingredientId)
{
    setObjectName(QStringLiteral("frmproducto_propiedades"));
    setWindowTitle(caption);

    m_filter = ScreenKit::box(this, QStringLiteral("Text1"));
    auto* buscar = ScreenKit::button(this, QStringLiteral("Command1"), CommandWords::buscar());
    // Enter in the filter box and the Buscar button both run the listing again.
    NumericInput::onEnter(m_filter, [this] { list(); });
    connect(buscar, &QPushButton::clicked, this, &IngredientValuesScreen::list);
    auto* top = new QHBoxLayout;
    top->addWidget(ScreenKit::label(this, QStringLiteral("N&utriente"), m_filter));
    top->addWidget(m_filter, 1);
    top->addWidget(buscar);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("flexgrid1"));
    GridHelper::setColumns(m_grid, {{QString(), 0},
                                    {QString(), 0},
                                    {QStringLiteral("Nutriente"), 5130},
                                    {QStringLiteral("Valor"), 1300, Qt::AlignRight | Qt::AlignVCenter},
                                    {QStringLiteral("Unidad"), 900}});
    // The catalogue keeps the contents on dry matter; typing as-fed table values would store them wrong.
    auto* basis = new QLabel(QStringLiteral("Valores sobre materia seca"), this);
    basis->setObjectName(QStringLiteral("lblBase"));
    // Key presses on the grid pass through `eventFilter`, which turns Enter, F2 and typed number
    // characters into an edit.
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { startEdit(row); });
    m_noMatches = ScreenKit::noMatchesLabel(this);

    // The editor is a child of the viewport because `visualItemRect` gives viewport coordinates,
    // so its geometry lands exactly on the cell.
    m_editor = new QLineEdit(m_grid->viewport());
    m_editor->setObjectName(QStringLiteral("txt_aux"));
    m_editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_editor->hide();
    NumericInput::attach(m_editor, ctx.gSepDecimal);
    // Installed after the numeric behaviour, so Enter and Esc are seen here first.
    m_editor->installEventFilter(this);

    auto* nuevo = ScreenKit::button(this, QStringLiteral("cmdNuevo"), CommandWords::nuevo());
    auto* editar = ScreenKit::button(this, QStringLiteral("cmdEditar"), CommandWords::editar());
    auto* eliminar = ScreenKit::button(this, QStringLiteral("cmdDelete"), CommandWords::eliminar());
    auto* cerrar = ScreenKit::button(this, QStringLiteral("cmdClose"), CommandWords::salir());
    connect(nuevo, &QPushButton::clicked, this, &IngredientValuesScreen::addNutrient);
    connect(editar, &QPushButton::clicked, this, [this] { startEdit(m_grid->currentRow()); });
    connect(eliminar, &QPushButton::clicked, this, &IngredientValuesScreen::deleteNutrient);
    connect(cerrar, &QPushButton::clicked, this, &IngredientValuesScreen::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_noMatches);
    buttons->addStretch();
    for (QPushButton* b : {nuevo, editar, eliminar, cerrar}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(basis);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    // The width is the three visible column widths, 5130 + 1300 + 900 = 7330 twips, plus a 60
    // pixel margin.
    resize(GridHelper::twipsToPixels(5130 + 1300 + 900, this) + 60, 480);

    list();
}

void IngredientValuesScreen::open(AppContext& ctx, Messages& messages, qint64 ingredientId, QWidget* parent)
{
    QString caption;
    try {
        caption = IngredientCatalog(ctx.conn(), ctx.gIdBase).name(ingredientId).value_or(QString()).trimmed();
    } catch (const DbError& e) {
        ScreenKit::showDbError(messages, e);
        return;
    }
    IngredientValuesScreen screen(ctx, messages, ingredientId, caption, parent);
    screen.exec();
}

void IngredientValuesScreen::list()
{
    std::vector<QStringList> rows;
    std::vector<NutrientValueRow> listed;
    try {
        // When `list` throws, `rows` and `listed` stay empty and the grid is still filled, so it
        // shows no matches.
        listed = m_values.list(m_filter->text());
        for (const auto& r : listed)
            rows.push_back({QString::number(r.idProducto), QString::number(r.idPropiedad), r.nombre,
                            IngredientNutrientValues::valueText(r.valor, m_ctx.gSepDecimal), r.unidad});
    } catch (const DbError& e) {
        ScreenKit::showDbError(m_messages, e);
    }
    // `m_keepId` lets `fill` select again the row whose `ColPropiedad` text matches it.
    GridHelper::fill(m_grid, rows, m_noMatches, m_keepId, ColPropiedad);
    // The cells show the values rounded; each keeps the stored one.
    for (int r = 0; r < m_grid->rowCount() && r < int(listed.size()); ++r)
        if (listed[size_t(r)].valor) m_grid->item(r, ColValor)->setData(Qt::UserRole, *listed[size_t(r)].valor);
}

void IngredientValuesScreen::startEdit(int row, const QString& typed)
{
    // Only one edit at a time, and only on a row that exists. A current row of -1 (none) does
    // nothing.
    if (m_editing || row < 0 || row >= m_grid->rowCount()) return;
    m_grid->selectRow(row);
    m_editRow = row;
    // Kept so that the same row is selected again once the edit ends and the grid is listed again.
    m_keepId = m_grid->item(row, ColPropiedad)->text();
    QTableWidgetItem* value = m_grid->item(row, ColValor);
    const QString cell = value->text();
    const QVariant exact = value->data(Qt::UserRole);
    m_edit = {m_keepId.toLongLong(), m_grid->item(row, ColNombre)->text(),
              exact.isValid() ? std::optional(exact.toDouble()) : std::nullopt, cell};
    m_decision = Undecided;
    m_grid->scrollToItem(m_grid->item(row, ColValor));
    m_editor->setGeometry(m_grid->visualItemRect(m_grid->item(row, ColValor)));
    // When a key started the edit, the editor opens on that character alone, with nothing
    // selected, so typing goes on after it. Otherwise it shows the cell's text, all selected.
    m_editor->setText(typed.isEmpty() ? cell : typed);
    m_editing = true;
    m_editor->show();
    if (typed.isEmpty()) m_editor->selectAll();
    m_editor->setFocus();
}

void IngredientValuesScreen::finishEdit()
{
    if (!m_editing) return;
    // `m_editing` is cleared before `endEdit` runs, so a focus-out that arrives while the editor
    // hides or a question is shown returns at once and does not end the same edit twice.
    m_editing = false;
    m_editor->hide();
    const auto end = endEdit(m_editor->text());
    if (end == EditEnd::Refused) {
        // The text was not a number: the editor stays open on it.
        m_editing = true;
        m_decision = Undecided;
        m_editor->show();
        // Focus is given back after the current event handling has finished. The check skips it if
        // the edit has ended in the meantime.
        QTimer::singleShot(0, m_editor, [this] {
            if (m_editing) m_editor->setFocus();
        });
        return;
    }
    // Only a written value lists the grid again. Unchanged and failed edits just select the row
    // again.
    if (end == EditEnd::Written) list();
    GridHelper::reselect(m_grid, ColPropiedad, m_keepId);
}

IngredientValuesScreen::EditEnd IngredientValuesScreen::endEdit(const QString& text)
{
    // `typed` is empty when the text does not parse as a number.
    const auto typed = NumberFormat::parse(text);
    Decision decision = m_decision;
    // The cell shows the value rounded: left as it was shown, the stored value stays as it is.
    if (!m_edit.shown.isNull() && text.trimmed() == m_edit.shown.trimmed()) decision = Discard;
    // Typing exactly the stored number also counts as no change, so no question is asked and
    // nothing is written.
    if (typed && m_edit.oldValue && *typed == *m_edit.oldValue) decision = Discard;
    // Still undecided means the edit ended through a focus change, not through Enter or Esc. Only
    // in that case is the user asked.
    if (decision == Undecided) {
        const QString shown =
            typed ? NumberFormat::formatVisible(*typed, QStringLiteral("#########0.00###"), m_ctx.gSepDecimal) : text;
        decision = m_messages.question(QStringLiteral("Desea Grabar el Valor ") + shown +
                                       QStringLiteral(" para el Nutriente ") + m_edit.nombre + QStringLiteral(" ?"))
                       ? Save
                       : Discard;
    }
    if (decision != Save) return EditEnd::Unchanged;
    // A blank editor saves 0, not null. Any other text must parse.
    const auto value = text.trimmed().isEmpty() ? std::optional<double>(0.0) : typed;
    if (!value) {
        m_messages.error(QStringLiteral("El valor debe ser numérico"));
        return EditEnd::Refused;
    }
    // A `Refused` from `setValue` (a non-finite number) keeps the editor open, just like text that
    // does not parse. `Failed` has already shown the error screen, and the edit closes.
    switch (m_values.setValue(m_edit.idPropiedad, *value, m_messages)) {
    case IngredientNutrientValues::Written::Yes:
        return EditEnd::Written;
    case IngredientNutrientValues::Written::Refused:
        return EditEnd::Refused;
    case IngredientNutrientValues::Written::Failed:
        break;
    }
    return EditEnd::Failed;
}

bool IngredientValuesScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Enter saves and Esc discards. Both are consumed here, so the editor does not handle
            // the key itself.
            const bool escape = key->key() == Qt::Key_Escape;
            if (escape || NumericInput::isEnter(key)) {
                m_decision = escape ? Discard : Save;
                finishEdit();
                // Focus goes back to the grid only when the edit really ended. A refused value
                // keeps it in the editor.
                if (!m_editing) m_grid->setFocus();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus moving to another window or to a popup leaves the edit open. Any other loss of
            // focus ends it undecided, which asks before saving a change.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) finishEdit();
        }
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (NumericInput::isEnter(key) || key->key() == Qt::Key_F2) {
            startEdit(m_grid->currentRow());
            return true;
        }
        const QString text = key->text();
        // A digit or minus starts the edit with that character. A dot or a comma starts it with
        // the configured decimal separator, so either key types the right one.
        if (text.size() == 1 && (text[0].isDigit() || text == u'-' || text == u'.' || text == u',')) {
            startEdit(m_grid->currentRow(), text[0].isDigit() || text == u'-' ? text : QString(m_ctx.gSepDecimal));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void IngredientValuesScreen::addNutrient()
{
    if (m_editing) finishEdit();
    const auto picked = NutrientListScreen::pick(m_ctx, m_messages, this);
    // No pick, or an id below 1, adds nothing.
    if (!picked || picked->id < 1) return;
    if (!m_values.add(picked->id, m_messages)) return;
    m_keepId = QString::number(picked->id);
    // The listing is refreshed, and the new nutrient's row is found by its id and opened for
    // editing at once.
    list();
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (m_grid->item(r, ColPropiedad)->text() == m_keepId) {
            startEdit(r);
            break;
        }
}

void IngredientValuesScreen::deleteNutrient()
{
    if (m_editing) finishEdit();
    const int row = m_grid->currentRow();
    // Deleting needs a selected row as well as a current one.
    if (row < 0 || m_grid->selectionModel()->selectedRows().isEmpty()) return;
    if (m_values.remove(m_grid->item(row, ColPropiedad)->text().toLongLong(), m_grid->item(row, ColNombre)->text(),
                        m_messages))
        list();
}

void IngredientValuesScreen::reject()
{
    // Closing first ends an open edit, which may ask whether to save.
    if (m_editing) finishEdit();
    if (m_editing) return; // a refused value keeps the editor, and the screen, open
    QDialog::reject();
}
