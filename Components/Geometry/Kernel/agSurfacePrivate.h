#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <algorithm>
#include <vector>

/// Walks over a surface's node grid: the row of node0 and column of node0
/// carry the u and v knots; every node of a column shares its u knot
/// pointer and every node of a row its v knot pointer.
namespace agsrf {

/// The nodes from node0 to noden along u (dir 0) or v (dir 1): the knots
/// of the domain, repeated knots included.
inline std::vector<AG_SNODE*> domainNodes(const AG_SURFACE* srf, int dir) {
    std::vector<AG_SNODE*> out;
    if (srf == nullptr || srf->node0 == nullptr || srf->noden == nullptr)
        return out;
    const double* last = dir == 0 ? srf->noden->u : srf->noden->v;
    for (AG_SNODE* n = srf->node0; n != nullptr; n = dir == 0 ? n->unext : n->vnext) {
        out.push_back(n);
        if ((dir == 0 ? n->u : n->v) == last)
            break;
    }
    return out;
}

/// The distinct knot values of the domain in one direction, ascending.
inline std::vector<double> distinctKnots(const AG_SURFACE* srf, int dir) {
    std::vector<double> out;
    for (AG_SNODE* n : domainNodes(srf, dir)) {
        const double k = dir == 0 ? *n->u : *n->v;
        if (out.empty() || k > out.back())
            out.push_back(k);
    }
    return out;
}

/// Values per control point: dim, plus the weight when rational.
inline int width(const AG_SURFACE* srf) {
    return srf->dim + (srf->ratu != 0 || srf->ratv != 0 ? 1 : 0);
}

/// Maps every knot of one direction (0 u, 1 v) linearly so that the
/// domain becomes [a, b]; nothing for an empty old domain.
inline void mapKnots(AG_SURFACE* s, int dir, double a, double b) {
    std::vector<AG_SNODE*> dom = domainNodes(s, dir);
    if (dom.size() < 2)
        return;
    auto knot = [dir](AG_SNODE* n) { return dir == 0 ? n->u : n->v; };
    const double x0 = *knot(dom.front()), x1 = *knot(dom.back());
    if (!(x1 > x0))
        return;
    AG_SNODE* first = s->node0;
    while ((dir == 0 ? first->uprev : first->vprev) != nullptr)
        first = dir == 0 ? first->uprev : first->vprev;
    std::vector<double*> seen;
    for (AG_SNODE* n = first; n != nullptr; n = dir == 0 ? n->unext : n->vnext) {
        double* k = knot(n);
        if (k == nullptr || std::find(seen.begin(), seen.end(), k) != seen.end())
            continue;
        seen.push_back(k);
        *k = a + (*k - x0) * (b - a) / (x1 - x0);
    }
}

} // namespace agsrf
