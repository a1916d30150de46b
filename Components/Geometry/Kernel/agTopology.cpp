/*
 * Builds, copies, reverses and cuts the ring-linked records of a boundary model: a shell holds a
 * ring of faces, a face holds a surface and a ring of boundaries, and a boundary holds a ring of
 * trimming edges. A trimming edge pairs a parameter curve (pedge) on its face's surface with an
 * optional 3D edge curve, and of two twins one may hold the edge for both. A non-zero revedge says
 * that the parameters of pedge and edge have opposite signs, so reversing either curve must toggle
 * it. Several steps go through ag_services entries, which are tested for null before they are
 * called.
 */
#include "Components/Geometry/Kernel/agTopology.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <unordered_map>
#include <vector>

// ---------------------------------------------------------------------------
// Records

AG_TEDGE* ag_tedge_make(AG_BOUNDARY* owner, void* edge, void* pedge) {
    // The new record is a ring of one, so linking it to others needs no null tests. It knows its
    // owner but is not entered in the owner's te0 ring; that is left to the caller.
    auto* te = static_cast<AG_TEDGE*>(ag_create(AG_TEDGE_ID));
    if (te == nullptr)
        return nullptr;
    te->next = te->prev = te;
    te->owner = owner;
    te->edge = edge;
    te->e_tol = 0;
    te->revedge = 0;
    te->gcon = -1;
    te->pedge = pedge;
    te->mono = 0;
    te->pe_tol = 0;
    te->twin = nullptr;
    return te;
}

// Takes over the given ring by pointing the owner of its trimming edges at the new boundary. The
// boundary itself is not linked into the ob ring of its face.
AG_BOUNDARY* ag_boundary_make(AG_FACE* owner, int btype, AG_TEDGE* ring) {
    auto* b = static_cast<AG_BOUNDARY*>(ag_create(AG_BOUNDARY_ID));
    if (b == nullptr)
        return nullptr;
    b->next = b->prev = b;
    b->owner = owner;
    b->btype = btype;
    b->te0 = ring;
    b->box = nullptr;
    for (AG_TEDGE* te : agring::members(ring))
        te->owner = b;
    return b;
}

// Holds the surface pointer as given, without copying it, and becomes the owner of the boundaries
// in the ring. The face starts outside any shell.
AG_FACE* ag_face_make(void* srf, AG_BOUNDARY* ring) {
    auto* f = static_cast<AG_FACE*>(ag_create(AG_FACE_ID));
    if (f == nullptr)
        return nullptr;
    f->next = f->prev = f;
    f->owner = nullptr;
    f->srf = srf;
    f->flipnorm = 0;
    f->ftype = 0;
    f->ob = ring;
    f->box = nullptr;
    for (AG_BOUNDARY* b : agring::members(ring))
        b->owner = f;
    return f;
}

AG_SHELL* ag_shell_make(AG_FACE* ring) {
    auto* s = static_cast<AG_SHELL*>(ag_create(AG_SHELL_ID));
    if (s == nullptr)
        return nullptr;
    s->next = s->prev = s;
    s->owner = nullptr;
    s->outer = 0;
    s->face0 = ring;
    s->box = nullptr;
    for (AG_FACE* f : agring::members(ring))
        f->owner = s;
    return s;
}

// Makes a face and places it in an existing ring. When both neighbours are given, before wins;
// with neither, the face stays a ring of one. The face0 of the owner is not changed here.
AG_FACE* ag_face_new(AG_FACE* before, AG_FACE* after, AG_SHELL* owner, void* srf, int flipnorm,
                     int ftype, AG_BOUNDARY* ring) {
    AG_FACE* f = ag_face_make(srf, ring);
    if (f == nullptr)
        return nullptr;
    f->owner = owner;
    f->flipnorm = flipnorm;
    f->ftype = ftype;
    if (before != nullptr)
        agring::linkBefore(f, before);
    else if (after != nullptr)
        agring::linkAfter(f, after);
    return f;
}

AG_BOUNDARY* ag_boundary_move_to_ring(AG_BOUNDARY* b, AG_BOUNDARY** head) {
    if (b == nullptr || head == nullptr)
        return b;
    // The owner is read first because its head pointer may name b. If it does, the head moves on
    // to what unlink returns, so that the face does not keep pointing at a boundary that has left
    // its ring.
    AG_FACE* owner = b->owner;
    AG_BOUNDARY* next = agring::unlink(b);
    if (owner != nullptr && owner->ob == b)
        owner->ob = next;
    agring::append(head, b);
    return b;
}

// Looks for a valid box in three steps: the one ag_box_of gives, the one stored on the boundary,
// and last the union of the boxes of the parameter curves. The union is kept in b->box, so the
// result belongs to the boundary and the caller must not free it. Null means that no parameter
// curve had a valid box.
AG_BOX* ag_boundary_param_box(AG_BOUNDARY* b) {
    if (b == nullptr)
        return nullptr;
    AG_BOX* box = ag_box_of(b);
    if (box != nullptr && ag_box_valid(box))
        return box;
    if (b->box != nullptr && ag_box_valid(b->box))
        return b->box;
    bool any = false;
    for (AG_TEDGE* te : agring::members(b->te0)) {
        AG_BOX* pb = te->pedge != nullptr ? ag_box_of(te->pedge) : nullptr;
        if (pb == nullptr || !ag_box_valid(pb))
            continue;
        if (b->box == nullptr && (b->box = ag_box_new(2)) == nullptr)
            return nullptr;
        // The first valid box is copied, not united, because b->box may be new or hold an invalid
        // older box whose limits must not enter the union.
        if (any)
            ag_box_union(b->box, pb, b->box, 2);
        else
            ag_box_copy(pb, b->box, 2);
        any = true;
    }
    return any ? b->box : nullptr;
}

void ag_boundary_append_tedge(AG_BOUNDARY* b, AG_TEDGE* te) {
    if (b == nullptr || te == nullptr)
        return;
    te->owner = b;
    agring::append(&b->te0, te);
}

namespace {

// Lists the trimming edges boundary by boundary in ring order. repair relies on this order being
// the same for a face and its copy.
std::vector<AG_TEDGE*> tedgesOfFace(AG_FACE* face) {
    std::vector<AG_TEDGE*> out;
    if (face == nullptr)
        return out;
    for (AG_BOUNDARY* b : agring::members(face->ob))
        for (AG_TEDGE* te : agring::members(b->te0))
            out.push_back(te);
    return out;
}

// An invalid box is treated like a missing one, so the copy starts without a box instead of
// inheriting unusable limits.
AG_BOX* boxCopy(const AG_BOX* box, int n) {
    if (box == nullptr || !ag_box_valid(box))
        return nullptr;
    AG_BOX* c = ag_box_new(n);
    if (c != nullptr)
        ag_box_copy(box, c, n);
    return c;
}

AG_CURVE* curveCopy(void* ob) {
    return ob != nullptr ? ag_curve_copy(static_cast<AG_CURVE*>(ob), nullptr) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Accessors

void* ag_tedge_pedge(AG_TEDGE* te) {
    return te != nullptr ? te->pedge : nullptr;
}

// Climbs from trimming edge to boundary to face, and gives null as soon as one of the links is
// missing.
AG_FACE* ag_tedge_face(AG_TEDGE* te) {
    return te != nullptr && te->owner != nullptr ? te->owner->owner : nullptr;
}

void* ag_face_surface(AG_FACE* face) {
    return face != nullptr ? face->srf : nullptr;
}

void* ag_tedge_edge(AG_TEDGE* te) {
    // The edge held by the trimming edge itself comes first; otherwise the twin's edge is used,
    // since a pair may store it on one side only.
    if (te == nullptr)
        return nullptr;
    if (te->edge != nullptr)
        return te->edge;
    return te->twin != nullptr ? te->twin->edge : nullptr;
}

namespace {

// Walks the loop to the nearest other trimming edge that has an edge of its own or through its
// twin. When no other has one, the walk comes round and returns te itself, even if te has no edge
// either.
AG_TEDGE* walkWithEdge(AG_TEDGE* te, bool forward) {
    AG_FACE* face = ag_tedge_face(te);
    if (te == nullptr || face == nullptr)
        return nullptr;
    // On a flipped face the loop is read against its links, so forward follows prev: forward true
    // with flipnorm 1 gives useNext false.
    const bool useNext = forward != (face->flipnorm != 0);
    AG_TEDGE* q = useNext ? te->next : te->prev;
    while (q != nullptr && q != te) {
        if (ag_tedge_edge(q) != nullptr)
            return q;
        q = useNext ? q->next : q->prev;
    }
    return q;
}

} // namespace

AG_TEDGE* ag_tedge_next_with_edge(AG_TEDGE* te) {
    return walkWithEdge(te, true);
}

AG_TEDGE* ag_tedge_prev_with_edge(AG_TEDGE* te) {
    return walkWithEdge(te, false);
}

// Counts from 1 at the head of the ring: trimming edges for a boundary, faces for a shell. Other
// classes, and a k outside the ring, give null.
void* ag_ring_nth(int k, void* ob) {
    if (ob == nullptr || k < 1)
        return nullptr;
    if (ag_class_id(ob) == AG_BOUNDARY_ID) {
        auto ring = agring::members(static_cast<AG_BOUNDARY*>(ob)->te0);
        return k <= static_cast<int>(ring.size()) ? ring[static_cast<size_t>(k - 1)] : nullptr;
    }
    if (ag_class_id(ob) == AG_SHELL_ID) {
        auto ring = agring::members(static_cast<AG_SHELL*>(ob)->face0);
        return k <= static_cast<int>(ring.size()) ? ring[static_cast<size_t>(k - 1)] : nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Singular trimming edges

int ag_q_te_sing(AG_TEDGE* te, int strict, double* point) {
    // Tells whether a trimming edge without edge and twin runs along a side of the domain that
    // collapses to a pole. The result is the side number plus 1 (1 low v, 2 high u, 3 high v, 4
    // low u), or 0. The parameter curve must be a single two-dimensional spline with m and n equal
    // to 1, so that its two end nodes P and Q are enough to judge it.
    if (te == nullptr || te->twin != nullptr || te->edge != nullptr)
        return 0;
    AG_FACE* face = ag_tedge_face(te);
    if (face == nullptr || face->srf == nullptr)
        return 0;
    auto* pc = static_cast<AG_CURVE*>(te->pedge);
    if (pc == nullptr || pc->nbs != 1 || pc->bs0 == nullptr || pc->dim != 2)
        return 0;
    AG_SPLINE* bs = pc->bs0;
    if (bs->m != 1 || bs->n != 1 || bs->node0 == nullptr || bs->noden == nullptr)
        return 0;
    const double* P = bs->node0->Pw;
    const double* Q = bs->noden->Pw;
    const double t0 = ag_knot(bs->node0), t1 = ag_knot(bs->noden);
    auto* srf = static_cast<AG_SURFACE*>(face->srf);
    double d[4];
    if (ag_domain(srf, d) != 0)
        return 0;
    const double U0 = d[0], V0 = d[1], U1 = d[2], V1 = d[3];
    // The closeness limits scale with the domain, so the test behaves alike for small and large
    // parameter ranges.
    const double eu = (U1 - U0) * AG_TOL_T, ev = (V1 - V0) * AG_TOL_T;
    // Without the service the surface's own flags are read: polev for sides 0 and 2, poleu for
    // sides 1 and 3. Bit 1 marks the low side of a direction and bit 2 the high side.
    auto pole = [&](int side) {
        if (ag_services.srf_side_is_pole != nullptr)
            return ag_services.srf_side_is_pole(srf, side) != 0;
        const int word = side == 0 || side == 2 ? srf->polev : srf->poleu;
        return (word & (side == 0 || side == 3 ? 1 : 2)) != 0;
    };
    auto eq = [](double a, double b) { return ag_v_eq_rel(&a, &b, 1) != 0; };
    int code = 0;
    // Equal u at both ends means a low-u or high-u side, equal v a low-v or high-v side. On a
    // domain of [0, 1] by [0, 1] with a pole at low v, a line from (0, 0) to (1, 0) differs in u,
    // agrees in v and lies at V0, so the code is 1. With strict set, the free coordinates of the
    // ends must also equal the end knots, in the order that belongs to the side; here that holds
    // for knots 0 and 1.
    if (std::fabs(P[0] - Q[0]) <= eu) {
        if (std::fabs(P[0] - U0) <= eu && pole(3))
            code = !strict || (eq(P[1], t1) && eq(Q[1], t0)) ? 4 : 0;
        else if (std::fabs(P[0] - U1) <= eu && pole(1))
            code = !strict || (eq(P[1], t0) && eq(Q[1], t1)) ? 2 : 0;
    } else if (std::fabs(P[1] - Q[1]) <= ev) {
        if (std::fabs(P[1] - V0) <= ev && pole(0))
            code = !strict || (eq(P[0], t0) && eq(Q[0], t1)) ? 1 : 0;
        else if (std::fabs(P[1] - V1) <= ev && pole(2))
            code = !strict || (eq(P[0], t1) && eq(Q[0], t0)) ? 3 : 0;
    }
    if (code != 0) {
        // Sets the surface's current node back to node0, even when no point is asked for.
        srf->node = srf->node0;
        if (point != nullptr)
            ag_srf_eval_point(P[0], P[1], srf, point);
    }
    return code;
}

// ---------------------------------------------------------------------------
// Edge to parameter-space parameters

namespace {

// Finds the parameter on te's parameter curve that belongs to the edge point C at edge parameter
// t. It projects C onto the surface, then the resulting (u, v) onto the parameter curve, and
// checks the result in space.
int pedgeParam(AG_TEDGE* te, double t, const double* C, double* out) {
    AG_FACE* face = ag_tedge_face(te);
    if (te->pedge == nullptr || face == nullptr || face->srf == nullptr)
        return -1;
    auto* srf = static_cast<AG_SURFACE*>(face->srf);
    // The parameter curve runs with the opposite sign when revedge is set, so t = 0.3 starts the
    // search at -0.3.
    const double c = te->revedge != 0 ? -t : t;
    double pc[2];
    if (ag_eval_point(c, te->pedge, pc) < 0)
        return -1;
    double uv[2] = {pc[0], pc[1]};
    const int r = ag_srf_project_point(srf, C, 40, uv);
    if (r < 0)
        return -1;
    // On a pole side every value of the coordinate along the side gives the same space point, so
    // the projection cannot determine it. That coordinate is taken from the parameter curve
    // instead: v for the u sides 2 and 4, u for the v sides 1 and 3.
    if (r == 2 || r == 4)
        uv[1] = pc[1];
    else if (r == 1 || r == 3)
        uv[0] = pc[0];
    double s = c;
    bool ok = ag_crv_project_point(te->pedge, uv, 40, &s) == 0;
    if (ok) {
        double q[2], S[3];
        ok = ag_eval_point(s, te->pedge, q) >= 0 && ag_srf_eval_point(q[0], q[1], srf, S) >= 0;
        // The allowed distance is the sum of the tolerances of the edge and the parameter curve,
        // but at least the point tolerance, so zero tolerances do not reject rounding noise.
        const double lim = te->e_tol + te->pe_tol > AG_TOL_PT ? te->e_tol + te->pe_tol : AG_TOL_PT;
        ok = ok && ag_v_dist(S, C, 3) <= lim;
    }
    // A failed or too distant result leads to a second projection from the same start value with 0
    // in place of 40. Its result is accepted without the distance check.
    if (!ok) {
        s = c;
        if (ag_crv_project_point(te->pedge, uv, 0, &s) != 0)
            return -1;
    }
    *out = s;
    return 0;
}

} // namespace

// Turns an edge parameter into the matching parameters on the parameter curves of te and its twin.
// Both searches start from the same space point C, which is evaluated once on the shared edge.
int ag_tedge_pedge_params(AG_TEDGE* te, double t, double* s, double* sTwin) {
    if (te == nullptr)
        return -1;
    void* edge = ag_tedge_edge(te);
    // Without an edge there is nothing to project, and t is taken to be the parameter of the
    // parameter curve already.
    if (edge == nullptr) {
        if (s != nullptr)
            *s = t;
        if (sTwin != nullptr)
            *sTwin = -t;
        return sTwin != nullptr ? -1 : 0;
    }
    double C[3];
    if (ag_eval_point(t, edge, C) < 0)
        return -1;
    if (s != nullptr && pedgeParam(te, t, C, s) != 0)
        return -1;
    if (sTwin != nullptr) {
        // A missing twin is no failure: sTwin stays unwritten, so callers must look at te->twin
        // before they read it.
        if (te->twin == nullptr)
            return 0;
        if (pedgeParam(te->twin, t, C, sTwin) != 0)
            return -1;
    }
    return 0;
}

int ag_tedge_project_point(AG_TEDGE* te, const double* P, double* t, double* s, double* sTwin) {
    void* edge = ag_tedge_edge(te);
    if (edge == nullptr || t == nullptr)
        return -1;
    double x = 0;
    if (ag_crv_project_point(edge, P, 0, &x) != 0)
        return -1;
    *t = x;
    // t is already stored at this point, so it holds the edge parameter even when the search on
    // the parameter curves then returns -1.
    if (s != nullptr || sTwin != nullptr)
        return ag_tedge_pedge_params(te, x, s, sTwin);
    return 0;
}

// ---------------------------------------------------------------------------
// Curves of a boundary

namespace {

// Appends piece (consumed) to result (created when null).
AG_CURVE* appendPiece(AG_CURVE* result, AG_CURVE* piece) {
    // A null piece leaves the result as it was, so callers can pass trimming edges that have no
    // curve.
    if (piece == nullptr)
        return result;
    if (result == nullptr)
        return piece;
    ag_curve_join(result, piece);
    ag_free(&piece);
    return result;
}

} // namespace

// Joins copies of the edges in loop order into one new curve, or gives null when the boundary has
// none. This is not a pure query: edges that run against the loop are reversed in the model
// itself. With gcon at -2 an edge held only by the twin is left out.
AG_CURVE* ag_boundary_edge_curve(AG_BOUNDARY* b) {
    if (b == nullptr)
        return nullptr;
    AG_CURVE* result = nullptr;
    for (AG_TEDGE* te : agring::members(b->te0)) {
        void* edge = te->edge;
        if (edge == nullptr && te->gcon != -2 && te->twin != nullptr)
            edge = te->twin->edge;
        if (edge == nullptr)
            continue;
        if (te->revedge != 0) {
            // The copy must run along the loop, so the stored edge is turned. te then agrees with
            // it, and the twin's flag is toggled because the twin refers to the same curve.
            ag_curve_reverse(static_cast<AG_CURVE*>(edge));
            te->revedge = 0;
            if (te->twin != nullptr)
                te->twin->revedge = te->twin->revedge != 0 ? 0 : 1;
        }
        result = appendPiece(result, curveCopy(edge));
    }
    return result;
}

AG_CURVE* ag_boundary_pcurve(AG_BOUNDARY* b) {
    if (b == nullptr)
        return nullptr;
    AG_CURVE* result = nullptr;
    for (AG_TEDGE* te : agring::members(b->te0))
        result = appendPiece(result, curveCopy(te->pedge));
    // The joined curve covers the whole loop, so it takes over the valid box of the boundary.
    if (result != nullptr && b->box != nullptr && ag_box_valid(b->box)) {
        if (result->box == nullptr)
            result->box = ag_box_new(2);
        if (result->box != nullptr)
            ag_box_copy(b->box, result->box, 2);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Copies

AG_TEDGE* ag_tedge_ring_copy(AG_TEDGE* first, int takeTwinEdges) {
    // Copies the records and their curves into a new ring that has neither owners nor twins.
    // ag_boundary_make sets the owners later, and repair sets the twins once all the copies exist.
    if (first == nullptr)
        return nullptr;
    AG_TEDGE* head = nullptr;
    AG_FACE* face = ag_tedge_face(first);
    for (AG_TEDGE* te : agring::members(first)) {
        void* edge = nullptr;
        if (te->edge != nullptr) {
            edge = curveCopy(te->edge);
        } else if (takeTwinEdges && te->twin != nullptr && te->twin->edge != nullptr) {
            // The twin's edge is copied only if the twin lies on another face. Along a seam both
            // twins are on the same face, and the one that holds the edge brings it into the copy
            // itself.
            AG_FACE* other = ag_tedge_face(te->twin);
            if (other == nullptr || other != face)
                edge = curveCopy(te->twin->edge);
        }
        AG_TEDGE* c = ag_tedge_make(nullptr, edge, curveCopy(te->pedge));
        if (c == nullptr)
            break;
        c->e_tol = te->e_tol;
        c->revedge = te->revedge;
        c->gcon = te->gcon;
        c->mono = te->mono;
        c->pe_tol = te->pe_tol;
        if (head == nullptr) {
            head = c;
        } else {
            // The ring is circular, so head->prev is its last member; linking between that and
            // head appends the copy and keeps the order.
            AG_TEDGE* last = head->prev;
            c->prev = last;
            c->next = head;
            last->next = c;
            head->prev = c;
        }
    }
    return head;
}

// Copies boundaries in ring order, each with its own trimming edges and its two-dimensional box.
// owner is only recorded in the copies; the caller must store the returned head in the face.
AG_BOUNDARY* ag_boundary_ring_copy(AG_BOUNDARY* first, AG_FACE* owner, int takeTwinEdges) {
    if (first == nullptr)
        return nullptr;
    AG_BOUNDARY* head = nullptr;
    for (AG_BOUNDARY* b : agring::members(first)) {
        AG_BOUNDARY* c =
            ag_boundary_make(owner, b->btype, ag_tedge_ring_copy(b->te0, takeTwinEdges));
        if (c == nullptr)
            break;
        c->box = boxCopy(b->box, 2);
        if (head == nullptr) {
            head = c;
        } else {
            AG_BOUNDARY* last = head->prev;
            c->prev = last;
            c->next = head;
            last->next = c;
            head->prev = c;
        }
    }
    return head;
}

namespace {

// Re-pairs the twins of the copies by position: source[i]'s twin source[j]
// makes copy[i]'s twin copy[j].
void repair(const std::vector<AG_TEDGE*>& source, const std::vector<AG_TEDGE*>& copies) {
    // The map leads from each source edge to its position. If source[0] has source[2] as twin,
    // copy 0 gets copy 2, and the pass at 2 sets the way back. Twins outside the list are not
    // found, so those copies stay without a twin and never point into the source model.
    std::unordered_map<AG_TEDGE*, size_t> index;
    for (size_t i = 0; i < source.size(); ++i)
        index[source[i]] = i;
    for (size_t i = 0; i < source.size() && i < copies.size(); ++i) {
        AG_TEDGE* twin = source[i]->twin;
        if (twin == nullptr)
            continue;
        auto it = index.find(twin);
        if (it != index.end() && it->second < copies.size())
            copies[i]->twin = copies[it->second];
    }
}

// The face is made without boundaries first, because the copied boundaries need it as their owner.
// Twins are not set here; the callers decide over which range of faces to pair them.
AG_FACE* faceCopy(AG_FACE* face, int takeTwinEdges) {
    void* srf = face->srf != nullptr ? ag_copy(face->srf) : nullptr;
    AG_FACE* c = ag_face_make(srf, nullptr);
    if (c == nullptr) {
        ag_free(&srf);
        return nullptr;
    }
    c->flipnorm = face->flipnorm;
    c->ftype = face->ftype;
    c->ob = ag_boundary_ring_copy(face->ob, c, takeTwinEdges);
    c->box = boxCopy(face->box, 3);
    return c;
}

} // namespace

// Only twins inside the face are paired again. A non-zero takeTwinEdges gives the copy its own
// edges where a neighbouring face holds them, since the link to that face is not carried over.
AG_FACE* ag_face_copy(AG_FACE* face, int takeTwinEdges) {
    if (face == nullptr)
        return nullptr;
    AG_FACE* c = faceCopy(face, takeTwinEdges);
    if (c != nullptr)
        repair(tedgesOfFace(face), tedgesOfFace(c));
    return c;
}

// Edges held by a twin on another face are not duplicated, because that face brings its own copy
// when it is in the ring. The result has no twin links; ag_shell_copy adds them.
AG_FACE* ag_face_ring_copy(AG_FACE* first) {
    if (first == nullptr)
        return nullptr;
    AG_FACE* head = nullptr;
    for (AG_FACE* f : agring::members(first)) {
        AG_FACE* c = faceCopy(f, 0);
        if (c == nullptr)
            break;
        if (head == nullptr) {
            head = c;
        } else {
            AG_FACE* last = head->prev;
            c->prev = last;
            c->next = head;
            last->next = c;
            head->prev = c;
        }
    }
    return head;
}

AG_SHELL* ag_shell_copy(AG_SHELL* shell) {
    if (shell == nullptr)
        return nullptr;
    AG_SHELL* c = ag_shell_make(ag_face_ring_copy(shell->face0));
    if (c == nullptr)
        return nullptr;
    // The copy names the same owner as the source, but it is not linked into any ring of that
    // owner.
    c->owner = shell->owner;
    c->outer = shell->outer;
    c->box = boxCopy(shell->box, 3);
    // Twins usually lie on different faces, so the pairing runs over all faces of the shell at
    // once. Both lists are gathered in the same order, which is what lets positions match.
    std::vector<AG_TEDGE*> source, copies;
    for (AG_FACE* f : agring::members(shell->face0))
        for (AG_TEDGE* te : tedgesOfFace(f))
            source.push_back(te);
    for (AG_FACE* f : agring::members(c->face0))
        for (AG_TEDGE* te : tedgesOfFace(f))
            copies.push_back(te);
    repair(source, copies);
    return c;
}

// Makes a face bounded by the full domain of the surface. The surface is used itself, not copied,
// and may be changed by the clamping. The domain is read beforehand, in the order low u, low v,
// high u, high v, so that the clamping keeps these limits.
AG_FACE* ag_face_from_srf(AG_SURFACE* srf) {
    if (srf == nullptr)
        return nullptr;
    double d[4];
    if (ag_domain(srf, d) != 0)
        return nullptr;
    if (ag_services.srf_is_clamped_u != nullptr && ag_services.srf_is_clamped_u(srf) == 0 &&
        ag_services.srf_clamp_u != nullptr) {
        ag_services.srf_clamp_u(d[0], d[2], srf);
        // A form of 2 no longer holds once the ends are clamped, so it is lowered to 1.
        if (srf->formu == 2)
            srf->formu = 1;
    }
    if (ag_services.srf_is_clamped_v != nullptr && ag_services.srf_is_clamped_v(srf) == 0 &&
        ag_services.srf_clamp_v != nullptr) {
        ag_services.srf_clamp_v(d[1], d[3], srf);
        if (srf->formv == 2)
            srf->formv = 1;
    }
    if (ag_services.srf_domain_boundary == nullptr)
        return nullptr;
    AG_BOUNDARY* b = ag_services.srf_domain_boundary(srf, 1);
    if (b == nullptr)
        return nullptr;
    b->btype = 0;
    return ag_face_make(srf, b);
}

// ---------------------------------------------------------------------------
// Orientation

namespace {

// Reverses a boundary's loop: the last trimming edge becomes the first.
void reverseLoop(AG_BOUNDARY* b) {
    // The members are collected before the links change, since the walk follows those links. A
    // loop A, B, C becomes C, B, A: the links are exchanged and the old last edge becomes the
    // head.
    auto ring = agring::members(b->te0);
    if (ring.empty())
        return;
    for (AG_TEDGE* te : ring) {
        AG_TEDGE* x = te->next;
        te->next = te->prev;
        te->prev = x;
    }
    b->te0 = ring.back();
}

// Reverses a trimming edge's parameter curve as the swap does.
void reversePedge(AG_TEDGE* te) {
    auto* pc = static_cast<AG_CURVE*>(te->pedge);
    if (pc == nullptr)
        return;
    // With an edge present, the flag must follow the reversal so that pedgeParam still finds the
    // right sign. Without one there is no edge parameter to agree with, and the other reversal is
    // used.
    if (ag_tedge_edge(te) != nullptr) {
        ag_curve_reverse(pc);
        te->revedge = te->revedge != 0 ? 0 : 1;
    } else {
        ag_curve_reverse_keep_start(pc);
    }
}

template <class F> void eachPedgeSpline(AG_TEDGE* te, F&& f) {
    auto* pc = static_cast<AG_CURVE*>(te->pedge);
    if (pc == nullptr || pc->bs0 == nullptr)
        return;
    AG_SPLINE* s = pc->bs0;
    // Stops after nbs splines or at the end of the list, whichever comes first.
    for (int i = 0; i < pc->nbs && s != nullptr; ++i, s = s->next)
        f(s);
}

// Exchanges u and v in the control points and in the boxes of the splines and the curve. A weight
// stands behind both coordinates and applies to both, so it needs no change.
void swapCoordinates(AG_TEDGE* te) {
    eachPedgeSpline(te, [](AG_SPLINE* s) {
        for (AG_CNODE* nd = s->node0; nd != nullptr; nd = nd->next)
            if (nd->Pw != nullptr) {
                const double x = nd->Pw[0];
                nd->Pw[0] = nd->Pw[1];
                nd->Pw[1] = x;
            }
        if (s->box != nullptr)
            ag_box_swap_uv(s->box);
    });
    auto* pc = static_cast<AG_CURVE*>(te->pedge);
    if (pc != nullptr && pc->box != nullptr)
        ag_box_swap_uv(pc->box);
}

// Replaces coordinate k by sum minus its value, which mirrors it about the middle of the domain
// when sum is low plus high. In the boxes the limits trade places: with sum 10, [3, 4] becomes [6,
// 7].
void mirrorCoordinate(AG_TEDGE* te, int k, double sum) {
    auto mirrorBox = [&](AG_BOX* box) {
        if (box == nullptr || !ag_box_valid(box))
            return;
        const double lo = box->min[k], hi = box->max[k];
        box->min[k] = sum - hi;
        box->max[k] = sum - lo;
    };
    eachPedgeSpline(te, [&](AG_SPLINE* s) {
        for (AG_CNODE* nd = s->node0; nd != nullptr; nd = nd->next)
            if (nd->Pw != nullptr) {
                // Homogeneous control points store the coordinate times the weight, so the sum is
                // weighted too. With sum 10, value 3 and weight 2, the stored 6 becomes 20 - 6 =
                // 14, which is 7 after division.
                const double w = s->rat == AG_RAT_HOMOGENEOUS ? nd->Pw[s->dim] : 1.0;
                nd->Pw[k] = sum * w - nd->Pw[k];
            }
        mirrorBox(s->box);
    });
    auto* pc = static_cast<AG_CURVE*>(te->pedge);
    if (pc != nullptr)
        mirrorBox(pc->box);
}

// Rewrites the trimming for a swap of u and v (swap true) or the reversal
// of the loops only.
void rewriteTrimming(AG_FACE* face, bool swap) {
    // Exchanging u and v is a reflection and turns the sense of each loop round. Reversing the
    // order of the edges and each parameter curve restores that sense.
    for (AG_BOUNDARY* b : agring::members(face->ob)) {
        reverseLoop(b);
        for (AG_TEDGE* te : agring::members(b->te0)) {
            reversePedge(te);
            if (swap)
                swapCoordinates(te);
        }
        if (swap && b->box != nullptr)
            ag_box_swap_uv(b->box);
    }
}

} // namespace

// Exchanges u and v of the surface and its trimming but leaves flipnorm alone. Since the exchange
// negates the cross product of the two derivatives, the face then points the other way;
// ag_shell_unflip_faces makes use of this.
void ag_face_swap_uv(AG_FACE* face) {
    if (face == nullptr || face->srf == nullptr)
        return;
    if (ag_services.srf_swap_uv != nullptr)
        ag_services.srf_swap_uv(static_cast<AG_SURFACE*>(face->srf));
    rewriteTrimming(face, true);
    if (ag_services.face_reset_gcon != nullptr)
        ag_services.face_reset_gcon(face, 0);
    int status = 0;
    if (ag_services.face_normalize_edges != nullptr)
        ag_services.face_normalize_edges(face, &status);
}

// Does the same exchange but toggles flipnorm, so the face keeps its orientation. With swapSurface
// 0 only the trimming and the flag change, and the surface is left to the caller. Returns 1 when
// there is no surface, 0 otherwise.
int ag_face_swap_uv_flip(AG_FACE* face, int swapSurface) {
    if (face == nullptr || face->srf == nullptr)
        return 1;
    rewriteTrimming(face, true);
    if (swapSurface && ag_services.srf_swap_uv != nullptr)
        ag_services.srf_swap_uv(static_cast<AG_SURFACE*>(face->srf));
    face->flipnorm = face->flipnorm != 0 ? 0 : 1;
    return 0;
}

// Reverses the surface in u (dir 0) or v and mirrors the trimming to match. With a domain of [0,
// 4] in that direction, a trimming point at 1 moves to 3. The mirror also turns the loops round,
// so they are reversed, and flipnorm is toggled because one derivative changes sign.
int ag_face_reverse_dir(AG_FACE* face, int dir, int reverseSurface) {
    if (face == nullptr || face->srf == nullptr)
        return 1;
    auto* srf = static_cast<AG_SURFACE*>(face->srf);
    double d[4];
    if (ag_domain(srf, d) != 0)
        return 1;
    const double a = dir == 0 ? d[0] : d[1], b = dir == 0 ? d[2] : d[3];
    if (reverseSurface) {
        if (dir == 0 && ag_services.srf_reverse_u != nullptr) {
            ag_services.srf_reverse_u(srf);
            // Puts the reversed surface back on the old interval [a, b], which is the one the
            // mirrored trimming refers to.
            if (ag_services.srf_reparam_u != nullptr)
                ag_services.srf_reparam_u(srf, a, b);
        } else if (dir != 0 && ag_services.srf_reverse_v != nullptr) {
            ag_services.srf_reverse_v(srf);
            if (ag_services.srf_reparam_v != nullptr)
                ag_services.srf_reparam_v(srf, a, b);
        }
    }
    face->flipnorm = face->flipnorm != 0 ? 0 : 1;
    const int k = dir == 0 ? 0 : 1;
    for (AG_BOUNDARY* bd : agring::members(face->ob)) {
        reverseLoop(bd);
        for (AG_TEDGE* te : agring::members(bd->te0)) {
            reversePedge(te);
            mirrorCoordinate(te, k, a + b);
        }
        if (bd->box != nullptr && ag_box_valid(bd->box)) {
            const double lo = bd->box->min[k], hi = bd->box->max[k];
            bd->box->min[k] = a + b - hi;
            bd->box->max[k] = a + b - lo;
        }
    }
    return 0;
}

// Reverses one loop without touching the surface, and switches btype between 0 and 1; any non-zero
// type becomes 0.
int ag_boundary_reverse(AG_BOUNDARY* b) {
    if (b == nullptr)
        return 1;
    reverseLoop(b);
    for (AG_TEDGE* te : agring::members(b->te0))
        reversePedge(te);
    b->btype = b->btype == 0 ? 1 : 0;
    return 0;
}

// Turns the faces by their flags only, so surfaces and trimming stay as they are. An outer value
// of 0 stays 0.
void ag_shell_flip(AG_SHELL* shell) {
    if (shell == nullptr)
        return;
    for (AG_FACE* f : agring::members(shell->face0))
        f->flipnorm = f->flipnorm != 0 ? 0 : 1;
    shell->outer = -shell->outer;
}

// Moves the orientation from the flag into the surface: exchanging u and v turns the surface
// normal, after which the flag has to be cleared or the face would be turned twice.
void ag_shell_unflip_faces(AG_SHELL* shell) {
    if (shell == nullptr)
        return;
    for (AG_FACE* f : agring::members(shell->face0))
        if (f->flipnorm != 0) {
            ag_face_swap_uv(f);
            f->flipnorm = 0;
        }
}

// Takes a face out of a shell without freeing it, and cuts its links to the faces that remain.
// Returns 1 when faces are left, and 0 when the face is not in the shell or was its only one.
int ag_shell_remove_face(AG_SHELL* shell, AG_FACE* face) {
    if (shell == nullptr || face == nullptr)
        return 0;
    auto faces = agring::members(shell->face0);
    bool found = false;
    for (AG_FACE* f : faces)
        found = found || f == face;
    if (!found)
        return 0;
    if (faces.size() == 1) {
        shell->face0 = nullptr;
        face->owner = nullptr;
        return 0;
    }
    // The head moves on while face->next still leads into the ring.
    if (shell->face0 == face)
        shell->face0 = face->next;
    for (AG_TEDGE* te : tedgesOfFace(face)) {
        if (te->gcon != -2)
            te->gcon = -1;
        AG_TEDGE* twin = te->twin;
        // Twins on the same face stay paired, since both leave the shell together.
        if (twin == nullptr || ag_tedge_face(twin) == face)
            continue;
        // One side may have held the edge for both. Before the link is cut, the other side gets
        // its own copy, so neither face loses its edge.
        if (te->edge == nullptr && twin->edge != nullptr)
            te->edge = curveCopy(twin->edge);
        else if (twin->edge == nullptr && te->edge != nullptr)
            twin->edge = curveCopy(te->edge);
        twin->twin = nullptr;
        te->twin = nullptr;
    }
    face->prev->next = face->next;
    face->next->prev = face->prev;
    face->next = face->prev = face;
    face->owner = nullptr;
    // The box included the removed face, so it is dropped instead of being kept too large. A shell
    // that had been classified is classified again without the face.
    if (shell->box != nullptr)
        ag_box_free(&shell->box, 3);
    if (shell->outer != 0 && ag_services.shell_classify != nullptr)
        ag_services.shell_classify(shell);
    return 1;
}

// ---------------------------------------------------------------------------
// Further operations

int ag_tedge_split_at(AG_TEDGE* te, double t, int* failed) {
    // Returns 1 after a split and 0 otherwise; failed tells the two zero cases apart. It stays 0
    // when te holds no edge itself, and becomes 1 when a step of the split fails.
    if (failed != nullptr)
        *failed = 0;
    if (te == nullptr || te->edge == nullptr)
        return 0;
    auto fail = [&]() {
        if (failed != nullptr)
            *failed = 1;
        return 0;
    };
    // The parameters on both parameter curves are found before anything is cut, because the search
    // evaluates the whole edge and the whole curves.
    double s = 0, sTwin = 0;
    if (ag_tedge_pedge_params(te, t, &s, te->twin != nullptr ? &sTwin : nullptr) != 0)
        return fail();
    auto* edge = static_cast<AG_CURVE*>(te->edge);
    AG_CURVE* edgeBefore = ag_curve_split(edge, t);
    auto* pc = static_cast<AG_CURVE*>(te->pedge);
    AG_CURVE* pBefore = pc != nullptr ? ag_curve_split(pc, s) : nullptr;
    // A null result or the curve itself means that no separate piece was cut off.
    if (edgeBefore == nullptr || edgeBefore == edge || pBefore == nullptr || pBefore == pc)
        return fail();
    AG_TEDGE* piece = ag_tedge_make(te->owner, edgeBefore, pBefore);
    if (piece == nullptr)
        return fail();
    piece->e_tol = te->e_tol;
    piece->revedge = te->revedge;
    piece->pe_tol = te->pe_tol;
    piece->mono = te->mono;
    piece->gcon = te->gcon = -1;
    piece->prev = te->prev;
    piece->next = te;
    te->prev->next = piece;
    te->prev = piece;
    // The piece sits just before te, so it must become the head when te was the head, or the loop
    // would start in the middle of the old edge.
    if (te->owner != nullptr && te->owner->te0 == te)
        te->owner->te0 = piece;
    if (te->twin != nullptr && te->twin->pedge != nullptr) {
        AG_TEDGE* tw = te->twin;
        auto* tpc = static_cast<AG_CURVE*>(tw->pedge);
        AG_CURVE* tBefore = ag_curve_split(tpc, sTwin);
        if (tBefore == nullptr || tBefore == tpc)
            return fail();
        // The twin's new piece holds no edge of its own; ag_tedge_edge reaches the one in piece
        // through the twin link.
        AG_TEDGE* tp = ag_tedge_make(tw->owner, nullptr, tBefore);
        if (tp == nullptr)
            return fail();
        tp->revedge = tw->revedge;
        tp->gcon = tw->gcon = -1;
        tp->prev = tw->prev;
        tp->next = tw;
        tw->prev->next = tp;
        tw->prev = tp;
        if (tw->owner != nullptr && tw->owner->te0 == tw)
            tw->owner->te0 = tp;
        tp->twin = piece;
        piece->twin = tp;
    }
    return 1;
}

// Returns the side when the parameter curve covers that side of the domain from end to end, 4 when
// it lies on no side or this cannot be asked, and -1 when it covers only part of the side or a
// domain is not available.
int ag_tedge_side_span(AG_TEDGE* te) {
    AG_FACE* face = ag_tedge_face(te);
    if (face == nullptr || face->srf == nullptr || ag_services.tedge_iso_side == nullptr)
        return 4;
    auto* srf = static_cast<AG_SURFACE*>(face->srf);
    const int side = ag_services.tedge_iso_side(te, srf);
    if (side < 0)
        return 4;
    double d[4], dom[2];
    if (ag_domain(srf, d) != 0 || ag_curve_domain(static_cast<AG_CURVE*>(te->pedge), dom) != 0)
        return -1;
    double P[2], Q[2];
    ag_eval_point(dom[0], te->pedge, P);
    ag_eval_point(dom[1], te->pedge, Q);
    const int c = side == 0 || side == 2 ? 0 : 1;
    const double lo = c == 0 ? d[0] : d[1], hi = c == 0 ? d[2] : d[3];
    // Ordering the ends makes the direction of the curve irrelevant. On side 0 with u from 0 to 2,
    // a curve from u = 2 to u = 0 passes, while one from 0 to 1 gives -1.
    const double a = std::fmin(P[c], Q[c]), b = std::fmax(P[c], Q[c]);
    if (std::fabs(a - lo) > AG_EPS10 || std::fabs(b - hi) > AG_EPS10)
        return -1;
    return side;
}

// Raises x where neighbouring parameter curves of a loop do not meet, measured in the parameter
// plane. Trimming edges whose ends cannot be evaluated are passed over.
double ag_face_gap_estimate(AG_FACE* face, double x) {
    if (face == nullptr)
        return x;
    auto ends = [](AG_TEDGE* te, double* S, double* E) {
        double dom[2];
        if (te->pedge == nullptr || ag_curve_domain(static_cast<AG_CURVE*>(te->pedge), dom) != 0)
            return false;
        return ag_eval_point(dom[0], te->pedge, S) >= 0 &&
               ag_eval_point_left(dom[1], te->pedge, E) >= 0;
    };
    for (AG_BOUNDARY* b : agring::members(face->ob)) {
        auto loop = agring::members(b->te0);
        for (size_t i = 0; i < loop.size(); ++i) {
            double S0[2], E0[2], S1[2], E1[2];
            // The index wraps round, so the last edge is compared with the first, and a single
            // edge with its own start.
            if (!ends(loop[i], S0, E0) || !ends(loop[(i + 1) % loop.size()], S1, E1))
                continue;
            const double g = ag_v_dist(E0, S1, 2);
            // Twice the gap leaves a margin, and later gaps are compared with the raised value.
            // From x = 0.01, gaps of 0.03, 0.05 and 0.1 give 0.06, then no change, then 0.2.
            if (g > x)
                x = 2 * g;
        }
    }
    return x;
}

// Fills the existing box of the assembly with the union of the boxes of its parts' oshell. The
// first valid box overwrites the old contents, so earlier limits do not linger. If no part has a
// valid box, the result is -1 and the old box stays.
int ag_assembly_set_box(AG_ASSEMBLY* assembly) {
    if (assembly == nullptr || assembly->box == nullptr)
        return -1;
    bool first = true;
    for (AG_PART* part : agring::members(assembly->part0)) {
        AG_BOX* b = part->oshell != nullptr ? ag_box_of(part->oshell) : nullptr;
        if (!ag_box_valid(b))
            continue;
        if (first)
            ag_box_copy(b, assembly->box, 3);
        else
            ag_box_union(assembly->box, b, assembly->box, 3);
        first = false;
    }
    return first ? -1 : 0;
}
