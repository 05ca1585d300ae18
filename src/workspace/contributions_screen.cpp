/*
 * Lists, for each line of rsAportes, the ingredient name with its maximum, value and maximum
 * contribution. Above the grid it shows in bold the largest maximum contribution among them. The
 * Notice passed in is copied and shown once through Messages, just after the dialog first appears.
 */
#include "workspace/contributions_screen.h"

#include "common/figure_format.h"
#include "common/grid_helper.h"
#include "common/messages.h"
#include "common/number_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

ContributionsScreen::ContributionsScreen(Messages& messages, const std::vector<AporteLine>& rsAportes,
                                         const QString& caption, const Notice& notice, QChar sep, QWidget* parent)
    : QDialog(parent), m_messages(messages), m_notice(notice)
{
    setObjectName(QStringLiteral("frmAportes"));
    setWindowTitle(caption);
    // Starts at 0, so an empty list, or one whose values are all negative, shows 0; values 1.2 and
    // 3.4 show 3.4.
    double largest = 0;
    for (const auto& a : rsAportes) largest = std::max(largest, a.aportemaximo);

    auto* fixed = new QLabel(QStringLiteral("Máximo valor a alcanzar con los ingredientes actuales"), this);
    fixed->setObjectName(QStringLiteral("Label1_0"));
    auto* value = new QLabel(FigureFormat::text(largest, Figure::ContributionLargest, sep), this);
    value->setObjectName(QStringLiteral("Label1_1"));
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);

    auto* grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("FlexGrid1"));
    // The name column takes the width left over; the three figure columns are fixed and
    // right-aligned.
    GridHelper::setColumns(grid, {{QStringLiteral("Ingrediente"), GridHelper::kRestOfWidth},
                                  {QStringLiteral("Rest. Máximo"), 1500, Qt::AlignRight | Qt::AlignVCenter},
                                  {QStringLiteral("Aporte"), 1500, Qt::AlignRight | Qt::AlignVCenter},
                                  {QStringLiteral("Aporte Máximo"), 1500, Qt::AlignRight | Qt::AlignVCenter}});
    std::vector<QStringList> rows;
    for (const auto& a : rsAportes)
        rows.push_back({a.producto.trimmed(), FigureFormat::text(a.maximo, Figure::Contribution, sep),
                        FigureFormat::text(a.valor, Figure::Contribution, sep),
                        FigureFormat::text(a.aportemaximo, Figure::Contribution, sep)});
    GridHelper::setRows(grid, rows);

    auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(fixed);
    top->addWidget(value);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);
    resize(720, 360);
}

void ContributionsScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flag stops a dialog that is hidden and shown again from repeating the notice.
    if (m_noticeShown) return;
    m_noticeShown = true;
    // After the window is up, so the notice stands in front of it.
    QTimer::singleShot(0, this, [this] { m_messages.show(m_notice.icon, m_notice.text, m_notice.title); });
}
