#pragma once

#include <QString>
#include <optional>
#include <variant>
#include <vector>

class Database;
class Messages;

// The list filters, read from the boxes by the screen; what is empty is not applied.
struct IngredientFilter {
    QString codeFrom, codeTo, description, unit;
    std::optional<double> costFrom, costTo;
    qint64 nutrientId = 0; // 0: no nutrient filter, and then the value bounds are ignored
    std::optional<double> valueFrom, valueTo;
};

struct IngredientRow {
    qint64 id = 0;
    QString codigo; // without the blanks in front
    QString nombre;
    QString unidad;
    double costo = 0.0;
    double materia_seca = 0.0;
};

// An ingredient's values to store: the edit screen's, or a formulated mix's.
struct IngredientRecord {
    QString codigo, nombre, unidad;
    double costo = 0.0;
    double materia_seca = 0.0;
};

// One nutrient value of an ingredient, on dry matter as the catalogue keeps them.
struct NutrientValue {
    qint64 idPropiedad = 0;
    double valor = 0.0;
};

// What an ingredient screen's boxes hold: the texts as typed, the numbers as read by their boxes
// (none when a box holds no number).
struct IngredientInput {
    QString codigo, nombre, unidad;
    std::optional<double> costo, materia_seca;
};

// The ingredients (`productos`) of one formulation type, with their row of nutrient values.
class IngredientCatalog {
public:
    enum class Field { None, Codigo, Nombre, Unidad, Costo, MateriaSeca, NutrientValues };
    // `field` is the box to return to. A refusal without one is about no value: the ingredient to
    // change is gone.
    struct Refusal {
        Field field;
        QString message;
    };
    // Where the code of a new ingredient must be new: in its own type, or in every type.
    enum class CodeScope { Type, AllTypes };
    struct SaveResult {
        bool saved = false;
        qint64 id = 0;
        Field focus = Field::None; // the box to return to when refused
    };

    IngredientCatalog(Database& db, qint64 idBase) : m_db(db), m_idBase(idBase) {}

    // Ordered by description. Throws DbError.
    std::vector<IngredientRow> search(const IngredientFilter& filter) const;

    std::optional<IngredientRow> load(qint64 id) const;
    std::optional<QString> name(qint64 id) const;
    // The highest code of the type, shown as "Último" while creating; empty when there is none.
    QString lastCode() const;

    // The boxes in their order on the screen: code, description and unit filled, cost and dry
    // matter numbers, dry matter from 0 to 100. The first refusal, or the record.
    static std::variant<IngredientRecord, Refusal> read(const IngredientInput& input);
    // The rules of the values themselves, in the same order: code, description and unit not blank,
    // cost a finite number, dry matter from 0 to 100.
    static std::optional<Refusal> check(const IngredientRecord& record);

    // Creates an ingredient of the type in one transaction: its row and, as its nutrient values,
    // exactly `values` (none given: a value 0 for every nutrient). Refused, with nothing written, when
    // check() refuses the record, a value is not finite or names no nutrient, or the code is taken
    // (in the type, or in any type for CodeScope::AllTypes). Returns the new id. Throws DbError, and
    // then nothing is written.
    std::variant<qint64, Refusal> create(const IngredientRecord& record,
                                         const std::optional<std::vector<NutrientValue>>& values = std::nullopt,
                                         CodeScope scope = CodeScope::Type);
    // Changes description, unit, cost and dry matter of an ingredient; its code never changes.
    // Returns the id. Throws DbError.
    std::variant<qint64, Refusal> change(qint64 id, const IngredientRecord& record);
    // A screen's "Grabar": creates (no id) or changes. A refusal is shown (with the error icon, or
    // none for an ingredient that is gone) and a database failure reported on the error screen.
    SaveResult save(std::optional<qint64> id, const IngredientRecord& record, Messages& messages,
                    const std::optional<std::vector<NutrientValue>>& values = std::nullopt,
                    CodeScope scope = CodeScope::Type);
    // Asks first (twice when it has nutrient values); true when it was deleted.
    bool remove(qint64 id, const QString& nombre, Messages& messages);

    bool codeExists(const QString& code, CodeScope scope = CodeScope::Type) const;
    bool hasNutrientValues(qint64 id) const;
    // Past every id still named by a formula, so that a formula never takes in a new ingredient
    // that reused the id of a deleted one.
    qint64 newId() const;

private:
    std::optional<Refusal> checkValues(const std::vector<NutrientValue>& values) const;

    Database& m_db;
    qint64 m_idBase;
};
