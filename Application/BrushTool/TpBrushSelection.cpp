#include "Application/BrushTool/TpBrushSelection.h"

namespace {

TpBrushParameters& current() {
    static TpBrushParameters parameters = defaultBrushParameters();
    return parameters;
}

ktColor& paintColor() {
    static ktColor color(0.0f, 0.0f, 0.0f, 1.0f);
    return color;
}

} // namespace

const TpBrushParameters& defaultBrushParameters() {
    static const TpBrushParameters record(1.0f, 0.0f, 0.0f, false, false, false, 0, 1.7f, 1.7f,
                                          0.4f, 0.5f, 1.0f, 0.0f, 1.0f, false, false, 1, 0);
    return record;
}

const TpBrushParameters& currentBrushParameters() {
    return current();
}

void setCurrentBrushParameters(const TpBrushParameters& parameters) {
    // FIXME: the parameters also become the paint manager's paint parameters
    // and stroke settings once the paint manager exists.
    current() = parameters;
}

ktColor currentPaintColor() {
    return paintColor();
}

void setCurrentPaintColor(const ktColor& color) {
    paintColor() = color;
}
