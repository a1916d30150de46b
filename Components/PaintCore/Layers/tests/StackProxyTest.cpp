/*
 * Drives layer moves and the stack's proxy mode, in which the listed layers work on temporary
 * images. enterProxy takes over the caller's signals, puts the stroke image aside and points the
 * layer operations at the temporary image; exitProxy restores the images and the stroke image. On
 * the way out the confirm signal is asked first, and the exit signal follows with the layer
 * positions if the answer allows it. A preview lasts until the exit, while a commit makes the
 * transform permanent. Leaving can also be caused by a second enter, by an edit or by destroying
 * the stack, and the tests count the signals to see that each ending is reported once.
 */
#include <functional>
#include <vector>

#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"
#include "TransformTestSupport.h"

using namespace layertest;

namespace {

// Adds no paint layer during set-up, so the first addRed layer has position 1, the bottom, and
// later ones count upwards from there.
class StackProxyTest : public OneStackTest {
protected:
    void SetUp() override {
        OneStackTest::SetUp();
        stack->getCanvasBounds();
    }

    /// A paint layer at the top holding red over the box; it becomes current.
    Layer* addRed(const ImageBox& box) {
        Layer* layer = addLayer(*stack, makeLayer());
        fillBox(layer->colorImage.get(), box, kRed);
        return layer;
    }
};

// Records what the proxy signals report and answers the query.
struct ProxyListener {
    // Copies the positions out of the emitter's array, so that they can still be compared after
    // the exit, when the stack has dropped its own list.
    void onExit(int32_t count, int32_t* positions) {
        exits.push_back(std::vector<int32_t>(positions, positions + count));
    }
    // The reply goes back through the pointer. With answer set to false the exit signal is held
    // back, though proxy mode still ends.
    void onQuery(bool* mayFinish, ProxyLayerList list) {
        ++queries;
        lastQueryCount = list.count;
        *mayFinish = answer;
    }

    /// Options whose signals call this listener.
    void connect(ProxyOptions& options) {
        // Has to be called before enterProxy, which takes the signals and leaves both pointers in
        // the caller's options null.
        ktRTB::connect(*options.exitSignal, ktRTB::makeFunction(this, &ProxyListener::onExit),
                       tracking);
        ktRTB::connect(*options.confirmSignal, ktRTB::makeFunction(this, &ProxyListener::onQuery),
                       tracking);
    }

    std::vector<std::vector<int32_t>> exits;
    int32_t queries = 0;
    int32_t lastQueryCount = -1;
    bool answer = true;
    ktRTB::Signal tracking;
};

// Describes a pure move: the transform is reset, and x and y are the offset the layer should end
// up with, not a step from its present one. free lifts the rule that the content must keep
// touching the canvas.
LayerTransform placeAt(int32_t position, float x, float y, bool free = false) {
    LayerTransform r;
    r.transform.reset();
    r.position = position;
    r.x = x;
    r.y = y;
    r.freePlacement = free;
    return r;
}

ilImageRef strokeImage() {
    return ilImageRef(new ilSmartImage(zeroPixelRGBA));
}

} // namespace

TEST_F(StackProxyTest, MovesKeepTheContentTouchingTheCanvasUnlessFree) {
    // Canvas (0, 0, 24, 16); content (2, 3, 8, 8).
    Layer* layer = addRed(ImageBox(2, 3, 0, 8, 8, 1));
    struct Case {
        float x, y;
        bool free;
        float wantX, wantY;
    };
    // The limits come from the content box: x may run from -(2 + 8) = -10 to 24 - 2 = 22, and y
    // from -(3 + 8) = -11 to 16 - 3 = 13. Free placement takes the values unchanged, and (5, 4)
    // lies within the limits anyway.
    const Case cases[] = {
        {-100, 0, false, -10, 0}, // the right content edge meets the left canvas edge
        {100, 0, false, 22, 0},   // the left content edge at the right canvas edge
        {0, -100, false, 0, -11},     {0, 100, false, 0, 13},
        {-100, 200, true, -100, 200}, {5, 4, false, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << (c.free ? " free" : ""));
        layer->setOffset(0, 0);
        stack->moveLayer(placeAt(1, c.x, c.y, c.free));
        EXPECT_EQ(layer->offsetX, c.wantX);
        EXPECT_EQ(layer->offsetY, c.wantY);
    }
}

TEST_F(StackProxyTest, MoveMarksTheOldAndNewPlaceOnTheCanvas) {
    Layer* layer = addRed(ImageBox(2, 3, 0, 4, 4, 1));
    stack->clearDirty();
    // Planted so that its absence after the move proves that the move discarded the cached
    // composite.
    stack->setCachedComposite(ilImageRef(new ilSmartImage(zeroPixelRGBA)).get());
    stack->moveLayer(placeAt(1, 5, 1));
    // The box joins both places. The content was at (2, 3, 4, 4) and moves to (7, 4, 4, 4), so
    // together they span x from 2 to 11 and y from 3 to 8, which is 9 by 5.
    EXPECT_EQ(stack->dirtyBox, ImageBox(2, 3, 0, 9, 5, 1));
    EXPECT_EQ(stack->getCachedComposite(), nullptr);
    EXPECT_EQ(layer->offsetX, 5.0f);
}

TEST_F(StackProxyTest, MoveToTheSameOffsetOrWithinAPixelMarksNothing) {
    Layer* layer = addRed(ImageBox(2, 3, 0, 4, 4, 1));
    layer->setOffset(3, 3);
    stack->clearDirty();
    ilImageRef cached(new ilSmartImage(zeroPixelRGBA));
    stack->setCachedComposite(cached.get());
    const int32_t presented = core.presented;
    LayerTransform r = placeAt(1, 3, 3);
    // Even with a redraw requested, a move to the present offset must present nothing, so the
    // counter has to keep its value.
    r.redraw = true;
    stack->moveLayer(r);
    // The getter hands back a counted reference, which is why the test releases it after the
    // comparison.
    ilImage* kept = stack->getCachedComposite();
    EXPECT_EQ(kept, cached.get());
    if (kept)
        kept->unref();
    EXPECT_TRUE(stack->dirtyBox.isEmpty());
    EXPECT_EQ(core.presented, presented);

    // A fraction of a pixel moves the offset but not the whole-pixel box.
    r.x = 3.4f;
    stack->moveLayer(r);
    EXPECT_EQ(layer->offsetX, 3.4f);
    EXPECT_TRUE(stack->dirtyBox.isEmpty());
    EXPECT_EQ(core.presented, presented);
}

TEST_F(StackProxyTest, IntegerMovesAndShapeLayers) {
    Layer* layer = addRed(ImageBox(0, 0, 0, 4, 4, 1));
    LayerTransformInt r;
    r.transform.reset();
    // The position -2 is looked up at the time of the call, so the same record moves the paint
    // layer first and is then aimed at the shape layer, which has become current and has to stay
    // at offset 0.
    r.position = -2;
    r.x = 7;
    r.y = 2;
    stack->moveLayerInt(r);
    EXPECT_EQ(layer->offsetX, 7.0f);
    Layer* shape = addLayer(*stack, makeShapeLayer());
    fillBox(shape->colorImage.get(), ImageBox(0, 0, 0, 4, 4, 1), kRed);
    r.x = 1;
    stack->moveLayerInt(r);
    EXPECT_EQ(shape->offsetX, 0.0f);
}

TEST_F(StackProxyTest, ExitHandsBackImagesStrokeImageAndSignalsOnce) {
    Layer* bottom = addRed(ImageBox(0, 0, 0, 4, 4, 1));
    Layer* current = addRed(ImageBox(4, 0, 0, 4, 4, 1));
    ilImage* bottomImage = bottom->colorImage.get();
    ilImage* currentImage = current->colorImage.get();
    PaintOps* chain = stack->getPaintOps();
    ilImageRef stroke = strokeImage();
    // Set before entering, so that the test can see it leave the chain during proxy mode and come
    // back afterwards.
    chain->setStrokeImage(stroke.get());

    ProxyListener listener;
    ProxyOptions options;
    options.mode = 0;
    options.arg = 1;
    listener.connect(options);
    const int32_t positions[] = {1, 2};
    stack->enterProxy(&options, 2, positions);
    // The stack has taken over both signals, so the caller's options no longer refer to them.
    EXPECT_EQ(options.exitSignal, nullptr);
    EXPECT_EQ(options.confirmSignal, nullptr);
    EXPECT_TRUE(stack->isInProxy());
    EXPECT_TRUE(bottom->proxyActive && current->proxyActive);
    EXPECT_EQ(chain->getStrokeImage(), nullptr);
    // During proxy mode the layer operations have to draw into the temporary image of the current
    // layer; still aimed at the original, they would change pixels that the exit is meant to bring
    // back untouched.
    EXPECT_EQ(stack->layerOps->getTarget(), current->colorImage.get());
    EXPECT_NE(current->colorImage.get(), currentImage);

    stack->exitProxy();
    EXPECT_FALSE(stack->isInProxy());
    EXPECT_EQ(listener.queries, 1);
    EXPECT_EQ(listener.lastQueryCount, 2);
    ASSERT_EQ(listener.exits.size(), 1u);
    EXPECT_EQ(listener.exits[0], std::vector<int32_t>({1, 2}));
    EXPECT_FALSE(bottom->proxyActive || current->proxyActive);
    EXPECT_EQ(bottom->colorImage.get(), bottomImage);
    EXPECT_EQ(current->colorImage.get(), currentImage);
    EXPECT_EQ(chain->getStrokeImage(), stroke.get());
    EXPECT_EQ(stack->layerOps->getTarget(), currentImage);
    EXPECT_EQ(stack->proxyOptions.exitSignal, nullptr);
    EXPECT_EQ(stack->proxyLayers, nullptr);
    EXPECT_EQ(stack->proxyLayerCount, 0);

    // Nothing more to emit.
    stack->exitProxy();
    // A second exit finds no proxy running, so the count stays at 1.
    EXPECT_EQ(listener.exits.size(), 1u);
}

TEST_F(StackProxyTest, QueryCanHoldTheFinishSignalBack) {
    addRed(ImageBox(0, 0, 0, 4, 4, 1));
    ProxyListener listener;
    // Refusing the query suppresses just the exit signal. The stack must leave proxy mode all the
    // same, or it would stay locked in it after a refusal.
    listener.answer = false;
    ProxyOptions options;
    listener.connect(options);
    const int32_t positions[] = {-2};
    stack->enterProxy(&options, 1, positions);
    stack->exitProxy();
    EXPECT_EQ(listener.queries, 1);
    EXPECT_TRUE(listener.exits.empty());
    EXPECT_FALSE(stack->isInProxy());
}

TEST_F(StackProxyTest, SecondEnterClosesTheFirstProxyFirst) {
    Layer* a = addRed(ImageBox(0, 0, 0, 4, 4, 1));
    Layer* b = addRed(ImageBox(4, 0, 0, 4, 4, 1));
    ProxyListener first, second;
    ProxyOptions one, two;
    first.connect(one);
    second.connect(two);
    const int32_t onlyA[] = {1};
    const int32_t onlyB[] = {2};
    stack->enterProxy(&one, 1, onlyA);
    stack->enterProxy(&two, 1, onlyB);
    // Checked before the explicit exit below, so this emission can only come from the second
    // enterProxy closing the first proxy.
    ASSERT_EQ(first.exits.size(), 1u);
    EXPECT_EQ(first.exits[0], std::vector<int32_t>({1}));
    EXPECT_FALSE(a->proxyActive);
    EXPECT_TRUE(b->proxyActive);
    stack->exitProxy();
    // The first listener must not hear the end of the second proxy: its signals went away with the
    // proxy they belonged to.
    EXPECT_EQ(first.exits.size(), 1u);
    EXPECT_EQ(second.exits.size(), 1u);
}

// Both proxies are open at the same time and close in the order they were opened. If the stroke
// images were put aside in one shared place, the second enter would overwrite the first one's
// image and the first exit would return the wrong one.
TEST_F(StackProxyTest, EachStackKeepsItsOwnStrokeImage) {
    addRed(ImageBox(0, 0, 0, 4, 4, 1));
    LayerStack* other = core.createStack(3);
    addLayer(*other, makeLayer());
    ilImageRef mine = strokeImage(), theirs = strokeImage();
    stack->getPaintOps()->setStrokeImage(mine.get());
    other->getPaintOps()->setStrokeImage(theirs.get());

    const int32_t current[] = {-2};
    ProxyOptions a, b;
    stack->enterProxy(&a, 1, current);
    other->enterProxy(&b, 1, current);
    stack->exitProxy();
    other->exitProxy();
    EXPECT_EQ(stack->paintOps->getStrokeImage(), mine.get());
    EXPECT_EQ(other->paintOps->getStrokeImage(), theirs.get());
}

TEST_F(StackProxyTest, RebindBeginsLayersThatLeftProxyModeAgain) {
    Layer* layer = addRed(ImageBox(0, 0, 0, 4, 4, 1));
    ilImageRef stroke = strokeImage();
    stack->getPaintOps()->setStrokeImage(stroke.get());
    ProxyOptions options;
    options.mode = 1;
    const int32_t positions[] = {1};
    stack->enterProxy(&options, 1, positions);
    layer->endProxy(); // as a stack copy does to the layers it copies
    // The layer is begun again in the mode the stack remembers, here 1. The stroke image must not
    // be put aside a second time: the chain holds none by now, so the saved image would be
    // replaced by nothing and lost.
    stack->rebindProxy();
    EXPECT_TRUE(layer->proxyActive);
    EXPECT_EQ(layer->proxyMode, 1);
    stack->exitProxy();
    EXPECT_FALSE(layer->proxyActive);
    EXPECT_EQ(stack->paintOps->getStrokeImage(), stroke.get()) << "parked once, handed back";

    // Outside proxy mode nothing is begun.
    stack->rebindProxy();
    EXPECT_FALSE(layer->proxyActive);
}

// Two separate states are involved. proxyComposite is set by entering and cleared by releasing the
// images, even while the proxy still runs; the held flag follows its own hold and release calls.
TEST_F(StackProxyTest, ProxyCompositeFlagsArePlainBytes) {
    addRed(ImageBox(0, 0, 0, 4, 4, 1));
    ProxyOptions options;
    const int32_t positions[] = {1};
    stack->enterProxy(&options, 1, positions);
    EXPECT_TRUE(stack->proxyComposite);
    stack->releaseProxyImages();
    EXPECT_FALSE(stack->proxyComposite);
    stack->holdProxyComposite();
    EXPECT_TRUE(stack->isProxyCompositeHeld());
    stack->releaseProxyComposite();
    EXPECT_FALSE(stack->isProxyCompositeHeld());
    stack->exitProxy();
}

// The single cache entry serves as a marker that disappears when the composites are rebuilt. What
// decides is the second entry of the list: with layer 3 current, {1, 3} keeps the marker, while
// {3, 1} has layer 1 second and removes it. A list of one layer keeps it as well.
TEST_F(StackProxyTest, ListPreviewRebuildsCompositesOnlyForSeveralLayersAroundTheCurrent) {
    for (int i = 0; i < 3; ++i)
        addRed(ImageBox(0, 0, 0, 4, 4, 1));
    const std::vector<int32_t> ids = {901, 902, 903};
    struct Case {
        const char* name;
        std::vector<int32_t> positions;
        int32_t current;
        bool rebuilt;
    };
    const Case cases[] = {
        {"one layer", {3}, 3, false},
        {"second entry current", {1, 3}, 3, false},
        {"second entry elsewhere", {3, 1}, 3, true},
    };
    // A move by (2, 1) at scale 1, shared by the listed layers, so that during the preview each of
    // them reports offset 2 in x.
    const CanvasTransform t = makeTransform(2, 1, 1, 1, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stack->currentLayer = stack->findLayer(c.current);
        ilImageRef snapshot(new ilSmartImage(zeroPixelRGBA));
        // Emptied first, so that the count starts at exactly 1 and isn't affected by entries from
        // the previous case.
        stack->compositeCache.clear();
        stack->compositeCache.offer(ids, snapshot.get());
        ASSERT_EQ(stack->compositeCache.entryCount(), 1);
        ProxyOptions options;
        stack->enterProxy(&options, int32_t(c.positions.size()), c.positions.data());
        stack->previewTransformList(&t, 1, 1);
        EXPECT_EQ(stack->compositeCache.entryCount(), c.rebuilt ? 0 : 1);
        for (int32_t p : c.positions)
            EXPECT_EQ(stack->findLayer(p)->offsetX, 2.0f);
        // Leaving without a commit has to undo the preview: the offsets return to 0 and the
        // preview images go.
        stack->exitProxy();
        for (int32_t p : c.positions) {
            EXPECT_EQ(stack->findLayer(p)->offsetX, 0.0f);
            EXPECT_FALSE(stack->findLayer(p)->previewImage);
        }
    }
}

TEST_F(StackProxyTest, CommitLeavesEveryListedLayerTransformed) {
    Layer* a = addRed(ImageBox(0, 0, 0, 4, 4, 1));
    Layer* b = addRed(ImageBox(0, 0, 0, 4, 4, 1));
    const int32_t positions[] = {1, 2};
    ProxyOptions options;
    stack->enterProxy(&options, 2, positions);
    const CanvasTransform t = makeTransform(6, 2, 2, 2, 0, 0, 0);
    stack->previewTransformList(&t, 1, 1);
    stack->setCachedComposite(ilImageRef(new ilSmartImage(zeroPixelRGBA)).get());
    // Sampled after the preview, so that the check below counts just the commit: one redraw for
    // the whole list, not one per layer.
    const int32_t presented = core.presented;
    stack->commitTransformList(&t, 2, positions, 1, 1, true);
    EXPECT_EQ(core.presented, presented + 1);
    for (Layer* layer : {a, b}) {
        EXPECT_FALSE(layer->proxyActive);
        EXPECT_FALSE(layer->previewImage);
        // (Drawing the display leases whole pages of the current layer.)
        layer->shrinkWrap(false, true);
        // Scale 2 turns the 4 by 4 content into 8 by 8. About centre (2, 2) its corner moves from
        // 0 to 2 - 2 * 2 = -2, and the move by (6, 2) takes it to (4, 0). That place is kept in
        // the offset, while the pixels start at (0, 0).
        EXPECT_EQ(dataBox(layer->colorImage.get()), ImageBox(0, 0, 0, 8, 8, 1));
        // Scaled about the content centre (2, 2), then moved by (6, 2).
        EXPECT_EQ(layer->offsetX, 4.0f);
        EXPECT_EQ(layer->offsetY, 0.0f);
    }
    EXPECT_EQ(stack->getCachedComposite(), nullptr);
    EXPECT_EQ(stack->paintOps->getStrokeImage(), nullptr);
    // The commit has already ended the proxy for these layers, so this exit must not bring back
    // the old offsets or images.
    stack->exitProxy();
    EXPECT_EQ(b->offsetX, 4.0f);
    EXPECT_EQ(pixelAt(b->colorImage.get(), 4, 4), kRed);
}

TEST_F(StackProxyTest, DestroyingTheStackEndsItsProxyMode) {
    Layer* layer = addRed(ImageBox(0, 0, 0, 4, 4, 1));
    // The extra reference keeps the layer alive after its stack is gone, so that its state can
    // still be read; the matching unref is at the end.
    layer->ref();
    ilImage* image = layer->colorImage.get();
    ProxyListener listener;
    ProxyOptions options;
    listener.connect(options);
    const int32_t positions[] = {1};
    stack->enterProxy(&options, 1, positions);
    core.dropStacks();
    EXPECT_EQ(listener.exits.size(), 1u);
    EXPECT_FALSE(layer->proxyActive);
    EXPECT_EQ(layer->colorImage.get(), image);
    layer->unref();
}

TEST_F(StackProxyTest, EditsCopiesAndRemovalsEndARunningProxyFirst) {
    struct Case {
        const char* name;
        std::function<void(LayerStack&)> op;
    };
    const Case cases[] = {
        {"remove all", [](LayerStack& s) { s.removeAllLayers(); }},
        {"stack copy",
         [](LayerStack& s) {
             // Copying counts as an operation on the source, whose proxy has to end although its
             // layers aren't edited. The ref and unref pair then disposes of the copy.
             LayerStack* copy = new LayerStack(s);
             copy->ref();
             copy->unref();
         }},
        {"current layer", [](LayerStack& s) { s.setCurrentLayer(1, false, true); }},
        {"merge", [](LayerStack& s) { s.mergeLayers(); }},
        {"clear", [](LayerStack& s) { s.clearCurrentLayer(); }},
        {"flip", [](LayerStack& s) { s.flipLayer(true, false, -2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh stack, because operations such as removing or merging use up the
        // layers. The fixture's pointer has to be replaced too, since addRed works through it.
        core.dropStacks();
        stack = core.createStack(2);
        Layer* a = addRed(ImageBox(0, 0, 0, 4, 4, 1));
        Layer* b = addRed(ImageBox(4, 0, 0, 4, 4, 1));
        // Removing or merging may release the stack's hold on these layers, so the test holds its
        // own references until their flags have been read.
        a->ref();
        b->ref();
        ProxyListener listener;
        ProxyOptions options;
        listener.connect(options);
        const int32_t positions[] = {1, 2};
        stack->enterProxy(&options, 2, positions);
        c.op(*stack);
        EXPECT_FALSE(stack->isInProxy());
        EXPECT_EQ(listener.exits.size(), 1u);
        EXPECT_FALSE(a->proxyActive || b->proxyActive);
        a->unref();
        b->unref();
    }
}
