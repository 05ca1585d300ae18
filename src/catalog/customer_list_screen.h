#pragma once

#include "catalog/catalog_list_screen.h"
#include "catalog/customer_catalog.h"

#include <optional>

class QLineEdit;
class QPushButton;

// `frmClientes`: searches the customers; maintains them ("ABM") or picks one ("BUSCAR").
class CustomerListScreen : public CatalogListScreen {
    Q_OBJECT
public:
    CustomerListScreen(AppContext& ctx, Messages& messages, ListMode vAction, QWidget* parent = nullptr);

    // Opens the list to pick a customer. None when closed without a pick: the caller then has no
    // customer, whatever it had before.
    static std::optional<Pick> pick(AppContext& ctx, Messages& messages, QWidget* parent = nullptr);
    // Opens the list to maintain the catalogue.
    static void maintain(AppContext& ctx, Messages& messages, QWidget* parent = nullptr);

    std::optional<Pick> picked() const { return m_picked; }
    // Id of the row last acted on or picked.
    qint64 vIdCliente() const { return keptId(); }
    void search();
    void clearFilters() override;
    void selectCurrent() override;

protected:
    void showEvent(QShowEvent* event) override;
    std::optional<qint64> openEditor(std::optional<qint64> id) override;
    bool removeRow(qint64 id) override;
    void searchAgain() override { search(); }

private:
    void updateButtons();

    CustomerCatalog m_catalog;
    QLineEdit* m_nombre;
    QLineEdit* m_localidad;
    QPushButton* m_editar;
    QPushButton* m_eliminar;
    QPushButton* m_seleccionar;
    std::optional<Pick> m_picked;
};
