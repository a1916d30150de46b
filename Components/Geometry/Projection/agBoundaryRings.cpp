/*
 * Moves boundary records between circular rings and answers geometric questions about their loops
 * in a surface's parameter plane. The ring functions relink records without freeing the tedge
 * loops they carry. The nesting test builds on the rest: it makes both loops monotone, compares
 * their parameter boxes, takes a probe point beside one loop and asks for its parity against the
 * other. A box stored on a boundary is dropped when its loop is replaced or its curves are
 * treated, so code that needs the box must fetch it after those steps.
 */
#include "Components/Geometry/Projection/agBoundaryRings.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agMonoPedges.h"
#include "Components/Geometry/Projection/agUvParity.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <cmath>
#include <vector>

namespace {

// Collects the ring into a vector first, so callers can relink or free members while they loop.
template <class T> std::vector<T*> brMembers(T* first) {
    return agring::members(first, 10000000);
}

void brResetBox(AG_BOUNDARY* b) {
    ag_box_free(&b->box, 2);
}

// Unlinks b from its ring (a ring of one afterwards).
void brUnlink(AG_BOUNDARY* b) {
    if (b->next != nullptr && b->next != b) {
        b->prev->next = b->next;
        b->next->prev = b->prev;
    }
    // Self-links mark a ring of one, the state ag_ring_move and ag_boundary_take start from.
    b->next = b->prev = b;
}

// pedge is untyped, so the id is checked before the curve is used. A non-null result also
// guarantees a first B-spline, which callers dereference without another test.
AG_CURVE* brCurve(AG_TEDGE* te) {
    auto* c = te != nullptr ? static_cast<AG_CURVE*>(te->pedge) : nullptr;
    return c != nullptr && c->id == AG_CURVE_ID && c->bs0 != nullptr ? c : nullptr;
}

// The surface is reached through the owning face, so a boundary whose owner was cleared yields
// null.
AG_SURFACE* brSurface(AG_BOUNDARY* b) {
    auto* srf =
        b != nullptr && b->owner != nullptr ? static_cast<AG_SURFACE*>(b->owner->srf) : nullptr;
    return srf != nullptr && srf->id == AG_SURFACE_ID ? srf : nullptr;
}

// Steps sideways from the middle of the first usable span, along the curve's derivative turned by
// 90 degrees. With D = (1, 0), side 1 moves the point by +h in v, which is left of the direction
// of travel, and side -1 moves it to the right.
int brProbe(double* uv, AG_BOUNDARY* b, double side) {
    if (uv == nullptr || b == nullptr || b->te0 == nullptr)
        return -1;
    AG_CURVE* pc = brCurve(b->te0);
    AG_BOX* box = ag_boundary_param_box(b);
    if (pc == nullptr || box == nullptr)
        return -1;
    double h = 2 * ag_tol_param;
    // The step grows with the box's size and position. A box from (0, 0) to (3, 4) gives 5 + 3.5 =
    // 8.5, so h becomes 17 * ag_tol_param; values below 1 leave h at its minimum.
    const double a = std::hypot(box->max[0] - box->min[0], box->max[1] - box->min[1]) +
                     (box->min[0] + box->min[1] + box->max[0] + box->max[1]) / 2;
    if (a >= 1)
        h *= a;
    AG_SPLINE* bs = pc->bs0;
    AG_CNODE* nd = bs->node0;
    // Repeated knots form spans of zero length with no middle, so they are passed over.
    while (nd != nullptr && nd != bs->noden && nd->next != nullptr && !(*nd->next->t > *nd->t))
        nd = nd->next;
    if (nd == nullptr || nd == bs->noden || nd->next == nullptr)
        return -1;
    // Points the spline's current node at the span that contains t before evaluating.
    bs->node = nd;
    const double t = 0.5 * (*nd->t + *nd->next->t);
    double P[3] = {}, D[3] = {};
    if (ag_spline_eval_deriv(t, bs, P, D) != 0)
        return -1;
    uv[0] = P[0] - side * h * D[1];
    uv[1] = P[1] + side * h * D[0];
    return 0;
}

} // namespace

AG_BOUNDARY* ag_boundary_take(AG_TEDGE* first, AG_BOUNDARY** pool) {
    if (pool == nullptr || *pool == nullptr)
        return ag_boundary_new(nullptr, nullptr, nullptr, -1, first);
    // The pool's new head has to be read before brUnlink, which makes b->next point to b itself. A
    // pooled record keeps its former btype.
    AG_BOUNDARY* b = *pool;
    *pool = b->next != b && b->next != nullptr ? b->next : nullptr;
    brUnlink(b);
    brResetBox(b);
    b->owner = nullptr;
    b->te0 = first;
    return b;
}

void ag_ring_move(AG_BOUNDARY* b, AG_BOUNDARY** dest) {
    if (b == nullptr || dest == nullptr)
        return;
    brUnlink(b);
    AG_BOUNDARY* head = *dest;
    if (head == nullptr) {
        *dest = b;
        return;
    }
    // In a circular ring the place before the head is also the end: moving C into A, B gives A, B,
    // C with *dest still on A.
    b->next = head;
    b->prev = head->prev;
    head->prev->next = b;
    head->prev = b;
}

AG_BOUNDARY* ag_ring_move_from(AG_BOUNDARY* b, AG_BOUNDARY* source, AG_BOUNDARY** dest) {
    if (b == nullptr || source == nullptr)
        return source;
    // Membership is checked first because unlinking b from some other ring would leave that ring's
    // head pointer out of date.
    bool member = false;
    for (AG_BOUNDARY* x : brMembers(source))
        member = member || x == b;
    if (!member)
        return source;
    AG_BOUNDARY* head = source;
    // The successor is picked while b is still linked; only removing the head itself changes the
    // head.
    if (b == source)
        head = b->next != b && b->next != nullptr ? b->next : nullptr;
    b->te0 = nullptr;
    ag_ring_move(b, dest);
    return head;
}

void ag_boundary_ring_free(AG_BOUNDARY** ring) {
    if (ring == nullptr)
        return;
    for (AG_BOUNDARY* b : brMembers(*ring)) {
        // The loops belong to someone else now.
        b->te0 = nullptr;
        // Cutting the links and the owner leaves the freed record with no path to its neighbours
        // or the face.
        b->next = b->prev = nullptr;
        b->owner = nullptr;
        void* ob = b;
        ag_free(&ob);
    }
    *ring = nullptr;
}

int ag_boundary_make_mono(AG_BOUNDARY* b, int* status) {
    if (status != nullptr)
        *status = 0;
    if (b == nullptr)
        return 0;
    AG_SURFACE* srf = brSurface(b);
    int treated = 0;
    // The members are gathered once, so tedges that join the ring during the loop are not visited.
    for (AG_TEDGE* te : brMembers(b->te0)) {
        if (te->mono != 0)
            continue;
        int st = 0;
        ag_te_pedges_mono(te, te, srf, &st);
        if (st != 0) {
            if (status != nullptr)
                *status = st;
            return 0;
        }
        ++treated;
    }
    // The stored box describes the curves before treatment, so it is dropped once any tedge was
    // treated.
    if (treated > 0)
        brResetBox(b);
    return treated;
}

// Adds up the counts of the face's boundaries and stops at the first failure, returning 0 rather
// than the partial sum.
int ag_face_make_mono(AG_FACE* face, int* status) {
    if (status != nullptr)
        *status = 0;
    if (face == nullptr)
        return 0;
    int sum = 0;
    for (AG_BOUNDARY* b : brMembers(face->ob)) {
        int st = 0;
        sum += ag_boundary_make_mono(b, &st);
        if (st != 0) {
            if (status != nullptr)
                *status = st;
            return 0;
        }
    }
    return sum;
}

void ag_face_set_edge_tols(AG_FACE* face, double e_tol, double pe_tol) {
    if (face == nullptr)
        return;
    for (AG_BOUNDARY* b : brMembers(face->ob))
        for (AG_TEDGE* te : brMembers(b->te0)) {
            te->e_tol = e_tol;
            te->pe_tol = pe_tol;
        }
}

// Counts spans where the knot value really increases: node knots 0, 0, 1, 2 give 2. Tedges without
// a usable parameter curve add nothing.
int ag_boundary_pedge_span_count(AG_BOUNDARY* b) {
    if (b == nullptr)
        return 0;
    int count = 0;
    for (AG_TEDGE* te : brMembers(b->te0)) {
        AG_CURVE* pc = brCurve(te);
        if (pc == nullptr)
            continue;
        AG_SPLINE* bs = pc->bs0;
        // A curve may chain several B-splines; the walk ends at a null link or on returning to the
        // first.
        do {
            for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next)
                if (nd->next != nullptr && *nd->next->t > *nd->t)
                    ++count;
            bs = bs->next;
        } while (bs != nullptr && bs != pc->bs0);
    }
    return count;
}

int ag_boundary_probe_left(double* uv, AG_BOUNDARY* b) {
    return brProbe(uv, b, 1.0);
}

int ag_boundary_probe_right(double* uv, AG_BOUNDARY* b) {
    return brProbe(uv, b, -1.0);
}

// One probe point stands for the whole of loop a, so the answer is meaningful for loops that do
// not cross. Both loops may be modified, because they are made monotone first.
int ag_boundary_inside(AG_BOUNDARY* a, AG_BOUNDARY* b, int* status) {
    if (status != nullptr)
        *status = 0;
    if (a == nullptr || b == nullptr)
        return 0;
    int st = 0;
    (void)ag_boundary_make_mono(a, &st);
    if (st == 0)
        (void)ag_boundary_make_mono(b, &st);
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return 0;
    }
    // Fetched after the monotone step, which can free a box stored earlier.
    AG_BOX* ba = ag_boundary_param_box(a);
    AG_BOX* bb = ag_boundary_param_box(b);
    if (ba == nullptr || bb == nullptr)
        return 0;
    // A cheap rejection: a loop whose box is neither within the other's nor equal to it within
    // 1e-11 cannot be inside.
    if (ag_box_in_box(ba, bb, 2) == 0 && ag_box_eq_tol(ba, bb, 1e-11, 2) == 0)
        return 0;
    // The btype of a selects the side: left of the first tedge for 0, right for any other value.
    double uv[2];
    const int probe =
        a->btype != 0 ? ag_boundary_probe_right(uv, a) : ag_boundary_probe_left(uv, a);
    if (probe != 0)
        return 0;
    if (b->btype != 0 && b->btype != 1)
        return 0;
    int tangential = 0;
    const int r = ag_boundary_uv_parity(uv[0], uv[1], b->te0, 1, &tangential);
    if (r == AG_UV_PARITY_FAIL) {
        if (status != nullptr)
            *status = 1;
        return 0;
    }
    return r != 0 ? 1 : 0;
}

// Matches each tedge's end points against the four sides of the surface's domain, in either
// direction and in any order.
int ag_boundary_is_rect(AG_BOUNDARY* b) {
    AG_SURFACE* srf = brSurface(b);
    if (srf == nullptr || b->te0 == nullptr)
        return 0;
    std::vector<AG_TEDGE*> edges = brMembers(b->te0);
    if (edges.size() != 4)
        return 0;
    double d[4];
    if (ag_domain(srf, d) != 0)
        return 0;
    const double umin = d[0], vmin = d[1], umax = d[2], vmax = d[3];
    // Tolerances scale with the size of the bounds: for u from 0 to 2, tu is 200 * ag_eps.
    const double tu = 100 * ag_eps * (std::fabs(umin) + std::fabs(umax));
    const double tv = 100 * ag_eps * (std::fabs(vmin) + std::fabs(vmax));
    // Each row holds a side's start and end, going round with the interior on the left. A tedge
    // from (umax, vmax) to (umin, vmax) matches the third row forward.
    const double side[4][4] = {{umin, vmin, umax, vmin},
                               {umax, vmin, umax, vmax},
                               {umax, vmax, umin, vmax},
                               {umin, vmax, umin, vmin}};
    bool used[4] = {};
    int forward = 0, reversed = 0;
    bool anyTol = false;
    for (AG_TEDGE* te : edges) {
        AG_CURVE* pc = brCurve(te);
        if (pc == nullptr || pc->nbs != 1)
            return 0;
        AG_SPLINE* bs = pc->bs0;
        // Only a single non-rational linear span is accepted, since the test reads just the two
        // end points and a bent curve could share them.
        if (bs->m != 1 || bs->n != 1 || bs->rat != 0 || bs->node0 == nullptr ||
            bs->node0->next == nullptr || bs->node0->Pw == nullptr ||
            bs->node0->next->Pw == nullptr)
            return 0;
        const double* X = bs->node0->Pw;
        const double* Z = bs->node0->next->Pw;
        auto eq = [&](const double* P, double u, double v) {
            return std::fabs(P[0] - u) <= tu && std::fabs(P[1] - v) <= tv;
        };
        int match = 0;
        for (int s = 0; s < 4 && match == 0; ++s) {
            // A side can be claimed once, so four matches mean four different sides.
            if (used[s])
                continue;
            if (eq(X, side[s][0], side[s][1]) && eq(Z, side[s][2], side[s][3]))
                match = 1;
            else if (eq(X, side[s][2], side[s][3]) && eq(Z, side[s][0], side[s][1]))
                match = -1;
            if (match != 0)
                used[s] = true;
        }
        if (match == 0)
            return 0;
        (match > 0 ? forward : reversed)++;
        anyTol = anyTol || te->pe_tol != 0.0;
    }
    // All four tedges must run the same way round; a mixture is no proper loop.
    if (forward != 0 && reversed != 0)
        return 0;
    const int r = forward == 4 ? 1 : reversed == 4 ? -1 : 0;
    return anyTol ? 2 * r : r;
}
