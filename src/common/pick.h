#pragma once

#include <QString>

// A row picked from a list opened to choose one (a nutrient, a customer), handed back to the screen
// that opened it.
struct Pick {
    qint64 id = 0;
    QString nombre;
};
