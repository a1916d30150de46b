#include "Components/Geometry/IntersectionCurves/agFfxMergeBpoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSegmentSides.h"

#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSpanPairs.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// A plane face against a cylinder face (radius 1 about z, z from 0 to 1)
// whose edges lie in the plane: the plane z = 0 holds the cylinder's
// bottom circle, the plane y = 0 (x > 0.5) its seam line. Traced points
// are placed on the cylinder by their (u, v), so their place on a side of
// its parameter rectangle is known exactly.

namespace {

constexpr double kMergeSidesNaN = std::numeric_limits<double>::quiet_NaN();

enum class MergeSidesPlane { Bottom, Seam };

struct MergeSidesFaces {
    agffxtest::Pair pair;
    AG_SURFACE* plane;
    AG_SURFACE* cyl;
    double dom[4]; ///< the cylinder's umin, vmin, umax, vmax
    MergeSidesFaces(MergeSidesPlane which, int flipB)
        : pair(agffxtest::face(
                   which == MergeSidesPlane::Bottom
                       ? agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-2, -2, 2, 2})
                       : agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0.5, -1, 2, 2}),
                   0, true),
               agffxtest::face(agsweeptest::cylinder(1.0, 0.0, 1.0, agsweeptest::Rigid{}), flipB,
                               true)) {
        plane = static_cast<AG_SURFACE*>(pair.A()->srf);
        cyl = static_cast<AG_SURFACE*>(pair.B()->srf);
        dom[0] = *cyl->node0->u;
        dom[1] = *cyl->node0->v;
        dom[2] = *cyl->noden->u;
        dom[3] = *cyl->noden->v;
    }

    // A lone traced point at (u, v) on the cylinder running along duv
    // there, with its kind and vertex id.
    AG_SSX_POINT* at(double u, double v, const double* duv, int kind, int id) const {
        auto* p = static_cast<AG_SSX_POINT*>(ag_alloc(sizeof(AG_SSX_POINT)));
        std::memset(p, 0, sizeof(AG_SSX_POINT));
        p->next = p->prev = p;
        p->s_e_i = kind;
        p->V_id = id;
        double Su[3], Sv[3];
        ag_srf_point_deriv(u, v, cyl, p->V, Su, Sv);
        ag_v_combine(duv[0], Su, duv[1], Sv, p->dV, 3);
        ag_v_normalize(p->dV, 3);
        p->sideB.pV[0] = u;
        p->sideB.pV[1] = v;
        ag_v_copy(duv, p->sideB.dpV, 2);
        int err = 0;
        ag_analytic_point_uv_global(plane, p->V, &p->sideA.pV[0], &p->sideA.pV[1], 1e-12, &err);
        double Q[3], Au[3], Av[3];
        int st = 0;
        ag_srf_point_deriv(p->sideA.pV[0], p->sideA.pV[1], plane, Q, Au, Av);
        ag_dir_to_uv(p->dV, Au, Av, p->sideA.dpV, &st);
        AG_SURFACE* S[2] = {plane, cyl};
        AG_SSX_SIDE* side[2] = {&p->sideA, &p->sideB};
        for (int i = 0; i < 2; ++i) {
            AG_SNODE* saved = S[i]->node;
            if (ag_srf_find_patch(side[i]->pV[0], side[i]->pV[1], S[i]) >= 0)
                side[i]->patch = S[i]->node;
            S[i]->node = saved;
        }
        return p;
    }
};

// A header owning its segments.
struct MergeSidesHeader {
    AG_XSS_HEADER h{};
    MergeSidesHeader() = default;
    MergeSidesHeader(const MergeSidesHeader&) = delete;
    MergeSidesHeader& operator=(const MergeSidesHeader&) = delete;
    ~MergeSidesHeader() {
        auto* ring = static_cast<AG_PSEG*>(h.pseg0);
        ag_pseg_ring_free(&ring);
    }
    AG_PSEG* add(const std::vector<AG_SSX_POINT*>& pts) {
        AG_SSX_POINT* head = nullptr;
        for (AG_SSX_POINT* p : pts)
            ag_ssx_ring_append(p, &head);
        auto* ring = static_cast<AG_PSEG*>(h.pseg0);
        AG_PSEG* s = ag_pseg_new(ring, head, head->prev, 0, 0, nullptr, nullptr);
        if (ring == nullptr)
            h.pseg0 = s;
        return s;
    }
    std::vector<AG_SSX_POINT*> points() const {
        std::vector<AG_SSX_POINT*> out;
        auto* s = static_cast<AG_PSEG*>(h.pseg0);
        if (s == nullptr)
            return out;
        auto* first = static_cast<AG_SSX_POINT*>(s->ssxd0);
        for (AG_SSX_POINT* p = first;; p = p->next) {
            out.push_back(p);
            if (p == s->ssxd1 || p->next == first)
                break;
        }
        return out;
    }
};

// Five points along a side: the bottom circle (u fixed, angles 0.5..2.5 of
// the turn) or the seam (v fixed, heights 0.2..0.8), at the given fixed
// parameter; ends of kind -2 and 2 with ids 70 and 71.
std::vector<AG_SSX_POINT*> mergeSidesRun(const MergeSidesFaces& f, MergeSidesPlane which,
                                         double fixed) {
    std::vector<AG_SSX_POINT*> pts;
    const double alongU[2] = {1, 0}, alongV[2] = {0, 1};
    for (int k = 0; k < 5; ++k) {
        const int kind = k == 0 ? -2 : (k == 4 ? 2 : 0);
        const int id = k == 0 ? 70 : (k == 4 ? 71 : 0);
        if (which == MergeSidesPlane::Bottom) {
            const double v = f.dom[1] + (f.dom[3] - f.dom[1]) * (0.5 + 0.5 * k) / (2 * M_PI);
            pts.push_back(f.at(fixed, v, alongV, kind, id));
        } else {
            const double u = f.dom[0] + (f.dom[2] - f.dom[0]) * (0.2 + 0.15 * k);
            pts.push_back(f.at(u, fixed, alongU, kind, id));
        }
    }
    return pts;
}

} // namespace

TEST(agFfxMergeSides, TheCylinderRunsAsItsCrossSectionsSay) {
    // The fixture's premise: u runs along the axis (z = 0 at umin), v
    // round it (the seam at angle 0 on both vmin and vmax).
    MergeSidesFaces f(MergeSidesPlane::Bottom, 0);
    double P[3];
    ag_srf_eval_point(f.dom[0], 0.5 * (f.dom[1] + f.dom[3]), f.cyl, P);
    EXPECT_NEAR(P[2], 0.0, 1e-12);
    EXPECT_NEAR(P[0], -1.0, 1e-9);
    for (int k : {1, 3}) {
        ag_srf_eval_point(0.5 * (f.dom[0] + f.dom[2]), f.dom[k], f.cyl, P);
        EXPECT_NEAR(P[0], 1.0, 1e-12);
        EXPECT_NEAR(P[1], 0.0, 1e-12);
        EXPECT_NEAR(P[2], 0.5, 1e-12);
    }
}

TEST(agFfxMergeSides, DomainSidesOfSegments) {
    // The side of each rectangle a whole segment lies on; points off a
    // side by far less than the point tolerance still lie on it.
    struct Case {
        const char* what;
        MergeSidesPlane which;
        int fixedSide; ///< the cylinder side the run is placed on (-1: mid)
        double offset; ///< added to the fixed parameter
        int sideB;
    } cases[] = {
        {"bottom circle", MergeSidesPlane::Bottom, 3, 0.0, 3},
        {"a hair above the bottom", MergeSidesPlane::Bottom, 3, 1e-13, 3},
        {"clearly above the bottom", MergeSidesPlane::Bottom, 3, 1e-4, -1},
        {"top circle", MergeSidesPlane::Bottom, 1, 0.0, 1},
        {"middle circle", MergeSidesPlane::Bottom, -1, 0.0, -1},
        {"seam at vmin", MergeSidesPlane::Seam, 0, 0.0, 0},
        {"seam at vmax", MergeSidesPlane::Seam, 2, 0.0, 2},
        {"a hair inside vmax", MergeSidesPlane::Seam, 2, -1e-12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MergeSidesFaces f(c.which, 0);
        const double fixed = (c.fixedSide == -1 ? 0.5 * (f.dom[0] + f.dom[2])
                                                : f.dom[c.fixedSide == 0   ? 1
                                                        : c.fixedSide == 1 ? 2
                                                        : c.fixedSide == 2 ? 3
                                                                           : 0]) +
                             c.offset;
        MergeSidesHeader h;
        AG_PSEG* seg = h.add(mergeSidesRun(f, c.which, fixed));
        int sa = 9, sb = 9, err = 0;
        EXPECT_EQ(ag_ssx_segment_domain_sides(f.plane, f.cyl, seg, &sa, &sb, &err), 1);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(sa, -1);
        EXPECT_EQ(sb, c.sideB);
    }
    // Careless input: an error, both sides -1.
    MergeSidesFaces f(MergeSidesPlane::Bottom, 0);
    MergeSidesHeader h;
    std::vector<AG_SSX_POINT*> pts = mergeSidesRun(f, MergeSidesPlane::Bottom, f.dom[0]);
    pts[2]->sideB.pV[1] = kMergeSidesNaN;
    AG_PSEG* seg = h.add(pts);
    int sa = 9, sb = 9, err = 0;
    EXPECT_EQ(ag_ssx_segment_domain_sides(f.plane, f.cyl, seg, &sa, &sb, &err), 0);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(sa, -1);
    EXPECT_EQ(sb, -1);
    err = 0;
    EXPECT_EQ(ag_ssx_segment_domain_sides(f.plane, nullptr, seg, &sa, &sb, &err), 0);
    EXPECT_EQ(err, 1);
}

TEST(agFfxMergeSides, BoundaryPointFind) {
    // Vertex id, sense sign and direction within 1 - tol must all hold;
    // the first such point in ring order is found.
    MergeSidesFaces f(MergeSidesPlane::Bottom, 0);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    AG_FFX_BPOINT* a = f.pair.add({1, 0, 0}, {1, 0, 0}, -3, 5);
    AG_FFX_BPOINT* b = f.pair.add({1, 0, 0}, {1, 0, 0}, 3, 5);
    AG_FFX_BPOINT* c = f.pair.add({0, 1, 0}, {0, 1, 0}, -2, 6);
    AG_FFX_BPOINT* d = f.pair.add({1, 0, 0}, {1, 0, 0}, -3, 5);
    (void)d;
    const double tol = ag_tol_angle_sin;
    const double t5 = 5 * M_PI / 180, t10 = 10 * M_PI / 180;
    const double near5[3] = {std::cos(t5), std::sin(t5), 0};
    const double off10[3] = {std::cos(t10), std::sin(t10), 0};
    const double back[3] = {-1, 0, 0};
    struct Case {
        int id, sign;
        const double* dir;
        AG_FFX_POINT* want;
    } cases[] = {
        {5, -1, x, a},           {5, 1, x, b},           {6, -1, y, c},      {5, -1, near5, a},
        {5, -1, off10, nullptr}, {5, -1, back, nullptr}, {6, 1, y, nullptr}, {7, -1, x, nullptr},
        {6, -1, x, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.id << " " << k.sign);
        EXPECT_EQ(ag_ffx_bpoint_find(k.id, k.sign, k.dir, f.pair.pair->records, tol), k.want);
    }
    EXPECT_EQ(ag_ffx_bpoint_find(5, -1, x, nullptr, tol), nullptr);
}

TEST(agFfxMergeSides, SnapMovesEveryPointOntoTheSideAndItsPatches) {
    // A seam run traced on v = vmax moved onto v = vmin: parameters exact,
    // each point in the patch of its new (u, v), linked to the work
    // record's span pair of its new patches; the 3-D points stay.
    MergeSidesFaces f(MergeSidesPlane::Seam, 0);
    MergeSidesHeader h;
    AG_PSEG* seg = h.add(mergeSidesRun(f, MergeSidesPlane::Seam, f.dom[3]));
    std::vector<AG_SSX_POINT*> before = h.points();
    std::vector<std::vector<double>> V;
    for (AG_SSX_POINT* p : before)
        V.push_back({p->V[0], p->V[1], p->V[2]});
    AG_SSX_WORK w{};
    w.srfA = f.plane;
    w.srfB = f.cyl;
    // The span pair of the new patches (the cylinder has one span along
    // its axis: every point of the run lies in the first patch round it).
    AG_SNODE* saved = f.cyl->node;
    ASSERT_GE(ag_srf_find_patch(before[0]->sideB.pV[0], f.dom[1], f.cyl), 0);
    AG_SNODE* nodeB = f.cyl->node;
    f.cyl->node = saved;
    AG_SSX_SPAB* spanPair = nullptr;
    ASSERT_EQ(ag_bispan_point_insert(&w, before[0]->sideA.patch, nodeB, &spanPair), 0);
    EXPECT_EQ(ag_ssx_segment_snap_side(&w, seg, 1, 0), 0);
    const std::vector<AG_SSX_POINT*> after = h.points();
    ASSERT_EQ(after.size(), 5u);
    for (size_t k = 0; k < after.size(); ++k) {
        SCOPED_TRACE(k);
        AG_SSX_POINT* p = after[k];
        EXPECT_EQ(p->sideB.pV[1], f.dom[1]);
        ASSERT_NE(p->sideB.patch, nullptr);
        EXPECT_EQ(*p->sideB.patch->v, f.dom[1]);
        EXPECT_LE(*p->sideB.patch->u, p->sideB.pV[0]);
        EXPECT_GE(*p->sideB.patch->unext->u, p->sideB.pV[0]);
        EXPECT_EQ(p->sideB.patch, nodeB);
        EXPECT_EQ(p->pair, spanPair);
        EXPECT_EQ(p->V[0], V[k][0]);
        EXPECT_EQ(p->V[2], V[k][2]);
        double P[3];
        ag_srf_eval_point(p->sideB.pV[0], p->sideB.pV[1], f.cyl, P);
        EXPECT_NEAR(ag_v_dist(P, p->V, 3), 0.0, 1e-9);
    }
    // Back onto vmax: new patches without a span pair, so no pair.
    EXPECT_EQ(ag_ssx_segment_snap_side(&w, seg, 1, 2), 0);
    for (AG_SSX_POINT* p : h.points()) {
        EXPECT_EQ(p->sideB.pV[1], f.dom[3]);
        EXPECT_NE(p->sideB.patch, nodeB);
        EXPECT_EQ(*p->sideB.patch->vnext->v, f.dom[3]);
        EXPECT_EQ(p->pair, nullptr);
    }
    ASSERT_EQ(ag_ssx_segment_snap_side(&w, seg, 1, 0), 0);
    // Refused: nothing changes.
    EXPECT_EQ(ag_ssx_segment_snap_side(&w, seg, 1, 4), -1);
    EXPECT_EQ(ag_ssx_segment_snap_side(&w, seg, 2, 0), -1);
    EXPECT_EQ(ag_ssx_segment_snap_side(nullptr, seg, 1, 0), -1);
    EXPECT_EQ(after[0]->sideB.pV[1], f.dom[1]);
    w.srfA = w.srfB = nullptr;
    ag_ssx_work_free(&w);
}

TEST(agFfxMergeSides, MergeSnapsSegmentsAlongASideToTheBoundaryPointsSide) {
    // A run along a cylinder side, its ends made crossings by boundary
    // points 70 and 71. Snapped when the boundary point's nearest side
    // (by its (u, v) and direction on the cylinder) is of the side's
    // parity: the bottom circle a hair off umin goes onto umin, the seam
    // traced on vmax onto vmin where the boundary point lies. With the
    // cylinder's normal flipped, the boundary points carry the opposite
    // sense and direction and the segment is found all the same.
    struct Case {
        const char* what;
        MergeSidesPlane which;
        int flipB;
        double fixed;   ///< fraction of the domain for the run's parameter
        double bpFixed; ///< fraction for the boundary points' parameter
        bool bpAlongU;  ///< the boundary points' (du, dv) on the cylinder
        double want;    ///< fraction of the domain the run ends on (NaN: unmoved)
    } cases[] = {
        {"bottom, a hair off", MergeSidesPlane::Bottom, 0, 1e-13, 0.0, false, 0.0},
        {"bottom, flipped cylinder", MergeSidesPlane::Bottom, 1, 1e-13, 0.0, false, 0.0},
        {"bottom, point runs across: other parity", MergeSidesPlane::Bottom, 0, 1e-13, 0.0, true,
         kMergeSidesNaN},
        {"seam traced at vmax, edge at vmin", MergeSidesPlane::Seam, 0, 1.0, 0.0, true, 0.0},
        {"seam traced at vmin, edge at vmax", MergeSidesPlane::Seam, 0, 0.0, 1.0, true, 1.0},
        {"seam, flipped cylinder", MergeSidesPlane::Seam, 1, 1.0, 0.0, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MergeSidesFaces f(c.which, c.flipB);
        const bool bottom = c.which == MergeSidesPlane::Bottom;
        // Fractions of the fixed direction: u for the bottom, v for the seam.
        const int lo = bottom ? 0 : 1, hi = bottom ? 2 : 3;
        auto param = [&](double frac) { return f.dom[lo] + (f.dom[hi] - f.dom[lo]) * frac; };
        MergeSidesHeader h;
        std::vector<AG_SSX_POINT*> pts = mergeSidesRun(f, c.which, param(c.fixed));
        const double s = c.flipB != 0 ? -1.0 : 1.0;
        for (int end = 0; end < 2; ++end) {
            const AG_SSX_POINT* t = pts[end == 0 ? 0 : 4];
            AG_FFX_BPOINT* bp =
                f.pair.add({t->V[0], t->V[1], t->V[2]}, {s * t->dV[0], s * t->dV[1], s * t->dV[2]},
                           static_cast<int>(s) * (end == 0 ? -3 : 3), 70 + end);
            bp->uvB[0] = t->sideB.pV[0];
            bp->uvB[1] = t->sideB.pV[1];
            bp->uvB[bottom ? 0 : 1] = param(c.bpFixed);
            bp->duvB[0] = c.bpAlongU ? s : 0;
            bp->duvB[1] = c.bpAlongU ? 0 : s;
        }
        h.add(pts);
        const double old = pts[2]->sideB.pV[lo];
        AG_SSX_WORK w{};
        w.srfA = f.plane;
        w.srfB = f.cyl;
        int err = 0;
        EXPECT_EQ(ag_ffx_merge_boundary_points(f.pair.pair, &h.h, &w, 1e-6, &err), 0);
        EXPECT_EQ(err, 0);
        const std::vector<AG_SSX_POINT*> got = h.points();
        ASSERT_EQ(got.size(), 5u);
        EXPECT_EQ(got.front()->s_e_i, -3);
        EXPECT_EQ(got.front()->V_id, 70);
        EXPECT_EQ(got.back()->s_e_i, 3);
        EXPECT_EQ(got.back()->V_id, 71);
        const double want = std::isnan(c.want) ? old : param(c.want);
        for (AG_SSX_POINT* p : got) {
            EXPECT_EQ(p->sideB.pV[lo], want);
            ASSERT_NE(p->sideB.patch, nullptr);
            const double* a = lo == 0 ? p->sideB.patch->u : p->sideB.patch->v;
            const double* b = lo == 0 ? p->sideB.patch->unext->u : p->sideB.patch->vnext->v;
            EXPECT_LE(*a, p->sideB.pV[lo]);
            EXPECT_GE(*b, p->sideB.pV[lo]);
        }
    }
}

TEST(agFfxMergeSides, SegmentsAwayFromTheSidesAreLeftAlone) {
    // The circle at mid height of the cylinder: on no side, unchanged; a segment whose parameters
    // are broken makes the merge fail.
    MergeSidesFaces f(MergeSidesPlane::Bottom, 0);
    MergeSidesHeader h;
    const double mid = 0.5 * (f.dom[0] + f.dom[2]);
    std::vector<AG_SSX_POINT*> pts = mergeSidesRun(f, MergeSidesPlane::Bottom, mid);
    pts[0]->s_e_i = -3;
    pts[4]->s_e_i = 3;
    h.add(pts);
    std::vector<double> uv;
    for (AG_SSX_POINT* p : pts)
        uv.insert(uv.end(), {p->sideB.pV[0], p->sideB.pV[1]});
    int err = 0;
    EXPECT_EQ(ag_ffx_merge_boundary_points(f.pair.pair, &h.h, nullptr, 1e-6, &err), 0);
    const std::vector<AG_SSX_POINT*> got = h.points();
    ASSERT_EQ(got.size(), 5u);
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k]->sideB.pV[0], uv[2 * k]);
        EXPECT_EQ(got[k]->sideB.pV[1], uv[2 * k + 1]);
    }
    got[2]->sideA.pV[0] = kMergeSidesNaN;
    EXPECT_EQ(ag_ffx_merge_boundary_points(f.pair.pair, &h.h, nullptr, 1e-6, &err), 3);
}
