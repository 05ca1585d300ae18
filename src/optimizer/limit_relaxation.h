#pragma once

#include "optimizer/formulation_command.h"
#include "optimizer/formulation_input.h"
#include "optimizer/simplex_solver.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kornalia::optimizer {

enum class LimitOwner { Nutrient, Ingredient };

// A limit of the formula the diagnosis may move, and what moving it costs.
struct RelaxableLimit {
    LimitOwner owner = LimitOwner::Nutrient;
    std::int64_t id = 0; // id_propiedad or id_producto
    bool maximum = false;
    double value = 0.0;  // the limit today, in the units the formula stores it in
    double weight = 0.0; // price of moving it by one of those units
    // The scale the weight comes from (weight = 1 / scale).
    double scale = 1.0;
};

// One suggested change of a limit: a minimum only goes down, a maximum only up.
struct LimitMove {
    LimitOwner owner = LimitOwner::Nutrient;
    std::int64_t id = 0;
    bool maximum = false;
    std::optional<double> actual;
    double sugerido = 0.0;
    double weight = 0.0;

    double size() const { return sugerido > actual.value_or(0.0) ? sugerido - actual.value_or(0.0)
                                                                 : actual.value_or(0.0) - sugerido; }
    double weightedSize() const { return weight * size(); }
    bool operator==(const LimitMove&) const = default;
};

// Why there is no formula, as the least change of limits that gives one.
struct Diagnosis {
    // Every move is needed: putting any one back leaves the formula without solution. Largest
    // weighted size first.
    std::vector<LimitMove> moves;
    // Optimum of the relaxation problem (before the suggested values are rounded).
    double weightedSum = 0.0;
    // Batch cost of the least-cost formula under the suggested limits.
    double costoRelajado = 0.0;
};

// The relaxation problem of a formula without solution: every nutrient and ingredient limit may move
// by a non-negative amount at a price per unit; the batch total and the shares' non-negativity never
// move. Its optimum is the least weighted change of limits that makes the formula possible.
//
// Weights: moving a limit by one of its units costs 1 / scale, so a move is counted as a fraction of
// how large that limit is.
// - nutrient limit: scale = the larger of |limit| and the spread (largest minus smallest) of the
//   formula's ingredients' contents on the limit's basis; when both are 0, the largest content, else 1.
// - ingredient limit: scale = the larger of the limit and 1 % of the batch.
// So a limit of 0 still has a finite price, taken from the contents or the batch.
// With ingredients as fed and nutrients on dry matter a limit is a concentration in the mix's dry
// matter, and the problem stays linear only when that move is taken times the mix's dry matter D: its
// variable is move × D, priced at weight / (the mean dry matter of the formula's ingredients); the move
// reported is that variable divided by the D of the relaxed mix.
class LimitRelaxation {
public:
    // The limits that may move, nutrients first (formula order, minimum before maximum), then the
    // ingredients by id. An ingredient minimum of 0 or none cannot go lower and is left out.
    static std::vector<RelaxableLimit> limits(const FormulationInput& input);
    // The mean dry matter (fraction) of the formula's ingredients, which prices concentration moves.
    static double referenceDryMatter(const FormulationInput& input);

    // The outcome is one the diagnosis is for: a refusal about limits or a run without a feasible formula.
    static bool wanted(const FormulationOutcome& outcome);

    // The diagnosis, or nothing when no change of limits makes the formula possible (or the formula
    // already has one).
    static std::optional<Diagnosis> diagnose(const FormulationInput& input, const SolverOptions& options = {});

    // The input with the moves' suggested values as its limits.
    static FormulationInput relaxed(const FormulationInput& input, const std::vector<LimitMove>& moves);
    // The formula reaches a least-cost optimum: every check passes and the solver finds one.
    // `costo` receives the batch cost.
    static bool solvable(const FormulationInput& input, const SolverOptions& options = {}, double* costo = nullptr);
};

} // namespace kornalia::optimizer
