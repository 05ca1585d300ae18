/*
 * Builds the controls the catalogue screens share: buttons that are never default, plain boxes,
 * labels sized for their underlined letter, the hidden "no matches" label, the type picture, and
 * the Cancelar/Grabar/Salir row of an edit screen. Errors and questions go through Messages.
 * CostLeftCheck is an event filter that refuseCostLeft installs on a price box. When focus leaves
 * the box holding non-numeric text, it waits for the focus to settle, complains, and brings the
 * focus back.
 */
#include "catalog/screen_kit.h"

#include "common/command_words.h"
#include "common/grid_helper.h"
#include "common/number_format.h"
#include "common/numeric_input.h"
#include "common/vb_colors.h"

#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

QPushButton* ScreenKit::button(QWidget* parent, const QString& objectName, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    // With autoDefault on, a focused button in a QDialog becomes the default and Enter presses it.
    // Turning both flags off leaves Enter to the boxes.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit* ScreenKit::box(QWidget* parent, const QString& objectName)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    return e;
}

QLabel* ScreenKit::label(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    if (buddy) l->setBuddy(buddy);
    // The underlined letter is drawn apart from its neighbours, without the kerning the label's
    // measure counts on ("Te" in "Teléfono"), so the drawn text can be wider than measured.
    const qsizetype amp = text.indexOf(u'&');
    // For "&Descripción", amp is 0, so "", "D" and "escripción" are measured apart and summed. The
    // width is the larger of the size hint and that sum plus both margins and one pixel. A
    // trailing "&" has no letter after it and is skipped.
    if (amp >= 0 && amp + 1 < text.size()) {
        const QFontMetrics fm = l->fontMetrics();
        const int drawn = fm.horizontalAdvance(text.left(amp)) + fm.horizontalAdvance(text.at(amp + 1)) +
                          fm.horizontalAdvance(text.mid(amp + 2));
        l->setMinimumWidth(std::max(l->sizeHint().width(), drawn + 2 * l->margin() + 1));
    }
    return l;
}

QLabel* ScreenKit::noMatchesLabel(QWidget* parent)
{
    auto* l = new QLabel(GridHelper::noMatchesText(), parent);
    l->setObjectName(QStringLiteral("lblNoHubo"));
    QPalette p = l->palette();
    // Red and bold, and created hidden; the list screen decides when to show it.
    p.setColor(QPalette::WindowText, GridHelper::vbColor(VbColor::Red));
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setVisible(false);
    return l;
}

QLabel* ScreenKit::typePicture(QWidget* parent, const QPixmap& picture)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("picTipoFormulacion"));
    l->setPixmap(picture);
    // A hidden label takes no room in its layout, so a screen opened without a picture loses no
    // space.
    l->setVisible(!picture.isNull());
    return l;
}

void ScreenKit::showDbError(Messages& messages, const DbError& error)
{
    messages.errorScreen(error.message(QStringLiteral("Se ha producido un error")), error.code(), error.text());
}

QHBoxLayout* ScreenKit::editButtons(QDialog* screen, std::function<void()> cancel, std::function<void()> save,
                                    QWidget* lastBox)
{
    auto* cancelar = button(screen, QStringLiteral("cmdRefresh"), CommandWords::cancelar());
    auto* grabar = button(screen, QStringLiteral("cmdUpdate"), CommandWords::grabar());
    auto* cerrar = button(screen, QStringLiteral("cmdClose"), CommandWords::salir());
    // Connected with `screen` as context, so the connections end when the screen is destroyed.
    QObject::connect(cancelar, &QPushButton::clicked, screen, std::move(cancel));
    QObject::connect(grabar, &QPushButton::clicked, screen, std::move(save));
    // Salir goes through reject(), so an override such as NutrientEditScreen's decides what
    // closing does.
    QObject::connect(cerrar, &QPushButton::clicked, screen, &QDialog::reject);
    // Tab goes on in the screen's order (to "Cancelar"); Enter, the user's way of saying "done", to
    // "Grabar", where a second Enter saves.
    NumericInput::enterMovesTo(lastBox, grabar);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancelar);
    row->addWidget(grabar);
    row->addWidget(cerrar);
    return row;
}

namespace {

// Parented to the box it watches, so it is deleted with it. It only watches, and never eats an
// event (it returns false).
class CostLeftCheck : public QObject {
public:
    CostLeftCheck(QLineEdit* costo, Messages& messages) : QObject(costo), m_costo(costo), m_messages(messages) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_costo && event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus lost to another window or a popup is not the user leaving the box, so it
            // raises no complaint. The check then runs on the next event-loop pass, outside the
            // focus change. By then a closed window or corrected text stops it, which happens when
            // Cancelar restores the box, for example.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && refused())
                QTimer::singleShot(0, this, [this] {
                    if (!m_costo->window()->isVisible() || !refused()) return;
                    m_messages.error(QStringLiteral("Debe ingresar el Costo por Unidad de Producto"));
                    m_costo->setFocus();
                });
        }
        return false;
    }

private:
    // A number is shown rounded by its box; only a text that is not one is refused.
    bool refused() const { return !m_costo->text().trimmed().isEmpty() && !NumberFormat::isNumeric(m_costo->text()); }
    QLineEdit* m_costo;
    Messages& m_messages;
};

} // namespace

void ScreenKit::refuseCostLeft(QLineEdit* costo, Messages& messages)
{
    // The box owns the filter through its QObject parent, so nothing else deletes it.
    costo->installEventFilter(new CostLeftCheck(costo, messages));
}

bool ScreenKit::askToSave(Messages& messages)
{
    return messages.question(QStringLiteral("¿Desea Grabar las Modificaciones?"));
}
