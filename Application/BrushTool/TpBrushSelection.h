#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Values/TpBrushParameters.h"

/// The brush in use: its parameter set and the colour it paints with. The
/// first brush is the factory default record; choosing a brush or replaying
/// a recorded stroke makes another set current. Stroke-down events take a
/// snapshot of both.
/// Threads: UI thread.

/// The factory default record: spacing bias 1, no jitter, no flags, profile
/// 0, radius 1.7 to 1.7, opacity 0.4 to 0.5, squish 1, angle 0, paint
/// opacity 1, no smear, media type 1, stamp blend style 0.
const TpBrushParameters& defaultBrushParameters();

/// The current brush parameter set (the default record until one is set).
const TpBrushParameters& currentBrushParameters();
/// Makes a copy of the set the current brush.
void setCurrentBrushParameters(const TpBrushParameters& parameters);

/// The colour the brush paints with.
ktColor currentPaintColor();
void setCurrentPaintColor(const ktColor& color);
