/*
 * Checks how a curve on a face is turned into a ring of AG_TEDL records, how such records chain
 * up, and how points and curves are matched to the face's boundary. The tests share one flat
 * rectangular face whose (u, v) equals (x, y), so the same expected numbers serve for 3-D edges
 * and parameter curves. A typical test builds a line, calls the function, flattens the returned
 * ring into a vector and compares ends and boundary links. Rings, curves and faces are plain
 * pointers, so the tests release them by hand.
 */
#include "Components/Geometry/IntersectionCurves/agFaceTedls.h"
#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// The plane z = 0, (u, v) = (x, y) over [0, 4] x [0, 2], natural boundary.
AG_FACE* ftedlTestFace() {
    AG_SURFACE* srf = agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 4, 2});
    return agffxtest::face(srf, 0, true);
}

// The line runs over the parameter range [0, 1]. With dim 3 it is a curve in space on z = 0; with
// dim 2 only x and y count and it serves as a (u, v) curve.
AG_CURVE* ftedlTestLine(double x0, double y0, double x1, double y1, int dim) {
    const double a[3] = {x0, y0, 0}, b[3] = {x1, y1, 0};
    return ag_curve_line_on(0, 1, a, b, dim);
}

// Follows next from the given record until it comes round again; a null ring gives an empty
// vector. The cap of 50 ends the walk on a ring that does not close, so a bad link shows up as a
// wrong size instead of a hang.
std::vector<AG_TEDL*> ftedlTestRecords(AG_TEDL* ring) {
    std::vector<AG_TEDL*> out;
    if (ring == nullptr)
        return out;
    AG_TEDL* r = ring;
    do {
        out.push_back(r);
        r = r->next;
    } while (r != ring && out.size() < 50);
    return out;
}

} // namespace

TEST(FaceTedls, ACurveInsideGivesOneEdgeWithFreeEnds) {
    AG_FACE* face = ftedlTestFace();
    AG_CURVE* C = ftedlTestLine(1, 0.5, 3, 1.5, 3);
    // Starting at -1 makes the later check for 0 prove that the call wrote the status.
    int st = -1;
    AG_TEDL* ring = ag_face_xcurve_tedls(face, nullptr, C, 1e-6, 1, &st);
    EXPECT_EQ(st, 0);
    std::vector<AG_TEDL*> r = ftedlTestRecords(ring);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]->ote0, nullptr);
    EXPECT_EQ(r[0]->ote1, nullptr);
    ASSERT_NE(r[0]->te, nullptr);
    double S[3], E[2];
    // The start is read from the 3-D edge and the end from the parameter curve, so one pair of
    // checks covers both curves of the record.
    ASSERT_GE(ag_curve_end_point(static_cast<AG_CURVE*>(r[0]->te->edge), 0, S), 0);
    ASSERT_GE(ag_curve_end_point(static_cast<AG_CURVE*>(r[0]->te->pedge), 1, E), 0);
    EXPECT_NEAR(S[0], 1, 1e-9);
    EXPECT_NEAR(S[1], 0.5, 1e-9);
    EXPECT_NEAR(E[0], 3, 1e-9);
    EXPECT_NEAR(E[1], 1.5, 1e-9);
    EXPECT_EQ(r[0]->te->gcon, -1);
    ag_tedl_ring_free(&ring);
    ag_free(&C);
    ag_free(&face);
}

TEST(FaceTedls, ACurveAcrossTheFaceEndsOnTheCrossedEdges) {
    AG_FACE* face = ftedlTestFace();
    struct Case {
        const char* name;
        double x0, y0, x1, y1;
        double sx, sy, ex, ey; // expected ends of the new edge
        bool startOnEdge, endOnEdge;
    };
    // The first line leaves the domain at u = 0 and u = 4, so x from -1 to 5 is cut to 0 to 4. The
    // second starts inside and is cut at v = 2 instead of reaching y = 3. The third loses nothing,
    // yet its start lies on v = 0 and must still be linked to a boundary edge.
    const Case cases[] = {
        {"through, both sides", -1, 1, 5, 1, 0, 1, 4, 1, true, true},
        {"from inside out through the top", 1, 1, 1, 3, 1, 1, 1, 2, false, true},
        {"starting on the bottom edge", 2, 0, 2, 1, 2, 0, 2, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_CURVE* C = ftedlTestLine(c.x0, c.y0, c.x1, c.y1, 3);
        int st = -1;
        AG_TEDL* ring = ag_face_xcurve_tedls(face, nullptr, C, 1e-6, 1, &st);
        EXPECT_EQ(st, 0);
        std::vector<AG_TEDL*> r = ftedlTestRecords(ring);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0]->ote0 != nullptr, c.startOnEdge);
        EXPECT_EQ(r[0]->ote1 != nullptr, c.endOnEdge);
        double S[2], E[2], S3[3], E3[3];
        ASSERT_GE(ag_curve_end_point(static_cast<AG_CURVE*>(r[0]->te->pedge), 0, S), 0);
        ASSERT_GE(ag_curve_end_point(static_cast<AG_CURVE*>(r[0]->te->pedge), 1, E), 0);
        ASSERT_GE(ag_curve_end_point(static_cast<AG_CURVE*>(r[0]->te->edge), 0, S3), 0);
        ASSERT_GE(ag_curve_end_point(static_cast<AG_CURVE*>(r[0]->te->edge), 1, E3), 0);
        EXPECT_NEAR(S[0], c.sx, 1e-9);
        EXPECT_NEAR(S[1], c.sy, 1e-9);
        EXPECT_NEAR(E[0], c.ex, 1e-9);
        EXPECT_NEAR(E[1], c.ey, 1e-9);
        EXPECT_NEAR(S3[0], c.sx, 1e-9);
        EXPECT_NEAR(E3[1], c.ey, 1e-9);
        ag_tedl_ring_free(&ring);
        ag_free(&C);
    }
    ag_free(&face);
}

// A null ring has two meanings, told apart by the status: 0 when the curve lies on a side of the
// domain and there is nothing to add, 1 when the curve or the face is missing. The curve here
// keeps u = 0, the lower end of the u range.
TEST(FaceTedls, AParameterCurveAlongASideMakesNoEdge) {
    AG_FACE* face = ftedlTestFace();
    AG_CURVE* pc = ftedlTestLine(0, 0.5, 0, 1.5, 2);
    EXPECT_EQ(ag_pcurve_domain_side(pc, static_cast<AG_SURFACE*>(face->srf)), 1);
    int st = -1;
    EXPECT_EQ(ag_face_xcurve_tedls(face, pc, nullptr, 1e-6, 1, &st), nullptr);
    EXPECT_EQ(st, 0);
    AG_CURVE* inner = ftedlTestLine(1, 0.5, 1, 1.5, 2);
    EXPECT_EQ(ag_pcurve_domain_side(inner, static_cast<AG_SURFACE*>(face->srf)), 0);
    // Careless input: no curve at all, no face.
    EXPECT_EQ(ag_face_xcurve_tedls(face, nullptr, nullptr, 1e-6, 1, &st), nullptr);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(ag_face_xcurve_tedls(nullptr, inner, nullptr, 1e-6, 1, &st), nullptr);
    EXPECT_EQ(st, 1);
    ag_free(&inner);
    ag_free(&pc);
    ag_free(&face);
}

TEST(FaceTedls, EdgesMeetingEndToStartChainInEitherOrder) {
    AG_FACE* face = ftedlTestFace();
    AG_CURVE* a = ftedlTestLine(1, 0.5, 2, 1, 3);
    AG_CURVE* b = ftedlTestLine(2, 1, 3, 0.5, 3);
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order);
        int st = 0;
        AG_TEDL* ring = ag_face_xcurve_tedls(face, nullptr, order == 0 ? a : b, 1e-6, 1, &st);
        AG_TEDL* more = ag_face_xcurve_tedls(face, nullptr, order == 0 ? b : a, 1e-6, 1, &st);
        ASSERT_NE(ring, nullptr);
        ASSERT_NE(more, nullptr);
        // Two rings of one record each, joined into one ring of two.
        AG_TEDL* lastA = ring->prev;
        lastA->next = more;
        more->prev->next = ring;
        ring->prev = more->prev;
        // Must come last: the two lines above still read more->prev to find the end of the second
        // ring.
        more->prev = lastA;
        AG_CRVS_LIST* chains = ag_tedl_ring_edge_chains(ring, 1e-6);
        ASSERT_NE(chains, nullptr);
        EXPECT_EQ(chains->n, 1);
        auto* c = static_cast<AG_CURVE*>(chains->crvs0->ob);
        double S[3], E[3];
        ASSERT_GE(ag_curve_end_point(c, 0, S), 0);
        ASSERT_GE(ag_curve_end_point(c, 1, E), 0);
        // The joined curve runs from x = 1 to x = 3 in both rounds, so the geometry sets the
        // direction and not the order of the records.
        EXPECT_NEAR(S[0], 1, 1e-9);
        EXPECT_NEAR(E[0], 3, 1e-9);
        ag_free(&chains);
        // After the splice this one call covers the records of both rings, so more is not freed
        // separately.
        ag_tedl_ring_free(&ring);
    }
    ag_free(&a);
    ag_free(&b);
    ag_free(&face);
}

TEST(FaceTedls, ClosestBoundaryPointMovesToTheNextEdgeAtAnEnd) {
    AG_FACE* face = ftedlTestFace();
    const double uv[2] = {3.99999, -0.1};
    double P[2], t = 0;
    AG_TEDGE* te = nullptr;
    AG_BOUNDARY* b = nullptr;
    const double d0 = ag_face_closest_bpoint(P, face, uv, 0, &te, &b, &t);
    EXPECT_NEAR(d0, 0.1, 1e-9);
    AG_TEDGE* first = te;
    // The second call gets te, b and t as the first one left them, and must step from the bottom
    // edge to its successor, whose nearest point is the corner (4, 0).
    const double d1 = ag_face_closest_bpoint(P, face, uv, 1, &te, &b, &t);
    EXPECT_EQ(te, first->next);
    EXPECT_NEAR(P[0], 4, 1e-12);
    EXPECT_NEAR(P[1], 0, 1e-12);
    // The corner is 0.00001 further along u, so d1 is sqrt(0.1^2 + 0.00001^2), about 5e-10 more
    // than 0.1.
    EXPECT_GT(d1, d0);
    EXPECT_EQ(b, face->ob);
    ag_free(&face);
}

namespace {

// A (u, v) polyline through the points, one line piece per stretch.
AG_CURVE* ftedlTestPath(const std::vector<std::array<double, 2>>& pts) {
    // Stretch i covers the parameters [i, i + 1], so three points give a curve over [0, 2] with
    // its corner at 1. Fewer than two points give null.
    AG_CURVE* c = nullptr;
    const std::array<double, 2>* p = pts.data();
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        AG_CURVE* seg = ag_curve_line_on(static_cast<double>(i), static_cast<double>(i + 1),
                                         p[i].data(), p[i + 1].data(), 2);
        if (c == nullptr) {
            c = seg;
            continue;
        }
        // The spline moves from seg to c. Clearing seg's pointers and count first keeps
        // ag_free(&seg) from releasing a spline that c now uses.
        AG_SPLINE* bs = seg->bs0;
        seg->bs0 = seg->bs = nullptr;
        seg->nbs = 0;
        bs->next = bs->prev = nullptr;
        ag_curve_append_spline(c, bs);
        ag_free(&seg);
    }
    return c;
}

// The side of the face's outer loop whose parameter curve starts at (u, v).
AG_TEDGE* ftedlTestSide(AG_FACE* f, double u, double v) {
    // Goes once round the loop and compares exactly, so the caller must give the corner as the
    // parameter curve has it; (4, 0) finds the right side. Null means no side starts there.
    AG_TEDGE* te = f->ob->te0;
    do {
        double S[2];
        ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 0, S);
        if (S[0] == u && S[1] == v)
            return te;
        te = te->next;
    } while (te != f->ob->te0);
    return nullptr;
}

} // namespace

TEST(FaceTedls, ACurveAlongTheBoundaryIsFoundWithItsEdgesAndDirection) {
    AG_FACE* face = ftedlTestFace();
    AG_SHELL* shell = ag_shell_new(nullptr, nullptr, nullptr, 0, face);
    AG_TEDGE* bottom = ftedlTestSide(face, 0, 0);
    AG_TEDGE* right = ftedlTestSide(face, 4, 0);
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(right, nullptr);
    struct Case {
        const char* name;
        std::vector<std::array<double, 2>> path;
        int result, count, direction;
        AG_TEDGE *start, *end;
        double startU, endU;
    };
    // Direction is -1 when the path runs against the edge, and start and end follow the path: from
    // u = 3 to u = 1. Round the corner two edges are counted, and the end has u = 4 because u is
    // constant on the right side.
    const Case cases[] = {
        {"along the bottom", {{1, 0}, {3, 0}}, 1, 1, 1, bottom, bottom, 1, 3},
        {"against the bottom", {{3, 0}, {1, 0}}, 1, 1, -1, bottom, bottom, 3, 1},
        {"round the corner", {{3, 0}, {4, 0}, {4, 1}}, 1, 2, 1, bottom, right, 3, 4},
        {"through the middle", {{1, 1}, {3, 1}}, 0, 0, 1, nullptr, nullptr, 0, 0},
        {"leaving the bottom", {{1, 0}, {3, 0.5}}, 0, 0, 1, nullptr, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_CURVE* pc = ftedlTestPath(c.path);
        AG_FACE* F = nullptr;
        AG_TEDGE *s = nullptr, *e = nullptr;
        // Neither value is one a row expects, so count and direction must be written even when the
        // curve is not on the boundary.
        int count = -1, dir = 0;
        double ts = -1, te = -1;
        EXPECT_EQ(ag_shell_pcurve_on_boundary(face, pc, shell, &F, &count, &s, &e, &ts, &te, &dir),
                  c.result);
        EXPECT_EQ(F, c.result == 1 ? face : nullptr);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(dir, c.direction);
        EXPECT_EQ(s, c.start);
        EXPECT_EQ(e, c.end);
        if (c.result == 1) {
            // The parameters are on the edges' own parameter curves.
            double S[2], E[2];
            ag_eval_point(ts, s->pedge, S);
            ag_eval_point(te, e->pedge, E);
            EXPECT_NEAR(S[0], c.startU, 1e-9);
            EXPECT_NEAR(E[0], c.endU, 1e-9);
        }
        ag_free(&pc);
    }
    // This path matches in the first row above, so the result 0 comes from the missing shell; the
    // outputs are null too.
    AG_CURVE* pc = ftedlTestPath({{1, 0}, {3, 0}});
    EXPECT_EQ(ag_shell_pcurve_on_boundary(face, pc, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr),
              0);
    ag_free(&pc);
    // The shell was built over the face, so the face is not freed on its own here.
    ag_free(&shell);
}
