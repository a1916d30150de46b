#include "Components/PaintCore/Brushes/ShapeFillRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Components/PaintCore/Brushes/Shape.h"
#include "Components/PaintCore/Brushes/ShapeImageParms.h"
#include "Components/PaintCore/Brushes/tests/ShapeTestSupport.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"

namespace {

using Point = std::pair<float, float>;

/// The closed outline through the points, as a new[] array.
ShapeEdge* outline(const std::vector<std::vector<Point>>& loops, int32_t& count) {
    count = 0;
    for (const auto& loop : loops)
        count += int32_t(loop.size());
    auto* edges = new ShapeEdge[size_t(count)];
    int32_t k = 0;
    for (const auto& loop : loops)
        for (size_t i = 0; i < loop.size(); ++i) {
            const Point& a = loop[i];
            const Point& b = loop[(i + 1) % loop.size()];
            edges[k++] = {a.first, a.second, b.first - a.first, b.second - a.second};
        }
    return edges;
}

std::vector<Point> square(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

/// Renders the loops over the box and reads the mask back.
std::vector<uint8_t> render(const std::vector<std::vector<Point>>& loops, const ImageBox& box) {
    int32_t count = 0;
    ShapeEdge* edges = outline(loops, count);
    ShapeFillRenderer renderer(edges, count, box);
    EXPECT_NE(renderer.mask(), nullptr);
    std::vector<uint8_t> out(size_t(box.nx) * box.ny, 0xEE);
    EXPECT_EQ(renderer.mask()->readRegion(box.x, box.y, 0, box.nx, box.ny, 1, out.data(), box.x,
                                          box.y, 0, box.nx, box.ny, 1, nullptr),
              0);
    return out;
}

/// Collects the paged store's printed diagnostics while alive.
struct Printed {
    Printed() { setOXRPrintSink(collect, this); }
    ~Printed() { setOXRPrintSink(nullptr, nullptr); }
    static void collect(const char* text, void* self) { static_cast<Printed*>(self)->text += text; }
    std::string text;
};

} // namespace

TEST(ShapeFillRenderer, SquareInteriorAndLastRow) {
    // A square larger than the box: every pixel full but the last row and
    // the last column (crossings are clamped to the last column's start).
    const ImageBox box(3, -2, 0, 12, 9, 1);
    const std::vector<uint8_t> full = render({square(-5.1f, -9.3f, 40.2f, 30.7f)}, box);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 12; ++x)
            ASSERT_EQ(full[size_t(y) * 12 + x], (y == 8 || x == 11) ? 0 : 255) << x << "," << y;

    // A square inside: interior 255, outside 0, edges in between.
    const ImageBox b(0, 0, 0, 16, 16, 1);
    const std::vector<uint8_t> m = render({square(2.1f, 3.1f, 12.1f, 11.1f)}, b);
    for (int32_t y = 4; y < 11; ++y)
        for (int32_t x = 3; x < 12; ++x)
            ASSERT_EQ(m[size_t(y) * 16 + x], 255) << x << "," << y;
    for (int32_t x = 0; x < 16; ++x) {
        EXPECT_EQ(m[size_t(1) * 16 + x], 0);
        EXPECT_EQ(m[size_t(13) * 16 + x], 0);
    }
    EXPECT_GT(m[size_t(6) * 16 + 2], 200); // 0.9 covered
    EXPECT_LT(m[size_t(6) * 16 + 12], 40); // 0.1 covered
}

TEST(ShapeFillRenderer, EvenOddOverlaps) {
    const ImageBox b(0, 0, 0, 20, 20, 1);
    // Two overlapping squares in one list: the overlap stays empty.
    const std::vector<uint8_t> m =
        render({square(2.1f, 2.1f, 10.1f, 10.1f), square(6.1f, 6.1f, 14.1f, 14.1f)}, b);
    EXPECT_EQ(m[size_t(4) * 20 + 4], 255);
    EXPECT_EQ(m[size_t(8) * 20 + 8], 0);
    EXPECT_EQ(m[size_t(12) * 20 + 12], 255);
    // A figure eight (bow tie): two lobes, empty between them.
    const std::vector<uint8_t> eight =
        render({{{0.3f, 0.3f}, {10.3f, 10.3f}, {10.3f, 0.3f}, {0.3f, 10.3f}}}, b);
    EXPECT_EQ(eight[size_t(5) * 20 + 1], 255);
    EXPECT_EQ(eight[size_t(5) * 20 + 9], 255);
    EXPECT_EQ(eight[size_t(2) * 20 + 5], 0);
    EXPECT_EQ(eight[size_t(8) * 20 + 5], 0);
}

TEST(ShapeFillRenderer, NarrowSpansAndFullPixels) {
    std::vector<uint16_t> sums(8, 0);
    std::vector<uint8_t> line(8, 0);
    const float narrow[] = {3.1f, 3.102f};
    ShapeFillRenderer::accumulateSpans(narrow, 2, sums.data(), line.data());
    EXPECT_EQ(sums, std::vector<uint16_t>(8, 0));
    const float wide[] = {1.5f, 4.25f};
    ShapeFillRenderer::accumulateSpans(wide, 2, sums.data(), line.data());
    EXPECT_EQ(line, (std::vector<uint8_t>{0, 127, 255, 255, 63, 0, 0, 0}));
    EXPECT_EQ(sums[1], 127);
    // Both ends in one pixel: its sum holds both end coverages.
    const float inOne[] = {6.2f, 6.9f};
    ShapeFillRenderer::accumulateSpans(inOne, 2, sums.data(), line.data());
    EXPECT_EQ(sums[6], 204 + 229);
    EXPECT_EQ(line[6], 229);

    // Five such lines sum above 5 x 255: the pixel keeps 255 rather than a
    // wrapped byte. A thin sliver, narrower than a pixel, inside one column
    // of five rows.
    int32_t count = 0;
    ShapeEdge* edges = outline({square(6.05f, -3.3f, 6.95f, 20.7f)}, count);
    ShapeFillRenderer renderer(edges, count, ImageBox(0, 0, 0, 10, 6, 1));
    std::vector<uint8_t> out(60, 0xEE);
    ASSERT_EQ(
        renderer.mask()->readRegion(0, 0, 0, 10, 6, 1, out.data(), 0, 0, 0, 10, 6, 1, nullptr), 0);
    // (Row 4 lies over the uncovered last row: the column pass refines it.)
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(out[size_t(y) * 10 + 6], 255) << y;
}

TEST(ShapeFillRenderer, SampleLinesAlongEdgesAndThroughVertices) {
    Printed printed;
    // A square on the quarter positions: lines along its top and bottom
    // meet only the two sides that end there (no retry, no message).
    const std::vector<uint8_t> m = render({square(2, 2, 8, 8)}, ImageBox(0, 0, 0, 10, 10, 1));
    for (int32_t y = 2; y < 8; ++y)
        for (int32_t x = 2; x < 8; ++x)
            ASSERT_EQ(m[size_t(y) * 10 + x], 255) << x << "," << y;
    // The line along the bottom edge counts for the row below it too.
    EXPECT_EQ(m[size_t(8) * 10 + 5], 255 / 5);
    EXPECT_EQ(m[size_t(9) * 10 + 5], 0);
    // A vertex on a sample line in the middle of one side: the odd count
    // is retried just off the line, silently.
    const std::vector<uint8_t> t = render(
        {{{1.1f, 1.1f}, {9.1f, 1.1f}, {5.1f, 3.0f}, {1.1f, 8.1f}}}, ImageBox(0, 0, 0, 10, 10, 1));
    EXPECT_EQ(t[size_t(2) * 10 + 2], 255);
    EXPECT_EQ(printed.text, "");
    // A lone edge is never closed: the message, and the line left out.
    int32_t count = 0;
    auto* edges = new ShapeEdge[1]{{2.3f, 0.3f, 3.0f, 5.0f}};
    count = 1;
    ShapeFillRenderer open(edges, count, ImageBox(0, 0, 0, 8, 6, 1));
    EXPECT_NE(printed.text.find("Odd number of Horizontal intersection points! 1.000000, 1\n"),
              std::string::npos);
    EXPECT_NE(printed.text.find("Odd number of Vertical intersection points! "), std::string::npos);
}

TEST(ShapeFillRenderer, EdgeClass) {
    // 3 x 3 around the centre (index 4).
    struct Case {
        const char* name;
        std::vector<uint8_t> b;
        int32_t pos, expected;
    };
    const std::vector<Case> cases = {
        {"across", {9, 9, 9, 0, 100, 255, 9, 9, 9}, 4, 1},
        {"down", {9, 255, 9, 9, 100, 9, 9, 0, 9}, 4, 2},
        {"both", {9, 255, 9, 0, 100, 255, 9, 0, 9}, 4, 3},
        {"left diagonal", {0, 9, 9, 9, 100, 9, 255, 9, 9}, 4, 2},
        {"right diagonal", {9, 9, 255, 9, 100, 9, 9, 9, 0}, 4, 2},
        {"nothing", {9, 9, 9, 9, 100, 9, 9, 9, 9}, 4, 0},
        {"first row or index w", {0, 9, 9, 255, 100, 0, 9, 9, 9}, 3, 0},
        {"last row", {9, 9, 9, 0, 100, 255, 0, 9, 255}, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShapeFillRenderer::edgeClass(c.b.data(), c.pos, 3, 3), c.expected);
    }
}

TEST(ShapeFillRenderer, RidgeRules) {
    // Without edges the column pass only smooths ridges along rows.
    struct Case {
        const char* name;
        std::vector<uint8_t> row, expected;
    };
    const std::vector<Case> cases = {
        // In place, left to right: the 60 then meets rule 2 with the new 50.
        {"rule 1: up after a hole", {0, 0, 100, 50, 60, 0, 0}, {0, 0, 50, 50, 50, 0, 0}},
        {"rule 2: down before a hole", {0, 60, 50, 100, 0, 0, 0}, {0, 60, 50, 50, 0, 0, 0}},
        {"rule 3: after full", {0, 255, 100, 150, 140, 0, 0}, {0, 255, 150, 150, 140, 0, 0}},
        {"rule 4: before full", {0, 140, 150, 100, 255, 0, 0}, {0, 140, 150, 150, 255, 0, 0}},
        {"no rule", {0, 10, 100, 200, 30, 0, 0}, {0, 10, 100, 200, 30, 0, 0}},
    };
    ShapeFillRenderer none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> row = c.row;
        none.fillColumns(ImageBox(0, 0, 0, 7, 1, 1), row.data());
        EXPECT_EQ(row, c.expected);
    }
    std::vector<float> crossings;
    EXPECT_FALSE(none.intersect(0, 1, 5, 1, 0, 5, crossings));
}

TEST(ShapeFillRenderer, FillOpacityAndEmptyRenderers) {
    int32_t count = 0;
    ShapeEdge* edges = outline({square(0.1f, 0.1f, 3.9f, 3.9f)}, count);
    ShapeFillRenderer renderer(edges, count, ImageBox(0, 0, 0, 4, 4, 1));
    EXPECT_EQ(renderer.edgeCount(), 4);
    std::vector<uint8_t> buffer = {255, 100, 3, 0};
    ShapeImageParms parms(ShapePaint);
    parms.setFillOpacity(0.997f);
    renderer.applyFillOpacity(&parms, ImageBox(0, 0, 0, 4, 1, 1), buffer.data());
    EXPECT_EQ(buffer, (std::vector<uint8_t>{255, 100, 3, 0}));
    parms.setFillOpacity(0.5f);
    renderer.applyFillOpacity(&parms, ImageBox(0, 0, 0, 4, 1, 1), buffer.data());
    EXPECT_EQ(buffer, (std::vector<uint8_t>{127, 50, 1, 0}));
    uint8_t back[4] = {};
    ASSERT_EQ(renderer.mask()->readRegion(0, 0, 0, 4, 1, 1, back, 0, 0, 0, 4, 1, 1, nullptr), 0);
    EXPECT_EQ(back[0], 127);

    // Without edges the mask is all zero.
    ShapeFillRenderer empty(nullptr, 0, ImageBox(0, 0, 0, 5, 5, 1));
    std::vector<uint8_t> out(25, 0xEE);
    ASSERT_EQ(empty.mask()->readRegion(0, 0, 0, 5, 5, 1, out.data(), 0, 0, 0, 5, 5, 1, nullptr), 0);
    EXPECT_EQ(out, std::vector<uint8_t>(25, 0));
    ImageBox bounds(1, 1, 1, 1, 1, 1);
    empty.getBounds(&bounds, nullptr);
    EXPECT_EQ(bounds, ImageBox(0, 0, 0, 0, 0, 0));
}

TEST(ShapeFillRenderer, AShapesFillComesFromTheHostsOutline) {
    ShapeHost host;
    Hold<ShapeImageParms> parms(new ShapeImageParms(ShapePaint));
    Hold<Shape> shape(
        new Shape(nullptr, host.makeCurve({{10, 10, 30, 10, 30, 30, 10, 30}}), nullptr, parms.p));
    ShapeFillRenderer& renderer = *shape->fillRenderer;
    ImageBox box;
    renderer.getBounds(&box, shape.p);
    // From the box (10, 10)..(30, 30): 10 - 2 = 8; trunc(30 + 3) - 8 + 1 = 26.
    EXPECT_EQ(box, ImageBox(8, 8, 0, 26, 26, 1));
    EXPECT_EQ(host.tessellations, 1) << "the host may adjust the box";

    renderer.buildMask(shape.p);
    EXPECT_EQ(renderer.maskDirty, 0) << "not dirty: nothing built";
    EXPECT_EQ(renderer.mask(), nullptr);
    renderer.maskDirty = 1;
    renderer.buildMask(shape.p);
    EXPECT_EQ(renderer.maskDirty, 0);
    EXPECT_EQ(renderer.edgeCount(), 4);
    EXPECT_EQ(readMask(renderer.mask(), ImageBox(20, 20, 0, 1, 1, 1))[0], 255);
    EXPECT_EQ(readMask(renderer.mask(), ImageBox(5, 20, 0, 1, 1, 1))[0], 0);

    // Half opacity halves the coverage.
    parms->setFillOpacity(0.5f);
    renderer.maskDirty = 1;
    renderer.buildMask(shape.p);
    EXPECT_EQ(readMask(renderer.mask(), ImageBox(20, 20, 0, 1, 1, 1))[0], 127);

    // Inverted: the outline's inside is empty, everything else covered.
    parms->setFillOpacity(1.0f);
    parms->setInverted(true);
    renderer.maskDirty = 1;
    renderer.buildMask(shape.p);
    EXPECT_EQ(readMask(renderer.mask(), ImageBox(20, 20, 0, 1, 1, 1))[0], 0);
    EXPECT_EQ(readMask(renderer.mask(), ImageBox(5, 20, 0, 1, 1, 1))[0], 255);
    EXPECT_EQ(readMask(renderer.mask(), ImageBox(500, 400, 0, 1, 1, 1))[0], 255);

    // Fill off: an empty mask, no longer dirty.
    parms->setInverted(false);
    parms->setFillEnabled(false);
    renderer.maskDirty = 1;
    renderer.buildMask(shape.p);
    EXPECT_EQ(renderer.maskDirty, 0);
    ASSERT_NE(renderer.mask(), nullptr);
    EXPECT_EQ(readMask(renderer.mask(), ImageBox(20, 20, 0, 1, 1, 1))[0], 0);

    // Without the host's box the box is zero.
    host.withoutCurveServices();
    renderer.getBounds(&box, shape.p);
    EXPECT_EQ(box, ImageBox(0, 0, 0, 0, 0, 0));
    renderer.getBounds(&box, nullptr);
    EXPECT_EQ(box, ImageBox(0, 0, 0, 0, 0, 0));
}

TEST(ShapeFillRenderer, RenderLimitsTheMaskToTheClipBox) {
    ShapeHost host;
    Hold<ShapeImageParms> parms(new ShapeImageParms(ShapePaint));
    parms->setClipEnabled(true);
    parms->setClipBox(0, 0, 0, 16, 16, 1);
    Hold<Shape> shape(
        new Shape(nullptr, host.makeCurve({{2, 2, 40, 2, 40, 40, 2, 40}}), nullptr, parms.p));
    std::vector<uint32_t> canvas(64 * 64, 0u);
    ilImageRef target(new ilDKMemoryImg(canvas.data(), ilSize(64, 64, 1, 4), DataType::UChar,
                                        DimensionOrder::Interleaved));
    auto* ops = new PaintOps(target.get(), 1);
    ops->ref();
    ShapeFillRenderer& renderer = *shape->fillRenderer;
    renderer.maskDirty = 1;
    renderer.render(ops, shape.p);
    EXPECT_EQ(readMask(renderer.mask(), ImageBox(10, 10, 0, 1, 1, 1))[0], 255);
    EXPECT_EQ(readMask(renderer.mask(), ImageBox(20, 10, 0, 1, 1, 1))[0], 0);
    // Not dirty: the mask is kept as it is.
    ilImage* mask = renderer.mask();
    renderer.render(ops, shape.p);
    EXPECT_EQ(renderer.mask(), mask);
    ops->unref();
}

namespace {

/// Outlines that stress the kept edges: a 37-ray star of many points, a
/// zigzag crossing itself, a loop with repeated points and edges along the
/// sample lines, and two overlapping loops.
std::vector<std::vector<std::vector<Point>>> stressOutlines() {
    std::vector<Point> star;
    for (int i = 0; i < 1500; ++i) {
        const double t = 2.0 * M_PI * i / 1500.0;
        const double r = 20.0 + 9.0 * std::sin(37.0 * t);
        star.emplace_back(float(32 + r * std::cos(t)), float(32 + r * std::sin(t)));
    }
    std::vector<Point> zigzag;
    for (int i = 0; i < 40; ++i)
        zigzag.emplace_back(float(3 + (i % 2) * 50) + 0.37f * float(i), 2.5f + 1.5f * float(i));
    std::vector<Point> repeated = {{5, 5},   {5, 5},     {30, 5},   {30, 5},    {30.25f, 20},
                                   {12, 20}, {12, 40.5}, {4, 40.5}, {4.75f, 5}, {5, 5}};
    return {{star},
            {zigzag},
            {repeated},
            {square(4.3f, 6.1f, 50.7f, 40.2f), square(20.2f, 3.3f, 60.6f, 58.9f)}};
}

/// The crossings of every sample line through all the edges, the whole
/// outline scanned per line, as the reference for the kept edges.
std::vector<float> allCrossings(const ShapeFillRenderer& r, bool rows, float line, float start,
                                float hi) {
    std::vector<float> out;
    if (rows)
        r.intersect(start, line, start + hi, line, 0.0f, hi, out);
    else
        r.intersect(line, start, line, start + hi, 0.0f, hi, out);
    std::sort(out.begin(), out.end());
    return out;
}

/// The row pass as a plain scan of every edge on every sample line.
std::vector<uint8_t> referenceRows(const ShapeFillRenderer& r, const ImageBox& box) {
    std::vector<uint8_t> out(size_t(box.nx) * box.ny, 0);
    std::vector<uint8_t> line(size_t(box.nx), 0);
    std::vector<uint16_t> sums(size_t(box.nx), 0);
    const float hi = float(box.nx - 1);
    int counter = 0;
    for (float t = float(box.y); t < float(box.y + box.ny); t += 0.25f) {
        std::vector<float> c = allCrossings(r, true, t, float(box.x), hi);
        for (int k = 0; c.size() % 2 != 0 && k < 19; ++k)
            c = allCrossings(r, true, float(double(t) + double(k - 10) * 0.001), float(box.x), hi);
        if (c.size() % 2 == 0) {
            std::fill(line.begin(), line.end(), 0);
            ShapeFillRenderer::accumulateSpans(c.data(), int32_t(c.size()), sums.data(),
                                               line.data());
        }
        if (++counter == 5) {
            const int row = int(t - float(box.y)) - 1;
            for (int i = 0; i < box.nx; ++i)
                out[size_t(row) * box.nx + i] = uint8_t(std::min((sums[i] * 13108u) >> 16, 255u));
            for (int i = 0; i < box.nx; ++i)
                sums[i] = line[i];
            std::fill(line.begin(), line.end(), 0);
            counter = 1;
        }
    }
    return out;
}

/// The column pass and the ridge smoothing as plain scans over every pixel
/// of the row pass' result: each column's sample lines through every edge,
/// each partly covered pixel refined by its edge class, then each row's
/// single-pixel ridges levelled.
void referenceColumns(const ShapeFillRenderer& r, const ImageBox& box, std::vector<uint8_t>& b) {
    const int w = box.nx, h = box.ny;
    std::vector<uint8_t> line(size_t(h), 0);
    std::vector<uint16_t> sums(size_t(h), 0);
    const float hi = float(h - 1);
    int counter = 0;
    for (float t = float(box.x); t < float(box.x + box.nx); t += 0.25f) {
        std::vector<float> c = allCrossings(r, false, t, float(box.y), hi);
        for (int k = 0; c.size() % 2 != 0 && k < 19; ++k)
            c = allCrossings(r, false, float(double(t) + double(k - 10) * 0.001), float(box.y), hi);
        if (c.size() % 2 == 0) {
            std::fill(line.begin(), line.end(), 0);
            ShapeFillRenderer::accumulateSpans(c.data(), int32_t(c.size()), sums.data(),
                                               line.data());
        }
        if (++counter == 5) {
            const int col = int(t - float(box.x)) - 1;
            for (int y = 0; y < h; ++y) {
                const unsigned v = std::min((std::min(sums[y] + 0u, 1275u) * 13108u) >> 16, 255u);
                const int pos = col + y * w;
                if (v <= 2 || v >= 253)
                    continue;
                const int kind = ShapeFillRenderer::edgeClass(b.data(), pos, w, h);
                if (kind == 2)
                    b[size_t(pos)] = uint8_t(v);
                else if (kind == 3)
                    b[size_t(pos)] = uint8_t((b[size_t(pos)] + v) >> 1);
            }
            for (int y = 0; y < h; ++y)
                sums[y] = line[y];
            std::fill(line.begin(), line.end(), 0);
            counter = 1;
        }
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.data() + size_t(y) * w;
        for (int j = 2; j <= w - 3; ++j) {
            const uint8_t p = row[j];
            if (p == 0 || p == 255)
                continue;
            const uint8_t l1 = row[j - 1], l2 = row[j - 2], r1 = row[j + 1], r2 = row[j + 2];
            if (l1 == 0 && r1 > 0 && r1 < p && r2 >= r1)
                row[j] = r1;
            else if (r1 == 0 && l1 > 0 && l1 < p && l2 >= l1)
                row[j] = l1;
            else if (l1 == 255 && p < r1 && r1 < 255 && r2 <= r1)
                row[j] = r1;
            else if (r1 == 255 && p < l1 && l1 < 255 && l2 <= l1)
                row[j] = l1;
        }
    }
}

} // namespace

TEST(ShapeFillRenderer, KeptEdgesMeetTheSameCrossingsAsEveryEdge) {
    for (const auto& loops : stressOutlines()) {
        int32_t count = 0;
        ShapeEdge* edges = outline(loops, count);
        ShapeFillRenderer r(edges, count, ImageBox(0, 0, 0, 0, 0, 1));
        ASSERT_EQ(r.edgeCount(), count);
        for (bool rows : {true, false}) {
            ShapeFillRenderer::ActiveEdges kept(r, rows);
            std::vector<float> got;
            for (float t = -1.0f; t < 66.0f; t += 0.25f) {
                kept.advance(t);
                // The line itself and the retries just off it.
                for (int k = -10; k <= 10; k += 2) {
                    const float at = float(double(t) + double(k) * 0.001);
                    kept.crossings(at, 0.0f, 0.0f, 64.0f, got);
                    std::sort(got.begin(), got.end());
                    ASSERT_EQ(got, allCrossings(r, rows, at, 0.0f, 64.0f))
                        << (rows ? "row " : "column ") << at << " of an outline of " << count;
                }
            }
        }
    }
}

TEST(ShapeFillRenderer, RowPassMatchesAScanOfEveryEdge) {
    const ImageBox box(-2, -1, 0, 68, 66, 1);
    for (const auto& loops : stressOutlines()) {
        int32_t count = 0;
        ShapeEdge* edges = outline(loops, count);
        ShapeFillRenderer r(edges, count, ImageBox(0, 0, 0, 0, 0, 1));
        ASSERT_EQ(r.edgeCount(), count);
        std::vector<uint8_t> rows(size_t(box.nx) * box.ny, 0);
        r.fillRows(box, rows.data());
        EXPECT_EQ(rows, referenceRows(r, box)) << "outline of " << count;
    }
}

TEST(ShapeFillRenderer, AnEdgeOfNoNumberIsNeverMet) {
    int32_t count = 0;
    ShapeEdge* edges = outline({square(2.3f, 2.3f, 8.7f, 8.7f)}, count);
    edges[1].dy = std::nanf("");
    ShapeFillRenderer r(edges, count, ImageBox(0, 0, 0, 0, 0, 1));
    ShapeFillRenderer::ActiveEdges kept(r, true);
    std::vector<float> got;
    kept.advance(5.0f);
    kept.crossings(5.0f, 0.0f, 0.0f, 10.0f, got);
    EXPECT_EQ(got, allCrossings(r, true, 5.0f, 0.0f, 10.0f));
    EXPECT_EQ(got.size(), 1u);
}

TEST(ShapeFillRenderer, WholeMaskMatchesAScanOfEveryPixel) {
    // The stress outlines in a box just round them, and a wide star whose
    // rows and columns run over many 64-pixel words, in a box that does not
    // start at a word's edge.
    std::vector<std::pair<std::vector<std::vector<Point>>, ImageBox>> cases;
    for (const auto& loops : stressOutlines())
        cases.emplace_back(loops, ImageBox(-2, -1, 0, 68, 66, 1));
    std::vector<Point> wide;
    for (int i = 0; i < 3000; ++i) {
        const double t = 2.0 * M_PI * i / 3000.0;
        const double r = 110.0 + 60.0 * std::sin(23.0 * t);
        wide.emplace_back(float(161.3 + 1.2 * r * std::cos(t)), float(123.7 + r * std::sin(t)));
    }
    cases.emplace_back(std::vector<std::vector<Point>>{wide}, ImageBox(-7, 3, 0, 341, 246, 1));
    for (const auto& [loops, box] : cases) {
        int32_t count = 0;
        ShapeEdge* edges = outline(loops, count);
        ShapeFillRenderer r(edges, count, ImageBox(0, 0, 0, 0, 0, 1));
        std::vector<uint8_t> got(size_t(box.nx) * box.ny, 0);
        r.fillRows(box, got.data());
        r.fillColumns(box, got.data());
        std::vector<uint8_t> want = referenceRows(r, box);
        referenceColumns(r, box, want);
        EXPECT_EQ(got, want) << "outline of " << count << " in a box " << box.nx << " wide";
    }
}
