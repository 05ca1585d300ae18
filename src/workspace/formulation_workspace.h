#pragma once

#include "optimizer/formulation_command.h"
#include "formula/formula.h"
#include "formula/formula_repository.h"
#include "formula/formulation_notices.h"

#include <QChar>
#include <QSet>
#include <QString>
#include <optional>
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

// One row of `rsAnalisis`, with its description made from the formula's names.
struct AnalysisLine {
    kornalia::optimizer::AnalysisRecord record;
    QString detalle; // ingredient name or "Mínimo para …"/"Máximo para …"; "XXX" when missing
    QString tipo() const { return QString::fromLatin1(kornalia::optimizer::tipoCode(record.kind)); }
};

// One row of `rsAportes`.
struct AporteLine {
    QString producto; // first 50 characters of the name
    std::optional<double> maximo;
    double valor = 0.0;
    double aportemaximo = 0.0;
};

// What one "Formular Mínimo Costo" asks the screen to show.
struct FormulationRun {
    kornalia::optimizer::FormulationOutcome outcome;
    std::vector<Notice> notices; // in order
    // A nutrient minimum cannot be reached: show `frmAportes` with this caption, rows and notice.
    std::optional<QString> aportesCaption;
    std::vector<AporteLine> aportes;
    std::optional<Notice> aportesNotice;
};

// The formulation workspace without its widgets: the formula held in memory, its edits, the results
// refresh and "Formular Mínimo Costo". Nothing reaches the database but through a save.
class FormulationWorkspace {
public:
    enum class EditKind { IngredientLimit, Price, Amount, NutrientLimit }; // txtProd, txtPrecio, Text1, txtProp
    struct EditOutcome {
        bool stay = false; // the editor keeps the focus: the text was refused
        QString message;   // shown with the error icon when not empty
    };

    FormulationWorkspace(Database& db, QChar sepDecimal);

    const Formula& formula() const { return m_formula; }
    qint64 formulaId() const { return m_formula.header.id; }
    const FormulaTotals& totals() const { return m_totals; }
    bool totalsShown() const { return m_totalsShown; }
    const std::vector<AnalysisLine>& analysis() const { return m_analysis; }
    // Text of "Cantidad a elaborar" as the workspace last wrote or the user last typed it.
    const QString& quantityText() const { return m_quantityText; }
    QChar separator() const { return m_sep; }
    // Something the user did is not saved yet.
    bool modified() const { return m_modified; }

    // Loads the formula (0: an empty new formula); messages go to `messages`. Throws DbError.
    void load(qint64 idFormula, Messages& messages);
    // "Cancelar": the formula as stored.
    void reload(Messages& messages) { load(m_formula.header.id, messages); }
    // The results refresh: totals, nutrient levels from the catalogue as it is now, ingredient order.
    void actuResultados();

    // Floating editors: the text typed for `field` ("minimo", "maximo", "costo_humeda", "cantidad_seca",
    // "cantidad_humeda") of the row with id `id`, ended with Enter or by leaving the cell.
    EditOutcome commitEdit(EditKind kind, const QString& field, qint64 id, const QString& text);
    // "Cantidad a elaborar" left: empty is 0; a number is kept rounded to 3 decimals.
    EditOutcome setBatchQuantity(const QString& text);
    void setIngredientBasis(Basis basis);
    void setNutrientBasis(Basis basis);
    QString baseNutCaption() const;
    void refreshDryMatter();
    void refreshPrices();
    // Adding and removing rows; an empty text means done, otherwise it is the error to show.
    QString addIngredient(qint64 id);
    QString addNutrient(qint64 id, const QString& nombre);
    QString removeIngredient(qint64 id);
    QString removeNutrient(qint64 id);
    // After the ingredient edit screen: its current dry matter and price become the catalogue marks.
    void refreshCatalogueMarks(qint64 id);

    // "Formular Mínimo Costo" on the quantity as typed, with the catalogue as it is now.
    FormulationRun formulate(const QString& quantityText);
    // The formula as the optimizer reads it, with the catalogue as it is now.
    kornalia::optimizer::FormulationInput optimizerInput(double cantidad) const;

    // "Grabar": the header row (written by `writeHeader`) and both sets of rows in one transaction;
    // then the formula is reloaded. Returns the id written. Throws DbError and leaves the database as it was.
    qint64 save(const FormulaRepository::HeaderWriter& writeHeader, Messages& messages);

    // Grid cells, computed from the numbers.
    int ingredientRows() const { return static_cast<int>(m_formula.ingredients.size()); }
    int nutrientRows() const { return static_cast<int>(m_formula.nutrients.size()); }
    std::vector<GridCell> ingredientCells(int row) const; // one per IngredientColumn
    std::vector<GridCell> nutrientCells(int row) const;   // one per NutrientColumn
    GridCell ingredientCell(int row, IngredientColumn column) const;
    GridCell nutrientCell(int row, NutrientColumn column) const;
    // A share total that does not read 100.00 as shown is painted red.
    bool shareTotalOff(Basis basis) const;
    // The field name of a column, as the record set names it.
    static QString fieldName(IngredientColumn column);
    static QString fieldName(NutrientColumn column);

    QString format(double v, const char* pattern) const;

private:
    void markModified() { m_modified = true; }
    // The catalogue's dry matter and price as they are now, for the change marks and the refreshes.
    void takeCatalogueMarks(const CatalogueValues& catalogue);
    // The catalogue as it is now for the formula's lines: read again whenever the file has changed
    // since the last read or the formula holds a line the last read did not cover.
    const CatalogueValues& catalogueNow() const;

    Database& m_db;
    QChar m_sep;
    Formula m_formula;
    FormulaTotals m_totals;
    bool m_totalsShown = false;
    QString m_quantityText;
    std::vector<AnalysisLine> m_analysis;
    // Nutrients whose level from today's catalogue differs from the stored one; marked after a load only.
    QSet<qint64> m_changedSinceSaved;
    bool m_loading = false;
    struct CatalogueCache {
        std::pair<qint64, qint64> stamp{-1, -1};
        QSet<qint64> ingredients;
        QSet<qint64> nutrients;
        CatalogueValues values;
    };
    mutable std::optional<CatalogueCache> m_catalogue;
    bool m_modified = false;
};
