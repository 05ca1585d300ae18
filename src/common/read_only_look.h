#pragma once

class QLineEdit;

// A box the user cannot change must not look as if he could: read-only boxes take the button face's
// background instead of white and stay out of the tab order.
class ReadOnlyLook {
public:
    static void apply(QLineEdit* box, bool readOnly = true);
};
