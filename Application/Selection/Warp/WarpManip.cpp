/*
 * Turns pen input on a quad of grips into a warp of the current layer, drawn by a warp engine.
 * start builds the engine, outline and grips from the layer's box; penDown picks a target and
 * opens a drag. Each penDrag passes a canvas delta through moveGrip or applyGrip into the engine's
 * quad, renders, and then places the grips again from that quad. penUp closes the drag and records
 * it as an undo step. stop ends the warp through finish, which either renders it in full quality
 * and folds the steps into one, or takes it back.
 */
#include "Application/Selection/Warp/WarpManip.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpUndoBridge.h"
#include "Application/Actions/TpWarpCommand.h"
#include "Application/Actions/TpWarpCommandState.h"
#include "Application/Document/TpLSVBase.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Selection/Warp/TpWarpTool.h"
#include "Application/Selection/Warp/WarpEngine.h"
#include "Application/Selection/Warp/WarpGrip.h"
#include "Application/Selection/Warp/WarpLayer.h"
#include "Application/Tools/Canvas/TpPuck.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/Base/Utility/ktUndoGroup.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/PaintCore/Stores/ResampleFilter.h"

#include <cmath>

using Point3f = WarpEngine::Point3f;

namespace {

// Image rows of the manipulator's pictures.
enum WarpImageRow { GripRow = 0, CentreRow = 1, OkRow = 2, CancelRow = 3 };

// The corners are 0 to 3 and the bias comes directly after them, so loops running from 0 to kBias
// cover exactly the five grips that lie on the quad and leave the buttons out.
constexpr int32_t kBias = 4;
constexpr int32_t kOk = 6;
constexpr int32_t kCancel = 7;
constexpr int32_t kInside = 15;
constexpr int32_t kOutside = 16;
// The buttons stand this far (view units) beside the quad's bounds.
constexpr float kButtonGap = 60.0f;

TpSketchViewController* warpViewController() {
    return TpSketchViewController::current();
}

// The corners an edge moves: 10 left, 11 top, 12 right, 13 bottom.
bool edgeCorners(int32_t id, int32_t& a, int32_t& b) {
    // The pairs follow the corner numbering: 0 and 1 share the left side, 1 and 3 the top, 2 and 3
    // the right, 0 and 2 the bottom. For an id that is not an edge, a and b stay untouched.
    switch (id) {
    case 10:
        a = 0;
        b = 1;
        return true;
    case 11:
        a = 3;
        b = 1;
        return true;
    case 12:
        a = 3;
        b = 2;
        return true;
    case 13:
        a = 0;
        b = 2;
        return true;
    default:
        return false;
    }
}

} // namespace

WarpManip::WarpManip(TpWarpTool* tool, TpSketchToolManager* toolManager)
    : tool_(tool), toolManager_(toolManager) {}

WarpManip::~WarpManip() {
    // The view signals are cut first, so that no view change can call refresh while the grips and
    // the outline are being taken down.
    connectView(false);
    removeGrips();
    outline_.hide(true);
    engine_.reset();
}

void WarpManip::registerWithTool() {
    TpWarpTool::setManipulatorFactory(
        [](TpWarpTool* tool, TpSketchToolManager* manager) -> TpWarpManipulator* {
            return new WarpManip(tool, manager);
        });
    // The tool is looked up anew on each call instead of being captured, so the hook holds no
    // pointer that could outlive it. A missing tool, or one with another kind of manipulator,
    // gives null.
    actionHooks().warpContext = []() -> TpWarpContext* {
        if (!TpSketchToolManager::exists())
            return nullptr;
        auto* tool =
            dynamic_cast<TpWarpTool*>(TpSketchToolManager::instance().findTool(TpWarpTool::kId));
        return tool ? dynamic_cast<WarpManip*>(tool->manipulator()) : nullptr;
    };
}

void WarpManip::loadImages() {
    // Rows follow WarpImageRow, columns follow the normal, over and press pictures. The centre has
    // only the first, so its other two entries become empty references.
    static const char16_t* const names[4][3] = {
        {u"warp_grip.png", u"warp_grip_over.png", u"warp_grip_press.png"},
        {u"warp_center.png", nullptr, nullptr},
        {u"warp_ok.png", u"warp_ok_over.png", u"warp_ok_press.png"},
        {u"warp_cancel.png", u"warp_cancel_over.png", u"warp_cancel_press.png"},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            images_[r][c] = names[r][c] ? TpPuck::loadImage(names[r][c]) : ilImageRef();
}

WarpGrip* WarpManip::grip(int32_t id) const {
    const auto found = grips_.find(id);
    return found == grips_.end() ? nullptr : found->second.get();
}

WarpGrip* WarpManip::makeGrip(int32_t id) {
    // Asking for a grip that exists returns it unchanged, with its position and state, so start
    // and hitTest can both call this without making duplicates.
    if (WarpGrip* existing = grip(id))
        return existing;
    const int32_t row = id == kOk ? OkRow : (id == kCancel ? CancelRow : GripRow);
    TpSketchViewController* controller = warpViewController();
    TpLSVBase* view = controller ? controller->canvasView() : nullptr;
    auto made = std::make_unique<WarpGrip>(view, images_[row], id + 1);
    WarpGrip* raw = made.get();
    grips_[id] = std::move(made);
    return raw;
}

// Start and stop ---------------------------------------------------------------------------

bool WarpManip::start() {
    // State left from an earlier warp is cleared before anything can fail. If there is no layer or
    // its box is empty, active_ goes back to false and no engine, grip or connection has been
    // made.
    active_ = true;
    stepChanged_ = uncommitted_ = false;
    loadImages();
    startState_.reset();
    endState_.reset();
    undoGroup_ = nullptr;
    activeGrip_ = -1;
    ImageBox box;
    if (!warpCurrentLayerBounds(box) || box.nx <= 0 || box.ny <= 0) {
        active_ = false;
        return false;
    }
    engine_ = std::make_unique<WarpEngine>();
    engine_->setSourceBox(box);
    connectView(true);
    TpSketchViewController* controller = warpViewController();
    const float x = float(box.x), y = float(box.y), w = float(box.nx), h = float(box.ny);
    if (controller)
        outline_.attach(controller->canvasView(), controller->viewWidth(), controller->viewHeight(),
                        images_[CentreRow][0].get());
    // The corner order here is left top, left bottom, right bottom, right top, with y growing
    // upwards. A box at (10, 20) of 100 by 50 gives (10, 70), (10, 20), (110, 20), (110, 70), and
    // the bias grip below lands on (60, 45).
    outline_.setCorners(Point3f(x, y + h, 0), Point3f(x, y, 0), Point3f(x + w, y, 0),
                        Point3f(x + w, y + h, 0));
    makeGrip(0)->setPosition(x, y, true);
    makeGrip(1)->setPosition(x, y + h, true);
    makeGrip(3)->setPosition(x + w, y + h, true);
    makeGrip(2)->setPosition(x + w, y, true);
    makeGrip(kBias)->setPosition(x + w / 2, y + h / 2, true);
    makeGrip(kOk);
    makeGrip(kCancel);
    biasU_ = biasV_ = 0.5f;
    // Has to follow the making of the grips: it reads the corner positions back, and it is what
    // gives the two buttons their places.
    redrawFromGrips(true);
    showCornerGrips(true, true);
    if (controller)
        controller->redraw();
    return true;
}

void WarpManip::stop(bool commit) {
    if (!active_)
        return;
    TpSketchViewController* controller = warpViewController();
    // The display is held while the warp is taken apart, and the value returned here is handed
    // back at the end, so a hold that was already in force stays in force.
    const bool held = controller ? controller->holdDisplay(true) : false;
    // uncommitted_ is set once a render has drawn something. Only then are there pixels to
    // finalise or take back; otherwise the engine is closed without a commit, even when commit is
    // true.
    if (uncommitted_) {
        (void)finish(0, commit, false, false);
        uncommitted_ = false;
    } else if (engine_) {
        // Nothing was drawn: there is nothing to put back either.
        (void)engine_->finish(false);
    }
    engine_.reset();
    connectView(false);
    outline_.hide(true);
    removeGrips();
    stepChanged_ = active_ = false;
    activeGrip_ = -1;
    startState_.reset();
    endState_.reset();
    undoGroup_ = nullptr;
    if (controller) {
        (void)controller->holdDisplay(held);
        controller->redraw();
    }
}

void WarpManip::connectView(bool on) {
    // Old connections go first, so connecting twice does not make refresh run twice for one
    // change.
    connections_.disconnectAll();
    if (!on)
        return;
    if (TpSketchViewController* controller = warpViewController()) {
        ktRTB::connect(controller->transformChanged, ktRTB::makeFunction(this, &WarpManip::refresh),
                       connections_);
        ktRTB::connect(controller->scaleChanged, ktRTB::makeFunction(this, &WarpManip::refresh),
                       connections_);
        // The pan and zoom tools move the view without setting it anew:
        // they tell the tool manager, whose signal every view change passes.
        ktRTB::connect(controller->toolManager().viewChanged,
                       ktRTB::makeFunction(this, &WarpManip::refresh), connections_);
    }
}

void WarpManip::removeGrips() {
    grips_.clear();
}

// Display ----------------------------------------------------------------------------------

void WarpManip::showCornerGrips(bool show, bool force) {
    for (int32_t id = 0; id <= kBias; ++id)
        if (WarpGrip* g = grip(id)) {
            g->setVisible(show);
            g->update(force);
        }
}

void WarpManip::showButtons(bool show, bool force) {
    for (int32_t id : {kOk, kCancel})
        if (WarpGrip* g = grip(id)) {
            g->setVisible(show);
            g->update(force);
        }
}

void WarpManip::placeButtons(bool force) {
    // Works in view units, so the gap to the quad stays the same at any zoom. For bounds at (100,
    // 50) of 200 by 80, apply stands at (360, 90) and cancel at (40, 90).
    const ImageBox b = outline_.viewBounds(true);
    const float my = float(b.y) + float(b.ny) * 0.5f;
    if (WarpGrip* ok = grip(kOk)) {
        ok->setPosition(float(b.x + b.nx) + kButtonGap, my, false);
        ok->update(force);
    }
    if (WarpGrip* cancel = grip(kCancel)) {
        cancel->setPosition(float(b.x) - kButtonGap, my, false);
        cancel->update(force);
    }
}

void WarpManip::redrawFromGrips(bool force) {
    // With fewer than five grips the corners and the bias cannot all be there, and the loop below
    // uses the corner grips without testing them.
    if (grips_.size() < 5)
        return;
    // Positions are read by grip id but passed in outline order, hence the indices 1, 0, 2, 3.
    // setQuadFromGrips uses the same mapping, and the two must stay alike.
    float x[4], y[4];
    for (int32_t id = 0; id < 4; ++id)
        grip(id)->position(x[id], y[id], true);
    outline_.setCorners(Point3f(x[1], y[1], 0), Point3f(x[0], y[0], 0), Point3f(x[2], y[2], 0),
                        Point3f(x[3], y[3], 0));
    outline_.update(force);
    placeButtons(force);
}

// The canvas positions of the grips do not change here; only their places on screen do. The
// buttons are renewed too, through placeButtons in redrawFromGrips.
void WarpManip::refresh() {
    if (!active_ || grips_.size() < 5)
        return;
    TpSketchViewController* controller = warpViewController();
    const bool held = controller ? controller->holdDisplay(true) : false;
    redrawFromGrips(true);
    for (int32_t id = 0; id <= kBias; ++id)
        grip(id)->update(true);
    if (controller)
        (void)controller->holdDisplay(held);
}

void WarpManip::invalidateBox() {
    ImageBox box(0, 0, 0, 0, 0, 1);
    if (engine_) {
        // The grid box comes in canvas coordinates and must be converted before it can be united
        // with the outline and grip boxes, which are in view pixels.
        ImageBox grid = engine_->getGridBox();
        currentStackBoxToView(grid);
        box.unite(ImageBox(box), grid);
    }
    // unite writes its result into box, so the old value goes in as a copy and is not overwritten
    // while it is being read.
    box.unite(ImageBox(box), outline_.dirtyBox());
    for (const auto& entry : grips_)
        box.unite(ImageBox(box), entry.second->box());
    // Adds a margin of 5 pixels on every side: a box at x 20 that is 100 wide becomes x 15 and 110
    // wide.
    box = ImageBox(box.x - 5, box.y - 5, 0, box.nx + 10, box.ny + 10, 1);
    repaintBox_ = box;
    if (TpSketchViewController* controller = warpViewController())
        if (TpLSVBase* view = controller->canvasView())
            view->invalidateBox(box, true);
}

void WarpManip::placeBiasGrip() {
    // The bias is kept as a parameter pair, not as a point. Asking the engine where that pair lies
    // now keeps the grip on the warped surface when the corners move.
    WarpEngine::Point2f p;
    if (engine_ && grip(kBias) && engine_->paramToPoint(biasU_, biasV_, p, true)) {
        grip(kBias)->setPosition(p.x, p.y, true);
        grip(kBias)->update(false);
    }
}

void WarpManip::syncGripsFromEngine() {
    // Makes the engine's quad the one the grips show. Without a quad nothing moves; with one, the
    // four corner grips must exist, as they are used untested.
    Point3f lt, lb, rb, rt;
    if (!engine_ || !engine_->getQuad(lt, lb, rb, rt))
        return;
    grip(0)->setPosition(lb.x, lb.y, true);
    grip(1)->setPosition(lt.x, lt.y, true);
    grip(2)->setPosition(rb.x, rb.y, true);
    grip(3)->setPosition(rt.x, rt.y, true);
    for (int32_t id = 0; id < 4; ++id)
        grip(id)->update(false);
    placeBiasGrip();
    redrawFromGrips(false);
}

// Hit test and highlight -------------------------------------------------------------------

bool WarpManip::hitTest(float x, float y, int32_t& id) {
    // Tests from the buttons down to the corners, then the edges, so where targets overlap the
    // first in this order wins. A miss returns false but still sets id to inside or outside, which
    // penDown relies on to start a move or a turn.
    for (int32_t g : {kCancel, kOk, kBias, 3, 2, 1, 0})
        if (makeGrip(g)->hitTest(x, y)) {
            id = g;
            return true;
        }
    if (outline_.hitEdge(x, y, id))
        return true;
    id = outline_.containsPoint(x, y) ? kInside : kOutside;
    return false;
}

void WarpManip::setActiveGrip(int32_t id, int32_t state) {
    // Ids without a grip or an edge, such as inside and outside, fall through both branches: they
    // can be active but have nothing to light up.
    auto stateOf = [this](int32_t which, int32_t s) {
        if (WarpGrip* g = (which >= 0 && which <= kCancel) ? grip(which) : nullptr) {
            g->setState(s);
            g->update(true);
        } else if (which >= 10 && which <= 13) {
            outline_.setEdgeState(which - 10, s);
            outline_.update(true);
        }
    };
    // The previous target drops back to state 0 before the new one is lit, so two are not
    // highlighted at once. An id of -1 only clears.
    if (id != activeGrip_ && activeGrip_ >= 0)
        stateOf(activeGrip_, 0);
    activeGrip_ = id;
    if (id >= 0)
        stateOf(id, state);
}

// Pen ------------------------------------------------------------------------------------

bool WarpManip::penDown(float x, float y, bool force) {
    // A target that is already highlighted is kept, so the press acts on what the user saw lit.
    // force makes the hit test run anyway.
    if (force || activeGrip_ < 0) {
        int32_t id = -1;
        (void)hitTest(x, y, id);
        activeGrip_ = id;
    }
    if (activeGrip_ == kOutside || activeGrip_ == kInside) {
        showCornerGrips(false, true);
        showButtons(false, true);
        outline_.setCentreShown(true);
        outline_.update(false);
    }
    invalidateBox();
    // Each press starts with no axis chosen, and its point becomes the reference for the first
    // drag delta and for constrainToAxis.
    axis_ = 0;
    lastPenX_ = x;
    lastPenY_ = y;
    setActiveGrip(activeGrip_, 2);
    if (activeGrip_ != kOk && activeGrip_ != kCancel)
        (void)beginDrag(activeGrip_);
    return true;
}

bool WarpManip::penDrag(float x, float y) {
    if (activeGrip_ < 0)
        return false;
    if (activeGrip_ == kOk || activeGrip_ == kCancel)
        return true;
    (void)dragGrip(activeGrip_, x, y);
    // Moving the reference along makes each call handle only the distance since the last one. The
    // deltas add up because the grips are placed again after each step.
    lastPenX_ = x;
    lastPenY_ = y;
    return true;
}

bool WarpManip::penUp(float x, float y) {
    showCornerGrips(true, false);
    outline_.setCentreShown(false);
    outline_.update(false);
    showButtons(true, false);
    invalidateBox();
    setActiveGrip(activeGrip_, 1);
    int32_t under = -1;
    (void)hitTest(x, y, under);
    if (activeGrip_ == kOk || activeGrip_ == kCancel) {
        // A button acts only if the pen is lifted over the same button it pressed, so sliding off
        // it before release calls the action off. No drag was begun for a button, so endDrag is
        // skipped.
        if (under == activeGrip_ && tool_)
            tool_->finishFromGrip(activeGrip_ == kOk, true);
        return true;
    }
    endDrag();
    return true;
}

void WarpManip::constrainToAxis(bool enabled, float& x, float& y) {
    const bool axisGrip = activeGrip_ == kInside || (activeGrip_ >= 10 && activeGrip_ <= 13) ||
                          (activeGrip_ >= 0 && activeGrip_ <= kBias);
    if (!enabled || !axisGrip)
        return;
    // The axis is chosen once, at the first real movement, and kept until the drag ends. From
    // (100, 100) to (108, 103), dx 8 beats dy 3, so the axis is horizontal and y is held at 100. A
    // tie counts as horizontal, and no movement leaves the choice open.
    if (axis_ == 0) {
        const float dx = std::fabs(x - lastPenX_), dy = std::fabs(y - lastPenY_);
        if (dx < 1e-6f && std::fabs(dx - dy) < 1e-6f)
            return;
        axis_ = dx >= dy ? 1 : 2;
    }
    if (axis_ == 1)
        y = lastPenY_;
    else
        x = lastPenX_;
}

// Steps ------------------------------------------------------------------------------------

void WarpManip::setQuadFromGrips() {
    float x[4], y[4];
    for (int32_t id = 0; id < 4; ++id)
        grip(id)->position(x[id], y[id], true);
    engine_->setQuad(Point3f(x[1], y[1], 0), Point3f(x[0], y[0], 0), Point3f(x[2], y[2], 0),
                     Point3f(x[3], y[3], 0));
}

bool WarpManip::applyGrip(int32_t id, const float* point) {
    // Feeds one grip into the engine, at point in canvas coordinates or, when point is null, at
    // the grip's own position. For a corner, null sends all four grips, so the id then does not
    // matter.
    if (grips_.size() < 5 || !engine_)
        return false;
    Point3f lt, lb, rb, rt;
    if (id == kBias) {
        // The bias is found relative to the quad, so the engine must have one before
        // setBiasFromPoint is called.
        if (!engine_->getQuad(lt, lb, rb, rt))
            setQuadFromGrips();
        float px = 0, py = 0;
        if (point) {
            px = point[0];
            py = point[1];
        } else {
            grip(kBias)->position(px, py, true);
        }
        float u = 0, v = 0;
        // biasU_ and biasV_ change only after the engine accepts the point, so a refused point
        // leaves the last valid bias in place.
        if (!engine_->setBiasFromPoint(Point3f(px, py, 0), u, v, true))
            return false;
        biasU_ = u;
        biasV_ = v;
        return true;
    }
    if (!point) {
        setQuadFromGrips();
        return true;
    }
    // The other three corners come from the engine, not from the grips. When several corners are
    // applied in a row, the grips still show the old places, and reading them would undo the
    // corners already set.
    if (!engine_->getQuad(lt, lb, rb, rt)) {
        setQuadFromGrips();
        (void)engine_->getQuad(lt, lb, rb, rt);
    }
    const Point3f p(point[0], point[1], 0);
    switch (id) {
    case 0:
        lb = p;
        break;
    case 1:
        lt = p;
        break;
    case 2:
        rb = p;
        break;
    case 3:
        rt = p;
        break;
    default:
        return false;
    }
    engine_->setQuad(lt, lb, rb, rt);
    return true;
}

bool WarpManip::beginDrag(int32_t id) {
    // For everything but the bias, the whole quad is taken from the grips, so the engine starts
    // the drag from what is on screen. Edges, inside and outside rely on this as well.
    if (!applyGrip(id == kBias ? kBias : 0, nullptr))
        return false;
    // The preview flag and the filter are set before prepare, and prepare runs before any render;
    // finish and restore keep the same order. Nearest sampling keeps the redraw during a drag
    // cheap.
    engine_->setPreview(true);
    engine_->setFilter(ResampleFilter::NearestKind, 4, 4);
    (void)engine_->prepare();
    // Writes down a changed step that has not been recorded yet. This must come before startState_
    // and endState_ are replaced below.
    recordStep();
    stepChanged_ = false;
    // The end state of the previous drag, if there is one, serves as the start of this one and is
    // captured afresh, so the steps join without a gap.
    startState_ = endState_ ? endState_ : kt::RefPtr<TpWarpCommandState>(new TpWarpCommandState);
    (void)startState_->capture(*this);
    endState_.reset();
    return true;
}

bool WarpManip::moveGrip(int32_t id, float dx, float dy) {
    if (id < 0)
        return false;
    if (id <= kBias) {
        float p[2];
        // The grip itself is not moved here. The new point goes to the engine, and
        // syncGripsFromEngine brings the grip after it.
        grip(id)->position(p[0], p[1], true);
        p[0] += dx;
        p[1] += dy;
        return applyGrip(id, p);
    }
    int32_t a = 0, b = 0;
    // An edge moves both its corners by the same delta, which keeps its length and direction. Ids
    // that are neither grip nor edge return true with nothing changed.
    if (edgeCorners(id, a, b))
        return moveGrip(a, dx, dy) && moveGrip(b, dx, dy);
    return true;
}

bool WarpManip::dragGrip(int32_t id, float x, float y) {
    float cx = x, cy = y, lx = lastPenX_, ly = lastPenY_;
    // Both pen points are converted before subtracting, so the delta is in canvas units and
    // follows the zoom and rotation of the view.
    viewToCurrentStack(cx, cy);
    viewToCurrentStack(lx, ly);
    if (id == kInside || id == kOutside) {
        float corners[4][2];
        for (int32_t g = 0; g < 4; ++g)
            grip(g)->position(corners[g][0], corners[g][1], true);
        if (id == kInside) {
            for (int32_t g = 0; g < 4; ++g) {
                corners[g][0] += cx - lx;
                corners[g][1] += cy - ly;
            }
        } else {
            TpSketchViewController* controller = warpViewController();
            float mx = controller ? float(controller->viewWidth()) / 2 : 0.0f;
            float my = controller ? float(controller->viewHeight()) / 2 : 0.0f;
            viewToCurrentStack(mx, my);
            const double ux = double(lx) - mx, uy = double(ly) - my;
            const double vx = double(cx) - mx, vy = double(cy) - my;
            auto same = [](double ax, double ay, double bx, double by) {
                return std::fabs(ax - bx) < 1e-6 && std::fabs(ay - by) < 1e-6;
            };
            // If the pen did not move, or one of the points lies on the pivot, no angle is
            // defined, so the step ends as handled with nothing drawn.
            if (same(lx, ly, cx, cy) || same(lx, ly, mx, my) || same(cx, cy, mx, my))
                return true;
            // The signed angle from u to v: positive turns counter-clockwise
            // in canvas coordinates.
            const double a = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
            if (std::fabs(a) < 1e-12)
                return true;
            const double c = std::cos(a), s = std::sin(a);
            for (auto& corner : corners) {
                const double px = corner[0] - mx, py = corner[1] - my;
                corner[0] = float(mx + c * px - s * py);
                corner[1] = float(my + s * px + c * py);
            }
        }
        // The engine takes all four corners before any grip moves, so if one is refused the grips
        // keep their old positions.
        for (int32_t g = 0; g < 4; ++g)
            if (!applyGrip(g, corners[g]))
                return false;
        for (int32_t g = 0; g < 4; ++g)
            grip(g)->setPosition(corners[g][0], corners[g][1], true);
    } else if (!moveGrip(id, cx - lx, cy - ly)) {
        return false;
    }
    TpSketchViewController* controller = warpViewController();
    const bool held = controller ? controller->holdDisplay(true) : false;
    ImageBox drawn;
    // The flags are set only when the render reports success: stepChanged_ makes endDrag record a
    // step, and uncommitted_ makes stop finish the warp properly.
    if (engine_->render(drawn))
        uncommitted_ = stepChanged_ = true;
    syncGripsFromEngine();
    if (controller)
        (void)controller->holdDisplay(held);
    invalidateBox();
    return true;
}

void WarpManip::endDrag() {
    if (engine_)
        (void)engine_->refreshView();
    if (stepChanged_) {
        // A new object is made so that startState_ keeps the state from before the drag.
        // recordStep tests stepChanged_, so the flag may be cleared only afterwards.
        endState_ = kt::RefPtr<TpWarpCommandState>(new TpWarpCommandState);
        (void)endState_->capture(*this);
        recordStep();
        stepChanged_ = false;
    }
    axis_ = 0;
    placeBiasGrip();
}

void WarpManip::recordStep() {
    // A step needs both states and a real change, so a press without an effect leaves nothing in
    // the undo list.
    if (!startState_ || !endState_ || !stepChanged_)
        return;
    // The group is made with the first recorded step, not at the start of the warp, so a warp that
    // changes nothing adds no group. Stepwise with size 1 lets each drag be undone by itself.
    if (!undoGroup_) {
        undoGroup_ = newUndoGroup("WarpLayer");
        if (!undoGroup_)
            return;
        undoGroup_->setStepwise(true);
        undoGroup_->setStepSize(1);
    }
    new TpWarpCommand(undoGroup_, "WarpLayer", startState_.get(), endState_.get());
}

void WarpManip::collapseSteps() {
    ktUndo::Group* group = undoGroup_;
    // The member is cleared first, so the group is given up on every way out and a later warp
    // cannot add to it.
    undoGroup_ = nullptr;
    if (!group)
        return;
    group->setStepwise(false);
    group->setStepSize(-1);
    const int count = group->commandCount();
    if (count <= 1)
        return;
    auto* first = dynamic_cast<TpWarpCommand*>(group->commandAt(0));
    // Steps the user has undone must not come back. With four commands and the last done at index
    // 1, the result runs from the first command's before state to the second one's after state. An
    // index out of range falls back to the last command.
    int at = group->lastDoneIndex();
    if (at < 0 || at >= count)
        at = count - 1;
    auto* last = dynamic_cast<TpWarpCommand*>(group->commandAt(at));
    if (!first || !last)
        return;
    // These references keep both states alive while removeCommands drops the commands they came
    // from.
    const kt::RefPtr<TpWarpCommandState> before(first->before());
    const kt::RefPtr<TpWarpCommandState> after(last->after());
    group->removeCommands(0, count);
    new TpWarpCommand(group, "WarpLayer", before.get(), after.get());
}

bool WarpManip::finish(int32_t id, bool commit, bool skipRefresh, bool silent) {
    if (!engine_)
        return false;
    // A move by zero sends the grip's present position to the engine again. restore skips this,
    // since it may run with no grips at all.
    if (!skipRefresh && !moveGrip(id, 0, 0))
        return false;
    if (commit) {
        // The preview is replaced by a full render with the Lanczos filter, which is slower and so
        // is kept for the end.
        engine_->setPreview(false);
        engine_->setFilter(ResampleFilter::LanczosKind, 4, 4);
        (void)engine_->prepare();
        ImageBox drawn;
        (void)engine_->render(drawn);
        (void)engine_->refreshView();
        (void)engine_->finish(true);
        // silent is for undo and redo: replaying a state must not record or fold steps in the
        // history being replayed.
        if (!silent) {
            recordStep();
            collapseSteps();
        }
    } else {
        (void)engine_->finish(false);
        if (!silent && undoGroup_) {
            // The warp's steps go with it.
            undoGroup_->removeCommands(0, undoGroup_->commandCount());
            // Emptied, the newest group can go as a whole.
            if (ktUndo::Manager* manager = ktUndo::Manager::instance())
                if (manager->groupAt(-1) == undoGroup_)
                    manager->deleteLastGroup();
            // The group may just have been deleted, so the pointer must not be used again.
            undoGroup_ = nullptr;
        }
    }
    startState_.reset();
    endState_.reset();
    return true;
}

// Undo states ------------------------------------------------------------------------------

ImageBox WarpManip::box() const {
    return engine_ ? engine_->sourceBox() : ImageBox(0, 0, 0, 0, 0, 1);
}

ilImage* WarpManip::image() const {
    return engine_ ? engine_->sourceImage() : nullptr;
}

bool WarpManip::copyMeshTo(TpWarpMesh& out) const {
    return engine_ && engine_->copyMeshTo(out);
}

void WarpManip::restore(const ImageBox& box, ilImage* image, const TpWarpMesh& mesh) {
    TpSketchViewController* controller = warpViewController();
    const bool held = controller ? controller->holdDisplay(true) : false;
    // An undo step can be replayed while its warp is open or long after it ended. In the second
    // case an engine is made for this call only, renders the final picture, and is dropped again.
    const bool open = active_ && engine_;
    if (!open)
        engine_ = std::make_unique<WarpEngine>();
    engine_->restore(box, image, mesh);
    TpActionHooks& hooks = actionHooks();
    if (hooks.refreshLayersEditor)
        hooks.refreshLayersEditor();
    if (hooks.refreshLayerPane)
        hooks.refreshLayerPane();
    if (open) {
        // The bias must be taken over before the grips are synced, because placeBiasGrip computes
        // its point from biasU_ and biasV_.
        biasU_ = engine_->bias().x;
        biasV_ = engine_->bias().y;
        syncGripsFromEngine();
        engine_->setPreview(true);
        engine_->setFilter(ResampleFilter::NearestKind, 4, 4);
        (void)engine_->prepare();
        ImageBox drawn;
        (void)engine_->render(drawn);
        (void)engine_->refreshView();
        placeBiasGrip();
    } else {
        (void)finish(0, true, true, true);
        engine_.reset();
    }
    if (controller) {
        (void)controller->holdDisplay(held);
        controller->redraw();
    }
}

void WarpManip::applyState(TpWarpCommandState* state) {
    if (state)
        (void)state->restore(*this);
}

void WarpManip::suspend() {
    // Only the display is hidden: the engine, the quad and the undo steps stay, so resume can
    // carry on with the same warp.
    if (!active_ || grips_.size() < 5)
        return;
    outline_.setCentreShown(false);
    showCornerGrips(false, false);
    showButtons(false, false);
    outline_.setLinesVisible(false);
    outline_.update(false);
    invalidateBox();
}

void WarpManip::resume() {
    // Undoes suspend except for the centre mark, which stays hidden because only a press that
    // moves or turns the quad shows it.
    if (!active_ || grips_.size() < 5)
        return;
    showCornerGrips(true, false);
    showButtons(true, false);
    outline_.setLinesVisible(true);
    outline_.update(false);
    invalidateBox();
}
