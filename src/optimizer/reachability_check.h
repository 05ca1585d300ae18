#pragma once

#include "optimizer/formulation_input.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kornalia::optimizer {

// One row of `rsAportes`: what an ingredient gives of the nutrient that cannot be reached.
struct AporteRow {
    std::int64_t id_producto = 0;
    std::optional<double> maximo;
    double valor = 0.0;        // content on the nutrient basis
    double aportemaximo = 0.0; // content at the ingredient's largest share

    bool operator==(const AporteRow&) const = default;
};

struct ReachabilityFailure {
    std::int64_t id_propiedad = 0;
    double minimo = 0.0;
    std::vector<AporteRow> rsAportes; // one row per ingredient, in the workspace's order
};

// Refuses a formula whose nutrient minimum no mix of the admitted ingredients can reach.
class ReachabilityCheck {
public:
    static std::optional<ReachabilityFailure> run(const FormulationInput& input);
};

} // namespace kornalia::optimizer
