#include "Components/Geometry/Projection/agXccSpecial.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSample.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agCcxCompute.h"
#include "Components/Geometry/Projection/agCcxPair.h"
#include "Components/Geometry/Projection/agCcxSpecial.h"
#include "Components/Geometry/Projection/agConicSpan.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Projection/agXccData.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// A polynomial's coefficients, constant first. Up to kInline of them live
// in the record itself: the rows, products and Wronskians of a cubic span's
// distance polynomials (at most 24 coefficients) are made for every span
// that comes near a knot line, and a block for each was a third of the
// candidates' work. Higher degrees fall back to a vector.
class XccPoly {
public:
    XccPoly() = default;
    explicit XccPoly(size_t n) { assign(n, 0.0); }
    XccPoly(size_t n, double v) { assign(n, v); }
    XccPoly(std::initializer_list<double> values) {
        assign(values.size(), 0.0);
        std::copy(values.begin(), values.end(), data());
    }
    XccPoly(const XccPoly& o) { *this = o; }
    XccPoly& operator=(const XccPoly& o) {
        if (this != &o) {
            assign(o.n_, 0.0);
            std::copy(o.data(), o.data() + o.n_, data());
        }
        return *this;
    }
    void assign(size_t n, double v) {
        n_ = n;
        if (n > kInline) {
            heap_.assign(n, v);
        } else {
            heap_.clear();
            std::fill(inline_, inline_ + n, v);
        }
    }
    size_t size() const { return n_; }
    double* data() { return n_ > kInline ? heap_.data() : inline_; }
    const double* data() const { return n_ > kInline ? heap_.data() : inline_; }
    double& operator[](size_t i) { return data()[i]; }
    double operator[](size_t i) const { return data()[i]; }
    double* begin() { return data(); }
    double* end() { return data() + n_; }
    const double* begin() const { return data(); }
    const double* end() const { return data() + n_; }

private:
    static constexpr size_t kInline = 32;
    size_t n_ = 0;
    double inline_[kInline];
    std::vector<double> heap_;
};

// Below this the two segments' directions count as parallel.
constexpr double kXccZeroLength = 2.220446049250313e-15;

double xccEps(const AG_XCC_HEADER* xcc) {
    return xcc->eps > 0.0 && std::isfinite(xcc->eps) ? xcc->eps : ag_tol_point;
}

// Power-basis rows of one span: the coordinate rows (control point minus Z,
// times the weight) and the weight row.
struct XccRows {
    int m = 0;
    XccPoly X[3];
    XccPoly W;
};

void xccRows(const AG_SPLINE* S, const double* Z, XccRows& r) {
    r.m = S->m;
    for (auto& x : r.X)
        x.assign(static_cast<size_t>(r.m) + 1, 0.0);
    r.W.assign(static_cast<size_t>(r.m) + 1, 1.0);
    double* X[3] = {r.X[0].data(), r.X[1].data(), r.X[2].data()};
    ag_span_power_rows(S, Z, X, r.W.data());
}

// Polynomial arithmetic on growing vectors (degree = size - 1; the zero
// polynomial keeps one coefficient).
XccPoly xccMul(const XccPoly& a, const XccPoly& b) {
    XccPoly out(a.size() + b.size() - 1, 0.0);
    ag_poly_mul(a.data(), static_cast<int>(a.size()) - 1, b.data(), static_cast<int>(b.size()) - 1,
                out.data(), nullptr);
    return out;
}
XccPoly xccAdd(const XccPoly& a, const XccPoly& b, double sb = 1.0) {
    XccPoly out(std::max(a.size(), b.size()), 0.0);
    XccPoly scaled = b;
    for (double& v : scaled)
        v *= sb;
    ag_poly_add(a.data(), static_cast<int>(a.size()) - 1, scaled.data(),
                static_cast<int>(scaled.size()) - 1, out.data(), nullptr);
    return out;
}
XccPoly xccScale(const XccPoly& a, double s) {
    return xccAdd(XccPoly{0.0}, a, s);
}
XccPoly xccDeriv(const XccPoly& a) {
    if (a.size() <= 1)
        return XccPoly{0.0};
    XccPoly out(a.size() - 1);
    ag_poly_deriv(a.data(), static_cast<int>(a.size()) - 1, out.data(), nullptr);
    return out;
}
double xccAbsSum(const XccPoly& a) {
    double s = 0.0;
    for (double v : a)
        s += std::fabs(v);
    return s;
}
int xccDegree(const XccPoly& a) {
    return static_cast<int>(a.size()) - 1;
}
// F' G - F G'.
XccPoly xccWronski(const XccPoly& F, const XccPoly& G) {
    return xccAdd(xccMul(xccDeriv(F), G), xccMul(F, xccDeriv(G)), -1.0);
}
// Roots on [0, 1] with both ends admitted.
int xccRoots(const XccPoly& F, double* out) {
    return ag_poly_roots(F.data(), xccDegree(F), 0.0, 1, 1.0, 1, out);
}

// The candidate parameter set of one span pair: parameters on crvA,
// ascending, with the smallest distance sampled at each.
struct XccParamSet {
    std::vector<double> par, dist;
};

void xccParamAdd(double sX, double tY, int swap, double d, XccParamSet& set) {
    const double p = swap != 0 ? tY : sX;
    const double tol = ag_tol_param;
    for (size_t i = 0; i < set.par.size(); ++i) {
        if (std::fabs(set.par[i] - p) <= tol) {
            if (d < set.dist[i])
                set.dist[i] = d;
            return;
        }
        if (set.par[i] > p + tol) {
            set.par.insert(set.par.begin() + static_cast<long>(i), p);
            set.dist.insert(set.dist.begin() + static_cast<long>(i), d);
            return;
        }
    }
    set.par.push_back(p);
    set.dist.push_back(d);
}

void xccSetFromTo(AG_CCXD* ring, double limit, const XccParamSet& set) {
    if (ring == nullptr)
        return;
    AG_CCXD* p = ring;
    const size_t n = set.par.size();
    do {
        size_t i = 0;
        while (i < n && std::fabs(set.par[i] - p->s) > ag_tol_param)
            ++i;
        if (i < n) {
            p->from = i == 0 ? -1 : (set.dist[i - 1] > limit ? 1 : 0);
            p->to = i + 1 >= n ? -1 : (set.dist[i + 1] > limit ? 1 : 0);
        }
        p = p->next;
    } while (p != ring);
}

// One span pair's local work: its data points and its candidate set.
struct XccLocal {
    AG_XCC_HEADER* xcc;
    AG_CCXD* ring = nullptr;
    XccParamSet set;
    int dim;
    // Samples (sX, tY) at distance d and, when below the limit, records it.
    void sample(double sX, double tY, const double* PX, const double* PY, double d, double sd,
                double limit, int swap) {
        // Two candidates of one crossing (a double root found coarsely and
        // the extreme-distance root found sharply) give one point and one
        // sample: the nearer pair of curve points is kept.
        AG_CCXD* twin = sd < limit ? repeatOf(swap != 0 ? PY : PX, swap != 0 ? PX : PY) : nullptr;
        if (twin != nullptr) {
            if (d < twin->dist) {
                dropSample(twin->s);
                xccParamAdd(sX, tY, swap, sd, set);
                AG_CCXD* fresh = ag_ccxd_new(nullptr, nullptr, sX, tY, PX, PY, d, swap, dim);
                if (fresh != nullptr) {
                    fresh->next = twin->next;
                    fresh->prev = twin->prev;
                    *twin = *fresh;
                    fresh->next = fresh->prev = fresh;
                    ag_ccxd_unlink_free(&fresh);
                }
            }
            return;
        }
        xccParamAdd(sX, tY, swap, sd, set);
        if (!(sd < limit))
            return;
        AG_CCXD* p = ag_ccxd_new(ring, nullptr, sX, tY, PX, PY, d, swap, dim);
        if (p != nullptr && ring == nullptr)
            ring = p;
    }
    void dropSample(double p) {
        for (size_t i = 0; i < set.par.size(); ++i)
            if (std::fabs(set.par[i] - p) <= ag_tol_param) {
                set.par.erase(set.par.begin() + static_cast<long>(i));
                set.dist.erase(set.dist.begin() + static_cast<long>(i));
                return;
            }
    }
    AG_CCXD* repeatOf(const double* A, const double* B) const {
        if (ring == nullptr)
            return nullptr;
        AG_CCXD* p = ring;
        do {
            if (ag_v_dist2(p->A, A, dim) <= ag_tol_point2 &&
                ag_v_dist2(p->B, B, dim) <= ag_tol_point2)
                return p;
            p = p->next;
        } while (p != ring);
        return nullptr;
    }
    // Marks the ring, sets the overlap codes and hands it to the header.
    void finish(double limit, int* flag) {
        if (ring != nullptr) {
            AG_XCC_HEADER local{xcc->id, xcc->eps, xcc->crvA, xcc->crvB, ring};
            int f = 0;
            ag_ccxd_mark(&local, &f);
            if (f != 0)
                *flag = 1;
            xccSetFromTo(ring, limit, set);
        }
        AG_CCXD* cursor = xcc->ccxd0;
        while (ring != nullptr) {
            AG_CCXD* p = ring;
            ring = p->next != p ? p->next : nullptr;
            p->prev->next = p->next;
            p->next->prev = p->prev;
            p->next = p->prev = p;
            ag_xcc_insert(xcc, &cursor, &p);
        }
    }
};

// Runs fn on every span of X of non-zero length as a one-span Bezier copy
// (X itself when it is one clamped span), restoring X's current span.
template <class F> void xccEachSpan(AG_SPLINE* X, F&& fn) {
    const bool direct = X->n == 1 && ag_spline_end_clamped(X, 0) != 0 &&
                        ag_spline_end_clamped(X, 1) != 0 && X->rat != AG_RAT_HOMOGENEOUS;
    AG_CNODE* saved = X->node;
    if (direct) {
        X->node = X->node0;
        fn(X);
        X->node = saved;
        return;
    }
    AG_SPLINE* tmp = nullptr;
    for (AG_CNODE* nd = X->node0; nd != nullptr && nd != X->noden; nd = nd->next) {
        while (nd->next != nullptr && nd->next != X->noden && nd->next->t == nd->t)
            nd = nd->next;
        if (nd->next == nullptr || *nd->next->t == *nd->t)
            continue;
        X->node = nd;
        AG_SPLINE* made = ag_spline_span_bezier(X, tmp);
        if (made == nullptr)
            continue;
        tmp = made;
        if (tmp->rat == AG_RAT_HOMOGENEOUS)
            ag_spline_to_nonhomogeneous(tmp);
        tmp->ctype = X->ctype;
        tmp->node = tmp->node0;
        ag_box_reset(tmp);
        fn(tmp);
        // A rational copy was turned plain above; the copier writes
        // homogeneous data, so each span gets a fresh copy.
        ag_spline_free(&tmp);
        tmp = nullptr;
    }
    X->node = saved;
}

bool xccBoxesNear(AG_SPLINE* a, AG_SPLINE* b, double eps) {
    AG_BOX* ba = ag_box_of(a);
    AG_BOX* bb = ag_box_of(b);
    return ba == nullptr || bb == nullptr || ag_box_overlap(ba, bb, eps, a->dim) != 0;
}

double xccSegDist(const double* P0, const double* P1, const double* Q0, const double* Q1) {
    double d1[3], d2[3], r[3];
    ag_v_sub(P1, P0, d1, 3);
    ag_v_sub(Q1, Q0, d2, 3);
    ag_v_sub(P0, Q0, r, 3);
    const double a = ag_v_dot(d1, d1, 3), e = ag_v_dot(d2, d2, 3), f = ag_v_dot(d2, r, 3);
    double s = 0.0, t = 0.0;
    if (a <= 0.0 && e <= 0.0) {
        s = t = 0.0;
    } else if (a <= 0.0) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = ag_v_dot(d1, r, 3);
        if (e <= 0.0) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = ag_v_dot(d1, d2, 3), den = a * e - b * b;
            s = den > 0.0 ? std::clamp((b * f - c * e) / den, 0.0, 1.0) : 0.0;
            t = (b * s + f) / e;
            if (t < 0.0) {
                t = 0.0;
                s = std::clamp(-c / a, 0.0, 1.0);
            } else if (t > 1.0) {
                t = 1.0;
                s = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    double X[3], Y[3];
    ag_v_add_scaled(P0, s, d1, X, 3);
    ag_v_add_scaled(Q0, t, d2, Y, 3);
    return ag_v_dist(X, Y, 3);
}

// A chord rectangle of a circular-arc span.
struct XccRect {
    double origin[3] = {}, e1[3] = {}, e2[3] = {}, normal[3] = {};
    double l1 = 0, l2 = 0;
    bool make(AG_SPLINE* arc) {
        if (ag_arc_rect(arc, origin, e1, e2, &l1, &l2, normal) == 0)
            return false;
        if (arc->dim == 2) {
            origin[2] = e1[2] = e2[2] = 0.0;
            ag_v3_set(normal, 0, 0, 1);
        }
        return true;
    }
    void corner(int k, double* P) const {
        const double a = (k == 1 || k == 2) ? l1 : 0.0, b = k >= 2 ? l2 : 0.0;
        for (int i = 0; i < 3; ++i)
            P[i] = origin[i] + a * e1[i] + b * e2[i];
    }
    double toSegment(const double* P, const double* Q) const {
        double d[3];
        ag_v_sub(Q, P, d, 3);
        const double len = ag_v_len(d, 3);
        if (len > 0.0)
            ag_v_scale(1.0 / len, d, d, 3);
        return ag_rect_segment_dist(origin, normal, e1, e2, l1, l2, P, d, len);
    }
};

bool xccRectsMayMeet(const XccRect& a, const XccRect& b, double tol) {
    for (int side = 0; side < 2; ++side) {
        const XccRect& r = side == 0 ? a : b;
        const XccRect& o = side == 0 ? b : a;
        for (int k = 0; k < 4; ++k) {
            double P[3], Q[3];
            r.corner(k, P);
            r.corner((k + 1) % 4, Q);
            if (o.toSegment(P, Q) < tol)
                return true;
        }
    }
    return false;
}

// Whether every point of the span keeps farther than reach from the circle
// (centre Z, normal N, radius r): its control hull, which holds it when the
// weights are positive, lies wholly on one side of the circle's plane, or
// inside the ball the circle bounds, or outside that ball grown by reach.
// Such a pair has no sample close enough to record, so the candidates and
// end samples are not worth their polynomials.
bool xccSpanFarFromCircle(AG_SPLINE* S, const double* Z, const double* N, double r, double reach) {
    double rows[4 * (AG_CCX_MAX_DEGREE + 1)];
    const int n = ag_span_ctl_rows(S, rows);
    double Nn[3] = {N[0], N[1], N[2]};
    if (n <= 0 || ag_v_normalize(Nn, 3) == 0 || !(reach >= 0.0) || !std::isfinite(r))
        return false;
    bool above = true, below = true, inside = true;
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < n; ++i) {
        if (S->rat != 0 && !(rows[4 * i + S->dim] > 0.0))
            return false;
        double P[3] = {rows[4 * i], S->dim > 1 ? rows[4 * i + 1] : 0.0,
                       S->dim > 2 ? rows[4 * i + 2] : 0.0};
        double q[3];
        ag_v_sub(P, Z, q, 3);
        const double h = ag_v_dot(q, Nn, 3);
        above = above && h > reach;
        below = below && h < -reach;
        inside = inside && ag_v_len(q, 3) < r - reach;
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], P[c]);
            hi[c] = std::max(hi[c], P[c]);
        }
    }
    double near2 = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double g = Z[c] < lo[c] ? lo[c] - Z[c] : Z[c] > hi[c] ? Z[c] - hi[c] : 0.0;
        near2 += g * g;
    }
    return above || below || inside || std::sqrt(near2) > r + reach;
}

// Whether every point of the span keeps farther than reach from the segment
// L0 L1: its control hull lies wholly beyond one of the planes through the
// segment's line (along either of two directions across it) or beyond one
// of its ends along it.
bool xccSpanFarFromSegment(AG_SPLINE* S, const double* L0, const double* L1, double reach) {
    double rows[4 * (AG_CCX_MAX_DEGREE + 1)];
    const int n = ag_span_ctl_rows(S, rows);
    double D[3], T[3], E1[3], E2[3];
    ag_v_sub(L1, L0, D, 3);
    const double len = ag_v_len(D, 3);
    if (n <= 0 || !(len > 0.0) || !std::isfinite(len) || !(reach >= 0.0) ||
        ag_v_frame3(D, T, E1, E2) == nullptr)
        return false;
    bool before = true, after = true, side[4] = {true, true, true, true};
    for (int i = 0; i < n; ++i) {
        if (S->rat != 0 && !(rows[4 * i + S->dim] > 0.0))
            return false;
        const double P[3] = {rows[4 * i], S->dim > 1 ? rows[4 * i + 1] : 0.0,
                             S->dim > 2 ? rows[4 * i + 2] : 0.0};
        double q[3];
        ag_v_sub(P, L0, q, 3);
        const double a = ag_v_dot(q, T, 3), b1 = ag_v_dot(q, E1, 3), b2 = ag_v_dot(q, E2, 3);
        before = before && a < -reach;
        after = after && a > len + reach;
        side[0] = side[0] && b1 > reach;
        side[1] = side[1] && b1 < -reach;
        side[2] = side[2] && b2 > reach;
        side[3] = side[3] && b2 < -reach;
    }
    return before || after || side[0] || side[1] || side[2] || side[3];
}

// Ends of X against Y and of Y against X, as the line and circle cases
// share them.
void xccEndSamples(AG_SPLINE* S, AG_SPLINE* Y, XccLocal& L, double eps, int swap) {
    for (int which = 0; which < 2; ++which) {
        double P[3] = {};
        ag_spline_end_point(S, which, P);
        const double x = which == 0 ? ag_span_t0(S) : ag_span_t1(S);
        AG_POINT_ON_CURVE r{};
        ag_point_on_spline(P, Y, &r);
        if (r.perp != 0)
            L.sample(x, r.t, P, r.T, r.dT, r.dT, eps, swap);
        L.sample(x, r.s, P, r.S, r.dS, r.dS, eps, swap);
    }
    for (int which = 0; which < 2; ++which) {
        double P[3] = {};
        ag_spline_end_point(Y, which, P);
        const double y = which == 0 ? ag_span_t0(Y) : ag_span_t1(Y);
        AG_POINT_ON_CURVE r{};
        ag_point_on_spline(P, S, &r);
        if (r.perp != 0)
            L.sample(r.t, y, r.T, P, r.dT, r.dT, eps, swap);
        L.sample(r.s, y, r.S, P, r.dS, r.dS, eps, swap);
    }
}

// The general method for a span pair that the closed forms cannot take (a
// span typed as a circle that is not one): both spans become curves of
// their own, untyped, intersected with the same tolerance.
void xccGeneralPair(AG_SPLINE* S, AG_SPLINE* C, AG_XCC_HEADER* xcc, int swap, int* flag) {
    const int ctS = S->ctype, ctC = C->ctype;
    AG_SPLINE* links[2][2] = {{S->next, S->prev}, {C->next, C->prev}};
    S->next = S->prev = S;
    C->next = C->prev = C;
    S->ctype = C->ctype = AG_CTYPE_NONE;
    AG_CURVE* cS = ag_curve_from_spline(S);
    AG_CURVE* cC = ag_curve_from_spline(C);
    if (cS != nullptr && cC != nullptr) {
        AG_XCC_HEADER local{AG_XCC_HEADER_ID, xcc->eps, swap != 0 ? cC : cS, swap != 0 ? cS : cC,
                            nullptr};
        int status = 0;
        ag_xcc_compute(&local, &status);
        if (status != 0)
            *flag = 1;
        AG_CCXD* cursor = xcc->ccxd0;
        while (local.ccxd0 != nullptr) {
            AG_CCXD* p = local.ccxd0;
            local.ccxd0 = p->next != p ? p->next : nullptr;
            p->prev->next = p->next;
            p->next->prev = p->prev;
            p->next = p->prev = p;
            ag_xcc_insert(xcc, &cursor, &p);
        }
    } else {
        *flag = 1;
    }
    for (AG_CURVE* c : {cS, cC}) {
        if (c == nullptr)
            continue;
        c->bs0 = c->bs = nullptr;
        c->nbs = 0;
        AG_CURVE* dead = c;
        ag_curve_free(&dead);
    }
    S->ctype = ctS;
    C->ctype = ctC;
    S->next = links[0][0];
    S->prev = links[0][1];
    C->next = links[1][0];
    C->prev = links[1][1];
}

} // namespace

void ag_roots_to_span(AG_SPLINE* S, double* roots, int count) {
    const double t0 = ag_span_t0(S), t1 = ag_span_t1(S);
    for (int i = 0; i < count; ++i)
        roots[i] = t0 * (1.0 - roots[i]) + t1 * roots[i];
}

void ag_roots_to_span_exact(AG_SPLINE* S, const double* poly, int degree, double* roots,
                            int* count) {
    int k = 0;
    for (int i = 0; i < *count; ++i) {
        if ((roots[i] == 0.0 || roots[i] == 1.0) &&
            ag_poly_has_root_near(poly, degree, roots[i]) == 0)
            continue;
        roots[k++] = roots[i];
    }
    *count = k;
    ag_roots_to_span(S, roots, k);
}

namespace {

// F = (X.N)^2 + (X.B)^2 of the span's rows X about L0, with N and B across
// the line's direction: W^2 times the squared distance to the line.
XccPoly xccLineDistancePoly(AG_SPLINE* S, const double* L0, const double* D, XccPoly& W2) {
    double T[3] = {}, N[3] = {}, B[3] = {}, D3[3] = {D[0], D[1], S->dim == 3 ? D[2] : 0.0};
    ag_v_frame3(D3, T, N, B);
    XccRows rows;
    double Z[3] = {L0[0], L0[1], S->dim == 3 ? L0[2] : 0.0};
    xccRows(S, Z, rows);
    XccPoly c1(static_cast<size_t>(rows.m) + 1, 0.0), c2 = c1;
    for (int i = 0; i <= rows.m; ++i)
        for (int k = 0; k < 3; ++k) {
            c1[static_cast<size_t>(i)] += rows.X[k][static_cast<size_t>(i)] * N[k];
            c2[static_cast<size_t>(i)] += rows.X[k][static_cast<size_t>(i)] * B[k];
        }
    W2 = xccMul(rows.W, rows.W);
    return xccAdd(xccMul(c1, c1), xccMul(c2, c2));
}

int xccLineCandidatesOf(AG_SPLINE* S, const XccPoly& F, const XccPoly& W2, double* out) {
    if (xccAbsSum(F) <= ag_tol_point)
        return -1;
    const XccPoly G = xccWronski(F, W2);
    int n = xccRoots(F, out);
    if (n < 0)
        n = 0;
    ag_roots_to_span(S, out, n);
    if (xccAbsSum(G) <= ag_tol_point * AG_EPS)
        return n > 0 ? n : -1;
    int g = xccRoots(G, out + n);
    if (g < 0)
        g = 0;
    ag_roots_to_span(S, out + n, g);
    return n + g;
}

// Whether F of xccLineDistancePoly proves the span farther than reach from
// the line everywhere (positive weights).
bool xccLineClear(AG_SPLINE* S, const XccPoly& F, double reach) {
    double wmin = 1.0;
    if (S->rat != 0) {
        double rows[4 * (AG_CCX_MAX_DEGREE + 1)];
        const int n = ag_span_ctl_rows(S, rows);
        if (n <= 0)
            return false;
        for (int i = 0; i < n; ++i)
            wmin = std::min(wmin, rows[4 * i + S->dim]);
    }
    if (!(wmin > 0.0))
        return false;
    const double bound = reach * wmin;
    return ag_poly_above(F.data(), xccDegree(F), 0.0, 1.0, bound * bound) != 0;
}

} // namespace

int ag_span_line_candidates(AG_SPLINE* S, const double* L0, const double* D, double* out) {
    XccPoly W2;
    const XccPoly F = xccLineDistancePoly(S, L0, D, W2);
    return xccLineCandidatesOf(S, F, W2, out);
}

namespace {

// F = (|X|^2 - r^2 W^2)^2 + 4 r^2 (X.N)^2 W^2 of the span's rows X (about
// the circle's centre) and weights W: with a unit normal, W^4 times the
// squared distances to the circle and to its mirror through the axis, so
// at least W^4 r^2 times the squared distance to the circle.
XccPoly xccCircleDistancePoly(AG_SPLINE* S, const double* centre, const double* normal, double r,
                              XccPoly& W2) {
    double Z[3] = {centre[0], centre[1], S->dim == 3 ? centre[2] : 0.0};
    double Nn[3] = {0, 0, 1};
    if (S->dim == 3)
        ag_v_copy(normal, Nn, 3);
    XccRows rows;
    xccRows(S, Z, rows);
    XccPoly H(static_cast<size_t>(rows.m) + 1, 0.0);
    for (int i = 0; i <= rows.m; ++i)
        for (int k = 0; k < 3; ++k)
            H[static_cast<size_t>(i)] += rows.X[k][static_cast<size_t>(i)] * Nn[k];
    XccPoly Sq = xccMul(rows.X[0], rows.X[0]);
    Sq = xccAdd(Sq, xccMul(rows.X[1], rows.X[1]));
    Sq = xccAdd(Sq, xccMul(rows.X[2], rows.X[2]));
    W2 = xccMul(rows.W, rows.W);
    const XccPoly inner = xccAdd(Sq, W2, -r * r);
    return xccAdd(xccMul(inner, inner), xccScale(xccMul(xccMul(H, H), W2), 4.0 * r * r));
}

int xccCircleCandidatesOf(AG_SPLINE* S, const XccPoly& F, const XccPoly& W2, double* out) {
    if (xccAbsSum(F) <= ag_tol_point)
        return -1;
    int n = xccRoots(F, out);
    if (n < 0)
        n = 0;
    ag_roots_to_span(S, out, n);
    const XccPoly G = xccWronski(F, xccMul(W2, W2));
    if (xccAbsSum(G) <= ag_tol_point)
        return n;
    int g = xccRoots(G, out + n);
    if (g < 0)
        g = 0;
    ag_roots_to_span(S, out + n, g);
    return n + g;
}

// Whether F of xccCircleDistancePoly proves the span farther than reach
// from the circle everywhere (the normal must be of unit length and the
// weights positive for its bound to hold).
bool xccCircleClear(AG_SPLINE* S, const XccPoly& F, const double* N, double r, double reach) {
    double wmin = 1.0;
    if (S->rat != 0) {
        double rows[4 * (AG_CCX_MAX_DEGREE + 1)];
        const int n = ag_span_ctl_rows(S, rows);
        if (n <= 0)
            return false;
        for (int i = 0; i < n; ++i)
            wmin = std::min(wmin, rows[4 * i + S->dim]);
    }
    const double Nz = S->dim == 3 ? ag_v_len(N, 3) : 1.0;
    if (!(wmin > 0.0) || !(std::fabs(Nz - 1.0) < 1e-12) || !(r > 0.0))
        return false;
    const double bound = reach * r * wmin * wmin;
    return ag_poly_above(F.data(), xccDegree(F), 0.0, 1.0, bound * bound) != 0;
}

} // namespace

int ag_span_circle_candidates(AG_SPLINE* S, const double* centre, const double* normal, double r,
                              double* out) {
    XccPoly W2;
    const XccPoly F = xccCircleDistancePoly(S, centre, normal, r, W2);
    return xccCircleCandidatesOf(S, F, W2, out);
}

void ag_span_point_roots(AG_SPLINE* S, const double* P, double x, double* touch, int* nTouch,
                         double* feet, int* nFeet) {
    double Z[3] = {P[0], P[1], S->dim == 3 ? P[2] : 0.0};
    XccRows rows;
    xccRows(S, Z, rows);
    XccPoly D = xccMul(rows.X[0], rows.X[0]);
    for (int k = 1; k < S->dim; ++k)
        D = xccAdd(D, xccMul(rows.X[k], rows.X[k]));
    const XccPoly W2 = xccMul(rows.W, rows.W);
    D = xccAdd(D, W2, -x * x);
    if (xccAbsSum(D) <= ag_tol_point2) {
        *nTouch = -1;
    } else {
        *nTouch = std::max(0, xccRoots(D, touch));
        ag_roots_to_span_exact(S, D.data(), xccDegree(D), touch, nTouch);
    }
    const XccPoly G = xccWronski(D, W2);
    if (xccAbsSum(G) <= ag_tol_point2) {
        *nFeet = -1;
    } else {
        *nFeet = std::max(0, xccRoots(G, feet));
        ag_roots_to_span_exact(S, G.data(), xccDegree(G), feet, nFeet);
    }
}

int ag_point_on_spline(const double* P, AG_SPLINE* bs, AG_POINT_ON_CURVE* rec) {
    *rec = AG_POINT_ON_CURVE{};
    const int dim = bs->dim;
    double Pp[3] = {P[0], P[1], dim == 3 ? P[2] : 0.0};
    std::vector<double> feet;
    int nFeet = 0;
    bool passage = false;
    if (ag_spline_has_custom_eval(bs) != 0) {
        feet.assign(10, 0.0);
        nFeet = std::max(
            0, ag_spline_perp_params(Pp, bs, ag_span_t0(bs), ag_span_t1(bs), feet.data(), 10));
    } else {
        const size_t room = 4 * static_cast<size_t>(bs->m) + 4;
        std::vector<double> touch(room);
        feet.assign(room, 0.0);
        int nTouch = 0;
        ag_span_point_roots(bs, Pp, 0.0, touch.data(), &nTouch, feet.data(), &nFeet);
        if (nTouch > 0) {
            passage = true;
            rec->perp = 1;
            rec->t = touch[0];
            ag_spline_point_at(rec->t, bs, rec->T);
            rec->dT = ag_v_dist(rec->T, Pp, 3);
        }
    }
    if (!passage && nFeet > 0) {
        rec->perp = 1;
        double best = -1.0;
        for (int i = 0; i < nFeet; ++i) {
            double Q[3] = {};
            ag_spline_point_at(feet[static_cast<size_t>(i)], bs, Q);
            const double d = ag_v_dist(Q, Pp, 3);
            if (best < 0.0 || d < best) {
                best = d;
                rec->t = feet[static_cast<size_t>(i)];
                ag_v_copy(Q, rec->T, 3);
                rec->dT = d;
            }
        }
    }
    double S0[3] = {}, S1[3] = {};
    ag_spline_end_point(bs, 0, S0);
    ag_spline_end_point(bs, 1, S1);
    const double d0 = ag_v_dist(S0, Pp, 3), d1 = ag_v_dist(S1, Pp, 3);
    rec->at_knot = 1;
    if (d0 <= d1) {
        rec->s = ag_span_t0(bs);
        ag_v_copy(S0, rec->S, 3);
        rec->dS = d0;
    } else {
        rec->s = ag_span_t1(bs);
        ag_v_copy(S1, rec->S, 3);
        rec->dS = d1;
    }
    return 1;
}

void ag_span_circle_refine(double* u, AG_SPLINE* S, const double* centre, double r,
                           const double* normal, double tol, int iterations) {
    double Nn[3] = {0, 0, 1};
    if (S->dim == 3)
        ag_v_copy(normal, Nn, 3);
    double Z[3] = {centre[0], centre[1], S->dim == 3 ? centre[2] : 0.0};
    const double t0 = ag_span_t0(S), t1 = ag_span_t1(S);
    double x = *u, accepted = *u, prevG = 0.0, prevStep = 0.0;
    for (int it = 0; it < iterations; ++it) {
        double X[3] = {}, X1[3] = {}, X2[3] = {};
        ag_spline_deriv2_at(x, S, X, X1, X2);
        double v[3];
        ag_v_sub(X, Z, v, 3);
        const double h = ag_v_dot(v, Nn, 3);
        const double rho2 = ag_v_dot(v, v, 3) - h * h;
        if (!(rho2 >= ag_tol_point2))
            break;
        const double rho = std::sqrt(rho2);
        const double x1v = ag_v_dot(X1, v, 3), x1n = ag_v_dot(X1, Nn, 3);
        const double drho2 = 2 * x1v - 2 * h * x1n;
        const double G = 2 * x1v - r * drho2 / rho;
        if (it > 0) {
            if (std::fabs(G) > 0.5 * prevG)
                break;
        }
        accepted = x;
        if (std::fabs(G) < AG_EPS)
            break;
        const double a = ag_v_dot(X1, X1, 3) + ag_v_dot(X2, v, 3);
        const double ddrho2 = 2 * a - 2 * x1n * x1n - 2 * h * ag_v_dot(X2, Nn, 3);
        const double Gd = 2 * a - r * (ddrho2 / rho - drho2 * drho2 / (2 * rho2 * rho));
        if (!(std::fabs(Gd) >= tol))
            break;
        const double next = std::clamp(x - G / Gd, t0, t1);
        const double step = std::fabs(next - accepted);
        if (it > 0 && step > 0.5 * prevStep)
            break;
        prevStep = step;
        prevG = std::fabs(G);
        x = next;
    }
    *u = accepted;
}

double ag_rect_segment_dist(const double* corner, const double* normal, const double* e1,
                            const double* e2, double l1, double l2, const double* S0,
                            const double* dir, double len) {
    double S1[3];
    ag_v_add_scaled(S0, len, dir, S1, 3);
    auto toRect = [&](const double* P) {
        double r[3];
        ag_v_sub(P, corner, r, 3);
        const double a = std::clamp(ag_v_dot(r, e1, 3), 0.0, l1);
        const double b = std::clamp(ag_v_dot(r, e2, 3), 0.0, l2);
        double Q[3];
        for (int i = 0; i < 3; ++i)
            Q[i] = corner[i] + a * e1[i] + b * e2[i];
        return ag_v_dist(P, Q, 3);
    };
    double best = std::min(toRect(S0), toRect(S1));
    // The segment crossing the rectangle's plane: its crossing point is
    // the nearest to the rectangle when it falls inside. Its distance,
    // rounding and all, is kept as it is; asking for an exact zero would
    // let a crossing inside the rectangle fall through to the edges and
    // report a segment through an arc as far from it.
    const double h0 = ag_v_diff_dot(S0, corner, normal, 3),
                 h1 = ag_v_diff_dot(S1, corner, normal, 3);
    if ((h0 < 0.0 && h1 > 0.0) || (h0 > 0.0 && h1 < 0.0)) {
        double X[3];
        ag_v_lerp(S0, h0 / (h0 - h1), S1, X, 3);
        best = std::min(best, toRect(X));
    }
    double C[4][3];
    for (int k = 0; k < 4; ++k) {
        const double a = (k == 1 || k == 2) ? l1 : 0.0, b = k >= 2 ? l2 : 0.0;
        for (int i = 0; i < 3; ++i)
            C[k][i] = corner[i] + a * e1[i] + b * e2[i];
    }
    for (int k = 0; k < 4; ++k)
        best = std::min(best, xccSegDist(C[k], C[(k + 1) % 4], S0, S1));
    return best;
}

int ag_arc_line_may_meet(AG_SPLINE* arc, AG_SPLINE* seg, double eps) {
    if (arc->dim != seg->dim)
        return 1;
    double P[3] = {}, Q[3] = {};
    ag_spline_end_point(seg, 0, P);
    ag_spline_end_point(seg, 1, Q);
    if (ag_v_dist(P, Q, 3) < AG_EPS)
        return 1;
    XccRect r;
    AG_CNODE* saved = arc->node;
    arc->node = arc->node0;
    const bool made = r.make(arc);
    arc->node = saved;
    if (!made)
        return 1;
    return r.toSegment(P, Q) >= eps ? 0 : 1;
}

void ag_xcc_line_line(AG_SPLINE* X, AG_SPLINE* Y, AG_XCC_HEADER* xcc, int swap, int* flag) {
    *flag = 0;
    const double eps = xccEps(xcc), eps2 = eps * eps;
    XccLocal L{xcc, nullptr, {}, X->dim};
    double P0[3], P1[3], Q0[3], Q1[3];
    ag_span_ctl_point(X, 0, P0);
    ag_span_ctl_point(X, X->n + X->m - 1, P1);
    ag_span_ctl_point(Y, 0, Q0);
    ag_span_ctl_point(Y, Y->n + Y->m - 1, Q1);
    const double sA0 = ag_span_t0(X), sA1 = ag_span_t1(X), tB0 = ag_span_t0(Y), tB1 = ag_span_t1(Y);
    double w[3], a[3], c[3];
    ag_v_sub(P1, P0, w, 3);
    ag_v_sub(Q1, Q0, a, 3);
    ag_v_sub(P0, Q0, c, 3);
    const double ww = ag_v_dot(w, w, 3), aa = ag_v_dot(a, a, 3), wa = ag_v_dot(w, a, 3);
    const double wc = ag_v_dot(w, c, 3), ac = ag_v_dot(a, c, 3);
    auto snap = [](double f) {
        if (std::fabs(f) <= ag_tol_param)
            return 0.0;
        if (std::fabs(f - 1.0) <= ag_tol_param)
            return 1.0;
        return f;
    };
    auto lerp = [](const double* A, const double* B, double f, double* out) {
        for (int i = 0; i < 3; ++i)
            out[i] = (1 - f) * A[i] + f * B[i];
    };
    const double E = std::min(std::fabs(aa), std::fabs(ww));
    if (E > 0.0) {
        const double G = (wa * wa - ww * aa) / (E * E);
        if (std::fabs(G) > kXccZeroLength) {
            // The closest interior points of two lines that are not parallel.
            const double f = snap((wc * aa - wa * ac) / (E * E * G));
            const double g = snap((wa * wc - ww * ac) / (E * E * G));
            const double s = sA0 + f * (sA1 - sA0), t = tB0 + g * (tB1 - tB0);
            if (sA0 <= s && s <= sA1 && tB0 <= t && t <= tB1) {
                double K[3], J[3];
                lerp(P0, P1, f, K);
                lerp(Q0, Q1, g, J);
                const double d2 = std::max(0.0, ag_v_dist2(K, J, 3));
                L.sample(s, t, K, J, std::sqrt(d2), d2, eps2, swap);
            }
        }
    }
    const double* ends[4][2] = {{P0, Q0}, {P0, Q1}, {P1, Q0}, {P1, Q1}};
    const double params[4][2] = {{sA0, tB0}, {sA0, tB1}, {sA1, tB0}, {sA1, tB1}};
    for (int k = 0; k < 4; ++k) {
        const double d2 = ag_v_dist2(ends[k][0], ends[k][1], 3);
        L.sample(params[k][0], params[k][1], ends[k][0], ends[k][1], std::sqrt(d2), d2, eps2, swap);
    }
    if (ww > ag_tol_point2) {
        for (int k = 0; k < 2; ++k) {
            const double* Q = k == 0 ? Q0 : Q1;
            const double tq = k == 0 ? tB0 : tB1;
            double r[3];
            ag_v_sub(Q, P0, r, 3);
            const double f = snap(ag_v_dot(r, w, 3) / ww);
            const double s = sA0 + f * (sA1 - sA0);
            if (sA0 <= s && s <= sA1) {
                double K[3];
                ag_v_add_scaled(P0, f, w, K, 3);
                const double d2 = ag_v_dist2(K, Q, 3);
                L.sample(s, tq, K, Q, std::sqrt(d2), d2, eps2, swap);
            }
        }
    }
    if (aa > ag_tol_point2) {
        for (int k = 0; k < 2; ++k) {
            const double* P = k == 0 ? P0 : P1;
            const double sp = k == 0 ? sA0 : sA1;
            double r[3];
            ag_v_sub(P, Q0, r, 3);
            const double g = snap(ag_v_dot(r, a, 3) / aa);
            const double t = tB0 + g * (tB1 - tB0);
            if (tB0 <= t && t <= tB1) {
                double J[3];
                ag_v_add_scaled(Q0, g, a, J, 3);
                const double d2 = ag_v_dist2(P, J, 3);
                L.sample(sp, t, P, J, std::sqrt(d2), d2, eps2, swap);
            }
        }
    }
    L.finish(eps2, flag);
}

void ag_xcc_span_line(int swap, AG_SPLINE* S, AG_SPLINE* Y, AG_XCC_HEADER* xcc, int* flag) {
    *flag = 0;
    if (S->dim != Y->dim) {
        *flag = 1;
        return;
    }
    const double eps = xccEps(xcc);
    if (S->ctype == AG_CTYPE_CIRCLE && ag_arc_line_may_meet(S, Y, eps) == 0)
        return;
    XccLocal L{xcc, nullptr, {}, S->dim};
    double L0[3] = {}, L1[3] = {}, D[3];
    ag_spline_end_point(Y, 0, L0);
    ag_spline_end_point(Y, 1, L1);
    ag_v_sub(L1, L0, D, 3);
    if (xccSpanFarFromSegment(S, L0, L1, 2.0 * eps))
        return;
    XccPoly W2;
    const XccPoly F = xccLineDistancePoly(S, L0, D, W2);
    // F keeping above W^2 reach^2 keeps the span beyond reach of the whole
    // line: no sample of the pair could be recorded.
    if (xccLineClear(S, F, 2.0 * eps))
        return;
    std::vector<double> roots(8 * static_cast<size_t>(S->m) + 8);
    const int n = xccLineCandidatesOf(S, F, W2, roots.data());
    for (int i = 0; i < n; ++i) {
        const double u = roots[static_cast<size_t>(i)];
        double P[3] = {};
        ag_spline_point_at(u, S, P);
        AG_POINT_ON_CURVE r{};
        ag_point_on_spline(P, Y, &r);
        if (r.perp != 0)
            L.sample(u, r.t, P, r.T, r.dT, r.dT, eps, swap);
    }
    xccEndSamples(S, Y, L, eps, swap);
    L.finish(eps, flag);
}

void ag_xcc_span_circle(AG_SPLINE* S, AG_SPLINE* C, AG_XCC_HEADER* xcc, int swap, int* flag) {
    *flag = 0;
    if (S->dim != C->dim) {
        *flag = 1;
        return;
    }
    const double eps = xccEps(xcc);
    if (S->ctype == AG_CTYPE_CIRCLE) {
        XccRect a, b;
        if (a.make(S) && b.make(C) && !xccRectsMayMeet(a, b, eps))
            return;
    }
    double Z[3] = {}, N[3] = {}, r = 0.0;
    C->node = C->node0;
    if (ag_spline_span_circle(C, nullptr, Z, &r, N) == 0) {
        xccGeneralPair(S, C, xcc, swap, flag);
        return;
    }
    if (xccSpanFarFromCircle(S, Z, N, r, 2.0 * eps))
        return;
    XccPoly W2;
    const XccPoly F = xccCircleDistancePoly(S, Z, N, r, W2);
    // F keeping above W^4 r^2 reach^2 keeps the whole span beyond reach of
    // the circle: no sample of the pair could be recorded.
    if (xccCircleClear(S, F, N, r, 2.0 * eps))
        return;
    XccLocal L{xcc, nullptr, {}, S->dim};
    std::vector<double> cand(16 * static_cast<size_t>(S->m) + 8);
    const int n = xccCircleCandidatesOf(S, F, W2, cand.data());
    const double t0 = ag_span_t0(S), t1 = ag_span_t1(S);
    for (int i = 0; i < n; ++i) {
        double u = cand[static_cast<size_t>(i)];
        ag_span_circle_refine(&u, S, Z, r, N, AG_SQRT_EPS, 6);
        if (u < t0 || u > t1)
            continue;
        double P[3] = {};
        ag_spline_point_at(u, S, P);
        AG_POINT_ON_CURVE rec{};
        ag_point_on_spline(P, C, &rec);
        if (rec.perp != 0)
            L.sample(u, rec.t, P, rec.T, rec.dT, rec.dT, eps, swap);
    }
    xccEndSamples(S, C, L, eps, swap);
    L.finish(eps, flag);
}

void ag_xcc_spans_line(AG_SPLINE* X, AG_SPLINE* Y, AG_XCC_HEADER* xcc, int swap, int* flag) {
    *flag = 0;
    const double eps = xccEps(xcc);
    if (!xccBoxesNear(X, Y, eps))
        return;
    xccEachSpan(X, [&](AG_SPLINE* span) {
        if (!xccBoxesNear(span, Y, eps))
            return;
        int f = 0;
        if (span->m > 1 || span->rat != 0)
            ag_xcc_span_line(swap, span, Y, xcc, &f);
        else
            ag_xcc_line_line(span, Y, xcc, swap, &f);
        if (f != 0)
            *flag = 1;
    });
}

void ag_xcc_spans_circle_span(AG_SPLINE* C, AG_SPLINE* X, AG_XCC_HEADER* xcc, int swap, int* flag) {
    *flag = 0;
    const double eps = xccEps(xcc);
    if (!xccBoxesNear(X, C, eps))
        return;
    xccEachSpan(X, [&](AG_SPLINE* span) {
        if (!xccBoxesNear(span, C, eps))
            return;
        int f = 0;
        ag_xcc_span_circle(span, C, xcc, swap, &f);
        if (f != 0)
            *flag = 1;
    });
}

void ag_xcc_circle_spans(AG_SPLINE* X, AG_SPLINE* C, AG_XCC_HEADER* xcc, int swap, int* flag) {
    *flag = 0;
    const double eps = xccEps(xcc);
    if (!xccBoxesNear(X, C, eps))
        return;
    xccEachSpan(C, [&](AG_SPLINE* span) {
        if (!xccBoxesNear(span, X, eps))
            return;
        int f = 0;
        ag_xcc_spans_circle_span(span, X, xcc, swap, &f);
        if (f != 0)
            *flag = 1;
    });
}

int ag_xcc_special(AG_XCC_HEADER* xcc, int* flag) {
    *flag = 0;
    if (xcc == nullptr || xcc->crvA == nullptr || xcc->crvB == nullptr)
        return 0;
    auto* cA = static_cast<AG_CURVE*>(xcc->crvA);
    auto* cB = static_cast<AG_CURVE*>(xcc->crvB);
    AG_SPLINE* A = cA->bs != nullptr ? cA->bs : cA->bs0;
    AG_SPLINE* B = cB->bs != nullptr ? cB->bs : cB->bs0;
    if (!ag_ccx_spline_usable(A) || !ag_ccx_spline_usable(B))
        return 0;
    const int a = ag_ccx_spline_kind(A), b = ag_ccx_spline_kind(B);
    int f = 0;
    if (a == AG_CTYPE_LINE && b == AG_CTYPE_LINE)
        ag_xcc_line_line(A, B, xcc, 0, &f);
    else if (a == AG_CTYPE_LINE)
        ag_xcc_spans_line(B, A, xcc, 1, &f);
    else if (b == AG_CTYPE_LINE)
        ag_xcc_spans_line(A, B, xcc, 0, &f);
    else if (a == AG_CTYPE_CIRCLE)
        ag_xcc_circle_spans(B, A, xcc, 1, &f);
    else if (b == AG_CTYPE_CIRCLE)
        ag_xcc_circle_spans(A, B, xcc, 0, &f);
    else
        return 0;
    if (f != 0)
        *flag = 1;
    return 1;
}
