/*
 * Sets column lengths on line edits and editable combo boxes, widening the limit to fit a longer
 * stored value, and warns in one message about every box whose text exceeds its column.
 */
#include "common/stored_text.h"

#include "common/messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

void StoredText::limit(QLineEdit* box, int length)
{
    box->setMaxLength(length);
}

void StoredText::limit(QComboBox* editable, int length)
{
    // A combo box without a line edit is not editable and gets no limit.
    if (editable->lineEdit()) editable->lineEdit()->setMaxLength(length);
}

void StoredText::set(QLineEdit* box, const QString& value, int length)
{
    // Example: a stored 130-character name for a 100-character column sets the limit to 130, so
    // the whole value shows and can only be shortened.
    box->setMaxLength(std::max<int>(length, static_cast<int>(value.size())));
    box->setText(value);
}

void StoredText::set(QComboBox* editable, const QString& value, int length)
{
    if (editable->lineEdit()) editable->lineEdit()->setMaxLength(std::max<int>(length, static_cast<int>(value.size())));
    editable->setCurrentIndex(editable->findText(value));
    editable->setEditText(value);
}

bool StoredText::reportTooLong(Messages& messages, const QList<Field>& fields)
{
    QStringList lines;
    for (const Field& f : fields)
        if (f.box->text().size() > f.length)
            lines << QStringLiteral("%1 tiene %2 caracteres guardados y el campo admite %3.")
                         .arg(f.name)
                         .arg(f.box->text().size())
                         .arg(f.length);
    if (lines.isEmpty()) return false;
    messages.warning(lines.join(u'\n') +
                     QStringLiteral("\nSe conserva completo al grabar; puede acortarlo antes de grabar."));
    return true;
}
