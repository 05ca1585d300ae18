#include "optimizer/simplex_solver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace kornalia::optimizer {

std::vector<Message> SolveResult::messages() const
{
    std::vector<Message> out;
    if (passLimitReached) out.push_back(SimplexSolver::passLimitMessage());
    if (status != SolveStatus::Optimal) out.push_back(SimplexSolver::message(status));
    return out;
}

Message SimplexSolver::passLimitMessage()
{
    return Message::plain("No es posible definir el estado de la solución");
}

Message SimplexSolver::message(SolveStatus status)
{
    switch (status) {
    case SolveStatus::Infeasible:
        return Message{
            "No es posible cumplir todas las restricciones", "Se ha detenido la Formulación", MessageIcon::Warning, {}};
    case SolveStatus::NotStandard:
        return Message::plain("Problema no standar");
    case SolveStatus::Unbounded:
        return Message::plain(
            "Aun existen ingredientes que pueden mejorar la solución pero no es posible desplazar otros");
    case SolveStatus::IterationLimit:
        return Message::plain("Se ha detenido la ejecución sin llegar a una solución óptima luego de 1.000.000 de "
                              "iteraciones");
    case SolveStatus::Optimal:
        break;
    }
    return Message{};
}

namespace {

// 1 / scale(j) for every column: the pivot rules compare entries in the formulation's own units, so
// the scaled tableau takes the same pivots as the unscaled one would.
std::vector<double> inverseScales(const Tableau& t)
{
    std::vector<double> inverse(t.cols());
    for (int j = 0; j < t.cols(); ++j) inverse[j] = 1.0 / t.scale(j);
    return inverse;
}

// How far the right-hand sides are from feasible: how many are negative and their sum (scaled units).
struct Shortfall {
    int count = 0;
    double sum = 0.0;
};

Shortfall shortfall(const Tableau& t, double eps)
{
    Shortfall s;
    const int rhs = t.rhs();
    for (int i = 1; i <= t.m(); ++i) {
        const double b = t.at(i, rhs);
        if (b < -eps) {
            ++s.count;
            s.sum += b;
        }
    }
    return s;
}

void record(std::vector<PivotStep>* trace, int r, int s)
{
    if (trace != nullptr) trace->push_back(PivotStep{r, s});
}

} // namespace

SolveResult SimplexSolver::solve(Tableau& t, std::vector<PivotStep>* trace) const
{
    SolveResult result;
    if (options_.relativeTolerances) t.scaleRows();
    const bool canRestart = options_.budgetPerRow >= 0;
    Tableau initial;
    if (canRestart) initial = t;

    const FirstPhase first = rowRepair(t, trace);
    result.firstPhasePasses = first.passes;
    result.firstPhasePivots = first.pivots;
    if (first.overBudget) {
        // Over budget: this phase has no ratio test and may be wandering; start over with one that
        // cannot.
        t.assignValues(initial);
        result.restarted = true;
        result.restartedWandering = first.wandering;
        if (!dualRepair(t, result, trace)) result.passLimitReached = true;
    } else if (first.passes >= options_.passLimit) {
        result.passLimitReached = true;
    }

    if (!feasible(t)) {
        result.status = SolveStatus::Infeasible;
        t.unscale();
        approximateComposition(t);
        return result;
    }
    if (!standard(t)) {
        result.status = SolveStatus::NotStandard;
        t.unscale();
        return result;
    }
    result.status = primal(t, result, trace);
    t.unscale();
    return result;
}

// Repairs rows with a negative right-hand side from the bottom up, pivoting inside the row on its
// most negative entry (ties: cheaper cost-row entry, then lowest column). No ratio test.
SimplexSolver::FirstPhase SimplexSolver::rowRepair(Tableau& t, std::vector<PivotStep>* trace) const
{
    const long long budget = options_.budgetPerRow < 0
                                 ? LLONG_MAX
                                 : static_cast<long long>(options_.budgetPerRow) * t.m() + options_.budgetBase;
    const int last = t.n() + t.m();
    const int rhs = t.rhs();
    const double eps = options_.epsilon;
    const std::vector<double> inverse = inverseScales(t);
    const bool watch = options_.wanderWindow >= 0 && options_.budgetPerRow >= 0;
    Shortfall least = shortfall(t, eps);
    long long lastLow = 0;
    FirstPhase phase;
    while (phase.passes < options_.passLimit) {
        ++phase.passes;
        bool pivoted = false;
        for (int i = t.m(); i >= 1; --i) {
            if (!(t.at(i, rhs) < -eps)) continue;
            const double* row = t.row(i);
            const double* cost = t.row(0);
            // Entries that are negative beyond the tolerance may repair the row; of those the most
            // negative in the formulation's units.
            int s = 0;
            double value = 0.0;
            double price = 0.0;
            for (int j = 1; j <= last; ++j) {
                if (!(row[j] < -eps)) continue;
                const double v = row[j] * inverse[j];
                const double c = cost[j] * inverse[j];
                if (s == 0 || v < value || (v == value && c < price)) {
                    s = j;
                    value = v;
                    price = c;
                }
            }
            if (s != 0) {
                record(trace, i, s);
                t.pivot(i, s, options_.dropTolerance);
                pivoted = true;
                if (++phase.pivots > budget) {
                    phase.overBudget = true;
                    return phase;
                }
                if (watch) {
                    const Shortfall now = shortfall(t, eps);
                    bool low = false;
                    if (now.count < least.count) {
                        least.count = now.count;
                        low = true;
                    }
                    if (now.sum > least.sum) {
                        least.sum = now.sum;
                        low = true;
                    }
                    if (low) {
                        lastLow = phase.pivots;
                    } else if (phase.pivots - lastLow >= options_.wanderWindow) {
                        phase.overBudget = true;
                        phase.wandering = true;
                        return phase;
                    }
                }
            }
        }
        if (!pivoted) {
            phase.finished = true;
            break;
        }
    }
    return phase;
}

// Dual simplex from the initial tableau, which is dual feasible when no cost is negative (every
// slack basic, reduced costs = costs). With a negative cost it works on an auxiliary objective with
// those costs raised to 0, which only serves to find a feasible basis. Returns false when it ran out
// of pivots without deciding.
bool SimplexSolver::dualRepair(Tableau& t, SolveResult& result, std::vector<PivotStep>* trace) const
{
    const int last = t.n() + t.m();
    const int rhs = t.rhs();
    const double eps = options_.epsilon;

    std::vector<double> auxiliary;
    const double* cost = t.row(0);
    if (std::any_of(cost + 1, cost + last + 1, [](double c) { return c < 0.0; })) {
        auxiliary.assign(cost, cost + t.cols());
        for (int j = 1; j <= last; ++j) auxiliary[j] = std::max(auxiliary[j], 0.0);
        auxiliary[rhs] = 0.0;
    }
    double* extra = auxiliary.empty() ? nullptr : auxiliary.data();

    const long long limit = static_cast<long long>(options_.restartLimitPerLine) * (t.rows() + t.cols());
    int streak = 0;
    bool lowestIndex = false;
    while (result.restartPivots < limit) {
        // Leaving row: the most negative right-hand side in the formulation's units (the lowest basic
        // column under the guard).
        int r = 0;
        double most = 0.0;
        for (int i = 1; i <= t.m(); ++i) {
            const double b = t.at(i, rhs);
            if (!(b < -eps)) continue;
            const double unscaled = b * t.scale(t.basis(i));
            if (r == 0 || (lowestIndex ? t.basis(i) < t.basis(r) : unscaled < most)) {
                r = i;
                most = unscaled;
            }
        }
        if (r == 0) return true;

        // Entering column: smallest reduced cost per unit of the row's negative entry.
        const double* row = t.row(r);
        const double* d = extra != nullptr ? extra : t.row(0);
        int s = 0;
        double best = 0.0;
        for (int j = 1; j <= last; ++j) {
            if (!(row[j] < -eps)) continue;
            const double ratio = std::max(d[j], 0.0) / -row[j];
            if (s == 0 || ratio < best) {
                s = j;
                best = ratio;
            }
        }
        if (s == 0) return true; // this row proves that no mix meets every limit

        if (best <= 0.0) {
            if (++streak >= options_.degenerateStreak && !lowestIndex) {
                lowestIndex = true;
                ++result.guardActivations;
            }
        } else {
            streak = 0;
            lowestIndex = false;
        }
        record(trace, r, s);
        t.pivot(r, s, options_.dropTolerance, extra);
        ++result.restartPivots;
    }
    return false;
}

// Primal simplex: most negative reduced cost (lowest column on ties), minimum ratio (upper row on
// ties). Long runs of pivots that do not move the cost switch to the lowest-index rule until it moves.
SolveStatus SimplexSolver::primal(Tableau& t, SolveResult& result, std::vector<PivotStep>* trace) const
{
    const int last = t.n() + t.m();
    const int rhs = t.rhs();
    const double eps = options_.epsilon;
    const std::vector<double> inverse = inverseScales(t);
    int streak = 0;
    bool lowestIndex = false;
    long long& iterations = result.secondPhaseIterations;
    while (iterations < options_.iterationLimit) {
        const double* d = t.row(0);
        int s = 0;
        double value = 0.0;
        for (int j = 1; j <= last; ++j) {
            if (!(d[j] < -eps)) continue;
            if (lowestIndex) {
                s = j;
                break;
            }
            const double v = d[j] * inverse[j];
            if (s == 0 || v < value) {
                s = j;
                value = v;
            }
        }
        if (s == 0) return SolveStatus::Optimal;

        int r = 0;
        double best = 0.0;
        for (int i = 1; i <= t.m(); ++i) {
            const double a = t.at(i, s);
            if (!(a > eps)) continue;
            const double ratio = std::max(t.at(i, rhs), 0.0) / a;
            if (r == 0 || ratio < best || (lowestIndex && ratio == best && t.basis(i) < t.basis(r))) {
                r = i;
                best = ratio;
            }
        }
        if (r == 0) return SolveStatus::Unbounded;

        if (best <= 0.0) {
            if (++streak >= options_.degenerateStreak && !lowestIndex) {
                lowestIndex = true;
                ++result.guardActivations;
            }
        } else {
            streak = 0;
            lowestIndex = false;
        }
        record(trace, r, s);
        t.pivot(r, s, options_.dropTolerance);
        ++iterations;
    }
    return SolveStatus::IterationLimit;
}

bool SimplexSolver::feasible(const Tableau& t) const
{
    for (int i = 1; i <= t.m(); ++i) {
        if (!(t.at(i, t.rhs()) >= -options_.epsilon)) return false;
    }
    return true;
}

// Every basic column must be a unit column, and a tableau that overflowed is not one either.
bool SimplexSolver::standard(const Tableau& t)
{
    for (int i = 0; i <= t.m(); ++i) {
        const double* row = t.row(i);
        for (int j = 0; j < t.cols(); ++j) {
            if (!std::isfinite(row[j])) return false;
        }
    }
    for (int i = 1; i <= t.m(); ++i) {
        const int c = t.basis(i);
        if (c < 1 || c >= t.rhs()) return false;
        for (int k = 0; k <= t.m(); ++k) {
            if (t.at(k, c) != (k == i ? 1.0 : 0.0)) return false;
        }
    }
    return true;
}

// Clips the basic ingredient values at 0 and scales them to add up to 1.
void SimplexSolver::approximateComposition(Tableau& t)
{
    const int rhs = t.rhs();
    double sum = 0.0;
    for (int i = 1; i <= t.m(); ++i) {
        if (t.basis(i) > t.n()) continue;
        if (t.at(i, rhs) < 0.0) t.at(i, rhs) = 0.0;
        sum += t.at(i, rhs);
    }
    if (sum > 0.0) {
        for (int i = 1; i <= t.m(); ++i) {
            if (t.basis(i) <= t.n()) t.at(i, rhs) /= sum;
        }
    }
}

} // namespace kornalia::optimizer
