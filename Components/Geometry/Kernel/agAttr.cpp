/*
 * Builds and releases the small linked records that hang on geometry objects: keyed attributes,
 * custom spline evaluators, arc-length spans, control points, links, spline nodes and evaluator
 * output lists. An evaluator is made first, attached to a spline through the attribute list, found
 * there again by key at evaluation, and released by the same key when the attribute goes. The node
 * functions leave knot ownership to pointer comparison between neighbours, so nodes sharing a knot
 * have to stay adjacent. Constructors that need several allocations make them before touching any
 * neighbour, so a failure leaves existing chains as they were.
 */
#include "Components/Geometry/Kernel/agAttr.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cstring>

// The mode decides what happens when the key is already present: 1 keeps the old value and returns
// 0, other modes below 3 release the old value, and 3 or more adds an entry without searching. The
// list owns value only after a return of 1; on 0 it still belongs to the caller.
int ag_attr_set(AG_ATTR** list, void* value, int key, size_t size, int mode) {
    if (list == nullptr)
        return 0;
    if (*list != nullptr && mode < 3) {
        for (AG_ATTR* a = *list; a != nullptr; a = a->next) {
            if (a->key != key)
                continue;
            if (mode == 1)
                return 0;
            // Only the value goes. The old entry stays in the list with a null value, hidden from
            // lookups by the new entry that is put in front of it.
            ag_attr_free_value(a->key, &a->value, a->size);
            break;
        }
    }
    auto* entry = static_cast<AG_ATTR*>(ag_alloc(sizeof(AG_ATTR)));
    if (entry == nullptr)
        return 0;
    entry->next = *list;
    entry->key = key;
    entry->size = size;
    entry->value = value;
    *list = entry;
    return 1;
}

// Returns the first match, which is the newest entry for the key. A null result means either no
// entry or an entry whose value is null.
void* ag_attr_find(AG_ATTR* const* list, int key) {
    if (list == nullptr)
        return nullptr;
    for (AG_ATTR* a = *list; a != nullptr; a = a->next)
        if (a->key == key)
            return a->value;
    return nullptr;
}

// Unlinks the entry and hands its value to the caller, who must release it from then on. Only the
// first match is removed.
void* ag_attr_take(AG_ATTR** list, int key) {
    if (list == nullptr)
        return nullptr;
    // Walking the address of each link rather than the entry lets the head and inner entries be
    // unlinked by the same assignment.
    for (AG_ATTR** link = list; *link != nullptr; link = &(*link)->next) {
        AG_ATTR* a = *link;
        if (a->key != key)
            continue;
        *link = a->next;
        void* value = a->value;
        ag_dealloc(&a, sizeof(AG_ATTR));
        return value;
    }
    return nullptr;
}

// The key selects the release routine, so a value stored under a key with its own case must have
// that record type. The size is used only where the record is released directly, and must match
// the one it was allocated with.
void ag_attr_free_value(int key, void** value, size_t size) {
    if (value == nullptr || *value == nullptr)
        return;
    switch (key) {
    case AG_ATTR_LENGTH_CACHE: {
        auto* cache = static_cast<AG_LENGTH_CACHE*>(*value);
        ag_length_cache_free(&cache);
        break;
    }
    case AG_ATTR_CUSTOM_EVAL: {
        auto* rec = static_cast<AG_CUSTOM_EVAL*>(*value);
        ag_custom_eval_free(&rec);
        break;
    }
    case AG_ATTR_REVOLUTION: {
        auto* rev = static_cast<AG_REVOLUTION_CACHE*>(*value);
        // The nodes of each row are one block, so they go back in a single call with the block
        // size, not through ag_cnode_free. This has to precede the release of the record that
        // holds the pointers.
        for (int k = 0; k < 2; ++k)
            if (rev->nodes[k] != nullptr && rev->count[k] > 0)
                ag_dealloc(&rev->nodes[k], sizeof(AG_CNODE) * static_cast<size_t>(rev->count[k]));
        ag_dealloc(value, size);
        break;
    }
    // An installed service takes over the whole release; without one the record is treated as
    // plain memory of the given size.
    case AG_ATTR_SRF_CUSTOM_EVAL:
        if (ag_services.srf_custom_eval_free != nullptr) {
            ag_services.srf_custom_eval_free(value);
            break;
        }
        ag_dealloc(value, size);
        break;
    default:
        ag_dealloc(value, size);
        break;
    }
    *value = nullptr;
}

void ag_attr_free_all(AG_ATTR** list) {
    if (list == nullptr)
        return;
    // The list is detached before any value is released, so a destroy callback that looks at the
    // object finds it empty.
    AG_ATTR* a = *list;
    *list = nullptr;
    while (a != nullptr) {
        AG_ATTR* next = a->next;
        ag_attr_free_value(a->key, &a->value, a->size);
        ag_dealloc(&a, sizeof(AG_ATTR));
        a = next;
    }
}

// A null origin makes the record its own origin, which marks it as the one whose release runs
// destroy. Each record gets its own operation table, with entries other than eval and destroy left
// empty. Null is returned if either allocation fails.
AG_CUSTOM_EVAL* ag_custom_eval_new(AG_SPLINE* owner, double param, int flag, AG_CUSTOM_EVAL* origin,
                                   void* data, AG_CUSTOM_EVAL_FN eval,
                                   AG_CUSTOM_DESTROY_FN destroy) {
    auto* rec = static_cast<AG_CUSTOM_EVAL*>(ag_alloc(sizeof(AG_CUSTOM_EVAL)));
    if (rec == nullptr)
        return nullptr;
    auto* ops = static_cast<AG_CUSTOM_EVAL_OPS*>(ag_alloc(sizeof(AG_CUSTOM_EVAL_OPS)));
    if (ops == nullptr) {
        ag_dealloc(&rec, sizeof(AG_CUSTOM_EVAL));
        return nullptr;
    }
    *ops = AG_CUSTOM_EVAL_OPS{};
    ops->eval = eval;
    ops->destroy = destroy;
    rec->owner = owner;
    rec->param = param;
    rec->flag = flag;
    rec->origin = origin != nullptr ? origin : rec;
    rec->data = data;
    rec->ops = ops;
    return rec;
}

AG_CUSTOM_EVAL* ag_spline_custom_eval_record(const AG_SPLINE* bs) {
    if (bs == nullptr)
        return nullptr;
    return static_cast<AG_CUSTOM_EVAL*>(ag_attr_find(&bs->attr, AG_ATTR_CUSTOM_EVAL));
}

int ag_spline_has_custom_eval(const AG_SPLINE* bs) {
    return ag_spline_custom_eval_record(bs) != nullptr ? 1 : 0;
}

// Returns 2 when the spline has no usable evaluator; otherwise the evaluator's own result is
// passed on, and ag_spline_points_from_eval takes 0 as success.
int ag_spline_custom_eval(double t, int nd, AG_SPLINE* bs, double** out) {
    AG_CUSTOM_EVAL* rec = ag_spline_custom_eval_record(bs);
    if (rec == nullptr || rec->ops == nullptr || rec->ops->eval == nullptr)
        return 2;
    return rec->ops->eval(t, nd, bs, out);
}

int ag_spline_attach_custom_eval(AG_SPLINE* bs, AG_CUSTOM_EVAL* rec) {
    if (bs == nullptr || rec == nullptr)
        return 0;
    // Mode 2 releases an earlier evaluator instead of refusing the new one. When 0 is returned,
    // rec is still the caller's to free.
    return ag_attr_set(&bs->attr, rec, AG_ATTR_CUSTOM_EVAL, sizeof(AG_CUSTOM_EVAL), 2);
}

// Returns 0 when copy has received an evaluator and 1 when there was nothing to copy or storage
// failed. A copy operation in the source's table replaces the default steps, and its result is
// returned unchanged.
int ag_spline_copy_custom_eval(AG_SPLINE* bs, AG_SPLINE* copy, int flag) {
    AG_CUSTOM_EVAL* src = ag_spline_custom_eval_record(bs);
    if (src == nullptr || copy == nullptr)
        return 1;
    if (src->ops != nullptr && src->ops->copy != nullptr)
        return src->ops->copy(bs, copy, flag);
    // The new record shares the source's data pointer and names the source as origin, so freeing
    // the copy does not run destroy on the shared data.
    AG_CUSTOM_EVAL* rec =
        ag_custom_eval_new(copy, src->param, src->flag, src, src->data, nullptr, nullptr);
    if (rec == nullptr)
        return 1;
    // The whole table is copied, including the copy operation, so a copy can itself be copied the
    // same way.
    if (src->ops != nullptr)
        *rec->ops = *src->ops;
    if (ag_spline_attach_custom_eval(copy, rec) == 0) {
        ag_custom_eval_free(&rec);
        return 1;
    }
    return 0;
}

void ag_custom_eval_free(AG_CUSTOM_EVAL** rec) {
    if (rec == nullptr || *rec == nullptr)
        return;
    AG_CUSTOM_EVAL* r = *rec;
    // Destroy must run while the record and its table still exist, since the callback receives the
    // record and its address is read from the table.
    if (r->origin == r && r->ops != nullptr && r->ops->destroy != nullptr)
        r->ops->destroy(r);
    ag_dealloc(&r->ops, sizeof(AG_CUSTOM_EVAL_OPS));
    ag_dealloc(rec, sizeof(AG_CUSTOM_EVAL));
}

// Overwrites the control points in place with evaluator output at each node's own knot, asking for
// the point without derivatives. Nodes lacking a point or a knot are skipped. On -1 from a failing
// evaluation, the nodes before it already hold new values.
int ag_spline_points_from_eval(AG_SPLINE* bs) {
    if (bs == nullptr || bs->node0 == nullptr || !ag_spline_has_custom_eval(bs))
        return -1;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->Pw == nullptr || nd->t == nullptr)
            continue;
        double* out[1] = {nd->Pw};
        if (ag_spline_custom_eval(*nd->t, 0, bs, out) != 0)
            return -1;
    }
    return 0;
}

AG_LENGTH_CACHE* ag_length_cache_new(double tol) {
    auto* cache = static_cast<AG_LENGTH_CACHE*>(ag_alloc(sizeof(AG_LENGTH_CACHE)));
    if (cache == nullptr)
        return nullptr;
    cache->tol = tol;
    cache->total = 0.0;
    cache->first = nullptr;
    return cache;
}

// Spans form a closed ring. A null after starts a ring of one; otherwise the span goes directly
// behind it, so adding C after A in the ring A, B gives A, C, B. The cache's first pointer and
// total are not updated here.
AG_LENGTH_SPAN* ag_length_span_add(AG_LENGTH_SPAN* after, AG_CNODE* node) {
    auto* span = static_cast<AG_LENGTH_SPAN*>(ag_alloc(sizeof(AG_LENGTH_SPAN)));
    if (span == nullptr)
        return nullptr;
    span->node = node;
    span->length = 0.0;
    if (after == nullptr) {
        span->next = span;
        span->prev = span;
    } else {
        span->prev = after;
        span->next = after->next;
        after->next->prev = span;
        after->next = span;
    }
    return span;
}

void ag_length_cache_free(AG_LENGTH_CACHE** cache) {
    if (cache == nullptr || *cache == nullptr)
        return;
    AG_LENGTH_SPAN* first = (*cache)->first;
    if (first != nullptr) {
        // In a ring first->prev is the last span, so cutting its next link gives the walk an end.
        // For a single span this clears its own link. The nodes the spans refer to are not
        // released.
        first->prev->next = nullptr;
        while (first != nullptr) {
            AG_LENGTH_SPAN* next = first->next;
            ag_dealloc(&first, sizeof(AG_LENGTH_SPAN));
            first = next;
        }
    }
    ag_dealloc(cache, sizeof(AG_LENGTH_CACHE));
}

namespace {

constexpr double kCpointFreshCoordinate = 999.0;

} // namespace

AG_CPOINT* ag_cpoint_new(AG_CPOINT* next, AG_CPOINT* prev, int dim) {
    if (dim < 1)
        return nullptr;
    // Both allocations come before any linking, so a failure never leaves next or prev pointing at
    // a released node.
    double* P = ag_dbl_alloc(static_cast<size_t>(dim));
    if (P == nullptr)
        return nullptr;
    auto* nd = static_cast<AG_CPOINT*>(ag_alloc(sizeof(AG_CPOINT)));
    if (nd == nullptr) {
        ag_dbl_free(&P, static_cast<size_t>(dim));
        return nullptr;
    }
    for (int g = 0; g < dim; ++g)
        P[g] = kCpointFreshCoordinate;
    *nd = AG_CPOINT{next, prev, P};
    if (next != nullptr)
        next->prev = nd;
    if (prev != nullptr)
        prev->next = nd;
    return nd;
}

AG_CP_LIST* ag_cp_list_new(AG_CP_LIST* next, AG_CP_LIST* prev, int count, int dim) {
    if (count < 0 || dim < 1)
        return nullptr;
    auto* list = static_cast<AG_CP_LIST*>(ag_alloc(sizeof(AG_CP_LIST)));
    if (list == nullptr)
        return nullptr;
    *list = AG_CP_LIST{};
    list->id = AG_CP_LIST_ID;
    list->dim = dim;
    AG_CPOINT* last = nullptr;
    for (int i = 0; i < count; ++i) {
        AG_CPOINT* pt = ag_cpoint_new(nullptr, last, dim);
        if (pt == nullptr) {
            // The points made so far hang on cp1 as an open chain, so one call releases them. If
            // the very first point failed, cp1 is still null and the call does nothing.
            ag_pt_node_list_free(&list->cp1, dim);
            ag_dealloc(&list, sizeof(AG_CP_LIST));
            return nullptr;
        }
        // A new list's points start at the origin.
        ag_v_zero(pt->P, dim);
        if (last == nullptr)
            list->cp1 = pt;
        last = pt;
    }
    // With a count of 0 both cp1 and cpn stay null. The neighbouring lists are linked only now,
    // after every point exists.
    list->cpn = last;
    list->n = count;
    list->next = next;
    list->prev = prev;
    if (next != nullptr)
        next->prev = list;
    if (prev != nullptr)
        prev->next = list;
    return list;
}

// When *first lies inside an open chain, the nodes before it are kept and their chain is ended
// there. dim must be the value the points were allocated with.
void ag_pt_node_list_free(AG_CPOINT** first, int dim) {
    if (first == nullptr || *first == nullptr)
        return;
    AG_CPOINT* head = *first;
    // A ring is opened at its head so that the walk ends.
    if (head->prev != nullptr && head->prev->next == head)
        head->prev->next = nullptr;
    const size_t n = dim > 0 ? static_cast<size_t>(dim) : 0;
    AG_CPOINT* pt = head;
    while (pt != nullptr) {
        AG_CPOINT* next = pt->next;
        ag_dbl_free(&pt->P, n);
        ag_dealloc(&pt, sizeof(AG_CPOINT));
        pt = next;
    }
    *first = nullptr;
}

AG_LINK* ag_link_new(AG_LINK* next, AG_LINK* prev, void* ob) {
    auto* link = static_cast<AG_LINK*>(ag_alloc(sizeof(AG_LINK)));
    if (link == nullptr)
        return nullptr;
    link->next = next;
    link->prev = prev;
    link->ob = ob;
    if (next != nullptr)
        next->prev = link;
    if (prev != nullptr)
        prev->next = link;
    return link;
}

// The ring owns its objects: each one is handed to ag_free before the link that holds it is
// released.
void ag_link_ring_free(AG_LINK** first) {
    if (first == nullptr || *first == nullptr)
        return;
    for (AG_LINK* link : agring::members(*first)) {
        ag_free(&link->ob);
        ag_dealloc(&link, sizeof(AG_LINK));
    }
    *first = nullptr;
}

AG_CRVS_LIST* ag_crvs_list_new(void* ob) {
    auto* list = static_cast<AG_CRVS_LIST*>(ag_create(AG_CRVS_LIST_ID));
    if (list == nullptr)
        return nullptr;
    list->n = 0;
    list->crvs0 = nullptr;
    list->crvs = nullptr;
    // A null object gives an empty list. Otherwise the list starts with one link, which is both
    // crvs0 and crvs; if that link cannot be made, ob is left alone for the caller.
    if (ob != nullptr) {
        AG_LINK* link = ag_link_new(nullptr, nullptr, ob);
        if (link == nullptr) {
            ag_free(&list);
            return nullptr;
        }
        list->n = 1;
        list->crvs0 = link;
        list->crvs = link;
    }
    return list;
}

void* ag_free_object(void** obp) {
    return ag_free(obp);
}

// Fills a node in memory supplied by the caller and points the neighbours back at it. Null memory
// is passed through, so ag_cnode_new can hand over an allocation result unchecked.
AG_CNODE* agPrivate::cnodeMake(void* memory, AG_CNODE* next, AG_CNODE* prev, double* Pw, double* t,
                               bool counted) {
    auto* node = static_cast<AG_CNODE*>(memory);
    if (node == nullptr)
        return nullptr;
    node->next.ptr = next;
    node->prev.ptr = prev;
    node->Pw.ptr = Pw;
    node->t.ptr = t;
    if (next != nullptr)
        next->prev.ptr = node;
    if (prev != nullptr)
        prev->next.ptr = node;
    // Four writes are counted for the node's own fields and one for each neighbour: 4 for a lone
    // node, 6 between two others.
    if (counted)
        ag_cnode_field_writes += 4 + (next != nullptr ? 1 : 0) + (prev != nullptr ? 1 : 0);
    return node;
}

AG_CNODE* ag_cnode_new(AG_CNODE* next, AG_CNODE* prev, double* Pw, double* t) {
    return agPrivate::cnodeMake(ag_alloc(sizeof(AG_CNODE)), next, prev, Pw, t, true);
}

// Copies P, so the caller keeps its array. Without P or with dim below 1 the node gets no point,
// and the knot is left null in either case.
AG_CNODE* ag_cnode_new_point(AG_CNODE* next, AG_CNODE* prev, int dim, const double* P) {
    double* Pw = nullptr;
    if (P != nullptr && dim > 0) {
        Pw = ag_dbl_alloc(static_cast<size_t>(dim));
        if (Pw == nullptr)
            return nullptr;
        ag_v_copy(P, Pw, dim);
    }
    AG_CNODE* node = ag_cnode_new(next, prev, Pw, nullptr);
    if (node == nullptr && Pw != nullptr)
        ag_dbl_free(&Pw, static_cast<size_t>(dim));
    return node;
}

// Unlinks the node, joins its neighbours and frees its point and, when no neighbour shares it, its
// knot. The point has no sharing test, so each node needs its own.
void ag_cnode_free(AG_CNODE** node, int dim) {
    if (node == nullptr || *node == nullptr)
        return;
    AG_CNODE* nd = *node;
    // A self-link counts as no neighbour. In a ring of two, next and prev are the same node, which
    // ends up linked to itself as a ring of one.
    AG_CNODE* next = nd->next != nd ? nd->next : nullptr;
    AG_CNODE* prev = nd->prev != nd ? nd->prev : nullptr;
    if (next != nullptr)
        next->prev = prev;
    if (prev != nullptr)
        prev->next = next;
    // Pointers are compared, not knot values. With A, B and C sharing one knot, freeing A and B
    // only drops the pointer, and freeing C releases it. Only direct neighbours are checked, so
    // the sharing nodes must be contiguous.
    if (nd->t != nullptr &&
        ((next != nullptr && next->t == nd->t) || (prev != nullptr && prev->t == nd->t)))
        nd->t = nullptr;
    if (nd->Pw != nullptr)
        ag_dbl_free(&nd->Pw, dim > 0 ? static_cast<size_t>(dim) : 0);
    if (nd->t != nullptr)
        ag_dbl_free(&nd->t, 1);
    ag_dealloc(node, sizeof(AG_CNODE));
}

// Works from any node of a chain or ring. Each ag_cnode_free relinks nd to the following node, so
// the loop advances until nd has no successor or is its own, as happens at the end of a ring.
void ag_cnode_list_free(AG_CNODE** node, int dim) {
    if (node == nullptr || *node == nullptr)
        return;
    AG_CNODE* nd = *node;
    while (nd->next != nullptr && nd->next != nd) {
        AG_CNODE* s = nd->next;
        ag_cnode_free(&s, dim);
    }
    while (nd->prev != nullptr && nd->prev != nd) {
        AG_CNODE* p = nd->prev;
        ag_cnode_free(&p, dim);
    }
    ag_cnode_free(node, dim);
}

// The node's former knot pointer is overwritten without being released; free it first with
// ag_cnode_free_knot if this node was its only holder.
double* ag_cnode_set_knot(AG_CNODE* node, double value) {
    double* t = ag_dbl_alloc(1);
    if (t == nullptr)
        return nullptr;
    *t = value;
    node->t = t;
    return t;
}

// Releases the value without looking at neighbours, so it suits only a knot that no other node
// points to.
void ag_cnode_free_knot(AG_CNODE* node) {
    if (node != nullptr)
        ag_dbl_free(&node->t, 1);
}

// Drops the pointer and leaves the value alone, for a knot that another node still holds.
void ag_cnode_clear_knot(AG_CNODE* node) {
    if (node != nullptr)
        node->t = nullptr;
}

void ag_cnode_share_knot(AG_CNODE* node, const AG_CNODE* source) {
    if (node != nullptr && source != nullptr)
        node->t = source->t;
}

// Without P the storage is attached for the caller to fill. A point already on the node is
// replaced but not released.
double* ag_cnode_set_point(AG_CNODE* node, int dim, const double* P) {
    if (node == nullptr || dim <= 0)
        return nullptr;
    double* Pw = ag_dbl_alloc(static_cast<size_t>(dim));
    if (Pw == nullptr)
        return nullptr;
    if (P != nullptr)
        ag_v_copy(P, Pw, dim);
    node->Pw = Pw;
    return Pw;
}

void ag_cnode_free_point(AG_CNODE* node, int dim) {
    if (node != nullptr)
        ag_dbl_free(&node->Pw, dim > 0 ? static_cast<size_t>(dim) : 0);
}

AG_OUT_NODE* ag_out_list2_init(AG_OUT_NODE* e0, AG_OUT_NODE* e1, double* P, double* D1) {
    e0->prev = nullptr;
    e0->next = e1;
    e0->value = P;
    e1->prev = e0;
    e1->next = nullptr;
    e1->value = D1;
    return e0;
}

AG_OUT_NODE* ag_out_list3_init(AG_OUT_NODE* e0, AG_OUT_NODE* e1, AG_OUT_NODE* e2, double* P,
                               double* D1, double* D2) {
    // The shorter list is built first; the next line then replaces the null that ended it at e1.
    ag_out_list2_init(e0, e1, P, D1);
    e1->next = e2;
    e2->prev = e1;
    e2->next = nullptr;
    e2->value = D2;
    return e0;
}

AG_OUT_NODE* ag_out_list4_init(AG_OUT_NODE* e0, AG_OUT_NODE* e1, AG_OUT_NODE* e2, AG_OUT_NODE* e3,
                               double* P, double* D1, double* D2, double* D3) {
    ag_out_list3_init(e0, e1, e2, P, D1, D2);
    e2->next = e3;
    e3->prev = e2;
    e3->next = nullptr;
    e3->value = D3;
    return e0;
}

// Links k + 1 entries, for the point and k derivatives, with values step doubles apart. With k = 2
// and step = 3 they start at base + 0, 3 and 6.
AG_OUT_NODE* ag_out_list_init(AG_OUT_NODE* entries, double* base, int k, int step) {
    for (int j = 0; j <= k; ++j) {
        entries[j].prev = j > 0 ? &entries[j - 1] : nullptr;
        entries[j].next = j < k ? &entries[j + 1] : nullptr;
        entries[j].value = base + static_cast<long>(j) * step;
    }
    return entries;
}

// Takes a list from two caller pools and moves both cursors past it, so successive calls do not
// overlap. With k = 2 and step = 3 that is 3 entries and 9 doubles; the pools must be large
// enough, as no limit is passed.
AG_OUT_NODE* ag_out_list_carve(AG_OUT_NODE** entries, double** doubles, int k, int step) {
    AG_OUT_NODE* first = ag_out_list_init(*entries, *doubles, k, step);
    *entries += k + 1;
    *doubles += static_cast<long>(k + 1) * step;
    return first;
}

namespace {

// Overlay for the leading fields of any record made by ag_ring_alloc, which lets it link records
// without knowing their full type.
struct RingRecord {
    RingRecord* next;
    RingRecord* prev;
};

} // namespace

void* ag_ring_alloc(void* next, void* prev, size_t bytes) {
    if (bytes < sizeof(RingRecord))
        return nullptr;
    auto* rec = static_cast<RingRecord*>(ag_alloc(bytes));
    if (rec == nullptr)
        return nullptr;
    // Clears the caller's part of the record too, so fields behind the two links start as zero
    // bytes.
    std::memset(static_cast<void*>(rec), 0, bytes);
    auto* n = static_cast<RingRecord*>(next);
    auto* p = static_cast<RingRecord*>(prev);
    if (n == nullptr && p == nullptr) {
        rec->next = rec;
        rec->prev = rec;
    } else if (p == nullptr) {
        // The old predecessor has to be read before n->prev is overwritten. It is null at the
        // front of an open chain; in a ring of one it is n itself, and the result is a ring of
        // two.
        p = n->prev;
        rec->next = n;
        rec->prev = p;
        n->prev = rec;
        if (p != nullptr)
            p->next = rec;
    } else if (n == nullptr) {
        n = p->next;
        rec->prev = p;
        rec->next = n;
        p->next = rec;
        if (n != nullptr)
            n->prev = rec;
    } else {
        // With both given, the record joins exactly these two, whatever lay between them before.
        rec->next = n;
        rec->prev = p;
        n->prev = rec;
        p->next = rec;
    }
    return rec;
}
