#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

/// The framework's circular doubly-linked list: a record handled by the free
/// functions below, with one constant table of value operations per value
/// type. The typed front end ktDListOf at the end of this header supplies the
/// table.
///
/// The list header is itself the sentinel of the circle: an empty list's
/// next and prev point at the header, and the header is the end position of
/// every walk. Every node address is a position; insertions go before a
/// position. Nodes are single C-heap blocks (ktContainerHeap.h) holding
/// {next, prev, value at valueOffset}. Since the header points at itself, a
/// list must not be moved bytewise: move lists with dListSwap.
///
/// Threads: one thread at a time; the owner serialises access.

struct ktDListNode {
    ktDListNode* next;
    ktDListNode* prev;
};

/// Value operations of one list type, in this order.
struct ktDListType {
    int32_t nodeSize;
    int32_t valueOffset;
    /// Builds a copy of the value at src in raw node storage at dst.
    void (*copyConstruct)(void* dst, const void* src);
    /// Destroys a value in place; may be null.
    void (*destroy)(void* value);
};

/// The header: `head.next` is the first node, `head.prev` the last.
struct ktDList {
    ktDListNode head;
    int32_t count;
    const ktDListType* type;
};

/// Builds a value in raw node storage from the caller's argument.
using ktDListConstruct = void (*)(void* dst, const void* argument);
/// Strict ordering of two values.
using ktDListLess = bool (*)(const void* valueA, const void* valueB, void* context);
/// Equality of two values.
using ktDListEqual = bool (*)(const void* valueA, const void* valueB, void* context);
/// Merges the sorted list `second` into the sorted list `first`, leaving
/// `second` empty; a node of `second` goes ahead of a node of `first` only
/// when it is strictly less (dListMerge does this).
using ktDListMerge = void (*)(ktDList* first, ktDList* second, ktDListLess less, void* context);
/// Answers the next node to remove, starting at `from`, or the header.
using ktDListFind = ktDListNode* (*)(ktDList* list, ktDListNode* from, void* context);

void dListInit(ktDList* list, const ktDListType* type);
/// Same type as the source, every value copied in order.
void dListInitCopy(ktDList* list, const ktDList* source);
/// Destructor: frees all nodes.
void dListDestroy(ktDList* list);
/// Frees all nodes; the header goes back to empty.
void dListClear(ktDList* list);
/// Frees every node (destroying its value first when the type can); the
/// header is not touched.
void dListFreeNodes(ktDList* list);

inline ktDListNode* dListBegin(ktDList* list) {
    return list->head.next;
}
inline ktDListNode* dListEnd(ktDList* list) {
    return &list->head;
}
inline void* dListValue(const ktDList* list, const ktDListNode* node) {
    return const_cast<char*>(reinterpret_cast<const char*>(node)) + list->type->valueOffset;
}

/// New node at the end / front holding a copy of value; returns it.
ktDListNode* dListPushBack(ktDList* list, const void* value);
ktDListNode* dListPushFront(ktDList* list, const void* value);
/// The same with the caller's construct function.
ktDListNode* dListPushBackWith(ktDList* list, const void* argument, ktDListConstruct construct);
ktDListNode* dListPushFrontWith(ktDList* list, const void* argument, ktDListConstruct construct);
/// New node at the end whose value is one pointer stored directly.
ktDListNode* dListPushBackPointer(ktDList* list, const void* word);

/// New node before position: a copy of value / built by construct / raw (the
/// caller builds the value) / one pointer stored directly. Returns it.
ktDListNode* dListInsert(ktDList* list, ktDListNode* position, const void* value);
ktDListNode* dListInsertWith(ktDList* list, ktDListNode* position, const void* argument,
                             ktDListConstruct construct);
ktDListNode* dListInsertDefault(ktDList* list, ktDListNode* position);
ktDListNode* dListInsertPointer(ktDList* list, ktDListNode* position, const void* word);
/// Copies of the values of the node range [first, last) of a list of the same
/// type, inserted before position.
void dListInsertRange(ktDList* list, ktDListNode* position, const ktDListNode* first,
                      const ktDListNode* last);
/// Copies of the values from first up to last, stride bytes apart, inserted
/// before position.
void dListInsertArray(ktDList* list, ktDListNode* position, const void* first, const void* last,
                      int32_t stride);

/// Assignment: existing nodes are reused (old value destroyed, new value
/// copied in place), surplus nodes freed, missing ones allocated. Assigning a
/// list to itself does nothing.
void dListAssign(ktDList* list, const ktDList* other);
void dListAssignArray(ktDList* list, const void* first, const void* last, int32_t stride);

/// Unlinks and frees one node (its value destroyed); returns the next node.
ktDListNode* dListErase(ktDList* list, ktDListNode* node);
/// The same for [first, last); returns last.
ktDListNode* dListEraseRange(ktDList* list, ktDListNode* first, ktDListNode* last);
void dListPopFront(ktDList* list);
void dListPopBack(ktDList* list);
/// Erases the nodes that find answers, each search starting after the last
/// removal, until find answers the header.
void dListRemoveIf(ktDList* list, ktDListFind find, void* context);
/// For each pair of neighbours that equal calls equal, erases the first of
/// the pair, so the last of a run of equal values survives.
void dListUnique(ktDList* list, ktDListEqual equal, void* context);

/// Moves all nodes of other before position.
void dListSplice(ktDList* list, ktDListNode* position, ktDList* other);
/// Moves one node of other before position.
void dListSpliceOne(ktDList* list, ktDListNode* position, ktDList* other, ktDListNode* node);
/// Moves the nodes [first, last) of other before position (counted by
/// walking the range).
void dListSpliceRange(ktDList* list, ktDListNode* position, ktDList* other, ktDListNode* first,
                      ktDListNode* last);
void dListReverse(ktDList* list);
/// Exchanges the contents (nodes, counts and types) of two lists.
void dListSwap(ktDList* list, ktDList* other);
/// Stable bottom-up merge sort with a carry list and 32 bins.
void dListSort(ktDList* list, ktDListLess less, ktDListMerge merge, void* context);
/// The merge of ktDListMerge.
void dListMerge(ktDList* first, ktDList* second, ktDListLess less, void* context);
/// Calls algorithm with the list and the argument.
void dListCall(ktDList* list, void (*algorithm)(ktDList* list, void* argument), void* argument);

// ---------------------------------------------------------------------------
// Typed front ends

/// Node layout and value table of a list of T.
template <class T> struct ktDListTypeOf {
    static_assert(alignof(T) <= 16);
    static constexpr int32_t valueOffset =
        static_cast<int32_t>((sizeof(ktDListNode) + alignof(T) - 1) / alignof(T) * alignof(T));
    static constexpr int32_t nodeSize = static_cast<int32_t>(valueOffset + sizeof(T));

    static void copyConstruct(void* dst, const void* src) {
        ::new (dst) T(*static_cast<const T*>(src));
    }
    static void destroy(void* value) { static_cast<T*>(value)->~T(); }

    static constexpr ktDListType table = {
        nodeSize,
        valueOffset,
        copyConstruct,
        std::is_trivially_destructible_v<T> ? nullptr : destroy,
    };

    static T& value(ktDListNode* node) {
        return *std::launder(reinterpret_cast<T*>(reinterpret_cast<char*>(node) + valueOffset));
    }
};

/// Owning typed list of T. Holds the sentinel by value, so it is not bitwise
/// relocatable; moves swap the contents.
template <class T> class ktDListOf {
    using Ops = ktDListTypeOf<T>;

public:
    class iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;
        iterator() = default;
        explicit iterator(ktDListNode* node) : node_(node) {}
        T& operator*() const { return Ops::value(node_); }
        T* operator->() const { return &Ops::value(node_); }
        iterator& operator++() {
            node_ = node_->next;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            node_ = node_->next;
            return before;
        }
        iterator& operator--() {
            node_ = node_->prev;
            return *this;
        }
        bool operator==(const iterator& other) const { return node_ == other.node_; }
        ktDListNode* node() const { return node_; }

    private:
        ktDListNode* node_ = nullptr;
    };

    ktDListOf() { dListInit(&list_, &Ops::table); }
    ktDListOf(std::initializer_list<T> values) {
        dListInit(&list_, &Ops::table);
        if (values.size() != 0)
            dListAssignArray(&list_, values.begin(), values.end(), sizeof(T));
    }
    ktDListOf(const ktDListOf& other) { dListInitCopy(&list_, &other.list_); }
    ktDListOf(ktDListOf&& other) noexcept {
        dListInit(&list_, &Ops::table);
        dListSwap(&list_, &other.list_);
    }
    ~ktDListOf() { dListDestroy(&list_); }
    ktDListOf& operator=(const ktDListOf& other) {
        dListAssign(&list_, &other.list_);
        return *this;
    }
    ktDListOf& operator=(ktDListOf&& other) noexcept {
        dListSwap(&list_, &other.list_);
        return *this;
    }

    int32_t size() const { return list_.count; }
    bool empty() const { return list_.count == 0; }
    iterator begin() { return iterator(list_.head.next); }
    iterator end() { return iterator(&list_.head); }
    T& front() { return Ops::value(list_.head.next); }
    T& back() { return Ops::value(list_.head.prev); }

    void pushBack(const T& value) { dListPushBack(&list_, &value); }
    void pushFront(const T& value) { dListPushFront(&list_, &value); }
    iterator insert(iterator position, const T& value) {
        return iterator(dListInsert(&list_, position.node(), &value));
    }
    iterator erase(iterator position) { return iterator(dListErase(&list_, position.node())); }
    iterator erase(iterator first, iterator last) {
        return iterator(dListEraseRange(&list_, first.node(), last.node()));
    }
    void popFront() { dListPopFront(&list_); }
    void popBack() { dListPopBack(&list_); }
    void clear() { dListClear(&list_); }

    /// Erases every value for which pred holds.
    template <class Pred> void removeIf(Pred pred) {
        dListRemoveIf(
            &list_,
            [](ktDList* list, ktDListNode* from, void* context) -> ktDListNode* {
                Pred& p = *static_cast<Pred*>(context);
                for (; from != &list->head; from = from->next) {
                    if (p(Ops::value(from)))
                        return from;
                }
                return from;
            },
            &pred);
    }
    /// Keeps the last of each run of equal neighbours.
    void unique() {
        dListUnique(
            &list_,
            [](const void* a, const void* b, void*) {
                return *static_cast<const T*>(a) == *static_cast<const T*>(b);
            },
            nullptr);
    }
    /// Stable sort by less (a strict ordering of T).
    template <class Less = std::less<T>> void sort(Less less = Less()) {
        dListSort(
            &list_,
            [](const void* a, const void* b, void* context) {
                return (*static_cast<Less*>(context))(*static_cast<const T*>(a),
                                                      *static_cast<const T*>(b));
            },
            dListMerge, &less);
    }
    void reverse() { dListReverse(&list_); }
    void splice(iterator position, ktDListOf& other) {
        dListSplice(&list_, position.node(), &other.list_);
    }
    void swap(ktDListOf& other) noexcept { dListSwap(&list_, &other.list_); }

    ktDList* raw() { return &list_; }
    const ktDList* raw() const { return &list_; }

private:
    ktDList list_;
};
