/*
 * Rewires the trimming loops of faces: it inserts chains of tedges into a loop, joins or splits
 * loops, divides a face in two and merges two faces into one. Tedges form rings through next and
 * prev, with owner naming their boundary, and boundaries form rings that hang from face->ob. An
 * edit saves the links it will overwrite, relinks, then refreshes owners and marks boxes stale;
 * types and face boxes follow, since they depend on finished rings. Chain records used for
 * inserting, joining and splitting by chains end up empty but are not freed here. In the splits, a
 * 0 return with status untouched means nothing was relinked, while later failures set status and
 * leave the links as they then stand.
 */
#include "Components/Geometry/Surfaces/agFaceSurgery.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Objects/agBoundary.h"
#include "Components/Geometry/Projection/agUvParity.h"
#include "Components/Geometry/Surfaces/agEdgeContinuity.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfCut.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Rings handed to surgery may come from careless callers: every walk is
// bounded so that a broken ring ends the walk instead of looping.
constexpr int kFaceSurgeryWalkLimit = 1 << 20;

// Takes a snapshot of the ring in order, so callers can relink or free tedges while they iterate.
// An open run ends at its null next, and a null start gives an empty list.
std::vector<AG_TEDGE*> faceSurgeryTedges(AG_TEDGE* first) {
    std::vector<AG_TEDGE*> out;
    AG_TEDGE* te = first;
    while (te != nullptr && static_cast<int>(out.size()) < kFaceSurgeryWalkLimit) {
        out.push_back(te);
        te = te->next;
        if (te == first)
            break;
    }
    return out;
}

// The same snapshot for boundaries. faceSurgeryMoveHoles and ag_faces_merge depend on it, because
// they move or free boundaries of the very ring they are going through.
std::vector<AG_BOUNDARY*> faceSurgeryBoundaries(AG_BOUNDARY* first) {
    std::vector<AG_BOUNDARY*> out;
    AG_BOUNDARY* b = first;
    while (b != nullptr && static_cast<int>(out.size()) < kFaceSurgeryWalkLimit) {
        out.push_back(b);
        b = b->next;
        if (b == first)
            break;
    }
    return out;
}

// Turns the first coordinate's interval inside out (1 to -1), which marks the box as out of date
// without freeing it. Boxes without storage are left alone.
void faceSurgeryBoxStale(AG_BOX* box) {
    if (box != nullptr && box->min != nullptr && box->max != nullptr) {
        box->min[0] = 1.0;
        box->max[0] = -1.0;
    }
}

// The splines of a curve form a ring, so the one before the first is the last; for a single spline
// that is the spline itself.
AG_SPLINE* faceSurgeryLastSpline(AG_CURVE* c) {
    return c == nullptr || c->bs0 == nullptr ? nullptr : c->bs0->prev;
}

// Moves the spline's start (end 0) or end (1) onto a plain 2-D point. The
// end is clamped first, so that its end point is its first or last control
// point and nothing inside the spline moves; the point is written in the
// spline's own rational form.
void faceSurgerySetEnd(AG_SPLINE* bs, int end, const double* P) {
    if (bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr)
        return;
    ag_spline_check_ends(bs, end == 0 ? -1 : 1);
    double* Pw = end == 0 ? bs->node0->Pw : ag_spline_last_point(bs);
    if (Pw == nullptr)
        return;
    // A homogeneous control point stores its coordinates multiplied by the weight. With weight 2
    // the point (3, 4) is written as (6, 8); the weight itself stays as it was.
    const double w = bs->rat == AG_RAT_HOMOGENEOUS ? Pw[bs->dim] : 1.0;
    for (int i = 0; i < bs->dim && i < 2; ++i)
        Pw[i] = P[i] * w;
    faceSurgeryBoxStale(bs->box);
}

// Evaluates the parameter curve at one end of its domain. A missing curve, a failed evaluation or
// a non-finite result gives false, and uv must then not be used.
bool faceSurgeryPedgeEnd(AG_TEDGE* te, int atEnd, double* uv) {
    auto* pc = te == nullptr ? nullptr : static_cast<AG_CURVE*>(te->pedge);
    double dom[2];
    if (pc == nullptr || ag_curve_domain(pc, dom) != 0)
        return false;
    return ag_eval_point(atEnd != 0 ? dom[1] : dom[0], pc, uv) == 0 && std::isfinite(uv[0]) &&
           std::isfinite(uv[1]);
}

// Run this once the ring is closed: it walks from te0, so a tedge not yet linked in would keep its
// old owner. The box goes stale because the contents have changed.
void faceSurgeryOwn(AG_BOUNDARY* b) {
    for (AG_TEDGE* te : faceSurgeryTedges(b->te0))
        te->owner = b;
    faceSurgeryBoxStale(b->box);
}

// The face box is a plain copy of the surface's box, so it has to be refreshed after trimming, not
// before.
void faceSurgeryFaceBox(AG_FACE* f) {
    AG_BOX* sb = f->srf != nullptr ? ag_box_of(f->srf) : nullptr;
    if (sb == nullptr)
        return;
    if (f->box == nullptr)
        f->box = ag_box_new(3);
    if (f->box != nullptr)
        ag_box_copy(sb, f->box, 3);
}

// Cuts the face's surface down to its outer loop's parameter box (clipped
// to the surface's domain).
void faceSurgeryTrim(AG_FACE* f) {
    auto* srf = static_cast<AG_SURFACE*>(f->srf);
    if (srf == nullptr || f->ob == nullptr)
        return;
    // Marked stale first, so that the box asked for next is worked out from the tedges now in the
    // loop rather than from those before the surgery.
    faceSurgeryBoxStale(f->ob->box);
    AG_BOX* bb = ag_boundary_param_box(f->ob);
    double u[2], v[2];
    if (bb == nullptr || !ag_box_valid(bb) || ag_srf_domain(srf, u, v) != 0)
        return;
    // The intersection of loop box and domain: a loop from u = 0.2 to 1.3 on a surface with domain
    // 0 to 1 trims to 0.2 to 1. An empty or zero-width result leaves the surface uncut.
    const double lo[2] = {std::max(bb->min[0], u[0]), std::max(bb->min[1], v[0])};
    const double hi[2] = {std::min(bb->max[0], u[1]), std::min(bb->max[1], v[1])};
    if (lo[0] < hi[0] && lo[1] < hi[1])
        ag_srf_trim_to_domain(lo, hi, srf);
}

// Holes of `from` (other than its first boundary and `keep`) whose first
// parameter point lies inside `loop` move to face `to`. 0, or -1 when the
// inside test fails.
int faceSurgeryMoveHoles(AG_FACE* from, AG_BOUNDARY* keep, AG_BOUNDARY* loop, AG_FACE* to) {
    for (AG_BOUNDARY* h : faceSurgeryBoundaries(from->ob)) {
        if (h == from->ob || h == keep || h->te0 == nullptr)
            continue;
        double uv[2];
        // A hole whose start cannot be evaluated stays with its present face.
        if (!faceSurgeryPedgeEnd(h->te0, 0, uv))
            continue;
        int tangential = 0;
        // One point decides for the whole hole, which holds as long as holes do not cross the
        // loop. Only the result 1 moves the hole; values below -1 are failures and the rest leave
        // it in place.
        const int in = ag_boundary_uv_parity(uv[0], uv[1], loop->te0, 1, &tangential);
        if (in < -1)
            return -1;
        if (in == 1) {
            ag_boundary_move_to_ring(h, &to->ob);
            h->owner = to;
        }
    }
    return 0;
}

// Empties a chain record: its tedges now belong to somebody else.
void faceSurgeryEmpty(AG_BOUNDARY* chain) {
    if (chain != nullptr)
        chain->te0 = nullptr;
}

// Makes the chain's tedges an open run (first .. last) to be spliced.
bool faceSurgeryRun(AG_BOUNDARY* chain, AG_TEDGE** first, AG_TEDGE** last) {
    // The last tedge is found through te0->prev, so the chain must be linked as a ring; for a
    // single tedge, first and last are the same. The closing link from last to first remains until
    // the caller overwrites it.
    if (chain == nullptr || chain->te0 == nullptr || chain->te0->prev == nullptr)
        return false;
    *first = chain->te0;
    *last = chain->te0->prev;
    return true;
}

// Gives the new face its own copy of the surface, so that the two faces can later be trimmed to
// different domains. On failure the copy is released and null is returned.
AG_FACE* faceSurgeryNewFace(AG_FACE* f, AG_BOUNDARY* ring) {
    AG_SURFACE* copy = nullptr;
    if (f->srf != nullptr)
        copy = ag_srf_copy(static_cast<AG_SURFACE*>(f->srf), nullptr);
    if (f->srf != nullptr && copy == nullptr)
        return nullptr;
    AG_FACE* g = ag_face_new(nullptr, f, f->owner, copy, f->flipnorm, f->ftype, ring);
    if (g == nullptr) {
        ag_free(&copy);
        return nullptr;
    }
    // The constructor links the given ring's boundaries to the new face.
    for (AG_BOUNDARY* b : faceSurgeryBoundaries(g->ob)) {
        b->owner = g;
        faceSurgeryOwn(b);
    }
    return g;
}

} // namespace

// Compares the end of a with the start of b, so the order of arguments matters. The distance is
// the sum of both differences: offsets of 0.6 tolerances in u and in v add up to 1.2 and do not
// meet. Ends on opposite sides of a seam do not meet either, as their parameters differ.
int ag_tedges_meet(AG_TEDGE* a, AG_TEDGE* b) {
    double P[2], Q[2];
    if (!faceSurgeryPedgeEnd(a, 1, P) || !faceSurgeryPedgeEnd(b, 0, Q))
        return 0;
    return std::fabs(P[0] - Q[0]) + std::fabs(P[1] - Q[1]) <= ag_tol_param ? 1 : 0;
}

// Makes the two joins a to b and c to d, each skipped when a side is null. The inner pair gives
// way: b's start moves onto a's end and c's end onto d's start, while a and d keep their shape at
// the join. The argument order therefore decides which curves are bent to close a small gap.
void ag_tedge_chains_splice(AG_TEDGE* a, AG_TEDGE* b, AG_TEDGE* c, AG_TEDGE* d) {
    if (a != nullptr && b != nullptr) {
        b->prev = a;
        a->next = b;
        double P[2];
        auto* pc = static_cast<AG_CURVE*>(b->pedge);
        if (pc != nullptr && pc->bs0 != nullptr && faceSurgeryPedgeEnd(a, 1, P)) {
            faceSurgerySetEnd(pc->bs0, 0, P);
            faceSurgeryBoxStale(pc->box);
        }
        if (b->owner != nullptr)
            faceSurgeryBoxStale(b->owner->box);
    }
    if (c != nullptr && d != nullptr) {
        c->next = d;
        d->prev = c;
        double P[2];
        auto* pc = static_cast<AG_CURVE*>(c->pedge);
        AG_SPLINE* last = faceSurgeryLastSpline(pc);
        if (last != nullptr && faceSurgeryPedgeEnd(d, 0, P)) {
            faceSurgerySetEnd(last, 1, P);
            faceSurgeryBoxStale(pc->box);
        }
        if (c->owner != nullptr)
            faceSurgeryBoxStale(c->owner->box);
    }
}

// Exchanges what the loops contain, while each record keeps its place in its ring and its face.
// Pointers to the records stay valid but now lead to the other loop, so the tedges' owners are set
// again.
void ag_boundary_swap_contents(AG_BOUNDARY* a, AG_BOUNDARY* b) {
    if (a == nullptr || b == nullptr || a == b)
        return;
    std::swap(a->te0, b->te0);
    std::swap(a->box, b->box);
    std::swap(a->btype, b->btype);
    faceSurgeryOwn(a);
    faceSurgeryOwn(b);
}

AG_BOUNDARY* ag_boundary_reversed_copy(AG_BOUNDARY* bd) {
    if (bd == nullptr || bd->te0 == nullptr)
        return nullptr;
    const std::vector<AG_TEDGE*> olds = faceSurgeryTedges(bd->te0);
    AG_TEDGE* ring = nullptr;
    std::vector<AG_TEDGE*> made;
    // Walking backwards while reversing each curve keeps the copy head to tail: a, b, c becomes
    // c', b', a'. The revedge flag is flipped as well, because the tedge now runs the other way
    // along its edge.
    for (auto it = olds.rbegin(); it != olds.rend(); ++it) {
        AG_TEDGE* old = *it;
        AG_CURVE* pc = nullptr;
        if (old->pedge != nullptr) {
            pc = ag_curve_copy(static_cast<AG_CURVE*>(old->pedge), nullptr);
            if (pc == nullptr)
                break;
            ag_curve_reverse(pc);
        }
        AG_TEDGE* te =
            ag_tedge_new(ring, nullptr, nullptr, nullptr, old->e_tol, old->revedge == 0 ? 1 : 0,
                         old->gcon, old->mono, pc, old->pe_tol, nullptr);
        if (te == nullptr) {
            ag_free(&pc);
            break;
        }
        te->twin = old;
        made.push_back(te);
        if (ring == nullptr)
            ring = te;
    }
    // The source tedges are changed only after this check, so a copy that fails halfway is freed
    // and leaves the original boundary and its twins as they were.
    if (made.size() != olds.size()) {
        ag_ring_free_all(reinterpret_cast<void**>(&ring));
        return nullptr;
    }
    // Reversing a loop turns an outer one (0) into a hole (1) and the other way round; other types
    // are kept.
    const int type = bd->btype == 0 ? 1 : bd->btype == 1 ? 0 : bd->btype;
    AG_BOUNDARY* nb = ag_boundary_new(nullptr, nullptr, nullptr, type, ring);
    if (nb == nullptr) {
        ag_ring_free_all(reinterpret_cast<void**>(&ring));
        return nullptr;
    }
    nb->owner = bd->owner;
    for (size_t i = 0; i < made.size(); ++i) {
        // Copies were made in reverse order, so the indices run against each other: of three
        // tedges, made[0] pairs with olds[2].
        AG_TEDGE* old = olds[olds.size() - 1 - i];
        old->twin = made[i];
        old->gcon = -2;
        made[i]->gcon = -2;
        made[i]->owner = nb;
    }
    // Reversal does not change the area covered, so a valid box can be copied instead of computed
    // again.
    if (bd->box != nullptr && ag_box_valid(bd->box)) {
        if (nb->box == nullptr)
            nb->box = ag_box_new(2);
        if (nb->box != nullptr)
            ag_box_copy(bd->box, nb->box, 2);
    }
    return nb;
}

int ag_boundary_insert_chains(AG_BOUNDARY* chainA, AG_BOUNDARY* chainB, AG_TEDGE* t) {
    if (t == nullptr || t->owner == nullptr || t->next == nullptr)
        return 0;
    AG_BOUNDARY* R = t->owner;
    // Read before any relinking, since the first chain overwrites t->next. The result runs t, A,
    // B, after; if t is alone in its loop, after is t itself and the ring still closes. Unlike
    // ag_tedge_chains_splice, no end points are moved.
    AG_TEDGE* after = t->next;
    AG_TEDGE* cursor = t;
    for (AG_BOUNDARY* chain : {chainA, chainB}) {
        AG_TEDGE *f = nullptr, *l = nullptr;
        if (!faceSurgeryRun(chain, &f, &l))
            continue;
        cursor->next = f;
        f->prev = cursor;
        cursor = l;
        faceSurgeryEmpty(chain);
    }
    cursor->next = after;
    after->prev = cursor;
    faceSurgeryOwn(R);
    return 1;
}

int ag_face_add_inner_loop(AG_FACE* face, AG_BOUNDARY* bdB, AG_BOUNDARY* chainA) {
    if (face == nullptr || bdB == nullptr)
        return 0;
    AG_TEDGE *af = nullptr, *al = nullptr, *bf = nullptr, *bl = nullptr;
    const bool hasA = faceSurgeryRun(chainA, &af, &al);
    const bool hasB = faceSurgeryRun(bdB, &bf, &bl);
    // Two chains close into one ring: A, then B, then back to A. With only one of them its own
    // ring is already closed, and bdB merely takes over A's tedges when B has none.
    if (hasA && hasB) {
        al->next = bf;
        bf->prev = al;
        bl->next = af;
        af->prev = bl;
        bdB->te0 = af;
    } else if (hasA) {
        bdB->te0 = af;
    }
    faceSurgeryEmpty(chainA);
    // A record not yet in a ring becomes a ring of one, so that it has valid neighbours when it is
    // moved into the face's ring.
    if (bdB->next == nullptr || bdB->prev == nullptr)
        bdB->next = bdB->prev = bdB;
    if (face->ob != bdB)
        ag_boundary_move_to_ring(bdB, &face->ob);
    bdB->owner = face;
    bdB->btype = 1;
    faceSurgeryOwn(bdB);
    return 1;
}

// Joins two different loops of one face into one. With p = 1 in loop 1, 2 and q = 7 in loop 7, 8
// the result is 1, A, 8, 7, B, 2. Rp receives everything and Rq is freed.
int ag_boundaries_merge_by_chains(AG_BOUNDARY* chainA, AG_BOUNDARY* chainB, AG_TEDGE* p,
                                  AG_TEDGE* q) {
    if (p == nullptr || q == nullptr || p->owner == nullptr || q->owner == nullptr ||
        p->owner == q->owner || p->owner->owner != q->owner->owner)
        return 0;
    AG_BOUNDARY* Rp = p->owner;
    AG_BOUNDARY* Rq = q->owner;
    AG_FACE* face = Rp->owner;
    // Both successors are saved here because the first splice overwrites p->next, which the second
    // one needs as its far end.
    AG_TEDGE* pNext = p->next;
    AG_TEDGE* qNext = q->next;
    AG_TEDGE *af = nullptr, *al = nullptr, *bf = nullptr, *bl = nullptr;
    const bool hasA = faceSurgeryRun(chainA, &af, &al);
    const bool hasB = faceSurgeryRun(chainB, &bf, &bl);
    // p, chain A to the end of q, q's loop round to q, chain B back to the
    // end of p, p's loop.
    if (hasA) {
        // The chain lies in the inner positions, so its ends are moved onto the existing loops.
        // Without a chain the loops are linked directly and no curve is adjusted.
        ag_tedge_chains_splice(p, af, al, qNext);
    } else {
        p->next = qNext;
        qNext->prev = p;
    }
    if (hasB) {
        ag_tedge_chains_splice(q, bf, bl, pNext);
    } else {
        q->next = pNext;
        pNext->prev = q;
    }
    faceSurgeryEmpty(chainA);
    faceSurgeryEmpty(chainB);
    // Two holes join into a hole; any other pair includes an outer loop, so the result is outer.
    // face->ob is then set to Rp, because it may have pointed to the record being freed.
    const bool bothHoles = Rp->btype == 1 && Rq->btype == 1;
    // Emptied before it is freed, so that the record no longer refers to tedges that are now part
    // of Rp.
    Rq->te0 = nullptr;
    Rp->te0 = p;
    faceSurgeryOwn(Rp);
    Rp->btype = bothHoles ? 1 : 0;
    ag_free(&Rq);
    if (!bothHoles && face != nullptr)
        face->ob = Rp;
    ag_boundary_param_box(Rp);
    return 1;
}

// Splits one loop into two and gives one of them to a new face. Chain A leads from the end of p to
// the end of q, chain B back. For loop 1, 2, 3, 4 with p = 1 and q = 3, the two loops are B, 2, 3
// and A, 4, 1.
int ag_face_split_by_chains(int flip, AG_BOUNDARY* chainA, AG_BOUNDARY* chainB, AG_TEDGE* p,
                            AG_TEDGE* q, int trim, int* status) {
    if (p == nullptr || q == nullptr || p->owner == nullptr || p->owner != q->owner ||
        p->owner->owner == nullptr)
        return 0;
    AG_BOUNDARY* R = p->owner;
    AG_FACE* F = R->owner;
    AG_BOUNDARY* A = chainA;
    // When both chains start and end at the same corner, one closes on itself and the other goes
    // through the old loop. The swap makes the counter-clockwise chain (type 0) the one that
    // closes alone.
    AG_BOUNDARY* B = chainB;
    if (p == q && A != nullptr && A->btype == 0)
        std::swap(A, B);
    AG_TEDGE *af = nullptr, *al = nullptr, *bf = nullptr, *bl = nullptr;
    if (!faceSurgeryRun(A, &af, &al) || !faceSurgeryRun(B, &bf, &bl))
        return 0;
    AG_TEDGE* pNext = p->next;
    AG_TEDGE* qNext = q->next;
    if (p == q) {
        // B closes on itself at the end of p.
        ag_tedge_chains_splice(bl, bf, bl, bf);
        R->te0 = bf;
    } else {
        // Here the loop's own tedges are in the inner positions, so their ends move onto the
        // chains, the reverse of what ag_boundaries_merge_by_chains does.
        ag_tedge_chains_splice(bl, pNext, q, bf);
        R->te0 = pNext;
    }
    faceSurgeryOwn(R);
    ag_tedge_chains_splice(al, qNext, p, af);
    AG_BOUNDARY* N = ag_boundary_new(nullptr, nullptr, nullptr, 0, af);
    if (N == nullptr) {
        if (status != nullptr)
            *status = 1;
        return 0;
    }
    faceSurgeryOwn(N);
    faceSurgeryEmpty(A);
    faceSurgeryEmpty(B);
    R->btype = ag_boundary_classify(R);
    N->btype = ag_boundary_classify(N);
    // The new face is built on N, so a counter-clockwise loop found in R is handed over to N. A
    // nonzero flip forces the exchange whatever the types are.
    if (flip != 0 || R->btype == 0)
        ag_boundary_swap_contents(R, N);
    AG_FACE* G = faceSurgeryNewFace(F, N);
    if (G == nullptr) {
        if (status != nullptr)
            *status = 1;
        return 0;
    }
    // The loop kept in the face is its outer one when it runs
    // counter-clockwise; a clockwise one stays where it was.
    if (R->btype == 0 && F->ob != R)
        F->ob = R;
    // Holes inside the new face's loop go with it. R is excluded, as it is the loop that stays in
    // F. With flip set, no holes are moved.
    if (flip == 0 && faceSurgeryMoveHoles(F, R, N, G) != 0) {
        if (status != nullptr)
            *status = 1;
        return 0;
    }
    if (trim != 0) {
        faceSurgeryTrim(F);
        faceSurgeryTrim(G);
    }
    faceSurgeryFaceBox(F);
    faceSurgeryFaceBox(G);
    for (AG_TEDGE* te : faceSurgeryTedges(R->te0)) {
        // A twin in the same loop does not cross the split, so only pairs leading to another loop
        // are looked at. Of these only pairs at -2 are set to 1, on both sides together; other
        // values are kept.
        if (te->twin == nullptr || te->twin == te || te->twin->owner == R)
            continue;
        int err = 0;
        const int g = ag_tedge_gcon(te, &err);
        if (err != 0) {
            if (status != nullptr)
                *status = err;
            return 0;
        }
        if (g == -2) {
            te->gcon = 1;
            te->twin->gcon = 1;
        }
    }
    return 1;
}

int ag_face_split_by_chains_trim(int flip, AG_BOUNDARY* chainA, AG_BOUNDARY* chainB, AG_TEDGE* p,
                                 AG_TEDGE* q, int* status) {
    return ag_face_split_by_chains(flip, chainA, chainB, p, q, 1, status);
}

// Splits along a closed loop that does not touch the trimming: `hole` bounds the face from inside
// and `outer` becomes the new face's outer loop.
int ag_face_split_by_loop(AG_FACE* face, AG_BOUNDARY* hole, AG_BOUNDARY* outer, int trim,
                          int* status) {
    if (face == nullptr || hole == nullptr || outer == nullptr || hole->te0 == nullptr ||
        outer->te0 == nullptr)
        return 0;
    if (hole->next == nullptr || hole->prev == nullptr)
        hole->next = hole->prev = hole;
    ag_boundary_move_to_ring(hole, &face->ob);
    hole->owner = face;
    hole->btype = 1;
    faceSurgeryOwn(hole);
    if (outer->next == nullptr || outer->prev == nullptr)
        outer->next = outer->prev = outer;
    outer->btype = 0;
    AG_FACE* G = faceSurgeryNewFace(face, outer);
    if (G == nullptr) {
        if (status != nullptr)
            *status = 1;
        return 0;
    }
    // `hole` has to be named as the one to keep, since it was just linked into this face and would
    // otherwise be tested against `outer` and perhaps moved.
    if (faceSurgeryMoveHoles(face, hole, outer, G) != 0) {
        if (status != nullptr)
            *status = 1;
        return 0;
    }
    // Only the new face is trimmed: the old one keeps its outer loop, and with it the parameter
    // box its surface was cut to.
    if (trim != 0)
        faceSurgeryTrim(G);
    faceSurgeryFaceBox(G);
    for (AG_TEDGE* te : faceSurgeryTedges(hole->te0)) {
        te->gcon = 1;
        if (te->twin != nullptr)
            te->twin->gcon = 1;
    }
    return 1;
}

int ag_face_split_by_loop_trim(AG_FACE* face, AG_BOUNDARY* hole, AG_BOUNDARY* outer, int* status) {
    return ag_face_split_by_loop(face, hole, outer, 1, status);
}

int ag_tedge_pair_delete(AG_TEDGE** tedge) {
    if (tedge == nullptr || *tedge == nullptr)
        return 0;
    AG_TEDGE* te = *tedge;
    // A tedge that is its own twin counts as having none; otherwise it would be unlinked and freed
    // twice.
    AG_TEDGE* twin = te->twin != te ? te->twin : nullptr;
    te->twin = nullptr;
    if (twin != nullptr) {
        twin->twin = nullptr;
        // One 3-D edge serves the pair: keep it on one side only.
        if (te->edge == nullptr) {
            te->edge = twin->edge;
            twin->edge = nullptr;
        }
    }
    for (AG_TEDGE* x : {te, twin}) {
        if (x == nullptr)
            continue;
        AG_BOUNDARY* b = x->owner;
        // A lone tedge leaves its boundary empty. In an open run, the neighbour's pointer is
        // cleared so that it does not lead to freed storage.
        if (x->next == x || x->next == nullptr || x->prev == nullptr) {
            if (b != nullptr && b->te0 == x)
                b->te0 = nullptr;
            if (x->next != nullptr && x->next != x)
                x->next->prev = nullptr;
            if (x->prev != nullptr && x->prev != x)
                x->prev->next = nullptr;
        } else {
            // Links the neighbours to each other although their ends may no longer meet.
            // ag_faces_merge relies on ag_boundary_split_loops to find such breaks afterwards.
            x->prev->next = x->next;
            x->next->prev = x->prev;
            if (b != nullptr && b->te0 == x)
                b->te0 = x->next;
        }
        if (b != nullptr)
            faceSurgeryBoxStale(b->box);
        x->next = x->prev = nullptr;
        x->owner = nullptr;
    }
    ag_free(&te);
    ag_free(&twin);
    *tedge = nullptr;
    return 0;
}

// Missing input also gives -1, the value ag_faces_merge accepts for a shared tedge.
int ag_tedge_side_of_srf(AG_TEDGE* tedge, AG_SURFACE* srf) {
    if (tedge == nullptr || srf == nullptr)
        return -1;
    return ag_tedge_iso_side(tedge, srf);
}

// Finds the longest run of meeting tedges around t. Returns 2 when the ring is connected all
// round, 1 when the run takes in the whole ring but for one break, and 0 when other tedges remain.
// In a ring a, b, c, d broken only between b and c, starting at a gives first c, end b and result
// 1; a second break between d and a gives a, b and 0.
int ag_tedge_run_around(AG_TEDGE** end, AG_TEDGE** first, AG_TEDGE* t) {
    if (t == nullptr)
        return 0;
    AG_TEDGE* f = t;
    for (int steps = 0; steps < kFaceSurgeryWalkLimit; ++steps) {
        AG_TEDGE* pr = f->prev;
        if (pr == nullptr || !ag_tedges_meet(pr, f))
            break;
        if (pr == t) {
            if (first != nullptr)
                *first = t;
            if (end != nullptr)
                *end = t->prev;
            return 2;
        }
        f = pr;
    }
    if (first != nullptr)
        *first = f;
    AG_TEDGE* e = t;
    for (int steps = 0; steps < kFaceSurgeryWalkLimit; ++steps) {
        AG_TEDGE* nx = e->next;
        if (nx == nullptr || nx == f || !ag_tedges_meet(e, nx))
            break;
        e = nx;
    }
    if (end != nullptr)
        *end = e;
    if (f == t->next)
        return 1;
    return e->next == f ? 1 : 0;
}

AG_BOUNDARY* ag_boundary_split_loops(AG_BOUNDARY* bd) {
    if (bd == nullptr)
        return bd;
    // The snapshot leaves out boundaries added below, which need no visit because each is already
    // a single run.
    for (AG_BOUNDARY* b : faceSurgeryBoundaries(bd)) {
        for (int guard = 0; b->te0 != nullptr && guard < kFaceSurgeryWalkLimit; ++guard) {
            AG_TEDGE *first = nullptr, *end = nullptr;
            const int r = ag_tedge_run_around(&end, &first, b->te0);
            if (r != 0) {
                // Starts the loop just after its break, so that the break lies between te0->prev
                // and te0. ag_faces_merge looks for it exactly there.
                if (r == 1 && first != nullptr)
                    b->te0 = first;
                break;
            }
            AG_TEDGE* before = first->prev;
            AG_TEDGE* after = end->next;
            if (before == nullptr || after == nullptr)
                break;
            // Takes the run out and closes it on itself, even if its ends do not meet; the
            // remainder is examined again on the next pass. Type 0 is provisional, and
            // ag_faces_merge classifies the loops anew.
            before->next = after;
            after->prev = before;
            b->te0 = after;
            first->prev = end;
            end->next = first;
            faceSurgeryBoxStale(b->box);
            AG_BOUNDARY* nb = ag_boundary_new(bd, nullptr, bd->owner, 0, first);
            if (nb == nullptr)
                break;
            nb->owner = bd->owner;
            faceSurgeryOwn(nb);
        }
    }
    return bd;
}

// Removes the edges shared by two faces and moves the second face's loops into the first, which
// keeps its own surface. Returns 0 without changes when no shared edge qualifies.
int ag_faces_merge(AG_FACE* faceA, AG_FACE** faceB) {
    if (faceA == nullptr || faceB == nullptr || *faceB == nullptr || *faceB == faceA)
        return 0;
    AG_FACE* B = *faceB;
    auto* srfA = static_cast<AG_SURFACE*>(faceA->srf);
    // Collected before anything is deleted, because deleting a pair changes the rings of both
    // faces.
    std::vector<AG_TEDGE*> shared;
    for (AG_BOUNDARY* b : faceSurgeryBoundaries(faceA->ob)) {
        for (AG_TEDGE* te : faceSurgeryTedges(b->te0)) {
            AG_TEDGE* tw = te->twin;
            if (tw == nullptr || tw == te || tw->owner == nullptr || tw->owner->owner != B)
                continue;
            int err = 0;
            if (ag_tedge_gcon(te, &err) <= 0 || err != 0)
                continue;
            if (ag_tedge_side_of_srf(te, srfA) != -1)
                continue;
            shared.push_back(te);
        }
    }
    if (shared.empty())
        return 0;
    for (AG_TEDGE* te : shared)
        ag_tedge_pair_delete(&te);
    if (faceA->ob != nullptr)
        ag_boundary_split_loops(faceA->ob);
    if (B->ob != nullptr)
        ag_boundary_split_loops(B->ob);
    for (AG_BOUNDARY* b : faceSurgeryBoundaries(B->ob)) {
        ag_boundary_move_to_ring(b, &faceA->ob);
        b->owner = faceA;
    }
    // Cleared so that freeing B below does not reach the loops that now belong to faceA.
    B->ob = nullptr;
    // Close open loops by splicing in loops that start where they end.
    for (AG_BOUNDARY* b : faceSurgeryBoundaries(faceA->ob)) {
        for (int guard = 0; b->te0 != nullptr && guard < kFaceSurgeryWalkLimit; ++guard) {
            AG_TEDGE* first = b->te0;
            AG_TEDGE* last = first->prev;
            if (last == nullptr || ag_tedges_meet(last, first))
                break;
            AG_BOUNDARY* match = nullptr;
            // An open loop's te0 is the start of its run, so comparing with o->te0 alone is
            // enough. If X ends where Y starts they become X, Y, and the next pass tests the end
            // of Y against the start of X.
            for (AG_BOUNDARY* o : faceSurgeryBoundaries(faceA->ob))
                if (o != b && o->te0 != nullptr && ag_tedges_meet(last, o->te0)) {
                    match = o;
                    break;
                }
            if (match == nullptr)
                break;
            AG_TEDGE* of = match->te0;
            AG_TEDGE* ol = of->prev;
            ag_tedge_chains_splice(last, of, ol, first);
            match->te0 = nullptr;
            faceSurgeryOwn(b);
        }
    }
    // Emptied records are freed only now, since the lists walked above still hold pointers to them
    // and skip them by their null te0.
    for (AG_BOUNDARY* b : faceSurgeryBoundaries(faceA->ob))
        if (b->te0 == nullptr) {
            b->owner = faceA;
            ag_free(&b);
        }
    AG_BOUNDARY* outer = nullptr;
    // Joining can turn former holes into an outer loop, so types are worked out again from the
    // finished rings, after owners and boxes have been renewed.
    for (AG_BOUNDARY* b : faceSurgeryBoundaries(faceA->ob)) {
        b->owner = faceA;
        faceSurgeryOwn(b);
        ag_boundary_param_box(b);
        b->btype = ag_boundary_classify(b);
        if (b->btype == 0)
            outer = b;
    }
    if (outer != nullptr)
        faceA->ob = outer;
    // Takes B out of its owner's ring of faces, moving face0 on when it pointed to B or clearing
    // it when B was the only face.
    if (B->next != nullptr && B->next != B && B->prev != nullptr) {
        B->prev->next = B->next;
        B->next->prev = B->prev;
        if (B->owner != nullptr && B->owner->face0 == B)
            B->owner->face0 = B->next;
    } else if (B->owner != nullptr && B->owner->face0 == B) {
        B->owner->face0 = nullptr;
    }
    // Left as a ring of one without owner, so that freeing it cannot disturb its former
    // neighbours.
    B->next = B->prev = B;
    B->owner = nullptr;
    ag_free(faceB);
    return 1;
}
