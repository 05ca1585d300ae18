#pragma once

#include <QDialog>

class Messages;

// `errores`: reports a failed write or delete; "Detalle" shows the engine's code and text.
class ErrorScreen : public QDialog {
    Q_OBJECT
public:
    ErrorScreen(Messages& messages, const QString& message, int code, const QString& description,
                QWidget* parent = nullptr);

private:
    void showDetail();
    Messages& m_messages;
    int m_code;
    QString m_description;
};
