#pragma once

#include "optimizer/formulation_input.h"
#include "optimizer/message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kornalia::optimizer {

// One row of `rsAportes`: what an ingredient gives of the nutrient that cannot be reached.
struct AporteRow {
    std::string producto; // first 50 characters of `nombre`
    std::optional<double> maximo;
    double valor = 0.0;        // content on the nutrient basis
    double aportemaximo = 0.0; // content at the ingredient's largest share

    bool operator==(const AporteRow&) const = default;
};

struct ReachabilityFailure {
    std::int64_t id_propiedad = 0;
    std::string nombre; // as stored: `gNombrePropiedad`
    double minimo = 0.0;
    std::vector<AporteRow> rsAportes; // one row per ingredient, in the workspace's order
    std::string caption;              // caption of `frmAportes`
    Message aviso;                    // the notice `frmAportes` shows when it appears
};

// Refuses a formula whose nutrient minimum no mix of the admitted ingredients can reach.
class ReachabilityCheck {
public:
    static std::optional<ReachabilityFailure> run(const FormulationInput& input, double cantidad);
};

} // namespace kornalia::optimizer
