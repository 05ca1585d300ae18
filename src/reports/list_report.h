#pragma once

#include <QDate>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

struct ReportColumn {
    QString header;
    double widthMm = 0; // 0: the width left over by the other columns
    Qt::Alignment align = Qt::AlignLeft;
};

// One text placed on a page, in millimetres from the top left corner of the printable area.
struct ReportText {
    enum Style { Title, Label, Heading, Detail };
    QRectF rect;
    QString text;
    Qt::Alignment align = Qt::AlignLeft;
    Style style = Detail;
};

struct ReportPage {
    int number = 1;
    std::vector<ReportText> texts;
    std::vector<QRectF> frames;
    int firstRow = 0;
    int rowCount = 0;
};

// A banded list report: on every page a header with the title, "Fecha" and "Página", framed
// column headings, then one detail line per row. The report and page footers are empty.
class ListReport {
public:
    ListReport(const QString& name, const QString& title, const QList<ReportColumn>& columns)
        : m_name(name), m_title(title), m_columns(columns)
    {
    }

    QString name() const { return m_name; }
    QString title() const { return m_title; }
    const QList<ReportColumn>& columns() const { return m_columns; }
    const std::vector<QStringList>& rows() const { return m_rows; }
    void addRow(const QStringList& cells) { m_rows.push_back(cells); }

    // The pages on a printable area of `areaMm`; there is always at least one, even without rows.
    std::vector<ReportPage> pages(const QSizeF& areaMm, const QDate& date) const;

    static constexpr double kTitleHeight = 10.0;
    static constexpr double kLineHeight = 5.0;
    static constexpr double kHeadingHeight = 7.0;
    static constexpr double kFooterHeight = 8.0;

private:
    QString m_name;
    QString m_title;
    QList<ReportColumn> m_columns;
    std::vector<QStringList> m_rows;
};
