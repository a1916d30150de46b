/*
 * Decides whether two geometric records hold the same data within an absolute tolerance, building
 * up from nodes and boxes through splines, curves and surfaces to edges, boundaries and faces.
 * Structure is compared before numbers, and the linked lists of both records are then walked in
 * step, so two curves of the same shape but with different control point counts are unequal. The
 * comparison is not purely reading: matching two boundaries may move the first edge of the second
 * one. Results are 1 for equal and 0 otherwise, and a failed evaluation also ends in 0.
 */
#include "Components/Geometry/Projection/agTolEqual.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <cmath>

namespace {

// Used by the surface and face comparisons, which take no tolerance from the caller.
constexpr double kTolEqCompare = 1e-6;
// Bound on ring and grid walks: a broken ring must not loop for ever.
constexpr int kTolEqGuard = 1 << 22;

// The limit itself still counts as equal, and a NaN on either side gives unequal.
bool tolEqVal(double a, double b, double tol) {
    return std::fabs(a - b) <= tol;
}

// A parameter missing on either side is no difference, so nodes without one can still match.
bool tolEqPtr(const double* a, const double* b, double tol) {
    if (a == nullptr || b == nullptr)
        return true;
    return tolEqVal(*a, *b, tol);
}

// node0 need not be the grid's corner, so the walk goes back in u and then in v; two grids can be
// compared in step only from the same corner.
AG_SNODE* tolEqFirstNode(AG_SNODE* n) {
    for (int g = 0; n != nullptr && n->uprev != nullptr && g < kTolEqGuard; ++g)
        n = n->uprev;
    for (int g = 0; n != nullptr && n->vprev != nullptr && g < kTolEqGuard; ++g)
        n = n->vprev;
    return n;
}

AG_CURVE* tolEqEdgeOf(AG_TEDGE* te) {
    if (te->edge != nullptr)
        return static_cast<AG_CURVE*>(te->edge);
    return te->twin != nullptr ? static_cast<AG_CURVE*>(te->twin->edge) : nullptr;
}

// srf is an untyped pointer; the id test makes sure that surface fields are read from a surface
// record.
AG_SURFACE* tolEqSurfaceOf(AG_TEDGE* te) {
    if (te == nullptr || te->owner == nullptr || te->owner->owner == nullptr)
        return nullptr;
    auto* s = static_cast<AG_SURFACE*>(te->owner->owner->srf);
    return s != nullptr && s->id == AG_SURFACE_ID ? s : nullptr;
}

} // namespace

// count is the number of Pw entries to compare, weight included. Two null nodes are equal, one
// null is not; a missing Pw on either side skips the coordinates and leaves the decision to u and
// v.
int ag_snode_equal_tol(AG_SNODE* B, double tol, AG_SNODE* A, int count) {
    if (A == nullptr || B == nullptr)
        return A == B ? 1 : 0;
    if (A->Pw != nullptr && B->Pw != nullptr)
        for (int k = 0; k < count; ++k)
            if (!tolEqVal(A->Pw[k], B->Pw[k], tol))
                return 0;
    return tolEqPtr(A->u, B->u, tol) && tolEqPtr(A->v, B->v, tol) ? 1 : 0;
}

int ag_cnode_equal_tol(AG_CNODE* B, double tol, AG_CNODE* A, int count) {
    if (A == nullptr || B == nullptr)
        return A == B ? 1 : 0;
    if (A->Pw != nullptr && B->Pw != nullptr)
        for (int k = 0; k < count; ++k)
            if (!tolEqVal(A->Pw[k], B->Pw[k], tol))
                return 0;
    return tolEqPtr(A->t, B->t, tol) ? 1 : 0;
}

// Unlike nodes, missing boxes are unequal even when both are missing, so the callers below need a
// box on both sides.
int ag_box_equal_tol(AG_BOX* B, double tol, AG_BOX* A, int count) {
    if (A == nullptr || B == nullptr || A->min == nullptr || B->min == nullptr ||
        A->max == nullptr || B->max == nullptr)
        return 0;
    for (int k = 0; k < count; ++k)
        if (!tolEqVal(A->min[k], B->min[k], tol) || !tolEqVal(A->max[k], B->max[k], tol))
            return 0;
    return 1;
}

int ag_srf_equal_tol(AG_SURFACE* A, AG_SURFACE* B) {
    if (A == nullptr || B == nullptr)
        return 0;
    if (A == B)
        return 1;
    if (A->dim != B->dim || A->stype != B->stype || A->mu != B->mu || A->mv != B->mv ||
        A->nu != B->nu || A->nv != B->nv || A->ratu != B->ratu || A->ratv != B->ratv ||
        A->formu != B->formu || A->formv != B->formv || A->poleu != B->poleu ||
        A->polev != B->polev || A->node0 == nullptr || B->node0 == nullptr)
        return 0;
    const double tol = kTolEqCompare;
    // A surface rational in either direction has a weight after its coordinates: with dim 3, four
    // numbers are compared.
    const int count = A->dim + (A->ratu != 0 || A->ratv != 0 ? 1 : 0);
    AG_SNODE* ra = tolEqFirstNode(A->node0);
    AG_SNODE* rb = tolEqFirstNode(B->node0);
    // The rows follow vnext and the nodes within a row unext. The walk stops where either grid
    // ends and has no length test of its own; it relies on the equal mu, mv, nu and nv checked
    // above.
    for (int g = 0; ra != nullptr && rb != nullptr && g < kTolEqGuard;
         ++g, ra = ra->vnext, rb = rb->vnext) {
        AG_SNODE* a = ra;
        AG_SNODE* b = rb;
        for (int h = 0; a != nullptr && b != nullptr && h < kTolEqGuard;
             ++h, a = a->unext, b = b->unext)
            if (ag_snode_equal_tol(b, tol, a, count) == 0)
                return 0;
    }
    return ag_box_equal_tol(ag_box_of(B), tol, ag_box_of(A), A->dim);
}

int ag_spline_equal_tol(AG_SPLINE* A, AG_SPLINE* B, double tol) {
    if (A == nullptr || B == nullptr)
        return 0;
    if (A->ctype != B->ctype || A->dim != B->dim || A->m != B->m || A->n != B->n ||
        A->rat != B->rat || A->node0 == nullptr || B->node0 == nullptr)
        return 0;
    if (ag_spline_form(A) != ag_spline_form(B))
        return 0;
    AG_CNODE* a = A->node0;
    AG_CNODE* b = B->node0;
    // B is stepped back together with A, so both walks begin equally far before their node0; B
    // running out first means the lists differ.
    for (int g = 0; a->prev != nullptr && g < kTolEqGuard; ++g) {
        a = a->prev;
        if (b->prev == nullptr)
            return 0;
        b = b->prev;
    }
    const int count = A->dim + (A->rat != 0 ? 1 : 0);
    for (int g = 0; a != nullptr && b != nullptr && g < kTolEqGuard; ++g, a = a->next, b = b->next)
        if (ag_cnode_equal_tol(b, tol, a, count) == 0)
            return 0;
    return ag_box_equal_tol(ag_box_of(B), tol, ag_box_of(A), A->dim);
}

// A null curve on either side gives 0, even when both are null.
int ag_curve_equal_tol(AG_CURVE* A, AG_CURVE* B, double tol) {
    if (A == nullptr || B == nullptr || A->dim != B->dim || A->nbs != B->nbs)
        return 0;
    if (ag_curve_form(A) != ag_curve_form(B))
        return 0;
    AG_SPLINE* a = A->bs0;
    AG_SPLINE* b = B->bs0;
    // The loop is bounded by nbs and not by a null link, as the splines may be linked in a ring.
    for (int i = 0; i < A->nbs; ++i, a = a->next, b = b->next)
        if (a == nullptr || b == nullptr || ag_spline_equal_tol(a, b, tol) == 0)
            return 0;
    return ag_box_equal_tol(ag_box_of(B), tol, ag_box_of(A), A->dim);
}

// Tells which side of the surface domain, 1 to 4, the edge runs along when that side is collapsed
// to a pole; 0 means no such side. It applies to an edge with neither 3-D curve nor twin whose
// pedge is one spline with m = n = 1. With oriented set, the edge must also run the side's own
// way.
int ag_tedge_singular_point(AG_TEDGE* te, int oriented, double* P) {
    if (te == nullptr || te->edge != nullptr || te->twin != nullptr || te->pedge == nullptr)
        return 0;
    AG_SURFACE* srf = tolEqSurfaceOf(te);
    auto* pc = static_cast<AG_CURVE*>(te->pedge);
    if (srf == nullptr || pc->nbs != 1 || pc->bs0 == nullptr || pc->bs0->m != 1 ||
        pc->bs0->n != 1 || (srf->poleu == 0 && srf->polev == 0))
        return 0;
    double a[2], b[2], d[4];
    if (ag_curve_end_point(pc, 0, a) < 0 || ag_curve_end_point(pc, 1, b) < 0 ||
        ag_domain(srf, d) != 0)
        return 0;
    const double e = 1e-10;
    struct Side {
        int code, pole, k;
        double value;
        int dir;
    };
    // Sides: 1 v = v0, 2 u = u1, 3 v = v1, 4 u = u0; their own running way
    // follows the domain boundary counter-clockwise.
    const Side sides[4] = {{1, (srf->polev & 1), 1, d[1], 1},
                           {2, (srf->poleu & 2), 0, d[2], 1},
                           {3, (srf->polev & 2), 1, d[3], -1},
                           {4, (srf->poleu & 1), 0, d[0], -1}};
    for (const Side& s : sides) {
        // Both pedge ends must lie on the side: k selects the coordinate that is constant there, 0
        // for u and 1 for v.
        if (s.pole == 0 || std::fabs(a[s.k] - s.value) > e || std::fabs(b[s.k] - s.value) > e)
            continue;
        // The movement is taken along the other coordinate. Example: on side 3 of the unit square,
        // from (1, 1) to (0, 1), run is -1 and dir is -1; the product 1 is positive, so the
        // direction fits. The opposite way gives -1 and is passed over when oriented is set.
        const double run = b[1 - s.k] - a[1 - s.k];
        if (oriented != 0 && run * s.dir <= 0)
            continue;
        // The start serves as well as other points of the edge, because the whole side maps to one
        // point.
        if (P != nullptr && ag_srf_eval_point(a[0], a[1], srf, P) < 0)
            return 0;
        return s.code;
    }
    return 0;
}

int ag_tedge_equal_tol(double tol, AG_TEDGE* A, AG_TEDGE* B) {
    if (A == nullptr || B == nullptr || !tolEqVal(A->e_tol, B->e_tol, tol))
        return 0;
    if (A->revedge != B->revedge && ag_tedge_singular_point(A, 1, nullptr) == 0 &&
        ag_tedge_singular_point(B, 1, nullptr) == 0)
        return 0;
    // A gcon of -1 on either side matches whatever the other holds.
    if (A->gcon != B->gcon && A->gcon != -1 && B->gcon != -1)
        return 0;
    if (A->mono != B->mono || !tolEqVal(A->pe_tol, B->pe_tol, tol))
        return 0;
    if (ag_curve_equal_tol(tolEqEdgeOf(A), tolEqEdgeOf(B), tol) == 0)
        return 0;
    return ag_curve_equal_tol(static_cast<AG_CURVE*>(A->pedge), static_cast<AG_CURVE*>(B->pedge),
                              tol);
}

// Looks in B for an edge whose pedge has the same two end points as that of A's first edge, in
// either direction, and makes it B's first edge. Just the end points are compared, so a 1 does not
// yet mean that the edges are equal. B keeps the new start even if a later comparison fails.
int ag_boundary_align_start(AG_BOUNDARY* A, AG_BOUNDARY* B) {
    if (A == nullptr || B == nullptr || A->te0 == nullptr || B->te0 == nullptr ||
        A->te0->pedge == nullptr)
        return 0;
    double s[2], e[2];
    if (ag_curve_end_point(static_cast<AG_CURVE*>(A->te0->pedge), 0, s) < 0 ||
        ag_curve_end_point(static_cast<AG_CURVE*>(A->te0->pedge), 1, e) < 0)
        return 0;
    AG_TEDGE* te = B->te0;
    for (int g = 0; te != nullptr && g < kTolEqGuard; ++g) {
        double a[2], b[2];
        auto* pc = static_cast<AG_CURVE*>(te->pedge);
        if (pc != nullptr && ag_curve_end_point(pc, 0, a) >= 0 &&
            ag_curve_end_point(pc, 1, b) >= 0 &&
            ((ag_v_eq_rel(a, s, 2) && ag_v_eq_rel(b, e, 2)) ||
             (ag_v_eq_rel(a, e, 2) && ag_v_eq_rel(b, s, 2)))) {
            B->te0 = te;
            return 1;
        }
        te = te->next;
        // te0 is unchanged until a match is found, so meeting it again means the ring has been
        // searched once.
        if (te == B->te0)
            break;
    }
    return 0;
}

int ag_boundary_equal_tol(AG_BOUNDARY* B, double tol, AG_BOUNDARY* A) {
    if (A == nullptr || B == nullptr || A->btype != B->btype)
        return 0;
    (void)ag_boundary_align_start(A, B);
    // Read after the alignment, which may have changed B's first edge. Finding no match there is
    // not a verdict: the edges are then compared from the present starts.
    AG_TEDGE* a = A->te0;
    AG_TEDGE* b = B->te0;
    if (a == nullptr || b == nullptr)
        return a == b ? 1 : 0;
    for (int g = 0; g < kTolEqGuard; ++g) {
        // The back links must name the boundaries being compared, so an edge hanging in a ring it
        // does not belong to makes them unequal.
        if (a->owner != A || b->owner != B || ag_tedge_equal_tol(tol, a, b) == 0)
            return 0;
        a = a->next;
        b = b->next;
        if (a == nullptr || b == nullptr)
            return 0;
        if (a == A->te0 || b == B->te0)
            return 1;
    }
    return 0;
}

int ag_face_ring_equal_tol(AG_FACE* A, AG_FACE* B) {
    if (A == nullptr || B == nullptr)
        return 0;
    auto* sa = static_cast<AG_SURFACE*>(A->srf);
    auto* sb = static_cast<AG_SURFACE*>(B->srf);
    // Surfaces are compared once, for A and B themselves; the walk round the ring below looks at
    // flipnorm, boundaries and boxes.
    if (ag_srf_equal_tol(sa, sb) == 0)
        return 0;
    const double tol = kTolEqCompare;
    int count = 0;
    // Counts the faces of A's ring first, so that the walk below takes the same number of steps on
    // both sides.
    for (AG_FACE* f = A; f != nullptr && count < kTolEqGuard;) {
        ++count;
        f = f->next;
        if (f == A)
            break;
    }
    AG_FACE* fa = A;
    AG_FACE* fb = B;
    for (int i = 0; i < count; ++i, fa = fa->next, fb = fb->next) {
        if (fa == nullptr || fb == nullptr || fa->flipnorm != fb->flipnorm)
            return 0;
        AG_BOUNDARY* ba = fa->ob;
        AG_BOUNDARY* bb = fb->ob;
        for (int g = 0; ba != nullptr && bb != nullptr && g < kTolEqGuard; ++g) {
            if (ba->owner != fa || bb->owner != fb || ag_boundary_equal_tol(bb, tol, ba) == 0)
                return 0;
            ba = ba->next;
            bb = bb->next;
            if (ba == fa->ob || bb == fb->ob)
                break;
        }
        // One chain of boundaries ended while the other went on.
        if ((ba == nullptr) != (bb == nullptr))
            return 0;
        if (ag_box_equal_tol(ag_box_of(fb), tol, ag_box_of(fa), 3) == 0)
            return 0;
    }
    return 1;
}

int ag_srf_face_equal(void* A, void* B) {
    if (A == nullptr || B == nullptr)
        return 0;
    if (A == B)
        return 1;
    // The first int of either record is read as its id, so both pointers must lead to records that
    // begin with one. A surface against a face gives 0.
    const int ia = *static_cast<int*>(A), ib = *static_cast<int*>(B);
    if (ia == AG_SURFACE_ID && ib == AG_SURFACE_ID)
        return ag_srf_equal_tol(static_cast<AG_SURFACE*>(A), static_cast<AG_SURFACE*>(B));
    if (ia == AG_FACE_ID && ib == AG_FACE_ID)
        return ag_face_ring_equal_tol(static_cast<AG_FACE*>(A), static_cast<AG_FACE*>(B));
    return 0;
}
