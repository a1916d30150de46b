#pragma once

#include "Components/Geometry/Kernel/agLibrary.h"

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

/// Circular doubly linked rings of plain records with `next` and `prev`
/// members (wherever they sit in the record). A ring of one points to
/// itself both ways; an empty ring is a null head.
namespace agring {

/// Links r in front of member (at the end of the ring when member is its
/// head); without a member r becomes a ring of its own.
template <class T> void linkBefore(T* r, T* member) {
    if (member == nullptr) {
        r->next = r->prev = r;
        return;
    }
    r->next = member;
    r->prev = member->prev;
    member->prev->next = r;
    member->prev = r;
}

/// Links r right after member; without a member r becomes a ring of its own.
template <class T> void linkAfter(T* r, T* member) {
    if (member == nullptr) {
        r->next = r->prev = r;
        return;
    }
    r->prev = member;
    r->next = member->next;
    member->next->prev = r;
    member->next = r;
}

/// Takes r out of its ring (r becomes a ring of one); returns the next
/// member, or null when r was alone.
template <class T> T* unlink(T* r) {
    T* next = r->next != r && r->next != nullptr ? r->next : nullptr;
    if (next != nullptr) {
        r->prev->next = r->next;
        r->next->prev = r->prev;
    }
    r->next = r->prev = r;
    return next;
}

/// Appends r at the end of the ring held by *head (r becomes the ring when
/// it is empty).
template <class T> void append(T** head, T* r) {
    linkBefore(r, *head);
    if (*head == nullptr)
        *head = r;
}

/// Frees every member of the ring from the head on, each unlinked before
/// freeOne(&member) releases it; the head ends null.
template <class T, class F> void freeRing(T** ring, F&& freeOne) {
    if (ring == nullptr)
        return;
    while (*ring != nullptr) {
        T* r = *ring;
        *ring = unlink(r);
        freeOne(&r);
    }
}

/// Puts the whole of ring at the end of *target's ring (ring becomes the
/// target when that is empty); a null ring changes nothing.
template <class T> void splice(T** target, T* ring) {
    if (ring == nullptr)
        return;
    if (*target == nullptr) {
        *target = ring;
        return;
    }
    T* lastT = (*target)->prev;
    T* lastR = ring->prev;
    lastT->next = ring;
    ring->prev = lastT;
    lastR->next = *target;
    (*target)->prev = lastR;
}

/// Frees a ring of records that own nothing.
template <class T> void freePlainRing(T** ring) {
    freeRing(ring, [](T** r) { ag_dealloc(r, sizeof(T)); });
}

/// The members of a ring from first on (an open chain ends at null), at
/// most limit of them: a broken ring whose links never lead back to first
/// stops there instead of walking on for ever.
template <class T> std::vector<T*> members(T* first, std::size_t limit) {
    std::vector<T*> out;
    for (T* x = first; x != nullptr && out.size() < limit;) {
        out.push_back(x);
        x = x->next;
        if (x == first)
            break;
    }
    return out;
}

/// The most members a walk visits when the caller names no bound: far
/// beyond any ring the library makes, so it only ever stops a broken one.
inline constexpr std::size_t kMemberLimit = std::size_t{1} << 24;

/// The members of a ring from first on (an open chain ends at null), at
/// most kMemberLimit of them.
template <class T> std::vector<T*> members(T* first) {
    return members(first, kMemberLimit);
}

/// Two rings walked in step from their firsts, member by member, until
/// either comes back to its first (or ends at null): the twin rings of an
/// intersection, one record per side.
template <class T> std::vector<std::pair<T*, T*>> pairedMembers(T* firstA, T* firstB) {
    std::vector<std::pair<T*, T*>> out;
    for (T *a = firstA, *b = firstB; a != nullptr && b != nullptr;) {
        out.emplace_back(a, b);
        a = a->next;
        b = b->next;
        if (a == firstA || b == firstB)
            break;
    }
    return out;
}

} // namespace agring
