// Times the diagnosis of formulas without solution: the relaxation problem, the check that each move is
// needed and the cost of the relaxed formula, on generated formulas made infeasible.
#include "optimizer/formulation_command.h"
#include "optimizer/limit_relaxation.h"
#include "problem_generator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace kornalia::optimizer;
using namespace kornalia::optimizer::testing;

namespace {

// One benchmark configuration: a label, the basis, the sizes, and whether the generator adds
// ingredient limits.
struct Case {
    const char* name;
    Basis basis;
    int ingredients;
    int nutrients;
    bool ingredientLimits;
};

// The number of limits the relaxation works on for this input.
int limitCount(const FormulationInput& in)
{
    return static_cast<int>(LimitRelaxation::limits(in).size());
}

// Tries seeds until `formulas` cases have been collected or seed 5000 is reached. Only cases whose
// formulation outcome makes LimitRelaxation::wanted true are counted; the others are skipped. It
// prints averages per collected formula and medians.
void run(const Case& c, int formulas)
{
    std::vector<double> diagnosisMs;
    std::vector<double> solveMs;
    int limits = 0;
    int moves = 0;
    // The seed cap bounds the search when few generated formulas turn out infeasible.
    for (std::uint64_t seed = 1; static_cast<int>(diagnosisMs.size()) < formulas && seed < 5000; ++seed) {
        GeneratorSettings s;
        s.ingredients = c.ingredients;
        s.nutrients = c.nutrients;
        s.basis = c.basis;
        s.tight = true;
        s.ingredientLimits = c.ingredientLimits;
        // The seeds are offset by 900000.
        const FormulationInput in = generateProblem(seed + 900000, s);
        const auto t0 = std::chrono::steady_clock::now();
        // The formulation is timed once per formula, before the diagnosis is known to be wanted.
        const FormulationOutcome out = FormulationCommand::run(in);
        const auto t1 = std::chrono::steady_clock::now();
        if (!LimitRelaxation::wanted(out)) continue;
        // Median of 5 runs of the same diagnosis.
        std::vector<double> runs;
        std::optional<Diagnosis> d;
        for (int i = 0; i < 5; ++i) {
            const auto a = std::chrono::steady_clock::now();
            d = LimitRelaxation::diagnose(in);
            runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
        }
        std::sort(runs.begin(), runs.end());
        // After sorting the five runs, index 2 is their median.
        diagnosisMs.push_back(runs[2]);
        solveMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        limits += limitCount(in);
        // Moves are added only when the diagnosis returned a value.
        moves += d ? static_cast<int>(d->moves.size()) : 0;
    }
    std::sort(diagnosisMs.begin(), diagnosisMs.end());
    std::sort(solveMs.begin(), solveMs.end());
    const std::size_t n = diagnosisMs.size();
    // Limits and moves are averaged over the collected formulas. The medians use index n/2 of the
    // sorted vectors.
    std::printf("%-26s formulas %2zu  limits %5.1f  moves %4.1f  formulate %7.2f ms  diagnosis median %7.2f ms  "
                "max %7.2f ms\n",
                c.name, n, double(limits) / n, double(moves) / n, solveMs[n / 2], diagnosisMs[n / 2],
                diagnosisMs.back());
}

} // namespace

int main()
{
    const std::pair<Basis, const char*> bases[] = {
        {Basis::DryDry, "dry/dry"}, {Basis::AsFedAsFed, "as fed/as fed"}, {Basis::AsFedDry, "as fed/dry"}};
    for (const auto& [basis, name] : bases) {
        // The labels live in std::string objects for the whole iteration, so the c_str pointers
        // stored in each Case stay valid while run uses them.
        const std::string small = std::string("40 x 12, ") + name;
        const std::string large = std::string("300 x 60, ") + name;
        run({small.c_str(), basis, 40, 12, true}, 20);
        run({large.c_str(), basis, 300, 60, true}, 5);
    }
    return 0;
}
