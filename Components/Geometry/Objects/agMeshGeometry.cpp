/*
 * Links the positions of mesh vertices with the curves, trimming edges, faces and surfaces they
 * lie on. Edge functions yield tangents and a midpoint taken on the underlying geometry where the
 * ends allow it; face functions combine these into corner normals, or bring the three corners to
 * (u, v) on one common surface, from which the orientation follows. Trimming edge points are first
 * carried to their face through the pedge. A parameter that is arbitrary at a pole is replaced
 * from the neighbouring vertices before it is used.
 */
#include "Components/Geometry/Objects/agMeshGeometry.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Objects/agMeshPrivate.h"

namespace {

// The face a trimming edge bounds (owner of its boundary), or null.
AG_FACE* tedgeFace(void* ob) {
    if (ag_class_id(ob) != AG_TEDGE_ID)
        return nullptr;
    AG_BOUNDARY* b = static_cast<AG_TEDGE*>(ob)->owner;
    if (b == nullptr || ag_class_id(b->owner) != AG_FACE_ID)
        return nullptr;
    return static_cast<AG_FACE*>(b->owner);
}

// The (u, v) on its face of a point of a trimming edge at the pedge
// parameter s.
bool pedgeUv(void* te, double s, double* uv) {
    double P[3] = {0.0, 0.0, 0.0};
    void* pedge = static_cast<AG_TEDGE*>(te)->pedge;
    if (pedge == nullptr || ag_eval_point(s, pedge, P) != 0)
        return false;
    // Written only on success. Since s was passed by value, uv may be the very array that held it,
    // as several callers do.
    uv[0] = P[0];
    uv[1] = P[1];
    return true;
}

// At a pole one parameter of a vertex is arbitrary: it takes the other
// vertex's value.
void poleCorrect(const AG_MESHVERTEX* v, double* uv, const double* other) {
    // Values 1 and 3 leave u arbitrary, 2 and 4 leave v arbitrary; for other values uv stays as it
    // is.
    if (v->singular == 1 || v->singular == 3)
        uv[0] = other[0];
    else if (v->singular == 2 || v->singular == 4)
        uv[1] = other[1];
}

int evalTwo(void* ob, const double* uv, double* point) {
    // Positive answers are notes (a point on the border), not failures.
    return ag_srf_eval_point(uv[0], uv[1], ob, point) < 0 ? -1 : 0;
}

// Both tangents point into the edge, so passing the negated flag gives the tangent at the far end
// of the run, looking back along it.
void tangentAtStart(AG_MESHEDGE* e, bool reversed, const double* T0, const double* T1,
                    double* out) {
    const double* T = reversed ? T1 : T0;
    for (int i = 0; i < 3; ++i)
        out[i] = T[i];
    (void)e;
}

// out must not overlap a or b, because components are written while the inputs are still being
// read.
void cross(const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

// The ends are set one after the other: if Q fails, vertex 0 already has its new position.
int ag_meshedge_set_coords(const double* P, const double* Q, AG_MESHEDGE* e) {
    if (e == nullptr || ag_meshvertex_set_coords(P, e->vertex[0]) != 0)
        return -1;
    return ag_meshvertex_set_coords(Q, e->vertex[1]) != 0 ? -1 : 0;
}

int ag_meshedge_coords(AG_MESHEDGE* e, double* P, double* Q) {
    if (e == nullptr || ag_meshvertex_coords(e->vertex[0], P) != 0)
        return -1;
    return ag_meshvertex_coords(e->vertex[1], Q) != 0 ? -1 : 0;
}

int ag_meshedge_params(AG_MESHEDGE* e, void** object0, double* param0, void** object1,
                       double* param1) {
    if (e == nullptr || ag_meshvertex_object(e->vertex[0], object0, param0) != 0 ||
        ag_meshvertex_object(e->vertex[1], object1, param1) != 0)
        return -1;
    return 0;
}

// Without a stored tangent an end gets a third of the chord, pointing into the edge. From (0, 0,
// 0) to (3, 0, 0) this gives T0 = (1, 0, 0) and T1 = (-1, 0, 0). Either output may be null.
int ag_meshedge_tangents(AG_MESHEDGE* e, double* T0, double* T1) {
    if (e == nullptr || e->vertex[0] == nullptr || e->vertex[1] == nullptr)
        return -1;
    const double* P = e->vertex[0]->coords;
    const double* Q = e->vertex[1]->coords;
    for (int i = 0; i < 3; ++i) {
        if (T0 != nullptr)
            T0[i] = e->tangent0 ? e->tangent[0][i] : (Q[i] - P[i]) / 3.0;
        if (T1 != nullptr)
            T1[i] = e->tangent1 ? e->tangent[1][i] : (P[i] - Q[i]) / 3.0;
    }
    return 0;
}

// Answers 0 for the plain chord middle, 1 for a point on a curve with param[0] set, 2 for a point
// on a face or surface with both parameters set, and -1 on failure. On 0 neither object nor param
// is written, so they may be read only after 1 or 2.
int ag_meshedge_midpoint(AG_MESHEDGE* e, double* point, void** object, double* param) {
    if (e == nullptr || e->vertex[0] == nullptr || e->vertex[1] == nullptr || point == nullptr)
        return -1;
    AG_MESHVERTEX* v0 = e->vertex[0];
    AG_MESHVERTEX* v1 = e->vertex[1];
    if (object == nullptr || v0->type == 0 || v1->type == 0) {
        for (int i = 0; i < 3; ++i)
            point[i] = 0.5 * (v0->coords[i] + v1->coords[i]);
        return 0;
    }
    if (param == nullptr)
        return -1;
    void* o[2] = {nullptr, nullptr};
    double p[2][2];
    if (ag_meshedge_params(e, &o[0], p[0], &o[1], p[1]) != 0)
        return -1;
    AG_MESHVERTEX* v[2] = {v0, v1};
    int type[2] = {static_cast<int>(v0->type), static_cast<int>(v1->type)};
    if (type[0] != type[1]) {
        // A trimming edge end meets a face end: bring it onto the face.
        const int k = type[0] == 1 ? 0 : 1;
        AG_FACE* face = tedgeFace(o[k]);
        // The trimming edge must belong to the very face the other end lies on. p[k][1] is the
        // pedge parameter going in; afterwards p[k] holds (u, v) and both ends are treated as face
        // points.
        if (face == nullptr || face != o[1 - k] || !pedgeUv(o[k], p[k][1], p[k]))
            return -1;
        poleCorrect(v[k], p[k], p[1 - k]);
        o[k] = face;
        type[0] = type[1] = 2;
    }
    int result = 0;
    void* common = o[0];
    if (type[0] == 1) {
        // Ends on one curve go straight to the averaging below. Two points of the same trimming
        // edge do so only if the mesh edge runs along it (on_tedge); otherwise it cuts across the
        // face and is handled like two different trimming edges.
        if (o[0] != o[1] || (ag_class_id(o[0]) == AG_TEDGE_ID && !e->on_tedge)) {
            if (e->on_tedge || ag_class_id(o[0]) != AG_TEDGE_ID ||
                ag_class_id(o[1]) != AG_TEDGE_ID) {
                // With different curves, the end marked by at_end is taken as an end of the other
                // vertex's curve, so that curve becomes the common one. If both or neither are
                // marked, there is no way to choose.
                if (e->at_end0 != 0 && e->at_end1 == 0)
                    common = o[1];
                else if (e->at_end1 != 0 && e->at_end0 == 0)
                    common = o[0];
                else
                    return -1;
            } else {
                // Two trimming edges of one face: the middle is taken on
                // the face.
                AG_FACE* face = tedgeFace(o[0]);
                if (face == nullptr || face != tedgeFace(o[1]) || !pedgeUv(o[0], p[0][1], p[0]) ||
                    !pedgeUv(o[1], p[1][1], p[1]))
                    return -1;
                poleCorrect(v0, p[0], p[1]);
                poleCorrect(v1, p[1], p[0]);
                param[0] = 0.5 * (p[0][0] + p[1][0]);
                param[1] = 0.5 * (p[0][1] + p[1][1]);
                *object = face;
                if (evalTwo(face, param, point) != 0) {
                    *object = nullptr;
                    return -1;
                }
                return 2;
            }
        }
        // Both vertices at the same end of the curve would leave no length to halve.
        if (e->at_end0 != 0 && e->at_end0 == e->at_end1)
            return -1;
        if (e->at_end0 != 0 || e->at_end1 != 0) {
            double domain[2];
            if (ag_domain(common, domain) != 0)
                return -1;
            // A marked end takes its parameter from the domain and not from the vertex, which
            // matters on closed curves. With domain [0, 4], p[0][0] = 3 and at_end1 = 2, the
            // second parameter becomes 4 and the middle 3.5, even if the vertex stores 0.
            if (e->at_end0 != 0)
                p[0][0] = domain[e->at_end0 == 1 ? 0 : 1];
            if (e->at_end1 != 0)
                p[1][0] = domain[e->at_end1 == 1 ? 0 : 1];
        }
        param[0] = 0.5 * (p[0][0] + p[1][0]);
        *object = common;
        result = ag_eval_point(param[0], common, point) == 0 ? 1 : -1;
    } else {
        if (o[0] != o[1])
            return -1;
        // After the first call p[0] is settled, so the second one copies from a corrected value.
        poleCorrect(v0, p[0], p[1]);
        poleCorrect(v1, p[1], p[0]);
        param[0] = 0.5 * (p[0][0] + p[1][0]);
        param[1] = 0.5 * (p[0][1] + p[1][1]);
        *object = common;
        result = evalTwo(common, param, point) == 0 ? 2 : -1;
    }
    if (result < 0)
        *object = nullptr;
    return result;
}

// All three corners are attempted even if one fails, so an answer of -1 can leave some of them
// moved.
int ag_meshface_set_coords(const double* PC, const double* PA, const double* PB, AG_MESHFACE* f) {
    AG_MESHVERTEX *C = nullptr, *A = nullptr, *B = nullptr;
    if (ag_meshface_corners(f, &C, &A, &B) != 0)
        return -1;
    const int rc = ag_meshvertex_set_coords(PC, C);
    const int ra = ag_meshvertex_set_coords(PA, A);
    if (ag_meshvertex_set_coords(PB, B) != 0)
        return -1;
    return rc != 0 || ra != 0 ? -1 : 0;
}

int ag_meshface_coords(AG_MESHFACE* f, double* PC, double* PA, double* PB) {
    AG_MESHVERTEX *C = nullptr, *A = nullptr, *B = nullptr;
    if (ag_meshface_corners(f, &C, &A, &B) != 0)
        return -1;
    const int rc = ag_meshvertex_coords(C, PC);
    const int ra = ag_meshvertex_coords(A, PA);
    if (ag_meshvertex_coords(B, PB) != 0)
        return -1;
    return rc != 0 || ra != 0 ? -1 : 0;
}

// Each normal is the cross product of the two tangents leaving its corner, without scaling to unit
// length. For straight edges with C = (0, 0, 0), A = (3, 0, 0) and B = (0, 3, 0), NC is (1, 0, 0)
// x (0, 1, 0) = (0, 0, 1). Collinear tangents give a zero vector.
int ag_meshface_normals(AG_MESHFACE* f, double* NC, double* NA, double* NB) {
    if (f == nullptr)
        return -1;
    // Per edge k: its tangent at its start and at its end as the face runs
    // it, both pointing into the edge.
    double start[3][3], end[3][3];
    for (int k = 0; k < 3; ++k) {
        double T0[3], T1[3];
        if (ag_meshedge_tangents(f->edge[k], T0, T1) != 0)
            return -1;
        const bool r = agmesh::reversed(f, k);
        tangentAtStart(f->edge[k], r, T0, T1, start[k]);
        tangentAtStart(f->edge[k], !r, T0, T1, end[k]);
    }
    // Corner C: edge 2 leaves, edge 1 arrives; A: 0 and 2; B: 1 and 0.
    if (NC != nullptr)
        cross(start[2], end[1], NC);
    if (NA != nullptr)
        cross(start[0], end[2], NA);
    if (NB != nullptr)
        cross(start[1], end[0], NB);
    return 0;
}

// Failures are told apart by code, with C, A, B in that order: -1 to -3 for a corner without a
// usable object, -4 to -6 for a pedge that cannot be evaluated, -7 for corners on different
// objects and -8 for missing corners. The final -1 means the common object supplies no surface;
// the (u, v) outputs are already filled by then.
int ag_meshface_params(AG_MESHFACE* f, void** surface, int* flip, double* uvC, double* uvA,
                       double* uvB) {
    AG_MESHVERTEX* corners[3] = {nullptr, nullptr, nullptr};
    if (ag_meshface_corners(f, &corners[0], &corners[1], &corners[2]) != 0 ||
        corners[0] == nullptr || corners[1] == nullptr || corners[2] == nullptr)
        return -8;
    void* o[3];
    double uv[3][2];
    for (int i = 0; i < 3; ++i) {
        if (ag_meshvertex_object(corners[i], &o[i], uv[i]) != 0 || o[i] == nullptr)
            return -1 - i;
        if (ag_class_id(o[i]) == AG_TEDGE_ID) {
            AG_FACE* face = tedgeFace(o[i]);
            if (face == nullptr)
                return -1 - i;
            if (!pedgeUv(o[i], uv[i][1], uv[i]))
                return -4 - i;
            o[i] = face;
        }
    }
    if (o[0] != o[1] || o[1] != o[2])
        return -7;
    // At a pole the arbitrary parameter becomes the mean of the other two corners: neighbours at u
    // = 0.2 and 0.6 give 0.4.
    for (int i = 0; i < 3; ++i) {
        const int a = (i + 1) % 3, b = (i + 2) % 3;
        const int s = static_cast<int>(corners[i]->singular);
        if (s == 1 || s == 3)
            uv[i][0] = 0.5 * (uv[a][0] + uv[b][0]);
        else if (s == 2 || s == 4)
            uv[i][1] = 0.5 * (uv[a][1] + uv[b][1]);
    }
    double* outs[3] = {uvC, uvA, uvB};
    for (int i = 0; i < 3; ++i)
        if (outs[i] != nullptr) {
            outs[i][0] = uv[i][0];
            outs[i][1] = uv[i][1];
        }
    void* srf = nullptr;
    int flipped = 0;
    if (ag_class_id(o[0]) == AG_SURFACE_ID) {
        srf = o[0];
    } else if (ag_class_id(o[0]) == AG_FACE_ID) {
        srf = static_cast<AG_FACE*>(o[0])->srf;
        flipped = static_cast<AG_FACE*>(o[0])->flipnorm != 0 ? 1 : 0;
    }
    if (surface != nullptr)
        *surface = srf;
    if (flip != nullptr)
        *flip = flipped;
    return srf == nullptr ? -1 : 0;
}

int ag_meshface_orientation(AG_MESHFACE* f) {
    double C[2], A[2], B[2];
    int flip = 0;
    void* srf = nullptr;
    const int r = ag_meshface_params(f, &srf, &flip, C, A, B);
    if (r < 0)
        return r;
    // Twice the signed area in (u, v), positive when C, A, B run counterclockwise: C = (0, 0), A =
    // (1, 0), B = (0, 1) gives 0 + 1 + 0 = 1 and the answer 0. A flipped face normal changes the
    // sign, and an area of exactly zero answers 2.
    double s = (C[0] - A[0]) * (C[1] + A[1]) + (A[0] - B[0]) * (A[1] + B[1]) +
               (B[0] - C[0]) * (B[1] + C[1]);
    if (s == 0.0)
        return 2;
    if (flip != 0)
        s = -s;
    return s < 0.0 ? 1 : 0;
}

// Overwrites the coordinates of every vertex that lies on an object with its parameters,
// flattening the mesh into parameter space; the former positions are not kept. Vertices of type 0
// stay where they are.
int ag_mesh_vertices_to_params(AG_MESH* mesh) {
    if (mesh == nullptr)
        return -1;
    for (AG_MESHVERTEX* v = mesh->vertex; v != nullptr;) {
        if (v->type != 0) {
            double X[3] = {v->param[0], 0.0, 0.0};
            if (v->type == 2) {
                X[1] = v->param[1];
            } else if (ag_class_id(v->object) == AG_TEDGE_ID) {
                double uv[2];
                // If the pedge gives no point, X keeps the edge parameter with zeros behind it.
                if (pedgeUv(v->object, v->param[1], uv)) {
                    X[0] = uv[0];
                    X[1] = uv[1];
                }
            }
            ag_meshvertex_set_coords(X, v);
        }
        v = v->next;
        // The vertices form a ring, so the walk ends on returning to the head; a null head skips
        // the loop.
        if (v == mesh->vertex)
            break;
    }
    return 0;
}
