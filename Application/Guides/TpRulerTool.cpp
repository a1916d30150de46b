/*
 * Keeps the ruler as two ends in view pixels with y down and derives slope and centre from them.
 * Handle drags, straightening and centring change the ends, after which the handles are placed,
 * the picture painted and the read-out written again. Stroke samples pass through snapPoint, which
 * projects them onto the same line. The picture is kept with the ruler strip (full_) and without
 * it (thin_), and shown_ is the one the view has. activate builds the handles and overlays;
 * deactivate drops them but keeps the ends for the next showing.
 */
#include "Application/Guides/TpRulerTool.h"

#include "Application/Guides/TpGuideImages.h"
#include "Application/Guides/TpPaintCoreRulerRenderer.h"
#include "Application/Guides/TpRulerHandles.h"
#include "Application/Guides/TpRulerManipulator.h"

#include "Application/Document/TpLSVBase.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Shell/TpDrawImageText.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr double kRadiansToDegrees = 180.0 * 0.3183098861837907;
constexpr int kHandleOffset = 40;     // handles' distance from the line
constexpr int kCloseExtraOffset = 45; // the close handle's further distance
constexpr int kStripDistance = 100;   // the ruler picture's centre from the line

TpLSVBase* rulerView() {
    TpSketchViewController* controller = TpSketchViewController::current();
    return controller ? controller->canvasView() : nullptr;
}

// Through the handles' loader, so that tests give plain pictures.
ilImageRef loadSlice() {
    return TpRulerManipulator::loadImage(ktString::IString(u"ruler_slice.png"), 1);
}

// The perpendicular offset of a point by d on the handles' side (sin a,
// −cos a); the point is truncated first.
IRulerManipulatorHandler::Point offsetPoint(float x, float y, double a, double d) {
    // For (400, 400), a = 45° and d = 40 the offset is 28.28 each way, giving (428, 371): right of
    // and above a line that falls to the right.
    const double px = std::trunc(x), py = std::trunc(y);
    return {int(std::trunc(px + std::sin(a) * d)), int(std::trunc(py - std::cos(a) * d))};
}

} // namespace

TpRulerTool::TpRulerTool(TpSketchToolManager* manager) : TpGuideTool(manager) {
    // One past the last index stands for no grabbed handle; handleAt returns null for it.
    active_ = kHandles;
    lastTapTime = toolClockSeconds();
    recompute();
}

TpRulerTool::~TpRulerTool() {
    if (isActive())
        (void)deactivate();
    painter_.reset();
}

IRulerManipulator* TpRulerTool::handleAt(int index) const {
    return index >= 0 && index < kHandles ? handles_[index].get() : nullptr;
}

void TpRulerTool::viewSize(int& width, int& height) const {
    guideViewSize(width, height);
}

// Geometry ----------------------------------------------------------------------

void TpRulerTool::recompute() {
    const float dx = x2_ - x1_;
    // A vertical ruler gets a fixed slope value instead of a division by zero, and snapInFrame
    // tests for that same value. Ends (400, 400) and (700, 700) give slope 1 and centre (550,
    // 550).
    slope_ = std::fabs(dx) < FLT_EPSILON ? kVerticalSlope : (y2_ - y1_) / dx;
    cx_ = std::min(x1_, x2_) + std::fabs(x2_ - x1_) / 2.0f;
    cy_ = std::min(y1_, y2_) + std::fabs(y2_ - y1_) / 2.0f;
}

void TpRulerTool::setEnds(float x1, float y1, float x2, float y2) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    recompute();
}

float TpRulerTool::lengthBetweenEnds() const {
    // The fraction is cut off, so a ruler of 99.9 pixels counts as 99 when compared with
    // minLength_.
    return std::trunc(std::sqrt((x2_ - x1_) * (x2_ - x1_) + (y2_ - y1_) * (y2_ - y1_)));
}

IRulerManipulatorHandler::Point TpRulerTool::centre() const {
    return {int(cx_), int(cy_)};
}

void TpRulerTool::snapInFrame(float& x, float& y) const {
    if (std::fabs(slope_) == kVerticalSlope) {
        x = x1_;
        return;
    }
    if (std::fabs(slope_) < FLT_EPSILON) {
        y = y1_;
        return;
    }
    // The foot of the perpendicular, from the two ends in double: the slope
    // form loses the foot of a steep ruler in float.
    const double ax = x1_, ay = y1_;
    const double dx = double(x2_) - ax, dy = double(y2_) - ay;
    // t is the foot's place along the ruler, 0 at the first end and 1 at the second. It is not
    // limited to that range, so points beyond the ends snap too. With ends (400, 400) and (700,
    // 700), the point (600, 400) gives t = 1/3 and the foot (500, 500). Coincident ends count as
    // vertical and have returned above, so the divisor is not zero.
    const double t = ((double(x) - ax) * dx + (double(y) - ay) * dy) / (dx * dx + dy * dy);
    x = float(ax + t * dx);
    y = float(ay + t * dy);
}

void TpRulerTool::snapPoint(float& x, float& y) {
    int w = 0, h = 0;
    readViewSize(w, h);
    // The brush has y up and the line y down, so y is flipped for the projection and flipped back
    // after it.
    float fy = frame_.flipY(y);
    snapInFrame(x, fy);
    y = frame_.flipY(fy);
}

void TpRulerTool::layoutHandles() {
    const double a = std::atan(double(slope_));
    const int f = guideDisplayFactor();
    // Both distances grow with the display factor: the close handle lies 85 pixels from the line
    // at factor 1 and 170 at factor 2. The handles exist only between activate and deactivate,
    // hence the tests below.
    const double d = kHandleOffset * f, e = kCloseExtraOffset * f;
    if (handles_[1])
        handles_[1]->setPosition(offsetPoint(x1_, y1_, a, d));
    if (handles_[2])
        handles_[2]->setPosition(offsetPoint(x2_, y2_, a, d));
    if (handles_[0])
        handles_[0]->setPosition(offsetPoint(cx_, cy_, a, d));
    if (handles_[3])
        handles_[3]->setPosition(offsetPoint(cx_, cy_, a, d + e));
}

void TpRulerTool::centreInView() {
    int w = 0, h = 0;
    readViewSize(w, h);
    const float tx = float(w >> 1), ty = float(h >> 1);
    // Both ends shift by the same amount, which keeps length and angle. In a 1000 by 800 window,
    // ends (400, 400) and (700, 700) become (350, 250) and (650, 550). The old centre is needed
    // for all four values, so recompute comes after them.
    x1_ = tx - (cx_ - x1_);
    y1_ = ty - (cy_ - y1_);
    x2_ = tx - (cx_ - x2_);
    y2_ = ty - (cy_ - y2_);
    recompute();
    if (isActive()) {
        redrawEverything();
        refreshView();
    }
}

void TpRulerTool::ensureMinimumLength() {
    if (lengthBetweenEnds() >= float(minLength_))
        return;
    // The angle is taken without its sign; the comparisons below put each end back on its own side
    // of the centre. A minimum of 120 at 45° places the ends 42.4 pixels from the centre in x and
    // in y.
    const double a = std::atan(std::fabs(double(slope_)));
    const int half = minLength_ / 2;
    const float hx = float(half * std::cos(a)), hy = float(half * std::sin(a));
    const float cx = cx_, cy = cy_;
    x1_ = cx > x1_ ? cx - hx : cx + hx;
    x2_ = cx > x2_ ? cx - hx : cx + hx;
    y1_ = cy > y1_ ? cy - hy : cy + hy;
    y2_ = cy > y2_ ? cy - hy : cy + hy;
    recompute();
    redrawEverything();
}

// Handles ------------------------------------------------------------------------

void TpRulerTool::beginManipulation() {
    // The anchor is the ruler point that the grabbed handle stands for. The handle itself lies off
    // the line, so moveTo and rotateTo add the pen's travel to this anchor; using the pen's
    // position directly would make the ruler jump.
    if (active_ == 1)
        grabAnchor_ = {int(x1_), int(y1_)};
    else if (active_ == 2)
        grabAnchor_ = {int(x2_), int(y2_)};
    else
        grabAnchor_ = {int(cx_), int(cy_)};
    beginManipulationCommon();
}

void TpRulerTool::endManipulation() {
    endManipulationCommon();
}

void TpRulerTool::redrawAfterManipulation() {
    redrawEverything();
}

void TpRulerTool::moveTo(Point p) {
    const int tx = p.x - grabX_ + grabAnchor_.x, ty = p.y - grabY_ + grabAnchor_.y;
    // The shift is measured from the present centre to the target, so cut-off fractions do not add
    // up over a drag. Grabbed at (600, 500) with anchor (550, 550), a pen at (610, 495) aims the
    // centre at (560, 545).
    const float dx = std::trunc(float(tx) - cx_), dy = std::trunc(float(ty) - cy_);
    x1_ += dx;
    x2_ += dx;
    y1_ += dy;
    y2_ += dy;
    recompute();
    redrawEverything();
    refreshView();
}

void TpRulerTool::rotateTo(Point p) {
    if (active_ != 1 && active_ != 2)
        return;
    const float tx = float(p.x - grabX_ + grabAnchor_.x);
    const float ty = float(p.y - grabY_ + grabAnchor_.y);
    const float ox1 = x1_, oy1 = y1_, ox2 = x2_, oy2 = y2_;
    if (active_ == 1) {
        x1_ = tx;
        y1_ = ty;
    } else {
        x2_ = tx;
        y2_ = ty;
    }
    // Only the grabbed end follows the pen. If that makes the ruler too short, the old ends come
    // back and the last accepted position stays on screen. Slope and centre have not been touched
    // yet, so they still fit the restored ends.
    if (lengthBetweenEnds() < float(minLength_)) {
        x1_ = ox1;
        y1_ = oy1;
        x2_ = ox2;
        y2_ = oy2;
        return;
    }
    recompute();
    redrawEverything();
    refreshView();
}

void TpRulerTool::straighten() {
    const bool second = active_ == 2;
    const float px = second ? x2_ : x1_, py = second ? y2_ : y1_;
    const int l = minLength_;
    // a and b are taken by value because the callers pass the same fields as results. With a
    // minimum of 120, the span 400 to 450 has its middle at 425 and grows to 365 to 485. The first
    // end gets the smaller coordinate, whichever end had it before.
    const auto spread = [l](float a, float b, float& lo, float& hi) {
        int low = int(std::min(a, b)), high = int(std::max(a, b));
        if (high - low < l) {
            const int mid = low + (high - low) / 2;
            low = mid - l / 2;
            high = mid + l / 2;
        }
        lo = float(low);
        hi = float(high);
    };
    // A slope of 0.6 stands the ruler upright, while exactly 0.5 lays it flat. The line passes
    // through the second end if its handle is active, otherwise through the first.
    if (std::fabs(slope_) > 0.5f) {
        x1_ = x2_ = px;
        spread(y1_, y2_, y1_, y2_);
        slope_ = kVerticalSlope;
    } else {
        y1_ = y2_ = py;
        spread(x1_, x2_, x1_, x2_);
        slope_ = 0.0f;
    }
    cx_ = std::min(x1_, x2_) + std::fabs(x2_ - x1_) / 2.0f;
    cy_ = std::min(y1_, y2_) + std::fabs(y2_ - y1_) / 2.0f;
    redrawEverything();
    refreshView();
}

void TpRulerTool::close() {
    (void)deactivate();
}

// Drawing -------------------------------------------------------------------------

void TpRulerTool::redrawEverything() {
    layoutHandles();
    drawRulerImage();
    drawReadout();
    TpLSVBase* view = rulerView();
    // activate comes through here, by way of ensureMinimumLength, before the ruler is marked
    // active; it has already added the overlay itself.
    if (!view || !isActive())
        return;
    // The picture may be new (first drawing after a reset).
    if (shown_ && !view->hasOverlay(shown_.get()))
        (void)view->addOverlay(shown_.get(), TpOverlayPosition{0, 0}, false, 1.0f, true);
}

void TpRulerTool::drawRulerImage() {
    int w = 0, h = 0;
    readViewSize(w, h);
    if (w <= 0 || h <= 0)
        return;
    std::vector<float> line = TpPaintCoreRulerRenderer::clipLine(x1_, y1_, slope_, w, h);
    const float f = float(guideDisplayFactor());
    // Points are x, y pairs, so only the odd entries are flipped to y up. The list is copied,
    // which lets the line serve two passes.
    const auto up = [this](std::vector<float> points) {
        for (size_t i = 1; i < points.size(); i += 2)
            points[i] = frame_.flipY(points[i]);
        return points;
    };
    std::vector<GuidePass> passes(6);
    const ktColor white(1, 1, 1, 1), black(0, 0, 0, 1);
    passes[0] = {white, 1.5f, 1.4f * f, 0.4f, up(line), false};
    passes[1] = {black, 6.5f, 1.4f * f, 0.4f, up(line), false};
    // Each end dot is a segment a tenth of a pixel long in x and in y.
    const std::vector<float> dot1 = up({x1_, y1_, x1_ + 0.1f, y1_ + 0.1f});
    const std::vector<float> dot2 = up({x2_, y2_, x2_ + 0.1f, y2_ + 0.1f});
    passes[2] = {white, 6.5f, 4.0f, 1.0f, dot1, false};
    passes[3] = {black, 6.5f, 3.0f, 1.0f, dot1, false};
    passes[4] = {white, 6.5f, 4.0f, 1.0f, dot2, false};
    passes[5] = {black, 6.5f, 3.0f, 1.0f, dot2, false};
    const ilImageRef before = full_;
    if (!painter_.paint(full_, w, h, passes))
        return; // no stack could be made: the picture shown stays
    // During a handle drag the strip is left out and the bare line is shown. Otherwise the copy
    // must be taken before addStrip, which draws into full_ itself.
    if (!manipulating_) {
        thin_ = guideImageCopy(full_.get());
        addStrip();
    }
    TpLSVBase* view = rulerView();
    ilImageRef next = drawing_ && thin_ ? thin_ : full_;
    // The view finds the overlay by the picture it holds, so shown_ may change only after the
    // swap. A picture painted over in place is handed to the view again.
    if (view && shown_ && next && shown_.get() != next.get() && view->hasOverlay(shown_.get()))
        (void)view->replaceOverlayImage(shown_.get(), next.get(), true);
    else if (view && shown_ && view->hasOverlay(shown_.get()))
        (void)view->replaceOverlayImage(shown_.get(), shown_.get(), true);
    shown_ = next;
    (void)before;
}

void TpRulerTool::addStrip() {
    int w = 0, h = 0;
    readViewSize(w, h);
    if (viewBoxWidth_ != w || viewBoxHeight_ != h)
        strip_.reset();
    if (!strip_) {
        // activate compares this size with the window's to decide whether the ruler must be
        // centred again.
        viewBoxWidth_ = w;
        viewBoxHeight_ = h;
        ilImageRef slice = loadSlice();
        if (!slice || slice->getWidth() <= 0)
            return;
        const int32_t sw = slice->getWidth(), sh = slice->getHeight();
        // The strip must span the window's diagonal at any angle. A 1000 by 800 window gives 1281,
        // and a slice 64 wide is then laid 21 times, 1344 pixels in all.
        const int32_t length = int32_t(std::sqrt(double(w) * w + double(h) * h) + 0.5);
        const int32_t n = length / sw + 1;
        strip_ = newGuideImage(n * sw, sh);
        if (!strip_)
            return;
        for (int32_t i = 0; i < n; ++i)
            (void)strip_->copyRegionFrom(i * sw, 0, 0, sw, sh, 1, slice.get(), 0, 0, 0, nullptr,
                                         true);
    }
    auto* strip = dynamic_cast<ilDKMemoryImg*>(strip_.get());
    auto* full = dynamic_cast<ilDKMemoryImg*>(full_.get());
    if (!strip || !full)
        return;
    const double a = std::atan(double(slope_));
    float ox = 0.0f, oy = 0.0f;
    // The image library turns counter-clockwise with y up: the guide's
    // clockwise angle is negated.
    const float radians =
        float(GuideFrame::imageAngle(float(a * kRadiansToDegrees)) / kRadiansToDegrees);
    ilDKMemoryImg* rotated =
        transformImage(strip, 1.0f, 1.0f, radians, float(strip->getWidth()) / 2.0f,
                       float(strip->getHeight()) / 2.0f, ox, oy);
    rotatedStrip_ = ilImageRef(rotated);
    if (!rotated)
        return;
    // Where the strip's centre goes: 100 pixels from the line on the
    // handles' side, measured from the line's point nearest the middle of
    // the window.
    const double fw = full->getWidth(), fh = full->getHeight();
    const double mx = fw / 2.0, my = fh / 2.0;
    // This point lies 100 pixels from the window's middle, away from the handles' side. The shift
    // from it to its foot on the line, applied to the middle, ends 100 pixels past the line on the
    // handles' side. For a flat ruler at y = 300 in a window 800 high, the point is at y = 500,
    // the shift is -200, and the strip's centre lands at y = 200.
    const double c0x = mx - kStripDistance * std::sin(a), c0y = my + kStripDistance * std::cos(a);
    float fx = float(c0x), fy = float(c0y);
    snapInFrame(fx, fy);
    const int offX = int(std::trunc(fx - c0x)), offY = int(std::trunc(fy - c0y));
    const int rw = rotated->getWidth(), rh = rotated->getHeight();
    const int left = (int(fw) - rw) / 2 + offX;
    const int top = (int(fh) - rh) / 2 + offY;
    compositeGuideImageUnder(full, rotated, left, frame_.overlayBottom(top, rh));
}

ktString::IString TpRulerTool::readoutFor(int sx, int sy, float degrees) {
    char head[64];
    // Padding to five places keeps the text steady as numbers change: (12, -340) at 45 degrees
    // reads "x, y = (   12,  -340). Angle = 45°" when the word is not translated.
    std::snprintf(head, sizeof head, "x, y = (%5i, %5i). ", sx, sy);
    ktString::IString text(head, ktString::UTF8);
    ktResourceManager* resources = ktResourceManager::instance();
    ktString::IString angle(u"Angle");
    if (resources)
        angle = resources->localize(angle, ktString::IString(u"Localizable"));
    text.append(angle);
    char tail[32];
    std::snprintf(tail, sizeof tail, " = %2.0f\u00b0", double(degrees));
    text.append(ktString::IString(tail, ktString::UTF8));
    return text;
}

void TpRulerTool::drawReadout() {
    float sx = cx_, sy = frame_.flipY(cy_);
    PaintManager& m = guidePaintManager();
    // Without a current stack the read-out shows view pixels, with y up.
    if (m.getCurrentStack())
        m.viewToStack(&sx, &sy, PaintManager::kCurrent);
    const float degrees = float(std::atan(double(slope_)) * kRadiansToDegrees);
    readout_ = readoutFor(int(sx), int(sy), degrees);
    // Sized for the widest read-out: six-character coordinates and a signed
    // two-digit angle, in the text's own form.
    drawLabel(readout_, readoutFor(-88888, -88888, -88.0f));
}

void TpRulerTool::updateReadout() {
    if (isActive())
        drawReadout();
}

void TpRulerTool::setGuideOpacity(float opacity) {
    if (TpLSVBase* view = rulerView(); view && shown_)
        (void)view->setOverlayOpacityOf(shown_.get(), opacity, true);
}

void TpRulerTool::enterDrawingMode() {
    TpLSVBase* view = rulerView();
    if (view && shown_ && thin_ && shown_.get() != thin_.get())
        (void)view->replaceOverlayImage(shown_.get(), thin_.get(), true);
    if (thin_)
        shown_ = thin_;
}

void TpRulerTool::leaveDrawingMode() {
    TpLSVBase* view = rulerView();
    if (view && shown_ && full_ && shown_.get() != full_.get())
        (void)view->replaceOverlayImage(shown_.get(), full_.get(), true);
    if (full_)
        shown_ = full_;
}

void TpRulerTool::resetDrawing() {
    // shown_ keeps the old picture, because drawRulerImage needs it to find the overlay it
    // replaces.
    full_.reset();
    thin_.reset();
    painter_.reset();
}

void TpRulerTool::onViewResized() {
    TpLSVBase* view = rulerView();
    ilImageRef oldShown = shown_;
    resetDrawing();
    layoutHandles();
    drawRulerImage();
    if (view && oldShown && shown_ && view->hasOverlay(oldShown.get()))
        (void)view->replaceOverlayImage(oldShown.get(), shown_.get(), true);
    drawReadout();
    refreshView();
}

// Showing and hiding ------------------------------------------------------------------

bool TpRulerTool::activate() {
    int w = 0, h = 0;
    readViewSize(w, h);
    // The first showing centres the ruler. Later ones leave it where it was unless the window's
    // size has changed, and then the old pictures go too.
    if (firstShow_) {
        centreInView();
        firstShow_ = false;
    } else if (w != viewBoxWidth_ || h != viewBoxHeight_) {
        resetDrawing();
        centreInView();
    }
    drawRulerImage();
    drawReadout();
    if (TpLSVBase* view = rulerView()) {
        if (shown_)
            (void)view->addOverlay(shown_.get(), TpOverlayPosition{0, 0}, false, 1.0f, true);
    }
    addLabelOverlay(false);
    handles_[0] = std::make_unique<TpRulerMoveManipulator>(this);
    handles_[1] = std::make_unique<TpRulerRotateManipulator>(this);
    handles_[2] = std::make_unique<TpRulerRotateManipulator>(this);
    handles_[3] = std::make_unique<TpRulerCloseManipulator>(this);
    for (auto& handle : handles_)
        handle->create();
    // Needs the widths that create has just read. With handles 40 wide at factor 1 the minimum is
    // 88, so the move handle's centre is 44 from a turning handle's, leaving 4 pixels between
    // them.
    minLength_ = handles_[1]->width() + handles_[0]->width() + 8 * guideDisplayFactor();
    ensureMinimumLength();
    // ensureMinimumLength places the handles only when it lengthens the ruler, so they are placed
    // here in any case.
    layoutHandles();
    connectShownSignals();
    setActive();
    makeActive();
    updateToolUI(true);
    refreshView();
    return true;
}

bool TpRulerTool::deactivate() {
    leaveShownState();
    for (auto& handle : handles_)
        handle.reset();
    if (TpLSVBase* view = rulerView()) {
        // The overlay is removed by the picture now on the view, thin or full, so this must come
        // before shown_ returns to full_.
        if (shown_)
            (void)view->removeOverlay(shown_.get(), true, true);
    }
    removeLabelOverlay();
    shown_ = full_;
    setInactive();
    TpSnapTool::clearActive();
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->redraw();
    updateToolUI(false);
    // The recorded window size stays, so the next activate can still compare it; addStrip builds
    // the strip anew.
    strip_.reset();
    rotatedStrip_.reset();
    return true;
}
