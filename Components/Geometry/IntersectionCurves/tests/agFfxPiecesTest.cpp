/*
 * Builds small straight intersection pieces by hand and checks how they are merged, turned into
 * paired edge records for two faces, and classified by side and tangency. A piece holds one 3-D
 * curve and a parameter curve on each face, and carries vertex ids and tangency codes at its ends.
 * The merge and conversion tests push pieces onto a list, transform it and then inspect vertex
 * ids, parameter ranges, twin links and leftover allocations. The classification test needs no
 * list: it passes curves straight to the code routines along with a pair of faces.
 */
#include "Components/Geometry/IntersectionCurves/agFfxPieces.h"
#include "Components/Geometry/IntersectionCurves/agSrfRevolve.h"
#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using agffxtest::V3;

// Runs over the parameter range 0 to 1. With dim 2 only x and y of the end points matter, so the
// same V3 arguments serve 3-D and parameter curves.
AG_SPLINE* fpLine(V3 P, V3 Q, int dim) {
    return ag_spline_line_on(0, 1, P.data(), Q.data(), dim);
}

// Pushes the straight piece P -> Q with parameter curves (x, y) on A and
// (x + y, z - y) on B.
AG_FFX_PIECE* fpPush(AG_FFX_PIECE** list, V3 P, V3 Q, int id0, int id1, int tan0 = 0,
                     int tan1 = 0) {
    // The list takes over the three splines, since the tests free only the list or the rings made
    // from it and still expect nothing live. The fixed values are sides 1 and -1, gcon 0, an edge
    // tolerance of 1e-6, and parameter curve tolerances of 2e-6 on A and 3e-6 on B. The conversion
    // test looks for these same numbers.
    return ag_ffx_piece_push(
        fpLine(P, Q, 3), fpLine(P, Q, 2),
        fpLine({P[0] + P[1], P[2] - P[1], 0}, {Q[0] + Q[1], Q[2] - Q[1], 0}, 2), id0, id1, tan0,
        tan1, 1, -1, 0, 1e-6, 2e-6, 3e-6, list);
}

int fpCount(const AG_FFX_PIECE* list) {
    int n = 0;
    for (; list != nullptr; list = list->next)
        ++n;
    return n;
}

V3 fpAt(AG_SPLINE* bs, double t) {
    // Zeroed so that z is defined when the curve is a 2-D parameter curve.
    V3 P{};
    ag_spline_point_at(t, bs, P.data());
    return P;
}

TEST(agFfxPieces, MergeJoinsPiecesThatContinueEachOther) {
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order);
        // Constructed before the first push so that it sees each allocation of this round.
        agalgtest::AllocCounter counter;
        AG_FFX_PIECE* list = nullptr;
        if (order == 0) {
            fpPush(&list, {0, 0, 0}, {1, 0, 0}, 3, 5);
            fpPush(&list, {1, 0, 0}, {1, 1, 0}, 5, 8);
        } else {
            fpPush(&list, {1, 0, 0}, {1, 1, 0}, 5, 8);
            fpPush(&list, {0, 0, 0}, {1, 0, 0}, 3, 5);
        }
        // The head may be a piece that gets absorbed, so the returned pointer must replace the old
        // one.
        list = ag_ffx_pieces_merge(list);
        ASSERT_EQ(fpCount(list), 1);
        EXPECT_EQ(list->V_id0, 3);
        EXPECT_EQ(list->V_id1, 8);
        const double b = *list->bs->noden->t;
        EXPECT_DOUBLE_EQ(*list->bs->node0->t, 0.0);
        // Each piece spans a parameter length of 1 and merging keeps those lengths, so the joined
        // curve runs from 0 to 2 with the shared vertex at 1.
        EXPECT_DOUBLE_EQ(b, 2.0);
        // At t = 2 the edge is at (1, 1, 0), which on B maps to (1 + 1, 0 - 1) = (2, -1).
        const V3 mid = fpAt(list->bs, 1.0), end = fpAt(list->bs, 2.0), endB = fpAt(list->bsB, 2.0);
        EXPECT_NEAR(mid[0], 1, 1e-15);
        EXPECT_NEAR(end[1], 1, 1e-15);
        EXPECT_NEAR(endB[0], 2, 1e-15);
        EXPECT_NEAR(endB[1], -1, 1e-15);
        ag_ffx_pieces_free(&list);
        // Also shows that merging leaks neither the absorbed piece nor its curves.
        EXPECT_EQ(counter.live(), 0);
    }
}

TEST(agFfxPieces, PiecesThatMustStayApart) {
    struct Case {
        const char* what;
        int tan;       // tangency code at the shared vertex
        double gapA;   // offset of the second piece's start on A
        int secondId0; // the second piece's start vertex
        int pieces;
    };
    // Each row after the control changes one condition, so a count of 2 can be blamed on that
    // condition alone.
    const Case cases[] = {
        {"the control: they join", 0, 0, 5, 1},
        {"tangency at the shared vertex", 1, 0, 5, 2},
        {"parameter curves apart (a seam)", 0, 2e-10, 5, 2},
        {"another vertex", 0, 0, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AG_FFX_PIECE* list = nullptr;
        fpPush(&list, {0, 0, 0}, {1, 0, 0}, 3, 5, 0, c.tan);
        // Pushed directly because fpPush can't shift the curve on A by itself. The 3-D curves and
        // those on B still meet exactly, and even a gap of 2e-10 on A has to prevent the join.
        ag_ffx_piece_push(fpLine({1, 0, 0}, {1, 1, 0}, 3), fpLine({1 + c.gapA, 0, 0}, {1, 1, 0}, 2),
                          fpLine({1, 0, 0}, {2, -1, 0}, 2), c.secondId0, 8, c.tan, 0, 1, -1, 0, 0,
                          0, 0, &list);
        list = ag_ffx_pieces_merge(list);
        EXPECT_EQ(fpCount(list), c.pieces);
        ag_ffx_pieces_free(&list);
    }
}

TEST(agFfxPieces, ChainsMergeWhateverThePushOrder) {
    // In the last two orders no two consecutive pushes share a vertex, so joining only neighbours
    // in push order would not be enough.
    const int orders[][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}, {1, 3, 0, 2}};
    for (const auto& o : orders) {
        SCOPED_TRACE(testing::Message() << o[0] << o[1] << o[2] << o[3]);
        AG_FFX_PIECE* list = nullptr;
        // Piece k covers x from k to k + 1 between vertices 10 + k and 11 + k, so the full chain
        // runs from vertex 10 to 14 and ends at x = 4.
        for (int k : o)
            fpPush(&list, {double(k), 0, 0}, {double(k) + 1, 0, 0}, 10 + k, 11 + k);
        list = ag_ffx_pieces_merge(list);
        ASSERT_EQ(fpCount(list), 1);
        EXPECT_EQ(list->V_id0, 10);
        EXPECT_EQ(list->V_id1, 14);
        const V3 end = fpAt(list->bs, *list->bs->noden->t);
        EXPECT_NEAR(end[0], 4, 1e-14);
        ag_ffx_pieces_free(&list);
    }
}

TEST(agFfxPieces, ConversionKeepsThePushOrder) {
    agalgtest::AllocCounter counter;
    AG_FFX_PIECE* list = nullptr;
    fpPush(&list, {0, 0, 0}, {1, 0, 0}, 1, 2);
    fpPush(&list, {0, 1, 0}, {1, 1, 0}, 3, 4, 1, -1);
    // Kept so that the fields fpPush fixes can be given distinctive values below.
    AG_FFX_PIECE* p3 = fpPush(&list, {0, 2, 0}, {1, 2, 0}, 5, 6);
    p3->lhs = 2;
    p3->rhs = -2;
    p3->gcon = 1;
    AG_TEDL* A = nullptr;
    AG_TEDL* B = nullptr;
    // The list is not freed after this call. The zero live count at the end therefore requires the
    // conversion to take over or release the pieces.
    ag_ffx_pieces_to_tedls(list, &A, &B);
    const std::vector<AG_TEDL*> a = agffxtest::ring(A), b = agffxtest::ring(B);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i]->V_id0, int(2 * i + 1)) << "p1, p2, p3 from the head";
        EXPECT_EQ(b[i]->V_id0, a[i]->V_id0);
        EXPECT_EQ(b[i]->V_id1, a[i]->V_id1);
        // B sees the curve with its sides reversed, so both codes change sign.
        EXPECT_EQ(b[i]->lhs, -a[i]->lhs);
        EXPECT_EQ(b[i]->rhs, -a[i]->rhs);
        EXPECT_EQ(a[i]->te->twin, b[i]->te);
        EXPECT_EQ(b[i]->te->twin, a[i]->te);
        // Only A's record of a twin pair holds the 3-D edge; B reaches it through the twin.
        EXPECT_NE(a[i]->te->edge, nullptr);
        EXPECT_EQ(b[i]->te->edge, nullptr);
        EXPECT_DOUBLE_EQ(a[i]->te->e_tol, 1e-6);
        EXPECT_DOUBLE_EQ(b[i]->te->e_tol, 1e-6);
        EXPECT_DOUBLE_EQ(a[i]->te->pe_tol, 2e-6);
        EXPECT_DOUBLE_EQ(b[i]->te->pe_tol, 3e-6);
        EXPECT_EQ(a[i]->te->next, a[i]->te) << "a ring of its own";
    }
    EXPECT_EQ(a[1]->ff_tan0, 1);
    // Unlike the side codes, the tangency code arrives on B with its sign unchanged.
    EXPECT_EQ(b[1]->ff_tan1, -1);
    EXPECT_EQ(a[2]->lhs, 2);
    EXPECT_EQ(b[2]->rhs, 2);
    EXPECT_EQ(a[2]->te->gcon, 1);
    // The first sample is the start of the second piece, (0, 1, 0), which shows the edge belongs
    // to the right record.
    const V3 start = agffxtest::samples(a[1]->te->edge, 1, 3)[0];
    EXPECT_NEAR(start[1], 1, 1e-15);
    ag_tedl_ring_free(&A);
    ag_tedl_ring_free(&B);
    EXPECT_EQ(counter.live(), 0);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

// Evaluator of the line P + t D.
struct FpLineCtx {
    V3 P, D;
};
// The derivative D is constant, and ctx must point to an FpLineCtx.
void fpLineEval(double t, void* ctx, double* P, double* D) {
    auto* c = static_cast<FpLineCtx*>(ctx);
    for (int k = 0; k < 3; ++k) {
        P[k] = c->P[static_cast<size_t>(k)] + t * c->D[static_cast<size_t>(k)];
        D[k] = c->D[static_cast<size_t>(k)];
    }
}

TEST(agFfxPieces, ClassificationOfPieces) {
    // Face A on z = 0, face B on x = 0: a transversal line along y.
    agffxtest::Pair planes(
        agffxtest::face(agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-2, -2, 2, 2}), 0, true),
        agffxtest::face(agffxtest::plane({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-2, -2, 2, 2}), 0,
                        true));
    auto* sA = static_cast<AG_SURFACE*>(planes.A()->srf);
    auto* sB = static_cast<AG_SURFACE*>(planes.B()->srf);
    double nA[3], nB[3];
    ASSERT_GE(ag_srf_unit_normal_flip(0, 0, sA, 0, nA), 0);
    ASSERT_GE(ag_srf_unit_normal_flip(0, 0, sB, 0, nB), 0);
    double flipped[3];
    ASSERT_GE(ag_srf_unit_normal_flip(0, 0, sA, 1, flipped), 0);
    EXPECT_DOUBLE_EQ(flipped[2], -nA[2]);
    // The side rule: lhs 1 where nA . (nB x T) > 0.
    const double s = nA[2] * nB[0]; // nB x (0, 1, 0) = (0, 0, nB[0]) for nB along x
    // Reversing the line reverses T and with it the sign of the triple product, so s * dir
    // predicts lhs for both directions.
    for (int dir = -1; dir <= 1; dir += 2) {
        SCOPED_TRACE(dir);
        AG_SPLINE* bs = fpLine({0, -dir * 1.0, 0}, {0, dir * 1.0, 0}, 3);
        // The 9s are no expected result, so an output left unwritten fails the checks.
        int c0 = 9, c1 = 9, lhs = 9, rhs = 9, tan = 9, status = 0;
        EXPECT_EQ(ag_ffx_spline_piece_codes(bs, planes.A(), planes.B(), &c0, &c1, &lhs, &rhs, &tan,
                                            &status),
                  1);
        EXPECT_EQ(c0, 0);
        EXPECT_EQ(c1, 0);
        EXPECT_EQ(tan, 0);
        EXPECT_EQ(lhs, s * dir > 0 ? 1 : -1);
        EXPECT_EQ(rhs, -lhs);
        // The same piece through an evaluator, run from b down to a.
        FpLineCtx ctx{{0, -dir * 1.0, 0}, {0, dir * 2.0, 0}};
        int lhs2 = 9, rhs2 = 9;
        // From t = 0 to 1 the evaluator moves y from -dir to dir, the same path as bs, so the
        // sides must agree.
        EXPECT_EQ(ag_ffx_cb_piece_codes(0, 1, fpLineEval, &ctx, planes.A(), planes.B(), &c0, &c1,
                                        &lhs2, &rhs2, &tan, &status),
                  1);
        EXPECT_EQ(lhs2, lhs);
        EXPECT_EQ(ag_ffx_cb_piece_codes(1, 0, fpLineEval, &ctx, planes.A(), planes.B(), &c0, &c1,
                                        &lhs2, &rhs2, &tan, &status),
                  1);
        EXPECT_EQ(lhs2, -lhs) << "run backwards the sides swap";
        ag_free(&bs);
    }
    // A cylinder and its tangent plane touch along a ruling.
    int st = 0;
    const V3 c0{0, 0, -1}, c1{0, 0, 1};
    agffxtest::Pair touch(
        agffxtest::face(ag_srf_cylinder(c0.data(), c1.data(), 1, &st), 0, true),
        agffxtest::face(agffxtest::plane({0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {-2, -2, 2, 2}), 0,
                        true));
    // The ruling lies in both surfaces, where their normals are parallel. Then nA . (nB x T) is
    // zero and gives no side.
    AG_SPLINE* ruling = fpLine({0, 1, -0.5}, {0, 1, 0.5}, 3);
    int e0 = 9, e1 = 9, lhs = 7, rhs = 7, tan = 9, status = 0;
    EXPECT_EQ(ag_ffx_spline_piece_codes(ruling, touch.A(), touch.B(), &e0, &e1, &lhs, &rhs, &tan,
                                        &status),
              0);
    // The tangency is still reported although the return value is 0, so that value alone doesn't
    // mean the outputs are unset.
    EXPECT_EQ(tan, 1);
    // Either sign is accepted, but both ends must carry the same one.
    EXPECT_EQ(std::abs(e0), 1);
    EXPECT_EQ(e1, e0);
    EXPECT_EQ(lhs, 7) << "side codes untouched";
    ag_free(&ruling);
    // A piece off the surfaces is not classified.
    AG_SPLINE* off = fpLine({5, 5, 5}, {6, 6, 6}, 3);
    // The points satisfy neither z = 0 nor x = 0; only the return value is checked here.
    EXPECT_EQ(
        ag_ffx_spline_piece_codes(off, planes.A(), planes.B(), &e0, &e1, &lhs, &rhs, &tan, &status),
        0);
    ag_free(&off);
}

} // namespace
