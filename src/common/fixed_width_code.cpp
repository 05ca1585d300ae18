/*
 * Trims a code, cuts it to kCodeWidth characters, and pads it on the left with spaces.
 */
#include "common/fixed_width_code.h"

QString fixedWidthCode(const QString& code)
{
    return code.trimmed().left(kCodeWidth).rightJustified(kCodeWidth, u' ');
}
