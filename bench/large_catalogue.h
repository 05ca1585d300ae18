#pragma once

// What the benchmarks share: messages that only print, and a large generated catalogue.
#include <QStringList>
#include "common/fixed_width_code.h"
#include "common/messages.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"

#include <cstdio>
#include <random>

class SilentMessages : public Messages {
public:
    void show(Icon, const QString& text, const QString&) override
    {
        std::fprintf(stderr, "mensaje: %s\n", qPrintable(text));
    }
    bool ask(const QString&, const QString&) override { return true; }
    void errorScreen(const QString& m, int, const QString& d) override
    {
        std::fprintf(stderr, "error: %s %s\n", qPrintable(m), qPrintable(d));
    }
};

constexpr int kIngredients = 5000;
constexpr int kNutrients = 200;

// kNutrients nutrients and kIngredients ingredients (most in type 1, the rest in types 2 and 3) with
// the full matrix of values, in one transaction.
inline void fillLargeCatalogue(Database& db, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> cost(0.05, 2.0), dm(30, 95), value(0.1, 50);
    Transaction tx(db);
    for (int p = 1; p <= kNutrients; ++p)
        db.exec(QStringLiteral("insert into propiedades values (?, ?, '%')"),
                {p, QStringLiteral("Nutriente %1").arg(p, 3, 10, QChar(u'0'))});
    for (int i = 1; i <= kIngredients; ++i)
        db.exec(QStringLiteral("insert into productos values (?, ?, ?, 'kg', ?, ?, ?)"),
                {i, fixedWidthCode(QString::number(i)), QStringLiteral("Ingrediente %1").arg(i), cost(rng), dm(rng),
                 i % 10 == 0 ? 2 : (i % 10 == 5 ? 3 : 1)});
    // One statement per ingredient: on a server each statement is a round trip.
    QStringList rows;
    for (int p = 1; p <= kNutrients; ++p) rows << QStringLiteral("(?, ?, ?)");
    Statement st(db, QStringLiteral("insert into producto_propiedad values ") + rows.join(u','));
    for (int i = 1; i <= kIngredients; ++i) {
        st.reset();
        for (int p = 1; p <= kNutrients; ++p) {
            st.bind(3 * p - 2, i);
            st.bind(3 * p - 1, p);
            st.bind(3 * p, value(rng));
        }
        st.next();
    }
    tx.commit();
}
