#pragma once

#include <QString>

// Ingredient and formula codes are stored right-aligned in 20 characters, so that codes made of
// digits order by their numeric value as text.
constexpr int kCodeWidth = 20;
QString fixedWidthCode(const QString& code);
