#pragma once

#include "common/pick.h"

#include <QString>
#include <optional>
#include <vector>

class Database;
class Messages;

struct NutrientRow {
    qint64 id = 0;
    QString nombre;
    QString unidad;
};

// The nutrients (`propiedades`), common to every formulation type; each has a value row in every
// ingredient of every type.
class NutrientCatalog {
public:
    enum class Field { None, Nombre, Unidad };
    struct SaveResult {
        bool saved = false;
        qint64 id = 0;
        Field focus = Field::None;
    };

    explicit NutrientCatalog(Database& db) : m_db(db) {}

    // Ordered by name. Throws DbError.
    std::vector<NutrientRow> search(const QString& description) const;
    std::optional<NutrientRow> load(qint64 id) const;

    // Creates (no id) or changes a nutrient; creating adds a value 0 for it to every ingredient.
    // Refusals and failed writes are reported through `messages`; nothing is half-written.
    SaveResult save(std::optional<qint64> id, const QString& nombre, const QString& unidad, Messages& messages);
    // Asks first (twice when ingredients have a value for it); true when it was deleted.
    bool remove(qint64 id, const QString& nombre, Messages& messages);

    // Past every id still named by a formula constraint, so that no formula takes in a new nutrient
    // that reused the id of a deleted one.
    qint64 newId() const;

private:
    Database& m_db;
};
