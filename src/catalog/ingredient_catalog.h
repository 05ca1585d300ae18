#pragma once

#include <QString>
#include <optional>
#include <vector>

class Database;
class Messages;

// The list filters as typed; blank boxes are not applied.
struct IngredientFilter {
    QString codeFrom, codeTo, description, unit, costFrom, costTo;
    qint64 nutrientId = 0; // 0: no nutrient filter, and then the value boxes are ignored
    QString valueFrom, valueTo;
};

struct IngredientRow {
    qint64 id = 0;
    QString codigo; // without the blanks in front
    QString nombre;
    QString unidad;
    double costo = 0.0;
    double materia_seca = 0.0;
};

// The edit screen's boxes as typed.
struct IngredientFields {
    QString codigo, nombre, unidad, costo, materia_seca;
};

// What a list opened to pick an ingredient hands back.
struct IngredientPick {
    qint64 id = 0;
    QString nombre;
    double costo = 0.0;
};

// The ingredients (`productos`) of one formulation type, with their row of nutrient values.
class IngredientCatalog {
public:
    enum class Field { None, CostFrom, CostTo, ValueFrom, ValueTo, Codigo, Nombre, Unidad, Costo, MateriaSeca };
    struct Refusal {
        Field field;
        QString message;
    };
    struct SaveResult {
        bool saved = false;
        qint64 id = 0;
        Field focus = Field::None; // the box to return to when refused
    };

    IngredientCatalog(Database& db, qint64 idBase) : m_db(db), m_idBase(idBase) {}

    static std::optional<Refusal> checkFilter(const IngredientFilter& filter);
    // Ordered by description. Throws DbError.
    std::vector<IngredientRow> search(const IngredientFilter& filter) const;

    std::optional<IngredientRow> load(qint64 id) const;
    std::optional<QString> name(qint64 id) const;
    // The highest code of the type, shown as "Último" while creating; empty when there is none.
    QString lastCode() const;

    static std::optional<Refusal> check(const IngredientFields& fields);
    // Creates (no id) or changes an ingredient. Refusals, the duplicate code and failed writes are
    // reported through `messages`; nothing is half-written.
    SaveResult save(std::optional<qint64> id, const IngredientFields& fields, Messages& messages);
    // Asks first (twice when it has nutrient values); true when it was deleted.
    bool remove(qint64 id, const QString& nombre, Messages& messages);

    bool codeExists(const QString& code) const;
    bool hasNutrientValues(qint64 id) const;
    // Past every id still named by a formula, so that a formula never takes in a new ingredient
    // that reused the id of a deleted one.
    qint64 newId() const;

private:
    Database& m_db;
    qint64 m_idBase;
};
