#pragma once

#include "common/pick.h"

#include <QString>
#include <optional>
#include <vector>

class Database;
class Messages;

struct Customer {
    qint64 id = 0;
    QString nombre, direccion, localidad, telefono, mail;
};

// The customers (`clientes`) formulas are made for, common to every formulation type.
class CustomerCatalog {
public:
    explicit CustomerCatalog(Database& db) : m_db(db) {}

    // Ordered by name. Throws DbError.
    std::vector<Customer> search(const QString& nombre, const QString& localidad) const;
    std::optional<Customer> load(qint64 id) const;

    // Creates (id 0) or changes a customer; the name is required. Returns the id, or none when
    // refused or failed (reported through `messages`).
    std::optional<qint64> save(const Customer& customer, Messages& messages);
    // Asks first; refuses while any formula of any type names the customer. True when deleted.
    bool remove(qint64 id, const QString& nombre, Messages& messages);

private:
    Database& m_db;
};
