/*
 * Holds the brush in use and passes it to the paint manager. A chosen preset id is recorded in
 * gSelection, its parameters are copied into current(), and setCurrentBrushParameters() translates
 * that copy into paint and stroke settings. Flipping to the eraser replaces only the active id and
 * the parameters, while the chosen id waits for the flip back. A texture captured from the canvas
 * is read out of the paint manager's settings, so it has to be saved before the next brush is
 * applied.
 */
#include "Application/BrushTool/TpBrushSelection.h"

#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Application/BrushTool/TpBrushTextureSource.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/StrokeSettings.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"
#include "Application/Actions/TpActionHooks.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"

#include <vector>

using ktString::IString;

namespace {

// Media types with a meaning of their own here.
constexpr int32_t kPencil = 0;
constexpr int32_t kMarker = 4;
constexpr int32_t kBlur = 12;
constexpr int32_t kSharpen = 13;
constexpr int32_t kFirstMarkerNib = 14;
constexpr int32_t kLastMarkerNib = 19;
constexpr int32_t kDoItYourself = 23;

// Until a brush is chosen, the pencil draws.
TpBrushParameters& current() {
    static TpBrushParameters parameters = brushTemplate(kPencil);
    return parameters;
}

ktColor& paintColor() {
    static ktColor color(0.0f, 0.0f, 0.0f, 1.0f);
    return color;
}

// A mode, not a counter: the setter overwrites it, so suspensions do not nest.
int gInputSuspended = 0;

// The selection; all zero at start.
struct BrushSelectionState {
    // The id painted with: the eraser preset's while flipped, even though current names another
    // brush.
    int32_t active = 0;
    int32_t current = 0;
    // The id that current last replaced; choosing the same id again leaves it alone.
    int32_t previous = 0;
    // The last selected id that is not an eraser; leaveEraserBrush() returns to it.
    int32_t lastPaint = 0;
    bool flipped = false;
    bool imageCaptured = false;
    // Set once parameters have gone to the paint manager; before that there is no brush whose
    // captured texture could be saved.
    bool anyMadeCurrent = false;
    /// The brush in use is a preset's (false from start-up until a preset
    /// is chosen: the starting brush is a template of no preset).
    bool presetInUse = false;
};
BrushSelectionState gSelection;

// A texture taken from the canvas is kept as the brush's texture. It goes
// to the user's folder only: an installed texture's name gets a new name
// there, so the installation is never written and the user's texture is
// not hidden behind the installed one of the same name.
CapturedTextureSaver gCapturedTextureSaver = nullptr;

void saveCapturedTexture(const TpBrushParameters& painting) {
    TpCustomBrushManager* textures = TpCustomBrushManager::instance();
    const ilImageRef image = brushShapeImage(painting.customBrushType);
    if (!textures || !image)
        return;
    IString name = painting.customBrushName;
    const IString installedFolder = textures->installedTextureFolder();
    if (!installedFolder.isEmpty() && ktOS::exists(ktOS::joinPath(installedFolder, name).asWChar()))
        name = textures->newTextureName();
    const bool saved = gCapturedTextureSaver
                           ? gCapturedTextureSaver(image.get(), name, painting.customBrushType)
                           : textures->saveTexture(image.get(), name);
    // The preset must learn the new name, or it would go on naming the installed texture.
    if (saved && name != painting.customBrushName)
        if (TpBrushPresetSource* source = brushPresetSource())
            source->setTextureName(painting.cmdId, name);
}

TpBrushParameters presetParameters(int32_t id) {
    TpBrushPresetSource* source = brushPresetSource();
    return source ? source->getParameters(id) : TpBrushParameters();
}

bool isSmearStyle(int32_t style) {
    return style >= 2 && style <= 4;
}

} // namespace

const TpBrushParameters& currentBrushParameters() {
    return current();
}

// Changes only the two structures passed in; the caller hands them to the paint manager. Fields
// not assigned here keep the values they came with, among them modeParam2 and modeParam3 for
// brushes that are neither smear style nor type 23.
void applyBrushParameters(const TpBrushParameters& p, PaintParams& paint, StrokeSettings& stroke) {
    paint.radiusMin = p.minRadius;
    paint.radiusMax = p.maxRadius;
    paint.opacityMin = p.minOpacity;
    paint.opacityMax = p.maxOpacity;
    paint.useTargetSource = p.smear;
    paint.profile.index = p.profile;

    stroke.rotationJitter = p.rotationJitter;
    stroke.opacityJitter = p.opacityJitter;
    stroke.colorJitterH = p.colorJitterH;
    stroke.colorJitterS = p.colorJitterS;
    stroke.colorJitterL = p.colorJitterL;
    stroke.radiusJitter = p.radiusJitter;
    stroke.spacingBias = p.spacingBias;
    stroke.spacingNoise = p.spacingNoise;
    stroke.useMarkerBlend = p.useMarkerBlend;
    stroke.useStrokeTimer = p.useStrokeTimer;
    stroke.rotateToStroke = p.rotateToStroke;
    stroke.scaleSaturation = p.scaleSaturation;
    stroke.redrawSize = p.maxRadius;
    stroke.flow = p.maxOpacity;
    stroke.interpolation = 1;
    stroke.paintMode = p.stampBlendStyle;

    // The paint's first mode parameter is its flow; the timed stroke lays
    // thinner stamps more often.
    if (p.useStrokeTimer) {
        stroke.timerInterval = 10;
        paint.modeParam1 = 0.6f;
    } else {
        stroke.timerInterval = 0;
        paint.modeParam1 = 1.0f;
    }
    // Has to follow the timer choice: for types 14 to 19 and 23 the wetness replaces the 0.6 or
    // 1.0 just set.
    if ((p.mediaType >= kFirstMarkerNib && p.mediaType <= kLastMarkerNib) ||
        p.mediaType == kDoItYourself)
        paint.modeParam1 = p.wetness;
    if (p.mediaType == kMarker)
        stroke.scaleSaturation = true;
    if (isSmearStyle(p.stampBlendStyle) || p.mediaType == kDoItYourself) {
        paint.modeParam2 = p.strength;
        paint.modeParam3 = p.blending;
    }
    // Drops the former brush's textures; setCurrentBrushParameters() then calls
    // setBrushTextureSource() for the new ones.
    paint.setSource1(nullptr);
    paint.setSource2(nullptr);
}

void setCurrentBrushParameters(const TpBrushParameters& parameters) {
    current() = parameters;
    gSelection.anyMadeCurrent = true;
    const TpBrushParameters& p = current();
    PaintManager& manager = thePaintManager();
    manager.clearStampCache();
    PaintParams paint = *manager.getPaintParams();
    StrokeSettings stroke = *manager.getStrokeSettings();
    applyBrushParameters(p, paint, stroke);
    setBrushTextureSource(p, paint);
    // Blur and sharpen brushes use angle as their filter radius, and sharpen uses squish as its
    // sharpness. Any other type switches both modes off, so that no filter stays on from an
    // earlier brush.
    if (p.mediaType == kBlur) {
        manager.setBlurRadius(p.angle);
        manager.setBlurMode(true, true);
    } else if (p.mediaType == kSharpen) {
        manager.setSharpenRadius(p.angle);
        manager.setSharpness(p.squish);
        manager.setSharpenMode(true, true);
    } else {
        manager.setBlurMode(false, true);
        manager.setSharpenMode(false, true);
    }
    manager.setStrokeSettings(stroke);
    manager.setPaintParams(paint, true);
}

int32_t activeBrushId() {
    return gSelection.active;
}

int32_t currentBrushId() {
    return gSelection.current;
}

int32_t previousBrushId() {
    return gSelection.previous;
}

int32_t lastPaintBrushId() {
    return gSelection.lastPaint;
}

bool isBrushFlippedToEraser() {
    return gSelection.flipped;
}

// Moves only the ids; the parameters and the active id stay. With current 5 and previous 3,
// setting 8 gives current 8 and previous 5 and returns 5, while setting 5 again changes nothing
// and keeps the way back to 3.
int32_t setCurrentBrushId(int32_t id) {
    const int32_t old = gSelection.current;
    if (id != old) {
        gSelection.previous = old;
        gSelection.current = id;
    }
    return old;
}

void selectBrush(int32_t presetId) {
    TpBrushPresetSource* source = brushPresetSource();
    if (!source)
        return;
    const int32_t id = source->hasPreset(presetId) ? presetId : 0;
    if (!isEraserBrush(id))
        gSelection.lastPaint = id;
    (void)setCurrentBrushId(id);
    // While flipped the eraser stays in use; the id recorded above takes effect in
    // flipBrushBack().
    if (gSelection.flipped)
        return;
    // The capture belongs to the brush painted with until now, under the
    // texture name its preset holds now: the brush editor gives the preset a
    // new name when a capture ends, while the copy painted with still names
    // the old texture, which other brushes may share.
    const TpBrushParameters painting =
        source->hasPreset(gSelection.active) ? source->getParameters(gSelection.active) : current();
    if (gSelection.imageCaptured && gSelection.anyMadeCurrent &&
        !painting.customBrushName.isEmpty()) {
        saveCapturedTexture(painting);
        gSelection.imageCaptured = false;
    }
    // The active id must change before the refresh, which picks its picture by activeBrushId().
    gSelection.active = id;
    setCurrentBrushParameters(source->getParameters(id));
    gSelection.presetInUse = true;
    refreshBrushModeIndicator();
}

bool isPresetInUse() {
    return gSelection.presetInUse || gSelection.flipped;
}

// Selecting the previous id makes the current one previous, so two calls return to the start:
// current 8 and previous 5 become 5 and 8, then 8 and 5. A previous preset with media type -1 is
// replaced by brush 0.
void selectPreviousBrush() {
    const int32_t previous = gSelection.previous;
    selectBrush(presetParameters(previous).mediaType == -1 ? 0 : previous);
}

void flipBrushToEraser() {
    gSelection.active = kEraserPresetId;
    setCurrentBrushParameters(presetParameters(kEraserPresetId));
    refreshBrushModeIndicator();
    gSelection.flipped = true;
}

// Takes the id chosen by now, not the one from before the flip: with 5 chosen, a flip,
// selectBrush(8) and the flip back end on 8.
void flipBrushBack() {
    gSelection.active = gSelection.current;
    setCurrentBrushParameters(presetParameters(gSelection.current));
    refreshBrushModeIndicator();
    gSelection.flipped = false;
}

// Acts only when the chosen id is an eraser. The id moves to lastPaint before the hooks run, so
// they find the new one. While flipped, only the id moves and the eraser stays on.
void leaveEraserBrush() {
    if (!isEraserBrush(gSelection.current))
        return;
    (void)setCurrentBrushId(gSelection.lastPaint);
    TpActionHooks& hooks = actionHooks();
    if (hooks.isPaneUIEnabled && hooks.isPaneUIEnabled() && hooks.showBrushPane)
        hooks.showBrushPane(false, false);
    if (hooks.refreshBrushEditor)
        hooks.refreshBrushEditor();
    if (!gSelection.flipped) {
        selectBrush(gSelection.lastPaint);
        refreshBrushModeIndicator();
    }
}

bool isEraserBrush(int32_t presetId) {
    return isEraserBrush(presetParameters(presetId));
}

void setBrushImageCaptured(bool captured) {
    gSelection.imageCaptured = captured;
}

bool isBrushImageCaptured() {
    return gSelection.imageCaptured;
}

void setCapturedTextureSaver(CapturedTextureSaver saver) {
    gCapturedTextureSaver = saver;
}

// Resets ids, flags and the parameter copy, but not the paint manager, which keeps its settings
// until setCurrentBrushParameters() runs.
void resetBrushSelection() {
    gSelection = BrushSelectionState();
    // The pencil's template is the first preset's record.
    gSelection.presetInUse = true;
    current() = brushTemplate(kPencil);
}

// Returns a four-channel copy of a texture in the current paint: source1 for "shape" in any letter
// case, source2 for any other name. The reference is empty when there is no picture, its size is
// zero or it cannot be read.
ilImageRef brushShapeImage(const IString& textureType) {
    const PaintParams paint = *thePaintManager().getPaintParams();
    const bool shape = textureType.compareNoCase(IString(u"shape")) == 0;
    ImagePaintObj* source = shape ? paint.source1 : paint.source2;
    ilImage* image = source ? source->image() : nullptr;
    if (!image)
        return ilImageRef();
    const int32_t width = image->getWidth();
    const int32_t height = image->getHeight();
    if (width <= 0 || height <= 0)
        return ilImageRef();
    auto* copy = new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                   DimensionOrder::Interleaved);
    ilImageRef held(copy);
    copy->validate();
    auto* pixels = static_cast<uint8_t*>(copy->getBuffer());
    if (!pixels)
        return ilImageRef();
    if (shape) {
        // The shape's first channel, spread over grey opaque pixels.
        const ilImageRef first = firstChannelOf(image);
        auto* firstImage = dynamic_cast<ilDKMemoryImg*>(first.get());
        // The loop below reads width * height bytes from the channel, so a different size has to
        // be refused.
        const bool sameSize =
            firstImage && firstImage->getWidth() == width && firstImage->getHeight() == height;
        const auto* grey =
            sameSize ? static_cast<const uint8_t*>(firstImage->getBuffer()) : nullptr;
        if (!grey)
            return ilImageRef();
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        for (size_t i = 0; i < count; ++i) {
            pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = grey[i];
            pixels[4 * i + 3] = 255;
        }
        return held;
    }
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4);
    if (image->readRegion(0, 0, 0, width, height, 1, pixels, 0, 0, 0, width, height, 1, &layout) !=
        0)
        return ilImageRef();
    return held;
}

bool isEraserBrush(const TpBrushParameters& parameters) {
    // Exact comparison: a brush with an opacity of 0.01 still counts as paint.
    return parameters.paintOpacity == 0.0f;
}

ktColor currentPaintColor() {
    return paintColor();
}

void setCurrentPaintColor(const ktColor& color) {
    paintColor() = color;
    thePaintManager().setPaintColor(color, false);
}

int isBrushInputSuspended() {
    return gInputSuspended;
}

void setBrushInputSuspended(int mode) {
    gInputSuspended = mode;
}
