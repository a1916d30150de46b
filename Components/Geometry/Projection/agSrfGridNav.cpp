/*
 * Walks the doubly linked node grid of a surface to turn positions into nodes, nodes into
 * positions, and knots into counts or arrays. Position lookups end in navStep, which follows the
 * links one node at a time and gives null once it leaves the grid. Knots are compared by address,
 * not by value, so two neighbours belong to one multiple knot just when they point at the same
 * double. The functions that take a surface refuse an unusable one before touching its links.
 */
#include "Components/Geometry/Projection/agSrfGridNav.h"

#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <cstdlib>

using namespace agalg;

namespace {

AG_SNODE* navStep(AG_SNODE* n, int du, int dv) {
    for (; n != nullptr && du > 0; --du)
        n = n->unext;
    for (; n != nullptr && du < 0; ++du)
        n = n->uprev;
    for (; n != nullptr && dv > 0; --dv)
        n = n->vnext;
    for (; n != nullptr && dv < 0; ++dv)
        n = n->vprev;
    return n;
}

} // namespace

AG_SNODE* ag_srf_node_at(AG_SURFACE* srf, int i, int j) {
    if (!srfUsable(srf) || i <= -srf->mu || i >= srf->mu + srf->nu || j <= -srf->mv ||
        j >= srf->mv + srf->nv)
        return nullptr;
    // Starts from whichever of node0 and noden is fewer steps away. With nu = 10, nv = 8, node (9,
    // 7) is 2 steps from noden and 16 from node0, so the walk is (-1, -1) from noden.
    if (std::abs(srf->nu - i) + std::abs(srf->nv - j) < std::abs(i) + std::abs(j))
        return navStep(srf->noden, i - srf->nu, j - srf->nv);
    return navStep(srf->node0, i, j);
}

void ag_srf_node_index(AG_SURFACE* srf, AG_SNODE* node, int* column, int* row) {
    if (!srfUsable(srf) || node == nullptr)
        return;
    // Counts the nodes left up to the grid's end, whose column is nu + mu - 1. With mu = 3, nu = 4
    // that is 6, so a node with 6 successors is column 0. Refused input leaves both outputs
    // unwritten.
    int su = 0, sv = 0;
    for (AG_SNODE* n = node->unext; n != nullptr; n = n->unext)
        ++su;
    for (AG_SNODE* n = node->vnext; n != nullptr; n = n->vnext)
        ++sv;
    if (column != nullptr)
        *column = srf->nu + srf->mu - 1 - su;
    if (row != nullptr)
        *row = srf->nv + srf->mv - 1 - sv;
}

AG_SNODE* ag_srf_grid_node(AG_SURFACE* srf, int upos, int vpos) {
    if (!srfUsable(srf) || upos < 0 || upos > 3 || vpos < 0 || vpos > 3)
        return nullptr;
    // With m = 3, n = 4 the four positions map to -2, 0, 4 and 6.
    auto line = [](int pos, int m, int n) {
        switch (pos) {
        case 0:
            return 1 - m;
        case 1:
            return 0;
        case 2:
            return n;
        default:
            return n + m - 1;
        }
    };
    return ag_srf_node_at(srf, line(upos, srf->mu, srf->nu), line(vpos, srf->mv, srf->nv));
}

AG_SNODE* ag_srf_last_cp_node(AG_SURFACE* srf) {
    if (!srfUsable(srf))
        return nullptr;
    return navStep(srf->noden, srf->mu - 1, srf->mv - 1);
}

AG_SNODE* ag_snode_next_knot(AG_SURFACE* srf, AG_SNODE* node, int dir) {
    if (!srfUsable(srf) || node == nullptr)
        return nullptr;
    if (dir != 0) {
        AG_SNODE* n = node->unext;
        // Meeting noden's knot ends the search, so a loop over interior knots stops before the
        // domain's end. Here a non-zero dir means u, the reverse of ag_snode_knot_mult.
        if (n == nullptr || n->u == srf->noden->u)
            return nullptr;
        while (n->unext != nullptr && n->unext->u == n->u)
            n = n->unext;
        return n;
    }
    AG_SNODE* n = node->vnext;
    if (n == nullptr || n->v == srf->noden->v)
        return nullptr;
    while (n->vnext != nullptr && n->vnext->v == n->v)
        n = n->vnext;
    return n;
}

int ag_snode_advance_u(AG_SNODE* node, int k, int a) {
    for (; node != nullptr && k > 0; --k) {
        // The rest of the current group is stepped over first, then one more step enters the next
        // knot. For knots A A B from the first A, k = 1 adds 2 to a. At the grid's end the steps
        // taken so far still count.
        while (node->unext != nullptr && node->unext->u == node->u) {
            node = node->unext;
            ++a;
        }
        if (node->unext == nullptr)
            break;
        node = node->unext;
        ++a;
    }
    return a;
}

int ag_snode_advance_v(AG_SNODE* node, int k, int a) {
    for (; node != nullptr && k > 0; --k) {
        while (node->vnext != nullptr && node->vnext->v == node->v) {
            node = node->vnext;
            ++a;
        }
        if (node->vnext == nullptr)
            break;
        node = node->vnext;
        ++a;
    }
    return a;
}

int ag_snode_knot_mult(AG_SNODE* node, int dir) {
    if (node == nullptr)
        return 0;
    const bool v = dir != 0;
    auto knot = [v](AG_SNODE* n) { return v ? n->v : n->u; };
    auto prev = [v](AG_SNODE* n) { return v ? n->vprev : n->uprev; };
    auto next = [v](AG_SNODE* n) { return v ? n->vnext : n->unext; };
    if (knot(node) == nullptr)
        return 0;
    AG_SNODE* n = node;
    // Backs up to the first node of the group, so the count is the same from any node in it.
    while (prev(n) != nullptr && knot(prev(n)) == knot(n))
        n = prev(n);
    int count = 0;
    for (double* t = knot(node); n != nullptr && knot(n) == t; n = next(n))
        ++count;
    return count;
}

void ag_srf_knots_to_array(AG_SURFACE* srf, double* array, int dir) {
    if (!srfUsable(srf) || array == nullptr)
        return;
    const bool v = dir != 0;
    AG_SNODE* n = srf->node0;
    while ((v ? n->vprev : n->uprev) != nullptr)
        n = v ? n->vprev : n->uprev;
    // The index starts below zero, so array must point m - 1 elements into the caller's buffer.
    // With mu = 3, nu = 4 the indices run from -2 to 6. A node without a knot leaves its slot as
    // it was.
    int index = 1 - (v ? srf->mv : srf->mu);
    for (; n != nullptr; n = v ? n->vnext : n->unext, ++index) {
        double* t = v ? n->v : n->u;
        if (t != nullptr)
            array[index] = *t;
    }
}

int ag_srf_patch_cp_count(const double* uv0, const double* uv1, AG_SURFACE* srf) {
    if (!srfUsable(srf) || uv0 == nullptr || uv1 == nullptr)
        return 0;
    // A single patch needs no search: the whole net is the answer, and the current node stays
    // where it was.
    if (srf->nu <= 1 && srf->nv < 2)
        return (srf->mv + srf->nv) * (srf->mu + srf->nu);
    if (ag_srf_find_patch(uv0[0], uv0[1], srf) < 0 || srf->node == nullptr)
        return 0;
    // Must be saved now, as the second search replaces srf->node.
    AG_SNODE* p0 = srf->node;
    if (ag_srf_find_patch(uv1[0], uv1[1], srf) < 0 || srf->node == nullptr)
        return 0;
    AG_SNODE* p1 = srf->node;
    if (p1->unext == nullptr || p1->vnext == nullptr)
        return 0;
    const double* uEnd = p1->unext->u;
    const double* vEnd = p1->vnext->v;
    // Both counts start at 1 for the first span. With mu = mv = 3 and both points in one patch,
    // the loops stop at once and the result is 4 * 4 = 16. If uv1's patch lies before uv0's, the
    // end knot is not met and the result is 0.
    int e = 1, f = 1;
    AG_SNODE* n = p0->unext;
    for (; n != nullptr && n->u != uEnd; n = n->unext)
        ++e;
    if (n == nullptr)
        return 0;
    n = p0->vnext;
    for (; n != nullptr && n->v != vEnd; n = n->vnext)
        ++f;
    if (n == nullptr)
        return 0;
    return (srf->mv + f) * (srf->mu + e);
}
