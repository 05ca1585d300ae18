#pragma once

#include <QChar>
#include <QString>
#include <optional>

// Every kind of figure the program shows, prints or exports. Each kind has one pattern, so a figure
// reads the same on a screen, in a report and in a file, and its mark compares what is shown.
enum class Figure {
    Amount,              // an ingredient amount or limit in batch units: "0.000"
    Share,               // a share of the batch (a fraction) in percent: "0.00"
    ShareDetail,         // the same with every digit, for the cell's pop-up: "0.00########"
    UnitPrice,           // price per unit, and an ingredient's cost in the batch: "$ " + "0.00##"
    Detail,              // a catalogue value with every digit: "0.00########"
    DryMatter,           // dry matter in percent: "#####0.00" + " %"
    NutrientLevel,       // a nutrient limit or level: "#####0.00"
    NutrientLevelDetail, // a level with every digit, for the cell's pop-up: "#####0.00########"
    TotalAmount,         // a total amount, and the batch the amounts add up to: "#####0.00#"
    TotalShare,          // a total share (a fraction) in percent: "#####0.00"
    Money,               // unit costs of the mix and the batch cost: "$ " + "#####0.00##"
    BatchStored,         // the stored batch of a formula never formulated: "0.000"
    BatchRun,            // the batch a formulation read: "0.00"
    AnalysisValue,       // the current value of an analysis record: "#####0.00"
    AnalysisChange,      // an analysis record's change and resulting value: "#####0.000"
    NoticeValue,         // a limit quoted in a formulation message: "######0.00"
    Contribution,        // a contribution to a nutrient: "#####0.00"
    ContributionLargest, // the largest level reachable: "0.00###"
    ReportLevel,         // a nutrient limit or level in a printed or exported formula: "#########0.00"
    ReportAmount,        // an amount in a printed or exported formula: "#######0.00"
    ReportShare,         // a share (a fraction) in a printed or exported formula: "#######0.00" + " %"
    ReportPrice,         // a price or line cost in the workbook and the CSV file: "#######0.000"
    ReportCost,          // a price or line cost in the printed report and the document: "#######0.00"
    ReportPercent,       // a fraction in percent: "#####0.00 %"
    ComparisonTotal,     // a formula's total in the comparison, kept to 2 decimals: "0.00"
    ComparisonUnitCost,  // a formula's unit cost in the comparison, kept to 4 decimals: "0.0000"
    ComparisonPercent,   // an ingredient's share in the comparison, already in percent: "% " + "0.00"
    CompositionAmount,   // an amount in the composition table: "#####0.00"
    CompositionShare,    // a share (a fraction) in the composition table: "##0.00%"
    Plain2,              // two decimals, no padding: "0.00"
    CatalogueValue,      // a nutrient content in the catalogue: "#####0.00000"
    CataloguePrice,      // an ingredient's price in the catalogue: "0.0000"
    CatalogueTyped,      // a nutrient content as the user typed it, kept: "#########0.00###"
    CatalogueDryMatter,  // an ingredient's dry matter in the catalogue: "0.00"
    CatalogueList,       // a price or dry matter in the printed catalogue list: "0.00"
    RangeBound,          // a whole number: a bound of a plausible range in a message, a version count: "0"
    VersionPart,         // the program's version as a number of two decimals: "0.00"
};

struct FigureStyle {
    QString prefix;  // printed before the number
    QString pattern; // the number pattern (see NumberFormat::format)
    QString suffix;  // printed after the number
    int decimals;    // decimal places shown at most
    double scale;    // the value is multiplied by this before it is shown (100 for a fraction in percent)
    // A price, content or amount that is not zero never reads as zero: it keeps enough significant digits.
    bool keepsSmall;
};

class FigureFormat {
public:
    static const FigureStyle& style(Figure figure);
    // The figure as shown, with the user's decimal separator; empty for no value.
    static QString text(double value, Figure figure, QChar sep);
    static QString text(const std::optional<double>& value, Figure figure, QChar sep);
    // The number the text shows, in the figure's shown units (a share: percent): rounded to its
    // decimals, halves away from zero. Marks compare these, never the raw doubles.
    static double shown(double value, Figure figure);
    // A value and a limit that read the same compare equal.
    static int compareShown(double a, double b, Figure figure);

    // The figure's number format for a spreadsheet cell holding the value itself: the same digits,
    // prefix and suffix; a share's "%" scales in the spreadsheet as it does here.
    static QString spreadsheetFormat(Figure figure);
    // The same for one value: a small value that text() keeps visible gets the digits text() shows.
    static QString spreadsheetFormat(double value, Figure figure);

    // The two rounding rules: halves away from zero (as a figure is shown), halves to even (a value
    // rounded to n decimals, as a typed limit is kept).
    static double roundHalfAway(double value, int decimals);
    static double roundHalfEven(double value, int decimals);
};
