#pragma once

#include "catalog/nutrient_catalog.h"
#include "catalog/screen_kit.h"
#include "reports/list_report.h"

#include <QDialog>
#include <QPixmap>
#include <optional>

class AppContext;
class Messages;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// `frmpropiedades`: searches the nutrients; maintains them ("ABM") or picks one ("BUSCAR").
class NutrientListScreen : public QDialog {
    Q_OBJECT
public:
    NutrientListScreen(AppContext& ctx, Messages& messages, ListMode mode, const QPixmap& typePicture = QPixmap(),
                       QWidget* parent = nullptr);

    // Opens the list to pick a nutrient; none when closed without a pick.
    static std::optional<NutrientPick> pick(AppContext& ctx, Messages& messages, QWidget* parent = nullptr,
                                            const QPixmap& typePicture = QPixmap());
    // Opens the list to maintain the catalogue.
    static void maintain(AppContext& ctx, Messages& messages, QWidget* parent = nullptr,
                         const QPixmap& typePicture = QPixmap());

    std::optional<NutrientPick> picked() const { return m_picked; }
    void search();
    void clearFilters();
    void addNew();
    void editSelected();
    void deleteSelected();
    void selectCurrent();
    // What "Imprimir" prints: the last search again, by description.
    ListReport report() const;
    void print();

private:
    void act();
    qint64 selectedId() const;

    AppContext& m_ctx;
    Messages& m_messages;
    ListMode m_mode;
    QPixmap m_picture;
    NutrientCatalog m_catalog;
    QLineEdit* m_descripcion;
    QTableWidget* m_grid;
    QLabel* m_noMatches;
    QString m_lastFilter;
    QString m_keepId;
    bool m_firstSearch = true;
    std::optional<NutrientPick> m_picked;
};
