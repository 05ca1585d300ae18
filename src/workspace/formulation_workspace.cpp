#include "workspace/formulation_workspace.h"

#include "common/messages.h"
#include "common/number_format.h"
#include "common/vb_colors.h"
#include "data/database.h"
#include "formula/formula_math.h"

#include <algorithm>

namespace opt = kornalia::optimizer;

namespace {

// Change marks compare the values as a bound grid holds them: 15 significant digits.
QString cellText(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 15) : QString();
}

double val(const std::optional<double>& v)
{
    return v.value_or(0.0);
}

} // namespace

FormulationWorkspace::FormulationWorkspace(Database& db, QChar sepDecimal) : m_db(db), m_sep(sepDecimal) {}

QString FormulationWorkspace::format(double v, const char* pattern) const
{
    return NumberFormat::format(v, QString::fromLatin1(pattern), m_sep);
}

QString FormulationWorkspace::baseNutCaption() const
{
    return m_formula.nutrientBasis == Basis::Dry ? QStringLiteral("Base Seca") : QStringLiteral("Base Húmeda");
}

void FormulationWorkspace::load(qint64 idFormula, Messages& messages)
{
    if (idFormula == 0) {
        m_formula = Formula();
        m_totals = FormulaTotals();
        m_totalsShown = false;
        m_quantityText.clear();
        m_changedSinceSaved.clear();
        m_analysis.clear();
        m_modified = false;
        return;
    }
    // Read first: a failure leaves the workspace as it was.
    FormulaRepository::Loaded loaded = FormulaRepository::load(m_db, idFormula);
    if (!loaded.formula) {
        messages.error(QStringLiteral("No se pudo establecer la Fórmula"));
        m_formula.header = FormulaHeaderData();
        m_formula.cantidad = 0;
        m_quantityText.clear();
        return;
    }
    for (const QString& name : loaded.withoutDryMatter)
        messages.error(QStringLiteral("El Ingrediente no posee materia seca definida\n\nEl ingrediente %1 no se ha "
                                      "ingresado a la Fórmula")
                           .arg(name));
    m_formula = std::move(*loaded.formula);
    m_analysis.clear();
    m_modified = false;
    struct Loading {
        bool& flag;
        explicit Loading(bool& f) : flag(f) { flag = true; }
        ~Loading() { flag = false; }
    } loading(m_loading);
    actuResultados();
}

void FormulationWorkspace::actuResultados()
{
    m_totals = FormulaMath::totals(m_formula);
    m_totalsShown = true;
    // A formula never formulated has no amounts: its batch quantity stays in the field rather than 0,
    // so it can be formulated at once.
    const double basisTotal = m_formula.ingredientBasis == Basis::Dry ? m_totals.cantidadSeca : m_totals.cantidadHumeda;
    if (basisTotal != 0 || m_formula.cantidad <= 0)
        m_quantityText = format(basisTotal, "#####0.00#");
    else
        m_quantityText = format(m_formula.cantidad, "0.000");

    const CatalogueValues& catalogue = catalogueNow();
    takeCatalogueMarks(catalogue);
    FormulaMath::computeNutrientLevels(m_formula, catalogue);
    m_changedSinceSaved.clear();
    if (m_loading) {
        for (const NutrientLine& n : m_formula.nutrients)
            if (cellText(n.valor) != cellText(n.valorAnterior)) m_changedSinceSaved.insert(n.id);
    }
    FormulaMath::sortByShare(m_formula);
}

bool FormulationWorkspace::shareTotalOff(Basis basis) const
{
    const double share = basis == Basis::Dry ? m_totals.porcentajeSeca : m_totals.porcentajeHumeda;
    return format(share * 100, "#####0.00") != format(100, "#####0.00");
}

FormulationWorkspace::EditOutcome FormulationWorkspace::commitEdit(EditKind kind, const QString& field, qint64 id,
                                                                   const QString& text)
{
    const QString t = text.trimmed();
    std::optional<double> value;
    if (t.isEmpty()) {
        if (kind == EditKind::Price) return {};
        if (kind == EditKind::Amount) value = 0.0;
    } else {
        const auto n = NumberFormat::parse(t);
        if (!n) return {true, QStringLiteral("El valor debe ser numérico")};
        if (*n < 0 && kind != EditKind::NutrientLimit)
            return {true, QStringLiteral("El valor debe ser mayor que cero")};
        if (kind == EditKind::IngredientLimit && *n > 1000)
            return {true, QStringLiteral("El valor debe ser menor a 1000 unidades")};
        const int decimals = kind == EditKind::Price ? 4 : kind == EditKind::NutrientLimit ? 2 : 3;
        value = NumberFormat::roundHalfEven(*n, decimals);
    }

    switch (kind) {
    case EditKind::IngredientLimit: {
        IngredientLine* l = m_formula.ingredient(id);
        if (!l) return {false, QStringLiteral("No se encuentra el Producto")};
        (field == QStringLiteral("minimo") ? l->minimo : l->maximo) = value;
        break;
    }
    case EditKind::Price: {
        IngredientLine* l = m_formula.ingredient(id);
        if (!l) return {false, QStringLiteral("No se encuentra el Ingrediente")};
        l->costo_humeda = value;
        markModified();
        actuResultados();
        break;
    }
    case EditKind::Amount: {
        IngredientLine* l = m_formula.ingredient(id);
        if (!l) return {};
        FormulaMath::setAmount(*l, field == QStringLiteral("cantidad_humeda") ? Basis::AsFed : Basis::Dry, *value);
        FormulaMath::recomputeShares(m_formula);
        markModified();
        actuResultados();
        break;
    }
    case EditKind::NutrientLimit: {
        NutrientLine* n = m_formula.nutrient(id);
        if (!n) return {false, QStringLiteral("No se encuentra el Nutriente")};
        (field == QStringLiteral("minimo") ? n->minimo : n->maximo) = value;
        m_changedSinceSaved.clear();
        break;
    }
    }
    markModified();
    return {};
}

FormulationWorkspace::EditOutcome FormulationWorkspace::setBatchQuantity(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        if (m_formula.cantidad != 0) markModified();
        m_formula.cantidad = 0;
        m_quantityText = text;
        return {};
    }
    const auto n = NumberFormat::parse(text);
    if (!n) return {true, QStringLiteral("Debe ingresar un valor Numérico")};
    const double q = NumberFormat::roundHalfEven(*n, 3);
    if (q != m_formula.cantidad) markModified();
    m_formula.cantidad = q;
    m_quantityText = text;
    return {};
}

void FormulationWorkspace::setIngredientBasis(Basis basis)
{
    if (basis != m_formula.ingredientBasis) markModified();
    m_formula.ingredientBasis = basis;
    if (basis == Basis::Dry) m_formula.nutrientBasis = Basis::Dry;
}

void FormulationWorkspace::setNutrientBasis(Basis basis)
{
    if (basis != m_formula.nutrientBasis) markModified();
    m_formula.nutrientBasis = basis;
    if (basis == Basis::AsFed) m_formula.ingredientBasis = Basis::AsFed;
}

void FormulationWorkspace::takeCatalogueMarks(const CatalogueValues& catalogue)
{
    for (IngredientLine& l : m_formula.ingredients) {
        if (const CatalogueValues::Ingredient* c = catalogue.find(l.id)) {
            l.materiaSecaActual = c->materia_seca;
            l.costoHumedaActual = c->costo;
        }
    }
}

const CatalogueValues& FormulationWorkspace::catalogueNow() const
{
    const auto stamp = m_db.changeStamp();
    bool covered = m_catalogue && m_catalogue->stamp == stamp;
    for (std::size_t i = 0; covered && i < m_formula.ingredients.size(); ++i)
        covered = m_catalogue->ingredients.contains(m_formula.ingredients[i].id);
    for (std::size_t i = 0; covered && i < m_formula.nutrients.size(); ++i)
        covered = m_catalogue->nutrients.contains(m_formula.nutrients[i].id);
    if (!covered) {
        CatalogueCache cache;
        cache.stamp = stamp;
        for (const IngredientLine& l : m_formula.ingredients) cache.ingredients.insert(l.id);
        for (const NutrientLine& n : m_formula.nutrients) cache.nutrients.insert(n.id);
        cache.values = FormulaRepository::catalogue(m_db, m_formula);
        m_catalogue = std::move(cache);
    }
    return m_catalogue->values;
}

void FormulationWorkspace::refreshDryMatter()
{
    takeCatalogueMarks(catalogueNow());
    FormulaMath::takeCatalogueDryMatter(m_formula);
    markModified();
    actuResultados();
}

void FormulationWorkspace::refreshPrices()
{
    takeCatalogueMarks(catalogueNow());
    FormulaMath::takeCataloguePrices(m_formula);
    markModified();
    actuResultados();
}

QString FormulationWorkspace::addIngredient(qint64 id)
{
    if (m_formula.ingredient(id)) return QStringLiteral("El Ingrediente Ya se encuentra Asginado a la Fórmula");
    const auto entry = FormulaRepository::catalogueEntry(m_db, id);
    if (!entry) return QString();
    if (!entry->materia_seca || !(*entry->materia_seca > 0))
        return QStringLiteral(
                   "El Ingrediente no posee materia seca definida\n\nEl ingrediente %1 no se ha ingresado a la "
                   "Fórmule")
            .arg(entry->nombre.trimmed());
    IngredientLine l;
    l.id = id;
    l.nombre = entry->nombre;
    l.costo_humeda = entry->costo;
    l.materia_seca = entry->materia_seca;
    l.minimo = 0.0;
    l.porcentaje_humeda = l.porcentaje_seca = l.cantidad_humeda = l.cantidad_seca = 0.0;
    l.materiaSecaActual = entry->materia_seca;
    l.costoHumedaActual = entry->costo;
    m_formula.ingredients.push_back(l);
    markModified();
    return QString();
}

QString FormulationWorkspace::addNutrient(qint64 id, const QString& nombre)
{
    if (m_formula.nutrient(id)) return QStringLiteral("El Nutriente Ya se encuentra Asginada a la Fórmula");
    NutrientLine n;
    n.id = id;
    n.nombre = nombre;
    n.minimo = 0.0;
    m_formula.nutrients.push_back(n);
    m_changedSinceSaved.clear();
    markModified();
    return QString();
}

QString FormulationWorkspace::removeIngredient(qint64 id)
{
    auto& lines = m_formula.ingredients;
    auto it = std::find_if(lines.begin(), lines.end(), [id](const IngredientLine& l) { return l.id == id; });
    if (it == lines.end()) return QStringLiteral("No se pudo eliminar el Ingrediente");
    lines.erase(it);
    FormulaMath::recomputeShares(m_formula);
    markModified();
    actuResultados();
    return QString();
}

QString FormulationWorkspace::removeNutrient(qint64 id)
{
    auto& lines = m_formula.nutrients;
    auto it = std::find_if(lines.begin(), lines.end(), [id](const NutrientLine& n) { return n.id == id; });
    if (it == lines.end()) return QStringLiteral("No se pudo eliminar el Nutriente");
    lines.erase(it);
    m_changedSinceSaved.clear();
    markModified();
    return QString();
}

void FormulationWorkspace::refreshCatalogueMarks(qint64 id)
{
    const auto entry = FormulaRepository::catalogueEntry(m_db, id);
    if (!entry) return;
    if (IngredientLine* l = m_formula.ingredient(id)) {
        l->materiaSecaActual = entry->materia_seca;
        l->costoHumedaActual = entry->costo;
    }
}

opt::FormulationInput FormulationWorkspace::optimizerInput(double cantidad) const
{
    const CatalogueValues& catalogue = catalogueNow();
    opt::FormulationInput in;
    in.cantidad = cantidad;
    in.vSecaIng = m_formula.ingredientBasis == Basis::Dry;
    in.vSecaNut = m_formula.nutrientBasis == Basis::Dry;
    for (const IngredientLine& l : m_formula.ingredients) {
        opt::IngredientRow row;
        row.id_producto = l.id;
        row.nombre = l.nombre.toStdString();
        row.materia_seca = l.materia_seca;
        row.costo_seca = val(l.costo_seca());
        row.costo_humeda = val(l.costo_humeda);
        row.minimo = l.minimo;
        row.maximo = l.maximo;
        const CatalogueValues::Ingredient* c = catalogue.find(l.id);
        row.materiaSecaActual = c ? c->materia_seca : l.materiaSecaActual;
        in.productos.push_back(row);
        if (!c) continue;
        for (const NutrientLine& n : m_formula.nutrients)
            if (const auto v = c->valor(n.id)) in.setValor(l.id, n.id, *v);
    }
    for (const NutrientLine& n : m_formula.nutrients) {
        opt::NutrientRow row;
        row.id_propiedad = n.id;
        row.nombre = n.nombre.toStdString();
        row.minimo = n.minimo;
        row.maximo = n.maximo;
        row.unidad = catalogue.unidad(n.id).toStdString();
        in.propiedades.push_back(row);
    }
    return in;
}

FormulationRun FormulationWorkspace::formulate(const QString& quantityText)
{
    FormulationRun run;
    const auto q = NumberFormat::parse(quantityText);
    if (!q) {
        run.notices.push_back(FormulationNotices::quantityNotNumeric());
        return run;
    }
    run.outcome = opt::FormulationCommand::run(optimizerInput(*q));
    const opt::FormulationOutcome& out = run.outcome;
    if (out.validacion.cantidadLeida) {
        m_formula.cantidad = *q;
        m_quantityText = format(*q, "0.00");
    }
    run.notices = FormulationNotices::all(out, m_formula, m_sep);
    if (out.aportes) {
        for (const IngredientLine& l : m_formula.ingredients) {
            auto a = std::find_if(out.aportes->rsAportes.begin(), out.aportes->rsAportes.end(),
                                  [&](const opt::AporteRow& r) { return r.id_producto == l.id; });
            if (a == out.aportes->rsAportes.end()) continue;
            run.aportes.push_back(AporteLine{l.nombre.left(50), a->maximo, a->valor, a->aportemaximo});
        }
        run.aportesCaption = FormulationNotices::aportesCaption(*out.aportes, m_formula, m_sep);
        run.aportesNotice = FormulationNotices::aportesNotice(*out.aportes, m_formula);
        return run;
    }
    if (out.refused()) return run;

    m_totalsShown = false;
    m_analysis.clear();
    for (const opt::AnalysisRecord& r : out.rsAnalisis) {
        AnalysisLine line{r, QString()};
        const bool ingredientLimit = r.kind == opt::RecordKind::IngredientLimit;
        if (r.kind == opt::RecordKind::ActiveIngredient || r.kind == opt::RecordKind::InactiveIngredient) {
            const IngredientLine* l = m_formula.ingredient(r.id);
            line.detalle = r.found && l ? l->nombre : QStringLiteral("XXX");
        } else {
            const QString name = ingredientLimit
                                     ? (m_formula.ingredient(r.id) ? m_formula.ingredient(r.id)->nombre : QString())
                                     : (m_formula.nutrient(r.id) ? m_formula.nutrient(r.id)->nombre : QString());
            line.detalle = (opt::isMaximum(r.limit) ? QStringLiteral("Máximo para ") : QStringLiteral("Mínimo para ")) +
                           name.trimmed();
        }
        m_analysis.push_back(line);
    }
    if (out.escribirCantidades) {
        FormulaMath::applyAmounts(m_formula, out.cantidades);
        markModified();
        actuResultados();
    }
    return run;
}

qint64 FormulationWorkspace::save(const FormulaRepository::HeaderWriter& writeHeader, Messages& messages)
{
    const qint64 id = FormulaRepository::save(m_db, m_formula, writeHeader);
    load(id, messages);
    return id;
}

QString FormulationWorkspace::fieldName(IngredientColumn column)
{
    static const char* const names[] = {"id_producto",
                                        "nombre",
                                        "materia_seca",
                                        "costo_seca",
                                        "costo_humeda",
                                        "sep1",
                                        "minimo",
                                        "maximo",
                                        "sep2",
                                        "cantidad_seca",
                                        "porcentaje_seca",
                                        "sep3",
                                        "cantidad_humeda",
                                        "porcentaje_humeda",
                                        "costo_total",
                                        "materiaSecaActual",
                                        "costoHumedaActual"};
    const int c = static_cast<int>(column);
    return c >= 0 && c < static_cast<int>(IngredientColumn::Count) ? QString::fromLatin1(names[c]) : QString();
}

QString FormulationWorkspace::fieldName(NutrientColumn column)
{
    static const char* const names[] = {"id_propiedad", "nombre", "sep1",  "minimo",
                                        "maximo",       "sep2",   "valor", "valorAnterior"};
    const int c = static_cast<int>(column);
    return c >= 0 && c < static_cast<int>(NutrientColumn::Count) ? QString::fromLatin1(names[c]) : QString();
}

std::vector<GridCell> FormulationWorkspace::ingredientCells(int row) const
{
    using C = IngredientColumn;
    const IngredientLine& r = m_formula.ingredients.at(static_cast<std::size_t>(row));
    std::vector<GridCell> c(static_cast<std::size_t>(C::Count));
    auto at = [&c](C col) -> GridCell& { return c[static_cast<std::size_t>(col)]; };
    auto set = [&](C col, const std::optional<double>& v, const QString& text) {
        at(col).value = v;
        at(col).text = text;
    };
    set(C::Id, double(r.id), QString::number(r.id));
    at(C::Nombre).text = r.nombre;
    for (C s : {C::Sep1, C::Sep2, C::Sep3}) at(s).background = VbColor::Grey;
    if (const auto cs = r.costo_seca()) set(C::CostoSeca, cs, format(*cs, "0.00########"));
    if (r.minimo) set(C::Minimo, r.minimo, format(*r.minimo, "0.000"));
    if (r.maximo) set(C::Maximo, r.maximo, format(*r.maximo, "0.000"));
    set(C::CantidadSeca, val(r.cantidad_seca), format(val(r.cantidad_seca), "0.000"));
    set(C::PorcentajeSeca, val(r.porcentaje_seca), format(val(r.porcentaje_seca) * 100, "0.00"));
    set(C::CantidadHumeda, val(r.cantidad_humeda), format(val(r.cantidad_humeda), "0.000"));
    set(C::PorcentajeHumeda, val(r.porcentaje_humeda), format(val(r.porcentaje_humeda) * 100, "0.00"));
    set(C::CostoTotal, r.costo_total(), QStringLiteral("$ ") + format(r.costo_total(), "0.00##"));
    if (r.materiaSecaActual)
        set(C::MateriaSecaActual, r.materiaSecaActual, format(*r.materiaSecaActual, "0.00########"));
    if (r.costoHumedaActual)
        set(C::CostoHumedaActual, r.costoHumedaActual, format(*r.costoHumedaActual, "0.00########"));

    const Basis basis = m_formula.ingredientBasis;
    const double q = r.cantidad(basis);
    const C qCol = basis == Basis::Dry ? C::CantidadSeca : C::CantidadHumeda;
    const C pCol = basis == Basis::Dry ? C::PorcentajeSeca : C::PorcentajeHumeda;
    if (q == 0) {
        for (int i = 0; i < static_cast<int>(C::Count); ++i) {
            const C col = static_cast<C>(i);
            if (col != C::Sep1 && col != C::Sep2 && col != C::Sep3) at(col).background = VbColor::LightGrey;
        }
        if (at(C::CostoTotal).text == QStringLiteral("$ ") + format(0, "0.00")) at(C::CostoTotal).text.clear();
    } else {
        at(C::Nombre).bold = true;
        at(qCol).bold = true;
        at(pCol).bold = true;
    }
    if (FormulaMath::belowMinimum(r, basis) || FormulaMath::aboveMaximum(r, basis)) {
        at(qCol).background = VbColor::Red;
        at(qCol).foreground = VbColor::White;
    }
    if (val(r.cantidad_seca) == 0) at(C::CantidadSeca).text.clear();
    if (val(r.porcentaje_seca) == 0) at(C::PorcentajeSeca).text.clear();
    if (val(r.cantidad_humeda) == 0) at(C::CantidadHumeda).text.clear();
    if (val(r.porcentaje_humeda) == 0) at(C::PorcentajeHumeda).text.clear();
    if (cellText(r.materia_seca) != cellText(r.materiaSecaActual)) {
        at(C::MateriaSeca).background = VbColor::Red;
        at(C::MateriaSeca).foreground = VbColor::White;
    }
    if (r.materia_seca)
        set(C::MateriaSeca, r.materia_seca, format(*r.materia_seca, "#####0.00") + QStringLiteral(" %"));
    if (cellText(r.costo_humeda) != cellText(r.costoHumedaActual)) at(C::CostoHumeda).background = VbColor::Green;
    if (r.costo_humeda) set(C::CostoHumeda, r.costo_humeda, QStringLiteral("$ ") + format(*r.costo_humeda, "0.00##"));
    return c;
}

std::vector<GridCell> FormulationWorkspace::nutrientCells(int row) const
{
    using C = NutrientColumn;
    const NutrientLine& p = m_formula.nutrients.at(static_cast<std::size_t>(row));
    std::vector<GridCell> c(static_cast<std::size_t>(C::Count));
    auto at = [&c](C col) -> GridCell& { return c[static_cast<std::size_t>(col)]; };
    at(C::Id).text = QString::number(p.id);
    at(C::Id).value = double(p.id);
    at(C::Nombre).text = p.nombre;
    at(C::Sep1).background = VbColor::Grey;
    at(C::Sep2).background = VbColor::Grey;
    if (p.minimo) at(C::Minimo) = GridCell{format(*p.minimo, "#####0.00"), -1, -1, false, p.minimo};
    if (p.maximo) at(C::Maximo) = GridCell{format(*p.maximo, "#####0.00"), -1, -1, false, p.maximo};
    if (m_changedSinceSaved.contains(p.id)) at(C::Nombre).background = VbColor::Green;
    if (p.valor) {
        GridCell& v = at(C::Valor);
        v.text = format(*p.valor, "#####0.00");
        v.value = p.valor;
        v.background = VbColor::White;
        if (FormulaMath::outsideLimits(p)) {
            v.background = VbColor::Red;
            v.foreground = VbColor::White;
        }
    }
    at(C::Valor).bold = true;
    if (p.valorAnterior) {
        at(C::ValorAnterior).text = format(*p.valorAnterior, "#####0.00");
        at(C::ValorAnterior).value = p.valorAnterior;
    }
    return c;
}

GridCell FormulationWorkspace::ingredientCell(int row, IngredientColumn column) const
{
    return ingredientCells(row).at(static_cast<std::size_t>(column));
}

GridCell FormulationWorkspace::nutrientCell(int row, NutrientColumn column) const
{
    return nutrientCells(row).at(static_cast<std::size_t>(column));
}
