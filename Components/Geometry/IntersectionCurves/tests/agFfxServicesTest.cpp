/*
 * Checks the small helpers behind face-face intersection: removing duplicate values and points,
 * collecting and ordering boundary points, numbering piece ends, sorting by a key, moving
 * parameters across a seam and sampling along knot lines. Each test builds its own planes, lines
 * or records, calls the helper directly and compares the output with values worked out by hand.
 * The helpers write into arrays the caller provides and report how much they filled through a
 * count or a return value. Two small callbacks, a line evaluator and a z key, receive their data
 * through an untyped context pointer.
 */
#include "Components/Geometry/IntersectionCurves/agFfxServices.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using agffxtest::Pair;
using agffxtest::V3;

TEST(agFfxServices, UniqueSortedValues) {
    struct Case {
        std::vector<double> in, out;
    };
    // In the first row 5e-8 and 1e-7 fold into 0 while 3e-7 stays. The third row sits just over
    // the limit: a gap of 1.01e-7 keeps both values.
    const Case cases[] = {
        {{0, 5e-8, 1e-7, 3e-7}, {0, 3e-7}},
        {{1, 1, 1}, {1}},
        {{-1, 0, 1e-7 + 1e-9, 2}, {-1, 0, 1e-7 + 1e-9, 2}},
        {{4}, {4}},
    };
    for (const Case& c : cases) {
        std::vector<double> v = c.in;
        int n = int(v.size());
        // The count goes in and out through n and the survivors are packed at the front of v, so
        // entries from n on are not looked at.
        ag_dbl_unique_sorted(v.data(), &n);
        ASSERT_EQ(n, int(c.out.size()));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(v[static_cast<size_t>(i)], c.out[static_cast<size_t>(i)]);
    }
}

TEST(agFfxServices, PointAndSampleDuplicates) {
    // Four packed xyz triples: point 2 lies 5e-7 from point 0, point 3 lies 2e-6 from point 1. The
    // search returns the index of the earlier match, or the point's own index when there is none,
    // and that second result is what makes a point new.
    const double pts[] = {0, 0, 0, 1, 0, 0, 0, 0, 5e-7, 1, 0, 2e-6};
    EXPECT_EQ(ag_pts_find(pts, 1), 1);
    EXPECT_EQ(ag_pts_find(pts, 2), 0) << "within 1e-6 of the first";
    EXPECT_EQ(ag_pts_is_new(pts, 2), 0);
    EXPECT_EQ(ag_pts_find(pts, 3), 3);
    EXPECT_EQ(ag_pts_is_new(pts, 3), 1);
    // Sample 2 lies 1e-7 from sample 0 in space. Only the u of 1 in uvFar separates them, so the
    // same place reached at other parameters still counts as a new sample.
    const double uv[] = {0, 0, 0, 0, 0, 0};
    const double uvFar[] = {0, 0, 0, 0, 1, 0};
    const double p3[] = {0, 0, 0, 2, 0, 0, 0, 0, 1e-7};
    EXPECT_EQ(ag_samples_is_new(uv, uv, p3, 2), 0) << "close in all three";
    EXPECT_EQ(ag_samples_is_new(uvFar, uv, p3, 2), 1) << "apart on one surface";
}

TEST(agFfxServices, BoundaryPointsWithIds) {
    Pair p(
        agffxtest::face(agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 1, 1}), 0, true),
        agffxtest::face(agffxtest::plane({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, -1, 1, 1}), 1,
                        true));
    p.add({0, -1, 0}, {0, 1, 0}, -1, 7);
    p.add({0, 1, 0}, {0, 1, 0}, 1, 8);
    p.add({0, -1, 0}, {0, 1, 0}, 1, 9); // the first point again
    p.add({0, 0.5, 0}, {0, 1, 0}, 1, 10);
    // Room for all four records, although only three distinct points come back.
    double pts[12], tans[12];
    int ids[4], count = -1;
    ag_ffx_bpoints_collect_ids(p.pair, pts, tans, ids, &count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(ids[0], 7) << "the first occurrence keeps its id";
    EXPECT_EQ(ids[1], 8);
    EXPECT_EQ(ids[2], 10);
    // Index 1 is the y component of the first point's tangent, which was added as +1.
    EXPECT_EQ(tans[1], -1.0) << "reversed: the faces' normal flips differ";
    double more[15];
    int n = 0;
    ag_ffx_bpoints_collect(p.pair, more, &n);
    EXPECT_EQ(n, 3);

    AG_FFX_BPOINT* a = p.pair->records;
    AG_FFX_BPOINT* b = a->next;
    AG_FFX_BPOINT *s = nullptr, *e = nullptr;
    // From a at y = -1 to b is a step along +y, the same way as a's tangent, so flag 1 starts at a
    // and flag 0 swaps the two.
    ag_ffx_bpoints_order(1, a, b, &s, &e);
    EXPECT_EQ(s, a) << "b lies ahead along a's tangent";
    ag_ffx_bpoints_order(0, a, b, &s, &e);
    EXPECT_EQ(s, b);
    EXPECT_EQ(e, a);
    ag_ffx_bpoints_order(1, a, a, &s, &e);
    EXPECT_EQ(s, a) << "x = 0 starts at Q";

    EXPECT_EQ(ag_ffx_bpoint_tol(nullptr), ag_tol_point);
    EXPECT_EQ(ag_ffx_bpoint_tol(a), ag_tol_point);
    AG_TEDGE* te = p.A()->ob->te0;
    te->e_tol = 3e-5;
    // The edge still belongs to face A's boundary; the record only points at it for this check,
    // and the link is cleared again below.
    a->edgeB = te;
    EXPECT_EQ(ag_ffx_bpoint_tol(a), 3e-5);
    a->edgeB = nullptr;
}

struct FsLine {
    V3 P, D;
};
// The derivative is D itself, not normalized, so t = 0 gives P and t = 1 gives P + D.
void fsLineEval(double t, void* ctx, double* P, double* D) {
    auto* c = static_cast<FsLine*>(ctx);
    for (int k = 0; k < 3; ++k) {
        P[k] = c->P[static_cast<size_t>(k)] + t * c->D[static_cast<size_t>(k)];
        D[k] = c->D[static_cast<size_t>(k)];
    }
}

TEST(agFfxServices, PieceEndIds) {
    double pts[30], tans[30];
    // The counter holds the last id given out, so the first new end gets 5. Arrays, count and
    // counter carry over to the second call, which is how it can recognise an end of the first
    // piece.
    int ids[10], count = 0, counter = 4;
    FsLine first{{0, 0, 0}, {1, 0, 0}}, second{{1, 0, 0}, {0, 1, 0}};
    int i0 = 0, i1 = 0;
    ag_ffx_cb_piece_end_ids(0, 1, fsLineEval, &first, pts, tans, ids, &count, &counter, &i0, &i1);
    EXPECT_EQ(i0, 5);
    EXPECT_EQ(i1, 6);
    EXPECT_EQ(count, 2);
    // The second piece runs backwards from (1, 1, 0) to (1, 0, 0).
    ag_ffx_cb_piece_end_ids(1, 0, fsLineEval, &second, pts, tans, ids, &count, &counter, &i0, &i1);
    EXPECT_EQ(i0, 7) << "a new end";
    EXPECT_EQ(i1, 6) << "meets the first piece's end";
    EXPECT_EQ(counter, 7);
    // Two pieces have four ends, but the shared point (1, 0, 0) is stored once.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(tans[3 * 2 + 1], -1.0) << "derivative turned to run from a to b";
}

// The context is a sign, so the same ascending sort gives descending z when it is -1: z = 9 then
// has the smallest key, -9.
double fsKeyZ(void* ctx, const double* P) {
    return *static_cast<double*>(ctx) * P[2];
}

TEST(agFfxServices, SortByKey) {
    // Only the pointers in arr are rearranged; the records stay in place. The value 2 occurs
    // twice, so the check allows equal neighbours and asks nothing about their order.
    std::vector<AG_FFX_BPOINT> pts(7);
    const double z[] = {3, -1, 2, 2, 9, 0, -4};
    std::vector<AG_FFX_BPOINT*> arr;
    for (size_t i = 0; i < pts.size(); ++i) {
        pts[i].point[2] = z[i];
        arr.push_back(&pts[i]);
    }
    double sign = 1;
    ag_ptr_sort_by_key(arr.data(), fsKeyZ, &sign, int(arr.size()));
    for (size_t i = 1; i < arr.size(); ++i)
        EXPECT_LE(arr[i - 1]->point[2], arr[i]->point[2]);
    sign = -1;
    ag_ptr_sort_by_key(arr.data(), fsKeyZ, &sign, int(arr.size()));
    EXPECT_EQ(arr.front()->point[2], 9.0);
}

TEST(agFfxServices, SeamAdjust) {
    // The domain is u from 0 to 6 and v from 0 to 2. A flat plane does not close on itself, so the
    // expected shifts follow from the domain's borders and the directions alone.
    AG_SURFACE* srf = agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 6, 2});
    ASSERT_NE(srf, nullptr);
    struct Case {
        const char* what;
        double uv0[2], d0[2], uv1[2], d1[2];
        double want0[2], want1[2];
    };
    // A start moves to the opposite border when its direction would leave the domain: u = 0 with
    // du = -1 becomes u = 6. An end moves when it would have arrived from outside: u = 0 with du =
    // +1 also becomes 6.
    const Case cases[] = {
        {"start on u first moving down", {0, 1}, {-1, 0}, {3, 1}, {-1, 0}, {6, 1}, {3, 1}},
        {"start on u first moving up", {0, 1}, {1, 0}, {3, 1}, {1, 0}, {0, 1}, {3, 1}},
        {"end on u first arriving upwards", {3, 1}, {1, 0}, {0, 1}, {1, 0}, {3, 1}, {6, 1}},
        {"start on v last moving up", {3, 2}, {0, 1}, {3, 1}, {0, 1}, {3, 0}, {3, 1}},
        {"end on u last arriving downwards", {3, 1}, {-1, 0}, {6, 1}, {-1, 0}, {3, 1}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both points are changed in place, so each case works on copies.
        double uv0[2] = {c.uv0[0], c.uv0[1]}, uv1[2] = {c.uv1[0], c.uv1[1]};
        ag_uv_seam_adjust(srf, uv0, c.d0, uv1, c.d1);
        EXPECT_EQ(uv0[0], c.want0[0]);
        EXPECT_EQ(uv0[1], c.want0[1]);
        EXPECT_EQ(uv1[0], c.want1[0]);
        EXPECT_EQ(uv1[1], c.want1[1]);
    }
    // No face was built on this surface, so the test frees it itself.
    agalgtest::freeSrf(srf);
}

TEST(agFfxServices, KnotLineSamplesInsideTheFaces) {
    // A on z = 0 over [-1, 1]^2; B on x = 0 over y in [-2, 2], z in [-1, 1].
    // A's knot lines y = +-1 cross B at (0, +-1, 0); B's lines y = +-2 miss A.
    for (int trimB = 0; trimB < 2; ++trimB) {
        SCOPED_TRACE(trimB);
        AG_SURFACE* sB = agffxtest::plane({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-2, -1, 2, 1});
        // B's u is world y and its v is world z. The trimming polygon keeps |y| up to 0.5, which
        // cuts off both crossings at y = +-1.
        AG_FACE* fB = trimB != 0 ? ag_face_new(nullptr, nullptr, nullptr, sB, 0, 0,
                                               agtrimtest::polygonBoundary(
                                                   {{-0.5, -1}, {0.5, -1}, {0.5, 1}, {-0.5, 1}}, 0))
                                 : agffxtest::face(sB, 0, true);
        Pair p(agffxtest::face(agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 1, 1}), 0,
                               true),
               fB);
        double pts[3 * 16], uvA[2 * 16], uvB[2 * 16];
        int status = 0;
        const int n = ag_ffx_iso_samples(static_cast<AG_SURFACE*>(p.A()->srf), sB, pts, uvA, uvB,
                                         p.pair, 16, &status);
        EXPECT_EQ(status, 0);
        if (trimB != 0) {
            EXPECT_EQ(n, 0) << "the crossings lie outside the trimmed face B";
            continue;
        }
        ASSERT_EQ(n, 2);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(pts[3 * i], 0, 1e-12);
            // The absolute value leaves open which of the two crossings comes first.
            EXPECT_NEAR(std::fabs(pts[3 * i + 1]), 1, 1e-12);
            EXPECT_NEAR(pts[3 * i + 2], 0, 1e-12);
            EXPECT_NEAR(uvA[2 * i + 1], pts[3 * i + 1], 1e-9) << "(u, v) on A";
            EXPECT_NEAR(uvB[2 * i], pts[3 * i + 1], 1e-9) << "(u, v) on B";
            EXPECT_NEAR(uvB[2 * i + 1], 0, 1e-9);
        }
        // Room for one sample only.
        EXPECT_EQ(ag_ffx_iso_samples(static_cast<AG_SURFACE*>(p.A()->srf), sB, pts, uvA, uvB,
                                     p.pair, 1, &status),
                  1);
    }
}

} // namespace
