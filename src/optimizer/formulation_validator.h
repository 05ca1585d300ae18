#pragma once

#include "optimizer/formulation_input.h"
#include "optimizer/message.h"

#include <optional>
#include <string>

namespace kornalia::optimizer {

struct ValidationResult {
    std::optional<Message> failure;           // first check that failed; empty when all passed
    bool flagsRead = false;                   // the bases were copied into vSecaIng/vSecaNut
    std::optional<double> cantidad;           // Q, once it has been read
    std::optional<std::string> cantidadTexto; // new text of `txt_cantidad` ("0.00")

    bool ok() const { return !failure.has_value(); }
};

// The checks made before anything is solved, in the order the user meets them.
class FormulationValidator {
public:
    static ValidationResult validate(const FormulationInput& input);

    static constexpr const char* kTituloCancelada = "Se ha cancelado la Formulación";
};

} // namespace kornalia::optimizer
