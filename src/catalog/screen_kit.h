#pragma once

#include "common/messages.h"
#include "data/db_error.h"

#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPixmap;
class QPushButton;
class QWidget;

// How a list screen was opened: to maintain the catalogue, or to pick one row and hand it back.
enum class ListMode { ABM, BUSCAR };

// The controls every catalogue screen builds the same way.
class ScreenKit {
public:
    // Enter in a box must never press a button behind the user's back: no default buttons.
    static QPushButton* button(QWidget* parent, const QString& objectName, const QString& text);
    static QLineEdit* box(QWidget* parent, const QString& objectName);
    static QLabel* label(QWidget* parent, const QString& text, QWidget* buddy = nullptr);
    // "No hubo coincidencias", hidden until a search finds nothing.
    static QLabel* noMatchesLabel(QWidget* parent);
    // The small picture of the current formulation type; hidden when there is none.
    static QLabel* typePicture(QWidget* parent, const QPixmap& picture);
    // A failed read, on the error screen.
    static void showDbError(Messages& messages, const DbError& error);

    // An edit screen's "Cancelar", "Grabar" and "Salir" (which closes through `screen`'s reject()),
    // on the right of a row. Enter in `lastBox` moves to "Grabar", the screen's default action.
    static QHBoxLayout* editButtons(QDialog* screen, std::function<void()> cancel, std::function<void()> save,
                                    QWidget* lastBox);
    // Leaving a price box with a text that is not a number says so and brings the focus back, once the
    // focus has settled and only if the box was not put right in the meantime (by "Cancelar", say).
    static void refuseCostLeft(QLineEdit* costo, Messages& messages);
    // The question an edit screen asks when closed with changes; true for Yes.
    static bool askToSave(Messages& messages);
    // Reads the row an edit screen opens on; a missing row or a failed read is reported, and gives none.
    template <class Load>
    static auto loadRow(Messages& messages, const QString& notFound, Load load) -> decltype(load())
    {
        try {
            auto row = load();
            if (!row) messages.error(notFound);
            return row;
        } catch (const DbError& e) {
            showDbError(messages, e);
            return std::nullopt;
        }
    }
};
