#pragma once

#include "optimizer/formulation_input.h"
#include "optimizer/refusal.h"

#include <optional>

namespace kornalia::optimizer {

struct ValidationResult {
    std::optional<Refusal> failure; // first check that failed; empty when all passed
    // The quantity and the bases were accepted (the workspace then rewrites its quantity text).
    bool cantidadLeida = false;

    bool ok() const { return !failure.has_value(); }
};

// The checks made before anything is solved, in the order the user meets them.
class FormulationValidator {
public:
    static ValidationResult validate(const FormulationInput& input);
};

} // namespace kornalia::optimizer
