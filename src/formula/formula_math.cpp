/*
 * Line lookups, catalogue lookups and the arithmetic of a mix, all working in place on a Formula
 * with no database or screen. Amounts are stored on two bases that are tied by the line's dry
 * matter, a percentage that is divided by 100 before use, while shares are fractions of the basis'
 * sum (0.3, not 30). Catalogue lookups use binary search, so they need their vectors sorted by id.
 * Apart from takeCatalogueDryMatter, which redoes the other basis' shares, a function that changes
 * amounts leaves shares, totals and levels to the caller's own refresh.
 */
#include "formula/formula_math.h"

#include "common/figure_format.h"

#include <algorithm>
#include <limits>


// A linear search. The pointer points into the vector, so any insertion, removal or sort of the
// lines makes it stale; nullptr means no line has that id.
IngredientLine* Formula::ingredient(qint64 id)
{
    auto it = std::find_if(ingredients.begin(), ingredients.end(), [id](const auto& l) { return l.id == id; });
    return it == ingredients.end() ? nullptr : &*it;
}

const IngredientLine* Formula::ingredient(qint64 id) const
{
    // The const overload forwards to the mutable one and hands its pointer back as const, so the
    // search is written once.
    return const_cast<Formula*>(this)->ingredient(id);
}

NutrientLine* Formula::nutrient(qint64 id)
{
    auto it = std::find_if(nutrients.begin(), nutrients.end(), [id](const auto& l) { return l.id == id; });
    return it == nutrients.end() ? nullptr : &*it;
}

const NutrientLine* Formula::nutrient(qint64 id) const
{
    return const_cast<Formula*>(this)->nutrient(id);
}

std::optional<double> CatalogueValues::Ingredient::valor(qint64 idPropiedad) const
{
    // lower_bound needs `valores` in ascending id order, which FormulaRepository::catalogue gives
    // by reading them ordered by pp.id_propiedad. An absent content is nullopt and never 0, so
    // callers can skip it instead of counting it as zero.
    auto it = std::lower_bound(valores.begin(), valores.end(), idPropiedad,
                               [](const auto& v, qint64 id) { return v.first < id; });
    if (it == valores.end() || it->first != idPropiedad) return std::nullopt;
    return it->second;
}

const CatalogueValues::Ingredient* CatalogueValues::find(qint64 idProducto) const
{
    // Needs `ingredients` in ascending id order; FormulaRepository::catalogue sorts and dedups the
    // ids before it builds them.
    auto it = std::lower_bound(ingredients.begin(), ingredients.end(), idProducto,
                               [](const auto& v, qint64 id) { return v.first < id; });
    if (it == ingredients.end() || it->first != idProducto) return nullptr;
    return &it->second;
}

namespace FormulaMath {

namespace {

double val(const std::optional<double>& v)
{
    return v.value_or(0.0);
}

// Halves go to the even neighbour: at 0 decimals both 2.5 and 1.5 become 2.
double round(double v, int decimals)
{
    return FigureFormat::roundHalfEven(v, decimals);
}

// Shares of one basis from its amounts.
void recomputeSharesOn(Formula& f, Basis basis)
{
    // Only the given basis' shares are rewritten. A zero sum makes every share 0 rather than a
    // division by zero.
    double sum = 0;
    for (const IngredientLine& l : f.ingredients) sum += l.cantidad(basis);
    for (IngredientLine& l : f.ingredients)
        (basis == Basis::Dry ? l.porcentaje_seca : l.porcentaje_humeda) = sum == 0 ? 0.0 : l.cantidad(basis) / sum;
}

} // namespace

FormulaTotals totals(const Formula& f)
{
    // Costs and dry matter are weighted by share, so they are per unit of mix. For example, as-fed
    // shares 0.6 and 0.4 with dry matter 90 and 50 give 54 + 20 = 74 for the mix.
    FormulaTotals t;
    for (const IngredientLine& l : f.ingredients) {
        t.cantidadHumeda += val(l.cantidad_humeda);
        t.cantidadSeca += val(l.cantidad_seca);
        t.porcentajeHumeda += val(l.porcentaje_humeda);
        t.porcentajeSeca += val(l.porcentaje_seca);
        t.costoHumeda += val(l.porcentaje_humeda) * val(l.costo_humeda);
        t.costoSeca += val(l.porcentaje_seca) * val(l.costo_seca());
        t.materiaSeca += val(l.porcentaje_humeda) * val(l.materia_seca);
        t.costoTotal += l.costo_total();
    }
    return t;
}

void recomputeShares(Formula& f)
{
    // Both bases are recomputed independently; for example, as-fed amounts 30 and 70 become shares
    // 0.3 and 0.7.
    double sumH = 0, sumS = 0;
    for (const IngredientLine& l : f.ingredients) {
        sumH += val(l.cantidad_humeda);
        sumS += val(l.cantidad_seca);
    }
    for (IngredientLine& l : f.ingredients) {
        l.porcentaje_humeda = sumH == 0 ? 0.0 : val(l.cantidad_humeda) / sumH;
        l.porcentaje_seca = sumS == 0 ? 0.0 : val(l.cantidad_seca) / sumS;
    }
}

void setAmount(IngredientLine& line, Basis basis, double value)
{
    // Example: 200 as fed with dry matter 88 gives 176.000 dry, and 176 dry gives 200 as fed. With
    // no or zero dry matter the other basis becomes 0.
    const double ms = val(line.materia_seca);
    if (basis == Basis::AsFed) {
        line.cantidad_humeda = value;
        line.cantidad_seca = round(value * ms / 100.0, 3);
    } else {
        line.cantidad_seca = value;
        line.cantidad_humeda = ms > 0 ? round(value / (ms / 100.0), 3) : 0.0;
    }
}

void computeNutrientLevels(Formula& f, const CatalogueValues& catalogue)
{
    // Ingredients missing from the catalogue, or without a content for the nutrient, add nothing,
    // so a level is 0, not null, when none contributes. On the as-fed basis the catalogue's dry
    // matter is used, not the line's. For example, content 20, dry matter 90 and as-fed share 0.5
    // add 9.
    for (NutrientLine& n : f.nutrients) {
        double v = 0;
        for (const IngredientLine& l : f.ingredients) {
            const CatalogueValues::Ingredient* c = catalogue.find(l.id);
            if (!c) continue;
            const auto content = c->valor(n.id);
            if (!content) continue;
            if (f.nutrientBasis == Basis::Dry)
                v += *content * val(l.porcentaje_seca);
            else
                v += *content * (val(c->materia_seca) / 100.0) * val(l.porcentaje_humeda);
        }
        n.valor = v;
    }
}

QStringList leaveOutWithoutDryMatter(Formula& f)
{
    // The names are gathered before the erase, and remove_if keeps the order of the lines that
    // stay.
    QStringList names;
    auto& lines = f.ingredients;
    for (const IngredientLine& l : lines)
        if (l.sinMateriaSeca) names << l.nombre.trimmed();
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const IngredientLine& l) { return l.sinMateriaSeca; }),
                lines.end());
    return names;
}

void sortByShare(Formula& f)
{
    const Basis b = f.ingredientBasis;
    // Null sorts last in a descending order, as zero would.
    auto key = [b](const IngredientLine& l) {
        const auto& v = b == Basis::Dry ? l.porcentaje_seca : l.porcentaje_humeda;
        return v ? *v : -std::numeric_limits<double>::infinity();
    };
    // The `>` comparator gives descending order, and stable_sort keeps equal shares in their
    // current order.
    std::stable_sort(f.ingredients.begin(), f.ingredients.end(),
                     [&](const IngredientLine& a, const IngredientLine& c) { return key(a) > key(c); });
}

void sortById(Formula& f)
{
    std::stable_sort(f.ingredients.begin(), f.ingredients.end(),
                     [](const IngredientLine& a, const IngredientLine& b) { return a.id < b.id; });
}

void takeCatalogueDryMatter(Formula& f)
{
    for (IngredientLine& l : f.ingredients) {
        // This copy happens even when the catalogue has no dry matter, so the line's own value
        // becomes empty too.
        l.materia_seca = l.materiaSecaActual;
        const double ms = val(l.materia_seca) / 100.0;
        if (ms <= 0) continue; // nothing to divide by: the amounts stay; formulating refuses the row
        // The amount on the ingredient basis is kept and the other one is derived, unrounded
        // unlike setAmount. For example, on the dry basis, 88 dry at 88 % gives 100 as fed.
        if (f.ingredientBasis == Basis::Dry)
            l.cantidad_humeda = val(l.cantidad_seca) / ms;
        else
            l.cantidad_seca = val(l.cantidad_humeda) * ms;
    }
    // The other basis' amounts changed: so do its shares (and with them the mix's dry matter).
    recomputeSharesOn(f, f.ingredientBasis == Basis::Dry ? Basis::AsFed : Basis::Dry);
}

void takeCataloguePrices(Formula& f)
{
    // The current price is copied as is, empty included; shares are untouched because a price
    // changes no amount.
    for (IngredientLine& l : f.ingredients) l.costo_humeda = l.costoHumedaActual;
}

void applyAmounts(Formula& f, const std::vector<kornalia::optimizer::IngredientAmounts>& amounts)
{
    // Ids that match no line are ignored.
    for (const auto& a : amounts) {
        if (IngredientLine* l = f.ingredient(a.id_producto)) {
            l->cantidad_seca = a.cantidad_seca;
            l->porcentaje_seca = a.porcentaje_seca;
            l->cantidad_humeda = a.cantidad_humeda;
            l->porcentaje_humeda = a.porcentaje_humeda;
        }
    }
}

void rescale(Formula& f, double cantidad)
{
    // Each amount is the share times the batch. For example, share 0.25 of 1000 is 250 dry, and at
    // 88 % dry matter that is about 284.09 as fed. With no dry matter the other basis becomes 0.
    for (IngredientLine& l : f.ingredients) {
        const double ms = val(l.materia_seca) / 100.0;
        if (f.ingredientBasis == Basis::Dry) {
            l.cantidad_seca = val(l.porcentaje_seca) * cantidad;
            l.cantidad_humeda = ms > 0 ? *l.cantidad_seca / ms : 0.0;
        } else {
            l.cantidad_humeda = val(l.porcentaje_humeda) * cantidad;
            l.cantidad_seca = *l.cantidad_humeda * ms;
        }
    }
}

bool belowMinimum(const IngredientLine& line, Basis basis)
{
    // An empty limit is no limit. The comparison is made on the figures as shown, so an amount
    // that displays equal to its minimum is not below it.
    return line.minimo && FigureFormat::compareShown(line.cantidad(basis), *line.minimo, Figure::Amount) < 0;
}

bool aboveMaximum(const IngredientLine& line, Basis basis)
{
    return line.maximo && FigureFormat::compareShown(line.cantidad(basis), *line.maximo, Figure::Amount) > 0;
}

bool outsideLimits(const NutrientLine& line)
{
    // A line with no level is never marked.
    if (!line.valor) return false;
    const double v = *line.valor;
    return (line.minimo && FigureFormat::compareShown(v, *line.minimo, Figure::NutrientLevel) < 0) ||
           (line.maximo && FigureFormat::compareShown(v, *line.maximo, Figure::NutrientLevel) > 0);
}

} // namespace FormulaMath
