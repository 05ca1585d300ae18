/*
 * Builds and lays out the input widgets of an ingredient screen. make creates the code, name,
 * unit, cost and dry matter widgets on the given screen, limits the text ones to their column
 * lengths, and attaches numeric input with the given decimal separator to cost and dry matter.
 * addTo places them on a grid form, and box maps a catalogue field to its widget. addTo finds the
 * screen through codigo, so make must have run first.
 */
#include "catalog/ingredient_boxes.h"

#include "catalog/screen_kit.h"
#include "common/numeric_input.h"
#include "common/stored_text.h"
#include "data/column_length.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

IngredientBoxes IngredientBoxes::make(QWidget* screen, Messages& messages, QChar sep, const QStringList& units)
{
    IngredientBoxes b;
    b.codigo = ScreenKit::box(screen, QStringLiteral("Text1"));
    StoredText::limit(b.codigo, ColumnLength::kCodigo);
    b.nombre = ScreenKit::box(screen, QStringLiteral("Text2"));
    StoredText::limit(b.nombre, ColumnLength::kNombre);
    b.unidad = new QComboBox(screen);
    b.unidad->setObjectName(QStringLiteral("Combo1"));
    // The user may type a unit that is not in the list, and NoInsert keeps typed text from being
    // added to the list.
    b.unidad->setEditable(true);
    b.unidad->setInsertPolicy(QComboBox::NoInsert);
    b.unidad->addItems(units);
    StoredText::limit(b.unidad, ColumnLength::kUnidad);
    b.costo = ScreenKit::box(screen, QStringLiteral("Text3"));
    b.costo->setAlignment(Qt::AlignRight);
    b.materiaSeca = ScreenKit::box(screen, QStringLiteral("Text4"));
    b.materiaSeca->setAlignment(Qt::AlignRight);

    NumericInput::enterMovesOn(b.codigo);
    NumericInput::enterMovesOn(b.nombre);
    NumericInput::enterMovesOn(b.unidad);
    // Only cost and dry matter get numeric handling; the other three boxes just move on when Enter
    // is pressed.
    NumericInput::attach(b.costo, sep);
    NumericInput::attach(b.materiaSeca, sep);
    ScreenKit::refuseCostLeft(b.costo, messages);
    return b;
}

void IngredientBoxes::addTo(QGridLayout* form, int nameSpan) const
{
    QWidget* screen = codigo->parentWidget();
    form->addWidget(ScreenKit::label(screen, QStringLiteral("&Código"), codigo), 0, 0);
    form->addWidget(codigo, 0, 1);
    form->addWidget(ScreenKit::label(screen, QStringLiteral("&Descripción"), nombre), 1, 0);
    // nameSpan lets the caller stretch the description over more grid columns.
    form->addWidget(nombre, 1, 1, 1, nameSpan);
    form->addWidget(ScreenKit::label(screen, QStringLiteral("&Unidad"), unidad), 2, 0);
    form->addWidget(unidad, 2, 1);
    form->addWidget(ScreenKit::label(screen, QStringLiteral("&Precio Costo"), costo), 3, 0);
    form->addWidget(costo, 3, 1);
    form->addWidget(ScreenKit::label(screen, QStringLiteral("&Materia Seca"), materiaSeca), 4, 0);
    // A row layout puts the % sign beside the dry matter box, in the same grid cell.
    auto* ms = new QHBoxLayout;
    ms->addWidget(materiaSeca);
    ms->addWidget(new QLabel(QStringLiteral("%"), screen));
    form->addLayout(ms, 4, 1);
}

QWidget* IngredientBoxes::box(IngredientCatalog::Field field) const
{
    using F = IngredientCatalog::Field;
    switch (field) {
    case F::Codigo:
        return codigo;
    case F::Nombre:
        return nombre;
    case F::Unidad:
        return unidad;
    case F::Costo:
        return costo;
    case F::MateriaSeca:
        return materiaSeca;
    // Any field without a widget here gives nullptr, which callers must check.
    default:
        return nullptr;
    }
}
