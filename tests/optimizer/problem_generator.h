#pragma once

// Seeded, realistic formulation problems for the reference comparison and the benchmark.
#include "optimizer/formulation_input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace kornalia::optimizer::testing {

// splitmix64: the same sequence on every platform, unlike the standard distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform(double lo = 0.0, double hi = 1.0) { return lo + (hi - lo) * (next() >> 11) * 0x1.0p-53; }
    int integer(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    bool chance(double p) { return uniform() < p; }

private:
    std::uint64_t state_;
};

enum class Basis { DryDry, AsFedAsFed, AsFedDry };

struct GeneratorSettings {
    int ingredients = 10;
    int nutrients = 4; // nutrients with limits; each gets a minimum, a maximum or both
    Basis basis = Basis::DryDry;
    bool ingredientLimits = true;
    double maximumShare = 1.0 / 3.0; // fraction of ingredients with a maximum
    bool tight = false;              // limits drawn around a reference mix that often cannot be met
    // Each nutrient's contents are drawn around 10^d with d uniform in [lowDecade, highDecade].
    // wideContents spans contents from about 1e-3 to 1e7 in one formula (vitamins in UI beside minerals
    // in per cent) and rounds contents and limits to significant digits instead of to 1e-4.
    bool wideContents = false;
    // One nutrient's contents and limits multiplied by 10^4 to 10^6 (counted in a large unit).
    bool oneNutrientInLargeUnits = false;
};

// v rounded to 1e-4, or to five significant digits for wide contents.
inline double roundedContent(double v, bool wide)
{
    if (!wide || v == 0.0) return std::round(v * 1e4) / 1e4;
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 4);
    return std::round(v / unit) * unit;
}

inline FormulationInput generateProblem(std::uint64_t seed, const GeneratorSettings& s)
{
    Random rnd(seed * 7919 + 17);
    FormulationInput in;
    const double q = rnd.chance(0.5) ? 100.0 : 1000.0;
    in.cantidad = q;
    in.vSecaIng = s.basis == Basis::DryDry;
    in.vSecaNut = s.basis != Basis::AsFedAsFed;

    // Ids in shuffled order, so the tableau's own ordering is exercised.
    std::vector<int> ids(s.ingredients);
    std::iota(ids.begin(), ids.end(), 1);
    for (int i = s.ingredients - 1; i > 0; --i) std::swap(ids[i], ids[rnd.integer(0, i)]);
    for (int k = 0; k < s.ingredients; ++k) {
        IngredientRow row;
        row.id_producto = ids[k] * 3 + 100;
        row.nombre = "Ingrediente " + std::to_string(row.id_producto);
        const double ms = rnd.chance(0.2) ? rnd.uniform(25, 60) : rnd.uniform(85, 96);
        row.materia_seca = ms;
        row.materiaSecaActual = ms;
        row.costo_humeda = std::round(rnd.uniform(0.05, 1.5) * 1000) / 1000;
        row.costo_seca = row.costo_humeda / (ms / 100);
        if (s.ingredientLimits) {
            if (rnd.chance(s.maximumShare)) row.maximo = std::round(q * rnd.uniform(0.05, 0.45) * 100) / 100;
            // Minimums are small and scale with the number of ingredients, as in real formulas.
            const double smallShare = std::min(0.04, 0.5 / s.ingredients);
            if (rnd.chance(0.12)) row.minimo = std::round(q * rnd.uniform(0.0, smallShare) * 100) / 100;
            if (row.minimo && row.maximo && *row.minimo > *row.maximo) row.minimo = row.maximo;
            if (rnd.chance(0.03)) row.minimo = row.maximo = std::round(q * smallShare * 100) / 100;
        }
        in.productos.push_back(row);
    }

    // Contents: each nutrient has its own scale (0.1 to 1000, or 0.05 to 3e6 for wide contents) and is
    // absent from some ingredients.
    std::vector<double> scale(s.nutrients);
    for (int p = 0; p < s.nutrients; ++p) {
        in.propiedades.push_back(NutrientRow{p + 1, "Nutriente " + std::to_string(p + 1), {}, {}});
        scale[p] = s.wideContents ? std::pow(10.0, rnd.uniform(-1.3, 6.5)) : std::pow(10.0, rnd.uniform(-1, 3));
    }
    for (const IngredientRow& row : in.productos) {
        for (int p = 0; p < s.nutrients; ++p) {
            if (rnd.chance(0.25)) continue;
            const double v = scale[p] * (rnd.chance(0.1) ? rnd.uniform(1, 3) : rnd.uniform(0.02, 1));
            in.setValor(row.id_producto, p + 1, roundedContent(v, s.wideContents));
        }
    }

    // Limits around a reference mix that respects the ingredient maxima.
    std::vector<double> share(s.ingredients);
    double total = 0;
    for (int k = 0; k < s.ingredients; ++k) {
        share[k] = -std::log(rnd.uniform(1e-9, 1));
        total += share[k];
    }
    for (int k = 0; k < s.ingredients; ++k) {
        share[k] /= total;
        const IngredientRow& row = in.productos[k];
        if (row.minimo) share[k] = std::max(share[k], *row.minimo / q);
        if (row.maximo) share[k] = std::min(share[k], *row.maximo / q);
    }
    for (int p = 0; p < s.nutrients; ++p) {
        double num = 0;
        double den = 0;
        for (int k = 0; k < s.ingredients; ++k) {
            const IngredientRow& row = in.productos[k];
            const double v = in.valor(row.id_producto, p + 1);
            const double dm = *row.materia_seca / 100;
            if (s.basis == Basis::DryDry) {
                num += v * share[k];
                den += share[k];
            } else if (s.basis == Basis::AsFedAsFed) {
                num += v * dm * share[k];
                den += share[k];
            } else {
                num += v * dm * share[k];
                den += dm * share[k];
            }
        }
        const double level = den > 0 ? num / den : 0;
        if (level <= 0) {
            in.propiedades[p].maximo = scale[p];
            continue;
        }
        const int kind = rnd.integer(0, 2);
        auto rounded = [&](double v) { return roundedContent(v, s.wideContents); };
        const double lowFactor = s.tight ? rnd.uniform(1.0, 1.8) : rnd.uniform(0.6, 0.99);
        const double highFactor = s.tight ? rnd.uniform(0.55, 1.0) : rnd.uniform(1.01, 1.5);
        if (kind != 1) in.propiedades[p].minimo = rounded(level * lowFactor);
        if (kind != 0) in.propiedades[p].maximo = rounded(level * highFactor);
        auto& n = in.propiedades[p];
        if (n.minimo && n.maximo && *n.maximo < *n.minimo * 1.001) n.maximo = rounded(*n.minimo * 1.01 + 1e-4);
    }
    if (s.oneNutrientInLargeUnits) {
        const int p = rnd.integer(1, s.nutrients);
        const double factor = std::pow(10.0, rnd.uniform(4, 6));
        for (auto& [key, v] : in.valores) {
            if (key.second == p) v *= factor;
        }
        NutrientRow& n = in.propiedades[p - 1];
        if (n.minimo) *n.minimo *= factor;
        if (n.maximo) *n.maximo *= factor;
    }
    return in;
}

} // namespace kornalia::optimizer::testing
