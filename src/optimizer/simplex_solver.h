#pragma once

#include "optimizer/tableau.h"

#include <vector>

namespace kornalia::optimizer {

enum class SolveStatus { Infeasible, NotStandard, Optimal, Unbounded, IterationLimit };

// One pivot: the row whose basic variable leaves and the column that enters.
struct PivotStep {
    int row = 0;
    int column = 0;
    bool operator==(const PivotStep&) const = default;
};

struct SolverOptions {
    // Sign tests: a right-hand side below -epsilon is negative, an entry below -epsilon may repair a
    // row, the optimum is reached when every reduced cost is >= -epsilon, and only entries above
    // epsilon enter a ratio test. Each test reads the entry in its row's and column's scale
    // (Tableau::scale), so the tolerance is relative to the size of the nutrient's numbers.
    double epsilon = 1e-9;
    // Entries an update brings below this magnitude (in the same scaled units) become 0.
    double dropTolerance = 1e-12;
    // Off: the sign tests read the entries as they are (every scale 1).
    bool relativeTolerances = true;
    // Pivot on the condensed tableau (basic columns implied); off: on the dense one. Both take the
    // same pivots and end with the same numbers.
    bool condensed = true;
    int passLimit = 99999;
    long long iterationLimit = 1000000;
    // The row-repairing first phase may wander; it then starts over from the initial tableau with the
    // dual method, which cannot wander. It restarts when neither the number nor the sum of negative
    // right-hand sides has reached a new low for wanderWindow pivots (on generated formulas, runs that
    // end went at most 75 pivots without one), and at the latest after budgetPerRow * m + budgetBase
    // pivots. A negative wanderWindow leaves only the budget; a negative budgetPerRow turns the
    // restart off.
    int wanderWindow = 100;
    int budgetPerRow = 1;
    int budgetBase = 50;
    // Pivots allowed to the restarted first phase, per row and column of the tableau.
    int restartLimitPerLine = 50;
    // Consecutive pivots that leave the cost unchanged before the lowest-index rule takes over
    // until the cost moves again (protects against cycling on degenerate formulas).
    int degenerateStreak = 50;
};

struct SolveResult {
    SolveStatus status = SolveStatus::Optimal;
    bool passLimitReached = false;   // the first phase gave up without deciding
    bool restarted = false;          // the first phase was restarted with the dual method
    bool restartedWandering = false; // ... because it stopped making progress, before the budget
    long long firstPhasePasses = 0;
    long long firstPhasePivots = 0;
    long long restartPivots = 0;
    long long secondPhaseIterations = 0;
    long long guardActivations = 0; // times the lowest-index rule took over

    // Sensitivity records are written after an optimal or unbounded end.
    bool writesRecords() const { return status == SolveStatus::Optimal || status == SolveStatus::Unbounded; }
    // Amounts are written back in every case but the not-standard one.
    bool writesAmounts() const { return status != SolveStatus::NotStandard; }
};

// Two-phase dense tableau simplex, minimising the cost row. Works in place: the final tableau and
// basis are what the sensitivity records and the amounts are read from. After an infeasible end the
// right-hand sides of the ingredient rows hold the approximate composition.
class SimplexSolver {
public:
    explicit SimplexSolver(SolverOptions options = {}) : options_(options) {}

    // trace, when given, receives every pivot in order (both phases and the restart).
    SolveResult solve(Tableau& t, std::vector<PivotStep>* trace = nullptr) const;

private:
    SolverOptions options_;
};

} // namespace kornalia::optimizer
