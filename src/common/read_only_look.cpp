/*
 * Makes a line edit read-only or editable, dropping it from the focus chain and giving it the
 * application's button background while read-only.
 */
#include "common/read_only_look.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

void ReadOnlyLook::apply(QLineEdit* box, bool readOnly)
{
    box->setReadOnly(readOnly);
    box->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
    QPalette p = box->palette();
    const QPalette standard = QApplication::palette(box);
    p.setColor(QPalette::Base, readOnly ? standard.color(QPalette::Button) : standard.color(QPalette::Base));
    box->setPalette(p);
}
