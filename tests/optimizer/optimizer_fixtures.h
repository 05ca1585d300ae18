#pragma once

#include "optimizer/formulation_input.h"

#include <optional>
#include <string>

namespace kornalia::optimizer::fixtures {

// An ingredient priced as fed, with its dry-matter price derived as the workspace does.
inline IngredientRow ingredient(std::int64_t id, std::string nombre, double materiaSeca, double costoHumeda,
                                std::optional<double> minimo = {}, std::optional<double> maximo = {})
{
    IngredientRow row;
    row.id_producto = id;
    row.nombre = std::move(nombre);
    row.materia_seca = materiaSeca;
    row.materiaSecaActual = materiaSeca;
    row.costo_humeda = costoHumeda;
    row.costo_seca = costoHumeda / (materiaSeca / 100.0);
    row.minimo = minimo;
    row.maximo = maximo;
    return row;
}

inline NutrientRow nutrient(std::int64_t id, std::string nombre, std::optional<double> minimo,
                            std::optional<double> maximo)
{
    return NutrientRow{id, std::move(nombre), minimo, maximo};
}

// Maíz and Soja with protein (id 1) and fibre (id 2) on dry matter; bases set by the caller.
inline FormulationInput cornAndSoy(bool vSecaIng, bool vSecaNut, double cantidad = 100)
{
    FormulationInput in;
    in.cantidad = cantidad;
    in.vSecaIng = vSecaIng;
    in.vSecaNut = vSecaNut;
    in.productos = {ingredient(20, "Soja", 90, 0.50), ingredient(10, "Maíz", 88, 0.20)};
    in.propiedades = {nutrient(1, "Proteína", 20, {})};
    in.setValor(10, 1, 9);
    in.setValor(20, 1, 48);
    in.setValor(10, 2, 2.5);
    in.setValor(20, 2, 6);
    return in;
}

} // namespace kornalia::optimizer::fixtures
