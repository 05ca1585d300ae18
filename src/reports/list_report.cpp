/*
 * Splits the list's rows into pages for a printable area given in millimetres. Every page repeats
 * the same framed header: the centred title, the date and the page number. Below come the framed
 * column headings, then the page's share of detail lines. Column edges are worked out once and
 * shared by the headings and the rows.
 */
#include "reports/list_report.h"

#include "common/date_format.h"

#include <algorithm>
#include <cmath>

std::vector<ReportPage> ListReport::pages(const QSizeF& areaMm, const QDate& date) const
{
    const double width = areaMm.width();
    // Column edges: fixed widths first, the rest to the columns without one.
    double fixed = 0;
    int flexible = 0;
    for (const auto& c : m_columns) {
        if (c.widthMm > 0)
            fixed += c.widthMm;
        else
            ++flexible;
    }
    // Flexible columns share what the fixed ones leave, but each gets at least 10 mm. For example,
    // width 190 with 100 fixed and two flexible columns gives 45 mm each. When the fixed columns
    // fill the width, the 10 mm minimum can run past the right edge.
    const double rest = flexible ? std::max(10.0, (width - fixed) / flexible) : 0;
    std::vector<std::pair<double, double>> edges; // x, width
    double x = 0;
    for (const auto& c : m_columns) {
        const double w = c.widthMm > 0 ? c.widthMm : rest;
        edges.push_back({x, w});
        x += w;
    }

    // The header holds the title, plus two lines (date and page number), plus 2 mm.
    const double headerHeight = kTitleHeight + 2 * kLineHeight + 2;
    const double detailTop = headerHeight + kHeadingHeight + 1;
    const double detailSpace = areaMm.height() - detailTop - kFooterHeight;
    // The number of whole lines that fit, but at least one, even when the area is too small for
    // any.
    const int perPage = std::max(1, static_cast<int>(std::floor(detailSpace / kLineHeight)));
    const int total = static_cast<int>(m_rows.size());
    // A ceiling division. For example, 45 rows at 20 per page gives 3 pages, and the last holds 5
    // rows. With no rows there is still one page, with its header and headings.
    const int pageCount = std::max(1, (total + perPage - 1) / perPage);
    const QString day = DateFormat::format(date, QStringLiteral("dd/mm/yyyy"));
    const double pad = 1.0;

    std::vector<ReportPage> out;
    for (int p = 0; p < pageCount; ++p) {
        ReportPage page;
        page.number = p + 1;
        page.firstRow = p * perPage;
        page.rowCount = std::min(perPage, total - page.firstRow);
        // Page header: title, date and page number, framed.
        page.frames.push_back(QRectF(0, 0, width, headerHeight));
        page.texts.push_back({QRectF(pad, 1, width - 2 * pad, kTitleHeight), m_title,
                              Qt::AlignHCenter | Qt::AlignVCenter, ReportText::Title});
        // The date and page-number block starts 50 mm from the right edge: a 16 mm label followed
        // by a value 34 mm wide less the padding.
        const double labelX = width - 50;
        const double y1 = kTitleHeight + 1;
        const double y2 = y1 + kLineHeight;
        page.texts.push_back({QRectF(labelX, y1, 16, kLineHeight), QStringLiteral("Fecha"),
                              Qt::AlignLeft | Qt::AlignVCenter, ReportText::Label});
        page.texts.push_back({QRectF(labelX + 16, y1, 34 - pad, kLineHeight), day, Qt::AlignLeft | Qt::AlignVCenter,
                              ReportText::Detail});
        page.texts.push_back({QRectF(labelX, y2, 16, kLineHeight), QStringLiteral("Página"),
                              Qt::AlignLeft | Qt::AlignVCenter, ReportText::Label});
        page.texts.push_back({QRectF(labelX + 16, y2, 34 - pad, kLineHeight), QString::number(page.number),
                              Qt::AlignLeft | Qt::AlignVCenter, ReportText::Detail});
        // Column headings, framed.
        page.frames.push_back(QRectF(0, headerHeight, width, kHeadingHeight));
        for (int c = 0; c < m_columns.size(); ++c) {
            const auto [cx, cw] = edges[static_cast<size_t>(c)];
            page.texts.push_back({QRectF(cx + pad, headerHeight, cw - 2 * pad, kHeadingHeight), m_columns[c].header,
                                  m_columns[c].align | Qt::AlignVCenter, ReportText::Heading});
        }
        // Detail lines.
        for (int r = 0; r < page.rowCount; ++r) {
            const QStringList& cells = m_rows[static_cast<size_t>(page.firstRow + r)];
            const double y = detailTop + r * kLineHeight;
            for (int c = 0; c < m_columns.size(); ++c) {
                const auto [cx, cw] = edges[static_cast<size_t>(c)];
                // A row shorter than the column list gets empty texts in its missing cells. Cells
                // beyond the last column are not drawn.
                page.texts.push_back({QRectF(cx + pad, y, cw - 2 * pad, kLineHeight),
                                      c < cells.size() ? cells[c] : QString(), m_columns[c].align | Qt::AlignVCenter,
                                      ReportText::Detail});
            }
        }
        out.push_back(std::move(page));
    }
    return out;
}
