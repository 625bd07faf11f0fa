#pragma once

#include <QColor>

// Contrast as the accessibility guidelines measure it: 1 (same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// The colour itself when it stands out against the background by at least enough; else the
// colour with its hue and saturation, lighter or darker until it stands out by target.
QColor ReadableOn(const QColor& colour, const QColor& background, double enough = 3.5,
                  double target = 4.5);
class QPalette;
// The palette whose inactive highlight is the active one half blended into the base, its text
// the readable one of text and highlighted text.
QPalette WithPaleInactiveHighlight(QPalette palette);
