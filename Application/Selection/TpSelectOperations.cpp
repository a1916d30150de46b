// The operations of the selection tools that touch pixels, layers, the
// stack's selection mask, the clipboard and the canvas.
#include "Application/Selection/TpSelect.h"

#include "Application/Selection/TpSelectionShape.h"

#include "Application/Actions/TpBlockLayerEditorUpdateCommand.h"
#include "Application/Actions/TpBlockRedrawCommand.h"
#include "Application/Actions/TpCanvasOperations.h"
#include "Application/Actions/TpEnterProxyCommand.h"
#include "Application/Actions/TpLayerTransparencyCommand.h"
#include "Application/Actions/TpSetSelectMaskImgCommand.h"
#include "Application/Actions/TpSetSelectOrigLayerImgCommand.h"
#include "Application/Actions/TpUndoBridge.h"
#include "Application/Actions/TpXFormSelectionCommand.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Shell/TpClipboard.h"
#include "Application/Shell/Win32/TpWinClipboard.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/OS/ktOSStopwatch.h"
#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/Base/Utility/ktUndoGroup.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Layers/LayerTransform.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <cmath>
#include <vector>

namespace {

constexpr int32_t kOpStack = PaintManager::kCurrent;
// Every layer flag bit and the paper's (0x8000): all contributing layers
// over the paper colour.
constexpr int32_t kAllLayersOverPaper = int32_t(~0u);
// Stands in for a real layer position in `moveLayer` and `getLayerOffsetF`; calls that need a true
// position, such as `setLayerOpacity`, ask `getCurrentLayerIndex` instead.
constexpr int32_t kCurrentLayerPosition = -2;

// Borrowed, not owned: nothing here deletes it, so whoever sets it must keep it alive or set null
// again.
TpClipboard* gSelectClipboard = nullptr;
// How long the last live preview took (seconds): a slow one makes the next
// show the wait cursor.
double gLastPreviewSeconds = 0.0;

PaintManager& opsPaint() {
    return thePaintManager();
}

// Handles and positions are different numbers and the paint calls take one or the other:
// `mergeLayerDown` and `setLayerBlendMode` take a handle, `setCurrentLayer` and `setLayerOpacity`
// a position.
int32_t currentLayerHandle() {
    PaintManager& paint = opsPaint();
    return paint.getLayerHandle(paint.getCurrentLayerIndex(kOpStack), kOpStack);
}

// The offset is absolute, not a step from where the layer stands: a caller that wants to move by
// an amount adds it to the present offset first, as `commitTransform` does.
void moveCurrentLayerToOffset(float x, float y) {
    LayerTransform move;
    move.transform.reset();
    move.x = x;
    move.y = y;
    move.position = kCurrentLayerPosition;
    opsPaint().moveLayer(move, kOpStack);
}

// The display hold of the view for the length of a step.
class DisplayHold {
public:
    // The former hold state is remembered, so holds can nest: when `clearSourcePixels` ends its
    // hold inside that of `liftSelection`, the view stays held until the outer one ends.
    DisplayHold() {
        controller_ = TpSketchViewController::current();
        if (controller_)
            previous_ = controller_->holdUpdates(true);
    }
    ~DisplayHold() { release(); }
    // Clearing the controller makes a second call do nothing, so the destructor after an early
    // release does not hand the old state back twice.
    void release() {
        if (controller_)
            (void)controller_->holdUpdates(previous_);
        controller_ = nullptr;
    }
    // A copy would give the remembered state back a second time, perhaps in the middle of someone
    // else's hold.
    DisplayHold(const DisplayHold&) = delete;
    DisplayHold& operator=(const DisplayHold&) = delete;

private:
    TpSketchViewController* controller_ = nullptr;
    bool previous_ = false;
};

// Proxy mode as an undo step; without an undo history it only happens.
void proxyStep(ktUndo::Group* group, bool enter) {
    // The direct switch is for the case without a group. With a group, a command that was not made
    // leaves the proxy mode as it is.
    if (!makeEnterProxyCommand(group, enter))
        if (!group)
            setCurrentLayerProxy(enter);
}

// The new value comes before the old one. Equal values add no step, so a layer already at full
// opacity leaves no trace in the group. With a group the command makes the change itself through
// `doIt`.
void opacityStep(ktUndo::Group* group, float opacity, float old, int32_t position) {
    if (opacity == old)
        return;
    if (group)
        (void)(new TpLayerTransparencyCommand(group, opacity, old, position, false))->doIt();
    else
        opsPaint().setLayerOpacity(opacity, position, kOpStack);
}

// The English text is itself the lookup key, so it also serves as the message when there is no
// resource manager. Changing a text here means changing its key in the table.
ktString::IString localizedText(const char16_t* text) {
    const ktString::IString key(text);
    if (ktResourceManager* resources = ktResourceManager::instance())
        return resources->localize(key, ktString::IString(u"Localizable"));
    return key;
}

void showSelectionMessage(const ktString::IString& text) {
    (void)showMessageBox(text, ktString::IString(), ktMessageBox::IconWarning,
                         ktMessageBox::ButtonsOK, 0, ktString::IString());
}

// Copies just the area that holds data, at the same coordinates, and takes over the fill value for
// everything around it. A null image gives null, but an image without data gives a valid, empty
// copy, which `saveOriginalLayerImage` therefore sorts out itself.
ilImageRef pagedCopy(ilImage* image) {
    if (!image)
        return {};
    ilImageRef copy(new ilSmartImage(image->getFillValue()));
    const ImageBox data = imageDataBounds(image);
    if (!data.isEmpty())
        (void)copy->copyRegionFrom(data.x, data.y, 0, data.nx, data.ny, 1, image, data.x, data.y, 0,
                                   nullptr, true);
    return copy;
}

// The copy as the selection shows it: scaled and turned about its corner
// into the box that encloses the result; null when it cannot be made.
ilImageRef resampleForCopy(ilImage* image, const CanvasTransform& t, int32_t filter) {
    // An image of another kind is handed back as it is, without resampling.
    auto* source = dynamic_cast<ilSmartImage*>(image);
    if (!source)
        return ilImageRef(image);
    const ImageBox data = imageDataBounds(source);
    // Filters and turn are set on the source image itself and stay there, so the caller passes a
    // private copy and not a layer's image.
    source->setMinFilter(filter);
    source->setMagFilter(filter);
    source->setRotZoom(t.sx, t.sy, t.rotation, 0.0f, 0.0f);
    int32_t bx = 0, by = 0, bw = 0, bh = 0;
    source->getTransformedBounds(data.x, data.y, data.nx, data.ny, bx, by, bw, bh);
    if (bw <= 0 || bh <= 0)
        return {};
    // The sizes are widened before the product: 50000 by 50000 pixels is 2.5 billion, more than an
    // `int32_t` holds. The zero fill leaves whatever the resampling does not write at 0, as in the
    // corners of a turned image.
    std::vector<uint32_t> pixels(size_t(bw) * size_t(bh), 0u);
    (void)source->resampleRectToBuffer(float(data.x), float(data.y), float(data.nx), float(data.ny),
                                       pixels.data(), bw, bh);
    ilImageRef out(new ilSmartImage(nullptr));
    (void)out->writeRegion(0, 0, 0, bw, bh, 1, pixels.data(), 0, 0, 0, bw, bh, 1, nullptr);
    return out;
}

} // namespace

void TpSelect::setClipboard(TpClipboard* clipboard) {
    gSelectClipboard = clipboard;
}

TpClipboard* TpSelect::clipboard() {
    return gSelectClipboard ? gSelectClipboard : TpWinClipboard::instance();
}

// Outline to mask, the source copy ----------------------------------------------------------------

void TpSelect::applyOutlineToMask() {
    PaintManager& paint = opsPaint();
    // The polygon is wanted in view pixels, while `points_` has to stay in canvas coordinates, so
    // the conversion runs on a copy.
    std::vector<float> view(points_);
    for (size_t i = 0; i + 1 < view.size(); i += 2)
        currentStackToView(view[i], view[i + 1]);
    // 255 protects; the outline frees its inside.
    paint.setSelectionVisible(kOpStack, true);
    paint.setSelectionDisplayOpacity(0.0f, kOpStack);
    fillOutlineMask(view);
    if (ilImage* mask = paint.getSelectionMaskImage(kOpStack)) {
        // The stored mask is a copy because the stack's own is cleared soon after, in
        // `clearSourcePixels` or at the end of `paste`. If no command could be made, the member is
        // set directly, so it is up to date with or without an undo history.
        ilImageRef copy = pagedCopy(mask);
        if (!makeSetSelectMaskImgCommand(undoGroup_, true, copy.get(), this))
            maskImage_ = copy;
    } else if (maskImage_) {
        // Without a mask in the stack an older stored one would no longer match the outline. The
        // command gets the old image along, so that it has what an undo needs.
        if (!makeSetSelectMaskImgCommand(undoGroup_, false, maskImage_.get(), this))
            maskImage_.reset();
    }
}

void TpSelect::fillOutlineMask(const std::vector<float>& viewPoints) {
    PaintManager& paint = opsPaint();
    paint.selectAll(kOpStack);
    // The count is in points, not floats: the eight values of a rectangle make four points.
    paint.setSelectionPolygon(viewPoints.data(), int32_t(viewPoints.size() / 2), kOpStack);
}

// Must run before the selected pixels are cleared from the layer. The copy is what lets
// `dropFloatingSelection` put an unmoved selection back exactly; a layer without data leaves none,
// and the drop then takes the merging way.
void TpSelect::saveOriginalLayerImage() {
    ilImage* layer = opsPaint().getCurrentLayerImage(kOpStack);
    ilImageRef copy = layer ? pagedCopy(layer) : ilImageRef();
    if (!layer || imageDataBounds(layer).isEmpty())
        copy.reset();
    if (!copy) {
        originalLayerImage_.reset();
        return;
    }
    if (!makeSetSelectOrigLayerImgCommand(undoGroup_, true, copy.get(), this))
        originalLayerImage_ = copy;
}

// Lift
// -----------------------------------------------------------------------------------------------

ilImageRef TpSelect::extractSelection(int32_t& x, int32_t& y) {
    // The mask is made first so that it matches the outline when the pixels are taken, and the
    // layer is saved while it is still whole: `liftSelection` clears the source after this
    // returns.
    applyOutlineToMask();
    saveOriginalLayerImage();
    return copySelectedPixels(x, y);
}

void TpSelect::addFloatingLayer(ilImage* image, int32_t x, int32_t y) {
    PaintManager& paint = opsPaint();
    // Read before `addLayer`, since the new layer becomes the current one and `currentLayerHandle`
    // would then answer that instead of the source.
    const int32_t blend = paint.getLayerBlendMode(currentLayerHandle(), kOpStack);
    PaintManager::AddLayerRecord record;
    record.image = image;
    record.recordUndo = true;
    const int32_t handle = paint.addLayer(record);
    if (handle < 0)
        return;
    paint.setLayerName(kFloatingLayerName, paint.getCurrentLayerIndex(kOpStack), kOpStack);
    moveCurrentLayerToOffset(float(x), float(y));
    paint.setLayerBlendMode(blend, handle);
}

int32_t TpSelect::selectLayerBelowFloating() {
    PaintManager& paint = opsPaint();
    const int32_t position = paint.getCurrentLayerIndex(kOpStack);
    if (position < 0)
        return -1;
    paint.setCurrentLayer(position - 1, kOpStack, false, true);
    return position;
}

void TpSelect::clearSourcePixels() {
    PaintManager& paint = opsPaint();
    DisplayHold hold;
    const int32_t floating = selectLayerBelowFloating();
    // The pixels go while the mask still stands; clearing the mask first would leave this call
    // without the outline's shape.
    paint.clearLayerInSelection(currentLayerHandle());
    (void)paint.clearSelection(kOpStack);
    paint.setSelectionVisible(kOpStack, false);
    // Back to the floating layer, because the proxy, the previews and the commit that follow all
    // work on the current layer.
    if (floating >= 0)
        paint.setCurrentLayer(floating, kOpStack, false, forceReselect_);
}

void TpSelect::liftSelection(float puckX, float puckY, float testX, float testY, bool placePuck) {
    // Set before `hasSelection` is asked and taken back to `None` on a no. In that case the lift
    // ends with no layer added and no pixel touched.
    state_ = Floating;
    if (!hasSelection()) {
        state_ = None;
        startOutlineTimer();
        return;
    }
    PaintManager& paint = opsPaint();
    {
        // The layer editor block set here outlasts this function: `dropCommonTail` lifts it when
        // the selection is dropped or cleared.
        DisplayHold hold;
        (void)makeBlockLayerEditorUpdateCommand(undoGroup_, true);
        // With a source at 0.4: it is raised to 1, the pixels are taken, it returns to 0.4, and
        // the new layer goes from 1 to 0.4. The first two steps use this position; the last asks
        // for the index again, as the floating layer is current by then.
        const int32_t position = paint.getCurrentLayerIndex(kOpStack);
        const float opacity = paint.getLayerOpacity(position, kOpStack);
        // The pixels are taken at full strength; the floating layer shows
        // them at the source's opacity.
        opacityStep(undoGroup_, 1.0f, opacity, position);
        int32_t px = 0, py = 0;
        ilImageRef pixels = extractSelection(px, py);
        opacityStep(undoGroup_, opacity, 1.0f, position);
        addFloatingLayer(pixels.get(), px, py);
        opacityStep(undoGroup_, opacity, 1.0f, paint.getCurrentLayerIndex(kOpStack));
        clearSourcePixels();
    }
    // The whole canvas, in the stack's own coordinates wherever the view
    // shows it.
    paint.addCanvasToDirtyRegion(kOpStack);
    // Comes after the block has ended the display hold, so the view can show the lifted state.
    paint.redrawCurrentStack();
    proxyStep(undoGroup_, true);
    // The matrices count from the freshly lifted pixels. Identity together with `floatMoved_`
    // false tells a later drop that nothing has changed and the saved layer can go back.
    transform_.setIdentity();
    transformInverse_.setIdentity();
    floatMoved_ = false;
    // The test point arrives in view pixels, the hit test wants canvas coordinates. A point inside
    // the selection leaves the puck as it is.
    float tx = testX, ty = testY;
    viewToCurrentStack(tx, ty);
    if (placePuck && !isInsideSelection(tx, ty))
        showPuckAt(transformPuck(), puckX + 0.5f, puckY + 0.5f, true);
    pivotValid_ = false;
    startOutlineTimer();
}

// Drop
// -------------------------------------------------------------------------------------------------

void TpSelect::dropCommonTail() {
    // Shared end of a drop and of a clear. It releases the saved layer image, so it has to come
    // after `commitSelectionTransform` has used it. Each image goes through a command when one can
    // be made, otherwise it is released directly.
    PaintManager& paint = opsPaint();
    pivotValid_ = false;
    (void)paint.clearSelection(kOpStack);
    paint.setSelectionVisible(kOpStack, false);
    (void)makeBlockLayerEditorUpdateCommand(undoGroup_, false);
    if (maskImage_ && !makeSetSelectMaskImgCommand(undoGroup_, false, maskImage_.get(), this))
        maskImage_.reset();
    if (originalLayerImage_ &&
        !makeSetSelectOrigLayerImgCommand(undoGroup_, false, originalLayerImage_.get(), this))
        originalLayerImage_.reset();
    redrawView();
}

void TpSelect::dropFloatingSelection() {
    PaintManager& paint = opsPaint();
    if (transformPuck_->isShown())
        transformPuck_->hide();
    // The handle is kept from the start because `mergeLayerDown` takes a handle, and the current
    // layer is switched back and forth before that call.
    const int32_t floating = currentLayerHandle();
    resetSelection();
    // The saved image is needed as well as an unchanged matrix. `paste` saves none, so pasted
    // pixels are merged even when they were not moved, instead of being deleted with their layer.
    if ((!floatMoved_ || transform_.isIdentity()) && originalLayerImage_) {
        {
            DisplayHold hold;
            proxyStep(undoGroup_, false);
            paint.deleteCurrentLayer(kOpStack);
        }
        // The lifted pixels return unchanged: the saved layer is written
        // back, no resampling.
        paint.commitSelectionTransform(originalLayerImage_.get());
    } else {
        if (undoGroup_) {
            // Old and new matrices are the same pair, and `doIt` is not called here: the step
            // marks the commit in the group and changes no matrix.
            new TpXFormSelectionCommand(undoGroup_, "XFormSelectionCommit", transform_,
                                        transformInverse_, transform_, transformInverse_, this,
                                        true);
            // Opens a pair that the matching step with false closes after the merge; everything
            // between the two belongs inside it.
            new TpBlockRedrawCommand(undoGroup_, true, true);
        }
        const int32_t position = paint.getCurrentLayerIndex(kOpStack);
        const float opacity = paint.getLayerOpacity(position, kOpStack);
        // Both layers are merged at full strength and the result gets the opacity once. At 0.4,
        // both go to 1, are merged, and the merged layer returns to 0.4. The lift gave the
        // floating layer its source's opacity, so one old value serves for both.
        if (opacity != 1.0f) {
            opacityStep(undoGroup_, 1.0f, opacity, position);
            paint.setCurrentLayer(position - 1, kOpStack, false, true);
            opacityStep(undoGroup_, 1.0f, opacity, position - 1);
            // The floating layer must be current again, since `commitTransform` works on the
            // current layer.
            paint.setCurrentLayer(position, kOpStack, false, true);
        }
        // The transform is written into the floating layer while it is still a layer of its own;
        // after the merge its pixels could no longer be told from those below.
        commitTransform();
        paint.mergeLayerDown(floating);
        if (opacity != 1.0f)
            opacityStep(undoGroup_, opacity, 1.0f, paint.getCurrentLayerIndex(kOpStack));
        if (undoGroup_)
            new TpBlockRedrawCommand(undoGroup_, false, true);
    }
    dropCommonTail();
}

// No layer is touched here: a plain selection has lifted nothing, so the puck, the outline and the
// buttons are all there is to put back.
void TpSelect::dropPlainSelection() {
    if (selectionPuck_->isShown())
        selectionPuck_->hide();
    resetSelection();
    layoutButtons();
}

void TpSelect::commitTransform() {
    ktWaitCursor wait;
    PaintManager& paint = opsPaint();
    // The proxy is left first, so that the transform goes to the layer itself and not to its live
    // preview.
    proxyStep(undoGroup_, false);
    CanvasTransform t = layerTransformOf(transform_);
    // The move is set aside so that the pixel transform only turns and scales; it is added to the
    // layer's offset at the end. For a pure move by (10, 5) the block below is skipped and an
    // offset of (100, 50) becomes (110, 55).
    const float ox = t.tx, oy = t.ty;
    t.tx = t.ty = 0.0f;
    t.update();
    // A move alone is a change of offset: the pixels stay exact.
    if (t.rotation != 0.0f || t.sx != 1.0f || t.sy != 1.0f) {
        int32_t position = paint.getCurrentLayerIndex(kOpStack);
        paint.commitLayerTransform(t, 1, &position, 1, 2, kOpStack, true);
    }
    float lx = 0.0f, ly = 0.0f;
    // Read after the pixel transform, so that the move is added to the offset that step left.
    paint.getLayerOffsetF(&lx, &ly, kCurrentLayerPosition, kOpStack);
    moveCurrentLayerToOffset(lx + ox, ly + oy);
}

CanvasTransform TpSelect::layerTransformOf(const TpAffineMatrix& m) const {
    // The paint core turns and scales a layer about the layer's pivot and
    // then moves it: the move is where the matrix takes the pivot, less the
    // pivot.
    CanvasTransform t = TpAffineMatrix::toCanvasTransform(m);
    PaintManager& paint = opsPaint();
    float cx = 0.0f, cy = 0.0f;
    bool placed = false;
    paint.getLayerPosition(&cx, &cy, &placed, paint.getCurrentLayerIndex(kOpStack), kOpStack);
    float mx = cx, my = cy;
    m.apply(mx, my);
    // With a matrix that doubles about the origin and a pivot at (10, 20), the pivot lands on (20,
    // 40) and the move is (10, 20). With the pivot at the origin, as in a preview, this is the
    // matrix's own move.
    t.tx = mx - cx;
    t.ty = my - cy;
    return t;
}

void TpSelect::previewTransform(const TpAffineMatrix& m) {
    PaintManager& paint = opsPaint();
    setCurrentLayerProxy(true);
    // A pivot that follows the content stands where the last preview put
    // the pixels, while each preview turns and scales the kept pixels about
    // theirs: after a move the two differ and a scale or turn showed the
    // pixels away from the outline. The pivot is held at the origin for the
    // preview, so the matrix's own move is the layer's, and then given back.
    const int32_t position = paint.getCurrentLayerIndex(kOpStack);
    float pivotX = 0.0f, pivotY = 0.0f;
    bool fixed = false;
    // Position and fixed flag are both kept, as both are overwritten for the preview.
    paint.getLayerPosition(&pivotX, &pivotY, &fixed, position, kOpStack);
    paint.setLayerPosition(0.0f, 0.0f, 1, position, kOpStack);
    // Has to follow the line that puts the pivot at the origin, because `layerTransformOf` reads
    // the pivot from the layer.
    const CanvasTransform t = layerTransformOf(m);
    std::unique_ptr<ktWaitCursor> wait;
    if (gLastPreviewSeconds > 0.5)
        wait = std::make_unique<ktWaitCursor>();
    ktOS::Stopwatch watch;
    (void)watch.start();
    (void)paint.applyLayerTransform(t, 0, nullptr, kOpStack);
    gLastPreviewSeconds = watch.stop();
    // A pivot that was fixed gets its place back; one that was not is set free again, so that it
    // follows the content.
    if (fixed)
        paint.setLayerPosition(pivotX, pivotY, 1, position, kOpStack);
    else
        paint.setLayerPosition(0.0f, 0.0f, 0, position, kOpStack);
    paint.addCanvasToDirtyRegion(kOpStack);
    paint.redrawCurrentStack();
}

// Select all, clear
// ----------------------------------------------------------------------------------

void TpSelect::selectAll() {
    ktWaitCursor wait;
    beginUndoGroup("SelectAll");
    // Dropped inside the same group, so one undo takes back both the drop and the new selection.
    if (hasSelection())
        dropFloatingSelection();
    opsPaint().resetLassoSmoothing();
    int32_t x = 0, y = 0, w = 0, h = 0;
    opsPaint().getCanvasBounds(&x, &y, &w, &h, kOpStack);
    // Anchor, box and points must all be in place before `liftSelection`, which builds the mask
    // from the points.
    anchorX_ = float(x);
    anchorY_ = float(y);
    box_.x = x;
    box_.y = y;
    box_.nx = w;
    box_.ny = h;
    // Corners in order round the canvas, y up: for 800 by 600 at the origin (0, 600), (800, 600),
    // (800, 0), (0, 0).
    points_ = {float(x),     float(y + h), float(x + w), float(y + h),
               float(x + w), float(y),     float(x),     float(y)};
    // The puck shows at the canvas centre, as if the pen stood there (a view
    // point); the test point lies outside the canvas.
    float px = float(x + w / 2), py = float(y + h / 2);
    currentStackToView(px, py);
    // `liftSelection` takes view points and turns them back to canvas ones. At 100 units outside
    // the corner the test point misses the selection, so the puck is placed.
    float qx = float(x - 100), qy = float(y - 100);
    currentStackToView(qx, qy);
    liftSelection(px, py, qx, qy, true);
    endUndoGroup();
    invalidateOutline(false);
}

void TpSelect::clear() {
    ktWaitCursor wait;
    // Checked before the group is opened, so a refused clear leaves no empty undo step.
    if (isCurrentLayerBlocked())
        return;
    PaintManager& paint = opsPaint();
    beginUndoGroup("Clear");
    // The lift already took the pixels out of the source, so deleting the floating layer is the
    // whole clear. Without a selection the current layer is emptied instead.
    if (hasSelection()) {
        if (undoGroup_) {
            new TpXFormSelectionCommand(undoGroup_, "XFormSelectionCommit", transform_,
                                        transformInverse_, transform_, transformInverse_, this,
                                        true);
            new TpBlockRedrawCommand(undoGroup_, true, true);
        }
        proxyStep(undoGroup_, false);
        paint.deleteCurrentLayer(kOpStack);
        if (undoGroup_)
            new TpBlockRedrawCommand(undoGroup_, false, true);
        // The drop's tail releases the layer lists held since the lift;
        // a second release here would, once undone, hold them for good.
        dropCommonTail();
        resetSelection();
    } else {
        paint.clearCurrentLayer(kOpStack);
    }
    if (transformPuck_->isShown())
        transformPuck_->hide();
    redrawView();
    endUndoGroup();
}

// Copy, cut, paste
// ----------------------------------------------------------------------------------

int32_t TpSelect::copyFilter(const TpAffineMatrix& transform) {
    const CanvasTransform t = TpAffineMatrix::toCanvasTransform(transform);
    // A pure move needs no resampling. The limits themselves count as moderate: a scale of exactly
    // 2 or 0.5 gives 1, as does a turn without scaling, while 0.4 gives 2.
    if (t.sx == 1.0f && t.sy == 1.0f && t.rotation == 0.0f)
        return 0;
    if (t.sx > 2.0f || t.sy > 2.0f || t.sx < 0.5f || t.sy < 0.5f)
        return 2;
    return 1;
}

bool TpSelect::copyToClipboard(ktString::IString& error) {
    ktWaitCursor wait;
    PaintManager& paint = opsPaint();
    int32_t lx = 0, ly = 0;
    ilImageRef extracted;
    // Reads the current layer, which is the floating one during a selection. `copyLayerSelection`
    // leaves the proxy beforehand, so that the pixels are the layer's and not the preview's.
    paint.extractLayerImage(extracted, &lx, &ly, currentLayerHandle(), true, false, true);
    const ImageBox data = extracted ? imageDataBounds(extracted.get()) : ImageBox();
    if (data.isEmpty()) {
        error = localizedText(u"The current selection is empty, so cannot be copied.");
        return false;
    }
    // The data is moved to the origin, because `resampleForCopy` turns and scales about (0, 0).
    ilImageRef copy(new ilSmartImage(nullptr));
    (void)copy->copyRegionFrom(0, 0, 0, data.nx, data.ny, 1, extracted.get(), data.x, data.y, 0,
                               nullptr, true);
    if (!transform_.isIdentity() && copyFilter(transform_) != 0)
        copy = resampleForCopy(copy.get(), TpAffineMatrix::toCanvasTransform(transform_),
                               copyFilter(transform_));
    if (!clipboard() || !clipboard()->copyImage(copy.get())) {
        error = localizedText(
            u"The current selection cannot be copied. Check the amount of available memory.");
        return false;
    }
    return true;
}

void TpSelect::copyLayerSelection() {
    ktWaitCursor wait;
    if (!hasSelection())
        return;
    PaintManager& paint = opsPaint();
    ktString::IString error;
    bool copied = false;
    {
        // Leaving and re-entering the proxy would otherwise show the untransformed pixels for a
        // moment. The block ends before the message, so the view is not held while the user reads
        // it.
        DisplayHold hold;
        if (paint.isInProxy(kOpStack))
            (void)paint.exitProxy(kOpStack);
        copied = copyToClipboard(error);
        // The live preview comes back whether or not the copy went through:
        // the floating selection stays as it was.
        setCurrentLayerProxy(true);
        previewCurrentTransform();
    }
    if (!copied)
        showSelectionMessage(error);
}

void TpSelect::copyMergedSelection() {
    ktWaitCursor wait;
    if (!hasSelection())
        return;
    // The layers merged over the paper in canvas pixels, whatever the
    // view's zoom, turn or overlays: the view's picture is none of those.
    LayerStack* stack = opsPaint().getStack(kOpStack);
    ilImageRef merged;
    if (stack)
        (void)stack->flattenLayers(merged, kAllLayersOverPaper);
    bool copied = false;
    if (merged) {
        ilImageRef copy(new ilSmartImage(nullptr));
        // The copy is the box in canvas pixels, not the outline's shape: a lasso yields its whole
        // enclosing rectangle. Any result but 0 counts as a failed copy.
        if (copy->copyRegionFrom(0, 0, 0, box_.nx, box_.ny, 1, merged.get(), box_.x, box_.y, 0,
                                 nullptr, true) == 0)
            copied = clipboard() && clipboard()->copyImage(copy.get());
    }
    if (!copied)
        showSelectionMessage(localizedText(
            u"The current selection cannot be copied. Check the amount of available memory."));
}

void TpSelect::cut() {
    copyLayerSelection();
    clear();
}

void TpSelect::placePastedImage(int32_t w, int32_t h, bool centreOnView, int32_t& x,
                                int32_t& y) const {
    PaintManager& paint = opsPaint();
    int32_t cx = 0, cy = 0, cw = 0, ch = 0, ox = 0, oy = 0;
    paint.getCanvasBounds(&cx, &cy, &cw, &ch, kOpStack);
    paint.getStackOrigin(&ox, &oy, kOpStack);
    const CanvasTransform* view = paint.getStackTransform(kOpStack);
    const float sx = view ? view->sx : 1.0f, sy = view ? view->sy : 1.0f;
    int32_t vw = 0, vh = 0;
    if (TpSketchViewController* controller = TpSketchViewController::current()) {
        vw = controller->viewWidth();
        vh = controller->viewHeight();
    }
    // Each axis is decided by itself. An image narrower than the canvas is centred in the view:
    // 200 pixels at zoom 2 in a view 1000 wide start at view x 300. The result is then held within
    // the canvas, from `-ox` to `cw - w - ox`.
    if (centreOnView && w < cw) {
        float px = float(vw - int32_t(std::ceil(float(w) * sx))) / 2.0f, py = 0.0f;
        viewToCurrentStack(px, py);
        x = int32_t(std::floor(px));
        if (x < -ox)
            x = -ox;
        else if (x + ox + w > cw)
            x = cw - w - ox;
    } else {
        // An image as wide as the canvas or wider is centred on the canvas: 1000 on 800 starts at
        // -100 and sticks out by 100 on either side.
        x = (cw - w) / 2 - ox;
    }
    if (centreOnView && h < ch) {
        // The same for the height, so a wide, low image can be centred on the canvas across and on
        // the view upwards.
        float px = 0.0f, py = float(vh - int32_t(std::ceil(float(h) * sy))) / 2.0f;
        viewToCurrentStack(px, py);
        y = int32_t(std::floor(py));
        if (y < -oy)
            y = -oy;
        else if (y + oy + h > ch)
            y = ch - h - oy;
    } else {
        y = (ch - h) / 2 - oy;
    }
}

void TpSelect::paste(ilImage* given) {
    ktWaitCursor wait;
    ilImageRef image(given);
    // A given image wins; the clipboard is read when there is none.
    if (!image && clipboard())
        image = clipboard()->pasteImage();
    if (!image) {
        showSelectionMessage(localizedText(u"The image you are pasting from the clipboard does "
                                           u"not have a compatible format."));
        return;
    }
    const ImageBox data = imageDataBounds(image.get());
    const int32_t w = data.nx, h = data.ny;
    // An image without data ends here, before the undo group is opened and before the present
    // selection is dropped.
    if (w <= 0 || h <= 0)
        return;
    {
        DisplayHold hold;
        beginUndoGroup("Paste");
        int32_t x = 0, y = 0;
        placePastedImage(w, h, true, x, y);
        if (hasSelection())
            dropFloatingSelection();
        opsPaint().resetLassoSmoothing();
        anchorX_ = float(x);
        anchorY_ = float(y);
        box_ = ImageBox(x, y, 0, w, h, 1);
        points_ = {float(x),     float(y + h), float(x + w), float(y + h),
                   float(x + w), float(y),     float(x),     float(y)};
        // The matrices go back to identity through the group, so that an undo brings the former
        // ones back. Here the command is run at once with `doIt`, as it really changes them.
        const TpAffineMatrix identity;
        if (undoGroup_)
            (void)(new TpXFormSelectionCommand(undoGroup_, "SelectionClearMatrix", transform_,
                                               transformInverse_, identity, identity, this, false))
                ->doIt();
        else
            setMatrices(identity, identity);
        // Just the data area, moved to the origin, so that the layer's offset alone places it at
        // `x`, `y`.
        ilImageRef copy(new ilSmartImage(nullptr));
        (void)copy->copyRegionFrom(0, 0, 0, w, h, 1, image.get(), data.x, data.y, 0, nullptr, true);
        (void)makeBlockLayerEditorUpdateCommand(undoGroup_, true);
        addFloatingLayer(copy.get(), x, y);
        proxyStep(undoGroup_, true);
        previewTransform(identity);
        state_ = Floating;
        // Run to fill `maskImage_` from the new outline. The stack's own mask is cleared straight
        // after, while the stored copy stays.
        applyOutlineToMask();
        (void)opsPaint().clearSelection(kOpStack);
        opsPaint().setSelectionVisible(kOpStack, false);
        endUndoGroup();
        // A later drop merges the pasted pixels.
        floatMoved_ = true;
    }
    startOutlineTimer();
    redrawView();
}

// Crop, restore
// --------------------------------------------------------------------------------------

void TpSelect::crop() {
    ktWaitCursor wait;
    if (!hasSelection())
        return;
    // What was saved for a tool change describes the canvas before the crop, so it is given up.
    keepOnReset_ = false;
    savedShape_.reset();
    // Copied now because dropping the selection resets it, and the crop still needs the box
    // afterwards.
    const ImageBox selection(box_.x, box_.y, 0, box_.nx, box_.ny, 1);
    beginUndoGroup("Crop");
    // Floating pixels are merged before the canvas is cut, so that they are part of the cropped
    // picture.
    if (transformMode_)
        dropFloatingSelection();
    else
        dropPlainSelection();
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    opsPaint().getCanvasBounds(&cx, &cy, &cw, &ch, kOpStack);
    if (undoGroup_)
        (void)cropCanvas(ImageBox(cx, cy, 0, cw, ch, 1), selection, false, undoGroup_);
    setOpenUndoGroupQuietly(undoGroup_);
    endUndoGroup();
}

void TpSelect::saveForRestore() {
    // The flag is for the plain selection; a floating one has to be dropped into its layer and is
    // rebuilt by a new lift in `restoreSaved`.
    if (state_ == Plain)
        keepOnReset_ = true;
    savedShape_ = snapshotShape();
    // Stays -1 when there is no undo history or no group yet, and `restoreSaved` then does
    // nothing.
    savedUndoIndex_ = -1;
    if (ktUndo::Manager* undo = ktUndo::Manager::instance())
        if (ktUndo::Group* newest = undo->groupAt(-1))
            savedUndoIndex_ = newest->id();
}

void TpSelect::restoreSaved() {
    if (!savedShape_ || savedShape_->getBounds().isEmpty() || savedUndoIndex_ == -1)
        return;
    beginUndoGroup("Restore");
    // The outline has to be back before the lift, which takes its pixels from it.
    restoreShape(*savedShape_);
    // The saved mode decides, not the present one. With the last argument false, `liftSelection`
    // shows no puck and the zero points have no effect.
    if (savedShape_->isTransformMode())
        liftSelection(0.0f, 0.0f, 0.0f, 0.0f, false);
    else
        makePlainSelection(0.0f, 0.0f, 0.0f, 0.0f, false);
    endUndoGroup();
    savedShape_.reset();
    keepOnReset_ = false;
    if (ktUndo::Manager* undo = ktUndo::Manager::instance())
        if (ktUndo::Group* newest = undo->groupAt(-1))
            undo->associateGroups(savedUndoIndex_ + 1, newest->id());
    savedUndoIndex_ = -1;
}

void TpSelect::forgetRestore() {
    // The saved undo id may stay, as `restoreSaved` returns at once without a shape.
    savedShape_.reset();
    keepOnReset_ = false;
}
