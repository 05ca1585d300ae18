/*
 * Computes, with GLPK, the least weighted total by which a formula's limits must move before a mix
 * exists. It serves as the reference for LimitRelaxation. The columns are the n ingredient shares,
 * followed by one nonnegative move for each RelaxableLimit, priced by that limit's weight. Each
 * nutrient limit, and each ingredient maximum or positive minimum, becomes a row that its move
 * column loosens. A final row holds the shares to one. Only an optimal GLPK status yields a value.
 */
#pragma once

// The relaxation problem of a formula stated for GLPK from the workspace input and the limits' prices,
// with GLPK's own bounds and rows (not from our tableau).
#include "optimizer/limit_relaxation.h"

#include <glpk.h>

#include <optional>
#include <vector>

namespace kornalia::optimizer::testing {

// GLPK's least weighted sum of moves, or nothing when it finds no optimum.
inline std::optional<double> relaxationOptimum(const FormulationInput& in)
{
    glp_term_out(GLP_OFF);
    const double q = in.cantidad;
    // Concentration mode covers as-fed ingredient shares with dry-matter nutrients. There, each
    // nutrient limit is made linear through the mix's dry matter, as in referenceProblem.
    const bool concentration = !in.vSecaIng && in.vSecaNut;
    const double dBar = LimitRelaxation::referenceDryMatter(in);
    const std::vector<RelaxableLimit> limits = LimitRelaxation::limits(in);
    glp_prob* lp = glp_create_prob();
    glp_set_obj_dir(lp, GLP_MIN);
    const int n = static_cast<int>(in.productos.size());
    glp_add_cols(lp, n);
    for (int k = 1; k <= n; ++k) glp_set_col_bnds(lp, k, GLP_LO, 0.0, 0.0);
    // One column per limit that may move, in the limit's units (a concentration: times the mix's dry
    // matter; an ingredient: shares of the batch).
    auto moveColumn = [&](LimitOwner owner, std::int64_t id, bool maximum) {
        // Linear search by owner, id and side: limit j sits in column n + 1 + j, and no match
        // gives 0.
        for (std::size_t j = 0; j < limits.size(); ++j)
            if (limits[j].owner == owner && limits[j].id == id && limits[j].maximum == maximum)
                return n + 1 + static_cast<int>(j);
        return 0;
    };
    glp_add_cols(lp, static_cast<int>(limits.size()));
    for (std::size_t j = 0; j < limits.size(); ++j) {
        const RelaxableLimit& l = limits[j];
        const int c = n + 1 + static_cast<int>(j);
        glp_set_col_bnds(lp, c, GLP_LO, 0.0, 0.0);
        // Prices bring every move onto the objective's scale. An ingredient move counted in shares
        // costs weight·q per share. A concentration move is divided by dBar because its column is
        // the limit's unit times dry matter. Any other move uses the weight as it stands.
        const double price = l.owner == LimitOwner::Ingredient ? l.weight * q
                             : concentration                   ? l.weight / dBar
                                                               : l.weight;
        glp_set_obj_coef(lp, c, price);
    }
    std::vector<int> index;
    std::vector<double> value;
    // Rebuilds the 1-based arrays with a dummy slot 0 and skips zero coefficients before adding a
    // single row.
    auto addRow = [&](const std::vector<std::pair<int, double>>& terms, int type, double lo, double hi) {
        index.assign(1, 0);
        value.assign(1, 0.0);
        for (const auto& [c, a] : terms) {
            if (a == 0.0) continue;
            index.push_back(c);
            value.push_back(a);
        }
        const int r = glp_add_rows(lp, 1);
        glp_set_mat_row(lp, r, static_cast<int>(index.size()) - 1, index.data(), value.data());
        glp_set_row_bnds(lp, r, type, lo, hi);
    };
    for (const NutrientRow& nut : in.propiedades) {
        for (bool maximum : {false, true}) {
            const auto& limit = maximum ? nut.maximo : nut.minimo;
            if (!limit) continue;
            std::vector<std::pair<int, double>> terms;
            for (int k = 0; k < n; ++k) {
                const IngredientRow& row = in.productos[k];
                const double v = in.valor(row.id_producto, nut.id_propiedad);
                const double dm = *row.materia_seca / 100.0;
                double a = in.vSecaIng ? v : v * dm;
                // In concentration mode, the basis coefficient is replaced by dm·(v − limit), and
                // the right-hand side becomes 0.
                if (concentration) a = dm * (v - *limit);
                terms.emplace_back(k + 1, a);
            }
            // The move enters with +1 on a minimum and −1 on a maximum, so a positive move lowers
            // a minimum or raises a maximum.
            terms.emplace_back(moveColumn(LimitOwner::Nutrient, nut.id_propiedad, maximum), maximum ? -1.0 : 1.0);
            const double rhs = concentration ? 0.0 : *limit;
            if (maximum)
                addRow(terms, GLP_UP, 0.0, rhs);
            else
                addRow(terms, GLP_LO, rhs, 0.0);
        }
    }
    for (int k = 0; k < n; ++k) {
        const IngredientRow& row = in.productos[k];
        // A zero minimum gets no row, since the column's lower bound of 0 already enforces it.
        // Ingredient limits are divided by q to become shares.
        if (row.minimo && *row.minimo > 0.0)
            addRow({{k + 1, 1.0}, {moveColumn(LimitOwner::Ingredient, row.id_producto, false), 1.0}}, GLP_LO,
                   *row.minimo / q, 0.0);
        if (row.maximo)
            addRow({{k + 1, 1.0}, {moveColumn(LimitOwner::Ingredient, row.id_producto, true), -1.0}}, GLP_UP, 0.0,
                   *row.maximo / q);
    }
    std::vector<std::pair<int, double>> total;
    for (int k = 1; k <= n; ++k) total.emplace_back(k, 1.0);
    // Only the ingredient shares enter this row; the moves stay out of the total.
    addRow(total, GLP_DB, 0.99999999, 1.00000001);

    glp_smcp parm;
    glp_init_smcp(&parm);
    parm.msg_lev = GLP_MSG_OFF;
    glp_scale_prob(lp, GLP_SF_AUTO);
    glp_adv_basis(lp, 0);
    glp_simplex(lp, &parm);
    std::optional<double> out;
    // Any status other than GLP_OPT, such as infeasible or unbounded, leaves the result empty.
    if (glp_get_status(lp) == GLP_OPT) out = glp_get_obj_val(lp);
    glp_delete_prob(lp);
    return out;
}

} // namespace kornalia::optimizer::testing
