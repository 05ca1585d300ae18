#pragma once

// COIN-OR CLP's dual simplex on the same linear programme as the GLPK reference: a yardstick for the
// benchmark only, never linked into the program.
#include "glpk_reference.h"

#include <ClpSimplex.hpp>

#include <vector>

namespace kornalia::optimizer::testing {

// The programme in column form, read once from the GLPK statement so both solvers get the same one.
struct ClpProblem {
    int columns = 0;
    int rows = 0;
    std::vector<CoinBigIndex> start;
    std::vector<int> index;
    std::vector<double> value;
    std::vector<double> columnLower, columnUpper, cost, rowLower, rowUpper;
};

inline void bounds(int type, double lo, double hi, double& lower, double& upper)
{
    lower = (type == GLP_LO || type == GLP_DB || type == GLP_FX) ? lo : -COIN_DBL_MAX;
    upper = (type == GLP_UP || type == GLP_DB || type == GLP_FX) ? hi : COIN_DBL_MAX;
}

inline ClpProblem clpProblem(const FormulationInput& in, double q)
{
    glp_prob* lp = referenceProblem(in, q);
    ClpProblem p;
    p.columns = glp_get_num_cols(lp);
    p.rows = glp_get_num_rows(lp);
    std::vector<int> ind(p.rows + 1);
    std::vector<double> val(p.rows + 1);
    p.start.push_back(0);
    for (int j = 1; j <= p.columns; ++j) {
        const int count = glp_get_mat_col(lp, j, ind.data(), val.data());
        for (int k = 1; k <= count; ++k) {
            p.index.push_back(ind[k] - 1);
            p.value.push_back(val[k]);
        }
        p.start.push_back(static_cast<CoinBigIndex>(p.index.size()));
        double lower = 0, upper = 0;
        bounds(glp_get_col_type(lp, j), glp_get_col_lb(lp, j), glp_get_col_ub(lp, j), lower, upper);
        p.columnLower.push_back(lower);
        p.columnUpper.push_back(upper);
        p.cost.push_back(glp_get_obj_coef(lp, j));
    }
    for (int i = 1; i <= p.rows; ++i) {
        double lower = 0, upper = 0;
        bounds(glp_get_row_type(lp, i), glp_get_row_lb(lp, i), glp_get_row_ub(lp, i), lower, upper);
        p.rowLower.push_back(lower);
        p.rowUpper.push_back(upper);
    }
    glp_delete_prob(lp);
    return p;
}

struct ClpResult {
    bool optimal = false;
    double cost = 0.0;
    int iterations = 0;
};

// Loads the programme and runs the dual simplex, as a caller with the data in hand would.
inline ClpResult solveClp(const ClpProblem& p)
{
    ClpSimplex model;
    model.setLogLevel(0);
    model.loadProblem(p.columns, p.rows, p.start.data(), p.index.data(), p.value.data(), p.columnLower.data(),
                      p.columnUpper.data(), p.cost.data(), p.rowLower.data(), p.rowUpper.data());
    model.dual();
    return ClpResult{model.status() == 0, model.objectiveValue(), model.numberIterations()};
}

} // namespace kornalia::optimizer::testing
