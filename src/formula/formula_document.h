#pragma once

#include "common/figure_format.h"
#include "formula/formula.h"
#include "formula/formulation_service.h"

#include <QObject>
#include <QSet>
#include <QUndoStack>
#include <functional>
#include <optional>
#include <vector>

// The formula being edited: its lines, totals, the last run's records and the history of what the
// user did. Every change is an undoable step; "modified" is the history's clean state. Screens
// observe `changed` instead of being refreshed by hand.
class FormulaDocument : public QObject {
    Q_OBJECT
public:
    // What a change touched; `id` names the one line when the change is limited to one.
    enum Change {
        IngredientRow = 0x01, // one ingredient line (id)
        Ingredients = 0x02,   // every ingredient line, their number or their order
        NutrientRow = 0x04,   // one nutrient line (id)
        Nutrients = 0x08,     // every nutrient line, their number or their order
        Totals = 0x10,
        BatchField = 0x20,
        Bases = 0x40,
        Analysis = 0x80,
        Header = 0x100,
        Solution = 0x200, // whether the last formulation had a solution, and its diagnosis
        Everything = 0x3FF,
    };
    Q_DECLARE_FLAGS(Changes, Change)

    // The figure in "Cantidad a elaborar": a number, the figure kind it is shown with, and the text the
    // user typed when it came from the keyboard.
    struct Batch {
        std::optional<double> value;
        Figure figure = Figure::TotalAmount;
        QString typed;
        bool operator==(const Batch&) const = default;
    };
    enum class Limit { Minimum, Maximum };

    // The catalogue as it is now, for the formula's lines (read by the caller, cached as it sees fit).
    using CatalogueSource = std::function<const CatalogueValues&(const Formula&)>;
    explicit FormulaDocument(CatalogueSource catalogue, QChar sep, QObject* parent = nullptr);
    ~FormulaDocument() override;

    const Formula& formula() const { return m_formula; }
    const FormulaTotals& totals() const { return m_totals; }
    bool totalsShown() const { return m_totalsShown; }
    const Batch& batch() const { return m_batch; }
    const std::vector<AnalysisLine>& analysis() const { return m_analysis; }
    // The last formulation had no solution (a refusal about limits or no feasible formula).
    bool withoutSolution() const { return m_withoutSolution; }
    // The amounts are the approximate composition of a run without solution, not a formula: they
    // break limits, and nothing should take them for a result.
    bool approximate() const { return m_approximate; }
    // The last formulation's diagnosis (no lines when it had a solution or no change of limits helps).
    const FormulaDiagnosis& diagnosis() const { return m_diagnosis; }
    // The limits of the diagnosis are still the formula's: nothing changed them since it was made.
    bool diagnosisCurrent() const;
    // A nutrient whose level from today's catalogue differs from the stored one (marked after a load).
    bool changedSinceSaved(qint64 idPropiedad) const { return m_changedSinceSaved.contains(idPropiedad); }
    QUndoStack& history() { return m_history; }
    bool modified() const { return !m_history.isClean(); }
    QChar separator() const { return m_sep; }
    // The catalogue as it is now for the formula's lines.
    const CatalogueValues& catalogue() const { return m_catalogue(m_formula); }

    // A formula as read (a load or "Cancelar"): the history is emptied. Runs the results refresh; with
    // `markLevels`, nutrients whose level moved since the save are marked.
    void reset(Formula formula, bool markLevels);
    // The same formula as just saved and read back: the history stays and this is its clean state.
    void saved(Formula formula);
    // An empty new formula.
    void clear();

    // The steps the user can undo. Each returns false when it changed nothing (no step is recorded).
    bool setIngredientLimit(qint64 id, Limit which, std::optional<double> value);
    bool setPrice(qint64 id, std::optional<double> value);
    bool setAmount(qint64 id, Basis basis, double value);
    bool setNutrientLimit(qint64 id, Limit which, std::optional<double> value);
    bool setBatch(std::optional<double> value, const QString& typed);
    bool setBases(Basis ingredientBasis, Basis nutrientBasis);
    bool addIngredient(const IngredientLine& line);
    bool removeIngredient(qint64 id);
    bool addNutrient(const NutrientLine& line);
    bool removeNutrient(qint64 id);
    // "Actualizar M.Seca" and "Actualizar Precios": the catalogue's values into every line.
    void takeCatalogueDryMatter();
    void takeCataloguePrices();
    // "Formular Mínimo Costo" on a batch: one step when it wrote amounts.
    FormulationResult formulate(double cantidad);
    // "Aplicar" of the diagnosis: its suggested limits written into the formula as one step. False (and
    // nothing written) when there is nothing to apply or a limit changed since the diagnosis.
    bool applyDiagnosis();
    // "Recalcular Valores": the mix scaled to another batch, each ingredient keeping its share on the
    // ingredient basis, and the batch set to it; with `nutrients`, the nutrient list replaced by them.
    // One step; false (no step) when there are no ingredients.
    bool rescale(double cantidad, std::optional<std::vector<NutrientLine>> nutrients = std::nullopt);

    // The results refresh on its own (not a step): totals, levels, catalogue marks, order.
    void refresh();
    // The catalogue's current dry matter and price of one ingredient, for its change marks.
    void setCatalogueMarks(qint64 id, std::optional<double> materiaSeca, std::optional<double> costo);

signals:
    void changed(FormulaDocument::Changes what, qint64 id);

private:
    friend class CellStep;
    friend class StateStep;
    friend class LineStep;
    struct State;

    void refreshQuietly();
    void emitChanged(Changes what, qint64 id = 0);
    void batchAfterRefresh();

    CatalogueSource m_catalogue;
    QChar m_sep;
    Formula m_formula;
    FormulaTotals m_totals;
    bool m_totalsShown = false;
    Batch m_batch;
    std::vector<AnalysisLine> m_analysis;
    bool m_withoutSolution = false;
    bool m_approximate = false;
    FormulaDiagnosis m_diagnosis;
    QSet<qint64> m_changedSinceSaved;
    QUndoStack m_history;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(FormulaDocument::Changes)
