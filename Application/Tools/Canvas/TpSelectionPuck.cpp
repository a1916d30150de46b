/*
 * Specialises the round puck for the selection and transform tools by splitting its middle ring
 * into four directional resize regions. The base class tracks the pen and calls `hitTest`, whose
 * region then selects the picture in `setAppearance` and the one to fade in `fadeImage`. Pictures
 * load at the first appearance and again after a release.
 */
#include "Application/Tools/Canvas/TpSelectionPuck.h"

#include "Application/Tools/Canvas/TpPuckOwner.h"

#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Tools/TpSketchToolManager.h"

#include <cmath>

namespace {

constexpr int32_t kSelectionRings[] = {23, 47, 62};
constexpr PuckCloseTab kSelectionCloseTab{99, 126, 115, 8};

// The direction from the centre to the pen in degrees, 0 to the right,
// counted counter-clockwise, in [0, 360).
float sectorDirection(int32_t px, int32_t py, int32_t cx, int32_t cy) {
    // Handled apart because the slope below would divide by zero.
    if (px == cx)
        return py > cy ? 90.0f : 270.0f;
    if (py == cy)
        return px > cx ? 0.0f : 180.0f;
    // The arctangent covers only -90 to 90 degrees, so the side of the centre decides the
    // correction. A pen 30 left and 10 up gives about -18.4, corrected to 161.6; one 30 right and
    // 10 down gives the same angle, corrected to 341.6.
    const float f = float(std::atan(float(py - cy) / float(px - cx))) * 180.0f * 0.31830987f;
    if (f < 0.0f)
        return py > cy ? f + 180.0f : f + 360.0f;
    return py > cy ? f : f + 180.0f;
}

} // namespace

TpSelectionPuck::TpSelectionPuck() : TpPuck(3, 70, kSelectionRings, kSelectionCloseTab) {}

TpSelectionPuck::~TpSelectionPuck() {
    releaseImages();
}

bool TpSelectionPuck::isSuppressed() const {
    if (!TpSketchToolManager::exists())
        return false;
    const TpSketchToolManager& tools = TpSketchToolManager::instance();
    // Layer transform, rectangle selection, lasso, crop.
    for (int id : {4, 2, 8, 16})
        if (tools.isCurrentTool(id))
            return isToolPuckSuppressed(id);
    return false;
}

void TpSelectionPuck::hitTest() {
    TpPuck::hitTest();
    // Only the middle ring is split. The four sectors cover the full circle, so region 2 never
    // remains after this method; 161.6 degrees, for instance, becomes region 7.
    if (region() != 2)
        return;
    const float e = sectorDirection(penX(), penY(), centreX(), centreY());
    if (e > 45.0f && e <= 135.0f)
        setRegion(4);
    else if (e > 135.0f && e <= 225.0f)
        setRegion(7);
    else if (e > 225.0f && e <= 315.0f)
        setRegion(6);
    else
        setRegion(5);
}

void TpSelectionPuck::loadImages() {
    // `close_` stands for the whole set, so `releaseImages` must clear it for the pictures to be
    // loaded again.
    if (close_)
        return;
    close_ = loadImage(u"Puck_Selection_Close.png");
    move_ = loadImage(u"Puck_Selection_Move.png");
    outline_ = loadImage(u"Puck_Selection_Outline.png");
    scale_ = loadImage(u"Puck_Selection_Scale.png");
    resizeLeft_ = loadImage(u"Puck_Selection_Resize_Left.png");
    resizeRight_ = loadImage(u"Puck_Selection_Resize_Right.png");
    resizeTop_ = loadImage(u"Puck_Selection_Resize_Top.png");
    resizeBottom_ = loadImage(u"Puck_Selection_Resize_Bottom.png");
}

void TpSelectionPuck::releaseImages() {
    close_.reset();
    move_.reset();
    outline_.reset();
    scale_.reset();
    resizeLeft_.reset();
    resizeRight_.reset();
    resizeTop_.reset();
    resizeBottom_.reset();
}

// Loads nothing itself: before the first appearance it returns null and `fadeOut` shows no
// picture. The close button, region 0 and the outer ring share the move picture.
ilImage* TpSelectionPuck::fadeImage() {
    switch (region()) {
    case 1:
        return scale_.get();
    case 4:
        return resizeTop_.get();
    case 5:
        return resizeRight_.get();
    case 6:
        return resizeBottom_.get();
    case 7:
        return resizeLeft_.get();
    default:
        return move_.get();
    }
}

void TpSelectionPuck::setAppearance(int32_t region) {
    loadImages();
    TpSketchViewController* controller = TpSketchViewController::current();
    if (TpLayerStackView* view = controller ? controller->layerStackView() : nullptr) {
        ilImage* puck = nullptr;
        ilImage* outline = nullptr;
        switch (region) {
        case -1:
            puck = close_.get();
            break;
        case 0:
            outline = outline_.get();
            break;
        case 1:
            puck = scale_.get();
            break;
        case 3:
            puck = move_.get();
            break;
        case 4:
            puck = resizeTop_.get();
            break;
        case 5:
            puck = resizeRight_.get();
            break;
        case 6:
            puck = resizeBottom_.get();
            break;
        case 7:
            puck = resizeLeft_.get();
            break;
        default:
            break;
        }
        // Both are set each time, so the null one removes what the previous region showed.
        view->setPuckImage(puck);
        view->setPuckOutlineImage(outline);
    }
    invalidate(true);
}
