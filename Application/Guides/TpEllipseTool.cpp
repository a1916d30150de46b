/*
 * Shows an ellipse guide on the canvas: a picture overlay, a text label, five handles and, while
 * turning, an axis line. The handles call back into the tool, which changes the definition,
 * repaints or moves the picture, lays the handles out again and refreshes the view. Two pictures
 * are kept, full_ and thin_, and shown_ is the one on display; an overlay is found by its image,
 * so the view is updated before shown_ is reassigned. The definition, the renderers and full_
 * outlast hiding, so the guide comes back with its last geometry.
 */
#include "Application/Guides/TpEllipseTool.h"

#include "Application/Guides/TpEllipseDefinition.h"
#include "Application/Guides/TpEllipseHandles.h"
#include "Application/Guides/TpGuidePainter.h"
#include "Application/Guides/TpPaintCoreEllipseRenderer.h"
#include "Application/Guides/TpPaintCoreRulerRenderer.h"

#include "Application/Document/TpLSVBase.h"
#include "Application/Document/TpSketchViewController.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double kEllipseRadiansToDegrees = 180.0 / std::numbers::pi;
constexpr int kEllipseHandleOffset = 42; // handles' distance beyond the vertices

TpLSVBase* ellipseView() {
    TpSketchViewController* controller = TpSketchViewController::current();
    return controller ? controller->canvasView() : nullptr;
}

IRulerManipulator::Point roundedHandlePoint(TpEllipseDefinition::Point p) {
    return {int(p.x + 0.5f), int(p.y + 0.5f)};
}

} // namespace

TpEllipseTool::TpEllipseTool(TpSketchToolManager* manager) : TpGuideTool(manager) {
    active_ = kHandles;
    lastTapTime = -1.0;
}

TpEllipseTool::~TpEllipseTool() {
    // The tool manager goes at the process's end, after the panes a
    // deactivation would tell: the guide is put away without them.
    if (isActive())
        hide(false);
}

IRulerManipulator* TpEllipseTool::handleAt(int index) const {
    return index >= 0 && index < kHandles ? handles_[index].get() : nullptr;
}

void TpEllipseTool::viewSize(int& width, int& height) const {
    guideViewSize(width, height);
}

// Geometry -------------------------------------------------------------------------

IEllipseManipulatorHandler::PointF TpEllipseTool::centre() const {
    if (!definition_)
        return {};
    const TpEllipseDefinition::Point c = definition_->rotationCentre();
    return {c.x, c.y};
}

float TpEllipseTool::rotation() const {
    return definition_ ? definition_->rotation() : 0.0f;
}

float TpEllipseTool::uniformScale() const {
    return definition_ ? definition_->uniformScale() : 1.0f;
}

void TpEllipseTool::snapPoint(float& x, float& y) {
    if (!definition_)
        return;
    // The caller's y runs opposite to the definition's, so it is flipped on the way in and back on
    // the way out. Reading the view size first renews the frame both flips use.
    int w = 0, h = 0;
    readViewSize(w, h);
    float fy = frame_.flipY(y);
    definition_->snapPoint(x, fy);
    y = frame_.flipY(fy);
}

void TpEllipseTool::layoutHandles() {
    if (!definition_)
        return;
    TpEllipseDefinition::Point points[4];
    // This call also renews the rotation centre that the move handle reads below. The points come
    // in vertex order, not handle order: height, width, opposite width and opposite height go to
    // handles 3, 2, 1 and 4. At a display factor of 2 the offset is 84 pixels.
    definition_->handlePoints(float(kEllipseHandleOffset * guideDisplayFactor()), points);
    if (handles_[1])
        handles_[1]->setPosition(roundedHandlePoint(points[2]));
    if (handles_[2])
        handles_[2]->setPosition(roundedHandlePoint(points[1]));
    if (handles_[3]) {
        handles_[3]->setPosition(roundedHandlePoint(points[0]));
        handles_[3]->setAngle(definition_->rotation());
    }
    if (handles_[4])
        handles_[4]->setPosition(roundedHandlePoint(points[3]));
    if (handles_[0]) {
        const TpEllipseDefinition::Point c = definition_->rotationCentre();
        // Truncated rather than rounded, to match the centre used for the image position.
        handles_[0]->setPosition({int(c.x), int(c.y)});
    }
}

void TpEllipseTool::centreInView() {
    if (!definition_)
        return;
    int w = 0, h = 0;
    readViewSize(w, h);
    const float tx = float(w >> 1), ty = float(h >> 1);
    const TpEllipseDefinition::Point wv = definition_->widthVertex();
    const TpEllipseDefinition::Point hv = definition_->heightVertex();
    // Both vertices are rebuilt around the window's middle from whole-pixel semi-axes, the width
    // vertex to the left and the height vertex below. A 1000 x 800 window with semi-axes 300 and
    // 100 gives (200, 400) and (500, 500).
    const float a = std::trunc(std::fabs(wv.x - hv.x));
    const float b = std::trunc(std::fabs(hv.y - wv.y));
    definition_->setWidthVertex({tx - a, ty});
    definition_->setHeightVertex({tx, ty + b});
    definition_->refreshDerived();
    definition_->updateImagePosition();
    if (isActive()) {
        layoutHandles();
        placeImage();
        drawReadout();
        refreshView();
    }
}

// Handles ---------------------------------------------------------------------------

void TpEllipseTool::beginManipulation() {
    beginManipulationCommon();
    // Handle 1 is the rotate handle; only turning shows the axis.
    if (active_ == 1)
        showAxis();
}

void TpEllipseTool::endManipulation() {
    endManipulationCommon();
    hideAxis();
    // The next scale or proportion drag starts from the ellipse as it is
    // now.
    if (definition_) {
        const TpEllipseDefinition::Point c = definition_->centre();
        // The differences keep their sign because scaleUniform subtracts them: centre (700, 500)
        // with wx 400 and hy 600 gives 300 and -100. Without this step the next scale drag would
        // start from the earlier size.
        definition_->setBaseSemiAxisX(c.x - definition_->widthVertex().x);
        definition_->setBaseSemiAxisY(c.y - definition_->heightVertex().y);
    }
}

void TpEllipseTool::redrawAfterManipulation() {
    // moveTo does not set the flag, so a plain move asks for no repaint here.
    if (imageDirty_) {
        redrawImage();
        imageDirty_ = false;
    }
}

void TpEllipseTool::moveTo(Point p) {
    if (!definition_)
        return;
    const TpEllipseDefinition::Point c = definition_->rotationCentre();
    // Both vertices shift by the same step, which keeps the semi-axes: moving the centre from
    // (700, 500) to (720, 510) takes the width vertex from (400, 500) to (420, 510).
    const float dx = float(p.x) - c.x, dy = float(p.y) - c.y;
    const TpEllipseDefinition::Point wv = definition_->widthVertex();
    const TpEllipseDefinition::Point hv = definition_->heightVertex();
    definition_->setWidthVertex({wv.x + dx, wv.y + dy});
    definition_->setHeightVertex({hv.x + dx, hv.y + dy});
    // Comes before the readout, because it renews the rotation centre that the readout shows.
    layoutHandles();
    drawReadout();
    // The picture only moves; it is not painted again while moving.
    definition_->updateImagePosition();
    placeImage();
    refreshView();
}

void TpEllipseTool::beginMoving() {
    enterDrawingMode();
    refreshView();
}

void TpEllipseTool::endMoving() {
    leaveDrawingMode();
    refreshView();
}

// Runs after each accepted rotate, scale or proportion step. The flag makes
// redrawAfterManipulation paint again, since pictures painted while manipulating use another
// renderer mode.
void TpEllipseTool::afterShapeChange() {
    imageDirty_ = true;
    updateAxis();
    redrawImage();
    layoutHandles();
    refreshView();
}

void TpEllipseTool::rotateTo(double radians) {
    if (!definition_)
        return;
    definition_->save();
    // The definition's angle runs the other way and in degrees: a direction of pi / 2 is stored as
    // -90. The step is applied first and undone if the picture would exceed the limits, which
    // leaves the last accepted shape on screen.
    definition_->setRotation(float(-radians * kEllipseRadiansToDegrees));
    if (!definition_->fitsImageLimits()) {
        definition_->restore();
        return;
    }
    afterShapeChange();
}

void TpEllipseTool::scale(float factor) {
    if (!definition_)
        return;
    definition_->save();
    definition_->scaleUniform(factor);
    if (!definition_->fitsImageLimits()) {
        definition_->restore();
        return;
    }
    afterShapeChange();
}

void TpEllipseTool::proportion(float factor) {
    if (!definition_)
        return;
    definition_->save();
    definition_->scaleVertical(factor);
    if (!definition_->fitsImageLimits()) {
        definition_->restore();
        return;
    }
    afterShapeChange();
}

void TpEllipseTool::circleFromWidth() {
    if (!definition_)
        return;
    const TpEllipseDefinition::Point wv = definition_->widthVertex();
    const TpEllipseDefinition::Point hv = definition_->heightVertex();
    // The radius is cx - wx: with wx 400, cx 700 and cy 500 the height vertex goes to 800. The
    // vertical base follows, here 400 - 700 = -300, so that the next scaling keeps the circle.
    definition_->setHeightVertex({hv.x, wv.y + (hv.x - wv.x)});
    definition_->setBaseSemiAxisY(wv.x - hv.x);
    layoutHandles();
    redrawImage();
    refreshView();
}

void TpEllipseTool::circleFromHeight() {
    if (!definition_)
        return;
    const TpEllipseDefinition::Point wv = definition_->widthVertex();
    const TpEllipseDefinition::Point hv = definition_->heightVertex();
    // The radius is hy - cy: 600 - 500 = 100 puts the width vertex at 700 - 100 = 600 and makes
    // the horizontal base 100.
    definition_->setWidthVertex({hv.x - (hv.y - wv.y), wv.y});
    definition_->setBaseSemiAxisX(hv.y - wv.y);
    layoutHandles();
    redrawImage();
    refreshView();
}

void TpEllipseTool::resetRotation() {
    if (!definition_)
        return;
    definition_->setRotation(0.0f);
    layoutHandles();
    redrawImage();
    refreshView();
}

void TpEllipseTool::close() {
    (void)deactivate();
}

// The minor axis ------------------------------------------------------------------

void TpEllipseTool::updateAxis() {
    if (!definition_ || !axisRenderer_ || active_ != 1)
        return;
    const float shown = displayedRotation(definition_->rotation());
    float angle = shown;
    // The line follows the shorter axis, a quarter turn from the width axis when b is less than a.
    // A rotation of -30 shows as 30, so semi-axes 300 and 100 give 120 degrees and a slope of
    // about -1.73.
    if (definition_->semiAxisB() < definition_->semiAxisA()) {
        angle = shown + 90.0f;
        if (angle >= 360.0f)
            angle -= 360.0f;
    }
    const double r = double(angle) / kEllipseRadiansToDegrees;
    // The tangent grows without bound near 90 and 270 degrees, so a fixed slope takes its place
    // there.
    const float slope = std::fabs(std::cos(r)) < 1e-7 ? kVerticalSlope : float(std::tan(r));
    const TpEllipseDefinition::Point c = definition_->rotationCentre();
    axisRenderer_->setLine(c.x, c.y, slope);
    ilImageRef line = axisRenderer_->render();
    if (!line)
        return;
    TpLSVBase* view = ellipseView();
    if (view && axis_ && view->hasOverlay(axis_.get()))
        (void)view->replaceOverlayImage(axis_.get(), line.get(), true);
    else if (view)
        (void)view->addOverlay(line.get(), TpOverlayPosition{0, 0}, true, 1.0f, true);
    // Stored last, because the old image identifies the overlay to replace.
    axis_ = line;
}

void TpEllipseTool::showAxis() {
    // An earlier axis is cleared first. The scale, proportion and close handles are then put away
    // until hideAxis brings them back.
    hideAxis();
    for (int i = 2; i <= 4; ++i)
        if (handles_[i])
            handles_[i]->hide();
    updateAxis();
}

void TpEllipseTool::hideAxis() {
    if (!axis_)
        return;
    for (int i = 2; i <= 4; ++i)
        if (handles_[i])
            handles_[i]->show();
    if (TpLSVBase* view = ellipseView())
        (void)view->removeOverlay(axis_.get(), true, true);
    axis_.reset();
}

// Drawing ---------------------------------------------------------------------------

void TpEllipseTool::placeImage() {
    TpLSVBase* view = ellipseView();
    if (!view || !definition_ || !shown_ || !view->hasOverlay(shown_.get()))
        return;
    int32_t x = 0, y = 0;
    definition_->imagePosition(x, y);
    (void)view->moveOverlay(
        shown_.get(), TpOverlayPosition{x, frame_.overlayBottom(y, shown_->getHeight())}, true);
}

void TpEllipseTool::redrawImage() {
    if (!renderer_ || !definition_)
        return;
    int w = 0, h = 0;
    readViewSize(w, h); // renews the frame the picture is placed in
    const ilImageRef old = full_;
    renderer_->setMode(manipulating_ ? 1 : 0);
    ilImageRef next = renderer_->render();
    if (!next)
        next = old; // nothing could be painted: the picture shown stays
    full_ = next;
    // The position depends on the image size, so it is worked out after painting.
    definition_->updateImagePosition();
    // The line-only picture stays while the user draws or moves the
    // ellipse; otherwise the new picture takes the old one's place.
    const bool showingThin = thin_ && shown_.get() == thin_.get();
    TpLSVBase* view = ellipseView();
    if (!showingThin) {
        if (view && shown_ && full_ && shown_.get() != full_.get() &&
            view->hasOverlay(shown_.get()))
            (void)view->replaceOverlayImage(shown_.get(), full_.get(), true);
        shown_ = full_;
    }
    placeImage();
    drawReadout();
}

// The result is 90 less the arcsine of the eccentricity, that arc being cut to whole degrees. A
// circle gives 90; semi-axes 300 and 100 give an arc of 70.5, cut to 70, and so 20. A width vertex
// right of the centre makes the result negative.
int TpEllipseTool::degreeOf(int a, int b, bool widthVertexRight) {
    const int major = b >= a ? b : a, minor = b >= a ? a : b;
    // An ellipse without extent has no shape to name: degree 0 rather than
    // the arcsine of 0 / 0.
    if (major == 0)
        return 0;
    const double m = double(major), n = double(minor);
    const int seen =
        int(std::trunc(std::asin(std::sqrt(m * m - n * n) / m) * kEllipseRadiansToDegrees));
    return (90 - seen) * (widthVertexRight ? -1 : 1);
}

float TpEllipseTool::displayedRotation(float rotation) {
    // Reverses the direction of the stored angle: -30 reads as 30, and 30 reads as 330.
    return rotation <= 0.0f ? std::fabs(rotation) : 360.0f - rotation;
}

ktString::IString TpEllipseTool::readoutFor(int sx, int sy, int degree, float rotation) {
    char head[64];
    // Numbers are padded to minimum widths, so the text keeps its length while they stay within
    // those widths.
    std::snprintf(head, sizeof head, "x, y = (%5i, %5i) ", sx, sy);
    ktString::IString text(head, ktString::UTF8);
    text.append(ktResourceManager::localized(u"Ellipse"));
    char middle[32];
    std::snprintf(middle, sizeof middle, " = %4i\u00b0 ", degree);
    text.append(ktString::IString(middle, ktString::UTF8));
    text.append(ktResourceManager::localized(u"Rotation"));
    char tail[32];
    std::snprintf(tail, sizeof tail, " = %3.0f\u00b0", double(rotation));
    text.append(ktString::IString(tail, ktString::UTF8));
    return text;
}

void TpEllipseTool::drawReadout() {
    if (!definition_)
        return;
    const TpEllipseDefinition::Point c = definition_->rotationCentre();
    float sx = c.x, sy = frame_.flipY(c.y);
    PaintManager& m = guidePaintManager();
    // With a current stack the centre is shown in its coordinates; without one it stays in view
    // coordinates.
    if (m.getCurrentStack())
        m.viewToStack(&sx, &sy, PaintManager::kCurrent);
    const TpEllipseDefinition::Point wv = definition_->widthVertex();
    const TpEllipseDefinition::Point hv = definition_->heightVertex();
    const TpEllipseDefinition::Point centre = definition_->centre();
    const int a = int(std::fabs(wv.x - centre.x)), b = int(std::fabs(hv.y - centre.y));
    const int degree = degreeOf(a, b, wv.x - centre.x > 0.0f);
    readout_ = readoutFor(int(sx), int(sy), degree, displayedRotation(definition_->rotation()));
    // A fixed sample goes along with the real text; it varies with the language but not with the
    // numbers.
    ktString::IString sizing(u"X, Y = (+1234, +1234)  ");
    sizing.append(ktResourceManager::localized(u"Ellipse"));
    sizing.append(ktString::IString(u" = (1234)  "));
    sizing.append(ktResourceManager::localized(u"Rotation"));
    sizing.append(ktString::IString(u"= 999\u00b0"));
    drawLabel(readout_, sizing);
}

void TpEllipseTool::updateReadout() {
    if (isActive())
        drawReadout();
}

void TpEllipseTool::setGuideOpacity(float opacity) {
    if (TpLSVBase* view = ellipseView(); view && shown_)
        (void)view->setOverlayOpacityOf(shown_.get(), opacity, true);
}

void TpEllipseTool::enterDrawingMode() {
    // Fetched only when empty, so a second call while drawing keeps the picture already shown.
    if (!thin_ && renderer_)
        thin_ = renderer_->currentImage();
    if (!full_ || !thin_)
        return;
    TpLSVBase* view = ellipseView();
    if (view && shown_ && shown_.get() != thin_.get() && view->hasOverlay(shown_.get()))
        (void)view->replaceOverlayImage(shown_.get(), thin_.get(), true);
    shown_ = thin_;
}

void TpEllipseTool::leaveDrawingMode() {
    TpLSVBase* view = ellipseView();
    if (view && shown_ && full_ && shown_.get() != full_.get() && view->hasOverlay(shown_.get()))
        (void)view->replaceOverlayImage(shown_.get(), full_.get(), true);
    if (full_)
        shown_ = full_;
    // Emptied so that the next enterDrawingMode asks the renderer for a picture again.
    thin_.reset();
    placeImage();
}

void TpEllipseTool::onViewResized() {
    // Repainting comes first because it renews the frame that the readout's flipped y needs.
    redrawImage();
    layoutHandles();
    drawReadout();
    refreshView();
}

// Showing and hiding -------------------------------------------------------------------

bool TpEllipseTool::activate() {
    int w = 0, h = 0;
    readViewSize(w, h);
    // The first show builds what later shows reuse. The definition is made before the renderer,
    // which is handed a plain pointer to it, and receives its start geometry, base semi-axes
    // included, before it is centred.
    if (firstShow_) {
        definition_ = std::make_unique<TpEllipseDefinition>();
        definition_->resetIfTooLarge();
        renderer_ = std::make_unique<TpPaintCoreEllipseRenderer>(definition_.get());
        axisRenderer_ = std::make_unique<TpPaintCoreRulerRenderer>();
        centreInView();
        firstShow_ = false;
    }
    renderer_->setMode(0);
    // When nothing can be painted, the picture of the last show is used again.
    if (ilImageRef image = renderer_->render())
        full_ = image;
    shown_ = full_;
    definition_->updateImagePosition();
    drawReadout();
    connectShownSignals();
    if (TpLSVBase* view = ellipseView(); view && shown_) {
        int32_t x = 0, y = 0;
        definition_->imagePosition(x, y);
        (void)view->addOverlay(shown_.get(),
                               TpOverlayPosition{x, frame_.overlayBottom(y, shown_->getHeight())},
                               false, 1.0f, true);
    }
    addLabelOverlay(false);
    handles_[0] = std::make_unique<TpEllipseMoveManipulator>(this);
    handles_[1] = std::make_unique<TpEllipseRotateManipulator>(this);
    handles_[2] = std::make_unique<TpEllipseScaleManipulator>(this);
    handles_[3] = std::make_unique<TpEllipseProportionManipulator>(this);
    handles_[4] = std::make_unique<TpEllipseCloseManipulator>(this);
    // Handles are created before they are laid out, because create() sets the margin that
    // setPosition clamps with.
    for (auto& handle : handles_)
        handle->create();
    layoutHandles();
    setActive();
    makeActive();
    updateToolUI(true);
    refreshView();
    return true;
}

bool TpEllipseTool::deactivate() {
    hide(true);
    return true;
}

void TpEllipseTool::hide(bool tellPanes) {
    leaveShownState();
    // Must run before the handles go, since it may show three of them again.
    hideAxis();
    for (auto& handle : handles_)
        handle.reset();
    if (TpLSVBase* view = ellipseView(); view && shown_)
        (void)view->removeOverlay(shown_.get(), true, true);
    removeLabelOverlay();
    shown_ = full_;
    thin_.reset();
    setInactive();
    TpSnapTool::clearActive();
    if (!tellPanes)
        return;
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->redraw();
    updateToolUI(false);
}
