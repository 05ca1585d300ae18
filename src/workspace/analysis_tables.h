#pragma once

#include "formula/formulation_service.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// The four tables of the sensitivity window `frmAnalisis`, made from the last run's records: which
// records each tab shows, in which order, and their texts. No widgets: the screen only puts them in grids.
class AnalysisTables {
public:
    // The tabs in the order the window shows them.
    enum class Tab { ActiveIngredients, InactiveIngredients, IngredientLimits, NutrientLimits };
    static constexpr int kTabs = 4;
    static constexpr int kColumns = 5; // tipo (hidden), detalle, valor1, valor2, valor3

    struct Table {
        Tab tab;
        kornalia::optimizer::RecordKind kind;
        QString title;    // the tab's caption
        QString gridName; // the grid's objectName
        QStringList headers;
        std::vector<QStringList> rows; // one per record, kColumns texts each
    };

    // A price that may rise without bound shows this instead of a change and a price.
    static QString unlimitedText() { return QStringLiteral("Sin límite"); }

    static std::array<Table, kTabs> build(const std::vector<AnalysisLine>& rsAnalisis, QChar sep);
    // The records of one kind in the order their grid shows them: by `valor2` rising, a price that may
    // rise without bound after every limited one, equal values by name.
    static std::vector<const AnalysisLine*> ordered(const std::vector<AnalysisLine>& rsAnalisis,
                                                    kornalia::optimizer::RecordKind kind);
    // One record as its grid row shows it.
    static QStringList row(const AnalysisLine& line, QChar sep);
};
