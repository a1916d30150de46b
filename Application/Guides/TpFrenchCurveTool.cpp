/*
 * Lays a French curve template over the canvas and projects stroke samples onto its outline. The
 * definition holds shape, rotation and scale around its own origin, centre_ puts that origin in
 * view pixels with y down, and the renderer paints the definition into an overlay image. A
 * handle's call changes the definition or centre_, then the handles are laid out where needed, the
 * picture is painted or moved, and the view is refreshed. curve_ is the latest full picture,
 * outline_ the line-only one, and shown_ whichever of them the view holds, so overlay calls go by
 * shown_. Drags paint in fast mode, and a full render follows at the end.
 */
#include "Application/Guides/TpFrenchCurveTool.h"

#include "Application/Guides/TpBSplineCurveDefinition.h"
#include "Application/Guides/TpFrenchCurveDataProviders.h"
#include "Application/Guides/TpFrenchCurveManipulator.h"
#include "Application/Guides/TpGuidePainter.h"
#include "Application/Guides/TpPaintCoreCurveRenderer.h"

#include "Application/Document/TpLSVBase.h"
#include "Application/Document/TpSketchViewController.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"

#include <cmath>

namespace {

// Null while there is no current controller, so each caller checks the result. The guide's own
// state is still kept up to date then.
TpLSVBase* curveView() {
    TpSketchViewController* controller = TpSketchViewController::current();
    return controller ? controller->canvasView() : nullptr;
}

IRulerManipulator::Point roundedCurvePoint(float x, float y) {
    return {int(x + 0.5f), int(y + 0.5f)};
}

} // namespace

TpFrenchCurveTool::TpFrenchCurveTool(TpSketchToolManager* manager) : TpGuideTool(manager) {
    active_ = kHandles;
    providers_[0] = std::make_unique<TpFrenchCurve1DataProvider>();
    providers_[1] = std::make_unique<TpFrenchCurve2DataProvider>();
    providers_[2] = std::make_unique<TpFrenchCurve3DataProvider>();
    definition_ = std::make_unique<TpBSplineCurveDefinition>();
    // The definition is given a plain pointer to a provider that this tool owns, as is the
    // renderer to the definition. The order of construction here follows from that.
    definition_->setShape(providers_[shape_].get());
    renderer_ = std::make_unique<TpPaintCoreCurveRenderer>(definition_.get());
    lastTapTime = -1.0;
}

TpFrenchCurveTool::~TpFrenchCurveTool() {
    // The tool manager goes at the process's end, after the panes a
    // deactivation would tell: the guide is put away without them.
    if (isActive())
        hide(false);
    // The renderer works from the definition by plain pointer, so it goes first.
    renderer_.reset();
    definition_.reset();
}

IRulerManipulator* TpFrenchCurveTool::handleAt(int index) const {
    return index >= 0 && index < kHandles ? handles_[index].get() : nullptr;
}

void TpFrenchCurveTool::viewSize(int& width, int& height) const {
    guideViewSize(width, height);
}

float TpFrenchCurveTool::rotation() const {
    return definition_->rotation();
}

float TpFrenchCurveTool::scale() const {
    return definition_->scale();
}

// Returns a new spline that the tool keeps no pointer to, so the caller has to release it. Null
// means that the copy or the transformation failed.
AG_SPLINE* TpFrenchCurveTool::guideCurve() const {
    AG_SPLINE* copy = ag_spline_copy(definition_->spline(), nullptr, nullptr);
    if (!copy)
        return nullptr;
    // Outline offsets (y down from the centre) to view pixels with y up:
    // x' = cx + x, y' = (H - cy) - y.
    double top[3] = {1, 0, double(centre_.x)};
    // With a view 800 high and the centre at y 300, the shift is 500. An outline point 20 below
    // the centre therefore lands at 500 - 20 = 480, counted from the bottom.
    double middle[3] = {0, -1, double(frame_.flipY(float(centre_.y)))};
    double bottom[3] = {0, 0, 1};
    double* const rows[3] = {top, middle, bottom};
    if (ag_transform(copy, rows) != 0) {
        (void)ag_free(&copy);
        return nullptr;
    }
    return copy;
}

void TpFrenchCurveTool::snapPoint(float& x, float& y) {
    int w = 0, h = 0;
    readViewSize(w, h);
    // Samples come with y up while the definition wants offsets from its origin with y down. In a
    // view 800 high with the centre at y 300, a sample at y 480 becomes 320, an offset of 20; the
    // way back at the end mirrors this.
    const float fy = frame_.flipY(y);
    float dx = x - float(centre_.x), dy = fy - float(centre_.y);
    // A failed projection leaves the offsets, so the point stays.
    (void)definition_->snapPoint(dx, dy, 0.0f);
    x = float(centre_.x) + dx;
    y = frame_.flipY(float(centre_.y) + dy);
}

// Handles -----------------------------------------------------------------------

void TpFrenchCurveTool::layoutHandles() {
    const int f = guideDisplayFactor();
    ICurveDefinition::CurvePoint at90, at180, at0, at270;
    definition_->handleOffsets(20 * f, at90, at180, at0, at270);
    const float cx = float(centre_.x), cy = float(centre_.y);
    if (handles_[kMove])
        handles_[kMove]->setPosition(centre_);
    if (handles_[kRotate])
        handles_[kRotate]->setPosition(roundedCurvePoint(cx + at0.x, cy + at0.y));
    if (handles_[kScale])
        handles_[kScale]->setPosition(roundedCurvePoint(cx + at180.x, cy + at180.y));
    if (handles_[kFlip]) {
        handles_[kFlip]->setPosition(roundedCurvePoint(cx + at90.x, cy + at90.y));
        // rotation() is in radians, the handle takes degrees, and setAngle negates its argument
        // again. A rotation of 0.5 thus goes in as about -28.6 and turns the pictures by 28.6.
        handles_[kFlip]->setAngle(-definition_->rotation() * 180.0f / 3.14159265f);
    }
    if (handles_[kSwitch]) {
        // The switch handle stands a quarter turn on from the curve's rotation, 40 pixels times
        // the display factor further out than the flip handle. With factor 1, rotation 0 and the
        // flip handle at offset (0, 100), r is 140 and the switch handle goes to (0, 140).
        const float r = 40.0f * float(f) + std::sqrt(at90.x * at90.x + at90.y * at90.y);
        const float a = definition_->rotation() + 1.5707964f;
        handles_[kSwitch]->setPosition(
            roundedCurvePoint(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    if (handles_[kClose])
        handles_[kClose]->setPosition(roundedCurvePoint(cx + at270.x, cy + at270.y));
}

void TpFrenchCurveTool::beginManipulation() {
    beginManipulationCommon();
}

void TpFrenchCurveTool::endManipulation() {
    endManipulationCommon();
}

void TpFrenchCurveTool::redrawAfterManipulation() {
    // Set by rotateTo and scaleTo, whose pictures during a drag come from fast mode. reRender
    // takes the mode from manipulating_, so that must be false by now for a full picture. A plain
    // move leaves the flag alone and costs no render.
    if (needsFullRender_) {
        reRender();
        needsFullRender_ = false;
    }
}

void TpFrenchCurveTool::moveTo(Point p) {
    centre_ = p;
    layoutHandles();
    // A move changes neither shape, scale nor rotation, so the existing picture is only shifted.
    moveCurveOverlay();
    refreshView();
}

void TpFrenchCurveTool::moveStarted() {
    showOutline(true);
    refreshView();
}

void TpFrenchCurveTool::moveEnded() {
    showOutline(false);
    refreshView();
}

void TpFrenchCurveTool::rotateTo(float radians) {
    // False means there is nothing new to show, which saves a render for that drag step.
    if (!definition_->setRotation(radians))
        return;
    needsFullRender_ = true;
    layoutHandles();
    reRender();
    refreshView();
}

void TpFrenchCurveTool::resetRotation() {
    if (!definition_->resetRotation())
        return;
    layoutHandles();
    reRender();
    refreshView();
}

void TpFrenchCurveTool::scaleTo(float scale) {
    if (!definition_->setScale(scale))
        return;
    needsFullRender_ = true;
    layoutHandles();
    reRender();
    refreshView();
}

void TpFrenchCurveTool::resetScale() {
    if (!definition_->resetScale())
        return;
    layoutHandles();
    reRender();
    refreshView();
}

void TpFrenchCurveTool::nextShape() {
    // Goes round 0, 1, 2 and back to 0.
    shape_ = shape_ + 1 > 2 ? 0 : shape_ + 1;
    // The new shape has to be in the definition first, because the handle offsets, the template
    // picture and the render that follow are all taken from it.
    definition_->setShape(providers_[shape_].get());
    layoutHandles();
    // The cast gives null when there is no switch handle, as while the guide is hidden. shape_
    // keeps the choice, and activate() passes it to the new handle.
    if (auto* handle = dynamic_cast<TpFrenchCurveSwitchManipulator*>(handles_[kSwitch].get()))
        handle->setShapeIndex(shape_);
    renderer_->loadTexture();
    reRender();
    refreshView();
}

void TpFrenchCurveTool::flip() {
    definition_->flip();
    reRender();
    refreshView();
}

void TpFrenchCurveTool::close() {
    (void)deactivate();
}

// The picture ---------------------------------------------------------------------

IRulerManipulator::Point TpFrenchCurveTool::curveTopLeft() const {
    const int w = curve_ ? curve_->getWidth() : 0, h = curve_ ? curve_->getHeight() : 0;
    // Centres the picture on centre_, with the half size rounded down: 301 pixels wide around x
    // 400 starts at 250. Without a picture the result is the centre itself.
    return {centre_.x - w / 2, centre_.y - h / 2};
}

void TpFrenchCurveTool::addCurveOverlay() {
    // The first picture is always a full one, whatever mode an earlier drag left in the renderer.
    renderer_->setFastMode(false);
    ilImageRef image = renderer_->render();
    if (!image)
        return;
    curve_ = image;
    shown_ = curve_;
    if (TpLSVBase* view = curveView()) {
        const Point at = curveTopLeft();
        (void)view->addOverlay(
            curve_.get(), TpOverlayPosition{at.x, frame_.overlayBottom(at.y, curve_->getHeight())},
            false, 1.0f, true);
    }
}

void TpFrenchCurveTool::removeCurveOverlay() {
    // The view may hold the outline picture instead of curve_, so the removal goes by shown_.
    if (TpLSVBase* view = curveView(); view && shown_)
        (void)view->removeOverlay(shown_.get(), false, true);
    curve_.reset();
    shown_.reset();
}

void TpFrenchCurveTool::moveCurveOverlay() {
    TpLSVBase* view = curveView();
    if (!view || !shown_ || !curve_)
        return;
    // The place is worked out from curve_'s size even while the outline picture shows, so the two
    // pictures must have the same size to lie on each other.
    const Point at = curveTopLeft();
    (void)view->moveOverlay(
        shown_.get(), TpOverlayPosition{at.x, frame_.overlayBottom(at.y, curve_->getHeight())},
        false);
}

void TpFrenchCurveTool::reRender() {
    renderer_->setFastMode(manipulating_);
    ilImageRef next = renderer_->render();
    if (!next)
        return; // nothing could be painted: the picture shown stays
    // The view finds an overlay by its image, so the old one must stay alive and known until it
    // has been replaced.
    const ilImageRef old = curve_;
    curve_ = next;
    // While the outline-only picture shows (drawing, moving) it stays.
    if (outline_ && shown_.get() == outline_.get())
        return;
    TpLSVBase* view = curveView();
    if (view && old && view->hasOverlay(old.get()))
        (void)view->replaceOverlayImage(old.get(), curve_.get(), false);
    shown_ = curve_;
    // Turning or scaling can change the picture's size, and with it the top left corner: around x
    // 400, a width of 300 starts at 250 but a width of 360 at 220.
    moveCurveOverlay();
}

void TpFrenchCurveTool::showOutline(bool on) {
    TpLSVBase* view = curveView();
    if (on) {
        if (!outline_)
            outline_ = renderer_->outlineImage();
        // Without a full picture, or with the outline already showing, nothing is swapped, so a
        // repeated call does no further work.
        if (curve_ && outline_ && shown_.get() != outline_.get()) {
            if (view && shown_ && view->hasOverlay(shown_.get()))
                (void)view->replaceOverlayImage(shown_.get(), outline_.get(), true);
            shown_ = outline_;
        }
    } else {
        // Swaps in curve_ as it is now, so a render made while the outline was showing becomes
        // visible here.
        if (curve_ && outline_ && shown_.get() == outline_.get()) {
            if (view && view->hasOverlay(outline_.get()))
                (void)view->replaceOverlayImage(outline_.get(), curve_.get(), true);
            shown_ = curve_;
        }
        // Dropped so that the next showing asks the renderer for an outline of the geometry as it
        // is then.
        outline_.reset();
    }
    drawing_ = on;
}

void TpFrenchCurveTool::setGuideOpacity(float opacity) {
    if (TpLSVBase* view = curveView(); view && shown_)
        (void)view->setOverlayOpacityOf(shown_.get(), opacity, false);
}

// Showing and hiding ----------------------------------------------------------------

bool TpFrenchCurveTool::activate() {
    int w = 0, h = 0;
    readViewSize(w, h);
    // Two negative coordinates count as not placed yet, and the guide starts mid-view, at (512,
    // 384) in a view of 1024 by 768. Hiding leaves centre_ alone, so a later showing comes back to
    // the same spot.
    if (centre_.x < 0 && centre_.y < 0)
        centre_ = {w / 2, h / 2};
    // Has to come before addCurveOverlay, which renders at once.
    renderer_->loadTexture();
    addCurveOverlay();
    handles_[kMove] = std::make_unique<TpFrenchCurveMoveManipulator>(this);
    handles_[kMove]->create();
    handles_[kRotate] = std::make_unique<TpFrenchCurveRotateManipulator>(this);
    handles_[kRotate]->create();
    handles_[kScale] = std::make_unique<TpFrenchCurveScaleManipulator>(this);
    handles_[kScale]->create();
    auto switcher = std::make_unique<TpFrenchCurveSwitchManipulator>(this);
    switcher->create();
    // Comes after create(), because for any shape other than 1 it destroys the handle's pictures
    // and creates them again.
    switcher->setShapeIndex(shape_);
    handles_[kSwitch] = std::move(switcher);
    handles_[kFlip] = std::make_unique<TpFrenchCurveFlipManipulator>(this);
    handles_[kFlip]->create();
    handles_[kClose] = std::make_unique<TpFrenchCurveCloseManipulator>(this);
    handles_[kClose]->create();
    // Needs all handles in place, since layoutHandles passes over missing ones without a word.
    layoutHandles();
    refreshView();
    connectShownSignals();
    setActive();
    makeActive();
    updateToolUI(true);
    return true;
}

bool TpFrenchCurveTool::deactivate() {
    hide(true);
    return true;
}

// Takes down the overlay and the handles but keeps the definition, shape_ and centre_, so
// activate() can bring back the same curve. The destructor passes false, which ends the work
// before the view and the panes are touched.
void TpFrenchCurveTool::hide(bool tellPanes) {
    leaveShownState();
    removeCurveOverlay();
    for (auto& handle : handles_)
        handle.reset();
    setInactive();
    TpSnapTool::clearActive();
    if (!tellPanes)
        return;
    refreshView();
    updateToolUI(false);
}
