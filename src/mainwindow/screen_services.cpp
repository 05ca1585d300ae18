/*
 * Fills a `WorkspaceServices` with callbacks that open the catalogue pickers, the ingredient
 * screens, the formula header screen and formula printing, passing the current type's picture.
 * Every callback captures `ctx` and `messages` by reference, so both must outlive the returned
 * services. The picture is captured by value.
 */
#include "mainwindow/screen_services.h"

#include "catalog/customer_list_screen.h"
#include "catalog/ingredient_edit_screen.h"
#include "catalog/ingredient_list_screen.h"
#include "catalog/ingredient_values_screen.h"
#include "catalog/nutrient_list_screen.h"
#include "data/app_context.h"
#include "register/formula_header.h"
#include "register/formula_header_screen.h"
#include "reports/formula_print_dispatch.h"

WorkspaceServices catalogueServices(AppContext& ctx, Messages& messages, const QPixmap& typePicture)
{
    WorkspaceServices s;
    // Each picker copies `typePicture`, so a picture passed as a temporary stays valid after this
    // function returns.
    s.pickIngredient = [&ctx, &messages, typePicture](QWidget* parent) {
        return IngredientListScreen::pick(ctx, messages, parent, typePicture);
    };
    s.pickNutrient = [&ctx, &messages, typePicture](QWidget* parent) {
        return NutrientListScreen::pick(ctx, messages, parent, typePicture);
    };
    s.editIngredient = [&ctx, &messages](QWidget* parent, qint64 id) {
        IngredientEditScreen::edit(ctx, messages, id, parent);
    };
    // The unnamed `QString` is ignored; only the ingredient id reaches the values screen.
    s.showNutrientValues = [&ctx, &messages](QWidget* parent, qint64 id, const QString&) {
        IngredientValuesScreen::open(ctx, messages, id, parent);
    };
    // The customer picker is built once and copied into `askHeader`, which hands it to the header
    // screen.
    FormulaHeaderScreen::CustomerPicker pickCustomer = [&ctx, &messages](QWidget* parent) {
        return CustomerListScreen::pick(ctx, messages, parent);
    };
    // This asks for the header of the formula being saved and turns the answer into a repository
    // writer.
    s.askHeader = [&ctx, &messages, pickCustomer](
                      QWidget* parent,
                      const WorkspaceServices::SaveRequest& request) -> std::optional<FormulaRepository::HeaderWriter> {
        const auto form = FormulaHeaderScreen::ask(ctx, messages, request.formulaId, pickCustomer, parent);
        // A cancelled header screen yields `std::nullopt`, which the caller receives as no writer.
        if (!form) return std::nullopt;
        // `gIdBase` is read at save time, so the writer records whichever type is current when the
        // user saves.
        return FormulaHeader::writer(*form, request.cantidad, request.ingredientBasis, request.nutrientBasis,
                                     ctx.gIdBase);
    };
    s.print = [&messages](QWidget* parent, const FormulaReport& report) {
        // Printing always goes through the standard dispatch with the messages for errors. It does
        // not need `ctx`.
        FormulaPrintDispatch::run(report, messages, parent, FormulaPrintDispatch::standard());
    };
    return s;
}
