/*
 * Runs one formulation from input to outcome. A validation refusal or an unreachable nutrient
 * minimum returns at once with only that part set. Otherwise the tableau built by
 * FormulationProblem is solved in place, and that same tableau feeds the sensitivity records and
 * the amount write-back, each gated by its own test on the solve result.
 */
#include "optimizer/formulation_command.h"

#include "optimizer/formulation_problem.h"

namespace kornalia::optimizer {

FormulationOutcome FormulationCommand::run(const FormulationInput& input, const SolverOptions& options)
{
    FormulationOutcome out;
    out.validacion = FormulationValidator::validate(input);
    if (!out.validacion.ok()) return out;

    out.aportes = ReachabilityCheck::run(input);
    if (out.aportes) return out;

    const FormulationProblem problem(input);
    Tableau t = problem.buildTableau();
    const SolveResult solved = SimplexSolver(options).solve(t);
    out.solucion = solved;

    if (solved.writesRecords()) {
        out.rsAnalisis = SensitivityAnalysis::records(t, problem.ingredientes(), input.cantidad, input.vSecaIng,
                                                      input.vSecaNut, options.epsilon);
    }
    if (solved.writesAmounts()) {
        WriteBackResult written = SolutionWriteBack::amounts(t, problem.ingredientes(), input.cantidad, input.vSecaIng);
        out.escribirCantidades = true;
        out.cantidades = std::move(written.filas);
        out.missing = std::move(written.missing);
    }
    // The tableau is moved into the outcome only after both passes above have read it.
    out.tableau = std::move(t);
    return out;
}

} // namespace kornalia::optimizer
