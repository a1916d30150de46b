#pragma once

#include <cstdint>

/// The two links that every node of an IndexedLinkList begins with.
struct IndexedLink {
    IndexedLink* next = nullptr;
    IndexedLink* prev = nullptr;
};

/// Doubly linked list of intrusive nodes that remembers the node reached by
/// the last lookup by index, so that a loop over increasing (or decreasing)
/// indexes costs one step per index. Node derives from IndexedLink; the list
/// does not own its nodes. The list's own links act as the sentinel: first
/// and last node, or the list itself when it is empty.
/// Threads: no lock; one thread at a time.
template <typename Node> class IndexedLinkList {
public:
    IndexedLinkList() { init(); }
    IndexedLinkList(const IndexedLinkList&) = delete;
    IndexedLinkList& operator=(const IndexedLinkList&) = delete;

    void init() {
        sentinel_.next = &sentinel_;
        sentinel_.prev = &sentinel_;
        cachedNode_ = nullptr;
        cachedIndex_ = -1;
        count_ = 0;
    }

    std::int32_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    Node* first() const { return count_ ? static_cast<Node*>(sentinel_.next) : nullptr; }
    Node* last() const { return count_ ? static_cast<Node*>(sentinel_.prev) : nullptr; }
    /// The node after n, null at the end.
    Node* after(const Node* n) const {
        return n->next == &sentinel_ ? nullptr : static_cast<Node*>(n->next);
    }
    std::int32_t cachedIndex() const { return cachedIndex_; }
    /// Links walked by the last nodeAt.
    std::int32_t lastWalkLength() const { return lastWalk_; }

    /// Node index; requires 0 <= index < count.
    Node* nodeAt(std::int32_t index) {
        lastWalk_ = 0;
        if (index == 0)
            return static_cast<Node*>(sentinel_.next);
        if (index == count_ - 1)
            return static_cast<Node*>(sentinel_.prev);
        if (index == cachedIndex_)
            return static_cast<Node*>(cachedNode_);
        if (cachedIndex_ < 0) {
            cachedIndex_ = 0;
            cachedNode_ = sentinel_.next;
        }
        IndexedLink* n;
        if (index < cachedIndex_) {
            if (index < cachedIndex_ - index)
                n = forward(sentinel_.next, index);
            else
                n = backward(cachedNode_, cachedIndex_ - index);
        } else if (count_ - index - 1 <= index - cachedIndex_) {
            n = backward(sentinel_.prev, count_ - index - 1);
        } else {
            n = forward(cachedNode_, index - cachedIndex_);
        }
        cachedNode_ = n;
        cachedIndex_ = index;
        return static_cast<Node*>(n);
    }

    /// Links node after the last node; returns the new count.
    std::int32_t pushBack(Node* node) {
        IndexedLink* n = node;
        n->prev = sentinel_.prev;
        n->next = &sentinel_;
        sentinel_.prev->next = n;
        sentinel_.prev = n;
        return ++count_;
    }

    /// Links node before node index (index >= count appends).
    void insertAt(std::int32_t index, Node* node) {
        if (index >= count_) {
            pushBack(node);
            return;
        }
        IndexedLink* at = nodeAt(index);
        IndexedLink* n = node;
        n->next = at;
        n->prev = at->prev;
        at->prev->next = n;
        at->prev = n;
        if (cachedIndex_ >= index)
            ++cachedIndex_;
        ++count_;
    }

    /// Takes node out of the list and clears its links.
    void unlink(Node* node) {
        IndexedLink* n = node;
        n->prev->next = n->next;
        n->next->prev = n->prev;
        n->next = nullptr;
        n->prev = nullptr;
        --count_;
        cachedIndex_ = -1;
        cachedNode_ = nullptr;
    }

private:
    IndexedLink* forward(IndexedLink* from, std::int32_t steps) {
        lastWalk_ = steps;
        while (steps-- > 0)
            from = from->next;
        return from;
    }
    IndexedLink* backward(IndexedLink* from, std::int32_t steps) {
        lastWalk_ = steps;
        while (steps-- > 0)
            from = from->prev;
        return from;
    }

    IndexedLink sentinel_;
    IndexedLink* cachedNode_ = nullptr;
    std::int32_t cachedIndex_ = -1;
    std::int32_t count_ = 0;
    std::int32_t lastWalk_ = 0;
};
