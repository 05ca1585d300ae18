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
    // How an edit of a value ends: 13 save, 27 discard, 0 when the user left without saying.
    enum Decision { Undecided = 0, Save = 13, Discard = 27 };
    struct Edit {
        qint64 idPropiedad = 0;
        QString nombre;
        std::optional<double> oldValue; // the stored value; none when the cell was empty
        QString shown;                  // the cell's text, rounded, that the editor started with
    };
    enum class EditEnd { Unchanged, Written, Refused, Failed };

    IngredientNutrientValues(Database& db, qint64 ingredientId, QChar sepDecimal)
        : m_db(db), m_id(ingredientId), m_sep(sepDecimal)
    {
    }

    qint64 ingredientId() const { return m_id; }
    // Most contained first; equal values (zeros included) by name. Throws DbError.
    std::vector<NutrientValueRow> list(const QString& nameFilter) const;
    static QString valueText(const std::optional<double>& valor, QChar sep);

    // Ends an edit with the editor's text: asks when undecided and changed, stores blank as 0.
    // Refused: the text is not a number and the editor stays open.
    EditEnd endEdit(const Edit& edit, const QString& text, Decision decision, Messages& messages);
    // Adds the nutrient with value 0; false (and the message) when the ingredient already has it.
    bool add(qint64 idPropiedad, Messages& messages);
    // Asks first; true when it was deleted.
    bool remove(qint64 idPropiedad, const QString& nombre, Messages& messages);

private:
    Database& m_db;
    qint64 m_id;
    QChar m_sep;
};
