/*
 * Carries out crop, grow, scale, flip and rotate on the current layer stack. An undoable operation
 * gets a group, makes it the open one so that the paint core's layer records join it, builds its
 * application command in it, does the layer work and closes it again. Whether the command runs
 * before or after the layer work differs, because the clearing and scaling helpers read the canvas
 * bounds at the moment they are called. Small scope classes put back the paint modes and the
 * current stack on the way out.
 */
#include "Application/Actions/TpCanvasOperations.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpBlockRedrawCommand.h"
#include "Application/Actions/TpCanvasCommands.h"
#include "Application/Actions/TpCropCommand.h"
#include "Application/Actions/TpEnterProxyCommand.h"
#include "Application/Actions/TpFlipCommand.h"
#include "Application/Actions/TpGrowCanvasCommand.h"
#include "Application/Actions/TpRotateCommand.h"
#include "Application/Actions/TpScaleCanvasCommand.h"
#include "Application/Actions/TpUndoBridge.h"

#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/PntUndoStroke.h"
#include "Components/PaintCore/Memory/ImageBox.h"

#include <cstdio>

namespace {

constexpr int32_t kCurrent = PaintManager::kCurrent;

/// Switches the blur and sharpen paint modes off for its lifetime, so that
/// the layer work does not rebuild filter sources on every layer.
class PaintModesOff {
public:
    // Both modes are read before the body switches them off; the destructor puts them back in the
    // reverse order.
    PaintModesOff() : blur_(paint().getBlurMode()), sharpen_(paint().getSharpenMode()) {
        paint().setBlurMode(false, true);
        paint().setSharpenMode(false, true);
    }
    ~PaintModesOff() {
        paint().setSharpenMode(sharpen_, true);
        paint().setBlurMode(blur_, true);
    }
    PaintModesOff(const PaintModesOff&) = delete;
    PaintModesOff& operator=(const PaintModesOff&) = delete;

private:
    static PaintManager& paint() { return thePaintManager(); }
    bool blur_;
    bool sharpen_;
};

// Starts as an empty box of depth 1; the paint core fills in only the corner and the two sides.
ImageBox currentCanvasBounds() {
    ImageBox box(0, 0, 0, 0, 0, 1);
    thePaintManager().getCanvasBounds(&box.x, &box.y, &box.nx, &box.ny, kCurrent);
    return box;
}

/// Selects each layer of the current stack in turn (redrawing when `force`
/// is set) and clears its pixels outside the box with a paint-core record;
/// the layer that was current is selected again.
void clearEveryLayerOutside(const ImageBox& box, bool force, bool forceBack) {
    PaintManager& paint = thePaintManager();
    const int32_t current = paint.getCurrentLayerIndex(kCurrent);
    const int32_t count = paint.getLayerCount(kCurrent);
    // Layer positions count from 1, so the last one equals the layer count.
    for (int32_t position = 1; position <= count; ++position) {
        paint.setCurrentLayer(position, kCurrent, force, false);
        paint.clearLayerRect(box, paint.getLayerHandle(position, kCurrent), true);
    }
    paint.setCurrentLayer(current, kCurrent, forceBack, false);
}

void markDocumentModified() {
    if (actionHooks().setDocumentModified)
        actionHooks().setDocumentModified(true);
}

/// Makes the stack current for its lifetime when it is not.
class CurrentStackScope {
public:
    explicit CurrentStackScope(int32_t stack)
        : previous_(thePaintManager().getCurrentStackHandle()) {
        // previous_ doubles as a flag: kCurrent means that no switch was made and the destructor
        // has nothing to put back. A stack that is already current is therefore not selected a
        // second time.
        if (stack != kCurrent && stack != previous_)
            thePaintManager().setCurrentStack(stack);
        else
            previous_ = kCurrent;
    }
    ~CurrentStackScope() {
        if (previous_ != kCurrent)
            thePaintManager().setCurrentStack(previous_);
    }
    CurrentStackScope(const CurrentStackScope&) = delete;
    CurrentStackScope& operator=(const CurrentStackScope&) = delete;

private:
    int32_t previous_;
};

} // namespace

void shiftViewTransform(int32_t dx, int32_t dy) {
    PaintManager& paint = thePaintManager();
    const CanvasTransform* shown = paint.getStackTransform(kCurrent);
    if (!shown)
        return;
    // The change is made on a copy and handed back through setStackTransform; the record the paint
    // core shows is not written to directly.
    CanvasTransform moved = *shown;
    // The shift is in canvas pixels and the translation in view units, hence the factor: at scale
    // 2 a dx of 10 lowers tx by 20.
    moved.tx -= moved.sx * float(dx);
    moved.ty -= moved.sy * float(dy);
    paint.setStackTransform(moved, kCurrent);
}

void shiftStackOrigin(int32_t dx, int32_t dy) {
    PaintManager& paint = thePaintManager();
    int32_t x = 0, y = 0;
    paint.getStackOrigin(&x, &y, kCurrent);
    paint.setStackOrigin(x - dx, y - dy, kCurrent);
}

void clearOutsideCanvas(int32_t stack) {
    // Has to come first, since the bounds and the layer loop below both work on whichever stack is
    // current.
    CurrentStackScope scope(stack);
    clearEveryLayerOutside(currentCanvasBounds(), false, true);
}

void setCanvasBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t stack) {
    CurrentStackScope scope(stack);
    PaintManager& paint = thePaintManager();
    // A canvas set directly is where the document starts: nothing of it is
    // an undo step.
    const bool wasSuspended = paint.setUndoSuspended(true);
    // The old corner is read once, before either shift, so that view and origin move by the same
    // amount. A corner going from 100 to 40 gives dx -60, which raises the origin's x by 60.
    const ImageBox canvas = currentCanvasBounds();
    shiftViewTransform(x - canvas.x, y - canvas.y);
    shiftStackOrigin(x - canvas.x, y - canvas.y);
    resizeCanvas(width, height);
    // Follows the resize because it reads the canvas bounds afresh, and comes before undo is
    // resumed so that the clearing stays out of the undo history.
    clearOutsideCanvas(kCurrent);
    (void)paint.setUndoSuspended(wasSuspended);
    if (actionHooks().refitView)
        actionHooks().refitView();
}

void redrawCurrentCanvas() {
    PaintManager& paint = thePaintManager();
    ImageBox box;
    paint.getCanvasBox(&box, kCurrent);
    paint.invalidateViewRegion(box, true, kCurrent);
    paint.redrawCurrentStack();
}

bool cropCanvas(const ImageBox& oldBox, const ImageBox& newBox, bool keepNewBox,
                ktUndo::Group* group) {
    ktWaitCursor wait;
    if (!group)
        group = newUndoGroup("CropCommand");
    if (!group)
        return false;
    setOpenUndoGroup(group);
    auto* command = new TpCropCommand(group, nullptr, oldBox, newBox, keepNewBox);
    const bool result = command->doIt();
    // Runs after the command so that the bounds it reads are those of the cropped canvas.
    clearOutsideCanvas(kCurrent);
    // A group passed in by the caller is closed here too; a caller with more layer records to add
    // must open it again.
    setOpenUndoGroup(nullptr);
    return result;
}

bool growCanvas(const ImageBox& oldBox, const ImageBox& newBox) {
    ktWaitCursor wait;
    ktUndo::Group* group = newUndoGroup("GrowCanvasCommand");
    if (!group)
        return false;
    setOpenUndoGroup(group);
    auto* command = new TpGrowCanvasCommand(group, oldBox, newBox);
    // Done while the canvas still has its old size: pixels lying hidden outside the old box would
    // otherwise appear in the added area.
    clearEveryLayerOutside(oldBox, true, true);
    (void)command->doIt();
    setOpenUndoGroup(nullptr);
    return true;
}

bool scaleCanvas(const ImageBox& oldBox, float oldResolution, int32_t oldUnit,
                 const ImageBox& newBox, float newResolution, int32_t newUnit,
                 ktUndo::Group* group) {
    const TpActionHooks& hooks = actionHooks();
    // Refused before a group is made, so a failed call leaves no empty group behind.
    if (!hooks.hasViewController || !hooks.hasViewController())
        return false;
    ktWaitCursor wait;
    if (!group)
        group = newUndoGroup("ScaleCanvasCommand");
    if (!group)
        return false;
    const bool changed = oldBox != newBox;
    // Undoing or redoing the group runs the commands in turn: the display is
    // held from the first to the last and the view refits once.
    if (changed)
        new TpBlockRedrawCommand(group, true, true);
    auto* command = new TpScaleCanvasCommand(group, oldBox, oldResolution, oldUnit, newBox,
                                             newResolution, newUnit);
    bool wasHeld = false;
    if (changed) {
        // The earlier state of the hold is kept, so that a display the caller already held is not
        // released at the end.
        wasHeld = hooks.holdDisplay ? hooks.holdDisplay(true) : false;
        setOpenUndoGroup(group);
        // Converted before dividing, as whole numbers would lose the fraction: 1500 over 1000
        // gives 1.5, not 1.
        const float sx = float(newBox.nx) / float(oldBox.nx);
        const float sy = float(newBox.ny) / float(oldBox.ny);
        if (hooks.scaleLayersJob) {
            hooks.scaleLayersJob(sx, sy, kCurrent);
        } else {
            ktUtil::TaskProgress progress;
            scaleLayers(sx, sy, kCurrent, &progress);
        }
        markDocumentModified();
    }
    // Runs after the layers are scaled, because scaleLayers takes its centre from the canvas
    // bounds and needs the old ones. With equal boxes this is the only work done.
    const bool result = command->doIt();
    if (changed) {
        clearOutsideCanvas(kCurrent);
        setOpenUndoGroup(nullptr);
        // Built last so that a redo ends by releasing the display. It is not run here: the release
        // below is made by hand, and only when the display was not held before. The group owns the
        // command, so the pointer is not kept.
        new TpBlockRedrawCommand(group, false, true);
        if (!wasHeld) {
            if (hooks.holdDisplay)
                (void)hooks.holdDisplay(false);
            thePaintManager().refreshCurrentStack(true, true);
        }
    }
    return result;
}

// Only the horizontal scale decides. The limits belong to the upper range: exactly 0.5 keeps
// minify 1, and exactly 2 already takes magnify 2.
TpResampleFilters resampleFiltersForScale(float sx) {
    TpResampleFilters filters;
    filters.minify = sx < 0.5f ? 2 : 1;
    filters.magnify = sx < 2.0f ? 1 : 2;
    return filters;
}

void scaleLayers(float sx, float sy, int32_t stack, ktUtil::TaskProgress* progress) {
    PaintManager& paint = thePaintManager();
    int32_t stackHandle = stack;
    LayerStack* s = paint.resolveStack(&stackHandle);
    if (!s)
        return;
    // A proxy that is still open is left first, as the loop below enters and leaves one for each
    // layer.
    if (paint.isInProxy(stackHandle))
        (void)paint.exitProxy(stackHandle);

    // The layers' positions are reset to the display origin below, so the
    // centre is taken there too: the canvas centre plus the stack origin.
    int32_t x = 0, y = 0, width = 0, height = 0, originX = 0, originY = 0;
    paint.getCanvasBounds(&x, &y, &width, &height, stackHandle);
    paint.getStackOrigin(&originX, &originY, stackHandle);
    const float cx = float(x) + float(width) * 0.5f + float(originX);
    const float cy = float(y) + float(height) * 0.5f + float(originY);
    CanvasTransform scale;
    scale.reset();
    scale.sx = sx;
    scale.sy = sy;
    // Keeps the centre in place: with cx 500 and sx 2, tx is -500, and 500 maps to 1000 - 500 =
    // 500.
    scale.tx = cx - sx * cx;
    scale.ty = cy - sy * cy;
    scale.update();
    const TpResampleFilters filters = resampleFiltersForScale(scale.sx);

    const int32_t count = paint.getLayerCount(stackHandle);
    if (progress) {
        // The range takes the larger of the old and new side: a width of 1000 counts as 1500 at
        // scale 1.5 but stays 1000 at 0.5.
        const int32_t w = sx > 1.0f ? int32_t(float(width) * sx) : width;
        const int32_t h = sy > 1.0f ? int32_t(float(height) * sy) : height;
        progress->setRange(ktUtil::ProgressRange(w, h, count));
    }
    const int32_t current = paint.getCurrentLayerIndex(stackHandle);
    for (int32_t position = 1; position <= count; ++position) {
        paint.setCurrentLayer(position, stackHandle, false, false);
        // Looked up again after each selection instead of keeping pointers across the layer work.
        // A position without a layer simply gets no record.
        s = paint.resolveStack(&stackHandle);
        Layer* layer = s ? s->findLayer(position) : nullptr;
        if (layer && paint.isUndoEnabled()) {
            // Has to be built before the resampling below, since it is there to bring back the
            // layer's images as they are now.
            auto* record =
                new PntUndoStroke(&paint, stackHandle, position, s, layer, layer->colorImage.get(),
                                  layer->stencilImage.get(), "OxrStroke");
            // This reference keeps the record alive through the append; after the unref it must
            // not be used here.
            record->ref();
            // The record's command joins the open group.
            (void)paint.appendUndoRecord(record);
            record->unref();
        }
        enterLayerProxy(position, stackHandle);
        (void)paint.exitProxy(stackHandle);
        int32_t bx = 0, by = 0, bw = 0, bh = 0;
        paint.getLayerBounds(&bx, &by, &bw, &bh, false, position, stackHandle, false);
        // An empty layer has nothing to resample, and its position stays as it is.
        if (bw > 0 && bh > 0) {
            // The scale is about the canvas centre, so the layer turns about
            // the display origin for it; a pivot the user fixed moves with
            // the layer, one that follows the content keeps doing so.
            float px = 0.0f, py = 0.0f;
            bool fixed = false;
            paint.getLayerPosition(&px, &py, &fixed, position, stackHandle);
            paint.setLayerPosition(0.0f, 0.0f, 1, position, stackHandle);
            paint.commitLayerTransform(scale, 1, &position, filters.minify, filters.magnify,
                                       stackHandle, true);
            // The fixed pivot goes through the same mapping as the pixels: a px of 100 with sx 2
            // and tx -500 lands at -300, twice as far from the centre at 500 as before.
            if (fixed)
                paint.setLayerPosition(px * sx + scale.tx, py * sy + scale.ty, 1, position,
                                       stackHandle);
            else
                paint.setLayerPosition(0.0f, 0.0f, 0, position, stackHandle);
        }
        // The layers fill the first 98 percent, so the first of four reports 0.245; the rest comes
        // once the old layer is selected again. A stack without layers never reaches the division.
        if (progress)
            progress->setValue(float(position) * 0.98f / float(count));
    }
    paint.setCurrentLayer(current, stackHandle, false, false);
    if (progress)
        progress->setValue(1.0f);
}

bool flipImage(bool vertical, bool layerOnly) {
    ktWaitCursor wait;
    ktUndo::Group* group = newUndoGroup("FlipCommand");
    if (!group)
        return false;
    setOpenUndoGroup(group);
    auto* command = new TpFlipCommand(group, vertical ? 1 : 0, layerOnly);
    PaintManager& paint = thePaintManager();
    const ImageBox canvas = currentCanvasBounds();
    {
        // The inner block ends this scope before the redraw, so the canvas is drawn with the
        // user's blur and sharpen modes back in force.
        PaintModesOff modes;
        // Exactly one of the two directions is set in the paint-core calls below.
        const bool horizontal = !vertical;
        if (layerOnly) {
            const int32_t layer =
                paint.getLayerHandle(paint.getCurrentLayerIndex(kCurrent), kCurrent);
            paint.clearLayerRect(canvas, layer, true);
            paint.flipLayer(horizontal, vertical, true, layer);
        } else {
            std::fputs("FlipCommand::performCommand -- canvas\n", stdout);
            std::fflush(stdout);
            clearEveryLayerOutside(canvas, false, false);
            paint.flipCanvas(horizontal, vertical, kCurrent);
        }
    }
    setOpenUndoGroup(nullptr);
    redrawCurrentCanvas();
    // The pixels are already flipped by now; the application's part runs last, after the group has
    // been closed to layer records.
    return command->doIt();
}

// Opens no group itself: rotateCanvas has to open one first for the layer records to join.
void rotateLayers(bool clockwise, ktUtil::TaskProgress* progress) {
    PaintModesOff modes;
    clearEveryLayerOutside(currentCanvasBounds(), false, false);
    thePaintManager().rotateCanvas(clockwise, kCurrent, progress);
}

bool rotateCanvas(bool clockwise) {
    ktUndo::Group* group = newUndoGroup("Rotate");
    if (!group)
        return false;
    setOpenUndoGroup(group);
    auto* command = new TpRotateCommand(group, clockwise);
    ktWaitCursor wait;
    bool turned = true;
    // The job reports whether the layers were turned, and a false answer keeps the command below
    // from running. The direct call gives no answer and counts as turned.
    if (const auto job = actionHooks().rotateLayersJob) {
        turned = job(clockwise);
    } else {
        ktUtil::TaskProgress progress;
        rotateLayers(clockwise, &progress);
    }
    markDocumentModified();
    // Layers that were not turned keep the canvas as it was.
    const bool result = turned && command->doIt();
    // Reached whether or not the layers turned, so the group does not stay open for later,
    // unrelated records.
    setOpenUndoGroup(nullptr);
    return result;
}
