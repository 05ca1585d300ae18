#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// Dry-matter or as-fed: the basis of the ingredient costs, limits and amounts, or of the nutrient limits.
enum class Basis { Dry, AsFed };

// `tipoBase` / `tipoBaseNutrientes` as stored: 0 dry matter, 1 as fed.
inline int storedBasis(Basis b)
{
    return b == Basis::Dry ? 0 : 1;
}
inline Basis basisFromStored(int v)
{
    return v == 0 ? Basis::Dry : Basis::AsFed;
}

// The header of a formula as stored: the one header type of the program.
struct FormulaHeaderData {
    qint64 id = 0;  // 0: never saved
    QString codigo; // trimmed
    qint64 version = 0;
    qint64 idBase = 0;
    QString producto;
    QDate creada;
    QDate modificada; // null when never modified
    qint64 idCliente = 0;
    QString cliente; // the customer's name, empty when none
};

// One ingredient of the formula (`rsProductos`).
struct IngredientLine {
    qint64 id = 0; // `id_producto`
    QString nombre;
    std::optional<double> materia_seca; // percent, as taken into the formula
    std::optional<double> costo_humeda; // price per unit as fed used by this formula
    std::optional<double> minimo;
    std::optional<double> maximo;
    std::optional<double> cantidad_seca;
    std::optional<double> porcentaje_seca; // fraction of 1
    std::optional<double> cantidad_humeda;
    std::optional<double> porcentaje_humeda;
    std::optional<double> materiaSecaActual; // the catalogue's, for the change marks
    std::optional<double> costoHumedaActual;
    // Stored without a usable dry matter: carried so that no reader loses it silently; the workspace
    // leaves it out with its message.
    bool sinMateriaSeca = false;

    // Price per unit of dry matter.
    std::optional<double> costo_seca() const
    {
        if (!materia_seca || !(*materia_seca > 0)) return costo_humeda ? std::optional<double>(0.0) : std::nullopt;
        return costo_humeda.value_or(0.0) / (*materia_seca / 100.0);
    }
    double costo_total() const { return cantidad_humeda.value_or(0.0) * costo_humeda.value_or(0.0); }
    // Amount and share on the given basis.
    double cantidad(Basis b) const { return (b == Basis::Dry ? cantidad_seca : cantidad_humeda).value_or(0.0); }
    double porcentaje(Basis b) const { return (b == Basis::Dry ? porcentaje_seca : porcentaje_humeda).value_or(0.0); }
};

// One nutrient limit of the formula (`rsPropiedades`).
struct NutrientLine {
    qint64 id = 0; // `id_propiedad`
    QString nombre;
    std::optional<double> minimo;
    std::optional<double> maximo;
    std::optional<double> valor;         // level the mix reaches, on the nutrient basis
    std::optional<double> valorAnterior; // as stored when the formula was loaded
};

// The formula the workspace holds.
struct Formula {
    FormulaHeaderData header;
    Basis ingredientBasis = Basis::Dry;
    Basis nutrientBasis = Basis::Dry;
    double cantidad = 0.0; // batch quantity
    std::vector<IngredientLine> ingredients;
    std::vector<NutrientLine> nutrients;

    IngredientLine* ingredient(qint64 id);
    const IngredientLine* ingredient(qint64 id) const;
    NutrientLine* nutrient(qint64 id);
    const NutrientLine* nutrient(qint64 id) const;
};

// What the results refresh adds up over the ingredients.
struct FormulaTotals {
    double cantidadSeca = 0;     // txtCanS
    double cantidadHumeda = 0;   // txtCanH
    double porcentajeSeca = 0;   // txtPorS, as a fraction
    double porcentajeHumeda = 0; // txtPorH, as a fraction
    double costoSeca = 0;        // txtCosS: per unit of dry matter
    double costoHumeda = 0;      // txtCosH: per unit as fed (vCostoHumeda)
    double materiaSeca = 0;      // txtMatSeca: percent (vMateriaSeca)
    double costoTotal = 0;       // txtCosTot: the batch
};

// The catalogue as it is now, for the formula's ingredients: dry matter and nutrient contents
// (dry-matter basis) by ingredient.
struct CatalogueValues {
    struct Ingredient {
        std::optional<double> materia_seca;
        std::optional<double> costo;
        std::vector<std::pair<qint64, double>> valores; // (id_propiedad, valor), ascending id
        std::optional<double> valor(qint64 idPropiedad) const;
    };
    std::vector<std::pair<qint64, Ingredient>> ingredients; // ascending id_producto
    const Ingredient* find(qint64 idProducto) const;
    // The unit of each of the formula's nutrients, by id_propiedad.
    std::vector<std::pair<qint64, QString>> unidades;
    QString unidad(qint64 idPropiedad) const
    {
        for (const auto& [id, u] : unidades)
            if (id == idPropiedad) return u;
        return QString();
    }
};
