#pragma once

#include "common/pick.h"
#include "register/formula_header.h"

#include <QDialog>
#include <functional>
#include <optional>

class AppContext;
class Messages;
class QCheckBox;
class QLineEdit;

// `frmnueva_formula` ("Grabar Fórmula"): code, product, version and customer of the formula being
// saved. It only asks: the caller writes the header together with the formula's rows.
class FormulaHeaderScreen : public QDialog {
    Q_OBJECT
public:
    using CustomerPicker = std::function<std::optional<Pick>(QWidget*)>;

    FormulaHeaderScreen(AppContext& ctx, Messages& messages, const FormulaHeaderForm& form,
                        CustomerPicker pickCustomer = {}, QWidget* parent = nullptr);

    // Shows the screen for formula `idFormula`; empty when the user cancels or the formula cannot be read.
    static std::optional<FormulaHeaderForm> ask(AppContext& ctx, Messages& messages, qint64 idFormula,
                                                CustomerPicker pickCustomer, QWidget* parent);

    const FormulaHeaderForm& form() const { return m_form; }

private:
    void grabar();
    void pickCustomer();

    AppContext& m_ctx;
    Messages& m_messages;
    FormulaHeaderForm m_form;
    CustomerPicker m_pickCustomer;
    QLineEdit* m_codigo;
    QLineEdit* m_producto;
    QLineEdit* m_version;
    QLineEdit* m_cliente;
    QLineEdit* m_ultimo;
    QCheckBox* m_nuevaVersion;
};
