#pragma once

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Objects/agMesh.h"

#include <cstring>

// Pointer arrays of the mesh elements, whose room is a block doubled as
// often as their count needs (8 edge pointers per vertex, 2 face pointers
// per edge), and the ring links. Not for use outside this directory.

namespace agmesh {

constexpr int kVertexBlock = 8;
constexpr int kEdgeBlock = 2;

/// Entries an array holds while it has count of them: none for none, else
/// a block doubled as often as needed (8, 16, 32, ... for a vertex). The
/// room is a function of the count alone, since an array is given back
/// with the size its count implies. Doubling, rather than adding a block,
/// keeps a vertex that gains thousands of edges one at a time from copying
/// its whole array again every few edges.
inline unsigned capacity(unsigned count, int block) {
    if (count == 0)
        return 0;
    auto cap = static_cast<unsigned>(block);
    while (cap < count)
        cap *= 2;
    return cap;
}

template <class T> size_t blockBytes(unsigned count, int block) {
    return static_cast<size_t>(capacity(count, block)) * sizeof(T*);
}

/// The array to use for count + add entries: arr itself when its block has
/// room, else a new block with the entries copied and the rest null. Null
/// when storage runs out (arr is then untouched).
template <class T> T** reserve(T** arr, unsigned count, unsigned add, int block) {
    const unsigned oldCap = capacity(count, block);
    const unsigned newCap = capacity(count + add, block);
    if (arr != nullptr && newCap == oldCap)
        return arr;
    auto** fresh = static_cast<T**>(ag_alloc(static_cast<size_t>(newCap) * sizeof(T*)));
    if (fresh == nullptr)
        return nullptr;
    const size_t kept = arr != nullptr ? count : 0;
    if (kept > 0)
        std::memcpy(static_cast<void*>(fresh), arr, kept * sizeof(T*));
    std::memset(static_cast<void*>(fresh + kept), 0,
                (static_cast<size_t>(newCap) - kept) * sizeof(T*));
    return fresh;
}

/// Puts a block from reserve in place of *arr (count entries), giving the
/// old block back.
template <class T> void adopt(T*** arr, unsigned count, int block, T** fresh) {
    if (fresh == *arr)
        return;
    if (*arr != nullptr)
        ag_dealloc(arr, blockBytes<T>(count, block));
    *arr = fresh;
}

/// A null-filled block for count entries (null for 0); false when storage
/// runs out.
template <class T> bool nullBlock(T*** arr, unsigned count, int block) {
    *arr = nullptr;
    if (count == 0)
        return true;
    *arr = reserve<T>(nullptr, 0, count, block);
    return *arr != nullptr;
}

/// Removes entry i of count, shifting the later ones down; the array is
/// freed when it empties and cut to the smaller room when the count falls
/// to where that suffices. Returns the new count.
template <class T> unsigned removeAt(T*** arr, unsigned count, unsigned i, int block) {
    T** a = *arr;
    if (i + 1 < count)
        std::memmove(static_cast<void*>(a + i), a + i + 1, (count - i - 1) * sizeof(T*));
    const unsigned n = count - 1;
    if (n == 0) {
        ag_dealloc(arr, blockBytes<T>(count, block));
        return 0;
    }
    a[n] = nullptr;
    if (capacity(n, block) < capacity(count, block)) {
        // Rooms double, so the smaller one holds exactly the n entries.
        // When no smaller block can be had the larger one stays; it is
        // then given back with the smaller size, which only a counting
        // free hook notices.
        auto** fresh = static_cast<T**>(ag_alloc(n * sizeof(T*)));
        if (fresh != nullptr) {
            std::memcpy(static_cast<void*>(fresh), a, n * sizeof(T*));
            ag_dealloc(arr, blockBytes<T>(count, block));
            *arr = fresh;
        }
    }
    return n;
}

/// Index of the first entry equal to p, or -1.
template <class T> int indexOf(T* const* arr, unsigned count, const T* p) {
    for (unsigned k = 0; arr != nullptr && k < count; ++k)
        if (arr[k] == p)
            return static_cast<int>(k);
    return -1;
}

/// Takes an element out of its ring (a ring of one, or an unlinked element,
/// is left unlinked).
template <class T> void unlink(T* m) {
    if (m->next != nullptr && m->next != m && m->prev != nullptr) {
        m->prev->next = m->next;
        m->next->prev = m->prev;
    }
    m->next = m->prev = m;
}

/// Appends a lone element at the end of the ring whose head *head is.
template <class T> void append(T** head, T* m) {
    if (*head == nullptr) {
        *head = m;
        m->next = m->prev = m;
        return;
    }
    T* last = (*head)->prev;
    m->prev = last;
    m->next = *head;
    last->next = m;
    (*head)->prev = m;
}

/// Bytes of a vertex record of its form.
inline size_t vertexBytes(const AG_MESHVERTEX* v) {
    return v->type != 0 ? sizeof(AG_MESHVERTEX) : AG_MESHVERTEX_SHORT_SIZE;
}

/// The start and end of edge e as run with the reverse flag r.
inline AG_MESHVERTEX* runStart(const AG_MESHEDGE* e, bool r) {
    return e == nullptr ? nullptr : e->vertex[r ? 1 : 0];
}
inline AG_MESHVERTEX* runEnd(const AG_MESHEDGE* e, bool r) {
    return e == nullptr ? nullptr : e->vertex[r ? 0 : 1];
}

inline bool reversed(const AG_MESHFACE* f, int k) {
    return (k == 0 ? f->reverse0 : k == 1 ? f->reverse1 : f->reverse2) != 0;
}

/// A marker put in place of an entry already dealt with while an element
/// frees what hangs from it.
void* doneMarker();

// Raw frees used by the mesh, which drops everything at once and so needs
// no unlinking.
void vertexRelease(AG_MESHVERTEX* v);
void edgeRelease(AG_MESHEDGE* e);
void faceRelease(AG_MESHFACE* f);

// Element copies without links (the class records' copy entries).
AG_MESHVERTEX* vertexCopy(const AG_MESHVERTEX* v);
AG_MESHEDGE* edgeCopy(const AG_MESHEDGE* e);
AG_MESHFACE* faceCopy(const AG_MESHFACE* f);

} // namespace agmesh
