#pragma once

#include "catalog/catalog_list_screen.h"
#include "catalog/nutrient_catalog.h"
#include "reports/list_report.h"

#include <QPixmap>
#include <optional>

class QLineEdit;

// `frmpropiedades`: searches the nutrients; maintains them ("ABM") or picks one ("BUSCAR").
class NutrientListScreen : public CatalogListScreen {
    Q_OBJECT
public:
    NutrientListScreen(AppContext& ctx, Messages& messages, ListMode mode, const QPixmap& typePicture = QPixmap(),
                       QWidget* parent = nullptr);

    // Opens the list to pick a nutrient; none when closed without a pick.
    static std::optional<Pick> pick(AppContext& ctx, Messages& messages, QWidget* parent = nullptr,
                                    const QPixmap& typePicture = QPixmap());
    // Opens the list to maintain the catalogue.
    static void maintain(AppContext& ctx, Messages& messages, QWidget* parent = nullptr,
                         const QPixmap& typePicture = QPixmap());

    std::optional<Pick> picked() const { return m_picked; }
    void search();
    void clearFilters() override;
    void selectCurrent() override;
    // What "Imprimir" prints: the last search again, by description.
    ListReport report() const;
    void print();

protected:
    std::optional<qint64> openEditor(std::optional<qint64> id) override;
    bool removeRow(qint64 id) override;
    void searchAgain() override { search(); }

private:
    NutrientCatalog m_catalog;
    QLineEdit* m_descripcion;
    QString m_lastFilter;
    std::optional<Pick> m_picked;
};
