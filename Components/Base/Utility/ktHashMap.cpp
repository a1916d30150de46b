/*
 * Stores entries in singly linked chains, one per bucket, where a node belongs to bucket hash %
 * bucket count. Lookups walk one chain; insertions build a node from the pool and link it in;
 * removals unlink it, then destroy its contents and return it to the pool. The entry count, chains
 * and pool describe the same set of nodes and must change together. Growth is a separate step that
 * relinks existing nodes, so it has to run before an insertion picks its bucket.
 */
#include "Components/Base/Utility/ktHashMap.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <utility>
#include <cstdint>
#include <cstring>

namespace {

// Must stay ascending, since hashMapNextPrime takes the first entry that is large enough. The last
// entry still fits int32_t, the type of the bucket array's size.
constexpr uint32_t kPrimes[] = {
    7u,         13u,        29u,        53u,        97u,         193u,      389u,      769u,
    1543u,      3079u,      6151u,      12289u,     24593u,      49157u,    98317u,    196613u,
    393241u,    786433u,    1572869u,   3145739u,   6291469u,    12582917u, 25165843u, 50331653u,
    100663319u, 201326611u, 402653189u, 805306457u, 1610612741u,
};

ktHashMapNode** heads(const ktHashMap* map) {
    return static_cast<ktHashMapNode**>(map->buckets.data);
}

uint32_t bucketCount(const ktHashMap* map) {
    return static_cast<uint32_t>(map->buckets.size);
}

// Needs at least one bucket, otherwise this divides by zero. Callers therefore first check the
// entry count or the bucket array's size, or insert only after a rehash. With 7 buckets, hash 20
// lands in bucket 6.
uint32_t bucketOf(const ktHashMap* map, uint32_t hash) {
    return hash % bucketCount(map);
}

// The stored hash is compared first, so the indirect call to equals runs only for nodes whose full
// 32-bit hash agrees, not for everything sharing the bucket.
bool matches(const ktHashMap* map, const ktHashMapNode* node, uint32_t hash, const void* key) {
    return node->hash == hash && map->type->equals(hashMapNodeKey(map, node), key);
}

// Builds a node that is not yet in any chain and not yet counted; the caller links it and raises
// the count.
ktHashMapNode* newNode(ktHashMap* map, uint32_t hash, const void* key, const void* value) {
    auto* node = static_cast<ktHashMapNode*>(nodePoolAlloc(&map->nodes));
    node->hash = hash;
    node->next = nullptr;
    map->type->copyKey(hashMapNodeKey(map, node), key);
    if (map->type->hasValue) {
        // A node without a built value could not be destroyed safely, so a
        // missing value is built as the default.
        if (value)
            map->type->copyValue(hashMapNodeValue(map, node), value);
        else if (map->type->defaultValue)
            map->type->defaultValue(hashMapNodeValue(map, node));
    }
    return node;
}

// The node must already be unlinked, or its successor saved, because its memory goes back to the
// pool here.
void destroyNode(ktHashMap* map, ktHashMapNode* node) {
    if (map->type->destroyKey)
        map->type->destroyKey(hashMapNodeKey(map, node));
    if (map->type->hasValue && map->type->destroyValue)
        map->type->destroyValue(hashMapNodeValue(map, node));
    nodePoolFree(&map->nodes, node);
}

void linkAtHead(ktHashMap* map, ktHashMapNode* node) {
    ktHashMapNode** head = heads(map) + bucketOf(map, node->hash);
    node->next = *head;
    *head = node;
    ++map->count;
}

} // namespace

void hashMapInit(ktHashMap* map, const ktHashMapType* type) {
    dynArrayInitEmpty(&map->buckets, &ktDynArrayPointerType);
    map->type = type;
    map->count = 0;
    map->maxLoadFactor = 1.0f;
    nodePoolInit(&map->nodes, type->nodeSize, 10);
}

// Clearing comes first because it finds the nodes through the buckets and destroys keys and values
// inside pool memory.
void hashMapDestroy(ktHashMap* map) {
    hashMapClear(map);
    nodePoolRelease(&map->nodes);
    dynArrayDestroy(&map->buckets);
}

void hashMapClear(ktHashMap* map) {
    ktHashMapNode** head = heads(map);
    for (int32_t b = 0; b < map->buckets.size; ++b) {
        ktHashMapNode* node = head[b];
        while (node) {
            // Read before destroyNode, which gives the node's memory back.
            ktHashMapNode* next = node->next;
            destroyNode(map, node);
            node = next;
        }
        head[b] = nullptr;
    }
    map->count = 0;
}

// The early return also covers a map without buckets, for which bucketOf cannot be called.
ktHashMapNode* hashMapFind(const ktHashMap* map, uint32_t hash, const void* key) {
    if (map->count == 0)
        return nullptr;
    for (ktHashMapNode* node = heads(map)[bucketOf(map, hash)]; node; node = node->next) {
        if (matches(map, node, hash, key))
            return node;
    }
    return nullptr;
}

int32_t hashMapCount(const ktHashMap* map, uint32_t hash, const void* key) {
    if (map->count == 0)
        return 0;
    int32_t n = 0;
    for (ktHashMapNode* node = heads(map)[bucketOf(map, hash)]; node; node = node->next) {
        if (matches(map, node, hash, key))
            ++n;
    }
    return n;
}

// When the key is already present its stored value stays untouched and the value argument is
// ignored. A caller can detect an insertion by comparing the count before and after, as
// ktHashMapOf::insert does.
ktHashMapNode* hashMapFindOrInsert(ktHashMap* map, uint32_t hash, const void* key,
                                   const void* value) {
    assert(map->buckets.size > 0 && "hashMapRehash(count + 1) must come first");
    for (ktHashMapNode* node = heads(map)[bucketOf(map, hash)]; node; node = node->next) {
        if (matches(map, node, hash, key))
            return node;
    }
    ktHashMapNode* node = newNode(map, hash, key, value);
    linkAtHead(map, node);
    return node;
}

ktHashMapNode* hashMapInsertMulti(ktHashMap* map, uint32_t hash, const void* key,
                                  const void* value) {
    assert(map->buckets.size > 0 && "hashMapRehash(count + 1) must come first");
    ktHashMapNode* node = newNode(map, hash, key, value);
    // Linking behind the first equal node keeps equal keys adjacent and leaves the first one in
    // front: inserting A1, A2, A3 yields the chain A1, A3, A2.
    for (ktHashMapNode* equal = heads(map)[bucketOf(map, hash)]; equal; equal = equal->next) {
        if (matches(map, equal, hash, key)) {
            node->next = equal->next;
            equal->next = node;
            ++map->count;
            return node;
        }
    }
    linkAtHead(map, node);
    return node;
}

ktHashMapNode* hashMapFindOrDefault(ktHashMap* map, uint32_t hash, const void* key) {
    if (ktHashMapNode* node = hashMapFind(map, hash, key))
        return node;
    // Grows only after a miss, so finding an existing key never moves buckets. It must precede
    // linkAtHead, which computes the bucket from the current bucket count.
    hashMapRehash(map, map->count + 1);
    ktHashMapNode* node = newNode(map, hash, key, nullptr);
    linkAtHead(map, node);
    return node;
}

void hashMapEraseNode(ktHashMap* map, ktHashMapNode* node) {
    if (!node || map->buckets.size == 0)
        return;
    // Walks the address of each link rather than the node, so removing the chain's head and
    // removing a later node are the same assignment.
    ktHashMapNode** link = heads(map) + bucketOf(map, node->hash);
    while (*link && *link != node)
        link = &(*link)->next;
    if (!*link)
        return;
    *link = node->next;
    destroyNode(map, node);
    --map->count;
}

int32_t hashMapEraseKey(ktHashMap* map, uint32_t hash, const void* key) {
    if (map->count == 0)
        return 0;
    int32_t erased = 0;
    ktHashMapNode** link = heads(map) + bucketOf(map, hash);
    while (*link) {
        ktHashMapNode* node = *link;
        if (matches(map, node, hash, key)) {
            *link = node->next;
            destroyNode(map, node);
            --map->count;
            ++erased;
        } else {
            // Advances only past kept nodes; after an erasure the link already points to the next
            // candidate.
            link = &node->next;
        }
    }
    return erased;
}

// Never shrinks. At factor 1.0 with 7 buckets, n = 7 changes nothing, while n = 8 moves to 13.
// Nodes keep their addresses, but iteration order changes.
void hashMapRehash(ktHashMap* map, int32_t n) {
    // Single precision, truncated toward zero.
    float neededReal = static_cast<float>(n) / map->maxLoadFactor;
    // Clamped at both ends because converting an out-of-range float to uint32_t is undefined;
    // 4294967040 is the largest float below 2^32.
    uint32_t needed = neededReal >= 4294967040.0f ? 4294967040u
                      : neededReal <= 0.0f        ? 0u
                                                  : static_cast<uint32_t>(neededReal);
    uint32_t current = bucketCount(map);
    if (current >= needed)
        return;
    uint32_t newCount = hashMapNextPrime(needed);
    // Past the end of the prime table the same largest prime comes back each time, so an array of
    // that size is kept rather than rebuilt.
    if (current >= newCount)
        return;

    ktDynArray fresh;
    const void* null = nullptr;
    dynArrayInitFilled(&fresh, static_cast<int32_t>(newCount), &null, &ktDynArrayPointerType);
    auto** freshHeads = static_cast<ktHashMapNode**>(fresh.data);
    ktHashMapNode** old = heads(map);
    for (uint32_t b = 0; b < current; ++b) {
        // Pops each node off its old chain and pushes it onto the new one using the stored hash.
        // Equal keys stay adjacent, but their order is reversed.
        while (ktHashMapNode* node = old[b]) {
            old[b] = node->next;
            ktHashMapNode** head = freshHeads + node->hash % newCount;
            node->next = *head;
            *head = node;
        }
    }
    // After the swap fresh holds the old bucket array; destroying it frees only that array, as
    // pointer elements are not destroyed.
    dynArraySwap(&map->buckets, &fresh);
    dynArrayDestroy(&fresh);
}

// Lowering the factor can grow the table at once: 5 entries in 7 buckets at 0.5 need 10, giving
// 13. Raising it leaves the buckets as they are.
void hashMapSetMaxLoadFactor(ktHashMap* map, float factor) {
    assert(factor > 0.0f);
    map->maxLoadFactor = factor;
    hashMapRehash(map, map->count);
}

// Both maps must hold the same key and value types, since the target's type stays and its
// operations copy the source's entries. Stored hashes are reused, and multi-insertion preserves
// duplicate keys.
void hashMapAssign(ktHashMap* map, const ktHashMap* other) {
    if (map == other)
        return;
    hashMapClear(map);
    map->maxLoadFactor = other->maxLoadFactor;
    hashMapRehash(map, other->count);
    for (ktHashMapNode* node = hashMapFirst(other); node; node = hashMapNext(other, node)) {
        hashMapInsertMulti(map, node->hash, hashMapNodeKey(other, node),
                           map->type->hasValue ? hashMapNodeValue(other, node) : nullptr);
    }
}

// Type and pool travel with the buckets, because nodes must be read with their own layout and
// returned to the pool they came from.
void hashMapSwap(ktHashMap* map, ktHashMap* other) {
    dynArraySwap(&map->buckets, &other->buckets);
    std::swap(map->type, other->type);
    std::swap(map->count, other->count);
    std::swap(map->maxLoadFactor, other->maxLoadFactor);
    nodePoolSwap(&map->nodes, &other->nodes);
}

ktHashMapNode* hashMapFirst(const ktHashMap* map) {
    if (map->count == 0)
        return nullptr;
    ktHashMapNode** head = heads(map);
    for (int32_t b = 0; b < map->buckets.size; ++b) {
        if (head[b])
            return head[b];
    }
    return nullptr;
}

// Resumes from the node's stored hash, so the node must still be intact. To erase while iterating,
// fetch the successor first, as ktHashMapOf::erase does.
ktHashMapNode* hashMapNext(const ktHashMap* map, const ktHashMapNode* node) {
    if (node->next)
        return node->next;
    ktHashMapNode** head = heads(map);
    for (uint32_t b = bucketOf(map, node->hash) + 1; b < bucketCount(map); ++b) {
        if (head[b])
            return head[b];
    }
    return nullptr;
}

int32_t hashMapBucketCount(const ktHashMap* map) {
    return map->buckets.size;
}

int32_t hashMapBucketLength(const ktHashMap* map, int32_t bucket) {
    int32_t n = 0;
    for (ktHashMapNode* node = heads(map)[bucket]; node; node = node->next)
        ++n;
    return n;
}

int32_t hashMapLongestChain(const ktHashMap* map) {
    int32_t longest = 0;
    for (int32_t b = 0; b < map->buckets.size; ++b)
        longest = std::max(longest, hashMapBucketLength(map, b));
    return longest;
}

float hashMapLoadFactor(const ktHashMap* map) {
    if (map->buckets.size == 0)
        return 0.0f;
    return static_cast<float>(map->count) / static_cast<float>(map->buckets.size);
}

uint32_t hashMapNextPrime(uint32_t n) {
    for (uint32_t prime : kPrimes) {
        if (prime >= n)
            return prime;
    }
    return kPrimes[std::size(kPrimes) - 1];
}
