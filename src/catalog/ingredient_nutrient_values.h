#pragma once

#include <QChar>
#include <QString>
#include <optional>
#include <vector>

class Database;
class Messages;

struct NutrientValueRow {
    qint64 idProducto = 0;
    qint64 idPropiedad = 0;
    QString nombre;
    std::optional<double> valor;
    QString unidad; // the nutrient's
};

// The nutrient values (`producto_propiedad`) of one ingredient: the coefficients the optimizer uses.
class IngredientNutrientValues {
public:
    enum class Written { Yes, Refused, Failed };

    IngredientNutrientValues(Database& db, qint64 ingredientId) : m_db(db), m_id(ingredientId) {}

    qint64 ingredientId() const { return m_id; }
    // Most contained first; equal values (zeros included) by name. Throws DbError.
    std::vector<NutrientValueRow> list(const QString& nameFilter) const;
    static QString valueText(const std::optional<double>& valor, QChar sep);

    // Stores the value of one nutrient. Refused (with the message) when it is not a finite number; a
    // failed write is reported on the error screen.
    Written setValue(qint64 idPropiedad, double valor, Messages& messages);
    // Adds the nutrient with value 0; false (and the message) when the ingredient already has it.
    bool add(qint64 idPropiedad, Messages& messages);
    // Asks first; true when it was deleted.
    bool remove(qint64 idPropiedad, const QString& nombre, Messages& messages);

private:
    Database& m_db;
    qint64 m_id;
};
