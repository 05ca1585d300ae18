/*
 * Turns the optimizer's analysis records into the four tab tables of the analysis window. build
 * walks a fixed list of tab specifications; for each one it selects the records of that tab's
 * kind, orders them through ordered, and formats each one as five texts through row.
 */
#include "workspace/analysis_tables.h"

#include "common/figure_format.h"

#include <algorithm>
#include <cmath>
#include <limits>

using kornalia::optimizer::RecordKind;

namespace {

// Names order as everywhere in the program: lower case without accents, ties by the exact text.
QString folded(const QString& name)
{
    // Decomposing first splits accents off into non-spacing marks, which the loop drops: "Ácido"
    // becomes "Acido", and case folding then gives "acido".
    const QString d = name.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing) out += c;
    return out.toCaseFolded();
}

struct TabSpec {
    AnalysisTables::Tab tab;
    RecordKind kind;
    const char* title;
    const char* grid;
    const char* headers[4];
};

// Each entry pairs a tab with the record kind it shows; the grid names are kept as listed, so the
// third tab's grid is FlexGrid3 and the fourth tab's is FlexGrid2.
const TabSpec kSpecs[AnalysisTables::kTabs] = {
    {AnalysisTables::Tab::ActiveIngredients,
     RecordKind::ActiveIngredient,
     "Ingredientes Activos",
     "FlexGrid0",
     {"Ingrediente", "Precio Actual", "Máxima Variación", "Precio Máximo"}},
    {AnalysisTables::Tab::InactiveIngredients,
     RecordKind::InactiveIngredient,
     "Ingredientes Inactivos",
     "FlexGrid1",
     {"Ingrediente", "Precio Actual", "Excedente", "Precio Oportuno"}},
    {AnalysisTables::Tab::IngredientLimits,
     RecordKind::IngredientLimit,
     "Restricciones de Ingredientes",
     "FlexGrid3",
     {"Por cada unidad de aumento en la restricción", "Costo Actual", "Aumento del Costo", "Costo Estimado"}},
    {AnalysisTables::Tab::NutrientLimits,
     RecordKind::NutrientLimit,
     "Restricciones de Nutrientes",
     "FlexGrid2",
     {"Por cada unidad de aumento en la restricción", "Costo Actual", "Aumento del Costo", "Costo Estimado"}},
};

} // namespace

std::vector<const AnalysisLine*> AnalysisTables::ordered(const std::vector<AnalysisLine>& rsAnalisis, RecordKind kind)
{
    struct Keyed {
        const AnalysisLine* line;
        bool unlimited;
        double valor2;
        QString name;
        QString exact;
    };
    std::vector<Keyed> keyed;
    for (const AnalysisLine& a : rsAnalisis) {
        if (a.record.kind != kind) continue;
        // Trimmed before comparing, so spaces around a name do not change its place.
        const QString exact = a.detalle.trimmed();
        // A value that is not a number would break the order; it goes after the numbers.
        const double v = std::isnan(a.record.valor2) ? std::numeric_limits<double>::infinity() : a.record.valor2;
        keyed.push_back({&a, a.record.unlimited, v, folded(exact), exact});
    }
    // An unbounded rise is stored as a change of 0: by the number alone it would read as the cheapest
    // to raise, the opposite of what it is.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
        // Returns true only when x is limited and y is not, which puts every unlimited record
        // after all limited ones.
        if (x.unlimited != y.unlimited) return y.unlimited;
        if (x.valor2 != y.valor2) return x.valor2 < y.valor2;
        if (x.name != y.name) return x.name < y.name;
        // Names that are equal after folding, e.g. "maiz" and "Maíz", order by their exact text;
        // records equal in every key keep their input order through stable_sort.
        return x.exact < y.exact;
    });
    // The pointers point into rsAnalisis and stay valid only while that vector is unchanged.
    std::vector<const AnalysisLine*> out;
    out.reserve(keyed.size());
    for (const Keyed& k : keyed) out.push_back(k.line);
    return out;
}

QStringList AnalysisTables::row(const AnalysisLine& line, QChar sep)
{
    const auto& r = line.record;
    // Five texts, matching kColumns; for an unlimited record both the change and the estimated
    // figure read "Sin límite", while the current figure is still shown.
    return {line.tipo(), line.detalle.trimmed(), FigureFormat::text(r.valor1, Figure::AnalysisValue, sep),
            r.unlimited ? unlimitedText() : FigureFormat::text(r.valor2, Figure::AnalysisChange, sep),
            r.unlimited ? unlimitedText() : FigureFormat::text(r.valor3, Figure::AnalysisChange, sep)};
}

std::array<AnalysisTables::Table, AnalysisTables::kTabs> AnalysisTables::build(const std::vector<AnalysisLine>& rsAnalisis,
                                                                               QChar sep)
{
    std::array<Table, kTabs> tables;
    for (int i = 0; i < kTabs; ++i) {
        const TabSpec& s = kSpecs[i];
        Table& t = tables[static_cast<std::size_t>(i)];
        t.tab = s.tab;
        t.kind = s.kind;
        t.title = QString::fromUtf8(s.title);
        t.gridName = QString::fromLatin1(s.grid);
        // The hidden tipo heading goes in front of the spec's four headings, giving kColumns
        // headers.
        t.headers << QStringLiteral("tipo");
        for (const char* h : s.headers) t.headers << QString::fromUtf8(h);
        for (const AnalysisLine* a : ordered(rsAnalisis, s.kind)) t.rows.push_back(row(*a, sep));
    }
    return tables;
}
