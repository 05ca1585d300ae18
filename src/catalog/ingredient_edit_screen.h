#pragma once

#include "catalog/ingredient_catalog.h"

#include <QDialog>
#include <optional>

class AppContext;
class Messages;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RoundedNumberBox;

// `frmproducto`: creates or changes one ingredient of the current formulation type.
class IngredientEditScreen : public QDialog {
    Q_OBJECT
public:
    // No id: a new ingredient.
    IngredientEditScreen(AppContext& ctx, Messages& messages, std::optional<qint64> id, QWidget* parent = nullptr);

    // Shows the screen modally; returns the ingredient's id when it exists afterwards (a creation
    // that was saved included), none when a new one was never saved or the id was not found.
    static std::optional<qint64> edit(AppContext& ctx, Messages& messages, std::optional<qint64> id,
                                      QWidget* parent = nullptr);

    std::optional<qint64> ingredientId() const { return m_id; }
    bool wasFound() const { return m_found; }
    // "Grabar": true when saved.
    bool save();
    // "Cancelar": the values as last loaded.
    void restore();
    bool hasChanges() const;

public slots:
    void reject() override;

protected:

private:
    void load();
    void focusField(IngredientCatalog::Field field);
    void openNutrientValues();

    AppContext& m_ctx;
    Messages& m_messages;
    IngredientCatalog m_catalog;
    std::optional<qint64> m_id;
    bool m_found = true;
    IngredientRow m_loaded; // the values as last loaded; empty while creating
    QLineEdit* m_codigo;
    QLineEdit* m_nombre;
    QComboBox* m_unidad;
    QLineEdit* m_costo;
    QLineEdit* m_materiaSeca;
    RoundedNumberBox* m_costoValue;
    RoundedNumberBox* m_materiaSecaValue;
    QLineEdit* m_ultimo;
    QLabel* m_ultimoLabel;
    QPushButton* m_nutrientes;
};
