#pragma once

#include "catalog/nutrient_catalog.h"

#include <QDialog>
#include <optional>

class AppContext;
class Messages;
class QComboBox;
class QLineEdit;

// `frmpropiedad`: creates or changes one nutrient; closes itself once saved.
class NutrientEditScreen : public QDialog {
    Q_OBJECT
public:
    // No id: a new nutrient.
    NutrientEditScreen(AppContext& ctx, Messages& messages, std::optional<qint64> id, QWidget* parent = nullptr);

    // Shows the screen modally; returns the nutrient's id when it was saved.
    static std::optional<qint64> edit(AppContext& ctx, Messages& messages, std::optional<qint64> id,
                                      QWidget* parent = nullptr);

    bool wasFound() const { return m_found; }
    std::optional<qint64> savedId() const { return m_saved; }
    bool save();
    void restore();
    bool hasChanges() const;

public slots:
    void reject() override;

private:
    Messages& m_messages;
    NutrientCatalog m_catalog;
    std::optional<qint64> m_id;
    std::optional<qint64> m_saved;
    bool m_found = true;
    NutrientRow m_loaded;
    QLineEdit* m_nombre;
    QComboBox* m_unidad;
};
