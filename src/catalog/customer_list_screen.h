#pragma once

#include "catalog/customer_catalog.h"
#include "catalog/screen_kit.h"

#include <QDialog>
#include <optional>

class AppContext;
class Messages;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// `frmClientes`: searches the customers; maintains them ("ABM") or picks one ("BUSCAR").
class CustomerListScreen : public QDialog {
    Q_OBJECT
public:
    CustomerListScreen(AppContext& ctx, Messages& messages, ListMode vAction, QWidget* parent = nullptr);

    // Opens the list to pick a customer. None when closed without a pick: the caller then has no
    // customer, whatever it had before.
    static std::optional<CustomerPick> pick(AppContext& ctx, Messages& messages, QWidget* parent = nullptr);
    // Opens the list to maintain the catalogue.
    static void maintain(AppContext& ctx, Messages& messages, QWidget* parent = nullptr);

    std::optional<CustomerPick> picked() const { return m_picked; }
    // Id of the row last acted on or picked.
    qint64 vIdCliente() const { return m_vIdCliente; }
    void search();
    void clearFilters();
    void addNew();
    void editSelected();
    void deleteSelected();
    void selectCurrent();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void act();
    qint64 selectedId() const;
    void updateButtons();

    AppContext& m_ctx;
    Messages& m_messages;
    ListMode m_mode;
    CustomerCatalog m_catalog;
    QLineEdit* m_nombre;
    QLineEdit* m_localidad;
    QTableWidget* m_grid;
    QLabel* m_noMatches;
    QPushButton* m_editar;
    QPushButton* m_eliminar;
    QPushButton* m_seleccionar;
    qint64 m_vIdCliente = 0;
    bool m_firstSearch = true;
    std::optional<CustomerPick> m_picked;
};
