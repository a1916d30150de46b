#pragma once

#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Values/TpBrushParameters.h"

class PaintParams;
struct StrokeSettings;

/// The brush in use: its parameter set and the colour it paints with, and
/// their translation into the paint manager's paint parameters and stroke
/// settings. The first brush is the pen template (`brushTemplate` (1));
/// choosing a brush or replaying a recorded stroke makes another set
/// current.
/// Stroke-down events take a snapshot of the set.
/// Threads: UI thread.

/// The current brush parameter set (the pen template until one is set).
const TpBrushParameters& currentBrushParameters();
/// Makes a copy of the set the current brush and applies it to the paint
/// manager: the stamp cache is emptied, the paint parameters and stroke
/// settings are filled from it (`applyBrushParameters`, then its texture,
/// `setBrushTextureSource`) and set (the paint parameters forced), and
/// blur (media type 12) or sharpen (13) is turned on with the brush's angle
/// as radius (and its squish as sharpness), or both off for any other
/// brush. Ignored by the paint manager during a stroke.
void setCurrentBrushParameters(const TpBrushParameters& parameters);

/// Makes the current parameter set of the preset with that id (asked of
/// the installed preset source) the current brush; an unknown id gives the
/// source's default set. Nothing without a source.
void selectBrush(int32_t presetId);

/// Fills the two records from a brush: radius and opacity ranges, smear,
/// profile; the stroke's spacing, jitters and flags, its redraw size and
/// flow (the brush's largest radius and opacity), smoothed interpolation
/// and the paint mode (the stamp blend style). A brush with the stroke
/// timer gets a 10 ms timer and flow 0.6 (else 0 ms and 1.0); the marker
/// nibs (media types 14 to 19) and the do-it-yourself brush (23) take their
/// wetness as flow; a marker (4) scales saturation. Strength and blending
/// come from the brush only for the smear blend styles (2 to 4) and media
/// type 23; otherwise they keep the record's values. Both texture sources
/// are cleared.
void applyBrushParameters(const TpBrushParameters& parameters, PaintParams& paint,
                          StrokeSettings& stroke);

/// A brush that erases: its paint opacity is exactly 0.
bool isEraserBrush(const TpBrushParameters& parameters);

/// The colour the brush paints with; setting it also hands it to the paint
/// manager (outside a stroke), whose colour the next stroke-down event
/// records.
ktColor currentPaintColor();
void setCurrentPaintColor(const ktColor& color);

/// While not 0 (the brush editor's capture modes) a pen-down on the canvas
/// does not paint.
int isBrushInputSuspended();
void setBrushInputSuspended(int mode);
