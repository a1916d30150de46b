/*
 * Builds, edits and frees doubly linked point chains, the lists that hold them, and two-way linked
 * grids of points. A list keeps its first node, last node and count beside the chain, so the list
 * functions update these together and drop the cached box when points change. Chains may be linear
 * or closed into a ring, and the walks therefore stop at null or on coming back to the first node.
 * Grids are linked node by node from the left and from below, and ag_spa_new wraps a finished grid
 * in an array record.
 */
#include "Components/Geometry/Surfaces/agPointLists.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <vector>

namespace {

// The box is a cache over the points, so it is discarded after a change instead of being updated.
void listsResetBox(AG_CP_LIST* list) {
    if (list->box != nullptr)
        ag_box_free(&list->box, list->dim);
}

} // namespace

// Closes the gap between the neighbours, then frees the coordinates and the node. It knows nothing
// of an owning list: the caller must correct cp1, cpn and n, as ag_cp_list_dedup does. dim must be
// the size the coordinates were allocated with.
void ag_cpoint_free(AG_CPOINT** node, int dim) {
    if (node == nullptr || *node == nullptr)
        return;
    AG_CPOINT* nd = *node;
    if (nd->next != nullptr && nd->next != nd)
        nd->next->prev = nd->prev;
    if (nd->prev != nullptr && nd->prev != nd)
        nd->prev->next = nd->next;
    if (nd->P != nullptr)
        ag_dbl_free(&nd->P, static_cast<size_t>(dim));
    ag_dealloc(node, sizeof(AG_CPOINT));
}

// If an allocation fails the insertion stops and the nodes made so far stay, so the caller can get
// fewer than count, or null when the first one fails.
AG_CPOINT* ag_cpoint_chain_insert(AG_CPOINT* next, AG_CPOINT* prev, int count, int dim) {
    if (count <= 0) {
        if (prev != nullptr)
            prev->next = next;
        if (next != nullptr)
            next->prev = prev;
        return nullptr;
    }
    AG_CPOINT* first = nullptr;
    AG_CPOINT* at = prev;
    for (int i = 0; i < count; ++i) {
        AG_CPOINT* nd = ag_cpoint_new(next, at, dim);
        if (nd == nullptr)
            break;
        if (first == nullptr)
            first = nd;
        at = nd;
    }
    return first;
}

// The list takes the chain itself, not a copy; if the list cannot be created the chain stays with
// the caller. A null chain gives an empty list with n = 0. The walk also ends properly on a ring.
AG_CP_LIST* ag_cp_list_from_chain(AG_CPOINT* first, int dim) {
    auto* list = static_cast<AG_CP_LIST*>(ag_create(AG_CP_LIST_ID));
    if (list == nullptr)
        return nullptr;
    list->dim = dim;
    // A list that is in no list of lists is linked to itself.
    list->next = list->prev = list;
    list->cp1 = first;
    AG_CPOINT* last = first;
    int n = 0;
    for (AG_CPOINT* nd = first; nd != nullptr; nd = nd->next) {
        ++n;
        last = nd;
        if (nd->next == first)
            break;
    }
    list->n = n;
    list->cpn = last;
    return list;
}

void ag_cp_list_append(AG_CP_LIST* list, const double* P, int dim) {
    if (list == nullptr || P == nullptr)
        return;
    // Must be read before the new node is linked in, since that changes cpn->next. An empty list
    // does not count as a ring.
    const bool ring = list->cpn != nullptr && list->cpn->next == list->cp1;
    AG_CPOINT* nd = ag_cpoint_new(ring ? list->cp1 : nullptr, list->cpn, dim);
    if (nd == nullptr)
        return;
    for (int g = 0; g < dim; ++g)
        nd->P[g] = P[g];
    if (list->cp1 == nullptr) {
        list->cp1 = nd;
        nd->next = nd->prev = nullptr;
    }
    list->cpn = nd;
    ++list->n;
    listsResetBox(list);
}

// Moves the nodes into the list without copying, so the caller must no longer free them. They must
// not be in the list already.
void ag_cp_list_append_chain(AG_CP_LIST* list, AG_CPOINT* first) {
    if (list == nullptr || first == nullptr)
        return;
    const bool listRing = list->cpn != nullptr && list->cpn->next == list->cp1;
    int count = 0;
    AG_CPOINT* last = first;
    bool chainRing = false;
    for (AG_CPOINT* nd = first; nd != nullptr; nd = nd->next) {
        ++count;
        last = nd;
        if (nd->next == first) {
            chainRing = true;
            break;
        }
    }
    if (list->cp1 == nullptr) {
        list->cp1 = first;
    } else {
        list->cpn->next = first;
        first->prev = list->cpn;
    }
    list->cpn = last;
    list->n += count;
    // The result is a ring only when both parts were rings; otherwise both ends are opened. A ring
    // appended to an empty list therefore becomes linear.
    if (listRing && chainRing) {
        last->next = list->cp1;
        list->cp1->prev = last;
    } else {
        last->next = nullptr;
        list->cp1->prev = nullptr;
    }
    listsResetBox(list);
}

// Sets n from the chain, for use after nodes were linked or unlinked directly. cpn is left as it
// is.
int ag_cp_list_recount(AG_CP_LIST* list) {
    if (list == nullptr)
        return 0;
    int n = 0;
    for (AG_CPOINT* nd = list->cp1; nd != nullptr; nd = nd->next) {
        ++n;
        if (nd->next == list->cp1)
            break;
    }
    return list->n = n;
}

// A smaller dim drops the trailing coordinates and a larger one pads with zeros: (4, 5) copied to
// dimension 3 becomes (4, 5, 0). A dst whose count or dimension differs is refused before anything
// is written.
AG_CP_LIST* ag_cp_list_copy_dim(AG_CP_LIST* src, AG_CP_LIST* dst, int dim) {
    if (src == nullptr || dim < 1)
        return nullptr;
    AG_CP_LIST* out = dst;
    if (out == nullptr) {
        out = ag_cp_list_new(nullptr, nullptr, src->n, dim);
        if (out == nullptr)
            return nullptr;
    } else if (out->n != src->n || out->dim != dim) {
        return nullptr;
    }
    AG_CPOINT* s = src->cp1;
    AG_CPOINT* d = out->cp1;
    for (int i = 0; i < src->n && s != nullptr && d != nullptr; ++i, s = s->next, d = d->next)
        for (int g = 0; g < dim; ++g)
            d->P[g] = g < src->dim ? s->P[g] : 0.0;
    listsResetBox(out);
    return out;
}

int ag_cp_list_dedup(AG_CP_LIST* list) {
    if (list == nullptr || list->n <= 1 || list->cp1 == nullptr)
        return 0;
    int removed = 0;
    AG_CPOINT* kept = list->cp1;
    AG_CPOINT* nd = kept->next;
    while (nd != nullptr && nd != list->cp1) {
        AG_CPOINT* next = nd->next;
        // Each point is compared with the last one kept, not with a removed neighbour, so a run of
        // close points cannot drift away unnoticed. On a line with spacing 0.6 of the tolerance,
        // the second point goes and the third stays, being 1.2 tolerances from the first.
        if (ag_v_eq_tol2(kept->P, nd->P, ag_tol_point2, list->dim) != 0) {
            // The last node is about to be freed, so the list's end moves back to the point that
            // stays.
            if (nd == list->cpn)
                list->cpn = kept;
            ag_cpoint_free(&nd, list->dim);
            ++removed;
        } else {
            kept = nd;
        }
        nd = next;
    }
    list->n -= removed;
    if (removed > 0)
        listsResetBox(list);
    return removed;
}

// Takes the points two by two as separate pairs, (0, 1), (2, 3) and so on, so an odd count is
// refused. The threshold is a squared distance: pairs of length 3 and 5 give 9 and 25, and a
// threshold of 16 returns 1 with the second pair. Of equal pairs the first is kept.
int ag_cp_list_widest_pair(AG_CP_LIST* list, double* first, double* second, double threshold) {
    if (list == nullptr || list->n < 2 || list->n % 2 != 0 || first == nullptr || second == nullptr)
        return 0;
    // Below any squared distance, so that a pair of coincident points is still recorded. The
    // outputs are filled even when the threshold is not reached.
    double best = -1.0;
    AG_CPOINT* a = list->cp1;
    for (int i = 0; i + 1 < list->n && a != nullptr && a->next != nullptr; i += 2) {
        AG_CPOINT* b = a->next;
        const double d2 = ag_v_dist2(a->P, b->P, list->dim);
        if (d2 > best) {
            best = d2;
            ag_v_copy(a->P, first, list->dim);
            ag_v_copy(b->P, second, list->dim);
        }
        a = b->next;
    }
    return best >= threshold ? 1 : 0;
}

// Stores the given ends and count as they are; the members must already be linked and n must match
// them.
AG_CPL_LIST* ag_cpl_list_new(int n, AG_CP_LIST* first, AG_CP_LIST* last) {
    auto* list = static_cast<AG_CPL_LIST*>(ag_create(AG_CPL_LIST_ID));
    if (list == nullptr)
        return nullptr;
    list->n = n;
    list->cpl1 = first;
    list->cpln = last;
    return list;
}

int ag_cpl_list_remove(AG_CPL_LIST* list, AG_CP_LIST* member) {
    if (list == nullptr || member == nullptr)
        return 1;
    bool found = false;
    // Membership is checked by walking, because unlinking a list that belongs elsewhere would
    // damage both. Stopping at cpln ends the walk on a ring too.
    for (AG_CP_LIST* m = list->cpl1; m != nullptr; m = m->next) {
        if (m == member) {
            found = true;
            break;
        }
        if (m == list->cpln)
            break;
    }
    if (!found)
        return 2;
    if (member->prev != nullptr && member->prev != member)
        member->prev->next = member->next;
    if (member->next != nullptr && member->next != member)
        member->next->prev = member->prev;
    // A sole member of a ring points to itself, which must leave the list empty instead of
    // pointing to the freed member.
    if (list->cpl1 == member)
        list->cpl1 = member->next != member ? member->next : nullptr;
    if (list->cpln == member)
        list->cpln = member->prev != member ? member->prev : nullptr;
    if (list->cpl1 == nullptr)
        list->cpln = nullptr;
    // The member is detached before ag_free so that it no longer refers to its former neighbours.
    member->next = member->prev = nullptr;
    void* ob = member;
    ag_free(&ob);
    --list->n;
    if (list->box != nullptr)
        ag_box_free(&list->box, 3);
    return 0;
}

void ag_cp_list_free(AG_CP_LIST** list) {
    if (list != nullptr && *list != nullptr) {
        void* ob = *list;
        ag_free(&ob);
        *list = nullptr;
    }
}

// The node keeps the values pointer, and the node-freeing functions release it with the node. It
// must therefore come from ag_dbl_alloc with the dim later passed to them.
AG_SPNODE* ag_spa_node_new(AG_SPNODE* unext, AG_SPNODE* uprev, AG_SPNODE* vnext, AG_SPNODE* vprev,
                           double* values) {
    auto* nd = static_cast<AG_SPNODE*>(ag_alloc(sizeof(AG_SPNODE)));
    if (nd == nullptr)
        return nullptr;
    *nd = AG_SPNODE{unext, uprev, vnext, vprev, values};
    if (unext != nullptr)
        unext->uprev = nd;
    if (uprev != nullptr)
        uprev->unext = nd;
    if (vnext != nullptr)
        vnext->vprev = nd;
    if (vprev != nullptr)
        vprev->vnext = nd;
    return nd;
}

void ag_spa_node_free(AG_SPNODE** node, int dim) {
    if (node == nullptr || *node == nullptr)
        return;
    AG_SPNODE* nd = *node;
    if (nd->unext != nullptr)
        nd->unext->uprev = nd->uprev;
    if (nd->uprev != nullptr)
        nd->uprev->unext = nd->unext;
    if (nd->vnext != nullptr)
        nd->vnext->vprev = nd->vprev;
    if (nd->vprev != nullptr)
        nd->vprev->vnext = nd->vnext;
    if (nd->P != nullptr)
        ag_dbl_free(&nd->P, static_cast<size_t>(dim));
    ag_dealloc(node, sizeof(AG_SPNODE));
}

AG_SPNODE* ag_spa_grid_new(int nu, int nv, int dim) {
    // The product is formed in double because it could overflow an int: 50000 x 50000 is 2.5e9.
    // The limit is 2^26 nodes.
    if (nu < 1 || nv < 1 || dim < 1 || static_cast<double>(nu) * nv > (1 << 26))
        return nullptr;
    // Holds the latest node of each column. Linking a new node to its left and lower neighbours
    // also sets their forward links, so no second pass is needed.
    std::vector<AG_SPNODE*> below(static_cast<size_t>(nu), nullptr);
    AG_SPNODE* first = nullptr;
    for (int j = 0; j < nv; ++j) {
        AG_SPNODE* left = nullptr;
        for (int i = 0; i < nu; ++i) {
            double* P = ag_dbl_alloc(static_cast<size_t>(dim));
            AG_SPNODE* nd = P != nullptr ? ag_spa_node_new(nullptr, left, nullptr,
                                                           below[static_cast<size_t>(i)], P)
                                         : nullptr;
            // Values that did not get a node are not reachable from the grid and have to be freed
            // separately.
            if (nd == nullptr) {
                if (P != nullptr)
                    ag_dbl_free(&P, static_cast<size_t>(dim));
                ag_spa_grid_free(&first, dim);
                return nullptr;
            }
            for (int g = 0; g < dim; ++g)
                P[g] = 0.0;
            if (first == nullptr)
                first = nd;
            below[static_cast<size_t>(i)] = nd;
            left = nd;
        }
    }
    return first;
}

void ag_spa_grid_free(AG_SPNODE** first, int dim) {
    if (first == nullptr || *first == nullptr)
        return;
    // Goes back to the corner first, so any node of the grid will do as a start.
    AG_SPNODE* row = *first;
    while (row->uprev != nullptr)
        row = row->uprev;
    while (row->vprev != nullptr)
        row = row->vprev;
    while (row != nullptr) {
        AG_SPNODE* above = row->vnext;
        // A row may be short while a grid is being built: walk what exists.
        for (AG_SPNODE* nd = row; nd != nullptr;) {
            AG_SPNODE* right = nd->unext;
            // The way up must be found before the row is freed. If the first node has no upper
            // neighbour, another node of the row may supply it.
            if (above == nullptr && nd->vnext != nullptr)
                above = nd->vnext;
            if (nd->P != nullptr)
                ag_dbl_free(&nd->P, static_cast<size_t>(dim));
            ag_dealloc(&nd, sizeof(AG_SPNODE));
            nd = right;
        }
        row = above;
    }
    *first = nullptr;
}

AG_SP_ARRAY* ag_spa_new(int nu, int nv, int dim) {
    AG_SPNODE* grid = ag_spa_grid_new(nu, nv, dim);
    if (grid == nullptr)
        return nullptr;
    auto* sp = static_cast<AG_SP_ARRAY*>(ag_create(AG_SP_ARRAY_ID));
    if (sp == nullptr) {
        ag_spa_grid_free(&grid, dim);
        return nullptr;
    }
    sp->dim = dim;
    sp->nu = nu;
    sp->nv = nv;
    sp->sp1 = grid;
    // The opposite corner is reached by nu - 1 steps in u and nv - 1 in v: for 3 x 2, two to the
    // right and one up.
    AG_SPNODE* nd = grid;
    for (int i = 1; i < nu; ++i)
        nd = nd->unext;
    for (int j = 1; j < nv; ++j)
        nd = nd->vnext;
    sp->spn = nd;
    return sp;
}
