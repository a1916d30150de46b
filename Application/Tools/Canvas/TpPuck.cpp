/*
 * Keeps the geometry of a round on-canvas control in whole view pixels and runs the fade of its
 * picture. Pen positions enter through `show` and `follow`, which update the centre, let `hitTest`
 * choose the region and hand that region to the subclass's `setAppearance`. Each position change
 * gathers in `dirtyBox_` until `invalidate(true)` sends it to the view controller. The fade is
 * shared by all pucks through `gFade` and `gFadeTimer`, so showing one puck also ends a fade that
 * belongs to another.
 */
#include "Application/Tools/Canvas/TpPuck.h"

#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"

#include "Components/Base/OS/ScopedResourceScale.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/PaintHostCallbacks.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t (*gScaleSource)() = nullptr;

ilImageRef loadFromResources(const char16_t* name, int32_t scale) {
    ktResourceManager* resources = ktResourceManager::instance();
    if (!resources)
        return {};
    // The doubled pictures are asked for through the manager's scale mode,
    // which other drawing passes set too: it is put back afterwards.
    const ScopedResourceScale doubled(scale >= 2);
    return resources->loadImage(ktString::IString(name));
}

TpPuck::ImageLoader gLoader = &loadFromResources;

TpLayerStackView* currentPuckView() {
    TpSketchViewController* controller = TpSketchViewController::current();
    return controller ? controller->layerStackView() : nullptr;
}

// The one fade of the process.
struct PuckFade {
    float step = 0.0f;
    TpPuck* puck = nullptr;
};
// Owned here: `puckFadeStart` creates the record and `puckFadeStop` deletes it. The host timer
// receives the same pointer, which lets a tick tell whether its record is still the running one.
PuckFade* gFade = nullptr;
int32_t gFadeTimer = 0;

constexpr int32_t kFadeIntervalMs = 17;

} // namespace

TpPuck::TpPuck(int32_t ringCount, int32_t baseRadius, const int32_t* rings,
               const PuckCloseTab& closeTab)
    : ringCount_(ringCount), rings_(rings), baseRadius_(baseRadius), closeTab_(closeTab) {
    // A change of the display's scale makes the loaded pictures the wrong
    // size: they are loaded again at the next appearance.
    if (TpSketchViewController* controller = TpSketchViewController::current())
        ktRTB::connect(controller->displayChanged,
                       ktRTB::makeFunction(this, &TpPuck::onDisplayChanged), owners);
}

// The fade has to end before the puck goes, because its record holds a plain pointer to the puck
// that the next tick would follow.
TpPuck::~TpPuck() {
    if (gFade && gFade->puck == this)
        puckFadeStop();
    fadeOverlay_.reset();
}

void TpPuck::onDisplayChanged() {
    releaseImages();
}

int32_t TpPuck::displayScale() {
    // This platform's canvas windows draw one view pixel per screen pixel
    // unless a source says otherwise.
    return gScaleSource ? std::max(1, gScaleSource()) : 1;
}

void TpPuck::setDisplayScaleSource(int32_t (*source)()) {
    gScaleSource = source;
}

ilImageRef TpPuck::loadImage(const char16_t* name) {
    return gLoader ? gLoader(name, displayScale()) : ilImageRef();
}

void TpPuck::setImageLoader(ImageLoader loader) {
    gLoader = loader ? loader : &loadFromResources;
}

float TpPuck::radius() const {
    return float(baseRadius_ * displayScale());
}

int32_t TpPuck::ringRadius(int32_t i) const {
    return rings_[i] * displayScale();
}

void TpPuck::setRings(int32_t count, const int32_t* rings) {
    ringCount_ = count;
    rings_ = rings;
}

void TpPuck::setRegion(int32_t region) {
    if (region >= -1 && region <= 7)
        region_ = region;
}

// Walks outwards until the pen lies inside a ring. The last ring has no outer limit, so a pen
// beyond it still reads as that ring. With rings 23, 47 and 62 at scale 1, a pen 30 pixels out
// gives 900, which is past 529 but below 2209, hence region 2.
void TpPuck::hitTest() {
    if (isSuppressed()) {
        region_ = 0;
        return;
    }
    const int32_t dx = penX_ - centreX_;
    const int32_t dy = penY_ - centreY_;
    const int64_t d2 = int64_t(dx) * dx + int64_t(dy) * dy;
    int32_t i = 0;
    while (i < ringCount_ - 1 && d2 >= int64_t(ringRadius(i)) * ringRadius(i))
        ++i;
    // The close button is tested only from the last ring. Its centre is stored from the square's
    // lower-left corner, so subtracting the radius makes it relative to the puck's centre: 115 -
    // 70 puts it 45 pixels right of and above the centre.
    if (i == ringCount_ - 1 && closeEnabled_) {
        const int32_t s = displayScale();
        const float r = radius();
        const auto ex = int64_t(float(closeTab_.buttonCentre * s) - r - float(dx));
        const auto ey = int64_t(float(closeTab_.buttonCentre * s) - r - float(dy));
        const int64_t button = int64_t(closeTab_.buttonRadius) * s;
        if (ex * ex + ey * ey <= button * button) {
            region_ = -1;
            return;
        }
    }
    region_ = i + 1;
}

// The centre is the pen plus the offset that the last `hide` or `setOffset` left. A puck hidden
// with its centre 10 pixels right of the pen therefore reappears 10 pixels right of the new pen
// position.
void TpPuck::show(int32_t x, int32_t y) {
    puckFadeStop();
    if (shown_)
        return;
    shown_ = true;
    penX_ = x;
    penY_ = y;
    centreX_ = x + offsetX_;
    centreY_ = y + offsetY_;
    hitTest();
    setAppearance(region_);
}

void TpPuck::hide() {
    if (!shown_)
        return;
    shown_ = false;
    // Both pictures are taken from the view before the flush below, so the repaint of the puck
    // square clears it.
    if (TpLayerStackView* view = currentPuckView()) {
        view->setPuckImage(nullptr);
        view->setPuckOutlineImage(nullptr);
    }
    offsetX_ = centreX_ - penX_;
    offsetY_ = centreY_ - penY_;
    invalidate(true);
}

// Without `flush` the square only joins the pending box. A move needs this, since both the old and
// the new square must be repainted.
void TpPuck::invalidate(bool flush) {
    const float r = radius();
    const auto x0 = int32_t(float(centreX_) - r);
    const auto y0 = int32_t(float(centreY_) - r);
    const auto side = int32_t(2.0f * r);
    if (TpLayerStackView* view = currentPuckView())
        view->setPuckPosition(x0, y0);
    const ImageBox square(x0, y0, 0, side, side, 1);
    ImageBox united;
    united.unite(dirtyBox_, square);
    dirtyBox_ = united;
    if (!flush)
        return;
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->invalidateViewBox(dirtyBox_);
    dirtyBox_ = ImageBox(0, 0, 0, 0, 0, 1);
}

// The puck stays put while the pen is within the last ring or the close tab. Beyond them it moves
// just far enough to bring the pen back to the edge, with a separate rule for each side of the
// tab, its rounded corner and the rest of the circle.
void TpPuck::follow(int32_t x, int32_t y) {
    const int64_t dx = x - centreX_;
    const int64_t dy = y - centreY_;
    const int64_t d2 = dx * dx + dy * dy;
    const int64_t outer = ringRadius(ringCount_ - 1);
    int32_t newX = centreX_;
    int32_t newY = centreY_;
    if (d2 > outer * outer) {
        const int32_t s = displayScale();
        const float r = radius();
        const float tabStart = float(closeTab_.tabStart * s);
        const float tabEnd = float(closeTab_.tabEnd * s);
        const float button = float(closeTab_.buttonCentre * s);
        // The pen relative to the lower-left corner of the puck square.
        const float px = float(dx) + r;
        const float py = float(dy) + r;
        // With tab 99 to 126, button centre 115 and radius 70, a pen 30 right of and 60 above the
        // centre has px 100 and py 130. The new centre is y - 56 instead of y - 60, so the puck
        // rises 4 pixels.
        if (tabStart <= px && px <= button && py >= tabEnd) {
            // Out of the tab upward: the puck follows only upward.
            newY = int32_t((float(y) - tabEnd) + r);
        } else if (tabStart <= py && py <= button && px >= tabEnd) {
            newX = int32_t((float(x) - tabEnd) + r);
        } else if (px >= button && py >= button) {
            // The tab's corner is rounded about the button's centre.
            const float ex = px - button;
            const float ey = py - button;
            const float e2 = ex * ex + ey * ey;
            // The corner radius is the distance from the button's centre to the tab's end, here
            // 126 - 115 = 11. A pen at ex 12, ey 16 is 20 away, so k is 0.45 and the puck moves 5
            // right and 7 up after truncation.
            const float corner = tabEnd - button;
            if (e2 > corner * corner) {
                const float k = (std::sqrt(e2) - corner) / std::sqrt(e2);
                newX = centreX_ + int32_t(ex * k);
                newY = centreY_ + int32_t(ey * k);
            }
        } else if (!(px >= tabStart && px <= tabEnd && py >= tabStart && py <= tabEnd)) {
            // Pulled along the line to the pen until the pen is on the edge.
            const double d = std::sqrt(double(d2));
            // A pen 124 pixels right of the centre with an outer ring of 62 gives k = 0.5: the
            // puck moves 62 and the pen ends on the ring.
            const double k = (d - double(outer)) / d;
            newX = centreX_ + int32_t(double(dx) * k);
            newY = centreY_ + int32_t(double(dy) * k);
        }
    }
    const bool moved = newX != centreX_ || newY != centreY_;
    if (moved) {
        // Must run before the centre changes, so that the square being left is in the pending box.
        invalidate(false);
        centreX_ = newX;
        centreY_ = newY;
    }
    penX_ = x;
    penY_ = y;
    // A pen moving inside the puck without changing region causes no redraw.
    const int32_t before = region_;
    hitTest();
    if (moved || region_ != before)
        setAppearance(region_);
}

void TpPuck::fadeOut(int32_t x, int32_t y) {
    puckFadeStop();
    if (shown_)
        return;
    ilImage* image = fadeImage();
    if (!image)
        return;
    // `setFadeOpacity` and `removeFadeOverlay` name the overlay to the view by this picture, so it
    // is kept until the fade ends.
    fadeOverlay_ = ilImageRef(image);
    fadeOpacity_ = 1.0f;
    if (TpSketchViewController* controller = TpSketchViewController::current())
        if (TpLSVBase* view = controller->canvasView()) {
            TpOverlayPosition at;
            at.x = x - (image->getWidth() >> 1);
            at.y = y - (image->getHeight() >> 1);
            view->addOverlay(image, at, true, 1.0f, true);
        }
    puckFadeStart(-0.125f, this);
}

void TpPuck::setFadeOpacity(float opacity) {
    if (fadeOverlay_)
        if (TpSketchViewController* controller = TpSketchViewController::current())
            if (TpLSVBase* view = controller->canvasView())
                view->setOverlayOpacityOf(fadeOverlay_.get(), opacity, true);
    // Stored even when no view was reached, so the ticks still count down and the fade ends.
    fadeOpacity_ = opacity;
}

void TpPuck::removeFadeOverlay() {
    if (fadeOverlay_)
        if (TpSketchViewController* controller = TpSketchViewController::current())
            if (TpLSVBase* view = controller->canvasView())
                view->removeOverlay(fadeOverlay_.get(), true, true);
    fadeOverlay_.reset();
    fadeOpacity_ = 1.0f;
}

void puckFadeStart(float step, TpPuck* puck) {
    if (std::fabs(step) < 0.001f)
        return;
    const PaintHostCallbacks& host = paintCoreContext().host();
    if (gFadeTimer > 0 && host.stopTimer)
        host.stopTimer(gFadeTimer);
    gFadeTimer = 0;
    delete gFade;
    gFade = new PuckFade{step, puck};
    if (host.startTimer) {
        // A timer id of 0 or less counts as no timer, and `puckFadeStop` then has nothing to
        // cancel with the host.
        const int32_t timer = host.startTimer(kFadeIntervalMs, &puckFadeTick, gFade);
        gFadeTimer = timer > 0 ? timer : 0;
    }
}

void puckFadeTick(void* record) {
    auto* fade = static_cast<PuckFade*>(record);
    // The pointer is compared with `gFade` before it is read, so a late tick carrying a deleted
    // record does nothing.
    if (!fade || fade != gFade || !fade->puck)
        return;
    const float v = std::clamp(fade->puck->fadeOpacity() + fade->step, 0.0f, 1.0f);
    fade->puck->setFadeOpacity(v);
    // The clamp yields exactly 0 or 1 at the ends, which makes the equality test reliable.
    // `puckFadeStop` deletes the record, so `fade` must not be used after it.
    if (v == 0.0f || v == 1.0f)
        puckFadeStop();
}

void puckFadeStop() {
    if (gFadeTimer > 0) {
        const PaintHostCallbacks& host = paintCoreContext().host();
        if (host.stopTimer)
            host.stopTimer(gFadeTimer);
    }
    gFadeTimer = 0;
    if (PuckFade* fade = gFade) {
        // Cleared before the overlay is removed, so a nested call to `puckFadeStop` finds no
        // record to delete twice.
        gFade = nullptr;
        if (fade->puck)
            fade->puck->removeFadeOverlay();
        delete fade;
    }
}

bool puckFadeRunning(const TpPuck* puck) {
    return gFade && (!puck || gFade->puck == puck);
}
