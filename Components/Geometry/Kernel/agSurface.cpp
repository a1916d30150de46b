/*
 * Answers questions about a surface: points and derivatives, unit normals, the parameters of a
 * projected point, a widened parameter window, knots and iso-curves. Most of the work is handed to
 * the service table or to the entries of the object's class record, and the code here checks
 * input, picks the fallback and tidies the result. Normals switch to second derivatives where the
 * first ones do not suffice, and projection tries a local search before a global one. Some calls
 * change the surface for a while or for good: projection zeroes and restores its form flags, and
 * widening a window moves its current node.
 */
#include "Components/Geometry/Kernel/agSurface.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSurfacePrivate.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>

// k is the highest derivative order, and out needs (k+1)(k+2)/2 pointers: 1, 3, 6 or 10 for k = 0
// to 3, ordered as in the wrappers below. The service entry wins over the class record when both
// exist. NaN parameters are refused, but infinite ones are passed on.
int ag_srf_eval_any(double u, double v, void* srf, int quadrant, int k, double** out) {
    if (srf == nullptr || out == nullptr || k < 0 || std::isnan(u) || std::isnan(v))
        return -1;
    if (ag_services.srf_eval != nullptr)
        return ag_services.srf_eval(u, v, srf, quadrant, k, out);
    AG_CLASS_RECORD* rec = ag_class_record_of(ag_class_id(srf));
    if (rec == nullptr || rec->eval2 == nullptr)
        return -1;
    return rec->eval2(u, v, srf, quadrant, k, out);
}

int ag_srf_eval_point(double u, double v, void* srf, double* P) {
    double* out[1] = {P};
    return ag_srf_eval_any(u, v, srf, 1, 0, out);
}

int ag_srf_eval_deriv(double u, double v, void* srf, double* P, double* Su, double* Sv) {
    double* out[3] = {P, Su, Sv};
    return ag_srf_eval_any(u, v, srf, 1, 1, out);
}

int ag_srf_eval_deriv2(double u, double v, void* srf, double* P, double* Su, double* Sv,
                       double* Suu, double* Suv, double* Svv) {
    double* out[6] = {P, Su, Sv, Suu, Suv, Svv};
    return ag_srf_eval_any(u, v, srf, 1, 2, out);
}

int ag_srf_eval_deriv3(double u, double v, void* srf, double* P, double* Su, double* Sv,
                       double* Suu, double* Suv, double* Svv, double* Suuu, double* Suuv,
                       double* Suvv, double* Svvv) {
    double* out[10] = {P, Su, Sv, Suu, Suv, Svv, Suuu, Suuv, Suvv, Svvv};
    return ag_srf_eval_any(u, v, srf, 1, 3, out);
}

// Returns 0 for a normal from first derivatives, 1 for one from second derivatives and a negative
// value on failure. P, Su and Sv may be null, and they can already be filled when the normal
// itself fails.
int ag_srf_eval_normal(double u, double v, void* srf, int quadrant, double* P, double* Su,
                       double* Sv, double* N) {
    if (N == nullptr)
        return -1;
    if (quadrant < 1 || quadrant > 4)
        quadrant = 1;
    double p[4], su[4], sv[4], suu[4], suv[4], svv[4];
    // Six slots although the first call fills three, so that the fallback can reuse the array for
    // second derivatives.
    double* out[6] = {p, su, sv, suu, suv, svv};
    int r = ag_srf_eval_any(u, v, srf, quadrant, 1, out);
    if (r < 0)
        return r;
    if (P != nullptr)
        ag_v_copy(p, P, 3);
    if (Su != nullptr)
        ag_v_copy(su, Su, 3);
    if (Sv != nullptr)
        ag_v_copy(sv, Sv, 3);
    int flags[4] = {0, 0, 0, 0};
    const bool pole =
        ag_services.srf_uv_on_pole != nullptr && ag_services.srf_uv_on_pole(srf, u, v, flags) != 0;
    // At a pole, or when the cross test is nonzero, Su x Sv gives no dependable direction, so the
    // limit from a neighbouring point is used instead.
    if (pole || ag_v_cross_test(su, sv, N) != 0) {
        double d[4];
        if (ag_domain(srf, d) != 0)
            return -1;
        r = ag_srf_eval_any(u, v, srf, quadrant, 2, out);
        if (r < 0)
            return r;
        double du, dv;
        // The step must point into the domain: +1 at the low edge and -1 at the high edge,
        // whatever the quadrant. Elsewhere the quadrant decides; quadrant 2, for instance, gives
        // du = -1 and dv = 1.
        if (std::fabs(u - d[0]) <= AG_TOL_T)
            du = 1;
        else if (std::fabs(u - d[2]) <= AG_TOL_T)
            du = -1;
        else
            du = quadrant == 1 || quadrant == 4 ? 1 : -1;
        if (std::fabs(v - d[1]) <= AG_TOL_T)
            dv = 1;
        else if (std::fabs(v - d[3]) <= AG_TOL_T)
            dv = -1;
        else
            dv = quadrant == 1 || quadrant == 2 ? 1 : -1;
        // A small step h along (du, dv) changes Su by h*a and Sv by h*b. With Su x Sv about zero,
        // the leading term of the new cross product is h*(a x Sv + Su x b), so that sum has the
        // direction of the normal nearby.
        double a[3], b[3], c1[3], c2[3];
        for (int i = 0; i < 3; ++i) {
            a[i] = du * suu[i] + dv * suv[i];
            b[i] = du * suv[i] + dv * svv[i];
        }
        ag_v_cross(a, sv, c1);
        ag_v_cross(su, b, c2);
        ag_v_add(c1, c2, N, 3);
        return ag_v_normalize(N, 3) ? 1 : -1;
    }
    ag_v_cross(su, sv, N);
    return ag_v_normalize(N, 3) ? 0 : -1;
}

int ag_srf_point_normal(double u, double v, void* srf, int quadrant, double* P, double* N) {
    return ag_srf_eval_normal(u, v, srf, quadrant, P, nullptr, nullptr, N);
}

int ag_srf_unit_normal(double u, double v, void* srf, int quadrant, double* N) {
    return ag_srf_eval_normal(u, v, srf, quadrant, nullptr, nullptr, nullptr, N);
}

namespace {

// A missing service counts as "not found", which makes the caller go on to the global search.
int localSearch(AG_SURFACE* srf, const double* P, double* uv) {
    return ag_services.srf_project_local != nullptr ? ag_services.srf_project_local(srf, P, uv) : 0;
}

int globalSearch(AG_SURFACE* srf, const double* P, double* uv) {
    int flag = 0;
    return ag_services.srf_closest_uv != nullptr ? ag_services.srf_closest_uv(srf, P, uv, &flag)
                                                 : 0;
}

} // namespace

// uv is a starting guess when n > 0 and receives the result. Returns -1 on failure, 0 for an
// ordinary point, or the collapsed side it lies on: 1 low u, 2 high v, 3 high u, 4 low v.
int ag_srf_project_point_cb(AG_SRF_PROJECTOR* rec, const double* P, int n, double* uv) {
    if (rec == nullptr || rec->srf == nullptr || P == nullptr || uv == nullptr)
        return -1;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(P[i]))
            return -1;
    AG_SURFACE* srf = rec->srf;
    double d[4];
    if (ag_domain(srf, d) != 0)
        return -1;
    const double U0 = d[0], V0 = d[1], U1 = d[2], V1 = d[3];
    const int formu = srf->formu, formv = srf->formv;
    // The local search runs with both form flags zero; they must be restored before the global
    // search and before any return.
    srf->formu = srf->formv = 0;
    const bool start = n > 0;
    const double us = uv[0], vs = uv[1];
    bool ok = false;
    if (start && rec->local != nullptr && std::isfinite(us) && std::isfinite(vs))
        ok = rec->local(srf, P, uv) != 0;
    srf->formu = formu;
    srf->formv = formv;
    if (!ok) {
        if (rec->global == nullptr || rec->global(srf, P, uv) == 0)
            return -1;
    }
    double u = uv[0], v = uv[1];
    const double Lu = U1 - U0, Lv = V1 - V0;
    if (start) {
        // Keeps the answer on the start's side of the seam. On a closed [0, 1] domain, a start of
        // 0.95 and a result of 0.005 differ by more than 0.6, and the result is within 0.01 of the
        // low end, so u becomes 1.
        if (formu != 0 && std::fabs(u - us) > 0.6 * Lu) {
            if (std::fabs(u - U0) <= 0.01 * Lu)
                u = U1;
            else if (std::fabs(u - U1) <= 0.01 * Lu)
                u = U0;
        }
        if (formv != 0 && std::fabs(v - vs) > 0.6 * Lv) {
            if (std::fabs(v - V0) <= 0.01 * Lv)
                v = V1;
            else if (std::fabs(v - V1) <= 0.01 * Lv)
                v = V0;
        }
    }
    // These tolerances scale with the domain lengths, whereas the pole tests below use the bare
    // AG_TOL_T.
    const double eu = Lu * AG_TOL_T, ev = Lv * AG_TOL_T;
    if (std::fabs(u - U0) <= eu)
        u = U0;
    else if (std::fabs(v - V0) <= ev)
        v = V0;
    if (std::fabs(u - U1) <= eu)
        u = U1;
    else if (std::fabs(v - V1) <= ev)
        v = V1;
    uv[0] = u;
    uv[1] = v;
    if (srf->poleu == 0 && srf->polev == 0)
        return 0;
    const double t = AG_TOL_T;
    // In poleu and polev, 1 marks the low side, 2 the high side and 3 both. The first match wins
    // where two collapsed sides meet.
    if ((srf->poleu == 1 || srf->poleu == 3) && std::fabs(u - U0) <= t)
        return 1;
    if ((srf->polev == 2 || srf->polev == 3) && std::fabs(v - V1) <= t)
        return 2;
    if ((srf->poleu == 2 || srf->poleu == 3) && std::fabs(u - U1) <= t)
        return 3;
    if ((srf->polev == 1 || srf->polev == 3) && std::fabs(v - V0) <= t)
        return 4;
    return 0;
}

int ag_srf_project_point(AG_SURFACE* srf, const double* P, int n, double* uv) {
    AG_SRF_PROJECTOR rec{localSearch, globalSearch, srf};
    return ag_srf_project_point_cb(&rec, P, n, uv);
}

namespace {

// The patch interval [a, b] in u (dir 0) or v (dir 1) at the current node,
// moved on over patches whose start equals x.
void patchInterval(AG_SURFACE* srf, int dir, double x, double* a, double* b) {
    AG_SNODE* nd = srf->node;
    auto knot = [&](AG_SNODE* q) { return dir == 0 ? *q->u : *q->v; };
    auto next = [&](AG_SNODE* q) { return dir == 0 ? q->unext : q->vnext; };
    // With knots 0, 1, 1, 2 and x = 1, the walk ends on the second 1, so the interval is [1, 2]
    // and not the empty [1, 1]. The last node is never taken as a start.
    while (next(nd) != nullptr && next(next(nd)) != nullptr && knot(next(nd)) == x)
        nd = next(nd);
    AG_SNODE* q = next(nd);
    while (q != nullptr && knot(q) == knot(nd) && next(q) != nullptr)
        q = next(q);
    *a = knot(nd);
    *b = q != nullptr ? knot(q) : knot(nd);
}

} // namespace

// Cuts the window to the domain, then moves its corners outwards within their patches. A return of
// -1 means no domain or a window too thin after cutting; the bounds may have been cut by then.
int ag_srf_uv_window_expand(AG_SURFACE* srf, double* ua, double* ub, double* va, double* vb) {
    double d[4];
    if (srf == nullptr || ag_domain(srf, d) != 0)
        return -1;
    const double U0 = d[0], V0 = d[1], U1 = d[2], V1 = d[3];
    // The tolerance is AG_TOL_T times the domain length, but never less than AG_TOL_T itself.
    const double tu = U1 - U0 > 1 ? (U1 - U0) * AG_TOL_T : AG_TOL_T;
    const double tv = V1 - V0 > 1 ? (V1 - V0) * AG_TOL_T : AG_TOL_T;
    *ua = *ua > U0 ? *ua : U0;
    *ub = *ub < U1 ? *ub : U1;
    if (!(*ub - *ua > tu))
        return -1;
    *va = *va > V0 ? *va : V0;
    *vb = *vb < V1 ? *vb : V1;
    if (!(*vb - *va > tv))
        return -1;
    // Without a patch finder the cut window is still a valid result.
    if (ag_services.srf_find_patch == nullptr)
        return 0;
    // Moves x down inside [a, b], leaving a value on a knot alone. For [0, 8], 1.5 goes to 0, 4
    // goes to 3 and 7.5 goes to 6.
    auto lower = [](double x, double a, double b, double t) {
        if (!(a < x && x < b))
            return x;
        const double w = b - a;
        if (w > t && x > a + w / 4)
            return x >= a + 7 * w / 8 ? a + 3 * w / 4 : x - w / 8;
        return a;
    };
    // The mirror image of lower: for [0, 8], 6.5 goes to 8, 4 goes to 5 and 0.5 goes to 2.
    auto upper = [](double x, double a, double b, double t) {
        if (!(a < x && x < b))
            return x;
        const double w = b - a;
        if (w > t && x < a + 3 * w / 4)
            return x <= a + w / 8 ? a + w / 4 : x + w / 8;
        return b;
    };
    double a, b;
    // The finder leaves its answer in srf->node, so that field is set to a starting node first,
    // node0 for the lower corner and noden for the upper. A null answer leaves that corner as cut.
    srf->node = srf->node0;
    ag_services.srf_find_patch(*ua, *va, srf);
    if (srf->node != nullptr) {
        AG_SNODE* keep = srf->node;
        patchInterval(srf, 0, *ua, &a, &b);
        *ua = lower(*ua, a, b, tu);
        srf->node = keep;
        patchInterval(srf, 1, *va, &a, &b);
        *va = lower(*va, a, b, tv);
    }
    srf->node = srf->noden;
    ag_services.srf_find_patch(*ub, *vb, srf);
    if (srf->node != nullptr) {
        AG_SNODE* keep = srf->node;
        AG_SNODE* nd = srf->node;
        a = *nd->u;
        // With no next node b equals a, and upper then returns its value unchanged.
        b = nd->unext != nullptr ? *nd->unext->u : a;
        *ub = upper(*ub, a, b, tu);
        srf->node = keep;
        a = *nd->v;
        b = nd->vnext != nullptr ? *nd->vnext->v : a;
        *vb = upper(*vb, a, b, tv);
    }
    return 0;
}

int ag_srf_num_spans(void* ob, int* nu, int* nv) {
    if (ob == nullptr || !ag_ob_is_a(ob, AG_POB2_ID))
        return -1;
    AG_CLASS_RECORD* rec = ag_class_record_of(ag_class_id(ob));
    if (rec == nullptr || rec->num_spans2 == nullptr)
        return -1;
    return rec->num_spans2(ob, nu, nv);
}

// No array lengths are passed on, so the caller must provide enough room in u and v.
int ag_srf_knots(void* ob, double* u, double* v) {
    if (ob == nullptr || !ag_ob_is_a(ob, AG_POB2_ID))
        return -1;
    AG_CLASS_RECORD* rec = ag_class_record_of(ag_class_id(ob));
    if (rec == nullptr || rec->knots2 == nullptr)
        return -1;
    return rec->knots2(ob, u, v);
}

// Direction 1 holds u at x and direction 2 holds v at x. The class entry gets x as given, so it
// may lie outside the domain by the small tolerance.
void* ag_iso_curve(void* ob, double x, int direction) {
    if (ob == nullptr || (direction != 1 && direction != 2) || !ag_ob_is_a(ob, AG_POB2_ID))
        return nullptr;
    double d[4];
    if (ag_domain(ob, d) != 0)
        return nullptr;
    const double lo = direction == 1 ? d[0] : d[1], hi = direction == 1 ? d[2] : d[3];
    const double w = (hi - lo) * AG_TOL_T;
    // Written as a negated test so that a NaN x is refused too.
    if (!(x >= lo - w && x <= hi + w))
        return nullptr;
    AG_CLASS_RECORD* rec = ag_class_record_of(ag_class_id(ob));
    if (rec == nullptr || rec->iso_curve == nullptr)
        return nullptr;
    return rec->iso_curve(ob, x, direction);
}

// lo and hi are corners of a parameter rectangle, with u at index 0 and v at index 1. Null input
// gives 0.
int ag_srf_box_patch_measure(const double* lo, const double* hi, AG_SURFACE* srf) {
    if (lo == nullptr || hi == nullptr || srf == nullptr)
        return 0;
    // Counts spans that overlap the rectangle by more than a touch: for knots 0, 1, 2, 3 and the
    // range 0.5 to 2 the count is 2. A range flat on knot 1 overlaps none and is raised to 1.
    auto spans = [&](int dir) {
        const std::vector<double> k = agsrf::distinctKnots(srf, dir);
        int count = 0;
        for (size_t i = 0; i + 1 < k.size(); ++i)
            if (k[i] < hi[dir] && k[i + 1] > lo[dir])
                ++count;
        // A rectangle thinner than a span still lies in one.
        return count == 0 && k.size() > 1 && hi[dir] >= k.front() && lo[dir] <= k.back() ? 1
                                                                                         : count;
    };
    // With mu = mv = 3, two spans in u and one in v, the result is (3 + 1) * (3 + 2) = 20. A
    // rectangle outside the domain in both directions still yields mv * mu.
    return (srf->mv + spans(1)) * (srf->mu + spans(0));
}
