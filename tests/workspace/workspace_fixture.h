/*
 * Seeds a Database with a small catalogue and one stored formula for workspace tests. fill first
 * adds the nutrients, then each ingredient through addIngredient, then the formula and its
 * ingredient and nutrient rows, which use the ids inserted before them. Neither method keeps
 * state.
 */
#pragma once

#include "common/fixed_width_code.h"
#include "data/database.h"

#include <QDate>
#include <QVariantList>

// A small catalogue and one stored formula (id 1, code 10, 100 units, as fed on both bases):
// nutrients 1 "Proteína" and 2 "Energía"; ingredients 1 "Maíz" (88 % dry matter, $0.20),
// 2 "Harina de Soja" (90 %, $0.45) and 3 "Burlanda" (35 %, $7).
struct WorkspaceFixture {
    static void fill(Database& db)
    {
        db.exec(QStringLiteral("insert into propiedades values (1, 'Proteína', '%'), (2, 'Energía', 'Mcal')"));
        addIngredient(db, 1, QStringLiteral("Maíz"), 0.20, 88, {9.0, 3.3});
        addIngredient(db, 2, QStringLiteral("Harina de Soja"), 0.45, 90, {48.0, 2.9});
        addIngredient(db, 3, QStringLiteral("Burlanda"), 7.0, 35, {30.0, 2.5});
        // The formula code passes through the same fixedWidthCode helper as ingredient codes, and
        // the date is bound as ISO text.
        db.exec(QStringLiteral("insert into formulas values (1, ?, 'Iniciador', 100, 0, ?, null, 1, 1, 1, 0)"),
                {fixedWidthCode(QStringLiteral("10")), QStringLiteral("2026-03-15")});
        // Stored result: 75 % maize, 25 % soy, burlanda unused.
        db.exec(
            QStringLiteral("insert into formula_producto values (1, 1, 0, null, 0.7458, 0.75, 65.769, 75, 88, 0.20)"));
        db.exec(QStringLiteral("insert into formula_producto values (1, 2, 0, 40, 0.2542, 0.25, 22.5, 25, 90, 0.45)"));
        // The unused ingredient still gets a row with zero amounts, keeping its 35 % dry matter
        // and $7 cost.
        db.exec(QStringLiteral("insert into formula_producto values (1, 3, 0, null, 0, 0, 0, 0, 35, 7)"));
        db.exec(
            QStringLiteral("insert into formula_propiedad values (1, 1, 15, null, 16.74), (1, 2, null, 3.2, 2.8305)"));
    }

    static void addIngredient(Database& db, qint64 id, const QString& name, double cost, double dm,
                              const QList<double>& values)
    {
        // Each product code is its id passed through fixedWidthCode, and every unit is 'kg'.
        db.exec(QStringLiteral("insert into productos values (?, ?, ?, 'kg', ?, ?, 1)"),
                {id, fixedWidthCode(QString::number(id)), name, cost, dm});
        // values[i] is stored for nutrient id i+1, so Maíz {9.0, 3.3} gives protein 9.0 and energy
        // 3.3.
        for (int i = 0; i < values.size(); ++i)
            db.exec(QStringLiteral("insert into producto_propiedad values (?, ?, ?)"), {id, i + 1, values[i]});
    }
};
