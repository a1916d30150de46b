/*
 * Keeps one scale for the whole process; a NaN, like 0, becomes 1.
 */
#include "Components/UI/ktUIDisplayScale.h"

namespace ktUI {

namespace {

float gDisplayScale = 1.0f;

} // namespace

void setDisplayScale(float scale) {
    gDisplayScale = scale > 0.0f ? scale : 1.0f;
}

float displayScale() {
    return gDisplayScale;
}

} // namespace ktUI
