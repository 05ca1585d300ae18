#pragma once

#include "optimizer/formulation_command.h"
#include "workspace/workspace_records.h"

#include <QChar>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

class Database;
class Messages;
struct FormulaHeaderForm;

// One grid cell as the workspace grids show it. Colours are 0xBBGGRR values, -1 for the default.
struct GridCell {
    QString text;
    int background = -1;
    int foreground = -1;
    bool bold = false;
};
using GridRows = std::vector<std::vector<GridCell>>;

// The formulation workspace without its widgets: the formula held in memory, its edits, the
// results refresh and "Formular Mínimo Costo". Nothing reaches the database from here.
class FormulationWorkspace {
public:
    enum class Editor { txtProd, txtPrecio, Text1, txtProp };
    struct EditOutcome {
        bool stay = false; // the editor keeps the focus: the text was refused
        QString message;   // shown with the error icon when not empty
    };
    struct Header {
        QString codigo, version, producto, creada, modificada;
    };
    struct Totals {
        QString txtCanS, txtCanH, txtPorS, txtPorH, txtCosS, txtCosH, txtMatSeca, txtCosTot;
        bool porSRed = false, porHRed = false;
    };

    FormulationWorkspace(Database& db, QChar sepDecimal);

    // Loading: the formula whose id is `formulaId` (0: an empty new formula). Messages go to `messages`.
    void actuFormula(Messages& messages);
    void actuResultados();
    void actu_FlexProd();
    void actu_FlexProp();
    QString baseNutCaption() const { return vSecaNut ? QStringLiteral("Base Seca") : QStringLiteral("Base Húmeda"); }

    // Floating editors: the text typed for `field` of the row with id `id`, ended with Enter or a click.
    EditOutcome commitEdit(Editor editor, const QString& field, qint64 id, const QString& text);
    // "Cantidad a elaborar" left: empty is 0; a number is kept rounded to 3 decimals.
    EditOutcome setBatchQuantity(const QString& text);
    void setIngredientBasis(bool seca);
    void setNutrientBasis(bool seca);
    void refreshDryMatter();
    void refreshPrices();
    // Adding and removing rows; an empty text means done, otherwise it is the error to show.
    QString addIngredient(qint64 id);
    QString addNutrient(qint64 id, const QString& nombre);
    QString removeIngredient(qint64 id);
    QString removeNutrient(qint64 id);
    // After the ingredient edit screen: take its current dry matter and price as the catalogue marks.
    void refreshCatalogueMarks(qint64 id);

    // "Formular Mínimo Costo" on `txtCantidad` as typed. The workspace takes every result it must; the
    // caller shows `mensajes` in order and the contributions window when `aportes` is set.
    kornalia::optimizer::FormulationOutcome formulate();

    // "Grabar": the header row and both sets of rows, in one transaction; then the formula is reloaded
    // from the database. Returns the id written. Throws DbError and leaves the database as it was.
    qint64 save(const FormulaHeaderForm& header, qint64 idBase, Messages& messages, const QDate& today);

    // Sorting as the record set does: "porcentaje_seca DESC", "porcentaje_humeda DESC", "id_producto ASC".
    void sortProductos(const QString& order);

    // The catalogue's nutrient values are read once per ingredient; call this after anything may have
    // changed them (the catalogue screens opened from the workspace).
    void invalidateCatalog() { m_catalog.clear(); }

    ProductoRow* findProducto(qint64 id);
    PropiedadRow* findPropiedad(qint64 id);

    qint64 formulaId = 0;
    double cantidad = 0.0;
    bool vSecaIng = true;
    bool vSecaNut = true;
    double vCostoHumeda = 0.0;
    double vMateriaSeca = 0.0;
    bool loading = false;
    Header header;
    QString txtCantidad;
    Totals totals;
    std::vector<ProductoRow> rsProductos;
    std::vector<PropiedadRow> rsPropiedades;
    std::vector<AnalisisRow> rsAnalisis;
    std::vector<AporteRow> rsAportes;
    QString gNombrePropiedad;
    GridRows flexProd;
    GridRows flexProp;
    QChar sep;

private:
    struct CatalogValue {
        double valor;
        std::optional<double> materia_seca;
    };
    // Nutrient values of the workspace's ingredients, with the catalogue's dry matter.
    QHash<QPair<qint64, qint64>, CatalogValue> catalogValues();
    void recomputeShares();
    QString fmt(double v, const char* pattern) const;

    struct IngredientValues {
        std::optional<double> materia_seca; // the catalogue's
        QHash<qint64, double> valores;      // by id_propiedad, dry-matter basis
    };
    const IngredientValues& ingredientValues(qint64 idProducto);
    // Makes the rows of `table` under a formula exactly `rows` (key value, then `columns` in order).
    // Table and column names are fixed by the caller.
    void mergeRows(const QString& table, const QString& key, const QStringList& columns, qint64 idFormula,
                   const std::vector<std::pair<qint64, QVariantList>>& rows);

    Database& m_db;
    QHash<qint64, IngredientValues> m_catalog;
    QString m_sortOrder = QStringLiteral("porcentaje_seca DESC");
};
