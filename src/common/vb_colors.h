#pragma once

// Colours as the screens name them, 0xBBGGRR values.
namespace VbColor {
constexpr int Grey = 8421504; // header cells and separators
constexpr int White = 16777215;
constexpr int Red = 255;            // out of limits, changed dry matter
constexpr int Green = 49152;        // changed price, changed nutrient value
constexpr int LightGrey = 14737632; // unused ingredient rows
constexpr int Black = 0;
} // namespace VbColor
