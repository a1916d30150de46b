/*
 * Runs guide drawings through the shared paint manager and supplies the view size, display factor
 * and blank images that go with them. A drawing saves the manager's state, makes or reselects a
 * guide stack, paints the passes and restores the state; once the state is saved, the failure
 * returns restore it as well. The helpers work on whichever stack is current, so the order of
 * these steps matters.
 */
#include "Application/Guides/TpGuidePainter.h"

#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Shell/Win32/ViewerParms.h"

#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/StrokeSettings.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

namespace {

bool (*gHighResolution)() = nullptr;

// What a guide drawing changes and puts back.
struct SavedPaintState {
    int32_t stack = -1;
    bool undoSuspended = false;
    PaintParams paint;
    StrokeSettings stroke;
    bool blur = false, sharpen = false;
    bool mirrorX = false, mirrorY = false;
};

// Does more than read: it also suspends undo and turns off blur, sharpen and both mirror flags.
// Each call therefore needs a matching `restorePaintState`. The paint and stroke settings are kept
// as copies, since the passes overwrite the manager's own.
SavedPaintState savePaintState(PaintManager& m) {
    SavedPaintState s;
    s.stack = m.getCurrentStackHandle();
    // The former setting is kept rather than assumed, so a drawing made while undo was already
    // suspended does not switch it back on.
    s.undoSuspended = m.setUndoSuspended(true);
    s.paint = *m.getPaintParams();
    s.stroke = *m.getStrokeSettings();
    s.blur = m.getBlurMode();
    s.sharpen = m.getSharpenMode();
    m.setBlurMode(false, false);
    m.setSharpenMode(false, false);
    s.mirrorX = symmetryMirrorX;
    s.mirrorY = symmetryMirrorY;
    symmetryMirrorX = symmetryMirrorY = false;
    return s;
}

void restorePaintState(PaintManager& m, const SavedPaintState& s) {
    // The document's stack becomes current before the settings go back in, so they are not applied
    // with the guide's stack current. The number is tested because there may have been no valid
    // stack at the time of saving.
    if (m.isValidStack(s.stack))
        m.setCurrentStack(s.stack);
    m.setStrokeSettings(s.stroke);
    m.setPaintParams(s.paint, false);
    m.setBlurMode(s.blur, false);
    m.setSharpenMode(s.sharpen, false);
    (void)m.setUndoSuspended(s.undoSuspended);
    if (m.isValidStack(s.stack))
        m.setStackDisplayMode(s.stack, true, true);
    symmetryMirrorX = s.mirrorX;
    symmetryMirrorY = s.mirrorY;
}

// A stack of one layer showing in `parms`' image, made current, on a
// transparent background; -1 when no slot is free.
int32_t makeGuideStack(PaintManager& m, ViewerParms& parms) {
    const int32_t handle = m.createStack(&parms);
    if (handle < 0)
        return -1;
    PaintManager::AddLayerRecord layer;
    layer.recordUndo = false;
    layer.stack = handle;
    (void)m.addLayer(layer);
    m.setCurrentStack(handle);
    m.setStackDisplayMode(handle, false, true);
    ktColor clear;
    clear.setBytes(0, 0, 0, 0);
    m.setStackBackgroundColor(clear, handle, true);
    return handle;
}

void paintPasses(PaintManager& m, int32_t width, int32_t height,
                 const std::vector<GuidePass>& passes) {
    // A kept stack still holds the previous drawing, so the layer is emptied before the new passes
    // go in.
    m.eraseCurrentLayer(PaintManager::kCurrent);
    // A local copy, so the shared guide brush stays as it was built whatever is done with this
    // one.
    TpBrushParameters brush = guideBrushParameters();
    PaintParams paint;
    StrokeSettings stroke;
    applyBrushParameters(brush, paint, stroke);
    // Guide lines are laid in straight segments between their points
    // unless a pass asks for a smoothed line.
    stroke.interpolation = 0;
    bool first = true;
    for (const GuidePass& pass : passes) {
        paint.color =
            ktColor(pass.colour.red, pass.colour.green, pass.colour.blue, pass.colour.alpha);
        m.setPaintParams(paint, false);
        // Stroke settings are sent for the first pass and after that only when spacing or
        // interpolation differs from the pass before. The colour is sent for every pass.
        if (first || stroke.spacingBias != pass.spacing ||
            stroke.interpolation != pass.interpolation) {
            stroke.spacingBias = pass.spacing;
            stroke.interpolation = pass.interpolation;
            m.setStrokeSettings(stroke);
        }
        // One hold spans all the passes, and the release after the loop ends it, so the stack is
        // refreshed once for the whole drawing instead of stroke by stroke.
        if (first)
            m.holdStackUpdates(PaintManager::kCurrent);
        first = false;
        m.setBusy();
        m.beginStroke();
        // An odd trailing value is ignored: 7 floats make 3 points.
        const size_t count = pass.points.size() / 2;
        const auto add = [&](size_t i) {
            const float x = pass.points[2 * i], y = pass.points[2 * i + 1];
            // A point that `canGrowCanvas` refuses is left out, and the stroke goes on with the
            // next accepted one.
            if (pass.anywhere || m.canGrowCanvas(x, y))
                m.addStrokePoint(x, y, pass.size, pass.value, 1.0f, 0.0f, 1, 0);
        };
        for (size_t i = 0; i < count; ++i)
            add(i);
        if (pass.closed && count > 0)
            add(0);
        m.endStroke();
        m.clearBusy();
    }
    m.releaseStackUpdates(PaintManager::kCurrent);
    // The whole target is marked, not just the extent of the new strokes, because the erase also
    // removed lines of the former drawing.
    m.addDirtyRegion(ImageBox(0, 0, 0, width, height, 1), PaintManager::kCurrent);
    m.refreshCurrentStack(1, true);
}

} // namespace

// Looked up again at each call, so a manager installed later is picked up without any reset here.
PaintManager& guidePaintManager() {
    if (auto* installed = dynamic_cast<PaintManager*>(&paintCoreContext()))
        return *installed;
    return thePaintManager();
}

void guideViewSize(int& width, int& height) {
    width = height = 0;
    TpSketchViewController* controller = TpSketchViewController::current();
    if (!controller)
        return;
    int32_t x = 0, y = 0, w = 0, h = 0;
    controller->viewportRect(x, y, w, h);
    if (w <= 0 || h <= 0)
        controller->viewSize(w, h);
    width = w;
    height = h;
}

const TpBrushParameters& guideBrushParameters() {
    static const TpBrushParameters brush(1, 0, 0, false, false, false, 0, 1.4f, 1.4f, 0.35f, 0.4f,
                                         1, 0, 1, false, false, 1, 0);
    return brush;
}

int guideDisplayFactor() {
    return gHighResolution && gHighResolution() ? 2 : 1;
}

void setGuideDisplayFactorSource(bool (*isHighResolution)()) {
    gHighResolution = isHighResolution;
}

ilImageRef newGuideImage(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        return {};
    auto* image = new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                    DimensionOrder::Interleaved);
    ilImageRef ref(image);
    // Validating makes the buffer, which starts cleared: transparent black.
    (void)image->validate();
    return ref;
}

bool TpGuidePainter::paintOnce(ilImage* target, const std::vector<GuidePass>& passes,
                               bool leaveProxy) {
    if (!target)
        return false;
    PaintManager& m = guidePaintManager();
    // Must come before the guide's stack is made: until then `kCurrent` still means the document's
    // stack.
    if (leaveProxy && m.isInProxy(PaintManager::kCurrent))
        (void)m.exitProxy(PaintManager::kCurrent);
    const SavedPaintState saved = savePaintState(m);
    ViewerParms parms;
    parms.displayImage = ilImageRef(target);
    parms.height = target->getHeight();
    const int32_t handle = makeGuideStack(m, parms);
    if (handle < 0) {
        restorePaintState(m, saved);
        return false;
    }
    paintPasses(m, target->getWidth(), target->getHeight(), passes);
    // Deleted before the restore and while `parms`, whose address the stack was made with, is
    // still in scope.
    m.deleteStack(handle);
    restorePaintState(m, saved);
    return true;
}

TpGuidePainter::TpGuidePainter() = default;

TpGuidePainter::~TpGuidePainter() {
    reset();
}

void TpGuidePainter::reset() {
    if (stack_ >= 0) {
        PaintManager& m = guidePaintManager();
        // The manager may have dropped the stack in the meantime, so its number is checked before
        // the deletion. The parameters are released only after that, as the stack was made with
        // their address.
        if (m.isValidStack(stack_)) {
            const bool undo = m.setUndoSuspended(true);
            m.deleteStack(stack_);
            (void)m.setUndoSuspended(undo);
        }
    }
    stack_ = -1;
    parms_.reset();
}

bool TpGuidePainter::paint(ilImageRef& target, int32_t width, int32_t height,
                           const std::vector<GuidePass>& passes) {
    PaintManager& m = guidePaintManager();
    const SavedPaintState saved = savePaintState(m);
    // A stack is made anew when there is no target, none was made yet, or the manager no longer
    // knows the old one. A target passed in is kept, so `width` and `height` count only for a null
    // target.
    if (!target || stack_ < 0 || !m.isValidStack(stack_)) {
        ilImageRef image = target ? target : newGuideImage(width, height);
        if (!image) {
            restorePaintState(m, saved);
            return false;
        }
        stack_ = -1;
        parms_ = std::make_unique<ViewerParms>();
        parms_->displayImage = image;
        parms_->height = image->getHeight();
        stack_ = makeGuideStack(m, *parms_);
        if (stack_ < 0) {
            parms_.reset();
            restorePaintState(m, saved);
            return false;
        }
        // The caller's reference is set only once the stack exists, so a failed drawing leaves it
        // untouched.
        target = image;
    } else {
        m.setCurrentStack(stack_);
        m.setStackDisplayMode(stack_, false, true);
    }
    paintPasses(m, target->getWidth(), target->getHeight(), passes);
    restorePaintState(m, saved);
    return true;
}
