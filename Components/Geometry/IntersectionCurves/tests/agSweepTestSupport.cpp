/*
 * Builds surfaces in chosen poses for the sweep tests and measures what an intersection run leaves
 * in its header. Each shape is made in its own frame and its control points are then moved by a
 * Rigid, so its position is known from the arguments. Results are read by walking the linked lists
 * of curves, splines and points. For comparison, implicitDist gives signed distances, bruteForce
 * uses their sign changes to find reference points, and distToCurves measures how far those are
 * from the result. The caller frees the surfaces and headers it gets.
 */
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace agsweeptest {

namespace {

double swtDot(const Pt& a, const Pt& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Pt swtSub(const Pt& a, const Pt& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Pt swtArr(const double* p) {
    return {p[0], p[1], p[2]};
}

double swtLen(const Pt& a) {
    return std::sqrt(swtDot(a, a));
}

// Reads the parameter range from the knots at the first and last control nodes.
void swtDomain(AG_SURFACE* s, double* u0, double* u1, double* v0, double* v1) {
    *u0 = *s->node0->u;
    *v0 = *s->node0->v;
    *u1 = *s->noden->u;
    *v1 = *s->noden->v;
}

// Calls f on each spline of each curve, passing over a missing list and curves without splines.
template <class F> void swtEachSpline(AG_CRVS_LIST* list, F f) {
    if (list == nullptr)
        return;
    for (AG_LINK* l = list->crvs0; l != nullptr; l = l->next) {
        auto* c = static_cast<AG_CURVE*>(l->ob);
        if (c == nullptr || c->bs0 == nullptr)
            continue;
        AG_SPLINE* bs = c->bs0;
        // The splines may form a ring or end in null, and both stop the walk. The count is a
        // further bound: with nbs = 3, f runs three times even if the links never lead back to the
        // start.
        int guard = c->nbs;
        do {
            f(bs);
            bs = bs->next;
        } while (bs != nullptr && bs != c->bs0 && --guard > 0);
    }
}

} // namespace

// Four normal draws scaled to length 1 give a uniformly distributed unit quaternion, and so a
// rotation with no preferred direction. Each coordinate of the shift is drawn from -shift to
// shift.
Rigid randomRigid(std::mt19937& rng, double shift) {
    std::normal_distribution<double> g(0, 1);
    std::uniform_real_distribution<double> u(-shift, shift);
    double q[4];
    double n = 0;
    for (double& x : q) {
        x = g(rng);
        n += x * x;
    }
    n = std::sqrt(n);
    for (double& x : q)
        x /= n;
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    Rigid m;
    // The matrix is stored by rows and is a true rotation only because q has length 1. For q = (0,
    // 0, 0, 1) it becomes diag(-1, -1, 1), a half turn about z.
    const double R[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
                         2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
                         2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
    std::copy(R, R + 9, m.R);
    for (double& t : m.t)
        t = u(rng);
    return m;
}

// The result applies a first and b second. If a shifts by (1, 0, 0) and b is a quarter turn about
// z, the origin goes to (0, 1, 0); the other order would give (1, 0, 0).
Rigid compose(const Rigid& a, const Rigid& b) {
    Rigid m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += b.R[3 * i + k] * a.R[3 * k + j];
            m.R[3 * i + j] = s;
        }
        double s = b.t[i];
        for (int k = 0; k < 3; ++k)
            s += b.R[3 * i + k] * a.t[k];
        m.t[i] = s;
    }
    return m;
}

// Takes the z axis to the line through p along d0, with the origin at p. d0 may have any length
// except zero. For d0 = (0, 0, 1) the rotation is the identity and only the shift remains.
Rigid placeAxis(const Pt& d0, const Pt& p) {
    const double n = swtLen(d0);
    const Pt d = {d0[0] / n, d0[1] / n, d0[2] / n};
    // Columns: e1, e2, d with e1 perpendicular to d.
    Pt a = std::fabs(d[0]) < 0.9 ? Pt{1, 0, 0} : Pt{0, 1, 0};
    // Removing the part of a along d leaves e1 perpendicular to d. The 0.9 limit keeps a away from
    // the direction of d, so the length l divided by below is never less than about 0.43.
    const double k = swtDot(a, d);
    Pt e1 = {a[0] - k * d[0], a[1] - k * d[1], a[2] - k * d[2]};
    const double l = swtLen(e1);
    e1 = {e1[0] / l, e1[1] / l, e1[2] / l};
    // This is d x e1, which makes e1, e2, d right-handed. The matrix is therefore a rotation and
    // never mirrors a shape.
    const Pt e2 = {d[1] * e1[2] - d[2] * e1[1], d[2] * e1[0] - d[0] * e1[2],
                   d[0] * e1[1] - d[1] * e1[0]};
    Rigid m;
    for (int i = 0; i < 3; ++i) {
        m.R[3 * i + 0] = e1[static_cast<size_t>(i)];
        m.R[3 * i + 1] = e2[static_cast<size_t>(i)];
        m.R[3 * i + 2] = d[static_cast<size_t>(i)];
        m.t[i] = p[static_cast<size_t>(i)];
    }
    return m;
}

Pt movePt(const Rigid& m, const Pt& p) {
    Pt o;
    for (int i = 0; i < 3; ++i)
        o[static_cast<size_t>(i)] =
            m.R[3 * i] * p[0] + m.R[3 * i + 1] * p[1] + m.R[3 * i + 2] * p[2] + m.t[i];
    return o;
}

// Leaves out the shift, as directions and normals need.
Pt moveDir(const Rigid& m, const Pt& p) {
    Pt o;
    for (int i = 0; i < 3; ++i)
        o[static_cast<size_t>(i)] =
            m.R[3 * i] * p[0] + m.R[3 * i + 1] * p[1] + m.R[3 * i + 2] * p[2];
    return o;
}

// Moving the control points and keeping the weights moves the whole surface rigidly.
void transform(AG_SURFACE* srf, const Rigid& m) {
    if (srf == nullptr)
        return;
    // A negative flag means the coordinates are stored multiplied by their weight. They have to be
    // divided before the move and multiplied after it: x = 2 with weight 0.5 is stored as 1, and a
    // shift by 3 must store 2.5, not 4.
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    const bool rational = srf->ratu != 0 || srf->ratv != 0;
    for (AG_SNODE* row = srf->node0; row != nullptr; row = row->vnext) {
        for (AG_SNODE* nd = row; nd != nullptr; nd = nd->unext) {
            const double w = rational ? nd->Pw[3] : 1.0;
            Pt p = {nd->Pw[0], nd->Pw[1], nd->Pw[2]};
            if (homogeneous)
                p = {p[0] / w, p[1] / w, p[2] / w};
            p = movePt(m, p);
            for (int g = 0; g < 3; ++g)
                nd->Pw[g] = homogeneous ? p[static_cast<size_t>(g)] * w : p[static_cast<size_t>(g)];
            // Rows, and the nodes within a row, may be closed into rings. Without these stops the
            // walk would go round again and move nodes twice.
            if (nd->unext == row)
                break;
        }
        if (row->vnext == srf->node0)
            break;
    }
    // A box already held by the surface belongs to the old position, so it is dropped.
    if (srf->box != nullptr)
        ag_box_free(&srf->box, 3);
}

// Revolves a profile given as radius and height. A null surface passes through transform
// unchanged, so the caller can test the returned pointer.
AG_SURFACE* cylinder(double r, double z0, double z1, const Rigid& m) {
    AG_SURFACE* s = agshapes::revolve(agshapes::line(r, z0, r, z1), 2, true);
    transform(s, m);
    return s;
}

// The radius goes from r0 at height z0 to r1 at z1. A zero radius puts the apex on the piece
// itself.
AG_SURFACE* cone(double r0, double z0, double r1, double z1, const Rigid& m) {
    AG_SURFACE* s = agshapes::revolve(agshapes::line(r0, z0, r1, z1), 3, true);
    transform(s, m);
    return s;
}

AG_SURFACE* sphere(double R, const Rigid& m) {
    AG_SURFACE* s = agshapes::revolve(agshapes::arcs(0, 0, R, -M_PI / 2, 2), 4, false);
    transform(s, m);
    return s;
}

// implicitDist has no formula for this shape and returns NaN, so bruteForce finds no points when a
// torus is its second surface.
AG_SURFACE* torus(double a, double b, const Rigid& m) {
    AG_SURFACE* s = agshapes::revolve(agshapes::arcs(a, 0, b, 0, 4), 5, false);
    transform(s, m);
    return s;
}

// Lies in the plane z = 0 before the move, so the third column of m.R gives the direction of its
// normal.
AG_SURFACE* rectangle(double x0, double x1, double y0, double y1, const Rigid& m) {
    AG_SURFACE* s = agshapes::bilinear({x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0}, 1);
    transform(s, m);
    return s;
}

AG_SURFACE* quad(const Pt& p00, const Pt& p10, const Pt& p01, const Pt& p11, int stype) {
    return agshapes::bilinear({p00[0], p00[1], p00[2], p10[0], p10[1], p10[2], p01[0], p01[1],
                               p01[2], p11[0], p11[1], p11[2]},
                              stype);
}

void freeSrf(AG_SURFACE*& srf) {
    agalgtest::freeSrf(srf);
}

// Signed distance to the unbounded surface, negative inside a cylinder, cone or sphere. bruteForce
// depends on that sign. Unsupported types and missing data give NaN.
double implicitDist(AG_SURFACE* srf, const Pt& P) {
    int st = 0;
    const int type = ag_srf_analytic_type(srf);
    void* d = ag_srf_analytic_data(srf, &st);
    if (d == nullptr || st != 0)
        return std::numeric_limits<double>::quiet_NaN();
    switch (type) {
    case 1:
    case 21:
        return swtDot(swtSub(P, swtArr(static_cast<AG_PLANE_DATA*>(d)->origin)),
                      swtArr(static_cast<AG_PLANE_DATA*>(d)->normal));
    case 2: {
        const AG_CYLINDER_DATA& C = *static_cast<AG_CYLINDER_DATA*>(d);
        const Pt v = swtSub(P, swtArr(C.C0));
        const Pt A = swtArr(C.axis);
        // Taking away the part along the axis leaves the radial vector. With radius 1 and radial
        // part (3, 4, 0) the result is 5 - 1 = 4.
        const double h = swtDot(v, A);
        const Pt r = {v[0] - h * A[0], v[1] - h * A[1], v[2] - h * A[2]};
        return swtLen(r) - C.radius;
    }
    case 3: {
        const AG_CONE_DATA& K = *static_cast<AG_CONE_DATA*>(d);
        const Pt A = swtArr(K.axis);
        // Offset from C1 along the axis to where the radius reaches zero. For r0 = 0.5, r1 = 2 and
        // height 3 it is 2 * 3 / -1.5 = -4, so the apex is 4 before C1. The radii must differ.
        const double c = K.r1 * K.height / (K.r0 - K.r1);
        const Pt O = {K.C1[0] + c * A[0], K.C1[1] + c * A[1], K.C1[2] + c * A[2]};
        // Negative when the cone narrows along its axis. In the return below, h * sin(alpha) is
        // then still positive on the real side of the apex, and points on the mirrored half get a
        // positive distance rather than zero.
        const double alpha = std::atan2(K.r1 - K.r0, K.height);
        const Pt v = swtSub(P, O);
        const double h = swtDot(v, A);
        const Pt r = {v[0] - h * A[0], v[1] - h * A[1], v[2] - h * A[2]};
        return swtLen(r) * std::cos(alpha) - h * std::sin(alpha);
    }
    case 4:
        return swtLen(swtSub(P, swtArr(static_cast<AG_SPHERE_DATA*>(d)->centre))) -
               static_cast<AG_SPHERE_DATA*>(d)->radius;
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

bool onPiece(AG_SURFACE* srf, const Pt& P, double tol) {
    double u = 0, v = 0;
    int st = 0;
    // Both a nonzero return and a clear status are needed. The parameters found are not used.
    return ag_analytic_point_uv_global(srf, P.data(), &u, &v, tol, &st) != 0 && st == 0;
}

std::vector<Pt> curveSamples(AG_CRVS_LIST* list, int count) {
    std::vector<Pt> out;
    swtEachSpline(list, [&](AG_SPLINE* bs) {
        const double t0 = *bs->node0->t, t1 = *bs->noden->t;
        // count steps give count + 1 points. Parameters where the evaluation fails are left out.
        for (int i = 0; i <= count; ++i) {
            double P[3];
            if (ag_eval_point(t0 + (t1 - t0) * i / count, bs, P) == 0)
                out.push_back({P[0], P[1], P[2]});
        }
    });
    return out;
}

int splineCount(AG_CRVS_LIST* list) {
    int n = 0;
    swtEachSpline(list, [&](AG_SPLINE*) { ++n; });
    return n;
}

int lineCount(AG_CRVS_LIST* list) {
    int n = 0;
    swtEachSpline(list, [&](AG_SPLINE* bs) {
        if (bs->m == 1 || bs->ctype == AG_CTYPE_LINE) {
            ++n;
            return;
        }
        // Every control point on the chord.
        double S[3], E[3];
        ag_eval_point(*bs->node0->t, bs, S);
        ag_eval_point(*bs->noden->t, bs, E);
        const Pt a = swtArr(S), d = swtSub(swtArr(E), a);
        const double L = swtLen(d);
        // A spline that ends where it starts has no chord. It does not count as a line, and the
        // loop is skipped before it could divide by L * L = 0.
        bool straight = L > 0;
        for (AG_CNODE* nd = bs->node0; nd != nullptr && straight; nd = nd->next) {
            // The sign of rat is read as in transform: negative means the coordinates carry the
            // weight.
            double w = bs->rat != 0 ? nd->Pw[3] : 1.0;
            Pt p = {nd->Pw[0], nd->Pw[1], nd->Pw[2]};
            if (bs->rat < 0)
                p = {p[0] / w, p[1] / w, p[2] / w};
            const Pt v = swtSub(p, a);
            const double h = swtDot(v, d) / (L * L);
            const Pt r = {v[0] - h * d[0], v[1] - h * d[1], v[2] - h * d[2]};
            // The allowance grows with the chord, for example 4e-9 for a length of 3. Only the
            // distance from the chord's line counts, not whether the point lies between the ends.
            straight = swtLen(r) < 1e-9 * (1 + L);
            if (nd == bs->noden)
                break;
        }
        if (straight)
            ++n;
    });
    return n;
}

std::vector<Pt> points(void* cpList) {
    std::vector<Pt> out;
    auto* list = static_cast<AG_CP_LIST*>(cpList);
    if (list == nullptr || list->cp1 == nullptr)
        return out;
    AG_CPOINT* nd = list->cp1;
    // Bounds the walk as in swtEachSpline, in case the links do not close.
    int guard = list->n;
    do {
        out.push_back({nd->P[0], nd->P[1], nd->P[2]});
        nd = nd->next;
    } while (nd != nullptr && nd != list->cp1 && --guard > 0);
    return out;
}

// Counts curves, each of which may hold several splines; splineCount counts those.
int curveCount(AG_CRVS_LIST* list) {
    return list == nullptr ? 0 : list->n;
}

// Walks parameter lines of A and records where the signed distance to B changes sign. Lines of B
// are not walked, and a contact without a change of sign is not found.
std::vector<Pt> bruteForce(AG_SURFACE* A, AG_SURFACE* B, int n) {
    std::vector<Pt> out;
    double u0, u1, v0, v1;
    swtDomain(A, &u0, &u1, &v0, &v1);
    auto at = [&](double u, double v) {
        double P[3];
        ag_srf_point(u, v, A, P);
        return swtArr(P);
    };
    for (int dir = 0; dir < 2; ++dir) {
        for (int i = 0; i <= n; ++i) {
            // Iso line: fixed u (dir 0) or fixed v, walked along the other.
            const double fixed = dir == 0 ? u0 + (u1 - u0) * i / n : v0 + (v1 - v0) * i / n;
            const double a0 = dir == 0 ? v0 : u0, a1 = dir == 0 ? v1 : u1;
            auto point = [&](double s) { return dir == 0 ? at(fixed, s) : at(s, fixed); };
            double prevS = a0;
            double prevF = implicitDist(B, point(a0));
            for (int j = 1; j <= 4 * n; ++j) {
                const double s = a0 + (a1 - a0) * j / (4 * n);
                const double f = implicitDist(B, point(s));
                // Zero counts as positive, so a step landing exactly on B is recorded once and not
                // again on the next step. NaN distances are passed over.
                if ((prevF < 0) != (f < 0) && std::isfinite(f) && std::isfinite(prevF)) {
                    double lo = prevS, hi = s, flo = prevF;
                    // Sixty halvings shrink the step to the limit of double precision. lo keeps
                    // the sign it started with, so the crossing stays between lo and hi.
                    for (int k = 0; k < 60; ++k) {
                        const double mid = (lo + hi) / 2, fm = implicitDist(B, point(mid));
                        if ((fm < 0) == (flo < 0)) {
                            lo = mid;
                            flo = fm;
                        } else {
                            hi = mid;
                        }
                    }
                    const Pt X = point((lo + hi) / 2);
                    // The crossing was found on unbounded B, so points beyond its edges are
                    // dropped here.
                    if (onPiece(B, X, 1e-9))
                        out.push_back(X);
                }
                prevS = s;
                prevF = f;
            }
        }
    }
    return out;
}

// Returns one distance per point, in the same order; it stays infinite when the list has no
// spline.
std::vector<double> distToCurves(const std::vector<Pt>& Ps, AG_CRVS_LIST* list) {
    std::vector<double> best(Ps.size(), std::numeric_limits<double>::infinity());
    swtEachSpline(list, [&](AG_SPLINE* bs) {
        const double t0 = *bs->node0->t, t1 = *bs->noden->t;
        // The nearest of dense samples, then a golden-section search
        // between its neighbours. The samples are the same for every
        // point, so they are evaluated once.
        const int count = 400;
        std::vector<Pt> samples(static_cast<size_t>(count) + 1);
        for (int i = 0; i <= count; ++i) {
            double X[3];
            ag_eval_point(i == 0 ? t0 : t0 + (t1 - t0) * i / count, bs, X);
            samples[static_cast<size_t>(i)] = swtArr(X);
        }
        for (size_t p = 0; p < Ps.size(); ++p) {
            const Pt& P = Ps[p];
            auto dist = [&](double t) {
                double X[3];
                ag_eval_point(t, bs, X);
                return swtLen(swtSub(P, swtArr(X)));
            };
            int at = 0;
            double near = swtLen(swtSub(P, samples[0]));
            for (int i = 1; i <= count; ++i) {
                const double d = swtLen(swtSub(P, samples[static_cast<size_t>(i)]));
                if (d < near) {
                    near = d;
                    at = i;
                }
            }
            // Clamped at the ends: if the first sample is nearest, the search runs between samples
            // 0 and 1.
            double lo = t0 + (t1 - t0) * std::max(0, at - 1) / count;
            double hi = t0 + (t1 - t0) * std::min(count, at + 1) / count;
            const double g = (std::sqrt(5.0) - 1) / 2;
            // Each round keeps 0.618 of the interval, so 80 rounds reduce it by a factor of about
            // 2e-17. This relies on a single minimum between the neighbouring samples.
            for (int k = 0; k < 80; ++k) {
                const double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
                if (dist(x1) < dist(x2))
                    hi = x2;
                else
                    lo = x1;
            }
            // Keeping the best sample in the comparison means the refinement can never make the
            // distance worse.
            best[p] = std::min(best[p], std::min(near, dist((lo + hi) / 2)));
        }
    });
    return best;
}

AG_XSS_3D_HEADER* header(AG_SURFACE* A, AG_SURFACE* B, double ftol) {
    return ag_xss_3d_header_new(A, B, nullptr, nullptr, nullptr, ftol);
}

void freeHeader(AG_XSS_3D_HEADER*& h) {
    ag_xss_3d_header_free(&h);
}

// A list that was never made and one that is empty both count as untouched.
bool untouched(AG_XSS_3D_HEADER* h) {
    auto* pts = static_cast<AG_CP_LIST*>(h->x_pts);
    return (h->x_crvs == nullptr || h->x_crvs->n == 0) &&
           (h->x_crvs_ov == nullptr || h->x_crvs_ov->n == 0) && (pts == nullptr || pts->n == 0);
}

} // namespace agsweeptest
