#pragma once

#include "Components/Base/Utility/ktNodePool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

/// The framework's ordered map (and ordered set): a red-black tree handled
/// by the free functions below, with one constant table of operations per
/// key/value type. The typed front ends ktTreeMapOf and ktTreeSetOf at the
/// end of this header supply the table.
///
/// The map record is the end node (header) of the tree: its first fields have
/// the shape of a node, with `left` the leftmost node, `right` the rightmost
/// node and `parent` the root (whose own parent is the header). Iteration
/// runs from the leftmost node by treeMapNext until the header, in ascending
/// key order. Since the root and the extreme nodes point back at the header,
/// a map must not be moved bytewise: move maps with treeMapSwap.
///
/// Nodes come from a node pool, 10 a block, and go back to the heap only when
/// the pool is destroyed. Nodes passed in are trusted.
///
/// Threads: one thread at a time; the owner serialises access.

enum : int32_t { ktTreeMapBlack = 0, ktTreeMapRed = 1 };

/// Head of every node; the key lies at keyOffset and the value at
/// valueOffset of the node.
struct ktTreeMapNode {
    ktTreeMapNode* left;
    ktTreeMapNode* right;
    ktTreeMapNode* parent;
    int32_t colour;
};

struct ktTreeMap;

/// Operations of one map type, in this order. Entries 10 to 13 are separate
/// functions per key type that compare keys directly (no indirect call per
/// visited node); they must agree with `less`.
struct ktTreeMapType {
    int32_t nodeSize;
    int32_t keyOffset;
    int32_t valueOffset;
    bool (*less)(const void* keyA, const void* keyB);
    /// Build key and value in raw node storage.
    void (*copyKey)(void* dst, const void* src);
    void (*copyValue)(void* dst, const void* src);
    void (*defaultValue)(void* dst);
    /// Destroy in place; either may be null.
    void (*destroyKey)(void* key);
    void (*destroyValue)(void* value);
    /// Destroys the contents of every node of a subtree and returns the nodes
    /// to the pool.
    void (*clearTree)(ktTreeMap* map, ktTreeMapNode* root);
    /// First node whose key is not less than key, or the header.
    ktTreeMapNode* (*lowerBound)(const ktTreeMap* map, const void* key);
    /// First node whose key is greater than key, or the header.
    ktTreeMapNode* (*upperBound)(const ktTreeMap* map, const void* key);
    /// Descends from the root to a leaf, going left when key is less than the
    /// node's key; stores the last node visited (the header for an empty tree)
    /// and answers whether the last step went left (true when empty).
    bool (*findInsertPosition)(const ktTreeMap* map, const void* key, ktTreeMapNode** parent);
};

struct ktTreeMap {
    /// left = leftmost, right = rightmost (the header itself when empty),
    /// parent = root (null when empty), colour always red.
    ktTreeMapNode header;
    int32_t count;
    const ktTreeMapType* type;
    ktNodePool pool;
};

/// Empty map of the type, and its node pool (nodeSize, 10 a block).
void treeMapInit(ktTreeMap* map, const ktTreeMapType* type);
/// treeMapInit with the source's type, then treeMapAssign.
void treeMapInitCopy(ktTreeMap* map, const ktTreeMap* source);
/// Destroys every node's contents (the destructor part; the pool remains).
void treeMapDestroyNodes(ktTreeMap* map);
/// treeMapDestroyNodes, then nodePoolDestroy of the pool.
void treeMapDestroy(ktTreeMap* map);
/// treeMapDestroyNodes and the header reset to empty.
void treeMapClear(ktTreeMap* map);
/// Clears and inserts every entry of the source in key order (equal keys
/// kept). Assigning a map to itself does nothing.
void treeMapAssign(ktTreeMap* map, const ktTreeMap* source);
/// Exchanges trees, counts, types and pools.
void treeMapSwap(ktTreeMap* map, ktTreeMap* other);

inline ktTreeMapNode* treeMapEnd(const ktTreeMap* map) {
    return const_cast<ktTreeMapNode*>(&map->header);
}
inline ktTreeMapNode* treeMapBegin(const ktTreeMap* map) {
    return map->header.left;
}
inline ktTreeMapNode* treeMapRoot(const ktTreeMap* map) {
    return map->header.parent;
}
inline void* treeMapNodeKey(const ktTreeMap* map, const ktTreeMapNode* node) {
    return const_cast<char*>(reinterpret_cast<const char*>(node)) + map->type->keyOffset;
}
inline void* treeMapNodeValue(const ktTreeMap* map, const ktTreeMapNode* node) {
    return const_cast<char*>(reinterpret_cast<const char*>(node)) + map->type->valueOffset;
}

/// The node of key, or the header.
ktTreeMapNode* treeMapFind(const ktTreeMap* map, const void* key);
int32_t treeMapCount(const ktTreeMap* map, const void* key);
/// (lowerBound, upperBound) of key.
std::pair<ktTreeMapNode*, ktTreeMapNode*> treeMapEqualRange(const ktTreeMap* map, const void* key);
/// Unique insertion of copies of key and value (a default value when value is
/// null). Returns the new node, or the existing node of an equal key, which
/// is left unchanged.
ktTreeMapNode* treeMapInsert(ktTreeMap* map, const void* key, const void* value);
/// treeMapInsert with a default value.
ktTreeMapNode* treeMapInsertKey(ktTreeMap* map, const void* key);
/// Always inserts; equal keys go behind the existing ones.
ktTreeMapNode* treeMapInsertMulti(ktTreeMap* map, const void* key, const void* value);
/// Unique insertion that first tries to place the key next to hint.
ktTreeMapNode* treeMapInsertHint(ktTreeMap* map, ktTreeMapNode* hint, const void* key,
                                 const void* value);
/// Address of the value stored under key; a default value is inserted first
/// when the key is missing.
void* treeMapFindOrInsert(ktTreeMap* map, const void* key);
/// Unlinks the node with rebalancing, destroys its contents and returns it to
/// the pool.
void treeMapEraseNode(ktTreeMap* map, ktTreeMapNode* node);
void treeMapEraseRange(ktTreeMap* map, ktTreeMapNode* first, ktTreeMapNode* last);
/// Erases every node of key; returns how many.
int32_t treeMapEraseKey(ktTreeMap* map, const void* key);
/// In-order successor (the header after the rightmost node) and predecessor
/// (the rightmost node before the header).
ktTreeMapNode* treeMapNext(const ktTreeMapNode* node);
ktTreeMapNode* treeMapPrev(const ktTreeMapNode* node);
int32_t treeMapDistance(const ktTreeMapNode* first, const ktTreeMapNode* last);
ktTreeMapNode* treeMapMinimum(const ktTreeMapNode* subtree);
ktTreeMapNode* treeMapMaximum(const ktTreeMapNode* subtree);
/// Returns a node to the pool (its contents already destroyed).
void treeMapFreeNode(ktTreeMap* map, ktTreeMapNode* node);

/// Entries 10 to 13 built on the type's `less`, for tables written by hand.
void treeMapClearTreeGeneric(ktTreeMap* map, ktTreeMapNode* root);
ktTreeMapNode* treeMapLowerBoundGeneric(const ktTreeMap* map, const void* key);
ktTreeMapNode* treeMapUpperBoundGeneric(const ktTreeMap* map, const void* key);
bool treeMapFindInsertPositionGeneric(const ktTreeMap* map, const void* key,
                                      ktTreeMapNode** parent);

// ---------------------------------------------------------------------------
// Typed front ends

/// Value of the nodes of an ordered set.
struct ktTreeMapNoValue {};

/// Node layout and operation table of a map from K to V ordered by Less.
/// Less must be a stateless strict ordering.
template <class K, class V, class Less = std::less<K>> struct ktTreeMapTypeOf {
    static_assert(alignof(K) <= kNodePoolBlockHeaderBytes &&
                  alignof(V) <= kNodePoolBlockHeaderBytes);
    static constexpr bool hasValue = !std::is_same_v<V, ktTreeMapNoValue>;

    static constexpr int32_t alignUp(std::size_t n, std::size_t a) {
        return static_cast<int32_t>((n + a - 1) / a * a);
    }
    static constexpr std::size_t nodeAlign =
        std::max({alignof(ktTreeMapNode), alignof(K), alignof(V)});
    static constexpr int32_t keyOffset = alignUp(sizeof(ktTreeMapNode), alignof(K));
    static constexpr int32_t valueOffset =
        hasValue ? alignUp(keyOffset + sizeof(K), alignof(V)) : keyOffset + sizeof(K);
    static constexpr int32_t nodeSize =
        alignUp(valueOffset + (hasValue ? sizeof(V) : 0), nodeAlign);

    static const K& keyOf(const ktTreeMapNode* node) {
        return *std::launder(
            reinterpret_cast<const K*>(reinterpret_cast<const char*>(node) + keyOffset));
    }
    static K& key(ktTreeMapNode* node) {
        return *std::launder(reinterpret_cast<K*>(reinterpret_cast<char*>(node) + keyOffset));
    }
    static V& value(ktTreeMapNode* node) {
        return *std::launder(reinterpret_cast<V*>(reinterpret_cast<char*>(node) + valueOffset));
    }
    static bool lessKeys(const K& a, const K& b) { return Less()(a, b); }

    static bool less(const void* a, const void* b) {
        return lessKeys(*static_cast<const K*>(a), *static_cast<const K*>(b));
    }
    static void copyKey(void* dst, const void* src) { ::new (dst) K(*static_cast<const K*>(src)); }
    static void copyValue(void* dst, const void* src) {
        if constexpr (hasValue)
            ::new (dst) V(*static_cast<const V*>(src));
    }
    static void defaultValue(void* dst) {
        if constexpr (hasValue)
            ::new (dst) V();
    }
    static void destroyKey(void* key) { static_cast<K*>(key)->~K(); }
    static void destroyValue(void* value) { static_cast<V*>(value)->~V(); }

    static void clearTree(ktTreeMap* map, ktTreeMapNode* node) {
        // Right subtrees recursively, then the node, then on down the left
        // side: the recursion depth stays within the tree's height.
        while (node) {
            clearTree(map, node->right);
            ktTreeMapNode* left = node->left;
            if constexpr (!std::is_trivially_destructible_v<K>)
                key(node).~K();
            if constexpr (hasValue && !std::is_trivially_destructible_v<V>)
                value(node).~V();
            treeMapFreeNode(map, node);
            node = left;
        }
    }
    static ktTreeMapNode* lowerBound(const ktTreeMap* map, const void* k) {
        const K& wanted = *static_cast<const K*>(k);
        ktTreeMapNode* result = treeMapEnd(map);
        for (ktTreeMapNode* node = treeMapRoot(map); node;) {
            if (!lessKeys(keyOf(node), wanted)) {
                result = node;
                node = node->left;
            } else {
                node = node->right;
            }
        }
        return result;
    }
    static ktTreeMapNode* upperBound(const ktTreeMap* map, const void* k) {
        const K& wanted = *static_cast<const K*>(k);
        ktTreeMapNode* result = treeMapEnd(map);
        for (ktTreeMapNode* node = treeMapRoot(map); node;) {
            if (lessKeys(wanted, keyOf(node))) {
                result = node;
                node = node->left;
            } else {
                node = node->right;
            }
        }
        return result;
    }
    static bool findInsertPosition(const ktTreeMap* map, const void* k, ktTreeMapNode** parent) {
        const K& wanted = *static_cast<const K*>(k);
        ktTreeMapNode* last = treeMapEnd(map);
        bool wentLeft = true;
        for (ktTreeMapNode* node = treeMapRoot(map); node;) {
            last = node;
            wentLeft = lessKeys(wanted, keyOf(node));
            node = wentLeft ? node->left : node->right;
        }
        *parent = last;
        return wentLeft;
    }

    static constexpr ktTreeMapType table = {
        nodeSize,
        keyOffset,
        valueOffset,
        less,
        copyKey,
        copyValue,
        defaultValue,
        std::is_trivially_destructible_v<K> ? nullptr : destroyKey,
        (!hasValue || std::is_trivially_destructible_v<V>) ? nullptr : destroyValue,
        clearTree,
        lowerBound,
        upperBound,
        findInsertPosition,
    };
};

/// Owning typed ordered map from K to V (unique keys). Holds the header by
/// value, so it is not bitwise relocatable; moves swap the contents.
template <class K, class V, class Less = std::less<K>> class ktTreeMapOf {
    using Ops = ktTreeMapTypeOf<K, V, Less>;

public:
    struct Entry {
        const K& key;
        V& value;
    };

    /// Bidirectional iterator over the nodes in key order.
    class iterator {
    public:
        iterator() = default;
        explicit iterator(ktTreeMapNode* node) : node_(node) {}
        Entry operator*() const { return {Ops::key(node_), Ops::value(node_)}; }
        const K& key() const { return Ops::key(node_); }
        V& value() const { return Ops::value(node_); }
        iterator& operator++() {
            node_ = treeMapNext(node_);
            return *this;
        }
        iterator& operator--() {
            node_ = treeMapPrev(node_);
            return *this;
        }
        bool operator==(const iterator& other) const { return node_ == other.node_; }
        ktTreeMapNode* node() const { return node_; }

    private:
        ktTreeMapNode* node_ = nullptr;
    };

    ktTreeMapOf() { treeMapInit(&map_, &Ops::table); }
    ktTreeMapOf(const ktTreeMapOf& other) { treeMapInitCopy(&map_, &other.map_); }
    ktTreeMapOf(ktTreeMapOf&& other) noexcept {
        treeMapInit(&map_, &Ops::table);
        treeMapSwap(&map_, &other.map_);
    }
    ~ktTreeMapOf() { treeMapDestroy(&map_); }
    ktTreeMapOf& operator=(const ktTreeMapOf& other) {
        treeMapAssign(&map_, &other.map_);
        return *this;
    }
    ktTreeMapOf& operator=(ktTreeMapOf&& other) noexcept {
        treeMapSwap(&map_, &other.map_);
        return *this;
    }

    int32_t size() const { return map_.count; }
    bool empty() const { return map_.count == 0; }

    iterator begin() const { return iterator(treeMapBegin(&map_)); }
    iterator end() const { return iterator(treeMapEnd(&map_)); }
    iterator find(const K& key) const { return iterator(treeMapFind(&map_, &key)); }
    bool contains(const K& key) const { return treeMapFind(&map_, &key) != treeMapEnd(&map_); }
    int32_t count(const K& key) const { return treeMapCount(&map_, &key); }
    iterator lowerBound(const K& key) const { return iterator(map_.type->lowerBound(&map_, &key)); }
    iterator upperBound(const K& key) const { return iterator(map_.type->upperBound(&map_, &key)); }

    /// The value stored under key; a default value is inserted first when the
    /// key is missing.
    V& operator[](const K& key) { return *static_cast<V*>(treeMapFindOrInsert(&map_, &key)); }
    /// Inserts copies of key and value unless the key is present; answers the
    /// entry and whether it was inserted.
    std::pair<iterator, bool> insert(const K& key, const V& value) {
        int32_t before = map_.count;
        ktTreeMapNode* node = treeMapInsert(&map_, &key, &value);
        return {iterator(node), map_.count != before};
    }
    iterator erase(iterator position) {
        ktTreeMapNode* next = treeMapNext(position.node());
        treeMapEraseNode(&map_, position.node());
        return iterator(next);
    }
    int32_t erase(const K& key) { return treeMapEraseKey(&map_, &key); }
    void clear() { treeMapClear(&map_); }
    void swap(ktTreeMapOf& other) noexcept { treeMapSwap(&map_, &other.map_); }

    ktTreeMap* raw() { return &map_; }
    const ktTreeMap* raw() const { return &map_; }

private:
    ktTreeMap map_;
};

/// Owning typed ordered set of K (unique keys), for example a set of
/// pointers ordered by address.
template <class K, class Less = std::less<K>> class ktTreeSetOf {
    using Ops = ktTreeMapTypeOf<K, ktTreeMapNoValue, Less>;

public:
    class iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = K;
        using difference_type = std::ptrdiff_t;
        using pointer = const K*;
        using reference = const K&;
        iterator() = default;
        explicit iterator(ktTreeMapNode* node) : node_(node) {}
        const K& operator*() const { return Ops::key(node_); }
        iterator& operator++() {
            node_ = treeMapNext(node_);
            return *this;
        }
        iterator& operator--() {
            node_ = treeMapPrev(node_);
            return *this;
        }
        bool operator==(const iterator& other) const { return node_ == other.node_; }
        ktTreeMapNode* node() const { return node_; }

    private:
        ktTreeMapNode* node_ = nullptr;
    };

    ktTreeSetOf() { treeMapInit(&map_, &Ops::table); }
    ktTreeSetOf(const ktTreeSetOf& other) { treeMapInitCopy(&map_, &other.map_); }
    ktTreeSetOf(ktTreeSetOf&& other) noexcept {
        treeMapInit(&map_, &Ops::table);
        treeMapSwap(&map_, &other.map_);
    }
    ~ktTreeSetOf() { treeMapDestroy(&map_); }
    ktTreeSetOf& operator=(const ktTreeSetOf& other) {
        treeMapAssign(&map_, &other.map_);
        return *this;
    }
    ktTreeSetOf& operator=(ktTreeSetOf&& other) noexcept {
        treeMapSwap(&map_, &other.map_);
        return *this;
    }

    int32_t size() const { return map_.count; }
    bool empty() const { return map_.count == 0; }
    iterator begin() const { return iterator(treeMapBegin(&map_)); }
    iterator end() const { return iterator(treeMapEnd(&map_)); }
    bool contains(const K& key) const { return treeMapFind(&map_, &key) != treeMapEnd(&map_); }
    /// Answers whether the key was inserted.
    bool insert(const K& key) {
        int32_t before = map_.count;
        treeMapInsertKey(&map_, &key);
        return map_.count != before;
    }
    int32_t erase(const K& key) { return treeMapEraseKey(&map_, &key); }
    void clear() { treeMapClear(&map_); }

    ktTreeMap* raw() { return &map_; }
    const ktTreeMap* raw() const { return &map_; }

private:
    ktTreeMap map_;
};
