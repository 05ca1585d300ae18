#pragma once

#include "common/pick.h"
#include "formula/formula.h"
#include "formula/formula_repository.h"
#include "reports/formula_report.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The screens the workspace opens but does not own: the catalogue lists and edit screens, and the
// formula header screen of a save. An entry whose service is missing is not shown.
struct WorkspaceServices {
    using Pick = ::Pick;
    std::function<std::optional<Pick>(QWidget*)> pickIngredient;
    std::function<std::optional<Pick>(QWidget*)> pickNutrient;
    std::function<void(QWidget*, qint64 id)> editIngredient;
    std::function<void(QWidget*, qint64 id, const QString& nombre)> showNutrientValues;

    // What the header screen of a save needs to know of the workspace.
    struct SaveRequest {
        qint64 formulaId = 0;
        double cantidad = 0.0;
        Basis ingredientBasis = Basis::Dry;
        Basis nutrientBasis = Basis::Dry;
    };
    // Asks code, product, version and customer; returns what writes the header row inside the save's
    // transaction, or nothing when the user cancelled.
    std::function<std::optional<FormulaRepository::HeaderWriter>(QWidget*, const SaveRequest&)> askHeader;
    // "Imprimir": the destination screen and what follows it, given the formula as the workspace shows it.
    std::function<void(QWidget*, const FormulaReport&)> print;
};
