#pragma once

#include <cstdint>

/// One sample of the pointing device (pen, mouse or finger) on its way from
/// the input layer through the canvas view to the tools. Positions are in
/// pixels of the canvas view, x from the left edge and y upward from the
/// bottom edge; `scale` turns them into view pixels (`pixelX`, `pixelY`),
/// which is what tools use. A plain value.
struct TpPenEvent {
    static constexpr uint32_t ShiftModifier = 1;
    static constexpr uint32_t ControlModifier = 2;
    enum Device : uint32_t { Mouse = 1, Pen = 2, Touch = 3 };

    TpPenEvent() = default;
    TpPenEvent(float px, float py, float p, uint32_t mods, uint32_t dev, float s = 1.0f)
        : x(px), y(py), pressure(p), modifiers(mods), device(dev), scale(s) {}
    TpPenEvent(int px, int py, float p, uint32_t mods, uint32_t dev, float s = 1.0f)
        : TpPenEvent(static_cast<float>(px), static_cast<float>(py), p, mods, dev, s) {}

    float pixelX() const { return x * scale; }
    float pixelY() const { return y * scale; }
    float getPressure() const { return pressure; }
    uint32_t getModifiers() const { return modifiers; }

    float x = 0.0f;
    float y = 0.0f;
    float pressure = 0.0f;
    uint32_t modifiers = 0;
    uint32_t device = 0;
    float scale = 1.0f;
};
