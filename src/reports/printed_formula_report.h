#pragma once

#include <QLineF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <vector>

struct FormulaReport;
class QPagedPaintDevice;

// One text of the printed formula, in millimetres from the paper's top left corner. The rectangle is
// as wide and as high as the text in its font; a right-aligned text ends at the column's end.
struct PrintedText {
    QRectF rect;
    QString text;
    double points = 8;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
};

struct PrintedRule {
    QLineF line;
    double widthMm = 0;
};

struct PrintedFrame {
    QRectF rect; // inside the stroke
    double widthMm = 0;
};

struct PrintedPage {
    std::vector<PrintedText> texts;
    std::vector<PrintedRule> rules;
    std::vector<PrintedFrame> frames;
};

// The formula as printed on A4: the page header on every page, the identification lines, the
// nutrient and ingredient tables and the totals line. The pages are laid out first (so they can be
// checked without painting) and then painted on a printer or a PDF. Needs a QGuiApplication (fonts).
class PrintedFormulaReport {
public:
    static constexpr double kFirstLine = 42; // where the body starts below the page header
    static constexpr double kLineStep = 5;
    static constexpr double kPageFull = 266;
    static constexpr double kThinLine = 0.2;
    static constexpr double kThickLine = 0.5;

    static std::vector<PrintedPage> pages(const FormulaReport& report);

    // Everything the pages draw, in millimetres from the paper's corner.
    static QRectF extent(const std::vector<PrintedPage>& pages);
    // Paper millimetres to paper millimetres: nothing moves when the drawing lies inside the printable
    // area; otherwise it is shifted in, and shrunk only when it is larger than the area.
    static QTransform placement(const QRectF& extentMm, const QRectF& printableMm);

    // False when nothing could be painted (the device would not start).
    static bool paint(const FormulaReport& report, QPagedPaintDevice& device);
    static bool paint(const std::vector<PrintedPage>& pages, QPagedPaintDevice& device);

    // The document name a printer or a PDF file shows.
    static QString documentTitle(const FormulaReport& report);
};
