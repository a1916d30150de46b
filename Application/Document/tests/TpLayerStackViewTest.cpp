#include "Application/Document/TpLayerStackView.h"
#include "Application/Tools/TpShapeTool.h"

#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// A picture filled with one 32-bit value.
ilImageRef picture(int w, int h, uint32_t value) {
    auto* image =
        new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    EXPECT_EQ(image->validate(), 0);
    auto* px = static_cast<uint8_t*>(image->getBuffer());
    // Fills the buffer as one run of w * h pixels of four bytes. Copying with memcpy needs no
    // alignment of the byte buffer.
    for (int i = 0; i < w * h; ++i)
        std::memcpy(px + i * 4, &value, 4);
    return ilImageRef(image);
}

// The pictures here have one value throughout, so the first pixel is enough to tell which one was
// drawn.
uint32_t firstPixel(const TpCanvasFrame::Picture& p) {
    uint32_t v;
    std::memcpy(&v, p.pixels, 4);
    return v;
}

// A window that records what the view invalidates.
class RecordingWindow : public TpLayerStackView::Window {
public:
    // The size is fixed at 100 by 80; the expected view box and clipping results below rest on it.
    int32_t clientWidth() const override { return 100; }
    int32_t clientHeight() const override { return 80; }
    // Entry i of both lists belongs to the same call. A test that clears only one of them must not
    // pair them up afterwards.
    void invalidateViewBox(const ImageBox& box, bool updateNow) override {
        boxes.push_back(box);
        now.push_back(updateNow);
    }
    std::vector<ImageBox> boxes;
    std::vector<bool> now;
};

// A paint core with a host table whose timers are recorded.
class TimerContext : public PaintCoreContext {
public:
    // The host table holds plain function pointers, which cannot capture, so the callbacks find
    // the context through the static pointer. Only one such context can be in use at a time. It
    // becomes the current one last, when its table is filled.
    TimerContext() {
        self = this;
        table.startTimer = [](int32_t delay, PaintHostTimerCallback cb, void* ctx) -> int32_t {
            self->started.push_back(delay);
            self->callback = cb;
            self->context = ctx;
            // Timers are numbered by how many were started, so the first is 1 and 0 is not handed
            // out.
            return int32_t(self->started.size());
        };
        table.stopTimer = [](int32_t number) { self->stopped.push_back(number); };
        previous = setPaintCoreContext(this);
    }
    // Contexts must end in the reverse order of their making, as each puts back the one it found.
    ~TimerContext() override { setPaintCoreContext(previous); }
    // The overrides from here on describe a core with no stack, no stroke and no layer to find,
    // which is enough for the view's timers.
    LayerStack* resolveStack(int32_t*) override { return nullptr; }
    void locateLayer(int32_t, int32_t* position, int32_t*) override { *position = -1; }
    bool isStrokeActive() override { return false; }
    bool wholeStrokeActive() override { return false; }
    int32_t shapeMode() override { return 0; }
    bool isNavigating() override { return false; }
    void emitLayersChanged(bool) override {}
    const PaintHostCallbacks& host() override { return table; }
    // Runs the most recently started callback by hand, even if its timer was stopped since. A
    // timer must have been started first, as there is no test for null.
    void fire() { callback(context); }

    static inline TimerContext* self = nullptr;
    PaintHostCallbacks table;
    PaintCoreContext* previous = nullptr;
    std::vector<int32_t> started, stopped;
    PaintHostTimerCallback callback = nullptr;
    void* context = nullptr;
};

// A view that counts its paints through a stack renderer.
int gRendered = 0;
// Every byte becomes 0x11, so a test can tell from the first byte of a frame that the canvas came
// from here.
void countingRenderer(void* buffer, int32_t w, int32_t h, int32_t, bool) {
    ++gRendered;
    std::memset(buffer, 0x11, size_t(w) * size_t(h) * 4);
}

class LayerStackViewTest : public testing::Test {
protected:
    void SetUp() override {
        gRendered = 0;
        previousRenderer = TpLayerStackView::setStackRenderer(&countingRenderer);
        view = new TpLayerStackView(3);
        // A new view starts with no references, so this one is what the release in TearDown gives
        // back, deleting the view.
        view->retain();
    }
    void TearDown() override {
        view->release();
        TpLayerStackView::setStackRenderer(previousRenderer);
        // A test may have made a local tool active, and that tool is gone by now.
        TpShapeTool::clearActive();
    }
    TpLayerStackView::StackRenderer previousRenderer = nullptr;
    TpLayerStackView* view = nullptr;
};

TEST_F(LayerStackViewTest, TheFrameDrawsPuckLagoonOverlaysShapeAndOutlineInOrder) {
    view->setMemorySize(64, 48);
    // The low byte numbers each picture from 1 to 5, which is how the drawing order is read back
    // from the frame.
    ilImageRef puck = picture(4, 4, 0xFF000001), outline = picture(4, 4, 0xFF000002);
    ilImageRef lagoon = picture(8, 8, 0xFF000003);
    ilImageRef first = picture(2, 2, 0xFF000004), second = picture(2, 2, 0xFF000005);
    view->setPuckImage(puck.get());
    view->setPuckOutlineImage(outline.get());
    view->setPuckPosition(7, 9);
    view->setLagoonImage(lagoon.get(), {0, 0});
    view->addOverlay(first.get(), {20, 21}, true, 0.5f);
    view->addOverlay(second.get(), {30, 31});
    // The tool supplies three points as x and y pairs, six floats in all, and reports them as a
    // closed outline.
    struct Triangle : TpShapeTool {
        std::unique_ptr<float[]> shapePoints(int32_t& count, bool& closed) override {
            count = 3;
            closed = true;
            return std::unique_ptr<float[]>(new float[6]{1, 2, 3, 4, 5, 6});
        }
    } triangle;
    TpShapeTool::makeActive(&triangle);

    const TpCanvasFrame& frame = view->paint(ImageBox());
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 48);
    ASSERT_NE(frame.canvas, nullptr);
    EXPECT_EQ(frame.canvas[0], 0x11) << "the stack renderer drew the canvas";
    ASSERT_EQ(frame.items.size(), 6u);
    // The entries are the low bytes in drawing order: puck, lagoon, both overlays, the shape and
    // the outline. The 0 only holds the place of the shape, which is a line without pixels and is
    // checked apart.
    const uint32_t expected[] = {1, 3, 4, 5, 0, 2};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        if (i == 4) {
            ASSERT_TRUE(frame.items[i].isLine);
            EXPECT_TRUE(frame.items[i].line.closed);
            EXPECT_EQ(frame.items[i].line.points, (std::vector<float>{1, 2, 3, 4, 5, 6}));
            continue;
        }
        ASSERT_FALSE(frame.items[i].isLine);
        EXPECT_EQ(firstPixel(frame.items[i].picture) & 0xFF, expected[i]);
    }
    EXPECT_EQ(frame.items[0].picture.x, 7);
    EXPECT_EQ(frame.items[0].picture.y, 9);
    // The outline was given no position of its own; it follows the puck.
    EXPECT_EQ(frame.items[5].picture.x, 7);
    EXPECT_EQ(frame.items[2].picture.opacity, 0.5f);
    EXPECT_EQ(frame.items[2].picture.x, 20);
    EXPECT_EQ(frame.items[2].picture.y, 21);
}

TEST_F(LayerStackViewTest, AMemoryBackedViewPaintsAtOnceUnlessDeferred) {
    view->setMemorySize(10, 10);
    EXPECT_EQ(view->viewBox(), ImageBox()) << "zeros without a window";
    view->invalidateBox(ImageBox(1, 1, 0, 2, 2, 1), true);
    EXPECT_EQ(view->paintCount(), 1);
    // Without the immediate flag a memory-backed view does not paint, and no window exists to ask
    // for it later.
    view->invalidateBox(ImageBox(1, 1, 0, 2, 2, 1), false);
    EXPECT_EQ(view->paintCount(), 1);
    view->setDeferUpdates(true);
    view->invalidateBox(ImageBox(1, 1, 0, 2, 2, 1), true);
    EXPECT_EQ(view->paintCount(), 1);
    // Ending the deferral is followed by an explicit redraw, and the count of 2 shows that the
    // deferred request added no paint of its own.
    view->setDeferUpdates(false);
    view->redrawNow();
    EXPECT_EQ(view->paintCount(), 2);
    EXPECT_EQ(gRendered, 2);
    // Frozen: the canvas is shown as it was and the stack is not rendered.
    view->freezeCanvas(true);
    // A paint while frozen still counts as a paint, so the two counters part here: 3 paints but 2
    // renderings.
    view->redrawNow();
    EXPECT_EQ(view->paintCount(), 3);
    EXPECT_EQ(gRendered, 2);
    view->freezeCanvas(false);
    EXPECT_EQ(gRendered, 3) << "thawing repaints from the stack";
}

TEST_F(LayerStackViewTest, AWindowGetsTheBoxesAndTheColourPadWidensThem) {
    RecordingWindow window;
    view->setWindow(&window);
    EXPECT_EQ(view->viewBox(), ImageBox(0, 0, 0, 100, 80, 1));
    ilImageRef pad = picture(20, 20, 0x80000000);
    // The pad is also an ordinary overlay, covering 50 to 70 in both directions. Its repaint is
    // turned off here.
    view->addOverlay(pad.get(), {50, 50}, true, 1.0f, false);
    view->setColorPadImage(pad.get());

    // A box that overlaps the pad is widened to the union of both. From 45 to 55 joined with 50 to
    // 70 gives 45 to 70, hence 25 by 25. The box at 70 only touches the pad's exclusive edge and
    // is left alone.
    struct Case {
        ImageBox box;
        ImageBox expected;
    } cases[] = {
        {ImageBox(0, 0, 0, 5, 5, 1), ImageBox(0, 0, 0, 5, 5, 1)},
        {ImageBox(60, 60, 0, 2, 2, 1), ImageBox(50, 50, 0, 20, 20, 1)},
        {ImageBox(45, 45, 0, 10, 10, 1), ImageBox(45, 45, 0, 25, 25, 1)},
        {ImageBox(70, 70, 0, 5, 5, 1), ImageBox(70, 70, 0, 5, 5, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.x << "," << c.box.y);
        window.boxes.clear();
        view->invalidateBox(c.box, true);
        ASSERT_EQ(window.boxes.size(), 1u);
        EXPECT_EQ(window.boxes[0], c.expected);
    }
    // The image stays as an overlay, yet boxes are no longer widened, so it is the pad setting
    // that counts.
    view->setColorPadImage(nullptr);
    window.boxes.clear();
    view->invalidateBox(ImageBox(60, 60, 0, 2, 2, 1), true);
    EXPECT_EQ(window.boxes[0], ImageBox(60, 60, 0, 2, 2, 1));

    // Deferred updates only invalidate; clipped boxes stay inside the view.
    view->setDeferUpdates(true);
    window.now.clear();
    view->invalidateBox(ImageBox(1, 1, 0, 1, 1, 1), true);
    // The box still reaches the window, but the request to update at once is turned into a plain
    // invalidation.
    EXPECT_EQ(window.now, std::vector<bool>{false});
    view->setDeferUpdates(false);
    window.boxes.clear();
    view->invalidateBoxClipped(ImageBox(-10, 70, 0, 30, 30, 1), true);
    ASSERT_EQ(window.boxes.size(), 1u);
    // Columns -10 to 20 are cut to 0 to 20 and rows 70 to 100 to 70 to 80, which leaves 20 by 10.
    EXPECT_EQ(window.boxes[0], ImageBox(0, 70, 0, 20, 10, 1));
    window.boxes.clear();
    // A box wholly outside the view leaves nothing after clipping, and the window is not called at
    // all.
    view->invalidateBoxClipped(ImageBox(200, 0, 0, 5, 5, 1), true);
    EXPECT_TRUE(window.boxes.empty());
    // The window is a local and ends before TearDown releases the view, so the view must drop its
    // pointer here.
    view->setWindow(nullptr);
}

TEST_F(LayerStackViewTest, PucksAndTheLagoonRepaintWhereTheyWereAndAre) {
    RecordingWindow window;
    view->setWindow(&window);
    ilImageRef puck = picture(4, 4, 0), lagoon = picture(8, 6, 0);
    view->setPuckImage(puck.get());
    window.boxes.clear();
    // The puck starts at (0, 0), so that is the first box to repaint even though no position was
    // set before.
    view->setPuckPosition(10, 10);
    EXPECT_EQ(window.boxes,
              (std::vector<ImageBox>{ImageBox(0, 0, 0, 4, 4, 1), ImageBox(10, 10, 0, 4, 4, 1)}));
    window.boxes.clear();
    view->setPuckPosition(10, 10);
    EXPECT_TRUE(window.boxes.empty());
    // The first placement is made before the list is cleared, so only the move that follows is
    // measured.
    view->setLagoonImage(lagoon.get(), {2, 3});
    window.boxes.clear();
    view->setLagoonImage(lagoon.get(), {40, 30});
    EXPECT_EQ(window.boxes,
              (std::vector<ImageBox>{ImageBox(2, 3, 0, 8, 6, 1), ImageBox(40, 30, 0, 8, 6, 1)}));
    view->setWindow(nullptr);
}

TEST_F(LayerStackViewTest, TheLastFrameIsWhatTheLastPaintBuilt) {
    EXPECT_EQ(view->lastFrame().canvas, nullptr) << "nothing painted yet";
    EXPECT_TRUE(view->lastFrame().items.empty());
    view->setMemorySize(40, 30);
    ilImageRef pad = picture(5, 5, 0x80000007);
    (void)view->addOverlay(pad.get(), {3, 4});
    // Adding the overlay has already painted, so the move is measured against this count.
    const int32_t paints = view->paintCount();
    (void)view->moveOverlay(pad.get(), {20, 12});
    ASSERT_GT(view->paintCount(), paints) << "a memory-backed view paints the move at once";
    const TpCanvasFrame& frame = view->lastFrame();
    EXPECT_EQ(frame.width, 40);
    EXPECT_EQ(frame.height, 30);
    ASSERT_NE(frame.canvas, nullptr);
    EXPECT_EQ(frame.canvas[0], 0x11);
    ASSERT_EQ(frame.items.size(), 1u);
    EXPECT_EQ(frame.items[0].picture.x, 20);
    EXPECT_EQ(frame.items[0].picture.y, 12);
    EXPECT_EQ(firstPixel(frame.items[0].picture), 0x80000007u);
    // A move invalidates the old box and then the new one, and each is painted at once here. The
    // frame describes only the later of the two paints.
    EXPECT_EQ(frame.changed, ImageBox(20, 12, 0, 5, 5, 1)) << "the last paint was the new box";
    // Both calls return the same object, so a frame held by reference changes with the next paint;
    // a caller that needs the old one must copy it.
    EXPECT_EQ(&view->paint(ImageBox()), &view->lastFrame());
}

TEST_F(LayerStackViewTest, RedrawRequestsRunOnHostTimersAndWaitForThePreviewBracket) {
    // The host ends before the view is released in TearDown, so the test leaves no redraw pending.
    TimerContext host;
    view->setMemorySize(8, 8);
    view->requestRedraw(10);
    EXPECT_EQ(host.started, std::vector<int32_t>{10});
    EXPECT_TRUE(view->isRedrawPending());
    // A second request replaces the first; a delay longer than a display
    // frame waits one frame only.
    view->requestRedraw(100);
    EXPECT_EQ(host.stopped, std::vector<int32_t>{1});
    // The delay of 100 is cut to 16, while the earlier 10 was below the limit and passed on as it
    // was.
    EXPECT_EQ(host.started, (std::vector<int32_t>{10, 16}));
    // The timer fires once: it is stopped and the view painted.
    host.fire();
    // The callback stops its own timer, number 2, so a host whose timers repeat would not fire it
    // again.
    EXPECT_EQ(host.stopped, (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(view->isRedrawPending());
    EXPECT_EQ(view->paintCount(), 1);

    // While the previews draw, a request starts no timer; the bracket's end
    // redraws once.
    view->setDrawingBracket(1);
    EXPECT_TRUE(view->isDrawingSuspended());
    view->requestRedraw(10);
    // The request is remembered instead of timed: the number of timers stays at 2, and the paint
    // comes when the bracket closes.
    EXPECT_EQ(host.started.size(), 2u);
    EXPECT_EQ(view->paintCount(), 1);
    view->setDrawingBracket(0);
    EXPECT_EQ(view->paintCount(), 2);
    view->setDrawingBracket(1);
    view->setDrawingBracket(0);
    EXPECT_EQ(view->paintCount(), 2) << "nothing asked, nothing redrawn";

    view->requestRedraw(5);
    view->cancelRedraw();
    EXPECT_FALSE(view->isRedrawPending());
    view->cancelRedraw();
    // Timers 1 and 2 were stopped earlier and the first cancel stopped number 3. The second cancel
    // finds nothing pending and stops nothing.
    EXPECT_EQ(host.stopped.size(), 3u);
}

TEST_F(LayerStackViewTest, TheStipplesRotateLeftAndThePhaseRunsToEleven) {
    const uint16_t a = view->selectionStipple(0), b = view->selectionStipple(1);
    // The complement is computed as an int with its upper bits set, so it is cast back to 16 bits
    // before the comparison.
    EXPECT_EQ(uint16_t(~a), b) << "the two dashes complement each other";
    // Twelve steps bring the phase back to 0, but a 16-bit pattern turned by 12 is not yet back at
    // its start. The phase and the pattern therefore have to be checked apart.
    for (int i = 1; i <= 12; ++i) {
        view->advanceSelectionStipple();
        EXPECT_EQ(view->selectionStipplePhase(), i % 12);
    }
    const auto rotl = [](uint16_t v, int n) { return uint16_t((v << n) | (v >> (16 - n))); };
    EXPECT_EQ(view->selectionStipple(0), rotl(a, 12));
    EXPECT_EQ(view->selectionStipple(1), rotl(b, 12));
    uint16_t high = 0x8001;
    // Checks the helper itself: 0x8001 shifted left keeps 0x0002 in 16 bits, and the top bit comes
    // back as 0x0001, together 0x0003.
    EXPECT_EQ(rotl(high, 1), 0x0003) << "the top bit comes round";
}

TEST(TpLayerStackView, TheLastReleaseDeletesTheView) {
    // The destructor sets a flag owned by the test, which can still be read after the object is
    // gone.
    struct Watched : TpLayerStackView {
        explicit Watched(bool* gone) : TpLayerStackView(1), gone_(gone) {}
        ~Watched() override { *gone_ = true; }
        bool* gone_;
    };
    bool gone = false;
    auto* view = new Watched(&gone);
    view->retain();
    view->retain();
    view->release();
    EXPECT_FALSE(gone);
    EXPECT_EQ(view->references(), 1);
    // This release deletes the object, so only the flag may be looked at afterwards.
    view->release();
    EXPECT_TRUE(gone);
}

} // namespace

// What drew into a view knows it by its serial: a view made where one
// went, at the very same address, is still another view.
TEST(TpLayerStackView, AViewMadeInTheStorageOfOneThatWentHasAnotherSerial) {
    // One aligned block holds each view in turn, so the address is certain to repeat, which the
    // heap would not promise.
    alignas(TpLayerStackView) unsigned char storage[sizeof(TpLayerStackView)];
    std::vector<uint64_t> serials;
    for (int i = 0; i < 3; ++i) {
        auto* view = new (storage) TpLayerStackView(1);
        serials.push_back(view->serial());
        // The destructor is called directly because the storage is not from the heap, and release
        // would try to delete it.
        view->~TpLayerStackView();
    }
    const TpLayerStackView other(1);
    serials.push_back(other.serial());
    for (size_t i = 0; i < serials.size(); ++i) {
        // No view has the serial 0, so that value can stand for no view.
        EXPECT_NE(serials[i], 0u);
        // Each serial is compared with the earlier ones only, which covers all six pairs of the
        // four views.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(serials[i], serials[j]) << "views " << j << " and " << i;
    }
}
