#pragma once

#include "workspace/formulation_workspace.h"

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <functional>

class QLineEdit;

// The floating editors of the workspace grids (`txtProd`, `txtPrecio`, `Text1`, `txtProp`). The view
// keeps the editor over its cell when it scrolls or resizes, and the value is written to the line of
// that cell. Enter, or leaving the cell, validates through `commit`; Esc discards.
class CellEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Writes the text for the cell; a refused text keeps the editor open.
    using Commit = std::function<FormulationWorkspace::EditOutcome(const QModelIndex&, const QString&)>;
    CellEditorDelegate(QChar sep, Commit commit, QObject* parent = nullptr);

    static QString editorName(FormulationWorkspace::EditKind kind);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The open editor, if any (for the commands that end an edit first).
    QLineEdit* openEditor() const { return m_editor; }
    // Ends the open edit as Enter (or Esc when discard) would; false when the text was refused.
    bool finishOpenEdit(bool discard);

signals:
    // The editor of `index` closed; `written` when the value went to the formula.
    void editFinished(const QModelIndex& index, bool written);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool finish(QLineEdit* editor, bool discard);

    QChar m_sep;
    Commit m_commit;
    mutable QLineEdit* m_editor = nullptr;
    mutable QPersistentModelIndex m_index;
    bool m_finishing = false;
};
