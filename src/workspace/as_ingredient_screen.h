#pragma once

#include "formula/formula.h"

#include <QDialog>
#include <QString>
#include <optional>

class AppContext;
class Messages;
class QComboBox;
class QLineEdit;

// `frmComoProducto`: the formulated mix saved as a new ingredient of the current formulation type.
class AsIngredientScreen : public QDialog {
    Q_OBJECT
public:
    // The formula and totals as the workspace holds them; the screen does not change them.
    AsIngredientScreen(AppContext& ctx, Messages& messages, const Formula& formula, const FormulaTotals& totals,
                       QWidget* parent = nullptr);

    // The new ingredient's id once saved.
    std::optional<qint64> savedId() const { return m_savedId; }
    // "Grabar": true when saved (the screen then closes).
    bool save();
    // "Cancelar": the values the screen opened with.
    void restore();
    // A text differs from the opening one, or another unit was picked from the list.
    bool hasChanges() const;

public slots:
    void reject() override;

protected:

private:

    struct Snapshot {
        QString codigo, nombre, unidad, costo, materiaSeca;
    };
    AppContext& m_ctx;
    Messages& m_messages;
    const Formula& m_formula;
    const FormulaTotals& m_totals;
    Snapshot m_snapshot;
    std::optional<qint64> m_savedId;
    QLineEdit* m_codigo;
    QLineEdit* m_nombre;
    QComboBox* m_unidad;
    QLineEdit* m_costo;
    QLineEdit* m_materiaSeca;
};
