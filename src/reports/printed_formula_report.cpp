/*
 * Lays out the printed formula as millimetre positions on A4 pages, then paints those pages on a
 * paged device. Layout walks the page header, identification lines, nutrient table, ingredient
 * table and totals in that order, keeping the current line in m_y and starting a new page with its
 * header when a table line reaches kPageFull. Measure sizes every text at a fixed 1200 dpi, so the
 * layout is the same whatever the target device. paint maps all pages through placement, which
 * shifts and if needed shrinks the drawing's whole extent into the device's printable area, and
 * converts millimetres to dots.
 */
#include "reports/printed_formula_report.h"

#include "common/date_format.h"
#include "common/figure_format.h"
#include "reports/formula_report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <initializer_list>

namespace {

// Texts are measured at a printer's resolution, where a font's widths no longer depend on hinting.
constexpr double kMeasureDpi = 1200;
constexpr double kMmPerInch = 25.4;
// 72 / 25.4 ≈ 2.835 points per millimetre, so an 8 pt font is about 2.82 mm.
constexpr double kPointsPerMm = 72 / kMmPerInch;
// A text's position is the top of its line as Arial sets it: the baseline lies 0.905 em below, and a
// line is 1.117 em high. Faces of other heights keep that baseline, so texts sit alike in their frames.
constexpr double kAscentEm = 0.905;
// With the ascent this gives the 1.117 em line: an 8 pt text is 1.117 × 8 / 2.835 ≈ 3.15 mm high.
constexpr double kDescentEm = 0.212;

QFont reportFont(double points, bool bold)
{
    // Arial, or a face of the same widths where it is not installed.
    QFont f;
    // The first installed family of the list is used; the sans-serif hint covers a machine with
    // none of them.
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                   QStringLiteral("Helvetica")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

class Measure {
public:
    // A 1×1 image serves only as a metrics device: 1200 / 25.4 × 1000 rounds to 47244 dots per
    // metre, a logical DPI of about 1200.
    Measure() : m_device(1, 1, QImage::Format_RGB32)
    {
        const int dotsPerMeter = qRound(kMeasureDpi / kMmPerInch * 1000);
        m_device.setDotsPerMeterX(dotsPerMeter);
        m_device.setDotsPerMeterY(dotsPerMeter);
    }
    QSizeF size(const QString& text, double points, bool bold) const
    {
        const QFontMetricsF fm(reportFont(points, bold), &m_device);
        // The width is the advance in dots turned back into millimetres; the height ignores the
        // face's own metrics and uses the fixed 1.117 em line, so all texts of one size and weight
        // get the same height.
        return QSizeF(fm.horizontalAdvance(text) / dotsPerMm(), (kAscentEm + kDescentEm) * points / kPointsPerMm);
    }
    // The text cut with "…" to fit `widthMm`.
    QString elided(const QString& text, double points, bool bold, double widthMm) const
    {
        const QFontMetricsF fm(reportFont(points, bold), &m_device);
        // A negative room, as when the figures leave a name no space, is treated as zero.
        return fm.elidedText(text, Qt::ElideRight, std::max(0.0, widthMm) * dotsPerMm());
    }

private:
    // Derived from the DPI the image reports, so it matches the dots in which fm measures.
    double dotsPerMm() const { return m_device.logicalDpiX() / kMmPerInch; }
    QImage m_device;
};

// Where the texts start or end, in millimetres from the paper's left edge.
constexpr double kNameX = 17;
constexpr double kLabelX = 13;
constexpr double kValueX = 40;
// Right ends of the nutrient table's Mínimo, Máximo and Valor columns.
constexpr double kMinimoEnd = 90, kMaximoEnd = 115, kValorEnd = 140;
// Right ends of the ingredient columns: dry amount and share, wet amount and share, unit cost and
// total cost.
constexpr double kSecaEnd = 90, kPorSecaEnd = 105, kHumedaEnd = 125, kPorHumedaEnd = 140, kCostoEnd = 160,
                 kCostoTotalEnd = 180;
// Leftmost x of the dry matter value on the totals line; a wider label pushes it right.
constexpr double kTotalsDryMatterX = 35;
// The heading rows' frames start this far above their line and are this high.
constexpr double kFrameAbove = 1.5;
constexpr double kFrameHeight = 5;
// Room kept between a text and the next one on its line.
constexpr double kGap = 1.5;
// Font sizes in points: kSmall for the body and date, kLarge for the header's name, title and
// product.
constexpr double kSmall = 8;
constexpr double kLarge = 12;

// Fills m_pages in one pass; run moves the pages out, so a Layout serves one run.
class Layout {
public:
    explicit Layout(const FormulaReport& report) : m_r(report) {}

    std::vector<PrintedPage> run()
    {
        // The first page must exist before any text, because text() and rule() write to
        // m_pages.back().
        newPage();
        identification();
        nutrients();
        ingredients();
        totals();
        return std::move(m_pages);
    }

private:
    PrintedPage& page() { return m_pages.back(); }

    // Where the text went; an empty text leaves its place empty.
    QRectF text(double x, double y, const QString& s, double points, bool bold)
    {
        // An empty text adds nothing to the page, so extent and paint never see it.
        if (s.isEmpty()) return QRectF();
        const QRectF rect(QPointF(x, y), m_measure.size(s, points, bold));
        page().texts.push_back({rect, s, points, bold, Qt::AlignLeft});
        return rect;
    }
    // Right-aligned: the text ends at `end`.
    QRectF rightText(double end, double y, const QString& s, double points, bool bold)
    {
        if (s.isEmpty()) return QRectF();
        const QSizeF size = m_measure.size(s, points, bold);
        // e.g. a figure 9 mm wide ending at 90 takes x = 81 to 90.
        const QRectF rect(QPointF(end - size.width(), y), size);
        page().texts.push_back({rect, s, points, bold, Qt::AlignRight});
        return rect;
    }
    void rule(double x1, double x2, double y, double width = PrintedFormulaReport::kThinLine)
    {
        page().rules.push_back({QLineF(x1, y, x2, y), width});
    }
    void headingFrame(double width)
    {
        // Frames start at x = 10 and reach from 1.5 mm above the line's top to 3.5 mm below it,
        // enclosing an 8 pt line of about 3.15 mm.
        page().frames.push_back({QRectF(10, m_y - kFrameAbove, width, kFrameHeight), PrintedFormulaReport::kThinLine});
    }

    // Every page starts with the same header: a rule at 4 mm, the name and print date, the title,
    // and a thick box holding the product name; the body then restarts at kFirstLine.
    void newPage()
    {
        m_pages.emplace_back();
        rule(10, 200, 4);
        text(11, 5, QStringLiteral("Kornalia"), kLarge, true);
        text(160, 6,
             QStringLiteral("Fecha de Impresión: ") + DateFormat::format(m_r.fecha, QStringLiteral("dd/mm/yyyy")),
             kSmall, false);
        text(60, 19, QStringLiteral("COMPOSICIÓN DE FÓRMULAS"), kLarge, true);
        const QRectF box(10, 31, 150, 7);
        page().frames.push_back({box, PrintedFormulaReport::kThickLine});
        // The product name may run from x = 13 to the box's right edge 160 less the gap: 160 − 1.5
        // − 13 = 145.5 mm.
        const double room = box.right() - kGap - 13;
        text(13, 33, m_measure.elided(m_r.producto.trimmed(), kLarge, true, room), kLarge, true);
        m_y = PrintedFormulaReport::kFirstLine;
    }

    void nextLine()
    {
        m_y += PrintedFormulaReport::kLineStep;
        // On a continued page table lines sit at 42, 47, …, 262, 45 in all; the next step to 267
        // opens a new page, which repeats the page header but not the table heading.
        if (m_y >= PrintedFormulaReport::kPageFull) newPage();
    }

    void identification()
    {
        std::vector<std::pair<QString, QString>> lines{
            {QStringLiteral("Código:"), m_r.codigo},
            {QStringLiteral("Versión:"), m_r.version},
            {QStringLiteral("Última modificación:"), DateFormat::format(m_r.modificada, QStringLiteral("dd/mm/yyyy"))},
            {QStringLiteral("Materia Seca:"), m_r.materiaSeca.text(m_r.sep)},
        };
        // Costs add three lines, making seven instead of four.
        if (m_r.incluirCostos) {
            lines.push_back({QStringLiteral("Costo U.Húmeda:"), m_r.costoHumeda.text(m_r.sep)});
            lines.push_back({QStringLiteral("Costo U.Seca:"), m_r.costoSeca.text(m_r.sep)});
            lines.push_back({QStringLiteral("Costo Total:"), m_r.costoTotal.text(m_r.sep)});
        }
        // The values share one column; a font wider than the usual one moves it right rather than
        // printing a value over its label.
        double valueX = kValueX;
        for (const auto& [label, value] : lines)
            valueX = std::max(valueX, kLabelX + m_measure.size(label, kSmall, false).width() + kGap);
        for (const auto& [label, value] : lines) {
            text(kLabelX, m_y, label, kSmall, false);
            text(valueX, m_y, value, kSmall, true);
            // Steps m_y without nextLine's page check; at most seven lines from 42 end well above
            // kPageFull.
            m_y += PrintedFormulaReport::kLineStep;
        }
    }

    // A line of the tables: the name, cut where it would run into the line's first figure.
    void tableLine(const QString& name, std::initializer_list<std::pair<double, QString>> figures, double lastEnd)
    {
        // The name may run up to the leftmost figure actually drawn; with every figure empty it
        // runs up to lastEnd.
        double nameEnd = lastEnd;
        for (const auto& [end, s] : figures) {
            if (s.isEmpty()) continue;
            // e.g. a Mínimo figure starting at 81 cuts the name at 81 − 1.5 − 17 = 62.5 mm wide.
            nameEnd = std::min(nameEnd, rightText(end, m_y, s, kSmall, false).left());
        }
        text(kNameX, m_y, m_measure.elided(name, kSmall, false, nameEnd - kGap - kNameX), kSmall, false);
    }

    void nutrients()
    {
        // Two line steps of space above the table heading.
        m_y += 2 * PrintedFormulaReport::kLineStep;
        text(kLabelX, m_y, QStringLiteral("NUTRIENTES"), kSmall, true);
        rightText(kMinimoEnd, m_y, QStringLiteral("Mínimo"), kSmall, true);
        rightText(kMaximoEnd, m_y, QStringLiteral("Máximo"), kSmall, true);
        rightText(kValorEnd, m_y, QStringLiteral("Valor"), kSmall, true);
        // The heading frame spans x = 10 to 150 around the heading line.
        headingFrame(140);
        m_y += PrintedFormulaReport::kLineStep;
        const QChar sep = m_r.sep;
        for (const FormulaReport::Nutrient& n : m_r.nutrients) {
            tableLine(n.nombre,
                      {{kMinimoEnd, FigureFormat::text(n.minimo, Figure::ReportLevel, sep)},
                       {kMaximoEnd, FigureFormat::text(n.maximo, Figure::ReportLevel, sep)},
                       {kValorEnd, FigureFormat::text(n.valor, Figure::ReportLevel, sep)}},
                      kValorEnd);
            nextLine();
        }
    }

    void ingredients()
    {
        const bool costs = m_r.incluirCostos;
        m_y += 2 * PrintedFormulaReport::kLineStep;
        text(kLabelX, m_y, QStringLiteral("INGREDIENTES"), kSmall, true);
        rightText(kSecaEnd, m_y, QStringLiteral("Base Seca"), kSmall, true);
        rightText(kHumedaEnd, m_y, QStringLiteral("Base Húmeda"), kSmall, true);
        if (costs) {
            rightText(kCostoEnd, m_y, QStringLiteral("Costo Unit."), kSmall, true);
            rightText(kCostoTotalEnd, m_y, QStringLiteral("Costo Total"), kSmall, true);
        }
        // Wider frame than the nutrients', reaching x = 190 to cover the cost columns.
        headingFrame(180);
        m_y += PrintedFormulaReport::kLineStep;
        const QChar sep = m_r.sep;
        for (const FormulaReport::Ingredient& i : m_r.ingredients) {
            // Lines left out of the mix are never printed, whoever made the report.
            if (!i.cantidad_humeda || *i.cantidad_humeda == 0.0) continue;
            // Without costs both cost texts are empty, so tableLine skips them and the name may
            // run to kPorHumedaEnd instead of kCostoTotalEnd.
            const QString costo = costs ? FigureFormat::text(i.costo_humeda, Figure::ReportCost, sep) : QString();
            const QString total = costs ? FigureFormat::text(i.costo_total(), Figure::ReportCost, sep) : QString();
            tableLine(i.nombre,
                      {{kSecaEnd, FigureFormat::text(i.cantidad_seca, Figure::ReportAmount, sep)},
                       {kPorSecaEnd, FigureFormat::text(i.porcentaje_seca, Figure::ReportShare, sep)},
                       {kHumedaEnd, FigureFormat::text(i.cantidad_humeda, Figure::ReportAmount, sep)},
                       {kPorHumedaEnd, FigureFormat::text(i.porcentaje_humeda, Figure::ReportShare, sep)},
                       {kCostoEnd, costo},
                       {kCostoTotalEnd, total}},
                      costs ? kCostoTotalEnd : kPorHumedaEnd);
            nextLine();
        }
    }

    void totals()
    {
        const bool costs = m_r.incluirCostos;
        const QChar sep = m_r.sep;
        const double ruleEnd = costs ? 177 : 137;
        // A percent sign is appended only to a non-empty share, so a missing share stays blank.
        auto share = [sep](const FormulaReport::Figured& f) {
            const QString s = f.text(sep);
            return s.isEmpty() ? s : s + QStringLiteral(" %");
        };
        // The totals line is boxed by two thin rules from x = 13 to 137, or 177 with costs, placed
        // like the heading frames: 1.5 mm above the line and 3.5 mm below.
        rule(kLabelX, ruleEnd, m_y - kFrameAbove);
        const QRectF label = text(kNameX, m_y, QStringLiteral("Materia Seca"), kSmall, true);
        // The value follows the label by half a gap, but never starts left of 35 mm.
        text(std::max(kTotalsDryMatterX, label.right() + kGap / 2), m_y, m_r.materiaSeca.text(sep), kSmall, true);
        rightText(kSecaEnd, m_y, m_r.cantidadSeca.text(sep), kSmall, true);
        rightText(kPorSecaEnd, m_y, share(m_r.porcentajeSeca), kSmall, true);
        rightText(kHumedaEnd, m_y, m_r.cantidadHumeda.text(sep), kSmall, true);
        rightText(kPorHumedaEnd, m_y, share(m_r.porcentajeHumeda), kSmall, true);
        // Only the total cost is shown; the unit cost column stays empty on this line.
        if (costs) rightText(kCostoTotalEnd, m_y, m_r.costoTotal.text(sep), kSmall, true);
        rule(kLabelX, ruleEnd, m_y - kFrameAbove + kFrameHeight);
    }

    const FormulaReport& m_r;
    Measure m_measure;
    std::vector<PrintedPage> m_pages;
    double m_y = 0;
};

} // namespace

std::vector<PrintedPage> PrintedFormulaReport::pages(const FormulaReport& report)
{
    // A new Layout for each call, so no state carries over between reports.
    return Layout(report).run();
}

// The union of every text rectangle, every rule widened by half its width all round, and every
// frame widened by its full stroke, which paint draws wholly outside the frame; null when the
// pages draw nothing.
QRectF PrintedFormulaReport::extent(const std::vector<PrintedPage>& pages)
{
    QRectF out;
    auto add = [&out](const QRectF& r) { out = out.isNull() ? r : out.united(r); };
    for (const PrintedPage& p : pages) {
        for (const PrintedText& t : p.texts) add(t.rect);
        for (const PrintedRule& r : p.rules) {
            const double half = r.widthMm / 2;
            add(QRectF(r.line.p1(), r.line.p2()).normalized().adjusted(-half, -half, half, half));
        }
        for (const PrintedFrame& f : p.frames) add(f.rect.adjusted(-f.widthMm, -f.widthMm, f.widthMm, f.widthMm));
    }
    return out;
}

// e.g. an extent from (10, 4) to (200, 270) in a printable area from (5, 5) to (205, 292) fits at
// scale 1 and is moved 1 mm down, since its top lies 1 mm above the area's.
QTransform PrintedFormulaReport::placement(const QRectF& extentMm, const QRectF& printableMm)
{
    // An empty extent or area gives the identity transform: nothing moves or shrinks.
    if (extentMm.isEmpty() || printableMm.isEmpty()) return QTransform();
    // The 1.0 in the list keeps the drawing from ever being enlarged.
    const double scale = std::min({1.0, printableMm.width() / extentMm.width(),
                                   printableMm.height() / extentMm.height()});
    const QRectF scaled(extentMm.topLeft() * scale, extentMm.size() * scale);
    auto shift = [](double low, double high, double areaLow, double areaHigh) {
        // The scaled drawing is no larger than the area, so moving its low edge in never pushes
        // its high edge out.
        if (low < areaLow) return areaLow - low;
        if (high > areaHigh) return areaHigh - high;
        return 0.0;
    };
    const double dx = shift(scaled.left(), scaled.right(), printableMm.left(), printableMm.right());
    const double dy = shift(scaled.top(), scaled.bottom(), printableMm.top(), printableMm.bottom());
    return QTransform(scale, 0, 0, scale, dx, dy);
}

bool PrintedFormulaReport::paint(const FormulaReport& report, QPagedPaintDevice& device)
{
    // Lays the report out afresh; the overload below paints pages already laid out.
    return paint(pages(report), device);
}

bool PrintedFormulaReport::paint(const std::vector<PrintedPage>& pages, QPagedPaintDevice& device)
{
    // The painter's origin is the corner of the printable area, not the paper's; taken in the
    // device's dots, as the device rounds it.
    const double dotsX = device.logicalDpiX() / kMmPerInch;
    const double dotsY = device.logicalDpiY() / kMmPerInch;
    // The printable area comes in the device's pixels and is turned back into millimetres, so
    // placement sees the area with the device's own rounding.
    const QRect area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const QRectF printable(area.x() / dotsX, area.y() / dotsY, area.width() / dotsX, area.height() / dotsY);
    const QTransform place = placement(extent(pages), printable);
    const QTransform toDots = QTransform::fromScale(dotsX, dotsY);
    // Shrinking is the painter's: texts keep their point sizes and scale exactly with the lines.
    const QTransform world(place.m11(), 0, 0, place.m22(), (place.dx() - printable.left()) * dotsX,
                           (place.dy() - printable.top()) * dotsY);

    QPainter painter;
    // False before any page is drawn when the device will not start; a failed newPage also stops
    // with false.
    if (!painter.begin(&device)) return false;
    painter.setTransform(world);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !device.newPage()) return false;
        const PrintedPage& p = pages[i];
        for (const PrintedRule& r : p.rules) {
            // Widths in millimetres become dots with the vertical DPI, and the world transform
            // scales them with the drawing; flat caps end a rule exactly at its points.
            painter.setPen(QPen(Qt::black, r.widthMm * dotsY, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(toDots.map(r.line));
        }
        for (const PrintedFrame& f : p.frames) {
            // Square caps and mitred joins keep the frame's corners filled.
            painter.setPen(QPen(Qt::black, f.widthMm * dotsY, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            // The stroke lies outside the frame, which keeps its whole height for the text.
            const double half = f.widthMm / 2;
            painter.drawRect(toDots.mapRect(f.rect.adjusted(-half, -half, half, half)));
        }
        painter.setPen(Qt::black);
        for (const PrintedText& t : p.texts) {
            if (t.text.isEmpty()) continue;
            const QFont font = reportFont(t.points, t.bold);
            painter.setFont(font);
            QRectF rect = toDots.mapRect(t.rect);
            // e.g. an 8 pt text at y = 42 has its baseline at 42 + 0.905 × 8 / 2.835 ≈ 44.55 mm;
            // the rectangle is then raised by the device font's own ascent so the text sits on it.
            const double baseline = (t.rect.top() + kAscentEm * t.points / kPointsPerMm) * dotsY;
            rect.moveTop(baseline - QFontMetricsF(font, &device).ascent());
            // Not clipped: a right-aligned text ends at its column's end whatever the device's metrics.
            painter.drawText(rect, static_cast<int>(t.align | Qt::AlignTop) | Qt::TextDontClip | Qt::TextSingleLine,
                             t.text);
        }
    }
    // The painter's end() result is what the caller receives as success.
    return painter.end();
}

QString PrintedFormulaReport::documentTitle(const FormulaReport& report)
{
    QString title = QStringLiteral("Composición de Fórmulas");
    // Without a product name only the fixed title remains.
    if (!report.producto.isEmpty()) title += QStringLiteral(" - ") + report.producto;
    return title;
}
