#include "optimizer/simplex_solver.h"

#include "optimizer/condensed_tableau.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace kornalia::optimizer {

namespace {

// The dense tableau as the solver scans it: scan position q is column q + 1.
class DenseForm {
public:
    using Snapshot = Tableau;
    explicit DenseForm(Tableau& t) : t_(t) {}

    int m() const { return t_.m(); }
    int width() const { return t_.n() + t_.m(); }
    int column(int q) const { return q + 1; }
    int basis(int i) const { return t_.basis(i); }
    const double* row(int i) const { return t_.row(i) + 1; }
    double entry(int i, int q) const { return t_.at(i, q + 1); }
    double rhs(int i) const { return t_.at(i, t_.rhs()); }
    // A row in storage layout and where its scan positions start, for the auxiliary objective.
    std::vector<double> costRow() const { return {t_.row(0), t_.row(0) + t_.cols()}; }
    int offset() const { return 1; }
    void pivot(int r, int q, double tolerance, double* extra) { t_.pivot(r, q + 1, tolerance, extra); }
    Snapshot snapshot() const { return t_; }
    void restore(const Snapshot& s) { t_.assignValues(s); }
    bool standard() const { return standardForm(t_); }
    void finish() {}

    // Every basic column must be a unit column, and a tableau that overflowed is not one either.
    static bool standardForm(const Tableau& t)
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

private:
    Tableau& t_;
};

// The condensed tableau: only non-basic columns are stored; the final tableau is written back whole.
class CondensedForm {
public:
    using Snapshot = CondensedTableau;
    explicit CondensedForm(Tableau& t) : t_(t), c_(t) {}

    int m() const { return c_.m(); }
    int width() const { return c_.width(); }
    int column(int q) const { return c_.column(q); }
    int basis(int i) const { return c_.basis(i); }
    const double* row(int i) const { return c_.row(i); }
    double entry(int i, int q) const { return c_.row(i)[q]; }
    double rhs(int i) const { return c_.rhs(i); }
    std::vector<double> costRow() const { return {c_.row(0), c_.row(0) + c_.rowLength()}; }
    int offset() const { return 0; }
    void pivot(int r, int q, double tolerance, double* extra) { c_.pivot(r, q, tolerance, extra); }
    Snapshot snapshot() const { return c_; }
    void restore(const Snapshot& s) { c_ = s; }
    // Basic columns are unit columns by construction; what is left to check is overflow.
    bool standard() const
    {
        for (int i = 0; i <= c_.m(); ++i) {
            const double* row = c_.row(i);
            for (int k = 0; k < c_.rowLength(); ++k) {
                if (!std::isfinite(row[k])) return false;
            }
        }
        return true;
    }
    void finish() { c_.expandInto(t_); }

private:
    Tableau& t_;
    CondensedTableau c_;
};

// How far the right-hand sides are from feasible: how many are negative and their sum (scaled units).
struct Shortfall {
    int count = 0;
    double sum = 0.0;
};

template <typename Form> Shortfall shortfall(const Form& f, double eps)
{
    Shortfall s;
    for (int i = 1; i <= f.m(); ++i) {
        const double b = f.rhs(i);
        if (b < -eps) {
            ++s.count;
            s.sum += b;
        }
    }
    return s;
}

// Long runs of pivots that do not move the objective hand the choice to the lowest-index rule until
// it moves again (protects against cycling on degenerate formulas).
struct DegenerateGuard {
    int streak = 0;
    bool lowestIndex = false;

    void step(double ratio, int limit, long long& activations)
    {
        if (!(ratio <= 0.0)) {
            streak = 0;
            lowestIndex = false;
        } else if (++streak >= limit && !lowestIndex) {
            lowestIndex = true;
            ++activations;
        }
    }
};

struct FirstPhase {
    bool finished = false;
    bool overBudget = false;
    bool wandering = false;
    long long passes = 0;
    long long pivots = 0;
};

// One run of the solver over one form of the tableau. The pivot rules compare entries in the
// formulation's own units (times 1 / scale of their column: the row's factor is common to all), the
// sign tests read them scaled; ties go to the lowest column whatever order the form stores them in.
template <typename Form> class Run {
public:
    Run(Form& form, const Tableau& t, const SolverOptions& options, std::vector<PivotStep>* trace)
        : f_(form), o_(options), trace_(trace), inverse_(t.cols()), lines_(t.rows() + t.cols())
    {
        for (int j = 0; j < t.cols(); ++j) inverse_[j] = 1.0 / t.scale(j);
    }

    void solve(SolveResult& result)
    {
        const bool canRestart = o_.budgetPerRow >= 0;
        typename Form::Snapshot initial;
        if (canRestart) initial = f_.snapshot();

        const FirstPhase first = rowRepair();
        result.firstPhasePasses = first.passes;
        result.firstPhasePivots = first.pivots;
        if (first.overBudget) {
            // This phase has no ratio test and may be wandering; start over with one that cannot.
            f_.restore(initial);
            result.restarted = true;
            result.restartedWandering = first.wandering;
            if (!dualRepair(result)) result.passLimitReached = true;
        } else if (first.passes >= o_.passLimit) {
            result.passLimitReached = true;
        }

        if (!feasible()) {
            result.status = SolveStatus::Infeasible;
        } else if (!f_.standard()) {
            result.status = SolveStatus::NotStandard;
        } else {
            result.status = primal(result);
        }
        f_.finish();
    }

private:
    void pivot(int r, int q, double* extra = nullptr)
    {
        if (trace_ != nullptr) trace_->push_back(PivotStep{r, f_.column(q)});
        f_.pivot(r, q, o_.dropTolerance, extra);
    }

    bool feasible() const
    {
        for (int i = 1; i <= f_.m(); ++i) {
            if (!(f_.rhs(i) >= -o_.epsilon)) return false;
        }
        return true;
    }

    // Repairs rows with a negative right-hand side from the bottom up, pivoting inside the row on its
    // most negative entry (ties: cheaper cost-row entry, then lowest column). No ratio test.
    FirstPhase rowRepair()
    {
        const long long budget =
            o_.budgetPerRow < 0 ? LLONG_MAX : static_cast<long long>(o_.budgetPerRow) * f_.m() + o_.budgetBase;
        const double eps = o_.epsilon;
        const bool watch = o_.wanderWindow >= 0 && o_.budgetPerRow >= 0;
        Shortfall least = shortfall(f_, eps);
        long long lastLow = 0;
        FirstPhase phase;
        while (phase.passes < o_.passLimit) {
            ++phase.passes;
            bool pivoted = false;
            for (int i = f_.m(); i >= 1; --i) {
                if (!(f_.rhs(i) < -eps)) continue;
                const double* row = f_.row(i);
                const double* cost = f_.row(0);
                int s = -1;
                int column = 0;
                double value = 0.0;
                double price = 0.0;
                for (int q = 0; q < f_.width(); ++q) {
                    if (!(row[q] < -eps)) continue;
                    const int j = f_.column(q);
                    const double v = row[q] * inverse_[j];
                    const double c = cost[q] * inverse_[j];
                    if (s < 0 || v < value || (v == value && (c < price || (c == price && j < column)))) {
                        s = q;
                        column = j;
                        value = v;
                        price = c;
                    }
                }
                if (s < 0) continue;
                pivot(i, s);
                pivoted = true;
                if (++phase.pivots > budget) {
                    phase.overBudget = true;
                    return phase;
                }
                if (!watch) continue;
                const Shortfall now = shortfall(f_, eps);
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
                } else if (phase.pivots - lastLow >= o_.wanderWindow) {
                    phase.overBudget = true;
                    phase.wandering = true;
                    return phase;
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
    // slack basic, reduced costs = costs). With a negative cost it works on an auxiliary objective
    // with those costs raised to 0, which only serves to find a feasible basis. Returns false when it
    // ran out of pivots without deciding.
    bool dualRepair(SolveResult& result)
    {
        const double eps = o_.epsilon;
        const int width = f_.width();

        std::vector<double> auxiliary;
        {
            const double* cost = f_.row(0);
            if (std::any_of(cost, cost + width, [](double c) { return c < 0.0; })) {
                auxiliary = f_.costRow();
                double* scan = auxiliary.data() + f_.offset();
                for (int q = 0; q < width; ++q) scan[q] = std::max(scan[q], 0.0);
                auxiliary.back() = 0.0;
            }
        }
        double* extra = auxiliary.empty() ? nullptr : auxiliary.data();

        const long long limit = static_cast<long long>(o_.restartLimitPerLine) * lines_;
        DegenerateGuard guard;
        const bool& lowestIndex = guard.lowestIndex;
        while (result.restartPivots < limit) {
            // Leaving row: the most negative right-hand side in its row's own scale, so a shortfall counted
            // in large units does not take the turn of every other (the lowest basic column under the
            // guard).
            int r = 0;
            double most = 0.0;
            for (int i = 1; i <= f_.m(); ++i) {
                const double b = f_.rhs(i);
                if (!(b < -eps)) continue;
                if (r == 0 || (lowestIndex ? f_.basis(i) < f_.basis(r) : b < most)) {
                    r = i;
                    most = b;
                }
            }
            if (r == 0) return true;

            // Entering column: smallest reduced cost per unit of the row's negative entry.
            const double* row = f_.row(r);
            const double* d = extra != nullptr ? extra + f_.offset() : f_.row(0);
            int s = -1;
            int column = 0;
            double best = 0.0;
            for (int q = 0; q < width; ++q) {
                if (!(row[q] < -eps)) continue;
                const int j = f_.column(q);
                const double ratio = std::max(d[q], 0.0) / -row[q];
                if (s < 0 || ratio < best || (ratio == best && j < column)) {
                    s = q;
                    column = j;
                    best = ratio;
                }
            }
            if (s < 0) return true; // this row proves that no mix meets every limit

            guard.step(best, o_.degenerateStreak, result.guardActivations);
            pivot(r, s, extra);
            ++result.restartPivots;
        }
        return false;
    }

    // Primal simplex: most negative reduced cost (lowest column on ties), minimum ratio (upper row on
    // ties). Long runs of pivots that do not move the cost switch to the lowest-index rule until it
    // moves.
    SolveStatus primal(SolveResult& result)
    {
        const double eps = o_.epsilon;
        DegenerateGuard guard;
        const bool& lowestIndex = guard.lowestIndex;
        long long& iterations = result.secondPhaseIterations;
        while (iterations < o_.iterationLimit) {
            const double* d = f_.row(0);
            int s = -1;
            int column = 0;
            double value = 0.0;
            for (int q = 0; q < f_.width(); ++q) {
                if (!(d[q] < -eps)) continue;
                const int j = f_.column(q);
                const double v = d[q] * inverse_[j];
                const bool better = lowestIndex ? j < column : (v < value || (v == value && j < column));
                if (s < 0 || better) {
                    s = q;
                    column = j;
                    value = v;
                }
            }
            if (s < 0) return SolveStatus::Optimal;

            int r = 0;
            double best = 0.0;
            for (int i = 1; i <= f_.m(); ++i) {
                const double a = f_.entry(i, s);
                if (!(a > eps)) continue;
                const double ratio = std::max(f_.rhs(i), 0.0) / a;
                if (r == 0 || ratio < best || (lowestIndex && ratio == best && f_.basis(i) < f_.basis(r))) {
                    r = i;
                    best = ratio;
                }
            }
            if (r == 0) return SolveStatus::Unbounded;

            guard.step(best, o_.degenerateStreak, result.guardActivations);
            pivot(r, s);
            ++iterations;
        }
        return SolveStatus::IterationLimit;
    }

    Form& f_;
    const SolverOptions& o_;
    std::vector<PivotStep>* trace_;
    std::vector<double> inverse_;
    long long lines_; // rows and columns of the dense tableau
};

// Every basic column is a unit column (row by row, so the check streams through memory).
bool unitBasis(const Tableau& t)
{
    for (int k = 1; k <= t.m(); ++k) {
        if (t.basis(k) < 1 || t.basis(k) >= t.rhs()) return false;
    }
    for (int i = 0; i <= t.m(); ++i) {
        const double* row = t.row(i);
        for (int k = 1; k <= t.m(); ++k) {
            if (row[t.basis(k)] != (i == k ? 1.0 : 0.0)) return false;
        }
    }
    return true;
}

// Clips the basic ingredient values at 0 and scales them to add up to 1.
void approximateComposition(Tableau& t)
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

} // namespace

SolveResult SimplexSolver::solve(Tableau& t, std::vector<PivotStep>* trace) const
{
    SolveResult result;
    // A hand-made tableau whose basic columns are not unit columns cannot be condensed.
    if (options_.condensed && unitBasis(t)) {
        // The condensed copy is made in scaled units and written back in the formulation's.
        if (options_.relativeTolerances) t.chooseScales();
        CondensedForm form(t);
        Run<CondensedForm>(form, t, options_, trace).solve(result);
    } else {
        if (options_.relativeTolerances) t.scaleRows();
        DenseForm form(t);
        Run<DenseForm>(form, t, options_, trace).solve(result);
        t.unscale();
    }
    if (result.status == SolveStatus::Infeasible) approximateComposition(t);
    return result;
}

} // namespace kornalia::optimizer
