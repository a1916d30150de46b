#include "Components/Geometry/Kernel/agXss.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>

namespace {

// Links r in front of member (a ring of its own without one).
template <class T> void linkBefore(T* r, T* member) {
    if (member == nullptr) {
        r->next = r->prev = r;
        return;
    }
    r->next = member;
    r->prev = member->prev;
    member->prev->next = r;
    member->prev = r;
}

// Takes r out of its ring; returns the next member or null when r was alone.
template <class T> T* unlink(T* r) {
    T* next = r->next != r ? r->next : nullptr;
    if (next != nullptr) {
        r->prev->next = r->next;
        r->next->prev = r->prev;
    }
    r->next = r->prev = r;
    return next;
}

template <class T, class F> void freeRing(T** ring, F&& freeOne) {
    if (ring == nullptr)
        return;
    while (*ring != nullptr) {
        T* r = *ring;
        *ring = unlink(r);
        freeOne(&r);
    }
}

} // namespace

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

AG_PSEG* ag_pseg_new(AG_PSEG* member, void* ssxd0, void* ssxd1, int i0, int i1, void* p0,
                     void* p1) {
    auto* r = static_cast<AG_PSEG*>(ag_alloc(sizeof(AG_PSEG)));
    if (r == nullptr)
        return nullptr;
    *r = AG_PSEG{nullptr, nullptr, ssxd0, ssxd1, i0, i1, p0, p1};
    linkBefore(r, member);
    return r;
}

void ag_pseg_free(AG_PSEG** seg) {
    if (seg == nullptr || *seg == nullptr)
        return;
    unlink(*seg);
    if ((*seg)->ssxd0 != nullptr && ag_services.ssx_point_loop_free != nullptr)
        ag_services.ssx_point_loop_free(&(*seg)->ssxd0);
    ag_dealloc(seg, sizeof(AG_PSEG));
}

void ag_pseg_ring_free(AG_PSEG** ring) {
    freeRing(ring, [](AG_PSEG** r) { ag_pseg_free(r); });
}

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
    r->samedir = ag_v_dot(r->Na, r->Nb, 3) > 0 ? 1 : 0;
    r->dist = ag_v_diff_dot(r->Vb, r->Va, r->Na, 3);
    return r;
}

AG_CNORM* ag_cnorm_new_empty(AG_CNORM* next, AG_CNORM* prev) {
    auto* r = static_cast<AG_CNORM*>(ag_alloc(sizeof(AG_CNORM)));
    if (r == nullptr)
        return nullptr;
    *r = AG_CNORM{};
    r->V_id = -1;
    r->dist = -1;
    if (next != nullptr) {
        linkBefore(r, next);
    } else if (prev != nullptr) {
        r->prev = prev;
        r->next = prev->next;
        prev->next->prev = r;
        prev->next = r;
    } else {
        r->next = r->prev = r;
    }
    return r;
}

AG_CNORM* ag_cnorm_append_to(AG_CNORM** ring) {
    if (ring == nullptr)
        return nullptr;
    AG_CNORM* r = ag_cnorm_new_empty(*ring, nullptr);
    if (*ring == nullptr)
        *ring = r;
    return r;
}

AG_CNORM* ag_cnorm_append(AG_CNORM_HOLDER* holder) {
    return holder != nullptr ? ag_cnorm_append_to(&holder->ring) : nullptr;
}

namespace {

AG_BOX* collapsedBox(const double* P) {
    AG_BOX* b = ag_box_new(2);
    if (b != nullptr) {
        ag_v_copy(P, b->min, 2);
        ag_v_copy(P, b->max, 2);
    }
    return b;
}

} // namespace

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
    for (AG_CNORM* r : {from, to}) {
        if (r->uvboxa == nullptr)
            r->uvboxa = collapsedBox(r->pVa);
        if (r->uvboxb == nullptr)
            r->uvboxb = collapsedBox(r->pVb);
    }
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

void ag_cnorm_holder_init(AG_SRF_PAIR* pair) {
    if (pair == nullptr || pair->holder != nullptr)
        return;
    auto* h = static_cast<AG_CNORM_HOLDER*>(ag_alloc(sizeof(AG_CNORM_HOLDER)));
    if (h == nullptr)
        return;
    auto type = [](void* srf) {
        return ag_services.srf_analytic_type != nullptr && srf != nullptr
                   ? ag_services.srf_analytic_type(srf)
                   : 0;
    };
    const int a = type(pair->srfA), b = type(pair->srfB);
    auto curved = [](int t) { return t == 2 || t == 3 || t == 4 || t == 5; };
    auto flat = [](int t) { return t == 1 || t == 21; };
    auto round = [](int t) { return t == 4 || t == 5; };
    const bool search = (curved(a) && curved(b)) || (round(a) && flat(b)) || (flat(a) && round(b));
    *h = AG_CNORM_HOLDER{search ? 0 : -1, nullptr};
    pair->holder = h;
}

void ag_cnorm_holder_free(AG_CNORM_HOLDER** holder) {
    if (holder == nullptr || *holder == nullptr)
        return;
    if ((*holder)->state == 1)
        ag_cnorm_ring_free(&(*holder)->ring);
    ag_dealloc(holder, sizeof(AG_CNORM_HOLDER));
}
