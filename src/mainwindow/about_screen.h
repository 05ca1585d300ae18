/*
 * The about dialog keeps its frame so it can clear the caption on activation.
 */
#pragma once

#include <QDialog>

class QGroupBox;

// `frmacercade`: the version information.
class AboutScreen : public QDialog {
    Q_OBJECT
public:
    explicit AboutScreen(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    QGroupBox* m_frame;
};
