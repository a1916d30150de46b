/*
 * Tests LayerStack::floodFill with a paint core that hands out fake fills, so what the stack works
 * out can be read back without a real fill algorithm. The stack turns the request's view position
 * into a seed, gets an operation from FillingCore, calls fill with a source image and then
 * applyFill with the target layer's image. FakeFill records these calls in the log behind fillLog
 * and paints a fixed 3 x 2 box, which makes pixels and dirty boxes predictable. fillLog must point
 * to a live log whenever a fill is made or destroyed, and this dictates the order in SetUp and
 * TearDown.
 */
#include <vector>

#include "Components/PaintCore/Layers/LayerFillOperation.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

// What the fake fills were made with and asked to do.
struct FillLog {
    // made minus destroyed is the number of fills still alive.
    int32_t made = 0, destroyed = 0;
    ImageBox canvas, fillBox;
    int32_t offsetX = 0, offsetY = 0;
    bool singleChannel = false, sampleAll = false, forceBasic = false;
    int32_t seedX = 0, seedY = 0;
    // Starts at a value no request here uses, so 0.25 in the log proves that fill() ran.
    float tolerance = -1;
    ilImage* source = nullptr;
    uint32_t sourceAtSeed = 0;
    uint32_t sourceFarAway = 0; ///< at (20, 12), where no layer has pixels
    ilImage* target = nullptr;
    ktColor color;
};

// Global because the stack decides when a fill dies, and the destructor still needs a place to
// count it.
FillLog* fillLog = nullptr;

// Fills a 3 x 2 box at the seed with the colour and reports that box.
class FakeFill : public LayerFillOperation {
public:
    // Writes through fillLog without a check, so every fill must be gone before TearDown sets the
    // pointer to null.
    ~FakeFill() override { fillLog->destroyed++; }
    void fill(int32_t x, int32_t y, float tolerance, ilImage* source) override {
        fillLog->seedX = x;
        fillLog->seedY = y;
        fillLog->tolerance = tolerance;
        fillLog->source = source;
        // Sampled now because source and target can be the same image, and applyFill would then
        // paint over the seed pixel.
        fillLog->sourceAtSeed = pixelAt(source, x, y);
        fillLog->sourceFarAway = pixelAt(source, 20, 12);
        box_ = ImageBox(x, y, 0, 3, 2, 1);
    }
    void applyFill(const ktColor& color, ilImage* target) override {
        fillLog->target = target;
        fillLog->color = color;
        // Paints at the seed position as given and ignores the offset passed to the factory. In a
        // merged fill the seed is in stack coordinates, so the pixels do not land where a real
        // fill would put them; that test checks the target and the dirty box instead.
        fillBox(target, box_, color.toRGBA32());
    }
    void applyTo(ilImage*) override {}
    ImageBox getBounds() const override { return box_; }

private:
    ImageBox box_;
};

// The test's paint core with flood fills: everything else is the fake's.
class FillingCore : public PaintCoreContext {
public:
    explicit FillingCore(FakePaintCore& inner) : inner_(inner) {}
    LayerStack* resolveStack(int32_t* h) override { return inner_.resolveStack(h); }
    void locateLayer(int32_t l, int32_t* p, int32_t* s) override { inner_.locateLayer(l, p, s); }
    bool isStrokeActive() override { return inner_.isStrokeActive(); }
    bool wholeStrokeActive() override { return inner_.wholeStrokeActive(); }
    int32_t shapeMode() override { return inner_.shapeMode(); }
    bool isNavigating() override { return inner_.isNavigating(); }
    int32_t stackDisplayOption() override { return inner_.stackDisplayOption(); }
    void emitLayersChanged(bool flag) override { inner_.emitLayersChanged(flag); }
    const PaintHostCallbacks& host() override { return inner_.host(); }
    LayerFillOperation* makeFloodFillOperation(const ImageBox& canvas, const ImageBox& fillBox,
                                               int32_t offsetX, int32_t offsetY, bool singleChannel,
                                               bool sampleAll, bool forceBasic) override {
        fillLog->made++;
        fillLog->canvas = canvas;
        fillLog->fillBox = fillBox;
        fillLog->offsetX = offsetX;
        fillLog->offsetY = offsetY;
        fillLog->singleChannel = singleChannel;
        fillLog->sampleAll = sampleAll;
        fillLog->forceBasic = forceBasic;
        // Ownership passes to the stack; log.destroyed shows when it lets go.
        return new FakeFill;
    }

private:
    FakePaintCore& inner_;
};

class StackFloodFillTest : public OneStackTest {
protected:
    void SetUp() override {
        OneStackTest::SetUp();
        // Set before the context is swapped, so that the factory never meets a null log.
        fillLog = &log;
        previous_ = setPaintCoreContext(&filling);
        // The result is dropped; the call is there to have canvasBounds worked out before a fill
        // depends on it.
        stack->getCanvasBounds();
        layer = addLayer(*stack, makeLayer());
    }
    void TearDown() override {
        // Destroys the stacks while fillLog is still set, since a stack may hold a fill whose
        // destructor counts through it. The previous context must also be back before the filling
        // member goes away.
        core.dropStacks();
        setPaintCoreContext(previous_);
        fillLog = nullptr;
        OneStackTest::TearDown();
    }

    // Leaves the handle at its default, with which the fill goes to the layer added last in these
    // tests.
    FloodFillRequest at(int32_t x, int32_t y, bool merged = false) const {
        FloodFillRequest r;
        r.x = x;
        r.y = y;
        r.tolerance = 0.25f;
        r.color = ktColor(0, 0, 1, 1);
        r.sampleMerged = merged;
        return r;
    }

    FillLog log;
    // Refers to the base class's core, which is constructed earlier and destroyed later than this
    // member.
    FillingCore filling{core};
    Layer* layer = nullptr;

private:
    PaintCoreContext* previous_ = nullptr;
};

} // namespace

TEST_F(StackFloodFillTest, SeedGoesFromViewToLayerRoundedAndTheFillGetsTheLayerBoxes) {
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 10, 8, 1), kRed);
    layer->setOffset(1, 1);
    stack->transform = makeTransform(0, 0, 2, 2, 0, 0, 0);
    // View (7, 9): stack (3.5, 4.5), layer (2.5, 3.5), rounded (3, 4).
    stack->floodFill(at(7, 9));
    ASSERT_EQ(log.made, 1);
    EXPECT_EQ(log.seedX, 3);
    EXPECT_EQ(log.seedY, 4);
    EXPECT_EQ(log.tolerance, 0.25f);
    EXPECT_EQ(log.canvas, stack->canvasBounds);
    EXPECT_EQ(log.fillBox, ImageBox(0, 0, 0, 10, 8, 1));
    EXPECT_EQ(log.offsetX, 1);
    EXPECT_EQ(log.offsetY, 1);
    EXPECT_FALSE(log.singleChannel || log.sampleAll || log.forceBasic);
    EXPECT_EQ(log.source, layer->colorImage.get());
    EXPECT_EQ(log.target, layer->colorImage.get());
    // Blue packs to 0xffff0000, with red in the lowest byte. (5, 5) is the last pixel of the
    // painted box, which spans x 3 to 5 and y 4 to 5.
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 5, 5), 0xffff0000u);
    // The dirty box is left as the fill's box in stack coordinates.
    EXPECT_EQ(stack->dirtyBox, ImageBox(4, 5, 0, 3, 2, 1));
    EXPECT_TRUE(stack->hostDraws);
    // Outside proxy mode the fill is dropped at once.
    EXPECT_EQ(stack->fillOperation, nullptr);
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(StackFloodFillTest, SeedsOutsideTheCanvasDoNothing) {
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 10, 8, 1), kRed);
    layer->setOffset(2, 0);
    // The canvas (0, 0, 24, 16) lies at (-2, 0, 24, 16) in the layer; both
    // far edges count. Layer positions are rounded by adding 0.5 and
    // truncating toward zero: -2.5 gives -2, -0.5 gives 0.
    struct Case {
        int32_t x, y;
        bool filled;
    };
    // With offset 2, x = -1 is -3 in the layer, and -2.5 truncates to -2, just on the edge. x = -2
    // gives -3.5, so -3, which is outside. On the far side x = 24 gives 22 = -2 + 24, still
    // accepted, and x = 25 gives 23, which is refused.
    const Case cases[] = {{-1, 0, true},  {-2, 0, false},  {0, -1, true},   {0, -2, false},
                          {24, 16, true}, {25, 16, false}, {24, 17, false}, {-100, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // The log keeps counting across the cases, so only the difference tells about this one.
        const int32_t before = log.made;
        stack->floodFill(at(c.x, c.y));
        EXPECT_EQ(log.made - before, c.filled ? 1 : 0);
    }
}

TEST_F(StackFloodFillTest, EmptyLayerIsFilledOverTheCanvas) {
    FloodFillRequest r = at(3, 3);
    r.color = ktColor(1, 1, 1, 0.5f); // premultiplied first: (0.5, 0.5, 0.5, 0.5)
    const int32_t edits = core.stackEdits;
    stack->floodFill(r);
    // No operation is made for a layer without pixels: the canvas box is filled directly, yet it
    // still counts as one stack edit below.
    EXPECT_EQ(log.made, 0);
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 0, 0), 0x80808080u);
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 23, 15), 0x80808080u);
    // Column 24 is the first one past the 24 pixel wide canvas.
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 24, 15), 0u);
    EXPECT_EQ(core.stackEdits, edits + 1);
}

TEST_F(StackFloodFillTest, EmptyMaskLayerGetsTheAlphaInEveryByte) {
    Layer* mask = addLayer(*stack, makeLayer(true));
    FloodFillRequest r = at(3, 3);
    // The colour components all differ from the alpha, so using one of them for the mask would
    // show. 128 / 255 is the byte 0x80.
    r.color = ktColor(0.2f, 0.1f, 0.3f, 128.0f / 255.0f);
    stack->floodFill(r);
    EXPECT_EQ(pixelAt(mask->colorImage.get(), 5, 5), 0x80u);
}

TEST_F(StackFloodFillTest, SampleMergedReadsAllLayersOverThePaper) {
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 8, 8, 1), kRed);
    Layer* top = addLayer(*stack, makeLayer());
    fillBox(top->colorImage.get(), ImageBox(10, 10, 0, 2, 2, 1), 0xff00ff00u);
    top->setOffset(3, 2);
    ImageBox visible;
    // Taken before the fill, because the fill changes the content these bounds describe.
    stack->getVisibleContentBounds(&visible);
    // View (5, 5) is (2, 3) of the top layer, back in the stack (5, 5).
    stack->floodFill(at(5, 5, true));
    ASSERT_EQ(log.made, 1);
    // The seed stays in stack coordinates here, as the source is a composite of the layers and not
    // the image of one of them.
    EXPECT_EQ(log.seedX, 5);
    EXPECT_EQ(log.seedY, 5);
    EXPECT_EQ(log.sourceAtSeed, kRed);
    EXPECT_EQ(log.sourceFarAway, core.paper);
    EXPECT_NE(log.source, top->colorImage.get());
    EXPECT_NE(log.source, layer->colorImage.get());
    EXPECT_EQ(log.fillBox, visible);
    EXPECT_EQ(log.offsetX, 3);
    EXPECT_EQ(log.offsetY, 2);
    EXPECT_TRUE(log.sampleAll && log.forceBasic);
    EXPECT_EQ(log.target, top->colorImage.get());
    // The box stays in stack coordinates.
    EXPECT_EQ(stack->dirtyBox, ImageBox(5, 5, 0, 3, 2, 1));
}

TEST_F(StackFloodFillTest, ProxyModeKeepsTheFillUntilTheNext) {
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 10, 8, 1), kRed);
    stack->inProxy = true;
    stack->floodFill(at(2, 2));
    EXPECT_NE(stack->fillOperation, nullptr);
    EXPECT_EQ(log.destroyed, 0);
    // The second fill replaces the one being kept, so the first is destroyed and one stays alive
    // until dropFillOperation.
    stack->floodFill(at(3, 3));
    EXPECT_EQ(log.made, 2);
    EXPECT_EQ(log.destroyed, 1);
    stack->dropFillOperation();
    EXPECT_EQ(log.destroyed, 2);
    stack->inProxy = false;
}

TEST_F(StackFloodFillTest, ShapeLayersAndMissingLayersAreRefused) {
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 10, 8, 1), kRed);
    FloodFillRequest r = at(2, 2);
    r.handle = 123456;
    stack->floodFill(r);
    Layer* shape = addLayer(*stack, makeShapeLayer());
    // Painted so that the refusal is what gets tested: an empty layer would leave made at 0
    // anyway, because it is filled without an operation.
    fillBox(shape->colorImage.get(), ImageBox(0, 0, 0, 10, 8, 1), kRed);
    stack->floodFill(at(2, 2));
    EXPECT_EQ(log.made, 0);
    EXPECT_EQ(pixelAt(shape->colorImage.get(), 2, 2), kRed);
}

TEST(LayerFillOperation, FillColourIsPremultipliedUnlessItAlreadyIs) {
    struct Case {
        ktColor in, out;
    };
    // A colour counts as premultiplied while no component exceeds alpha by more than a small
    // tolerance: 0.501 against 0.5 passes unchanged, but 0.6 does not, so all three components are
    // multiplied by 0.5. With alpha 0, red 1 is multiplied to 0.
    const Case cases[] = {
        {ktColor(1, 1, 1, 0.5f), ktColor(0.5f, 0.5f, 0.5f, 0.5f)},
        {ktColor(0.4f, 0.4f, 0.4f, 0.5f), ktColor(0.4f, 0.4f, 0.4f, 0.5f)},
        {ktColor(0.501f, 0.2f, 0.2f, 0.5f), ktColor(0.501f, 0.2f, 0.2f, 0.5f)},
        {ktColor(0.6f, 0.2f, 0.2f, 0.5f), ktColor(0.3f, 0.1f, 0.1f, 0.5f)},
        {ktColor(1, 0, 0, 0), ktColor(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        const ktColor got = premultipliedFillColor(c.in);
        EXPECT_FLOAT_EQ(got.red, c.out.red);
        EXPECT_FLOAT_EQ(got.green, c.out.green);
        EXPECT_FLOAT_EQ(got.blue, c.out.blue);
        EXPECT_FLOAT_EQ(got.alpha, c.out.alpha);
    }
}
