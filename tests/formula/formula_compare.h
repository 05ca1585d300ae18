/*
 * Lists every field where two formulas differ, so tests can demand exact equality and still print
 * a readable failure. formulaDifference checks the batch quantity and the two bases first. If the
 * line counts differ it stops there. Otherwise it pairs ingredient and nutrient lines by position
 * and reports each mismatch as a label, the left value and the right value. QCOMPARE_FORMULA fails
 * the current test with that text when it is not empty.
 */
#pragma once

#include "formula/formula.h"

#include <QString>
#include <QStringList>

// Every number of two formulas, line by line and in order, told apart where they differ.
inline QString formulaDifference(const Formula& a, const Formula& b)
{
    QStringList out;
    // Seventeen significant digits tell apart two doubles that differ only in the last bit; an
    // absent value prints as a dash.
    auto opt = [](const std::optional<double>& v) { return v ? QString::number(*v, 'g', 17) : QStringLiteral("-"); };
    auto cmp = [&](const QString& what, const std::optional<double>& x, const std::optional<double>& y) {
        // std::optional comparison treats two empties as equal and an empty and a value as
        // different, and compares two values exactly, with no tolerance.
        if (x != y) out << QStringLiteral("%1: %2 / %3").arg(what, opt(x), opt(y));
    };
    if (a.cantidad != b.cantidad) out << QStringLiteral("cantidad %1 / %2").arg(a.cantidad).arg(b.cantidad);
    if (a.ingredientBasis != b.ingredientBasis || a.nutrientBasis != b.nutrientBasis) out << QStringLiteral("bases");
    // The loops below index both lists with the first list's sizes, so unequal sizes end the
    // comparison here, keeping the header differences already found.
    if (a.ingredients.size() != b.ingredients.size() || a.nutrients.size() != b.nutrients.size())
        return out.join(u'\n') + QStringLiteral("\nline counts differ");
    for (std::size_t i = 0; i < a.ingredients.size(); ++i) {
        const IngredientLine& x = a.ingredients[i];
        const IngredientLine& y = b.ingredients[i];
        const QString w = QStringLiteral("ingrediente %1/%2 ").arg(x.id).arg(y.id);
        // Lines are paired by position, not by id, so a reordering shows as "orden" and the values
        // reported after it belong to different lines.
        if (x.id != y.id) out << w + QStringLiteral("orden");
        cmp(w + QStringLiteral("materia_seca"), x.materia_seca, y.materia_seca);
        cmp(w + QStringLiteral("costo_humeda"), x.costo_humeda, y.costo_humeda);
        cmp(w + QStringLiteral("minimo"), x.minimo, y.minimo);
        cmp(w + QStringLiteral("maximo"), x.maximo, y.maximo);
        cmp(w + QStringLiteral("cantidad_seca"), x.cantidad_seca, y.cantidad_seca);
        cmp(w + QStringLiteral("porcentaje_seca"), x.porcentaje_seca, y.porcentaje_seca);
        cmp(w + QStringLiteral("cantidad_humeda"), x.cantidad_humeda, y.cantidad_humeda);
        cmp(w + QStringLiteral("porcentaje_humeda"), x.porcentaje_humeda, y.porcentaje_humeda);
    }
    for (std::size_t i = 0; i < a.nutrients.size(); ++i) {
        const NutrientLine& x = a.nutrients[i];
        const NutrientLine& y = b.nutrients[i];
        const QString w = QStringLiteral("nutriente %1/%2 ").arg(x.id).arg(y.id);
        if (x.id != y.id) out << w + QStringLiteral("orden");
        if (x.nombre != y.nombre) out << w + QStringLiteral("nombre %1 / %2").arg(x.nombre, y.nombre);
        cmp(w + QStringLiteral("minimo"), x.minimo, y.minimo);
        cmp(w + QStringLiteral("maximo"), x.maximo, y.maximo);
        cmp(w + QStringLiteral("valor"), x.valor, y.valor);
        cmp(w + QStringLiteral("valorAnterior"), x.valorAnterior, y.valorAnterior);
    }
    return out.join(u'\n');
}

// do/while(false) makes the macro a single statement after an unbraced if; QVERIFY2 returns from
// the enclosing function on failure, so the macro belongs in void test functions.
#define QCOMPARE_FORMULA(actual, expected)                                                                            \
    do {                                                                                                               \
        const QString difference = formulaDifference((actual), (expected));                                          \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                                       \
    } while (false)
