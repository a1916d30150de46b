/*
 * Checks how SoftPaintOps turns points and position streams into renderer calls, and which
 * renderer, buffers and changed boxes result. Most tests bind a FakeStamp, run stampPolyline,
 * stampAt or a batch, then read what the RecordingRenderer noted: a log with b for begin, r for a
 * render and e for end, and the render positions. The changed boxes in ops and the global
 * stampsPainted show whether a run left a trace. The mirror flags are globals too, read while
 * stamping, so a test sets them before its call. Later tests follow renderer reuse, stamp
 * references, and the making and dropping of the stamp buffer and stroke image.
 */
#include "Components/PaintCore/PaintOps/SoftPaintOps.h"

#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"
#include "Components/PaintCore/PaintOps/tests/PaintOpsTestSupport.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace PaintOpsTest;

namespace {

using Points = std::vector<std::pair<float, float>>;

// A SoftPaintOps on a small memory image with a stamp bound to the image
// renderer, the stand-in brush library and paint manager installed.
struct StampFixture {
    // The order of the members matters: the brush library and paint manager are in place before
    // ops is built, and image exists before ops takes its raw pointer. Destruction runs backwards,
    // so ops goes first, while the stamp and the image it refers to are still alive.
    FakeBrushLibrary brushes;
    FakePaintManager manager;
    FakeStamp stamp;
    std::unique_ptr<ilDKMemoryImg> image{newMemoryImage(8, 8, 4)};
    SoftPaintOpsProbe ops{image.get()};

    // The stamp has no sources and no feedback callback is given, which selects the Image
    // renderer. Tests that need another renderer change the stamp and call setStamp again.
    StampFixture() { ops.setStamp(FakeBrushLibrary::stamp(stamp), nullptr); }
    RecordingRenderer& renderer() { return *FakeBrushLibrary::active(ops); }
    // Marks the changed box so that a later addChangedBox shows: an empty
    // box takes the start of the box it is united with.
    void markChangedBox() { ops.changedSinceRead = ImageBox(77, 77, 0, 0, 0, 1); }
};

} // namespace

// Half a pixel comes off both coordinates, so (10, 20) renders at (9.5, 19.5). The fake's box
// starts two pixels before the floor of that position: 9 - 2 = 7 and 19 - 2 = 17.
TEST(SoftPaintOps, PolylineRendersEachPointAtItsPixelCentre) {
    StampFixture f;
    const float points[2][2] = {{10, 20}, {11, 20}};
    EXPECT_EQ(f.ops.stampPolyline(points, 2, 0), 0);
    EXPECT_EQ(f.renderer().renders, (Points{{9.5f, 19.5f}, {10.5f, 19.5f}}));
    // One begin and one end enclose both renders; the points do not get a pair each.
    EXPECT_EQ(f.renderer().log, "brre");
    EXPECT_TRUE(stampsPainted);
    // The two 5 x 5 boxes at (7, 17) and (8, 17) grown together.
    EXPECT_EQ(f.ops.changedSinceReset, ImageBox(7, 17, 0, 6, 5, 1));
}

TEST(SoftPaintOps, PolylineWithoutPointsTouchesNothing) {
    StampFixture f;
    const float points[1][2] = {{10, 20}};
    f.markChangedBox();
    EXPECT_EQ(f.ops.stampPolyline(points, 0, 0), 0);
    // A negative count is treated like zero, and the null pointer is not read.
    EXPECT_EQ(f.ops.stampPolyline(nullptr, -3, 0), 0);
    EXPECT_EQ(f.renderer().log, "");
    EXPECT_FALSE(stampsPainted);
    // Still 77, so no box was united with the marked one, not even an empty box.
    EXPECT_EQ(f.ops.changedSinceRead.x, 77);
}

TEST(SoftPaintOps, FailingRenderEndsThePolylineAndKeepsWhatWasRendered) {
    StampFixture f;
    // The second render returns the fake's failure status, 5, which stampPolyline must hand back
    // unchanged.
    f.renderer().failRenderAt = 2;
    const float points[3][2] = {{10, 20}, {30, 20}, {50, 20}};
    EXPECT_EQ(f.ops.stampPolyline(points, 3, 0), 5);
    // The failing render is logged as well, the third point is not tried, and end still follows
    // begin.
    EXPECT_EQ(f.renderer().log, "brre");
    // The box is that of the first point alone; the failed render at (30, 20) adds nothing.
    EXPECT_EQ(f.ops.changedSinceReset, ImageBox(7, 17, 0, 5, 5, 1));
}

// Without an active renderer both entry points return -1. The check comes before any work: the
// stream is not asked for a position and stampsPainted stays false.
TEST(SoftPaintOps, StampingWithoutARendererFails) {
    FakeBrushLibrary brushes;
    FakePaintManager manager;
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(8, 8, 4));
    SoftPaintOps ops(image.get());
    const float points[1][2] = {{1, 1}};
    ListStream positions({{1, 1}});
    EXPECT_EQ(ops.stampPolyline(points, 1, 0), -1);
    EXPECT_EQ(ops.stampAt(&positions, 0), -1);
    EXPECT_EQ(positions.asked, 0);
    EXPECT_FALSE(stampsPainted);

    // An empty brush table makes no renderer either.
    installBrushResourceHooks(BrushResourceHooks());
    FakeStamp stamp;
    // A return of 0 means that no renderer became active. With a usable brush table the same call
    // returns 1, as the renderer choice test checks.
    EXPECT_EQ(ops.setStamp(FakeBrushLibrary::stamp(stamp), nullptr), 0);
    EXPECT_EQ(ops.getActiveRenderer(), nullptr);
    EXPECT_EQ(ops.stampPolyline(points, 1, 0), -1);
}

// A stream that yields no position at all ends before begin and leaves the flag and the changed
// boxes alone. Compare the next test, where positions exist but are all clipped.
TEST(SoftPaintOps, StampAtOfAnEmptyStreamDoesNothing) {
    StampFixture f;
    f.markChangedBox();
    ListStream positions({});
    EXPECT_EQ(f.ops.stampAt(&positions, 0), 0);
    EXPECT_EQ(f.renderer().log, "");
    EXPECT_FALSE(stampsPainted);
    EXPECT_EQ(f.ops.changedSinceRead.x, 77);
}

TEST(SoftPaintOps, StampAtSkipsPositionsOutsideTheClipBox) {
    StampFixture f;
    f.markChangedBox();
    // Each position breaks one side of the box from -2000 to 2000: left, right, top, then bottom.
    // The fractions show that the comparison is not made on whole pixels, since 2000.25 is already
    // outside.
    ListStream outside({{-2000.5f, 0}, {2000.5f, 0}, {0, -2001}, {0, 2000.25f}});
    EXPECT_EQ(f.ops.stampAt(&outside, 0), 0);
    EXPECT_EQ(f.renderer().log, "");
    // Having received a position is enough to set the flag, though nothing was rendered and the
    // renderer was not even begun.
    EXPECT_TRUE(stampsPainted);
    // The changed boxes were united with the zero box.
    EXPECT_EQ(f.ops.changedSinceRead.x, 0);
    EXPECT_EQ(f.ops.changedSinceRead.nx, 0);

    // The clip box's edges are inside.
    ListStream edges({{-2000, -2000}, {2000, 2000}});
    EXPECT_EQ(f.ops.stampAt(&edges, 0), 0);
    // The clip test looks at the position before the half pixel is taken off: -2000 passes
    // although it then renders at -2000.5.
    EXPECT_EQ(f.renderer().renders, (Points{{-2000.5f, -2000.5f}, {1999.5f, 1999.5f}}));
    EXPECT_EQ(f.renderer().log, "brre");
}

// The manager's limits are applied later than the clip box. A position turned away by them has
// already caused begin, so the log reads "be", whereas a run of clipped positions logs nothing.
TEST(SoftPaintOps, StampAtBeginsOnceEvenWhenTheLimitsTurnPositionsAway) {
    StampFixture f;
    f.manager.limitX = 50;
    ListStream turnedAway({{60, 1}, {70, 1}, {80, 1}});
    EXPECT_EQ(f.ops.stampAt(&turnedAway, 0), 0);
    EXPECT_EQ(f.renderer().log, "be");

    // The log runs on across calls, so it is cleared here. The list of renders needs no clearing
    // because the first run added none.
    f.renderer().log.clear();
    f.manager.limitY = 10;
    // With limits of 50 and 10, the first position fails on x and the third on y; the second and
    // fourth are rendered.
    ListStream mixed({{60, 1}, {10, 1}, {10, 20}, {20, 2}});
    EXPECT_EQ(f.ops.stampAt(&mixed, 0), 0);
    EXPECT_EQ(f.renderer().log, "brre");
    EXPECT_EQ(f.renderer().renders, (Points{{9.5f, 0.5f}, {19.5f, 1.5f}}));
    // The boxes start at (7, -2) and (17, -1), each 5 x 5. Together they span x from 7 to 22 and y
    // from -2 to 4, hence 15 x 6.
    EXPECT_EQ(f.ops.changedSinceReset, ImageBox(7, -2, 0, 15, 6, 1));
}

TEST(SoftPaintOps, StampAtStopsAtTheFirstFailureAndStillEnds) {
    StampFixture f;
    // A begin that fails returns its own status and allows no render, yet end is still called.
    f.renderer().beginStatus = 3;
    ListStream positions({{10, 10}, {20, 20}});
    EXPECT_EQ(f.ops.stampAt(&positions, 0), 3);
    EXPECT_EQ(f.renderer().log, "be");

    f.renderer().beginStatus = 0;
    f.renderer().log.clear();
    f.renderer().failRenderAt = 2;
    ListStream more({{10, 10}, {20, 20}, {30, 30}});
    EXPECT_EQ(f.ops.stampAt(&more, 0), 5);
    EXPECT_EQ(f.renderer().log, "brre");
    // The stream is pulled one position at a time: after the second render fails, the third
    // position is never requested.
    EXPECT_EQ(more.asked, 2);
    EXPECT_EQ(f.ops.changedSinceReset, ImageBox(7, 7, 0, 5, 5, 1));
}

// A mirrored coordinate is the canvas size less twice the sum of layer offset and stack origin,
// less the position. For x that is 1000 - 2 * (3 + 10) - 100 = 874, rendered at 873.5; for y it is
// 800 - 2 * (4 + 20) - 50 = 702, rendered at 701.5. The order of renders is checked too: the
// position itself, its x mirror, its y mirror, then both.
TEST(SoftPaintOps, MirroredStampsFollowCanvasLayerOffsetAndStackOrigin) {
    struct Case {
        const char* name;
        bool mirrorX, mirrorY;
        int width, height, layerX, layerY, originX, originY;
        Points renders;
    };
    const Case cases[] = {
        {"no mirror", false, false, 1000, 800, 3, 4, 10, 20, {{99.5f, 49.5f}}},
        {"x, plain canvas", true, false, 1000, 800, 0, 0, 0, 0, {{99.5f, 49.5f}, {899.5f, 49.5f}}},
        {"x", true, false, 1000, 800, 3, 4, 10, 20, {{99.5f, 49.5f}, {873.5f, 49.5f}}},
        {"y", false, true, 1000, 800, 3, 4, 10, 20, {{99.5f, 49.5f}, {99.5f, 701.5f}}},
        {"both",
         true,
         true,
         1000,
         800,
         3,
         4,
         10,
         20,
         {{99.5f, 49.5f}, {873.5f, 49.5f}, {99.5f, 701.5f}, {873.5f, 701.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StampFixture f;
        f.manager.width = c.width;
        f.manager.height = c.height;
        f.manager.layerX = c.layerX;
        f.manager.layerY = c.layerY;
        f.manager.originX = c.originX;
        f.manager.originY = c.originY;
        symmetryMirrorX = c.mirrorX;
        symmetryMirrorY = c.mirrorY;
        ListStream positions({{100, 50}});
        EXPECT_EQ(f.ops.stampAt(&positions, 0), 0);
        EXPECT_EQ(f.renderer().renders, c.renders);
        // Every rendered box reaches the changed box.
        ImageBox expected(97, 47, 0, 5, 5, 1);
        // Rebuilds the fake's box from each expected render. The first pass repeats the starting
        // box, which leaves it unchanged.
        for (const auto& r : c.renders) {
            const ImageBox b(int32_t(std::floor(r.first)) - 2, int32_t(std::floor(r.second)) - 2, 0,
                             5, 5, 1);
            PaintOps::growBox(&expected, &b);
        }
        EXPECT_EQ(f.ops.changedSinceReset, expected);
    }
}

// With a width of 100, x = 10 mirrors to 90 and x = 30 to 70. The four boxes start at (7, 7), (87,
// 7), (27, 37) and (67, 37), so the union runs from 7 to 92 in x and from 7 to 42 in y.
TEST(SoftPaintOps, ChangedBoxOfARunIsTheGrowthOfEveryRenderedBox) {
    StampFixture f;
    symmetryMirrorX = true;
    f.manager.width = 100;
    ListStream positions({{10, 10}, {30, 40}});
    EXPECT_EQ(f.ops.stampAt(&positions, 0), 0);
    // Renders at (9.5, 9.5), (89.5, 9.5), (29.5, 39.5), (69.5, 39.5).
    EXPECT_EQ(f.ops.changedSinceReset, ImageBox(7, 7, 0, 85, 35, 1));
}

TEST(SoftPaintOps, WithoutAPaintManagerThereIsNoStack) {
    FakeBrushLibrary brushes;
    symmetryMirrorX = symmetryMirrorY = true;
    FakeStamp stamp;
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(8, 8, 4));
    SoftPaintOps ops(image.get());
    ops.setStamp(FakeBrushLibrary::stamp(stamp), nullptr);
    ListStream positions({{10, 20}});
    EXPECT_EQ(ops.stampAt(&positions, 0), 0);
    // A canvas of 0 x 0 at the origin: the mirrors land at -x and -y.
    EXPECT_EQ(FakeBrushLibrary::active(ops)->renders,
              (Points{{9.5f, 19.5f}, {-10.5f, 19.5f}, {9.5f, -20.5f}, {-10.5f, -20.5f}}));
    // These are globals and no FakePaintManager exists in this test, so they are put back by hand;
    // otherwise a later test could start with mirroring on.
    symmetryMirrorX = symmetryMirrorY = stampsPainted = false;
}

// A one-pixel colour goes to the Separate renderer by itself. A texture beside it moves it to
// Image, unless separate stamps are preferred or a known paint mode is set; mode 7 counts as no
// mode. A wider colour stays on Image even when separate is preferred, but source mode 2 sends it
// to Separate.
TEST(SoftPaintOps, RendererChoiceFollowsTheStampsSources) {
    std::unique_ptr<ilDKMemoryImg> pixel(newMemoryImage(1, 1, 4));
    std::unique_ptr<ilDKMemoryImg> wide(newMemoryImage(2, 1, 4));
    std::unique_ptr<ilDKMemoryImg> texture(newMemoryImage(4, 4, 1));
    struct Case {
        const char* name;
        ilImage* source1;
        ilImage* source2;
        int paintMode;
        bool preferSeparate;
        int sourceMode;
        RecordingRenderer::Kind expected;
    };
    const Case cases[] = {
        {"no sources", nullptr, nullptr, 0, false, 0, RecordingRenderer::Image},
        {"one-pixel colour", pixel.get(), nullptr, 0, false, 0, RecordingRenderer::Separate},
        {"one-pixel colour, texture", pixel.get(), texture.get(), 0, false, 0,
         RecordingRenderer::Image},
        {"texture, preferring separate", pixel.get(), texture.get(), 0, true, 0,
         RecordingRenderer::Separate},
        {"texture in a paint mode", pixel.get(), texture.get(), 2, false, 0,
         RecordingRenderer::Separate},
        {"texture in an unknown mode", pixel.get(), texture.get(), 7, false, 0,
         RecordingRenderer::Image},
        {"wider colour", wide.get(), nullptr, 0, true, 0, RecordingRenderer::Image},
        {"colour placed on the canvas", wide.get(), nullptr, 0, false, 2,
         RecordingRenderer::Separate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBrushLibrary brushes;
        FakeStamp stamp;
        stamp.paintSource = c.source1;
        stamp.textureSource = c.source2;
        stamp.sourceMode = c.sourceMode;
        std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(8, 8, 4));
        SoftPaintOps ops(image.get());
        // Mode and preference are set before setStamp, because that call makes the chosen renderer
        // active.
        ops.setPaintMode(c.paintMode);
        ops.setSeparateStamps(c.preferSeparate);
        EXPECT_EQ(ops.setStamp(FakeBrushLibrary::stamp(stamp), nullptr), 1);
        ASSERT_NE(FakeBrushLibrary::active(ops), nullptr);
        EXPECT_EQ(FakeBrushLibrary::active(ops)->kind, c.expected);
        EXPECT_EQ(FakeBrushLibrary::active(ops)->bound, FakeBrushLibrary::stamp(stamp));
    }
}

namespace {
// The next test compares these callbacks by address. Their bodies differ, so a linker that folds
// identical functions cannot give them one address.
int firstFeedback(float, float, float, float, float, float) {
    return 1;
}
int secondFeedback(float, float, float, float, float, float) {
    return 2;
}
} // namespace

// Walks one ops object through the three kinds of renderer and back. Returning to a kind must find
// the same object again, with the stamp as the one thing rebound.
TEST(SoftPaintOps, EachRendererIsMadeOnceRebindingOnlyAndAllAreFreed) {
    FakeBrushLibrary brushes;
    FakeStamp plain, separate;
    std::unique_ptr<ilDKMemoryImg> pixel(newMemoryImage(1, 1, 4));
    separate.paintSource = pixel.get();
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(8, 8, 4));
    {
        // The inner scope ends the life of ops before the last two checks, while the stamps and
        // the brush library still exist.
        SoftPaintOps ops(image.get());
        Stamp* a = FakeBrushLibrary::stamp(plain);
        Stamp* b = FakeBrushLibrary::stamp(separate);

        ops.setStamp(a, nullptr);
        RecordingRenderer* imageRenderer = FakeBrushLibrary::active(ops);
        ops.setStamp(b, nullptr);
        RecordingRenderer* separateRenderer = FakeBrushLibrary::active(ops);
        EXPECT_EQ(separateRenderer->kind, RecordingRenderer::Separate);
        // The renderer given up is unbound.
        EXPECT_EQ(imageRenderer->bound, nullptr);

        ops.setStamp(a, firstFeedback);
        RecordingRenderer* feedback = FakeBrushLibrary::active(ops);
        EXPECT_EQ(feedback->kind, RecordingRenderer::Feedback);
        EXPECT_EQ(separateRenderer->bound, nullptr);
        ops.setStamp(b, secondFeedback);
        EXPECT_EQ(FakeBrushLibrary::active(ops), feedback);
        // The second callback is not taken over: the Feedback renderer keeps the one it was made
        // with, and only its stamp changes.
        EXPECT_EQ(feedback->callback, &firstFeedback);
        EXPECT_EQ(feedback->bound, b);

        ops.setStamp(a, nullptr);
        EXPECT_EQ(FakeBrushLibrary::active(ops), imageRenderer);
        EXPECT_EQ(imageRenderer->bound, a);
        EXPECT_EQ(feedback->bound, nullptr);
        EXPECT_EQ(RecordingRenderer::made()[0], 1);
        EXPECT_EQ(RecordingRenderer::made()[1], 1);
        EXPECT_EQ(RecordingRenderer::made()[2], 1);
        // The bound stamp holds one reference. Switching away gives it back, so the other stamp is
        // at zero even though it was bound twice.
        EXPECT_EQ(plain.refs, 1);
        EXPECT_EQ(separate.refs, 0);

        // Unbinding the stamp leaves no active renderer.
        EXPECT_EQ(ops.setStamp(nullptr, nullptr), 0);
        EXPECT_EQ(ops.getActiveRenderer(), nullptr);
        EXPECT_EQ(imageRenderer->bound, nullptr);
        EXPECT_EQ(plain.refs, 0);
        // Bound again so that ops is destroyed with a stamp in place; the destructor must then
        // release the stamp as well as the three renderers.
        ops.setStamp(a, nullptr);
        EXPECT_EQ(RecordingRenderer::destroyed(), 0);
    }
    EXPECT_EQ(RecordingRenderer::destroyed(), 3);
    EXPECT_EQ(plain.refs, 0);
}

TEST(SoftPaintOps, StampImageCallsReachOnlyTheSeparateRenderer) {
    StampFixture f;
    SoftPaintOps& ops = f.ops;
    FakeStamp& stamp = f.stamp;
    ilImageRef handed(newMemoryImage(3, 2, 1));

    // Only the image renderer exists: the handed image is just released.
    ops.setStampImage(handed);
    // One reference is left, the test's own handle, so ops kept none.
    EXPECT_EQ(handed->refCount, 1);
    EXPECT_FALSE(ops.getStampImage());
    ops.notifyStampRenderer();

    std::unique_ptr<ilDKMemoryImg> pixel(newMemoryImage(1, 1, 4));
    stamp.paintSource = pixel.get();
    // A changed source takes effect at the next setStamp, which here makes the Separate renderer
    // and activates it.
    ops.setStamp(FakeBrushLibrary::stamp(stamp), nullptr);
    RecordingRenderer* separate = FakeBrushLibrary::active(ops);
    ops.setStampImage(handed);
    EXPECT_EQ(separate->copies, 1);
    // The very image that was handed in comes back, not a duplicate of its pixels.
    EXPECT_EQ(ops.getStampImage().get(), handed.get());
    ops.notifyStampRenderer();
    EXPECT_EQ(separate->clears, 1);

    // The separate renderer answers even when it is not the active one.
    stamp.paintSource = nullptr;
    ops.setStamp(FakeBrushLibrary::stamp(stamp), nullptr);
    EXPECT_NE(FakeBrushLibrary::active(ops), separate);
    EXPECT_EQ(ops.getStampImage().get(), handed.get());
}

// The steps share one ops object, so each expected size depends on the rows before it. Width and
// height grow independently: 6 x 4 meets a 5 x 9 stamp and becomes 6 x 9, then a 10 x 2 stamp
// makes it 10 x 9. A row reordered in the table changes the sizes after it.
TEST(SoftPaintOps, StampBufferGrowsOnlyAndIsClearedAtEachBatchInPaintModes2To4) {
    FakeBrushLibrary brushes;
    FakeStamp stamp;
    std::unique_ptr<ilDKMemoryImg> pixel(newMemoryImage(1, 1, 4));
    stamp.paintSource = pixel.get();
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(8, 8, 4));
    SoftPaintOpsProbe ops(image.get());
    ops.setStamp(FakeBrushLibrary::stamp(stamp), nullptr);
    ops.setStampImage(ilImageRef(newMemoryImage(6, 4, 1)));

    struct Step {
        const char* name;
        int mode;
        int stampW, stampH;
        int bufferW, bufferH; // 0: no buffer
    };
    const Step steps[] = {
        {"plain painting", 0, 6, 4, 0, 0}, {"mode 1", 1, 6, 4, 0, 0},
        {"mode 2", 2, 6, 4, 6, 4},         {"smaller stamp", 3, 3, 3, 6, 4},
        {"taller stamp", 4, 5, 9, 6, 9},   {"wider stamp", 2, 10, 2, 10, 9},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ops.setPaintMode(s.mode);
        ops.setStampImage(ilImageRef(newMemoryImage(s.stampW, s.stampH, 1)));
        ilImage* before = ops.stampBuffer.get();
        bool keeps = false;
        if (before) {
            before->validate();
            // A buffer that covers the stamp in both directions must survive as the same object.
            // In the other case the old pointer may be dead after the batch, so it is not
            // compared.
            keeps = before->sizeX >= s.stampW && before->sizeY >= s.stampH;
            // Dirties the old buffer first. Without this, zeros left from an earlier step would
            // pass as proof of clearing. The 4 is the channel count, at one byte each.
            std::memset(static_cast<ilDKMemoryImg*>(before)->getBuffer(), 0x5a,
                        std::size_t(before->sizeX) * std::size_t(before->sizeY) * 4);
        }
        ops.beginBatch();
        ops.endBatch();
        ilImage* buffer = ops.stampBuffer.get();
        // The rows without a buffer come first, before one has been made. They show that modes 0
        // and 1 do not create it, not that they would drop it.
        if (s.bufferW == 0) {
            EXPECT_EQ(buffer, nullptr);
            continue;
        }
        ASSERT_NE(buffer, nullptr);
        buffer->validate();
        EXPECT_EQ(buffer->sizeX, s.bufferW);
        EXPECT_EQ(buffer->sizeY, s.bufferH);
        EXPECT_EQ(buffer->channels, 4);
        EXPECT_EQ(buffer->dataType, DataType::Char);
        const uint8_t* bytes =
            static_cast<const uint8_t*>(static_cast<ilDKMemoryImg*>(buffer)->getBuffer());
        const std::size_t n = std::size_t(buffer->sizeX) * std::size_t(buffer->sizeY) * 4;
        EXPECT_EQ(std::count(bytes, bytes + n, 0), std::ptrdiff_t(n));
        if (keeps) {
            EXPECT_EQ(buffer, before);
        }
    }
}

// Mode 2 alone is not enough: the stamp has no sources, so just the Image renderer exists. The
// preparation is called directly, without a batch around it.
TEST(SoftPaintOps, WithoutASeparateRendererNoStampBufferIsMade) {
    StampFixture f;
    f.ops.setPaintMode(2);
    f.ops.prepareStrokeBuffers();
    EXPECT_FALSE(f.ops.stampBuffer);
}

// Either the stamp's stroke opacity or a known paint mode calls for the image; mode 7 does not.
// The image takes its channel count from the target.
TEST(SoftPaintOps, StrokeImageIsMadeOnlyWhileTheStampOrAPaintModeNeedsIt) {
    struct Case {
        const char* name;
        int targetChannels;
        bool strokeOpacity;
        int paintMode;
        bool made;
    };
    const Case cases[] = {
        {"plain painting", 4, false, 0, false}, {"stroke opacity", 4, true, 0, true},
        {"paint mode 1", 4, false, 1, true},    {"paint mode 4", 4, false, 4, true},
        {"unknown mode", 4, false, 7, false},   {"one-channel target", 1, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBrushLibrary brushes;
        FakeStamp stamp;
        stamp.opacityValid = c.strokeOpacity;
        std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(8, 8, c.targetChannels));
        SoftPaintOps ops(image.get());
        ops.setPaintMode(c.paintMode);
        // Without a stamp nothing is made.
        ops.prepareStrokeBuffers();
        EXPECT_EQ(ops.getStrokeImage(), nullptr);
        ops.setStamp(FakeBrushLibrary::stamp(stamp), nullptr);
        ops.beginBatch();
        ops.endBatch();
        ilImage* stroke = ops.getStrokeImage();
        if (!c.made) {
            EXPECT_EQ(stroke, nullptr);
            continue;
        }
        ASSERT_NE(stroke, nullptr);
        ASSERT_NE(dynamic_cast<ilSmartImage*>(stroke), nullptr);
        stroke->validate();
        EXPECT_EQ(stroke->channels, c.targetChannels);
        // The one reference belongs to ops; getStrokeImage lends a plain pointer without adding
        // its own.
        EXPECT_EQ(stroke->refCount, 1);
        const std::vector<uint32_t> fill = readWords(stroke, ImageBox(3, 3, 0, 1, 1, 1));
        // Each channel starts at 0x7f, so a four-channel pixel reads as four such bytes and a
        // one-channel pixel as one.
        EXPECT_EQ(fill[0], c.targetChannels == 4 ? 0x7f7f7f7fu : 0x7fu);
        // Made once, kept while needed.
        const float points[1][2] = {{1, 1}};
        ops.stampPolyline(points, 1, 0);
        EXPECT_EQ(ops.getStrokeImage(), stroke);
        // Dropped at the next batch once no longer needed.
        stamp.opacityValid = false;
        ops.setPaintMode(0);
        ops.beginBatch();
        ops.endBatch();
        EXPECT_EQ(ops.getStrokeImage(), nullptr);
    }
}
