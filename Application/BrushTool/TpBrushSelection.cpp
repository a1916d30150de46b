#include "Application/BrushTool/TpBrushSelection.h"

#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Application/BrushTool/TpBrushTextureSource.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/StrokeSettings.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

namespace {

// Media types with a meaning of their own here.
constexpr int32_t kMarker = 4;
constexpr int32_t kBlur = 12;
constexpr int32_t kSharpen = 13;
constexpr int32_t kFirstMarkerNib = 14;
constexpr int32_t kLastMarkerNib = 19;
constexpr int32_t kDoItYourself = 23;

TpBrushParameters& current() {
    static TpBrushParameters parameters = brushTemplate(1);
    return parameters;
}

ktColor& paintColor() {
    static ktColor color(0.0f, 0.0f, 0.0f, 1.0f);
    return color;
}

int gInputSuspended = 0;

bool isSmearStyle(int32_t style) {
    return style >= 2 && style <= 4;
}

} // namespace

const TpBrushParameters& currentBrushParameters() {
    return current();
}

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
    if ((p.mediaType >= kFirstMarkerNib && p.mediaType <= kLastMarkerNib) ||
        p.mediaType == kDoItYourself)
        paint.modeParam1 = p.wetness;
    if (p.mediaType == kMarker)
        stroke.scaleSaturation = true;
    if (isSmearStyle(p.stampBlendStyle) || p.mediaType == kDoItYourself) {
        paint.modeParam2 = p.strength;
        paint.modeParam3 = p.blending;
    }
    paint.setSource1(nullptr);
    paint.setSource2(nullptr);
}

void setCurrentBrushParameters(const TpBrushParameters& parameters) {
    current() = parameters;
    const TpBrushParameters& p = current();
    PaintManager& manager = thePaintManager();
    manager.clearStampCache();
    PaintParams paint = *manager.getPaintParams();
    StrokeSettings stroke = *manager.getStrokeSettings();
    applyBrushParameters(p, paint, stroke);
    setBrushTextureSource(p, paint);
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

void selectBrush(int32_t presetId) {
    if (TpBrushPresetSource* source = brushPresetSource())
        setCurrentBrushParameters(source->getParameters(presetId));
}

bool isEraserBrush(const TpBrushParameters& parameters) {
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
