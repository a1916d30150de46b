/*
 * Keeps type-erased values in a circular doubly linked list whose own header is the sentinel, so
 * linking needs no special case for an empty list or for either end. Insertions allocate a raw
 * node, normally build its value through the type table or a passed construct function, and then
 * link it in. Splice, merge, sort, reverse and swap only relink nodes, so node addresses stay
 * valid and no value is copied. The helpers unlink and transfer do not touch the count; their
 * callers must keep it equal to the number of linked nodes.
 */
#include "Components/Base/Utility/ktDList.h"

#include "Components/Base/Utility/ktContainerHeap.h"

#include <cassert>
#include <cstring>
#include <utility>

namespace {

void resetHeader(ktDList* list) {
    list->head.next = &list->head;
    list->head.prev = &list->head;
    list->count = 0;
}

ktDListNode* allocateNode(const ktDList* list) {
    return static_cast<ktDListNode*>(
        containerMalloc("ktDList", static_cast<std::size_t>(list->type->nodeSize)));
}

void destroyValue(const ktDList* list, ktDListNode* node) {
    if (list->type->destroy)
        list->type->destroy(dListValue(list, node));
}

// Links node before position.
void linkBefore(ktDList* list, ktDListNode* position, ktDListNode* node) {
    node->next = position;
    node->prev = position->prev;
    position->prev->next = node;
    position->prev = node;
    ++list->count;
}

void unlink(ktDListNode* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

// Moves [first, last) before position; the range must not contain position.
void transfer(ktDListNode* position, ktDListNode* first, ktDListNode* last) {
    if (first == last || position == last)
        return;
    // The last moved node is saved before last->prev is overwritten. The old neighbours are closed
    // up first, then the range is hooked in: moving [B, D) of A B C D before A gives B C A D.
    ktDListNode* lastIn = last->prev;
    first->prev->next = last;
    last->prev = first->prev;
    first->prev = position->prev;
    lastIn->next = position;
    position->prev->next = first;
    position->prev = lastIn;
}

void storeWord(void* dst, const void* word) {
    std::memcpy(dst, &word, sizeof(void*));
}

} // namespace

void dListInit(ktDList* list, const ktDListType* type) {
    list->type = type;
    resetHeader(list);
}

void dListInitCopy(ktDList* list, const ktDList* source) {
    dListInit(list, source->type);
    dListInsertRange(list, &list->head, source->head.next, &source->head);
}

void dListDestroy(ktDList* list) {
    dListFreeNodes(list);
    resetHeader(list);
}

void dListClear(ktDList* list) {
    dListFreeNodes(list);
    resetHeader(list);
}

// The header is left pointing at freed nodes, so the callers here follow up with resetHeader.
void dListFreeNodes(ktDList* list) {
    ktDListNode* node = list->head.next;
    while (node != &list->head) {
        ktDListNode* next = node->next;
        destroyValue(list, node);
        containerFree(node);
        node = next;
    }
}

ktDListNode* dListPushBack(ktDList* list, const void* value) {
    return dListInsert(list, &list->head, value);
}

ktDListNode* dListPushFront(ktDList* list, const void* value) {
    return dListInsert(list, list->head.next, value);
}

ktDListNode* dListPushBackWith(ktDList* list, const void* argument, ktDListConstruct construct) {
    return dListInsertWith(list, &list->head, argument, construct);
}

ktDListNode* dListPushFrontWith(ktDList* list, const void* argument, ktDListConstruct construct) {
    return dListInsertWith(list, list->head.next, argument, construct);
}

ktDListNode* dListPushBackPointer(ktDList* list, const void* word) {
    return dListInsertPointer(list, &list->head, word);
}

ktDListNode* dListInsert(ktDList* list, ktDListNode* position, const void* value) {
    return dListInsertWith(list, position, value, list->type->copyConstruct);
}

// The value is built while the node is still unlinked, so a construct function that reads the list
// sees it unchanged. Existing nodes do not move, so argument may point at a value of this list.
ktDListNode* dListInsertWith(ktDList* list, ktDListNode* position, const void* argument,
                             ktDListConstruct construct) {
    ktDListNode* node = allocateNode(list);
    construct(dListValue(list, node), argument);
    linkBefore(list, position, node);
    return node;
}

// The node is linked and counted while its value is still raw. The caller must build the value
// before the node is read, erased or cleared, since destroyValue would run on it.
ktDListNode* dListInsertDefault(ktDList* list, ktDListNode* position) {
    ktDListNode* node = allocateNode(list);
    linkBefore(list, position, node);
    return node;
}

ktDListNode* dListInsertPointer(ktDList* list, ktDListNode* position, const void* word) {
    assert(list->type->nodeSize >= list->type->valueOffset + static_cast<int32_t>(sizeof(void*)));
    ktDListNode* node = allocateNode(list);
    storeWord(dListValue(list, node), word);
    linkBefore(list, position, node);
    return node;
}

void dListInsertRange(ktDList* list, ktDListNode* position, const ktDListNode* first,
                      const ktDListNode* last) {
    for (; first != last; first = first->next)
        dListInsert(list, position, dListValue(list, first));
}

void dListInsertArray(ktDList* list, ktDListNode* position, const void* first, const void* last,
                      int32_t stride) {
    auto* p = static_cast<const char*>(first);
    auto* end = static_cast<const char*>(last);
    for (; p < end; p += stride)
        dListInsert(list, position, p);
}

void dListAssign(ktDList* list, const ktDList* other) {
    if (list == other)
        return;
    ktDListNode* mine = list->head.next;
    const ktDListNode* theirs = other->head.next;
    for (; mine != &list->head && theirs != &other->head;
         mine = mine->next, theirs = theirs->next) {
        // The copy is built in the storage of the destroyed value, so the node keeps its address.
        // With 3 nodes here and 5 in other, three are reused and two appended; the other way
        // round, the two left over are erased.
        destroyValue(list, mine);
        list->type->copyConstruct(dListValue(list, mine), dListValue(other, theirs));
    }
    if (theirs == &other->head)
        dListEraseRange(list, mine, &list->head);
    else
        dListInsertRange(list, &list->head, theirs, &other->head);
}

void dListAssignArray(ktDList* list, const void* first, const void* last, int32_t stride) {
    auto* p = static_cast<const char*>(first);
    auto* end = static_cast<const char*>(last);
    ktDListNode* mine = list->head.next;
    for (; mine != &list->head && p < end; mine = mine->next, p += stride) {
        destroyValue(list, mine);
        list->type->copyConstruct(dListValue(list, mine), p);
    }
    if (p >= end)
        dListEraseRange(list, mine, &list->head);
    else
        dListInsertArray(list, &list->head, p, end, stride);
}

ktDListNode* dListErase(ktDList* list, ktDListNode* node) {
    ktDListNode* next = node->next;
    unlink(node);
    destroyValue(list, node);
    containerFree(node);
    --list->count;
    return next;
}

ktDListNode* dListEraseRange(ktDList* list, ktDListNode* first, ktDListNode* last) {
    while (first != last)
        first = dListErase(list, first);
    return last;
}

void dListPopFront(ktDList* list) {
    dListErase(list, list->head.next);
}

void dListPopBack(ktDList* list) {
    dListErase(list, list->head.prev);
}

void dListRemoveIf(ktDList* list, ktDListFind find, void* context) {
    ktDListNode* from = list->head.next;
    for (;;) {
        ktDListNode* victim = find(list, from, context);
        if (victim == &list->head)
            return;
        // The node behind the removed one has not been tested yet, so find must consider from
        // itself and not start at its successor.
        from = dListErase(list, victim);
    }
}

// Erasing node leaves next in place, so the walk steps onto it and compares it with its own
// successor. Of 4 4 4 7 the first two 4s go, and the third stays with the 7.
void dListUnique(ktDList* list, ktDListEqual equal, void* context) {
    ktDListNode* node = list->head.next;
    while (node != &list->head && node->next != &list->head) {
        ktDListNode* next = node->next;
        if (equal(dListValue(list, node), dListValue(list, next), context))
            dListErase(list, node);
        node = next;
    }
}

void dListSplice(ktDList* list, ktDListNode* position, ktDList* other) {
    if (other == list || other->head.next == &other->head)
        return;
    int32_t moved = other->count;
    transfer(position, other->head.next, &other->head);
    list->count += moved;
    other->count = 0;
}

// A node placed before itself or before its successor is already in position. When list and other
// are the same list, the two count changes cancel out.
void dListSpliceOne(ktDList* list, ktDListNode* position, ktDList* other, ktDListNode* node) {
    if (position == node || position == node->next)
        return;
    transfer(position, node, node->next);
    ++list->count;
    --other->count;
}

void dListSpliceRange(ktDList* list, ktDListNode* position, ktDList* other, ktDListNode* first,
                      ktDListNode* last) {
    if (first == last)
        return;
    // The range is counted before transfer, because afterwards a walk from first no longer ends at
    // last.
    int32_t moved = 0;
    for (ktDListNode* n = first; n != last; n = n->next)
        ++moved;
    transfer(position, first, last);
    list->count += moved;
    other->count -= moved;
}

// The header is swapped along with the nodes, which exchanges first and last. An empty list gets
// through after one round, unchanged.
void dListReverse(ktDList* list) {
    ktDListNode* node = &list->head;
    do {
        std::swap(node->next, node->prev);
        node = node->prev; // the old next
    } while (node != &list->head);
}

void dListSwap(ktDList* list, ktDList* other) {
    if (list == other)
        return;
    // After the headers are swapped, the end nodes still point at the old header and are
    // redirected here. A list that was empty had links to its own header, which now name the other
    // list's header; oldHead detects that case, and the links become a self-loop again.
    auto relinkEnds = [](ktDList* l, ktDListNode* oldHead) {
        if (l->head.next == oldHead) {
            l->head.next = l->head.prev = &l->head;
        } else {
            l->head.next->prev = &l->head;
            l->head.prev->next = &l->head;
        }
    };
    std::swap(list->head, other->head);
    std::swap(list->count, other->count);
    std::swap(list->type, other->type);
    relinkEnds(list, &other->head);
    relinkEnds(other, &list->head);
}

void dListMerge(ktDList* first, ktDList* second, ktDListLess less, void* context) {
    if (first == second)
        return;
    ktDListNode* i = first->head.next;
    ktDListNode* j = second->head.next;
    // Both lists must already be sorted. On a tie the node of first stays in front: merging 2 3
    // into 1 3 puts the 2 before the 3 of first and appends the second 3 at the end.
    while (i != &first->head && j != &second->head) {
        if (less(dListValue(second, j), dListValue(first, i), context)) {
            ktDListNode* next = j->next;
            transfer(i, j, next);
            j = next;
        } else {
            i = i->next;
        }
    }
    if (j != &second->head)
        transfer(&first->head, j, &second->head);
    first->count += second->count;
    second->count = 0;
}

// The bins work like a binary counter: a filled bins[i] holds 2^i sorted nodes, and each new node
// is carried up through filled bins until an empty one takes it. With five nodes, the fourth
// produces a run of 4 in bins[2] and the fifth lands in bins[0]; the closing loop merges the runs
// upward.
void dListSort(ktDList* list, ktDListLess less, ktDListMerge merge, void* context) {
    if (list->count < 2)
        return;
    ktDList carry;
    ktDList bins[32];
    dListInit(&carry, list->type);
    for (ktDList& bin : bins)
        dListInit(&bin, list->type);
    int fill = 0;
    while (list->head.next != &list->head) {
        dListSpliceOne(&carry, carry.head.next, list, list->head.next);
        int i = 0;
        while (i < fill && bins[i].count != 0) {
            // The bin holds nodes that came earlier in the list, so it is passed as first and wins
            // ties, which keeps the sort stable. The swap then empties the bin for later runs.
            merge(&bins[i], &carry, less, context);
            dListSwap(&carry, &bins[i]);
            ++i;
        }
        dListSwap(&carry, &bins[i]);
        if (i == fill)
            ++fill;
    }
    for (int i = 1; i < fill; ++i)
        merge(&bins[i], &bins[i - 1], less, context);
    // The list has given up all its nodes by now, so this swap leaves the local lists empty with
    // nothing to free.
    dListSwap(list, &bins[fill - 1]);
}

void dListCall(ktDList* list, void (*algorithm)(ktDList* list, void* argument), void* argument) {
    algorithm(list, argument);
}
