// Times our tableau build and solve against GLPK's primal simplex on the same generated formulations,
// with CLP's dual simplex beside them as a reference.
#include "clp_reference.h"
#include "glpk_reference.h"
#include "optimizer/formulation_problem.h"
#include "optimizer/simplex_solver.h"
#include "problem_generator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kornalia::optimizer;
using namespace kornalia::optimizer::testing;

namespace {

// The number of problems of each size; the per-problem times are divided by this count.
constexpr int kProblemsPerSize = 6;

// Repeats the work at least 5 times. After that it continues while the time budget has not run out
// and fewer than 1000 samples exist. It returns the upper median.
double medianMs(const std::function<void()>& work, double budgetSeconds)
{
    std::vector<double> samples;
    const auto start = std::chrono::steady_clock::now();
    do {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    } while (samples.size() < 5 ||
             (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < budgetSeconds &&
              samples.size() < 1000));
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

// How often and after how many first-phase pivots each restart rule gives up on the described first
// phase, over many generated formulas of 60 to 300 ingredients.
void restartRules()
{
    // The window is turned off with -1; the printed label calls this rule the budget only.
    SolverOptions budgetOnly;
    budgetOnly.wanderWindow = -1;
    // The default options, with the no-new-low window rule.
    const SolverOptions window;
    struct Tally {
        int restarts = 0;
        long long before = 0;
        long long total = 0;
    } budget, sooner;
    int problems = 0;
    int cut = 0;
    for (int i = 0; i < 300; ++i) {
        // Each problem gets its own size generator, so the sizes fall between 60 and 300 and stay
        // the same from run to run.
        Random sizes(31000 + i);
        GeneratorSettings s;
        s.basis = Basis(i % 3);
        s.tight = i % 2 == 1;
        s.ingredients = sizes.integer(60, 300);
        s.nutrients = s.ingredients / 3;
        FormulationInput in = generateProblem(31000 + i, s);
        in.cantidad = 100;
        ++problems;
        auto run = [&](const SolverOptions& o, Tally& tally) {
            // A fresh tableau is built for each rule, so both rules start from the same problem.
            Tableau t = FormulationProblem(in).buildTableau();
            const SolveResult r = SimplexSolver(o).solve(t);
            if (r.restarted) {
                ++tally.restarts;
                tally.before += r.firstPhasePivots;
            }
            // The total counts every pivot of both phases and of the restart.
            tally.total += r.firstPhasePivots + r.restartPivots + r.secondPhaseIterations;
            return r.restarted;
        };
        const bool a = run(budgetOnly, budget);
        const bool b = run(window, sooner);
        // Counts the problems the window rule restarted but the budget rule did not.
        cut += b && !a;
    }
    auto line = [&](const char* name, const Tally& t) {
        // The average is guarded so that a rule with zero restarts prints 0 instead of dividing by
        // zero.
        std::printf("  %-52s %4d of %d, after %6.1f pivots on average; %7.1f pivots per problem\n", name, t.restarts,
                    problems, t.restarts ? double(t.before) / t.restarts : 0.0, double(t.total) / problems);
    };
    std::printf("\nFirst-phase restarts, 60 to 300 ingredients:\n");
    line("budget only (m + 50 pivots)", budget);
    line("no new low of negative right-hand sides in 100 pivots", sooner);
    std::printf("  runs the window cut that the budget let end: %d\n", cut);
}

} // namespace

int main()
{
    quietGlpk();
    std::printf("%11s %6s %8s %10s %10s %7s %10s %9s %8s %9s %9s\n", "ingredients", "rows", "problems", "ours (ms)",
                "GLPK (ms)", "ratio", "CLP (ms)", "CLP/ours", "pivots", "CLP iter", "restarts");
    for (int size : {10, 30, 100, 300}) {
        std::vector<FormulationInput> problems;
        for (int i = 0; i < kProblemsPerSize; ++i) {
            GeneratorSettings s;
            s.ingredients = size;
            // A size of 10 gets 3 nutrients, and larger sizes get a third of their ingredient
            // count.
            s.nutrients = std::max(3, size / 3);
            s.basis = Basis(i % 3);
            // Seeds are distinct per size and index; size 30 with i=2 gives 903002.
            FormulationInput in = generateProblem(900000 + size * 100 + i, s);
            in.cantidad = 100;
            problems.push_back(std::move(in));
        }

        int restarts = 0;
        long long pivots = 0;
        long long clpIterations = 0;
        int rows = 0;
        std::vector<ClpProblem> clp;
        for (const FormulationInput& in : problems) {
            Tableau t = FormulationProblem(in).buildTableau();
            const SolveResult r = SimplexSolver().solve(t);
            restarts += r.restarted;
            pivots += r.firstPhasePivots + r.restartPivots + r.secondPhaseIterations;
            // The table reports the largest row count among the problems of each size.
            rows = std::max(rows, t.m());
            clp.push_back(clpProblem(in, 100));
            const ClpResult c = solveClp(clp.back());
            clpIterations += c.iterations;
            const ReferenceResult g = solveReference(in, 100);
            // Our cost is the negated right-hand side of row 0.
            const double ours = -t.at(0, t.rhs());
            const bool optimal = r.status == SolveStatus::Optimal;
            // The statuses must agree. Our cost must match GLPK within a relative 1e-7, and CLP's
            // cost within 1e-6; any mismatch is printed without stopping the run.
            if (optimal != g.optimal || optimal != c.optimal ||
                (optimal && (std::fabs(ours - g.cost) > 1e-7 * std::fabs(g.cost) ||
                             std::fabs(c.cost - g.cost) > 1e-6 * std::fabs(g.cost))))
                std::printf("  disagreement: ours %s %.10g, GLPK %d %.10g, CLP %d %.10g\n",
                            optimal ? "optimal" : "not optimal", ours, g.optimal, g.cost, c.optimal, c.cost);
        }

        // Per problem: build the tableau and solve it, as the formulation command does.
        const double ours = medianMs(
                                [&] {
                                    for (const FormulationInput& in : problems) {
                                        Tableau t = FormulationProblem(in).buildTableau();
                                        SimplexSolver().solve(t);
                                    }
                                },
                                2.0) /
                            kProblemsPerSize;
        const double glpk = medianMs(
                                [&] {
                                    for (const FormulationInput& in : problems) solveReference(in, 100);
                                },
                                2.0) /
                            kProblemsPerSize;
        const double clpMs = medianMs(
                                 [&] {
                                     // The CLP problems were built beforehand, so CLP's time
                                     // covers only the solve.
                                     for (const ClpProblem& p : clp) solveClp(p);
                                 },
                                 2.0) /
                             kProblemsPerSize;
        std::printf("%11d %6d %8d %10.3f %10.3f %7.2f %10.3f %9.2f %8lld %9lld %9d\n", size, rows, kProblemsPerSize,
                    ours, glpk, ours / glpk, clpMs, clpMs / ours, pivots / kProblemsPerSize,
                    clpIterations / kProblemsPerSize, restarts);
        // Flushing shows each size's row as soon as it is measured.
        std::fflush(stdout);
    }
    restartRules();
    return 0;
}
