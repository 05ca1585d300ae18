#pragma once

#include "workspace/formulation_workspace.h"

#include <QDialog>
#include <vector>

class Messages;

// `frmAportes`: why a nutrient minimum cannot be reached, ingredient by ingredient.
class ContributionsScreen : public QDialog {
    Q_OBJECT
public:
    ContributionsScreen(Messages& messages, const std::vector<AporteLine>& rsAportes, const QString& caption,
                        const Notice& notice, QChar sep, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Messages& m_messages;
    Notice m_notice;
    bool m_noticeShown = false;
};
