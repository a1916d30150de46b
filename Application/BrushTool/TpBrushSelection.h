#pragma once

#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

class PaintParams;
struct StrokeSettings;

/// The brush in use: its parameter set and the colour it paints with, and
/// their translation into the paint manager's paint parameters and stroke
/// settings. The first brush is the pencil template (`brushTemplate` (0));
/// choosing a brush or replaying a recorded stroke makes another set
/// current.
/// Stroke-down events take a snapshot of the set.
/// Threads: UI thread.

/// The current brush parameter set (the pencil template until one is set).
const TpBrushParameters& currentBrushParameters();
/// Makes a copy of the set the current brush and applies it to the paint
/// manager: the stamp cache is emptied, the paint parameters and stroke
/// settings are filled from it (`applyBrushParameters`, then its texture,
/// `setBrushTextureSource`) and set (the paint parameters forced), and
/// blur (media type 12) or sharpen (13) is turned on with the brush's angle
/// as radius (and its squish as sharpness), or both off for any other
/// brush. Ignored by the paint manager during a stroke.
void setCurrentBrushParameters(const TpBrushParameters& parameters);

// The selection. The user chooses a preset (`currentBrushId`, the one
// before it `previousBrushId`, the last one that is no eraser
// `lastPaintBrushId`); the brush paints with `activeBrushId`: the choice,
// or the eraser preset (10) while the pen's eraser end is in use. Choosing
// while flipped changes the choice only; flipping back paints with it.

/// The eraser preset the pen's eraser end paints with.
constexpr int32_t kEraserPresetId = 10;
int32_t activeBrushId();
int32_t currentBrushId();
int32_t previousBrushId();
int32_t lastPaintBrushId();
bool isBrushFlippedToEraser();
/// A new choice moves the old one to `previousBrushId`; answers the old.
int32_t setCurrentBrushId(int32_t id);
/// Chooses the preset (an unknown id chooses 0) and, unless the brush is
/// flipped to the eraser, paints with it and shows its mode indicator. A
/// texture captured from the canvas since the last choice is saved first.
/// Nothing without a preset source.
void selectBrush(int32_t presetId);
/// Whether the brush in use is a preset's: false from start-up until a
/// preset is chosen, while the starting brush paints.
bool isPresetInUse();
/// Chooses the previous preset again; preset 0 when it no longer exists.
void selectPreviousBrush();
/// The eraser preset paints until `flipBrushBack`.
void flipBrushToEraser();
/// Paints with the chosen preset again.
void flipBrushBack();
/// When the chosen preset is an eraser: back to the last painting preset
/// (chosen even while flipped, painting only when not).
void leaveEraserBrush();
/// The preset source's set for the id erases.
bool isEraserBrush(int32_t presetId);
/// Marks a texture taken from the canvas into the current brush, to be
/// saved as the brush's texture at the next choice.
void setBrushImageCaptured(bool captured);
bool isBrushImageCaptured();
/// Who keeps a captured texture: writes the picture as the user's texture
/// of that name and makes its icons (type "texture" or "shape"); answers
/// whether the texture was written. The brush editor installs it; null
/// writes the texture file only.
using CapturedTextureSaver = bool (*)(ilImage* image, const ktString::IString& name,
                                      const ktString::IString& type);
void setCapturedTextureSaver(CapturedTextureSaver saver);
/// Back to the start: nothing chosen, the pencil template current (tests
/// and a new session).
void resetBrushSelection();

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

/// The texture of the paint manager's current paint parameters in the form
/// it is saved in: a copy of source 2 for a colour texture; for a "shape"
/// (any case), source 1 as a grey four-channel image with alpha 255. Null
/// when the brush has no such texture.
ilImageRef brushShapeImage(const ktString::IString& textureType);

/// The built-in mode indicator picture of the preset's media type
/// ("modeIndicator_pencil.png" for the pencil and any type without one).
ktString::IString modeIndicatorImageName(int32_t presetId);
/// While the brush is the current tool, shows the mode indicator of the
/// painting preset in the lagoon: the built-in picture of its media type,
/// the picture named after its palette icon, or its icon composed onto
/// the indicator frame at both display scales.
void refreshBrushModeIndicator();
/// The preset's icon (`iconName`, "@2x" names for the double scale)
/// trimmed to its painted pixels, scaled to `side` pixels on its longer
/// side and centred on a copy of the frame. Null without an icon, without
/// a frame, or when the icon has no painted pixel.
ilImageRef composeModeIndicator(ilImage* icon, ilImage* frame, int32_t side);

/// The colour the brush paints with; setting it also hands it to the paint
/// manager (outside a stroke), whose colour the next stroke-down event
/// records.
ktColor currentPaintColor();
void setCurrentPaintColor(const ktColor& color);

/// While not 0 (the brush editor's capture modes) a pen-down on the canvas
/// does not paint.
int isBrushInputSuspended();
void setBrushInputSuspended(int mode);
