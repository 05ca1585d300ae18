/*
 * Keeps the formula being edited in a FormulaDocument, along with the database, the decimal
 * separator and the loaded version number, and turns the screens' requests into document changes.
 * Edits arrive as text: commitEdit and setBatchQuantity parse, check and round them before calling
 * the document. They return an EditOutcome whose stay flag tells a cell editor to stay open. The
 * document reads catalogue values through catalogueNow, which keeps one cached reading. load and
 * save go through FormulaRepository; ingredientCells and nutrientCells build the text, values,
 * colours and bold marks of one grid row.
 */
#include "workspace/formulation_workspace.h"

#include "common/date_format.h"
#include "common/messages.h"
#include "common/number_format.h"
#include "common/vb_colors.h"
#include "data/database.h"
#include "formula/formula_math.h"

#include <algorithm>
#include <cmath>

namespace opt = kornalia::optimizer;

namespace {

// Change marks compare the values as a bound grid holds them: 15 significant digits.
QString cellText(const std::optional<double>& v)
{
    // 15 significant digits in 'g' format, so values that differ only past the 15th digit compare
    // equal. No value gives empty text, which differs from the text of 0.
    return v ? QString::number(*v, 'g', 15) : QString();
}

double val(const std::optional<double>& v)
{
    // A missing amount or share counts as 0.
    return v.value_or(0.0);
}

// What the user is told when the version to be overwritten changed since it was loaded.
QString changedMeanwhile(const FormulaRepository::SaveConflict& conflict)
{
    // Removal gets its own sentence; any other conflict reports the usuario, equipo, date and time
    // from the save mark.
    if (conflict.kind == FormulaRepository::SaveConflict::Kind::Removed)
        return QStringLiteral("La fórmula fue eliminada por otro usuario después de que usted la abrió.");
    const FormulaRepository::SaveMark& m = conflict.mark;
    return QStringLiteral("La fórmula fue grabada por %1 en %2 el %3 a las %4, después de que usted la abrió.")
        .arg(m.usuario, m.equipo, DateFormat::format(m.momento.date(), QStringLiteral("dd/mm/yyyy")),
             DateFormat::timeShown(m.momento.time()));
}

} // namespace

FormulationWorkspace::FormulationWorkspace(Database& db, QChar sepDecimal)
    : m_db(db), m_sep(sepDecimal),
      m_doc([this](const Formula& f) -> const CatalogueValues& { return catalogueNow(f); }, sepDecimal)
{
}

QString FormulationWorkspace::quantityText() const
{
    const FormulaDocument::Batch& b = m_doc.batch();
    // Typed text is shown exactly as typed. Without it, a stored value is formatted with the
    // batch's figure; with neither, the text is empty.
    if (!b.typed.isEmpty() || !b.value) return b.typed;
    return text(*b.value, b.figure);
}

QString FormulationWorkspace::baseNutCaption() const
{
    return formula().nutrientBasis == Basis::Dry ? QStringLiteral("Base Seca") : QStringLiteral("Base Húmeda");
}

void FormulationWorkspace::load(qint64 idFormula, Messages& messages)
{
    // Id 0 means an empty workspace with version number 0.
    if (idFormula == 0) {
        m_doc.clear();
        m_numero = 0;
        return;
    }
    // Read first: a failure leaves the workspace as it was.
    FormulaRepository::Loaded loaded = FormulaRepository::load(m_db, idFormula);
    if (!loaded.formula) {
        messages.error(QStringLiteral("No se pudo establecer la Fórmula"));
        m_doc.clear();
        m_numero = 0;
        return;
    }
    m_numero = loaded.numero;
    // A line without dry matter cannot be formulated: it is left out, and the user is told.
    for (const QString& name : FormulaMath::leaveOutWithoutDryMatter(*loaded.formula))
        messages.error(FormulationNotices::withoutDryMatter(name).text);
    m_doc.reset(std::move(*loaded.formula), true);
}

bool FormulationWorkspace::shareTotalOff(Basis basis) const
{
    // The total is compared as the TotalShare figure shows it, so a share that displays the same
    // as 1 is not off.
    const double share = basis == Basis::Dry ? totals().porcentajeSeca : totals().porcentajeHumeda;
    return FigureFormat::compareShown(share, 1.0, Figure::TotalShare) != 0;
}

FormulationWorkspace::EditOutcome FormulationWorkspace::commitEdit(EditKind kind, const QString& field, qint64 id,
                                                                   const QString& text)
{
    // Empty text: a price is left unchanged, an amount becomes 0, and a limit loses its value. A
    // negative number is refused except for nutrient limits, and an ingredient limit over 1000 is
    // refused. Prices round half-even to 4 decimals, nutrient limits to 2 and the rest to 3; a
    // nutrient limit of 1.125 becomes 1.12.
    const QString t = text.trimmed();
    std::optional<double> value;
    if (t.isEmpty()) {
        // An emptied price returns an empty outcome, so the editor closes and nothing changes.
        if (kind == EditKind::Price) return {};
        if (kind == EditKind::Amount) value = 0.0;
    } else {
        const auto n = NumberFormat::parse(t);
        // stay is true, so the editor stays open with the message.
        if (!n) return {true, QStringLiteral("El valor debe ser numérico")};
        if (*n < 0 && kind != EditKind::NutrientLimit)
            return {true, QStringLiteral("El valor debe ser mayor que cero")};
        if (kind == EditKind::IngredientLimit && *n > 1000)
            return {true, QStringLiteral("El valor debe ser menor a 1000 unidades")};
        const int decimals = kind == EditKind::Price ? 4 : kind == EditKind::NutrientLimit ? 2 : 3;
        value = FigureFormat::roundHalfEven(*n, decimals);
    }
    // Any field other than "minimo" selects the maximum; amounts and prices do not use it.
    const auto which = field == QStringLiteral("minimo") ? FormulaDocument::Limit::Minimum
                                                         : FormulaDocument::Limit::Maximum;
    switch (kind) {
    case EditKind::IngredientLimit:
        // A line that has vanished closes the editor with a message, and the edit counts as not
        // written.
        if (!formula().ingredient(id)) return {false, QStringLiteral("No se encuentra el Producto")};
        m_doc.setIngredientLimit(id, which, value);
        break;
    case EditKind::Price:
        if (!formula().ingredient(id)) return {false, QStringLiteral("No se encuentra el Ingrediente")};
        m_doc.setPrice(id, value);
        break;
    case EditKind::Amount:
        // An amount for a line that is gone is dropped without a message.
        if (!formula().ingredient(id)) return {};
        // value always holds a number for amounts, from the empty branch or the parse. The field
        // "cantidad_humeda" sets the as-fed amount; any other field sets the dry amount.
        m_doc.setAmount(id, field == QStringLiteral("cantidad_humeda") ? Basis::AsFed : Basis::Dry, *value);
        break;
    case EditKind::NutrientLimit:
        if (!formula().nutrient(id)) return {false, QStringLiteral("No se encuentra el Nutriente")};
        m_doc.setNutrientLimit(id, which, value);
        break;
    }
    return {};
}

FormulationWorkspace::EditOutcome FormulationWorkspace::setBatchQuantity(const QString& text)
{
    // A blank entry clears the batch value but keeps the text as typed.
    if (text.trimmed().isEmpty()) {
        m_doc.setBatch(std::nullopt, text);
        return {};
    }
    const auto n = NumberFormat::parse(text);
    if (!n) return {true, QStringLiteral("Debe ingresar un valor Numérico")};
    // Example: 1.23456 is stored as 1.235, with the typed text kept beside it.
    m_doc.setBatch(FigureFormat::roundHalfEven(*n, 3), text);
    return {};
}

void FormulationWorkspace::setIngredientBasis(Basis basis)
{
    // Dry ingredients force dry nutrients, and an as-fed nutrient basis forces as-fed ingredients,
    // so these two setters never produce dry ingredients with as-fed nutrients.
    m_doc.setBases(basis, basis == Basis::Dry ? Basis::Dry : formula().nutrientBasis);
}

void FormulationWorkspace::setNutrientBasis(Basis basis)
{
    m_doc.setBases(basis == Basis::AsFed ? Basis::AsFed : formula().ingredientBasis, basis);
}

const CatalogueValues& FormulationWorkspace::catalogueNow(const Formula& formula) const
{
    // The cached reading is reused only when the database change stamp matches and every
    // ingredient and nutrient id of the formula is in it. Otherwise the whole catalogue for this
    // formula is read again, and the cache holds exactly its ids. The returned reference stays
    // valid until the next reread.
    const auto stamp = m_db.changeStamp();
    bool covered = m_catalogue && m_catalogue->stamp == stamp;
    for (std::size_t i = 0; covered && i < formula.ingredients.size(); ++i)
        covered = m_catalogue->ingredients.contains(formula.ingredients[i].id);
    for (std::size_t i = 0; covered && i < formula.nutrients.size(); ++i)
        covered = m_catalogue->nutrients.contains(formula.nutrients[i].id);
    if (!covered) {
        CatalogueCache cache;
        cache.stamp = stamp;
        for (const IngredientLine& l : formula.ingredients) cache.ingredients.insert(l.id);
        for (const NutrientLine& n : formula.nutrients) cache.nutrients.insert(n.id);
        cache.values = FormulaRepository::catalogue(m_db, formula);
        m_catalogue = std::move(cache);
    }
    return m_catalogue->values;
}

QString FormulationWorkspace::addIngredient(qint64 id)
{
    // A duplicate is refused with a message; an id missing from the catalogue adds nothing and
    // returns no message.
    if (formula().ingredient(id)) return QStringLiteral("El Ingrediente Ya se encuentra Asginado a la Fórmula");
    const auto entry = FormulaRepository::catalogueEntry(m_db, id);
    if (!entry) return QString();
    // A missing, zero, negative or NaN dry matter is refused, since !(x > 0) also catches NaN.
    if (!entry->materia_seca || !(*entry->materia_seca > 0))
        return QStringLiteral(
                   "El Ingrediente no posee materia seca definida\n\nEl ingrediente %1 no se ha ingresado a la "
                   "Fórmule")
            .arg(entry->nombre.trimmed());
    // The new line starts with a minimum of 0, all amounts and shares at 0, and catalogue marks
    // equal to its own values, so it shows no change colours.
    IngredientLine l;
    l.id = id;
    l.nombre = entry->nombre;
    l.costo_humeda = entry->costo;
    l.materia_seca = entry->materia_seca;
    l.minimo = 0.0;
    l.porcentaje_humeda = l.porcentaje_seca = l.cantidad_humeda = l.cantidad_seca = 0.0;
    l.materiaSecaActual = entry->materia_seca;
    l.costoHumedaActual = entry->costo;
    m_doc.addIngredient(l);
    return QString();
}

QString FormulationWorkspace::addNutrient(qint64 id, const QString& nombre)
{
    if (formula().nutrient(id)) return QStringLiteral("El Nutriente Ya se encuentra Asginada a la Fórmula");
    // A new nutrient starts with a minimum of 0 and no maximum.
    NutrientLine n;
    n.id = id;
    n.nombre = nombre;
    n.minimo = 0.0;
    m_doc.addNutrient(n);
    return QString();
}

QString FormulationWorkspace::removeIngredient(qint64 id)
{
    if (!m_doc.removeIngredient(id)) return QStringLiteral("No se pudo eliminar el Ingrediente");
    return QString();
}

QString FormulationWorkspace::removeNutrient(qint64 id)
{
    if (!m_doc.removeNutrient(id)) return QStringLiteral("No se pudo eliminar el Nutriente");
    return QString();
}

void FormulationWorkspace::refreshCatalogueMarks(qint64 id)
{
    // An id missing from the catalogue leaves the marks as they were; ingredientCells compares
    // these marks to colour changed values.
    const auto entry = FormulaRepository::catalogueEntry(m_db, id);
    if (entry) m_doc.setCatalogueMarks(id, entry->materia_seca, entry->costo);
}

opt::FormulationInput FormulationWorkspace::optimizerInput(double cantidad) const
{
    // Goes through catalogueNow, so the optimizer sees the same cached values as the document.
    return FormulationService::optimizerInput(formula(), catalogueNow(formula()), cantidad);
}

std::variant<double, QString> FormulationWorkspace::recalculationQuantity(const QString& text)
{
    const auto n = NumberFormat::parse(text);
    // Refuses unparsable text and infinities or NaN, then zero and negatives.
    if (!n || !std::isfinite(*n)) return QStringLiteral("La cantidad debe ser un dato numérico válido");
    if (!(*n > 0)) return QStringLiteral("La cantidad debe ser mayor que cero");
    return *n;
}

bool FormulationWorkspace::recalculate(double cantidad, bool keepNutrients)
{
    // An empty formula is left untouched, and the call returns false.
    if (formula().ingredients.empty()) return false;
    std::optional<std::vector<NutrientLine>> nutrients;
    // Read before anything changes: a failed read leaves the formula as it was.
    if (!keepNutrients) nutrients = FormulaRepository::containedNutrients(m_db, formula());
    Formula next = formula();
    if (nutrients) next.nutrients = *nutrients;
    // Fills the cache for the formula with its new nutrient list, so the document's rescale finds
    // every id already read.
    catalogueNow(next);
    return m_doc.rescale(cantidad, std::move(nutrients));
}

FormulationRun FormulationWorkspace::formulate(const QString& quantityText)
{
    // Non-numeric text returns a run holding a copy of the formula and one notice; the document is
    // not touched.
    const auto q = NumberFormat::parse(quantityText);
    if (!q) {
        FormulationRun run;
        run.formula = formula();
        run.notices.push_back(FormulationNotices::quantityNotNumeric());
        return run;
    }
    return m_doc.formulate(*q);
}

qint64 FormulationWorkspace::save(const FormulaRepository::HeaderWriter& writeHeader, Messages& messages)
{
    using Conflict = FormulaRepository::SaveConflict;
    auto outcome = FormulaRepository::save(m_db, formula(), writeHeader, m_numero);
    if (const auto* conflict = std::get_if<Conflict>(&outcome)) {
        if (conflict->kind == Conflict::Kind::CodeTaken) {
            messages.error(QStringLiteral("El Código de la Fórmula Ya fue Ingresado"));
            return 0;
        }
        // A save that does not write a new version cannot fall back to one, so it stops with the
        // message.
        if (!writeHeader.writesNewVersion()) {
            messages.error(changedMeanwhile(*conflict));
            return 0;
        }
        // Yes by default: the user's work is kept as a version of its own, the other user's stays.
        if (!messages.question(changedMeanwhile(*conflict) +
                               QStringLiteral("\n\n¿Desea grabar sus cambios como una versión nueva?")))
            return 0;
        // The retry passes no version number and forces a new version.
        outcome = FormulaRepository::save(m_db, formula(), writeHeader, std::nullopt,
                                          FormulaRepository::HeaderWrite::NewVersion);
        // A new version is a new id: nothing of the old one is checked.
        if (std::holds_alternative<Conflict>(outcome)) return 0;
    }
    // Every conflict has returned above, so the outcome holds an id here.
    const qint64 id = std::get<qint64>(outcome);
    FormulaRepository::Loaded loaded = FormulaRepository::load(m_db, id);
    // When reading back fails, load() tells the user and empties the workspace.
    if (!loaded.formula) {
        load(id, messages);
        return id;
    }
    m_numero = loaded.numero;
    // Lines without dry matter are left out as in load(); the returned names are not reported
    // here.
    FormulaMath::leaveOutWithoutDryMatter(*loaded.formula);
    m_doc.saved(std::move(*loaded.formula));
    return id;
}

QString FormulationWorkspace::fieldName(IngredientColumn column)
{
    // The order must follow IngredientColumn; an index outside 0 to Count - 1 gives an empty name.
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
    // The order must follow NutrientColumn; out-of-range indexes give an empty name.
    static const char* const names[] = {"id_propiedad", "nombre", "sep1",  "minimo",
                                        "maximo",       "sep2",   "valor", "valorAnterior"};
    const int c = static_cast<int>(column);
    return c >= 0 && c < static_cast<int>(NutrientColumn::Count) ? QString::fromLatin1(names[c]) : QString();
}

std::vector<GridCell> FormulationWorkspace::ingredientCells(int row) const
{
    using C = IngredientColumn;
    // at() throws for a row outside the formula.
    const IngredientLine& r = formula().ingredients.at(static_cast<std::size_t>(row));
    // One default cell per column, filled in below.
    std::vector<GridCell> c(static_cast<std::size_t>(C::Count));
    auto at = [&c](C col) -> GridCell& { return c[static_cast<std::size_t>(col)]; };
    auto set = [&](C col, const std::optional<double>& v, const QString& text) {
        at(col).value = v;
        at(col).text = text;
    };
    set(C::Id, double(r.id), QString::number(r.id));
    at(C::Nombre).text = r.nombre;
    for (C s : {C::Sep1, C::Sep2, C::Sep3}) at(s).background = VbColor::Grey;
    // The dry cost appears only when the line can compute it.
    if (const auto cs = r.costo_seca()) set(C::CostoSeca, cs, text(*cs, Figure::Detail));
    if (r.minimo) set(C::Minimo, r.minimo, text(*r.minimo, Figure::Amount));
    if (r.maximo) set(C::Maximo, r.maximo, text(*r.maximo, Figure::Amount));
    set(C::CantidadSeca, val(r.cantidad_seca), text(val(r.cantidad_seca), Figure::Amount));
    set(C::PorcentajeSeca, val(r.porcentaje_seca), text(val(r.porcentaje_seca), Figure::Share));
    set(C::CantidadHumeda, val(r.cantidad_humeda), text(val(r.cantidad_humeda), Figure::Amount));
    set(C::PorcentajeHumeda, val(r.porcentaje_humeda), text(val(r.porcentaje_humeda), Figure::Share));
    set(C::CostoTotal, r.costo_total(), text(r.costo_total(), Figure::UnitPrice));
    if (r.materiaSecaActual)
        set(C::MateriaSecaActual, r.materiaSecaActual, text(*r.materiaSecaActual, Figure::Detail));
    if (r.costoHumedaActual)
        set(C::CostoHumedaActual, r.costoHumedaActual, text(*r.costoHumedaActual, Figure::Detail));

    const Basis basis = formula().ingredientBasis;
    const double q = r.cantidad(basis);
    const C qCol = basis == Basis::Dry ? C::CantidadSeca : C::CantidadHumeda;
    const C pCol = basis == Basis::Dry ? C::PorcentajeSeca : C::PorcentajeHumeda;
    // A line with no quantity on the current basis has every cell except the separators light
    // grey, and a total cost that would show as zero blanked. Otherwise its name, quantity and
    // share on that basis are bold.
    if (q == 0) {
        for (int i = 0; i < static_cast<int>(C::Count); ++i) {
            const C col = static_cast<C>(i);
            if (col != C::Sep1 && col != C::Sep2 && col != C::Sep3) at(col).background = VbColor::LightGrey;
        }
        if (at(C::CostoTotal).text == text(0, Figure::UnitPrice)) at(C::CostoTotal).text.clear();
    } else {
        at(C::Nombre).bold = true;
        at(qCol).bold = true;
        at(pCol).bold = true;
    }
    // A quantity outside its limits turns red on white in the basis column, over the grey set
    // above.
    if (FormulaMath::belowMinimum(r, basis) || FormulaMath::aboveMaximum(r, basis)) {
        at(qCol).background = VbColor::Red;
        at(qCol).foreground = VbColor::White;
    }
    // The zero texts are blanked after being set, but their values stay in the cells.
    if (val(r.cantidad_seca) == 0) at(C::CantidadSeca).text.clear();
    if (val(r.porcentaje_seca) == 0) at(C::PorcentajeSeca).text.clear();
    if (val(r.cantidad_humeda) == 0) at(C::CantidadHumeda).text.clear();
    if (val(r.porcentaje_humeda) == 0) at(C::PorcentajeHumeda).text.clear();
    // Colours are set before set() fills the value, since set() changes only value and text. A
    // stored dry matter that differs from the catalogue mark at 15 digits shows red.
    if (cellText(r.materia_seca) != cellText(r.materiaSecaActual)) {
        at(C::MateriaSeca).background = VbColor::Red;
        at(C::MateriaSeca).foreground = VbColor::White;
    }
    if (r.materia_seca)
        set(C::MateriaSeca, r.materia_seca, text(*r.materia_seca, Figure::DryMatter));
    // A cost that differs from its catalogue mark shows green.
    if (cellText(r.costo_humeda) != cellText(r.costoHumedaActual)) at(C::CostoHumeda).background = VbColor::Green;
    if (r.costo_humeda) set(C::CostoHumeda, r.costo_humeda, text(*r.costo_humeda, Figure::UnitPrice));
    return c;
}

std::vector<GridCell> FormulationWorkspace::nutrientCells(int row) const
{
    using C = NutrientColumn;
    const NutrientLine& p = formula().nutrients.at(static_cast<std::size_t>(row));
    std::vector<GridCell> c(static_cast<std::size_t>(C::Count));
    auto at = [&c](C col) -> GridCell& { return c[static_cast<std::size_t>(col)]; };
    at(C::Id).text = QString::number(p.id);
    at(C::Id).value = double(p.id);
    at(C::Nombre).text = p.nombre;
    at(C::Sep1).background = VbColor::Grey;
    at(C::Sep2).background = VbColor::Grey;
    // Each limit replaces the whole cell, with its text and value.
    if (p.minimo) at(C::Minimo) = GridCell{text(*p.minimo, Figure::NutrientLevel), -1, -1, false, p.minimo};
    if (p.maximo) at(C::Maximo) = GridCell{text(*p.maximo, Figure::NutrientLevel), -1, -1, false, p.maximo};
    // The name turns green when the nutrient changed since the last save.
    if (m_doc.changedSinceSaved(p.id)) at(C::Nombre).background = VbColor::Green;
    if (p.valor) {
        GridCell& v = at(C::Valor);
        v.text = text(*p.valor, Figure::NutrientLevel);
        v.value = p.valor;
        // The value is white within its limits and red on white outside them; the value column is
        // bold even when empty.
        v.background = VbColor::White;
        if (FormulaMath::outsideLimits(p)) {
            v.background = VbColor::Red;
            v.foreground = VbColor::White;
        }
    }
    at(C::Valor).bold = true;
    if (p.valorAnterior) {
        at(C::ValorAnterior).text = text(*p.valorAnterior, Figure::NutrientLevel);
        at(C::ValorAnterior).value = p.valorAnterior;
    }
    return c;
}

GridCell FormulationWorkspace::ingredientCell(int row, IngredientColumn column) const
{
    // Each single-cell call builds the whole row and returns one cell of it.
    return ingredientCells(row).at(static_cast<std::size_t>(column));
}

GridCell FormulationWorkspace::nutrientCell(int row, NutrientColumn column) const
{
    return nutrientCells(row).at(static_cast<std::size_t>(column));
}
