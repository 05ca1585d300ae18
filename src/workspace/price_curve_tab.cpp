/*
 * Tab that plots, for one chosen ingredient of the formula, its share in the mix and the formula's
 * total cost against that ingredient's price, as `PriceCurve::compute` gives them. The combo lists
 * the formula's ingredients. A document change to ingredients, nutrients, rows, batch or bases
 * refills the combo and marks the chart stale; the chart is redrawn at once only when the tab is
 * visible, and otherwise on the next show. Each redraw clears the chart and builds its series and
 * axes again from nothing.
 */
#include "workspace/price_curve_tab.h"

#include "common/wait_cursor.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

PriceCurveTab::PriceCurveTab(FormulaDocument& document, QWidget* parent)
    : QWidget(parent), m_document(&document)
{
    setObjectName(QStringLiteral("tabCurvaPrecio"));
    auto* pick = new QLabel(QStringLiteral("&Ingrediente"), this);
    m_ingredient = new QComboBox(this);
    m_ingredient->setObjectName(QStringLiteral("cboIngrediente"));
    pick->setBuddy(m_ingredient);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("lblCurva"));
    m_view = new QChartView(new QChart, this);
    m_view->setObjectName(QStringLiteral("chartCurva"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumHeight(220);
    // The axes' figures with the user's decimal separator and, as every figure of the program, no grouping.
    QLocale axes = document.separator() == u',' ? QLocale(QLocale::Spanish, QLocale::Argentina)
                                                : QLocale(QLocale::English, QLocale::UnitedStates);
    axes.setNumberOptions(QLocale::OmitGroupSeparator);
    m_view->chart()->setLocalizeNumbers(true);
    m_view->chart()->setLocale(axes);

    auto* row = new QHBoxLayout;
    row->addWidget(pick);
    row->addWidget(m_ingredient, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_notice);
    layout->addWidget(m_view, 1);

    fillIngredients();
    connect(m_ingredient, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    connect(&document, &FormulaDocument::changed, this, [this](FormulaDocument::Changes what, qint64) {
        if (what & (FormulaDocument::Ingredients | FormulaDocument::Nutrients | FormulaDocument::IngredientRow |
                    FormulaDocument::NutrientRow | FormulaDocument::BatchField | FormulaDocument::Bases)) {
            fillIngredients();
            m_stale = true;
            // A hidden tab puts off the costly computation until `showEvent` finds `m_stale` set.
            if (isVisible()) redraw();
        }
    });
}

void PriceCurveTab::fillIngredients()
{
    if (!m_document) return;
    // The selected id is remembered so the refill keeps the same ingredient when it is still
    // listed. Otherwise it falls to the first item, or to none when the list is empty.
    const qint64 current = m_ingredient->currentData().toLongLong();
    // Without the blocker, clear and addItem would fire `currentIndexChanged` and redraw for each
    // passing index.
    QSignalBlocker quiet(m_ingredient);
    m_ingredient->clear();
    for (const IngredientLine& l : m_document->formula().ingredients)
        m_ingredient->addItem(l.nombre.trimmed(), l.id);
    const int again = m_ingredient->findData(current);
    m_ingredient->setCurrentIndex(again >= 0 ? again : (m_ingredient->count() > 0 ? 0 : -1));
}

void PriceCurveTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale) redraw();
}

void PriceCurveTab::redraw()
{
    // Every redraw clears the stale mark, including the early returns below.
    m_stale = false;
    m_points.clear();
    QChart* chart = m_view->chart();
    chart->removeAllSeries();
    // The old axes are removed too, so the new ones are not added beside them.
    for (QAbstractAxis* axis : chart->axes()) chart->removeAxis(axis);
    if (!m_document || m_ingredient->currentIndex() < 0) {
        m_notice->setText(QString());
        return;
    }
    const Formula& f = m_document->formula();
    // A batch typed by the user takes precedence over the formula's stored quantity.
    const double cantidad = m_document->batch().value.value_or(f.cantidad);
    std::optional<std::vector<PriceCurve::Point>> curve;
    {
        // The busy cursor lasts only for the computation.
        WaitCursor wait;
        curve = PriceCurve::compute(f, m_document->catalogue(), cantidad, m_ingredient->currentData().toLongLong());
    }
    // Both no result and an empty point list leave the chart empty, with this notice.
    if (!curve || curve->empty()) {
        m_notice->setText(QStringLiteral("La fórmula no tiene una solución óptima para trazar la curva"));
        return;
    }
    m_points = *curve;
    m_notice->setText(f.ingredientBasis == Basis::Dry ? QStringLiteral("Precio sobre materia seca")
                                                      : QStringLiteral("Precio sobre materia húmeda"));

    auto* share = new QLineSeries;
    share->setName(QStringLiteral("% en la mezcla"));
    auto* cost = new QLineSeries;
    cost->setName(QStringLiteral("Costo Total"));
    double top = 0, costTop = 0;
    for (const PriceCurve::Point& p : m_points) {
        // `porcentaje` is a fraction: 0.25 is plotted as 25 on the 0–100 axis.
        share->append(p.precio, p.porcentaje * 100);
        cost->append(p.precio, p.costoTotal);
        top = std::max(top, p.precio);
        costTop = std::max(costTop, p.costoTotal);
    }
    chart->addSeries(share);
    chart->addSeries(cost);
    auto* x = new QValueAxis;
    x->setTitleText(QStringLiteral("Precio"));
    // When no price is above 0, the axis falls back to 0–1 so its range is never empty.
    x->setRange(0, top > 0 ? top : 1);
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("%"));
    y->setRange(0, 100);
    auto* y2 = new QValueAxis;
    y2->setTitleText(QStringLiteral("Costo Total"));
    // Adds 5 percent of headroom: a top cost of 200 gives an axis up to 210.
    y2->setRange(0, costTop > 0 ? costTop * 1.05 : 1);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    chart->addAxis(y2, Qt::AlignRight);
    // The share uses the left percent axis and the cost uses the right axis, both over the shared
    // price axis.
    share->attachAxis(x);
    share->attachAxis(y);
    cost->attachAxis(x);
    cost->attachAxis(y2);
}
