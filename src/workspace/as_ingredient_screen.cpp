#include "workspace/as_ingredient_screen.h"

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

    m_codigo = ScreenKit::box(this, QStringLiteral("Text1"));
    StoredText::limit(m_codigo, ColumnLength::kCodigo);
    ReadOnlyLook::apply(m_codigo, false);
    m_nombre = ScreenKit::box(this, QStringLiteral("Text2"));
    StoredText::limit(m_nombre, ColumnLength::kNombre);
    m_unidad = new QComboBox(this);
    m_unidad->setObjectName(QStringLiteral("Combo1"));
    m_unidad->setEditable(true);
    m_unidad->setInsertPolicy(QComboBox::NoInsert);
    m_unidad->addItems({"%", "mg", "Kg", "Mcal", "PPM", "UI"});
    StoredText::limit(m_unidad, ColumnLength::kUnidad);
    m_costo = ScreenKit::box(this, QStringLiteral("Text3"));
    m_costo->setAlignment(Qt::AlignRight);
    m_materiaSeca = ScreenKit::box(this, QStringLiteral("Text4"));
    m_materiaSeca->setAlignment(Qt::AlignRight);

    NumericInput::enterMovesOn(m_codigo);
    NumericInput::enterMovesOn(m_nombre);
    NumericInput::enterMovesOn(m_unidad);
    NumericInput::attach(m_costo, ctx.gSepDecimal);
    NumericInput::attach(m_materiaSeca, ctx.gSepDecimal);
    ScreenKit::refuseCostLeft(m_costo, m_messages);

    auto* form = new QGridLayout;
    form->addWidget(ScreenKit::label(this, QStringLiteral("&Código"), m_codigo), 0, 0);
    form->addWidget(m_codigo, 0, 1);
    form->addWidget(ScreenKit::label(this, QStringLiteral("&Descripción"), m_nombre), 1, 0);
    form->addWidget(m_nombre, 1, 1, 1, 2);
    form->addWidget(ScreenKit::label(this, QStringLiteral("&Unidad"), m_unidad), 2, 0);
    form->addWidget(m_unidad, 2, 1);
    form->addWidget(ScreenKit::label(this, QStringLiteral("&Precio Costo"), m_costo), 3, 0);
    form->addWidget(m_costo, 3, 1);
    form->addWidget(ScreenKit::label(this, QStringLiteral("&Materia Seca"), m_materiaSeca), 4, 0);
    auto* ms = new QHBoxLayout;
    ms->addWidget(m_materiaSeca);
    ms->addWidget(new QLabel(QStringLiteral("%"), this));
    form->addLayout(ms, 4, 1);
    form->setColumnStretch(2, 1);

    auto* buttons = ScreenKit::editButtons(
        this, [this] { restore(); }, [this] { save(); }, m_materiaSeca);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(520, 240);

    // The mix's figures as the catalogue shows them: the cost to 4 decimals, the dry matter to 2.
    const MixAsIngredient::Prefill prefill = MixAsIngredient::prefill(totals);
    m_snapshot.costo = FigureFormat::text(prefill.costo, Figure::CataloguePrice, ctx.gSepDecimal);
    m_snapshot.materiaSeca = FigureFormat::text(prefill.materia_seca, Figure::CatalogueDryMatter, ctx.gSepDecimal);
    restore();
}

void AsIngredientScreen::restore()
{
    m_codigo->setText(m_snapshot.codigo);
    m_nombre->setText(m_snapshot.nombre);
    m_unidad->setCurrentIndex(-1);
    m_unidad->setEditText(m_snapshot.unidad);
    m_costo->setText(m_snapshot.costo);
    m_materiaSeca->setText(m_snapshot.materiaSeca);
}

bool AsIngredientScreen::hasChanges() const
{
    // A unit typed but not picked from the list is no change of its own.
    const int picked = m_unidad->currentIndex();
    const bool unitPicked = picked >= 0 && m_unidad->itemText(picked) == m_unidad->currentText() &&
                            m_unidad->currentText() != m_snapshot.unidad;
    return m_codigo->text() != m_snapshot.codigo || m_nombre->text() != m_snapshot.nombre ||
           m_costo->text() != m_snapshot.costo || m_materiaSeca->text() != m_snapshot.materiaSeca || unitPicked;
}

bool AsIngredientScreen::save()
{
    const IngredientInput input{m_codigo->text(), m_nombre->text(), m_unidad->currentText(),
                                NumberFormat::parse(m_costo->text()), NumberFormat::parse(m_materiaSeca->text())};
    // A few rows in one transaction: no hourglass, which would stay over a refusal's message.
    const IngredientCatalog::SaveResult result =
        MixAsIngredient::save(m_ctx.conn(), m_ctx.gIdBase, input, m_formula, m_totals, m_messages);
    if (!result.saved) {
        using F = IngredientCatalog::Field;
        QWidget* target = nullptr;
        switch (result.focus) {
        case F::Codigo:
            target = m_codigo;
            break;
        case F::Nombre:
            target = m_nombre;
            break;
        case F::Unidad:
            target = m_unidad;
            break;
        case F::Costo:
            target = m_costo;
            break;
        case F::MateriaSeca:
            target = m_materiaSeca;
            break;
        default:
            break;
        }
        if (target) target->setFocus();
        return false;
    }
    m_savedId = result.id;
    QDialog::accept();
    return true;
}

void AsIngredientScreen::reject()
{
    // A save that was asked for and refused keeps the screen open, so that nothing typed is lost.
    if (hasChanges() && ScreenKit::askToSave(m_messages) && !save()) return;
    if (!m_savedId) QDialog::reject();
}

