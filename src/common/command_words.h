#pragma once

#include <QString>

// The caption of each action the screens share, with its Alt letter: one word and one letter for an
// action everywhere, chosen so that no screen has two owners of a letter.
namespace CommandWords {
inline QString buscar()
{
    return QStringLiteral("&Buscar");
}
inline QString limpiar()
{
    return QStringLiteral("Lim&piar");
}
inline QString nuevo()
{
    return QStringLiteral("&Nuevo");
}
inline QString editar()
{
    return QStringLiteral("&Editar");
}
inline QString eliminar()
{
    return QStringLiteral("Eli&minar");
}
inline QString imprimir()
{
    return QStringLiteral("&Imprimir");
}
inline QString seleccionar()
{
    return QStringLiteral("&Seleccionar");
}
inline QString nutrientes()
{
    return QStringLiteral("Nut&rientes");
}
inline QString grabar()
{
    return QStringLiteral("&Grabar");
}
inline QString cancelar()
{
    return QStringLiteral("C&ancelar");
}
inline QString salir()
{
    return QStringLiteral("Sa&lir");
}
} // namespace CommandWords
