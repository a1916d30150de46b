/*
 * Paints a sample stroke into a private layer stack and shows a copy of it as the layout's
 * picture. A repaint runs from invalidate through refresh, where the painter draws into the stack,
 * to render, which copies the composite into a new image for the rep. visitUpdate compares the
 * window's scale with scale_, remakes the buffers through rescale when they differ, and then calls
 * refresh, which does nothing unless dirty_ is set.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushPreviewLayout.h"

#include "Application/PaneViews/BrushLibrary/TpBrushStrokePainter.h"
#include "Application/Shell/Win32/ViewerParms.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUILayoutItemVisitContext.h"
#include "Components/UI/ktUIWindow.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowUpdateContext.h"

namespace {

/// Puts the paint manager back as it was when the step began: the same
/// current stack (none, when there was none) and the same undo switch.
class PreviewStackScope {
public:
    // setUndoSuspended hands back the former switch, so undo that was already suspended stays
    // suspended when the scope ends.
    explicit PreviewStackScope(PaintManager& manager)
        : manager_(manager), previous_(manager.getCurrentStackHandle()),
          wasSuspended_(manager.setUndoSuspended(true)) {}
    ~PreviewStackScope() {
        // The previous stack may have been deleted inside the scope, as when the destructor below
        // runs while stack_ is current; its handle then fails this test.
        if (manager_.isValidStack(previous_)) {
            manager_.setCurrentStack(previous_);
        } else {
            // Making a stack makes it current; with no stack before, the
            // manager must not be left painting into the preview's.
            manager_.currentHandle = PaintManager::kNone;
            manager_.currentStack = nullptr;
        }
        (void)manager_.setUndoSuspended(wasSuspended_);
    }
    // A copy would put the manager back a second time.
    PreviewStackScope(const PreviewStackScope&) = delete;
    PreviewStackScope& operator=(const PreviewStackScope&) = delete;

private:
    PaintManager& manager_;
    int32_t previous_;
    bool wasSuspended_;
};

ilImage* newPreviewImage(int width, int height) {
    auto* image = new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                    DimensionOrder::Interleaved);
    // The buffer is made now, so that the first copy into it lands.
    (void)image->validate();
    return image;
}

// Works on the manager's current stack, so the private one must be current first: createStack sees
// to that in the constructor, setCurrentStack in rescale.
void addClearedPreviewLayer(PaintManager& manager) {
    PaintManager::AddLayerRecord record;
    record.recordUndo = false;
    (void)manager.addLayer(record);
    manager.clearCurrentLayer(PaintManager::kCurrent);
}

} // namespace

TpBrushPreviewLayout::TpBrushPreviewLayout(int width, int height)
    : ktUI::WindowLayout("", Horizontal), width_(width < 1 ? 254 : width),
      height_(height < 1 ? 93 : height) {
    setRep(new ktUI::WindowLayoutItemRep("BrushPreviewRep"));
    ViewerParms parms;
    // scale_ is still 1 here, so the first buffers are width_ by height_ pixels; a later
    // visitUpdate adapts them to the window.
    parms.displayImage = ilImageRef(newPreviewImage(pixelWidth(), pixelHeight()));
    parms.height = pixelHeight();
    PaintManager& manager = thePaintManager();
    {
        PreviewStackScope scope(manager);
        stack_ = manager.createStack(&parms);
        // A negative handle means that no stack was made; refresh, render and rescale test the
        // handle and then leave the manager alone.
        if (stack_ >= 0)
            addClearedPreviewLayer(manager);
    }
    painter_.reset(makeBrushStrokePainter(pixelWidth(), pixelHeight(), stack_));
}

TpBrushPreviewLayout::~TpBrushPreviewLayout() {
    // The painter was given the stack's handle, so it goes while the stack still exists.
    painter_.reset();
    // Each preview holds one of the manager's few stack slots: a preview
    // that goes gives its slot back.
    PaintManager& manager = thePaintManager();
    if (!manager.isValidStack(stack_))
        return;
    PreviewStackScope scope(manager);
    manager.deleteStack(stack_);
}

int TpBrushPreviewLayout::pixelWidth() const {
    // The fraction is cut off: a width of 254 at scale 1.25 gives 317.5, hence 317 pixels.
    return int(float(width_) * scale_);
}

int TpBrushPreviewLayout::pixelHeight() const {
    return int(float(height_) * scale_);
}

void TpBrushPreviewLayout::invalidate() {
    dirty_ = true;
    refresh();
}

void TpBrushPreviewLayout::refresh() {
    if (!dirty_)
        return;
    // Cleared even when there is no painter or stack, so that visitUpdate does not try again on
    // every pass.
    dirty_ = false;
    PaintManager& manager = thePaintManager();
    if (painter_ && manager.isValidStack(stack_)) {
        PreviewStackScope scope(manager);
        manager.setCurrentStack(stack_);
        painter_->paintStroke();
    }
    // The scope above has already put the former stack back, so render opens its own.
    render();
}

void TpBrushPreviewLayout::render() {
    PaintManager& manager = thePaintManager();
    if (!manager.isValidStack(stack_))
        return;
    PreviewStackScope scope(manager);
    manager.setCurrentStack(stack_);
    ilImageRef composite = manager.renderStackImage(stack_, false);
    // Each call makes a fresh image, so the picture already on show is not written over.
    ilImageRef picture(newPreviewImage(pixelWidth(), pixelHeight()));
    if (composite)
        (void)picture->copyRegionFrom(0, 0, 0, pixelWidth(), pixelHeight(), 1, composite.get(), 0,
                                      0, 0, nullptr, true);
    kt::RefPtr<ktUI::Image> image(new ktUI::Image(picture.get(), 1.0f));
    if (rep())
        rep()->setImage(image.get());
}

void TpBrushPreviewLayout::rescale() {
    PaintManager& manager = thePaintManager();
    if (!manager.isValidStack(stack_))
        return;
    {
        PreviewStackScope scope(manager);
        manager.setCurrentStack(stack_);
        ViewerParms parms;
        parms.displayImage = ilImageRef(newPreviewImage(pixelWidth(), pixelHeight()));
        parms.height = pixelHeight();
        manager.setStackDisplayBuffer(&parms, stack_);
        // The old stroke goes with its layer; the blank layer is added once the new buffer is in
        // place.
        manager.removeAllLayers(stack_);
        addClearedPreviewLayer(manager);
        manager.resetStackDisplayBuffer(stack_);
    }
    if (painter_)
        painter_->setSize(pixelWidth(), pixelHeight());
}

bool TpBrushPreviewLayout::visitUpdate(ktUI::WindowUpdateContext& context) {
    // Without a window the present scale stands in, and the comparison below finds no change.
    const float windowScale = context.window ? context.window->scaleFactor() : scale_;
    if (windowScale != scale_) {
        scale_ = windowScale;
        rescale();
    }
    refresh();
    return false;
}
