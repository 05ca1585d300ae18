#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <optional>

class QLineEdit;

// A number box that shows its value rounded by a display pattern once the user leaves it, while the
// value it holds stays the one typed or loaded: rounding is for the eye only, so a cost of 0.00004
// shown as 0.0000 is still 0.00004 when saved.
class RoundedNumberBox : public QObject {
    Q_OBJECT
public:
    // The box is owned by its parent widget; the behaviour is owned by the box.
    static RoundedNumberBox* attach(QLineEdit* box, const QString& pattern, QChar sep);

    // Shows `value` rounded (empty for none) and holds it exactly.
    void setValue(std::optional<double> value);
    // The held value while the box shows it unedited; otherwise what the box's text reads as.
    std::optional<double> value() const;
    // The text to validate and store: the held value without rounding, or the text as typed.
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RoundedNumberBox(QLineEdit* box, const QString& pattern, QChar sep);
    bool showsHeld() const;

    QLineEdit* m_box;
    QString m_pattern;
    QChar m_sep;
    std::optional<double> m_held;
    QString m_shown;
};
