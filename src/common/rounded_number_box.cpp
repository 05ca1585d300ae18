#include "common/rounded_number_box.h"

#include "common/number_format.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>

RoundedNumberBox::RoundedNumberBox(QLineEdit* box, const QString& pattern, QChar sep)
    : QObject(box), m_box(box), m_pattern(pattern), m_sep(sep)
{
}

RoundedNumberBox* RoundedNumberBox::attach(QLineEdit* box, const QString& pattern, QChar sep)
{
    auto* r = new RoundedNumberBox(box, pattern, sep);
    box->installEventFilter(r);
    return r;
}

void RoundedNumberBox::setValue(std::optional<double> value)
{
    m_held = value;
    m_shown = value ? NumberFormat::formatVisible(*value, m_pattern, m_sep) : QString();
    m_box->setText(m_shown);
}

bool RoundedNumberBox::showsHeld() const
{
    return m_held && m_box->text() == m_shown;
}

std::optional<double> RoundedNumberBox::value() const
{
    return showsHeld() ? m_held : NumberFormat::parse(m_box->text());
}

QString RoundedNumberBox::text() const
{
    // Fixed notation with the shortest digits that read back as the same double: the typed-number
    // reader takes no exponents.
    if (showsHeld()) return QString::number(*m_held, 'f', QLocale::FloatingPointShortest);
    return m_box->text();
}

bool RoundedNumberBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A message box or a pop-up taking the focus is not the user leaving the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !showsHeld()) {
            if (const auto typed = NumberFormat::parse(m_box->text())) setValue(typed);
        }
    }
    return false;
}
