#pragma once

#include "catalog/ingredient_catalog.h"

#include <QChar>
#include <QStringList>

class Messages;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QWidget;

// The five boxes of an ingredient being written (code, description, unit, cost, dry matter) with their
// lengths, keys and number input, shared by the catalogue's edit screen and the mix saved as an ingredient.
struct IngredientBoxes {
    QLineEdit* codigo = nullptr;
    QLineEdit* nombre = nullptr;
    QComboBox* unidad = nullptr;
    QLineEdit* costo = nullptr;
    QLineEdit* materiaSeca = nullptr;

    static IngredientBoxes make(QWidget* screen, Messages& messages, QChar sep, const QStringList& units);
    // Labels and boxes in rows 0 to 4 of `form`, the description spanning `nameSpan` columns from column 1.
    void addTo(QGridLayout* form, int nameSpan) const;
    // The box a refusal names; none for another field.
    QWidget* box(IngredientCatalog::Field field) const;
};
