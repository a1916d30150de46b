#include "Components/Geometry/Projection/agFfxBoundaryVertices.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agEdgeHits.h"

#include <cmath>
#include <vector>

namespace {

constexpr int kFfxVerticesWalkLimit = 1 << 20;

template <class T> std::vector<T*> ffxVerticesMembers(T* head) {
    std::vector<T*> out;
    T* x = head;
    while (x != nullptr && static_cast<int>(out.size()) < kFfxVerticesWalkLimit) {
        out.push_back(x);
        x = x->next;
        if (x == head)
            break;
    }
    return out;
}

} // namespace

AG_FFX_VERTEX* ag_ffx_vertex_new(const AG_FFX_VERTEX* fields) {
    auto* v = static_cast<AG_FFX_VERTEX*>(ag_alloc(sizeof(AG_FFX_VERTEX)));
    if (v == nullptr)
        return nullptr;
    if (fields != nullptr)
        *v = *fields;
    else
        *v = AG_FFX_VERTEX{};
    v->next = v->prev = v;
    return v;
}

int ag_ffx_group_add(AG_FFX_VERTEX_GROUP** groups, AG_FACE* faceA, AG_FACE* faceB,
                     AG_FFX_VERTEX* vertex) {
    if (groups == nullptr || vertex == nullptr)
        return 0;
    AG_FFX_VERTEX_GROUP* g = nullptr;
    for (AG_FFX_VERTEX_GROUP* x : ffxVerticesMembers(*groups))
        if (x->faceA == faceA && x->faceB == faceB) {
            g = x;
            break;
        }
    if (g == nullptr) {
        g = static_cast<AG_FFX_VERTEX_GROUP*>(ag_alloc(sizeof(AG_FFX_VERTEX_GROUP)));
        if (g == nullptr) {
            ag_dealloc(&vertex, sizeof(AG_FFX_VERTEX));
            return 0;
        }
        g->faceA = faceA;
        g->faceB = faceB;
        g->vertices = nullptr;
        if (*groups == nullptr) {
            g->next = g->prev = g;
            *groups = g;
        } else {
            g->prev = (*groups)->prev;
            g->next = *groups;
            (*groups)->prev->next = g;
            (*groups)->prev = g;
        }
    }
    if (g->vertices == nullptr) {
        vertex->next = vertex->prev = vertex;
        g->vertices = vertex;
    } else {
        AG_FFX_VERTEX* head = g->vertices;
        vertex->prev = head->prev;
        vertex->next = head;
        head->prev->next = vertex;
        head->prev = vertex;
    }
    return 1;
}

void ag_ffx_groups_free(AG_FFX_VERTEX_GROUP** groups) {
    if (groups == nullptr || *groups == nullptr)
        return;
    for (AG_FFX_VERTEX_GROUP* g : ffxVerticesMembers(*groups)) {
        for (AG_FFX_VERTEX* v : ffxVerticesMembers(g->vertices))
            ag_dealloc(&v, sizeof(AG_FFX_VERTEX));
        ag_dealloc(&g, sizeof(AG_FFX_VERTEX_GROUP));
    }
    *groups = nullptr;
}

void ag_ffx_vertex_average(AG_FFX_VERTEX_GROUP* groups) {
    std::vector<AG_FFX_VERTEX*> all;
    for (AG_FFX_VERTEX_GROUP* g : ffxVerticesMembers(groups))
        for (AG_FFX_VERTEX* v : ffxVerticesMembers(g->vertices))
            all.push_back(v);
    // Every id in use, gaps included: ids handed out by another counter
    // need not start at 1.
    int top = 0;
    for (AG_FFX_VERTEX* v : all)
        top = v->vid0 > top ? v->vid0 : top;
    for (int id = 1; id <= top; ++id) {
        double mean[3] = {0, 0, 0};
        int n = 0;
        for (AG_FFX_VERTEX* v : all) {
            if (v->vid0 != id)
                continue;
            ++n;
            // Running mean: no sum that could grow past the points' scale.
            for (int k = 0; k < 3; ++k)
                mean[k] += (v->pt[k] - mean[k]) / n;
        }
        if (n == 0)
            continue;
        for (AG_FFX_VERTEX* v : all)
            if (v->vid0 == id)
                for (int k = 0; k < 3; ++k)
                    v->pt[k] = mean[k];
    }
}

int ag_ffx_hits_assign_vid(AG_HIT_GROUPS* holder, int id, const double* P) {
    if (holder == nullptr || P == nullptr)
        return 0;
    int n = 0;
    for (AG_HIT_GROUP* g : ffxVerticesMembers(holder->first))
        for (AG_EDGE_HIT* h : ffxVerticesMembers(g->hits)) {
            if (h->level != 0)
                continue;
            const double dx = h->P[0] - P[0], dy = h->P[1] - P[1], dz = h->P[2] - P[2];
            if (std::sqrt(dx * dx + dy * dy + dz * dz) <= ag_tol_point) {
                h->level = id;
                ++n;
            }
        }
    return n;
}

int ag_ffx_vid_search(AG_EDGE_HIT* h1, AG_EDGE_HIT* h2, int* counter) {
    int id = h1 != nullptr ? h1->level : 0;
    if (id == 0 && h2 != nullptr)
        id = h2->level;
    if (id == 0 && counter != nullptr)
        id = ++*counter;
    for (AG_EDGE_HIT* h : {h1, h2})
        if (h != nullptr)
            h->level = id;
    return id;
}
