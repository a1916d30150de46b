/*
 * Chooses parameters at which a curve can be replaced by straight chords within given tolerances.
 * ag_polyline_params halves a span until its middle and quarter points lie close enough to the
 * chord, evaluating a spline, a straight parameter line on a surface or a parameter curve on a
 * surface through polyPoint. ag_spline_polyline first cuts a spline at its corners and runs the
 * pieces one after another into the same output array. Results are chord counts, so the array
 * holds one parameter more than the value returned.
 */
#include "Components/Geometry/Surfaces/agPolyline.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agSort.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <cmath>
#include <vector>

namespace {

// Size of the fixed coordinate buffers; splines of higher dimension are refused before anything is
// evaluated.
constexpr int kPolyMaxDim = 16;

struct PolyCurve {
    int kind;
    AG_SPLINE* bs;
    AG_SURFACE* srf;
    const double* uv0;
    const double* uv1;
    int dim;
};

// For kind 2 the parameter is the fraction of the way from uv0 to uv1. For the remaining kind the
// spline gives uv first, and the surface is evaluated there.
bool polyPoint(const PolyCurve& c, double t, double* X) {
    if (c.kind == 1)
        return ag_spline_locate_span(t, c.bs) != 0 && ag_spline_eval_point(t, c.bs, X) == 0;
    double uv[kPolyMaxDim];
    if (c.kind == 2) {
        uv[0] = c.uv0[0] + t * (c.uv1[0] - c.uv0[0]);
        uv[1] = c.uv0[1] + t * (c.uv1[1] - c.uv0[1]);
    } else if (ag_spline_locate_span(t, c.bs) == 0 || ag_spline_eval_point(t, c.bs, uv) != 0) {
        return false;
    }
    return ag_srf_point(uv[0], uv[1], c.srf, X) >= 0;
}

double polyDist(const double* a, const double* b, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(s);
}

// Distance of X from the line through A with unit direction c.
double polyLineDist(const double* X, const double* A, const double* c, int n) {
    double d[kPolyMaxDim], along = 0.0;
    for (int i = 0; i < n; ++i) {
        d[i] = X[i] - A[i];
        along += d[i] * c[i];
    }
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        const double r = d[i] - along * c[i];
        s += r * r;
    }
    return std::sqrt(s);
}

// End of a span still to be handled, with its point kept so that it is not evaluated again.
struct PolyPending {
    double t;
    double P[kPolyMaxDim];
};

} // namespace

// Works from left to right: A at parameter a is the start of the current span, and the stack holds
// the span ends to its right, nearest on top. A return of 0 with status 0 means unusable input or
// a failed evaluation; status 1 means too little capacity and 2 too many nested halvings.
int ag_polyline_params(double ratioTol, double distTol, double* out, int capacity, int kind,
                       AG_SPLINE* bs, AG_SURFACE* srf, double t0, double t1, const double* uv0,
                       const double* uv1, int* status) {
    int localStatus = 0;
    if (status == nullptr)
        status = &localStatus;
    *status = 0;
    if (capacity < 2 || out == nullptr) {
        *status = 1;
        return 0;
    }
    PolyCurve c{kind, bs, srf, uv0, uv1, 3};
    // Written as a negated comparison so that a NaN parameter is refused as well.
    if (kind == 1) {
        if (bs == nullptr || !(t1 - t0 >= ag_tol_param) || bs->dim < 1 || bs->dim > kPolyMaxDim)
            return 0;
        c.dim = bs->dim;
    } else if (kind == 2) {
        if (srf == nullptr || srf->dim != 3 || uv0 == nullptr || uv1 == nullptr ||
            !std::isfinite(uv0[0]) || !std::isfinite(uv0[1]) || !std::isfinite(uv1[0]) ||
            !std::isfinite(uv1[1]))
            return 0;
        t0 = 0.0;
        t1 = 1.0;
    } else if (kind == 3) {
        if (bs == nullptr || srf == nullptr || srf->dim != 3 || bs->dim != 2 ||
            !(t1 - t0 >= ag_tol_param))
            return 0;
    } else {
        return 0;
    }
    if (!std::isfinite(t0) || !std::isfinite(t1))
        return 0;
    int count = 0;
    out[count++] = t0;
    out[count++] = t1;
    double A[kPolyMaxDim];
    std::vector<PolyPending> stack(1);
    stack[0].t = t1;
    if (!polyPoint(c, t0, A) || !polyPoint(c, t1, stack[0].P))
        return 0;
    double a = t0;
    const int n = c.dim;
    while (!stack.empty()) {
        const PolyPending& top = stack.back();
        const double b = top.t;
        // The end is copied out of the stack because the push_back below may move its storage and
        // leave top dangling.
        double B[kPolyMaxDim], M[kPolyMaxDim];
        for (int i = 0; i < n; ++i)
            B[i] = top.P[i];
        const double m = 0.5 * (a + b);
        if (!polyPoint(c, m, M))
            return 0;
        const double L = polyDist(A, B, n);
        bool accept = false;
        // The ends coincide, so there is no chord direction to measure from. The span may be a
        // closed loop; it is accepted only if its middle is at the same place too.
        if (L <= ag_tol_point) {
            accept = polyDist(M, A, n) <= ag_tol_point;
        } else {
            double dir[kPolyMaxDim];
            for (int i = 0; i < n; ++i)
                dir[i] = (B[i] - A[i]) / L;
            const double h = polyLineDist(M, A, dir, n);
            // The deviation must be small both against the chord length and in itself. With
            // ratioTol = 0.01 and distTol = 0.1, a chord of 10 passes with h = 0.05, but a chord
            // of 100 with h = 0.2 fails on distTol although its ratio is 0.002.
            accept = h / L < ratioTol && h < distTol;
            // The quarter points catch an S-shaped span whose middle happens
            // to lie on the chord.
            double Q[kPolyMaxDim];
            if (accept) {
                if (!polyPoint(c, 0.5 * (a + m), Q))
                    return 0;
                accept = polyLineDist(Q, A, dir, n) < distTol;
            }
            if (accept) {
                if (!polyPoint(c, 0.5 * (m + b), Q))
                    return 0;
                accept = polyLineDist(Q, A, dir, n) < distTol;
            }
        }
        if (accept) {
            // The accepted end becomes the next start, and the end below it on the stack becomes
            // current.
            for (int i = 0; i < n; ++i)
                A[i] = B[i];
            a = b;
            stack.pop_back();
            continue;
        }
        if (stack.size() > 99) {
            *status = 2;
            return 0;
        }
        if (count >= capacity) {
            *status = 1;
            return 0;
        }
        // Vertices are added in the order of splitting, not of parameter. Splitting 0 to 1 twice
        // on the left gives 0, 1, 0.5, 0.25, which is why the array is sorted at the end.
        out[count++] = m;
        PolyPending next;
        next.t = m;
        for (int i = 0; i < n; ++i)
            next.P[i] = M[i];
        stack.push_back(next);
    }
    ag_sort_dbl(out, count);
    return count - 1;
}

int ag_srf_uv_line_polyline(AG_SURFACE* srf, const double* uv0, const double* uv1, double ratioTol,
                            double distTol, double* out, int capacity, int* status) {
    return ag_polyline_params(ratioTol, distTol, out, capacity, 2, nullptr, srf, 0.0, 1.0, uv0, uv1,
                              status);
}

int ag_spline_has_corner_at(double t, void* ob) {
    const int dim = ag_dim(ob);
    if (ob == nullptr || dim < 1 || dim > kPolyMaxDim)
        return 0;
    double R[kPolyMaxDim], L[kPolyMaxDim];
    if (ag_eval_tangent(t, ob, R) < 0 || ag_eval_tangent_left(t, ob, L) < 0)
        return 0;
    double dot = 0.0;
    for (int i = 0; i < dim; ++i)
        dot += R[i] * L[i];
    return dot < 0.998 ? 1 : 0;
}

int ag_spline_polyline(AG_SPLINE* bs, double t0, double t1, double ratioTol, double distTol,
                       double* out, int capacity, int* status) {
    int localStatus = 0;
    if (status == nullptr)
        status = &localStatus;
    *status = 0;
    if (bs == nullptr || bs->node0 == nullptr || !(t1 - t0 >= ag_tol_param))
        return 0;
    // The distinct knots strictly inside (t0, t1) where the tangent turns.
    std::vector<double> cuts;
    bool anyAtOrAfter = false;
    double last = -INFINITY;
    for (AG_CNODE* n = bs->node0; n != nullptr; n = n->next) {
        if (n->t == nullptr)
            continue;
        const double k = *n->t;
        if (k >= t0)
            anyAtOrAfter = true;
        // Repeated knots follow one another, so comparing with the previous value is enough to
        // test each once.
        if (k == last)
            continue;
        last = k;
        if (k > t0 && k < t1 && ag_spline_has_corner_at(k, bs) != 0)
            cuts.push_back(k);
        if (n == bs->noden)
            break;
    }
    // The range starts beyond the last knot, so the spline does not reach it.
    if (!anyAtOrAfter)
        return 0;
    // The end of the range closes the last piece, so a spline without corners is handled as one
    // piece.
    cuts.push_back(t1);
    int chords = 0;
    double start = t0;
    for (double end : cuts) {
        // Each piece starts on the previous piece's last vertex.
        const int got = ag_polyline_params(ratioTol, distTol, out + chords, capacity - chords, 1,
                                           bs, nullptr, start, end, nullptr, nullptr, status);
        if (*status != 0 || got == 0)
            return 0;
        // The next piece writes its start over the last vertex, which has the same value. After a
        // piece of 3 chords in out[0] to out[3], the next begins at out[3]; with 2 more chords the
        // result is 5 chords and 6 parameters.
        chords += got;
        start = end;
    }
    return chords;
}
