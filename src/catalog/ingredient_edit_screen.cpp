/*
 * A modal dialog that creates or changes one ingredient of the current type, built from the shared
 * IngredientBoxes plus a read-only "Último" box and a nutrients button. The constructor ends in
 * load(), which either clears the boxes and shows the type's last code, or fetches the row, locks
 * the code box and fills the boxes from m_loaded through restore(). save() reads the boxes through
 * IngredientCatalog::read, writes through the catalog, then sets m_id and reloads, so a saved
 * creation becomes the edit form of that ingredient. A failed load clears m_found, which edit()
 * checks before showing anything.
 */
#include "catalog/ingredient_edit_screen.h"

#include "catalog/ingredient_boxes.h"

#include "common/figure_format.h"
#include "catalog/ingredient_values_screen.h"
#include "catalog/screen_kit.h"
#include "common/command_words.h"
#include "common/messages.h"
#include "common/number_format.h"
#include "common/numeric_input.h"
#include "common/read_only_look.h"
#include "common/rounded_number_box.h"
#include "common/stored_text.h"
#include "common/wait_cursor.h"
#include "data/app_context.h"
#include "data/column_length.h"
#include "data/db_error.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

IngredientEditScreen::IngredientEditScreen(AppContext& ctx, Messages& messages, std::optional<qint64> id,
                                           QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messages(messages), m_catalog(ctx.conn(), ctx.gIdBase), m_id(id)
{
    setObjectName(QStringLiteral("frmproducto"));
    setWindowTitle(QStringLiteral("Ingredientes"));

    const IngredientBoxes boxes =
        IngredientBoxes::make(this, m_messages, ctx.gSepDecimal, {"%", "mg", "Kg", "Ton", "Mcal", "PPM", "UI"});
    m_codigo = boxes.codigo;
    m_nombre = boxes.nombre;
    m_unidad = boxes.unidad;
    m_costo = boxes.costo;
    m_materiaSeca = boxes.materiaSeca;
    m_ultimo = ScreenKit::box(this, QStringLiteral("txtUltimo"));
    ReadOnlyLook::apply(m_ultimo, true);
    // The RoundedNumberBox objects keep the full value while their boxes show it rounded to the
    // catalogue patterns; save() and hasChanges() read these objects, not the box text.
    m_costoValue = RoundedNumberBox::attach(m_costo, FigureFormat::style(Figure::CataloguePrice).pattern, ctx.gSepDecimal);
    m_materiaSecaValue = RoundedNumberBox::attach(m_materiaSeca, FigureFormat::style(Figure::CatalogueDryMatter).pattern, ctx.gSepDecimal);

    auto* form = new QGridLayout;
    boxes.addTo(form, 3);
    m_ultimoLabel = ScreenKit::label(this, QStringLiteral("Último"), m_ultimo);
    form->addWidget(m_ultimoLabel, 0, 2);
    form->addWidget(m_ultimo, 0, 3);
    form->setColumnStretch(3, 1);

    m_nutrientes = ScreenKit::button(this, QStringLiteral("CmdPropiedades"), CommandWords::nutrientes());
    connect(m_nutrientes, &QPushButton::clicked, this, &IngredientEditScreen::openNutrientValues);
    auto* buttons = ScreenKit::editButtons(
        this, [this] { restore(); }, [this] { save(); }, m_materiaSeca);
    buttons->insertWidget(0, m_nutrientes);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(560, 260);

    load();
}

// The screen is built under the wait cursor because its constructor already queries the database,
// and the cursor is released before exec(). The optional lets the dialog be constructed inside the
// block yet outlive it.
std::optional<qint64> IngredientEditScreen::edit(AppContext& ctx, Messages& messages, std::optional<qint64> id,
                                                 QWidget* parent)
{
    std::optional<IngredientEditScreen> screen;
    {
        WaitCursor wait;
        screen.emplace(ctx, messages, id, parent);
    }
    if (!screen->wasFound()) return std::nullopt;
    screen->exec();
    return screen->ingredientId();
}

void IngredientEditScreen::load()
{
    if (!m_id) {
        QString last;
        try {
            // A database failure here also marks the screen not found, so edit() never shows it.
            last = m_catalog.lastCode();
        } catch (const DbError& e) {
            m_found = false;
            ScreenKit::showDbError(m_messages, e);
            return;
        }
        m_ultimo->setText(last);
        m_ultimo->setVisible(true);
        m_ultimoLabel->setVisible(true);
        ReadOnlyLook::apply(m_codigo, false);
        m_nutrientes->setEnabled(false);
        // Reset to empty so that hasChanges() compares the texts against blanks while creating.
        m_loaded = IngredientRow{};
        m_codigo->clear();
        m_nombre->clear();
        // Index -1 together with empty edit text leaves the unit combo blank instead of on its
        // first unit.
        m_unidad->setCurrentIndex(-1);
        m_unidad->setEditText(QString());
        m_costo->clear();
        m_materiaSeca->clear();
        return;
    }
    const auto row = ScreenKit::loadRow(m_messages, QStringLiteral("No se encuentra el Producto"),
                                        [this] { return m_catalog.load(*m_id); });
    if (!row) {
        m_found = false;
        return;
    }
    m_loaded = *row;
    // The last code of the type only helps while choosing a new one.
    m_ultimo->clear();
    m_ultimo->setVisible(false);
    m_ultimoLabel->setVisible(false);
    // The code box is read-only because change() never writes the code of a stored ingredient.
    ReadOnlyLook::apply(m_codigo, true);
    m_nutrientes->setEnabled(true);
    restore();
    StoredText::reportTooLong(m_messages, {{m_nombre, QStringLiteral("Descripción"), ColumnLength::kNombre},
                                           {m_unidad->lineEdit(), QStringLiteral("Unidad"), ColumnLength::kUnidad}});
}

void IngredientEditScreen::restore()
{
    m_codigo->setText(m_loaded.codigo);
    StoredText::set(m_nombre, m_loaded.nombre, ColumnLength::kNombre);
    StoredText::set(m_unidad, m_loaded.unidad, ColumnLength::kUnidad);
    // A new ingredient shows empty number boxes rather than 0, so read() refuses them until a
    // number is typed.
    m_costoValue->setValue(m_id ? std::optional(m_loaded.costo) : std::nullopt);
    m_materiaSecaValue->setValue(m_id ? std::optional(m_loaded.materia_seca) : std::nullopt);
}

// While creating, a number box counts as changed as soon as it holds text; while editing, one
// whose value cannot be read counts as unchanged. Code and unit are compared trimmed, the
// description exactly.
bool IngredientEditScreen::hasChanges() const
{
    // Numbers are compared as numbers, and only when both are numbers.
    auto changed = [this](const RoundedNumberBox* box, double loaded, const QLineEdit* edit) {
        if (!m_id) return !edit->text().trimmed().isEmpty();
        const auto v = box->value();
        return v && *v != loaded;
    };
    return m_codigo->text().trimmed() != m_loaded.codigo.trimmed() || m_nombre->text() != m_loaded.nombre ||
           changed(m_costoValue, m_loaded.costo, m_costo) ||
           changed(m_materiaSecaValue, m_loaded.materia_seca, m_materiaSeca) ||
           m_unidad->currentText().trimmed() != m_loaded.unidad.trimmed();
}

// Refusals from read() are shown here with the error icon; refusals from the catalog were already
// shown by its save() and only need the focus. After success load() refills the boxes from the
// database.
bool IngredientEditScreen::save()
{
    // The boxes show rounded numbers; what is stored is the value they hold.
    const auto read = IngredientCatalog::read({m_codigo->text(), m_nombre->text(), m_unidad->currentText(),
                                               m_costoValue->value(), m_materiaSecaValue->value()});
    if (const auto* refusal = std::get_if<IngredientCatalog::Refusal>(&read)) {
        m_messages.error(refusal->message);
        focusField(refusal->field);
        return false;
    }
    IngredientCatalog::SaveResult result;
    {
        WaitCursor wait;
        result = m_catalog.save(m_id, std::get<IngredientRecord>(read), m_messages);
    }
    if (!result.saved) {
        focusField(result.focus);
        return false;
    }
    m_id = result.id;
    load();
    return true;
}

void IngredientEditScreen::reject()
{
    // A save that was asked for and refused keeps the screen open, so that nothing typed is lost.
    if (hasChanges() && ScreenKit::askToSave(m_messages) && !save()) return;
    QDialog::reject();
}

void IngredientEditScreen::focusField(IngredientCatalog::Field field)
{
    // Built from the members only to reuse its mapping from field to box; a field without a box
    // moves no focus.
    const IngredientBoxes boxes{m_codigo, m_nombre, m_unidad, m_costo, m_materiaSeca};
    if (QWidget* target = boxes.box(field)) target->setFocus();
}

void IngredientEditScreen::openNutrientValues()
{
    // An unsaved ingredient has no id to give the values screen, matching the button disabled
    // while creating.
    if (!m_id) return;
    IngredientValuesScreen::open(m_ctx, m_messages, *m_id, this);
}
