/*
 * Replaces the picture loader, the paint host and its timers with fakes, so that canvas tools can
 * be tested without a real display. A fake picture carries its name in its width, which lets
 * shownPictures turn a painted frame back into names. CanvasViewScope sets up the process-wide
 * paint manager and the globals here, and its destructor clears them, so two scopes must not
 * overlap. Timers run only when a test calls fireTimer.
 */
#include "CanvasToolsTestSupport.h"

#include "Application/Tools/Canvas/TpPuck.h"

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <gtest/gtest.h>

#include <map>

namespace canvastools {

namespace {

// A name's position plus one is its picture's width, so each name may appear only once;
// Puck_Transform_Close.png, at index 9, is 10 pixels wide.
const std::u16string kPictureNames[] = {
    u"Puck_PanZoom_Outline.png",
    u"Puck_PanZoom_Zoom.png",
    u"Puck_PanZoom_Pan.png",
    u"Puck_PanZoom_Rotate.png",
    u"Puck_PanZoom_Close.png",
    u"Puck_PanZoom_Outline_2R.png",
    u"Puck_PanZoom_Zoom_2R.png",
    u"Puck_PanZoom_Pan_2R.png",
    u"Puck_PanZoom_Close_2R.png",
    u"Puck_Transform_Close.png",
    u"Puck_Transform_Move.png",
    u"Puck_Transform_Outline.png",
    u"Puck_Transform_Rotate.png",
    u"Puck_Transform_Scale.png",
    u"Puck_Transform_Scale_NP.png",
    u"Puck_Selection_Close.png",
    u"Puck_Selection_Move.png",
    u"Puck_Selection_Outline.png",
    u"Puck_Selection_Scale.png",
    u"Puck_Selection_Resize_Left.png",
    u"Puck_Selection_Resize_Right.png",
    u"Puck_Selection_Resize_Top.png",
    u"Puck_Selection_Resize_Bottom.png",
};

// Builds a 4-pixel-high picture whose width encodes the name. An unlisted name gives an empty
// reference, as if the picture could not be loaded.
ilImageRef fakePicture(const char16_t* name, int32_t) {
    const int32_t width = pictureWidth(name);
    if (width <= 0)
        return {};
    auto* image =
        new ilDKMemoryImg(ilSize(width, 4, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    image->validate();
    return ilImageRef(image);
}

// Host timers: one table of callbacks, fired by hand.
struct FakeTimer {
    PaintHostTimerCallback callback = nullptr;
    void* context = nullptr;
    int32_t interval = 0;
};
// Keyed by rising ids, so the first entry is the oldest timer still running.
std::map<int32_t, FakeTimer> gTimers;
int32_t gNextTimer = 1;
// Keeps the delay of the latest start, even after that timer has been stopped or the scope has
// ended.
int32_t gLastInterval = 0;
// Only its address matters: it serves as a view handle that is not null.
char gHostViewToken;
ilImage* gHostDisplay = nullptr;
std::vector<uint32_t>* gHostPixels = nullptr;

PaintHostCallbacks testHost() {
    PaintHostCallbacks t;
    t.defaultBackgroundColor = [] { return 0xFFFFFFFFu; };
    t.getScreenSize = [](int32_t* w, int32_t* h) {
        *w = 64;
        *h = 64;
    };
    t.createLayerStackView = [](int32_t, ViewerParms*) -> PaintHostView { return &gHostViewToken; };
    t.getViewDisplay = [](PaintHostView) -> ilImage* { return gHostDisplay; };
    // Only the current scope's display image has pixels to give; another image gets null.
    t.getDisplayPixels = [](ilImage* image) -> void* {
        return image == gHostDisplay ? gHostPixels->data() : nullptr;
    };
    t.getDisplayImageSize = [](ilImage* image, int32_t* w, int32_t* h) {
        *w = image ? image->getWidth() : 0;
        *h = image ? image->getHeight() : 0;
    };
    t.startTimer = [](int32_t delay, PaintHostTimerCallback callback, void* context) {
        const int32_t id = gNextTimer++;
        gTimers[id] = FakeTimer{callback, context, delay};
        gLastInterval = delay;
        return id;
    };
    t.stopTimer = [](int32_t id) { gTimers.erase(id); };
    t.viewCanRedraw = [](PaintHostView) { return true; };
    t.isCurrentStack = [](int32_t) { return true; };
    return t;
}

// Takes the stack renderer's place, so painting a view composes no layer pixels.
void renderNothing(void*, int32_t, int32_t, int32_t, bool) {}

} // namespace

int32_t pictureWidth(const std::u16string& name) {
    for (size_t i = 0; i < std::size(kPictureNames); ++i)
        if (kPictureNames[i] == name)
            return int32_t(i) + 1;
    return 0;
}

std::u16string pictureNamed(int32_t width) {
    // The lower bound is tested first, so a negative width never reaches the unsigned comparison.
    if (width < 1 || size_t(width) > std::size(kPictureNames))
        return u"";
    return kPictureNames[width - 1];
}

PictureScope::PictureScope() {
    TpPuck::setImageLoader(&fakePicture);
}

PictureScope::~PictureScope() {
    // Sets null instead of an earlier loader, so an inner scope that ends also takes the fake
    // loader from an outer one.
    TpPuck::setImageLoader(nullptr);
}

CanvasViewScope::CanvasViewScope(int32_t viewWidth, int32_t viewHeight, int32_t canvasWidth,
                                 int32_t canvasHeight) {
    gTimers.clear();
    PaintManager& manager = thePaintManager();
    // The fake host has to be in place before the stack and the view are created, since they may
    // call it.
    manager.hostCallbacks() = testHost();
    manager.bgrOrder = true;
    manager.setUndoSuspended(true);
    display_.assign(size_t(canvasWidth) * size_t(canvasHeight), 0u);
    // The image and getDisplayPixels are both given display_'s buffer, so the vector must not be
    // resized while the scope lives.
    displayImage_ =
        ilImageRef(new ilDKMemoryImg(display_.data(), ilSize(canvasWidth, canvasHeight, 1, 4),
                                     DataType::UChar, DimensionOrder::Interleaved));
    gHostDisplay = displayImage_.get();
    gHostPixels = &display_;
    const int32_t handle = manager.createStack(nullptr);
    EXPECT_GE(handle, 0);
    stack = manager.getStack(handle);
    stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, -2, false, 0, 0, false);

    // The old renderer is kept so that the destructor can put it back.
    previousRenderer_ = TpLayerStackView::setStackRenderer(&renderNothing);
    view = new TpLayerStackView(handle);
    // This reference is the scope's own and is paired with the release in the destructor.
    view->retain();
    view->setMemorySize(viewWidth, viewHeight);
    controller.setLayerStackView(view);
    controller.setViewSize(viewWidth, viewHeight);
}

CanvasViewScope::~CanvasViewScope() {
    // The controller lets go of the view first, so it is not left pointing at one that the release
    // may destroy.
    controller.setLayerStackView(nullptr);
    view->release();
    TpLayerStackView::setStackRenderer(previousRenderer_);
    PaintManager& manager = thePaintManager();
    // Taking each slot by reference lets the loop null it after the unref. Stacks that a test
    // added itself are dropped too.
    for (LayerStack*& s : manager.slots)
        if (s) {
            s->unref();
            s = nullptr;
        }
    manager.currentStack = nullptr;
    manager.currentHandle = -1;
    manager.stackCount = 0;
    manager.setUndoSuspended(false);
    gHostDisplay = nullptr;
    gHostPixels = nullptr;
    gTimers.clear();
}

std::vector<CanvasViewScope::Shown> CanvasViewScope::shownPictures() {
    std::vector<Shown> shown;
    // Lines are skipped, and a picture whose width matches no listed name is reported with an
    // empty one.
    const TpCanvasFrame& frame = view->paint(ImageBox());
    for (const TpCanvasFrame::Item& item : frame.items)
        if (!item.isLine)
            shown.push_back({pictureNamed(item.picture.width), item.picture.x, item.picture.y,
                             item.picture.opacity});
    return shown;
}

bool CanvasViewScope::fireTimer() {
    if (gTimers.empty())
        return false;
    // A copy is needed because the callback may stop its own timer, which erases the map entry. A
    // timer that is not stopped stays in the map, so the next call fires it again.
    const FakeTimer timer = gTimers.begin()->second;
    timer.callback(timer.context);
    return true;
}

int32_t CanvasViewScope::runningTimers() {
    return int32_t(gTimers.size());
}

int32_t CanvasViewScope::lastInterval() {
    return gLastInterval;
}

// Gives a test a known start: the puck hidden, with no offset and in region 0, whatever an earlier
// gesture left.
void puckAtThePen(TpPuck& puck) {
    puck.hide();
    puck.setOffset(0, 0);
    puck.setRegion(0);
}

} // namespace canvastools
