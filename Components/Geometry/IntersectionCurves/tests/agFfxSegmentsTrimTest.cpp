#include "Components/Geometry/IntersectionCurves/agFfxMergeBpoints.h"

#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A plane face at z = 0.5 over x in [-2, xmax], y in [-2, ymax] across a
// cylinder face (radius 1 about z, z from 0 to 1): the unit circle at
// height 0.5 lies inside the plane face where x < xmax and y < ymax.
struct SegmentsTrimFaces {
    AG_FACE* A = nullptr;
    AG_FACE* B = nullptr;
    AG_SURFACE* plane = nullptr;
    AG_SURFACE* cyl = nullptr;
    explicit SegmentsTrimFaces(double xmax, double ymax = 2.0) {
        agsweeptest::Rigid lift;
        lift.t[2] = 0.5;
        plane = agsweeptest::rectangle(-2, xmax, -2, ymax, lift);
        cyl = agsweeptest::cylinder(1.0, 0.0, 1.0, agsweeptest::Rigid{});
        A = agffxtest::face(plane, 0, true);
        B = agffxtest::face(cyl, 0, true);
    }
    ~SegmentsTrimFaces() {
        ag_free(&A);
        ag_free(&B);
    }
    SegmentsTrimFaces(const SegmentsTrimFaces&) = delete;
    SegmentsTrimFaces& operator=(const SegmentsTrimFaces&) = delete;

    // A new lone traced point of the circle at angle a with its kind, id
    // and tangency code.
    AG_SSX_POINT* at(double a, int kind, int id = 0, int tan = 0) const {
        AG_SSX_POINT p;
        std::memset(&p, 0, sizeof(p));
        const double P[3] = {std::cos(a), std::sin(a), 0.5};
        ag_v_copy(P, p.V, 3);
        p.s_e_i = kind;
        p.V_id = id;
        p.ss_tan = tan;
        AG_SURFACE* S[2] = {plane, cyl};
        AG_SSX_SIDE* side[2] = {&p.sideA, &p.sideB};
        double n[2][3], Q[3], Su[3], Sv[3];
        for (int i = 0; i < 2; ++i) {
            int err = 0;
            side[i]->pV[0] = side[i]->pV[1] = 0.5;
            ag_srf_closest_uv(S[i], P, side[i]->pV, &err);
            ag_srf_point_unit_normal(side[i]->pV[0], side[i]->pV[1], S[i], Q, n[i]);
        }
        ag_v_cross(n[1], n[0], p.dV);
        ag_v_normalize(p.dV, 3);
        for (int i = 0; i < 2; ++i) {
            int st = 0;
            ag_srf_point_deriv(side[i]->pV[0], side[i]->pV[1], S[i], Q, Su, Sv);
            ag_dir_to_uv(p.dV, Su, Sv, side[i]->dpV, &st);
        }
        p.next = p.prev = nullptr;
        AG_SSX_POINT* q = ag_ssx_point_copy(&p);
        q->next = q->prev = q;
        return q;
    }
};

struct SegmentsTrimPt {
    double a;
    int kind;
    int id;
    int tan;
};

// A header owning its segments, each a ring of points from a table.
struct SegmentsTrimHeader {
    AG_XSS_HEADER h{};
    SegmentsTrimHeader() = default;
    SegmentsTrimHeader(const SegmentsTrimHeader&) = delete;
    SegmentsTrimHeader& operator=(const SegmentsTrimHeader&) = delete;
    ~SegmentsTrimHeader() {
        auto* ring = static_cast<AG_PSEG*>(h.pseg0);
        ag_pseg_ring_free(&ring);
    }
    void add(const SegmentsTrimFaces& f, const std::vector<SegmentsTrimPt>& pts) {
        AG_SSX_POINT* head = nullptr;
        for (const SegmentsTrimPt& t : pts)
            ag_ssx_ring_append(f.at(t.a, t.kind, t.id, t.tan), &head);
        auto* ring = static_cast<AG_PSEG*>(h.pseg0);
        AG_PSEG* s = ag_pseg_new(ring, head, head->prev, 0, 0, nullptr, nullptr);
        if (ring == nullptr)
            h.pseg0 = s;
    }
    // Each segment as the angles of its points from first to last.
    std::vector<std::vector<double>> angles() const {
        std::vector<std::vector<double>> out;
        auto* s0 = static_cast<AG_PSEG*>(h.pseg0);
        AG_PSEG* s = s0;
        while (s != nullptr) {
            std::vector<double> seg;
            auto* first = static_cast<AG_SSX_POINT*>(s->ssxd0);
            for (AG_SSX_POINT* p = first;; p = p->next) {
                double a = std::atan2(p->V[1], p->V[0]);
                seg.push_back(a < -1e-9 ? a + 2 * M_PI : a);
                if (p == s->ssxd1 || p->next == first)
                    break;
            }
            EXPECT_EQ(first->prev, s->ssxd1); // each run is a ring of its own
            out.push_back(seg);
            s = s->next != s0 ? s->next : nullptr;
        }
        return out;
    }
};

void segmentsTrimExpect(const std::vector<std::vector<double>>& got,
                        const std::vector<std::vector<double>>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << "segment " << i;
        for (size_t k = 0; k < got[i].size(); ++k)
            EXPECT_NEAR(got[i][k], want[i][k], 1e-9) << "segment " << i << " point " << k;
    }
}

} // namespace

TEST(agFfxSegmentsTrim, RunsBetweenCrossingsAreCutOut) {
    // Out at 0.5, in at 1.0 (-3), out at 2.0 (3), in at 3.0 (-3), out at
    // 4.0 (3), on to the end at 5.0: two runs.
    SegmentsTrimFaces f(0.0);
    SegmentsTrimHeader h;
    h.add(f, {{0.5, -2, 1, 0},
              {1.0, -3, 2, 0},
              {1.5, 0, 0, 0},
              {2.0, 3, 3, 0},
              {2.5, 0, 0, 0},
              {3.0, -3, 4, 0},
              {3.5, 0, 0, 0},
              {4.0, 3, 5, 0},
              {5.0, 2, 6, 0}});
    int err = 0;
    EXPECT_EQ(ag_ssx_segments_trim(f.A, f.B, &h.h, &err), 1);
    EXPECT_EQ(err, 0);
    segmentsTrimExpect(h.angles(), {{1.0, 1.5, 2.0}, {3.0, 3.5, 4.0}});
}

TEST(agFfxSegmentsTrim, TangentEndsOpenAndCloseRunsOnlyInsideBothFaces) {
    // Curve ends with a tangency code start or end a run where they lie
    // inside both faces (x < 0 here); the same ends outside, or without a
    // code, do not.
    SegmentsTrimFaces f(0.0);
    SegmentsTrimHeader h;
    h.add(f, {{2.0, -2, 1, 1}, {2.5, 0, 0, 0}, {3.0, 2, 2, 1}}); // inside: kept
    h.add(f, {{0.5, -2, 3, 1}, {1.0, 0, 0, 0}, {1.2, 2, 4, 1}}); // outside: dropped
    h.add(f, {{2.0, -2, 5, 0}, {2.5, 0, 0, 0}, {4.0, 3, 6, 0}}); // no code: from-the-inside
                                                                 // rule, crossing: dropped
    int err = 0;
    EXPECT_EQ(ag_ssx_segments_trim(f.A, f.B, &h.h, &err), 1);
    segmentsTrimExpect(h.angles(), {{2.0, 2.5, 3.0}});
}

TEST(agFfxSegmentsTrim, AClosedLoopIsTurnedToItsEntryBeforeItIsCut) {
    // The loop starts inside (at pi) and leaves at 5.0; it comes in again
    // at 1.3: the run goes from 1.3 over pi to 5.0.
    SegmentsTrimFaces f(0.25);
    SegmentsTrimHeader h;
    h.add(f, {{M_PI, -1, 8, 0},
              {4.0, 0, 0, 0},
              {5.0, 3, 2, 0},
              {0.0, 0, 0, 0},
              {1.3, -3, 3, 0},
              {2.0, 0, 0, 0},
              {3.0, 1, 8, 0}});
    int err = 0;
    EXPECT_EQ(ag_ssx_segments_trim(f.A, f.B, &h.h, &err), 1);
    segmentsTrimExpect(h.angles(), {{1.3, 2.0, 3.0, M_PI, 4.0, 5.0}});
}

TEST(agFfxSegmentsTrim, ASegmentWithoutCrossingsStaysOnlyInsideBothFaces) {
    // Table: face bound, the segment's angles; kept or not. Two points are
    // decided by the intersection point half way (the ends are inside in
    // both cases), more points by the middle one.
    struct Case {
        double ymax;
        std::vector<double> a;
        bool kept;
    } cases[] = {
        {2.0, {0.37, 2.77}, true},
        {0.5, {0.37, 2.77}, false},
        {0.5, {2.77, 4.0, 5.0}, true},
        {0.5, {0.37, M_PI / 2, 2.77}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.size() * 10 + (c.ymax > 1));
        SegmentsTrimFaces f(2.0, c.ymax);
        SegmentsTrimHeader h;
        std::vector<SegmentsTrimPt> pts;
        for (size_t i = 0; i < c.a.size(); ++i)
            pts.push_back({c.a[i], i == 0 ? -1 : (i + 1 == c.a.size() ? 1 : 0), int(i) + 1, 0});
        h.add(f, pts);
        int err = 0;
        EXPECT_EQ(ag_ssx_segments_trim(f.A, f.B, &h.h, &err), 1);
        EXPECT_EQ(h.angles().size(), c.kept ? 1u : 0u);
        EXPECT_EQ(err, 0);
    }
}

TEST(agFfxSegmentsTrim, BoundaryPointsGoIntoTheSegments) {
    // One segment from 1.0 to 2.0 (points at 1.0, 1.3, 1.6, 2.0), and a
    // boundary point of id 50: where it lands, the kinds there, and the
    // segment's points afterwards (angle, kind, id).
    struct Case {
        const char* what;
        int firstKind;
        double at;
        int kind;
        int merged;
        std::vector<SegmentsTrimPt> after; ///< id -1: not checked
    } cases[] = {
        {"on the start: it becomes the crossing",
         -2,
         1.0,
         -3,
         1,
         {{1.0, -3, 50, 0}, {1.3, 0, -1, 0}, {1.6, 0, -1, 0}, {2.0, 2, -1, 0}}},
        {"beside an entering crossing: a leaving one before it",
         -3,
         1.0,
         3,
         1,
         {{1.0, 3, 50, 0}, {1.0, -3, 1, 0}, {1.3, 0, -1, 0}, {1.6, 0, -1, 0}, {2.0, 2, -1, 0}}},
        {"inside a piece: put in where the piece crosses",
         -2,
         1.45,
         -3,
         1,
         {{1.0, -2, 1, 0}, {1.3, 0, -1, 0}, {1.45, -3, 50, 0}, {1.6, 0, -1, 0}, {2.0, 2, -1, 0}}},
        {"far away: left out",
         -2,
         4.0,
         3,
         0,
         {{1.0, -2, 1, 0}, {1.3, 0, -1, 0}, {1.6, 0, -1, 0}, {2.0, 2, -1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SegmentsTrimFaces f(2.0);
        SegmentsTrimHeader h;
        h.add(f, {{1.0, c.firstKind, 1, 0}, {1.3, 0, 2, 0}, {1.6, 0, 3, 0}, {2.0, 2, 4, 0}});
        AG_SSX_WORK w{};
        w.srfA = f.plane;
        w.srfB = f.cyl;
        AG_SSX_POINT* N = f.at(c.at, c.kind, 50);
        int err = 0;
        EXPECT_EQ(ag_ssx_insert_bpoint(&h.h, &w, &N, 1e-6, &err), c.merged);
        EXPECT_EQ(N, nullptr);
        const auto got = h.angles();
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got[0].size(), c.after.size());
        auto* seg = static_cast<AG_PSEG*>(h.h.pseg0);
        AG_SSX_POINT* p = static_cast<AG_SSX_POINT*>(seg->ssxd0);
        for (const SegmentsTrimPt& t : c.after) {
            EXPECT_NEAR(std::atan2(p->V[1], p->V[0]), t.a, 1e-9);
            EXPECT_EQ(p->s_e_i, t.kind);
            if (t.id >= 0) {
                EXPECT_EQ(p->V_id, t.id);
            }
            p = p->next;
        }
    }
}

TEST(agFfxSegmentsTrim, AClosedLoopKeepsItsRunBetweenTheBoundaryPoints) {
    // The whole circle traced as a loop from 0.1 round to 0.1 against the
    // plane face x <= 0: the face's edge x = 0 meets it at pi/2 (coming
    // in) and 3 pi/2 (going out); what is left runs between them.
    agsweeptest::Rigid lift;
    lift.t[2] = 0.5;
    SegmentsTrimFaces shapes(0.0);
    AG_SURFACE* plane = agsweeptest::rectangle(-2, 0, -2, 2, lift);
    AG_SURFACE* cyl = agsweeptest::cylinder(1.0, 0.0, 1.0, agsweeptest::Rigid{});
    agffxtest::Pair pair(agffxtest::face(plane, 0, true), agffxtest::face(cyl, 0, true));
    for (int k = 0; k < 2; ++k) {
        AG_SSX_POINT* t = shapes.at(M_PI / 2 + k * M_PI, 0);
        pair.add({t->V[0], t->V[1], t->V[2]}, {t->dV[0], t->dV[1], t->dV[2]}, k == 0 ? -3 : 3,
                 60 + k);
        ag_ssx_point_ring_free(&t);
    }
    SegmentsTrimHeader h;
    std::vector<SegmentsTrimPt> loop;
    for (int k = 0; k <= 12; ++k)
        loop.push_back(
            {0.1 + k * M_PI / 6, k == 0 ? -1 : (k == 12 ? 1 : 0), k % 12 == 0 ? 9 : 0, 0});
    h.add(shapes, loop);
    AG_SSX_WORK w{};
    w.srfA = plane;
    w.srfB = cyl;
    int err = 0;
    EXPECT_EQ(ag_ffx_merge_boundary_points(pair.pair, &h.h, &w, 1e-6, &err), 0);
    std::vector<double> want{M_PI / 2};
    for (int k = 3; k <= 8; ++k)
        want.push_back(0.1 + k * M_PI / 6);
    want.push_back(3 * M_PI / 2);
    segmentsTrimExpect(h.angles(), {want});
    auto* seg = static_cast<AG_PSEG*>(h.h.pseg0);
    ASSERT_NE(seg, nullptr);
    auto* first = static_cast<AG_SSX_POINT*>(seg->ssxd0);
    auto* last = static_cast<AG_SSX_POINT*>(seg->ssxd1);
    EXPECT_EQ(first->s_e_i, -3);
    EXPECT_EQ(first->V_id, 60);
    EXPECT_EQ(last->s_e_i, 3);
    EXPECT_EQ(last->V_id, 61);
}
