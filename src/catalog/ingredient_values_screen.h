#pragma once

#include "catalog/ingredient_nutrient_values.h"

#include <QDialog>
#include <optional>

class AppContext;
class Messages;
class QLabel;
class QLineEdit;
class QTableWidget;

// `frmproducto_propiedades`: the nutrient values of one ingredient, edited in place in the grid.
class IngredientValuesScreen : public QDialog {
    Q_OBJECT
public:
    // How an edit of a value ends: 13 save, 27 discard, 0 when the user left without saying.
    enum Decision { Undecided = 0, Save = 13, Discard = 27 };
    struct Edit {
        qint64 idPropiedad = 0;
        QString nombre;
        std::optional<double> oldValue; // the stored value; none when the cell was empty
        QString shown;                  // the cell's text, rounded, that the editor started with
    };

    IngredientValuesScreen(AppContext& ctx, Messages& messages, qint64 ingredientId, const QString& caption,
                           QWidget* parent = nullptr);

    // Shows the values of the ingredient modally, captioned with its description.
    static void open(AppContext& ctx, Messages& messages, qint64 ingredientId, QWidget* parent = nullptr);

    void list();
    // Starts an edit of the value in `row`; `typed` replaces the cell's text when not empty.
    void startEdit(int row, const QString& typed = QString());
    bool isEditing() const { return m_editing; }
    void addNutrient();
    void deleteNutrient();

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class EditEnd { Unchanged, Written, Refused, Failed };
    void finishEdit();
    // Ends the edit with the editor's text: asks when undecided and changed, stores blank as 0.
    // Refused: the text is not a number and the editor stays open.
    EditEnd endEdit(const QString& text);

    AppContext& m_ctx;
    Messages& m_messages;
    IngredientNutrientValues m_values;
    QLineEdit* m_filter;
    QTableWidget* m_grid;
    QLabel* m_noMatches;
    QLineEdit* m_editor; // `txt_aux`
    bool m_editing = false;
    int m_editRow = -1;
    Edit m_edit;
    Decision m_decision = Undecided;
    QString m_keepId; // nutrient of the row acted on, selected again after each listing
};
