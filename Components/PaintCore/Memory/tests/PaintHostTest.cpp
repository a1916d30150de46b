/*
 * Covers the pieces that join the paint core to its host: the table of callbacks, the replaceable
 * context, tile alignment of boxes and the conversion of colors to pixel samples. The callback
 * table can be read by field or by index, and the tests tie the two together. The context is a
 * global that falls back to an inert default, so the test that installs its own must take it out
 * again before returning.
 */
#include "Components/PaintCore/Memory/PaintHostCallbacks.h"

#include <gtest/gtest.h>

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"

namespace {

// This function and the next two are never called here; the tests compare only their addresses.
uint32_t paper() {
    return 0x11223344u;
}
int32_t debugLevel() {
    return 8214;
}
bool held(void*) {
    return true;
}

} // namespace

TEST(PaintHostCallbacks, EntriesAreReachedByTheirIndex) {
    PaintHostCallbacks table;
    for (int i = 0; i < kPaintHostCallbackCount; ++i)
        EXPECT_EQ(paintHostEntry(table, i), nullptr) << i;
    table.defaultBackgroundColor = paper;
    table.getDebugLevel = debugLevel;
    table.areViewUpdatesHeld = held;
    // Indexes 0, 28 and 64 tie three fields to their places in the table, so inserting or
    // reordering fields before them fails here.
    EXPECT_EQ(paintHostEntry(table, 0), reinterpret_cast<PaintHostEntry>(paper));
    EXPECT_EQ(paintHostEntry(table, 28), reinterpret_cast<PaintHostEntry>(debugLevel));
    EXPECT_EQ(paintHostEntry(table, 64), reinterpret_cast<PaintHostEntry>(held));
    // An index out of range gives null just as an empty entry does, so callers can't tell the two
    // apart.
    EXPECT_EQ(paintHostEntry(table, 65), nullptr);
    EXPECT_EQ(paintHostEntry(table, -1), nullptr);
    // A copy carries every entry, the empty ones included.
    const PaintHostCallbacks live = table;
    for (int i = 0; i < kPaintHostCallbackCount; ++i)
        EXPECT_EQ(paintHostEntry(live, i), paintHostEntry(table, i)) << i;
}

TEST(PaintCoreContext, InertUntilInstalledAndRestoredAfterwards) {
    PaintCoreContext& inert = paintCoreContext();
    int32_t handle = -2;
    EXPECT_EQ(inert.resolveStack(&handle), nullptr);
    // Starts at a value other than -1, to show that the inert context really writes its answer for
    // a layer it can't find.
    int32_t position = 7, stack = 3;
    inert.locateLayer(5, &position, &stack);
    EXPECT_EQ(position, -1);
    EXPECT_FALSE(inert.isStrokeActive());
    EXPECT_EQ(inert.shapeMode(), 0);
    EXPECT_EQ(inert.host().getScreenSize, nullptr);

    struct Fake : PaintCoreContext {
        LayerStack* resolveStack(int32_t*) override { return nullptr; }
        void locateLayer(int32_t, int32_t*, int32_t*) override {}
        bool isStrokeActive() override { return true; }
        bool wholeStrokeActive() override { return false; }
        int32_t shapeMode() override { return 3; }
        bool isNavigating() override { return false; }
        void emitLayersChanged(bool) override {}
        const PaintHostCallbacks& host() override { return table; }
        PaintHostCallbacks table;
    } fake;
    // Returns the context installed before. The inert default isn't reported as one, hence null.
    EXPECT_EQ(setPaintCoreContext(&fake), nullptr);
    EXPECT_EQ(&paintCoreContext(), &fake);
    EXPECT_TRUE(paintCoreContext().isStrokeActive());
    // Null brings the inert context back. This must happen before fake goes out of scope, or the
    // global would point to a dead object.
    EXPECT_EQ(setPaintCoreContext(nullptr), &fake);
    EXPECT_EQ(&paintCoreContext(), &inert);
}

// Start and end are rounded outwards to multiples of 128 in x and y, while z and depth stay as
// they are. In the first case x runs from -5 to 4, which touches the tiles at -128 and 0, so the
// box becomes -128 with width 256. Negative starts round down, not towards zero. In the third case
// pixel 128 alone pulls in a second tile.
TEST(ImageBox, AlignToTilesWidensToWholeTiles) {
    struct Case {
        ImageBox in, out;
    } cases[] = {
        {{-5, 130, 0, 10, 1, 1}, {-128, 128, 0, 256, 128, 1}},
        {{0, 0, 0, 128, 128, 1}, {0, 0, 0, 128, 128, 1}},
        {{1, 0, 0, 128, 1, 1}, {0, 0, 0, 256, 128, 1}},
        {{-128, -129, 3, 1, 2, 4}, {-128, -256, 3, 128, 256, 4}},
        {{0, 0, 0, 1, 1, 1}, {0, 0, 0, 128, 128, 1}},
        {{100, 0, 0, 200, 1, 1}, {0, 0, 0, 384, 128, 1}},
        {{-1, -1, 0, 2, 2, 1}, {-128, -128, 0, 256, 256, 1}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y);
        // Aligned in place, so it works on a copy and the input stays available.
        ImageBox box = c.in;
        EXPECT_EQ(ImageBox::alignToTiles(&box), &box);
        EXPECT_EQ(box, c.out);
    }
}

TEST(ktColorPixelValue, SamplesAreTheRoundedBytes) {
    // Starts as one float channel to show that the conversion replaces both the type and the
    // channel count.
    PixelValue value(DataType::Float, 1);
    const ktColor color(0.5f, 1.0f, 0.0f, 0.2f);
    EXPECT_EQ(toPixelValue(color, &value), &value);
    EXPECT_EQ(value.type, DataType::UChar);
    EXPECT_EQ(value.channels, 4);
    // 0.5 x 255 is 127.5, which rounds up; cutting off the fraction would give 127.
    EXPECT_EQ(value.samples[0], 128);
    EXPECT_EQ(value.samples[1], 255);
    EXPECT_EQ(value.samples[2], 0);
    EXPECT_EQ(value.samples[3], 51);
}
