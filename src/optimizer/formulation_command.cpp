#include "optimizer/formulation_command.h"

#include "optimizer/formulation_problem.h"

namespace kornalia::optimizer {

FormulationOutcome FormulationCommand::run(const FormulationInput& input, const SolverOptions& options)
{
    FormulationOutcome out;
    out.validacion = FormulationValidator::validate(input);
    if (!out.validacion.ok()) {
        out.mensajes.push_back(*out.validacion.failure);
        return out;
    }
    const double q = *out.validacion.cantidad;

    out.aportes = ReachabilityCheck::run(input, q);
    if (out.aportes) return out;
    out.preparado = true;

    const FormulationProblem problem(input, q);
    Tableau t = problem.buildTableau();
    const SolveResult solved = SimplexSolver(options).solve(t);
    out.solucion = solved;
    out.vaciarAnalisis = true;
    out.mensajes = solved.messages();

    if (solved.writesRecords()) {
        out.rsAnalisis = SensitivityAnalysis::records(t, problem.ingredientes(), q, input.vSecaIng, options.epsilon);
    }
    if (solved.writesAmounts()) {
        WriteBackResult written = SolutionWriteBack::amounts(t, problem.ingredientes(), q, input.vSecaIng);
        out.escribirCantidades = true;
        out.cantidades = std::move(written.filas);
        out.mensajes.insert(out.mensajes.end(), written.mensajes.begin(), written.mensajes.end());
    }
    out.tableau = std::move(t);
    return out;
}

} // namespace kornalia::optimizer
