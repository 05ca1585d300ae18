#pragma once

#include "formula/formula_document.h"
#include "formula/price_curve.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QLabel;

// "Curva de Precio": how far the price of one ingredient may go before the mix changes, and how much
// of it the mix takes at each price, drawn from the formula as it is now. Nothing is written anywhere.
class PriceCurveTab : public QWidget {
    Q_OBJECT
public:
    explicit PriceCurveTab(FormulaDocument& document, QWidget* parent = nullptr);

    // The points drawn now (empty when there is no curve to draw).
    const std::vector<PriceCurve::Point>& points() const { return m_points; }
    // Draws the curve again; the tab does it on its own when shown after a change.
    void redraw();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillIngredients();

    QPointer<FormulaDocument> m_document;
    QComboBox* m_ingredient = nullptr;
    QLabel* m_notice = nullptr;
    QChartView* m_view = nullptr;
    std::vector<PriceCurve::Point> m_points;
    bool m_stale = true;
};
