// Checks made before solving: the quantity, limits and bases, the number texts in messages,
// and the reachability of nutrient minimums.
#include "optimizer/formulation_validator.h"
#include "rounding/decimal_rounding.h"
#include "optimizer/reachability_check.h"
#include "optimizer_fixtures.h"
#include "formula/formulation_notices.h"

#include <QtTest>

#include <functional>
#include <limits>

using kornalia::DecimalRounding;
using namespace kornalia::optimizer;
using namespace kornalia::optimizer::fixtures;

using Edit = std::function<void(FormulationInput&)>;
// Lets a std::function that edits the input travel as a QTest data column; each row's edit is
// applied to a freshly built input.
Q_DECLARE_METATYPE(Edit)

namespace {

// Converts the fixtures' std::string names to the QString that the Formula lines hold.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The names the messages take, as the workspace holds them.
Formula namesOf(const FormulationInput& in)
{
    // Only id and nombre are filled, because the notices look names up by id; every other line
    // field keeps its default.
    Formula f;
    for (const IngredientRow& r : in.productos) {
        IngredientLine l;
        l.id = r.id_producto;
        l.nombre = q(r.nombre);
        f.ingredients.push_back(l);
    }
    for (const NutrientRow& r : in.propiedades) {
        NutrientLine n;
        n.id = r.id_propiedad;
        n.nombre = q(r.nombre);
        f.nutrients.push_back(n);
    }
    return f;
}

// The title expected on refusals of ingredient sums, dry matter and impossible numbers, and on the
// reachability notice; the other refusals carry "Kornalia".
const QString kCancelada = QStringLiteral("Se ha cancelado la Formulación");

// A valid formula to start every case from: Q = 100, as-fed ingredients, nutrients on dry matter.
FormulationInput base()
{
    // Replaces the fixture's single protein minimum of 20 with protein between 12 and 20 and fibre
    // at most 5, so every nutrient is limited and the formula passes as it stands.
    FormulationInput in = cornAndSoy(false, true);
    in.propiedades = {nutrient(1, "Proteína", 12, 20), nutrient(2, "Fibra", {}, 5)};
    return in;
}

} // namespace

// Each _data slot fills a table, and its matching slot runs once per row with the values fetched
// by column name.
class OptimizerChecksTest : public QObject {
    Q_OBJECT

private slots:
    void validation_data();
    void validation();
    void numberText_data();
    void numberText();
    void reachability_data();
    void reachability();
    void plausibleRanges_data();
    void plausibleRanges();
};

// Every row edits base() and then states the whole expected outcome: the refusal text, title,
// icon, focus and whether the quantity was read.
void OptimizerChecksTest::validation_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("text"); // empty: every check passes
    QTest::addColumn<QString>("title");
    // Messages::Icon stored as an int so that it fits a plain column.
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("flagsRead");
    QTest::addColumn<QString>("cantidadTexto"); // empty: the quantity was not accepted

    const int error = int(Messages::Icon::Error);
    const int none = int(Messages::Icon::None);
    auto setQ = [](double q) { return Edit([=](FormulationInput& in) { in.cantidad = q; }); };
    // Passes the edit through unchanged; it only labels the rows built from numbers no feed can
    // have.
    auto impossible = [](std::function<void(FormulationInput&)> f) { return Edit(f); };
    auto setNutrient = [](std::optional<double> lo, std::optional<double> hi) {
        // The padded name checks that messages trim it: the texts show <Proteína> without blanks.
        return Edit([=](FormulationInput& in) { in.propiedades[0] = nutrient(1, " Proteína  ", lo, hi); });
    };
    // Replaces the ingredients with Ing1, Ing2, … at 90 % dry matter and price 1, each with the
    // given minimum and maximum, so only the limit sums decide the outcome.
    auto setIngredientLimits = [](std::vector<std::pair<std::optional<double>, std::optional<double>>> limits) {
        return Edit([=](FormulationInput& in) {
            in.productos.clear();
            for (std::size_t i = 0; i < limits.size(); ++i) {
                in.productos.push_back(
                    ingredient(int(i) + 1, "Ing" + std::to_string(i + 1), 90, 1.0, limits[i].first, limits[i].second));
            }
        });
    };

    QTest::newRow("valid") << Edit([](FormulationInput&) {}) << ""
                           << "" << 0 << "" << true << "100,00";
    // A fractional quantity is accepted.
    QTest::newRow("quantity 12.5") << setQ(12.5) << ""
                                   << "" << 0 << "" << true << "100,00";
    // Zero and negative quantities are refused first, with focus on the quantity field and
    // cantidadLeida false.
    QTest::newRow("quantity zero") << setQ(0) << "La cantidad a elaborar debe ser mayor que cero"
                                   << "Kornalia" << error << "txt_cantidad" << false << "";
    QTest::newRow("quantity negative") << setQ(-5) << "La cantidad a elaborar debe ser mayor que cero"
                                       << "Kornalia" << error << "txt_cantidad" << false << "";
    // 1000.01 is refused while 1000 passes, so the upper bound of 1000 is inclusive.
    QTest::newRow("quantity 1000,01") << setQ(1000.01) << "La cantidad a elaborar no puede ser mayor a 1000"
                                      << "Kornalia" << error << "txt_cantidad" << false << "";
    QTest::newRow("quantity 1000") << setQ(1000) << ""
                                   << "" << 0 << "" << true << "100,00";
    // With neither nutrients nor ingredients, the nutrient message wins, so nutrients are checked
    // before ingredients.
    QTest::newRow("no nutrients before no ingredients") << Edit([](FormulationInput& in) {
        in.propiedades.clear();
        in.productos.clear();
    }) << "Debe ingresar al menos una restricción para los Nutrientes"
                                                        << "Kornalia" << error << "" << false << "";
    QTest::newRow("no ingredients") << Edit([](FormulationInput& in) { in.productos.clear(); })
                                    << "Debe ingresar al menos un Ingrediente"
                                    << "Kornalia" << error << "" << false << "";
    // Dry ingredients with as-fed nutrients is refused with no icon, and the quantity counts as
    // unread.
    QTest::newRow("dry ingredients, as-fed nutrients") << Edit([](FormulationInput& in) {
        in.vSecaIng = true;
        in.vSecaNut = false;
    }) << "No es posible formular nutrientes en húmeda e ingredientes en base seca"
                                                       << "Kornalia" << none << "" << false << "";
    // A nutrient row must carry a minimum or a maximum.
    QTest::newRow("nutrient without limits")
        << setNutrient({}, {}) << "Debe ingresar un valor mínimo o máximo para la propiedad <Proteína>"
        << "Kornalia" << none << "" << true << "100,00";
    // Equal limits are refused like reversed ones, so the maximum must be strictly greater.
    QTest::newRow("nutrient 5 over 3") << setNutrient(5, 3)
                                       << "El valor máximo debe ser mayor al mínimo para la propiedad <Proteína>"
                                       << "Kornalia" << none << "" << true << "100,00";
    QTest::newRow("nutrient 5 and 5") << setNutrient(5, 5)
                                      << "El valor máximo debe ser mayor al mínimo para la propiedad <Proteína>"
                                      << "Kornalia" << none << "" << true << "100,00";
    // A maximum less than 0.01 % above the minimum is refused, and the message adds two lines. The
    // first holds the minimum and the minimum × 1.0001; the second holds the maximum ÷ 1.0001 and
    // the maximum. Here 10.0005 is only 0.005 % above 10, and all four numbers print as 10,00.
    QTest::newRow("nutrient 10 and 10.0005")
        << setNutrient(10, 10.0005)
        << "El valor máximo debe ser mayor al mínimo en al menos el 0.01% para la propiedad <Proteína>\n\n"
           "10,00    10,00\n10,00    10,00"
        << "Kornalia" << none << "" << true << "100,00";
    // 1234.6 is 0.0081 % above 1234.5. The lines read 1234.5 × 1.0001 = 1234.62345, printed as
    // 1234,62, and 1234.6 ÷ 1.0001 ≈ 1234.4765, printed as 1234,48.
    QTest::newRow("nutrient 1234.5 and 1234.6")
        << setNutrient(1234.5, 1234.6)
        << "El valor máximo debe ser mayor al mínimo en al menos el 0.01% para la propiedad <Proteína>\n\n"
           "1234,50    1234,62\n1234,48    1234,60"
        << "Kornalia" << none << "" << true << "100,00";
    // 10.002 is 0.02 % above 10, which is enough to pass.
    QTest::newRow("nutrient 10 and 10.002") << setNutrient(10, 10.002) << ""
                                            << "" << 0 << "" << true << "100,00";
    // With a minimum of 0, even a maximum of 0.00001 passes.
    QTest::newRow("nutrient 0 and 0.00001") << setNutrient(0, 0.00001) << ""
                                            << "" << 0 << "" << true << "100,00";
    // Minimums adding up exactly to Q = 100 pass, including decimals typed as 2.2 + 95.9 + 1.9.
    QTest::newRow("minimums add up to Q") << setIngredientLimits({{30, {}}, {30, {}}, {40, {}}}) << ""
                                          << "" << 0 << "" << true << "100,00";
    QTest::newRow("typed minimums add up to Q") << setIngredientLimits({{2.2, {}}, {95.9, {}}, {1.9, {}}}) << ""
                                                << "" << 0 << "" << true << "100,00";
    // 30 + 30 + 41 = 101 exceeds Q = 100 and is refused after the quantity was read.
    QTest::newRow("minimums one over Q")
        << setIngredientLimits({{30, {}}, {30, {}}, {41, {}}})
        << "La suma de los valores mínimos para los ingredientes es superior a la cantidad total a elaborar"
        << kCancelada << error << "" << true << "100,00";
    // 30 + 30 + 39 = 99 falls short of Q = 100; 30 + 30 + 40 just reaches it and passes.
    QTest::newRow("maximums short of Q")
        << setIngredientLimits({{{}, 30}, {{}, 30}, {{}, 39}})
        << "La suma de los valores máximos para los ingredientes no alcanzan la cantidad total a elaborar" << kCancelada
        << error << "" << true << "100,00";
    QTest::newRow("maximums reach Q") << setIngredientLimits({{{}, 30}, {{}, 30}, {{}, 40}}) << ""
                                      << "" << 0 << "" << true << "100,00";
    // An ingredient without a maximum counts as unlimited, so 10 + 10 does not trigger the
    // short-sum refusal.
    QTest::newRow("one maximum missing") << setIngredientLimits({{{}, 10}, {{}, {}}, {{}, 10}}) << ""
                                         << "" << 0 << "" << true << "100,00";
    // A missing maximum before it does not stop the check of Ing2, and -10 prints without
    // decimals.
    QTest::newRow("negative maximum after a missing one")
        << setIngredientLimits({{{}, {}}, {{}, -10}}) << "El máximo del ingrediente <Ing2> no puede ser negativo: -10"
        << kCancelada << error << "" << true << "100,00";
    // Zero dry matter and absent dry matter both give the same message naming the ingredient.
    QTest::newRow("dry matter 0") << Edit([](FormulationInput& in) { in.productos[1].materia_seca = 0.0; })
                                  << "La materia seca del ingrediente <Maíz> debe ser mayor que cero" << kCancelada
                                  << error << "" << true << "100,00";
    QTest::newRow("dry matter missing") << Edit([](FormulationInput& in) { in.productos[0].materia_seca.reset(); })
                                        << "La materia seca del ingrediente <Soja> debe ser mayor que cero"
                                        << kCancelada << error << "" << true << "100,00";

    // Numbers no feed can have are refused naming the row, before they reach the solver.
    QTest::newRow("cost not a number") << impossible([](FormulationInput& in) {
        // A NaN price is named in words rather than printed.
        in.productos[1].costo_humeda = std::nan("");
    }) << "El precio del ingrediente <Maíz> no es un valor posible: no es un número"
                                       << kCancelada << error << "" << true << "100,00";
    QTest::newRow("cost infinite") << impossible([](FormulationInput& in) {
        // Infinite values are spelled out in words, with their sign.
        in.productos[0].costo_humeda = -std::numeric_limits<double>::infinity();
    }) << "El precio del ingrediente <Soja> no es un valor posible: -infinito"
                                   << kCancelada << error << "" << true << "100,00";
    QTest::newRow("dry matter infinite") << impossible([](FormulationInput& in) {
        in.productos[0].materia_seca = std::numeric_limits<double>::infinity();
    }) << "La materia seca del ingrediente <Soja> debe estar entre 0 y 100: infinito"
                                         << kCancelada << error << "" << true << "100,00";
    // Dry matter must lie within 0..100: 1e308 is printed in exponent form, and exactly 100
    // passes.
    QTest::newRow("dry matter 1e308") << impossible([](FormulationInput& in) { in.productos[1].materia_seca = 1e308; })
                                      << "La materia seca del ingrediente <Maíz> debe estar entre 0 y 100: 1e+308"
                                      << kCancelada << error << "" << true << "100,00";
    QTest::newRow("dry matter 100 passes")
        << impossible([](FormulationInput& in) { in.productos[1].materia_seca = 100; }) << ""
        << "" << 0 << "" << true << "100,00";
    // Contents without a unit are checked against a ceiling of 1e9, so 1e15 and 1e308 are refused
    // while vitamin A at 1.2e7 passes.
    QTest::newRow("content 1e15") << impossible([](FormulationInput& in) { in.setValor(10, 1, 1e15); })
                                  << "El contenido de <Proteína> del ingrediente <Maíz> no es un valor posible: 1e+15"
                                  << kCancelada << error << "" << true << "100,00";
    QTest::newRow("content 1e308") << impossible([](FormulationInput& in) { in.setValor(20, 2, 1e308); })
                                   << "El contenido de <Fibra> del ingrediente <Soja> no es un valor posible: 1e+308"
                                   << kCancelada << error << "" << true << "100,00";
    QTest::newRow("vitamin A at 1.2e7 UI/kg passes") << impossible([](FormulationInput& in) {
        in.propiedades.push_back(nutrient(3, "Vitamina A", 8e6, 1.5e7));
        in.setValor(10, 3, 1.2e7);
        in.setValor(20, 3, 9e6);
    }) << ""
                                                     << "" << 0 << "" << true << "100,00";
    // An infinite nutrient limit is caught with its own message.
    QTest::newRow("nutrient limit infinite")
        << impossible([](FormulationInput& in) { in.propiedades[1].maximo = std::numeric_limits<double>::infinity(); })
        << "El límite de la propiedad <Fibra> no es un valor posible: infinito" << kCancelada << error << "" << true
        << "100,00";
    // Numbers no feed of the kind can have: a negative price or limit, a percent outside 0..100, a
    // content beyond its unit's range. A balance may be negative.
    auto percentProtein = [](std::function<void(FormulationInput&)> f) {
        // Sets protein's unit to % before the row's edit, so the percent ranges apply.
        return Edit([=](FormulationInput& in) {
            in.propiedades[0].unidad = "%";
            f(in);
        });
    };
    QTest::newRow("ingredient minimum -5")
        << impossible([](FormulationInput& in) { in.productos[0].minimo = -5; })
        << "El mínimo del ingrediente <Soja> no puede ser negativo: -5" << kCancelada << error << "" << true
        << "100,00";
    // A negative price is refused and printed with a comma decimal; a price of zero passes.
    QTest::newRow("cost -0.5") << impossible([](FormulationInput& in) { in.productos[1].costo_humeda = -0.5; })
                               << "El precio del ingrediente <Maíz> no puede ser negativo: -0,5" << kCancelada
                               << error << "" << true << "100,00";
    QTest::newRow("cost 0 passes") << impossible([](FormulationInput& in) { in.productos[1].costo_humeda = 0; }) << ""
                                   << "" << 0 << "" << true << "100,00";
    // A percent content may reach 300, so 290 passes while 100000 and -1 are refused. A percent
    // limit must stay within 0..100, so a maximum of 120 is refused and 100 passes.
    QTest::newRow("protein 1e5 %") << percentProtein([](FormulationInput& in) { in.setValor(10, 1, 1e5); })
                                   << "El contenido de <Proteína> del ingrediente <Maíz> debe estar entre 0 y 300 %: "
                                      "100000"
                                   << kCancelada << error << "" << true << "100,00";
    QTest::newRow("protein -1 %") << percentProtein([](FormulationInput& in) { in.setValor(20, 1, -1); })
                                  << "El contenido de <Proteína> del ingrediente <Soja> debe estar entre 0 y 300 %: -1"
                                  << kCancelada << error << "" << true << "100,00";
    QTest::newRow("protein maximum 120 %")
        << percentProtein([](FormulationInput& in) { in.propiedades[0].maximo = 120; })
        << "El máximo de la propiedad <Proteína> debe estar entre 0 y 100 %: 120" << kCancelada << error << "" << true
        << "100,00";
    QTest::newRow("urea's protein equivalent passes") << percentProtein([](FormulationInput& in) {
        in.setValor(20, 1, 290);
    }) << ""
                                                     << "" << 0 << "" << true << "100,00";
    QTest::newRow("protein 100 % passes") << percentProtein([](FormulationInput& in) {
        in.setValor(10, 1, 100);
        in.propiedades[0].maximo = 100;
    }) << ""
                                          << "" << 0 << "" << true << "100,00";
    // g/100g has no range of its own, so the 0..1e9 fallback applies and appears in the message.
    QTest::newRow("fibre minimum -2 in a unit outside the table") << impossible([](FormulationInput& in) {
        in.propiedades[1].unidad = "g/100g";
        in.propiedades[1].minimo = -2;
    }) << "El mínimo de la propiedad <Fibra> debe estar entre 0 y 1000000000 g/100g: -2"
                                                                  << kCancelada << error << "" << true << "100,00";
    // Mcal/kg caps contents at 10, so Soja's 25 is refused.
    QTest::newRow("energy 25 Mcal") << impossible([](FormulationInput& in) {
        in.propiedades.push_back(nutrient(3, "Energía", 2.8, {}));
        in.propiedades.back().unidad = "Mcal/kg";
        in.setValor(20, 3, 25);
    }) << "El contenido de <Energía> del ingrediente <Soja> debe estar entre 0 y 10 Mcal/kg: 25"
                                    << kCancelada << error << "" << true << "100,00";
    // mEq/kg allows negatives, so a content of -120 and a minimum of -50 both pass.
    QTest::newRow("negative electrolyte balance passes") << impossible([](FormulationInput& in) {
        in.propiedades.push_back(nutrient(3, "Balance Electrolítico", -50, 250));
        in.propiedades.back().unidad = "mEq/kg";
        in.setValor(10, 3, -120);
        in.setValor(20, 3, 310);
    }) << ""
                                                         << "" << 0 << "" << true << "100,00";
    // A NaN stored in the contents table is caught just like one in a field.
    QTest::newRow("stored content not a number")
        << impossible([](FormulationInput& in) { in.setValor(20, 2, std::nan("")); })
        << "El contenido de <Fibra> del ingrediente <Soja> no es un valor posible: no es un número" << kCancelada
        << error << "" << true << "100,00";
    // A NaN ingredient limit is reported as a limit, without saying minimum or maximum.
    QTest::newRow("ingredient limit not a number")
        << impossible([](FormulationInput& in) { in.productos[0].minimo = std::nan(""); })
        << "El límite del ingrediente <Soja> no es un valor posible: no es un número" << kCancelada << error << ""
        << true << "100,00";
}

// Applies the row's edit to base() and validates. Only a refusal is turned into a notice to
// compare text, title, icon and focus.
void OptimizerChecksTest::validation()
{
    QFETCH(Edit, edit);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(QString, focus);
    QFETCH(bool, flagsRead);
    QFETCH(QString, cantidadTexto);

    FormulationInput in = base();
    edit(in);
    const ValidationResult r = FormulationValidator::validate(in);
    QCOMPARE(r.ok(), text.isEmpty());
    if (!text.isEmpty()) {
        // The notice prints decimals with a comma separator, matching the expected texts.
        const Notice n = FormulationNotices::refusal(*r.failure, namesOf(in), u',');
        QCOMPARE(n.text, text);
        QCOMPARE(n.title, title);
        QCOMPARE(int(n.icon), icon);
        // The focus column names a widget, but only the quantity field is checked, as a flag.
        QCOMPARE(n.focusQuantity, focus == QStringLiteral("txt_cantidad"));
    }
    // cantidadLeida is checked on every row, whether the checks pass or not.
    QCOMPARE(r.cantidadLeida, flagsRead);
    // The expected quantity text is fetched but never compared.
    Q_UNUSED(cantidadTexto);
}

void OptimizerChecksTest::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("halfEven2"); // rounded to 2 decimals, halves to even

    // Rounding to 2 decimals with halves going to the even digit: 0.125 drops to 0.12, and 0.135
    // rises to 0.14.
    QTest::newRow("half to even") << 0.125 << 0.12;
    QTest::newRow("odd digit before the half") << 0.135 << 0.14;
    // 2.675 and -1.005 are treated as the halves they were typed as, giving 2.68 and -1.00.
    QTest::newRow("typed 2.675 is a half") << 2.675 << 2.68;
    QTest::newRow("negative half") << -1.005 << -1.0;
    QTest::newRow("tiny negative") << -0.001 << -0.0;
    QTest::newRow("carry into integer") << 9.999 << 10.0;
    QTest::newRow("large") << 1234567.891 << 1234567.89;
}

void OptimizerChecksTest::numberText()
{
    QFETCH(double, value);
    QFETCH(double, halfEven2);
    QCOMPARE(DecimalRounding::roundHalfEven(value, 2), halfEven2);
}

void OptimizerChecksTest::plausibleRanges_data()
{
    QTest::addColumn<QString>("unidad");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    // A content in percent may reach 300 (urea's crude protein is about 290 %); a limit 100.
    QTest::newRow("percent") << "%" << "Proteína Bruta" << 0.0 << 100.0;
    // Units are trimmed before matching, and the ppm row shows case does not matter.
    QTest::newRow("percent with blanks") << " % " << "Calcio" << 0.0 << 100.0;
    QTest::newRow("g/kg") << "g/kg" << "Lisina" << 0.0 << 1000.0;
    // mg/kg and ppm share the same range, 0..1e6.
    QTest::newRow("mg and mg/kg alike") << "mg/kg" << "Cobre" << 0.0 << 1e6;
    QTest::newRow("PPM in any case") << "ppm" << "Zinc" << 0.0 << 1e6;
    QTest::newRow("Mcal") << "Mcal" << "Energía Metab. Aves" << 0.0 << 10.0;
    QTest::newRow("kcal per kg") << "kcal/kg" << "Energía" << 0.0 << 10000.0;
    // UI and an empty unit have no range of their own and fall back to 0..1e9.
    QTest::newRow("UI: no table row") << "UI" << "Vitamina A" << 0.0 << 1e9;
    QTest::newRow("no unit") << "" << "Otro" << 0.0 << 1e9;
    // Milliequivalents span both signs, and a nutrient named as a balance does too: its name
    // overrides a unit such as mg, and the range becomes ±1e6.
    QTest::newRow("milliequivalents may be negative") << "mEq/kg" << "DCAD" << -1e5 << 1e5;
    QTest::newRow("a balance by its name") << "mg" << "Balance Electrolítico" << -1e6 << 1e6;
}

void OptimizerChecksTest::plausibleRanges()
{
    QFETCH(QString, unidad);
    QFETCH(QString, nombre);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    // plausibleRange takes both the unit and the nutrient name.
    const PlausibleRange r = plausibleRange(unidad.toStdString(), nombre.toStdString());
    QCOMPARE(r.lowest, lowest);
    QCOMPARE(r.highest, highest);
    // highestContent equals highest for every unit except percent, where contents may reach 300.
    QCOMPARE(r.highestContent, unidad.trimmed() == QStringLiteral("%") ? 300.0 : highest);
}

void OptimizerChecksTest::reachability_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QVector<double>>("valores");        // `valor` per ingredient, workspace order
    QTest::addColumn<QVector<double>>("aportesMaximos"); // `aportemaximo` per ingredient

    // Soja 44 % protein with at most 30 of 100, Pescado 60 % with at most 10, Maíz 8 % without limit.
    auto meals = [](double minimo) {
        // Ingredients on dry matter. Energía has only a maximum and no contents, and protein gets
        // the row's minimum. The contents table is cleared, so only the three protein contents
        // exist.
        return Edit([=](FormulationInput& in) {
            in.vSecaIng = true;
            in.productos = {ingredient(2, "Soja", 90, 0.5, {}, 30), ingredient(3, "Pescado", 92, 1.2, {}, 10),
                            ingredient(1, "Maíz", 88, 0.2)};
            in.propiedades = {nutrient(7, "Energía", {}, 4000), nutrient(5, "Proteína", minimo, {})};
            in.valores.clear();
            in.setValor(2, 5, 44);
            in.setValor(3, 5, 60);
            in.setValor(1, 5, 8);
        });
    };

    // A minimum of 8 equals Maíz's content, and Maíz has no maximum, so Maíz alone reaches it.
    QTest::newRow("one ingredient reaches it") << meals(8) << false << "" << QVector<double>{} << QVector<double>{};
    // The best mix is 30 Soja × 44 + 10 Pescado × 60 + 60 Maíz × 8, which is 13.2 + 6 + 4.8 = 24.0
    // per 100, so 24 is met.
    QTest::newRow("only a mix reaches it") << meals(24) << false << "" << QVector<double>{} << QVector<double>{};
    // 24.5 exceeds that best 24.0, so the check refuses. aportesMaximos holds each content times
    // its maximum share, 44 × 0.3 = 13.2 and 60 × 0.1 = 6, and the full content 8 for unlimited
    // Maíz.
    QTest::newRow("not even the best mix")
        << meals(24.5) << true << "PROBLEMA CON RESTRICCIÓN: Mínimo para Proteína = 24,50" << QVector<double>{44, 60, 8}
        << QVector<double>{13.2, 6, 8};
    // As fed, the content comes from the catalogue dry matter, not the formula's.
    QTest::newRow("as fed uses catalogue dry matter") << Edit([](FormulationInput& in) {
        in.vSecaNut = false;
        in.productos[0].materiaSecaActual = 50;
        in.productos[0].maximo = 100;
        in.propiedades = {nutrient(1, "Proteína", 44, {})};
    }) << true << "PROBLEMA CON RESTRICCIÓN: Mínimo para Proteína = 44,00"
                                                      << QVector<double>{24, 7.92} << QVector<double>{24, 7.92};
    // Calcio (id 9) has no contents, so every valor is 0 and any positive minimum is out of reach.
    QTest::newRow("absent content counts 0")
        << Edit([](FormulationInput& in) { in.propiedades = {nutrient(9, "Calcio", 0.5, {})}; }) << true
        << "PROBLEMA CON RESTRICCIÓN: Mínimo para Calcio = 0,50" << QVector<double>{0, 0} << QVector<double>{0, 0};
}

// Every case starts from corn and soy, and cantidad is set after the edit so the check always runs
// at Q = 100.
void OptimizerChecksTest::reachability()
{
    QFETCH(Edit, edit);
    QFETCH(bool, refused);
    QFETCH(QString, caption);
    QFETCH(QVector<double>, valores);
    QFETCH(QVector<double>, aportesMaximos);

    FormulationInput in = cornAndSoy(false, true);
    edit(in);
    in.cantidad = 100;
    const auto failure = ReachabilityCheck::run(in);
    // A returned failure means refusal; only then are the caption, the notice and the
    // per-ingredient rows compared.
    QCOMPARE(failure.has_value(), refused);
    if (!refused) return;
    const Formula names = namesOf(in);
    QCOMPARE(FormulationNotices::aportesCaption(*failure, names, u','), caption);
    const Notice notice = FormulationNotices::aportesNotice(*failure, names);
    QCOMPARE(notice.text, "No es posible alcanzar el Mínimo para la propiedad " +
                              names.nutrient(failure->id_propiedad)->nombre.trimmed());
    QCOMPARE(notice.title, kCancelada);
    QCOMPARE(notice.icon, Messages::Icon::Error);
    // rsAportes has one row per ingredient in workspace order, each carrying the id, the maximum
    // and two numbers compared within 1e-12.
    QCOMPARE(failure->rsAportes.size(), std::size_t(valores.size()));
    for (int i = 0; i < valores.size(); ++i) {
        const AporteRow& row = failure->rsAportes[i];
        QCOMPARE(row.id_producto, in.productos[i].id_producto);
        QCOMPARE(row.maximo, in.productos[i].maximo);
        QVERIFY(qAbs(row.valor - valores[i]) < 1e-12);
        QVERIFY(qAbs(row.aportemaximo - aportesMaximos[i]) < 1e-12);
    }
}

// Runs the test class without creating a Qt application object.
QTEST_APPLESS_MAIN(OptimizerChecksTest)
#include "tst_optimizer_checks.moc"
