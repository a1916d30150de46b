#include "Components/Geometry/Projection/agBoundaryRings.h"
#include "Components/Geometry/Projection/agLowestCross.h"
#include "Components/Geometry/Projection/agMonoPedges.h"
#include "Components/Geometry/Projection/agUvParity.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/agPointLists.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agTopology.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace agtrimtest;

namespace {

// The face's verdict from its boundaries: inside the outer, outside holes.
int faceParity(AG_FACE* face, double a, double b) {
    int inside = 1;
    AG_BOUNDARY* bd = face->ob;
    do {
        int tang = 0;
        const int r = ag_boundary_uv_parity(a, b, bd->te0, bd->btype == 0 ? 1 : 0, &tang);
        if (r < 0)
            return r;
        inside = inside && r == 1;
        bd = bd->next;
    } while (bd != face->ob);
    return inside ? 1 : 0;
}

int referenceParity(const std::vector<std::vector<Pt>>& loops, double a, double b) {
    int c = 0;
    for (const auto& p : loops)
        c += polygonInside(p, a, b);
    return c % 2;
}

struct TrimCase {
    const char* name;
    std::vector<std::vector<Pt>> loops; // outer first, then holes
    std::vector<double> lines;          // iso-u and iso-v values
};

// A random star-shaped loop of four cubic pieces (u and v turn inside
// pieces), centre c, radii in [0.7, 1.3].
std::vector<Pt> randomCubicLoop(std::mt19937& rng, Pt c) {
    std::uniform_real_distribution<double> rad(0.7, 1.3), jit(-0.15, 0.15);
    std::vector<Pt> out;
    const double phase = jit(rng);
    for (int i = 0; i < 12; ++i) {
        const double th = phase + 2 * M_PI * i / 12.0 + (i % 3 == 0 ? 0.0 : jit(rng) * 0.3);
        const double r = rad(rng);
        out.push_back({c[0] + r * std::cos(th), c[1] + r * std::sin(th)});
    }
    return out;
}

} // namespace

// Parity and iso-line crossings of small trimmed faces (a square with a
// hole, a slit, a notch with a vertex on the line) against the crossing
// number and the crossings of the same loops as polygons.
TEST(agTrimParity, SmallFacesAgreeWithThePolygonReference) {
    const std::vector<TrimCase> cases = {
        {"square with hole",
         {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}},
         {0.5, 1.5, 2.25, 3.7}},
        {"slit",
         {{{0, 0}, {4, 0}, {4, 4}, {2.5, 4}, {2.5, 1.5}, {2.5, 4}, {0, 4}}},
         {0.5, 1.25, 2.25, 3.1}},
        {"notch",
         {{{0, 0}, {4, 0}, {4, 4}, {3, 4}, {2, 2.5}, {1, 4}, {0, 4}}},
         {0.5, 1.5, 2.0, 2.75, 3.5}},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE* srf = planePatch(0, 4, 0, 4);
        AG_BOUNDARY* ring = nullptr;
        for (size_t i = 0; i < c.loops.size(); ++i) {
            AG_BOUNDARY* b = polygonBoundary(c.loops[i], i == 0 ? 0 : 1);
            if (ring == nullptr)
                ring = b;
            else
                ag_ring_move(b, &ring);
        }
        AG_FACE* face = faceOf(srf, ring);
        std::vector<std::vector<Pt>> polys;
        AG_BOUNDARY* bd = face->ob;
        do {
            polys.push_back(sampleLoop(bd, 16));
            bd = bd->next;
        } while (bd != face->ob);
        for (int i = 0; i <= 40; ++i)
            for (int j = 0; j <= 40; ++j) {
                const double a = -0.05 + 4.1 * (i + 0.37) / 40, b = -0.05 + 4.1 * (j + 0.61) / 40;
                bool nearEdge = false;
                for (const auto& p : polys)
                    nearEdge = nearEdge || polygonDistance(p, a, b) < 1e-6;
                if (nearEdge)
                    continue;
                EXPECT_EQ(faceParity(face, a, b), referenceParity(polys, a, b)) << a << " " << b;
            }
        for (int k = 0; k < 2; ++k)
            for (double a : c.lines) {
                AG_CP_LIST* cross = nullptr;
                int st = 0;
                (void)(k == 0 ? ag_face_cross_u(a, face->ob, &cross, nullptr, &st)
                              : ag_face_cross_v(a, face->ob, &cross, nullptr, &st));
                std::vector<double> want;
                for (const auto& p : polys)
                    for (double x : polygonCrossings(p, k, a))
                        want.push_back(x);
                std::sort(want.begin(), want.end());
                const std::vector<double> got = listValues(cross);
                ASSERT_EQ(got.size(), want.size()) << "line " << k << " " << a;
                for (size_t i = 0; i < got.size(); ++i)
                    EXPECT_NEAR(got[i], want[i], 1e-12);
                ag_cp_list_free(&cross);
            }
        freeOb(face);
    }
}

// Random closed cubic loops, made monotone first: the parity of points
// and the crossings of iso-lines equal those of the loop sampled at 2,000
// points.
TEST(agTrimParity, RandomMonotoneLoopsMatchTheSampledPolygon) {
    std::mt19937 rng(133);
    std::uniform_real_distribution<double> pick(-1.4, 1.4);
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        AG_SURFACE* srf = planePatch(-2, 2, -2, 2);
        AG_BOUNDARY* b = cubicBoundary(randomCubicLoop(rng, {0, 0}), 0);
        AG_FACE* face = faceOf(srf, b);
        int status = -1;
        EXPECT_EQ(ag_face_make_mono(face, &status), 4);
        EXPECT_EQ(status, 0);
        AG_TEDGE* te = b->te0;
        do {
            EXPECT_EQ(te->mono, 1);
            te = te->next;
        } while (te != b->te0);
        const std::vector<Pt> poly = sampleLoop(b, 500);
        for (int i = 0; i < 300; ++i) {
            const double a = pick(rng), v = pick(rng);
            if (polygonDistance(poly, a, v) < 1e-4)
                continue;
            int tang = 0;
            EXPECT_EQ(ag_boundary_uv_parity(a, v, b->te0, 1, &tang), polygonInside(poly, a, v))
                << a << " " << v;
        }
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < 12; ++i) {
                const double a = pick(rng);
                AG_CP_LIST* cross = nullptr;
                int st = 0;
                (void)(k == 0 ? ag_face_cross_u(a, b, &cross, nullptr, &st)
                              : ag_face_cross_v(a, b, &cross, nullptr, &st));
                const std::vector<double> want = polygonCrossings(poly, k, a);
                const std::vector<double> got = listValues(cross);
                ASSERT_EQ(got.size(), want.size()) << k << " " << a;
                for (size_t j = 0; j < got.size(); ++j)
                    EXPECT_NEAR(got[j], want[j], 1e-5);
                ag_cp_list_free(&cross);
            }
        freeOb(face);
    }
}

// A loop whose pieces turn is refused before, and answered after, it is
// made monotone; a boundary through a closed surface's seam and a pole
// (the natural rectangle of such a surface) answers like the square.
TEST(agTrimParity, NonMonotoneLoopsAreMadeMonotoneAndSeamsCount) {
    AG_SURFACE* srf = planePatch(-2, 2, -2, 2);
    std::mt19937 rng(7);
    AG_BOUNDARY* b = cubicBoundary(randomCubicLoop(rng, {0, 0}), 0);
    AG_FACE* face = faceOf(srf, b);
    int tang = 0;
    EXPECT_EQ(ag_boundary_uv_parity(0, 0, b->te0, 1, &tang), AG_UV_PARITY_FAIL);
    int status = 0;
    EXPECT_EQ(ag_boundary_make_mono(b, &status), 4);
    EXPECT_EQ(ag_boundary_uv_parity(0, 0, b->te0, 1, &tang), 1);
    freeOb(face);

    AG_SURFACE* closed = planePatch(0, 1, 0, 1);
    closed->formv = 1;
    closed->polev = 2;
    AG_BOUNDARY* rect = ag_srf_rect_boundary(closed, 1);
    ASSERT_NE(rect, nullptr);
    AG_FACE* cf = faceOf(closed, rect);
    const struct {
        double a, b;
        int want;
    } rows[] = {{0.5, 0.5, 1}, {1.5, 0.5, 0}, {0.5, 0, -1},
                {0, 0.5, -1},  {0.5, 1, -1},  {0.25, 0.999, 1}};
    for (const auto& r : rows)
        EXPECT_EQ(ag_boundary_uv_parity(r.a, r.b, rect->te0, 1, &tang), r.want)
            << r.a << " " << r.b;
    AG_CP_LIST* cross = nullptr;
    (void)ag_face_cross_u(0.3, rect, &cross, nullptr, &status);
    EXPECT_EQ(listValues(cross), (std::vector<double>{0.0, 1.0}));
    ag_cp_list_free(&cross);
    freeOb(cf);
}

// Interior points: the unit square's is (0.49, 0.52); those of an L-shaped
// and an annular face lie inside by the polygon reference; a face without
// area finds none and leaves the outputs alone.
TEST(agTrimParity, InteriorPoints) {
    double u = -7, v = -7;
    int tang = 0;
    AG_FACE* sq =
        faceOf(planePatch(0, 1, 0, 1), polygonBoundary({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0));
    EXPECT_EQ(ag_face_interior_uv(sq, &u, &v, 0.0, &tang), 1);
    EXPECT_DOUBLE_EQ(u, 0.49);
    EXPECT_DOUBLE_EQ(v, 0.52);
    freeOb(sq);

    const std::vector<std::vector<std::vector<Pt>>> shapes = {
        {{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}},
        {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{0.3, 0.3}, {0.3, 3.7}, {3.7, 3.7}, {3.7, 0.3}}},
    };
    for (const auto& loops : shapes) {
        AG_BOUNDARY* ring = polygonBoundary(loops[0], 0);
        if (loops.size() > 1) {
            AG_BOUNDARY* hole = polygonBoundary(loops[1], 1);
            ag_ring_move(hole, &ring);
        }
        AG_FACE* f = faceOf(planePatch(0, 4, 0, 4), ring);
        ASSERT_EQ(ag_face_interior_uv(f, &u, &v, 1e-12, &tang), 1);
        std::vector<std::vector<Pt>> polys;
        for (const auto& l : loops)
            polys.push_back(l);
        EXPECT_EQ(referenceParity(polys, u, v), 1) << u << " " << v;
        EXPECT_EQ(faceParity(f, u, v), 1);
        freeOb(f);
    }
    // Careless input: a degenerate box, a null face.
    AG_FACE* flat = faceOf(planePatch(0, 1, 0, 1), polygonBoundary({{0, 0}, {1, 0}, {0, 0}}, 0));
    u = v = -7;
    EXPECT_EQ(ag_face_interior_uv(flat, &u, &v, 0.0, &tang), 0);
    EXPECT_EQ(u, -7);
    freeOb(flat);
    EXPECT_EQ(ag_face_interior_uv(nullptr, &u, &v, 0.0, &tang), 0);
}

// The lowest crossing of a vertical line with a boundary and its flags.
TEST(agTrimParity, LowestCrossings) {
    // Diamond with vertices (1, 0), (2, 1), (1, 2), (0, 1), then a box
    // whose bottom side lies on the line u = 3.
    AG_BOUNDARY* dia = polygonBoundary({{1, 0}, {2, 1}, {1, 2}, {0, 1}}, 0);
    struct Row {
        const char* name;
        double a;
        int result, hit;
        double best;
    };
    const Row rows[] = {
        {"clean, lowest of two", 0.5, 1, 0, 0.5},
        {"through the bottom vertex", 1.0, 1, 1, 0.0},
        {"misses", 5.0, -1, -7, 100.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        double best = 100.0, t = -1;
        AG_TEDGE* te = nullptr;
        int hit = -7, st = 0;
        EXPECT_EQ(ag_boundary_lowest_cross_u(r.a, dia, 0, &best, &te, &t, &hit, &st), r.result);
        EXPECT_EQ(hit, r.hit);
        EXPECT_NEAR(best, r.best, 1e-15);
        EXPECT_EQ(st, 0);
    }
    freeOb(dia);
    // A piece along the line: its lower end with flag 2 (vertical line
    // u = 0 along the left side of a square), and the horizontal twin.
    AG_BOUNDARY* sq = polygonBoundary({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0);
    double best = 100, t = 0;
    AG_TEDGE* te = nullptr;
    int hit = 0, st = 0;
    EXPECT_EQ(ag_boundary_lowest_cross_u(0.0, sq, 0, &best, &te, &t, &hit, &st), 1);
    EXPECT_EQ(best, 0.0);
    EXPECT_NE(hit, 0);
    best = 100;
    EXPECT_EQ(ag_boundary_lowest_cross_v(0.5, sq, 0, &best, &te, &t, &hit, &st), 1);
    EXPECT_EQ(best, 0.0);
    EXPECT_EQ(hit, 0);
    freeOb(sq);
    // A flagged crossing found after a clean lower one wins; a clean one
    // after a flagged one does not replace it unless lower.
    const double P0[2] = {0, 0.2}, P1[2] = {2, 0.2};
    AG_SPLINE* clean = ag_spline_line_on(0, 1, P0, P1, 2);
    const double Q0[2] = {0, 0.7}, Q1[2] = {1, 0.7};
    AG_SPLINE* flagged = ag_spline_line_on(0, 1, Q0, Q1, 2);
    best = 100;
    EXPECT_EQ(ag_spline_lower_v_at_u(1.0, clean, 1e-9, &best, &t, &hit, &st), 1);
    EXPECT_EQ(hit, 0);
    EXPECT_EQ(ag_spline_lowest_end_u(1.0, flagged, &best, &t, &hit), 0);
    EXPECT_NEAR(best, 0.2, 1e-15);
    ag_spline_free(&clean);
    ag_spline_free(&flagged);
}

// Boundary rings: moving, taking from a pool, probes, nesting, the
// rectangle test.
TEST(agTrimParity, BoundaryRings) {
    AG_BOUNDARY* solo = polygonBoundary({{0, 0}, {1, 0}, {1, 1}}, 0);
    AG_BOUNDARY* dest = nullptr;
    void* loop = solo->te0;
    EXPECT_EQ(ag_ring_move_from(solo, solo, &dest), nullptr);
    EXPECT_EQ(dest, solo);
    EXPECT_EQ(solo->te0, nullptr);
    ag_boundary_ring_free(&dest);
    EXPECT_EQ(dest, nullptr);
    ag_ring_free_all(&loop);
    EXPECT_EQ(loop, nullptr);

    AG_BOUNDARY* pool = nullptr;
    AG_BOUNDARY* fresh = ag_boundary_take(nullptr, &pool);
    EXPECT_EQ(fresh->btype, -1);
    ag_boundary_ring_free(&fresh);

    // Squares: the small one lies inside the large one, not the other way.
    AG_SURFACE* srf = planePatch(0, 4, 0, 4);
    AG_BOUNDARY* big = polygonBoundary({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0);
    AG_BOUNDARY* small = polygonBoundary({{1, 1}, {2, 1}, {2, 2}, {1, 2}}, 0);
    AG_FACE* face = faceOf(srf, big);
    int status = 0;
    EXPECT_EQ(ag_boundary_inside(small, big, &status), 1);
    EXPECT_EQ(ag_boundary_inside(big, small, &status), 0);
    double uv[2];
    ASSERT_EQ(ag_boundary_probe_left(uv, small), 0);
    EXPECT_NEAR(uv[0], 1.5, 1e-12);
    EXPECT_GT(uv[1], 1.0);
    EXPECT_LT(uv[1], 1.0 + 1e-8);
    EXPECT_EQ(ag_boundary_pedge_span_count(big), 4);
    // Rectangle test: the face's own domain counter-clockwise, clockwise,
    // with an edge tolerance, and a smaller square.
    EXPECT_EQ(ag_boundary_is_rect(big), 1);
    AG_BOUNDARY* cw = polygonBoundary({{0, 0}, {0, 4}, {4, 4}, {4, 0}}, 0);
    ag_ring_move(cw, &big);
    cw->owner = face;
    EXPECT_EQ(ag_boundary_is_rect(cw), -1);
    cw->te0->pe_tol = 1e-6;
    EXPECT_EQ(ag_boundary_is_rect(cw), -2);
    small->owner = face;
    EXPECT_EQ(ag_boundary_is_rect(small), 0);
    small->owner = nullptr;
    freeOb(small);
    freeOb(face);
}
