#pragma once

#include "../workspace/workspace_fixture.h"

// Formulas to compare, on the workspace fixture's catalogue (nutrients 1 Proteína, 2 Energía; ingredients
// 1 Maíz 88 % $0.20, 2 Harina de Soja 90 % $0.45, 3 Burlanda 35 % $7), plus nutrients 3 Calcio and
// 4 Fósforo "disp." and ingredient 4 Agua (no dry matter, $0.50):
//  - id 1, code 10 version 0, "Iniciador", never modified: the workspace fixture's stored result
//    (Maíz 75 as fed / 65.769 dry, Soja 25 / 22.5, Burlanda 0), Proteína 16.74, Energía 2.8305;
//  - id 2, code 20 version 1, `Terminador "Premium"`, modified 02/05/2026: Maíz 62.5 / 55, Burlanda
//    37.5 / 13.125, Agua 0; Proteína 14.125, Calcio 0.9, Fósforo 0.25;
//  - id 3, code 30 version 1, "=SUMA(1;2)", never formulated: Soja without amounts, Energía without level;
//  - id 4, code 20 version 2, "Terminador v2": Maíz 100 / 88.
struct ComparisonFixture {
    static void fill(Database& db)
    {
        WorkspaceFixture::fill(db);
        db.exec(QStringLiteral("insert into propiedades values (3, 'Calcio', '%'), (4, 'Fósforo \"disp.\"', '%')"));
        WorkspaceFixture::addIngredient(db, 4, QStringLiteral("Agua"), 0.5, 0, {});
        auto formula = [&db](qint64 id, const char* code, const QString& product, qint64 version,
                             const QVariant& modified) {
            db.exec(QStringLiteral("insert into formulas values (?, ?, ?, 100, ?, '2026-04-01', ?, 1, 1, 1, 0)"),
                    {id, fixedWidthCode(QString::fromLatin1(code)), product, version, modified});
        };
        formula(2, "20", QStringLiteral("Terminador \"Premium\""), 1, QStringLiteral("2026-05-02"));
        // (id_formula, id_producto, minimo, maximo, porcentaje_seca, porcentaje_humeda, cantidad_seca,
        //  cantidad_humeda, materia_seca, costo)
        db.exec(QStringLiteral("insert into formula_producto values (2, 1, 0, null, 0.8073, 0.625, 55, 62.5, 88, 0.20),"
                               "(2, 3, 0, null, 0.1927, 0.375, 13.125, 37.5, 35, 7),"
                               "(2, 4, 0, null, 0, 0, 0, 0, 0, 0.5)"));
        db.exec(QStringLiteral("insert into formula_propiedad values (2, 1, null, null, 14.125), (2, 3, null, null, 0.9),"
                               "(2, 4, null, null, 0.25)"));
        formula(3, "30", QStringLiteral("=SUMA(1;2)"), 1, QVariant());
        db.exec(QStringLiteral(
            "insert into formula_producto values (3, 2, 0, null, null, null, null, null, 90, 0.45)"));
        db.exec(QStringLiteral("insert into formula_propiedad values (3, 2, 3, null, null)"));
        formula(4, "20", QStringLiteral("Terminador v2"), 2, QStringLiteral("2026-06-10"));
        db.exec(QStringLiteral("insert into formula_producto values (4, 1, 0, null, 1, 1, 88, 100, 88, 0.20)"));
    }
};
