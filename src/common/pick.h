#pragma once

#include <QString>
#include <optional>
#include <utility>

// A row picked from a list opened to choose one (an ingredient, a nutrient, a customer), handed back
// to the screen that opened it.
struct Pick {
    Pick() = default;
    // Only an ingredient list has a cost to hand back.
    Pick(qint64 id, QString nombre, std::optional<double> costo = std::nullopt)
        : id(id), nombre(std::move(nombre)), costo(costo)
    {
    }

    qint64 id = 0;
    QString nombre;
    std::optional<double> costo; // an ingredient's stored cost
};
