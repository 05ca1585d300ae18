/*
 * Converts twips to pixels and back through the widget's horizontal logical dpi, using 96 when no
 * widget is given.
 */
#include "common/twips.h"

#include <QWidget>

namespace {
double dpi(const QWidget* widget)
{
    return widget ? widget->logicalDpiX() : 96.0;
}
} // namespace

int Twips::toPixels(double twips, const QWidget* widget)
{
    return qRound(twips * dpi(widget) / 1440.0);
}

double Twips::fromPixels(int pixels, const QWidget* widget)
{
    return pixels * 1440.0 / dpi(widget);
}
