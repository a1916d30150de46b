#pragma once

#include <cstdint>

/// Ordered list of intrusive records (each begins with next and prev links)
/// for the inputs and dependents of image links. Keeps the position of the
/// last record reached by index, so a loop over increasing indexes costs one
/// step per index. Owns nothing. One thread at a time.
template <class Node> class ilLinkRecordList {
public:
    ilLinkRecordList() { sentinel_.next = sentinel_.prev = &sentinel_; }
    ilLinkRecordList(const ilLinkRecordList&) = delete;
    ilLinkRecordList& operator=(const ilLinkRecordList&) = delete;

    int32_t count() const { return count_; }
    Node* first() const { return count_ ? sentinel_.next : nullptr; }

    Node* nodeAt(int32_t index) {
        if (index < 0 || index >= count_)
            return nullptr;
        if (index == 0)
            return sentinel_.next;
        if (index == count_ - 1)
            return sentinel_.prev;
        if (index == cachedIndex_)
            return cachedNode_;
        if (cachedIndex_ < 0) {
            cachedIndex_ = 0;
            cachedNode_ = sentinel_.next;
        }
        Node* n;
        int32_t i;
        if (index < cachedIndex_) {
            if (index < cachedIndex_ - index) {
                n = sentinel_.next;
                i = 0;
            } else {
                n = cachedNode_;
                i = cachedIndex_;
            }
        } else if (count_ - index - 1 <= index - cachedIndex_) {
            n = sentinel_.prev;
            i = count_ - 1;
        } else {
            n = cachedNode_;
            i = cachedIndex_;
        }
        while (i < index) {
            n = n->next;
            ++i;
        }
        while (i > index) {
            n = n->prev;
            --i;
        }
        cachedNode_ = n;
        cachedIndex_ = index;
        return n;
    }

    int32_t pushBack(Node* node) {
        node->prev = sentinel_.prev;
        node->next = &sentinel_;
        sentinel_.prev->next = node;
        sentinel_.prev = node;
        return ++count_;
    }

    void unlink(Node* node) {
        node->prev->next = node->next;
        node->next->prev = node->prev;
        node->next = node->prev = nullptr;
        --count_;
        cachedIndex_ = -1;
        cachedNode_ = nullptr;
    }

    /// Walks the records in order; the callback may not unlink.
    template <class F> void forEach(F&& f) const {
        for (Node* n = sentinel_.next; n != &sentinel_; n = n->next)
            f(n);
    }
    template <class F> Node* findIf(F&& f) const {
        for (Node* n = sentinel_.next; n != &sentinel_; n = n->next)
            if (f(n))
                return n;
        return nullptr;
    }

private:
    Node sentinel_{};
    Node* cachedNode_ = nullptr;
    int32_t cachedIndex_ = -1;
    int32_t count_ = 0;
};
