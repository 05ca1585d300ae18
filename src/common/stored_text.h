#pragma once

#include <QList>
#include <QString>

class Messages;
class QComboBox;
class QLineEdit;

// Text boxes as long as the columns they are saved into. A value stored longer than its column
// (by another program, or before the boxes were limited) is shown and saved whole, never cut
// behind the user's back: the box takes its length, so it can only be shortened, and the user is
// told on opening the screen.
class StoredText {
public:
    struct Field {
        const QLineEdit* box;
        QString name; // as the screen labels it
        int length;
    };

    // The box for a new value: at most `length` characters.
    static void limit(QLineEdit* box, int length);
    static void limit(QComboBox* editable, int length);
    // Puts a stored value into the box whole.
    static void set(QLineEdit* box, const QString& value, int length);
    static void set(QComboBox* editable, const QString& value, int length);
    // Tells about every box holding more than its column's length; true when one did.
    static bool reportTooLong(Messages& messages, const QList<Field>& fields);
};
