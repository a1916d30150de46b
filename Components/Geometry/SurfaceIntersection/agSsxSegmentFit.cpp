/*
 * Fits a branch of a surface/surface intersection between two known ends with three curves at
 * once: one in space and one in each parameter plane. segFitRun packs each end into a row of 7
 * values and gives the adaptive fitter two callbacks. One finds a true point midway by cutting
 * both tangent planes with a plane across the chord; the other judges the approximation and
 * gathers the largest errors in the shared context. Those errors become the achieved tolerances,
 * and nearly straight results are replaced by lines. A stand-alone corrector uses the same plane
 * step.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxSegmentFit.h"

#include "Components/Geometry/IntersectionCurves/agHermiteFit.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agPcPoint.h"
#include "Components/Geometry/Projection/agSrfIter.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfPower.h"

#include <algorithm>
#include <cmath>

namespace {

// The spacing of doubles at 1, 2 to the power -52. Its root, about 1.5e-8, is the smallest sine or
// cosine the plane step accepts as a divisor.
constexpr double kSegFitEps = 2.220446049250313e-16;
constexpr double kSegFitFloor = 50 * 1e-6;
constexpr int kSegFitIterations = 17;
constexpr int kSegFitDepth = 7;
// The fit that must keep to the caller's tolerance: no engine floor below
// it beyond rounding, and room for the extra halvings a tolerance some 50
// times finer needs (the Hermite error shrinks with the fourth power of
// the step).
constexpr double kSegFitWithinFloor = 1e-9;
// Two halvings more than kSegFitDepth. At the fourth power each one gains a factor of 16, so one
// would fall short of 50 and two give 256.
constexpr int kSegFitWithinDepth = 9;
// Layout of the rows: space at 0 to 2, A's (u, v) at 3 and 4, B's at 5 and 6. The offsets 3 and 5
// in the callbacks rest on this order.
constexpr int kSegFitDims[3] = {3, 2, 2};

double segFitDot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void segFitCross(const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double segFitDist2(const double* a, const double* b, int n) {
    double s = 0;
    for (int i = 0; i < n; ++i)
        s += (a[i] - b[i]) * (a[i] - b[i]);
    return s;
}

bool segFitFinite(const double* a, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(a[i]))
            return false;
    return true;
}

// The surface's domain as a (u0, v0, u1, v1) box.
bool segFitDomain(AG_SURFACE* srf, double* box) {
    double d[4];
    if (srf == nullptr || ag_domain(srf, d) != 0)
        return false;
    box[0] = d[0];
    box[1] = d[1];
    box[2] = d[2];
    box[3] = d[3];
    return true;
}

// The intersection line of the two tangent planes met with the plane
// (p, n): the shared tail of both correctors. T is made to follow n.
int segFitPlaneStep(const AG_SSX_SRF_POINT* A, const AG_SSX_SRF_POINT* B, const double* p,
                    const double* n, double* X, double* T, bool testWN) {
    segFitCross(B->N, A->N, T);
    // For unit normals this is the squared sine of the angle between the tangent planes. Nearly
    // parallel planes have no usable common line and give -1; the negated test turns NaN away as
    // well.
    const double t2 = segFitDot(T, T);
    if (!(t2 > kSegFitEps))
        return -1;
    ag_v_scale(1 / std::sqrt(t2), T, T, 3);
    double W[3];
    // W lies in A's tangent plane, square to the common line, so it is the shortest way from A->P
    // to that line. For unit normals the size of wn is again the sine between the planes.
    segFitCross(T, A->N, W);
    const double w = std::sqrt(segFitDot(W, W));
    if (!(w > 0))
        return -1;
    ag_v_scale(1 / w, W, W, 3);
    const double wn = segFitDot(W, B->N);
    if (testWN && std::fabs(wn) < std::sqrt(kSegFitEps))
        return -1;
    double d[3], L[3];
    ag_v_sub(B->P, A->P, d, 3);
    // L is on both planes. Take A as z = 0 at (2,0,0) and B as x = 0 at (0,0,3), with normals
    // along z and x: T is (0,-1,0), W is (-1,0,0), wn is -1 and the factor is -2 / -1 = 2, so L is
    // the origin.
    ag_v_add_scaled(A->P, segFitDot(d, B->N) / wn, W, L, 3);
    double u = segFitDot(T, n);
    // The common line runs almost inside the cutting plane, and dividing by u would throw X far
    // away.
    if (std::fabs(u) <= std::sqrt(kSegFitEps))
        return -2;
    // T and u change sign together, so X comes out the same and only the direction handed back
    // turns.
    if (u < 0) {
        ag_v_scale(-1, T, T, 3);
        u = -u;
    }
    ag_v_sub(p, L, d, 3);
    ag_v_add_scaled(L, segFitDot(d, n) / u, T, X, 3);
    return segFitFinite(X, 3) ? 1 : -3;
}

// The step (du, dv) that best maps P + du Su + dv Sv onto X.
bool segFitStep(const AG_SSX_SRF_POINT* R, const double* X, double* step) {
    return ag_lines_closest_params(X, R->P, R->Su, R->Sv, step) != 0 && segFitFinite(step, 2);
}

// Point, partials and unit normal of a record at its (u, v), for the
// stand-alone corrector: 1, or 0 when the normal vanishes.
int segFitRefineEval(AG_SSX_SRF_POINT* R) {
    // The grid is set up over the record's own P, Su and Sv, so either evaluation below fills the
    // record directly.
    AG_DERIV_NODE* g =
        ag_deriv_grid1_init(&R->grid[0], &R->grid[1], &R->grid[2], R->P, R->Su, R->Sv);
    if (R->srf->stype == 101 || R->srf->stype == 102) {
        ag_srf_eval_direct(R->uv[0], R->uv[1], 1, 1, R->srf, g);
    } else if (ag_srf_eval_derivs(R->uv[0], R->uv[1], 1, 1, R->srf, g) < 0) {
        return 0;
    }
    segFitCross(R->Su, R->Sv, R->N);
    const double len = std::sqrt(segFitDot(R->N, R->N));
    // So short a normal means that the partials vanish or are parallel, as at a pole, and there is
    // no tangent plane to work with.
    if (!(len > 2.220446049250313e-15) || !segFitFinite(R->P, 3))
        return 0;
    ag_v_scale(1 / len, R->N, R->N, 3);
    return 1;
}

// The point of the cubic Hermite curve in a parameter plane at fraction f,
// its inner points clamped into the box.
void segFitHermiteStart(double f, const double* uv0, const double* duv0, const double* uv1,
                        const double* duv1, const double* box, double* out) {
    // Local copies are scaled to unit length, because the inner points are set a third of the
    // chord along the tangents as given. A zero tangent stays zero and puts its inner point on the
    // end itself.
    double d0[2] = {duv0[0], duv0[1]}, d1[2] = {duv1[0], duv1[1]};
    for (double* d : {d0, d1}) {
        const double l = std::hypot(d[0], d[1]);
        if (l > 0) {
            d[0] /= l;
            d[1] /= l;
        }
    }
    double B1[2], B2[2];
    ag_hermite_inner_points(2, uv0, d0, uv1, d1, B1, B2);
    ag_uv_clamp_box(B1, box);
    ag_uv_clamp_box(B2, box);
    // At f = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8. They are never negative for f from 0 to 1
    // and add up to 1, so with the ends in the box the start is in it too.
    const double g = 1 - f;
    for (int i = 0; i < 2; ++i)
        out[i] =
            g * g * g * uv0[i] + 3 * g * g * f * B1[i] + 3 * g * f * f * B2[i] + f * f * f * uv1[i];
}

// The line between the spline's end control points on the same domain.
AG_SPLINE* segFitLineOf(AG_SPLINE* bs) {
    // The line takes over the domain of bs, since it replaces bs beside two curves that run over
    // the same parameter.
    double dom[2];
    if (bs == nullptr || ag_domain(bs, dom) != 0 || bs->node0 == nullptr)
        return nullptr;
    AG_CNODE* last = bs->node0;
    // A following node with a null Pw carries no control point and ends the walk, like the end of
    // the list.
    while (last->next != nullptr && last->next->Pw != nullptr)
        last = last->next;
    const int dim = bs->dim;
    double pts[2 * 16];
    if (dim > 16)
        return nullptr;
    for (int i = 0; i < dim; ++i) {
        pts[i] = bs->node0->Pw[i];
        pts[dim + i] = last->Pw[i];
    }
    int st = 0;
    return ag_spline_from_data(1, 1, dom, dim, pts, dim, 0, &st);
}

// Achieved tolerance from the largest squared error x (negative: not
// measured).
double segFitAchieved(double x, double F, bool ok) {
    // With F = 5e-5 and x = 1e-10 the largest gap is 1e-5 and g is 2e-5: a good fit reports that,
    // a failed one (5e-5 + 2e-5) * 10 = 7e-4. Without a measurement a good fit reports F itself
    // and a failed one a value above 1000.
    double g;
    if (x >= 0) {
        g = 2 * std::sqrt(x);
        g = ok ? std::min(g, F) : (F + g) * 10;
    } else {
        g = ok ? F : (F + 1) * 1000;
    }
    if (g <= kSegFitEps)
        return 0;
    // Small but nonzero errors are lifted just over 1e-6: a largest gap of 1e-7 doubles to 2e-7
    // and is reported as 1.01e-6.
    if (g < 1e-6)
        return 1.01e-6;
    return g;
}

} // namespace

void ag_ssx_srf_point_init(AG_SSX_SRF_POINT* rec, AG_SURFACE* srf, const double* uv,
                           const double* box) {
    if (rec == nullptr)
        return;
    *rec = AG_SSX_SRF_POINT{};
    rec->srf = srf;
    if (uv != nullptr) {
        rec->uv[0] = uv[0];
        rec->uv[1] = uv[1];
    }
    // The pointer is kept, not a copy, so the box must outlive the record's use. Null leaves the
    // limits to the surface's domain.
    rec->box = box;
}

void ag_uv_clamp_box(double* uv, const double* box) {
    if (uv == nullptr || box == nullptr)
        return;
    // Low limits are at k and high ones at k + 2, so in the box (0, 0, 1, 1) a u of 1.2 becomes 1.
    // NaN fails both tests and passes through, which is why the correctors check their starts for
    // finite values.
    for (int k = 0; k < 2; ++k) {
        if (uv[k] < box[k])
            uv[k] = box[k];
        else if (uv[k] > box[k + 2])
            uv[k] = box[k + 2];
    }
}

void ag_hermite_inner_points(int n, const double* P0, const double* T0, const double* P1,
                             const double* T1, double* B1, double* B2) {
    // The tangents must have unit length for the points to lie a third of the chord away. From
    // (0,0) to (3,0) with T0 = (0,1) and T1 = (1,0), B1 is (0,1) and B2 is (2,0).
    const double L = std::sqrt(segFitDist2(P0, P1, n)) / 3;
    for (int i = 0; i < n; ++i) {
        B1[i] = P0[i] + L * T0[i];
        B2[i] = P1[i] - L * T1[i];
    }
}

AG_SPLINE* ag_spline_segment(int n, const double* P, const double* Q) {
    if (n < 1 || n > 16 || P == nullptr || Q == nullptr)
        return nullptr;
    const double L = std::sqrt(segFitDist2(P, Q, n));
    // The parameter is the length along the line. For ends that practically coincide the range
    // becomes 0 to 1, so the knots stay apart.
    const double knots[2] = {0, L < 1e-10 + 1e-6 ? 1.0 : L};
    double pts[32];
    for (int i = 0; i < n; ++i) {
        pts[i] = P[i];
        pts[n + i] = Q[i];
    }
    int st = 0;
    return ag_spline_from_data(1, 1, knots, n, pts, n, 0, &st);
}

int ag_ssx_plane_point(AG_SSX_SRF_POINT* A, AG_SSX_SRF_POINT* B, const double* p, const double* n,
                       double* X, double* T, double tol2) {
    if (A == nullptr || B == nullptr || A->srf == nullptr || B->srf == nullptr || p == nullptr ||
        n == nullptr || X == nullptr || T == nullptr)
        return 0;
    double boxA[4], boxB[4];
    if (!segFitDomain(A->srf, boxA) || !segFitDomain(B->srf, boxB))
        return 0;
    if (!segFitFinite(A->uv, 2) || !segFitFinite(B->uv, 2))
        return 0;
    for (int i = 0; i < kSegFitIterations; ++i) {
        // Clamping at the top of each pass covers both the caller's start and the previous step,
        // so the surfaces are evaluated inside their domains.
        ag_uv_clamp_box(A->uv, boxA);
        ag_uv_clamp_box(B->uv, boxB);
        if (ag_srf_eval_normal(A->uv[0], A->uv[1], A->srf, 1, A->P, A->Su, A->Sv, A->N) < 0 ||
            ag_srf_eval_normal(B->uv[0], B->uv[1], B->srf, 1, B->P, B->Su, B->Sv, B->N) < 0)
            return 0;
        const int r = segFitPlaneStep(A, B, p, n, X, T, false);
        if (r < 0)
            return r;
        // The test comes before the step, so on success each record's uv, P and partials belong
        // together; ag_ssx_mid_eval_cb relies on that. The answer is the number of passes, 1 to
        // 17, and tol2 is a squared distance.
        if (segFitDist2(X, A->P, 3) <= tol2 && segFitDist2(X, B->P, 3) <= tol2)
            return i + 1;
        // A step after the last evaluation would leave uv and P out of match.
        if (i + 1 == kSegFitIterations)
            break;
        double sA[2], sB[2];
        if (!segFitStep(A, X, sA) || !segFitStep(B, X, sB))
            return -3;
        ag_srf_uv_step(A->uv, sA, nullptr, nullptr, A->srf);
        ag_srf_uv_step(B->uv, sB, nullptr, nullptr, B->srf);
    }
    return 0;
}

int ag_ssx_point_refine_plane(AG_SSX_SRF_POINT* A, AG_SSX_SRF_POINT* B, const double* p,
                              const double* n, double* X, double tol) {
    if (A == nullptr || B == nullptr || A->srf == nullptr || B->srf == nullptr || p == nullptr ||
        n == nullptr || X == nullptr || !segFitFinite(A->uv, 2) || !segFitFinite(B->uv, 2))
        return 0;
    double boxA[4], boxB[4];
    if (!segFitDomain(A->srf, boxA) || !segFitDomain(B->srf, boxB))
        return 0;
    // The record's own box replaces the domain as the limit. It bounds the steps only; the start
    // is evaluated as given.
    const double* clampA = A->box != nullptr ? A->box : boxA;
    const double* clampB = B->box != nullptr ? B->box : boxB;
    const double tol2 = tol * tol;
    for (int i = 1; i <= kSegFitIterations; ++i) {
        if (segFitRefineEval(A) == 0 || segFitRefineEval(B) == 0)
            return 0;
        double T[3];
        const int r = segFitPlaneStep(A, B, p, n, X, T, true);
        if (r < 0)
            return r;
        double sA[2], sB[2];
        if (!segFitStep(A, X, sA) || !segFitStep(B, X, sB))
            return -3;
        // Measured on this pass's points, before uv moves on. After success uv is therefore one
        // correction ahead of the P, partials and normal in the record.
        const bool done = segFitDist2(X, A->P, 3) <= tol2 && segFitDist2(X, B->P, 3) <= tol2;
        // The step is applied even on the converged pass, inside the boxes.
        const double lo[2][2] = {{clampA[0], clampA[1]}, {clampB[0], clampB[1]}};
        const double hi[2][2] = {{clampA[2], clampA[3]}, {clampB[2], clampB[3]}};
        ag_srf_uv_step(A->uv, sA, lo[0], hi[0], A->srf);
        ag_srf_uv_step(B->uv, sB, lo[1], hi[1], B->srf);
        if (done)
            return i;
    }
    return 0;
}

int ag_ssx_mid_eval_cb(int, int, void* data, int, const int*, const double*, const double* PLo,
                       const double* DLo, const double*, const double* PHi, const double* DHi,
                       const double*, double* P, double* D) {
    auto* ctx = static_cast<AG_SSX_SEGFIT_CTX*>(data);
    if (ctx == nullptr || PLo == nullptr || PHi == nullptr || DLo == nullptr || DHi == nullptr ||
        !segFitFinite(PLo, 7) || !segFitFinite(PHi, 7))
        return -1;
    // The cutting plane passes through the middle M of the chord and is square to it. The
    // corrected point therefore lies midway between the ends, and T, made to follow c, points from
    // the low end to the high one.
    double M[3], c[3];
    for (int i = 0; i < 3; ++i) {
        M[i] = 0.5 * (PLo[i] + PHi[i]);
        c[i] = PHi[i] - PLo[i];
    }
    const double len = std::sqrt(segFitDot(c, c));
    // Ends that coincide in space give no chord and so no plane. In the first call of segFitRun
    // this leads to result 2.
    if (!(len > 0))
        return -1;
    ag_v_scale(1 / len, c, c, 3);
    // The plane is the same in each attempt and only the start parameters change: the middle
    // first, then starts on either side of it, ever nearer the ends.
    static const double fractions[5] = {0.5, 0.375, 0.625, 0.25, 0.75};
    AG_SSX_SRF_POINT a{}, b{};
    double X[3], T[3];
    bool found = false;
    for (double f : fractions) {
        double uvA[2], uvB[2];
        segFitHermiteStart(f, PLo + 3, DLo + 3, PHi + 3, DHi + 3, ctx->boxA, uvA);
        segFitHermiteStart(f, PLo + 5, DLo + 5, PHi + 5, DHi + 5, ctx->boxB, uvB);
        ag_ssx_srf_point_init(&a, ctx->srfA, uvA, nullptr);
        ag_ssx_srf_point_init(&b, ctx->srfB, uvB, nullptr);
        if (ag_ssx_plane_point(&a, &b, M, c, X, T, ctx->ctol2) > 0) {
            found = true;
            break;
        }
    }
    if (!found)
        return -1;
    // The two surface points can still differ by the corrector's small tolerance, so their average
    // is taken as the space point.
    for (int i = 0; i < 3; ++i) {
        P[i] = 0.5 * (a.P[i] + b.P[i]);
        D[i] = T[i];
    }
    // Copies go to the projection, so that a.uv and b.uv reach P below exactly as the corrector
    // left them.
    double uvA[2] = {a.uv[0], a.uv[1]}, uvB[2] = {b.uv[0], b.uv[1]};
    // This fills the directions of T in the two parameter planes. Their length does not matter to
    // the next start, as segFitHermiteStart scales them itself.
    if (ag_pc_point_srf(P, T, ctx->srfA, -1, uvA, D + 3) < 0 ||
        ag_pc_point_srf(P, T, ctx->srfB, -1, uvB, D + 5) < 0)
        return -1;
    P[3] = a.uv[0];
    P[4] = a.uv[1];
    P[5] = b.uv[0];
    P[6] = b.uv[1];
    return segFitFinite(P, 7) && segFitFinite(D, 7) ? 0 : -1;
}

int ag_ssx_fit_dist_cb(int depth, int depthLimit, void* data, int, const int*,
                       const double* truePoint, const double* approx) {
    auto* ctx = static_cast<AG_SSX_SEGFIT_CTX*>(data);
    if (ctx == nullptr || truePoint == nullptr || approx == nullptr)
        return 3;
    const bool last = depth >= depthLimit;
    // Squared distance of the surface points at the two (u, v); a failed
    // evaluation counts as far.
    auto onSurface = [](AG_SURFACE* srf, const double* uv1, const double* uv2) {
        double P1[3], P2[3];
        if (ag_srf_eval_point(uv1[0], uv1[1], srf, P1) < 0 ||
            ag_srf_eval_point(uv2[0], uv2[1], srf, P2) < 0 || !segFitFinite(P1, 3) ||
            !segFitFinite(P2, 3))
            return HUGE_VAL;
        // A gap in (u, v) has no fixed length in space, so the parameter curves are judged by the
        // distance between the surface points they lead to.
        return segFitDist2(P1, P2, 3);
    };
    // The space test needs no surface evaluation and comes first. Above the depth limit the first
    // failure returns at once and leaves err2 alone, so an approximation turned down there does
    // not spoil the achieved tolerance.
    const double s = segFitDist2(truePoint, approx, 3);
    if (!last && !(s <= ctx->tol2))
        return 3;
    const double a = onSurface(ctx->srfA, truePoint + 3, approx + 3);
    if (!last && !(a <= ctx->tol2))
        return 1;
    const double b = onSurface(ctx->srfB, truePoint + 5, approx + 5);
    if (!last && !(b <= ctx->tol2))
        return 2;
    // Reached when all three tests pass, or at the depth limit even if some fail, so err2 then
    // shows how far off the fit ended.
    ctx->err2[0] = std::max(ctx->err2[0], s);
    ctx->err2[1] = std::max(ctx->err2[1], a);
    ctx->err2[2] = std::max(ctx->err2[2], b);
    // 0 accepts, 3 stands for the space curve, 1 for A's and 2 for B's. If several fail at the
    // limit the last one set is returned: failures on both A and B give 2.
    int code = 0;
    if (!(s <= ctx->tol2))
        code = 3;
    if (!(a <= ctx->tol2))
        code = 1;
    if (!(b <= ctx->tol2))
        code = 2;
    return code;
}

namespace {

// The fit with the working tolerance raised to at least floor.
int segFitRun(const double* X0, const double* T0, const double* X1, const double* T1,
              const double* uvA0, const double* duvA0, const double* uvA1, const double* duvA1,
              const double* uvB0, const double* duvB0, const double* uvB1, const double* duvB1,
              AG_SURFACE* A, AG_SURFACE* B, const double* boxA, const double* boxB, double tol,
              double floor, int depth, AG_CURVE** curve3d, AG_CURVE** pcurveA, AG_CURVE** pcurveB,
              double* achieved3d, double* achievedA, double* achievedB) {
    AG_CURVE** outs[3] = {curve3d, pcurveA, pcurveB};
    double* achieved[3] = {achieved3d, achievedA, achievedB};
    for (AG_CURVE** o : outs)
        if (o != nullptr)
            *o = nullptr;
    // A tolerance of 1e-6 becomes 5e-5 with the coarse floor and stays 1e-6 with the fine one. One
    // that is NaN, infinite, zero or negative gives kSegFitFloor under either floor.
    const double F = std::isfinite(tol) && tol > 0 ? std::max(tol, floor) : kSegFitFloor;
    const double* ends[12] = {X0, T0, X1, T1, uvA0, duvA0, uvA1, duvA1, uvB0, duvB0, uvB1, duvB1};
    for (const double* e : ends)
        if (e == nullptr) {
            for (double* a : achieved)
                if (a != nullptr)
                    *a = segFitAchieved(1e200, F, false);
            return 2;
        }
    AG_SSX_SEGFIT_CTX ctx{};
    ctx.tol2 = F * F;
    // The corrector must come a thousand times closer than F, so that its own error does not count
    // in the fit. F = 5e-5 gives 5e-8, squared 2.5e-15.
    ctx.ctol2 = F * F * 1e-6;
    ctx.srfA = A;
    ctx.srfB = B;
    // Negative means not measured yet, the case segFitAchieved treats apart.
    ctx.err2[0] = ctx.err2[1] = ctx.err2[2] = -1;
    // A missing box is taken from the surface's domain. The zeros matter only if that fails, when
    // the box holds defined values instead of random ones.
    for (int k = 0; k < 4; ++k) {
        ctx.boxA[k] = boxA != nullptr ? boxA[k] : 0;
        ctx.boxB[k] = boxB != nullptr ? boxB[k] : 0;
    }
    if (boxA == nullptr)
        segFitDomain(A, ctx.boxA);
    if (boxB == nullptr)
        segFitDomain(B, ctx.boxB);

    double P0[7], D0[7], P1[7], D1[7], Pm[7], Dm[7];
    for (int i = 0; i < 3; ++i) {
        P0[i] = X0[i];
        D0[i] = T0[i];
        P1[i] = X1[i];
        D1[i] = T1[i];
    }
    for (int i = 0; i < 2; ++i) {
        P0[3 + i] = uvA0[i];
        D0[3 + i] = duvA0[i];
        P1[3 + i] = uvA1[i];
        D1[3 + i] = duvA1[i];
        P0[5 + i] = uvB0[i];
        D0[5 + i] = duvB0[i];
        P1[5 + i] = uvB1[i];
        D1[5 + i] = duvB1[i];
    }
    // All three curves run over the same parameter from 0 to 1, so equal parameters mean the same
    // place on the branch.
    const double t0[3] = {0, 0, 0}, tm[3] = {0.5, 0.5, 0.5}, t1[3] = {1, 1, 1};
    AG_SPLINE* splines[3] = {nullptr, nullptr, nullptr};
    int result = 0;
    // The fitter wants a start, middle and end row, so the first midpoint is found here. If that
    // fails there is nothing to refine: the result is 2 and the errors are set huge.
    const bool mid = A != nullptr && B != nullptr &&
                     ag_ssx_mid_eval_cb(0, kSegFitDepth, &ctx, 3, kSegFitDims, t0, P0, D0, t1, P1,
                                        D1, tm, Pm, Dm) >= 0;
    if (!mid) {
        result = 2;
        ctx.err2[0] = ctx.err2[1] = ctx.err2[2] = 1e200;
    } else {
        const int r = ag_fit_adaptive_cb(ag_ssx_mid_eval_cb, ag_ssx_fit_dist_cb, &ctx, 3,
                                         kSegFitDims, nullptr, nullptr, t0, P0, D0, tm, Pm, Dm, t1,
                                         P1, D1, depth, -3, splines, nullptr);
        if (r != 0)
            result = 1;
    }
    if (splines[0] == nullptr || splines[1] == nullptr || splines[2] == nullptr) {
        // Nothing assembled: the branch is given as straight segments.
        for (AG_SPLINE*& s : splines)
            if (s != nullptr)
                ag_spline_destroy(&s);
        // Any spline that did exist was dropped above, so the three outputs are of one kind and
        // never a mix of fitted curves and chords.
        splines[0] = ag_spline_segment(3, X0, X1);
        splines[1] = ag_spline_segment(2, uvA0, uvA1);
        splines[2] = ag_spline_segment(2, uvB0, uvB1);
    }
    const bool ok = result == 0;
    double got[3];
    for (int k = 0; k < 3; ++k) {
        got[k] = segFitAchieved(ctx.err2[k], F, ok);
        if (achieved[k] != nullptr)
            *achieved[k] = got[k];
    }
    if (ok) {
        for (int k = 0; k < 3; ++k) {
            AG_SPLINE* bs = splines[k];
            if (bs == nullptr || bs->m <= 1)
                continue;
            // The space curve may bend by half the achieved tolerance, or half of F if that is
            // less, and still become a line. The parameter curves get a tiny fixed limit instead,
            // as F is a length in space.
            const double within = k == 0 ? 0.5 * std::min(F, got[0]) : 2e-10;
            if (ag_spline_is_straight(bs, within) == 1) {
                AG_SPLINE* line = segFitLineOf(bs);
                if (line != nullptr) {
                    // The old spline is destroyed only once the line exists; if the line cannot be
                    // made, the fitted spline stays.
                    ag_spline_destroy(&splines[k]);
                    splines[k] = line;
                }
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        AG_CURVE* c = splines[k] != nullptr ? ag_curve_from_spline(splines[k]) : nullptr;
        // If no curve could be built the spline still belongs to this function and is destroyed
        // here. A finished curve passes to the caller, or is freed when the caller gave no place
        // for it.
        if (c == nullptr && splines[k] != nullptr)
            ag_spline_destroy(&splines[k]);
        if (outs[k] != nullptr)
            *outs[k] = c;
        else if (c != nullptr)
            ag_curve_free(&c);
    }
    return result;
}

} // namespace

int ag_ssx_segment_fit(const double* X0, const double* T0, const double* X1, const double* T1,
                       const double* uvA0, const double* duvA0, const double* uvA1,
                       const double* duvA1, const double* uvB0, const double* duvB0,
                       const double* uvB1, const double* duvB1, AG_SURFACE* A, AG_SURFACE* B,
                       const double* boxA, const double* boxB, double tol, AG_CURVE** curve3d,
                       AG_CURVE** pcurveA, AG_CURVE** pcurveB, double* achieved3d,
                       double* achievedA, double* achievedB) {
    // A finer tolerance than 5e-5 is raised to that floor here, so the curves may be further off
    // than the caller asked.
    return segFitRun(X0, T0, X1, T1, uvA0, duvA0, uvA1, duvA1, uvB0, duvB0, uvB1, duvB1, A, B,
                     boxA, boxB, tol, kSegFitFloor, kSegFitDepth, curve3d, pcurveA, pcurveB,
                     achieved3d, achievedA, achievedB);
}

int ag_ssx_segment_fit_within(const double* X0, const double* T0, const double* X1,
                              const double* T1, const double* uvA0, const double* duvA0,
                              const double* uvA1, const double* duvA1, const double* uvB0,
                              const double* duvB0, const double* uvB1, const double* duvB1,
                              AG_SURFACE* A, AG_SURFACE* B, const double* boxA,
                              const double* boxB, double tol, AG_CURVE** curve3d,
                              AG_CURVE** pcurveA, AG_CURVE** pcurveB, double* achieved3d,
                              double* achievedA, double* achievedB) {
    // The floor of 1e-9 leaves ordinary tolerances as they are, at the cost of up to two more
    // halvings. If even those do not suffice the result is 1, and the achieved values show the
    // error.
    return segFitRun(X0, T0, X1, T1, uvA0, duvA0, uvA1, duvA1, uvB0, duvB0, uvB1, duvB1, A, B,
                     boxA, boxB, tol, kSegFitWithinFloor, kSegFitWithinDepth, curve3d, pcurveA,
                     pcurveB, achieved3d, achievedA, achievedB);
}
