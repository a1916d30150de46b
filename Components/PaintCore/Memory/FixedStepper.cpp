/*
 * Walks a point in equal integer steps; the division is done once in setSteps, so advance only
 * adds.
 */
#include "Components/PaintCore/Memory/FixedStepper.h"

int32_t FixedStepper::toFixed(float v) {
    return int32_t(v * 65535.0f + 0.5f);
}

void FixedStepper::setRange(float uStart, float vStart, float uEnd, float vEnd, float steps) {
    startU = curU = toFixed(uStart);
    startV = curV = toFixed(vStart);
    endU = toFixed(uEnd);
    endV = toFixed(vEnd);
    setSteps(steps);
}

// steps must not be 0. Rounding errors add up: 0 to 1 in 4 steps gives a step of 16384, ending at
// 65536 rather than 65535.
void FixedStepper::setSteps(float steps) {
    const float inv = 1.0f / steps;
    const float unit = 1.0f / 65535.0f;
    const float du = float(endU - startU) * unit;
    const float dv = float(endV - startV) * unit;
    stepU = int32_t(du * inv * 65535.0f + 0.5f);
    stepV = int32_t(dv * inv * 65535.0f + 0.5f);
}

void FixedStepper::advance(int32_t* u, int32_t* v) {
    curU += stepU;
    curV += stepV;
    if (u)
        *u = curU;
    if (v)
        *v = curV;
}
