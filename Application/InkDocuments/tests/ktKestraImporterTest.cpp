// Where the pen-ink importer puts a document's samples on a canvas: the
// fit of the larger extent to the smaller side, the centring, the flip of
// y, the pressure scale, and documents without extent or beyond float
// range.

#include "Application/InkDocuments/EposDocument.h"
#include "Application/InkDocuments/ktKestraImporter.h"

#include "Components/PaintCore/Manager/StrokePointData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Epos::Point;

namespace {

struct Sample {
    // Doubles, so that a case can hold 1e300, a coordinate no float can represent.
    double x, y;
    // On the scale where 1023 comes out as a canvas pressure of 1.0.
    unsigned pressure;
};

struct Placed {
    float x, y, pressure;
};

/// A loaded one-layer document of one stroke through the samples.
Epos::Document documentOf(const std::vector<Sample>& samples) {
    Epos::Stroke stroke;
    for (const Sample& s : samples)
        stroke.append(Point(s.x, s.y, 0, s.pressure, 0, 0, 0));
    Epos::Layer layer;
    layer.append(stroke);
    Epos::Document document;
    document.append(layer);
    document.loaded.set(true);
    return document;
}

} // namespace

TEST(ktKestraImporter, FitsTheDocumentToTheCanvasCentredAndFlipped) {
    struct Case {
        const char* name;
        std::vector<Sample> samples;
        int32_t width, height;
        std::vector<Placed> expected;
    };
    // The positions follow from one scale, the smaller canvas side over the larger document
    // extent, applied around both centres with y turned over. In the first case it is 300 / 200 =
    // 1.5, so (0, 0), which lies 100 left of and 50 below the document centre (100, 50), lands at
    // 200 - 150 = 50 and 150 + 75 = 225. In the tall case it is 300 / 80 = 3.75, so x = 10 lands
    // at 200 - 37.5 = 162.5. Pressure is divided by 1023 and not capped: 2046 gives 2.0.
    const std::vector<Case> cases = {
        {"a wide document on a wide canvas: 200 units span 300 pixels",
         {{0, 0, 1023}, {100, 50, 512}, {200, 100, 0}},
         400,
         300,
         {{50, 225, 1.0f}, {200, 150, float(512.0 / 1023.0)}, {350, 75, 0.0f}}},
        {"the same document on a tall canvas: the width is the smaller side",
         {{0, 0, 1023}, {200, 100, 1023}},
         300,
         400,
         {{0, 275, 1.0f}, {300, 125, 1.0f}}},
        {"a tall document: its height spans the canvas height",
         {{10, -20, 100}, {30, 60, 2046}},
         400,
         300,
         {{162.5f, 300, float(100.0 / 1023.0)}, {237.5f, 0, 2.0f}}},
        {"one position: the canvas centre at the document's own scale",
         {{7, 7, 1023}, {7, 7, 1023}},
         400,
         300,
         {{200, 150, 1.0f}, {200, 150, 1.0f}}},
        {"a coordinate beyond float range: no sample lands anywhere",
         {{0, 0, 1023}, {1e300, 0, 1023}},
         400,
         300,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Epos::Document document = documentOf(c.samples);
        const ktKestraImporter::CanvasFit fit =
            ktKestraImporter::fitToCanvas(document, c.width, c.height);
        // The leftover point shows that canvasPoints replaces the vector's contents instead of
        // appending; the out-of-range case expects an empty result and would fail if this point
        // survived.
        std::vector<StrokePointData> points = {StrokePointData(-1, -1, -1)};
        ktKestraImporter::canvasPoints(document.items.front().items.front(), fit, points);
        // Fatal on a mismatch, because the loop below indexes c.expected by the position in
        // points.
        ASSERT_EQ(points.size(), c.expected.size());
        for (size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE("sample " + std::to_string(i));
            float x = 0, y = 0, pressure = 0;
            points[i].get(&x, &y, &pressure);
            EXPECT_NEAR(x, c.expected[i].x, 1e-3);
            EXPECT_NEAR(y, c.expected[i].y, 1e-3);
            EXPECT_FLOAT_EQ(pressure, c.expected[i].pressure);
        }
    }
}

// A document is painted only within the limits on layers, strokes and pen
// positions; past any of them it is refused with a reason naming it.
TEST(ktKestraImporter, DocumentsPastTheLimitsAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        int64_t layers, strokesPerLayer, pointsPerStroke;
        const char* reason; // empty: within the limits
    };
    // The limits count the whole document: 2 layers of 10000 / 2 + 1 = 5001 strokes make 10002,
    // and 2 strokes of 500001 positions make 1000002, though each layer or stroke alone stays
    // below the limit.
    const Case cases[] = {
        {"the most layers", ktKestraImporter::kMaxLayers, 1, 2, ""},
        {"one layer too many", ktKestraImporter::kMaxLayers + 1, 1, 2,
         "The pen-ink document has 101 layers; at most 100 are painted."},
        {"the most strokes", 1, ktKestraImporter::kMaxStrokes, 2, ""},
        {"one stroke too many", 2, ktKestraImporter::kMaxStrokes / 2 + 1, 2,
         "The pen-ink document has 10002 strokes; at most 10000 are painted."},
        {"too many pen positions", 1, 2, ktKestraImporter::kMaxPoints / 2 + 1,
         "The pen-ink document has 1000002 pen positions; at most 1000000 are painted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One stroke is built and appended for every stroke of the layer, and that layer for every
        // layer, so the totals are plain products of the three counts.
        Epos::Stroke stroke;
        for (int64_t i = 0; i < c.pointsPerStroke; ++i)
            stroke.append(Point(double(i), 0, 0, 512, 0, 0, 0));
        Epos::Layer layer;
        for (int64_t i = 0; i < c.strokesPerLayer; ++i)
            layer.append(stroke);
        Epos::Document document;
        for (int64_t i = 0; i < c.layers; ++i)
            document.append(layer);
        document.loaded.set(true);
        ktString::CString why;
        // An empty reason marks a case that must be accepted, and then why must stay empty as
        // well.
        EXPECT_EQ(ktKestraImporter::withinLimits(document, why), *c.reason == '\0');
        EXPECT_STREQ(why.asChar(), c.reason);
    }
}
