#pragma once

class QWidget;

// Sizes and positions written in twips: 1440 to the inch, so 15 to a pixel at 96 dpi, scaled with
// the screen's dpi. The one conversion every screen uses.
class Twips {
public:
    static int toPixels(double twips, const QWidget* widget);
    static double fromPixels(int pixels, const QWidget* widget);
};
