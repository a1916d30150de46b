/*
 * Tests the mesh a warp quad is turned into: corners go in through setQuad, generateGrip lays a
 * grid of grips with a position, a base parameter and a biased parameter each, and the lookups and
 * drawTriangles work from that grid. Many expected values come from plain boxes, whose parameters
 * are simply the offset divided by the size. The helpers redirect what the engine reaches outside
 * itself: diagnostic lines, the channel log and the task queue. Each ends its redirection when
 * destroyed, so it must outlive the calls it watches.
 */
#include "Application/Selection/Warp/DrawCoordTrianglesTask.h"
#include "Application/Selection/Warp/WarpDiagnostics.h"
#include "Application/Selection/Warp/WarpEngine.h"

#include "Components/Base/OS/ktLog.h"
#include "Components/Base/Utility/ktUtilThreadedTaskQueue.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Stores/PolygonShader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace warpmeshtest {

using P3 = WarpEngine::Point3f;

// The untouched quad of a box (x, y, w, h), top edge at the larger y.
void boxQuad(WarpEngine& engine, float x, float y, float w, float h) {
    // Corners go in as left top, left bottom, right bottom, right top: (10, 20, 40, 30) gives (10,
    // 50), (10, 20), (50, 20) and (50, 50).
    engine.setQuad(P3(x, y + h, 0), P3(x, y, 0), P3(x + w, y, 0), P3(x + w, y + h, 0));
}

// The sink below captures nothing, so its text lives in one static string shared by the tests; it
// is emptied when a WarpLines is made.
std::string& captured() {
    static std::string text;
    return text;
}

// Captures the warp's diagnostic lines for the test's lifetime.
struct WarpLines {
    WarpLines() {
        captured().clear();
        previous = setWarpDiagnosticSink([](const std::string& line) { captured() += line; });
    }
    ~WarpLines() { setWarpDiagnosticSink(previous); }
    WarpDiagnosticSink previous;
};

// A queue that runs each batch at once, as the built-in one does, and notes
// the batches' triangle counts.
class BatchQueue : public ktUtil::ThreadedTaskQueue {
public:
    BatchQueue() { install(this); }
    ~BatchQueue() override { install(nullptr); }
    void begin() override { ++begins; }
    // Takes over the task: it is counted, run and then deleted here, which is why the first
    // triangle is copied out beforehand. A task of another type is noted as -1.
    bool add(ktUtil::ThreadedTask* task) override {
        auto* batch = dynamic_cast<DrawCoordTrianglesTask*>(task);
        batches.push_back(batch ? batch->triangles().size() : -1);
        if (batch && batches.size() == 1 && batch->triangles().size() > 0)
            first = batch->triangles()[0];
        task->run(0);
        ++ran;
        delete task;
        return true;
    }
    void finish() override {}
    int end() override {
        ++ends;
        return 0;
    }
    int threadCount() override { return 1; }
    void setProgress(ktUtil::Progress*) override {}
    bool isCancelled() override { return false; }

    int begins = 0, ends = 0, ran = 0;
    std::vector<int32_t> batches;
    TexTriangle first;
};

// The channel log's "Warp" lines for the object's lifetime, logging on.
class WarpLog : public ktLogWriter {
public:
    WarpLog() {
        setConsoleLogWriter(this);
        ktLog::enableLogging();
        ktLog::enableChannel("Warp");
    }
    ~WarpLog() override {
        ktLog::disableChannel("Warp");
        ktLog::disableLogging();
        setConsoleLogWriter(nullptr);
    }
    // The implicit this counts as parameter 1, so the format is number 3; the 0 says that the
    // arguments come as a va_list, and only the format itself is checked.
    void write(const char* channel, const char* format, va_list arguments) override
        __attribute__((format(printf, 3, 0))) {
        char line[512];
        std::vsnprintf(line, sizeof line, format, arguments);
        text += std::string(channel) + "|" + line;
    }
    void writeW(const char*, const char16_t*, va_list) override {}
    std::string text;
};

} // namespace warpmeshtest

using namespace warpmeshtest;

TEST(WarpEngine, UntouchedQuadGivesParametersOfNormalisedPositions) {
    WarpLines lines;
    WarpEngine engine;
    boxQuad(engine, 10, 20, 40, 30);
    ASSERT_TRUE(engine.generateGrip());
    EXPECT_FALSE(engine.generateGrip()); // nothing changed since
    EXPECT_EQ(engine.columns(), 11);     // 40 / 4 cells
    EXPECT_EQ(engine.rows(), 8);         // trunc(30 / 4) cells
    const ImageBox grid = engine.getGridBox();
    EXPECT_EQ(grid, ImageBox(10, 20, 0, 40, 30, 1));
    // No bias has been set, so the biased parameters must equal the base ones exactly, while the
    // positions are compared with a tolerance. The grip at (30, 20) has u (30 - 10) / 40 = 0.5 and
    // v 0.
    for (int32_t i = 0; i < engine.positions().size(); ++i) {
        SCOPED_TRACE(i);
        const auto p = engine.positions()[i], t = engine.params()[i], b = engine.baseParams()[i];
        EXPECT_NEAR(t.x, (p.x - 10) / 40, 1e-5);
        EXPECT_NEAR(t.y, (p.y - 20) / 30, 1e-5);
        EXPECT_EQ(t.x, b.x);
        EXPECT_EQ(t.y, b.y);
    }
    // Row 0 is the bottom edge, column 0 the left edge.
    EXPECT_EQ(engine.positions()[0].x, 10.0f);
    EXPECT_EQ(engine.positions()[0].y, 20.0f);
    EXPECT_EQ(engine.positions()[engine.positions().size() - 1].y, 50.0f);
    EXPECT_NE(captured().find("generateGrip time cost: "), std::string::npos);
}

TEST(WarpEngine, CellCountsFollowTheLongerEdgeAndThePreviewCap) {
    struct Case {
        float w, h;
        bool preview;
        int32_t columns, rows;
    };
    // The expected numbers are cells plus one. 1000 / 4 would be 250 cells, which the preview cuts
    // to 50; 10000 / 128 + 0.5 = 78.625 gives 78 cells, above that 50. A length of 3 or 0 still
    // comes out as one cell, so the smallest grid is 2 by 2.
    const Case cases[] = {
        {1000, 8, true, 51, 3},   // preview: at most 50 cells
        {1000, 8, false, 251, 3}, // final: 4-pixel cells
        {10000, 4, true, 79, 2},  // preview of a long edge: L / 128 + 0.5
        {3, 2, false, 2, 2},      // under one cell still has one
        {3, 1000, true, 2, 51},   // rows the same way
        {0, 0, false, 2, 2},      // a point
    };
    WarpLines lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        WarpEngine engine;
        engine.setPreview(c.preview);
        boxQuad(engine, 0, 0, c.w, c.h);
        ASSERT_TRUE(engine.generateGrip());
        EXPECT_EQ(engine.columns(), c.columns);
        EXPECT_EQ(engine.rows(), c.rows);
    }
    // The longer of top and bottom counts: a trapezoid of bottom 400 and
    // top 40.
    WarpEngine engine;
    // The bottom edge gives 400 / 4 = 100 cells, so 101 columns; the top edge of 40 would give
    // only 11.
    engine.setQuad(P3(180, 40, 0), P3(0, 0, 0), P3(400, 0, 0), P3(220, 40, 0));
    ASSERT_TRUE(engine.generateGrip());
    EXPECT_EQ(engine.columns(), 101);
}

TEST(WarpEngine, BiasBendsEachComponentByItsPowerLaw) {
    struct Case {
        float bu, bv;
        // The expected biased value of a base parameter.
        float (*u)(float);
        float (*v)(float);
    };
    auto same = [](float x) { return x; };
    // A bias between the ends bends its component so that the bias itself lands on 0.5. Below 0.5
    // the curve is a power of x: with bias 0.25, sqrt(0.25) = 0.5. Above it the mirrored curve is
    // used: with 0.75, 1 - sqrt(1 - 0.75) = 0.5.
    const Case cases[] = {
        {0.25f, 0.5f, [](float x) { return std::sqrt(x); }, same},
        {0.5f, 0.75f, same, [](float x) { return 1.0f - std::sqrt(1.0f - x); }},
        {0.0f, 1.0f, same, same}, // the ends bend nothing
        {0.5f, 0.5f, same, same},
    };
    WarpLines lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bu) + ", " + std::to_string(c.bv));
        WarpEngine engine;
        boxQuad(engine, 0, 0, 64, 64);
        engine.setBias(c.bu, c.bv);
        ASSERT_TRUE(engine.generateGrip());
        for (int32_t i = 0; i < engine.params().size(); ++i) {
            const auto b = engine.baseParams()[i], t = engine.params()[i];
            ASSERT_NEAR(t.x, c.u(b.x), 1e-5) << i;
            ASSERT_NEAR(t.y, c.v(b.y), 1e-5) << i;
        }
    }
    // A grip whose base u is 0.25 lands on 0.5 under bias u 0.25.
    WarpEngine engine;
    boxQuad(engine, 0, 0, 64, 64);
    engine.setBias(0.25f, 0.5f);
    ASSERT_TRUE(engine.generateGrip());
    EXPECT_NEAR(engine.params()[4].x, 0.5f, 1e-6); // column 4 of 16
}

TEST(WarpEngine, BiasFollowsAPointAndASecondMoveThereChangesNothing) {
    WarpLines lines;
    WarpEngine engine;
    boxQuad(engine, 0, 0, 100, 50);
    float u = -1, v = -1;
    // On a box 100 by 50 the point (25, 40) has u 25 / 100 = 0.25 and v 40 / 50 = 0.8, and these
    // become the bias.
    ASSERT_TRUE(engine.setBiasFromPoint(P3(25, 40, 0), u, v, true));
    EXPECT_NEAR(u, 0.25f, 1e-5);
    EXPECT_NEAR(v, 0.8f, 1e-5);
    EXPECT_TRUE(engine.isChanged());
    const auto before = engine.params()[3];
    // The second call must find the same u although the parameters are bent by now; a lookup in
    // the bent ones would give 0.5 and move the bias.
    ASSERT_TRUE(engine.setBiasFromPoint(P3(25, 40, 0), u, v, true));
    EXPECT_EQ(engine.bias().x, u);
    EXPECT_EQ(engine.params()[3].x, before.x);
    // The bias point stands where the unbiased mesh has it.
    P3 at;
    ASSERT_TRUE(engine.getBiasPoint(at));
    EXPECT_NEAR(at.x, 25, 1e-3);
    EXPECT_NEAR(at.y, 40, 1e-3);
    // Outside the mesh there is no parameter.
    EXPECT_FALSE(engine.setBiasFromPoint(P3(-5, 40, 0), u, v, true));
    // A failed call writes 0 to both outputs, unlike pointToParam, which leaves u alone in the
    // test below.
    EXPECT_EQ(u, 0.0f);
    EXPECT_EQ(v, 0.0f);
}

TEST(WarpEngine, PointsAndParametersMapBothWaysAndOutsideExtrapolates) {
    WarpLines lines;
    WarpEngine engine;
    // A convex quad that is not a parallelogram.
    engine.setQuad(P3(4, 90, 0), P3(0, 0, 0), P3(120, 10, 0), P3(100, 80, 0));
    ASSERT_TRUE(engine.generateGrip());
    for (float u : {0.01f, 0.1f, 0.5f, 0.93f, 0.99f})
        for (float v : {0.01f, 0.3f, 0.77f, 0.99f}) {
            SCOPED_TRACE(std::to_string(u) + ", " + std::to_string(v));
            WarpEngine::Point2f p;
            ASSERT_TRUE(engine.paramToPoint(u, v, p, false));
            float bu = -1, bv = -1;
            ASSERT_TRUE(engine.pointToParam(ktLinear::Point2d(p.x, p.y), bu, bv, false));
            EXPECT_NEAR(bu, u, 2e-4);
            EXPECT_NEAR(bv, v, 2e-4);
        }
    float u = 7, v = 7;
    // The point lies left of the quad, so the lookup fails and u keeps the 7 it held before.
    EXPECT_FALSE(engine.pointToParam(ktLinear::Point2d(-10, 50), u, v, true));
    EXPECT_EQ(u, 7.0f);

    // Outside every cell the nearest cell extrapolates: on the untouched
    // box the map is the box's own linear one.
    WarpEngine box;
    boxQuad(box, 0, 0, 100, 100);
    ASSERT_TRUE(box.generateGrip());
    WarpEngine::Point2f p;
    // The box is 100 wide, so u 1.1 continues the last cell to 110; below, -0.2 and -0.1 give -20
    // and -10.
    ASSERT_TRUE(box.paramToPoint(1.1f, 0.5f, p, true));
    EXPECT_NEAR(p.x, 110, 1e-2);
    EXPECT_NEAR(p.y, 50, 1e-2);
    ASSERT_TRUE(box.paramToPoint(-0.2f, -0.1f, p, true));
    EXPECT_NEAR(p.x, -20, 1e-2);
    EXPECT_NEAR(p.y, -10, 1e-2);
}

TEST(WarpEngine, TrapezoidIsForeshortenedByThePerspectiveStep) {
    WarpLines lines;
    WarpEngine engine;
    // Bottom 0..200 at y 0, top 50..150 at y 120: 33 grip rows.
    engine.setQuad(P3(50, 120, 0), P3(0, 0, 0), P3(200, 0, 0), P3(150, 120, 0));
    ASSERT_TRUE(engine.generateGrip());
    // The side edges are sqrt(50 * 50 + 120 * 120) = 130 long: 32 cells, 33 rows. The odd count
    // checked below makes row 16 the middle one.
    const int32_t mid = (engine.rows() - 1) / 2, C = engine.columns();
    ASSERT_EQ(engine.rows() % 2, 1);
    for (int32_t c = 0; c < C; ++c) {
        SCOPED_TRACE(c);
        const auto t = engine.params()[mid * C + c];
        // An evenly spaced v would be 0.5 in the middle row. Seen in perspective the top, half as
        // wide, lies farther away, so v falls below that: a true projection has 2v / (1 + v) =
        // 0.5, so v = 1/3, between the two limits.
        EXPECT_LT(t.y, 0.5f);
        EXPECT_GT(t.y, 0.2f);
    }
    // Corners keep their parameters.
    EXPECT_EQ(engine.params()[0].x, 0.0f);
    EXPECT_EQ(engine.params()[C - 1].x, 1.0f);
    EXPECT_EQ(engine.params()[(engine.rows() - 1) * C + C - 1].y, 1.0f);
}

TEST(WarpEngine, DegenerateQuadsStayFinite) {
    struct Case {
        const char* name;
        P3 lt, lb, rb, rt;
    };
    const Case cases[] = {
        {"top edge of zero length", P3(50, 80, 0), P3(0, 0, 0), P3(100, 0, 0), P3(50, 80, 0)},
        {"all corners on one line", P3(30, 30, 0), P3(0, 0, 0), P3(100, 100, 0), P3(60, 60, 0)},
        {"all corners in one point", P3(5, 5, 0), P3(5, 5, 0), P3(5, 5, 0), P3(5, 5, 0)},
        {"crossed", P3(100, 100, 0), P3(0, 0, 0), P3(0, 100, 0), P3(100, 0, 0)},
    };
    WarpLines lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WarpEngine engine;
        engine.setQuad(c.lt, c.lb, c.rb, c.rt);
        engine.setBias(0.3f, 0.6f);
        ASSERT_TRUE(engine.generateGrip());
        for (int32_t i = 0; i < engine.params().size(); ++i) {
            const auto t = engine.params()[i], p = engine.positions()[i];
            ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y)) << i;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << i;
        }
        P3 at;
        // A degenerate mesh may have no bias point; only one that is returned has to be finite.
        if (engine.getBiasPoint(at)) {
            EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
        }
    }
}

TEST(WarpEngine, EmptyEngineAnswersNothingAndSaysSo) {
    WarpLines lines;
    WarpEngine engine;
    P3 a, b, c, d;
    EXPECT_FALSE(engine.getQuad(a, b, c, d));
    WarpEngine::Point2f p;
    EXPECT_FALSE(engine.paramToPoint(0.5f, 0.5f, p, true));
    float u, v;
    EXPECT_FALSE(engine.pointToParam(ktLinear::Point2d(0, 0), u, v, true));
    engine.dumpParameters();
    EXPECT_EQ(captured(), "===== warpEngine parameters BEGIN====== \n"
                          "ERROR: invalid boundary points \n"
                          "ERROR: invalid Bias Position \n"
                          "===== warpEngine parameters END====== \n");
    captured().clear();
    boxQuad(engine, 0, 0, 10, 20);
    engine.dumpParameters();
    EXPECT_NE(captured().find("leftTop: (0, 20), leftBottom: (0, 0), rightBottom: (10, 0), "
                              "rightTop: (10, 20) \n"),
              std::string::npos)
        << captured();
    // No bias was set, so it stands at the middle of the 10 by 20 box. The point is reported
    // although the test itself does not call generateGrip.
    EXPECT_NE(captured().find("Bias: (5, 10) \n===== warpEngine parameters END====== \n"),
              std::string::npos)
        << captured();
}

TEST(DrawCoordTrianglesTask, GridRowsGoInBatchesOfSixteen) {
    // Row 0 forms a batch of its own and each further batch takes up to 16 rows, with two
    // triangles a row. Height 72 gives 18 cell rows: 1, 16 and 1, so 2, 32 and 2 triangles.
    struct Case {
        float h;
        std::vector<int32_t> batches;
    };
    // One cell a row (width 4): two triangles per grid row.
    const Case cases[] = {
        {4, {2}},         // 2 x 2 grips
        {68, {2, 32}},    // 18 grip rows: row 0, then rows 1 to 16
        {72, {2, 32, 2}}, // 19: a third batch after the loop
    };
    WarpLines lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        BatchQueue queue;
        WarpEngine engine;
        boxQuad(engine, 0, 0, 4, c.h);
        ASSERT_TRUE(engine.generateGrip());
        ASSERT_EQ(engine.columns(), 2);
        PolygonShader shader;
        engine.drawTriangles(&shader);
        EXPECT_EQ(queue.batches, c.batches);
        EXPECT_EQ(queue.begins, 1);
        EXPECT_EQ(queue.ends, 1);
        EXPECT_FALSE(shader.isThreaded());
        // The first triangle is (p00, p01, p11) of cell (0, 0), carrying
        // positions and the biased parameters.
        EXPECT_EQ(queue.first.v[0].x, 0.0);
        EXPECT_EQ(queue.first.v[1].x, 4.0);
        EXPECT_EQ(queue.first.v[1].u, 1.0);
        EXPECT_EQ(queue.first.v[2].y, double(engine.positions()[3].y));
        EXPECT_EQ(queue.first.v[2].v, double(engine.params()[3].y));
    }
    // The lines of all cases are collected; 19 rows by 2 columns belongs to the last, of height
    // 72.
    const std::string expected = "totally drawCoordTriangles <19, 2> time_cost: ";
    EXPECT_NE(captured().find(expected), std::string::npos);
}

TEST(DrawCoordTrianglesTask, ThreeChannelImagesDrawNothingAndEmptyGridsTouchNoQueue) {
    WarpLines lines;
    BatchQueue queue;
    std::vector<uint8_t> source(16 * 16 * 3, 200), target(16 * 16 * 3, 7);
    ilImageRef from(new ilDKMemoryImg(source.data(), ilSize(16, 16, 1, 3), DataType::UChar,
                                      DimensionOrder::Interleaved));
    ilImageRef to(new ilDKMemoryImg(target.data(), ilSize(16, 16, 1, 3), DataType::UChar,
                                    DimensionOrder::Interleaved));
    PolygonShader shader;
    ASSERT_TRUE(shader.setImages(from.get(), ImageBox(0, 0, 0, 16, 16, 1), to.get(),
                                 ImageBox(0, 0, 0, 16, 16, 1)));
    ASSERT_EQ(shader.bytesPerPixel(), 3);
    WarpEngine engine;
    boxQuad(engine, 0, 0, 16, 80);
    ASSERT_TRUE(engine.generateGrip());
    engine.drawTriangles(&shader);
    EXPECT_EQ(queue.ran, 3); // 20 cell rows: 1, 16 and 3
    // The batches ran with a source of 200s and a target of 7s, so an unchanged target shows that
    // nothing was drawn at three bytes a pixel.
    EXPECT_EQ(target, std::vector<uint8_t>(16 * 16 * 3, 7));

    captured().clear();
    WarpEngine empty;
    // An engine without a grid and a call without a shader both return before the queue is begun:
    // begins stays at the 1 from the first drawing, and no timing line is written.
    empty.drawTriangles(&shader);
    engine.drawTriangles(nullptr);
    EXPECT_EQ(queue.begins, 1);
    EXPECT_EQ(captured(), "");
}

// Without a sink the lines go to the channel log, never to the painter's
// console.
TEST(WarpDiagnostics, WithoutASinkEachLineGoesToTheWarpChannelAndNotToStandardOutput) {
    struct Case {
        const char* what;
        void (*run)(WarpEngine&);
        const char* line;
    };
    const Case cases[] = {
        {"grid", [](WarpEngine& e) { e.setCellSize(4); (void)e.generateGrip(); },
         "Warp|generateGrip time cost: "},
        {"dump", [](WarpEngine& e) { e.dumpParameters(); },
         "Warp|===== warpEngine parameters BEGIN====== \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WarpEngine engine;
        boxQuad(engine, 10, 20, 40, 30);
        // This test makes no WarpLines, so it sets no sink. The log is made after the quad, so
        // that it holds just what run writes.
        WarpLog log;
        testing::internal::CaptureStdout();
        c.run(engine);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // rfind with position 0 matches only at the start, so the text must begin with the channel
        // name and this line.
        EXPECT_EQ(log.text.rfind(c.line, 0), 0u) << log.text;
    }
}
