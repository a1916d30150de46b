/*
 * Sets up and takes down the process-wide state that guide tests run on: the paint manager, the
 * host hooks, the tool clock and the guide picture loader. A GuideScope builds a document stack, a
 * view over a pixel buffer of its own and a tool manager, and its destructor lets them go again.
 * Because that state is shared, scopes must follow one another and not overlap. GuidePen sends pen
 * events through a scope, and the overlay and pixel helpers read back what is shown.
 */
#include "GuideTestSupport.h"

#include "Application/Guides/TpGuideManipulator.h"
#include "Application/Guides/TpSnapTool.h"
#include "Application/Shell/TpPaintHostCallbacks.h"

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <gtest/gtest.h>

#include <string>

namespace guidetest {

namespace {

double gClock = 100.0;

double testClock() {
    return gClock;
}

// The guide pictures at their real sizes, opaque grey.
ilImageRef plainPicture(const ktString::IString& name, int) {
    const std::u16string n(name.asWChar());
    int32_t w = 0, h = 0;
    // A search that starts at 0 can only match at the front, so these are prefix tests. Case
    // matters: "Ellipse_" plus any ending is 42 by 42, while "ellipse.png" falls through to 1500
    // by 1500.
    if (n.rfind(u"Ellipse_", 0) == 0 || n.rfind(u"French_Curve_", 0) == 0)
        w = h = 42;
    else if (n.rfind(u"Ruler_Handle", 0) == 0 || n.rfind(u"CloseTool", 0) == 0)
        w = h = 32;
    else if (n == u"ruler_slice.png")
        w = 20, h = 199;
    else if (n == u"ellipse.png")
        w = h = 1500;
    else if (n == u"french_curve_1.png")
        w = 1730, h = 637;
    else if (n == u"french_curve_2.png")
        w = 1305, h = 647;
    else if (n == u"french_curve_3.png")
        w = 1090, h = 662;
    // A name that matched no entry left w at 0 and gets an empty reference.
    if (w == 0)
        return {};
    auto* image =
        new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef ref(image);
    const uint8_t grey[4] = {128, 128, 128, 255};
    (void)image->fillRegion(0, 0, 0, w, h, 1, grey, nullptr, nullptr);
    return ref;
}

void renderNothing(void*, int32_t, int32_t, int32_t, bool) {}

} // namespace

void setClock(double seconds) {
    gClock = seconds;
}

void advanceClock(double seconds) {
    gClock += seconds;
}

GuideScope::GuideScope(int32_t viewWidth, int32_t viewHeight)
    : manager(thePaintManager()), width(viewWidth), height(viewHeight) {
    installBrushLibrary();
    installPaintHostCallbacks();
    paintHostHooks().createLayerStackView = &TpLayerStackView::create;
    manager.hostCallbacks() = applicationPaintHostCallbacks();
    manager.bgrOrder = true;
    manager.setUndoSuspended(false);
    LayerStack::screenBuffer.reset();
    LayerStack::screenWidth = LayerStack::screenHeight = 0;
    setToolClock(&testClock);
    gClock = 100.0;
    TpGuideManipulator::setImageLoader(&plainPicture);
    TpSketchToolManager::clearToolFactories();

    // The renderer in place is kept so that the destructor can put it back.
    previousRenderer_ = TpLayerStackView::setStackRenderer(&renderNothing);
    document = manager.createStack(nullptr);
    EXPECT_GE(document, 0);
    view = TpLayerStackView::fromHostView(manager.getStackViewId(document));
    EXPECT_NE(view, nullptr);
    // One 32-bit word per pixel matches the four 8-bit channels of the image wrapped around this
    // memory. The vector must not be resized afterwards, since that could move the pixels away
    // from under the image.
    display_.assign(size_t(viewWidth) * size_t(viewHeight), 0u);
    displayImage_ =
        ilImageRef(new ilDKMemoryImg(display_.data(), ilSize(viewWidth, viewHeight, 1, 4),
                                     DataType::UChar, DimensionOrder::Interleaved));
    view->setDisplayImage(displayImage_.get());
    view->setMemorySize(viewWidth, viewHeight);
    manager.resetStackDisplayBuffer(document);
    manager.setStackDisplayMode(document, true, true);
    PaintManager::AddLayerRecord layer;
    layer.recordUndo = false;
    (void)manager.addLayer(layer);
    // Pairs with the release in the destructor, so the view is still held when the controller lets
    // go of it there.
    view->retain();
    controller.setLayerStackView(view);
    controller.setViewSize(viewWidth, viewHeight);
    tools = new GuideToolManager;
}

GuideScope::~GuideScope() {
    // The tools go first, while the view, the controller and the stacks they were set up beside
    // still exist.
    delete tools;
    TpSnapTool::clearActive();
    controller.setLayerStackView(nullptr);
    view->release();
    manager.stopIdleTimer();
    // The loop variable is a reference to the pointer, so the null lands in the manager's own slot
    // and the next scope finds no released stack there.
    for (LayerStack*& s : manager.slots)
        if (s) {
            s->unref();
            s = nullptr;
        }
    manager.currentStack = nullptr;
    manager.currentHandle = -1;
    manager.stackCount = 0;
    LayerStack::screenBuffer.reset();
    LayerStack::screenWidth = LayerStack::screenHeight = 0;
    TpLayerStackView::setStackRenderer(previousRenderer_);
    paintHostHooks().createLayerStackView = nullptr;
    setToolClock(nullptr);
    TpGuideManipulator::setImageLoader(nullptr);
}

TpPenEvent GuideScope::penAtTop(float x, float yFromTop) const {
    // Turns the y axis over: in a view 600 high, 100 from the top becomes y 500.
    return TpPenEvent(x, float(height) - yFromTop, 1.0f, 0u, TpPenEvent::Pen);
}

// The first overlay with this image wins. When none has it, x, y and opacity keep the caller's
// values.
bool GuideScope::overlayOf(ilImage* image, int32_t& x, int32_t& y, float& opacity) const {
    for (const TpLSVBase::Overlay& o : view->overlays())
        if (o.image.get() == image) {
            x = o.position.x;
            y = o.position.y;
            opacity = o.opacity;
            return true;
        }
    return false;
}

size_t GuideScope::overlayCount() const {
    return view->overlays().size();
}

bool GuidePen::down(float x, float y) {
    // Tests of double taps clear ownClock and move the clock themselves.
    if (ownClock)
        advanceClock(1.0);
    return guide.penDown(scope.penAtTop(x, y));
}

bool GuidePen::drag(float x, float y) {
    return guide.penDrag(scope.penAtTop(x, y));
}

void GuidePen::up(float x, float y) {
    // The lift goes out through the tool manager's signal, not to the guide directly, so it only
    // reaches a guide that is connected to it.
    scope.tools->penUp.emit(scope.penAtTop(x, y));
}

float opacityOf(const GuideScope& scope, ilImage* image) {
    int32_t x = 0, y = 0;
    float opacity = -1.0f;
    return scope.overlayOf(image, x, y, opacity) ? opacity : -1.0f;
}

int32_t coveredPixels(ilImage* image, int32_t x, int32_t y, int32_t w, int32_t h, int threshold) {
    if (!image)
        return 0;
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4u, 0);
    image->readRegion(x, y, 0, w, h, 1, pixels.data(), x, y, 0, w, h, 1, nullptr);
    int32_t count = 0;
    // Alpha is the fourth byte of each pixel, hence 3, 7, 11 and so on. The comparison is strict:
    // threshold 0 counts alpha 1 and up, threshold 255 counts nothing.
    for (size_t i = 3; i < pixels.size(); i += 4)
        count += pixels[i] > threshold;
    return count;
}

} // namespace guidetest
