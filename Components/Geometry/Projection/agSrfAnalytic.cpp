/*
 * Finds the elementary shape behind a B-spline surface, using stype to pick the candidate, and
 * describes it by centres, axes, radii and a sense sign. The derive functions view rows of the
 * control net as splines through ag_srf_row_spline, take a circle from a row's first span and, for
 * cylinder, cone, sphere and torus, compare the result with the surface's middle point and normal.
 * Queries go through anaCached, which attaches the record to the surface together with a hash of
 * the net and derives it again when the hash differs. While an AG_SRF_ANALYTIC_SCOPE is open, a
 * short per-thread list of checked surfaces spares repeated hashing.
 */
#include "Components/Geometry/Projection/agSrfAnalytic.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

// Counts derivations started, including those that fail; a query answered from the cache leaves it
// alone.
long ag_srf_analytic_runs = 0;

namespace {

// Absolute distance tolerance in model units. The cylinder check tightens it to a tenth, and the
// plane frame uses it as a bound on a scaled cross product.
constexpr double kAnaPtol = 1e-6;
/// Nodes of a scratch row: a circle row of at most four spans needs 10.
constexpr int kAnaRowNodes = 32;

// A row spline with its node storage beside it. The row points into this object (nodes here, the
// box arrays once filled), so use it in place: a copy would still point at the original.
struct AnaScratchRow {
    AG_ROW_SPLINE row{};
    AG_CNODE nodes[kAnaRowNodes];
    AnaScratchRow() {
        row.nodes = nodes;
        row.capacity = kAnaRowNodes;
    }
};

// Rational in one direction is enough for each control point to carry a weight at index dim, so
// both flags are tested together.
bool anaRational(const AG_SURFACE* s) {
    return s->ratu != 0 || s->ratv != 0;
}

// Plain coordinates (three, the third 0 in 2-D) of a control point.
void anaPlain(const AG_SURFACE* s, const double* Pw, double* out) {
    out[0] = out[1] = out[2] = 0.0;
    const bool homogeneous = s->ratu == AG_RAT_HOMOGENEOUS || s->ratv == AG_RAT_HOMOGENEOUS;
    const double w = anaRational(s) ? Pw[s->dim] : 1.0;
    // Homogeneous coordinates are divided by the weight: (2, 4, 6) with weight 2 gives (1, 2, 3).
    // A zero weight leaves them undivided instead of producing infinities.
    for (int k = 0; k < s->dim && k < 3; ++k)
        out[k] = homogeneous && w != 0.0 ? Pw[k] / w : Pw[k];
}

// P(i, j): i steps along u and j along v from node0.
bool anaPoint(AG_SURFACE* s, int i, int j, double* out) {
    // Counting starts at the domain corner node0, which need not be the first node of the net.
    // Stepping off the net, or landing on a node without a control point, gives false.
    AG_SNODE* n = s->node0;
    for (int k = 0; k < i && n != nullptr; ++k)
        n = n->unext;
    for (int k = 0; k < j && n != nullptr; ++k)
        n = n->vnext;
    if (n == nullptr || n->Pw == nullptr)
        return false;
    anaPlain(s, n->Pw, out);
    return true;
}

// Number of nodes before n in its row, which is n's index counted from the row's first node.
int anaSteps(AG_SNODE* n, int direction) {
    int k = 0;
    for (AG_SNODE* p = direction == 1 ? n->uprev : n->vprev; p != nullptr;
         p = direction == 1 ? p->uprev : p->vprev)
        ++k;
    return k;
}

// Expected length e within t: +1 or -1 for the side, 0 when neither.
int anaSense(double s, double e, double t) {
    // With e = 5 and t = 1e-6, s = 5 gives 1, s = -5 gives -1 and s = 4.9 gives 0. Callers pass
    // the dot product of a radial vector and the surface normal, so the sign tells whether the
    // normal points away from the axis or centre, and 0 means that the assumed shape does not fit.
    if (s > e + t)
        return 0;
    if (s > e - t)
        return 1;
    if (s > -e - t && s <= -e + t)
        return -1;
    return 0;
}

bool anaMid(AG_SURFACE* s, double* P, double* N) {
    return ag_srf_mid_normal(s, P, N) == 0;
}

// Circle data of a row spline's first span, through the first slot.
bool anaCircle(AG_ROW_SPLINE* row, AG_CONIC_SPAN* slot, double* C, double* r, double* N) {
    // The span functions work on the span at bs.node, so it is put back on the first span before
    // the call.
    row->bs.node = row->bs.node0;
    return ag_spline_span_circle(&row->bs, slot, C, r, N) == 1;
}

// Row through node into a scratch row; its span conics into slots (1..4).
int anaRowConics(AG_SURFACE* s, int direction, AG_SNODE* node, AnaScratchRow& scratch,
                 AG_CONIC_SPAN* slots) {
    // Returns 0 for a missing node, a row that ag_srf_row_spline refuses, or one with more than
    // four spans. The slots array must still have room for five entries, because a fifth span is
    // computed before the count is rejected.
    if (node == nullptr)
        return 0;
    ag_srf_row_spline(direction, s, node, &scratch.row);
    if (scratch.row.bs.node0 == nullptr)
        return 0;
    return ag_spline_span_conics(slots, &scratch.row.bs);
}

bool anaUsable(AG_SURFACE* s, int stype) {
    return s != nullptr && s->id == AG_SURFACE_ID && s->stype == stype && s->node0 != nullptr &&
           s->noden != nullptr && s->dim == 3;
}

// Unit reference direction: (X - centre) without its axis component.
bool anaReference(const double* X, const double* centre, const double* axis, double* ref) {
    // The axis must be a unit vector, otherwise the subtraction does not remove the whole axial
    // part. A point closer to the axis than the tolerance has no usable direction and fails;
    // writing the test as a negated >= makes a NaN length fail too.
    double d[3];
    ag_v_sub(X, centre, d, 3);
    ag_v_sub_scaled(d, ag_v_dot(d, axis, 3), axis, ref, 3);
    const double len = ag_v_len(ref, 3);
    if (!(len >= kAnaPtol))
        return false;
    ag_v_scale(1 / len, ref, ref, 3);
    return true;
}

// Types 1 and 21 share one key and one record layout. A result of 0 means that the type has no
// description, and callers test for it before allocating anything.
int anaKey(int type) {
    switch (type) {
    case 1:
    case 21:
        return AG_ATTR_PLANE;
    case 2:
        return AG_ATTR_CYLINDER;
    case 3:
        return AG_ATTR_CONE;
    case 4:
        return AG_ATTR_SPHERE;
    case 5:
        return AG_ATTR_TORUS;
    case 6:
        return AG_ATTR_REVOLUTION;
    default:
        return 0;
    }
}

// The same size must serve allocation, attachment and release of a record, so all three take it
// from here. The default case stands for type 6.
size_t anaSize(int type) {
    switch (type) {
    case 1:
    case 21:
        return sizeof(AG_PLANE_DATA);
    case 2:
        return sizeof(AG_CYLINDER_DATA);
    case 3:
        return sizeof(AG_CONE_DATA);
    case 4:
        return sizeof(AG_SPHERE_DATA);
    case 5:
        return sizeof(AG_TORUS_DATA);
    default:
        return sizeof(AG_SRF_REV_DATA);
    }
}

// The record must match the type and start zeroed: ag_srf_rev_data_derive reads its storage
// pointers to decide whether to allocate.
int anaDeriveInto(AG_SURFACE* s, int type, void* rec) {
    ++ag_srf_analytic_runs;
    switch (type) {
    case 1:
    case 21:
        return ag_plane_data_derive(s, static_cast<AG_PLANE_DATA*>(rec));
    case 2:
        return ag_cylinder_data_derive(s, static_cast<AG_CYLINDER_DATA*>(rec));
    case 3:
        return ag_cone_data_derive(s, static_cast<AG_CONE_DATA*>(rec));
    case 4:
        return ag_sphere_data_derive(s, static_cast<AG_SPHERE_DATA*>(rec));
    case 5:
        return ag_torus_data_derive(s, static_cast<AG_TORUS_DATA*>(rec));
    case 6:
        return ag_srf_rev_data_derive(s, static_cast<AG_SRF_REV_DATA*>(rec));
    default:
        return 0;
    }
}

// Frees the node arrays of the two rows, not the record itself. The stored counts give the sizes
// that were allocated.
void anaReleaseRev(AG_SRF_REV_DATA* rev) {
    for (int k = 0; k < 2; ++k)
        if (rev->owned.nodes[k] != nullptr)
            ag_dealloc(&rev->owned.nodes[k],
                       sizeof(AG_CNODE) * static_cast<size_t>(rev->owned.count[k]));
}

// The attribute key of the stamp: the next after the keys in use (up to
// the surface evaluator's 38).
constexpr int kAnaStampKey = AG_ATTR_SRF_CUSTOM_EVAL + 1;

// A 64-bit hash, a word at a time (FNV-1a's step on whole words, each
// word's high bits folded down so that they reach the low ones), of what
// the description is derived from: the surface record it names, the type,
// degrees, spans, rational flags and forms, and every knot and control
// point of the net from its first corner. The record's address counts: a
// description that moved with its attribute list to another record (two
// surfaces' contents exchanged) names the surface it was made for.
uint64_t anaStamp(const AG_SURFACE* s) {
    uint64_t h = 14695981039346656037ULL;
    auto word = [&h](uint64_t w) {
        h ^= w ^ (w >> 29);
        h *= 1099511628211ULL;
    };
    auto number = [&word](double x) {
        uint64_t w;
        // The bits are hashed, not the value, so 0.0 and -0.0 count as different. That costs at
        // most a needless derivation.
        std::memcpy(&w, &x, sizeof(w));
        word(w);
    };
    word(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(s)));
    for (int x : {s->stype, s->dim, s->mu, s->mv, s->nu, s->nv, s->ratu, s->ratv, s->formu,
                  s->formv, s->poleu, s->polev})
        word(static_cast<uint64_t>(static_cast<int64_t>(x)));
    // The domain corners are hashed by their knots, so moving node0 or noden along an otherwise
    // unchanged net still changes the stamp.
    for (const AG_SNODE* end : {s->node0, s->noden})
        if (end != nullptr && end->u != nullptr && end->v != nullptr) {
            number(*end->u);
            number(*end->v);
        }
    // A rational net stores its weight after the coordinates, and a changed weight alone must
    // change the stamp.
    const int width = s->dim + (anaRational(s) ? 1 : 0);
    // node0 can have nodes before it whose control points also shape the surface, so the walk goes
    // back to the corner of the whole net before hashing.
    const AG_SNODE* corner = s->node0;
    for (int guard = 0; corner != nullptr && corner->uprev != nullptr && guard < 1 << 20; ++guard)
        corner = corner->uprev;
    for (int guard = 0; corner != nullptr && corner->vprev != nullptr && guard < 1 << 20; ++guard)
        corner = corner->vprev;
    for (const AG_SNODE* row = corner; row != nullptr; row = row->vnext)
        for (const AG_SNODE* n = row; n != nullptr; n = n->unext) {
            if (n->Pw != nullptr)
                for (int k = 0; k < width; ++k)
                    number(n->Pw[k]);
            if (n->u != nullptr)
                number(*n->u);
            if (n->v != nullptr)
                number(*n->v);
        }
    return h;
}

// Drops every cached description and its stamp.
void anaDropCached(AG_SURFACE* s) {
    // All keys are emptied, not just the current type's, because stype may have changed since the
    // record was attached. Type 21 needs no entry of its own, as it shares the key of type 1.
    for (int type : {1, 2, 3, 4, 5, 6})
        while (void* value = ag_attr_take(&s->attr, anaKey(type)))
            ag_attr_free_value(anaKey(type), &value, anaSize(type));
    while (void* value = ag_attr_take(&s->attr, kAnaStampKey))
        ag_attr_free_value(kAnaStampKey, &value, sizeof(uint64_t));
}

// The surfaces whose description was checked inside the current scope,
// with the record the check found, most recent first. A net that failed
// is not kept: another surface made at the same address later in the
// scope could be described.
struct AnaChecked {
    const AG_SURFACE* srf;
    int key;
    void* rec;
};
// Length of the list. When it is full, remembering another surface pushes out the least recently
// remembered one.
constexpr int kAnaChecked = 8;
// Nested scopes on a thread share one list, which lasts until the outermost scope ends.
thread_local int gAnaScopeDepth = 0;
thread_local int gAnaCheckedCount = 0;
thread_local AnaChecked gAnaChecked[kAnaChecked];

// Compares the attached record's address but not the net, which is where the time is saved. A net
// edited while a scope is open is therefore not noticed here, so keep surfaces unchanged for the
// length of a scope.
void* anaCheckedInScope(const AG_SURFACE* s, int key) {
    for (int i = 0; i < gAnaCheckedCount; ++i) {
        const AnaChecked& c = gAnaChecked[i];
        // The record must still be the one attached: a surface whose
        // attributes were freed, or another surface at the same address,
        // is checked again.
        if (c.srf == s && c.key == key)
            return ag_attr_find(&s->attr, key) == c.rec ? c.rec : nullptr;
    }
    return nullptr;
}

void anaRememberInScope(const AG_SURFACE* s, int key, void* rec) {
    int at = 0;
    while (at < gAnaCheckedCount && !(gAnaChecked[at].srf == s && gAnaChecked[at].key == key))
        ++at;
    // A null record means that the check failed, so an older entry for the same surface and key is
    // taken out and the gap closed.
    if (rec == nullptr) {
        if (at < gAnaCheckedCount) {
            for (int i = at; i + 1 < gAnaCheckedCount; ++i)
                gAnaChecked[i] = gAnaChecked[i + 1];
            --gAnaCheckedCount;
        }
        return;
    }
    // Moves or inserts the entry at the front. From A, B, C, remembering C gives C, A, B, while
    // remembering a new D gives D, A, B, C.
    if (at == gAnaCheckedCount && gAnaCheckedCount < kAnaChecked)
        ++gAnaCheckedCount;
    // The list is full and the surface is not in it: the last slot is given up.
    if (at == kAnaChecked)
        at = kAnaChecked - 1;
    for (int i = at; i > 0; --i)
        gAnaChecked[i] = gAnaChecked[i - 1];
    gAnaChecked[0] = {s, key, rec};
}

void* anaCheckedRecord(AG_SURFACE* s, int type, int key);

// The cached record of the surface's type, derived and attached when
// missing; null when the net fails or the type has none. A record made
// for another net (the surface transformed, trimmed, extended, refined or
// its points moved since) is dropped and derived again: the description
// holds ends, heights and frames that any such edit changes.
void* anaCached(AG_SURFACE* s) {
    const int type = s->stype;
    const int key = anaKey(type);
    if (key == 0)
        return nullptr;
    // Outside a scope nothing is remembered, so each call hashes the whole net before it trusts
    // the attached record.
    if (gAnaScopeDepth == 0)
        return anaCheckedRecord(s, type, key);
    if (void* rec = anaCheckedInScope(s, key))
        return rec;
    void* rec = anaCheckedRecord(s, type, key);
    anaRememberInScope(s, key, rec);
    return rec;
}

void* anaCheckedRecord(AG_SURFACE* s, int type, int key) {
    // The stamp is taken before deriving and stored with the record, so the pair describes the
    // same state of the net.
    const uint64_t stamp = anaStamp(s);
    if (void* have = ag_attr_find(&s->attr, key)) {
        const auto* was = static_cast<const uint64_t*>(ag_attr_find(&s->attr, kAnaStampKey));
        if (was != nullptr && *was == stamp)
            return have;
    }
    // A record pointer handed out earlier for this surface must not be used after this point,
    // since the old records are released here.
    anaDropCached(s);
    const size_t size = anaSize(type);
    void* rec = ag_alloc(size);
    if (rec == nullptr)
        return nullptr;
    // Zeroing is required: the type 6 derivation allocates where a storage pointer is null, and
    // the clean-up below frees where one is not.
    std::memset(rec, 0, size);
    // Once attached, the record belongs to the surface's attribute list. If deriving or attaching
    // fails, it is still owned here and is freed below.
    if (anaDeriveInto(s, type, rec) == 1 && ag_attr_set(&s->attr, rec, key, size, 2) == 1) {
        // Failing to store the stamp is not an error. The record is still returned, but without a
        // matching stamp the next full check derives it again.
        auto* kept = static_cast<uint64_t*>(ag_alloc(sizeof(uint64_t)));
        if (kept != nullptr) {
            *kept = stamp;
            if (ag_attr_set(&s->attr, kept, kAnaStampKey, sizeof(uint64_t), 2) == 0)
                ag_dealloc(&kept, sizeof(uint64_t));
        }
        return rec;
    }
    // A type 6 derivation can fail after its row storage was allocated, so that storage goes
    // first, while the record holding the pointers still exists.
    if (type == 6)
        anaReleaseRev(static_cast<AG_SRF_REV_DATA*>(rec));
    ag_dealloc(&rec, size);
    return nullptr;
}

} // namespace

// Opens a stretch of work in which this thread hashes a surface once instead of at each query.
// Scopes may be nested.
AG_SRF_ANALYTIC_SCOPE::AG_SRF_ANALYTIC_SCOPE() {
    ++gAnaScopeDepth;
}

AG_SRF_ANALYTIC_SCOPE::~AG_SRF_ANALYTIC_SCOPE() {
    // Resetting the count is enough to forget the entries, as nothing reads past it. An inner
    // scope that ends keeps the list for the outer one.
    if (--gAnaScopeDepth == 0)
        gAnaCheckedCount = 0;
}

// The longest side of a box: min (0, 0, 0) and max (2, 5, 1) give 5. Starting from 0 makes an
// inverted box or n = 0 give 0.
double ag_box_max_extent(int n, const double* min, const double* max) {
    double e = 0.0;
    for (int i = 0; i < n; ++i)
        e = std::fmax(e, max[i] - min[i]);
    return e;
}

// Counts the control points in the row through node0, along u for direction 1 and along v
// otherwise. The walk first goes back to the start of the row, so nodes before the domain count
// too, while nodes that hold no control point do not.
int ag_srf_row_count(AG_SURFACE* srf, int direction) {
    if (srf == nullptr || srf->node0 == nullptr)
        return 0;
    AG_SNODE* n = srf->node0;
    while ((direction == 1 ? n->uprev : n->vprev) != nullptr)
        n = direction == 1 ? n->uprev : n->vprev;
    int count = 0;
    for (; n != nullptr; n = direction == 1 ? n->unext : n->vnext)
        if (n->Pw != nullptr)
            ++count;
    return count;
}

// Presents one row of the net as a spline without copying points or knots: the nodes point at the
// surface's own data, so the row is valid only while that net stays in place. Every refusal leaves
// node0 null from the memset, and callers test that instead of a return value.
void ag_srf_row_spline(int direction, AG_SURFACE* srf, AG_SNODE* node, AG_ROW_SPLINE* row) {
    AG_SPLINE& bs = row->bs;
    std::memset(&bs, 0, sizeof(bs));
    bs.id = AG_SPLINE_ID;
    bs.ctype = AG_CTYPE_CIRCLE;
    bs.dim = 3;
    if (srf == nullptr || node == nullptr || row->nodes == nullptr || srf->dim != 3 ||
        (direction != 1 && direction != 2))
        return;
    const bool alongU = direction == 1;
    bs.m = alongU ? srf->mu : srf->mv;
    bs.n = alongU ? srf->nu : srf->nv;
    // One homogeneous direction is enough to mark the row as homogeneous (-1); other rational nets
    // give 1.
    bs.rat = anaRational(srf)
                 ? (srf->ratu == AG_RAT_HOMOGENEOUS || srf->ratv == AG_RAT_HOMOGENEOUS ? -1 : 1)
                 : 0;
    bs.form = alongU ? srf->formu : srf->formv;
    AG_SNODE* start = node;
    while ((alongU ? start->uprev : start->vprev) != nullptr)
        start = alongU ? start->uprev : start->vprev;
    int count = 0;
    for (AG_SNODE* n = start; n != nullptr; n = alongU ? n->unext : n->vnext)
        ++count;
    // The caller's storage is not enlarged here: a row with more nodes than its capacity is
    // refused, as is a single node.
    if (count > row->capacity || count < 2)
        return;
    // The row's domain nodes sit at the columns of the surface's own.
    const int i0 = anaSteps(srf->node0, direction), i1 = anaSteps(srf->noden, direction);
    // The row may pass through a node other than node0, so the domain columns are checked against
    // this row's own length.
    if (i0 >= count || i1 >= count || i1 <= i0)
        return;
    int k = 0;
    for (AG_SNODE* n = start; n != nullptr; n = alongU ? n->unext : n->vnext, ++k) {
        AG_CNODE& c = row->nodes[k];
        c.next = k + 1 < count ? &row->nodes[k + 1] : nullptr;
        c.prev = k > 0 ? &row->nodes[k - 1] : nullptr;
        c.Pw = n->Pw;
        c.t = alongU ? n->u : n->v;
    }
    row->box.min = row->boxMin;
    row->box.max = row->boxMax;
    // The box encloses the row's control points, including those outside the domain, and not the
    // curve itself. The cone derivation compares the extents of two such boxes.
    bool first = true;
    for (int j = 0; j < count; ++j) {
        if (row->nodes[j].Pw == nullptr)
            continue;
        double P[3];
        anaPlain(srf, row->nodes[j].Pw, P);
        for (int d = 0; d < 3; ++d) {
            row->boxMin[d] = first ? P[d] : std::fmin(row->boxMin[d], P[d]);
            row->boxMax[d] = first ? P[d] : std::fmax(row->boxMax[d], P[d]);
        }
        first = false;
    }
    bs.box = &row->box;
    // If node0 lies 2 steps and noden 8 steps from the start of their rows, the domain runs from
    // nodes[2] to nodes[8].
    bs.node0 = &row->nodes[i0];
    bs.noden = &row->nodes[i1];
    bs.node = bs.node0;
}

int ag_spline_span_conics(AG_CONIC_SPAN* slots, AG_SPLINE* bs) {
    if (slots == nullptr || bs == nullptr || bs->node0 == nullptr)
        return 0;
    int count = 0;
    for (AG_CNODE* n = bs->node0; n != nullptr && n != bs->noden; n = n->next) {
        // Repeated knots make spans of zero length, which carry no curve. Knots 0, 0, 1, 1, 2 give
        // two conics, for 0 to 1 and for 1 to 2.
        if (n->next == nullptr || *n->t == *n->next->t)
            continue;
        // Up to five conics are written so that a row with too many spans can be told from one
        // with exactly four; the function then returns 0.
        if (count == 5)
            break;
        bs->node = n;
        ag_spline_span_conic(bs, &slots[count]);
        ++count;
    }
    // The loop moved the current node, so it is put back for callers that go on to read the first
    // span.
    bs->node = bs->node0;
    return count > 4 ? 0 : count;
}

int ag_plane_data_derive(AG_SURFACE* srf, AG_PLANE_DATA* rec) {
    if (srf == nullptr || rec == nullptr || (srf->stype != 1 && srf->stype != 21) ||
        ag_srf_is_bilinear_plane(srf) == 0)
        return 0;
    rec->srf = srf;
    rec->direction = 1;
    // This call is needed for its planarity verdict; the origin and normal it writes are replaced
    // below for both types.
    if (ag_srf_is_planar(srf, kAnaPtol, rec->origin, rec->normal) == 0)
        return 0;
    // Type 21 gets no corner frame: U, V and the products are zero, and origin and normal come
    // from the surface's middle point.
    if (srf->stype == 21) {
        ag_v_zero(rec->U, 3);
        ag_v_zero(rec->V, 3);
        ag_v_zero(rec->gram, 4);
        return anaMid(srf, rec->origin, rec->normal) ? 1 : 0;
    }
    double P00[3], P10[3], P01[3], P11[3];
    if (!anaPoint(srf, 0, 0, P00) || !anaPoint(srf, 1, 0, P10) || !anaPoint(srf, 0, 1, P01) ||
        !anaPoint(srf, 1, 1, P11))
        return 0;
    double a[3], b[3];
    ag_v_sub(P11, P01, a, 3);
    ag_v_sub(P10, P00, b, 3);
    // Opposite sides are compared by squared length. Corners (0,0), (3,0), (0,1), (2,1) give 4 - 9
    // = -5 for the u sides, so the plane is not marked as a parallelogram.
    const double s1 = ag_v_len2(a, 3) - ag_v_len2(b, 3);
    ag_v_sub(P11, P10, a, 3);
    ag_v_sub(P01, P00, b, 3);
    const double s2 = ag_v_len2(a, 3) - ag_v_len2(b, 3);
    rec->parallelogram = std::fabs(s1) <= kAnaPtol && std::fabs(s2) <= kAnaPtol ? 1 : 0;
    double U[3], V[3], N[3];
    auto frame = [&](const double* u, const double* v) {
        // Dividing both sides by the longer length makes the length of N the ratio of the shorter
        // to the longer side times the sine of their angle. The test on N then catches parallel
        // sides and a nearly collapsed side alike, whatever the size of the plane.
        const double m = std::fmax(ag_v_len(u, 3), ag_v_len(v, 3));
        if (!(m >= AG_EPS10))
            return false;
        double us[3], vs[3];
        ag_v_scale(1 / m, u, us, 3);
        ag_v_scale(1 / m, v, vs, 3);
        ag_v_cross(us, vs, N);
        return true;
    };
    ag_v_sub(P10, P00, U, 3);
    ag_v_sub(P01, P00, V, 3);
    if (!frame(U, V))
        return 0;
    // The corner at P00 is degenerate, for example when P10 coincides with it, so the sides
    // meeting at P11 are used. They run the same way along u and v; the origin stays at P00.
    if (ag_v_len(N, 3) <= kAnaPtol) {
        ag_v_sub(P11, P01, U, 3);
        ag_v_sub(P11, P10, V, 3);
        if (!frame(U, V) || ag_v_len(N, 3) < kAnaPtol)
            return 0;
    }
    ag_v_normalize(N, 3);
    ag_v_copy(P00, rec->origin, 3);
    ag_v_copy(U, rec->U, 3);
    ag_v_copy(V, rec->V, 3);
    ag_v_copy(N, rec->normal, 3);
    // The products needed to solve for (u, v) of a point. U = (2,0,0) and V = (1,3,0) give 4, 10,
    // 2 and 4 - 40 = -36, which is minus the squared length of U x V; it is therefore negative for
    // independent sides.
    const double uu = ag_v_dot(U, U, 3), vv = ag_v_dot(V, V, 3), uv = ag_v_dot(U, V, 3);
    rec->gram[0] = uu;
    rec->gram[1] = vv;
    rec->gram[2] = uv;
    rec->gram[3] = uv * uv - uu * vv;
    return 1;
}

int ag_cylinder_data_derive(AG_SURFACE* srf, AG_CYLINDER_DATA* rec) {
    if (!anaUsable(srf, 2) || rec == nullptr)
        return 0;
    rec->srf = srf;
    // Direction 1 means that the straight rulings run along u and the circles along v; 2 is the
    // reverse.
    rec->direction = srf->mu == 1 ? 1 : 2;
    double P00[3], P1[3], A[3];
    const bool rulingsU = rec->direction == 1;
    if (!anaPoint(srf, 0, 0, P00) || !anaPoint(srf, rulingsU ? 1 : 0, rulingsU ? 0 : 1, P1))
        return 0;
    // The step between two neighbouring control points is taken as the whole ruling, so it gives
    // both axis and height. The middle point test below refuses a net where that step is only part
    // of the height.
    ag_v_sub(P1, P00, A, 3);
    AnaScratchRow row;
    rec->spans = anaRowConics(srf, rulingsU ? 2 : 1, srf->node0, row, rec->conics);
    double N[3];
    if (rec->spans == 0 || !anaCircle(&row.row, &rec->conics[0], rec->C0, &rec->radius, N))
        return 0;
    rec->height = ag_v_len(A, 3);
    if (!(rec->height > 0))
        return 0;
    ag_v_add(rec->C0, A, rec->C1, 3);
    ag_v_scale(1 / rec->height, A, rec->axis, 3);
    const double t = 0.1 * kAnaPtol;
    double P[3], Nm[3], D[3], R[3];
    if (!anaMid(srf, P, Nm))
        return 0;
    // The middle point must lie halfway along the axis and one radius away from it: for height 10
    // and radius 3, at 5 along and 3 out.
    ag_v_sub(P, rec->C0, D, 3);
    const double b = ag_v_dot(D, rec->axis, 3);
    if (std::fabs(b - rec->height / 2) > t)
        return 0;
    ag_v_sub_scaled(D, b, rec->axis, R, 3);
    if (std::fabs(ag_v_len(R, 3) - rec->radius) > t)
        return 0;
    rec->sense = anaSense(ag_v_dot(R, Nm, 3), rec->radius, t);
    return rec->sense != 0 ? 1 : 0;
}

int ag_cone_data_derive(AG_SURFACE* srf, AG_CONE_DATA* rec) {
    if (!anaUsable(srf, 3) || rec == nullptr)
        return 0;
    rec->srf = srf;
    const bool circlesV = srf->mu == 1;
    // The final value combines layout and growth. Circles along v give 3 when the radius grows
    // with u and 1 when it shrinks; circles along u give 0 when it grows with v and 2 when it
    // shrinks. The swap below turns 3 into 1 and 0 into 2.
    rec->direction = circlesV ? 3 : 0;
    const int rowDir = circlesV ? 2 : 1;
    const int pole = circlesV ? srf->poleu : srf->polev;
    AG_SNODE* second = circlesV ? srf->node0->unext : srf->node0->vnext;
    AnaScratchRow row0, row1;
    AG_CONIC_SPAN slots0[5], slots1[5];
    const int n0 = anaRowConics(srf, rowDir, srf->node0, row0, slots0);
    const int n1 = anaRowConics(srf, rowDir, second, row1, slots1);
    if (row0.row.bs.node0 == nullptr || row1.row.bs.node0 == nullptr)
        return 0;
    // A row collapsed to the apex has no circle, so the wider row supplies the conics and must be
    // circular. The narrower one may be a point.
    const double e0 = ag_box_max_extent(3, row0.row.boxMin, row0.row.boxMax);
    const double e1 = ag_box_max_extent(3, row1.row.boxMin, row1.row.boxMax);
    double N[3];
    if (e0 > e1) {
        if (n0 == 0 || !anaCircle(&row0.row, &slots0[0], rec->C0, &rec->r0, N))
            return 0;
        std::memcpy(rec->conics, slots0, sizeof(slots0));
        rec->spans = n0;
        // The far row is the apex: its radius is 0 and its centre is the control point itself. The
        // other branch treats the first row likewise for a pole value of 1.
        if (pole == 2) {
            rec->r1 = 0.0;
            anaPlain(srf, row1.row.bs.node0->Pw, rec->C1);
        } else if (n1 == 0 || !anaCircle(&row1.row, &slots1[0], rec->C1, &rec->r1, N)) {
            return 0;
        }
    } else {
        if (n1 == 0 || !anaCircle(&row1.row, &slots1[0], rec->C1, &rec->r1, N))
            return 0;
        std::memcpy(rec->conics, slots1, sizeof(slots1));
        rec->spans = n1;
        if (pole == 1) {
            rec->r0 = 0.0;
            if (!anaPoint(srf, 0, 0, rec->C0))
                return 0;
        } else if (n0 == 0 || !anaCircle(&row0.row, &slots0[0], rec->C0, &rec->r0, N)) {
            return 0;
        }
    }
    double A[3];
    ag_v_sub(rec->C1, rec->C0, A, 3);
    rec->height = ag_v_len(A, 3);
    if (!(rec->height >= kAnaPtol))
        return 0;
    ag_v_scale(1 / rec->height, A, rec->axis, 3);
    // Puts the narrow end first, so that r0 < r1 and the axis points towards the wide end. Radii 4
    // and 1 become 1 and 4, with the centres exchanged and the axis reversed.
    if (rec->r0 > rec->r1) {
        std::swap(rec->r0, rec->r1);
        double tmp[3];
        ag_v_copy(rec->C0, tmp, 3);
        ag_v_copy(rec->C1, rec->C0, 3);
        ag_v_copy(tmp, rec->C1, 3);
        ag_v_negate(rec->axis, rec->axis, 3);
        rec->direction = rec->direction == 3 ? 1 : 2;
    }
    // Equal radii would make a cylinder, which this record does not describe.
    if (std::fabs(rec->r1 - rec->r0) < AG_EPS10)
        return 0;
    double P[3], Nm[3], D[3], R[3];
    if (!anaMid(srf, P, Nm))
        return 0;
    ag_v_sub(P, rec->C0, D, 3);
    const double g = ag_v_dot(D, rec->axis, 3);
    if (std::fabs(g - rec->height / 2) > kAnaPtol)
        return 0;
    ag_v_sub_scaled(D, g, rec->axis, R, 3);
    // The normal of a cone is tilted by its slope, so its product with the radial vector falls
    // short of the mean radius. For r0 = 1, r1 = 4 and height 4, dr is 0.75, the mean radius 2.5
    // and e = 2.5 / 1.25 = 2.
    const double dr = (rec->r1 - rec->r0) / rec->height;
    const double e = ((rec->r0 + rec->r1) / 2) / std::sqrt(dr * dr + 1);
    rec->sense = anaSense(ag_v_dot(R, Nm, 3), e, kAnaPtol);
    return rec->sense != 0 ? 1 : 0;
}

int ag_sphere_data_derive(AG_SURFACE* srf, AG_SPHERE_DATA* rec) {
    if (!anaUsable(srf, 4) || rec == nullptr)
        return 0;
    rec->srf = srf;
    AG_SNODE* row1 = srf->node0;
    AG_SNODE* row2 = srf->node0;
    // A row lying on a pole is a single point and has no circle, so the neighbouring row is used
    // in that direction. Direction 1 means that the parallels run along u, 2 along v, and 0 that
    // no pole settles it yet.
    if (srf->polev > 0) {
        rec->direction = 1;
        row1 = srf->node0->vnext;
    } else if (srf->poleu <= 0) {
        rec->direction = 0;
    } else {
        rec->direction = 2;
        row2 = srf->node0->unext;
    }
    AnaScratchRow r1, r2;
    double N1[3], N2[3];
    rec->spans1 = anaRowConics(srf, 1, row1, r1, rec->conics1);
    rec->spans2 = anaRowConics(srf, 2, row2, r2, rec->conics2);
    if (rec->spans1 == 0 || rec->spans2 == 0 ||
        !anaCircle(&r1.row, &rec->conics1[0], rec->centre1, &rec->radius1, N1) ||
        !anaCircle(&r2.row, &rec->conics2[0], rec->centre2, &rec->radius2, N2))
        return 0;
    // Without a pole the second row along u decides. If the parallels run along u it is a scaled
    // and shifted copy of the first and still a circle; if meridians run along u it is stretched
    // away from the axis into an ellipse.
    if (rec->direction == 0) {
        AnaScratchRow probe;
        ag_srf_row_spline(1, srf, srf->node0->vnext, &probe.row);
        if (probe.row.bs.node0 == nullptr)
            return 0;
        rec->direction = ag_spline_span_conic_type(&probe.row.bs) == AG_CTYPE_CIRCLE ? 1 : 2;
    }
    double refPoint[3];
    // The meridian circle shares its centre and radius with the sphere, whereas a parallel
    // supplies just the axis through its normal. The reference point is taken one row in, because
    // the first row may sit on the axis.
    if (rec->direction == 1) {
        ag_v_copy(rec->centre2, rec->centre, 3);
        ag_v_copy(N1, rec->axis, 3);
        rec->radius = rec->radius2;
        if (!anaPoint(srf, 0, 1, refPoint))
            return 0;
    } else {
        ag_v_copy(rec->centre1, rec->centre, 3);
        ag_v_copy(N2, rec->axis, 3);
        rec->radius = rec->radius1;
        if (!anaPoint(srf, 1, 0, refPoint))
            return 0;
    }
    if (!anaReference(refPoint, rec->centre, rec->axis, rec->ref))
        return 0;
    double P[3], Nm[3], D[3];
    if (!anaMid(srf, P, Nm))
        return 0;
    // The middle point must lie one radius from the centre. The sense is then 1 when the normal
    // points outwards and -1 when it points to the centre.
    ag_v_sub(P, rec->centre, D, 3);
    if (std::fabs(ag_v_len(D, 3) - rec->radius) > kAnaPtol)
        return 0;
    rec->sense = anaSense(ag_v_dot(D, Nm, 3), rec->radius, kAnaPtol);
    return rec->sense != 0 ? 1 : 0;
}

int ag_torus_data_derive(AG_SURFACE* srf, AG_TORUS_DATA* rec) {
    if (!anaUsable(srf, 5) || rec == nullptr)
        return 0;
    rec->srf = srf;
    AnaScratchRow r1, r2;
    double N1[3], N2[3];
    rec->spans1 = anaRowConics(srf, 1, srf->node0, r1, rec->conics1);
    rec->spans2 = anaRowConics(srf, 2, srf->node0, r2, rec->conics2);
    if (rec->spans1 == 0 || rec->spans2 == 0 ||
        !anaCircle(&r1.row, &rec->conics1[0], rec->centre1, &rec->radius1, N1) ||
        !anaCircle(&r2.row, &rec->conics2[0], rec->centre2, &rec->radius2, N2))
        return 0;
    AnaScratchRow probe;
    ag_srf_row_spline(1, srf, srf->node0->vnext, &probe.row);
    if (probe.row.bs.node0 == nullptr)
        return 0;
    // Same test as for the sphere: a second u row that is still a circle means that the parallels
    // run along u.
    rec->direction = ag_spline_span_conic_type(&probe.row.bs) == AG_CTYPE_CIRCLE ? 1 : 2;
    // Q is the centre of a tube circle and S the centre of a parallel, which lies on the axis but
    // possibly at another height.
    const double* Q = rec->direction == 1 ? rec->centre2 : rec->centre1;
    const double* S = rec->direction == 1 ? rec->centre1 : rec->centre2;
    ag_v_copy(rec->direction == 1 ? N1 : N2, rec->axis, 3);
    rec->minor = rec->direction == 1 ? rec->radius2 : rec->radius1;
    double d[3];
    ag_v_sub(Q, S, d, 3);
    // Slides S along the axis to the height of Q. With S = (0,0,1), Q = (5,0,0) and the axis along
    // z, the centre becomes (0,0,0) and the major radius 5.
    ag_v_add_scaled(S, ag_v_dot(d, rec->axis, 3), rec->axis, rec->centre, 3);
    ag_v_sub(Q, rec->centre, d, 3);
    rec->major = ag_v_len(d, 3);
    if (!(rec->major >= kAnaPtol))
        return 0;
    ag_v_scale(1 / rec->major, d, rec->ref, 3);
    double P[3], Nm[3], W[3], K[3], PK[3];
    if (!anaMid(srf, P, Nm) || !anaReference(P, rec->centre, rec->axis, W))
        return 0;
    // K is the centre of the tube circle passing through the middle point, found by going the
    // major radius out from the centre towards that point. The point must then lie the minor
    // radius from K.
    ag_v_add_scaled(rec->centre, rec->major, W, K, 3);
    ag_v_sub(P, K, PK, 3);
    if (std::fabs(ag_v_len(PK, 3) - rec->minor) > kAnaPtol)
        return 0;
    rec->sense = anaSense(ag_v_dot(PK, Nm, 3), rec->minor, kAnaPtol);
    return rec->sense != 0 ? 1 : 0;
}

int ag_srf_rev_data_derive(AG_SURFACE* srf, AG_SRF_REV_DATA* rec) {
    if (!anaUsable(srf, 6) || rec == nullptr)
        return 0;
    rec->srf = srf;
    AG_SNODE* urowAt = srf->node0;
    AG_SNODE* vrowAt = srf->node0;
    // The first row in a direction may be collapsed to a pole, so the row after it is taken, as
    // for the sphere.
    if (srf->polev >= 1) {
        rec->direction = 1;
        urowAt = srf->node0->vnext;
    } else if (srf->poleu < 1) {
        rec->direction = 0;
    } else {
        rec->direction = 2;
        vrowAt = srf->node0->unext;
    }
    if (urowAt == nullptr || vrowAt == nullptr)
        return 0;
    // Node storage for both rows, owned by the record.
    AG_SNODE* ends[2] = {urowAt, vrowAt};
    AG_ROW_SPLINE* rows[2] = {&rec->urow, &rec->vrow};
    for (int k = 0; k < 2; ++k) {
        int count = 0;
        AG_SNODE* n = ends[k];
        while ((k == 0 ? n->uprev : n->vprev) != nullptr)
            n = k == 0 ? n->uprev : n->vprev;
        for (; n != nullptr; n = k == 0 ? n->unext : n->vnext)
            ++count;
        // Storage already in the record is reused, which is why a fresh record must be zeroed. The
        // rows keep pointing into it after this function returns, so a scratch row would not do
        // here.
        if (rec->owned.nodes[k] == nullptr) {
            rec->owned.nodes[k] =
                static_cast<AG_CNODE*>(ag_alloc(sizeof(AG_CNODE) * static_cast<size_t>(count)));
            if (rec->owned.nodes[k] == nullptr)
                return 0;
            rec->owned.count[k] = count;
        }
        rows[k]->nodes = rec->owned.nodes[k];
        rows[k]->capacity = rec->owned.count[k];
        ag_srf_row_spline(k + 1, srf, ends[k], rows[k]);
        if (rows[k]->bs.node0 == nullptr)
            return 0;
    }
    // A row whose first span is not a circle cannot be a parallel, so the other direction must
    // hold the parallels.
    if (rec->direction == 0) {
        if (ag_spline_span_conic_type(&rec->urow.bs) != AG_CTYPE_CIRCLE)
            rec->direction = 2;
        else if (ag_spline_span_conic_type(&rec->vrow.bs) != AG_CTYPE_CIRCLE)
            rec->direction = 1;
    }
    if (rec->direction == 0) {
        // Both first spans are circles: the rows whose planes keep their
        // normal from one row to the next are the parallels.
        auto planeNormal = [&](int i, int j, int di, int dj, double* N) {
            // Three consecutive control points span the plane of the row's arc; points in a line
            // have no plane and make the derivation fail.
            double a[3], b[3], c[3];
            if (!anaPoint(srf, i, j, a) || !anaPoint(srf, i + di, j + dj, b) ||
                !anaPoint(srf, i + 2 * di, j + 2 * dj, c))
                return false;
            double x[3], y[3];
            ag_v_sub(a, b, x, 3);
            ag_v_sub(c, b, y, 3);
            ag_v_cross(x, y, N);
            const double len = ag_v_len(N, 3);
            if (!(len >= kAnaPtol))
                return false;
            ag_v_scale(1 / len, N, N, 3);
            return true;
        };
        double nu0[3], nu1[3], nv0[3], nv1[3];
        if (!planeNormal(0, 0, 1, 0, nu0) || !planeNormal(0, 1, 1, 0, nu1) ||
            !planeNormal(0, 0, 0, 1, nv0) || !planeNormal(1, 0, 0, 1, nv1))
            return 0;
        // Planes of meridians turn about the axis while planes of parallels stay parallel. Normals
        // (1,0,0) and (0,1,0) for the v rows differ by 2 in squared distance; with equal u normals
        // that makes the u rows the parallels, direction 1. A tie gives 2.
        rec->direction = ag_v_dist2(nv0, nv1, 3) > ag_v_dist2(nu0, nu1, 3) ? 1 : 2;
    }
    AG_ROW_SPLINE* circle = rec->direction == 1 ? &rec->urow : &rec->vrow;
    rec->spans = ag_spline_span_conics(rec->conics, &circle->bs);
    if (rec->spans == 0 ||
        !anaCircle(circle, &rec->conics[0], rec->centre, &rec->radius, rec->axis))
        return 0;
    // The point comes from the second row across the parallels, since the first may lie on the
    // axis and give no reference direction.
    double refPoint[3];
    if (!anaPoint(srf, rec->direction == 1 ? 0 : 1, rec->direction == 1 ? 1 : 0, refPoint))
        return 0;
    return anaReference(refPoint, rec->centre, rec->axis, rec->ref) ? 1 : 0;
}

// Derives into the caller's record without reading or filling the cache. After success the caller
// must pass the record to ag_srf_analytic_release, because type 6 holds allocated rows.
int ag_srf_analytic_derive(AG_SURFACE* srf, AG_SRF_ANALYTIC* out) {
    if (srf == nullptr || out == nullptr)
        return 0;
    std::memset(static_cast<void*>(out), 0, sizeof(*out));
    out->type = srf->stype;
    if (anaKey(srf->stype) == 0)
        return 0;
    // The address of plane stands for whichever record the type uses; anaDeriveInto casts it
    // accordingly.
    const int ok = anaDeriveInto(srf, srf->stype, &out->plane);
    if (ok == 0)
        ag_srf_analytic_release(out);
    return ok;
}

void ag_srf_analytic_release(AG_SRF_ANALYTIC* rec) {
    // Type 6 is the one description that owns storage, so the other types need no work.
    if (rec != nullptr && rec->type == 6)
        anaReleaseRev(&rec->rev);
}

int ag_srf_analytic_type(AG_SURFACE* srf) {
    if (srf == nullptr)
        return 0;
    const int type = srf->stype;
    // A type without a description is returned unchecked. For the described types, 0 means that
    // the net does not bear out its stype or that a custom evaluator is attached.
    if (anaKey(type) == 0)
        return type;
    if (ag_srf_has_custom_eval(srf) != 0)
        return 0;
    return anaCached(srf) != nullptr ? type : 0;
}

// The record stays the property of the surface's attribute list and must not be freed by the
// caller. Failure shows as a null result; *status is 0 either way.
void* ag_srf_analytic_data(AG_SURFACE* srf, int* status) {
    if (status != nullptr)
        *status = 0;
    if (srf == nullptr)
        return nullptr;
    return anaCached(srf);
}
