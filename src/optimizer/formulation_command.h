#pragma once

#include "optimizer/formulation_input.h"
#include "optimizer/formulation_validator.h"
#include "optimizer/message.h"
#include "optimizer/reachability_check.h"
#include "optimizer/sensitivity_analysis.h"
#include "optimizer/simplex_solver.h"
#include "optimizer/solution_write_back.h"
#include "optimizer/tableau.h"

#include <optional>
#include <vector>

namespace kornalia::optimizer {

// Everything one run of "Formular Mínimo Costo" produces, for the workspace or a headless caller.
struct FormulationOutcome {
    // Message boxes to show, in order. The contributions window's own notice is in `aportes`.
    std::vector<Message> mensajes;
    // Flags read, Q and the rewritten `txt_cantidad` text, as far as validation got.
    ValidationResult validacion;
    // Set when a nutrient minimum cannot be reached: show `frmAportes` with these rows; nothing solved.
    std::optional<ReachabilityFailure> aportes;
    // All checks passed: blank the eight result boxes, zero `vCostoHumeda` and `vMateriaSeca`.
    bool preparado = false;
    std::optional<SolveResult> solucion;
    // The solver ran: empty `rsAnalisis`, then append `rsAnalisis` below (empty unless optimal or unbounded).
    bool vaciarAnalisis = false;
    std::vector<AnalysisRecord> rsAnalisis;
    // Write `cantidades` into `rsProductos` (sorted by `id_producto`) and run the results refresh.
    bool escribirCantidades = false;
    std::vector<IngredientAmounts> cantidades;
    // The final tableau, once built.
    std::optional<Tableau> tableau;
};

// validate -> reachability pre-check -> tableau -> solve -> sensitivity records -> amounts.
class FormulationCommand {
public:
    static FormulationOutcome run(const FormulationInput& input, const SolverOptions& options = {});
};

} // namespace kornalia::optimizer
