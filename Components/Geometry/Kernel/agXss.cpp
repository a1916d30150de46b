/*
 * Creates, links, copies and frees the records of a surface/surface intersection: result segments
 * and points under a header, and the working data under AG_SSX_WORK. Constructors allocate a
 * block, fill it and link it into a ring beside a given member. The free functions work from the
 * inside out, releasing what a record owns before its own block, because that block holds the only
 * route to it here. Normal records live in a holder whose state decides whether its ring is
 * released. Surfaces are referred to but not freed.
 */
#include "Components/Geometry/Kernel/agXss.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>

using agring::freeRing;
using agring::linkBefore;
using agring::unlink;

// Stores the pointers as given, without copying. The three rings then belong to the header, since
// ag_xss_header_clear frees them. On a null return they stay with the caller.
AG_XSS_HEADER* ag_xss_header_new(void* srfA, void* srfB, double eps, double ftol, AG_PSEG* pseg0,
                                 AG_CSEG* cseg0, AG_XPT* refpt0) {
    auto* h = static_cast<AG_XSS_HEADER*>(ag_create(AG_XSS_HEADER_ID));
    if (h == nullptr)
        return nullptr;
    h->srfA = srfA;
    h->srfB = srfB;
    h->eps = eps;
    h->ftol = ftol;
    h->pseg0 = pseg0;
    h->cseg0 = cseg0;
    h->refpt0 = refpt0;
    return h;
}

// The ring fields are untyped, so typed locals are passed to the free functions. Those calls
// cannot reset the header's own fields, which is why the fields are set to null afterwards. The
// surfaces and tolerances stay as they were.
void ag_xss_header_clear(AG_XSS_HEADER* h) {
    if (h == nullptr)
        return;
    auto* p = static_cast<AG_PSEG*>(h->pseg0);
    auto* c = static_cast<AG_CSEG*>(h->cseg0);
    auto* x = static_cast<AG_XPT*>(h->refpt0);
    ag_pseg_ring_free(&p);
    ag_cseg_ring_free(&c);
    ag_xpt_list_free(&x);
    h->pseg0 = h->cseg0 = h->refpt0 = nullptr;
}

void ag_xss_header_free(AG_XSS_HEADER** h) {
    if (h == nullptr || *h == nullptr)
        return;
    ag_xss_header_clear(*h);
    ag_dealloc(h, sizeof(AG_XSS_HEADER));
}

// The initialiser is positional: reordering the fields of AG_PSEG would silently put values in the
// wrong place. The links start as null and are set by linkBefore, so the assignment must come
// first.
AG_PSEG* ag_pseg_new(AG_PSEG* member, void* ssxd0, void* ssxd1, int i0, int i1, void* p0,
                     void* p1) {
    auto* r = static_cast<AG_PSEG*>(ag_alloc(sizeof(AG_PSEG)));
    if (r == nullptr)
        return nullptr;
    *r = AG_PSEG{nullptr, nullptr, ssxd0, ssxd1, i0, i1, p0, p1, 0, 0, 0, 0};
    linkBefore(r, member);
    return r;
}

// A segment owns the point ring starting at ssxd0, so two segments must not share one. Unlinking
// comes first, so that neighbours do not keep pointers to a freed block. The pointers ssxd1, p0
// and p1 are not freed here.
void ag_pseg_free(AG_PSEG** seg) {
    if (seg == nullptr || *seg == nullptr)
        return;
    unlink(*seg);
    auto* points = static_cast<AG_SSX_POINT*>((*seg)->ssxd0);
    ag_ssx_point_ring_free(&points);
    ag_dealloc(seg, sizeof(AG_PSEG));
}

void ag_pseg_ring_free(AG_PSEG** ring) {
    freeRing(ring, [](AG_PSEG** r) { ag_pseg_free(r); });
}

// Takes over crv, pcrvA and pcrvB, which ag_cseg_free releases, so a curve must not be given to
// two segments. If allocation fails, the curves remain the caller's.
AG_CSEG* ag_cseg_new(AG_CSEG* member, int V_id0, int V_id1, AG_CURVE* crv, AG_CURVE* pcrvA,
                     AG_CURVE* pcrvB, int32_t tan0, int32_t tan1, int32_t lhsA, int32_t rhsA,
                     int32_t lhsB, int32_t rhsB) {
    auto* r = static_cast<AG_CSEG*>(ag_alloc(sizeof(AG_CSEG)));
    if (r == nullptr)
        return nullptr;
    *r = AG_CSEG{nullptr, nullptr, V_id0, V_id1, crv,  pcrvA, pcrvB,
                 tan0,    tan1,    lhsA,  rhsA,  lhsB, rhsB};
    linkBefore(r, member);
    return r;
}

void ag_cseg_free(AG_CSEG** seg) {
    if (seg == nullptr || *seg == nullptr)
        return;
    AG_CSEG* s = *seg;
    unlink(s);
    ag_free(&s->crv);
    ag_free(&s->pcrvA);
    ag_free(&s->pcrvB);
    ag_dealloc(seg, sizeof(AG_CSEG));
}

void ag_cseg_ring_free(AG_CSEG** ring) {
    freeRing(ring, [](AG_CSEG** r) { ag_cseg_free(r); });
}

// Null coordinate arrays are allowed and leave the initial values of AG_XPT{} in place. Va and Vb
// must supply three doubles, pVa and pVb two.
AG_XPT* ag_xpt_new(AG_XPT* member, int V_id, const double* Va, const double* Vb, const double* pVa,
                   const double* pVb, double dist, int ptype) {
    auto* r = static_cast<AG_XPT*>(ag_alloc(sizeof(AG_XPT)));
    if (r == nullptr)
        return nullptr;
    *r = AG_XPT{};
    r->V_id = V_id;
    if (Va != nullptr)
        ag_v_copy(Va, r->Va, 3);
    if (Vb != nullptr)
        ag_v_copy(Vb, r->Vb, 3);
    if (pVa != nullptr)
        ag_v_copy(pVa, r->pVa, 2);
    if (pVb != nullptr)
        ag_v_copy(pVb, r->pVb, 2);
    r->dist = dist;
    r->ptype = ptype;
    linkBefore(r, member);
    return r;
}

void ag_xpt_free(AG_XPT** pt) {
    if (pt == nullptr || *pt == nullptr)
        return;
    unlink(*pt);
    ag_dealloc(pt, sizeof(AG_XPT));
}

void ag_xpt_list_free(AG_XPT** ring) {
    freeRing(ring, [](AG_XPT** r) { ag_xpt_free(r); });
}

AG_CNORM* ag_cnorm_new(AG_CNORM* member, int type, int V_id, const double* Va, const double* Vb,
                       const double* Na, const double* Nb, const double* pVa, const double* pVb,
                       const double* uva, const double* uvb) {
    AG_CNORM* r = ag_cnorm_new_empty(member, nullptr);
    if (r == nullptr)
        return nullptr;
    r->type = type;
    r->V_id = V_id;
    auto put = [](const double* src, double* dst, int n) {
        if (src != nullptr)
            ag_v_copy(src, dst, n);
    };
    put(Va, r->Va, 3);
    put(Vb, r->Vb, 3);
    put(Na, r->Na, 3);
    put(Nb, r->Nb, 3);
    put(pVa, r->pVa, 2);
    put(pVb, r->pVb, 2);
    put(uva, r->uva, 2);
    put(uvb, r->uvb, 2);
    // Uses the stored copies, so omitted normals cause no null access. The test is strict: Na =
    // (0, 0, 1) with Nb = (1, 0, 0) has product 0 and gives samedir 0.
    r->samedir = ag_v_dot(r->Na, r->Nb, 3) > 0 ? 1 : 0;
    r->dist = ag_v_diff_dot(r->Vb, r->Va, r->Na, 3);
    return r;
}

// If both neighbours are given, next wins and prev is ignored. V_id and dist hold -1 until the
// caller fills them; ag_cnorm_new overwrites both.
AG_CNORM* ag_cnorm_new_empty(AG_CNORM* next, AG_CNORM* prev) {
    auto* r = static_cast<AG_CNORM*>(ag_alloc(sizeof(AG_CNORM)));
    if (r == nullptr)
        return nullptr;
    *r = AG_CNORM{};
    r->V_id = -1;
    r->dist = -1;
    if (next != nullptr)
        linkBefore(r, next);
    else
        agring::linkAfter(r, prev);
    return r;
}

// Linking before the head of a circular ring places the record at its tail, so the head stays put.
// The caller's pointer changes only when the ring was empty; a failed allocation then leaves it
// null.
AG_CNORM* ag_cnorm_append_to(AG_CNORM** ring) {
    if (ring == nullptr)
        return nullptr;
    AG_CNORM* r = ag_cnorm_new_empty(*ring, nullptr);
    if (*ring == nullptr)
        *ring = r;
    return r;
}

// Does not touch the holder's state. ag_cnorm_holder_free releases the ring only in state 1, so
// the state has to be set separately.
AG_CNORM* ag_cnorm_append(AG_CNORM_HOLDER* holder) {
    return holder != nullptr ? ag_cnorm_append_to(&holder->ring) : nullptr;
}

namespace {

// Makes a box of zero extent: P = (0.3, 0.7) becomes both min and max. Returns null if no box
// could be allocated.
AG_BOX* collapsedBox(const double* P) {
    AG_BOX* b = ag_box_new(2);
    if (b != nullptr) {
        ag_v_copy(P, b->min, 2);
        ag_v_copy(P, b->max, 2);
    }
    return b;
}

} // namespace

// Fills in only missing boxes, from the current pVa and pVb. Set those first, because a box that
// already exists is kept even if the points change later.
void ag_cnorm_boxes_init(AG_CNORM* cn) {
    if (cn == nullptr)
        return;
    if (cn->uvboxa == nullptr)
        cn->uvboxa = collapsedBox(cn->pVa);
    if (cn->uvboxb == nullptr)
        cn->uvboxb = collapsedBox(cn->pVb);
}

// Leaves the type and ring links of the target alone, so it can stay in its own ring. The source
// is not const because it may be given boxes here.
void ag_cnorm_copy(AG_CNORM* from, AG_CNORM* to) {
    if (from == nullptr || to == nullptr)
        return;
    to->V_id = from->V_id;
    ag_v_copy(from->Va, to->Va, 3);
    ag_v_copy(from->Vb, to->Vb, 3);
    ag_v_copy(from->Na, to->Na, 3);
    ag_v_copy(from->Nb, to->Nb, 3);
    ag_v_copy(from->pVa, to->pVa, 2);
    ag_v_copy(from->pVb, to->pVb, 2);
    ag_v_copy(from->uva, to->uva, 2);
    ag_v_copy(from->uvb, to->uvb, 2);
    to->samedir = from->samedir;
    to->dist = from->dist;
    // Both records need boxes before the extents can be copied. A box that could not be allocated
    // is skipped, while the values copied above remain.
    ag_cnorm_boxes_init(from);
    ag_cnorm_boxes_init(to);
    if (from->uvboxa != nullptr && to->uvboxa != nullptr)
        ag_box_copy(from->uvboxa, to->uvboxa, 2);
    if (from->uvboxb != nullptr && to->uvboxb != nullptr)
        ag_box_copy(from->uvboxb, to->uvboxb, 2);
}

void ag_cnorm_ring_free(AG_CNORM** ring) {
    freeRing(ring, [](AG_CNORM** r) {
        ag_box_free(&(*r)->uvboxa, 2);
        ag_box_free(&(*r)->uvboxb, 2);
        ag_dealloc(r, sizeof(AG_CNORM));
    });
}

// Does nothing if a holder exists, so repeated calls keep its ring and state. After a failed
// allocation the holder stays null and a later call tries again.
void ag_cnorm_holder_init(AG_SSX_WORK* pair) {
    if (pair == nullptr || pair->holder != nullptr)
        return;
    auto* h = static_cast<AG_CNORM_HOLDER*>(ag_alloc(sizeof(AG_CNORM_HOLDER)));
    if (h == nullptr)
        return;
    // A missing service or surface yields type 0, which is in none of the groups below and so
    // leads to state -1.
    auto type = [](void* srf) {
        return ag_services.srf_analytic_type != nullptr && srf != nullptr
                   ? ag_services.srf_analytic_type(srf)
                   : 0;
    };
    const int a = type(pair->srfA), b = type(pair->srfB);
    auto curved = [](int t) { return t == 2 || t == 3 || t == 4 || t == 5; };
    auto flat = [](int t) { return t == 1 || t == 21; };
    auto round = [](int t) { return t == 4 || t == 5; };
    // Types 4 and 5 count as both curved and round, so they also qualify against a flat surface.
    // Types 4 and 1 give state 0, as do 2 and 5, while 2 and 1 give -1.
    const bool search = (curved(a) && curved(b)) || (round(a) && flat(b)) || (flat(a) && round(b));
    *h = AG_CNORM_HOLDER{search ? 0 : -1, nullptr};
    pair->holder = h;
}

void ag_cnorm_holder_free(AG_CNORM_HOLDER** holder) {
    if (holder == nullptr || *holder == nullptr)
        return;
    // ag_cnorm_holder_init sets 0 or -1, so the ring is released here only once the state has been
    // changed to 1.
    if ((*holder)->state == 1)
        ag_cnorm_ring_free(&(*holder)->ring);
    ag_dealloc(holder, sizeof(AG_CNORM_HOLDER));
}

// ---------------------------------------------------------------------------
// Engine-internal rings

void ag_ssx_point_ring_free(AG_SSX_POINT** ring) {
    agring::freePlainRing(ring);
}

void ag_pt_ring_free_a(AG_SSX_POINT** ring) {
    ag_ssx_point_ring_free(ring);
}

void ag_pt_ring_free_b(AG_SSX_POINT** ring) {
    ag_ssx_point_ring_free(ring);
}

void ag_inactive_ring_free(AG_INACTIVE_PT** ring) {
    agring::freePlainRing(ring);
}

// The five rings belong to the pair and must go before its block, which holds their heads.
void ag_span_pair_ring_free(AG_SSX_SPAB** ring) {
    freeRing(ring, [](AG_SSX_SPAB** r) {
        AG_SSX_SPAB* p = *r;
        ag_ssx_point_ring_free(&p->points);
        ag_cnorm_ring_free(&p->cnorms);
        ag_inactive_ring_free(&p->inactive);
        ag_pt_ring_free_a(&p->pointsA);
        ag_pt_ring_free_b(&p->pointsB);
        ag_dealloc(r, sizeof(AG_SSX_SPAB));
    });
}

void ag_node_ring_free(AG_SSX_SPANA** ring) {
    freeRing(ring, [](AG_SSX_SPANA** r) {
        ag_span_pair_ring_free(&(*r)->pairs);
        ag_dealloc(r, sizeof(AG_SSX_SPANA));
    });
}

// Stops the build if one type changes size alone, so a field added to either must be balanced in
// the other.
static_assert(sizeof(AG_CCXD) == sizeof(AG_XPT),
              "curve/curve data points and reference points share one block size");

void ag_xpt_ring_free(AG_CCXD** ring) {
    agring::freePlainRing(ring);
}

// The overload is chosen by pointer type. Unlike ag_xpt_list_free, it does not go through
// ag_xpt_free for each member.
void ag_xpt_ring_free(AG_XPT** ring) {
    agring::freePlainRing(ring);
}

namespace {

// A leaf owns six single blocks, two for surfaces and four for curves, plus eight rings: two
// arrays of 2 by 2. The leaf's own block goes last.
void veLeafFree(AG_VE_VB** r) {
    AG_VE_VB* vb = *r;
    ag_dealloc(&vb->VAonSB, sizeof(AG_POINT_ON_SURFACE));
    ag_dealloc(&vb->VBonSA, sizeof(AG_POINT_ON_SURFACE));
    for (int d = 0; d < 2; ++d) {
        ag_dealloc(&vb->VAonEB[d], sizeof(AG_POINT_ON_CURVE));
        ag_dealloc(&vb->VBonEA[d], sizeof(AG_POINT_ON_CURVE));
        for (int e = 0; e < 2; ++e) {
            ag_xpt_ring_free(&vb->EAxEB[d][e]);
            ag_xpt_ring_free(&vb->EBxEA[d][e]);
        }
    }
    ag_dealloc(r, sizeof(AG_VE_VB));
}

// Frees a ring of the upper levels; level 2 (UB) owns leaves.
void veLevelFree(AG_VE_NODE** ring, int level) {
    freeRing(ring, [level](AG_VE_NODE** r) {
        // The child pointer is untyped, so the level alone decides the cast. Starting from 0, the
        // recursion passes node rings at levels 0, 1 and 2, and the children of level 2 are
        // leaves. A wrong starting level would free blocks as the wrong type.
        if (level == 2) {
            auto* leaves = static_cast<AG_VE_VB*>((*r)->child);
            freeRing(&leaves, veLeafFree);
        } else {
            auto* below = static_cast<AG_VE_NODE*>((*r)->child);
            veLevelFree(&below, level + 1);
        }
        (*r)->child = nullptr;
        ag_dealloc(r, sizeof(AG_VE_NODE));
    });
}

} // namespace

void ag_ve_free(AG_VE_DATA** ve) {
    if (ve == nullptr || *ve == nullptr)
        return;
    // Starting at the top ring releases the leaves too, so the leaf pointer is just cleared;
    // freeing it separately would release a leaf twice.
    veLevelFree(&(*ve)->ua, 0);
    (*ve)->leaf = nullptr;
    ag_dealloc(ve, sizeof(AG_VE_DATA));
}

// Empties the work record but does not free the record itself or its two surfaces, which stay with
// the caller.
void ag_ssx_work_free(AG_SSX_WORK* work) {
    if (work == nullptr)
        return;
    ag_node_ring_free(&work->spans);
    // The trees are released through the service table; without a prtree_free entry they are left
    // as they are.
    for (void** tree : {&work->treeA, &work->treeB})
        if (*tree != nullptr && ag_services.prtree_free != nullptr)
            ag_services.prtree_free(tree);
    ag_ve_free(&work->ve);
    ag_ssx_point_ring_free(&work->points);
    ag_cnorm_holder_free(&work->holder);
}
