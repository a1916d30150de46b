#pragma once

#include <cstdint>

/// How strokes behave, beside the paint parameters: spacing, the random
/// variation of the stamps, the redraw pacing, the interpolation and the
/// paint mode. The brush tool, the guides, the brush editor and the pen-ink
/// import copy the paint manager's record out, change it and hand it back
/// whole; a stroke reads it at its start.
/// A plain value; any thread may copy it.
struct StrokeSettings {
    /// Stamp spacing scale; raised to 0.1 at stroke start when below.
    float spacingBias = 1.0f;
    float spacingNoise = 0;
    /// Random stamp rotation, degrees either way.
    float rotationJitter = 0;
    float opacityJitter = 0;
    /// The brush's colour variation, carried for the brush tool only.
    float colorJitterH = 0;
    float colorJitterS = 0;
    float colorJitterL = 0;
    float radiusJitter = 0;
    /// Input of the redraw interval: 5 gives 10 ms, 96 and more 100 ms.
    float redrawSize = 32.0f;
    /// Stamp opacity set at stroke start, 0..1.
    float flow = 1.0f;
    /// Multiplier of the redraw interval.
    float redrawScale = 1.0f;
    /// Interval of the timed stamping engine in ms (with useStrokeTimer).
    int32_t timerInterval = 1000;
    /// 0 linear, 1 smoothed, 2 along the guide curve, 3 smoothed when a
    /// guide curve is given.
    int32_t interpolation = 1;
    /// The guide curve for interpolation 2 and 3 (not owned), or null.
    void* guideCurve = nullptr;
    /// Marker mode: paint mode 1, the colour desaturated with
    /// scaleSaturation.
    bool useMarkerBlend = false;
    /// Keep stamping while the pen rests.
    bool useStrokeTimer = false;
    bool rotateToStroke = false;
    bool scaleSaturation = false;
    /// Paint mode 0..4 of the paint chain (1 marker, 2 to 4 smear).
    int32_t paintMode = 0;
};
