#pragma once

#include <cstdint>

class PaintOps;
class Stroke;

/// Consumes the points of a stroke as they arrive: the paint manager calls
/// processPoints after every added point. Neither the stroke nor the paint
/// operations are owned.
/// Threads: the UI thread.
class StrokeImpl {
public:
    StrokeImpl(Stroke* consumedStroke, PaintOps* ops) : paintOps(ops), stroke(consumedStroke) {}
    virtual ~StrokeImpl();
    StrokeImpl(const StrokeImpl&) = delete;
    StrokeImpl& operator=(const StrokeImpl&) = delete;

    /// Consumes the points not consumed yet; 0, or the status that stopped
    /// it; -1 without a stroke.
    virtual int processPoints() = 0;

    PaintOps* paintOps;
    Stroke* stroke;
    /// Points consumed so far.
    int32_t consumed = 0;
};
