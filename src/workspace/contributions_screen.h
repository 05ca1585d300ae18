#pragma once

#include "workspace/workspace_records.h"

#include <QDialog>
#include <vector>

class Messages;

// `frmAportes`: why a nutrient minimum cannot be reached, ingredient by ingredient.
class ContributionsScreen : public QDialog {
    Q_OBJECT
public:
    ContributionsScreen(Messages& messages, const std::vector<AporteRow>& rsAportes, const QString& caption,
                        const QString& notice, QChar sep, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Messages& m_messages;
    QString m_notice;
    bool m_noticeShown = false;
};
