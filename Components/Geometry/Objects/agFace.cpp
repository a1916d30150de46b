/*
 * Implements trimmed faces: a surface, a ring of boundaries that starts with the outer one, and
 * the edges on each boundary. The generic calls reach these functions through gFaceRecord;
 * questions of shape go to the surface, while changes and storage cover the surface and the
 * boundaries together. Edges may be paired as twins, and a pair lying on one face is stored by
 * position, so faceTedges must list the edges in the same order for writing and reading. The box
 * is a cache taken from the surface.
 */
#include "Components/Geometry/Objects/agFace.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agFaceFromCurves.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"
#include "Components/Geometry/Objects/agTopologyPrivate.h"

#include <initializer_list>

#include <unordered_map>

namespace {

using agobj::CheckSink;

// The index of a message is the code faceChecks passes to fail; entry 0 holds the count.
const char* const kFaceCheck[] = {
    "0: 14 (number of valid AG_FACE ag_check() messages)",
    "1: The AG_FACE class record is corrupt",
    "2: The face has a bad boundary component",
    "3: The face has a boundary with a NULL ->prev.",
    "4: The face has a boundary with a NULL ->next.",
    "5: The face has a boundary with bnd->prev->next != bndt",
    "6: The face has a boundary with bnd->next->prev != bnd.",
    "7: The face has a boundary with boundary->owner != face.",
    "8: face->ob->btype != 0 (first boundary is not outer).",
    "9: Tne face has an inner boundary with ->btype != 1.",
    "10: The face has a NULL boundary component.",
    "11: The face has a bad ->srf",
    "12: ->flipnorm < 0 or ->flipnorm > 1",
    "13: ->ftype < 0",
    "14: face is not G1",
};
const char* const kFaceCompare[] = {
    "0: 6 (number of valid AG_FACE ag_compare() messages)",
    "1: different ->srf objects",
    "2: different numbers of boundary components",
    "3: different boundaries",
    "4: different ->flipnorm values",
    "5: different ->ftype values",
    "6: different ->box values",
};
const char* const* const kFaceMessages[] = {kFaceCheck, kFaceCompare};

AG_FACE* asFace(void* ob) {
    return static_cast<AG_FACE*>(ob);
}

// When fail returns true the checks end at once; otherwise they go on to gather more faults. Codes
// are not met in numeric order: the missing boundary, 10, comes before the boundary tests, and 14
// comes before 12 and 13.
int faceChecks(AG_FACE* face, CheckSink& s) {
    if (!agobj::recordMatches(AG_FACE_ID, AG_POB2_ID, "AG_FACE", sizeof(AG_FACE)) && s.fail(1))
        return s.result();
    if (face->ob == nullptr && s.fail(10))
        return s.result();
    bool first = true;
    for (AG_BOUNDARY* b : agtopo::ringMembers(face->ob)) {
        // The whole row of tests is evaluated for a boundary before the first fail, so the two
        // neighbour tests carry their own null guards. Rows are reported in order of their codes,
        // from 2 to 9.
        const int tests[][2] = {{ag_check(b) != 0, 2},
                                {b->prev == nullptr, 3},
                                {b->next == nullptr, 4},
                                {b->prev != nullptr && b->prev->next != b, 5},
                                {b->next != nullptr && b->next->prev != b, 6},
                                {b->owner != face, 7},
                                {first && b->btype != 0, 8},
                                {!first && b->btype != 1, 9}};
        for (const auto& t : tests)
            if (t[0] != 0 && s.fail(t[1]))
                return s.result();
        // Position in the ring decides the expected btype: 0 for the first boundary and 1 for
        // those after it.
        first = false;
    }
    if (ag_check(face->srf) != 0 && s.fail(11))
        return s.result();
    // Continuity is a property of normals: only a face in space has them.
    if (ag_dim(face) == 3 && !ag_is_g1(face) && s.fail(14))
        return s.result();
    if ((face->flipnorm < 0 || face->flipnorm > 1) && s.fail(12))
        return s.result();
    if (face->ftype < 0)
        s.fail(13);
    return s.result();
}

int faceCheck(void* ob) {
    CheckSink s(ob, false, 0);
    return faceChecks(asFace(ob), s);
}

int faceCheckReport(void* ob, int level) {
    CheckSink s(ob, true, level);
    return faceChecks(asFace(ob), s);
}

// Returns the index of the matching entry in kFaceCompare, or 0 for equal faces. The surfaces come
// first, then the number of boundaries, then the boundaries pair by pair.
int faceCompare(void* a, void* b) {
    AG_FACE* A = asFace(a);
    AG_FACE* B = asFace(b);
    if (ag_compare(A->srf, B->srf) != 0)
        return 1;
    const auto ba = agtopo::ringMembers(A->ob), bb = agtopo::ringMembers(B->ob);
    if (ba.size() != bb.size())
        return 2;
    // Boundaries are paired by their place in the ring, so the same inner boundaries in another
    // order do not match up.
    for (size_t i = 0; i < ba.size(); ++i)
        if (ag_compare(ba[i], bb[i]) != 0)
            return 3;
    if (A->flipnorm != B->flipnorm)
        return 4;
    if (A->ftype != B->ftype)
        return 5;
    return 0;
}

void* faceCreate() {
    auto* f = static_cast<AG_FACE*>(ag_alloc(sizeof(AG_FACE)));
    if (f == nullptr)
        return nullptr;
    *f = AG_FACE{};
    // A new face has null links and belongs to no ring; faceRead, in contrast, makes it a ring of
    // one.
    f->id = AG_FACE_ID;
    return f;
}

// The face has no dimension of its own: it is that of the surface, so it can be asked only while
// the surface is still there.
int faceDim(void* ob) {
    return ag_dim(asFace(ob)->srf);
}

int faceFree(void** obp) {
    AG_FACE* face = asFace(*obp);
    // A face alone in its ring points to itself. Clearing the links first makes after null, so
    // that the owner is not left pointing to the freed face.
    if (face->next == face)
        face->next = face->prev = nullptr;
    AG_FACE* after = face->next;
    if (face->next != nullptr && face->prev != nullptr) {
        face->prev->next = face->next;
        face->next->prev = face->prev;
    }
    // If the owner's ring starts at this face, it now starts at the next one, or is empty when
    // there is none.
    if (face->owner != nullptr && face->owner->face0 == face)
        face->owner->face0 = after;
    // The dimension is needed to free the box and comes from the surface, so it must be taken
    // before the surface is freed.
    const int d = faceDim(face);
    ag_box_free(&face->box, d > 0 ? d : 0);
    ag_attr_free_all(&face->attr);
    ag_free(&face->srf);
    for (AG_BOUNDARY* b : agtopo::ringMembers(face->ob)) {
        // Each boundary is cut from its neighbours and from the face before it is freed, so that
        // its own free has no ring or owner to update.
        b->next = b->prev = nullptr;
        b->owner = nullptr;
        ag_free(&b);
    }
    face->ob = nullptr;
    ag_dealloc(obp, sizeof(AG_FACE));
    return 0;
}

// The copying is done by ag_face_copy. Afterwards the edges of the copy that have no twin get a
// gcon of -1, while those with a twin keep the value they came with.
void* faceCopy(void* ob) {
    AG_FACE* c = ag_face_copy(asFace(ob), 1);
    if (c != nullptr)
        for (AG_TEDGE* te : agtopo::faceTedges(c))
            if (te->twin == nullptr)
                te->gcon = -1;
    return c;
}

// A kind of 0 prints nothing and 1 stops after the summary. Higher kinds add the box, the
// boundaries and the surface, the last two with 2 taken off the kind. A part that fails sets the
// result to -1 but does not stop the rest.
int facePrint(void* ob, int kind) {
    AG_FACE* face = asFace(ob);
    if (kind == 0)
        return 0;
    ag_printf("->owner %s  ->prev %s  ->next %s\n", agobj::PtrText(face->owner).c_str(),
              agobj::PtrText(face->prev).c_str(), agobj::PtrText(face->next).c_str());
    ag_printf("->flipnorm %d\n", face->flipnorm);
    ag_printf("->ftype %d\n", face->ftype);
    const auto bounds = agtopo::ringMembers(face->ob);
    const int n = static_cast<int>(bounds.size());
    ag_printf("Face has %d boundary component%s", n, n == 1 ? ".\n" : "s.\n");
    if (kind == 1)
        return 0;
    int result = 0;
    if (face->box != nullptr && ag_box_print(face->box, faceDim(face)) != 0)
        result = -1;
    for (int i = 0; i < n; ++i) {
        ag_printf("\nFace Boundary %d of %d %s", i + 1, n, i == 0 ? "(outer): " : "(inner): ");
        if (ag_print(bounds[static_cast<size_t>(i)], kind - 2) != 0)
            result = -1;
    }
    ag_print_text("\nFace Surface: ");
    if (ag_print(face->srf, kind - 2) != 0)
        result = -1;
    return result;
}

// The order in the stream is a surface flag and the surface, a 1 before each boundary, a closing
// 0, the twin positions, flipnorm and ftype, and the box. faceRead depends on exactly this order.
int faceWrite(void* ob, void* stream) {
    AG_FACE* face = asFace(ob);
    const int one = 1, zero = 0;
    const int hasSurface = face->srf != nullptr ? 1 : 0;
    if (ag_fwrite_ints(&hasSurface, 1, stream) != 1 ||
        (hasSurface && ag_write(face->srf, stream) != 0))
        return -1;
    bool broken = false;
    for (AG_BOUNDARY* b : agtopo::ringMembers(face->ob, &broken))
        if (ag_fwrite_ints(&one, 1, stream) != 1 || ag_write(b, stream) != 0)
            return -1;
    // If ringMembers reports a broken ring, the write fails before the closing 0.
    if (broken || ag_fwrite_ints(&zero, 1, stream) != 1)
        return -1;
    // The twins that lie on this face are recorded by their positions.
    const std::vector<AG_TEDGE*> edges = agtopo::faceTedges(face);
    // Positions count from 1, and 0 means no twin on this face. With four edges of which the first
    // and third are twins, the list is 3, 0, 1, 0.
    std::vector<int> twins = agtopo::twinIndexes(edges);
    bool any = false;
    for (int t : twins)
        any = any || t != 0;
    // With no twins on the face, a count of 0 stands for the whole list and no positions follow.
    const int count = any ? static_cast<int>(twins.size()) : 0;
    if (ag_fwrite_ints(&count, 1, stream) != 1 ||
        (count > 0 && ag_fwrite_ints(twins.data(), count, stream) != count))
        return -1;
    const int flags[2] = {face->flipnorm, face->ftype};
    if (ag_fwrite_ints(flags, 2, stream) != 2)
        return -1;
    return ag_box_write(face->box, 3, stream);
}

// Rebuilds a face from what faceWrite stores. Parts are attached to the face as they arrive, so
// after a failure they belong to the face and go when it is freed.
int faceRead(void* stream, void* ob) {
    AG_FACE* face = asFace(ob);
    // The face starts as a ring of one, so its links can be followed before it joins other faces.
    face->next = face->prev = face;
    int hasSurface = 0;
    if (ag_fread_ints(&hasSurface, 1, stream) != 1 || (hasSurface != 0 && hasSurface != 1))
        return -1;
    if (hasSurface == 1) {
        face->srf = ag_read(stream);
        // The surface may be of any class that derives from AG_POB2_ID, not just an AG_SURFACE.
        if (face->srf == nullptr || !ag_ob_is_a(face->srf, AG_POB2_ID))
            return -1;
    }
    for (;;) {
        int marker = 0;
        if (ag_fread_ints(&marker, 1, stream) != 1)
            return -1;
        if (marker == 0)
            break;
        if (marker != 1)
            return -1;
        void* b = ag_read(stream);
        if (ag_class_id(b) != AG_BOUNDARY_ID) {
            // An object of the wrong class is not attached to the face yet, so it has to be freed
            // here.
            ag_free(&b);
            return -1;
        }
        auto* bound = static_cast<AG_BOUNDARY*>(b);
        // The owner is set here because faceChecks demands that every boundary point back to its
        // face.
        bound->owner = face;
        agring::append(&face->ob, bound);
    }
    // A face needs at least one boundary; a stream without any is refused.
    if (face->ob == nullptr)
        return -1;
    int count = 0;
    if (ag_fread_ints(&count, 1, stream) != 1 || count < 0)
        return -1;
    if (count > 0) {
        const std::vector<AG_TEDGE*> edges = agtopo::faceTedges(face);
        // The positions refer to the edges just read, so their number must agree exactly with the
        // count in the stream.
        if (static_cast<int>(edges.size()) != count)
            return -1;
        std::vector<int> indexes(static_cast<size_t>(count));
        if (ag_fread_ints(indexes.data(), count, stream) != count ||
            !agtopo::linkTwins(edges, indexes))
            return -1;
    }
    int flags[2];
    if (ag_fread_ints(flags, 2, stream) != 2)
        return -1;
    face->flipnorm = flags[0];
    face->ftype = flags[1];
    return ag_box_read_owned(stream, 3, &face->box);
}

// Steps forward for a positive index and backward for a negative one. In a closed ring of three
// boundaries, index 4 therefore gives the same one as 1, and -1 gives the last.
void* faceChild(void* ob, int index) {
    AG_BOUNDARY* b = asFace(ob)->ob;
    for (int i = 0; b != nullptr && i < index; ++i)
        b = b->next;
    for (int i = 0; b != nullptr && i > index; --i)
        b = b->prev;
    return b;
}

size_t faceSize(void* ob) {
    AG_FACE* face = asFace(ob);
    size_t size = sizeof(AG_FACE) + ag_size(face->srf);
    for (AG_BOUNDARY* b : agtopo::ringMembers(face->ob))
        size += ag_size(b);
    const int d = faceDim(face);
    return size + ag_box_mem_size(face->box, d > 0 ? d : 0);
}

int faceDraw(void* ob) {
    AG_FACE* face = asFace(ob);
    int result = 0;
    for (AG_BOUNDARY* b : agtopo::ringMembers(face->ob))
        if (ag_draw(b) != 0)
            result = -1;
    // Drawing the surface net is left to a service that may not be installed; without it the
    // result is -1, although the boundaries have been drawn.
    if (ag_services.srf_iso_net_draw == nullptr || ag_services.srf_iso_net_draw(face) != 0)
        result = -1;
    return result;
}

// Returns the kept box while it is valid and otherwise refills it from the surface. It therefore
// encloses the whole surface, not just the part inside the boundaries.
AG_BOX* faceBox(void* ob) {
    AG_FACE* face = asFace(ob);
    const int d = faceDim(face);
    if (d < 2)
        return nullptr;
    if (ag_box_valid(face->box))
        return face->box;
    // A box made here stays with the face even if the surface cannot fill it, and is used again at
    // the next request.
    if (face->box == nullptr && (face->box = ag_box_new(d)) == nullptr)
        return nullptr;
    if (ag_box_get(face->srf, face->box->min, face->box->max) != 0)
        return nullptr;
    return face->box;
}

int faceBoxGet(void* ob, double* min, double* max) {
    AG_BOX* box = faceBox(ob);
    if (box == nullptr)
        return -1;
    agobj::copyCorners(box, min, max, faceDim(ob));
    return 0;
}

int faceBoxSet(void* ob, const double* min, const double* max) {
    AG_FACE* face = asFace(ob);
    const int d = faceDim(face);
    if (d <= 0)
        return -1;
    if (face->box == nullptr && (face->box = ag_box_new(d)) == nullptr)
        return -1;
    agobj::storeCorners(face->box, min, max, d);
    return 0;
}

int faceBoxReset(void* ob) {
    // Resets every face in the ring of the given one, not that face alone.
    for (AG_FACE* f : agtopo::ringMembers(asFace(ob))) {
        agobj::markBoxStale(f->box);
        // The surface keeps a box too, and faceBox reads from it, so a stale one there would come
        // straight back. The class test is needed because the field is reached through AG_SURFACE.
        if (ag_class_id(f->srf) == AG_SURFACE_ID)
            agobj::markBoxStale(static_cast<AG_SURFACE*>(f->srf)->box);
    }
    return 0;
}

// The operation on the surface, then on every boundary.
template <class Op> int faceForEach(AG_FACE* face, Op op) {
    // The first failure ends the pass, and the parts already handled keep their change.
    if (op(face->srf) != 0)
        return -1;
    for (AG_BOUNDARY* b : agtopo::ringMembers(face->ob))
        if (op(b) != 0)
            return -1;
    return 0;
}

// Writes four numbers: both lower limits, then both upper ones. A first boundary whose box runs
// from (0, 1) to (2, 5) gives 0, 1, 2, 5. If that box cannot be had, the domain of the whole
// surface is used.
int faceDomain(void* ob, double* out) {
    AG_FACE* face = asFace(ob);
    double lo[2], hi[2];
    if (face->ob != nullptr && ag_box_get(face->ob, lo, hi) == 0) {
        out[0] = lo[0];
        out[1] = lo[1];
        out[2] = hi[0];
        out[3] = hi[1];
        return 0;
    }
    return ag_domain(face->srf, out);
}

void* faceIsoCurve(void* ob, double t, int direction) {
    AG_FACE* face = asFace(ob);
    // Other surface classes are refused with null, since the calls below take an AG_SURFACE.
    if (ag_class_id(face->srf) != AG_SURFACE_ID)
        return nullptr;
    auto* srf = static_cast<AG_SURFACE*>(face->srf);
    int status = 0;
    // A direction of 1 selects the u function; any other value selects the v function.
    AG_CURVE* c = direction == 1 ? ag_face_iso_u_direct(t, srf, face, &status)
                                 : ag_face_iso_v_direct(t, srf, face, &status);
    if (status != 0)
        ag_free(&c);
    return c;
}

// Filled once at start-up. The short functions are lambdas without captures, which convert to the
// plain function pointers the record holds.
AG_CLASS_RECORD gFaceRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_POB2_ID;
    r.name = "AG_FACE";
    r.size = static_cast<int>(sizeof(AG_FACE));
    r.messages = kFaceMessages;
    r.check = faceCheck;
    r.check_report = faceCheckReport;
    r.compare = faceCompare;
    r.copy = faceCopy;
    r.create = faceCreate;
    r.free = faceFree;
    r.print = facePrint;
    r.read = faceRead;
    r.write = faceWrite;
    r.next = [](void* ob) -> void* { return asFace(ob)->next; };
    r.prev = [](void* ob) -> void* { return asFace(ob)->prev; };
    r.owner = [](void* ob) -> void* { return asFace(ob)->owner; };
    r.child = faceChild;
    r.num_children = [](void* ob) {
        return static_cast<int>(agtopo::ringMembers(asFace(ob)->ob).size());
    };
    r.size_of = faceSize;
    r.draw = faceDraw;
    r.box_of = faceBox;
    r.box_reset = faceBoxReset;
    r.box_get = faceBoxGet;
    r.box_set = faceBoxSet;
    r.dim = faceDim;
    r.mirror = [](void* ob, const double* P, const double* N) {
        const int res = faceForEach(asFace(ob), [&](void* o) { return ag_mirror(o, P, N); });
        // The box is not mirrored with the parts, but left to be fetched again from the mirrored
        // surface.
        agobj::markBoxStale(asFace(ob)->box);
        return res;
    };
    r.transform = [](void* ob, double* const* rows) {
        const int res = faceForEach(asFace(ob), [&](void* o) { return ag_transform(o, rows); });
        agobj::markBoxStale(asFace(ob)->box);
        return res;
    };
    r.scale = [](void* ob, const double* P, double s) {
        AG_FACE* face = asFace(ob);
        const int res = faceForEach(face, [&](void* o) { return ag_scale(o, P, s); });
        // A valid box is scaled along with the surface, which saves fetching it again; one that is
        // not valid is left for faceBox to fill.
        if (ag_box_valid(face->box))
            ag_box_scale(face->box, P, s, faceDim(face));
        return res;
    };
    r.translate = [](void* ob, const double* V) {
        AG_FACE* face = asFace(ob);
        const int res = faceForEach(face, [&](void* o) { return ag_translate(o, V); });
        if (ag_box_valid(face->box))
            ag_box_translate(face->box, V, faceDim(face));
        return res;
    };
    // A face does not answer this request: it returns -1 for any point, as param_classify2 does
    // for any pair of parameters.
    r.param_of_point = [](void*, const double*, double*) { return -1; };
    r.domain = faceDomain;
    r.num_params = 2;
    r.point_on = [](void* ob, const double* P, double tol, double* out) {
        return ag_point_on(asFace(ob)->srf, P, tol, out);
    };
    r.param_classify2 = [](void*, double, double) { return -1; };
    // Evaluation goes straight to the surface, so parameters outside the boundaries are not turned
    // away here.
    r.eval2 = [](double u, double v, void* ob, int quadrant, int k, double** out) {
        return ag_srf_eval_any(u, v, asFace(ob)->srf, quadrant, k, out);
    };
    r.num_spans2 = [](void* ob, int* nu, int* nv) {
        return ag_srf_num_spans(asFace(ob)->srf, nu, nv);
    };
    r.knots2 = [](void* ob, double* u, double* v) { return ag_srf_knots(asFace(ob)->srf, u, v); };
    r.iso_curve = faceIsoCurve;
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_face_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_FACE_ID, AG_POB2_ID, &gFaceRecord);
}

namespace agtopo {

// Lists the edges boundary by boundary from ob, and within a boundary from te0 onwards. This order
// defines the stored twin positions, so changing it would pair the wrong edges when existing
// streams are read.
std::vector<AG_TEDGE*> faceTedges(AG_FACE* face) {
    std::vector<AG_TEDGE*> out;
    for (AG_BOUNDARY* b : ringMembers(face->ob))
        for (AG_TEDGE* te : ringMembers(b->te0))
            out.push_back(te);
    return out;
}

std::vector<int> twinIndexes(const std::vector<AG_TEDGE*>& edges) {
    std::unordered_map<AG_TEDGE*, int> number;
    // Numbering from 1 keeps 0 free to mean no twin.
    for (size_t i = 0; i < edges.size(); ++i)
        number[edges[i]] = static_cast<int>(i) + 1;
    std::vector<int> out(edges.size(), 0);
    for (size_t i = 0; i < edges.size(); ++i)
        if (auto it = number.find(edges[i]->twin); it != number.end())
            out[i] = it->second;
    return out;
}

// Takes positions as twinIndexes makes them and sets the twin pointers. All entries are tested
// before the first pointer is written, so a refused list leaves the edges unchanged.
bool linkTwins(const std::vector<AG_TEDGE*>& edges, const std::vector<int>& indexes) {
    const int n = static_cast<int>(edges.size());
    if (static_cast<int>(indexes.size()) != n)
        return false;
    // Twins point at each other: a one-sided or self link would leave a
    // dangling twin when one of them is freed.
    for (int i = 0; i < n; ++i) {
        const int j = indexes[static_cast<size_t>(i)];
        if (j == 0)
            continue;
        // The range is tested before j is used as an index. The list 3, 0, 1, 0 passes; 2, 3, 0
        // fails at once, because edge 1 names edge 2 while edge 2 names edge 3.
        if (j < 0 || j > n || j == i + 1 || indexes[static_cast<size_t>(j - 1)] != i + 1)
            return false;
    }
    for (int i = 0; i < n; ++i) {
        const int j = indexes[static_cast<size_t>(i)];
        // Each edge of a pair has its own entry, so the loop sets both directions, one at a time.
        // Edges with a 0 keep the twin they had.
        if (j != 0)
            edges[static_cast<size_t>(i)]->twin = edges[static_cast<size_t>(j - 1)];
    }
    return true;
}

} // namespace agtopo
