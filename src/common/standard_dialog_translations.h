#pragma once

#include <QString>

// Qt's own Spanish texts for the standard dialogs and buttons ("Aceptar", "Guardar", the file,
// print and preview dialogs), plus the few that Qt's translation files leave in English.
class StandardDialogTranslations {
public:
    // Installs them on the running application; returns the file loaded, empty when none was found
    // (the missing texts are installed all the same).
    static QString install();
    // Where Qt's Spanish file is looked for, in order: Qt 6's own folder first.
    static QStringList candidates();
};
