/*
 * Builds and solves, with GLPK, the least-cost mix of a formulation so tests can compare it with
 * the project's own optimizer. referenceProblem turns a FormulationInput and a batch quantity q
 * into a minimisation over each ingredient's share of the batch. It has one column per ingredient,
 * nutrient rows shaped by the two basis flags, and a row holding the shares to one. solveReference
 * silences GLPK, scales the problem, builds a starting basis and runs primal simplex. It then
 * copies the status and objective into a ReferenceResult and frees the problem.
 */
#pragma once

// The same formulation stated for GLPK straight from the workspace input (not from our tableau).
#include "optimizer/formulation_input.h"

#include <glpk.h>

#include <algorithm>
#include <vector>

namespace kornalia::optimizer::testing {

// When both flags are false, GLPK ended in some other status, and cost is whatever glp_get_obj_val
// then returns.
struct ReferenceResult {
    bool optimal = false;
    bool infeasible = false;
    double cost = 0.0; // per unit of batch
};

// Builds the linear programme; the caller owns the returned problem (glp_delete_prob).
inline glp_prob* referenceProblem(const FormulationInput& in, double q)
{
    glp_prob* lp = glp_create_prob();
    glp_set_obj_dir(lp, GLP_MIN);
    const int n = static_cast<int>(in.productos.size());
    glp_add_cols(lp, n);
    for (int k = 0; k < n; ++k) {
        const IngredientRow& row = in.productos[k];
        // Limits are quantities of the batch, so dividing by q turns them into shares: a minimum
        // of 30 with q = 100 becomes 0.30.
        const double lo = row.minimo ? std::max(0.0, *row.minimo / q) : 0.0; // shares are never negative
        if (row.maximo) {
            const double hi = *row.maximo / q;
            // Equal minimum and maximum make a fixed column; otherwise the share is kept within
            // the range.
            glp_set_col_bnds(lp, k + 1, lo == hi ? GLP_FX : GLP_DB, lo, hi);
        } else {
            glp_set_col_bnds(lp, k + 1, GLP_LO, lo, 0.0);
        }
        // The objective is the price of one whole batch share, taken as fed or on dry matter
        // according to vSecaIng.
        glp_set_obj_coef(lp, k + 1, in.vSecaIng ? row.costo_seca : row.costo_humeda);
    }
    std::vector<int> index(n + 1);
    std::vector<double> value(n + 1);
    // Each call adds one row. GLPK's arrays are 1-based, so slot 0 of the shared vectors stays
    // unused and n + 1 slots always suffice. Zero coefficients are dropped, so an absent content
    // adds no matrix entry.
    auto addRow = [&](auto coefficient, int type, double lo, double hi) {
        const int r = glp_add_rows(lp, 1);
        int count = 0;
        for (int k = 0; k < n; ++k) {
            const double a = coefficient(k);
            if (a == 0.0) continue;
            ++count;
            index[count] = k + 1;
            value[count] = a;
        }
        glp_set_mat_row(lp, r, count, index.data(), value.data());
        glp_set_row_bnds(lp, r, type, lo, hi);
    };
    for (const NutrientRow& nut : in.propiedades) {
        auto v = [&](int k) { return in.valor(in.productos[k].id_producto, nut.id_propiedad); };
        // materia_seca is a percentage: 88 gives 0.88.
        auto dm = [&](int k) { return *in.productos[k].materia_seca / 100.0; };
        // Both on dry matter: the mix's level is simply the sum of content times share.
        if (in.vSecaIng && in.vSecaNut) {
            if (nut.minimo) addRow(v, GLP_LO, *nut.minimo, 0.0);
            if (nut.maximo) addRow(v, GLP_UP, 0.0, *nut.maximo);
        } else if (!in.vSecaIng && !in.vSecaNut) {
            // As fed on both sides: each content is first scaled by its ingredient's dry matter.
            auto a = [&](int k) { return v(k) * dm(k); };
            if (nut.minimo) addRow(a, GLP_LO, *nut.minimo, 0.0);
            if (nut.maximo) addRow(a, GLP_UP, 0.0, *nut.maximo);
        } else {
            // Dry-matter nutrients with as-fed shares: the ratio sum(dm·v·x)/sum(dm·x) ≥ min is
            // made linear as sum dm·(v − min)·x ≥ 0. For example, min 20, v 48 and dm 0.9 give the
            // coefficient 25.2.
            if (nut.minimo) addRow([&](int k) { return dm(k) * (v(k) - *nut.minimo); }, GLP_LO, 0.0, 0.0);
            if (nut.maximo) addRow([&](int k) { return dm(k) * (v(k) - *nut.maximo); }, GLP_UP, 0.0, 0.0);
        }
    }
    // The shares must add up to one within 1e-8 rather than exactly.
    addRow([](int) { return 1.0; }, GLP_DB, 0.99999999, 1.00000001);
    return lp;
}

inline void quietGlpk()
{
    glp_term_out(GLP_OFF);
}

// Primal simplex without presolve, so an infeasible problem is reported as such.
inline ReferenceResult solveReference(const FormulationInput& in, double q)
{
    quietGlpk();
    glp_prob* lp = referenceProblem(in, q);
    glp_smcp parm;
    glp_init_smcp(&parm);
    parm.msg_lev = GLP_MSG_OFF;
    parm.meth = GLP_PRIMAL;
    // Scaling and the advanced basis must come before glp_simplex, and the results are read before
    // glp_delete_prob frees the problem.
    glp_scale_prob(lp, GLP_SF_AUTO);
    glp_adv_basis(lp, 0);
    glp_simplex(lp, &parm);
    ReferenceResult r;
    const int status = glp_get_status(lp);
    r.optimal = status == GLP_OPT;
    r.infeasible = status == GLP_NOFEAS;
    r.cost = glp_get_obj_val(lp);
    glp_delete_prob(lp);
    return r;
}

} // namespace kornalia::optimizer::testing
