#include "Application/Actions/TpWarpMesh.h"
#include "Application/Actions/tests/CanvasTestSupport.h"
#include "Application/Selection/Warp/WarpDiagnostics.h"
#include "Application/Selection/Warp/WarpEngine.h"
#include "Application/Selection/Warp/WarpLayer.h"

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Base/Utility/ktUtilWorkerTaskQueue.h"
#include "Components/Base/Utility/tests/InstalledThreadPool.h"
#include "Components/PaintCore/Stores/ResampleFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace warprendertest {

using P3 = WarpEngine::Point3f;
constexpr int32_t kSide = 64;

// A 64 x 64 canvas whose one layer holds a pattern over (16, 16, 24, 20):
// every pixel different, so a misplaced pixel shows.
class WarpRenderTest : public canvastest::CanvasTest {
protected:
    void SetUp() override {
        canvastest::CanvasTest::SetUp();
        previousSink = setWarpDiagnosticSink([](const std::string&) {});
        newCanvas(kSide, kSide, 1);
        for (int32_t y = 16; y < 36; ++y)
            for (int32_t x = 16; x < 40; ++x)
                canvastest::fillBox(layer()->colorImage.get(), ImageBox(x, y, 0, 1, 1, 1),
                                    pattern(x, y));
    }
    void TearDown() override {
        setWarpDiagnosticSink(previousSink);
        canvastest::CanvasTest::TearDown();
    }
    static uint32_t pattern(int32_t x, int32_t y) {
        return 0xFF000000u | uint32_t(x * 4) << 8 | uint32_t(y * 4);
    }
    Layer* layer() const { return paint().getCurrentStack()->currentLayer; }
    std::vector<uint32_t> pixels() const {
        std::vector<uint32_t> all;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                all.push_back(canvastest::stackPixel(layer(), x, y));
        return all;
    }
    uint32_t at(int32_t x, int32_t y) const { return canvastest::stackPixel(layer(), x, y); }
    // Starts a warp on the layer's box as the manipulator does: source
    // box, untouched quad, preview settings, capture.
    ImageBox start(WarpEngine& engine) {
        ImageBox box;
        EXPECT_TRUE(warpCurrentLayerBounds(box));
        engine.setSourceBox(box);
        const float x0 = float(box.x), y0 = float(box.y), x1 = float(box.x + box.nx),
                    y1 = float(box.y + box.ny);
        engine.setQuad(P3(x0, y1, 0), P3(x0, y0, 0), P3(x1, y0, 0), P3(x1, y1, 0));
        engine.setPreview(true);
        engine.setFilter(ResampleFilter::NearestKind, 4, 4);
        EXPECT_TRUE(engine.prepare());
        return box;
    }
    void moveCorner(WarpEngine& engine, int corner, float x, float y) {
        P3 q[4];
        ASSERT_TRUE(engine.getQuad(q[0], q[1], q[2], q[3]));
        q[corner] = P3(x, y, 0);
        engine.setQuad(q[0], q[1], q[2], q[3]);
    }
    void commit(WarpEngine& engine) {
        engine.setPreview(false);
        engine.setFilter(ResampleFilter::LanczosKind, 4, 4);
        (void)engine.prepare();
        ImageBox out;
        (void)engine.render(out);
        (void)engine.refreshView();
        (void)engine.finish(true);
    }

    WarpDiagnosticSink previousSink = nullptr;
};

} // namespace warprendertest

using namespace warprendertest;

TEST_F(WarpRenderTest, UntouchedPreviewShowsTheLayerAndASecondRenderDrawsNothing) {
    const std::vector<uint32_t> before = pixels();
    WarpEngine engine;
    const ImageBox box = start(engine);
    EXPECT_EQ(box, ImageBox(16, 16, 0, 24, 20, 1));
    ImageBox out;
    ASSERT_TRUE(engine.render(out));
    EXPECT_EQ(out, box);
    EXPECT_EQ(pixels(), before);
    ilImage* shown = layer()->colorImage.get();
    EXPECT_FALSE(engine.render(out));
    EXPECT_EQ(layer()->colorImage.get(), shown);
    // A new filter kind calls for a new picture.
    engine.setFilter(ResampleFilter::BilinearKind, 4, 4);
    EXPECT_TRUE(engine.render(out));
}

TEST_F(WarpRenderTest, SwappedSidesMirrorThePicture) {
    WarpEngine engine;
    const ImageBox box = start(engine);
    const float x0 = 16, y0 = 16, x1 = 40, y1 = 36;
    engine.setQuad(P3(x1, y1, 0), P3(x1, y0, 0), P3(x0, y0, 0), P3(x0, y1, 0));
    ImageBox out;
    ASSERT_TRUE(engine.render(out));
    EXPECT_EQ(out, box);
    for (int32_t y = 16; y < 36; ++y)
        for (int32_t x = 16; x < 40; ++x)
            ASSERT_EQ(at(x, y), pattern(16 + 39 - x, y)) << x << ", " << y;
}

TEST_F(WarpRenderTest, MovingCornersRedrawsTheLayerAndCancelRestoresIt) {
    const std::vector<uint32_t> before = pixels();
    WarpEngine engine;
    (void)start(engine);
    // The top-right corner pulled in: its old place empties.
    moveCorner(engine, 3, 28, 26);
    ImageBox out;
    ASSERT_TRUE(engine.render(out));
    EXPECT_EQ(out, ImageBox(16, 16, 0, 24, 20, 1));
    EXPECT_EQ(at(38, 34), 0u);
    EXPECT_EQ(at(16, 16), pattern(16, 16));
    // Pushed out beyond the old box: the grid box grows and the new
    // corner's neighbourhood is painted.
    moveCorner(engine, 3, 52, 50);
    ASSERT_TRUE(engine.render(out));
    EXPECT_EQ(out, ImageBox(16, 16, 0, 36, 34, 1));
    EXPECT_NE(at(50, 48), 0u);
    EXPECT_NE(pixels(), before);
    ASSERT_TRUE(engine.finish(false));
    EXPECT_EQ(pixels(), before);
    EXPECT_EQ(engine.sourceImage(), nullptr);
}

TEST_F(WarpRenderTest, CommitGivesTheLayerANewImageOfTheWarp) {
    WarpEngine engine;
    (void)start(engine);
    moveCorner(engine, 3, 52, 50);
    ImageBox out;
    ASSERT_TRUE(engine.render(out));
    const std::vector<uint32_t> preview = pixels();
    ilImage* old = layer()->colorImage.get();
    commit(engine);
    EXPECT_NE(layer()->colorImage.get(), old);
    // The final render resamples through the Lanczos filter on the fine
    // grid: the picture sits where the preview showed it.
    int32_t differ = 0;
    const std::vector<uint32_t> final = pixels();
    for (size_t i = 0; i < final.size(); ++i)
        differ += (final[i] >> 24 != 0) != (preview[i] >> 24 != 0);
    EXPECT_LT(differ, 40); // the outline of the warp, at most
    EXPECT_EQ(at(2, 2), 0u);
    EXPECT_NE(at(50, 48), 0u);
}

TEST_F(WarpRenderTest, UndoingACommittedWarpGivesTheLayerBackBitForBit) {
    const std::vector<uint32_t> before = pixels();
    WarpEngine engine;
    const ImageBox box = start(engine);
    TpWarpMesh untouched, warped;
    ASSERT_TRUE(engine.copyMeshTo(untouched));
    moveCorner(engine, 0, 10, 30);
    moveCorner(engine, 2, 44, 8);
    float u, v;
    ASSERT_TRUE(engine.setBiasFromPoint(P3(30, 22, 0), u, v, true));
    ImageBox out;
    ASSERT_TRUE(engine.render(out));
    ASSERT_TRUE(engine.copyMeshTo(warped));
    ilImageRef source(engine.sourceImage());
    commit(engine);
    const std::vector<uint32_t> after = pixels();
    ASSERT_NE(after, before);

    // A state applied with no warp open: a fresh engine takes it and
    // commits it, as undo and redo of a warp step do.
    auto apply = [&](const TpWarpMesh& mesh) {
        WarpEngine temporary;
        temporary.restore(box, source.get(), mesh);
        commit(temporary);
    };
    apply(untouched);
    EXPECT_EQ(pixels(), before);
    apply(warped);
    EXPECT_EQ(pixels(), after);
}

TEST_F(WarpRenderTest, DegenerateQuadOrMissingLayerDrawNothing) {
    const std::vector<uint32_t> before = pixels();
    WarpEngine engine;
    (void)start(engine);
    const P3 a(16, 20, 0), b(40, 20, 0);
    engine.setQuad(a, a, b, b); // every corner on one horizontal line
    ImageBox out;
    EXPECT_FALSE(engine.render(out));
    EXPECT_EQ(pixels(), before);

    WarpEngine unsourced;
    unsourced.setSourceBox(ImageBox(16, 16, 0, 24, 20, 1));
    EXPECT_FALSE(unsourced.render(out));
    EXPECT_TRUE(unsourced.finish(true));
    EXPECT_EQ(writeToCurrentLayer(nullptr, out, out), nullptr);
}

// With the program's workers the batches (cut into column pieces) run at
// once on several threads: preview and final pictures are those the
// calling thread draws alone.
TEST_F(WarpRenderTest, BatchesOnWorkersDrawTheSamePictures) {
    std::vector<uint32_t> previews[2], finals[2];
    const std::vector<uint32_t> before = pixels();
    for (int workers = 0; workers < 2; ++workers) {
        ktUtil::WorkerTaskQueue queue(ktUtil::ThreadPool::instance());
        if (workers == 1)
            ktUtil::ThreadedTaskQueue::install(&queue);
        {
            WarpEngine engine;
            (void)start(engine);
            moveCorner(engine, 3, 60, 58);
            moveCorner(engine, 1, 10, 4);
            ImageBox out;
            ASSERT_TRUE(engine.render(out));
            previews[workers] = pixels();
            // One-pixel cells: rows of some forty cells, cut into pieces.
            engine.setCellSize(1);
            commit(engine);
            finals[workers] = pixels();
        }
        ktUtil::ThreadedTaskQueue::install(nullptr);
        // A new canvas with the pattern for the next round.
        TearDown();
        SetUp();
        ASSERT_EQ(pixels(), before);
    }
    EXPECT_NE(previews[0], before);
    EXPECT_EQ(previews[1], previews[0]);
    EXPECT_EQ(finals[1], finals[0]);
}
