#pragma once

#include "optimizer/formulation_input.h"
#include "optimizer/formulation_validator.h"
#include "optimizer/reachability_check.h"
#include "optimizer/sensitivity_analysis.h"
#include "optimizer/simplex_solver.h"
#include "optimizer/solution_write_back.h"
#include "optimizer/tableau.h"

#include <optional>
#include <vector>

namespace kornalia::optimizer {

// Everything one run of "Formular Mínimo Costo" produces, in numbers, for the workspace or a headless
// caller; the caller words the refusal and the solver's status.
struct FormulationOutcome {
    ValidationResult validacion;
    // Set when a nutrient minimum cannot be reached: show `frmAportes` with these rows; nothing solved.
    std::optional<ReachabilityFailure> aportes;
    // The solver ran (every check passed): the workspace empties `rsAnalisis` and takes `rsAnalisis` below.
    std::optional<SolveResult> solucion;
    std::vector<AnalysisRecord> rsAnalisis; // empty unless optimal or unbounded
    // Write `cantidades` into `rsProductos` (sorted by `id_producto`) and run the results refresh.
    bool escribirCantidades = false;
    std::vector<IngredientAmounts> cantidades;
    std::vector<std::int64_t> missing; // ingredients of the tableau the write-back did not find
    // The final tableau, once built.
    std::optional<Tableau> tableau;

    bool refused() const { return !validacion.ok() || aportes.has_value(); }
};

// validate -> reachability pre-check -> tableau -> solve -> sensitivity records -> amounts.
class FormulationCommand {
public:
    static FormulationOutcome run(const FormulationInput& input, const SolverOptions& options = {});
};

} // namespace kornalia::optimizer
