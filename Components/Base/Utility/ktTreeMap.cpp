/*
 * Implements a sorted container as a red-black tree that is blind to its key and value types:
 * comparing, copying and destroying go through the function table in map->type, and nodes come
 * from the map's own pool. A header node embedded in the map closes the tree: its parent link is
 * the root, its left and right links are the first and last nodes, and it serves as the end
 * position. Insertions choose a parent and then link and rebalance in insertBelow; erasures unlink
 * and rebalance first, then destroy the contents and free the node. treeMapInit must come before
 * any other use.
 */
#include "Components/Base/Utility/ktTreeMap.h"

#include <initializer_list>
#include <utility>

namespace {

using Node = ktTreeMapNode;

// A missing child counts as black, so the rebalancing code can ask about the children of a leaf
// without testing for null first.
bool isRed(const Node* node) {
    return node && node->colour == ktTreeMapRed;
}

// The empty state: first and last both point back at the header, so begin equals end. The header
// is red because treeMapPrev tells it from the root, which is kept black, by that colour.
void resetTreeHeader(ktTreeMap* map) {
    map->header.left = &map->header;
    map->header.right = &map->header;
    map->header.parent = nullptr;
    map->header.colour = ktTreeMapRed;
    map->count = 0;
}

// Returns a reference to the header's parent link, so assigning to the result replaces the root.
Node*& root(ktTreeMap* map) {
    return map->header.parent;
}

const void* keyOf(const ktTreeMap* map, const Node* node) {
    return treeMapNodeKey(map, node);
}

void destroyContents(ktTreeMap* map, Node* node) {
    // A type may leave either destroy function null when there is nothing to do; the copy, default
    // and compare functions are called without such a test.
    if (map->type->destroyKey)
        map->type->destroyKey(treeMapNodeKey(map, node));
    if (map->type->destroyValue)
        map->type->destroyValue(treeMapNodeValue(map, node));
}

// Replaces the link from node's parent (or the header's root link) to node by
// replacement.
void replaceChild(ktTreeMap* map, Node* node, Node* replacement) {
    // The root has to be tested first: its parent is the header, whose left and right links are
    // the first and last nodes and not children, so the comparisons below would give wrong answers
    // for it.
    if (node == root(map))
        root(map) = replacement;
    else if (node == node->parent->left)
        node->parent->left = replacement;
    else
        node->parent->right = replacement;
}

void rotateLeft(ktTreeMap* map, Node* x) {
    Node* y = x->right;
    x->right = y->left;
    if (y->left)
        y->left->parent = x;
    y->parent = x->parent;
    // Must run while x->parent still names the old parent, since replaceChild finds the link to
    // change through it.
    replaceChild(map, x, y);
    y->left = x;
    x->parent = y;
}

void rotateRight(ktTreeMap* map, Node* x) {
    Node* y = x->left;
    x->left = y->right;
    if (y->right)
        y->right->parent = x;
    y->parent = x->parent;
    replaceChild(map, x, y);
    y->right = x;
    x->parent = y;
}

// Repairs a red node under a red parent. The loop may use the grandparent freely: a red parent is
// not the root, so it has a real node above it. The explicit root test is needed because the
// root's parent, the header, is red too.
void rebalanceAfterInsert(ktTreeMap* map, Node* x) {
    while (x != root(map) && x->parent->colour == ktTreeMapRed) {
        Node* parent = x->parent;
        Node* grandparent = parent->parent;
        if (parent == grandparent->left) {
            Node* uncle = grandparent->right;
            // With a red uncle, recolouring is enough: both branches gain a black node and the
            // grandparent turns red, which may clash with its own parent, so the check moves up
            // two levels.
            if (isRed(uncle)) {
                parent->colour = ktTreeMapBlack;
                uncle->colour = ktTreeMapBlack;
                grandparent->colour = ktTreeMapRed;
                x = grandparent;
            } else {
                // An inner grandchild is first rotated to the outside, because the single rotation
                // at the grandparent only repairs a straight line of red nodes.
                if (x == parent->right) {
                    x = parent;
                    rotateLeft(map, x);
                    parent = x->parent;
                }
                parent->colour = ktTreeMapBlack;
                grandparent->colour = ktTreeMapRed;
                rotateRight(map, grandparent);
            }
        } else {
            Node* uncle = grandparent->left;
            if (isRed(uncle)) {
                parent->colour = ktTreeMapBlack;
                uncle->colour = ktTreeMapBlack;
                grandparent->colour = ktTreeMapRed;
                x = grandparent;
            } else {
                if (x == parent->left) {
                    x = parent;
                    rotateRight(map, x);
                    parent = x->parent;
                }
                // Example: inserting 10, 20, 30 in that order leaves 30 red under red 20 under
                // black 10, with no uncle. 20 becomes black, 10 red, and the left rotation makes
                // 20 the root with 10 and 30 as red children.
                parent->colour = ktTreeMapBlack;
                grandparent->colour = ktTreeMapRed;
                rotateLeft(map, grandparent);
            }
        }
    }
    // Recolouring may have turned the root red; painting it black adds one black node to all paths
    // alike, so the balance holds.
    root(map)->colour = ktTreeMapBlack;
}

// Places a new node with copies of key and value (a default value when null)
// below parent: on the left when parent is the header, when forced, or when
// key is less than parent's key; else on the right.
Node* insertBelow(ktTreeMap* map, Node* parent, bool forceLeft, const void* key,
                  const void* value) {
    auto* node = static_cast<Node*>(nodePoolAlloc(&map->pool));
    map->type->copyKey(treeMapNodeKey(map, node), key);
    if (value)
        map->type->copyValue(treeMapNodeValue(map, node), value);
    else
        map->type->defaultValue(treeMapNodeValue(map, node));
    node->left = nullptr;
    node->right = nullptr;
    node->parent = parent;
    node->colour = ktTreeMapRed;

    Node* header = &map->header;
    // The first node of an empty map is root, first and last at once.
    if (parent == header) {
        root(map) = node;
        header->left = node;
        header->right = node;
    } else if (forceLeft || map->type->less(key, keyOf(map, parent))) {
        parent->left = node;
        // Only a left child of the current first node can become the new first node; the last node
        // is handled likewise below. Rotations keep the order, so rebalancing leaves both links
        // right.
        if (parent == header->left)
            header->left = node;
    } else {
        parent->right = node;
        if (parent == header->right)
            header->right = node;
    }
    rebalanceAfterInsert(map, node);
    ++map->count;
    return node;
}

// Unlinks z and rebalances; answers the node to free (always z, whose place
// in the tree may have been taken by its successor).
Node* unlinkForErase(ktTreeMap* map, Node* z) {
    Node* header = &map->header;
    Node* y = z;
    Node* x = nullptr;
    Node* xParent = nullptr;

    // y is the node whose position disappears from the tree, and x is the child, possibly null,
    // that moves up into it. xParent is tracked separately because a null x cannot name its
    // parent.
    if (!y->left) {
        x = y->right;
    } else if (!y->right) {
        x = y->left;
    } else {
        y = treeMapMinimum(y->right);
        x = y->right;
    }

    // The successor is relinked rather than having its contents copied into z, so pointers to the
    // other nodes stay valid after an erase. A node with two children is neither first nor last,
    // so the header links need no change here.
    if (y != z) {
        // Two children: the successor y takes z's place, links and colour.
        z->left->parent = y;
        y->left = z->left;
        if (y != z->right) {
            xParent = y->parent;
            if (x)
                x->parent = y->parent;
            y->parent->left = x;
            y->right = z->right;
            z->right->parent = y;
        } else {
            xParent = y;
        }
        replaceChild(map, z, y);
        y->parent = z->parent;
        // After the swap z carries the colour that left the tree at the successor's old place,
        // which is what the test for rebalancing below must look at.
        std::swap(y->colour, z->colour);
        y = z;
    } else {
        xParent = y->parent;
        if (x)
            x->parent = y->parent;
        replaceChild(map, z, x);
        // The first node has no left child, so the new first is the smallest node of its right
        // subtree or else its parent. Erasing the only node stores the header here, which restores
        // the empty state.
        if (header->left == z)
            header->left = z->right ? treeMapMinimum(x) : z->parent;
        if (header->right == z)
            header->right = z->left ? treeMapMaximum(x) : z->parent;
    }

    // Losing a red node changes no black count. Losing a black one leaves the paths through x one
    // short, and the loop moves that shortage up or settles it by rotation. When the last node
    // went, x and the root are both null and the loop does not run.
    if (y->colour != ktTreeMapRed) {
        while (x != root(map) && !isRed(x)) {
            if (x == xParent->left) {
                Node* w = xParent->right;
                // A red sibling is rotated up so that x gets a black sibling, which the cases
                // below rely on.
                if (isRed(w)) {
                    w->colour = ktTreeMapBlack;
                    xParent->colour = ktTreeMapRed;
                    rotateLeft(map, xParent);
                    w = xParent->right;
                }
                // Turning the sibling red takes one black from its side as well, so both sides
                // agree and the shortage passes to the parent. If that parent is red, the loop
                // ends and it is painted black after it.
                if (!isRed(w->left) && !isRed(w->right)) {
                    w->colour = ktTreeMapRed;
                    x = xParent;
                    xParent = xParent->parent;
                } else {
                    // The final rotation needs a red outer child; if only the inner one is red,
                    // this rotation moves the red to the outside.
                    if (!isRed(w->right)) {
                        w->left->colour = ktTreeMapBlack;
                        w->colour = ktTreeMapRed;
                        rotateRight(map, w);
                        w = xParent->right;
                    }
                    w->colour = xParent->colour;
                    xParent->colour = ktTreeMapBlack;
                    if (w->right)
                        w->right->colour = ktTreeMapBlack;
                    rotateLeft(map, xParent);
                    break;
                }
            } else {
                Node* w = xParent->left;
                if (isRed(w)) {
                    w->colour = ktTreeMapBlack;
                    xParent->colour = ktTreeMapRed;
                    rotateRight(map, xParent);
                    w = xParent->left;
                }
                if (!isRed(w->right) && !isRed(w->left)) {
                    w->colour = ktTreeMapRed;
                    x = xParent;
                    xParent = xParent->parent;
                } else {
                    if (!isRed(w->left)) {
                        w->right->colour = ktTreeMapBlack;
                        w->colour = ktTreeMapRed;
                        rotateLeft(map, w);
                        w = xParent->left;
                    }
                    w->colour = xParent->colour;
                    xParent->colour = ktTreeMapBlack;
                    if (w->left)
                        w->left->colour = ktTreeMapBlack;
                    rotateRight(map, xParent);
                    break;
                }
            }
        }
        if (x)
            x->colour = ktTreeMapBlack;
    }
    return y;
}

} // namespace

void treeMapInit(ktTreeMap* map, const ktTreeMapType* type) {
    resetTreeHeader(map);
    map->type = type;
    nodePoolInit(&map->pool, type->nodeSize, 10);
}

// The target must not own nodes yet, since treeMapInit overwrites its header and pool without
// freeing anything.
void treeMapInitCopy(ktTreeMap* map, const ktTreeMap* source) {
    treeMapInit(map, source->type);
    treeMapAssign(map, source);
}

// Leaves the header and the count as they were, pointing at freed nodes, so the caller has to
// reset the header afterwards, as treeMapDestroy and treeMapClear do.
void treeMapDestroyNodes(ktTreeMap* map) {
    if (map->count > 0)
        map->type->clearTree(map, root(map));
}

void treeMapDestroy(ktTreeMap* map) {
    treeMapDestroyNodes(map);
    resetTreeHeader(map);
    nodePoolDestroy(&map->pool);
}

void treeMapClear(ktTreeMap* map) {
    treeMapDestroyNodes(map);
    resetTreeHeader(map);
}

// Inserts with treeMapInsertMulti, so duplicate keys in the source survive. The target keeps its
// own type, which must therefore suit the source's keys and values.
void treeMapAssign(ktTreeMap* map, const ktTreeMap* source) {
    if (map == source)
        return;
    if (map->count > 0)
        treeMapClear(map);
    for (Node* node = treeMapBegin(source); node != treeMapEnd(source); node = treeMapNext(node))
        treeMapInsertMulti(map, keyOf(source, node), treeMapNodeValue(source, node));
}

void treeMapSwap(ktTreeMap* map, ktTreeMap* other) {
    if (map == other)
        return;
    std::swap(map->header.left, other->header.left);
    std::swap(map->header.right, other->header.right);
    std::swap(map->header.parent, other->header.parent);
    std::swap(map->count, other->count);
    std::swap(map->type, other->type);
    nodePoolSwap(&map->pool, &other->pool);
    // The headers stay where they are in memory, so a swapped root must point at its new header,
    // and an emptied map's first and last links must be turned from the other header to its own.
    for (ktTreeMap* m : {map, other}) {
        if (root(m)) {
            root(m)->parent = &m->header;
        } else {
            m->header.left = &m->header;
            m->header.right = &m->header;
        }
    }
}

// Equality is derived from less alone: the lower bound is not less than key, so if key is not less
// than it either, the two are equal.
ktTreeMapNode* treeMapFind(const ktTreeMap* map, const void* key) {
    Node* node = map->type->lowerBound(map, key);
    if (node == treeMapEnd(map) || map->type->less(key, keyOf(map, node)))
        return treeMapEnd(map);
    return node;
}

int32_t treeMapCount(const ktTreeMap* map, const void* key) {
    auto [first, last] = treeMapEqualRange(map, key);
    return treeMapDistance(first, last);
}

// The range is half open. With keys 10, 20, 20, 30, asking for 20 gives the first 20 and 30, a
// distance of 2; asking for 25 gives 30 twice, a distance of 0.
std::pair<ktTreeMapNode*, ktTreeMapNode*> treeMapEqualRange(const ktTreeMap* map, const void* key) {
    return {map->type->lowerBound(map, key), map->type->upperBound(map, key)};
}

// Inserts only if the key is absent; otherwise returns the existing node with its value unchanged.
// An equal key can only be the new position's predecessor. In a tree 20 with children 10 and 30,
// inserting 20 again ends left of 30, whose predecessor 20 is not less than the key, so that node
// is returned.
ktTreeMapNode* treeMapInsert(ktTreeMap* map, const void* key, const void* value) {
    Node* parent = nullptr;
    bool left = map->type->findInsertPosition(map, key, &parent);
    Node* candidate = parent;
    if (left) {
        // Nothing comes before this position, so there is no predecessor to compare with.
        if (parent == treeMapEnd(map) || parent == map->header.left)
            return insertBelow(map, parent, true, key, value);
        candidate = treeMapPrev(parent);
    }
    if (map->type->less(keyOf(map, candidate), key))
        return insertBelow(map, parent, left, key, value);
    return candidate;
}

ktTreeMapNode* treeMapInsertKey(ktTreeMap* map, const void* key) {
    return treeMapInsert(map, key, nullptr);
}

ktTreeMapNode* treeMapInsertMulti(ktTreeMap* map, const void* key, const void* value) {
    Node* parent = nullptr;
    bool left = map->type->findInsertPosition(map, key, &parent);
    return insertBelow(map, parent, left, key, value);
}

// Tries to place the key next to the hint with a few comparisons, and falls back to the full
// search of treeMapInsert when the hint does not fit. A wrong hint costs time, not correctness,
// and an equal key is still not inserted twice.
ktTreeMapNode* treeMapInsertHint(ktTreeMap* map, ktTreeMapNode* hint, const void* key,
                                 const void* value) {
    const ktTreeMapType* type = map->type;
    Node* header = &map->header;
    // The count test matters because in an empty map the first link is the header, which has no
    // key to compare.
    if (map->count > 0 && hint == header->left) {
        if (type->less(key, keyOf(map, hint)))
            return insertBelow(map, hint, true, key, value);
        if (!type->less(keyOf(map, hint), key))
            return hint;
        Node* after = treeMapNext(hint);
        if (after == header || type->less(key, keyOf(map, after))) {
            // Of two neighbours in order, either the earlier has no right child or the later has
            // no left child, so one of the two places is free.
            if (!hint->right)
                return insertBelow(map, hint, false, key, value);
            return insertBelow(map, after, true, key, value);
        }
        return treeMapInsert(map, key, value);
    }
    if (hint == header) {
        if (map->count > 0 && type->less(keyOf(map, header->right), key))
            return insertBelow(map, header->right, false, key, value);
        return treeMapInsert(map, key, value);
    }
    Node* before = treeMapPrev(hint);
    if (type->less(keyOf(map, before), key) && type->less(key, keyOf(map, hint))) {
        if (!before->right)
            return insertBelow(map, before, false, key, value);
        return insertBelow(map, hint, true, key, value);
    }
    if (type->less(keyOf(map, hint), key)) {
        Node* after = treeMapNext(hint);
        if (after == header || type->less(key, keyOf(map, after))) {
            if (!hint->right)
                return insertBelow(map, hint, false, key, value);
            return insertBelow(map, after, true, key, value);
        }
    } else if (!type->less(key, keyOf(map, hint))) {
        return hint;
    }
    return treeMapInsert(map, key, value);
}

// The lower bound doubles as the hint: the key belongs directly before it, so a non-empty map
// needs no second descent. A new entry gets the type's default value.
void* treeMapFindOrInsert(ktTreeMap* map, const void* key) {
    Node* node = map->type->lowerBound(map, key);
    if (node == treeMapEnd(map) || map->type->less(key, keyOf(map, node)))
        node = treeMapInsertHint(map, node, key, nullptr);
    return treeMapNodeValue(map, node);
}

void treeMapEraseNode(ktTreeMap* map, ktTreeMapNode* node) {
    Node* removed = unlinkForErase(map, node);
    destroyContents(map, removed);
    treeMapFreeNode(map, removed);
    --map->count;
}

void treeMapEraseRange(ktTreeMap* map, ktTreeMapNode* first, ktTreeMapNode* last) {
    // Clearing everything at once avoids rebalancing after each removal.
    if (first == map->header.left && last == treeMapEnd(map)) {
        treeMapClear(map);
        return;
    }
    while (first != last) {
        // The successor must be read before the node is freed; it stays valid because erasing
        // relinks nodes without moving them.
        Node* next = treeMapNext(first);
        treeMapEraseNode(map, first);
        first = next;
    }
}

int32_t treeMapEraseKey(ktTreeMap* map, const void* key) {
    auto [first, last] = treeMapEqualRange(map, key);
    // Counted before the erase, while both ends of the range can still be walked.
    int32_t erased = treeMapDistance(first, last);
    treeMapEraseRange(map, first, last);
    return erased;
}

ktTreeMapNode* treeMapNext(const ktTreeMapNode* node) {
    auto* x = const_cast<Node*>(node);
    if (x->right) {
        x = x->right;
        while (x->left)
            x = x->left;
        return x;
    }
    Node* y = x->parent;
    // Climbs until it leaves a left subtree. For a lone root the climb steps onto the header and
    // then back to the root, which the test after the loop detects.
    while (x == y->right) {
        x = y;
        y = y->parent;
    }
    // When the climb passed the root into the header, x is the header already.
    if (x->right != y)
        x = y;
    return x;
}

ktTreeMapNode* treeMapPrev(const ktTreeMapNode* node) {
    auto* x = const_cast<Node*>(node);
    // The root also is its parent's parent, so only the red colour singles out the header here.
    if (x->colour == ktTreeMapRed && (!x->parent || x->parent->parent == x)) {
        // The header: its predecessor is the rightmost node (itself when the
        // map is empty).
        return x->right;
    }
    if (x->left) {
        Node* y = x->left;
        while (y->right)
            y = y->right;
        return y;
    }
    Node* y = x->parent;
    while (x == y->left) {
        x = y;
        y = y->parent;
    }
    return y;
}

int32_t treeMapDistance(const ktTreeMapNode* first, const ktTreeMapNode* last) {
    int32_t n = 0;
    for (; first != last; first = treeMapNext(first))
        ++n;
    return n;
}

ktTreeMapNode* treeMapMinimum(const ktTreeMapNode* subtree) {
    auto* x = const_cast<Node*>(subtree);
    while (x->left)
        x = x->left;
    return x;
}

ktTreeMapNode* treeMapMaximum(const ktTreeMapNode* subtree) {
    auto* x = const_cast<Node*>(subtree);
    while (x->right)
        x = x->right;
    return x;
}

void treeMapFreeNode(ktTreeMap* map, ktTreeMapNode* node) {
    nodePoolFree(&map->pool, node);
}

// Recurses to the right and loops to the left, so the recursion is no deeper than the tree. The
// left link is saved before the node is freed.
void treeMapClearTreeGeneric(ktTreeMap* map, ktTreeMapNode* node) {
    while (node) {
        treeMapClearTreeGeneric(map, node->right);
        Node* left = node->left;
        destroyContents(map, node);
        treeMapFreeNode(map, node);
        node = left;
    }
}

ktTreeMapNode* treeMapLowerBoundGeneric(const ktTreeMap* map, const void* key) {
    Node* result = treeMapEnd(map);
    for (Node* node = treeMapRoot(map); node;) {
        // A match does not stop the search: it goes on to the left, so the first of several equal
        // keys is found.
        if (!map->type->less(keyOf(map, node), key)) {
            result = node;
            node = node->left;
        } else {
            node = node->right;
        }
    }
    return result;
}

ktTreeMapNode* treeMapUpperBoundGeneric(const ktTreeMap* map, const void* key) {
    Node* result = treeMapEnd(map);
    for (Node* node = treeMapRoot(map); node;) {
        if (map->type->less(key, keyOf(map, node))) {
            result = node;
            node = node->left;
        } else {
            node = node->right;
        }
    }
    return result;
}

// Equal keys go to the right, so a duplicate lands after those already present. An empty map
// yields the header and true, which callers take as the place for the first node.
bool treeMapFindInsertPositionGeneric(const ktTreeMap* map, const void* key,
                                      ktTreeMapNode** parent) {
    Node* last = treeMapEnd(map);
    bool wentLeft = true;
    for (Node* node = treeMapRoot(map); node;) {
        last = node;
        wentLeft = map->type->less(key, keyOf(map, node));
        node = wentLeft ? node->left : node->right;
    }
    *parent = last;
    return wentLeft;
}
