/*
 * Finds the parameter where a spline crosses a plane by driving the signed distance f(t) = (P0 -
 * C(t)) . N to zero. The entry points check their input and pass an interval and an evaluator to
 * one shared iteration, which takes bounded Newton steps and hands over to Brent's method when two
 * successive values differ in sign. The span versions put the current span back before each of
 * their own evaluations and again at the end. The search class gathers the span's data once and
 * reuses it for many planes.
 */
#include "Components/Geometry/IntersectionCurves/agSplinePlane.h"

#include "Components/Geometry/Kernel/agEvalWorkPrivate.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>
#include <cmath>

namespace {

// The iteration singles out evaluations 15 and 16 by number as its last two, so a change here must
// be matched there.
constexpr int kPlaneMaxEvals = 16;

bool planeIsPower(const AG_SPLINE* bs) {
    return bs->ctype == AG_CTYPE_POWER || bs->ctype == AG_CTYPE_POWER01;
}

// P0 and N must each hold dim values. The negated test on tol rejects NaN as well as zero and
// negative values.
bool planeUsable(const AG_SPLINE* bs, const double* t, const double* P0, const double* N,
                 double tol) {
    if (bs == nullptr || t == nullptr || P0 == nullptr || N == nullptr || bs->node0 == nullptr ||
        bs->noden == nullptr || !std::isfinite(*t) || !(tol > 0.0) || !std::isfinite(tol))
        return false;
    double n2 = 0.0;
    for (int i = 0; i < bs->dim; ++i) {
        if (!std::isfinite(P0[i]) || !std::isfinite(N[i]))
            return false;
        n2 += N[i] * N[i];
    }
    return n2 > 0.0;
}

// Point (and first derivative when D is given) of a power-form or ordinary
// spline at t.
void planeEval(AG_SPLINE* bs, double t, double* C, double* D) {
    // The power-form evaluator writes through a linked list: n0 takes the point and n1, when asked
    // for, the first derivative.
    if (planeIsPower(bs)) {
        AG_OUT_NODE n1{nullptr, nullptr, D};
        AG_OUT_NODE n0{D != nullptr ? &n1 : nullptr, nullptr, C};
        n1.prev = &n0;
        ag_spline_eval_power(t, D != nullptr ? 1 : 0, bs, &n0);
    } else if (D != nullptr) {
        ag_spline_eval_deriv(t, bs, C, D);
    } else {
        ag_spline_eval_point(t, bs, C);
    }
}

// The shared iteration. eval(t, C, D) evaluates; the result is the count
// of evaluations on convergence (t then holds the root), else 0.
template <class Eval>
int planeIterate(AG_SPLINE* bs, double a, double b, double* t, const double* P0, const double* N,
                 double tol, bool stopAtEvaluated, Eval&& eval) {
    const int dim = bs->dim;
    double x = *t;
    double prevX = 0.0, prevF = 0.0;
    for (int k = 1; k <= kPlaneMaxEvals; ++k) {
        // If Newton's steps have not settled by now, the last two tries start from the interval's
        // ends, b first and then a.
        if (k == 15)
            x = b;
        else if (k == 16)
            x = a;
        double C[4] = {}, D[4] = {};
        eval(x, C, D);
        double f = 0.0, g = 0.0;
        for (int i = 0; i < dim; ++i) {
            // The derivative of f is -g, so Newton's step x - f / f' becomes x + f / g. With C
            // moving at unit speed along N, the plane 2 ahead and x = 1, the step goes to 3.
            f += (P0[i] - C[i]) * N[i];
            g += D[i] * N[i];
        }
        // Callers that keep the evaluated point need t to be the parameter just evaluated, so no
        // further step is taken.
        if (stopAtEvaluated && std::fabs(f) < tol) {
            *t = x;
            return k;
        }
        // The curve runs almost parallel to the plane here, and dividing by g would throw x far
        // away. A NaN derivative also ends the search.
        if (!(std::fabs(g) >= AG_SQRT_EPS))
            return 0;
        const double m = x + f / g, h = x + f / (2.0 * g);
        double next = m;
        // A full step that leaves the interval is replaced by half of it, cut off at the end. On
        // [0, 1] from x = 0.8, a step of 0.3 gives 0.95 and a step of 0.6 gives 1. When x already
        // sits at that end, the search jumps to the other one.
        if (m < a)
            next = x <= a ? b : std::max(h, a);
        else if (m > b)
            next = x >= b ? a : std::min(h, b);
        // Tested after the step was computed, so the caller gets the refined parameter, still
        // inside the interval.
        if (!stopAtEvaluated && std::fabs(f) < tol) {
            *t = next;
            return k;
        }
        // The last two evaluations bracket a root, so Brent's method finishes from them. Its own
        // evaluations are not part of the count returned.
        if (k >= 6 && f != 0.0 && prevF != 0.0 && (f > 0.0) != (prevF > 0.0)) {
            *t = ag_spline_plane_brent(bs, prevX, x, prevF, f, P0, N, tol);
            return k;
        }
        prevX = x;
        prevF = f;
        x = next;
        if (!std::isfinite(x))
            return 0;
    }
    return 0;
}

} // namespace

double ag_spline_plane_dist_cb(double t, void* context) {
    auto* ctx = static_cast<AG_SPLINE_PLANE_CTX*>(context);
    double C[4] = {};
    planeEval(ctx->bs, t, C, nullptr);
    double f = 0.0;
    for (int i = 0; i < ctx->bs->dim; ++i)
        f += (ctx->P0[i] - C[i]) * ctx->N[i];
    return f;
}

double ag_spline_plane_brent(AG_SPLINE* bs, double ta, double tb, double fa, double fb,
                             const double* P0, const double* N, double tol) {
    AG_SPLINE_PLANE_CTX ctx{bs, P0, N};
    return ag_root_brent(ta, tb, fa, fb, tol, ag_spline_plane_dist_cb, &ctx);
}

int ag_spline_plane_param(AG_SPLINE* bs, double* t, const double* P0, const double* N, double* P,
                          double tol) {
    if (!planeUsable(bs, t, P0, N, tol))
        return 0;
    const double a = *bs->node0->t, b = *bs->noden->t;
    double x = *t;
    const int k =
        planeIterate(bs, a, b, &x, P0, N, tol, false,
                     [&](double u, double* C, double* D) { ag_spline_deriv_at(u, bs, C, D); });
    // Without a crossing t keeps the caller's value, and P is then the point at that value.
    if (k > 0)
        *t = x;
    if (P != nullptr)
        ag_spline_point_at(*t, bs, P);
    return k;
}

namespace {

// ag_span_plane_param's body on a span at bs->node (saved) gathered or not.
int planeSpanFind(AG_SPLINE* bs, AG_CNODE* saved, const agPrivate::SplineSpan& span, bool gathered,
                  double* t, const double* P0, const double* N, double* P, double tol) {
    const double a = *saved->t, b = *saved->next->t;
    double x = *t;
    const int k =
        planeIterate(bs, a, b, &x, P0, N, tol, false, [&](double u, double* C, double* D) {
            // An evaluation, or Brent's callback, may have moved the current span.
            bs->node = saved;
            if (gathered) {
                double* out[2] = {C, D};
                agPrivate::splineSpanEval(span, u, out);
            } else {
                planeEval(bs, u, C, D);
            }
        });
    if (k > 0)
        *t = x;
    if (P != nullptr) {
        bs->node = saved;
        if (gathered)
            agPrivate::splineSpanEvalPoint(span, *t, P);
        else
            planeEval(bs, *t, P, nullptr);
    }
    bs->node = saved;
    return k;
}

} // namespace

int ag_span_plane_param(AG_SPLINE* bs, double* t, const double* P0, const double* N, double* P,
                        double tol) {
    if (!planeUsable(bs, t, P0, N, tol) || bs->node == nullptr || bs->node->next == nullptr)
        return 0;
    // The span's knots and points read once for all the iteration's
    // evaluations (the same arithmetic as ag_spline_eval_deriv's).
    agPrivate::SplineSpan span;
    const bool gathered = !planeIsPower(bs) && agPrivate::splineSpanGather(bs, 1, &span);
    return planeSpanFind(bs, bs->node, span, gathered, t, P0, N, P, tol);
}

// A null spline is accepted here and makes find return 0. Power-form spans are not gathered and go
// through the ordinary evaluator.
AgSpanPlaneSearch::AgSpanPlaneSearch(AG_SPLINE* bs)
    : bs_(bs), node_(bs != nullptr ? bs->node : nullptr) {
    if (bs_ != nullptr && node_ != nullptr && node_->next != nullptr && !planeIsPower(bs_))
        gathered_ = agPrivate::splineSpanGather(bs_, 1, &span_);
}

int AgSpanPlaneSearch::find(double* t, const double* P0, const double* N, double* P, double tol) {
    if (!planeUsable(bs_, t, P0, N, tol) || node_ == nullptr || node_->next == nullptr)
        return 0;
    // Other work on the spline between two finds may have moved its current span; the gathered
    // data belong to this node.
    bs_->node = node_;
    return planeSpanFind(bs_, node_, span_, gathered_, t, P0, N, P, tol);
}

int ag_span_plane_param_list(AG_SPLINE* bs, double* t, double tol, const double* P0,
                             const double* N, AG_OUT_NODE* list) {
    if (list == nullptr || !planeUsable(bs, t, P0, N, tol) || bs->node == nullptr ||
        bs->node->next == nullptr || list->value == nullptr || list->next == nullptr ||
        list->next->value == nullptr)
        return 0;
    AG_CNODE* saved = bs->node;
    const double a = *bs->node->t, b = *bs->node->next->t;
    const int dim = bs->dim;
    auto evalList = [&](double u) {
        bs->node = saved;
        if (planeIsPower(bs))
            ag_spline_eval_power(u, 1, bs, list);
        else
            ag_spline_eval_list(u, 1, bs, list);
    };
    double x = *t;
    const int k = planeIterate(bs, a, b, &x, P0, N, tol, true, [&](double u, double* C, double* D) {
        evalList(u);
        for (int i = 0; i < dim; ++i) {
            C[i] = list->value[i];
            D[i] = list->next->value[i];
        }
    });
    // Brent's root was not necessarily the last parameter evaluated, so the list is filled again
    // at the result to match t.
    if (k > 0) {
        evalList(x);
        *t = x;
    }
    bs->node = saved;
    return k;
}
