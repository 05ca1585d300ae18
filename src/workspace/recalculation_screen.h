#pragma once

#include "formula/formula.h"

#include <QDialog>
#include <optional>

class Messages;
class QLineEdit;
class QRadioButton;

// `frmRecalcular`: asks the batch quantity to scale the mix to, and whether the nutrient list stays.
class RecalculationScreen : public QDialog {
    Q_OBJECT
public:
    struct Request {
        double cantidad = 0.0;
        bool keepNutrients = true;
    };
    // `basis`: the formula's ingredient basis, the basis of the quantity asked for.
    RecalculationScreen(Messages& messages, QChar sepDecimal, Basis basis, QWidget* parent = nullptr);

    // What "Aceptar" took; none while open or after "Cancelar".
    std::optional<Request> request() const { return m_request; }
    // Shows the screen modally and gives what was accepted.
    static std::optional<Request> ask(Messages& messages, QChar sepDecimal, Basis basis, QWidget* parent);

public slots:
    void accept() override;

private:
    Messages& m_messages;
    QLineEdit* m_cantidad;
    QRadioButton* m_keep;
    std::optional<Request> m_request;
};
