#include "common/figure_format.h"

#include "common/number_format.h"
#include "rounding/decimal_rounding.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

// Significant digits of a small value that would otherwise read as zero.
constexpr int kSmallSignificant = 3;

FigureStyle make(const char* prefix, const char* pattern, const char* suffix, int decimals, double scale = 1.0)
{
    // Shares (a scale or a "%") and counts read as they round; prices, contents and amounts keep small values.
    const bool share = scale != 1.0 || std::strchr(pattern, '%');
    return {QString::fromUtf8(prefix), QString::fromLatin1(pattern), QString::fromUtf8(suffix), decimals, scale, !share};
}

constexpr std::size_t kKinds = static_cast<std::size_t>(Figure::VersionPart) + 1;

const std::array<FigureStyle, kKinds>& table()
{
    static std::array<FigureStyle, kKinds> styles = {
        make("", "0.000", "", 3),                  // Amount
        make("", "0.00", "", 2, 100),              // Share
        make("", "0.00########", "", 10, 100),     // ShareDetail
        make("$ ", "0.00##", "", 4),               // UnitPrice
        make("", "0.00########", "", 10),          // Detail
        make("", "#####0.00", " %", 2),            // DryMatter
        make("", "#####0.00", "", 2),              // NutrientLevel
        make("", "#####0.00########", "", 10),     // NutrientLevelDetail
        make("", "#####0.00#", "", 3),             // TotalAmount
        make("", "#####0.00", "", 2, 100),         // TotalShare
        make("$ ", "#####0.00##", "", 4),          // Money
        make("", "0.000", "", 3),                  // BatchStored
        make("", "0.00", "", 2),                   // BatchRun
        make("", "#####0.00", "", 2),              // AnalysisValue
        make("", "#####0.000", "", 3),             // AnalysisChange
        make("", "######0.00", "", 2),             // NoticeValue
        make("", "#####0.00", "", 2),              // Contribution
        make("", "0.00###", "", 5),                // ContributionLargest
        make("", "#########0.00", "", 2),          // ReportLevel
        make("", "#######0.00", "", 2),            // ReportAmount
        make("", "#######0.00", " %", 2, 100),     // ReportShare
        make("", "#######0.000", "", 3),           // ReportPrice
        make("", "#######0.00", "", 2),            // ReportCost
        make("", "#####0.00 %", "", 2),            // ReportPercent (the pattern's "%" scales)
        make("", "0.00", "", 2),                   // ComparisonTotal
        make("", "0.0000", "", 4),                 // ComparisonUnitCost
        make("% ", "0.00", "", 2),                 // ComparisonPercent
        make("", "#####0.00", "", 2),              // CompositionAmount
        make("", "##0.00%", "", 2),                // CompositionShare (the pattern's "%" scales)
        make("", "0.00", "", 2),                   // Plain2
        make("", "#####0.00000", "", 5),           // CatalogueValue
        make("", "0.0000", "", 4),                 // CataloguePrice
        make("", "#########0.00###", "", 5),       // CatalogueTyped
        make("", "0.00", "", 2),                   // CatalogueDryMatter
        make("", "0.00", "", 2),                   // CatalogueList
        make("", "0", "", 0),                      // RangeBound
        make("", "0.00", "", 2),                   // VersionPart
    };
    static const bool batches = [] {
        // A batch is a quantity the user typed or the amounts add up to: it reads as it rounds.
        // The comparison's totals are kept rounded, and its shares read as they round.
        for (Figure f : {Figure::BatchStored, Figure::BatchRun, Figure::RangeBound, Figure::VersionPart,
                         Figure::ComparisonTotal, Figure::ComparisonUnitCost, Figure::ComparisonPercent})
            styles[static_cast<std::size_t>(f)].keepsSmall = false;
        return true;
    }();
    Q_UNUSED(batches);
    return styles;
}

// A "%" in the pattern multiplies by 100 itself.
double scaleOf(const FigureStyle& s)
{
    return s.pattern.contains(u'%') ? 100.0 : s.scale;
}

} // namespace

const FigureStyle& FigureFormat::style(Figure figure)
{
    return table().at(static_cast<std::size_t>(figure));
}

QString FigureFormat::text(double value, Figure figure, QChar sep)
{
    const FigureStyle& s = style(figure);
    const double v = s.pattern.contains(u'%') ? value : value * s.scale;
    const QString number = s.keepsSmall ? NumberFormat::formatVisible(v, s.pattern, sep, kSmallSignificant)
                                        : NumberFormat::format(v, s.pattern, sep);
    return s.prefix + number + s.suffix;
}

QString FigureFormat::text(const std::optional<double>& value, Figure figure, QChar sep)
{
    return value ? text(*value, figure, sep) : QString();
}

double FigureFormat::shown(double value, Figure figure)
{
    const FigureStyle& s = style(figure);
    const double v = value * scaleOf(s);
    const double rounded = roundHalfAway(v, s.decimals);
    if (!s.keepsSmall || rounded != 0.0 || v == 0.0 || !std::isfinite(v)) return rounded;
    // A small value is shown with its first significant digits: it is compared as shown.
    const int leadingZeros = -static_cast<int>(std::floor(std::log10(std::fabs(v)))) - 1;
    return roundHalfAway(v, leadingZeros + kSmallSignificant);
}

int FigureFormat::compareShown(double a, double b, Figure figure)
{
    const double x = shown(a, figure), y = shown(b, figure);
    return x < y ? -1 : x > y ? 1 : 0;
}

double FigureFormat::roundHalfAway(double value, int decimals)
{
    return kornalia::DecimalRounding::roundHalfAway(value, decimals);
}

double FigureFormat::roundHalfEven(double value, int decimals)
{
    return kornalia::DecimalRounding::roundHalfEven(value, decimals);
}

QString FigureFormat::spreadsheetFormat(Figure figure)
{
    return spreadsheetFormat(0.0, figure);
}

QString FigureFormat::spreadsheetFormat(double value, Figure figure)
{
    FigureStyle s = style(figure);
    if (s.keepsSmall) {
        const double v = s.pattern.contains(u'%') ? value : value * s.scale;
        s.pattern = NumberFormat::visiblePattern(v, s.pattern, kSmallSignificant);
    }
    auto literal = [](const QString& t) {
        return t.isEmpty() ? QString() : u'"' + t + u'"';
    };
    QString format = literal(s.prefix) + s.pattern;
    if (s.scale == 100.0 && !s.pattern.contains(u'%')) {
        // The suffix of a share is its percent sign: the spreadsheet scales by it.
        const QString suffix = s.suffix.trimmed() == QStringLiteral("%") ? s.suffix : s.suffix + QStringLiteral("%");
        return format + suffix;
    }
    return format + literal(s.suffix);
}
