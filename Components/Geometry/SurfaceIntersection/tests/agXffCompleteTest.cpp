/*
 * Checks, on hand-made crossing records, the steps that turn crossings between two faces' trimming
 * edges into shared boundary edges: finding a crossing by id, sign and direction, stepping to the
 * next one along a trimming edge, and building the edge pair between two partners. No intersection
 * is run first; the helpers create the records and the tests fill in points, parameters and edges
 * by hand. The last test works in order: fill both crossings completely, settle which one starts
 * the stretch, find its partner, then build the edges and check them against the crossings.
 */
#include "Components/Geometry/SurfaceIntersection/agXffComplete.h"

#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using agffxtest::V3;

// Gives the record the same id on both faces and links it into the ring through the current head.
// The first record becomes the head and stays so, so a caller may start from a null ring. Edges
// and parameters are left unset for the tests that need them.
AG_FFX_CROSS* xffCompleteTestCross(AG_FFX_CROSS** ring, int id, int side, V3 dir) {
    AG_FFX_CROSS* c = ag_ffx_point_new(*ring, id, id, nullptr, dir.data(), side, 0, nullptr,
                                       nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0, 0,
                                       0);
    if (*ring == nullptr)
        *ring = c;
    return c;
}

// The trimming edge of the face whose 3-D edge runs along y = 0.
AG_TEDGE* xffCompleteTestBottom(AG_FACE* f) {
    AG_TEDGE* te = f->ob->te0;
    // One pass round the closed ring, ending back at the first trimming edge. Only the two end
    // points are tested, which is enough for a rectangle: its upright sides have one end at y = 0
    // and the other at y = 1, so they fail.
    do {
        double P[3], Q[3], dom[2];
        ag_domain(te->edge, dom);
        ag_eval_point(dom[0], te->edge, P);
        ag_eval_point(dom[1], te->edge, Q);
        if (std::fabs(P[1]) < 1e-12 && std::fabs(Q[1]) < 1e-12)
            return te;
        te = te->next;
    } while (te != f->ob->te0);
    return nullptr;
}

// Parameter of P on the edge's 3-D curve.
double xffCompleteTestParam(AG_TEDGE* te, const double* P) {
    double t = 0;
    int flag = 0;
    ag_curve_closest_param(static_cast<AG_CURVE*>(te->edge), P, &t, &flag);
    return t;
}

// Closest (u, v) to P, searched from the seed (0.5, 0.5). The error code is dropped, so P should
// lie on the face's surface, as the points used here do.
void xffCompleteTestUv(AG_FACE* f, const double* P, double* uv) {
    uv[0] = uv[1] = 0.5;
    int err = 0;
    ag_srf_closest_uv(static_cast<AG_SURFACE*>(f->srf), P, uv, &err);
}

} // namespace

// End matching: same id, same sign, and dot(direction, tangent) above
// 1 - sin 0.5 degrees (about 7.57 degrees apart at most).
TEST(agXffComplete, FindCrossTable) {
    AG_FFX_CROSS* ring = nullptr;
    xffCompleteTestCross(&ring, 5, -3, {1, 0, 0});
    xffCompleteTestCross(&ring, 6, 3, {0, 1, 0});
    auto at = [](double deg) {
        const double a = deg * M_PI / 180;
        return V3{std::cos(a), std::sin(a), 0};
    };
    // Sign -1 goes with side code -3 and sign 1 with 3, so only the sign of the code counts, not
    // its size. The angle rows sit on either side of the limit: cos 7.5 degrees is about 0.99144
    // and cos 7.65 degrees about 0.99110, against 1 - sin 0.5 degrees, about 0.99127.
    struct Row {
        const char* name;
        int vid, sign;
        V3 t;
        int found; // id, 0 none
    } rows[] = {
        {"along", 5, -1, {1, 0, 0}, 5},
        {"7.5 degrees off", 5, -1, at(7.5), 5},
        {"7.65 degrees off", 5, -1, at(7.65), 0},
        {"opposite", 5, -1, {-1, 0, 0}, 0},
        {"other id", 6, -1, {1, 0, 0}, 0},
        {"other sign", 5, 1, {1, 0, 0}, 0},
        {"sign 0", 5, 0, {1, 0, 0}, 0},
        {"end crossing", 6, 1, {0, 1, 0}, 6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AG_FFX_CROSS* c = ag_ffx_find_cross(r.vid, r.sign, r.t.data(), ring, AG_FFX_ANG_SIN);
        EXPECT_EQ(c != nullptr ? c->idA : 0, r.found);
    }
    EXPECT_EQ(ag_ffx_find_cross(5, -1, rows[0].t.data(), nullptr, AG_FFX_ANG_SIN), nullptr);
    ag_ffx_point_ring_free(&ring);
}

// The next ending crossing along a tedge skips those within 1e-10 of the
// start parameter.
TEST(agXffComplete, NextOnTedgeMargin) {
    // Never evaluated here: the zeroed trimming edge serves only as an address for the records to
    // match.
    AG_TEDGE te{};
    AG_FFX_PAIR* pair = ag_ffx_pair_new(nullptr, nullptr, nullptr, nullptr);
    // Ids run from 10 in this order. Going up from 0.5, id 10 is only 5e-11 away and is skipped,
    // and 0.7 (id 11) comes before 0.9; going down, id 14 is skipped and 0.2 (id 13) is left.
    const double ts[] = {0.5 + 5e-11, 0.7, 0.9, 0.2, 0.5 - 5e-11};
    for (int i = 0; i < 5; ++i) {
        AG_FFX_CROSS* c = xffCompleteTestCross(&pair->records, 10 + i, 3, {1, 0, 0});
        c->edgeA = &te;
        c->paramA = ts[i];
        c->i0 = 1;
    }
    AG_FFX_CROSS* up = ag_ffx_next_on_tedge(pair, nullptr, 0, 0.5, &te, 1);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->idA, 11);
    AG_FFX_CROSS* down = ag_ffx_next_on_tedge(pair, nullptr, 0, 0.5, &te, -1);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->idA, 13);
    // The records name the trimming edge on the A side only, so asking for side 1 finds nothing. A
    // side of 2 or a direction of 0 must give null too.
    EXPECT_EQ(ag_ffx_next_on_tedge(pair, nullptr, 1, 0.5, &te, 1), nullptr);
    EXPECT_EQ(ag_ffx_next_on_tedge(pair, nullptr, 2, 0.5, &te, 1), nullptr);
    EXPECT_EQ(ag_ffx_next_on_tedge(pair, nullptr, 0, 0.5, &te, 0), nullptr);
    ag_pair_map_node_free(&pair);
}

// Two faces of the plane z = 0 sharing the stretch 0.4 <= x <= 0.9 of
// their edges along y = 0: one edge pair along it, its ends exactly the
// crossings' points and (u, v)s, side codes 3 and 0; a second pass finds
// the stretch covered and adds nothing.
TEST(agXffComplete, SharedBoundaryPiece) {
    AG_FACE* A = agffxtest::face(agsweeptest::rectangle(0, 1, 0, 1, agsweeptest::Rigid{}), 0, true);
    AG_FACE* B = agffxtest::face(agsweeptest::rectangle(0.3, 1.5, 0, 1, agsweeptest::Rigid{}), 0, true);
    AG_TEDGE* ea = xffCompleteTestBottom(A);
    AG_TEDGE* eb = xffCompleteTestBottom(B);
    ASSERT_NE(ea, nullptr);
    ASSERT_NE(eb, nullptr);
    AG_FFX_PAIR* pair = ag_ffx_pair_new(nullptr, A, B, nullptr);
    // Both ends lie strictly inside the overlap of the two bottom edges, 0.3 to 1, so neither
    // falls on a corner of a face.
    const double xs[2] = {0.4, 0.9};
    AG_FFX_CROSS* cr[2];
    for (int i = 0; i < 2; ++i) {
        const double P[3] = {xs[i], 0, 0};
        cr[i] = xffCompleteTestCross(&pair->records, i + 1, i == 0 ? -3 : 3, {1, 0, 0});
        ag_v_copy(P, cr[i]->point, 3);
        xffCompleteTestUv(A, P, cr[i]->uvA);
        xffCompleteTestUv(B, P, cr[i]->uvB);
        cr[i]->edgeA = ea;
        // Each parameter is measured on its own face's edge, since the two bottom edges cover
        // different ranges of x.
        cr[i]->paramA = xffCompleteTestParam(ea, P);
        cr[i]->i0 = 1;
        cr[i]->edgeB = eb;
        cr[i]->paramB = xffCompleteTestParam(eb, P);
        cr[i]->i1 = 1;
    }
    // The stretch starts where the parameter along A's edge is smaller.
    if (cr[0]->paramA > cr[1]->paramA)
        std::swap(cr[0]->codeA, cr[1]->codeA);
    // After the swap the negative code belongs to the crossing with the smaller paramA, so s is
    // the start and p the end whichever way A's edge runs.
    AG_FFX_CROSS* s = cr[0]->codeA < 0 ? cr[0] : cr[1];
    AG_FFX_CROSS* p = s == cr[0] ? cr[1] : cr[0];
    EXPECT_EQ(ag_ffx_partner(s, pair), p);
    AG_TEDL* la = nullptr;
    AG_TEDL* lb = nullptr;
    int st = 0;
    ASSERT_EQ(ag_ffx_overlap_edges(pair, 1e-6, &la, &lb, &st), 1);
    EXPECT_EQ(st, 0);
    ASSERT_NE(la, nullptr);
    ASSERT_NE(lb, nullptr);
    // Both rectangles reach from y = 0 to y = 1, on the same side of the stretch, and both records
    // must carry the same codes.
    for (AG_TEDL* d : {la, lb}) {
        EXPECT_EQ(d->lhs, 3);
        EXPECT_EQ(d->rhs, 0);
    }
    EXPECT_EQ(lb->te->twin, la->te);
    ASSERT_NE(la->te->edge, nullptr);
    double dom[2], P0[3], P1[3];
    ag_domain(la->te->edge, dom);
    ag_eval_point(dom[0], la->te->edge, P0);
    ag_eval_point(dom[1], la->te->edge, P1);
    // Compared with exactly 0, so the ends may not differ even by rounding. This also fixes the
    // direction, from s to p: a reversed edge would be off by 0.5 at each end.
    EXPECT_EQ(ag_v_dist(P0, s->point, 3), 0.0);
    EXPECT_EQ(ag_v_dist(P1, p->point, 3), 0.0);
    // Both parameter curves lead onto the stretch at their ends.
    for (int side = 0; side < 2; ++side) {
        AG_TEDL* d = side == 0 ? la : lb;
        auto* S = static_cast<AG_SURFACE*>((side == 0 ? A : B)->srf);
        double pd[2], uv0[2], uv1[2], Q[3];
        ag_domain(d->te->pedge, pd);
        ag_eval_point(pd[0], d->te->pedge, uv0);
        ag_eval_point(pd[1], d->te->pedge, uv1);
        ag_srf_point(uv0[0], uv0[1], S, Q);
        // Taking the nearer of the two crossings lets the parameter curve run either way along the
        // stretch.
        const double e0 = std::min(ag_v_dist(Q, s->point, 3), ag_v_dist(Q, p->point, 3));
        ag_srf_point(uv1[0], uv1[1], S, Q);
        const double e1 = std::min(ag_v_dist(Q, s->point, 3), ag_v_dist(Q, p->point, 3));
        EXPECT_LE(e0, 1e-9);
        EXPECT_LE(e1, 1e-9);
    }
    // Covered now: nothing more.
    EXPECT_EQ(ag_ffx_overlap_edges(pair, 1e-6, &la, &lb, &st), 0);
    ag_tedl_ring_free(&la);
    ag_tedl_ring_free(&lb);
    ag_pair_map_node_free(&pair);
    ag_free(&A);
    ag_free(&B);
}
