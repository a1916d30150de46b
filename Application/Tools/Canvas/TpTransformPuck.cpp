/*
 * Turns the pen's place on the puck into a region number and shows the picture that belongs to it.
 * hitTest refines the base class's answer, while setAppearance loads the pictures if needed and
 * passes raw pointers to the layer stack view. The image references are the shared state:
 * releaseImages empties them and the next setAppearance fills them again.
 */
#include "Application/Actions/TpToolIds.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"

#include "Application/Tools/Canvas/TpPuckOwner.h"

#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Tools/TpSketchToolManager.h"

#include <cmath>

namespace {

constexpr int32_t kTransformRings[] = {23, 47, 62};
constexpr PuckCloseTab kTransformCloseTab{99, 126, 115, 8};

} // namespace

TpTransformPuck::TpTransformPuck() : TpPuck(3, 70, kTransformRings, kTransformCloseTab) {}

TpTransformPuck::~TpTransformPuck() {
    releaseImages();
}

bool TpTransformPuck::isSuppressed() const {
    if (!TpSketchToolManager::exists())
        return false;
    const TpSketchToolManager& tools = TpSketchToolManager::instance();
    // The order decides: the first of these tools that is current supplies the answer and the rest
    // are not asked.
    for (int id : {TpToolId::kTransformLayer, TpToolId::kRectangleSelection, TpToolId::kLasso})
        if (tools.isCurrentTool(id))
            return isToolPuckSuppressed(id);
    return false;
}

void TpTransformPuck::hitTest() {
    TpPuck::hitTest();
    if (region() != 2)
        return;
    const int32_t px = penX(), py = penY(), cx = centreX(), cy = centreY();
    if (py <= cy)
        return; // the lower half of the ring turns
    // A pen straight above the centre keeps this 90, which avoids dividing by zero below.
    float a = 90.0f;
    if (px != cx) {
        // Degrees as float, with 1/pi as a float.
        a = float(std::atan(float(py - cy) / float(px - cx))) * 180.0f * 0.31830987f;
        // atan gives a negative angle left of the centre; adding 180 makes the range run from 0 to
        // 180. For an offset of (-10, 10), -45 becomes 135, which is inside the sector, as is 45
        // for (10, 10).
        if (a < 0.0f)
            a += 180.0f;
    }
    if (a > 44.0f && a < 136.0f)
        setRegion(4);
}

void TpTransformPuck::loadImages() {
    // close_ stands for the whole set, so the pictures must be loaded and released together.
    if (close_)
        return;
    close_ = loadImage(u"Puck_Transform_Close.png");
    move_ = loadImage(u"Puck_Transform_Move.png");
    outline_ = loadImage(u"Puck_Transform_Outline.png");
    rotate_ = loadImage(u"Puck_Transform_Rotate.png");
    scale_ = loadImage(u"Puck_Transform_Scale.png");
    scaleOneAxis_ = loadImage(u"Puck_Transform_Scale_NP.png");
}

void TpTransformPuck::releaseImages() {
    close_.reset();
    move_.reset();
    outline_.reset();
    scale_.reset();
    rotate_.reset();
    scaleOneAxis_.reset();
}

ilImage* TpTransformPuck::fadeImage() {
    switch (region()) {
    case 1:
        return scale_.get();
    case 2:
        return rotate_.get();
    case 4:
        return scaleOneAxis_.get();
    // Every other region, 0 and -1 included, fades with the move picture. Nothing is loaded here,
    // so the result is null before loadImages has run.
    default:
        return move_.get();
    }
}

void TpTransformPuck::setAppearance(int32_t region) {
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
        case 2:
            puck = rotate_.get();
            break;
        case 3:
            puck = move_.get();
            break;
        case 4:
            puck = scaleOneAxis_.get();
            break;
        default:
            break;
        }
        // Both slots are written each time, so the picture of the previous region is cleared:
        // region 0 leaves only the outline, an unknown region leaves neither.
        view->setPuckImage(puck);
        view->setPuckOutlineImage(outline);
    }
    invalidate(true);
}
