#pragma once

#include <QString>
#include <functional>
#include <optional>

class Messages;

// What the catalogues' saves and deletes do alike: the question before a delete, the message
// when an update finds its row gone, and a failed write on the error screen.
class CatalogWrite {
public:
    // Asks "Desea eliminar el <what> <nombre> ?", then runs `remove`, which may ask more or refuse.
    // A database failure is reported. True when deleted.
    static bool remove(Messages& messages, const QString& what, const QString& nombre,
                       const std::function<bool()>& remove);
    // Runs `write`, which gives the saved id or none when refused; a database failure is reported
    // and gives none.
    static std::optional<qint64> save(Messages& messages, const std::function<std::optional<qint64>()>& write);
    // `changed` rows of an update: none means the record is gone, which is reported.
    static bool updated(int changed, Messages& messages);
};
