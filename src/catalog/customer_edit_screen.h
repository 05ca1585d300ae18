#pragma once

#include "catalog/customer_catalog.h"

#include <QDialog>
#include <optional>

class AppContext;
class Messages;
class QLineEdit;

// `frmCliente`: creates or changes one customer; closes itself once saved.
class CustomerEditScreen : public QDialog {
    Q_OBJECT
public:
    // `vIdCliente` 0: a new customer.
    CustomerEditScreen(AppContext& ctx, Messages& messages, qint64 vIdCliente, QWidget* parent = nullptr);

    // Shows the screen modally; returns the customer's id when it was saved.
    static std::optional<qint64> edit(AppContext& ctx, Messages& messages, qint64 vIdCliente,
                                      QWidget* parent = nullptr);

    bool wasFound() const { return m_found; }
    std::optional<qint64> savedId() const { return m_saved; }
    bool save();
    void restore();
    bool hasChanges() const;

public slots:
    void reject() override;

private:
    Customer typed() const;

    Messages& m_messages;
    CustomerCatalog m_catalog;
    Customer m_loaded;
    bool m_found = true;
    std::optional<qint64> m_saved;
    QLineEdit* m_nombre;
    QLineEdit* m_direccion;
    QLineEdit* m_localidad;
    QLineEdit* m_telefono;
    QLineEdit* m_mail;
};
