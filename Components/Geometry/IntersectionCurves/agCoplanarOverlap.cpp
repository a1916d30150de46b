/*
 * Works out the outline of the area two surfaces share when they lie on each other. Each surface
 * gives up to four boundary sides, each held as a 3-D curve and a (u, v) twin on one parameter.
 * The sides are first split at the other surface's corners and at mutual crossings, so that one
 * midpoint test or coincidence test can decide a whole B-spline. Coincident pieces go into a ring
 * of hits, which then decides which pieces are copied to the header as overlap curves and which
 * corners become isolated points. Hits only point at B-splines owned by the side arrays, so the
 * ring is of use only while those curves live.
 */
#include "Components/Geometry/IntersectionCurves/agCoplanarOverlap.h"

#include "Components/Geometry/IntersectionCurves/agSrfPointTest.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Projection/agXccFinish.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

double ovKnot0(const AG_SPLINE* bs) {
    return *bs->node0->t;
}

double ovKnot1(const AG_SPLINE* bs) {
    return *bs->noden->t;
}

// Visits every B-spline of a curve once.
template <class F> void ovEachSpline(AG_CURVE* curve, F&& f) {
    // A null or empty curve is simply not visited, so callers can pass the null entries of a side
    // array directly.
    if (curve == nullptr || curve->bs0 == nullptr)
        return;
    AG_SPLINE* s = curve->bs0;
    for (int i = 0; i < curve->nbs && s != nullptr; ++i) {
        // The link is read before the callback runs, so the walk does not depend on what the
        // callback does to the B-spline.
        AG_SPLINE* next = s->next;
        f(s);
        s = next;
    }
}

// Splits a side and its parameter-space twin at t so that t becomes a
// boundary between two B-splines of each, the side staying one curve.
void ovSplitSide(AG_CURVE*& c3, AG_CURVE*& c2, double t) {
    // The same t is used for both forms because they share one parameter. The pairing loop in
    // ag_boundary_hits walks the two in step, so they must end up with equally many B-splines.
    for (AG_CURVE** c : {&c3, &c2}) {
        if (*c == nullptr)
            continue;
        AG_CURVE* piece = ag_curve_split(*c, t);
        // Without a separate piece there was no cut, and the curve stays as it is.
        if (piece == nullptr || piece == *c)
            continue;
        // The split-off piece goes first and the remaining curve is joined behind it. The result
        // may be a different object, so pointers to the old side must not be used afterwards.
        AG_CURVE* whole = ag_curve_join(piece, *c);
        if (whole != *c)
            ag_curve_free(c);
        *c = whole;
    }
}

// Returns the sense stored with a cylinder, cone, sphere or torus. Any other type, or absent data,
// gives 0, which ag_srf_pair_orientation takes as undecided.
int ovSenseOf(AG_SURFACE* srf, int type) {
    int st = 0;
    void* d = ag_srf_analytic_data(srf, &st);
    if (d == nullptr)
        return 0;
    switch (type) {
    case 2:
        return static_cast<AG_CYLINDER_DATA*>(d)->sense;
    case 3:
        return static_cast<AG_CONE_DATA*>(d)->sense;
    case 4:
        return static_cast<AG_SPHERE_DATA*>(d)->sense;
    case 5:
        return static_cast<AG_TORUS_DATA*>(d)->sense;
    default:
        return 0;
    }
}

// Takes the normal at the centre of the domain, for example at (2, 1) for u in 0..4 and v in 0..2.
// False means no domain or no normal there, and N must then not be used.
bool ovMidNormal(AG_SURFACE* srf, double* N) {
    double u0, v0, u1, v1, P[3];
    return ag_srf_domain_corners(srf, &u0, &v0, &u1, &v1) != 0 &&
           ag_srf_point_unit_normal(0.5 * (u0 + u1), 0.5 * (v0 + v1), srf, P, N) == 0;
}

// Whether the middle of a B-spline lies on the surface within tol.
bool ovMidOn(AG_SPLINE* bs, AG_SURFACE* srf, double tol, int* status) {
    double P[3], uv[2];
    // The middle is taken in the parameter, not in arc length. One point can speak for the whole
    // piece only because the sides were split beforehand where they meet the other boundary.
    ag_spline_point_at(0.5 * (ovKnot0(bs) + ovKnot1(bs)), bs, P);
    AG_SRF_POINT_TEST test{};
    int err = 0;
    ag_srf_point_test(P, srf, tol, uv, &test, &err);
    // A failed test reports through status and counts as not on the surface. On success status is
    // left alone, so callers must start it at 0.
    if (err != 0) {
        *status = err;
        return false;
    }
    return test.on_surface != 0 && std::fabs(test.dist) < tol;
}

void ovFreeSet(AG_CURVE** set) {
    for (int i = 0; i < 4; ++i)
        if (set[i] != nullptr)
            ag_curve_free(&set[i]);
}

} // namespace

// Appends a record at the tail of a circular doubly linked ring, leaving the head in place. The
// B-splines are referenced, not copied. Null comes back for a null ring pointer or a failed
// allocation, with the ring unchanged.
AG_BOUNDARY_HIT* ag_boundary_hit_add(AG_BOUNDARY_HIT** ring, int sideA, AG_SPLINE* bsA,
                                     AG_SPLINE* pbsA, int sideB, AG_SPLINE* bsB, AG_SPLINE* pbsB,
                                     int sign) {
    if (ring == nullptr)
        return nullptr;
    auto* h = static_cast<AG_BOUNDARY_HIT*>(ag_alloc(sizeof(AG_BOUNDARY_HIT)));
    if (h == nullptr)
        return nullptr;
    *h = AG_BOUNDARY_HIT{nullptr, nullptr, sideA, bsA, pbsA, sideB, bsB, pbsB, sign};
    if (*ring == nullptr) {
        h->next = h->prev = h;
        *ring = h;
    } else {
        // The head's prev is the tail, so appending needs no walk. With h1 and h2 in the ring, h3
        // goes between h2 and h1, and h1 stays the head.
        AG_BOUNDARY_HIT* last = (*ring)->prev;
        h->prev = last;
        h->next = *ring;
        last->next = h;
        (*ring)->prev = h;
    }
    return h;
}

// Returns the first match in insertion order. B-splines are compared by address, so a copy of a
// piece is not found. Side 0 searches A's pieces, any other value B's.
AG_BOUNDARY_HIT* ag_boundary_hit_find(AG_BOUNDARY_HIT* ring, AG_SPLINE* bs, int side, int sign) {
    if (ring == nullptr)
        return nullptr;
    AG_BOUNDARY_HIT* h = ring;
    do {
        if ((side == 0 ? h->bsA : h->bsB) == bs && h->sign == sign)
            return h;
        h = h->next;
    } while (h != ring);
    return nullptr;
}

void ag_boundary_hits_free(AG_BOUNDARY_HIT** ring) {
    if (ring == nullptr || *ring == nullptr)
        return;
    // The head is released last because the loop recognises the end of the ring by comparing with
    // it.
    AG_BOUNDARY_HIT* h = (*ring)->next;
    while (h != *ring) {
        AG_BOUNDARY_HIT* next = h->next;
        ag_dealloc(&h, sizeof(AG_BOUNDARY_HIT));
        h = next;
    }
    ag_dealloc(ring, sizeof(AG_BOUNDARY_HIT));
    *ring = nullptr;
}

// Reads the domain from the first and last nodes. The four outputs are written only when 1 is
// returned.
int ag_srf_domain_corners(AG_SURFACE* srf, double* u0, double* v0, double* u1, double* v1) {
    if (srf == nullptr || srf->node0 == nullptr || srf->noden == nullptr ||
        srf->node0->u == nullptr || srf->node0->v == nullptr || srf->noden->u == nullptr ||
        srf->noden->v == nullptr)
        return 0;
    *u0 = *srf->node0->u;
    *v0 = *srf->node0->v;
    *u1 = *srf->noden->u;
    *v1 = *srf->noden->v;
    return 1;
}

// Gives 1 for surfaces facing the same way, -1 for opposite ways and 0 for undecided. The fallback
// on normals answers only 1 or 0.
int ag_srf_pair_orientation(int* status, AG_SURFACE* A, AG_SURFACE* B) {
    if (status != nullptr)
        *status = 0;
    auto kind = [](AG_SURFACE* s) {
        const int t = ag_srf_analytic_type(s);
        // Type 21 is handled as a plane, types 1 to 5 keep their number, and the rest become 0 and
        // take the fallback on normals.
        return t == 21 ? 1 : (t >= 1 && t <= 5 ? t : 0);
    };
    const int ta = kind(A), tb = kind(B);
    if (ta == 0 || tb == 0) {
        double NA[3], NB[3];
        // Opposed normals and a failed evaluation both give 0 here. With normals (0, 0, 1) and (0,
        // 0, -1) the dot product is -1 and the result 0, so ag_boundary_hits marks the orientation
        // as unknown and runs B's boundary the other way round.
        return ovMidNormal(A, NA) && ovMidNormal(B, NB) && ag_v_dot(NA, NB, 3) > 0 ? 1 : 0;
    }
    if (ta == 1 && tb == 1) {
        int st = 0;
        const auto* pa = static_cast<const AG_PLANE_DATA*>(ag_srf_analytic_data(A, &st));
        const auto* pb = static_cast<const AG_PLANE_DATA*>(ag_srf_analytic_data(B, &st));
        if (pa == nullptr || pb == nullptr)
            return 0;
        return ag_v_dot(pa->normal, pb->normal, 3) > 0 ? 1 : -1;
    }
    // A plane against a curved type is undecided. The swapped case ends the same way, since
    // ovSenseOf gives 0 for a plane.
    if (ta == 1)
        return 0;
    const int sa = ovSenseOf(A, ta), sb = ovSenseOf(B, tb);
    if (sa == 0 || sb == 0)
        return 0;
    return sa == sb ? 1 : -1;
}

// Fills the sides in the order v0, u1, v1, u0, with the (u, v) lines in pset and the 3-D curves in
// set3. Sides that are collapsed or could not be built stay null. The caller owns the curves.
void ag_srf_boundary_curves(AG_SURFACE* srf, AG_CURVE** pset, AG_CURVE** set3, int reverse) {
    // Cleared before anything can fail, so the caller can free both arrays whatever happens.
    for (int i = 0; i < 4; ++i)
        pset[i] = set3[i] = nullptr;
    double u0, v0, u1, v1;
    if (ag_srf_domain_corners(srf, &u0, &v0, &u1, &v1) == 0)
        return;
    // A domain no longer than the parameter tolerance in one direction yields no sides along that
    // direction.
    const bool longU = std::fabs(u1 - u0) > ag_tol_param;
    const bool longV = std::fabs(v1 - v0) > ag_tol_param;
    // The line runs over the same parameter range as the iso curve it accompanies, so a parameter
    // found on the 3-D side also locates the point on its twin.
    auto seg = [](double t0, double t1, double a, double b, double c, double d) {
        const double P[2] = {a, b}, Q[2] = {c, d};
        return ag_curve_line_on(t0, t1, P, Q, 2);
    };
    // Bit 1 of polev or poleu drops the side at the low end of that parameter, bit 2 the one at
    // the high end.
    if (!(srf->polev & 1) && longU) {
        set3[0] = ag_srf_iso_v_curve(v0, srf, nullptr);
        pset[0] = seg(u0, u1, u0, v0, u1, v0);
    }
    if (!(srf->poleu & 2) && longV) {
        set3[1] = ag_srf_iso_u_curve(u1, srf, nullptr);
        pset[1] = seg(v0, v1, u1, v0, u1, v1);
    }
    if (!(srf->polev & 2) && longU) {
        set3[2] = ag_srf_iso_v_curve(v1, srf, nullptr);
        pset[2] = seg(u0, u1, u0, v1, u1, v1);
    }
    if (!(srf->poleu & 1) && longV) {
        set3[3] = ag_srf_iso_u_curve(u0, srf, nullptr);
        pset[3] = seg(v0, v1, u0, v0, u0, v1);
    }
    for (int i = 0; i < 4; ++i) {
        // A side is kept only with both of its forms.
        if ((set3[i] == nullptr) != (pset[i] == nullptr)) {
            if (set3[i] != nullptr)
                ag_curve_free(&set3[i]);
            if (pset[i] != nullptr)
                ag_curve_free(&pset[i]);
        }
    }
    // All sides are built with rising parameter, so two must be turned to form a loop. Turning
    // sides 2 and 3 gives (u0,v0), (u1,v0), (u1,v1), (u0,v1) and back, which is counterclockwise
    // in (u, v). Turning sides 0 and 1 instead gives the clockwise loop.
    const int first = reverse == 0 ? 2 : 0;
    for (int i = first; i < first + 2; ++i) {
        ag_curve_reverse(set3[i]);
        ag_curve_reverse(pset[i]);
    }
}

// Returns 1 when the closest point of the curve is within tol, the limit included. For a point
// further away the result is 0, but t and dist are still set; they stay untouched when the
// projection itself fails.
int ag_curve_point_project(AG_CURVE* curve, const double* P, double tol, double* t, double* dist) {
    if (curve == nullptr || P == nullptr)
        return 0;
    double x = 0;
    int flag = 0;
    if (ag_curve_closest_param(curve, P, &x, &flag) == 0)
        return 0;
    double F[3];
    ag_curve_point_at(x, curve, F);
    const double d = ag_v_dist(F, P, 3);
    if (t != nullptr)
        *t = x;
    if (dist != nullptr)
        *dist = d;
    return d <= tol ? 1 : 0;
}

// Splits each side passing within tol of P. All four sides are tried, since a point can lie on
// more than one.
void ag_boundary_split_near_point(const double* P, double tol, AG_CURVE** set3, AG_CURVE** pset) {
    for (int i = 0; i < 4; ++i) {
        AG_CURVE* side = set3[i];
        if (side == nullptr)
            continue;
        AG_BOX* box = ag_box_of(side);
        // The box test is a cheap rejection ahead of the projection. It takes the squared
        // tolerance.
        if (box == nullptr || ag_box_near_point(box, P, tol * tol, 3) == 0)
            continue;
        double S[3], E[3];
        ag_curve_end_point(side, 0, S);
        ag_curve_end_point(side, 1, E);
        // A point at an end of the side already is a boundary between pieces, and cutting there
        // would leave a sliver.
        if (ag_v_dist(S, P, 3) <= tol || ag_v_dist(E, P, 3) <= tol)
            continue;
        double t = 0, d = 0;
        if (ag_curve_point_project(side, P, tol, &t, &d) != 0)
            ovSplitSide(set3[i], pset[i], t);
    }
}

// Tells whether P is the end of some B-spline of the sides. Starts are not tested: the sides
// follow one another round the loop, so the start of a piece is the end of the one before.
int ag_boundary_end_matches(const double* P, AG_CURVE** set3, double tol) {
    for (int i = 0; i < 4; ++i) {
        AG_CURVE* side = set3[i];
        if (side == nullptr)
            continue;
        AG_BOX* box = ag_box_of(side);
        if (box == nullptr || ag_box_near_point(box, P, tol * tol, 3) == 0)
            continue;
        bool hit = false;
        ovEachSpline(side, [&](AG_SPLINE* bs) {
            AG_BOX* b = ag_box_of(bs);
            // The visitor cannot stop the walk, so once a match is found the remaining B-splines
            // are passed over here.
            if (hit || b == nullptr || ag_box_near_point(b, P, tol * tol, 3) == 0)
                return;
            double E[3];
            ag_spline_end_point(bs, 1, E);
            hit = ag_v_dist2(E, P, 3) <= tol * tol;
        });
        if (hit)
            return 1;
    }
    return 0;
}

// Both ends are tested here, because the curves of the list are separate pieces that need not form
// a loop. A null or empty list gives 0.
int ag_point_on_curve_ends(const double* P, AG_CRVS_LIST* list, double tol) {
    if (list == nullptr || list->crvs0 == nullptr)
        return 0;
    AG_LINK* link = list->crvs0;
    for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next) {
        bool hit = false;
        ovEachSpline(static_cast<AG_CURVE*>(link->ob), [&](AG_SPLINE* bs) {
            double S[3], E[3];
            ag_spline_end_point(bs, 0, S);
            ag_spline_end_point(bs, 1, E);
            hit = hit || ag_v_dist(S, P, 3) <= tol || ag_v_dist(E, P, 3) <= tol;
        });
        if (hit)
            return 1;
    }
    return 0;
}

// Decides whether an intersection point should cut both curves. It must be a real contact within
// tolerance, away from the ends of both curves, and the best of any close neighbours.
int ag_xcc_point_splits(AG_XCC_HEADER* xcc, AG_CCXD* p) {
    if (xcc == nullptr || p == nullptr)
        return 0;
    const double a = std::max(xcc->eps, ag_tol_point);
    if (std::fabs(p->dist) > a)
        return 0;
    auto nearEnd = [&](void* crv, const double* X) {
        double S[3], E[3];
        auto* c = static_cast<AG_CURVE*>(crv);
        ag_curve_end_point(c, 0, S);
        ag_curve_end_point(c, 1, E);
        return ag_v_dist(S, X, 3) <= a || ag_v_dist(E, X, 3) <= a;
    };
    // The ends of the sides are surface corners, and ag_boundary_hits has already split the
    // opposite sides at those. A point near an end of either curve therefore adds no cut.
    if (nearEnd(xcc->crvA, p->A) || nearEnd(xcc->crvB, p->B))
        return 0;
    if (p->md_A_to_B == 0 || p->parallel != 0)
        return 0;
    // Of two neighbours closer than the tolerance on both curves, only the one with the smaller
    // distance cuts: with 0.0002 and 0.0005 the second is refused. On a tie both pass. In a ring
    // of one point the neighbour is the point itself and is skipped.
    for (AG_CCXD* q : {p->next, p->prev}) {
        if (q == nullptr || q == p)
            continue;
        if (ag_v_dist(q->A, p->A, 3) <= a && ag_v_dist(q->B, p->B, 3) <= a &&
            std::fabs(q->dist) < std::fabs(p->dist))
            return 0;
    }
    return 1;
}

// Builds and splits the sides of both surfaces and returns the ring of coincident pieces. Null
// with status 0 means that none coincide. The four arrays are filled in every case and belong to
// the caller, also after a failure, and must outlive the ring.
AG_BOUNDARY_HIT* ag_boundary_hits(AG_SURFACE* A, AG_SURFACE* B, AG_CURVE** setA3, AG_CURVE** setB3,
                                  AG_CURVE** setAp, AG_CURVE** setBp, double tol, int* unknown,
                                  int* status) {
    int st = 0;
    if (status != nullptr)
        *status = 0;
    ag_srf_boundary_curves(A, setAp, setA3, 0);
    const int o = ag_srf_pair_orientation(&st, A, B);
    if (unknown != nullptr)
        *unknown = o == 0 ? 1 : 0;
    // B's arrays are cleared before the first early return, so that the caller can free them.
    for (int i = 0; i < 4; ++i)
        setBp[i] = setB3[i] = nullptr;
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return nullptr;
    }
    ag_srf_boundary_curves(B, setBp, setB3, o == 0 ? 1 : 0);
    // Corners of each surface lying on the other's sides.
    struct Pass {
        AG_SURFACE* corners;
        AG_SURFACE* other;
        AG_CURVE** set3;
        AG_CURVE** pset;
    };
    // B's corners cut A's sides first, then A's corners cut B's. This covers a corner touching the
    // inside of a side, which ag_xcc_point_splits leaves out.
    for (const Pass& pass : {Pass{B, A, setA3, setAp}, Pass{A, B, setB3, setBp}}) {
        double u0, v0, u1, v1;
        AG_BOX* box = ag_box_of(pass.other);
        if (box == nullptr || ag_srf_domain_corners(pass.corners, &u0, &v0, &u1, &v1) == 0)
            continue;
        const double uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        for (const auto& c : uv) {
            double P[3];
            ag_srf_point(c[0], c[1], pass.corners, P);
            if (ag_box_near_point(box, P, tol * tol, 3) != 0)
                ag_boundary_split_near_point(P, tol, pass.set3, pass.pset);
        }
    }
    // Crossings of the two boundaries.
    AG_BOX* boxB = ag_box_of(B);
    for (int i = 0; i < 4; ++i) {
        if (setA3[i] == nullptr)
            continue;
        AG_BOX* bi = ag_box_of(setA3[i]);
        if (bi == nullptr || boxB == nullptr || ag_box_overlap(bi, boxB, tol, 3) == 0)
            continue;
        for (int j = 0; j < 4; ++j) {
            // A's side is checked again for each j because the cuts of the previous round may have
            // replaced it.
            if (setB3[j] == nullptr || setA3[i] == nullptr)
                continue;
            AG_XCC_HEADER* xcc = ag_xcc_new(setA3[i], setB3[j], tol, nullptr);
            if (xcc == nullptr) {
                st = 1;
                break;
            }
            ag_xcc_compute(xcc, &st);
            if (st != 0) {
                ag_xcc_free(&xcc);
                break;
            }
            // The parameters are copied out and the intersection released before any cutting,
            // since ovSplitSide can free the very curves the intersection refers to.
            std::vector<std::pair<double, double>> cuts;
            if (xcc->ccxd0 != nullptr) {
                AG_CCXD* p = xcc->ccxd0;
                do {
                    if (ag_xcc_point_splits(xcc, p) != 0)
                        cuts.emplace_back(p->s, p->t);
                    p = p->next;
                } while (p != xcc->ccxd0);
            }
            ag_xcc_free(&xcc);
            for (const auto& c : cuts) {
                ovSplitSide(setA3[i], setAp[i], c.first);
                ovSplitSide(setB3[j], setBp[j], c.second);
            }
        }
        // The breaks above leave only the loop over B's sides, so the error has to end the outer
        // loop as well.
        if (st != 0)
            break;
    }
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return nullptr;
    }
    // Coincident pieces, B-spline by B-spline with their twins.
    AG_BOUNDARY_HIT* ring = nullptr;
    for (int i = 0; i < 4 && st == 0; ++i) {
        if (setA3[i] == nullptr)
            continue;
        // The side and its twin advance together, which pairs each 3-D B-spline with the (u, v)
        // one for the same stretch.
        AG_SPLINE* a = setA3[i]->bs0;
        AG_SPLINE* pa = setAp[i]->bs0;
        for (int ka = 0; ka < setA3[i]->nbs && st == 0; ++ka, a = a->next, pa = pa->next)
            for (int j = 0; j < 4 && st == 0; ++j) {
                if (setB3[j] == nullptr)
                    continue;
                AG_SPLINE* b = setB3[j]->bs0;
                AG_SPLINE* pb = setBp[j]->bs0;
                for (int kb = 0; kb < setB3[j]->nbs && st == 0; ++kb, b = b->next, pb = pb->next) {
                    AG_BOX* ba = ag_box_of(a);
                    AG_BOX* bb = ag_box_of(b);
                    // Only boxes known to be apart rule a pair out. When a box could not be had,
                    // the full comparison still runs.
                    if (ba != nullptr && bb != nullptr && ag_box_overlap(ba, bb, tol, 3) == 0)
                        continue;
                    // The sign is positive for pieces running the same way and negative for
                    // opposite ways; 0 means no coincidence. A piece may appear in several
                    // records.
                    const int sign = ag_spline_pair_coincide(a, b, tol, &st);
                    if (st == 0 && sign != 0 &&
                        ag_boundary_hit_add(&ring, i, a, pa, j, b, pb, sign) == nullptr)
                        st = 1;
                }
            }
    }
    if (st != 0) {
        // A partly built ring is discarded, while the sides stay with the caller.
        ag_boundary_hits_free(&ring);
        if (status != nullptr)
            *status = st;
        return nullptr;
    }
    return ring;
}

// Appends the overlap curves and touching points to the header and returns 1. Unsuitable input
// gives 0 with status 0, a failure 0 with status set. Results appended before a failure remain in
// the header.
int ag_coplanar_srf_boundaries(AG_XSS_3D_HEADER* header, double tol, int* status) {
    if (status != nullptr)
        *status = 0;
    if (header == nullptr)
        return 0;
    auto* A = static_cast<AG_SURFACE*>(header->srfA);
    auto* B = static_cast<AG_SURFACE*>(header->srfB);
    if (A == nullptr || B == nullptr || A->id != AG_SURFACE_ID || B->id != AG_SURFACE_ID ||
        !std::isfinite(tol))
        return 0;
    AG_CURVE *setA3[4], *setB3[4], *setAp[4], *setBp[4];
    int unknown = 0, st = 0;
    AG_BOUNDARY_HIT* hits = ag_boundary_hits(A, B, setA3, setB3, setAp, setBp, tol, &unknown, &st);
    // The lists in the header are created on first need, so they stay null when nothing is found.
    // The B-spline is copied because the sides are freed at the end of this function.
    auto addOverlap = [&](AG_SPLINE* bs) {
        if (header->x_crvs_ov == nullptr)
            header->x_crvs_ov = ag_crvs_list_new(nullptr);
        AG_SPLINE* copy = ag_spline_copy(bs, nullptr, nullptr);
        AG_CURVE* crv = copy != nullptr ? ag_curve_from_spline(copy) : nullptr;
        if (header->x_crvs_ov == nullptr || crv == nullptr) {
            st = 1;
            return;
        }
        ag_crvs_list_append(header->x_crvs_ov, crv);
    };
    // A's pieces: coinciding the same way, inside B, or coinciding the
    // opposite way with a piece of B that has no same-way partner.
    for (int i = 0; i < 4 && st == 0; ++i)
        ovEachSpline(setA3[i], [&](AG_SPLINE* d) {
            if (st != 0)
                return;
            AG_BOUNDARY_HIT* plus = ag_boundary_hit_find(hits, d, 0, 1);
            AG_BOUNDARY_HIT* minus = ag_boundary_hit_find(hits, d, 0, -1);
            // Take A as the square 0..1 by 0..1 and B as the same square moved by 0.5 in x, both
            // facing the same way. A's bottom and top are split at x = 0.5 and their right halves
            // coincide with B, so they are added here. A's right side is added because it lies
            // inside B, and B's left side by the next loop, which closes the outline of the shared
            // rectangle.
            if (plus != nullptr) {
                addOverlap(d);
            } else if (minus == nullptr) {
                if (ovMidOn(d, B, tol, &st))
                    addOverlap(d);
            } else if (ag_boundary_hit_find(hits, minus->bsB, 1, 1) == nullptr) {
                addOverlap(d);
            }
        });
    // B's pieces that coincide with nothing of A and lie inside A.
    for (int j = 0; j < 4 && st == 0; ++j)
        ovEachSpline(setB3[j], [&](AG_SPLINE* e) {
            // A piece of B coinciding with A in either direction was settled in the loop over A,
            // and adding it here could double the same stretch.
            if (st != 0 || ag_boundary_hit_find(hits, e, 1, 1) != nullptr ||
                ag_boundary_hit_find(hits, e, 1, -1) != nullptr)
                return;
            if (ovMidOn(e, A, tol, &st))
                addOverlap(e);
        });
    // Corners where the boundaries only touch.
    for (int i = 0; i < 4 && st == 0; ++i)
        ovEachSpline(setA3[i], [&](AG_SPLINE* d) {
            if (st != 0)
                return;
            // This must come after both loops above, because a corner counts as a mere touch only
            // if no overlap curve ends there. Squares 0..1 and 1..2 in both directions give no
            // overlap curve and the single point (1, 1).
            double E[3];
            ag_spline_end_point(d, 1, E);
            if (ag_boundary_end_matches(E, setB3, tol) == 0 ||
                ag_point_on_curve_ends(E, header->x_crvs_ov, tol) != 0)
                return;
            if (header->x_pts == nullptr)
                header->x_pts = ag_cp_list_new(nullptr, nullptr, 0, 3);
            auto* list = static_cast<AG_CP_LIST*>(header->x_pts);
            AG_CPOINT* cp = list != nullptr ? ag_cpoint_new(nullptr, list->cpn, 3) : nullptr;
            if (cp == nullptr) {
                st = 1;
                return;
            }
            ag_v_copy(E, cp->P, 3);
            // The first point also becomes the head of the list; later ones only move the tail
            // cpn.
            if (list->cp1 == nullptr)
                list->cp1 = cp;
            list->cpn = cp;
            list->n++;
        });
    ag_boundary_hits_free(&hits);
    ovFreeSet(setA3);
    ovFreeSet(setB3);
    ovFreeSet(setAp);
    ovFreeSet(setBp);
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return 0;
    }
    return 1;
}
