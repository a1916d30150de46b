/*
 * Finds the points where an edge meets the boundary edges of a face and records them as a ring
 * ordered along the edge. ag_ffx_edge_on_face_bdry intersects the edge's curve with the curve of
 * each boundary edge, and ag_xcc_clean_ends then reduces each curve/curve ring and sets its
 * from/to marks. The remaining points become records holding parameters, (u, v), tangency classes
 * and side codes, and ag_efx_sort_merge runs last because it needs the points of every boundary
 * edge together. The cleaning must come before the codes are written, since they are read straight
 * from the from/to marks. The direction tests ag_dir_turn_order and ag_dir_between are independent
 * of that path and keep no state.
 */
#include "Components/Geometry/Projection/agFfxEdgeBoundary.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agTedgeUv.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Absolute parameter distance within which a point counts as lying at a domain end; it is not
// scaled by the domain's length.
constexpr double kEbParam = 1e-10;

bool ebDomain(void* crv, double* t0, double* t1) {
    double d[2];
    if (crv == nullptr || ag_domain(crv, d) != 0)
        return false;
    *t0 = d[0];
    *t1 = d[1];
    return true;
}

bool ebNear(double t, double t0, double t1, double tol) {
    return std::fabs(t - t0) < tol || std::fabs(t - t1) < tol;
}

// Takes p out of the ring and frees it, moving the head when p was the head and clearing it when p
// was the last point. Callers must read p->next beforehand.
void ebUnlink(AG_XCC_HEADER* xcc, AG_CCXD* p) {
    if (p->next == p) {
        xcc->ccxd0 = nullptr;
    } else {
        if (xcc->ccxd0 == p)
            xcc->ccxd0 = p->next;
        p->prev->next = p->next;
        p->next->prev = p->prev;
    }
    ag_dealloc(&p, sizeof(AG_CCXD));
}

bool ebOneSegment(void* crv) {
    auto* c = static_cast<AG_CURVE*>(crv);
    return c != nullptr && c->nbs == 1 && c->bs0 != nullptr && c->bs0->m == 1 && c->bs0->n == 1;
}

} // namespace

// Reduces the ring in four steps whose order matters: the merge carries from/to over to the
// surviving point, step 3 adds the marks due to domain ends, and step 4 drops points by those
// marks. A ring of fewer than two points is left as it is, marks included.
void ag_xcc_clean_ends(AG_XCC_HEADER* xcc) {
    if (xcc == nullptr || xcc->ccxd0 == nullptr || xcc->ccxd0->next == xcc->ccxd0)
        return;
    double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    if (!ebDomain(xcc->crvA, &a0, &a1) || !ebDomain(xcc->crvB, &b0, &b1))
        return;
    auto atEndA = [&](const AG_CCXD* p) { return ebNear(p->s, a0, a1, kEbParam); };
    auto atEndB = [&](const AG_CCXD* p) { return ebNear(p->t, b0, b1, kEbParam); };
    auto atEnd = [&](const AG_CCXD* p) { return atEndA(p) || atEndB(p); };
    AG_CCXD* start = xcc->ccxd0;
    // 1. Two straight segments meeting twice: one point is the extra one.
    if (ebOneSegment(xcc->crvA) && ebOneSegment(xcc->crvB) && start->next->next == start) {
        AG_CCXD* first = start;
        AG_CCXD* second = start->next;
        // Two straight segments have at most one proper crossing, so of two points the one at a
        // domain end is kept. When both lie at ends, the two points can bound a common stretch,
        // and the ring is returned untouched.
        const bool e1 = atEnd(first), e2 = atEnd(second);
        if (e1 && !e2) {
            ebUnlink(xcc, second);
            start = xcc->ccxd0;
        } else if (!e1 && e2) {
            ebUnlink(xcc, first);
            start = xcc->ccxd0;
        } else if (e1 && e2) {
            return;
        } else {
            start = second;
        }
    }
    // 2. Merging neighbours at one place.
    const double la = std::fabs(a1 - a0), lb = std::fabs(b1 - b0);
    AG_CCXD* cur = start;
    while (xcc->ccxd0 != nullptr && cur->next != xcc->ccxd0 && cur->next != cur) {
        AG_CCXD* nx = cur->next;
        // Closeness in space is not enough: both parameters must also agree within 1% of their
        // domains. On a closed curve over [0, 1] the points s = 0 and s = 1 coincide in space but
        // differ by 1 > 0.01, so both stay.
        if (ag_v_dist2(cur->A, nx->A, 3) < ag_tol_point2 && std::fabs(nx->t - cur->t) < 0.01 * lb &&
            std::fabs(nx->s - cur->s) < 0.01 * la) {
            cur->at_s_knot |= nx->at_s_knot;
            cur->at_t_knot |= nx->at_t_knot;
            cur->md_A_to_B |= nx->md_A_to_B;
            cur->md_B_to_A |= nx->md_B_to_A;
            cur->parallel |= nx->parallel;
            const bool nxBoth = atEndA(nx) && atEndB(nx), curBoth = atEndA(cur) && atEndB(cur);
            const bool nxAny = atEnd(nx), curAny = atEnd(cur);
            // Chooses whose position survives. A neighbour at an end of both curves wins outright,
            // and a current point at both ends otherwise stays. Failing that, a point at some end
            // beats an inner one, and between equals the smaller dist wins. For example, an inner
            // cur with dist 1e-9 still gives way to nx at s = a0 with dist 1e-7.
            bool take = nxBoth;
            if (!take && !curBoth)
                take = (nxAny && (!curAny || cur->dist > nx->dist)) ||
                       (!nxAny && !curAny && cur->dist > nx->dist);
            if (take) {
                cur->s = nx->s;
                cur->t = nx->t;
                cur->dist = nx->dist;
                ag_v_copy(nx->A, cur->A, 3);
                ag_v_copy(nx->B, cur->B, 3);
            }
            // The merged point spans both: it keeps its own from and takes the neighbour's to,
            // whichever position was chosen. cur does not advance, so the next neighbour is
            // compared with the merged point.
            cur->to = nx->to;
            ebUnlink(xcc, nx);
        } else {
            cur = nx;
        }
    }
    if (xcc->ccxd0 == nullptr)
        return;
    // 3. Start and end of the stretch along crvB.
    const double se = std::sqrt(std::numeric_limits<double>::epsilon());
    AG_CCXD* p = xcc->ccxd0;
    do {
        if (std::fabs(p->s - a0) < se)
            p->from = -1;
        else if (std::fabs(p->s - a1) < se)
            p->to = -1;
        const bool tb0 = std::fabs(p->t - b0) < se, tb1 = std::fabs(p->t - b1) < se;
        // The ends of crvB decide only when the ends of crvA and the existing marks left both
        // flags at 0.
        if (p->from == 0 && p->to == 0 && (tb0 || tb1)) {
            double TA[3] = {}, TB[3] = {}, P[3];
            if (ag_curve_point_tangent_at(p->s, xcc->crvA, P, TA) == 0 &&
                ag_curve_point_tangent_at(p->t, xcc->crvB, P, TB) == 0) {
                // The flags follow crvA's direction, so an end of crvB has to be translated. With
                // tangents pointing the same way, t at b0 sets from and t at b1 sets to; with
                // opposed tangents it is the reverse. For example, t at b1 with same false gives
                // tb0 == same (both false), so from becomes -1 and to stays 0.
                const bool same = ag_v_dot(TA, TB, 3) > 0.0;
                if (tb0 == same)
                    p->from = -1;
                if (tb1 == same)
                    p->to = -1;
            }
        }
        p = p->next;
    } while (p != xcc->ccxd0);
    // 4. Inner points of a longer ring without either flag.
    if (xcc->ccxd0->next->next != xcc->ccxd0) {
        // The walk starts behind the head and stops before the last point, so both ends of the
        // ring survive even without marks, and the head never changes while points are being
        // freed.
        AG_CCXD* last = xcc->ccxd0->prev;
        for (AG_CCXD* q = xcc->ccxd0->next; q != last;) {
            AG_CCXD* nx = q->next;
            if (q->from == 0 && q->to == 0)
                ebUnlink(xcc, q);
            q = nx;
        }
    }
}

// Sorts the ring by t and merges records of the same point, in place. Merged records are freed, so
// the caller must keep no pointers to single records across this call.
void ag_efx_sort_merge(AG_EDGE_POINT** ring) {
    if (ring == nullptr || *ring == nullptr)
        return;
    // Every record of the ring, however many.
    std::vector<AG_EDGE_POINT*> recs;
    AG_EDGE_POINT* p = *ring;
    do {
        recs.push_back(p);
        p = p->next;
    } while (p != *ring);
    std::stable_sort(recs.begin(), recs.end(),
                     [](const AG_EDGE_POINT* a, const AG_EDGE_POINT* b) { return a->t < b->t; });
    auto before = [](const AG_EDGE_POINT* r) {
        return r->partners != nullptr ? r->partners->code0 : 0;
    };
    auto after = [](const AG_EDGE_POINT* r) {
        return r->partners != nullptr ? r->partners->code1 : 0;
    };
    // Tie order: a point whose side runs along the boundary edge goes on
    // the side it runs to.
    for (size_t i = 0; i + 1 < recs.size(); ++i) {
        AG_EDGE_POINT* a = recs[i];
        AG_EDGE_POINT* b = recs[i + 1];
        // A record swapped back is compared again with the next one, so one that runs along the
        // boundary after the point moves behind all its ties. The merge below relies on this
        // order.
        if (ag_v_eq_tol(a->P, b->P, 1e-6, 3) != 0 && std::fabs(a->t - b->t) <= 1e-9 &&
            (after(a) == 4 || before(b) == 4))
            std::swap(recs[i], recs[i + 1]);
    }
    // Merge, the last compared with the first.
    std::vector<bool> gone(recs.size(), false);
    const size_t n = recs.size();
    for (size_t i = 0; n > 1 && i < n; ++i) {
        if (gone[i])
            continue;
        // The partner is the next record still kept, wrapping round at the end. Since a record is
        // dropped only in favour of another kept one, at least one always survives.
        size_t j = (i + 1) % n;
        while (j != i && gone[j])
            j = (j + 1) % n;
        if (j == i)
            break;
        AG_EDGE_POINT* r = recs[i];
        AG_EDGE_POINT* s = recs[j];
        if (ag_v_eq_tol_l1(r->P, s->P, 1e-6, 3) == 0 || std::fabs(r->t - s->t) > 1e-9)
            continue;
        // The same 3-D point with different (u, v) on the other face, as on the seam of a closed
        // surface, is two separate places and stays as two records.
        if (r->partners != nullptr && s->partners != nullptr &&
            ag_v_eq_tol_l1(r->partners->uv, s->partners->uv, 1e-9, 2) == 0)
            continue;
        // One record runs along a boundary edge up to the point and the other runs along one after
        // it, as at a corner. A partner holds a single te and t, so merging would lose one of the
        // two edges.
        if (before(r) == 4 && after(s) == 4)
            continue;
        if (r->partners != nullptr && s->partners != nullptr) {
            // The later record survives and inherits any run along the boundary, with the edge and
            // parameter it belongs to. For example, r with codes 4/100 on edge e1 and s with
            // 100/100 on e2 leave s with 4/100 on e1.
            if (before(r) == 4) {
                s->partners->code0 = 4;
                s->partners->te = r->partners->te;
                s->partners->t = r->partners->t;
            }
            if (after(r) == 4) {
                s->partners->code1 = 4;
                s->partners->te = r->partners->te;
                s->partners->t = r->partners->t;
            }
        }
        gone[i] = true;
    }
    // Rebuild the ring in sorted order.
    std::vector<AG_EDGE_POINT*> keep;
    for (size_t i = 0; i < n; ++i) {
        if (gone[i]) {
            AG_EDGE_POINT* d = recs[i];
            // Made a ring of one first, so that freeing it cannot reach the neighbours through its
            // old links.
            d->next = d->prev = d;
            ag_edge_point_free(&d);
        } else {
            keep.push_back(recs[i]);
        }
    }
    for (size_t i = 0; i < keep.size(); ++i) {
        keep[i]->next = keep[(i + 1) % keep.size()];
        keep[i]->prev = keep[(i + keep.size() - 1) % keep.size()];
    }
    *ring = keep.empty() ? nullptr : keep[0];
}

// Returns 1 for the same direction, -1 for opposite directions and 0 otherwise, including when a
// vector has no length. The limit is half a degree: 1 - s * s / 2 is about 0.999962, close to cos
// 0.5°. Lengths are divided out, so the inputs need not be unit vectors.
int ag_v_dir_compare(const double* a, const double* b, int dim) {
    const double la = ag_v_len(a, dim), lb = ag_v_len(b, dim);
    if (!(la > 0.0) || !(lb > 0.0))
        return 0;
    const double c = ag_v_dot(a, b, dim) / (la * lb);
    const double s = std::sin(0.5 * M_PI / 180.0);
    if (c >= 1.0 - s * s / 2.0)
        return 1;
    if (c <= s * s / 2.0 - 1.0)
        return -1;
    return 0;
}

namespace {

// axis . (a x b); in 2-D the z component of a x b times the axis's z.
double ebTurn(const double* axis, int dim, const double* a, const double* b) {
    const double az = axis != nullptr ? axis[2] : 1.0;
    if (dim == 2)
        return (a[0] * b[1] - a[1] * b[0]) * az;
    double c[3];
    ag_v_cross(a, b, c);
    return axis != nullptr ? ag_v_dot(axis, c, 3) : c[2];
}

} // namespace

// Tells which way d2 lies from d1 about the axis: 1 counterclockwise, -1 clockwise, 0 for the same
// direction. When the two are opposite the turn has no sign, so the curvature vectors k1 and k2
// decide; 3 means one of them is missing and 2 that their bends cancel. 4 means no turn could be
// measured, for example with a zero vector. A null axis stands for +z.
int ag_dir_turn_order(const double* axis, int dim, const double* k1, const double* d1,
                      const double* d2, const double* k2) {
    const int cmp = ag_v_dir_compare(d1, d2, dim);
    if (cmp == 1)
        return 0;
    if (cmp == 0) {
        const double x = ebTurn(axis, dim, d1, d2);
        return x > 0.0 ? 1 : x < 0.0 ? -1 : 4;
    }
    if (k1 == nullptr || k2 == nullptr)
        return 3;
    const double c1 = ebTurn(axis, dim, d1, k1), c2 = ebTurn(axis, dim, d2, k2);
    const double scale =
        (ag_v_len(k1, dim) + ag_v_len(k2, dim)) * std::numeric_limits<double>::epsilon() / 2.0;
    // From here the answer is the opposite sign of c1 + c2, the branches below only splitting the
    // cases by sign. For example, c1 = -3 and c2 = 1 sum to -2 and give 1, while c1 = 3 and c2 =
    // -1 give -1.
    if (std::fabs(c1 + c2) <= scale)
        return 2;
    if (c1 >= 0.0 && c2 >= 0.0)
        return -1;
    if (c1 <= 0.0 && c2 <= 0.0)
        return 1;
    if (c1 <= 0.0 && 0.0 < c2)
        return std::fabs(c2) < std::fabs(c1) ? 1 : -1;
    return std::fabs(c2) < std::fabs(c1) ? -1 : 1;
}

// Returns 1 when m is reached from k, and n from m, each by a counterclockwise turn of less than
// 180° about the axis. With axis z, k = (1,0,0) and n = (-1,0,0), m = (0,1,0) gives b = 1 and c =
// 1, so 1; m = (0,-1,0) gives b = -1, so 0. A direction along k or n counts as between. The
// tolerance is applied to the raw products, so the vectors should be about unit length.
int ag_dir_between(const double* k, const double* m, const double* axis, const double* n) {
    const double se = std::sqrt(std::numeric_limits<double>::epsilon());
    double c1[3], c2[3];
    ag_v_cross(k, m, c1);
    const double b = ag_v_dot(axis, c1, 3);
    if (std::fabs(b) < se)
        return ag_v_dot(m, k, 3) > 0.0 ? 1 : 0;
    if (b <= 0.0)
        return 0;
    ag_v_cross(m, n, c2);
    const double c = ag_v_dot(axis, c2, 3);
    if (std::fabs(c) < se)
        return ag_v_dot(m, n, 3) > 0.0 ? 1 : 0;
    return c > 0.0 ? 1 : 0;
}

namespace {

constexpr int kEbEdgeOnFace = 4347;

double ebBoxDiag2(void* srf) {
    AG_BOX* b = srf != nullptr ? ag_box_of(srf) : nullptr;
    if (b == nullptr || b->min == nullptr || b->max == nullptr)
        return 0.0;
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i)
        d2 += (b->max[i] - b->min[i]) * (b->max[i] - b->min[i]);
    return d2;
}

bool ebPlanar(AG_SURFACE* srf) {
    const int type = ag_srf_analytic_type(srf);
    if (type == 1 || type == 21)
        return true;
    double P[3], N[3];
    return ag_srf_is_planar(srf, 1e-6, P, N) != 0;
}

// Equal normal curvatures (against the one normal n) along three tangent
// directions: the surfaces agree to second order at the point.
bool ebSameCurvature(AG_SURFACE* A, const double* uvA, AG_SURFACE* B, const double* uvB,
                     const double* n, bool opposite) {
    double e1[3] = {1, 0, 0};
    // Switching the helper axis when n leans towards x keeps the cross product well away from zero
    // length.
    if (std::fabs(n[0]) > 0.6)
        e1[0] = 0, e1[1] = 1;
    double t1[3], t2[3], t3[3];
    ag_v_cross(n, e1, t1);
    ag_v_normalize(t1, 3);
    ag_v_cross(n, t1, t2);
    // The diagonal direction is needed because normal curvature is a quadratic form with three
    // coefficients. Agreement along t1 and t2 alone would leave the mixed term unchecked.
    for (int i = 0; i < 3; ++i)
        t3[i] = t1[i] + t2[i];
    ag_v_normalize(t3, 3);
    for (const double* D : {t1, t2, t3}) {
        double kA = 0.0, kB = 0.0;
        int sa = 0, sb = 0;
        ag_srf_dir_measure(uvA, D, 0, opposite ? 1 : 0, A, &kA, &sa);
        ag_srf_dir_measure(uvB, D, 0, 0, B, &kB, &sb);
        if (sa != 0 || sb != 0 || !(std::fabs(kA - kB) <= 1e-6))
            return false;
    }
    return true;
}

// Reports a failure so that it cannot go unnoticed: if ag_status leaves the status at 0, the
// function's own code is stored. Either output pointer may be null.
void efxFail(int sub, int* result, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    ag_status(kEbEdgeOnFace, sub, 904, 2, st);
    if (*st == 0)
        *st = kEbEdgeOnFace;
    if (result != nullptr)
        *result = 2;
}

// The 3-D curve may be held by either of the two twins, so the twin's is used when the edge has
// none of its own; null when neither has one.
void* efxCurve(AG_TEDGE* te) {
    if (te == nullptr)
        return nullptr;
    return te->edge != nullptr ? te->edge : te->twin != nullptr ? te->twin->edge : nullptr;
}

// The next head is read before p is freed. The loop depends on ag_edge_point_free taking p out of
// its ring, as the remaining links are followed afterwards.
void efxRingFree(AG_EDGE_POINT** ring) {
    while (ring != nullptr && *ring != nullptr) {
        AG_EDGE_POINT* p = *ring;
        *ring = p->next != p ? p->next : nullptr;
        ag_edge_point_free(&p);
    }
}

} // namespace

// Returns 0 for faces that cross, +-1 for touching and +-2 for surfaces that also agree to second
// order or are both planar. The sign is positive when the normals agree once each face's flipnorm
// is counted: opposite normals with exactly one flipped face give (-1) * (-1) = 1.
int ag_face_tangency(AG_FACE* faceB, const double* uvB, const double* nB, AG_FACE* faceA,
                     const double* uvA, const double* nA) {
    if (faceA == nullptr || faceB == nullptr || nA == nullptr || nB == nullptr)
        return 0;
    double c[3];
    ag_v_cross(nA, nB, c);
    const double d2 = std::min(ebBoxDiag2(faceA->srf), ebBoxDiag2(faceB->srf));
    // For unit normals the cross product's length is the sine of their angle, so the test bounds
    // the gap that angle opens across the smaller box to 1e-6. With a diagonal of 10, sines up to
    // 1e-7 still count as parallel.
    if (ag_v_dot(c, c, 3) * d2 > 1e-12)
        return 0;
    const bool opposite = ag_v_dot(nA, nB, 3) < 0.0;
    const int sign =
        (opposite ? -1 : 1) * ((faceA->flipnorm != 0) != (faceB->flipnorm != 0) ? -1 : 1);
    auto* A = static_cast<AG_SURFACE*>(faceA->srf);
    auto* B = static_cast<AG_SURFACE*>(faceB->srf);
    if (A == nullptr || B == nullptr)
        return sign;
    if ((ebPlanar(A) && ebPlanar(B)) ||
        (uvA != nullptr && uvB != nullptr && ebSameCurvature(A, uvA, B, uvB, nB, opposite)))
        return 2 * sign;
    return sign;
}

// Creates a record with one partner for face other and appends it at the ring's tail, or leaves it
// as a ring of one when ring is null. All values start as unset marks that the caller must fill
// in. Returns null when either allocation fails, with the ring unchanged.
AG_EDGE_POINT* ag_efx_point_new(AG_EDGE_POINT** ring, AG_FACE* other) {
    auto* p = static_cast<AG_EDGE_POINT*>(ag_alloc(sizeof(AG_EDGE_POINT)));
    auto* s = static_cast<AG_EDGE_PARTNER*>(ag_alloc(sizeof(AG_EDGE_PARTNER)));
    if (p == nullptr || s == nullptr) {
        ag_dealloc(reinterpret_cast<void**>(&p), sizeof(AG_EDGE_POINT));
        ag_dealloc(reinterpret_cast<void**>(&s), sizeof(AG_EDGE_PARTNER));
        return nullptr;
    }
    const double u = AG_EFX_UNSET;
    *p = AG_EDGE_POINT{nullptr, nullptr, 1, 0, {u, u, u}, {u, u, u}, {u, u}, {u, u}, u, u, u, s};
    *s = AG_EDGE_PARTNER{s, s, other, {u, u}, 11111, 11111, nullptr, u, {11111, 11111}, 0};
    if (ring == nullptr || *ring == nullptr) {
        p->next = p->prev = p;
        if (ring != nullptr)
            *ring = p;
    } else {
        p->next = *ring;
        p->prev = (*ring)->prev;
        (*ring)->prev->next = p;
        (*ring)->prev = p;
    }
    return p;
}

// *out is written only on completion, so the caller should initialise it. On a failure the points
// gathered so far are freed, *result becomes 2 and the status is set.
void ag_ffx_edge_on_face_bdry(AG_TEDGE* tedge, AG_FACE* faceB, double tol, AG_EDGE_POINT** out,
                              int* result, int* status) {
    if (result != nullptr)
        *result = 0;
    void* curve = efxCurve(tedge);
    if (curve == nullptr || faceB == nullptr || out == nullptr)
        return;
    // Without an owner there are no faces to look up: uv0, uv1 and the tangencies then keep their
    // unset values, while the partner's (u, v) and codes are still filled.
    const bool owned = tedge->owner != nullptr;
    AG_FACE* faceA = owned ? ag_tedge_face(tedge) : nullptr;
    AG_FACE* twin = owned ? ag_tedge_face(tedge->twin) : nullptr;
    double domA[2];
    if (ag_domain(curve, domA) != 0)
        return;
    AG_EDGE_POINT* ring = nullptr;
    // Shared exit for failures; it frees the current curve/curve header and the whole ring, so
    // each caller only has to return.
    auto stop = [&](int sub, AG_XCC_HEADER** xcc) {
        ag_xcc_free(xcc);
        efxRingFree(&ring);
        efxFail(sub, result, status);
    };
    AG_BOUNDARY* bd = faceB->ob;
    for (AG_BOUNDARY* b = bd; b != nullptr;) {
        AG_TEDGE* te0 = b->te0;
        for (AG_TEDGE* tb = te0; tb != nullptr;) {
            void* cb = efxCurve(tb);
            double domB[2];
            if (cb != nullptr && ag_domain(cb, domB) == 0) {
                AG_XCC_HEADER* xcc = ag_xcc_new(static_cast<AG_CURVE*>(curve),
                                                static_cast<AG_CURVE*>(cb), tol, nullptr);
                int st = 0;
                if (xcc == nullptr) {
                    stop(4, &xcc);
                    return;
                }
                ag_xcc_compute(xcc, &st);
                if (st != 0) {
                    stop(4, &xcc);
                    return;
                }
                ag_xcc_clean_ends(xcc);
                AG_CCXD* c0 = xcc->ccxd0;
                for (AG_CCXD* c = c0; c != nullptr;) {
                    double sA = c->s, tB = c->t;
                    double pA[3], pB[3];
                    const bool atEnd = ebNear(sA, domA[0], domA[1], kEbParam) ||
                                       ebNear(tB, domB[0], domB[1], kEbParam);
                    // A close point at a domain end is taken as it stands, which keeps its
                    // parameter at the end. Others are refined on both edges.
                    if (c->dist < 1e-6 && atEnd) {
                        ag_v_copy(c->A, pA, 3);
                        ag_v_copy(c->B, pB, 3);
                    } else if (ag_edge_edge_point_refine(tedge, tb, &sA, &tB, pA, pB, &st) != 0) {
                        stop(4, &xcc);
                        return;
                    }
                    // Points that remain more than 1e-6 apart after this are not contacts and are
                    // dropped without an error.
                    if (ag_v_eq_tol(pA, pB, 1e-6, 3) != 0) {
                        AG_EDGE_POINT* E = ag_efx_point_new(&ring, faceB);
                        if (E == nullptr) {
                            stop(4, &xcc);
                            return;
                        }
                        AG_EDGE_PARTNER* F = E->partners;
                        E->t = sA;
                        ag_v_copy(pA, E->P, 3);
                        if (owned && ag_tedge_eval_uv(sA, 1, tedge, nullptr, E->uv0, E->uv1, &E->t1,
                                                      &E->t2, &st) != 0) {
                            stop(5, &xcc);
                            return;
                        }
                        F->te = tb;
                        F->t = tB;
                        F->flag = 0;
                        if (ag_tedge_eval_uv(tB, 1, tb, nullptr, F->uv, nullptr, nullptr, nullptr,
                                             &st) != 0) {
                            stop(6, &xcc);
                            return;
                        }
                        if (owned) {
                            double Q[3], nB[3], nA[3], nT[3];
                            auto* sB = static_cast<AG_SURFACE*>(faceB->srf);
                            if (ag_srf_point_unit_normal(F->uv[0], F->uv[1], sB, Q, nB) < 0) {
                                stop(1, &xcc);
                                return;
                            }
                            if (faceA == nullptr ||
                                ag_srf_point_unit_normal(E->uv0[0], E->uv0[1],
                                                         static_cast<AG_SURFACE*>(faceA->srf), Q,
                                                         nA) < 0) {
                                stop(2, &xcc);
                                return;
                            }
                            // Slot 0 is the contact with the edge's own face, measured at uv0, and
                            // slot 1 the one with the twin's face, at uv1. Slot 1 stays unset when
                            // there is no twin face.
                            F->tangency[0] = ag_face_tangency(faceB, F->uv, nB, faceA, E->uv0, nA);
                            if (twin != nullptr) {
                                if (ag_srf_point_unit_normal(E->uv1[0], E->uv1[1],
                                                             static_cast<AG_SURFACE*>(twin->srf), Q,
                                                             nT) < 0) {
                                    stop(3, &xcc);
                                    return;
                                }
                                F->tangency[1] =
                                    ag_face_tangency(faceB, F->uv, nB, twin, E->uv1, nT);
                            }
                        }
                        // The curve/curve codes mark where the edge leaves
                        // B's edge: a side without such a mark runs along it.
                        F->code0 = c->from != 0 ? 100 : 4;
                        // For example, from = -1 and to = 0 give codes 100 and 4: the edge joins
                        // B's edge at this point and runs along it afterwards.
                        F->code1 = c->to != 0 ? 100 : 4;
                    }
                    c = c->next != c0 ? c->next : nullptr;
                }
                ag_xcc_free(&xcc);
            }
            tb = tb->next != te0 ? tb->next : nullptr;
        }
        b = b->next != bd ? b->next : nullptr;
    }
    // A corner of B is found once for each boundary edge that ends there, so duplicates can only
    // be merged after all the loops.
    ag_efx_sort_merge(&ring);
    *out = ring;
}
