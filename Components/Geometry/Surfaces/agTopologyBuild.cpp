/*
 * Makes topology records already linked into their rings, frees such rings, builds the rectangular
 * boundary of a surface and answers structural questions about boundaries, faces and shells. The
 * constructors link the new record through one shared helper and then stamp it as owner on the
 * children passed in, so a ring is best built from the inside out: tedges, boundary, face, shell,
 * part. The queries walk down from shell to face to boundary to tedge and read an edge through the
 * twin when a tedge has none itself. Parameter curves decide which side of the surface a tedge
 * runs along, and so whether it lies on a collapsed side.
 */
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agBoundaryRings.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"

#include <cmath>
#include <vector>

namespace {

// Links r into the ring of P and Q as the constructors do.
template <class T> void tbLink(T* r, T* P, T* Q) {
    if (P != nullptr) {
        // When both are given, Q must be the member directly before P, because only these two
        // neighbours are relinked. A P whose prev is still null counts as a ring of one: before
        // becomes P itself, and the four assignments close a ring of two.
        T* before = Q != nullptr ? Q : (P->prev != nullptr ? P->prev : P);
        r->next = P;
        r->prev = before;
        before->next = r;
        P->prev = r;
    } else if (Q != nullptr) {
        T* after = Q->next != nullptr ? Q->next : Q;
        r->prev = Q;
        r->next = after;
        after->prev = r;
        Q->next = r;
    } else {
        r->next = r->prev = r;
    }
}

template <class T, class O> void tbSetOwner(T* ring, O* owner) {
    for (T* x : agring::members(ring))
        x->owner = owner;
}

// Walks back along prev from the head, freeing every member.
template <class T> void tbFreeBack(T* head) {
    // The addresses are gathered before anything is freed, so no prev link is read from a released
    // object. The walk stops at the head or at a null prev, and the count limit ends it on a chain
    // that never comes back to the head.
    std::vector<T*> order;
    for (T* x = head; x != nullptr && order.size() < 10000000;) {
        order.push_back(x);
        x = x->prev;
        if (x == head)
            break;
    }
    for (T* x : order) {
        // With its links cleared, the object gives ag_free no path to its neighbours, which this
        // loop releases in their own turn.
        x->next = x->prev = nullptr;
        void* ob = x;
        ag_free(&ob);
    }
}

// Copies the tedge pointers into a vector, boundary by boundary from face->ob, so callers loop
// over a fixed list while they change the tedges. A null face gives an empty list.
std::vector<AG_TEDGE*> tbFaceTedges(AG_FACE* face) {
    std::vector<AG_TEDGE*> out;
    if (face == nullptr)
        return out;
    for (AG_BOUNDARY* b : agring::members(face->ob))
        for (AG_TEDGE* te : agring::members(b->te0))
            out.push_back(te);
    return out;
}

// Checks the class id and that a first B-spline exists, so callers may read bs0 of a non-null
// result without testing it.
AG_CURVE* tbCurve(void* ob) {
    auto* c = static_cast<AG_CURVE*>(ob);
    return c != nullptr && c->id == AG_CURVE_ID && c->bs0 != nullptr ? c : nullptr;
}

// A tedge on the closing side of a closed surface has no edge of its own and shares the one its
// twin holds, so the result may belong to the twin.
void* tbEdge(AG_TEDGE* te) {
    if (te->edge != nullptr)
        return te->edge;
    return te->twin != nullptr ? te->twin->edge : nullptr;
}

// Plain coordinates of a control point.
void tbCtl(const AG_SPLINE* bs, const AG_CNODE* nd, double* P) {
    // The weight sits right after the coordinates, at Pw[dim]. Only the homogeneous form is
    // divided: in three dimensions (2, 4, 6) with weight 2 gives (1, 2, 3). A zero weight leaves
    // the stored values undivided.
    const double w = bs->rat != 0 ? nd->Pw[bs->dim] : 1.0;
    for (int k = 0; k < bs->dim; ++k)
        P[k] = bs->rat == AG_RAT_HOMOGENEOUS && w != 0 ? nd->Pw[k] / w : nd->Pw[k];
}

// On success d holds u0, v0, u1, v1 in that order, which the corner and side tables below rely on.
// A domain with an infinite or NaN limit is refused.
bool tbDomain(AG_SURFACE* srf, double* d) {
    return srf != nullptr && srf->id == AG_SURFACE_ID && ag_domain(srf, d) == 0 &&
           std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]) && std::isfinite(d[3]);
}

// Whether te runs along a collapsed side of its face's surface.
bool tbOnPole(AG_TEDGE* te) {
    // The surface is reached through the boundary and its face, so a tedge not yet attached to a
    // face answers false.
    AG_FACE* face = te->owner != nullptr ? te->owner->owner : nullptr;
    auto* srf = face != nullptr ? static_cast<AG_SURFACE*>(face->srf) : nullptr;
    if (srf == nullptr || srf->id != AG_SURFACE_ID)
        return false;
    const int side = ag_tedge_iso_side(te, srf);
    return side >= 0 && ag_srf_side_is_pole(srf, side) != 0;
}

} // namespace

AG_PART* ag_part_new(AG_PART* P, AG_PART* Q, AG_ASSEMBLY* owner, AG_SHELL* shells) {
    auto* part = static_cast<AG_PART*>(ag_create(AG_PART_ID));
    if (part == nullptr)
        return nullptr;
    tbLink(part, P, Q);
    part->owner = owner;
    part->oshell = shells;
    tbSetOwner(shells, static_cast<void*>(part));
    return part;
}

AG_SHELL* ag_shell_new(AG_SHELL* P, AG_SHELL* Q, void* owner, int outer, AG_FACE* faces) {
    auto* s = static_cast<AG_SHELL*>(ag_create(AG_SHELL_ID));
    if (s == nullptr)
        return nullptr;
    tbLink(s, P, Q);
    s->owner = owner;
    s->outer = outer;
    s->face0 = faces;
    s->box = nullptr;
    tbSetOwner(faces, s);
    return s;
}

AG_BOUNDARY* ag_boundary_new(AG_BOUNDARY* P, AG_BOUNDARY* Q, AG_FACE* owner, int btype,
                             AG_TEDGE* tedges) {
    auto* b = static_cast<AG_BOUNDARY*>(ag_create(AG_BOUNDARY_ID));
    if (b == nullptr)
        return nullptr;
    tbLink(b, P, Q);
    b->owner = owner;
    b->btype = btype;
    b->te0 = tedges;
    b->box = nullptr;
    tbSetOwner(tedges, b);
    return b;
}

AG_TEDGE* ag_tedge_new(AG_TEDGE* P, AG_TEDGE* Q, AG_BOUNDARY* owner, void* edge, double e_tol,
                       int revedge, int gcon, int mono, void* pedge, double pe_tol,
                       AG_TEDGE* twin) {
    auto* te = static_cast<AG_TEDGE*>(ag_create(AG_TEDGE_ID));
    if (te == nullptr)
        return nullptr;
    tbLink(te, P, Q);
    te->owner = owner;
    // The edge and parameter curve pointers are stored as given, without a copy.
    te->edge = edge;
    te->e_tol = e_tol;
    te->revedge = revedge;
    te->gcon = gcon;
    te->mono = mono;
    te->pedge = pedge;
    te->pe_tol = pe_tol;
    te->twin = twin;
    if (twin != nullptr)
        twin->twin = te;
    return te;
}

void ag_ring_free_all(void** head) {
    if (head == nullptr || *head == nullptr)
        return;
    void* h = *head;
    // The caller's pointer would dangle otherwise.
    *head = nullptr;
    // The head's class id picks the record type used for the whole walk, so a ring must hold
    // objects of one class.
    switch (ag_class_id(h)) {
    case AG_TEDGE_ID:
        tbFreeBack(static_cast<AG_TEDGE*>(h));
        break;
    case AG_BOUNDARY_ID:
        tbFreeBack(static_cast<AG_BOUNDARY*>(h));
        break;
    case AG_FACE_ID:
        tbFreeBack(static_cast<AG_FACE*>(h));
        break;
    case AG_SHELL_ID:
        tbFreeBack(static_cast<AG_SHELL*>(h));
        break;
    case AG_PART_ID:
        tbFreeBack(static_cast<AG_PART*>(h));
        break;
    case AG_SPLINE_ID:
        tbFreeBack(static_cast<AG_SPLINE*>(h));
        break;
    // An object of another class is released alone; no ring is followed from it.
    default:
        ag_free(&h);
        break;
    }
}

AG_BOUNDARY* ag_srf_rect_boundary(AG_SURFACE* srf, int withEdges) {
    double d[4];
    if (!tbDomain(srf, d))
        return nullptr;
    AG_TEDGE* te[4] = {};
    AG_TEDGE* ring = nullptr;
    for (int side = 0; side < 4; ++side) {
        AG_CURVE* pc = ag_srf_uv_side_curve(srf, side);
        // Passing the head as P appends at the tail, so the ring runs through sides 0, 1, 2, 3
        // from its head. Without edges revedge is -1 rather than a direction.
        te[side] = ag_tedge_new(ring, nullptr, nullptr, nullptr, 0.0, withEdges != 0 ? 0 : -1, -1,
                                1, pc, 0.0, nullptr);
        if (te[side] == nullptr) {
            // The new parameter curve has no tedge to own it yet, so it is freed separately from
            // the tedges already in the ring.
            ag_free(reinterpret_cast<void**>(&pc));
            void* r = ring;
            ag_ring_free_all(&r);
            return nullptr;
        }
        if (ring == nullptr)
            ring = te[side];
    }
    for (int side = 0; side < 4; ++side) {
        // On a closed direction the two opposite sides are the same curve in space: v closed pairs
        // side 2 with side 0, u closed pairs side 3 with side 1. The twins are linked even when no
        // edges are wanted.
        const bool closedTwin = (side == 2 && srf->formv > 0) || (side == 3 && srf->formu > 0);
        if (closedTwin) {
            AG_TEDGE* mate = te[side - 2];
            te[side]->twin = mate;
            mate->twin = te[side];
            if (withEdges != 0) {
                // The mate keeps the only 3-D edge, and this side runs against it, so its
                // parameter curve must be moved to the reversed domain together with setting
                // revedge.
                ag_curve_shift_param(static_cast<AG_CURVE*>(te[side]->pedge));
                te[side]->revedge = 1;
            }
        } else if (withEdges != 0) {
            te[side]->edge = ag_srf_side_curve(srf, side);
        }
    }
    return ag_boundary_new(nullptr, nullptr, nullptr, 0, ring);
}

int ag_boundary_count_twins(AG_BOUNDARY* b, int* other) {
    if (other != nullptr)
        *other = 0;
    if (b == nullptr)
        return 0;
    int count = 0;
    for (AG_TEDGE* te : agring::members(b->te0)) {
        // Both tedges of a seam inside one boundary are counted: a rectangle closed only in u
        // gives 2 and leaves *other at 0.
        if (te->twin == nullptr || te->twin == te)
            continue;
        ++count;
        if (te->twin->owner != b && other != nullptr)
            *other = 1;
    }
    return count;
}

int ag_face_count_open(AG_FACE* face, int firstOnly) {
    int count = 0;
    for (AG_TEDGE* te : tbFaceTedges(face)) {
        // A twinned tedge is already joined, and a collapsed side has no neighbour to join. The
        // pole test comes last because it has to examine control points.
        if (te->edge == nullptr || te->twin != nullptr || tbOnPole(te))
            continue;
        if (firstOnly != 0)
            return 1;
        ++count;
    }
    return count;
}

int ag_shell_count_open(AG_SHELL* shell, int firstOnly) {
    if (shell == nullptr)
        return 0;
    int sum = 0;
    for (AG_FACE* f : agring::members(shell->face0)) {
        sum += ag_face_count_open(f, firstOnly);
        // A positive firstOnly ends the walk at the first face with an open tedge.
        if (firstOnly > 0 && sum > 0)
            return 1;
    }
    return sum;
}

int ag_boundary_point_on_edge(const double* P, AG_BOUNDARY* b, AG_TEDGE** out, double* outT,
                              int* err) {
    if (err != nullptr)
        *err = 0;
    if (P == nullptr || b == nullptr)
        return 0;
    for (AG_TEDGE* te : agring::members(b->te0)) {
        // For a tedge without its own edge this is the twin's curve, and the parameter returned in
        // outT then refers to that curve. A tedge with no curve on either side is skipped.
        AG_CURVE* c = tbCurve(tbEdge(te));
        if (c == nullptr)
            continue;
        double t = 0.0;
        const int r = ag_point_on(c, P, ag_tol_point, &t);
        // A negative result is a failure, not a miss, and ends the search without trying the
        // remaining tedges.
        if (r < 0) {
            if (err != nullptr)
                *err = 1;
            return 0;
        }
        if (r == 0)
            continue;
        // Snapping may change t, so it comes before outT is written. At a corner shared by two
        // tedges the one met first from te0 is reported, with result 2.
        const int end = ag_curve_snap_to_end(c, &t);
        if (out != nullptr)
            *out = te;
        if (outT != nullptr)
            *outT = t;
        return end == -1 || end == 1 ? 2 : 1;
    }
    return 0;
}

int ag_face_point_on_edge(const double* P, AG_FACE* face, AG_TEDGE** out, double* outT, int* err) {
    if (err != nullptr)
        *err = 0;
    if (face == nullptr)
        return 0;
    for (AG_BOUNDARY* b : agring::members(face->ob)) {
        const int r = ag_boundary_point_on_edge(P, b, out, outT, err);
        // A result of 0 is ambiguous without err: only a caller that passes err has the search
        // stop at a failed boundary instead of going on to the next.
        if (r != 0 || (err != nullptr && *err != 0))
            return r;
    }
    return 0;
}

int ag_boundary_is_natural(AG_BOUNDARY* b, AG_SURFACE* srf) {
    double d[4];
    if (b == nullptr || b->te0 == nullptr || !tbDomain(srf, d))
        return 0;
    double corner[4][3] = {};
    // The corners go round the rectangle, so neighbours differ in index parity and diagonal
    // corners, 0 and 2 or 1 and 3, share it. The parity test on the edge ends depends on this
    // order.
    const double cuv[4][2] = {{d[0], d[1]}, {d[2], d[1]}, {d[2], d[3]}, {d[0], d[3]}};
    const int dim = srf->dim;
    // The corner and point buffers hold three coordinates.
    if (dim < 1 || dim > 3)
        return 0;
    for (int i = 0; i < 4; ++i) {
        double S[3] = {};
        if (ag_srf_point(cuv[i][0], cuv[i][1], srf, S) < 0)
            return 0;
        for (int k = 0; k < dim; ++k)
            corner[i][k] = S[k];
    }
    // On a closed or collapsed surface several corners can coincide in space, which makes the
    // matched index ambiguous, so the parity test is kept for plain surfaces.
    const bool plain = srf->formu <= 0 && srf->formv <= 0 && srf->poleu <= 0 && srf->polev <= 0;
    AG_TEDGE* te = b->te0;
    for (int count = 0;; ++count) {
        // Reached only when the ring has not returned to te0 after four tedges.
        if (count == 4)
            return 0;
        AG_CURVE* pc = tbCurve(te->pedge);
        // One B-spline with n + m = 2 control points is a straight segment in the parameter plane.
        if (pc == nullptr || pc->nbs != 1 || pc->bs0->m != 1 || pc->bs0->n != 1)
            return 0;
        // A tedge without a 3-D curve, as on a collapsed side, skips the corner test.
        if (AG_CURVE* ec = tbCurve(tbEdge(te)); ec != nullptr) {
            if (ec->nbs != 1 || ec->bs0->dim != dim)
                return 0;
            AG_SPLINE* bs = ec->bs0;
            const AG_CNODE* last = bs->node0;
            // There are n + m control points, so the last is n + m - 1 steps from the first: with
            // m = 3 and n = 2, four steps.
            for (int i = 0; i < bs->n + bs->m - 1 && last->next != nullptr; ++i)
                last = last->next;
            int idx[2] = {-1, -1};
            const AG_CNODE* ends[2] = {bs->node0, last};
            for (int e = 0; e < 2; ++e) {
                double X[3] = {};
                tbCtl(bs, ends[e], X);
                for (int c = 3; c >= 0 && idx[e] < 0; --c) {
                    double s = 0.0;
                    for (int k = 0; k < dim; ++k)
                        s += std::fabs(X[k] - corner[c][k]);
                    if (s <= ag_tol_point)
                        idx[e] = c;
                }
                if (idx[e] < 0)
                    return 0;
            }
            // Equal parity means the edge joins diagonal corners or returns to its starting
            // corner, so it is not a side of the rectangle.
            if (plain && (idx[0] % 2) == (idx[1] % 2))
                return 0;
        }
        te = te->next;
        if (te == b->te0)
            return 1;
        if (te == nullptr)
            return 0;
    }
}

int ag_face_is_untrimmed(AG_FACE* face) {
    // A single boundary must point to itself through next; any other value means more boundaries
    // or an unclosed ring.
    if (face == nullptr || face->ob == nullptr || face->ob->next != face->ob ||
        face->ob->btype != 0)
        return 0;
    return ag_boundary_is_natural(face->ob, static_cast<AG_SURFACE*>(face->srf));
}

void ag_face_reset_gcon(AG_FACE* face, int mode) {
    for (AG_TEDGE* te : tbFaceTedges(face)) {
        if (mode == 1) {
            if (te->twin == nullptr)
                te->gcon = -1;
        } else if (mode == 2) {
            if (te->gcon != -2)
                te->gcon = -1;
        } else {
            // This mode also writes to twins, which may belong to other faces; the two modes above
            // change only this face's tedges.
            te->gcon = -1;
            if (te->twin != nullptr)
                te->twin->gcon = -1;
        }
    }
}

namespace {

// Shifts a parameter curve so that it starts at 0, or ends at 0 when it
// runs against its edge.
void tbNormalisePcurve(AG_TEDGE* te) {
    AG_CURVE* pc = tbCurve(te->pedge);
    double dom[2];
    if (pc == nullptr || ag_curve_domain(pc, dom) != 0)
        return;
    // For a domain from 2 to 5 the start becomes 0 when the curve runs with its edge, giving 0 to
    // 3, and -3 when it runs against it, giving -3 to 0.
    const double start = te->revedge != 0 ? -(dom[1] - dom[0]) : 0.0;
    if (dom[0] != start)
        ag_curve_chain_params(start, pc);
}

} // namespace

void ag_face_normalise_edges(AG_FACE* face, int* err) {
    if (err != nullptr)
        *err = 0;
    if (face == nullptr)
        return;
    int status = 0;
    (void)ag_face_make_mono(face, &status);
    if (status != 0) {
        if (err != nullptr)
            *err = status;
        return;
    }
    // The tedges are listed only after the monotone step, so the loop sees the rings as that step
    // left them.
    for (AG_TEDGE* te : tbFaceTedges(face)) {
        AG_CURVE* edge = tbCurve(tbEdge(te));
        if (edge == nullptr)
            continue;
        // A twin shares the curve and depends on its direction, so only an unshared edge owned by
        // this tedge is turned. revedge must be cleared before the parameter curve is normalised
        // below, since it decides which end lands on 0.
        if (te->revedge != 0 && te->twin == nullptr && te->edge != nullptr) {
            ag_curve_reverse(edge);
            te->revedge = 0;
        }
        double dom[2];
        if (ag_curve_domain(edge, dom) == 0 && dom[0] != 0.0)
            ag_curve_chain_params(0.0, edge);
        tbNormalisePcurve(te);
        // A twin in the same face is visited again later; its curve then already starts at the
        // right value and is left alone.
        if (te->twin != nullptr)
            tbNormalisePcurve(te->twin);
    }
}

int ag_tedge_iso_side(AG_TEDGE* te, AG_SURFACE* srf) {
    double d[4];
    AG_CURVE* pc = te != nullptr ? tbCurve(te->pedge) : nullptr;
    if (pc == nullptr || !tbDomain(srf, d))
        return -1;
    // Side 0: v = V0, 1: u = U1, 2: v = V1, 3: u = U0; "beyond" is outside
    // the rectangle.
    const int coord[4] = {1, 0, 1, 0};
    const double value[4] = {d[1], d[2], d[3], d[0]};
    // The sign makes the distance from the side positive towards the inside. With u1 = 10, a point
    // at u = 9 gives 1 and rules side 1 out, while u = 10.5 gives -0.5 and is accepted.
    const double sense[4] = {1.0, -1.0, -1.0, 1.0};
    // Sides are tried in order, so a curve shrunk to a corner, which fits two sides, reports the
    // lower number.
    for (int side = 0; side < 4; ++side) {
        bool all = true;
        for (AG_SPLINE* bs : agring::members(pc->bs0)) {
            int count = 0;
            for (AG_CNODE* nd = bs->node0; nd != nullptr && count < bs->n + bs->m && all;
                 nd = nd->next, ++count) {
                if (nd->Pw == nullptr)
                    return -1;
                double P[3];
                // Finiteness is tested explicitly because a comparison with NaN is false and would
                // otherwise pass as lying on the side.
                tbCtl(bs, nd, P);
                // Inside by at most ag_eps10, or anywhere beyond the side.
                if (!std::isfinite(P[coord[side]]) ||
                    sense[side] * (P[coord[side]] - value[side]) > ag_eps10)
                    all = false;
            }
            if (!all)
                break;
        }
        if (all)
            return side;
    }
    return -1;
}
