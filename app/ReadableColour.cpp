/*
 * Picks colours that stay legible on a given background. Contrast is worked out from relative
 * luminance, and both colour choosers below decide by that one ratio. ReadableOn walks the
 * lightness towards white or black, while WithPaleInactiveHighlight mixes a new highlight and
 * picks its text colour.
 */
#include "ReadableColour.h"

#include <QPalette>
#include <cmath>

namespace {
double Channel(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
    return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}
}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // Ordering the two makes the result the same whichever colour is passed first; white on black
    // gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& background, double enough, double target) {
    if (ContrastRatio(colour, background) >= enough)
        return colour;
    // Away from the background's brightness: lighter on a dark base, darker on a light one.
    const bool lighter =
        ContrastRatio(Qt::white, background) >= ContrastRatio(Qt::black, background);
    float hue = 0, saturation = 0, lightness = 0, alpha = 0;
    colour.toHsl().getHslF(&hue, &saturation, &lightness, &alpha);
    QColor best = colour;
    for (int step = 1; step <= 50; ++step) {
        // With lightness 0.4, step 10 gives 0.52 when lightening and 0.32 when darkening; step 50
        // is pure white or black, which is what comes back if target is never met.
        const float l = lighter ? lightness + (1.0f - lightness) * step / 50.0f
                                : lightness * (1.0f - step / 50.0f);
        best = QColor::fromHslF(hue, saturation, l, alpha).toRgb();
        if (ContrastRatio(best, background) >= target)
            break;
    }
    return best;
}

QPalette WithPaleInactiveHighlight(QPalette palette) {
    const QColor active = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    // Highlight (0, 120, 215) on a white base gives (127, 187, 235).
    const QColor pale((active.red() + base.red()) / 2, (active.green() + base.green()) / 2,
                      (active.blue() + base.blue()) / 2);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, pale);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor onHighlight = palette.color(QPalette::Active, QPalette::HighlightedText);
    palette.setColor(
        QPalette::Inactive, QPalette::HighlightedText,
        ContrastRatio(text, pale) >= ContrastRatio(onHighlight, pale) ? text : onHighlight);
    return palette;
}
