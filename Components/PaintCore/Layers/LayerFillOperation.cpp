/*
 * Converts a fill colour to premultiplied form when a channel clearly exceeds its alpha.
 */
#include "Components/PaintCore/Layers/LayerFillOperation.h"

LayerFillOperation::~LayerFillOperation() = default;

ktColor premultipliedFillColor(const ktColor& color) {
    const float limit = color.alpha + 0.002f;
    if (color.red <= limit && color.green <= limit && color.blue <= limit)
        return color;
    // Red 1 at alpha 0.5 exceeds 0.502 and becomes 0.5.
    return ktColor(color.red * color.alpha, color.green * color.alpha, color.blue * color.alpha,
                   color.alpha);
}
