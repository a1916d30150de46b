/*
 * Applies a colour adjustment to the current layer as an undoable step. One function turns a kind
 * and four numbers into a ColorAdjustParm; the other opens an undo group, applies those parameters
 * to the layer while the group is open, then closes it and redraws.
 */
#include "Application/Actions/TpAdjustColorCommand.h"

#include "Application/Actions/TpCanvasOperations.h"
#include "Application/Actions/TpUndoBridge.h"

#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Stores/ColorAdjustParm.h"

#include <cmath>

namespace {

constexpr int32_t kAllTones = 3;

// Colour balance directions.
constexpr int32_t kRed = 0, kYellow = 1, kGreen = 2, kCyan = 3, kBlue = 4, kMagenta = 5;

void setHueSaturationLightness(ColorAdjustParm& parm, float hue, float saturation,
                               float lightness) {
    parm.setMode(HueAdjustMode::Shift);
    const float huePair[2] = {0.0f, hue};
    const float saturationPair[2] = {0.0f, saturation};
    const float lightnessPair[2] = {0.0f, lightness};
    parm.setHueSaturationLightness(huePair, saturationPair, lightnessPair);
}

} // namespace

// The first switch fills in the values and the second sets the kind. A kind not listed gets no
// values and becomes Invert.
ColorAdjustParm imageColorAdjustment(int32_t kind, float p0, float p1, float p2, float p3) {
    ColorAdjustParm parm;
    switch (kind) {
    case kImageColorBrightnessContrast:
        parm.setBrightnessContrast(kAllTones, p0, p1);
        break;
    case kImageColorHueSaturation:
        // A lightness of exactly 0 is passed as 0.01, while any other value, such as -0.3, goes
        // through unchanged.
        setHueSaturationLightness(parm, p0, p1, p2 == 0.0f ? 0.01f : p2);
        break;
    case kImageColorBalance:
        // The sign picks one of two opposite colours and the magnitude is the strength: p0 = 0.4
        // adds 0.4 of blue, p0 = -0.4 adds 0.4 of yellow. Zero falls to the second colour with
        // strength 0.
        parm.addColorBalance(kAllTones, p0 > 0.0f ? kBlue : kYellow, std::fabs(p0));
        parm.addColorBalance(kAllTones, p1 > 0.0f ? kGreen : kMagenta, std::fabs(p1));
        parm.addColorBalance(kAllTones, p2 > 0.0f ? kRed : kCyan, std::fabs(p2));
        parm.setTintGreys(p3 > 0.0f);
        break;
    case kImageColorGrayscale:
        // Grayscale is a hue and saturation adjustment with fixed values, so p0 to p3 have no
        // effect on it.
        setHueSaturationLightness(parm, 0.0f, -1.0f, 0.1f);
        break;
    default:
        break;
    }
    switch (kind) {
    case kImageColorBrightnessContrast:
        parm.setKind(ColorAdjustKind::BrightnessContrast);
        break;
    case kImageColorHueSaturation:
    case kImageColorGrayscale:
        parm.setKind(ColorAdjustKind::HueSaturationLightness);
        break;
    case kImageColorBalance:
        parm.setKind(ColorAdjustKind::ColorBalance);
        break;
    default:
        parm.setKind(ColorAdjustKind::Invert);
        break;
    }
    return parm;
}

TpAdjustColorCommand::TpAdjustColorCommand(ktUndo::Group* group)
    : ktUndo::Command(group, nullptr) {}

TpAdjustColorCommand::~TpAdjustColorCommand() = default;

bool adjustImageColor(int32_t kind, float p0, float p1, float p2, float p3) {
    if (!ktUndo::Manager::instance())
        return false;
    PaintManager& paint = thePaintManager();
    // Comes before the new group is opened, so that paint still pending from earlier work is not
    // recorded as part of this step.
    paint.flushPendingPaint();
    ktUndo::Group* group = newUndoGroup("AdjustColor");
    if (!group)
        return false;
    setOpenUndoGroup(group);
    auto* command = new TpAdjustColorCommand(group);
    ktWaitCursor wait;

    const int32_t stack = paint.getCurrentStackHandle();
    const int32_t layer =
        paint.getLayerHandle(paint.getCurrentLayerIndex(PaintManager::kCurrent), stack);
    const ColorAdjustParm parm = imageColorAdjustment(kind, p0, p1, p2, p3);
    // The layer's record joins the open group through the undo callback.
    paint.applyColorAdjustment(layer, stack, &parm);

    // The open group is shared state, so it must be cleared on every path after it was set. No
    // return lies between the two calls; one added there would have to clear it too, or later
    // records could join this group.
    setOpenUndoGroup(nullptr);
    redrawCurrentCanvas();
    return command->doIt();
}
