#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktNodePool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

/// The framework's chained hash map (and hash set): a record handled by the
/// free functions below, with one constant table of key and value
/// operations per key/value type. The typed front end ktHashMapOf at the end
/// of this header supplies the table and the hash.
///
/// The map never hashes: the caller passes the 32-bit hash of every key with
/// the key (for text keys, the string hash). Nodes store the hash, so
/// rehashing and iteration never hash again and lookups compare stored hashes
/// before calling `equals`. Bucket counts are primes from a fixed table;
/// with the default maximum load factor 1.0 the map grows when an insertion
/// would make the entry count exceed the bucket count, and the first
/// insertion gives 7 buckets.
///
/// Nodes come from a node pool, 10 a block, and are not returned to the heap
/// before the map is cleared for good (hashMapDestroy). Keys, nodes and
/// positions passed in are trusted.
///
/// Threads: one thread at a time; the owner serialises access.

/// Head of every node; the key lies at keyOffset and the value at
/// valueOffset of the node.
struct ktHashMapNode {
    uint32_t hash;
    ktHashMapNode* next;
};

/// Key and value operations of one map type, in this order.
struct ktHashMapType {
    /// Bytes per node (head, key and value).
    int32_t nodeSize;
    /// Non-zero when nodes carry a value (a map), zero for a set of keys.
    int32_t hasValue;
    /// Bytes of the key; informational.
    int32_t keySize;
    int32_t keyOffset;
    int32_t valueOffset;
    bool (*equals)(const void* keyA, const void* keyB);
    /// Build copies in raw node storage.
    void (*copyKey)(void* dst, const void* src);
    void (*copyValue)(void* dst, const void* src);
    /// Builds a default value in raw node storage.
    void (*defaultValue)(void* dst);
    /// Destroy in place; either may be null.
    void (*destroyKey)(void* key);
    void (*destroyValue)(void* value);
};

struct ktHashMap {
    /// Bucket heads (ktHashMapNode*), pointer element type; its size is the
    /// bucket count. A new map has no buckets.
    ktDynArray buckets;
    const ktHashMapType* type;
    int32_t count;
    float maxLoadFactor;
    ktNodePool nodes;
};

/// Empty map: no buckets, count 0, maximum load factor 1.0, a node pool of
/// nodeSize elements, 10 a block.
void hashMapInit(ktHashMap* map, const ktHashMapType* type);
/// Clears, releases the pool and frees the bucket array.
void hashMapDestroy(ktHashMap* map);
/// Destroys every key and value and returns every node to the pool; the
/// bucket count stays.
void hashMapClear(ktHashMap* map);
/// The first node with this hash whose key equals key, or null.
ktHashMapNode* hashMapFind(const ktHashMap* map, uint32_t hash, const void* key);
/// Number of nodes that hashMapFind would match.
int32_t hashMapCount(const ktHashMap* map, uint32_t hash, const void* key);
/// The node of an equal key; else a new node with copies of the key and the
/// value (a default value when value is null and nodes carry values), linked
/// at the head of its bucket. Does not rehash: call hashMapRehash(count + 1)
/// first.
ktHashMapNode* hashMapFindOrInsert(ktHashMap* map, uint32_t hash, const void* key,
                                   const void* value);
/// Always inserts: directly behind the first node with an equal key, else at
/// the head of the bucket. Does not rehash.
ktHashMapNode* hashMapInsertMulti(ktHashMap* map, uint32_t hash, const void* key,
                                  const void* value);
/// hashMapFind; when missing, rehashes for count + 1 and inserts a node with
/// a copy of the key and a default value.
ktHashMapNode* hashMapFindOrDefault(ktHashMap* map, uint32_t hash, const void* key);
/// Unlinks the node, destroys its key and value and returns it to the pool;
/// a node not found in its bucket is left alone.
void hashMapEraseNode(ktHashMap* map, ktHashMapNode* node);
/// Erases every matching node; returns how many.
int32_t hashMapEraseKey(ktHashMap* map, uint32_t hash, const void* key);
/// Makes room for n entries: when n / maxLoadFactor exceeds the bucket count,
/// moves every node into a new bucket array of the next prime size.
void hashMapRehash(ktHashMap* map, int32_t n);
/// Stores the factor (above 0) and rehashes for the current count.
void hashMapSetMaxLoadFactor(ktHashMap* map, float factor);
/// Clears, takes the other map's load factor, rehashes for its count and
/// inserts copies of all its entries. Assigning a map to itself does nothing.
void hashMapAssign(ktHashMap* map, const ktHashMap* other);
/// Exchanges buckets, type, count, load factor and pools.
void hashMapSwap(ktHashMap* map, ktHashMap* other);
/// Iteration: buckets in index order, each chain from its head; null at the
/// end.
ktHashMapNode* hashMapFirst(const ktHashMap* map);
ktHashMapNode* hashMapNext(const ktHashMap* map, const ktHashMapNode* node);
int32_t hashMapBucketCount(const ktHashMap* map);
int32_t hashMapBucketLength(const ktHashMap* map, int32_t bucket);
int32_t hashMapLongestChain(const ktHashMap* map);
/// count / bucket count (0 without buckets).
float hashMapLoadFactor(const ktHashMap* map);
/// The smallest prime of the bucket table that is >= n, or the largest one.
uint32_t hashMapNextPrime(uint32_t n);

inline void* hashMapNodeKey(const ktHashMap* map, const ktHashMapNode* node) {
    return const_cast<char*>(reinterpret_cast<const char*>(node)) + map->type->keyOffset;
}
inline void* hashMapNodeValue(const ktHashMap* map, const ktHashMapNode* node) {
    return const_cast<char*>(reinterpret_cast<const char*>(node)) + map->type->valueOffset;
}

// ---------------------------------------------------------------------------
// Typed front ends

/// Node layout and operation table of a map from K to V; Eq compares keys.
template <class K, class V, class Eq = std::equal_to<K>> struct ktHashMapTypeOf {
    static_assert(alignof(K) <= kNodePoolBlockHeaderBytes &&
                  alignof(V) <= kNodePoolBlockHeaderBytes);

    static constexpr int32_t alignUp(std::size_t n, std::size_t a) {
        return static_cast<int32_t>((n + a - 1) / a * a);
    }
    static constexpr std::size_t nodeAlign =
        std::max({alignof(ktHashMapNode), alignof(K), alignof(V)});
    static constexpr int32_t keyOffset = alignUp(sizeof(ktHashMapNode), alignof(K));
    static constexpr int32_t valueOffset = alignUp(keyOffset + sizeof(K), alignof(V));
    static constexpr int32_t nodeSize = alignUp(valueOffset + sizeof(V), nodeAlign);

    static bool equals(const void* a, const void* b) {
        return Eq()(*static_cast<const K*>(a), *static_cast<const K*>(b));
    }
    static void copyKey(void* dst, const void* src) { ::new (dst) K(*static_cast<const K*>(src)); }
    static void copyValue(void* dst, const void* src) {
        ::new (dst) V(*static_cast<const V*>(src));
    }
    static void defaultValue(void* dst) { ::new (dst) V(); }
    static void destroyKey(void* key) { static_cast<K*>(key)->~K(); }
    static void destroyValue(void* value) { static_cast<V*>(value)->~V(); }

    static constexpr ktHashMapType table = {
        nodeSize,
        1,
        static_cast<int32_t>(sizeof(K)),
        keyOffset,
        valueOffset,
        equals,
        copyKey,
        copyValue,
        defaultValue,
        std::is_trivially_destructible_v<K> ? nullptr : destroyKey,
        std::is_trivially_destructible_v<V> ? nullptr : destroyValue,
    };

    static K& key(ktHashMapNode* node) {
        return *std::launder(reinterpret_cast<K*>(reinterpret_cast<char*>(node) + keyOffset));
    }
    static V& value(ktHashMapNode* node) {
        return *std::launder(reinterpret_cast<V*>(reinterpret_cast<char*>(node) + valueOffset));
    }
};

/// Owning typed hash map from K to V. Hash is a function object returning
/// the 32-bit hash of a key; Eq compares keys. Iteration visits entries in
/// bucket order. The map may be moved but holds a pool and buckets by value,
/// so it is not bitwise relocatable.
template <class K, class V, class Hash, class Eq = std::equal_to<K>> class ktHashMapOf {
    using Ops = ktHashMapTypeOf<K, V, Eq>;

public:
    /// One entry as iteration shows it.
    struct Entry {
        const K& key;
        V& value;
    };

    class iterator {
    public:
        iterator(const ktHashMap* map, ktHashMapNode* node) : map_(map), node_(node) {}
        Entry operator*() const { return {Ops::key(node_), Ops::value(node_)}; }
        iterator& operator++() {
            node_ = hashMapNext(map_, node_);
            return *this;
        }
        bool operator==(const iterator& other) const { return node_ == other.node_; }
        ktHashMapNode* node() const { return node_; }

    private:
        const ktHashMap* map_;
        ktHashMapNode* node_;
    };

    ktHashMapOf() { hashMapInit(&map_, &Ops::table); }
    ktHashMapOf(const ktHashMapOf& other) {
        hashMapInit(&map_, &Ops::table);
        hashMapAssign(&map_, &other.map_);
    }
    ktHashMapOf(ktHashMapOf&& other) noexcept {
        hashMapInit(&map_, &Ops::table);
        hashMapSwap(&map_, &other.map_);
    }
    ~ktHashMapOf() { hashMapDestroy(&map_); }
    ktHashMapOf& operator=(const ktHashMapOf& other) {
        hashMapAssign(&map_, &other.map_);
        return *this;
    }
    ktHashMapOf& operator=(ktHashMapOf&& other) noexcept {
        hashMapSwap(&map_, &other.map_);
        return *this;
    }

    int32_t size() const { return map_.count; }
    bool empty() const { return map_.count == 0; }
    int32_t bucketCount() const { return hashMapBucketCount(&map_); }

    /// The value stored under key, or null.
    V* find(const K& key) const {
        ktHashMapNode* node = hashMapFind(&map_, Hash()(key), &key);
        return node ? &Ops::value(node) : nullptr;
    }
    bool contains(const K& key) const { return hashMapFind(&map_, Hash()(key), &key) != nullptr; }
    /// The value stored under key; a default value is inserted first when the
    /// key is missing.
    V& operator[](const K& key) {
        return Ops::value(hashMapFindOrDefault(&map_, Hash()(key), &key));
    }
    /// Inserts a copy of key and value unless the key is present; answers the
    /// stored value and whether it was inserted.
    std::pair<V*, bool> insert(const K& key, const V& value) {
        hashMapRehash(&map_, map_.count + 1);
        int32_t before = map_.count;
        ktHashMapNode* node = hashMapFindOrInsert(&map_, Hash()(key), &key, &value);
        return {&Ops::value(node), map_.count != before};
    }
    /// Removes the entry of key; answers how many entries went.
    int32_t erase(const K& key) { return hashMapEraseKey(&map_, Hash()(key), &key); }
    iterator erase(iterator position) {
        ktHashMapNode* next = hashMapNext(&map_, position.node());
        hashMapEraseNode(&map_, position.node());
        return iterator(&map_, next);
    }
    void clear() { hashMapClear(&map_); }
    void swap(ktHashMapOf& other) noexcept { hashMapSwap(&map_, &other.map_); }

    iterator begin() const { return iterator(&map_, hashMapFirst(&map_)); }
    iterator end() const { return iterator(&map_, nullptr); }

    ktHashMap* raw() { return &map_; }
    const ktHashMap* raw() const { return &map_; }

private:
    ktHashMap map_;
};
