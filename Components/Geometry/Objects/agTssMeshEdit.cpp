/*
 * Cuts, merges and reorders the polygons of a mesh by relinking circular lists, and answers the
 * geometric questions that decide whether a point or an edge suits such an edit. An edge of the
 * mesh sits in two rings at once, the mesh-wide one through next and its polygon's loop through
 * pnext and pprev, so an edit has to keep both rings, the counts, the owners, the twins and the
 * vertices' incident edges in step. The edge splits work out a position and two end records and
 * hand them to one shared routine for the relinking. Surface evaluation goes through a context
 * that has to be initialised first.
 */
#include "Components/Geometry/Objects/agTssMesh.h"

#include "Components/Geometry/Kernel/agChecks.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agAttr.h"

#include <cmath>

// Editing, refinement and the planar tests of tessellation meshes. Every
// test works on the (u, v) end records of the edges, with the parameter
// tolerance 1e-10 and the small-size tolerance δ below.

namespace {

constexpr double kTssEps = 1e-10;

// The small-size tolerance. It is the library's 10 x 2^-52 =
// 2.220446049250313e-15, the value that tolerance is known by in digits
// (it is sometimes written as 5 x 2^-52, which is half of it).
double tssDelta() {
    return AG_EPS10;
}

// The result is read as a pair {u, v}, which relies on v directly following u in AG_TSS_END.
const double* tssStartUv(const AG_TSS_EDGE* e) {
    return &e->ends[0].u;
}

const double* tssEndUv(const AG_TSS_EDGE* e) {
    return &e->ends[1].u;
}

// The two differences are added, so this is stricter than the per-coordinate test of
// ag_tss_edges_meet: a gap of 6e-11 in both u and v sums to 1.2e-10 and fails here, while it
// passes there.
double tssL1(const double* a, const double* b) {
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]);
}

// Unlinks e from the polygon's loop (it becomes a loop of one).
void tssLoopUnlink(AG_TSS_EDGE* e) {
    // The neighbours are joined first, while e's own links still name them. The polygon's
    // first_edge and edge_count are not touched; a caller that takes the edge out for good has to
    // update both.
    e->pprev->pnext = e->pnext;
    e->pnext->pprev = e->pprev;
    e->pnext = e->pprev = e;
}

// Links e into a loop right after `after`.
void tssLoopInsertAfter(AG_TSS_EDGE* after, AG_TSS_EDGE* e) {
    // after->pnext is read twice before it is overwritten in the last step; writing it earlier
    // would lose the rest of the loop. Owner and edge_count are left to the caller.
    e->pprev = after;
    e->pnext = after->pnext;
    after->pnext->pprev = e;
    after->pnext = e;
}

// Removes a polygon left with two edges: their twins become twins of each
// other, both edges and the polygon leave their rings.
void tssRemoveTwoSided(AG_TSS_POLYGON* p, AG_TSS_MESH* mesh) {
    // All four pointers are taken before anything is unlinked, because unlinking resets pnext. If
    // only one of the two edges has a twin, that twin ends up with a null twin and becomes an open
    // border.
    AG_TSS_EDGE* e1 = p->first_edge;
    AG_TSS_EDGE* e2 = e1->pnext;
    AG_TSS_EDGE* t1 = e1->twin;
    AG_TSS_EDGE* t2 = e2->twin;
    if (t1 != nullptr)
        t1->twin = t2;
    if (t2 != nullptr)
        t2->twin = t1;
    // The first call leaves a loop of one, so the second takes the branch that clears first_edge
    // and sets the count to 0. The elements stay in their pool blocks, so e1 and e2 can still be
    // read afterwards.
    ag_tss_polygon_remove_edge(p, e1);
    ag_tss_polygon_remove_edge(p, e2);
    ag_tss_remove_edge(e1, mesh);
    ag_tss_remove_edge(e2, mesh);
    ag_tss_remove_polygon(p, mesh);
}

// The surface point at (u, v) of the context; false when it cannot be had.
bool tssSurfacePoint(const AG_TSS_CONTEXT* c, double u, double v, double* P) {
    // Without a context or a surface the evaluator is not called and P keeps the caller's value.
    return c != nullptr && c->surface != nullptr && ag_srf_eval_point(u, v, c->surface, P) == 0;
}

// Splits edge (A to B) of polygon at a new vertex at P: a new edge from the
// vertex takes over the edge's end, which moves to the vertex with the end
// record rec. With a twin (B to A), the twin is split the same way with
// twinRec (null: the twin's parameters are unknown and the result is 1,
// the first half done). interior: both new edges are off the boundary,
// else each keeps its original's flag.
int tssSplitAt(AG_TSS_MESH* mesh, AG_TSS_POLYGON* polygon, AG_TSS_EDGE* edge, const double* P,
               const AG_TSS_END& rec, const AG_TSS_END* twinRec, bool interior) {
    // Both elements are obtained before anything is linked, so when storage fails here the loops,
    // counts and twins are as they were.
    AG_TSS_VERTEX* V = ag_tss_new_vertex(mesh);
    AG_TSS_EDGE* N = V != nullptr ? ag_tss_new_edge(mesh) : nullptr;
    if (N == nullptr)
        return 1;
    ag_tss_vertex_set_position(V, P);
    ag_tss_add_vertex(mesh, V);
    ag_tss_add_edge(mesh, N);
    tssLoopInsertAfter(edge, N);
    polygon->edge_count++;
    N->owner = polygon;
    // This also makes N the incident edge of V; the later calls for the other edges at V replace
    // it in turn.
    ag_tss_edge_set_vertex(N, 0, V);
    N->ends[0] = rec;
    // N takes over B and its end record while edge still holds them, so this must come before
    // edge's end is moved to V. It also makes N the incident edge of B, which edge no longer
    // touches.
    ag_tss_edge_copy_end(edge, 1, N, 1);
    ag_tss_edge_set_vertex(edge, 1, V);
    edge->ends[1] = rec;
    N->boundary = interior ? 0 : edge->boundary;

    AG_TSS_EDGE* T = edge->twin;
    if (T == nullptr)
        return 0;
    // This is reached only when a twin exists: without one the split is complete and an unknown
    // twin record does not matter.
    if (twinRec == nullptr)
        return 1;
    AG_TSS_EDGE* D = ag_tss_new_edge(mesh);
    if (D == nullptr)
        return 1;
    ag_tss_add_edge(mesh, D);
    // Q may be null for a twin without an owner; the twin's loop is still split, just without a
    // count to raise.
    AG_TSS_POLYGON* Q = T->owner;
    tssLoopInsertAfter(T, D);
    if (Q != nullptr)
        Q->edge_count++;
    D->owner = Q;
    ag_tss_edge_set_vertex(D, 0, V);
    D->ends[0] = *twinRec;
    ag_tss_edge_copy_end(T, 1, D, 1);
    ag_tss_edge_set_vertex(T, 1, V);
    T->ends[1] = *twinRec;
    D->boundary = interior ? 0 : T->boundary;
    // The halves pair crosswise because twins run in opposite directions: edge (A to V) goes with
    // D (V to A), and N (V to B) goes with T (B to V).
    ag_tss_edge_set_twins(edge, D);
    ag_tss_edge_set_twins(N, T);
    return 0;
}

} // namespace

// The links of edge are overwritten without a look at their old values, so it must not still be
// part of another loop.
void ag_tss_polygon_add_edge(AG_TSS_POLYGON* polygon, AG_TSS_EDGE* edge, AG_TSS_EDGE* before) {
    if (polygon == nullptr || edge == nullptr)
        return;
    if (polygon->first_edge == nullptr) {
        edge->pnext = edge->pprev = edge;
        polygon->first_edge = edge;
    } else {
        // Inserting after the predecessor puts edge in front of the chosen one. With the head as
        // that one, edge lands between the last edge and the head, and first_edge does not move;
        // so passing the head as before has the same effect as passing null.
        tssLoopInsertAfter((before != nullptr ? before : polygon->first_edge)->pprev, edge);
    }
    polygon->edge_count++;
    edge->owner = polygon;
}

// The edge's owner is left as it was; ag_tss_polygon_add_edge overwrites it when the edge moves to
// another polygon.
int ag_tss_polygon_remove_edge(AG_TSS_POLYGON* polygon, AG_TSS_EDGE* edge) {
    if (polygon == nullptr || edge == nullptr || polygon->first_edge == nullptr)
        return 0;
    if (polygon->first_edge->pnext == polygon->first_edge) {
        polygon->first_edge = nullptr;
        polygon->edge_count = 0;
        return 1;
    }
    // The head moves on before the unlink, since afterwards edge->pnext points to edge itself.
    if (polygon->first_edge == edge)
        polygon->first_edge = edge->pnext;
    tssLoopUnlink(edge);
    polygon->edge_count--;
    return 1;
}

// Any end other than 0 means the end vertex. The vertex that was there before is not told: its
// incident edge may still name this edge, so a caller that detaches a vertex has to mend that
// itself.
void ag_tss_edge_set_vertex(AG_TSS_EDGE* edge, int end, AG_TSS_VERTEX* vertex) {
    if (edge == nullptr)
        return;
    (end == 0 ? edge->start : edge->end) = vertex;
    if (vertex != nullptr)
        vertex->edge = edge;
}

AG_TSS_VERTEX* ag_tss_edge_vertex(const AG_TSS_EDGE* edge, int end) {
    return edge == nullptr ? nullptr : end == 0 ? edge->start : edge->end;
}

void ag_tss_edge_set_twins(AG_TSS_EDGE* a, AG_TSS_EDGE* b) {
    if (a != nullptr)
        a->twin = b;
    if (b != nullptr)
        b->twin = a;
}

// The data flows from a to b, although a comes first: end j of b receives what end k of a holds. b
// also becomes the incident edge of the shared vertex.
void ag_tss_edge_copy_end(AG_TSS_EDGE* a, int k, AG_TSS_EDGE* b, int j) {
    if (a == nullptr || b == nullptr)
        return;
    ag_tss_edge_set_vertex(b, j, ag_tss_edge_vertex(a, k));
    b->ends[j != 0 ? 1 : 0] = a->ends[k != 0 ? 1 : 0];
}

// Only the end record is replaced; the vertex at that end and its 3-D position stay as they are.
void ag_tss_edge_set_end(AG_TSS_EDGE* edge, int end, void* object, double u, double v, double s,
                         double t) {
    if (edge != nullptr)
        edge->ends[end != 0 ? 1 : 0] = AG_TSS_END{object, u, v, s, t};
}

void ag_tss_vertex_set_position(AG_TSS_VERTEX* vertex, const double* P) {
    if (vertex != nullptr && P != nullptr)
        ag_v_copy(P, vertex->P, 3);
}

void ag_tss_object_split(void* object, AG_FACE** face, AG_SURFACE** surface) {
    AG_FACE* f = nullptr;
    AG_SURFACE* s = nullptr;
    const int id = object != nullptr ? ag_class_id(object) : 0;
    if (id == AG_SURFACE_ID) {
        s = static_cast<AG_SURFACE*>(object);
    } else if (id == AG_FACE_ID) {
        f = static_cast<AG_FACE*>(object);
        s = static_cast<AG_SURFACE*>(f->srf);
    }
    if (face != nullptr)
        *face = f;
    if (surface != nullptr)
        *surface = s;
}

// The order of the arguments matters: a is the edge that follows and b the one before it, as in
// the calls with (next, cur).
bool ag_tss_edges_meet(const AG_TSS_EDGE* a, const AG_TSS_EDGE* b) {
    return std::fabs(a->ends[0].u - b->ends[1].u) <= kTssEps &&
           std::fabs(a->ends[0].v - b->ends[1].v) <= kTssEps;
}

int ag_tss_context_init(void* object, AG_TSS_CONTEXT* context) {
    if (context == nullptr)
        return -1;
    context->object = object;
    ag_tss_object_split(object, &context->face, &context->surface);
    // A face that has no surface is refused here as well, though context->face has been filled by
    // then.
    if (context->surface == nullptr)
        return -1;
    // This writes to the surface itself, not just to the context, so all users of the same surface
    // object see the change.
    context->surface->node = context->surface->node0;
    return 0;
}

int ag_tss_context_done(AG_TSS_CONTEXT*) {
    return 0;
}

int ag_tss_eval_point(const AG_TSS_CONTEXT* context, double u, double v, double* P) {
    return tssSurfacePoint(context, u, v, P) ? 0 : -1;
}

int ag_tss_eval_point_cb(const AG_TSS_CONTEXT* context, double u, double v, double* P,
                         AG_TSS_POINT_CB cb, void* user) {
    // With a callback the context is not looked at and may be null; the callback's own status is
    // handed back unchanged.
    if (cb != nullptr)
        return cb(user, u, v, P);
    return ag_tss_eval_point(context, u, v, P);
}

int ag_tss_eval_deriv(const AG_TSS_CONTEXT* context, double u, double v, double* P, double* Su,
                      double* Sv) {
    if (context == nullptr || context->surface == nullptr)
        return -1;
    return ag_srf_eval_deriv(u, v, context->surface, P, Su, Sv);
}

int ag_tss_eval_normal_cb(const AG_TSS_CONTEXT* context, double u, double v, int quadrant,
                          double* P, double* N, AG_TSS_NORMAL_CB cb, void* user) {
    if (cb != nullptr)
        return cb(user, u, v, quadrant, P, N);
    return ag_tss_eval_normal(context, u, v, quadrant, P, N);
}

int ag_tss_eval_normal(const AG_TSS_CONTEXT* context, double u, double v, int quadrant, double* P,
                       double* N) {
    if (context == nullptr || context->surface == nullptr)
        return -1;
    return ag_srf_point_normal(u, v, context->surface, quadrant, P, N);
}

// Sums boundary integrals edge by edge (Green's theorem). S1 and S2 each come to twice the signed
// area, hence the division by 4, and Mx and My to six times the area times the centroid. For the
// counter-clockwise unit square Mx = 3, S1 = S2 = 2 and A = 1, so u = 3 / 6 = 0.5.
void ag_tss_polygon_centroid(const AG_TSS_POLYGON* polygon, double* uv) {
    uv[0] = uv[1] = 0.0;
    if (polygon == nullptr || polygon->first_edge == nullptr)
        return;
    double Mx = 0, My = 0, S1 = 0, S2 = 0, meanU = 0, meanV = 0;
    auto add = [&](const double* a, const double* b) {
        const double x0 = a[0], y0 = a[1], x1 = b[0], y1 = b[1];
        Mx += (y1 - y0) * (x0 * x0 + x0 * x1 + x1 * x1);
        My -= (x1 - x0) * (y0 * y0 + y0 * y1 + y1 * y1);
        S1 += (y1 - y0) * (x0 + x1);
        S2 -= (x1 - x0) * (y0 + y1);
    };
    const AG_TSS_EDGE* e = polygon->first_edge;
    int n = 0;
    for (int k = 0; k < polygon->edge_count; ++k, e = e->pnext) {
        add(tssStartUv(e), tssEndUv(e));
        // A gap would leave the boundary open and falsify the integrals, so a straight piece is
        // added from this end to the next start.
        if (tssL1(tssEndUv(e), tssStartUv(e->pnext)) > kTssEps)
            add(tssEndUv(e), tssStartUv(e->pnext));
        meanU += e->ends[0].u;
        meanV += e->ends[0].v;
        ++n;
    }
    const double A = (S1 + S2) / 4.0;
    // A clockwise loop has a negative area and therefore lands here too, not only a tiny one. The
    // division by A below is thus reached only with a positive value of at least the tolerance.
    if (A < tssDelta()) {
        uv[0] = meanU / n;
        uv[1] = meanV / n;
    } else {
        uv[0] = Mx / (6.0 * A);
        uv[1] = My / (6.0 * A);
    }
}

// The box is seeded from the first start point, so the zeros do not widen it; they remain only for
// a polygon without edges. Both end records of each edge count, since an edge's end need not
// coincide with the next start. Any output pointer may be null.
void ag_tss_polygon_uv_box(const AG_TSS_POLYGON* polygon, double* umin, double* umax, double* vmin,
                           double* vmax) {
    double box[4] = {0, 0, 0, 0};
    if (polygon != nullptr && polygon->first_edge != nullptr) {
        const AG_TSS_EDGE* e = polygon->first_edge;
        box[0] = box[1] = e->ends[0].u;
        box[2] = box[3] = e->ends[0].v;
        for (int k = 0; k < polygon->edge_count; ++k, e = e->pnext)
            for (const AG_TSS_END& end : e->ends) {
                box[0] = std::fmin(box[0], end.u);
                box[1] = std::fmax(box[1], end.u);
                box[2] = std::fmin(box[2], end.v);
                box[3] = std::fmax(box[3], end.v);
            }
    }
    double* outs[4] = {umin, umax, vmin, vmax};
    for (int i = 0; i < 4; ++i)
        if (outs[i] != nullptr)
            *outs[i] = box[i];
}

int ag_tss_polygon_uv_box_exact(const AG_TSS_POLYGON* polygon, double* umin, double* umax,
                                double* vmin, double* vmax) {
    double box[4];
    ag_tss_polygon_uv_box(polygon, &box[0], &box[1], &box[2], &box[3]);
    if (polygon == nullptr || polygon->first_edge == nullptr) {
        // Passing null for the polygon writes zeros to whichever outputs were given.
        ag_tss_polygon_uv_box(nullptr, umin, umax, vmin, vmax);
        return 0;
    }
    // A boundary edge follows its trimming edge's parameter curve, which
    // may bulge beyond the straight (u, v) chord: the start points of the
    // curve's pieces within the edge widen the box.
    const AG_TSS_EDGE* e = polygon->first_edge;
    for (int k = 0; k < polygon->edge_count; ++k, e = e->pnext) {
        void* ob = e->ends[0].object;
        // Edges off the boundary, or whose start record does not name a trimming edge, are covered
        // by their two end points alone.
        if (!e->boundary || ob == nullptr || ag_class_id(ob) != AG_TEDGE_ID)
            continue;
        void* pedge = static_cast<AG_TEDGE*>(ob)->pedge;
        const int id = pedge != nullptr ? ag_class_id(pedge) : 0;
        AG_SPLINE* bs = nullptr;
        int pieces = 0;
        // The parameter curve may be a chain of splines or one single spline; both are reduced to
        // a first spline and a number of pieces, so one loop serves them. Any other class leaves
        // the number at 0 and adds nothing.
        if (id == AG_CURVE_ID) {
            bs = static_cast<AG_CURVE*>(pedge)->bs0;
            pieces = static_cast<AG_CURVE*>(pedge)->nbs;
        } else if (id == AG_SPLINE_ID) {
            bs = static_cast<AG_SPLINE*>(pedge);
            pieces = 1;
        }
        for (int i = 0; i < pieces && bs != nullptr; ++i, bs = bs->next) {
            // The piece's first knot is its start parameter, compared with the s range of the
            // edge.
            const double knot = bs->node0 != nullptr && bs->node0->t != nullptr ? *bs->node0->t : 0;
            double uv[3] = {0, 0, 0};
            // The range includes the edge's start and excludes its end. With pieces starting at 0,
            // 0.5 and 1 and an edge from s = 0.25 to 1, only the start at 0.5 widens the box.
            if (knot < e->ends[0].s || knot >= e->ends[1].s || ag_spline_end_point(bs, 0, uv) != 0)
                continue;
            box[0] = std::fmin(box[0], uv[0]);
            box[1] = std::fmax(box[1], uv[0]);
            box[2] = std::fmin(box[2], uv[1]);
            box[3] = std::fmax(box[3], uv[1]);
        }
    }
    double* outs[4] = {umin, umax, vmin, vmax};
    for (int i = 0; i < 4; ++i)
        if (outs[i] != nullptr)
            *outs[i] = box[i];
    return polygon->edge_count;
}

double ag_tss_polygon_min_u(const AG_TSS_POLYGON* polygon) {
    double u = 0;
    ag_tss_polygon_uv_box(polygon, &u, nullptr, nullptr, nullptr);
    return u;
}

double ag_tss_polygon_min_v(const AG_TSS_POLYGON* polygon) {
    double v = 0;
    ag_tss_polygon_uv_box(polygon, nullptr, nullptr, &v, nullptr);
    return v;
}

// Looks only at the turn from each edge to its successor; a polygon without edges counts as not
// convex, and collinear edges pass.
int ag_tss_polygon_is_convex(const AG_TSS_POLYGON* polygon) {
    if (polygon == nullptr || polygon->first_edge == nullptr)
        return 0;
    const double delta = tssDelta();
    const AG_TSS_EDGE* p = polygon->first_edge;
    for (int k = 0; k < polygon->edge_count; ++k, p = p->pnext) {
        const AG_TSS_EDGE* q = p->pnext;
        const double* ps = tssStartUv(p);
        const double* pe = tssEndUv(p);
        const double* qs = tssStartUv(q);
        const double* qe = tssEndUv(q);
        // This is a squared distance, so comparing it with the tolerance of about 2.2e-15 admits
        // gaps up to about 4.7e-8 in length. Across a wider gap the turn is not judged at all.
        const double gap = (qs[0] - pe[0]) * (qs[0] - pe[0]) + (qs[1] - pe[1]) * (qs[1] - pe[1]);
        // A negative value is a right turn: (0,0) to (1,0) followed by (1,0) to (1,-1) gives 1 *
        // -1 - 0 * 0 = -1, and the polygon is reported as not convex.
        const double cross = (pe[0] - ps[0]) * (qe[1] - pe[1]) - (pe[1] - ps[1]) * (qe[0] - pe[0]);
        if (gap <= delta && cross < -delta)
            return 0;
    }
    return 1;
}

int ag_tss_point_in_polygon(const AG_TSS_POLYGON* polygon, double a, double b) {
    if (polygon == nullptr || polygon->first_edge == nullptr)
        return 0;
    const double delta = tssDelta();
    double umin, umax, vmin, vmax;
    ag_tss_polygon_uv_box(polygon, &umin, &umax, &vmin, &vmax);
    // The target lies beyond the box's upper corner by 1.3 widths in u and 2.7 heights in v. For a
    // box from 0 to 1 in both directions it is (2.3, 3.7).
    double far[2] = {2.3 * umax - 1.3 * umin, 3.7 * vmax - 2.7 * vmin};
    // The ray avoids running through edge starts where it can: along v
    // when no start shares the point's u, else along u when none shares
    // its v.
    bool sameU = false, sameV = false;
    const AG_TSS_EDGE* e = polygon->first_edge;
    for (int k = 0; k < polygon->edge_count; ++k, e = e->pnext) {
        sameU = sameU || std::fabs(e->ends[0].u - a) < kTssEps;
        sameV = sameV || std::fabs(e->ends[0].v - b) < kTssEps;
    }
    // Setting one coordinate of the target to the point's own makes the ray run parallel to an
    // axis. If starts share both u and v with the point, the slanted ray to the far corner is
    // kept.
    if (!sameU)
        far[0] = a;
    else if (!sameV)
        far[1] = b;
    const double from[2] = {a, b};
    int crossings = 0;
    auto cross = [&](const double* P0, const double* P1) {
        double s, t, s2, t2;
        const int r = ag_seg_intersect_2d(P0, P1, from, far, delta, &s, &t, &s2, &t2);
        // A result of 2 is not counted as a crossing: it ends the whole query, and the function
        // answers 0.
        if (r == 2)
            return false;
        crossings += r == 1 ? 1 : 0;
        return true;
    };
    e = polygon->first_edge;
    for (int k = 0; k < polygon->edge_count; ++k, e = e->pnext) {
        if (!cross(tssStartUv(e), tssEndUv(e)))
            return 0;
        const double* end = tssEndUv(e);
        const double* next = tssStartUv(e->pnext);
        // Gaps are closed with a segment so that the ray cannot slip through them. The limit here
        // is the small-size tolerance, so gaps well below 1e-10 are tested as segments too.
        if ((std::fabs(end[0] - next[0]) > delta || std::fabs(end[1] - next[1]) > delta) &&
            !cross(end, next))
            return 0;
    }
    // For the unit square and (0.5, 0.5) the ray goes up to (0.5, 3.7) and meets only the top
    // edge, giving 1; from (0.5, -1) it meets bottom and top, giving 0.
    return crossings % 2;
}

double ag_tss_nearest_coord(int coord, double x, const AG_TSS_MESH* mesh) {
    if (mesh == nullptr || mesh->polygons == nullptr)
        return 0.0;
    bool found = false;
    double best = 0.0;
    const AG_TSS_POLYGON* p = mesh->polygons;
    for (int i = 0; i < mesh->polygon_count; ++i, p = p->next) {
        const AG_TSS_EDGE* e = p->first_edge;
        for (int k = 0; k < p->edge_count && e != nullptr; ++k, e = e->pnext) {
            const double c = coord == 0 ? e->ends[0].u : e->ends[0].v;
            // The flag is needed because best starts at 0.0, which would otherwise compete as if
            // it were a coordinate of the mesh. The strict comparison keeps the earlier value on a
            // tie.
            if (!found || std::fabs(c - x) < std::fabs(best - x))
                best = c;
            found = true;
        }
    }
    return best;
}

// uv is changed in place, and only when the result is 1. At most one direction is moved, u being
// tried first.
int ag_tss_seam_flip(void* object, double* uv) {
    AG_SURFACE* srf = nullptr;
    ag_tss_object_split(object, nullptr, &srf);
    double dom[4];
    if (srf == nullptr || uv == nullptr || ag_domain(srf, dom) != 0)
        return 0;
    // Direction c (0 u, 1 v) is closed; the other coordinate must lie
    // clear of its own domain ends.
    auto flip = [&](int c) {
        const int o = 1 - c;
        // The domain is laid out as low u, low v, high u, high v, so the high end of direction c
        // sits two places after its low end.
        const double lo = dom[c], hi = dom[c + 2];
        // A point at a corner of the domain is therefore not moved. With both domains 0 to 1 and u
        // closed, (1, 0.5) becomes (0, 0.5), while (1, 1) stays.
        if (!(uv[o] > dom[o] + kTssEps && uv[o] < dom[o + 2] - kTssEps))
            return false;
        const bool atHi = std::fabs(uv[c] - hi) <= kTssEps;
        const bool atLo = std::fabs(uv[c] - lo) <= kTssEps;
        // Both flags are set only when the domain is hardly wider than the tolerance; then neither
        // end is preferred and nothing moves.
        if (atHi && !atLo) {
            uv[c] = lo;
            return true;
        }
        if (atLo && !atHi) {
            uv[c] = hi;
            return true;
        }
        return false;
    };
    if (srf->formu > 0 && flip(0))
        return 1;
    if (srf->formv > 0 && flip(1))
        return 1;
    return 0;
}

int ag_tss_split_edge(const AG_TSS_CONTEXT* context, AG_TSS_MESH* mesh, AG_TSS_POLYGON* polygon,
                      AG_TSS_EDGE* edge, AG_TEDGE* te, const double* uv, double s, double t) {
    return ag_tss_split_edge_cb(context, mesh, polygon, edge, te, uv, s, t, nullptr, nullptr);
}

// With a null mesh, polygon, edge or uv nothing is split and the result is 0, the same as for a
// completed split.
int ag_tss_split_edge_cb(const AG_TSS_CONTEXT* context, AG_TSS_MESH* mesh, AG_TSS_POLYGON* polygon,
                         AG_TSS_EDGE* edge, AG_TEDGE* te, const double* uv, double s, double t,
                         AG_TSS_POINT_CB cb, void* user) {
    if (mesh == nullptr || polygon == nullptr || edge == nullptr || uv == nullptr)
        return 0;
    void* ctxObject = context != nullptr ? context->object : nullptr;
    // The new vertex's position; the surface evaluations' results are not
    // looked at (a failed one leaves the origin).
    double P[3] = {0, 0, 0};
    // A twin trimming edge has no 3-D edge of its own; it runs along its
    // twin's, at the same parameter t.
    void* edge3d = te != nullptr ? ag_tedge_edge(te) : nullptr;
    if (edge3d != nullptr) {
        double Pe[3] = {0, 0, 0}, st[2] = {0, 0}, Ps[3] = {0, 0, 0};
        ag_eval_point(t, edge3d, Pe);
        if (te->pedge != nullptr)
            ag_eval_point(s, te->pedge, st);
        tssSurfacePoint(context, st[0], st[1], Ps);
        // The 3-D edge's point at t and the surface point under the parameter curve at s should
        // agree. When they differ by more than either tolerance of the trimming edge, the surface
        // point is taken: with e_tol 0.001, pe_tol 0.01 and a distance of 0.005 the first limit is
        // exceeded and Ps is used.
        const double d = ag_v_dist(Pe, Ps, 3);
        ag_v_copy(d > te->e_tol || d > te->pe_tol ? Ps : Pe, P, 3);
    } else if (te == nullptr && cb != nullptr) {
        cb(user, uv[0], uv[1], P);
    } else {
        tssSurfacePoint(context, uv[0], uv[1], P);
    }
    const AG_TSS_END record{te != nullptr ? static_cast<void*>(te) : ctxObject, uv[0], uv[1], s, t};
    AG_TSS_END twinRecord{te != nullptr ? static_cast<void*>(te->twin) : ctxObject, uv[0], uv[1], s,
                          t};
    // Along a trimming edge the twin lies on the twin trimming edge, whose
    // parameter curve runs in its own face's (u, v): its end record takes
    // that curve's parameter for the same point of the 3-D edge, and the
    // curve's point there. Off the boundary (or without a trimming edge to
    // follow) the twin shares the point, moved across a closed surface's
    // seam when it sits on one.
    bool twinKnown = true;
    if (edge->boundary != 0 && te != nullptr) {
        double sTwin = 0;
        double uvTwin[2] = {0, 0};
        // The steps depend on each other from left to right: the twin's curve has to exist before
        // s is looked up from t, and s has to be found before the curve is evaluated there. The
        // record keeps t, since both trimming edges share the 3-D edge.
        twinKnown = te->twin != nullptr && te->twin->pedge != nullptr &&
                    ag_tedge_pedge_params(te, t, nullptr, &sTwin) == 0 &&
                    ag_eval_point(sTwin, te->twin->pedge, uvTwin) >= 0;
        twinRecord.s = sTwin;
        twinRecord.u = uvTwin[0];
        twinRecord.v = uvTwin[1];
    } else {
        // The address of u serves as the pair {u, v}, so a flip changes the record in place.
        ag_tss_seam_flip(ctxObject, &twinRecord.u);
    }
    // An unknown twin record is passed as null, which gives the result 1 only if edge actually has
    // a twin.
    return tssSplitAt(mesh, polygon, edge, P, record, twinKnown ? &twinRecord : nullptr, false);
}

int ag_tss_split_edge_grid(void* object, AG_TSS_MESH* mesh, AG_TSS_POLYGON* polygon,
                           AG_TSS_EDGE* edge, const double* uv, int row, int column,
                           const double* const* grid) {
    if (mesh == nullptr || polygon == nullptr || edge == nullptr || uv == nullptr ||
        grid == nullptr || row < 0 || column < 0)
        return 0;
    const AG_TSS_END record{object, uv[0], uv[1], edge->ends[0].s, edge->ends[0].t};
    AG_TSS_END twinRecord = record;
    ag_tss_seam_flip(object, &twinRecord.u);
    // Each grid row is a flat run of x, y, z triples: column 4 starts at element 12 of its row.
    // The twin's record is a copy of the edge's, differing at most by the seam move.
    tssSplitAt(mesh, polygon, edge, grid[row] + 3 * column, record, &twinRecord, true);
    return 0;
}

// last must be reachable from first along pnext, because the walk stops only there. The moved
// edges keep their order and first becomes the head of the new loop; their twins and vertices are
// not touched.
AG_TSS_POLYGON* ag_tss_split_polygon(AG_TSS_MESH* mesh, AG_TSS_POLYGON* polygon, AG_TSS_EDGE* first,
                                     AG_TSS_EDGE* last) {
    if (mesh == nullptr || polygon == nullptr || first == nullptr || last == nullptr)
        return nullptr;
    AG_TSS_POLYGON* Q = ag_tss_new_polygon(mesh);
    if (Q == nullptr)
        return nullptr;
    ag_tss_add_polygon(mesh, Q);
    // Both parts end up on the same level: splitting a polygon of level 2 leaves two of level 3,
    // and the mesh's maximum rises if 3 exceeds it.
    polygon->level++;
    if (polygon->level > mesh->max_level)
        mesh->max_level = polygon->level;
    Q->level = polygon->level;
    AG_TSS_EDGE* e = first;
    for (;;) {
        // The successor is read before the edge is moved, because removal and insertion both
        // rewrite pnext.
        AG_TSS_EDGE* next = e->pnext;
        const bool done = e == last;
        ag_tss_polygon_remove_edge(polygon, e);
        ag_tss_polygon_add_edge(Q, e, nullptr);
        if (done)
            break;
        e = next;
    }
    return Q;
}

int ag_tss_edge_collapse(AG_TSS_EDGE** edgep, int keep, AG_TSS_MESH* mesh) {
    if (edgep == nullptr || *edgep == nullptr || mesh == nullptr)
        return 0;
    AG_TSS_EDGE* E = *edgep;
    const int k = keep != 0 ? 1 : 0;
    AG_TSS_VERTEX* R = ag_tss_edge_vertex(E, k);
    AG_TSS_VERTEX* X = ag_tss_edge_vertex(E, 1 - k);
    AG_TSS_POLYGON* P = E->owner;
    AG_TSS_EDGE* T = E->twin;
    AG_TSS_POLYGON* S = T != nullptr ? T->owner : nullptr;
    // The twin runs the other way, so the kept vertex is at its opposite end. Both objects are
    // saved here because the loop below rewrites end records, those of E and T among them.
    void* ownObject = E->ends[k].object;
    void* twinObject = T != nullptr ? T->ends[1 - k].object : nullptr;
    // Every end at X moves to R; only its object follows R's side.
    AG_TSS_EDGE* e = mesh->edges;
    // The whole edge ring of the mesh is searched for X, so a collapse costs time in proportion to
    // the size of the mesh. The vertex pointers are written directly, leaving R's incident edge to
    // be settled at the end.
    for (int i = 0; i < mesh->edge_count && e != nullptr; ++i, e = e->next)
        for (int j = 0; j < 2; ++j)
            if (ag_tss_edge_vertex(e, j) == X) {
                (j == 0 ? e->start : e->end) = R;
                e->ends[j].object = S != nullptr && e->owner == S ? twinObject : ownObject;
            }
    // An edge that starts and ends at the same vertex has nothing to merge, and removing X would
    // remove the kept vertex.
    if (R != X)
        ag_tss_remove_vertex(X, mesh);
    int c = 0;
    if (T != nullptr) {
        ag_tss_polygon_remove_edge(S, T);
        ag_tss_remove_edge(T, mesh);
        c = 1;
        // A triangle that loses its edge has two sides left and encloses nothing, so it is removed
        // and its outer neighbours become twins.
        if (S != nullptr && S->edge_count == 2) {
            tssRemoveTwoSided(S, mesh);
            c = 3;
        }
    }
    ag_tss_polygon_remove_edge(P, E);
    ag_tss_remove_edge(E, mesh);
    int result = c + 1;
    // With triangles on both sides c is 3 and the result 6. The result 4 stands for two cases:
    // only the twin's polygon went (3 + 1), or only the edge's own polygon went while a twin
    // existed (1 + 3).
    if (P != nullptr && P->edge_count == 2) {
        tssRemoveTwoSided(P, mesh);
        result = c + 3;
    }
    // The kept vertex names an edge of the mesh that still touches it, so
    // that it never refers to a removed element.
    if (R != nullptr) {
        // This has to follow all the removals, since the search must see only edges still in the
        // ring. If none touches R, its incident edge stays null.
        R->edge = nullptr;
        e = mesh->edges;
        for (int i = 0; i < mesh->edge_count && e != nullptr && R->edge == nullptr;
             ++i, e = e->next)
            if (e->start == R || e->end == R)
                R->edge = e;
    }
    *edgep = nullptr;
    return result;
}

// Walks the loop and, where the next edge does not continue the current one, pulls a later edge
// that does into its place. For edges (0,0)-(1,0), (1,1)-(0,0), (1,0)-(1,1) the third is moved
// behind the first; the loop then closes and the result is 1. The head is never moved, so
// first_edge stays valid.
int ag_tss_polygon_order_edges(AG_TSS_POLYGON* polygon, AG_TSS_EDGE** out) {
    if (out != nullptr)
        *out = nullptr;
    if (polygon == nullptr || polygon->first_edge == nullptr || polygon->edge_count == 0)
        return 0;
    AG_TSS_EDGE* first = polygon->first_edge;
    if (polygon->edge_count == 1) {
        if (out != nullptr)
            *out = first;
        // A single edge has to return to its own start point to count as a closed loop.
        return tssL1(tssEndUv(first), tssStartUv(first)) <= kTssEps ? 1 : -1;
    }
    int chains = 1;
    AG_TSS_EDGE* last = first;
    AG_TSS_EDGE* cur = first;
    for (int k = 1; k < polygon->edge_count; ++k) {
        AG_TSS_EDGE* next = cur->pnext;
        if (!ag_tss_edges_meet(next, cur)) {
            AG_TSS_EDGE* found = nullptr;
            // next itself has just failed, so the search begins behind it; it stops at the head,
            // so edges already placed are not taken again.
            for (AG_TSS_EDGE* f = next->pnext; f != first; f = f->pnext)
                if (ag_tss_edges_meet(f, cur)) {
                    found = f;
                    break;
                }
            if (found != nullptr) {
                tssLoopUnlink(found);
                tssLoopInsertAfter(cur, found);
            } else {
                // No edge continues the current one, so next stays where it is and begins a new
                // chain.
                ++chains;
            }
        }
        cur = cur->pnext;
        // last follows the walk only while there is a single chain, so with several chains it
        // stays on the final edge of the first one.
        if (chains == 1)
            last = cur;
    }
    // If the first chain is the head alone, the closing test uses the last edge of the ring
    // instead.
    if (chains > 1 && last == first)
        last = first->pprev;
    if (out != nullptr)
        *out = last;
    return tssL1(tssEndUv(last), tssStartUv(first)) > kTssEps ? -1 : chains;
}

int ag_tss_interior_point_ok(const AG_TSS_CONTEXT* context, const AG_TSS_POLYGON* polygon,
                             const double* ab, double* P) {
    if (context == nullptr || polygon == nullptr || polygon->first_edge == nullptr ||
        ab == nullptr || P == nullptr)
        return 0;
    if (context->face != nullptr) {
        int cls = 0, error = 0;
        if (ag_services.face_classify_uv == nullptr)
            return 0;
        // Without the classification service a point on a face cannot be confirmed and is refused
        // above. Only class 3 with no error reported lets the point through.
        ag_services.face_classify_uv(context->face, ab[0], ab[1], 1e-6, &cls, &error);
        if (cls != 3 || error != 0)
            return 0;
    }
    // P is written here, ahead of the remaining tests, so it may hold a new point even when the
    // result is 0.
    if (!tssSurfacePoint(context, ab[0], ab[1], P))
        return 0;
    const double delta = tssDelta();
    const AG_TSS_EDGE* e = polygon->first_edge;
    double M[2] = {0, 0}, far = -1.0;
    for (int k = 0; k < polygon->edge_count; ++k, e = e->pnext) {
        if (e->start != nullptr && ag_v_dist2(e->start->P, P, 3) < 1e-12)
            return 0;
        if (tssL1(tssStartUv(e), ab) < kTssEps)
            return 0;
        const double mid[2] = {(e->ends[0].u + e->ends[1].u) / 2,
                               (e->ends[0].v + e->ends[1].v) / 2};
        const double d = tssL1(mid, ab);
        if (d > far) {
            far = d;
            M[0] = mid[0];
            M[1] = mid[1];
        }
    }
    // The segment through the farthest midpoint must cross the loop once.
    const double mirror[2] = {2 * M[0] - ab[0], 2 * M[1] - ab[1]};
    int meets = 0;
    e = polygon->first_edge;
    for (int k = 0; k < polygon->edge_count; ++k, e = e->pnext) {
        double s, t, s2, t2;
        const int r =
            ag_seg_intersect_2d(tssStartUv(e), tssEndUv(e), ab, mirror, delta, &s, &t, &s2, &t2);
        if (r == 2)
            return 0;
        meets += r;
    }
    if (meets != 1)
        return 0;
    // Every edge must be seen counter-clockwise under at least 0.05
    // degrees, in the parameter plane and in space.
    const double minSine = std::sin(0.05 * 3.14159265358979323846 / 180.0);
    e = polygon->first_edge;
    for (int k = 0; k < polygon->edge_count; ++k, e = e->pnext) {
        const double d0[2] = {e->ends[0].u - ab[0], e->ends[0].v - ab[1]};
        const double d1[2] = {e->ends[1].u - ab[0], e->ends[1].v - ab[1]};
        const double l0 = std::hypot(d0[0], d0[1]), l1 = std::hypot(d1[0], d1[1]);
        // The 2-D cross product over both lengths is the signed sine, so an edge seen clockwise is
        // negative and fails. The lengths are tested first to avoid dividing by nearly zero.
        if (l0 < kTssEps || l1 < kTssEps || (d0[0] * d1[1] - d0[1] * d1[0]) / (l0 * l1) < minSine)
            return 0;
        if (e->start == nullptr || e->end == nullptr)
            return 0;
        double D0[3], D1[3], C[3];
        ag_v_sub(e->start->P, P, D0, 3);
        ag_v_sub(e->end->P, P, D1, 3);
        const double L0 = ag_v_len(D0, 3), L1 = ag_v_len(D1, 3);
        ag_v_cross(D0, D1, C);
        // The length of a 3-D cross product has no sign, so only the size of the angle is tested
        // here; the turning sense has been settled in the plane.
        if (L0 < 1e-6 || L1 < 1e-6 || ag_v_len(C, 3) / (L0 * L1) < minSine)
            return 0;
    }
    return 1;
}

AG_CRVS_LIST* ag_tss_to_curves(int mode, AG_TSS_MESH* mesh) {
    if (mesh == nullptr)
        return nullptr;
    AG_CRVS_LIST* list = ag_crvs_list_new(nullptr);
    if (list == nullptr)
        return nullptr;
    const bool plane = mode == 2;
    const int dim = plane ? 2 : 3;
    AG_TSS_POLYGON* p = mesh->polygons;
    for (int i = 0; i < mesh->polygon_count && p != nullptr; ++i, p = p->next) {
        AG_CURVE* curve = nullptr;
        AG_TSS_EDGE* e = p->first_edge;
        for (int k = 0; k < p->edge_count && e != nullptr; ++k, e = e->pnext) {
            double A[3] = {0, 0, 0}, B[3] = {0, 0, 0};
            if (plane) {
                A[0] = e->ends[0].u, A[1] = e->ends[0].v;
                B[0] = e->ends[1].u, B[1] = e->ends[1].v;
            } else if (e->start != nullptr && e->end != nullptr) {
                ag_v_copy(e->start->P, A, 3);
                ag_v_copy(e->end->P, B, 3);
            }
            AG_SPLINE* piece = nullptr;
            // An edge in space that lacks a vertex keeps A and B at the origin, so it counts as
            // degenerate and is left out.
            if (ag_v_dist(A, B, dim) >= 1e-6) {
                piece = ag_spline_line(A, B, dim);
            } else if (plane) {
                // A degenerate edge in the parameter plane shows as a small
                // circle about its start.
                int status = 0;
                piece = ag_spline_circle(A, 0.001, nullptr, 2, &status);
            }
            // A degenerate edge in space has no plane for its circle and
            // is left out of the curve.
            if (piece == nullptr)
                continue;
            if (curve == nullptr)
                curve = ag_curve_from_spline(piece);
            else
                ag_curve_append_spline(curve, piece);
        }
        // The curve is created with the first usable piece, so a polygon without one adds nothing
        // to the list. The list can therefore be shorter than the polygon ring, and positions in
        // the two need not match.
        if (curve != nullptr)
            ag_crvs_list_append(list, curve);
    }
    return list;
}

int ag_tss_edge_tedge_params(const AG_TSS_EDGE* edge, AG_TEDGE** te, double* s0, double* t0,
                             double* s1, double* t1, double* uv0, double* uv1) {
    AG_TEDGE* found = nullptr;
    double st[4] = {0, 0, 0, 0};
    int result = 0;
    if (edge != nullptr) {
        // For a null edge uv0 and uv1 are left untouched, whereas the other outputs are still set
        // to null and zeros.
        if (uv0 != nullptr) {
            uv0[0] = edge->ends[0].u;
            uv0[1] = edge->ends[0].v;
        }
        if (uv1 != nullptr) {
            uv1[0] = edge->ends[1].u;
            uv1[1] = edge->ends[1].v;
        }
        void* ob = edge->ends[0].object;
        // Both ends must name the very same trimming edge; an edge running from one trimming edge
        // to another gives null.
        if (ob != nullptr && ob == edge->ends[1].object && ag_class_id(ob) == AG_TEDGE_ID) {
            found = static_cast<AG_TEDGE*>(ob);
            st[0] = edge->ends[0].s;
            st[1] = edge->ends[0].t;
            st[2] = edge->ends[1].s;
            st[3] = edge->ends[1].t;
            // The flag may be 0 even when a trimming edge was found, so a caller that wants to
            // know whether there is one has to look at te.
            result = edge->boundary;
        }
    }
    if (te != nullptr)
        *te = found;
    double* outs[4] = {s0, t0, s1, t1};
    for (int i = 0; i < 4; ++i)
        if (outs[i] != nullptr)
            *outs[i] = st[i];
    return result;
}
