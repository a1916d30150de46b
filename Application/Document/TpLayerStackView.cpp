#include "Application/Document/TpLayerStackView.h"

#include "Application/Document/TpCanvasPrivate.h"
#include "Application/Document/TpViewGeometry.h"
#include "Application/Shell/Win32/TpWin32Window.h"
#include "Application/Shell/Win32/ViewerParms.h"
#include "Application/Tools/TpShapeTool.h"
#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/Platform/Window/Windows.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"

#include <cstring>
#include <new>
#include <unordered_set>

namespace {

TpLayerStackView::StackRenderer gRenderer = &TpLayerStackView::renderThroughPaintManager;
// The selection outline the views draw (null: none).
TpLayerStackView::OutlineSource gOutlineSource = nullptr;

// The colour of the view where the stack renders nothing (no renderer, no
// stack): the grey around a canvas.
constexpr uint8_t kBackdrop[4] = {0x80, 0x80, 0x80, 0xFF};

bool intersects(const ImageBox& a, const ImageBox& b) {
    return !a.isEmpty() && !b.isEmpty() && a.x < b.x + b.nx && b.x < a.x + a.nx &&
           a.y < b.y + b.ny && b.y < a.y + a.ny;
}

} // namespace

TpLayerStackView::StackRenderer TpLayerStackView::setStackRenderer(StackRenderer renderer) {
    StackRenderer previous = gRenderer;
    gRenderer = renderer;
    return previous;
}

void TpLayerStackView::renderThroughPaintManager(void* buffer, int32_t width, int32_t height,
                                                 int32_t stackHandle, bool whole) {
    PaintManager* manager = canvasPaintManager();
    if (!manager || !manager->getStack(stackHandle))
        return;
    // A cleared buffer needs the whole canvas drawn again, not only what
    // the stack has marked since the last paint. The stack marks boxes of
    // its own coordinates: the rendering places them in the view.
    if (whole) {
        int32_t x = 0, y = 0, w = 0, h = 0;
        manager->getCanvasBounds(&x, &y, &w, &h, stackHandle);
        manager->addDirtyRegion(ImageBox(x, y, 0, w, h, 1), stackHandle);
    }
    manager->drawStackToBuffer(buffer, width, height, stackHandle);
    manager->endStackRedraw(stackHandle);
}

namespace {

// The largest canvas side the program opens or makes.
constexpr int32_t kLargestSide = 30000;
// A display frame at 60 Hz, in milliseconds: the longest a stroke's redraw
// timer waits between two presents.
constexpr int32_t kFrameMs = 16;

// The views alive, by the host view handle that entry 22 answers for them:
// a handle of another host (a test's token, a preview's view) is not one of
// them and must not be cast.
std::unordered_set<const void*>& liveViews() {
    static auto* views = new std::unordered_set<const void*>;
    return *views;
}

} // namespace

TpLayerStackView* TpLayerStackView::fromHostView(void* hostView) {
    if (!hostView || !liveViews().count(hostView))
        return nullptr;
    return static_cast<TpLayerStackView*>(static_cast<TpPaintCoreView*>(hostView));
}

TpPaintCoreView* TpLayerStackView::create(int32_t stackHandle, ViewerParms* parms) {
    auto* view = new TpLayerStackView(stackHandle);
    view->parms_ = parms;
    // Parameters naming a canvas window make a window-backed view.
    if (parms && parms->window)
        if (auto* window = dynamic_cast<Window*>(TpWin32Window::windowFromHandle(parms->window)))
            view->setWindow(window);
    // A preview makes its parameters on its stack while it creates the
    // stack; the view keeps a copy of them.
    if (parms && !view->window_) {
        view->ownParms_ = std::make_unique<ViewerParms>(*parms);
        view->parms_ = view->ownParms_.get();
    }
    return view;
}

ilImage* TpLayerStackView::displayImage() {
    if (display_ || window_ || !parms_)
        return display_.get();
    return parms_->displayImage.get();
}

TpLayerStackView::TpLayerStackView(int32_t stackHandle) : stackHandle_(stackHandle) {
    // Views are made on the UI thread only.
    static uint64_t made = 0;
    serial_ = ++made;
    liveViews().insert(static_cast<TpPaintCoreView*>(this));
}

TpLayerStackView::~TpLayerStackView() {
    liveViews().erase(static_cast<TpPaintCoreView*>(this));
    cancelRedraw();
    if (window_)
        window_->attachView(nullptr);
}

void TpLayerStackView::release() {
    if (--references_ <= 0)
        delete this;
}

void TpLayerStackView::setWindow(Window* window) {
    if (window_ == window)
        return;
    if (window_)
        window_->attachView(nullptr);
    window_ = window;
    wholeNext_ = true;
    if (window_)
        window_->attachView(this);
}

void TpLayerStackView::setMemorySize(int32_t width, int32_t height) {
    memoryWidth_ = width > 0 ? width : 0;
    memoryHeight_ = height > 0 ? height : 0;
}

int32_t TpLayerStackView::width() const {
    return window_ ? window_->clientWidth() : memoryWidth_;
}

int32_t TpLayerStackView::height() const {
    return window_ ? window_->clientHeight() : memoryHeight_;
}

ImageBox TpLayerStackView::viewBox() const {
    if (!window_)
        return ImageBox();
    return ImageBox(0, 0, 0, window_->clientWidth(), window_->clientHeight(), 1);
}

// ---------------------------------------------------------------------------
// Host view operations

void TpLayerStackView::redrawNow() {
    Pixel::DitherStateScope keepDither;
    PaintManager* manager = canvasPaintManager();
    if (!window_ && parms_ && parms_->displayDib) {
        ktDrawDib* dib = parms_->displayDib;
        if (!manager || !manager->getStack(stackHandle_) || !dib->bits())
            return;
        if (!parms_->deviceContext) {
            if (parms_->window)
                InvalidateRect(parms_->window, nullptr, FALSE);
            return;
        }
        manager->drawStackToBuffer(dib->bits(), dib->width(), dib->height(), stackHandle_);
        (void)dib->draw(parms_->deviceContext, 0, 0, dib->width(), dib->height());
        return;
    }
    if (!manager || !manager->getStack(stackHandle_)) {
        invalidateAll(true);
        return;
    }
    // What the stack changed, in view pixels: its dirty box moved by the
    // origin, zoomed and panned, grown by the reach of the resampling, and
    // on a turned view the box around its turn.
    ImageBox box = manager->getStackDirtyBox(stackHandle_);
    if (box.isEmpty())
        return;
    int32_t originX = 0, originY = 0;
    manager->getStackOrigin(&originX, &originY, stackHandle_);
    box.x += originX;
    box.y += originY;
    const CanvasTransform* t = manager->getStackTransform(stackHandle_);
    if (t) {
        t->mapBox(&box, 0);
        box = ImageBox(box.x - 2, box.y - 2, box.z, box.nx + 4, box.ny + 4, box.nz);
        box = TpViewGeometry::turnedBox(box, t->rotation, t->cx, t->cy);
    }
    invalidateBoxClipped(box, true);
}

bool TpLayerStackView::resizeDisplay(int32_t canvasWidth, int32_t canvasHeight) {
    if (canvasWidth < 1 || canvasHeight < 1 || canvasWidth > kLargestSide ||
        canvasHeight > kLargestSide)
        return false;
    auto* image = new (std::nothrow) ilDKMemoryImg(ilSize(canvasWidth, canvasHeight, 1, 4),
                                                   DataType::UChar, DimensionOrder::Interleaved);
    if (!image)
        return false;
    ilImageRef display(image);
    if (image->validate() != 0 || !image->getBuffer())
        return false;
    std::memset(image->getBuffer(), 0, size_t(canvasWidth) * size_t(canvasHeight) * 4);
    display_ = display;
    // The stack's canvas bounds, and the stamp clip that follows them, come
    // from the new display image.
    PaintManager* manager = canvasPaintManager();
    if (manager && manager->getStack(stackHandle_)) {
        manager->resetStackDisplayBuffer(stackHandle_);
        manager->setStackDisplayMode(stackHandle_, true, true);
    }
    wholeNext_ = true;
    invalidateAll(false);
    return true;
}

bool TpLayerStackView::setCurrentCanvasSize(int32_t width, int32_t height) {
    PaintManager* manager = canvasPaintManager();
    if (!manager || !manager->getCurrentStack())
        return false;
    TpLayerStackView* view = fromHostView(manager->getStackViewId(PaintManager::kCurrent));
    return view && view->resizeDisplay(width, height);
}

void TpLayerStackView::setViewerParms(ViewerParms* parms) {
    if (ownParms_ && parms) {
        if (parms != ownParms_.get())
            *ownParms_ = *parms;
        parms = ownParms_.get();
    }
    parms_ = parms;
    wholeNext_ = true;
    invalidateAll(false);
}

void TpLayerStackView::updateDisplay(bool) {
    wholeNext_ = true;
    invalidateAll(true);
}

void TpLayerStackView::onRedrawTimer(void* context) {
    auto* view = static_cast<TpLayerStackView*>(context);
    // While a stroke lasts the timer repeats, once a frame, and shows what
    // the stroke painted without a sample of its own (the stamps laid while
    // the pen rests); the stroke's end stops it. Otherwise it is one shot:
    // the host timers repeat until stopped.
    PaintManager* manager = canvasPaintManager();
    if (!manager || !manager->isStrokeActive()) {
        view->cancelRedraw();
    } else if (const PaintHostCallbacks& host = paintCoreContext().host();
               host.setTimerAmbient && view->redrawTimer_ > 0) {
        // Once it has shown what the stroke painted so far it repeats for
        // as long as the pen is down, whether or not the pen rests: that
        // keeps no one waiting for the program to come to rest.
        host.setTimerAmbient(view->redrawTimer_);
    }
    view->redrawNow();
}

void TpLayerStackView::requestRedraw(int32_t delayMs) {
    cancelRedraw();
    if (suspended_) {
        redrawWhileSuspended_ = true;
        return;
    }
    const PaintHostCallbacks& host = paintCoreContext().host();
    if (!host.startTimer)
        return;
    // The delay the paint core asks for grows with the brush (a tenth of a
    // second for the largest), but nothing a painter sees may wait longer
    // than a frame.
    const int32_t period = delayMs > kFrameMs ? kFrameMs : delayMs;
    const int32_t timer = host.startTimer(period, &TpLayerStackView::onRedrawTimer, this);
    redrawTimer_ = timer > 0 ? timer : 0;
}

void TpLayerStackView::cancelRedraw() {
    if (redrawTimer_ <= 0)
        return;
    const PaintHostCallbacks& host = paintCoreContext().host();
    if (host.stopTimer)
        host.stopTimer(redrawTimer_);
    redrawTimer_ = 0;
}

void TpLayerStackView::setDrawingBracket(int32_t flag) {
    suspended_ = flag != 0;
    if (!suspended_ && redrawWhileSuspended_) {
        redrawWhileSuspended_ = false;
        redrawNow();
    }
}

// ---------------------------------------------------------------------------
// Invalidation

void TpLayerStackView::invalidateBox(const ImageBox& box, bool immediate) {
    if (box.isEmpty())
        return;
    ImageBox region = box;
    // A translucent pad must be drawn whole over a fresh canvas, or the part
    // outside the repaint would keep a picture blended twice.
    TpOverlayPosition padPosition;
    ImageBox padBox;
    if (colorPad_ && overlayInfoOfImage(colorPad_.get(), &padPosition, &padBox, nullptr, nullptr) &&
        intersects(region, padBox))
        region.unite(region, padBox);
    const bool now = immediate && !deferUpdates_;
    if (window_) {
        window_->invalidateViewBox(region, now);
        return;
    }
    if (now)
        repaintBox(region);
}

void TpLayerStackView::invalidateBoxClipped(const ImageBox& box, bool immediate) {
    const ImageBox inside =
        ImageBox::intersect(box, ImageBox(0, 0, box.z, width(), height(), box.nz));
    if (!inside.isEmpty())
        invalidateBox(inside, immediate);
}

void TpLayerStackView::invalidateAll(bool immediate) {
    const int32_t w = width();
    const int32_t h = height();
    if (w > 0 && h > 0)
        invalidateBox(ImageBox(0, 0, 0, w, h, 1), immediate);
}

void TpLayerStackView::repaintBox(const ImageBox& box) {
    (void)paint(box);
}

// ---------------------------------------------------------------------------
// Painting

void TpLayerStackView::renderCanvas(const ImageBox& box) {
    const int32_t w = width();
    const int32_t h = height();
    bool whole = wholeNext_ || box.isEmpty() ||
                 (box.x <= 0 && box.y <= 0 && box.x + box.nx >= w && box.y + box.ny >= h);
    if (w != canvasWidth_ || h != canvasHeight_) {
        canvasWidth_ = w > 0 ? w : 0;
        canvasHeight_ = h > 0 ? h : 0;
        canvas_.assign(size_t(canvasWidth_) * size_t(canvasHeight_) * 4, 0);
        whole = true;
    }
    if (frozen_ || canvas_.empty())
        return;
    if (whole) {
        // The stack draws only where its canvas lies.
        for (size_t i = 0; i < canvas_.size(); i += 4)
            std::memcpy(&canvas_[i], kBackdrop, 4);
    }
    wholeNext_ = false;
    if (gRenderer)
        gRenderer(canvas_.data(), canvasWidth_, canvasHeight_, stackHandle_, whole);
}

void TpLayerStackView::freezeCanvas(bool frozen) {
    frozen_ = frozen;
    if (!frozen_) {
        wholeNext_ = true;
        invalidateAll(true);
    }
}

void TpLayerStackView::addPicture(ilImage* image, int32_t x, int32_t y, float opacity) {
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0 || image->getChannels() != 4 ||
        image->getDataType() != DataType::UChar)
        return;
    const int32_t w = image->getWidth();
    const int32_t h = image->getHeight();
    // Pictures are read whole each paint: their owners draw into them in
    // place between paints. A buffer of the last frame of just the size
    // needed is filled again rather than made anew: a guide or overlay as
    // large as the view would otherwise cost fresh pages at every paint.
    // Any other size gets a block of its own size, so that the address
    // checker still sees a read past the picture's end.
    if (picturesUsed_ == pictures_.size())
        pictures_.emplace_back();
    std::vector<uint8_t>& pixels = pictures_[picturesUsed_];
    const size_t size = size_t(w) * size_t(h) * 4;
    if (pixels.size() == size)
        pixels.assign(size, 0);
    else
        pixels = std::vector<uint8_t>(size, 0);
    if (image->readRegion(0, 0, 0, w, h, 1, pixels.data(), 0, 0, 0, w, h, 1, nullptr) != 0)
        return;
    ++picturesUsed_;
    TpCanvasFrame::Item item;
    item.picture.pixels = pixels.data();
    item.picture.width = w;
    item.picture.height = h;
    item.picture.x = x;
    item.picture.y = y;
    item.picture.opacity = opacity;
    frame_.items.push_back(std::move(item));
}

void TpLayerStackView::setSelectionOutlineSource(OutlineSource source) {
    gOutlineSource = source;
}

const TpCanvasFrame& TpLayerStackView::paint(const ImageBox& box) {
    renderCanvas(box);
    ++paints_;
    picturesUsed_ = 0;
    frame_ = TpCanvasFrame();
    frame_.canvas = canvas_.empty() ? nullptr : canvas_.data();
    frame_.width = canvasWidth_;
    frame_.height = canvasHeight_;
    if (PaintManager* manager = canvasPaintManager()) {
        if (const CanvasTransform* t = manager->getStack(stackHandle_)
                                           ? manager->getStackTransform(stackHandle_)
                                           : nullptr) {
            frame_.rotation = t->rotation;
            frame_.centreX = t->cx;
            frame_.centreY = t->cy;
        }
    }
    frame_.changed = box;
    // Picture pointers stay put while the frame is built: a buffer's pixels
    // do not move when the list of buffers grows.

    addPicture(puck_.get(), puckPosition_.x, puckPosition_.y, 1.0f);
    addPicture(lagoon_.get(), lagoonPosition_.x, lagoonPosition_.y, 1.0f);
    for (const Overlay& overlay : overlays())
        addPicture(overlay.image.get(), overlay.position.x, overlay.position.y, overlay.opacity);
    // The shape under way, as the active shape tool has it now.
    if (TpShapeTool* shape = TpShapeTool::activeShapeTool()) {
        int32_t count = 0;
        bool closed = false;
        const std::unique_ptr<float[]> points = shape->shapePoints(count, closed);
        if (points && count > 1) {
            TpCanvasFrame::Item item;
            item.isLine = true;
            item.line.points.assign(points.get(), points.get() + size_t(count) * 2);
            item.line.closed = closed;
            frame_.items.push_back(std::move(item));
        }
    }
    // The selection outline: white and black dashes that swap as the
    // patterns advance, so the line marches and shows on any colour.
    if (gOutlineSource) {
        std::vector<float> outline;
        if (gOutlineSource(outline) && outline.size() >= 4) {
            const uint32_t colours[2] = {0xFFFFFFFFu, 0xFF000000u};
            for (int i = 0; i < 2; ++i) {
                TpCanvasFrame::Item item;
                item.isLine = true;
                item.line.points = outline;
                item.line.closed = true;
                item.line.colour = colours[i];
                item.line.stipple = stipple_[i];
                frame_.items.push_back(std::move(item));
            }
        }
    }
    addPicture(puckOutline_.get(), puckPosition_.x, puckPosition_.y, 1.0f);
    // Buffers this frame left unused are given back: a picture that has gone
    // away does not keep its pixels.
    pictures_.resize(picturesUsed_);
    return frame_;
}

// ---------------------------------------------------------------------------
// Pictures placed by the view

ImageBox TpLayerStackView::pictureBox(ilImage* image, int32_t x, int32_t y) const {
    if (!image)
        return ImageBox();
    return ImageBox(x, y, 0, image->getWidth(), image->getHeight(), 1);
}

void TpLayerStackView::setPuckImage(ilImage* image) {
    if (puck_.get() == image)
        return;
    const ImageBox before = pictureBox(puck_.get(), puckPosition_.x, puckPosition_.y);
    puck_ = image;
    invalidateBox(before, true);
    invalidateBox(pictureBox(image, puckPosition_.x, puckPosition_.y), true);
}

void TpLayerStackView::setPuckOutlineImage(ilImage* image) {
    if (puckOutline_.get() == image)
        return;
    const ImageBox before = pictureBox(puckOutline_.get(), puckPosition_.x, puckPosition_.y);
    puckOutline_ = image;
    invalidateBox(before, true);
    invalidateBox(pictureBox(image, puckPosition_.x, puckPosition_.y), true);
}

void TpLayerStackView::setPuckPosition(int32_t x, int32_t y) {
    const TpOverlayPosition position{x, y};
    if (position == puckPosition_)
        return;
    ImageBox before;
    before.unite(pictureBox(puck_.get(), puckPosition_.x, puckPosition_.y),
                 pictureBox(puckOutline_.get(), puckPosition_.x, puckPosition_.y));
    puckPosition_ = position;
    ImageBox after;
    after.unite(pictureBox(puck_.get(), x, y), pictureBox(puckOutline_.get(), x, y));
    invalidateBox(before, true);
    invalidateBox(after, true);
}

void TpLayerStackView::setLagoonImage(ilImage* image, const TpOverlayPosition& position) {
    const ImageBox before = pictureBox(lagoon_.get(), lagoonPosition_.x, lagoonPosition_.y);
    lagoon_ = image;
    lagoonPosition_ = position;
    invalidateBox(before, true);
    invalidateBox(pictureBox(image, position.x, position.y), true);
}

void TpLayerStackView::setColorPadImage(ilImage* image) {
    colorPad_ = image;
}

void TpLayerStackView::advanceSelectionStipple() {
    for (uint16_t& pattern : stipple_)
        pattern = uint16_t((pattern << 1) | (pattern >> 15));
    stipplePhase_ = (stipplePhase_ + 1) % 12;
}
