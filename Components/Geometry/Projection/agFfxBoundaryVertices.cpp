/*
 * Stores the points where an intersection curve meets trimming edges, and gives hits at one vertex
 * a shared id. A record starts as a ring of one, is filed under its ordered face pair, and is
 * later averaged with the records of the same id and freed with its group. Ids live in the `level`
 * of the edge hits, where 0 means none yet. One search copies or hands out an id for two hits, the
 * other walks the edges around a vertex to find one. Averaging reads vid0, so the ids must be in
 * the records by then.
 */
#include "Components/Geometry/Projection/agFfxBoundaryVertices.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agEdgeHits.h"

#include <cmath>
#include <vector>

namespace {

// Bounds the loop steps below too: a ring whose links do not come back to the start gives null
// instead of running on.
constexpr int kFfxVerticesWalkLimit = 1 << 20;

// Lists the ring's members before the caller touches them, so nodes can be freed or relinked
// inside the loop.
template <class T> std::vector<T*> ffxVerticesMembers(T* head) {
    return agring::members(head, kFfxVerticesWalkLimit);
}

} // namespace

int ag_face_flip_bit(AG_FACE* face) {
    return face != nullptr && face->flipnorm != 0 ? 1 : 0;
}

void ag_ffx_vertex_side_codes(AG_FFX_VERTEX* r, AG_FACE* faceA, AG_FACE* faceB, bool turnLhs,
                              bool turnRhs) {
    // With no flipped face and no flag the codes are lhs 0 and rhs 1. Flipping face B or setting
    // turnRhs makes rhs 0; doing both brings it back to 1.
    r->lhs = ag_face_flip_bit(faceA) ^ (turnLhs ? 1 : 0);
    r->rhs = (ag_face_flip_bit(faceB) != 0 ? 0 : 1) ^ (turnRhs ? 1 : 0);
}

AG_FFX_VERTEX* ag_ffx_vertex_new(const AG_FFX_VERTEX* fields) {
    auto* v = static_cast<AG_FFX_VERTEX*>(ag_alloc(sizeof(AG_FFX_VERTEX)));
    if (v == nullptr)
        return nullptr;
    if (fields != nullptr)
        *v = *fields;
    else
        *v = AG_FFX_VERTEX{};
    // The copy above also took over the source's links, which belong to another ring, so they are
    // set again here.
    v->next = v->prev = v;
    return v;
}

int ag_ffx_group_add(AG_FFX_VERTEX_GROUP** groups, AG_FACE* faceA, AG_FACE* faceB,
                     AG_FFX_VERTEX* vertex) {
    // This 0 frees nothing: a record passed with null groups stays with the caller.
    if (groups == nullptr || vertex == nullptr)
        return 0;
    AG_FFX_VERTEX_GROUP* g = nullptr;
    // The pair is ordered, so a group made for (A, B) does not serve a request for (B, A).
    for (AG_FFX_VERTEX_GROUP* x : ffxVerticesMembers(*groups))
        if (x->faceA == faceA && x->faceB == faceB) {
            g = x;
            break;
        }
    if (g == nullptr) {
        g = static_cast<AG_FFX_VERTEX_GROUP*>(ag_alloc(sizeof(AG_FFX_VERTEX_GROUP)));
        if (g == nullptr) {
            // The argument's own copy of the pointer is passed, so the caller's pointer is stale
            // after this 0.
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
            // The head's prev is the ring's tail: the new group goes in last and *groups stays on
            // the first one made.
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
    // The members are listed before the first is freed, so no link is read from a freed node.
    for (AG_FFX_VERTEX_GROUP* g : ffxVerticesMembers(*groups)) {
        for (AG_FFX_VERTEX* v : ffxVerticesMembers(g->vertices))
            ag_dealloc(&v, sizeof(AG_FFX_VERTEX));
        ag_dealloc(&g, sizeof(AG_FFX_VERTEX_GROUP));
    }
    *groups = nullptr;
}

// Puts the records of all groups in one list, because one id can occur under several face pairs,
// then goes over that list for each id: once for the mean, once to write it back.
void ag_ffx_vertex_average(AG_FFX_VERTEX_GROUP* groups) {
    std::vector<AG_FFX_VERTEX*> all;
    for (AG_FFX_VERTEX_GROUP* g : ffxVerticesMembers(groups))
        for (AG_FFX_VERTEX* v : ffxVerticesMembers(g->vertices))
            all.push_back(v);
    // Every id in use, gaps included: ids handed out by another counter
    // need not start at 1.
    int top = 0;
    // An id of 0 or less neither raises top nor is visited below, so such records keep their own
    // points.
    for (AG_FFX_VERTEX* v : all)
        top = v->vid0 > top ? v->vid0 : top;
    for (int id = 1; id <= top; ++id) {
        double mean[3] = {0, 0, 0};
        int n = 0;
        for (AG_FFX_VERTEX* v : all) {
            if (v->vid0 != id)
                continue;
            // n already counts the current point, so the first one is divided by 1 and becomes the
            // mean. For x values 2 and 4 the mean goes 2, then 2 + (4 - 2) / 2 = 3.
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
    // Without a counter and with no id on either hit, id stays 0 and both hits remain unnumbered.
    if (id == 0 && counter != nullptr)
        id = ++*counter;
    // When the two hits carry different ids, h1's replaces h2's on these two hits alone; other
    // holders of the old id are not touched.
    for (AG_EDGE_HIT* h : {h1, h2})
        if (h != nullptr)
            h->level = id;
    return id;
}

namespace {

// One step around the loop in the face's sense (forward) or against it.
AG_TEDGE* ffxVerticesLoopStep(AG_TEDGE* te, bool forward) {
    AG_FACE* face = ag_tedge_face(te);
    if (face == nullptr)
        return nullptr;
    // Forward on an unflipped face and backward on a flipped one both follow next; the other two
    // cases follow prev.
    const bool ringNext = forward == (face->flipnorm == 0);
    AG_TEDGE* x = te;
    for (int guard = 0; guard < kFfxVerticesWalkLimit; ++guard) {
        x = ringNext ? x->next : x->prev;
        if (x == nullptr)
            return nullptr;
        // The return to te is accepted even when te itself has no 3-D curve, so callers must
        // compare the result with their start edge.
        if (x == te || x->edge != nullptr)
            return x;
    }
    return nullptr;
}

bool ffxVerticesSamePoint(const AG_EDGE_HIT* a, const AG_EDGE_HIT* b) {
    const double dx = a->P[0] - b->P[0], dy = a->P[1] - b->P[1], dz = a->P[2] - b->P[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= ag_tol_point;
}

// The id of te's end hit (atEnd 1) or start hit when it lies at the vertex.
int ffxVerticesIdAt(AG_TEDGE* te, int atEnd, const AG_EDGE_HIT* at, AG_HIT_GROUPS* groups) {
    // The end hit is the group's last or first, which need not sit at the edge's end, hence the
    // distance test against the vertex's hit.
    AG_EDGE_HIT* h = ag_ffx_end_hit(atEnd, te, groups);
    return h != nullptr && h->level != 0 && ffxVerticesSamePoint(h, at) ? h->level : 0;
}

constexpr int kFfxVerticesFanLimit = 256;

} // namespace

AG_TEDGE* ag_tedge_loop_next(AG_TEDGE* te) {
    return ffxVerticesLoopStep(te, true);
}

AG_TEDGE* ag_tedge_loop_prev(AG_TEDGE* te) {
    return ffxVerticesLoopStep(te, false);
}

AG_HIT_GROUP* ag_ffx_hit_group_of(AG_HIT_GROUPS* groups, void* key) {
    if (groups == nullptr || key == nullptr)
        return nullptr;
    for (AG_HIT_GROUP* g : ffxVerticesMembers(groups->first))
        if (g->key == key)
            return g;
    return nullptr;
}

AG_EDGE_HIT* ag_ffx_end_hit(int atEnd, AG_TEDGE* te, AG_HIT_GROUPS* groups) {
    if (te == nullptr || groups == nullptr)
        return nullptr;
    AG_TEDGE* key = te;
    AG_HIT_GROUP* g = ag_ffx_hit_group_of(groups, te);
    // The twin's group stands in only for an edge that has no 3-D curve of its own; any other edge
    // without a group has no end hit.
    if (g == nullptr && te->edge == nullptr && te->twin != nullptr) {
        key = te->twin;
        g = ag_ffx_hit_group_of(groups, key);
    }
    if (g == nullptr || g->hits == nullptr)
        return nullptr;
    // The hits run along the key's curve; the edge runs with it unless it
    // is reversed on it, the twin runs against it, and a flipped face walks
    // its loops the other way.
    bool alongCurve = key->revedge == 0;
    if (key != te)
        alongCurve = !alongCurve;
    AG_FACE* face = ag_tedge_face(te);
    if (face != nullptr && face->flipnorm != 0)
        alongCurve = !alongCurve;
    // For an unreversed edge with its own group on an unflipped face, atEnd 1 gives the ring's
    // tail (hits->prev) and atEnd 0 its head. One of the three reversals swaps them, two cancel
    // out.
    const bool last = (atEnd != 0) == alongCurve;
    return last ? g->hits->prev : g->hits;
}

AG_EDGE_HIT* ag_ffx_matching_hit(AG_TEDGE* /*te*/, AG_EDGE_HIT* hit, AG_HIT_GROUPS* otherGroups) {
    if (hit == nullptr || hit->sides == nullptr || otherGroups == nullptr)
        return nullptr;
    AG_TEDGE* b = hit->sides->bedge;
    if (b == nullptr)
        return nullptr;
    AG_HIT_GROUP* g = ag_ffx_hit_group_of(otherGroups, b);
    // A missing twin needs no test, as the group lookup returns null for a null key.
    if (g == nullptr && b->edge == nullptr)
        g = ag_ffx_hit_group_of(otherGroups, b->twin);
    if (g == nullptr)
        return nullptr;
    AG_EDGE_HIT* best = nullptr;
    double bestD = 0.0;
    for (AG_EDGE_HIT* h : ffxVerticesMembers(g->hits)) {
        const double dx = h->P[0] - hit->P[0], dy = h->P[1] - hit->P[1], dz = h->P[2] - hit->P[2];
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The comparison is strict, so of two hits equally near the one met first in the ring is
        // kept.
        if (d <= ag_tol_point && (best == nullptr || d < bestD)) {
            best = h;
            bestD = d;
        }
    }
    return best;
}

int ag_ffx_vid_search(AG_TEDGE* eP, AG_EDGE_HIT* hP, AG_TEDGE* eQ, AG_EDGE_HIT* hQ,
                      AG_HIT_GROUPS* groups) {
    if (hP != nullptr && hP->level != 0)
        return hP->level;
    if (hQ != nullptr && hQ->level != 0)
        return hQ->level;
    if (hP == nullptr || eP == nullptr || eQ == nullptr || groups == nullptr ||
        (eP == eQ && hP == hQ))
        return 0;
    // Forwards: eP arrives at the vertex; its twin leaves it in the next
    // face of the fan, whose arriving edge there leads on, until eQ's face
    // is reached again.
    AG_TEDGE* x = eP;
    for (int step = 0; step < kFfxVerticesFanLimit; ++step) {
        AG_TEDGE* t = x->twin;
        if (t == nullptr || t == eQ)
            break;
        // The twin leaves the vertex, so its start hit is asked; x below arrives there, so its end
        // hit is asked.
        if (const int id = ffxVerticesIdAt(t, 0, hP, groups))
            return id;
        x = ag_tedge_loop_prev(t);
        if (x == nullptr || x == eP || x == t)
            break;
        if (const int id = ffxVerticesIdAt(x, 1, hP, groups))
            return id;
        // The next twin would be eQ, whose own hit was already tried at the top.
        if (x->twin == eQ)
            break;
    }
    // Backwards from eQ, which leaves the vertex: an open fan is seen from
    // both of its ends.
    x = eQ;
    for (int step = 0; step < kFfxVerticesFanLimit; ++step) {
        AG_TEDGE* t = x->twin;
        if (t == nullptr || t == eP)
            break;
        // The mirror of the first walk: the twin of a leaving edge arrives, so its end hit is
        // asked, and the next edge in the loop leaves, so its start hit is.
        if (const int id = ffxVerticesIdAt(t, 1, hP, groups))
            return id;
        x = ag_tedge_loop_next(t);
        if (x == nullptr || x == eQ || x == t)
            break;
        if (const int id = ffxVerticesIdAt(x, 0, hP, groups))
            return id;
        if (x->twin == eP)
            break;
    }
    return 0;
}
