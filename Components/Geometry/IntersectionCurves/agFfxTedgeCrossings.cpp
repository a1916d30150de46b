#include "Components/Geometry/IntersectionCurves/agFfxTedgeCrossings.h"

#include "Components/Geometry/Kernel/agLibrary.h"

void* ag_tedge_scan_edge(AG_TEDGE* te, int flag) {
    if (te == nullptr)
        return nullptr;
    if (te->edge != nullptr)
        return te->edge;
    if (flag == 0 || te->twin == nullptr)
        return nullptr;
    AG_TEDGE* tw = te->twin;
    if (te->owner == nullptr || tw->owner == nullptr || te->owner->owner == tw->owner->owner)
        return nullptr;
    return tw->edge;
}

namespace {

// The ring's records, unlinked one at a time: next and prev of the
// neighbours closed over the record; *head follows a removed head.
template <class T> void ffxTedgeCrossingsUnlink(T* r, T** head) {
    T* next = r->next;
    if (next == r || next == nullptr) {
        *head = nullptr;
        return;
    }
    r->prev->next = next;
    next->prev = r->prev;
    if (*head == r)
        *head = next;
}

bool ffxTedgeCrossingsKeep(const AG_FFX_POINT* p) {
    return (p->i0 == 0 && p->i1 == 0) || p->codeA == 3 || p->codeA == -3;
}

} // namespace

void ag_ffx_bpoints_prune(AG_FFX_PAIR** pairs) {
    if (pairs == nullptr || *pairs == nullptr)
        return;
    // Count the pairs first: each is visited once, whatever is removed.
    int count = 0;
    AG_FFX_PAIR* p = *pairs;
    do {
        ++count;
        p = p->next;
    } while (p != nullptr && p != *pairs && count < (1 << 24));
    p = *pairs;
    for (int i = 0; i < count && p != nullptr && *pairs != nullptr; ++i) {
        AG_FFX_PAIR* nextPair = p->next;
        int n = 0;
        AG_FFX_POINT* q = p->records;
        if (q != nullptr)
            do {
                ++n;
                q = q->next;
            } while (q != nullptr && q != p->records && n < (1 << 24));
        q = p->records;
        for (int k = 0; k < n && q != nullptr; ++k) {
            AG_FFX_POINT* nq = q->next;
            if (!ffxTedgeCrossingsKeep(q)) {
                ffxTedgeCrossingsUnlink(q, &p->records);
                ag_dealloc(&q, sizeof(AG_FFX_POINT));
            }
            q = p->records != nullptr ? nq : nullptr;
        }
        if (p->records == nullptr) {
            ffxTedgeCrossingsUnlink(p, pairs);
            ag_dealloc(&p, sizeof(AG_PAIR_NODE));
        }
        p = nextPair;
    }
}
