/*
 * Implements the mesh triangle as a class of the geometry library: three shared edges, each with a
 * flag telling whether the face runs it backwards. Corners are read from the vertices of those
 * edges, edge 0 running A to B, edge 1 B to C and edge 2 C to A; evaluation, box, iso lines and
 * drawing all build on them. Membership is kept on both sides, so creating a face also enters it
 * in the face arrays of its edges, and freeing it takes it out again. Generic callers reach these
 * functions through one class record, which has to be registered first.
 */
#include "Components/Geometry/Objects/agMesh.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Objects/agMeshGeometry.h"
#include "Components/Geometry/Objects/agMeshPrivate.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <algorithm>
#include <initializer_list>

namespace {

using agobj::CheckSink;

// Entry 0 holds the count; the other indices are the codes meshFaceChecks hands to its sink, so
// this order and the arithmetic there must change together.
const char* const kMeshFaceCheck[] = {
    "0: 16 (number of valid AG_MESHFACE ag_check() messages)",
    "1: The AG_MESHFACE class record has been corrupted.",
    "2: ->edge[0] is NULL",
    "3: ->edge[0] is not a mesh edge object",
    "4: ->edge[0]->face is NULL",
    "5: ->edge[0]->face[] list does not contain face",
    "6: ->edge[1] is NULL",
    "7: ->edge[1] is not a mesh edge object",
    "8: ->edge[1]->face is NULL",
    "9: ->edge[1]->face[] list does not contain face",
    "10: ->edge[2] is NULL",
    "11: ->edge[2] is not a mesh edge object",
    "12: ->edge[2]->face is NULL",
    "13: ->edge[2]->face[] list does not contain face",
    "14: end of ->edge[0] != start of ->edge[1]",
    "15: end of ->edge[1] != start of ->edge[2]",
    "16: end of ->edge[2] != start of ->edge[0]",
};
// The index of a message is the value meshFaceCompare returns for that difference.
const char* const kMeshFaceCompare[] = {
    "0: 7 (number of valid AG_MESHFACE ag_compare() messages)",
    "1: different ->label",
    "2: different ->reverse0",
    "3: different ->reverse1",
    "4: different ->reverse2",
    "5: different ->edge[0]",
    "6: different ->edge[1]",
    "7: different ->edge[2]",
};
const char* const* const kMeshFaceMessages[] = {kMeshFaceCheck, kMeshFaceCompare};

AG_MESHFACE* asMeshFace(void* ob) {
    return static_cast<AG_MESHFACE*>(ob);
}

// Gives a blank face with null edges, listed by no edge, and linked to itself as a ring of one.
// Null when storage runs out.
AG_MESHFACE* meshFaceAlloc() {
    auto* f = static_cast<AG_MESHFACE*>(ag_alloc(sizeof(AG_MESHFACE)));
    if (f == nullptr)
        return nullptr;
    *f = AG_MESHFACE{};
    f->id = AG_MESHFACE_ID;
    f->next = f->prev = f;
    return f;
}

// Tests each edge on its own first, then whether the three runs close up. After a failure the
// checks go on unless the sink answers true.
int meshFaceChecks(AG_MESHFACE* f, CheckSink& s) {
    if (!agobj::recordMatches(AG_MESHFACE_ID, AG_POB2_ID, "AG_MESHFACE", sizeof(AG_MESHFACE)) &&
        s.fail(1))
        return s.result();
    bool edgesSound = true;
    for (int k = 0; k < 3; ++k) {
        // Four consecutive codes belong to each edge: 2 to 5, 6 to 9 and 10 to 13. A null face
        // array on edge 2 gives n = 4 and base = 8, so code 12.
        const int base = 4 * k;
        AG_MESHEDGE* e = f->edge[k];
        int n = 0;
        if (e == nullptr)
            n = 2;
        else if (ag_class_id(e) != AG_MESHEDGE_ID)
            n = 3;
        else if (e->face == nullptr)
            n = 4;
        else if (agmesh::indexOf(e->face, e->facecnt, f) < 0)
            n = 5;
        if (n != 0) {
            // Only a missing back link keeps the second pass alive, because it dereferences the
            // edges and a null or wrong-class pointer must not get that far.
            edgesSound = edgesSound && n == 5;
            if (s.fail(n + base))
                return s.result();
        }
    }
    if (!edgesSound)
        return s.result();
    for (int k = 0; k < 3; ++k) {
        const int next = (k + 1) % 3;
        // Ends are compared as vertex pointers, so two distinct vertices at the same place count
        // as a gap. For k = 2 next wraps to 0 and code 16 reports the gap at corner A.
        if (agmesh::runEnd(f->edge[k], agmesh::reversed(f, k)) !=
                agmesh::runStart(f->edge[next], agmesh::reversed(f, next)) &&
            s.fail(14 + k))
            return s.result();
    }
    return s.result();
}

// Returns the code of the first difference, testing the cheap fields before the edges. Edges go
// through ag_compare and not by address, so faces of two separate meshes can match.
int meshFaceCompare(void* a, void* b) {
    AG_MESHFACE* A = asMeshFace(a);
    AG_MESHFACE* B = asMeshFace(b);
    if (A->label != B->label)
        return 1;
    for (int k = 0; k < 3; ++k)
        if (agmesh::reversed(A, k) != agmesh::reversed(B, k))
            return 2 + k;
    for (int k = 0; k < 3; ++k)
        if (ag_compare(A->edge[k], B->edge[k]) != 0)
            return 5 + k;
    return 0;
}

// Takes the face out of its ring and out of the face arrays of its edges. Each slot removes one
// entry, so an edge held in two slots loses both of its entries; an edge that does not list the
// face is left alone.
void meshFaceDetach(AG_MESHFACE* f) {
    agmesh::unlink(f);
    for (int k = 0; k < 3; ++k) {
        AG_MESHEDGE* e = f->edge[k];
        if (e == nullptr)
            continue;
        const int at = agmesh::indexOf(e->face, e->facecnt, f);
        if (at >= 0)
            e->facecnt = agmesh::removeAt(&e->face, e->facecnt, static_cast<unsigned>(at),
                                          agmesh::kEdgeBlock);
    }
}

// Detail 0 prints nothing. An edge shows the sign of its direction and its label, or its address
// when the label is 0.
int meshFacePrint(void* ob, int detail) {
    if (detail == 0)
        return 0;
    AG_MESHFACE* f = asMeshFace(ob);
    ag_printf("face label %6d:  pointer: %s%s", f->label, agobj::PtrText(f).c_str(),
              f->flag ? " FLAG=1\n" : "\n");
    ag_printf("  {");
    for (int k = 0; k < 3; ++k) {
        AG_MESHEDGE* e = f->edge[k];
        const char c = agmesh::reversed(f, k) ? '-' : '+';
        if (e == nullptr)
            ag_printf("  NULL edge!");
        else if (e->label != 0)
            ag_printf(" %ce%d", c, e->label);
        else
            ag_printf(" %ce(X%s)", c, agobj::PtrText(e).c_str());
    }
    ag_printf(" }\n");
    return 0;
}

// Only the label is read, as only the label is written; edges and direction flags have to be set
// up separately.
int meshFaceRead(void* stream, void* ob) {
    int label = 0;
    if (ag_fread_ints(&label, 1, stream) != 1)
        return -1;
    asMeshFace(ob)->label = label;
    return 0;
}

int meshFaceWrite(void* ob, void* stream) {
    return ag_fwrite_ints(&asMeshFace(ob)->label, 1, stream) == 1 ? 0 : -1;
}

// The corners A, B, C of a face as points; false when any is missing.
bool meshFacePoints(AG_MESHFACE* f, const double** A, const double** B, const double** C) {
    // ag_meshface_corners hands out C first while the outputs here start with A, so the local
    // names keep the two orders apart.
    AG_MESHVERTEX *vc = nullptr, *va = nullptr, *vb = nullptr;
    if (ag_meshface_corners(f, &vc, &va, &vb) != 0 || vc == nullptr || va == nullptr ||
        vb == nullptr)
        return false;
    *A = va->coords;
    *B = vb->coords;
    *C = vc->coords;
    return true;
}

// The point u A + v B + (1 - u - v) C and its first partials A - C and
// B - C; every further output zero.
int meshFaceEval(double u, double v, void* ob, int, int k, double** out) {
    const double *A, *B, *C;
    if (out == nullptr || k < 0 || !meshFacePoints(asMeshFace(ob), &A, &B, &C))
        return -1;
    // Number of partials up to order k in two parameters: 1, 3 and 6 for k = 0, 1 and 2. The
    // caller must supply that many pointers, each to three doubles. The face is linear in u and v,
    // which is why the entries from index 3 on are zero.
    const int outputs = (k + 1) * (k + 2) / 2;
    for (int i = 0; i < 3; ++i) {
        out[0][i] = u * A[i] + v * B[i] + (1.0 - u - v) * C[i];
        for (int j = 1; j < outputs; ++j)
            out[j][i] = j == 1 ? A[i] - C[i] : j == 2 ? B[i] - C[i] : 0.0;
    }
    return 0;
}

// The straight iso line at u, v or w = x, on [0, 1 - x].
void* meshFaceIso(void* ob, double x, int direction) {
    // The negated form also refuses NaN. x = 1 is refused because the line would shrink to a
    // corner.
    if (!(x >= 0.0 && x < 1.0))
        return nullptr;
    double uv[2][2];
    if (direction == 1) {
        uv[0][0] = x, uv[0][1] = 0.0, uv[1][0] = x, uv[1][1] = 1.0 - x;
    } else if (direction == 2) {
        uv[0][0] = 0.0, uv[0][1] = x, uv[1][0] = 1.0 - x, uv[1][1] = x;
    } else {
        // Constant w means u + v = 1 - x: for x = 0.25 the line runs from (0.75, 0) to (0, 0.75),
        // on both of which w is 0.25.
        uv[0][0] = 1.0 - x, uv[0][1] = 0.0, uv[1][0] = 0.0, uv[1][1] = 1.0 - x;
    }
    double P[2][3];
    for (int j = 0; j < 2; ++j) {
        // With k = 0 only the point is evaluated, so a single output pointer is enough.
        double* out[1] = {P[j]};
        if (meshFaceEval(uv[j][0], uv[j][1], ob, 0, 0, out) != 0)
            return nullptr;
    }
    return ag_spline_line_on(0.0, 1.0 - x, P[0], P[1], 3);
}

int meshFaceDraw(void* ob) {
    AG_MESHFACE* f = asMeshFace(ob);
    AG_MESHVERTEX *C = nullptr, *A = nullptr, *B = nullptr;
    double N[3][3];
    if (ag_meshface_corners(f, &C, &A, &B) != 0 || C == nullptr || A == nullptr || B == nullptr ||
        ag_meshface_normals(f, N[0], N[1], N[2]) != 0)
        return -1;
    // Same order as the rows of N, so N[k] belongs to corners[k]. The edge drawn in the same pass
    // is simply slot k. One failed drawing is remembered while the remaining ones still go out.
    const AG_MESHVERTEX* corners[3] = {C, A, B};
    int result = 0;
    for (int k = 0; k < 3; ++k) {
        const double* P = corners[k]->coords;
        // Two homogeneous points of weight 1 form a straight segment from the corner to the tip of
        // its normal. The normal is not scaled to unit length, so its drawn size depends on the
        // edge tangents.
        double pts[8] = {P[0],           P[1],           P[2],           1.0,
                         P[0] + N[k][0], P[1] + N[k][1], P[2] + N[k][2], 1.0};
        if (ag_bezier_out(2, pts) < 0 || ag_draw(f->edge[k]) != 0)
            result = -1;
    }
    return result;
}

// The check and check_report entries run the same tests and differ only in how their sink is set
// up.
AG_CLASS_RECORD gMeshFaceRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_POB2_ID;
    r.name = "AG_MESHFACE";
    r.size = static_cast<int>(sizeof(AG_MESHFACE));
    r.messages = kMeshFaceMessages;
    r.check = [](void* ob) {
        CheckSink s(ob, false, 0);
        return meshFaceChecks(asMeshFace(ob), s);
    };
    r.check_report = [](void* ob, int level) {
        CheckSink s(ob, true, level);
        return meshFaceChecks(asMeshFace(ob), s);
    };
    r.compare = meshFaceCompare;
    r.copy = [](void* ob) -> void* { return agmesh::faceCopy(asMeshFace(ob)); };
    r.create = []() -> void* { return meshFaceAlloc(); };
    r.free = [](void** obp) {
        // Detaching must come first: it reads the edges and ring links of the face, and without it
        // they would keep pointing at released storage.
        meshFaceDetach(asMeshFace(*obp));
        ag_dealloc(obp, sizeof(AG_MESHFACE));
        return 0;
    };
    r.print = meshFacePrint;
    r.read = meshFaceRead;
    r.write = meshFaceWrite;
    r.next = [](void* ob) -> void* { return asMeshFace(ob)->next; };
    r.prev = [](void* ob) -> void* { return asMeshFace(ob)->prev; };
    r.owner = agobj::noObject;
    r.child = agobj::noChild;
    r.num_children = agobj::noChildren;
    r.size_of = [](void*) { return sizeof(AG_MESHFACE); };
    r.draw = meshFaceDraw;
    r.box_of = agobj::noBox;
    r.box_reset = agobj::zeroOp;
    r.box_get = [](void* ob, double* min, double* max) {
        const double *A, *B, *C;
        if (!meshFacePoints(asMeshFace(ob), &A, &B, &C))
            return -1;
        for (int i = 0; i < 3; ++i) {
            const double lo = std::min({A[i], B[i], C[i]}), hi = std::max({A[i], B[i], C[i]});
            if (min != nullptr)
                min[i] = lo;
            if (max != nullptr)
                max[i] = hi;
        }
        return 0;
    };
    r.box_set = agobj::boxSetFails;
    r.dim = [](void*) { return 3; };
    // Moving operations succeed without doing anything, since the corner positions belong to the
    // vertices and not to the face.
    r.mirror = [](void*, const double*, const double*) { return 0; };
    r.scale = [](void*, const double*, double) { return 0; };
    r.transform = [](void*, double* const*) { return 0; };
    r.translate = [](void*, const double*) { return 0; };
    r.eval2 = meshFaceEval;
    r.iso_curve = meshFaceIso;
    r.param_of_point = [](void*, const double*, double*) { return -1; };
    // Lower limits go to out[0] and out[1], upper ones to out[2] and out[3]. This is the enclosing
    // unit square; the triangle fills only the half where u + v <= 1.
    r.domain = [](void*, double* out) {
        out[0] = out[1] = 0.0;
        out[2] = out[3] = 1.0;
        return 0;
    };
    r.num_params = 2;
    r.point_on = [](void*, const double*, double, double*) { return -1; };
    // Answers 1 inside, 2 on the border, 3 on the border but slightly past it, and 0 outside. At
    // (0.5, 0) the answer is 2; at (0.5, -1e-11) v is negative yet within eps, so it is 3.
    r.param_classify2 = [](void*, double u, double v) {
        constexpr double eps = 1e-10;
        const double w = 1.0 - u - v;
        if (u > eps && v > eps && w > eps)
            return 1;
        const double c[3] = {u, v, w};
        for (double x : c)
            if (x < -eps || x > 1.0 + eps)
                return 0;
        for (double x : c)
            if (x < 0.0)
                return 3;
        return 2;
    };
    r.num_spans2 = [](void*, int* nu, int* nv) {
        if (nu != nullptr)
            *nu = 1;
        if (nv != nullptr)
            *nv = 1;
        return 0;
    };
    r.knots2 = [](void*, double* u, double* v) {
        for (double* k : {u, v})
            if (k != nullptr) {
                k[0] = 0.0;
                k[1] = 1.0;
            }
        return 0;
    };
    return r;
}();

} // namespace

namespace agmesh {

// Releases the record alone. Unlike the free entry of the class record it leaves ring and edges
// untouched, so the caller must see to it that nothing refers to the face any more.
void faceRelease(AG_MESHFACE* f) {
    ag_dealloc(&f, sizeof(AG_MESHFACE));
}

// The edge pointers of the copy stay null and it is in no ring but its own; the caller has to fill
// in the edges and their back links.
AG_MESHFACE* faceCopy(const AG_MESHFACE* f) {
    AG_MESHFACE* c = meshFaceAlloc();
    if (c == nullptr)
        return nullptr;
    c->label = f->label;
    c->reverse0 = f->reverse0;
    c->reverse1 = f->reverse1;
    c->reverse2 = f->reverse2;
    c->flag = f->flag;
    return c;
}

} // namespace agmesh

AG_CLASS_RECORD** ag_meshface_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_MESHFACE_ID, AG_POB2_ID, &gMeshFaceRecord);
}

// Validates, then reserves, then commits, so a null result leaves the edges unchanged. Whether the
// three runs close up is not tested here; that is left to check codes 14 to 16.
AG_MESHFACE* ag_meshface_new(AG_MESHEDGE* e0, int r0, AG_MESHEDGE* e1, int r1, AG_MESHEDGE* e2,
                             int r2) {
    AG_MESHEDGE* edges[3] = {e0, e1, e2};
    unsigned adds[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        if (edges[k] == nullptr)
            return nullptr;
        // An edge named twice is grown once by two entries.
        int first = 0;
        // Finds the first slot naming the same edge, at the latest k itself. With e0 equal to e2,
        // adds ends as {2, 1, 0}, and the zero makes the later loops skip slot 2.
        while (edges[first] != edges[k])
            ++first;
        ++adds[first];
    }
    for (int k = 0; k < 3; ++k)
        if (adds[k] != 0 && edges[k]->facecnt + adds[k] > AG_MESH_MAX_COUNT)
            return nullptr;
    AG_MESHFACE* f = meshFaceAlloc();
    if (f == nullptr)
        return nullptr;
    // Every face array is grown before any is changed, so a failure leaves
    // all three edges as they were.
    AG_MESHFACE** blocks[3] = {nullptr, nullptr, nullptr};
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k)
        if (adds[k] != 0)
            ok = (blocks[k] = agmesh::reserve(edges[k]->face, edges[k]->facecnt, adds[k],
                                              agmesh::kEdgeBlock)) != nullptr;
    if (!ok) {
        // A reserved block can be the array the edge already uses, which must survive. Only new
        // blocks are released, with the size computed from the enlarged count.
        for (int k = 0; k < 3; ++k)
            if (blocks[k] != nullptr && blocks[k] != edges[k]->face)
                ag_dealloc(&blocks[k], agmesh::blockBytes<AG_MESHFACE>(edges[k]->facecnt + adds[k],
                                                                       agmesh::kEdgeBlock));
        ag_dealloc(&f, sizeof(AG_MESHFACE));
        return nullptr;
    }
    for (int k = 0; k < 3; ++k) {
        if (adds[k] == 0)
            continue;
        AG_MESHEDGE* e = edges[k];
        // adopt is passed the old count, so facecnt may be raised only after the new entries are
        // written behind it.
        agmesh::adopt(&e->face, e->facecnt, agmesh::kEdgeBlock, blocks[k]);
        for (unsigned i = 0; i < adds[k]; ++i)
            e->face[e->facecnt + i] = f;
        e->facecnt = e->facecnt + adds[k];
    }
    for (int k = 0; k < 3; ++k)
        f->edge[k] = edges[k];
    // Any nonzero argument is reduced to 1 before it is stored.
    f->reverse0 = r0 != 0;
    f->reverse1 = r1 != 0;
    f->reverse2 = r2 != 0;
    return f;
}

int ag_meshface_edges(AG_MESHFACE* f, AG_MESHEDGE** e0, int* r0, AG_MESHEDGE** e1, int* r1,
                      AG_MESHEDGE** e2, int* r2) {
    if (f == nullptr)
        return -1;
    AG_MESHEDGE** es[3] = {e0, e1, e2};
    int* rs[3] = {r0, r1, r2};
    for (int k = 0; k < 3; ++k) {
        if (es[k] != nullptr)
            *es[k] = f->edge[k];
        if (rs[k] != nullptr)
            *rs[k] = agmesh::reversed(f, k) ? 1 : 0;
    }
    return 0;
}

// Edge 1 is never needed: A and B are the two ends of edge 0, and C is the start of edge 2, which
// must exist only when C is asked for. An answer of 0 does not promise non-null vertices, so
// callers test them.
int ag_meshface_corners(AG_MESHFACE* f, AG_MESHVERTEX** C, AG_MESHVERTEX** A, AG_MESHVERTEX** B) {
    if (f == nullptr || f->edge[0] == nullptr || (C != nullptr && f->edge[2] == nullptr))
        return -1;
    if (C != nullptr)
        *C = agmesh::runStart(f->edge[2], f->reverse2);
    if (A != nullptr)
        *A = agmesh::runStart(f->edge[0], f->reverse0);
    if (B != nullptr)
        *B = agmesh::runEnd(f->edge[0], f->reverse0);
    return 0;
}

// A label is negated when the edge leaving that corner has more than one face: corner C with label
// 7 comes out as -7 if edge 2 is shared. When a corner or edge is missing the answer is -4 and the
// outputs are set to 0.
int ag_meshface_corner_labels(AG_MESHFACE* f, int* lC, int* lA, int* lB) {
    AG_MESHVERTEX *C = nullptr, *A = nullptr, *B = nullptr;
    int labels[3] = {0, 0, 0};
    int result = -4;
    if (ag_meshface_corners(f, &C, &A, &B) == 0 && C != nullptr && A != nullptr && B != nullptr &&
        f->edge[1] != nullptr) {
        // The edge leaving C is edge 2, leaving A edge 0, leaving B edge 1.
        const AG_MESHVERTEX* corners[3] = {C, A, B};
        const AG_MESHEDGE* leaving[3] = {f->edge[2], f->edge[0], f->edge[1]};
        for (int i = 0; i < 3; ++i)
            labels[i] = leaving[i]->facecnt > 1 ? -corners[i]->label : corners[i]->label;
        // An unlabelled corner is reported in the order B, A, C, so -3 hides a zero label on A or
        // C as well.
        result = B->label == 0 ? -3 : A->label == 0 ? -2 : C->label == 0 ? -1 : 0;
    }
    int* outs[3] = {lC, lA, lB};
    for (int i = 0; i < 3; ++i)
        if (outs[i] != nullptr)
            *outs[i] = labels[i];
    return result;
}

// Turns the loop round by swapping edges 1 and 2 and toggling all three flags. A to B, B to C, C
// to A becomes B to A, A to C, C to B: corners A and B trade places and C stays. The same edges
// still bound the face, so their face arrays need no change.
int ag_meshface_reverse(AG_MESHFACE* f) {
    if (f == nullptr)
        return -1;
    AG_MESHEDGE* e1 = f->edge[1];
    f->edge[1] = f->edge[2];
    f->edge[2] = e1;
    const unsigned r1 = f->reverse1;
    f->reverse0 = !f->reverse0;
    f->reverse1 = !f->reverse2;
    f->reverse2 = !r1;
    return 0;
}

int ag_meshface_label(const AG_MESHFACE* f) {
    return f == nullptr ? 0 : f->label;
}
