/*
 * Runs straight lines across a rectangular planar face and checks where and how they cross its
 * boundary. Every line exists both in (u, v) and in 3-D. In most tests the crossings are computed
 * edge by edge, merged into one ring ordered along the line, and flattened into a vector for
 * checking; the snapping test uses the crossings of a single edge. The ring owns its records, and
 * each test frees the ring, the two curves and the face at its end.
 */
#include "Components/Geometry/IntersectionCurves/agBxingCross.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using agffxtest::V3;

// The plane z = 0 with (u, v) = (x, y) over [0, 4] x [0, 2], as a face
// with its natural boundary (3-D edges included).
AG_FACE* bxcrossTestFace() {
    AG_SURFACE* srf = agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 4, 2});
    return agffxtest::face(srf, 0, true);
}

// One line in both spaces. The two curves share the parameter range [0, 1], so a crossing has the
// same parameter on either, which is why tp and t3 are expected to agree.
struct BxcrossTestLine {
    AG_CURVE* uv;
    AG_CURVE* xyz;
};

// On this plane u = x and v = y, so the same end coordinates serve both curves, with z = 0 added
// in 3-D. A parameter is then simply the fraction of the way from the first point to the second.
BxcrossTestLine bxcrossTestLine(double x0, double y0, double x1, double y1) {
    const double a2[2] = {x0, y0}, b2[2] = {x1, y1};
    const double a3[3] = {x0, y0, 0}, b3[3] = {x1, y1, 0};
    return {ag_curve_line_on(0, 1, a2, b2, 2), ag_curve_line_on(0, 1, a3, b3, 3)};
}

// The crossings with every edge of every loop, merged in ring order.
AG_BXING* bxcrossTestAll(AG_FACE* face, const BxcrossTestLine& c) {
    AG_BXING* all = nullptr;
    // Edges form a closed ring, so the inner loop ends on coming back to te0. The outer loop stops
    // either at a null next or on returning to the first boundary.
    AG_BOUNDARY* b = face->ob;
    do {
        AG_TEDGE* te = b->te0;
        do {
            AG_BXING* r = ag_tedge_xcurve_crossings(c.uv, c.xyz, te, 1e-6);
            // The merge takes over the records of r, so only the collected ring has to be freed
            // later.
            ag_bxing_rings_merge(&r, &all, c.uv, static_cast<AG_SURFACE*>(face->srf), 1e-6);
            te = te->next;
        } while (te != b->te0);
        b = b->next;
    } while (b != nullptr && b != face->ob);
    return all;
}

// The vector only borrows the records, and its pointers die with the ring. The limit of 50 ends
// the walk if a damaged ring never leads back to its head.
std::vector<AG_BXING*> bxcrossTestRecords(AG_BXING* ring) {
    std::vector<AG_BXING*> out;
    if (ring == nullptr)
        return out;
    AG_BXING* r = ring;
    do {
        out.push_back(r);
        r = r->next;
    } while (r != ring && out.size() < 50);
    return out;
}

} // namespace

TEST(BxingCross, ALineAcrossTheFaceCrossesTwoSidesInOrder) {
    AG_FACE* face = bxcrossTestFace();
    // From (-1, 1) to (5, 1): in at u = 0 (tp 1/6), out at u = 4 (tp 5/6).
    BxcrossTestLine c = bxcrossTestLine(-1, 1, 5, 1);
    AG_BXING* ring = bxcrossTestAll(face, c);
    std::vector<AG_BXING*> r = bxcrossTestRecords(ring);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0]->tp, 1.0 / 6, 1e-9);
    EXPECT_NEAR(r[1]->tp, 5.0 / 6, 1e-9);
    EXPECT_NEAR(r[0]->uvp[0], 0, 1e-9);
    EXPECT_NEAR(r[1]->uvp[0], 4, 1e-9);
    EXPECT_NEAR(r[0]->t3, 1.0 / 6, 1e-9);
    EXPECT_NEAR(r[1]->P3[0], 4, 1e-9);
    EXPECT_LT(r[0]->d3, 1e-9);
    EXPECT_NE(r[0]->tedge, r[1]->tedge);
    EXPECT_EQ(r[0]->face, face);
    // With markers at the curve's ends the gaps are classified: outside,
    // inside, outside.
    const double uv0[2] = {-1, 1}, uv1[2] = {5, 1};
    // The markers sit at parameters 0 and 1, before the first crossing and after the last, so that
    // the outer gaps also have a record at both ends. Their inner statuses start as 1, and the
    // classification has to turn them into -1.
    AG_BXING* start =
        ag_bxing_new(nullptr, face, nullptr, 0, nullptr, 0, uv0, AG_BXING_MISSING, nullptr,
                     AG_BXING_MISSING, nullptr, AG_BXING_MISSING, nullptr, 0, 0, -3, 1, 1);
    AG_BXING* end =
        ag_bxing_new(nullptr, face, nullptr, 1, nullptr, 1, uv1, AG_BXING_MISSING, nullptr,
                     AG_BXING_MISSING, nullptr, AG_BXING_MISSING, nullptr, 0, 0, 1, 3, 1);
    ag_bxing_ring_insert(&start, &ring, 1e-9);
    ag_bxing_ring_insert(&end, &ring, 1e-9);
    EXPECT_EQ(ag_bxing_ring_classify(ring, c.uv, face), 0);
    r = bxcrossTestRecords(ring);
    ASSERT_EQ(r.size(), 4u);
    // The "to" of one record and the "from" of the next describe the same gap, so they must agree:
    // -1 for the gaps outside the face, 1 for the one inside.
    EXPECT_EQ(r[0]->to, -1);
    EXPECT_EQ(r[1]->from, -1);
    EXPECT_EQ(r[1]->to, 1);
    EXPECT_EQ(r[2]->from, 1);
    EXPECT_EQ(r[2]->to, -1);
    EXPECT_EQ(r[3]->from, -1);
    ag_bxing_ring_free(&ring);
    ag_free(&c.uv);
    ag_free(&c.xyz);
    ag_free(&face);
}

TEST(BxingCross, ARunAlongAnEdgeIsAnOverlapPairEndingAtTheVertex) {
    AG_FACE* face = bxcrossTestFace();
    // Along the bottom side from u = 1 to its corner (4, 0), then beyond.
    BxcrossTestLine c = bxcrossTestLine(1, 0, 6, 0);
    AG_BXING* ring = bxcrossTestAll(face, c);
    std::vector<AG_BXING*> r = bxcrossTestRecords(ring);
    ASSERT_GE(r.size(), 2u);
    // The line already starts on the edge, so the overlap opens at parameter 0. It closes at the
    // corner, at (4 - 1) / (6 - 1) = 0.6.
    EXPECT_NEAR(r[0]->tp, 0, 1e-9);
    EXPECT_EQ(r[0]->to, 0);
    EXPECT_EQ(r.back()->from, 0);
    EXPECT_NEAR(r.back()->tp, 0.6, 1e-9);
    EXPECT_EQ(r.back()->to, 4);
    ag_bxing_ring_free(&ring);
    ag_free(&c.uv);
    ag_free(&c.xyz);
    ag_free(&face);
}

TEST(BxingCross, SnappingMovesARecordOntoItsEdgesEnd) {
    AG_FACE* face = bxcrossTestFace();
    // The line runs 1e-9 above the bottom side, so it meets an upright side 1e-9 away from the
    // corner, well within the snapping tolerance of 1e-6.
    BxcrossTestLine c = bxcrossTestLine(-1, 1e-9, 5, 1e-9);
    AG_TEDGE* te = face->ob->te0;
    AG_BXING* ring = ag_tedge_xcurve_crossings(c.uv, c.xyz, te->prev, 1e-6);
    ASSERT_NE(ring, nullptr);
    AG_BXING* rec = ring;
    const double before[3] = {rec->Pe[0], rec->Pe[1], rec->Pe[2]};
    ag_bxing_snap_tedge_end(rec, 1e-6);
    double S[3], E[3];
    ASSERT_GE(ag_curve_end_point(static_cast<AG_CURVE*>(te->prev->edge), 0, S), 0);
    ASSERT_GE(ag_curve_end_point(static_cast<AG_CURVE*>(te->prev->edge), 1, E), 0);
    // The comparison is exact on purpose: snapping must put the edge's own end point into the
    // record, not merely come close. Either end is accepted, so the test does not depend on the
    // edge's direction.
    const bool onEnd =
        (rec->Pe[0] == S[0] && rec->Pe[1] == S[1]) || (rec->Pe[0] == E[0] && rec->Pe[1] == E[1]);
    EXPECT_TRUE(onEnd) << before[0] << " " << before[1];
    ag_bxing_ring_free(&ring);
    ag_free(&c.uv);
    ag_free(&c.xyz);
    ag_free(&face);
}

TEST(BxingCross, ACrossingAtAVertexIsMergedFromItsTwoEdges) {
    AG_FACE* face = bxcrossTestFace();
    // Through the corner (0, 0), out through the top side at (2, 2).
    BxcrossTestLine c = bxcrossTestLine(-1, -1, 3, 3);
    AG_BXING* ring = bxcrossTestAll(face, c);
    std::vector<AG_BXING*> r = bxcrossTestRecords(ring);
    // Both edges that meet at the corner can report the crossing there, and the merge must leave
    // one record for it. The parameters follow from x = -1 + 4 t: x = 0 gives 0.25 and x = 2 gives
    // 0.75.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0]->tp, 0.25, 1e-9);
    EXPECT_NEAR(r[1]->tp, 0.75, 1e-9);
    // The vertex status 4 may stand on either side of the record and with either sign.
    EXPECT_TRUE(std::abs(r[0]->from) == 4 || std::abs(r[0]->to) == 4)
        << r[0]->from << " " << r[0]->to;
    EXPECT_EQ(std::abs(r[1]->from), 1);
    ag_bxing_ring_free(&ring);
    ag_free(&c.uv);
    ag_free(&c.xyz);
    ag_free(&face);
}
