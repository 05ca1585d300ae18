#pragma once

#include "catalog/catalog_list_screen.h"
#include "catalog/ingredient_catalog.h"
#include "common/pick.h"
#include "reports/list_report.h"

#include <QPixmap>
#include <optional>
#include <variant>

class QComboBox;
class QLineEdit;
class QPushButton;

// `frmproductos`: searches the ingredients of the current formulation type; maintains them
// ("ABM") or picks one ("BUSCAR").
class IngredientListScreen : public CatalogListScreen {
    Q_OBJECT
public:
    IngredientListScreen(AppContext& ctx, Messages& messages, ListMode mode, const QPixmap& typePicture = QPixmap(),
                         QWidget* parent = nullptr);

    // Opens the list to pick an ingredient; none when closed without a pick.
    static std::optional<Pick> pick(AppContext& ctx, Messages& messages, QWidget* parent = nullptr,
                                    const QPixmap& typePicture = QPixmap());
    // Opens the list to maintain the catalogue.
    static void maintain(AppContext& ctx, Messages& messages, QWidget* parent = nullptr,
                         const QPixmap& typePicture = QPixmap());

    // A number box of the filters that holds something that is not a number.
    struct Refused {
        QLineEdit* box;
        QString message;
    };
    std::optional<Pick> picked() const { return m_picked; }
    // The filter boxes read: the numbers as numbers, or the first box that holds no number.
    std::variant<IngredientFilter, Refused> filter() const;
    // "Buscar": false when a filter box was refused.
    bool search();
    void clearFilters() override;
    void chooseNutrient();
    void openNutrientValues();
    void selectCurrent() override;
    // What "Imprimir" prints: the last search again, by description.
    ListReport report() const;
    void print();

protected:
    std::optional<qint64> openEditor(std::optional<qint64> id) override;
    bool removeRow(qint64 id) override;
    void searchAgain() override { search(); }

private:
    void updateButtons();

    QPixmap m_picture;
    IngredientCatalog m_catalog;
    QLineEdit* m_codeFrom;
    QLineEdit* m_codeTo;
    QLineEdit* m_descripcion;
    QComboBox* m_unidad;
    QLineEdit* m_costFrom;
    QLineEdit* m_costTo;
    QLineEdit* m_nutriente;
    QLineEdit* m_valueFrom;
    QLineEdit* m_valueTo;
    QPushButton* m_editar;
    QPushButton* m_eliminar;
    QPushButton* m_nutrientes;
    QPushButton* m_seleccionar;
    qint64 m_nutrientId = 0;
    IngredientFilter m_lastFilter;
    std::optional<Pick> m_picked;
};
