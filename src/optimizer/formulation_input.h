#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kornalia::optimizer {

// Names are fixed-width text padded with blanks; messages and labels use them trimmed.
inline std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One row of `rsProductos` as the formulation command reads it.
struct IngredientRow {
    std::int64_t id_producto = 0;
    std::string nombre;
    std::optional<double> materia_seca; // percent, as stored with the formula
    double costo_seca = 0.0;
    double costo_humeda = 0.0;
    std::optional<double> minimo;
    std::optional<double> maximo;
    // Catalogue dry matter (`materia_seca` of `productos`); only the reachability pre-check reads it.
    std::optional<double> materiaSecaActual;
};

// One row of `rsPropiedades`.
struct NutrientRow {
    std::int64_t id_propiedad = 0;
    std::string nombre;
    std::optional<double> minimo;
    std::optional<double> maximo;
    // The catalogue's unit of the nutrient: it bounds the contents and limits the checks accept.
    std::string unidad{};
};

// Everything "Formular Mínimo Costo" reads from the workspace and the catalogue.
struct FormulationInput {
    double cantidad = 0.0; // Q, the batch quantity as read from the workspace
    bool vSecaIng = false;
    bool vSecaNut = true;
    std::vector<IngredientRow> productos; // current order of `rsProductos`
    std::vector<NutrientRow> propiedades; // order of `rsPropiedades`

    // `valor` of `producto_propiedad` (dry-matter basis); absent means 0.
    void setValor(std::int64_t id_producto, std::int64_t id_propiedad, double valor)
    {
        valores[{id_producto, id_propiedad}] = valor;
    }
    std::optional<double> findValor(std::int64_t id_producto, std::int64_t id_propiedad) const
    {
        auto it = valores.find({id_producto, id_propiedad});
        if (it == valores.end()) return std::nullopt;
        return it->second;
    }
    double valor(std::int64_t id_producto, std::int64_t id_propiedad) const
    {
        return findValor(id_producto, id_propiedad).value_or(0.0);
    }

    std::map<std::pair<std::int64_t, std::int64_t>, double> valores;
};

} // namespace kornalia::optimizer
