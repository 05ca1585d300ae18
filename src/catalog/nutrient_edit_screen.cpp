/*
 * A modal dialog creates a nutrient (no id) or changes one, with a description box and an editable
 * unit combo. The constructor loads the row into `m_loaded`; `restore` copies it into the boxes,
 * `hasChanges` compares the boxes against it, and `save` hands the texts to
 * `NutrientCatalog::save`, accepting only when that succeeded. `edit` builds the screen under a
 * wait cursor, does not show it when the nutrient could not be loaded, and returns the saved id,
 * if any.
 */
#include "catalog/nutrient_edit_screen.h"

#include "catalog/screen_kit.h"
#include "common/numeric_input.h"
#include "common/stored_text.h"
#include "common/wait_cursor.h"
#include "data/app_context.h"
#include "data/column_length.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

NutrientEditScreen::NutrientEditScreen(AppContext& ctx, Messages& messages, std::optional<qint64> id, QWidget* parent)
    : QDialog(parent), m_messages(messages), m_catalog(ctx.conn()), m_id(id)
{
    setObjectName(QStringLiteral("frmpropiedad"));
    setWindowTitle(QStringLiteral("Nutrientes"));

    m_nombre = ScreenKit::box(this, QStringLiteral("Text1"));
    m_unidad = new QComboBox(this);
    m_unidad->setObjectName(QStringLiteral("Combo1"));
    // Units outside the list (Mcal, UI, g/kg ...) are real; they may be typed.
    m_unidad->setEditable(true);
    // With `NoInsert`, a typed unit stays as the current text without being added to the list.
    m_unidad->setInsertPolicy(QComboBox::NoInsert);
    m_unidad->addItems({"%", "mg", "PPM"});
    StoredText::limit(m_nombre, ColumnLength::kNombre);
    StoredText::limit(m_unidad, ColumnLength::kUnidad);
    // Wide enough for a unit as long as the column holds ("mEq/100 g MS"), not just for "Mcal".
    m_unidad->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_unidad->setMinimumContentsLength(ColumnLength::kUnidad);
    NumericInput::enterMovesOn(m_nombre);
    NumericInput::enterMovesOn(m_unidad);

    auto* form = new QGridLayout;
    form->addWidget(ScreenKit::label(this, QStringLiteral("&Descripción"), m_nombre), 0, 0);
    form->addWidget(m_nombre, 0, 1);
    form->addWidget(ScreenKit::label(this, QStringLiteral("&Unidad"), m_unidad), 1, 0);
    form->addWidget(m_unidad, 1, 1, Qt::AlignLeft);
    form->setColumnStretch(1, 1);

    // The first callback undoes the boxes back to the loaded values; the second saves.
    auto* buttons = ScreenKit::editButtons(
        this, [this] { restore(); }, [this] { save(); }, m_unidad);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(480, 150);

    // A new nutrient leaves `m_loaded` empty, so `restore` clears the boxes. A nutrient that
    // cannot be loaded clears `m_found`.
    if (m_id) {
        const auto row = ScreenKit::loadRow(m_messages, QStringLiteral("No se encuentra el Nutriente"),
                                            [this] { return m_catalog.load(*m_id); });
        if (row)
            m_loaded = *row;
        else
            m_found = false;
    }
    restore();
    // Checked only for a nutrient read from the database, never for a new one.
    if (m_id && m_found)
        StoredText::reportTooLong(m_messages,
                                  {{m_nombre, QStringLiteral("Descripción"), ColumnLength::kNombre},
                                   {m_unidad->lineEdit(), QStringLiteral("Unidad"), ColumnLength::kUnidad}});
}

std::optional<qint64> NutrientEditScreen::edit(AppContext& ctx, Messages& messages, std::optional<qint64> id,
                                               QWidget* parent)
{
    // The `optional` lets the dialog be built inside the wait-cursor block and still outlive it,
    // so the cursor is back to normal before `exec`.
    std::optional<NutrientEditScreen> screen;
    {
        WaitCursor wait;
        screen.emplace(ctx, messages, id, parent);
    }
    // A nutrient that could not be loaded returns none without the screen being shown.
    if (!screen->wasFound()) return std::nullopt;
    screen->exec();
    return screen->savedId();
}

void NutrientEditScreen::restore()
{
    StoredText::set(m_nombre, m_loaded.nombre, ColumnLength::kNombre);
    StoredText::set(m_unidad, m_loaded.unidad, ColumnLength::kUnidad);
}

bool NutrientEditScreen::hasChanges() const
{
    // The description is compared as typed; the unit is trimmed on both sides. Spaces around the
    // unit therefore do not count as a change.
    return m_nombre->text() != m_loaded.nombre || m_unidad->currentText().trimmed() != m_loaded.unidad.trimmed();
}

bool NutrientEditScreen::save()
{
    NutrientCatalog::SaveResult result;
    {
        WaitCursor wait;
        // Checking and writing both happen in the catalogue's `save`. A refusal names the field
        // that should get focus.
        result = m_catalog.save(m_id, m_nombre->text(), m_unidad->currentText(), m_messages);
    }
    if (!result.saved) {
        if (result.focus == NutrientCatalog::Field::Nombre) m_nombre->setFocus();
        if (result.focus == NutrientCatalog::Field::Unidad) m_unidad->setFocus();
        return false;
    }
    // This id is what `savedId` returns after the dialog is accepted.
    m_saved = result.id;
    QDialog::accept();
    return true;
}

void NutrientEditScreen::reject()
{
    // A save that was asked for and refused keeps the screen open, so that nothing typed is lost.
    if (hasChanges() && ScreenKit::askToSave(m_messages)) {
        save();
        return;
    }
    // With no changes, or when the user declines to save, the screen closes without writing.
    QDialog::reject();
}
