#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <vector>

// Walks over the node grid of an AG_SURFACE: (nu + 2 mu - 1) columns by
// (nv + 2 mv - 1) rows, node0 at column mu - 1 and row mv - 1, control
// points at and beyond node0 in both directions. Not for use outside this
// directory.

namespace agsgrid {

/// Number of knots (nodes) along u and along v.
inline int uCount(const AG_SURFACE* s) {
    return s->nu + 2 * s->mu - 1;
}
inline int vCount(const AG_SURFACE* s) {
    return s->nv + 2 * s->mv - 1;
}

/// Values per control point: dim, plus the weight when rational.
inline int width(const AG_SURFACE* s) {
    return s->dim + (s->ratu != 0 || s->ratv != 0 ? 1 : 0);
}

inline bool homogeneous(const AG_SURFACE* s) {
    return s->ratu == -1 || s->ratv == -1;
}

/// The node reached from nd by count steps along uprev (or vprev); null
/// when the links run out.
inline AG_SNODE* stepLeft(AG_SNODE* nd, int count) {
    for (int i = 0; i < count && nd != nullptr; ++i)
        nd = nd->uprev;
    return nd;
}
inline AG_SNODE* stepDown(AG_SNODE* nd, int count) {
    for (int i = 0; i < count && nd != nullptr; ++i)
        nd = nd->vprev;
    return nd;
}

/// The grid's corner: mu - 1 to the left of node0, then mv - 1 down.
inline AG_SNODE* corner(const AG_SURFACE* s) {
    if (s->node0 == nullptr || s->mu < 1 || s->mv < 1)
        return nullptr;
    return stepDown(stepLeft(s->node0, s->mu - 1), s->mv - 1);
}

/// The whole grid, rows from the bottom, each row's nodes from the left,
/// when every row has exactly uCount nodes along unext, every row starts
/// vnext from the row below's start, the counts are positive, and node0 and
/// noden sit where they belong. False (and g empty) otherwise.
struct Grid {
    std::vector<std::vector<AG_SNODE*>> rows;
    AG_SNODE* at(int col, int row) const {
        return rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
    }
};

inline bool gridOf(const AG_SURFACE* s, Grid& g) {
    g.rows.clear();
    if (s->mu < 1 || s->mv < 1 || s->nu < 1 || s->nv < 1 || s->node0 == nullptr)
        return false;
    const int nu = uCount(s), nv = vCount(s);
    AG_SNODE* start = corner(s);
    for (int r = 0; r < nv; ++r) {
        if (start == nullptr) {
            g.rows.clear();
            return false;
        }
        std::vector<AG_SNODE*> row;
        row.reserve(static_cast<size_t>(nu));
        AG_SNODE* nd = start;
        for (int c = 0; c < nu; ++c) {
            if (nd == nullptr) {
                g.rows.clear();
                return false;
            }
            row.push_back(nd);
            nd = nd->unext;
        }
        if (nd != nullptr) {
            g.rows.clear();
            return false;
        }
        g.rows.push_back(std::move(row));
        start = start->vnext;
    }
    if (start != nullptr || g.at(s->mu - 1, s->mv - 1) != s->node0 ||
        g.at(s->mu - 1 + s->nu, s->mv - 1 + s->nv) != s->noden) {
        g.rows.clear();
        return false;
    }
    return true;
}

/// The control point of net column i and net row j (both from node0).
inline double* cp(const Grid& g, const AG_SURFACE* s, int i, int j) {
    return g.at(s->mu - 1 + i, s->mv - 1 + j)->Pw;
}

} // namespace agsgrid
