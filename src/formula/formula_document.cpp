/*
 * Holds the formula being edited and makes its edits undoable through a QUndoStack. Each public
 * setter changes the document first and then pushes a step whose first redo does nothing, so only
 * later redos and undos go through apply. CellStep carries one typed value and merges repeated
 * typing in one cell; StateStep carries State snapshots of chosen figures of every line, and of
 * the run's records or nutrients when asked; LineStep adds or removes a line. refreshQuietly
 * recomputes totals and the batch field from the current catalogue and clears the level marks, and
 * emitChanged tells the views what to redraw.
 */
#include "formula/formula_document.h"

#include "formula/formula_math.h"

#include <QUndoCommand>
#include <algorithm>

namespace {

// The figures of an ingredient line a step may change.
enum Field {
    // One bit per figure, so State can take any set of them in one mask.
    MateriaSeca = 0x01,
    Costo = 0x02,
    CantidadSeca = 0x04,
    PorcentajeSeca = 0x08,
    CantidadHumeda = 0x10,
    PorcentajeHumeda = 0x20,
};
// The four figures an amount change or a formulation moves.
constexpr int kAmounts = CantidadSeca | PorcentajeSeca | CantidadHumeda | PorcentajeHumeda;
// The shares only: what removing an ingredient changes in the other lines.
constexpr int kShares = PorcentajeSeca | PorcentajeHumeda;

std::optional<double>* fieldOf(IngredientLine& l, int field)
{
    // Takes a single bit; a combined mask gives nullptr, so callers pass the entries of kFields
    // one at a time.
    switch (field) {
    case MateriaSeca:
        return &l.materia_seca;
    case Costo:
        return &l.costo_humeda;
    case CantidadSeca:
        return &l.cantidad_seca;
    case PorcentajeSeca:
        return &l.porcentaje_seca;
    case CantidadHumeda:
        return &l.cantidad_humeda;
    case PorcentajeHumeda:
        return &l.porcentaje_humeda;
    }
    return nullptr;
}

// Both take and restore walk this list, so values are packed and unpacked in the same order.
constexpr int kFields[] = {MateriaSeca, Costo, CantidadSeca, PorcentajeSeca, CantidadHumeda, PorcentajeHumeda};

// Ids of the steps QUndoStack may merge: typing into the same cell again.
enum StepId { CellId = 1, AmountId = 2 };

} // namespace

// What a step changes, taken before and after it: the order of the ingredient lines, the chosen figures
// of each line, the batch field and, for a formulation, the run's records.
struct FormulaDocument::State {
    // The mask given to take; restore writes back only these figures.
    int fields = 0;
    std::vector<qint64> order;
    // Line-major: with kShares and three lines, six values, dry then as-fed share for each line in
    // turn.
    std::vector<std::optional<double>> values; // `fields` of each line, in `order`
    // Always taken: the refresh rewrites the batch field whatever the step changed.
    Batch batch;
    bool withRun = false;
    std::vector<AnalysisLine> analysis;
    bool withoutSolution = false;
    bool approximate = false;
    FormulaDiagnosis diagnosis;
    double cantidad = 0.0;
    // Kept apart from the other run records because the refresh sets it to true.
    bool totalsShown = false;
    bool withNutrients = false;
    std::vector<NutrientLine> nutrients;

    static State take(const FormulaDocument& d, int fields, bool withRun, bool withNutrients = false)
    {
        State s;
        s.fields = fields;
        s.batch = d.m_batch;
        s.order.reserve(d.m_formula.ingredients.size());
        for (const IngredientLine& l : d.m_formula.ingredients) {
            s.order.push_back(l.id);
            for (int f : kFields)
                if (fields & f) s.values.push_back(*fieldOf(const_cast<IngredientLine&>(l), f));
        }
        s.withRun = withRun;
        if (withRun) {
            s.analysis = d.m_analysis;
            s.withoutSolution = d.m_withoutSolution;
            s.approximate = d.m_approximate;
            s.diagnosis = d.m_diagnosis;
            s.cantidad = d.m_formula.cantidad;
            s.totalsShown = d.m_totalsShown;
        }
        s.withNutrients = withNutrients;
        if (withNutrients) s.nutrients = d.m_formula.nutrients;
        return s;
    }

    void restore(FormulaDocument& d) const
    {
        // Rebuilds the line order by moving lines out in the recorded order: order {7, 3} with
        // lines [3, 5, 7] gives [7, 3, 5].
        auto& lines = d.m_formula.ingredients;
        std::vector<IngredientLine> ordered;
        ordered.reserve(lines.size());
        std::size_t v = 0;
        for (qint64 id : order) {
            auto it = std::find_if(lines.begin(), lines.end(), [id](const IngredientLine& l) { return l.id == id; });
            // An id no longer present still owns its packed values; skipping them keeps v aligned
            // with the next line.
            if (it == lines.end()) {
                for (int f : kFields)
                    if (fields & f) ++v;
                continue;
            }
            for (int f : kFields)
                if (fields & f) *fieldOf(*it, f) = values[v++];
            ordered.push_back(std::move(*it));
            lines.erase(it);
        }
        for (IngredientLine& l : lines) ordered.push_back(std::move(l)); // lines the step did not know
        lines = std::move(ordered);
        // totalsShown and the batch are left to restoreAfterRefresh, since a refresh between the
        // two would overwrite them.
        if (withRun) {
            d.m_analysis = analysis;
            d.m_withoutSolution = withoutSolution;
            d.m_approximate = approximate;
            d.m_diagnosis = diagnosis;
            d.m_formula.cantidad = cantidad;
        }
        if (withNutrients) d.m_formula.nutrients = nutrients;
    }

    // After the refresh that follows a restore: what the refresh recomputes but the step had otherwise.
    void restoreAfterRefresh(FormulaDocument& d) const
    {
        // Levels are matched by position, which holds because restore put the recorded nutrient
        // list back before the refresh.
        d.m_batch = batch;
        if (withRun) d.m_totalsShown = totalsShown;
        // A level never computed (a line added since the last refresh) is given back as it was.
        if (withNutrients)
            for (std::size_t i = 0; i < nutrients.size() && i < d.m_formula.nutrients.size(); ++i)
                if (!nutrients[i].valor) d.m_formula.nutrients[i].valor.reset();
    }
};

// A step already done when it is pushed: its first redo does nothing.
class DocumentStep : public QUndoCommand {
public:
    // The step holds a reference to the document, which must outlive it; the document's destructor
    // clears the history first.
    DocumentStep(FormulaDocument& doc, const QString& text) : QUndoCommand(text), m_doc(doc) {}
    void redo() final
    {
        // QUndoStack::push calls redo at once, but the setter already made the change; this first
        // call only clears the flag.
        if (m_done) {
            m_done = false;
            return;
        }
        apply(true);
    }
    void undo() final { apply(false); }

protected:
    // forward true means bring the document to the state after the step, false to the state before
    // it.
    virtual void apply(bool forward) = 0;
    FormulaDocument& m_doc;

private:
    bool m_done = true;
};

// A value typed into one cell (an ingredient limit or price, a nutrient limit) or the batch field.
class CellStep : public DocumentStep {
public:
    enum class Kind { IngredientMinimum, IngredientMaximum, Price, NutrientMinimum, NutrientMaximum, Batch };
    // The batch pair matters only for prices and the batch field; limit edits pass the same batch
    // twice.
    CellStep(FormulaDocument& doc, const QString& text, Kind kind, qint64 id, std::optional<double> before,
             std::optional<double> after, FormulaDocument::Batch batchBefore, FormulaDocument::Batch batchAfter)
        : DocumentStep(doc, text), m_kind(kind), m_id(id), m_before(before), m_after(after),
          m_batchBefore(std::move(batchBefore)), m_batchAfter(std::move(batchAfter))
    {
    }
    // All CellSteps share one id, so QUndoStack offers each new one to the previous for merging.
    int id() const override { return CellId; }
    bool mergeWith(const QUndoCommand* other) override
    {
        // QUndoStack offers only commands of the same id, and CellId is given only by CellStep, so
        // the cast holds. A merge keeps the oldest before and takes the newest after: price 2
        // typed, then 3, is one step from the old price to 3.
        const auto* o = static_cast<const CellStep*>(other);
        if (o->m_kind != m_kind || o->m_id != m_id) return false;
        m_after = o->m_after;
        m_batchAfter = o->m_batchAfter;
        return true;
    }

    // Sets the value and tells what it touched.
    static void set(FormulaDocument& d, Kind kind, qint64 id, const std::optional<double>& value)
    {
        using C = FormulaDocument::Change;
        switch (kind) {
        case Kind::IngredientMinimum:
        case Kind::IngredientMaximum:
            // An id not in the formula changes nothing and tells nothing.
            if (IngredientLine* l = d.m_formula.ingredient(id)) {
                (kind == Kind::IngredientMinimum ? l->minimo : l->maximo) = value;
                d.emitChanged(C::IngredientRow, id);
            }
            break;
        case Kind::Price:
            if (IngredientLine* l = d.m_formula.ingredient(id)) {
                l->costo_humeda = value;
                // A price moves the totals and the batch field, so the refresh runs before the
                // views are told.
                d.refreshQuietly();
                d.emitChanged(C::Ingredients | C::Nutrients | C::Totals | C::BatchField);
            }
            break;
        case Kind::NutrientMinimum:
        case Kind::NutrientMaximum:
            if (NutrientLine* n = d.m_formula.nutrient(id)) {
                (kind == Kind::NutrientMinimum ? n->minimo : n->maximo) = value;
                // The marks of levels moved since the save are for the formula as loaded only.
                d.m_changedSinceSaved.clear();
                d.emitChanged(C::Nutrients);
            }
            break;
        // The batch is handled by apply, which also needs the batch pair.
        case Kind::Batch:
            break;
        }
    }

protected:
    void apply(bool forward) override
    {
        // The batch step sets both the field and the formula's stored quantity; a missing value
        // stores 0.
        if (m_kind == Kind::Batch) {
            m_doc.m_batch = forward ? m_batchAfter : m_batchBefore;
            m_doc.m_formula.cantidad = (forward ? m_after : m_before).value_or(0.0);
            m_doc.emitChanged(FormulaDocument::BatchField);
            return;
        }
        set(m_doc, m_kind, m_id, forward ? m_after : m_before);
        // set's refresh recomputed the batch field; the recorded one replaces it, so undo gives
        // back the field as it was before the price, typed text included.
        if (m_kind == Kind::Price) {
            m_doc.m_batch = forward ? m_batchAfter : m_batchBefore;
            m_doc.emitChanged(FormulaDocument::BatchField);
        }
    }

private:
    Kind m_kind;
    qint64 m_id;
    std::optional<double> m_before, m_after;
    FormulaDocument::Batch m_batchBefore, m_batchAfter;
};

// A step that changes figures of many lines (amounts, shares, dry matter, prices) and, for a
// formulation, the run's records: the states before and after it.
class StateStep : public DocumentStep {
public:
    // refresh tells whether to rerun the results refresh between the two restores; mergeKey is the
    // ingredient id and the basis (0 dry, 1 as fed) of a typed amount.
    StateStep(FormulaDocument& doc, const QString& text, FormulaDocument::State before, FormulaDocument::State after,
              bool refresh, std::optional<std::pair<qint64, int>> mergeKey = std::nullopt)
        : DocumentStep(doc, text), m_before(std::move(before)), m_after(std::move(after)), m_refresh(refresh),
          m_mergeKey(mergeKey)
    {
    }
    // -1 keeps QUndoStack from ever merging a step without a key.
    int id() const override { return m_mergeKey ? AmountId : -1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* o = static_cast<const StateStep*>(other);
        // Only amounts typed into the same cell merge, keeping the first before and the latest
        // after.
        if (!m_mergeKey || o->m_mergeKey != m_mergeKey) return false;
        m_after = o->m_after;
        return true;
    }

protected:
    void apply(bool forward) override
    {
        // Restore, refresh, then put back what the refresh overwrote: the totals follow the
        // restored amounts while the batch field and flags stay as recorded.
        const FormulaDocument::State& s = forward ? m_after : m_before;
        s.restore(m_doc);
        if (m_refresh) m_doc.refreshQuietly();
        s.restoreAfterRefresh(m_doc);
        m_doc.emitChanged(FormulaDocument::Everything);
    }

private:
    FormulaDocument::State m_before, m_after;
    bool m_refresh;
    std::optional<std::pair<qint64, int>> m_mergeKey;
};

// A line added or removed; removing an ingredient also changes every share.
class LineStep : public DocumentStep {
public:
    enum class Kind { AddIngredient, RemoveIngredient, AddNutrient, RemoveNutrient };
    // index is where an undone removal puts the line back; before holds the other lines' shares
    // and is given only for a removal.
    LineStep(FormulaDocument& doc, const QString& text, Kind kind, std::size_t index, IngredientLine ingredient,
             NutrientLine nutrient, std::optional<FormulaDocument::State> before)
        : DocumentStep(doc, text), m_kind(kind), m_index(index), m_ingredient(std::move(ingredient)),
          m_nutrient(std::move(nutrient)), m_before(std::move(before))
    {
    }

    static void insertIngredient(FormulaDocument& d, std::size_t index, const IngredientLine& line)
    {
        auto& lines = d.m_formula.ingredients;
        // The index is clamped, so one beyond the current lines appends.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(std::min(index, lines.size())), line);
    }
    static void eraseIngredient(FormulaDocument& d, qint64 id)
    {
        auto& lines = d.m_formula.ingredients;
        // Every line with the id goes.
        lines.erase(std::remove_if(lines.begin(), lines.end(), [id](const IngredientLine& l) { return l.id == id; }),
                    lines.end());
    }
    static void insertNutrient(FormulaDocument& d, std::size_t index, const NutrientLine& line)
    {
        auto& lines = d.m_formula.nutrients;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(std::min(index, lines.size())), line);
        // Level marks compare against the nutrient list as loaded, so any change of the list drops
        // them.
        d.m_changedSinceSaved.clear();
    }
    static void eraseNutrient(FormulaDocument& d, qint64 id)
    {
        auto& lines = d.m_formula.nutrients;
        lines.erase(std::remove_if(lines.begin(), lines.end(), [id](const NutrientLine& n) { return n.id == id; }),
                    lines.end());
        d.m_changedSinceSaved.clear();
    }
    // Removing an ingredient: the shares of the others follow, and the results refresh runs.
    static void removeIngredientAndRefresh(FormulaDocument& d, qint64 id)
    {
        eraseIngredient(d, id);
        // Shares are recomputed before the refresh so the totals use them.
        FormulaMath::recomputeShares(d.m_formula);
        d.refreshQuietly();
    }

protected:
    void apply(bool forward) override
    {
        using C = FormulaDocument::Change;
        // True when adding forward or undoing a removal: undoing RemoveIngredient reinserts the
        // line.
        const bool adding = (m_kind == Kind::AddIngredient || m_kind == Kind::AddNutrient) == forward;
        switch (m_kind) {
        case Kind::AddIngredient:
        case Kind::RemoveIngredient:
            if (adding) {
                insertIngredient(m_doc, m_index, m_ingredient);
                if (m_kind == Kind::RemoveIngredient && m_before) {
                    // The line goes back first because the recorded order includes its id;
                    // restoring before the insert would skip its shares and leave the others'
                    // recomputed shares.
                    m_before->restore(m_doc);
                    m_doc.refreshQuietly();
                    m_before->restoreAfterRefresh(m_doc);
                }
            } else if (m_kind == Kind::RemoveIngredient) {
                removeIngredientAndRefresh(m_doc, m_ingredient.id);
            } else {
                // Undoing an add only takes the line out, with no share recompute and no refresh.
                eraseIngredient(m_doc, m_ingredient.id);
            }
            m_doc.emitChanged(C::Everything);
            break;
        case Kind::AddNutrient:
        case Kind::RemoveNutrient:
            if (adding)
                insertNutrient(m_doc, m_index, m_nutrient);
            else
                eraseNutrient(m_doc, m_nutrient.id);
            m_doc.emitChanged(C::Nutrients);
            break;
        }
    }

private:
    Kind m_kind;
    std::size_t m_index;
    IngredientLine m_ingredient;
    NutrientLine m_nutrient;
    std::optional<FormulaDocument::State> m_before;
};

namespace {

// The bases of the ingredients and of the nutrients.
class BasesStep : public QUndoCommand {
public:
    // Not a DocumentStep: push's redo is what sets the bases, so setBases does not set them
    // itself.
    BasesStep(Formula& formula, std::pair<Basis, Basis> before, std::pair<Basis, Basis> after,
              std::function<void()> notify)
        : QUndoCommand(QStringLiteral("Base")), m_formula(formula), m_before(before), m_after(after),
          m_notify(std::move(notify))
    {
    }
    void redo() override { set(m_after); }
    void undo() override { set(m_before); }

private:
    void set(std::pair<Basis, Basis> b)
    {
        m_formula.ingredientBasis = b.first;
        m_formula.nutrientBasis = b.second;
        m_notify();
    }
    Formula& m_formula;
    std::pair<Basis, Basis> m_before, m_after;
    std::function<void()> m_notify;
};

// Text of the undo entry for a limit edit.
QString limitText(FormulaDocument::Limit which)
{
    return which == FormulaDocument::Limit::Minimum ? QStringLiteral("Mínimo") : QStringLiteral("Máximo");
}

} // namespace

FormulaDocument::FormulaDocument(CatalogueSource catalogue, QChar sep, QObject* parent)
    : QObject(parent), m_catalogue(std::move(catalogue)), m_sep(sep)
{
    // A clean-state change redraws the header, where the saved state shows.
    connect(&m_history, &QUndoStack::cleanChanged, this, [this] { emitChanged(Header); });
}

FormulaDocument::~FormulaDocument()
{
    // The steps refer to this document: they go before its members.
    m_history.blockSignals(true);
    m_history.clear();
}

void FormulaDocument::emitChanged(Changes what, qint64 id)
{
    emit changed(what, id);
}

void FormulaDocument::batchAfterRefresh()
{
    // The value comes from FormulationService; its figure kind says whether it came from the total
    // amount or the stored batch, and typed text is dropped.
    const auto b = FormulationService::batchAfterRefresh(m_formula, m_totals);
    m_batch = Batch{b.value, b.fromTotal ? Figure::TotalAmount : Figure::BatchStored, QString()};
}

void FormulaDocument::refreshQuietly()
{
    // The catalogue callback gives the current catalogue values for this formula's ingredients.
    // The marks are cleared because the levels were just recomputed.
    m_totals = FormulationService::refresh(m_formula, m_catalogue(m_formula));
    m_totalsShown = true;
    batchAfterRefresh();
    m_changedSinceSaved.clear();
}

void FormulaDocument::refresh()
{
    refreshQuietly();
    emitChanged(Everything);
}

void FormulaDocument::clear()
{
    // No step outlives the formula it was made for.
    m_history.clear();
    m_formula = Formula();
    m_totals = FormulaTotals();
    m_totalsShown = false;
    // No batch yet, shown as the total amount.
    m_batch = Batch{std::nullopt, Figure::TotalAmount, QString()};
    m_analysis.clear();
    m_withoutSolution = false;
    m_approximate = false;
    m_diagnosis = FormulaDiagnosis();
    m_changedSinceSaved.clear();
    emitChanged(Everything);
}

void FormulaDocument::reset(Formula formula, bool markLevels)
{
    // A loaded formula starts a new history; run records are dropped before the refresh computes
    // its levels.
    m_history.clear();
    m_formula = std::move(formula);
    m_analysis.clear();
    m_withoutSolution = false;
    m_approximate = false;
    m_diagnosis = FormulaDiagnosis();
    refreshQuietly();
    // Marks are set after refreshQuietly, which clears them. Levels are compared as
    // 15-significant-digit text, so values differing only beyond that count as unchanged.
    if (markLevels) {
        // A line never formulated has no stored level: nothing to compare, no mark.
        for (const NutrientLine& n : m_formula.nutrients)
            if (n.valorAnterior && (!n.valor || QString::number(*n.valor, 'g', 15) !=
                                                     QString::number(*n.valorAnterior, 'g', 15)))
                m_changedSinceSaved.insert(n.id);
    }
    emitChanged(Everything);
}

// The history is kept, only marked clean; the run's analysis is dropped but not the diagnosis or
// the no-solution flag.
void FormulaDocument::saved(Formula formula)
{
    m_formula = std::move(formula);
    m_analysis.clear();
    refreshQuietly();
    m_history.setClean();
    emitChanged(Everything);
}

bool FormulaDocument::setIngredientLimit(qint64 id, Limit which, std::optional<double> value)
{
    IngredientLine* l = m_formula.ingredient(id);
    if (!l) return false;
    const std::optional<double> before = which == Limit::Minimum ? l->minimo : l->maximo;
    // The same value pushes no step and returns false.
    if (before == value) return false;
    const auto kind = which == Limit::Minimum ? CellStep::Kind::IngredientMinimum : CellStep::Kind::IngredientMaximum;
    CellStep::set(*this, kind, id, value);
    m_history.push(new CellStep(*this, limitText(which) + QStringLiteral(" de ") + l->nombre.trimmed(), kind, id,
                                before, value, m_batch, m_batch));
    return true;
}

bool FormulaDocument::setPrice(qint64 id, std::optional<double> value)
{
    IngredientLine* l = m_formula.ingredient(id);
    if (!l || l->costo_humeda == value) return false;
    const QString name = l->nombre.trimmed();
    const std::optional<double> before = l->costo_humeda;
    // Taken before set, whose refresh rewrites the batch field; the after batch is the recomputed
    // one.
    const Batch batchBefore = m_batch;
    CellStep::set(*this, CellStep::Kind::Price, id, value);
    m_history.push(new CellStep(*this, QStringLiteral("Precio de ") + name, CellStep::Kind::Price, id, before, value,
                                batchBefore, m_batch));
    return true;
}

bool FormulaDocument::setAmount(qint64 id, Basis basis, double value)
{
    IngredientLine* l = m_formula.ingredient(id);
    if (!l) return false;
    // Refused only when the value is equal and the figure was already set: a missing amount reads
    // 0, so typing 0 into an empty cell is still a step.
    if (l->cantidad(basis) == value && (basis == Basis::Dry ? l->cantidad_seca : l->cantidad_humeda)) return false;
    const QString name = l->nombre.trimmed();
    State before = State::take(*this, kAmounts, false);
    FormulaMath::setAmount(*l, basis, value);
    FormulaMath::recomputeShares(m_formula);
    refreshQuietly();
    State after = State::take(*this, kAmounts, false);
    m_history.push(new StateStep(*this, QStringLiteral("Cantidad de ") + name, std::move(before), std::move(after),
                                 true, std::make_pair(id, basis == Basis::Dry ? 0 : 1)));
    emitChanged(Everything);
    return true;
}

bool FormulaDocument::setNutrientLimit(qint64 id, Limit which, std::optional<double> value)
{
    NutrientLine* n = m_formula.nutrient(id);
    if (!n) return false;
    const std::optional<double> before = which == Limit::Minimum ? n->minimo : n->maximo;
    if (before == value) return false;
    const auto kind = which == Limit::Minimum ? CellStep::Kind::NutrientMinimum : CellStep::Kind::NutrientMaximum;
    const QString text = limitText(which) + QStringLiteral(" de ") + n->nombre.trimmed();
    CellStep::set(*this, kind, id, value);
    m_history.push(new CellStep(*this, text, kind, id, before, value, m_batch, m_batch));
    return true;
}

bool FormulaDocument::setBatch(std::optional<double> value, const QString& typed)
{
    // The typed batch is also the formula's stored batch.
    const double cantidad = value.value_or(0.0);
    // Both the shown figure and the stored quantity must match for the edit to be a no-op.
    if (value == m_batch.value && cantidad == m_formula.cantidad) {
        // The same figure typed otherwise: nothing changes but its text.
        m_batch.typed = typed;
        return false;
    }
    const Batch before = m_batch;
    const double cantidadBefore = m_formula.cantidad;
    // A typed batch is shown as the stored batch.
    m_batch = Batch{value, Figure::BatchStored, typed};
    m_formula.cantidad = cantidad;
    // Id 0 and the Batch kind let consecutive batch edits merge.
    m_history.push(new CellStep(*this, QStringLiteral("Cantidad a elaborar"), CellStep::Kind::Batch, 0, cantidadBefore,
                                cantidad, before, m_batch));
    emitChanged(BatchField);
    return true;
}

bool FormulaDocument::setBases(Basis ingredientBasis, Basis nutrientBasis)
{
    // Ingredients on dry matter with nutrients as fed is never allowed.
    if (ingredientBasis == Basis::Dry && nutrientBasis == Basis::AsFed) return false;
    const std::pair<Basis, Basis> before{m_formula.ingredientBasis, m_formula.nutrientBasis};
    const std::pair<Basis, Basis> after{ingredientBasis, nutrientBasis};
    // No step for unchanged bases; push's redo applies the new ones.
    if (before == after) return false;
    m_history.push(new BasesStep(m_formula, before, after, [this] { emitChanged(Bases | Ingredients); }));
    return true;
}

bool FormulaDocument::addIngredient(const IngredientLine& line)
{
    // Duplicate ids are refused; a new line goes at the end.
    if (m_formula.ingredient(line.id)) return false;
    const std::size_t index = m_formula.ingredients.size();
    LineStep::insertIngredient(*this, index, line);
    m_history.push(new LineStep(*this, QStringLiteral("Agregar ") + line.nombre.trimmed(),
                                LineStep::Kind::AddIngredient, index, line, NutrientLine(), std::nullopt));
    emitChanged(Everything);
    return true;
}

bool FormulaDocument::removeIngredient(qint64 id)
{
    auto& lines = m_formula.ingredients;
    auto it = std::find_if(lines.begin(), lines.end(), [id](const IngredientLine& l) { return l.id == id; });
    if (it == lines.end()) return false;
    const std::size_t index = static_cast<std::size_t>(it - lines.begin());
    const IngredientLine line = *it;
    // Shares are taken with the removed line still in place, so an undo restores every line's
    // share, its own included.
    State before = State::take(*this, kShares, false);
    LineStep::removeIngredientAndRefresh(*this, id);
    m_history.push(new LineStep(*this, QStringLiteral("Quitar ") + line.nombre.trimmed(),
                                LineStep::Kind::RemoveIngredient, index, line, NutrientLine(), std::move(before)));
    emitChanged(Everything);
    return true;
}

bool FormulaDocument::addNutrient(const NutrientLine& line)
{
    if (m_formula.nutrient(line.id)) return false;
    const std::size_t index = m_formula.nutrients.size();
    LineStep::insertNutrient(*this, index, line);
    m_history.push(new LineStep(*this, QStringLiteral("Agregar ") + line.nombre.trimmed(), LineStep::Kind::AddNutrient,
                                index, IngredientLine(), line, std::nullopt));
    emitChanged(Nutrients);
    return true;
}

bool FormulaDocument::removeNutrient(qint64 id)
{
    auto& lines = m_formula.nutrients;
    auto it = std::find_if(lines.begin(), lines.end(), [id](const NutrientLine& n) { return n.id == id; });
    if (it == lines.end()) return false;
    const std::size_t index = static_cast<std::size_t>(it - lines.begin());
    const NutrientLine line = *it;
    // No refresh: nutrient lines hold limits and levels only, and the remaining levels stay as
    // they were.
    LineStep::eraseNutrient(*this, id);
    m_history.push(new LineStep(*this, QStringLiteral("Quitar ") + line.nombre.trimmed(),
                                LineStep::Kind::RemoveNutrient, index, IngredientLine(), line, std::nullopt));
    emitChanged(Nutrients);
    return true;
}

void FormulaDocument::takeCatalogueDryMatter()
{
    // The catalogue as it is now: the marks first, then the values they hold.
    refreshQuietly();
    State before = State::take(*this, MateriaSeca | kAmounts, false);
    // A step is pushed even when no line changed.
    FormulaMath::takeCatalogueDryMatter(m_formula);
    refreshQuietly();
    State after = State::take(*this, MateriaSeca | kAmounts, false);
    m_history.push(new StateStep(*this, QStringLiteral("Actualizar M.Seca"), std::move(before), std::move(after), true));
    emitChanged(Everything);
}

void FormulaDocument::takeCataloguePrices()
{
    refreshQuietly();
    State before = State::take(*this, Costo, false);
    // Only prices are recorded; amounts are unchanged and the totals come from the refresh.
    FormulaMath::takeCataloguePrices(m_formula);
    refreshQuietly();
    State after = State::take(*this, Costo, false);
    m_history.push(new StateStep(*this, QStringLiteral("Actualizar Precios"), std::move(before), std::move(after), true));
    emitChanged(Everything);
}

FormulationResult FormulaDocument::formulate(double cantidad)
{
    FormulationResult run = FormulationService::formulate(m_formula, m_catalogue(m_formula), cantidad, m_sep);
    const auto& out = run.outcome;
    // A run that writes no amounts pushes no step.
    if (!run.amountsWritten) {
        // Nothing the user would undo: the batch read and, once solved, the run's records.
        if (out.validacion.cantidadLeida) {
            m_formula.cantidad = run.formula.cantidad;
            // The shown batch is what the run read.
            m_batch = Batch{FigureFormat::shown(cantidad, Figure::BatchRun), Figure::BatchRun, QString()};
        }
        if (run.analysisReplaced) {
            m_analysis = run.analysis;
            m_totalsShown = false;
        }
        // A refusal writes no amounts: what is shown stays what it was, approximate or not.
        m_withoutSolution = run.withoutSolution;
        m_diagnosis = run.diagnosis;
        emitChanged(BatchField | Analysis | Totals | Solution);
        return run;
    }
    // Run records are part of the state, so undoing a formulation also gives back the earlier
    // analysis, diagnosis and quantity.
    State before = State::take(*this, kAmounts, true);
    // The lines keep the catalogue marks and levels the run computed; the formula is the run's.
    m_formula = run.formula;
    m_totals = run.totals;
    m_totalsShown = true;
    m_analysis = run.analysis;
    m_withoutSolution = run.withoutSolution;
    // Amounts written without a solution are marked approximate until the next written run.
    m_approximate = run.withoutSolution;
    m_diagnosis = run.diagnosis;
    // The run already computed its totals; only the batch field is derived here, so no refresh
    // replaces the run's figures.
    batchAfterRefresh();
    m_changedSinceSaved.clear();
    State after = State::take(*this, kAmounts, true);
    m_history.push(new StateStep(*this, QStringLiteral("Formular Mínimo Costo"), std::move(before), std::move(after),
                                 true));
    emitChanged(Everything);
    return run;
}

bool FormulaDocument::diagnosisCurrent() const
{
    // An empty diagnosis has nothing to apply.
    if (m_diagnosis.lines.empty()) return false;
    for (const DiagnosisLine& line : m_diagnosis.lines) {
        const kornalia::optimizer::LimitMove& m = line.move;
        std::optional<double> now;
        if (line.nutrient()) {
            const NutrientLine* n = m_formula.nutrient(m.id);
            if (!n) return false;
            now = m.maximum ? n->maximo : n->minimo;
        } else {
            const IngredientLine* l = m_formula.ingredient(m.id);
            if (!l) return false;
            now = m.maximum ? l->maximo : l->minimo;
        }
        // Each suggestion holds the limit it was made against; a limit edited since, or a line
        // removed, makes the whole diagnosis stale.
        if (now != m.actual) return false;
    }
    return true;
}

bool FormulaDocument::applyDiagnosis()
{
    if (!diagnosisCurrent()) return false;
    // One macro, so a single undo reverts every suggested limit; a setter given its current value
    // adds nothing to it.
    m_history.beginMacro(QStringLiteral("Aplicar diagnóstico"));
    for (const DiagnosisLine& line : m_diagnosis.lines) {
        const kornalia::optimizer::LimitMove& m = line.move;
        const Limit which = m.maximum ? Limit::Maximum : Limit::Minimum;
        if (line.nutrient())
            setNutrientLimit(m.id, which, m.sugerido);
        else
            setIngredientLimit(m.id, which, m.sugerido);
    }
    m_history.endMacro();
    emitChanged(Solution);
    return true;
}

bool FormulaDocument::rescale(double cantidad, std::optional<std::vector<NutrientLine>> nutrients)
{
    // With no ingredients there is nothing to scale and no step.
    if (m_formula.ingredients.empty()) return false;
    // The nutrients are part of the state since the caller may replace them.
    State before = State::take(*this, kAmounts, true, true);
    if (nutrients) {
        m_formula.nutrients = std::move(*nutrients);
        m_changedSinceSaved.clear();
    }
    FormulaMath::rescale(m_formula, cantidad);
    // The stored quantity becomes the target after the amounts are scaled.
    m_formula.cantidad = cantidad;
    refreshQuietly();
    State after = State::take(*this, kAmounts, true, true);
    m_history.push(new StateStep(*this, QStringLiteral("Recalcular"), std::move(before), std::move(after), true));
    emitChanged(Everything);
    return true;
}

void FormulaDocument::setCatalogueMarks(qint64 id, std::optional<double> materiaSeca, std::optional<double> costo)
{
    // Not undoable: only the catalogue marks change, and an unknown id is ignored.
    if (IngredientLine* l = m_formula.ingredient(id)) {
        l->materiaSecaActual = materiaSeca;
        l->costoHumedaActual = costo;
        emitChanged(IngredientRow, id);
    }
}
