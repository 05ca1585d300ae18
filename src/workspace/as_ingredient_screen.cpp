/*
 * Builds a dialog that saves the workspace's formulated mix as a new catalogue ingredient. The
 * constructor lays out the ingredient boxes, fills a snapshot with the mix's cost and dry matter,
 * and shows that snapshot through restore(). save() parses the boxes into an IngredientInput and
 * passes it, with the formula and totals, to MixAsIngredient::save. A refusal moves the focus to
 * the box the result names and keeps the dialog open. restore(), hasChanges() and reject() all
 * compare against or copy from the same snapshot.
 */
#include "workspace/as_ingredient_screen.h"

#include "catalog/ingredient_boxes.h"

#include "catalog/screen_kit.h"
#include "common/figure_format.h"
#include "common/messages.h"
#include "common/number_format.h"
#include "common/numeric_input.h"
#include "common/read_only_look.h"
#include "common/stored_text.h"
#include "data/app_context.h"
#include "data/column_length.h"
#include "workspace/mix_as_ingredient.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

AsIngredientScreen::AsIngredientScreen(AppContext& ctx, Messages& messages, const Formula& formula,
                                       const FormulaTotals& totals, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messages(messages), m_formula(formula), m_totals(totals)
{
    setObjectName(QStringLiteral("frmComoProducto"));
    setWindowTitle(QStringLiteral("Ingredientes"));

    const IngredientBoxes boxes =
        IngredientBoxes::make(this, m_messages, ctx.gSepDecimal, {"%", "mg", "Kg", "Mcal", "PPM", "UI"});
    m_codigo = boxes.codigo;
    m_nombre = boxes.nombre;
    m_unidad = boxes.unidad;
    m_costo = boxes.costo;
    m_materiaSeca = boxes.materiaSeca;
    ReadOnlyLook::apply(m_codigo, false);

    auto* form = new QGridLayout;
    boxes.addTo(form, 2);
    form->setColumnStretch(2, 1);

    // Cancel puts the opening values back instead of closing. Save's bool result is not needed
    // here, because a refusal has already set the focus.
    auto* buttons = ScreenKit::editButtons(
        this, [this] { restore(); }, [this] { save(); }, m_materiaSeca);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(520, 240);

    // The mix's figures as the catalogue shows them: the cost to 4 decimals, the dry matter to 2.
    const MixAsIngredient::Prefill prefill = MixAsIngredient::prefill(totals);
    // Only cost and dry matter are prefilled; code, name and unit in the snapshot stay
    // default-constructed.
    m_snapshot.costo = FigureFormat::text(prefill.costo, Figure::CataloguePrice, ctx.gSepDecimal);
    m_snapshot.materiaSeca = FigureFormat::text(prefill.materia_seca, Figure::CatalogueDryMatter, ctx.gSepDecimal);
    // The boxes now hold the snapshot, which is also the baseline hasChanges() compares against.
    restore();
}

void AsIngredientScreen::restore()
{
    m_codigo->setText(m_snapshot.codigo);
    m_nombre->setText(m_snapshot.nombre);
    // Clearing the selection first leaves currentIndex() at -1, so hasChanges() sees no picked
    // unit until one is chosen from the list.
    m_unidad->setCurrentIndex(-1);
    m_unidad->setEditText(m_snapshot.unidad);
    m_costo->setText(m_snapshot.costo);
    m_materiaSeca->setText(m_snapshot.materiaSeca);
}

bool AsIngredientScreen::hasChanges() const
{
    // A unit typed but not picked from the list is no change of its own.
    const int picked = m_unidad->currentIndex();
    // Example: picking "Kg" from the list gives an index of 0 or more, with item text equal to
    // current text; if that differs from the snapshot unit, it counts as a change.
    const bool unitPicked = picked >= 0 && m_unidad->itemText(picked) == m_unidad->currentText() &&
                            m_unidad->currentText() != m_snapshot.unidad;
    return m_codigo->text() != m_snapshot.codigo || m_nombre->text() != m_snapshot.nombre ||
           m_costo->text() != m_snapshot.costo || m_materiaSeca->text() != m_snapshot.materiaSeca || unitPicked;
}

bool AsIngredientScreen::save()
{
    // Texts that do not parse go on as empty optionals; MixAsIngredient::save decides whether that
    // is a refusal.
    const IngredientInput input{m_codigo->text(), m_nombre->text(), m_unidad->currentText(),
                                NumberFormat::parse(m_costo->text()), NumberFormat::parse(m_materiaSeca->text())};
    // A few rows in one transaction: no hourglass, which would stay over a refusal's message.
    const IngredientCatalog::SaveResult result =
        MixAsIngredient::save(m_ctx.conn(), m_ctx.gIdBase, input, m_formula, m_totals, m_messages);
    if (!result.saved) {
        // The members are regrouped so that result.focus can be mapped to a widget; a null box
        // leaves the focus where it is.
        const IngredientBoxes boxes{m_codigo, m_nombre, m_unidad, m_costo, m_materiaSeca};
        if (QWidget* target = boxes.box(result.focus)) target->setFocus();
        return false;
    }
    // Set before accept(), so savedId() is ready once the dialog returns and reject() can tell
    // that a save already closed it.
    m_savedId = result.id;
    QDialog::accept();
    return true;
}

void AsIngredientScreen::reject()
{
    // A save that was asked for and refused keeps the screen open, so that nothing typed is lost.
    if (hasChanges() && ScreenKit::askToSave(m_messages) && !save()) return;
    // When the save inside this method succeeded, accept() has already closed the dialog with an
    // id, so it is not rejected as well.
    if (!m_savedId) QDialog::reject();
}

