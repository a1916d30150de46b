#include "Components/Geometry/IntersectionCurves/agFfxSegmentTedls.h"

#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using agffxtest::V3;

// A plane face (z = 0.5) across a cylinder face (radius 1 about z, from
// z = 0 to 1): they meet in the unit circle at height 0.5.
struct FfxSegmentTedlsFaces {
    AG_FACE* A = nullptr;
    AG_FACE* B = nullptr;
    AG_SURFACE* plane = nullptr;
    AG_SURFACE* cyl = nullptr;
    FfxSegmentTedlsFaces() {
        agsweeptest::Rigid lift;
        lift.t[2] = 0.5;
        plane = agsweeptest::rectangle(-2, 2, -2, 2, lift);
        cyl = agsweeptest::cylinder(1.0, 0.0, 1.0, agsweeptest::Rigid{});
        A = agffxtest::face(plane, 0, true);
        B = agffxtest::face(cyl, 0, true);
    }
    ~FfxSegmentTedlsFaces() {
        ag_free(&A);
        ag_free(&B);
    }
    FfxSegmentTedlsFaces(const FfxSegmentTedlsFaces&) = delete;
    FfxSegmentTedlsFaces& operator=(const FfxSegmentTedlsFaces&) = delete;

    // The traced point of the circle at angle a: point, direction
    // unit(nB x nA), (u, v) and (du, dv) on both surfaces; its patches are
    // those holding the circle's point at angle patchAt.
    void at(double a, double patchAt, int role, AG_SSX_POINT* p) const {
        const double P[3] = {std::cos(a), std::sin(a), 0.5};
        ag_v_copy(P, p->V, 3);
        p->s_e_i = role;
        AG_SURFACE* S[2] = {plane, cyl};
        AG_SSX_SIDE* side[2] = {&p->sideA, &p->sideB};
        double n[2][3], Q[3], Su[3], Sv[3];
        for (int i = 0; i < 2; ++i) {
            int err = 0;
            side[i]->pV[0] = side[i]->pV[1] = 0.5;
            ag_srf_closest_uv(S[i], P, side[i]->pV, &err);
            ag_srf_point_unit_normal(side[i]->pV[0], side[i]->pV[1], S[i], Q, n[i]);
        }
        ag_v_cross(n[1], n[0], p->dV);
        ag_v_normalize(p->dV, 3);
        for (int i = 0; i < 2; ++i) {
            int st = 0;
            ag_srf_point_deriv(side[i]->pV[0], side[i]->pV[1], S[i], Q, Su, Sv);
            ag_dir_to_uv(p->dV, Su, Sv, side[i]->dpV, &st);
            const double M[3] = {std::cos(patchAt), std::sin(patchAt), 0.5};
            double uv[2] = {0.5, 0.5};
            int err = 0;
            ag_srf_closest_uv(S[i], M, uv, &err);
            ag_srf_find_patch(uv[0], uv[1], S[i]);
            side[i]->patch = S[i]->node;
        }
    }
};

// A traced arc of the circle from angle a0 to a1 in n links: each link a
// start point (role -1) and an end point (role 1) on the patches of the
// link's middle, so that points at a patch border are doubled.
struct FfxSegmentTedlsArc {
    std::vector<AG_SSX_POINT> pts;
    AG_PSEG seg{};
    FfxSegmentTedlsArc(const FfxSegmentTedlsFaces& f, double a0, double a1, int n)
        : pts(static_cast<size_t>(2 * n)) {
        for (int k = 0; k < n; ++k) {
            const double s = a0 + (a1 - a0) * k / n, e = a0 + (a1 - a0) * (k + 1) / n;
            AG_SSX_POINT& ps = pts[static_cast<size_t>(2 * k)];
            AG_SSX_POINT& pe = pts[static_cast<size_t>(2 * k + 1)];
            std::memset(&ps, 0, sizeof(AG_SSX_POINT));
            std::memset(&pe, 0, sizeof(AG_SSX_POINT));
            f.at(s, 0.5 * (s + e), -1, &ps);
            f.at(e, 0.5 * (s + e), 1, &pe);
        }
        pts.front().V_id = 7;
        pts.front().ss_tan = 2;
        pts.back().V_id = 9;
        pts.back().ss_tan = -2;
        relink();
    }
    // Rings the points in vector order into one segment.
    void relink() {
        const size_t n = pts.size();
        for (size_t i = 0; i < n; ++i) {
            pts[i].next = &pts[(i + 1) % n];
            pts[i].prev = &pts[(i + n - 1) % n];
        }
        seg.next = seg.prev = &seg;
        seg.ssxd0 = &pts.front();
        seg.ssxd1 = &pts.back();
    }
    // Distinct patch pairs along the arc (runs the walk will make).
    int runs() const {
        int r = 1;
        for (size_t i = 1; i < pts.size(); ++i)
            r += pts[i].sideA.patch != pts[i - 1].sideA.patch ||
                 pts[i].sideB.patch != pts[i - 1].sideB.patch;
        return r;
    }
};

// The largest distance of n samples from the circle's own form.
double ffxSegmentTedlsOffCircle(const std::vector<V3>& pts) {
    double worst = 0;
    for (const V3& P : pts)
        worst = std::max(worst,
                         std::max(std::fabs(std::hypot(P[0], P[1]) - 1.0), std::fabs(P[2] - 0.5)));
    return worst;
}

// A pair for the circle's arc a0..a1: 3-D curve, its images through both
// parameter curves on the circle, ends at the arc's ends, codes and ids.
void ffxSegmentTedlsExpectArc(const FfxSegmentTedlsFaces& f, AG_TEDL* a, AG_TEDL* b, double a0,
                              double a1) {
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a->te, nullptr);
    ASSERT_NE(b->te, nullptr);
    EXPECT_EQ(b->te->twin, a->te);
    EXPECT_EQ(b->te->edge, nullptr);
    EXPECT_EQ(a->lhs, 1);
    EXPECT_EQ(a->rhs, -1);
    EXPECT_EQ(b->lhs, -1);
    EXPECT_EQ(b->rhs, 1);
    const std::vector<V3> xyz = agffxtest::samples(a->te->edge, 200, 3);
    EXPECT_LT(ffxSegmentTedlsOffCircle(xyz), 1e-4);
    EXPECT_LT(ffxSegmentTedlsOffCircle(agffxtest::imageSamples(f.plane, a->te->pedge, 200)), 1e-4);
    EXPECT_LT(ffxSegmentTedlsOffCircle(agffxtest::imageSamples(f.cyl, b->te->pedge, 200)), 1e-4);
    EXPECT_NEAR(xyz.front()[0], std::cos(a0), 1e-6);
    EXPECT_NEAR(xyz.front()[1], std::sin(a0), 1e-6);
    EXPECT_NEAR(xyz.back()[0], std::cos(a1), 1e-6);
    EXPECT_NEAR(xyz.back()[1], std::sin(a1), 1e-6);
}

} // namespace

TEST(agFfxSegmentTedls, AnArcAcrossPatchBordersBecomesOnePair) {
    FfxSegmentTedlsFaces f;
    FfxSegmentTedlsArc arc(f, 0.3, 5.9, 12);
    ASSERT_GT(arc.runs(), 1); // the cylinder's patches cut the arc
    AG_TEDL *a = nullptr, *b = nullptr;
    EXPECT_EQ(ag_ffx_tedls_from_segment(nullptr, f.A, f.B, &arc.seg, 1e-6, &a, &b), 1);
    ffxSegmentTedlsExpectArc(f, a, b, 0.3, 5.9);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->next, a); // one record in each ring
    EXPECT_EQ(a->V_id0, 7);
    EXPECT_EQ(a->V_id1, 9);
    EXPECT_EQ(a->ff_tan0, 2);
    EXPECT_EQ(a->ff_tan1, -2);
    EXPECT_EQ(b->V_id1, 9);
    EXPECT_EQ(b->ff_tan1, -2);
    ag_tedl_ring_free(&a);
    ag_tedl_ring_free(&b);
}

TEST(agFfxSegmentTedls, ALonePointBetweenBuiltRunsIsPassedOver) {
    // A point on a patch pair of its own after the first run: the walk
    // goes on past it and ends (it once tried the same point for ever).
    FfxSegmentTedlsFaces f;
    FfxSegmentTedlsArc arc(f, 0.3, 2.3, 4);
    AG_SSX_POINT lone = arc.pts[1];
    lone.sideB.patch = nullptr;
    arc.pts.insert(arc.pts.begin() + 2, lone);
    arc.relink();
    AG_TEDL *a = nullptr, *b = nullptr;
    EXPECT_EQ(ag_ffx_tedls_from_segment(nullptr, f.A, f.B, &arc.seg, 1e-6, &a, &b), 1);
    ffxSegmentTedlsExpectArc(f, a, b, 0.3, 2.3);
    ag_tedl_ring_free(&a);
    ag_tedl_ring_free(&b);
}

TEST(agFfxSegmentTedls, SegmentsThatGiveNoPair) {
    // kind: 0 one point, 1 a lone point first, 2 a run whose curves cannot
    // be built (it opens on an end point) after a built run.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        FfxSegmentTedlsFaces f;
        FfxSegmentTedlsArc arc(f, 0.3, 2.3, 4);
        if (kind == 0) {
            arc.pts.resize(1);
        } else if (kind == 1) {
            arc.pts.front().sideB.patch = nullptr;
        } else {
            for (size_t i = 2; i < arc.pts.size(); ++i)
                arc.pts[i].s_e_i = 1;
        }
        arc.relink();
        AG_TEDL* a = reinterpret_cast<AG_TEDL*>(&arc);
        AG_TEDL* b = a;
        EXPECT_EQ(ag_ffx_tedls_from_segment(nullptr, f.A, f.B, &arc.seg, 1e-6, &a, &b), 0);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(b, nullptr);
    }
}

TEST(agFfxSegmentTedls, EverySegmentOfTheHeaderAndTheFormFlagsComeBack) {
    // Two arcs and a broken one between them: two pairs, in order; the
    // cylinder's periodic flag is periodic again afterwards, also when an
    // error stops the conversion.
    for (int stop = 0; stop < 2; ++stop) {
        SCOPED_TRACE(stop);
        FfxSegmentTedlsFaces f;
        FfxSegmentTedlsArc s1(f, 0.3, 1.3, 3), bad(f, 2.0, 2.5, 1), s2(f, 3.0, 5.0, 5);
        bad.pts.front().s_e_i = 1;
        FfxSegmentTedlsArc* segs[3] = {&s1, &bad, &s2};
        for (int i = 0; i < 3; ++i) {
            segs[i]->seg.next = &segs[(i + 1) % 3]->seg;
            segs[i]->seg.prev = &segs[(i + 2) % 3]->seg;
        }
        AG_XSS_HEADER h{};
        h.ftol = 1e-6;
        h.pseg0 = &s1.seg;
        f.cyl->formu = 2;
        const int formv = f.cyl->formv;
        int err = stop;
        AG_TEDL *a = nullptr, *b = nullptr;
        const int n = ag_ffx_tedls_from_segments(f.A, f.B, nullptr, &h, &a, &b, &err);
        EXPECT_EQ(f.cyl->formu, 2);
        EXPECT_EQ(f.cyl->formv, formv);
        if (stop == 1) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_EQ(n, 2);
        const std::vector<AG_TEDL*> ra = agffxtest::ring(a), rb = agffxtest::ring(b);
        ASSERT_EQ(ra.size(), 2u);
        ASSERT_EQ(rb.size(), 2u);
        EXPECT_LT(ffxSegmentTedlsOffCircle(agffxtest::samples(ra[0]->te->edge, 50, 3)), 1e-4);
        EXPECT_LT(ffxSegmentTedlsOffCircle(agffxtest::samples(ra[1]->te->edge, 50, 3)), 1e-4);
        const std::vector<V3> first = agffxtest::samples(ra[0]->te->edge, 1, 3);
        const std::vector<V3> second = agffxtest::samples(ra[1]->te->edge, 1, 3);
        EXPECT_NEAR(std::atan2(first.front()[1], first.front()[0]), 0.3, 1e-6);
        EXPECT_NEAR(std::atan2(second.back()[1], second.back()[0]), 5.0 - 2 * M_PI, 1e-6);
        EXPECT_EQ(rb[1]->te->twin, ra[1]->te);
        ag_tedl_ring_free(&a);
        ag_tedl_ring_free(&b);
    }
}

TEST(agFfxSegmentTedls, NoSegmentsLeavesTheRingsEmpty) {
    FfxSegmentTedlsFaces f;
    AG_XSS_HEADER h{};
    AG_TEDL* a = reinterpret_cast<AG_TEDL*>(&h);
    AG_TEDL* b = a;
    int err = 0;
    EXPECT_EQ(ag_ffx_tedls_from_segments(f.A, f.B, nullptr, &h, &a, &b, &err), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}
