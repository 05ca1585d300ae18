/*
 * Builds the analysis window's five tabs: four grids laid out from the captions and headers of
 * AnalysisTables and filled by fill from the document's records, then a price-curve tab. The grids
 * are refilled whenever the document reports a change to its analysis records, and the window
 * closes itself when the program hides its parent.
 */
#include "workspace/analysis_screen.h"

#include "common/command_words.h"
#include "common/grid_helper.h"
#include "workspace/analysis_tables.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include "workspace/price_curve_tab.h"
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

AnalysisScreen::AnalysisScreen(FormulaDocument& document, QChar sep, QWidget* parent)
    : QDialog(parent), m_document(&document), m_sep(sep)
{
    setObjectName(QStringLiteral("frmAnalisis"));
    setWindowTitle(QStringLiteral("Análisis de los Resultados"));
    setModal(false);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    // Built from no records only to get titles, grid names and headers; the rows come later from
    // fill.
    const auto tables = AnalysisTables::build({}, m_sep);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (int i = 0; i < AnalysisTables::kTabs; ++i) {
        const auto& t = tables[static_cast<std::size_t>(i)];
        auto* grid = new QTableWidget;
        grid->setObjectName(t.gridName);
        grid->setWordWrap(false);
        // The tipo column is given width 0, and the three figure columns get 1500 each, right
        // aligned.
        GridHelper::setColumns(grid, {{t.headers[0], 0},
                                      {t.headers[1], GridHelper::kRestOfWidth},
                                      {t.headers[2], 1500, right},
                                      {t.headers[3], 1500, right},
                                      {t.headers[4], 1500, right}});
        // A figure's heading is never cut: its column widens when the heading needs more room.
        const QFontMetrics header = grid->horizontalHeader()->fontMetrics();
        for (int c = 2; c < AnalysisTables::kColumns; ++c)
            grid->setColumnWidth(c, std::max(grid->columnWidth(c), header.horizontalAdvance(t.headers[c]) + 16));
        m_grids[static_cast<std::size_t>(i)] = grid;
        m_tabs->addTab(grid, t.title);
    }
    m_tabs->addTab(new PriceCurveTab(document), QStringLiteral("Curva de Precio"));

    auto* close = new QPushButton(CommandWords::salir(), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    // Keeps Enter pressed in a grid from triggering the close button.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(bottom);
    // Wide enough for the four tab captions side by side, and a name column beside the three figures.
    const int tabsWidth = m_tabs->tabBar()->sizeHint().width() + 2 * layout->contentsMargins().left() + 8;
    // Gives 3 × 1500 twips for the figures plus 5000 for the name, converted to pixels, or the tab
    // bar's width if that is larger; the window is 420 pixels high.
    resize(std::max(GridHelper::twipsToPixels(3 * 1500 + 5000, this), tabsWidth), 420);

    fill();
    m_tabs->setCurrentIndex(0);
    // Connected with this as context, so the connection ends with the window; any other kind of
    // change leaves the grids as they are.
    connect(&document, &FormulaDocument::changed, this, [this](FormulaDocument::Changes what, qint64) {
        if (what & FormulaDocument::Analysis) fill();
    });
    // The records belong to the workspace: the window goes when it does.
    if (parent) parent->installEventFilter(this);
}

bool AnalysisScreen::eventFilter(QObject* watched, QEvent* event)
{
    // A minimised workspace hides spontaneously; only its closing takes this window along.
    if (watched == parent() && event->type() == QEvent::Hide && !event->spontaneous()) close();
    return QDialog::eventFilter(watched, event);
}

void AnalysisScreen::fill()
{
    // The document is held by a QPointer, so once the document is destroyed the grids are left
    // untouched.
    if (!m_document) return;
    const auto tables = AnalysisTables::build(m_document->analysis(), m_sep);
    for (int i = 0; i < AnalysisTables::kTabs; ++i)
        GridHelper::setRows(m_grids[static_cast<std::size_t>(i)], tables[static_cast<std::size_t>(i)].rows);
}
