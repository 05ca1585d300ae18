// Times our tableau build and solve against GLPK's primal simplex on the same generated formulations.
#include "glpk_reference.h"
#include "optimizer/formulation_problem.h"
#include "optimizer/simplex_solver.h"
#include "problem_generator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kornalia::optimizer;
using namespace kornalia::optimizer::testing;

namespace {

constexpr int kProblemsPerSize = 6;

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

} // namespace

int main()
{
    quietGlpk();
    std::printf("%11s %6s %10s %12s %14s %8s %9s %8s\n", "ingredients", "rows", "problems", "ours (ms)", "GLPK (ms)",
                "ratio", "restarts", "pivots");
    for (int size : {10, 30, 100, 300}) {
        std::vector<FormulationInput> problems;
        for (int i = 0; i < kProblemsPerSize; ++i) {
            GeneratorSettings s;
            s.ingredients = size;
            s.nutrients = std::max(3, size / 3);
            s.basis = Basis(i % 3);
            FormulationInput in = generateProblem(900000 + size * 100 + i, s);
            in.cantidad = "100";
            problems.push_back(std::move(in));
        }

        int restarts = 0;
        long long pivots = 0;
        int rows = 0;
        for (const FormulationInput& in : problems) {
            Tableau t = FormulationProblem(in, 100).buildTableau();
            const SolveResult r = SimplexSolver().solve(t);
            restarts += r.restarted;
            pivots += r.firstPhasePivots + r.restartPivots + r.secondPhaseIterations;
            rows = std::max(rows, t.m());
        }

        // Per problem: build the tableau and solve it, as the formulation command does.
        const double ours = medianMs(
                                [&] {
                                    for (const FormulationInput& in : problems) {
                                        Tableau t = FormulationProblem(in, 100).buildTableau();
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
        std::printf("%11d %6d %10d %12.3f %14.3f %8.2f %9d %8lld\n", size, rows, kProblemsPerSize, ours, glpk,
                    ours / glpk, restarts, pivots / kProblemsPerSize);
    }
    return 0;
}
