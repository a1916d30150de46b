#include "Components/Geometry/IntersectionCurves/agCrvClosestPoint.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agEvalWorkPrivate.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

double ccKnot(const AG_CNODE* n) {
    return ag_knot(n);
}

double ccStart(const AG_SPLINE* bs) {
    return ccKnot(bs->node0);
}

double ccEnd(const AG_SPLINE* bs) {
    return ccKnot(bs->noden);
}

// The last node of a run of equal knots: where the real span starts.
AG_CNODE* ccNorm(AG_CNODE* n) {
    while (n != nullptr && n->next != nullptr && n->next->t != nullptr &&
           ccKnot(n->next) == ccKnot(n))
        n = n->next;
    return n;
}

// The first node after n with a larger knot.
AG_CNODE* ccUpper(AG_CNODE* n) {
    AG_CNODE* m = n != nullptr ? n->next : nullptr;
    while (m != nullptr && m->t != nullptr && ccKnot(m) <= ccKnot(n) && m->next != nullptr)
        m = m->next;
    return m;
}

// The span of bs holding t (the last span for t at the end).
AG_CNODE* ccSpanOf(AG_SPLINE* bs, double t) {
    const double end = ccEnd(bs);
    AG_CNODE* n = ccNorm(bs->node0);
    // The walk below visits the last node of each run of equal knots in
    // turn; when the spline's current node (where its last evaluation left
    // it) is in such a run past the first one, not beyond t and before the
    // end, the walk would pass it: it starts there, so that searches along
    // the curve do not walk it from its start each time.
    if (AG_CNODE* c = bs->node; c != nullptr && c->t != nullptr) {
        AG_CNODE* at = ccNorm(c);
        const double k = ccKnot(at);
        if (k > ccKnot(n) && k <= t && k < end)
            n = at;
    }
    for (int guard = 0; n != nullptr && guard < 1 << 24; ++guard) {
        AG_CNODE* up = ccUpper(n);
        if (up == nullptr || ccKnot(up) > t || ccKnot(up) >= end)
            break;
        n = ccNorm(up);
    }
    return n;
}

AG_SPLINE* ccLastSpline(const AG_CURVE* c) {
    return c->nbs > 1 && c->bs0->prev != nullptr ? c->bs0->prev : c->bs0;
}

bool ccIsFirst(const AG_CRV_CP_STATE* s) {
    return s->spline == s->curve->bs0;
}

bool ccIsLast(const AG_CRV_CP_STATE* s) {
    return s->spline == ccLastSpline(s->curve);
}

void ccSetSpan(AG_CRV_CP_STATE* s, AG_SPLINE* bs, AG_CNODE* n) {
    s->spline = bs;
    s->node = n;
    s->a = ccKnot(n);
    AG_CNODE* up = ccUpper(n);
    s->b = up != nullptr ? ccKnot(up) : s->a;
}

// Code at the span's right end.
int ccRightCode(const AG_CRV_CP_STATE* s) {
    if (s->b < ccEnd(s->spline))
        return AG_CP_RIGHT_KNOT;
    return ccIsLast(s) ? AG_CP_CURVE_END : AG_CP_SPLINE_END;
}

int ccLeftCode(const AG_CRV_CP_STATE* s) {
    if (s->a > ccStart(s->spline))
        return AG_CP_LEFT_KNOT;
    return ccIsFirst(s) ? AG_CP_CURVE_START : AG_CP_SPLINE_START;
}

bool ccMeet(AG_SPLINE* left, AG_SPLINE* right) {
    double A[AG_CRV_CP_MAX_DIM], B[AG_CRV_CP_MAX_DIM];
    if (ag_spline_end_point(left, 1, A) != 0 || ag_spline_end_point(right, 0, B) != 0)
        return false;
    double d2 = 0;
    for (int i = 0; i < left->dim; ++i)
        d2 += (A[i] - B[i]) * (A[i] - B[i]);
    return d2 <= ag_tol_point * ag_tol_point;
}

// The span a search evaluated last, gathered once for the evaluations that
// follow on it (a descent's trials, the probes beside where it ended).
struct CcCache {
    agPrivate::SplineSpan span; ///< span.bs null: nothing gathered
    AG_CNODE* node = nullptr;
};

// f = |X - P|^2 and f' = 2 (X - P) . D: false, with nothing written, when
// either is not finite.
bool ccDistanceTerms(const double* P, int dim, const double* X, const double* D, double* fOut,
                     double* fpOut) {
    double f = 0, fp = 0;
    for (int i = 0; i < dim; ++i) {
        const double e = X[i] - P[i];
        f += e * e;
        fp += 2 * e * D[i];
    }
    if (!std::isfinite(f) || !std::isfinite(fp))
        return false;
    *fOut = f;
    *fpOut = fp;
    return true;
}

// The cache made to hold s's span (gathered anew when it held another):
// its span, or null when the span cannot be gathered.
const agPrivate::SplineSpan* ccCacheFor(CcCache* cache, const AG_CRV_CP_STATE* s) {
    s->spline->node = s->node;
    if (cache->span.bs != s->spline || cache->node != s->node) {
        cache->node = s->node;
        if (!agPrivate::splineSpanGather(s->spline, 1, &cache->span))
            cache->span.bs = nullptr;
    }
    return cache->span.bs != nullptr ? &cache->span : nullptr;
}

// The state's distance terms from an evaluation's point X and derivative D
// (code r: negative for a failed evaluation), with its status.
int ccStateFromEval(AG_CRV_CP_STATE* s, int r, const double* X, const double* D) {
    if (r < 0) {
        s->status = r;
        return r;
    }
    if (!ccDistanceTerms(s->P, s->curve->dim, X, D, &s->f, &s->fp)) {
        s->status = -1;
        return -1;
    }
    s->status = 1;
    return 0;
}

// ag_cpstate_eval, through the cache when there is one.
int ccEvalState(CcCache* cache, AG_CRV_CP_STATE* s) {
    const agPrivate::SplineSpan* span = cache != nullptr ? ccCacheFor(cache, s) : nullptr;
    if (span == nullptr)
        return ag_cpstate_eval(s);
    double X[AG_CRV_CP_MAX_DIM], D[AG_CRV_CP_MAX_DIM];
    double* out[2] = {X, D};
    const int r = agPrivate::splineSpanEval(*span, s->t, out);
    return ccStateFromEval(s, r, X, D);
}

// Moves a copy to t inside its span and evaluates it (code 0, or the end
// code within the parameter tolerance of a span end).
int ccMoveEval(CcCache* cache, AG_CRV_CP_STATE* s, double t) {
    s->t = t;
    if (t >= s->b - ag_tol_param) {
        s->t = s->b;
        s->code = ccRightCode(s);
    } else if (t <= s->a + ag_tol_param) {
        s->t = s->a;
        s->code = ccLeftCode(s);
    } else {
        s->code = AG_CP_INSIDE;
    }
    return ccEvalState(cache, s);
}

int ccDegree(const AG_CRV_CP_STATE* s) {
    return std::max(1, s->spline->m);
}

using CcState = AG_CRV_CP_STATE;

int ccProbeRight(CcCache* cache, AG_CRV_CP_STATE* s);
int ccProbeLeft(CcCache* cache, AG_CRV_CP_STATE* s);
int ccLeftView(CcCache* cache, AG_CRV_CP_STATE* s);
int ccRightView(CcCache* cache, AG_CRV_CP_STATE* s);

// The views of the two sides of the state's position: the state itself
// for a side it already looks from, else *other made from it; has* false
// for a side that is missing (it counts as rising away from the point).
void ccViews(CcCache* cache, const CcState* s, CcState* other, const CcState** L, const CcState** R,
             bool* hasL, bool* hasR) {
    *L = *R = s;
    *hasL = *hasR = true;
    if (s->code == AG_CP_INSIDE)
        return;
    *other = *s;
    if (s->code >= AG_CP_RIGHT_KNOT) {
        *hasR = ccRightView(cache, other) != 0;
        *R = other;
    } else {
        *hasL = ccLeftView(cache, other) != 0;
        *L = other;
    }
}

int ccSlopeLeft(CcCache* cache, const CcState* L, bool has) {
    const double e = ag_sqrt_eps;
    if (!has)
        return -1;
    if (L->fp > e)
        return 1;
    if (L->fp < -e)
        return -1;
    CcState probe = *L;
    const int r = ccProbeLeft(cache, &probe);
    return r == -2 ? 0 : r;
}

int ccSlopeRight(CcCache* cache, const CcState* R, bool has) {
    const double e = ag_sqrt_eps;
    if (!has)
        return 1;
    if (R->fp > e)
        return 1;
    if (R->fp < -e)
        return -1;
    CcState probe = *R;
    const int r = ccProbeRight(cache, &probe);
    return r == -2 ? 0 : r;
}

// Where a search inside one span stands: the parts of a state that change
// while the bracket narrows (the span, spline and point stay the state's).
struct CcPt {
    double t;
    double f;
    double fp;
    int code;
    int status;
};

CcPt ccPtOf(const CcState* s) {
    return {s->t, s->f, s->fp, s->code, s->status};
}

void ccPtTo(const CcPt& p, CcState* s) {
    s->t = p.t;
    s->f = p.f;
    s->fp = p.fp;
    s->code = p.code;
    s->status = p.status;
}

// The search inside the span of one state: its end codes and the span
// gathered once, so that each evaluation reads the knots and points from
// it instead of walking the list (the same arithmetic as ag_cpstate_eval).
struct CcSpanSearch {
    const CcState* base;
    int leftCode;
    int rightCode;
    const agPrivate::SplineSpan* span; ///< null: each evaluation through ag_cpstate_eval
};

void ccSpanSearchStart(CcCache* cache, const CcState* s, CcSpanSearch* ctx) {
    ctx->base = s;
    ctx->leftCode = ccLeftCode(s);
    ctx->rightCode = ccRightCode(s);
    // Every evaluation of the search is on this span, so the spline's
    // current node is left where ag_cpstate_eval would leave it.
    ctx->span = ccCacheFor(cache, s);
}

int ccEvalPt(const CcSpanSearch& ctx, CcPt* x) {
    if (ctx.span == nullptr) {
        CcState s = *ctx.base;
        ccPtTo(*x, &s);
        const int r = ag_cpstate_eval(&s);
        *x = ccPtOf(&s);
        return r;
    }
    double X[AG_CRV_CP_MAX_DIM], D[AG_CRV_CP_MAX_DIM];
    double* out[2] = {X, D};
    const int r = agPrivate::splineSpanEval(*ctx.span, x->t, out);
    if (r < 0) {
        x->status = r;
        return r;
    }
    if (!ccDistanceTerms(ctx.base->P, ctx.base->curve->dim, X, D, &x->f, &x->fp)) {
        x->status = -1;
        return -1;
    }
    x->status = 1;
    return 0;
}

// ccMoveEval for a point of the search's span.
int ccMovePt(const CcSpanSearch& ctx, CcPt* x, double t) {
    const CcState* s = ctx.base;
    x->t = t;
    if (t >= s->b - ag_tol_param) {
        x->t = s->b;
        x->code = ctx.rightCode;
    } else if (t <= s->a + ag_tol_param) {
        x->t = s->a;
        x->code = ctx.leftCode;
    } else {
        x->code = AG_CP_INSIDE;
    }
    return ccEvalPt(ctx, x);
}

// The bracket [A, B] inside one span and its narrowing.
struct CcBracket {
    CcPt A;
    CcPt B;
};

// A trial at t: 1 when it collapsed the bracket (converged at A), else 0.
int ccTrial(const CcSpanSearch& ctx, CcBracket* br, double t) {
    const double s = ag_sqrt_eps;
    CcPt X = br->A;
    if (ccMovePt(ctx, &X, t) < 0)
        return -1;
    const bool nearA = std::fabs(X.t - br->A.t) <= ag_tol_param;
    const bool nearB = std::fabs(X.t - br->B.t) <= ag_tol_param;
    if (nearA || nearB) {
        CcPt end = nearA ? br->A : br->B;
        if (std::fabs(X.fp) < std::fabs(end.fp))
            end.fp = X.fp;
        if (X.f < end.f)
            end.f = X.f;
        br->A = br->B = end;
        return 1;
    }
    if (X.fp < -s) {
        br->A = X;
    } else if (X.fp > s) {
        br->B = X;
    } else if (br->A.f < br->B.f - s) {
        br->A = br->B = X;
    } else if (br->B.f < br->A.f - s) {
        br->A = X;
    } else {
        br->B = X;
    }
    return 0;
}

// 1 converged at A, 0 interpolate, 2 bisect, 3 flat search.
int ccDecide(CcBracket* br) {
    const double s = ag_sqrt_eps;
    CcPt& A = br->A;
    CcPt& B = br->B;
    if (B.t - A.t < ag_tol_param || A.code >= AG_CP_RIGHT_KNOT ||
        (B.code >= AG_CP_LEFT_KNOT && B.code <= AG_CP_CURVE_START)) {
        B = A;
        return 1;
    }
    if (A.f < B.f - s) {
        if (A.fp >= -s) {
            B = A;
            return 1;
        }
        return B.fp > s ? 0 : 2;
    }
    if (B.f < A.f - s) {
        if (B.fp <= s) {
            A = B;
            return 1;
        }
        return A.fp < -s ? 0 : 2;
    }
    if (std::fabs(A.fp) <= s && std::fabs(B.fp) <= s)
        return 3;
    if (std::fabs(A.fp) < s && B.f > A.f && B.fp > 0) {
        B = A;
        return 1;
    }
    if (std::fabs(B.fp) < s && B.f < A.f && A.fp < 0) {
        A = B;
        return 1;
    }
    return 2;
}

// Stationary point of the cubic Hermite interpolant of f inside (A, B),
// or the midpoint.
double ccCubicPoint(const CcBracket* br) {
    const double d = br->A.t, e = br->B.t, L = e - d;
    const double g = br->A.fp, h = br->B.fp, fd = br->A.f, fe = br->B.f;
    const double mid = 0.5 * (d + e);
    if (!(L > 0))
        return mid;
    const double A = (g + h) / L - 2 * (fe - fd) / (L * L);
    const double b2 = (3 * (fe - fd) / L - 2 * g - h) / L;
    if (std::fabs(A) < ag_sqrt_eps) {
        // No cubic term: the interpolant is the parabola, whose vertex is
        // exact for a quadratic f.
        const double x = b2 > 0 ? -g / (2 * b2) : -1;
        return x > 0 && x < L ? d + x : mid;
    }
    const double a3 = A / L;
    const double Q = 4 * b2 * b2 - 12 * a3 * g;
    if (Q < 0)
        return mid;
    const double r = std::sqrt(Q);
    const double x1 = (-2 * b2 - r) / (6 * a3), x2 = (-2 * b2 + r) / (6 * a3);
    if (x1 > 0 && x1 < L)
        return d + x1;
    if (x2 > 0 && x2 < L)
        return d + x2;
    return mid;
}

// Walks flat ground from A: 1 converged at A, 0 the bracket changed, -1
// evaluation failure.
int ccFlatSearch(const CcSpanSearch& ctx, CcBracket* br) {
    const double s = ag_sqrt_eps;
    const double w = br->B.t - br->A.t;
    const double fA = br->A.f;
    for (int k = 1; k <= 4; ++k) {
        CcPt X = br->A;
        if (ccMovePt(ctx, &X, br->A.t + 0.2 * w * k) < 0)
            return -1;
        if (X.fp > s) {
            br->B = X;
            return 0;
        }
        if (X.fp < -s) {
            br->A = X;
            return 0;
        }
        if (std::fabs(X.f - fA) > s) {
            if (X.f < fA)
                br->A = X;
            else
                br->B = X;
            return 0;
        }
    }
    br->B = br->A;
    return 1;
}

// Marches through the span towards dir from the search's state; fills the
// bracket.
int ccMarch(const CcSpanSearch& ctx, int dir, CcBracket* br) {
    const CcState* s = ctx.base;
    const double e = ag_sqrt_eps;
    const double h = (s->b - s->a) / (2.0 * ccDegree(s));
    CcPt nearS = ccPtOf(s), farS = nearS;
    for (int guard = 0; guard < 4 * ccDegree(s) + 4; ++guard) {
        const double t = nearS.t + dir * h;
        const bool atEnd = dir > 0 ? t >= s->b - ag_tol_param : t <= s->a + ag_tol_param;
        CcPt X = nearS;
        if (ccMovePt(ctx, &X, atEnd ? (dir > 0 ? s->b : s->a) : t) < 0)
            return -1;
        const bool falls = dir > 0 ? X.fp < -e : X.fp > e;
        if (atEnd) {
            farS = X;
            if (falls && X.f < nearS.f + ag_eps10)
                nearS = X;
            break;
        }
        if (falls && X.f <= nearS.f - ag_eps10) {
            nearS = X;
            continue;
        }
        farS = X;
        break;
    }
    br->A = dir > 0 ? nearS : farS;
    br->B = dir > 0 ? farS : nearS;
    return 0;
}

} // namespace

namespace {

// A fresh state at t (not yet located); false for unusable input.
bool ccStateInit(AG_CRV_CP_STATE* s, const double* P, double t, AG_CURVE* curve) {
    if (P == nullptr || curve == nullptr || curve->bs0 == nullptr || curve->dim < 1 ||
        curve->dim > AG_CRV_CP_MAX_DIM)
        return false;
    std::memset(static_cast<void*>(s), 0, sizeof(AG_CRV_CP_STATE));
    std::memcpy(s->P, P, static_cast<size_t>(curve->dim) * sizeof(double));
    s->t = t;
    s->curve = curve;
    s->spline = curve->bs0;
    s->code = AG_CP_OUTSIDE;
    return true;
}

} // namespace

AG_CRV_CP_STATE* ag_cpstate_new(const double* P, double t, AG_CURVE* curve) {
    AG_CRV_CP_STATE probe;
    if (!ccStateInit(&probe, P, t, curve))
        return nullptr;
    auto* s = static_cast<AG_CRV_CP_STATE*>(ag_alloc(sizeof(AG_CRV_CP_STATE)));
    if (s != nullptr)
        *s = probe;
    return s;
}

void ag_cpstate_free(AG_CRV_CP_STATE** state) {
    if (state != nullptr && *state != nullptr)
        ag_dealloc(state, sizeof(AG_CRV_CP_STATE));
}

void ag_cpstate_copy(const AG_CRV_CP_STATE* from, AG_CRV_CP_STATE* to) {
    *to = *from;
}

int ag_cpstate_locate(AG_CRV_CP_STATE* s) {
    AG_SPLINE* first = s->curve->bs0;
    AG_SPLINE* last = ccLastSpline(s->curve);
    const double S = ccStart(first), E = ccEnd(last);
    const double tp = ag_tol_param;
    double t = s->t;
    if (!std::isfinite(t) || t >= E + ag_sqrt_eps || t <= S - ag_sqrt_eps) {
        s->code = AG_CP_OUTSIDE;
        return s->code;
    }
    s->status = 0;
    if (t >= E - tp) {
        ccSetSpan(s, last, ccSpanOf(last, E));
        s->t = E;
        s->code = AG_CP_CURVE_END;
        return s->code;
    }
    if (t <= S + tp) {
        ccSetSpan(s, first, ccSpanOf(first, S));
        s->t = S;
        s->code = AG_CP_CURVE_START;
        return s->code;
    }
    AG_SPLINE* bs = first;
    for (int i = 0; i < std::max(1, s->curve->nbs) && ccEnd(bs) <= t; ++i)
        bs = bs->next;
    if (bs == nullptr || ccEnd(bs) <= t) {
        s->code = AG_CP_OUTSIDE;
        return s->code;
    }
    if (t >= ccEnd(bs) - tp) {
        ccSetSpan(s, bs, ccSpanOf(bs, ccEnd(bs)));
        s->t = ccEnd(bs);
        s->code = AG_CP_SPLINE_END;
        return s->code;
    }
    if (t <= ccStart(bs) + tp) {
        ccSetSpan(s, bs, ccSpanOf(bs, ccStart(bs)));
        s->t = ccStart(bs);
        s->code = AG_CP_SPLINE_START;
        return s->code;
    }
    ccSetSpan(s, bs, ccSpanOf(bs, t));
    if (t >= s->b - tp) {
        s->t = s->b;
        s->code = AG_CP_RIGHT_KNOT;
    } else if (t <= s->a + tp) {
        s->t = s->a;
        s->code = AG_CP_LEFT_KNOT;
    } else {
        s->code = AG_CP_INSIDE;
    }
    return s->code;
}

int ag_cpstate_eval(AG_CRV_CP_STATE* s) {
    double X[AG_CRV_CP_MAX_DIM], D[AG_CRV_CP_MAX_DIM];
    double* out[2] = {X, D};
    s->spline->node = s->node;
    const int r = ag_spline_eval(s->t, 1, s->spline, out);
    return ccStateFromEval(s, r, X, D);
}

double ag_cpstate_dist(const AG_CRV_CP_STATE* s) {
    return std::sqrt(s->f);
}

double ag_cpstate_param(const AG_CRV_CP_STATE* s) {
    return s->t;
}

namespace {

int ccProbeRight(CcCache* cache, AG_CRV_CP_STATE* s) {
    if (s->code >= AG_CP_RIGHT_KNOT)
        return -2;
    const double f0 = s->f;
    if (ccMoveEval(cache, s, s->t + (s->b - s->a) / (10.0 * ccDegree(s))) < 0)
        return 0;
    if (s->f > f0 + ag_sqrt_eps)
        return 1;
    if (s->f < f0 - ag_sqrt_eps)
        return -1;
    return 0;
}

int ccProbeLeft(CcCache* cache, AG_CRV_CP_STATE* s) {
    if (s->code >= AG_CP_LEFT_KNOT && s->code <= AG_CP_CURVE_START)
        return -2;
    const double f0 = s->f;
    if (ccMoveEval(cache, s, s->t - (s->b - s->a) / (10.0 * ccDegree(s))) < 0)
        return 0;
    if (s->f > f0 + ag_sqrt_eps)
        return -1;
    if (s->f < f0 - ag_sqrt_eps)
        return 1;
    return 0;
}

int ccLeftView(CcCache* cache, AG_CRV_CP_STATE* s) {
    const bool evaluated = s->status == 1;
    if (s->code == AG_CP_LEFT_KNOT) {
        AG_CNODE* p = s->node->prev;
        while (p != nullptr && p->t != nullptr && ccKnot(p) >= s->a)
            p = p->prev;
        if (p == nullptr || p->t == nullptr)
            return 0;
        ccSetSpan(s, s->spline, p);
        s->t = s->b;
        s->code = AG_CP_RIGHT_KNOT;
    } else if (s->code == AG_CP_SPLINE_START) {
        AG_SPLINE* prev = s->spline->prev;
        if (prev == nullptr || prev == s->spline)
            return 0;
        if (ag_curve_form(s->curve) == -1 && !ccMeet(prev, s->spline))
            return 0;
        ccSetSpan(s, prev, ccSpanOf(prev, ccEnd(prev)));
        s->t = ccEnd(prev);
        s->code = AG_CP_SPLINE_END;
    } else {
        return s->code == AG_CP_CURVE_START ? 0 : 1;
    }
    if (evaluated)
        ccEvalState(cache, s);
    return 1;
}

int ccRightView(CcCache* cache, AG_CRV_CP_STATE* s) {
    const bool evaluated = s->status == 1;
    if (s->code == AG_CP_RIGHT_KNOT) {
        AG_CNODE* up = ccUpper(s->node);
        if (up == nullptr)
            return 0;
        ccSetSpan(s, s->spline, ccNorm(up));
        s->t = s->a;
        s->code = AG_CP_LEFT_KNOT;
    } else if (s->code == AG_CP_SPLINE_END) {
        AG_SPLINE* next = s->spline->next;
        if (next == nullptr || next == s->spline)
            return 0;
        if (ag_curve_form(s->curve) == -1 && !ccMeet(s->spline, next))
            return 0;
        ccSetSpan(s, next, ccSpanOf(next, ccStart(next)));
        s->t = ccStart(next);
        s->code = AG_CP_SPLINE_START;
    } else {
        return s->code == AG_CP_CURVE_END ? 0 : 1;
    }
    if (evaluated)
        ccEvalState(cache, s);
    return 1;
}

int ccKnotTest(CcCache* cache, AG_CRV_CP_STATE* s, double tStart, int* dir) {
    CcState other;
    const CcState *L = nullptr, *R = nullptr;
    bool hasL = true, hasR = true;
    ccViews(cache, s, &other, &L, &R, &hasL, &hasR);
    const int sL = ccSlopeLeft(cache, L, hasL);
    const int sR = ccSlopeRight(cache, R, hasR);
    auto become = [s](const CcState* v) {
        if (v != s)
            *s = *v;
    };
    if (sL <= 0) {
        if (sR != -1)
            return 1;
        become(R);
        *dir = 1;
        return 0;
    }
    if (sR == -1) {
        // A local maximum at the knot: back towards the start, or downhill.
        const double e = ag_sqrt_eps;
        const bool right = tStart > s->t + e || (!(tStart < s->t - e) && R->f <= L->f);
        become(right ? R : L);
        *dir = right ? 1 : -1;
        return 0;
    }
    become(L);
    *dir = -1;
    return 0;
}

int ccDescend(CcCache* cache, AG_CRV_CP_STATE* s, int dir) {
    const double e = ag_sqrt_eps;
    CcSpanSearch ctx;
    ccSpanSearchStart(cache, s, &ctx);
    const CcPt start = ccPtOf(s);
    CcBracket br{start, start};
    int marchDir = 0;
    if (s->fp < -e || (std::fabs(s->fp) <= e && dir > 0))
        marchDir = 1;
    else if (s->fp > e || (std::fabs(s->fp) <= e && dir < 0))
        marchDir = -1;
    if (marchDir != 0 && ccMarch(ctx, marchDir, &br) != 0)
        return 0;
    for (int step = 0; step < 40; ++step) {
        const int d = ccDecide(&br);
        if (d == 1) {
            ccPtTo(br.A, s);
            return 1;
        }
        int r = 0;
        if (d == 2) {
            r = ccTrial(ctx, &br, 0.5 * (br.A.t + br.B.t));
        } else if (d == 3) {
            r = ccFlatSearch(ctx, &br);
        } else {
            const double before = br.B.t - br.A.t;
            const double w = ccCubicPoint(&br);
            r = ccTrial(ctx, &br, w);
            if (r == 0 && br.B.t - br.A.t > 0.99 * before) {
                // The interpolant kept landing near one end: try closer in.
                const bool nearA = w - br.A.t < br.B.t - w;
                const double width = br.B.t - br.A.t;
                r = ccTrial(ctx, &br, nearA ? br.A.t + 0.1 * width : br.B.t - 0.1 * width);
            }
        }
        if (r < 0)
            break;
        if (r == 1) {
            ccPtTo(br.A, s);
            return 1;
        }
    }
    ccPtTo(br.A, s);
    return 0;
}

} // namespace

int ag_cpstate_probe_right(AG_CRV_CP_STATE* s) {
    return ccProbeRight(nullptr, s);
}

int ag_cpstate_probe_left(AG_CRV_CP_STATE* s) {
    return ccProbeLeft(nullptr, s);
}

int ag_cpstate_left_view(AG_CRV_CP_STATE* s) {
    return ccLeftView(nullptr, s);
}

int ag_cpstate_right_view(AG_CRV_CP_STATE* s) {
    return ccRightView(nullptr, s);
}

int ag_cpstate_knot_test(AG_CRV_CP_STATE* s, double tStart, int* dir) {
    return ccKnotTest(nullptr, s, tStart, dir);
}

int ag_cpstate_descend(AG_CRV_CP_STATE* s, int dir) {
    CcCache cache;
    return ccDescend(&cache, s, dir);
}

int ag_crv_closest_point(const double* P, AG_CURVE* curve, double* t, double* dist) {
    if (P == nullptr || t == nullptr || curve == nullptr || curve->bs0 == nullptr)
        return -1;
    for (int i = 0; i < curve->dim && i < AG_CRV_CP_MAX_DIM; ++i)
        if (!std::isfinite(P[i]))
            return -1;
    if (!std::isfinite(*t))
        return -1;
    // The search's state lives in this frame: a search makes no allocation.
    AG_CRV_CP_STATE state;
    AG_CRV_CP_STATE* s = &state;
    if (!ccStateInit(s, P, *t, curve))
        return -1;
    // A start outside the curve is clamped onto its domain: the views and
    // slopes of an outside point mean nothing.
    const double S = ccStart(curve->bs0), E = ccEnd(ccLastSpline(curve));
    s->t = std::clamp(s->t, std::min(S, E), std::max(S, E));
    const double tStart = s->t;
    CcCache cache;
    if (ag_cpstate_locate(s) == AG_CP_OUTSIDE || ccEvalState(&cache, s) < 0)
        return -1;
    int spans = 0;
    AG_SPLINE* bs = curve->bs0;
    for (int i = 0; i < std::max(1, curve->nbs) && bs != nullptr; ++i, bs = bs->next)
        spans += std::max(1, bs->n);
    int result = -1;
    for (int round = 0; round < 4 * spans + 8; ++round) {
        int dir = 0;
        if (ccKnotTest(&cache, s, tStart, &dir) == 1) {
            result = 1;
            break;
        }
        const double tBefore = s->t, fBefore = s->f;
        if (ccDescend(&cache, s, dir) != 1)
            break;
        // A descent that ends where it began found no lower ground on the
        // side the slope pointed to: the point is a minimum within the
        // slope tolerance (this also ends any back-and-forth between the
        // knot test and the descent).
        if (std::fabs(s->t - tBefore) <= ag_tol_param && s->f >= fBefore - ag_eps10) {
            result = 1;
            break;
        }
    }
    *t = s->t;
    if (dist != nullptr)
        *dist = ag_cpstate_dist(s);
    return result;
}

int ag_spline_closest_point(const double* P, AG_SPLINE* bs, double* t, double* dist) {
    if (bs == nullptr || P == nullptr || t == nullptr || bs->node0 == nullptr)
        return -1;
    AG_CURVE view{};
    view.id = AG_CURVE_ID;
    view.dim = bs->dim;
    view.nbs = 1;
    view.form = 0;
    view.bs0 = bs;
    view.bs = bs;
    // The nearest of degree + 1 equally spaced samples starts the search.
    const double a = ccStart(bs), b = ccEnd(bs);
    const int m = std::max(1, bs->m);
    double best = -1, start = a;
    for (int i = 0; i <= m; ++i) {
        const double u = i == m ? b : a + (b - a) * i / m;
        AG_CRV_CP_STATE probe{};
        if (bs->dim > AG_CRV_CP_MAX_DIM)
            return -1;
        std::memcpy(probe.P, P, static_cast<size_t>(bs->dim) * sizeof(double));
        probe.curve = &view;
        probe.t = u;
        if (ag_cpstate_locate(&probe) == AG_CP_OUTSIDE || ag_cpstate_eval(&probe) < 0)
            return -1;
        if (best < 0 || probe.f < best) {
            best = probe.f;
            start = u;
        }
    }
    double tt = start;
    const int r = ag_crv_closest_point(P, &view, &tt, dist);
    *t = tt;
    return r == 1 ? 1 : 0;
}
