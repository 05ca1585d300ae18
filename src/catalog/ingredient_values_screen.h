#pragma once

#include "catalog/ingredient_nutrient_values.h"

#include <QDialog>

class AppContext;
class Messages;
class QLabel;
class QLineEdit;
class QTableWidget;

// `frmproducto_propiedades`: the nutrient values of one ingredient, edited in place in the grid.
class IngredientValuesScreen : public QDialog {
    Q_OBJECT
public:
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
    void finishEdit();

    AppContext& m_ctx;
    Messages& m_messages;
    IngredientNutrientValues m_values;
    QLineEdit* m_filter;
    QTableWidget* m_grid;
    QLabel* m_noMatches;
    QLineEdit* m_editor; // `txt_aux`
    bool m_editing = false;
    int m_editRow = -1;
    IngredientNutrientValues::Edit m_edit;
    IngredientNutrientValues::Decision m_decision = IngredientNutrientValues::Undecided;
    QString m_keepId; // nutrient of the row acted on, selected again after each listing
};
