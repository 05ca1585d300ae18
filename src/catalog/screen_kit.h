#pragma once

#include <QString>
#include <functional>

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
    // A locked box is read-only, grey and out of the tab order.
    static void setLocked(QLineEdit* box, bool locked);
    static bool isLocked(const QLineEdit* box);
    // Enter (either key) on `widget` runs `action` instead of whatever the widget would do. Install
    // it after any other key behaviour of the widget, so that it is seen first.
    static void onEnter(QWidget* widget, std::function<void()> action);
};
