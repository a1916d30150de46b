#pragma once

#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"

#include <vector>

// Rings of the boundary representation, walked safely, and the twin
// indexes of the stream records of faces and shells. Not for use outside
// this directory.

namespace agtopo {

/// The members of a ring from first along next, stopping where the ring
/// breaks (broken set) or would revisit a member.
template <class T> std::vector<T*> ringMembers(T* first, bool* broken = nullptr) {
    std::vector<T*> out;
    if (broken != nullptr)
        *broken = false;
    for (T* m = first; m != nullptr;) {
        out.push_back(m);
        m = m->next;
        if (m == first)
            return out;
        bool seen = m == nullptr;
        for (size_t i = 0; !seen && i < out.size(); ++i)
            seen = out[i] == m;
        if (seen) {
            if (broken != nullptr)
                *broken = true;
            return out;
        }
    }
    return out;
}

/// The trimming edges of a face, boundaries from ob, edges from te0.
std::vector<AG_TEDGE*> faceTedges(AG_FACE* face);

/// The 1-based index of each edge's twin among edges (0 without one, or
/// when the twin is not among them).
std::vector<int> twinIndexes(const std::vector<AG_TEDGE*>& edges);

/// Links the edges' twins from 1-based indexes; false (nothing linked) when
/// an index is out of range, names the edge itself, or the pairs are not
/// mutual.
bool linkTwins(const std::vector<AG_TEDGE*>& edges, const std::vector<int>& indexes);

} // namespace agtopo
