#pragma once

#include "common/figure_format.h"
#include "formula/formula.h"
#include "formula/formula_document.h"
#include "formula/formula_repository.h"
#include "formula/formulation_notices.h"
#include "formula/formulation_service.h"
#include "optimizer/formulation_command.h"

#include <QChar>
#include <QSet>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

class Database;
class Messages;

// Columns of the ingredient grid `flexProd`, in the order of `rsProductos`' fields.
enum class IngredientColumn {
    Id,
    Nombre,
    MateriaSeca,
    CostoSeca,
    CostoHumeda,
    Sep1,
    Minimo,
    Maximo,
    Sep2,
    CantidadSeca,
    PorcentajeSeca,
    Sep3,
    CantidadHumeda,
    PorcentajeHumeda,
    CostoTotal,
    MateriaSecaActual,
    CostoHumedaActual,
    Count
};

// Columns of the nutrient grid `flexProp`, in the order of `rsPropiedades`' fields.
enum class NutrientColumn { Id, Nombre, Sep1, Minimo, Maximo, Sep2, Valor, ValorAnterior, Count };

// One grid cell as the workspace shows it. Colours are 0xBBGGRR values, -1 for the default.
struct GridCell {
    QString text;
    int background = -1;
    int foreground = -1;
    bool bold = false;
    std::optional<double> value; // the number behind the text
};

// What one "Formular Mínimo Costo" asks the screen to show.
using FormulationRun = FormulationResult;

// The formulation workspace without its widgets: the editing session of one formula. It reads what the
// user typed, turns it into numbers and hands them to the document as undoable steps; it reads the
// formula and the catalogue through the repository. Nothing reaches the database but through a save.
class FormulationWorkspace {
public:
    enum class EditKind { IngredientLimit, Price, Amount, NutrientLimit }; // txtProd, txtPrecio, Text1, txtProp
    struct EditOutcome {
        bool stay = false; // the editor keeps the focus: the text was refused
        QString message;   // shown with the error icon when not empty
    };

    FormulationWorkspace(Database& db, QChar sepDecimal);

    FormulaDocument& document() { return m_doc; }
    const FormulaDocument& document() const { return m_doc; }
    const Formula& formula() const { return m_doc.formula(); }
    qint64 formulaId() const { return formula().header.id; }
    const FormulaTotals& totals() const { return m_doc.totals(); }
    bool totalsShown() const { return m_doc.totalsShown(); }
    const std::vector<AnalysisLine>& analysis() const { return m_doc.analysis(); }
    // Text of "Cantidad a elaborar": as the user typed it, or the document's figure.
    QString quantityText() const;
    QChar separator() const { return m_sep; }
    // Something the user did is not saved yet.
    bool modified() const { return m_doc.modified(); }

    // Loads the formula (0: an empty new formula); messages go to `messages`. Throws DbError.
    void load(qint64 idFormula, Messages& messages);
    // "Cancelar": the formula as stored.
    void reload(Messages& messages) { load(formula().header.id, messages); }
    // The results refresh: totals, nutrient levels from the catalogue as it is now, ingredient order.
    void actuResultados() { m_doc.refresh(); }

    // Floating editors: the text typed for `field` ("minimo", "maximo", "costo_humeda", "cantidad_seca",
    // "cantidad_humeda") of the row with id `id`, ended with Enter or by leaving the cell.
    EditOutcome commitEdit(EditKind kind, const QString& field, qint64 id, const QString& text);
    // "Cantidad a elaborar" left: empty is no batch; a number is kept rounded to 3 decimals.
    EditOutcome setBatchQuantity(const QString& text);
    void setIngredientBasis(Basis basis);
    void setNutrientBasis(Basis basis);
    QString baseNutCaption() const;
    void refreshDryMatter() { m_doc.takeCatalogueDryMatter(); }
    void refreshPrices() { m_doc.takeCataloguePrices(); }
    // Adding and removing rows; an empty text means done, otherwise it is the error to show.
    QString addIngredient(qint64 id);
    QString addNutrient(qint64 id, const QString& nombre);
    QString removeIngredient(qint64 id);
    QString removeNutrient(qint64 id);
    // After the ingredient edit screen: its current dry matter and price become the catalogue marks.
    void refreshCatalogueMarks(qint64 id);

    // The quantity typed for "Recalcular Valores": a number greater than 0 (no upper cap), or the
    // message that refuses it.
    static std::variant<double, QString> recalculationQuantity(const QString& text);
    // "Recalcular Valores" on a quantity so read: every ingredient keeps its share on the ingredient
    // basis; unless `keepNutrients`, the nutrient list becomes every nutrient the ingredients contain.
    // One step; false (nothing done) without ingredients. Throws DbError, and then nothing changed.
    bool recalculate(double cantidad, bool keepNutrients);

    // "Formular Mínimo Costo" on the quantity as typed, with the catalogue as it is now.
    FormulationRun formulate(const QString& quantityText);
    // The formula as the optimizer reads it, with the catalogue as it is now.
    kornalia::optimizer::FormulationInput optimizerInput(double cantidad) const;
    // The catalogue as it is now, for the formula's lines.
    const CatalogueValues& catalogue() const { return catalogueNow(formula()); }

    // "Grabar": the header row (written by `writeHeader`) and both sets of rows in one transaction;
    // then the formula is read back and this is the history's clean state. Returns the id written.
    // Saving over the loaded version after someone else saved or deleted it asks whether to save as a
    // new version instead; No, or a new formula whose code was taken meanwhile, saves nothing, keeps
    // the edits and returns 0. Throws DbError and leaves the database as it was.
    qint64 save(const FormulaRepository::HeaderWriter& writeHeader, Messages& messages);
    // How many times the loaded version had been saved when it was read (0 for a new formula).
    qint64 loadedNumero() const { return m_numero; }

    // Grid cells, computed from the numbers.
    int ingredientRows() const { return static_cast<int>(formula().ingredients.size()); }
    int nutrientRows() const { return static_cast<int>(formula().nutrients.size()); }
    std::vector<GridCell> ingredientCells(int row) const; // one per IngredientColumn
    std::vector<GridCell> nutrientCells(int row) const;   // one per NutrientColumn
    GridCell ingredientCell(int row, IngredientColumn column) const;
    GridCell nutrientCell(int row, NutrientColumn column) const;
    // A share total that does not read 100.00 as shown is painted red.
    bool shareTotalOff(Basis basis) const;
    // The field name of a column, as the record set names it.
    static QString fieldName(IngredientColumn column);
    static QString fieldName(NutrientColumn column);

    QString text(double v, Figure figure) const { return FigureFormat::text(v, figure, m_sep); }

private:
    // The catalogue as it is now for the formula's lines: read again whenever the file has changed
    // since the last read or the formula holds a line the last read did not cover.
    const CatalogueValues& catalogueNow(const Formula& formula) const;

    Database& m_db;
    QChar m_sep;
    struct CatalogueCache {
        std::pair<qint64, qint64> stamp{-1, -1};
        QSet<qint64> ingredients;
        QSet<qint64> nutrients;
        CatalogueValues values;
    };
    mutable std::optional<CatalogueCache> m_catalogue;
    FormulaDocument m_doc;
    qint64 m_numero = 0;
};
