/*
 * Opens a right-aligned numeric QLineEdit over an editable cell of a WorkspaceGridModel and sends
 * the typed text to the commit callback instead of the model. createEditor records the editor and
 * its persistent index. An event filter turns Enter, Tab and Backtab into a commit, Esc into a
 * discard, and a real focus loss into a commit. finish() calls the callback and keeps the editor
 * open when the outcome says stay; otherwise it closes the editor and emits editFinished. One
 * editor is tracked at a time in m_editor and m_index, and m_finishing stops finish() from running
 * inside itself.
 */
#include "workspace/cell_editor_delegate.h"

#include "common/numeric_input.h"
#include "workspace/workspace_grid_models.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

CellEditorDelegate::CellEditorDelegate(QChar sep, Commit commit, QObject* parent)
    : QStyledItemDelegate(parent), m_sep(sep), m_commit(std::move(commit))
{
}

QString CellEditorDelegate::editorName(FormulationWorkspace::EditKind kind)
{
    // One object name per edit kind; the trailing empty string covers a value outside the
    // enumeration.
    switch (kind) {
    case FormulationWorkspace::EditKind::IngredientLimit:
        return QStringLiteral("txtProd");
    case FormulationWorkspace::EditKind::Price:
        return QStringLiteral("txtPrecio");
    case FormulationWorkspace::EditKind::Amount:
        return QStringLiteral("Text1");
    case FormulationWorkspace::EditKind::NutrientLimit:
        return QStringLiteral("txtProp");
    }
    return QString();
}

QWidget* CellEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // Another model, or a column with no edit kind, gets no editor, so the view opens none.
    const auto* model = qobject_cast<const WorkspaceGridModel*>(index.model());
    const auto kind = model ? model->editKind(index.column()) : std::nullopt;
    if (!kind) return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(editorName(*kind));
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editor->setFrame(false);
    NumericInput::attach(editor, m_sep);
    // Seen after the numeric behaviour, which would turn Enter into a Tab: the delegate takes Enter first.
    editor->installEventFilter(const_cast<CellEditorDelegate*>(this));
    // These members are mutable because createEditor is const; finish() and eventFilter() act only
    // on the editor stored here.
    m_editor = editor;
    m_index = index;
    return editor;
}

void CellEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = qobject_cast<QLineEdit*>(editor);
    if (!box) return;
    QString text = index.data(Qt::DisplayRole).toString();
    const auto* model = qobject_cast<const WorkspaceGridModel*>(index.model());
    // Price cells show a '$'. Every '$' is stripped and the text trimmed, so only the number is
    // edited.
    if (model && model->editKind(index.column()) == FormulationWorkspace::EditKind::Price)
        text = text.remove(u'$').trimmed();
    box->setText(text);
    // Selecting everything lets the first key typed replace the old value.
    box->selectAll();
}

void CellEditorDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const
{
    // Values reach the formula through the workspace's validation only (finish()).
}

void CellEditorDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const
{
    // The editor covers exactly its cell's rectangle, so it follows the cell when the view scrolls
    // or resizes.
    editor->setGeometry(option.rect);
}

bool CellEditorDelegate::finishOpenEdit(bool discard)
{
    // With no editor open there is nothing to refuse, so callers may go on.
    return m_editor ? finish(m_editor, discard) : true;
}

bool CellEditorDelegate::finish(QLineEdit* editor, bool discard)
{
    // A call that arrives while a finish is running, or for an editor that is no longer tracked,
    // reports success and does nothing.
    if (m_finishing || editor != m_editor) return true;
    m_finishing = true;
    const QModelIndex index = m_index;
    bool written = false;
    if (!discard && index.isValid()) {
        const FormulationWorkspace::EditOutcome outcome = m_commit(index, editor->text());
        // A refused text keeps the editor, refocused and fully selected, so the user can correct
        // it; the guard is released so the next Enter can try again.
        if (outcome.stay) {
            editor->setFocus();
            editor->selectAll();
            m_finishing = false;
            return false;
        }
        // An outcome that closes the editor but carries a message, such as a line that no longer
        // exists, counts as not written.
        written = outcome.message.isEmpty();
    }
    // Tracking is cleared before closeEditor, so events the closing editor still sends are ignored
    // by the filter.
    m_editor = nullptr;
    m_index = QPersistentModelIndex();
    editor->removeEventFilter(this);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    m_finishing = false;
    // The local copy of the index is emitted, because m_index was already cleared.
    emit editFinished(index, written);
    return true;
}

bool CellEditorDelegate::eventFilter(QObject* watched, QEvent* event)
{
    auto* editor = qobject_cast<QLineEdit*>(watched);
    if (!editor || editor != m_editor) return false;
    if (event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        // Esc discards and Enter commits; consuming the key keeps it from the line edit and from
        // the numeric handler.
        if (NumericInput::isEnter(keyEvent) || key == Qt::Key_Escape) {
            finish(editor, key == Qt::Key_Escape);
            return true;
        }
        // Tab commits as well; the key is consumed, so it does not move the focus by itself.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            finish(editor, false);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // A message box or a menu taking the focus is not the user leaving the cell.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Returning false below lets the line edit still handle its own focus loss.
        if (!m_finishing && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            finish(editor, false);
        return false;
    }
    return false;
}
