#include "Components/Geometry/IntersectionCurves/agPsegCurves.h"
#include "Components/Geometry/IntersectionCurves/agPeriodicAsClosed.h"
#include "Components/Geometry/IntersectionCurves/agXarc.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPointInPlane.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr double kPsegCurvesDeg = M_PI / 180;

// A surface evaluation request with its own storage.
struct PsegCurvesReq {
    double uv[2] = {0, 0}, P[3] = {}, Su[3] = {}, Sv[3] = {}, N[3] = {};
    AG_DERIV_NODE grid[3] = {};
    AG_SRF_EVAL_REQ r{};
    explicit PsegCurvesReq(AG_SURFACE* s) {
        ag_deriv_grid1_init(&grid[0], &grid[1], &grid[2], P, Su, Sv);
        ag_srf_eval_req_init(s, uv, P, Su, Sv, N, grid, nullptr, &r);
    }
};

// The bispan node holding (u, v), taken a little way along du so that a
// point on a knot line is given to the bispan on the chosen side.
AG_SNODE* psegCurvesPatch(AG_SURFACE* s, const double* uv, double du) {
    ag_srf_find_patch(uv[0] + du, uv[1], s);
    return s->node;
}

// Two surfaces and a way to place an intersection point on them: the point
// of the intersection in the half-plane through the z axis at angle a.
struct PsegCurvesPair {
    AG_SURFACE* A;
    AG_SURFACE* B;
    std::function<void(double a, double* uvA, double* uvB)> guess;
    std::function<double(const double* X)> distA; // distance of X from A
    std::function<double(const double* X)> distB;
    ~PsegCurvesPair() {
        ag_free(&A);
        ag_free(&B);
    }

    // A new lone point at angle a; onKnot -1 / +1 gives it to the bispan
    // of A before / after a knot line it lies on, s_e_i is state.
    AG_SSX_POINT* point(double a, int V_id, int state, int onKnot = 0) {
        PsegCurvesReq ra(A), rb(B);
        guess(a, ra.uv, rb.uv);
        const double M[3] = {0, 0, 0}, D[3] = {-std::sin(a), std::cos(a), 0};
        double X[3];
        if (ag_ssx_point_in_plane(&ra.r, &rb.r, M, D, X, 1e-13) <= 0)
            return nullptr;
        auto* p = static_cast<AG_SSX_POINT*>(ag_alloc(sizeof(AG_SSX_POINT)));
        *p = AG_SSX_POINT{};
        p->next = p->prev = p;
        p->V_id = V_id;
        p->s_e_i = state;
        ag_v_copy(X, p->V, 3);
        ag_v_unit_cross(rb.N, ra.N, p->dV);
        // Points run the way the angle grows.
        const double ahead[3] = {-std::sin(a), std::cos(a), 0};
        if (ag_v_dot(p->dV, ahead, 3) < 0)
            ag_v_scale(-1, p->dV, p->dV, 3);
        int st = 0;
        ag_dir_to_uv(p->dV, ra.Su, ra.Sv, p->sideA.dpV, &st);
        ag_dir_to_uv(p->dV, rb.Su, rb.Sv, p->sideB.dpV, &st);
        for (int i = 0; i < 2; ++i) {
            p->sideA.pV[i] = ra.uv[i];
            p->sideB.pV[i] = rb.uv[i];
        }
        // On the seam u = 0 = 4 the exit keeps the end and the entry the
        // start of the range.
        if (onKnot != 0 && (ra.uv[0] < 1e-9 || ra.uv[0] > 4 - 1e-9))
            ra.uv[0] = p->sideA.pV[0] = onKnot < 0 ? 4.0 : 0.0;
        p->sideA.patch = psegCurvesPatch(A, ra.uv, 1e-6 * (onKnot != 0 ? onKnot : 1));
        p->sideB.patch = psegCurvesPatch(B, rb.uv, 0);
        return p;
    }

    // A point segment through the angles (degrees); an angle on a knot of
    // A appears twice, as the exit of one bispan and the entry of the next.
    AG_PSEG* segment(const std::vector<double>& degrees, int firstId, bool closed = false) {
        AG_SSX_POINT* ring = nullptr;
        int id = firstId;
        for (double d : degrees) {
            const double a = d * kPsegCurvesDeg;
            const bool knot = std::fabs(std::remainder(d, 90.0)) < 1e-12;
            if (knot) {
                ag_ssx_ring_append(point(a, id, 1, -1), &ring);
                ag_ssx_ring_append(point(a, id, -1, +1), &ring);
            } else {
                ag_ssx_ring_append(point(a, id, 0), &ring);
            }
            ++id;
        }
        if (closed)
            ring->prev->V_id = ring->V_id;
        return ag_pseg_new(nullptr, ring, ring->prev, 0, 0, nullptr, nullptr);
    }

    // Largest distance of the curve from either surface over n samples.
    double deviation(AG_CURVE* crv, int n) {
        double dom[2];
        EXPECT_EQ(ag_curve_domain(crv, dom), 0);
        double worst = 0;
        for (int k = 0; k <= n; ++k) {
            double X[3] = {0, 0, 0};
            EXPECT_EQ(ag_eval_point(dom[0] + (dom[1] - dom[0]) * k / n, crv, X), 0);
            worst = std::fmax(worst, std::fmax(distA(X), distB(X)));
        }
        return worst;
    }
};

// Cylinder A of radius 2 about z for z in [0, 3] (four bispans round the
// axis, one per quarter turn) against the plane B through (0, 0, 1.5)
// tilted by 20 degrees about x: an ellipse.
PsegCurvesPair* psegCurvesCylinderPlane() {
    const double c = std::cos(20 * kPsegCurvesDeg), s = std::sin(20 * kPsegCurvesDeg);
    // Plane points (x, y, 1.5 + y tan 20); its normal (0, -s, c).
    auto z = [=](double y) { return 1.5 + y * s / c; };
    auto* pr = new PsegCurvesPair{
        agshapes::revolve(agshapes::line(2, 0, 2, 3), 0, false),
        agshapes::bilinear({-3, -3, z(-3), 3, -3, z(-3), -3, 3, z(3), 3, 3, z(3)}, 0), nullptr,
        nullptr, nullptr};
    pr->guess = [=](double a, double* uvA, double* uvB) {
        const double x = 2 * std::cos(a), y = 2 * std::sin(a);
        const double t = std::fmod(a / (M_PI / 2) + 8, 4.0);
        uvA[0] = t;
        uvA[1] = z(y) / 3;
        uvB[0] = (x + 3) / 6;
        uvB[1] = (y + 3) / 6;
    };
    pr->distA = [](const double* X) { return std::fabs(std::hypot(X[0], X[1]) - 2); };
    pr->distB = [=](const double* X) { return std::fabs(-s * X[1] + c * (X[2] - 1.5)); };
    return pr;
}

// Unit sphere A (u round the z axis, one bispan per quarter turn; v from
// the south pole over two bispans) against the plane B through
// (0, 0, 0.4) tilted by 15 degrees about x: a circle in the upper half.
PsegCurvesPair* psegCurvesSpherePlane() {
    const double c = std::cos(15 * kPsegCurvesDeg), s = std::sin(15 * kPsegCurvesDeg);
    auto z = [=](double y) { return 0.4 + y * s / c; };
    auto* pr = new PsegCurvesPair{
        agshapes::revolve(agshapes::arcs(0, 0, 1, -M_PI / 2, 2), 0, false),
        agshapes::bilinear({-2, -2, z(-2), 2, -2, z(-2), -2, 2, z(2), 2, 2, z(2)}, 0), nullptr,
        nullptr, nullptr};
    pr->guess = [=](double a, double* uvA, double* uvB) {
        const double r = 0.9, x = r * std::cos(a), y = r * std::sin(a);
        const double t = std::fmod(a / (M_PI / 2) + 8, 4.0);
        uvA[0] = t;
        uvA[1] = 1 + std::asin(std::fmin(1.0, z(y))) / (M_PI / 2);
        uvB[0] = (x + 2) / 4;
        uvB[1] = (y + 2) / 4;
    };
    pr->distA = [](const double* X) { return std::fabs(ag_v_len(X, 3) - 1); };
    pr->distB = [=](const double* X) { return std::fabs(-s * X[1] + c * (X[2] - 0.4)); };
    return pr;
}

AG_SSX_WORK psegCurvesWork(PsegCurvesPair& pr, double tol) {
    AG_SSX_WORK w{};
    w.srfA = pr.A;
    w.srfB = pr.B;
    w.eps = tol;
    w.ftol = tol;
    return w;
}

} // namespace

TEST(PsegCurves, RunsOverTwoBispansMergeIntoOneCurveOnBothSurfaces) {
    std::unique_ptr<PsegCurvesPair> pr(psegCurvesCylinderPlane());
    const double tol = 1e-5;
    AG_PSEG* seg = pr->segment({10, 40, 70, 90, 120, 150, 170}, 2);
    const int formu = pr->A->formu;
    AG_SSX_WORK w = psegCurvesWork(*pr, tol);
    AG_XSS_HEADER* h = ag_xss_header_new(pr->A, pr->B, tol, tol, seg, nullptr, nullptr);
    int status = 0;
    for (int check : {0, 1}) {
        SCOPED_TRACE(check);
        ASSERT_EQ(ag_xss_psegs_to_csegs(&w, h, check, &status), 1);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(pr->A->formu, formu);
        auto* c = static_cast<AG_CSEG*>(h->cseg0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->next, c);
        EXPECT_EQ(c->V_id0, 2);
        EXPECT_EQ(c->V_id1, 8);
        EXPECT_EQ(c->pcrvA, nullptr);
        EXPECT_EQ(c->pcrvB, nullptr);
        ASSERT_NE(c->crv, nullptr);
        // The two runs meet at the knot's point and are one B-spline.
        EXPECT_EQ(c->crv->nbs, 1);
        EXPECT_LT(pr->deviation(c->crv, 1000), tol);
        // It starts and ends at the segment's ends and passes every point.
        double dom[2], X[3];
        ag_curve_domain(c->crv, dom);
        EXPECT_EQ(dom[0], 0);
        ag_eval_point(dom[0], c->crv, X);
        EXPECT_LT(ag_v_dist(X, static_cast<AG_SSX_POINT*>(seg->ssxd0)->V, 3), 1e-12);
        ag_eval_point(dom[1], c->crv, X);
        EXPECT_LT(ag_v_dist(X, static_cast<AG_SSX_POINT*>(seg->ssxd1)->V, 3), 1e-12);
    }
    ag_xss_header_free(&h);
}

TEST(PsegCurves, ClosedLoopOnASphereAndItsPeriodicFormKept) {
    std::unique_ptr<PsegCurvesPair> pr(psegCurvesSpherePlane());
    const double tol = 1e-6;
    // Every quarter turn crosses into the next bispan of A (at 360 across
    // its seam).
    std::vector<double> angles;
    for (double d = 15; d <= 375; d += 22.5) {
        if (!angles.empty() && std::floor(angles.back() / 90) < std::floor(d / 90))
            angles.push_back(90 * std::floor(d / 90));
        angles.push_back(d);
    }
    AG_PSEG* seg = pr->segment(angles, 2, true);
    // Read as periodic in u: the arcs are built with the form closed.
    pr->A->formu = 2;
    AG_SSX_WORK w = psegCurvesWork(*pr, tol);
    AG_XSS_HEADER* h = ag_xss_header_new(pr->A, pr->B, tol, tol, seg, nullptr, nullptr);
    int status = 0;
    ASSERT_EQ(ag_xss_psegs_to_csegs(&w, h, 1, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pr->A->formu, 2);
    auto* c = static_cast<AG_CSEG*>(h->cseg0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->V_id0, c->V_id1);
    EXPECT_LT(pr->deviation(c->crv, 1000), tol);
    double dom[2], X0[3], X1[3];
    ag_curve_domain(c->crv, dom);
    ag_eval_point(dom[0], c->crv, X0);
    ag_eval_point(dom[1], c->crv, X1);
    EXPECT_LT(ag_v_dist(X0, X1, 3), 1e-9);
    ag_xss_header_free(&h);
}

TEST(PsegCurves, StatesOfPointsThatStandForOnePlace) {
    std::unique_ptr<PsegCurvesPair> pr(psegCurvesCylinderPlane());
    const double tol = 1e-5;
    struct Case {
        const char* name;
        std::vector<int> states; // s_e_i of the points
        std::vector<double> degrees;
        int csegs;
    };
    const Case cases[] = {
        {"ordinary", {0, 0, 0, 0}, {10, 30, 50, 70}, 1},
        // An entry reached directly is passed like an ordinary point: the
        // walk moves on and ends (staying would repeat one arc for ever).
        {"entry reached directly", {0, 0, -1, 0}, {10, 30, 50, 70}, 1},
        {"entry first", {-1, 0, -1, 0}, {10, 30, 50, 70}, 1},
        // An exit must be followed by an entry: otherwise the run fails on
        // the surfaces and on the patches and gives no curve.
        {"exit without entry", {0, 1, 0, 0}, {10, 30, 50, 70}, 0},
        // An exit and an entry at one place: no arc between them.
        {"exit then entry", {0, 1, -1, 0}, {10, 40, 40, 70}, 1},
        {"exit then entry at the end", {0, 0, 1, -1}, {10, 40, 70, 70}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        AG_SSX_POINT* ring = nullptr;
        for (size_t i = 0; i < k.states.size(); ++i)
            ag_ssx_ring_append(
                pr->point(k.degrees[i] * kPsegCurvesDeg, 2 + static_cast<int>(i), k.states[i]),
                &ring);
        AG_PSEG* seg = ag_pseg_new(nullptr, ring, ring->prev, 0, 0, nullptr, nullptr);
        AG_SSX_WORK w = psegCurvesWork(*pr, tol);
        AG_XSS_HEADER* h = ag_xss_header_new(pr->A, pr->B, tol, tol, seg, nullptr, nullptr);
        int status = 0;
        EXPECT_EQ(ag_xss_psegs_to_csegs(&w, h, 1, &status), k.csegs);
        EXPECT_EQ(status, 0);
        if (k.csegs == 1) {
            auto* c = static_cast<AG_CSEG*>(h->cseg0);
            EXPECT_LT(pr->deviation(c->crv, 400), tol);
            double dom[2], X[3];
            ag_curve_domain(c->crv, dom);
            ag_eval_point(dom[1], c->crv, X);
            EXPECT_LT(ag_v_dist(X, ring->prev->V, 3), 1e-12);
        } else {
            EXPECT_EQ(h->cseg0, nullptr);
        }
        ag_xss_header_free(&h);
    }
}

TEST(PsegCurves, SegmentsOfOnePointAndRunsOfOnePoint) {
    std::unique_ptr<PsegCurvesPair> pr(psegCurvesCylinderPlane());
    const double tol = 1e-5;
    AG_SSX_WORK w = psegCurvesWork(*pr, tol);
    // One point: no curve segment; the second segment still gets its curve.
    AG_PSEG* one = pr->segment({30}, 2);
    AG_PSEG* two = pr->segment({10, 50}, 3);
    AG_PSEG* ring = one;
    two->next = two->prev = one;
    one->next = one->prev = two;
    AG_XSS_HEADER* h = ag_xss_header_new(pr->A, pr->B, tol, tol, ring, nullptr, nullptr);
    int status = 0;
    EXPECT_EQ(ag_xss_psegs_to_csegs(&w, h, 0, &status), 1);
    ASSERT_NE(h->cseg0, nullptr);
    EXPECT_EQ(static_cast<AG_CSEG*>(h->cseg0)->V_id0, 3);
    // A run of a single point does not end the walk: 100 degrees lies
    // alone in its bispan between 80 and 190, and the arcs to and from it
    // are built on the whole surfaces, so the curve reaches 200.
    AG_PSEG* cut = pr->segment({10, 80, 100, 190, 200}, 7);
    AG_CURVE* crv = ag_pseg_curve(&w, tol, cut, 0, &status);
    ASSERT_NE(crv, nullptr);
    double dom[2], X[3];
    ag_curve_domain(crv, dom);
    ag_eval_point(dom[0], crv, X);
    const auto* p10 = static_cast<AG_SSX_POINT*>(cut->ssxd0);
    EXPECT_LT(ag_v_dist(X, p10->V, 3), 1e-12);
    ag_eval_point(dom[1], crv, X);
    EXPECT_LT(ag_v_dist(X, p10->prev->V, 3), 1e-12);
    EXPECT_LT(pr->deviation(crv, 400), tol);
    ag_curve_free(&crv);
    ag_pseg_free(&cut);
    // No point segments: nothing.
    AG_XSS_HEADER* empty = ag_xss_header_new(pr->A, pr->B, tol, tol, nullptr, nullptr, nullptr);
    EXPECT_EQ(ag_xss_psegs_to_csegs(&w, empty, 0, &status), 0);
    ag_xss_header_free(&empty);
    ag_xss_header_free(&h);
}

TEST(PsegCurves, ArcsOnThePowerFormsOfTheRunsPatches) {
    std::unique_ptr<PsegCurvesPair> pr(psegCurvesCylinderPlane());
    const double tol = 1e-5;
    AG_PSEG* seg = pr->segment({10, 40, 70}, 2);
    auto* first = static_cast<AG_SSX_POINT*>(seg->ssxd0);
    AG_PATCH_FORMS* fA = nullptr;
    AG_PATCH_FORMS* fB = nullptr;
    int status = 0;
    pr->A->node = first->sideA.patch;
    ag_bispan_patch_forms(pr->A, &fA, &status);
    pr->B->node = first->sideB.patch;
    ag_bispan_patch_forms(pr->B, &fB, &status);
    ASSERT_EQ(status, 0);
    AG_SPLINE* bs =
        ag_pseg_run_spline(pr->A, pr->B, fA, fB, first, first->prev, tol, 1, 1, &status);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(status, 0);
    AG_CURVE* crv = ag_curve_from_spline(bs);
    EXPECT_LT(pr->deviation(crv, 300), tol);
    ag_curve_free(&crv);
    // Without holders the patch evaluation gives nothing.
    EXPECT_EQ(ag_pseg_run_spline(pr->A, pr->B, nullptr, fB, first, first->prev, tol, 1, 1, &status),
              nullptr);
    EXPECT_EQ(ag_pseg_run_spline(pr->A, pr->B, fA, fB, first, first, tol, 1, 0, &status), nullptr);
    ag_patch_forms_free(&fA);
    ag_patch_forms_free(&fB);
    ag_pseg_free(&seg);
}

// Periodic directions read as closed while the guard lives, every form as
// it was afterwards: also for one surface given twice, whose second copy
// of the forms must not be the changed ones.
TEST(agPeriodicAsClosed, ClosesPeriodicFormsAndRestoresThem) {
    struct Case {
        const char* name;
        int forms[2][2]; // formu, formv of the two surfaces
        bool same;       // one surface given twice (the first's forms)
        bool nullB;
    };
    const Case cases[] = {
        {"both periodic", {{2, 2}, {2, 0}}, false, false},
        {"open and closed stay", {{0, 1}, {1, 0}}, false, false},
        {"one surface twice", {{2, 1}, {0, 0}}, true, false},
        {"second surface null", {{1, 2}, {0, 0}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE s[2]{};
        for (int i = 0; i < 2; ++i) {
            s[i].formu = c.forms[i][0];
            s[i].formv = c.forms[i][1];
        }
        AG_SURFACE* a = &s[0];
        AG_SURFACE* b = c.nullB ? nullptr : c.same ? &s[0] : &s[1];
        {
            agPeriodicAsClosed guard(a, b);
            for (AG_SURFACE* x : {a, b}) {
                if (x == nullptr)
                    continue;
                const int i = x == &s[0] ? 0 : 1;
                EXPECT_EQ(x->formu, c.forms[i][0] == 2 ? 1 : c.forms[i][0]);
                EXPECT_EQ(x->formv, c.forms[i][1] == 2 ? 1 : c.forms[i][1]);
            }
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(s[i].formu, c.forms[i][0]);
            EXPECT_EQ(s[i].formv, c.forms[i][1]);
        }
    }
}
