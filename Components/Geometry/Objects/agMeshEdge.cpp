/*
 * Implements the mesh edge, both as a class that generic calls drive through a table of function
 * pointers and as an element that can be built and looked up directly. Building lists the edge in
 * its vertices' arrays; freeing undoes those listings and takes the edge's faces with it. A new
 * edge sits alone in its own ring and belongs to no mesh until it is appended to one. Geometric
 * queries treat it as the straight line between its vertices' current coordinates; only drawing
 * bends it, when both end tangents are set.
 */
#include "Components/Geometry/Objects/agMesh.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agMeshPrivate.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

namespace {

using agobj::CheckSink;

// The index of a text is the code given to fail() in meshEdgeChecks, and entry 0 states how many
// codes follow, so the two must change together. Code 12 has no test, because an unsigned facecnt
// cannot be negative.
const char* const kMeshEdgeCheck[] = {
    "0: 18 (number of valid AG_MESHEDGE ag_check() messages)",
    "1: The AG_MESHEDGE class record has been corrupted.",
    "2: ->vertex[0] is NULL",
    "3: ->vertex[0] is not a mesh vertex object",
    "4: ->vertex[0]->edge is a NULL array",
    "5: ->vertex[0]->edgecount < 1",
    "6: ->vertex[0]->edge[] does not reference edge",
    "7: ->vertex[1] is NULL",
    "8: ->vertex[1] is not a mesh vertex object",
    "9: ->vertex[1]->edge is a NULL array",
    "10: ->vertex[1]->edgecount < 1",
    "11: ->vertex[1]->edge[] does not reference edge",
    "12: ->facecnt is negative",
    "13: ->facecnt is zero and ->face is not NULL",
    "14: ->facecnt is positive and ->face is not an array of faces",
    "15: ->face[] is not an array of mesh faces",
    "16: none of ->face[]->edge[0..2] equals edge",
    "17: ->ag_end0 has illegal value",
    "18: ->at_end1 has illegal value",
};
// Indexed by the result of meshEdgeCompare; codes 3 to 10 follow the order of its tests array.
const char* const kMeshEdgeCompare[] = {
    "0: 12 (number of valid AG_MESHEDGE ag_compare() messages)",
    "1: ->vertex[0]'s differ",
    "2: ->vertex[1]'s differ",
    "3: ->facecnt's differ",
    "4: ->label's differ",
    "5: ->radial's differ",
    "6: ->at_end0's differ",
    "7: ->at_end1's differ",
    "8: ->on_tedge's differ",
    "9: ->tangent0's differ",
    "10: ->tangent1's differ",
    "11: ->tangent0 = 1 and ->tangent[0][...]'s differ",
    "12: ->tangent1 = 1 and ->tangent[1][...]'s differ",
};
const char* const* const kMeshEdgeMessages[] = {kMeshEdgeCheck, kMeshEdgeCompare};

AG_MESHEDGE* asMeshEdge(void* ob) {
    return static_cast<AG_MESHEDGE*>(ob);
}

// Gives a zeroed edge linked to itself as a ring of one; the vertices and the face array stay null
// for the caller to fill in.
AG_MESHEDGE* meshEdgeAlloc() {
    auto* e = static_cast<AG_MESHEDGE*>(ag_alloc(sizeof(AG_MESHEDGE)));
    if (e == nullptr)
        return nullptr;
    *e = AG_MESHEDGE{};
    e->id = AG_MESHEDGE_ID;
    e->next = e->prev = e;
    return e;
}

// Gives fail() the number of each test that does not hold. A true answer from fail() ends the
// walk; otherwise it goes on to the next test that can still be made.
int meshEdgeChecks(AG_MESHEDGE* e, CheckSink& s) {
    if (!agobj::recordMatches(AG_MESHEDGE_ID, AG_POB1_ID, "AG_MESHEDGE", sizeof(AG_MESHEDGE)) &&
        s.fail(1))
        return s.result();
    for (int k = 0; k < 2; ++k) {
        // Messages 2 to 6 describe vertex 0 and 7 to 11 repeat them for vertex 1, hence the step
        // of 5: a foreign object at vertex[1] gives 3 + 5 = 8. After a failure the rest of that
        // vertex is skipped, since the later tests build on the one that failed.
        const int base = 5 * k;
        AG_MESHVERTEX* v = e->vertex[k];
        if (v == nullptr) {
            if (s.fail(2 + base))
                return s.result();
            continue;
        }
        if (ag_class_id(v) != AG_MESHVERTEX_ID) {
            if (s.fail(3 + base))
                return s.result();
            continue;
        }
        if (v->edge == nullptr) {
            if (s.fail(4 + base))
                return s.result();
            continue;
        }
        if (v->edgecnt < 1) {
            if (s.fail(5 + base))
                return s.result();
            continue;
        }
        if (agmesh::indexOf(v->edge, v->edgecnt, e) < 0 && s.fail(6 + base))
            return s.result();
    }
    if (e->facecnt == 0 && e->face != nullptr && s.fail(13))
        return s.result();
    if (e->facecnt > 0 && e->face == nullptr && s.fail(14))
        return s.result();
    for (unsigned i = e->facecnt; e->face != nullptr && i-- > 0;) {
        AG_MESHFACE* f = e->face[i];
        if (ag_ob_is_a(f, AG_MESHFACE_ID) == 0) {
            if (s.fail(15))
                return s.result();
            continue;
        }
        // The link must run both ways: a face listed here has to name this edge among its three.
        if (f->edge[0] != e && f->edge[1] != e && f->edge[2] != e && s.fail(16))
            return s.result();
    }
    // at_end0 and at_end1 are two bits wide, so 3 is the only value they can hold outside 0, 1 and
    // 2.
    if (e->at_end0 == 3 && s.fail(17))
        return s.result();
    if (e->at_end1 == 3)
        s.fail(18);
    return s.result();
}

// Gives 0 for equal edges, else the code of the first difference. The vertices are handed to
// ag_compare rather than compared by address; of the faces only the number counts.
int meshEdgeCompare(void* a, void* b) {
    AG_MESHEDGE* A = asMeshEdge(a);
    AG_MESHEDGE* B = asMeshEdge(b);
    if (ag_compare(A->vertex[0], B->vertex[0]) != 0)
        return 1;
    if (ag_compare(A->vertex[1], B->vertex[1]) != 0)
        return 2;
    const bool tests[] = {A->facecnt != B->facecnt,   A->label != B->label,
                          A->radial != B->radial,     A->at_end0 != B->at_end0,
                          A->at_end1 != B->at_end1,   A->on_tedge != B->on_tedge,
                          A->tangent0 != B->tangent0, A->tangent1 != B->tangent1};
    // Entry i stands for code i + 3: a differing at_end0 is entry 3 and gives 6.
    for (int i = 0; i < 8; ++i)
        if (tests[i])
            return i + 3;
    // The flags were found equal above, so looking at A's is enough; a tangent whose flag is clear
    // is ignored.
    if (A->tangent0 && ag_v_eq_rel(A->tangent[0], B->tangent[0], 3) == 0)
        return 11;
    if (A->tangent1 && ag_v_eq_rel(A->tangent[1], B->tangent[1], 3) == 0)
        return 12;
    return 0;
}

// Frees the faces in the edge's array, then takes the edge out of its ring and its vertices'
// arrays; the vertices stay. A null face entry makes the result -1, but the rest is still freed.
int meshEdgeFree(void** obp) {
    AG_MESHEDGE* e = asMeshEdge(*obp);
    int result = 0;
    void* done = agmesh::doneMarker();
    for (unsigned i = e->facecnt; e->face != nullptr && i-- > 0;) {
        AG_MESHFACE* f = e->face[i];
        if (static_cast<void*>(f) == done)
            continue;
        if (f == nullptr) {
            result = -1;
            continue;
        }
        // A face that runs along this edge twice is listed twice. Its earlier entries are marked
        // before it is freed, so with entries {f, g, f} entry 2 frees f and entry 0 is passed
        // over. The marker differs from null because null counts as an error.
        for (unsigned k = 0; k < i; ++k)
            if (e->face[k] == f)
                e->face[k] = static_cast<AG_MESHFACE*>(done);
        // With these references cleared, the face no longer leads back to the array being walked
        // here.
        for (AG_MESHEDGE*& fe : f->edge)
            if (fe == e)
                fe = nullptr;
        ag_free(&f);
    }
    // The block's size is worked out from facecnt, so the count may be cleared only afterwards.
    if (e->face != nullptr)
        ag_dealloc(&e->face, agmesh::blockBytes<AG_MESHFACE>(e->facecnt, agmesh::kEdgeBlock));
    e->facecnt = 0;
    agmesh::unlink(e);
    for (int k = 0; k < 2; ++k) {
        AG_MESHVERTEX* v = e->vertex[k];
        if (v == nullptr || (k == 1 && v == e->vertex[0]))
            continue;
        // A loop leaves both of its listings.
        for (int at; (at = agmesh::indexOf(v->edge, v->edgecnt, e)) >= 0;)
            v->edgecnt = agmesh::removeAt(&v->edge, v->edgecnt, static_cast<unsigned>(at),
                                          agmesh::kVertexBlock);
    }
    ag_dealloc(obp, sizeof(AG_MESHEDGE));
    return result;
}

void meshEdgePrintVertexRef(const AG_MESHVERTEX* v) {
    if (v == nullptr)
        ag_printf("  NULL vertex!");
    else if (v->label != 0)
        ag_printf("  v%d", v->label);
    else
        ag_printf("  v(X%s)", agobj::PtrText(v).c_str());
}

int meshEdgePrint(void* ob, int detail) {
    if (detail == 0)
        return 0;
    AG_MESHEDGE* e = asMeshEdge(ob);
    ag_printf("edge label: %6d  pointer: %s%s", e->label, agobj::PtrText(e).c_str(),
              e->flag ? " FLAG=1\n" : "\n");
    meshEdgePrintVertexRef(e->vertex[0]);
    ag_printf("  to");
    meshEdgePrintVertexRef(e->vertex[1]);
    ag_printf("\n");
    if (e->on_tedge)
        ag_printf("  on_tedge is TRUE\n");
    const unsigned ends[2] = {e->at_end0, e->at_end1};
    for (int j = 0; j < 2; ++j) {
        if (ends[j] == 0)
            continue;
        ag_printf("  at_end%d = %u: %s", j, ends[j],
                  ends[j] == 1   ? "(start of one parameter object)\n"
                  : ends[j] == 2 ? "(end of one parameter object)\n"
                                 : "(ILLEGAL VALUE!)\n");
    }
    if (e->tangent0 || e->tangent1) {
        if (e->tangent0)
            ag_printf("  tangent0: %g %g %g", e->tangent[0][0], e->tangent[0][1], e->tangent[0][2]);
        if (e->tangent1)
            ag_printf("  tangent1: %g %g %g", e->tangent[1][0], e->tangent[1][1], e->tangent[1][2]);
        ag_printf("\n");
    }
    ag_printf("  %d faces in edge's ->face[] array.\n", static_cast<int>(e->facecnt));
    if (e->facecnt == 0 || e->face == nullptr)
        return 0;
    ag_printf(e->radial ? "    (radially ordered) {" : "    {");
    for (unsigned i = 0; i < e->facecnt; ++i) {
        AG_MESHFACE* f = e->face[i];
        // The sign shows how the face runs along this edge: -f7 is face 7 going from vertex[1] to
        // vertex[0]. The question mark stays when the entry is null or the face does not name this
        // edge.
        char c = '?';
        for (int k = 0; f != nullptr && k < 3; ++k)
            if (f->edge[k] == e) {
                c = agmesh::reversed(f, k) ? '-' : '+';
                break;
            }
        if (f != nullptr && f->label != 0)
            ag_printf(" %cf%d", c, f->label);
        else
            ag_printf(" %cf(X%s)", c, agobj::PtrText(f).c_str());
    }
    ag_printf(" }\n");
    return 0;
}

// Writes the label, then for each end its tangent flag, followed by three doubles only when the
// flag is set. With tangent0 alone set that is label, 1, x, y, z, 0. Vertices, faces and the other
// flags are not written.
int meshEdgeWrite(void* ob, void* stream) {
    AG_MESHEDGE* e = asMeshEdge(ob);
    const int bits[2] = {static_cast<int>(e->tangent0), static_cast<int>(e->tangent1)};
    if (ag_fwrite_ints(&e->label, 1, stream) != 1)
        return -1;
    for (int j = 0; j < 2; ++j) {
        if (ag_fwrite_ints(&bits[j], 1, stream) != 1)
            return -1;
        if (bits[j] != 0 && ag_fwrite_doubles(e->tangent[j], 3, stream) != 3)
            return -1;
    }
    return 0;
}

// Takes the values in the order meshEdgeWrite puts them out. They go to locals first, so a short
// or bad stream gives -1 and leaves the edge as it was.
int meshEdgeRead(void* stream, void* ob) {
    AG_MESHEDGE* e = asMeshEdge(ob);
    int label = 0;
    int bits[2] = {0, 0};
    double T[2][3] = {};
    if (ag_fread_ints(&label, 1, stream) != 1)
        return -1;
    for (int j = 0; j < 2; ++j) {
        // The flag ends up in a one-bit field, where a 2 would turn into 0, so values other than 0
        // and 1 are refused.
        if (ag_fread_ints(&bits[j], 1, stream) != 1 || (bits[j] != 0 && bits[j] != 1))
            return -1;
        if (bits[j] == 1 && ag_fread_doubles(T[j], 3, stream) != 3)
            return -1;
    }
    e->label = label;
    e->tangent0 = static_cast<unsigned>(bits[0]);
    e->tangent1 = static_cast<unsigned>(bits[1]);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            e->tangent[j][i] = T[j][i];
    return 0;
}

// Projects P onto the line through the vertices and clamps the parameter to [0, 1]. From (0,0,0)
// to (4,0,0), P = (1,2,0) gives 4 / 16 = 0.25, and P = (6,0,0) gives 24 / 16 = 1.5, cut to 1.
// Vertices at the same place give 0. Both vertices must be present.
double meshEdgeParamOf(const AG_MESHEDGE* e, const double* P) {
    double d[3], w[3], dd = 0.0, dw = 0.0;
    for (int i = 0; i < 3; ++i) {
        d[i] = e->vertex[1]->coords[i] - e->vertex[0]->coords[i];
        w[i] = P[i] - e->vertex[0]->coords[i];
        dd += d[i] * d[i];
        dw += d[i] * w[i];
    }
    if (dd == 0.0)
        return 0.0;
    const double t = dw / dd;
    return t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
}

// Asked before coordinates are read, because an edge made by edgeCopy has null vertices until it
// is linked.
bool meshEdgeHasEnds(const AG_MESHEDGE* e) {
    return e->vertex[0] != nullptr && e->vertex[1] != nullptr;
}

// Built by a lambda that is called on the spot; r{} zeroes the slots that are not set below.
AG_CLASS_RECORD gMeshEdgeRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_POB1_ID;
    r.name = "AG_MESHEDGE";
    r.size = static_cast<int>(sizeof(AG_MESHEDGE));
    r.messages = kMeshEdgeMessages;
    r.check = [](void* ob) {
        CheckSink s(ob, false, 0);
        return meshEdgeChecks(asMeshEdge(ob), s);
    };
    r.check_report = [](void* ob, int level) {
        CheckSink s(ob, true, level);
        return meshEdgeChecks(asMeshEdge(ob), s);
    };
    r.compare = meshEdgeCompare;
    r.copy = [](void* ob) -> void* { return agmesh::edgeCopy(asMeshEdge(ob)); };
    r.create = []() -> void* { return meshEdgeAlloc(); };
    r.free = meshEdgeFree;
    r.print = meshEdgePrint;
    r.read = meshEdgeRead;
    r.write = meshEdgeWrite;
    r.next = [](void* ob) -> void* { return asMeshEdge(ob)->next; };
    r.prev = [](void* ob) -> void* { return asMeshEdge(ob)->prev; };
    r.owner = agobj::noObject;
    // The children of an edge are its faces; a negative position from wrapIndex means there is
    // none to give.
    r.child = [](void* ob, int i) -> void* {
        AG_MESHEDGE* e = asMeshEdge(ob);
        const int k = agobj::wrapIndex(i, static_cast<int>(e->facecnt));
        return k < 0 || e->face == nullptr ? nullptr : e->face[k];
    };
    r.num_children = [](void* ob) { return static_cast<int>(asMeshEdge(ob)->facecnt); };
    // Counts the entries in use, not the capacity: three faces add three pointers although blocks
    // of 2 give room for four.
    r.size_of = [](void* ob) {
        return sizeof(AG_MESHEDGE) + asMeshEdge(ob)->facecnt * sizeof(AG_MESHFACE*);
    };
    r.draw = [](void* ob) {
        AG_MESHEDGE* e = asMeshEdge(ob);
        if (!meshEdgeHasEnds(e))
            return -1;
        const double* P = e->vertex[0]->coords;
        const double* Q = e->vertex[1]->coords;
        // With both tangents the edge is drawn as a cubic Bezier curve. The end derivative of a
        // cubic is three times the step to the neighbouring control point, hence the division by
        // 3. tangent[1] is added to Q, so it points from the end back into the curve. With one
        // tangent or none a straight line is drawn.
        if (e->tangent0 && e->tangent1) {
            double pts[16];
            for (int i = 0; i < 3; ++i) {
                pts[i] = P[i];
                pts[4 + i] = P[i] + e->tangent[0][i] / 3.0;
                pts[8 + i] = Q[i] + e->tangent[1][i] / 3.0;
                pts[12 + i] = Q[i];
            }
            pts[3] = pts[7] = pts[11] = pts[15] = 1.0;
            return ag_bezier_out(4, pts) < 0 ? -1 : 0;
        }
        double pts[8] = {P[0], P[1], P[2], 1.0, Q[0], Q[1], Q[2], 1.0};
        return ag_bezier_out(2, pts) < 0 ? -1 : 0;
    };
    r.box_of = agobj::noBox;
    r.box_reset = agobj::zeroOp;
    // Spans the two vertices only; tangents do not enter. Either output may be null when it is not
    // wanted.
    r.box_get = [](void* ob, double* min, double* max) {
        AG_MESHEDGE* e = asMeshEdge(ob);
        if (!meshEdgeHasEnds(e))
            return -1;
        for (int i = 0; i < 3; ++i) {
            const double a = e->vertex[0]->coords[i], b = e->vertex[1]->coords[i];
            if (min != nullptr)
                min[i] = a < b ? a : b;
            if (max != nullptr)
                max[i] = a < b ? b : a;
        }
        return 0;
    };
    r.box_set = agobj::boxSetFails;
    r.dim = [](void*) { return 3; };
    // These four report success and leave the edge alone; its end points are read from the
    // vertices, so they follow when those move.
    r.mirror = [](void*, const double*, const double*) { return 0; };
    r.scale = [](void*, const double*, double) { return 0; };
    r.transform = [](void*, double* const*) { return 0; };
    r.translate = [](void*, const double*) { return 0; };
    r.param_of_point = [](void* ob, const double* P, double* out) {
        AG_MESHEDGE* e = asMeshEdge(ob);
        if (!meshEdgeHasEnds(e) || P == nullptr || out == nullptr)
            return -1;
        *out = meshEdgeParamOf(e, P);
        return 0;
    };
    r.domain = [](void*, double* out) {
        out[0] = 0.0;
        out[1] = 1.0;
        return 0;
    };
    r.num_params = 1;
    // Gives 1 when P lies within tol of the segment, 0 when it does not, -1 when a vertex or P is
    // missing. The nearest parameter goes to out even when the answer is 0. As t is clamped, a
    // point beyond an end is measured to that vertex.
    r.point_on = [](void* ob, const double* P, double tol, double* out) {
        AG_MESHEDGE* e = asMeshEdge(ob);
        if (!meshEdgeHasEnds(e) || P == nullptr)
            return -1;
        const double t = meshEdgeParamOf(e, P);
        if (out != nullptr)
            *out = t;
        double d2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double x =
                (1.0 - t) * e->vertex[0]->coords[i] + t * e->vertex[1]->coords[i] - P[i];
            d2 += x * x;
        }
        return d2 <= tol * tol ? 1 : 0;
    };
    // Gives 1 inside, 2 on an end or within eps of it on the inner side, 3 within eps on the outer
    // side, and 0 further out. So 0.5 gives 1, 5e-11 gives 2, -5e-11 gives 3 and -1 gives 0. The
    // tests climb along t and each relies on those before it, so their order matters.
    r.param_classify = [](void*, double t) {
        constexpr double eps = 1e-10;
        if (t < -eps)
            return 0;
        if (t < 0.0)
            return 3;
        if (t <= eps)
            return 2;
        if (t < 1.0 - eps)
            return 1;
        if (t <= 1.0)
            return 2;
        if (t <= 1.0 + eps)
            return 3;
        return 0;
    };
    // out needs k + 1 arrays of three doubles: the point, the first derivative Q - P, then zeros
    // for the higher ones. t is not clamped, so t = 2 gives a point one edge length past the end.
    r.eval = [](double t, void* ob, int, int k, double** out) {
        AG_MESHEDGE* e = asMeshEdge(ob);
        if (!meshEdgeHasEnds(e) || out == nullptr || k < 0)
            return -1;
        const double* P = e->vertex[0]->coords;
        const double* Q = e->vertex[1]->coords;
        for (int i = 0; i < 3; ++i) {
            out[0][i] = (1.0 - t) * P[i] + t * Q[i];
            if (k >= 1)
                out[1][i] = Q[i] - P[i];
            for (int d = 2; d <= k; ++d)
                out[d][i] = 0.0;
        }
        return 0;
    };
    // Seen as a piecewise curve the edge is a single span, whose two knots match the domain.
    r.num_spans = [](void*) { return 1; };
    r.knots = [](void*, double* out) {
        out[0] = 0.0;
        out[1] = 1.0;
        return 0;
    };
    r.split = [](void*, double) -> void* { return nullptr; };
    return r;
}();

} // namespace

namespace agmesh {

// Gives back the edge and its face block only. Unlike meshEdgeFree it leaves faces, vertices and
// ring neighbours untouched, so the caller must see that nothing goes on pointing at the edge.
// facecnt must still fit the block.
void edgeRelease(AG_MESHEDGE* e) {
    if (e->face != nullptr)
        ag_dealloc(&e->face, blockBytes<AG_MESHFACE>(e->facecnt, kEdgeBlock));
    ag_dealloc(&e, sizeof(AG_MESHEDGE));
}

// Copies the edge's own values but not its links: the vertices stay null, next and prev point at
// the copy itself, and the face block matches facecnt without taking over the source's pointers.
// The caller has to put the links in.
AG_MESHEDGE* edgeCopy(const AG_MESHEDGE* e) {
    AG_MESHEDGE* c = meshEdgeAlloc();
    if (c == nullptr)
        return nullptr;
    if (!nullBlock(&c->face, e->facecnt, kEdgeBlock)) {
        ag_dealloc(&c, sizeof(AG_MESHEDGE));
        return nullptr;
    }
    c->label = e->label;
    c->facecnt = e->facecnt;
    c->radial = e->radial;
    c->on_tedge = e->on_tedge;
    c->at_end0 = e->at_end0;
    c->at_end1 = e->at_end1;
    c->tangent0 = e->tangent0;
    c->tangent1 = e->tangent1;
    c->flag = e->flag;
    c->spare = e->spare;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            c->tangent[j][i] = e->tangent[j][i];
    return c;
}

} // namespace agmesh

AG_CLASS_RECORD** ag_meshedge_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_MESHEDGE_ID, AG_POB1_ID, &gMeshEdgeRecord);
}

AG_MESHEDGE* ag_meshedge_new(AG_MESHVERTEX* A, AG_MESHVERTEX* B) {
    if (A == nullptr || B == nullptr)
        return nullptr;
    // Both arrays are grown before anything is linked, so that a vertex
    // that is full or storage that runs out leaves both vertices as they
    // were.
    const unsigned addA = A == B ? 2u : 1u;
    // A loop takes two places in A's array. With 65534 edges A can still take an ordinary edge
    // (65535) but not a loop (65536).
    if (A->edgecnt + addA > AG_MESH_MAX_COUNT || B->edgecnt + 1u > AG_MESH_MAX_COUNT)
        return nullptr;
    AG_MESHEDGE* e = meshEdgeAlloc();
    if (e == nullptr)
        return nullptr;
    AG_MESHEDGE** a = agmesh::reserve(A->edge, A->edgecnt, addA, agmesh::kVertexBlock);
    // For a loop the block reserved for A serves both entries. Then a and b are both null or both
    // set, so the clean-up below cannot release one block twice.
    AG_MESHEDGE** b = A == B ? a : agmesh::reserve(B->edge, B->edgecnt, 1, agmesh::kVertexBlock);
    if (a == nullptr || b == nullptr) {
        // A result equal to the vertex's present array is not a new block and must stay with the
        // vertex.
        if (a != nullptr && a != A->edge)
            ag_dealloc(&a,
                       agmesh::blockBytes<AG_MESHEDGE>(A->edgecnt + addA, agmesh::kVertexBlock));
        if (b != nullptr && b != B->edge)
            ag_dealloc(&b, agmesh::blockBytes<AG_MESHEDGE>(B->edgecnt + 1, agmesh::kVertexBlock));
        ag_dealloc(&e, sizeof(AG_MESHEDGE));
        return nullptr;
    }
    // All storage is in hand by now, so linking starts here. adopt is given the count from before
    // the append.
    agmesh::adopt(&A->edge, A->edgecnt, agmesh::kVertexBlock, a);
    A->edge[A->edgecnt] = e;
    A->edgecnt = A->edgecnt + 1;
    if (B != A)
        agmesh::adopt(&B->edge, B->edgecnt, agmesh::kVertexBlock, b);
    // For a loop A's count has already gone up, so this fills the next place: with 3 edges before,
    // the loop sits at 3 and 4.
    B->edge[B->edgecnt] = e;
    B->edgecnt = B->edgecnt + 1;
    e->vertex[0] = A;
    e->vertex[1] = B;
    return e;
}

// When A and B are the same vertex only a loop matches. If several edges join the pair, the one
// latest in A's array is returned.
AG_MESHEDGE* ag_meshedge_find(AG_MESHVERTEX* A, AG_MESHVERTEX* B) {
    if (A == nullptr || B == nullptr || A->edge == nullptr)
        return nullptr;
    for (unsigned i = A->edgecnt; i-- > 0;) {
        AG_MESHEDGE* e = A->edge[i];
        if (e != nullptr &&
            ((e->vertex[0] == A && e->vertex[1] == B) || (e->vertex[0] == B && e->vertex[1] == A)))
            return e;
    }
    return nullptr;
}

// Either output may be null when it is not wanted, and a missing vertex matters only if it was
// asked for. start may already be written when a missing end gives -1.
int ag_meshedge_vertices(AG_MESHEDGE* e, AG_MESHVERTEX** start, AG_MESHVERTEX** end) {
    if (e == nullptr)
        return -1;
    if (start != nullptr) {
        if (e->vertex[0] == nullptr)
            return -1;
        *start = e->vertex[0];
    }
    if (end != nullptr) {
        if (e->vertex[1] == nullptr)
            return -1;
        *end = e->vertex[1];
    }
    return 0;
}

// Null gives 0, which is also what an edge without a label gives.
int ag_meshedge_label(const AG_MESHEDGE* e) {
    return e == nullptr ? 0 : e->label;
}
