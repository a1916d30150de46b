/*
 * Builds, merges and prunes rings of edge hits, where a hit holds one point on a trimming edge and
 * a ring of side records saying how the edge passes a face there. Curve/surface results enter
 * through ag_edge_hits_from_xcs, which appends one hit with one side per point; the later passes
 * then edit the ring in place. ag_edge_hits_merge_equal only pools the sides of equal neighbours,
 * so ag_hit_sides_merge_equal has to run after it to fold duplicate sides. Ownership runs
 * downwards: freeing a holder frees its groups, their hits and the sides.
 */
#include "Components/Geometry/Projection/agEdgeHits.h"

#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agPoleSideFaceX.h"
#include "Components/Geometry/Projection/agXcsRecords.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Only the address of this record matters: it marks a side whose boundary edge was not set, and
// its contents are never read here.
AG_TEDGE gUnsetTedge{};

// Null and the unset marker both count as no boundary edge, so a true result means bedge may be
// dereferenced.
bool ehHasBedge(const AG_HIT_SIDE* s) {
    return s != nullptr && s->bedge != nullptr && s->bedge != AG_HIT_UNSET_TEDGE;
}

// Turns a raw side value into the code stored in a side record. Tangency doubles the value and a
// flipped face normal negates it: f = -1 with both set gives -2, then 2. A raw 0 becomes 3 and any
// other value becomes 0.
int ehSideCode(int f, bool tangential, bool flipped) {
    if (f == 1 || f == -1) {
        int c = tangential ? 2 * f : f;
        return flipped ? -c : c;
    }
    return f == 0 ? 3 : 0;
}

// Frees every hit of the ring accepted by drop; the head moves to the first
// survivor (null when none is left).
template <class F> void ehRemoveIf(AG_EDGE_HIT** ring, F&& drop) {
    if (ring == nullptr || *ring == nullptr)
        return;
    AG_EDGE_HIT* head = nullptr;
    // The member pointers are gathered before the loop, so freeing a hit does not disturb the
    // walk. Survivors keep their order.
    for (AG_EDGE_HIT* h : agring::members(*ring)) {
        if (drop(h)) {
            AG_EDGE_HIT* x = h;
            ag_edge_hit_free(&x);
        } else if (head == nullptr) {
            head = h;
        }
    }
    *ring = head;
}

} // namespace

const double AG_HIT_UNSET = 1e11;
const int AG_HIT_UNSET_INT = 11111;
AG_TEDGE* const AG_HIT_UNSET_TEDGE = &gUnsetTedge;

AG_HIT_GROUPS* ag_hit_groups_new(AG_HIT_GROUP* first) {
    auto* g = static_cast<AG_HIT_GROUPS*>(ag_alloc(sizeof(AG_HIT_GROUPS)));
    if (g != nullptr)
        g->first = first;
    return g;
}

// Takes over the hit ring, which ag_hit_group_free later releases. When allocation fails the ring
// has not been touched and still belongs to the caller.
AG_HIT_GROUP* ag_hit_group_new(AG_HIT_GROUP* after, void* key, AG_EDGE_HIT* hits) {
    auto* g = static_cast<AG_HIT_GROUP*>(ag_alloc(sizeof(AG_HIT_GROUP)));
    if (g == nullptr)
        return nullptr;
    agring::linkAfter(g, after);
    g->key = key;
    g->hits = hits;
    return g;
}

AG_EDGE_HIT* ag_edge_hit_new(AG_EDGE_HIT* after, int level, const double* point, const double* uvs,
                             double t, double tt, double tw, int mark, AG_HIT_SIDE* sides) {
    auto* h = static_cast<AG_EDGE_HIT*>(ag_alloc(sizeof(AG_EDGE_HIT)));
    if (h == nullptr)
        return nullptr;
    // Clearing must come before linking, since it would wipe the ring pointers. It also leaves D,
    // V1 and V2 at zero, as no argument supplies them.
    std::memset(h, 0, sizeof(*h));
    agring::linkAfter(h, after);
    h->src = nullptr;
    h->level = level;
    for (int k = 0; k < 3; ++k)
        h->P[k] = point != nullptr ? point[k] : 1e20;
    for (int k = 0; k < 2; ++k) {
        // The four input numbers split in pairs: entries 0 and 1 go to uv, entries 2 and 3 to uv2.
        h->uv[k] = uvs != nullptr ? uvs[k] : 1e20;
        h->uv2[k] = uvs != nullptr ? uvs[2 + k] : 1e20;
    }
    h->t = t;
    h->tt = tt;
    h->tw = tw;
    h->mark = mark;
    // The hit owns the sides from here on. On the null return above they stay with the caller, who
    // must free them.
    h->sides = sides;
    return h;
}

AG_HIT_SIDE* ag_hit_side_new(AG_HIT_SIDE* after, AG_FACE* face, const double* uv, int ccOwn,
                             int ccTwin, int before, int afterCode, AG_TEDGE* bedge, double bt) {
    auto* s = static_cast<AG_HIT_SIDE*>(ag_alloc(sizeof(AG_HIT_SIDE)));
    if (s == nullptr)
        return nullptr;
    std::memset(s, 0, sizeof(*s));
    agring::linkAfter(s, after);
    s->face = face;
    s->uv[0] = uv != nullptr ? uv[0] : AG_HIT_UNSET;
    s->uv[1] = uv != nullptr ? uv[1] : AG_HIT_UNSET;
    // V and bdist have no argument, so a new side always starts with them unset.
    s->V[0] = s->V[1] = s->V[2] = AG_HIT_UNSET;
    s->cc_own = ccOwn;
    s->cc_twin = ccTwin;
    s->before = before;
    s->after = afterCode;
    s->bedge = bedge;
    s->bdist = AG_HIT_UNSET;
    s->bt = bt;
    return s;
}

// Works on the side alone and cannot see the hit that holds it. A caller freeing the side that
// hit->sides points to must move that head itself.
int ag_hit_side_free(AG_HIT_SIDE** side) {
    if (side == nullptr || *side == nullptr)
        return 0;
    (void)agring::unlink(*side);
    ag_dealloc(side, sizeof(AG_HIT_SIDE));
    return 0;
}

// The ring's head pointer is not known here, so a caller that frees the head hit must also repair
// its own pointer, as ehRemoveIf does.
AG_EDGE_HIT* ag_edge_hit_free(AG_EDGE_HIT** hit) {
    if (hit == nullptr || *hit == nullptr)
        return nullptr;
    AG_EDGE_HIT* h = *hit;
    if (h->src != nullptr)
        ag_pole_x_entry_free(&h->src);
    for (AG_HIT_SIDE* s : agring::members(h->sides)) {
        AG_HIT_SIDE* x = s;
        // The whole side ring goes, so each side is closed onto itself instead of mending
        // neighbours that may already be freed.
        x->next = x->prev = x;
        ag_dealloc(&x, sizeof(AG_HIT_SIDE));
    }
    h->sides = nullptr;
    (void)agring::unlink(h);
    ag_dealloc(hit, sizeof(AG_EDGE_HIT));
    return nullptr;
}

void ag_edge_hit_ring_free(AG_EDGE_HIT** ring) {
    if (ring == nullptr)
        return;
    for (AG_EDGE_HIT* h : agring::members(*ring)) {
        AG_EDGE_HIT* x = h;
        ag_edge_hit_free(&x);
    }
    *ring = nullptr;
}

void ag_hit_group_free(AG_HIT_GROUP** group) {
    if (group == nullptr || *group == nullptr)
        return;
    // The hits go first, while the group that points to them still exists. The key is not freed,
    // so it stays with whoever supplied it.
    ag_edge_hit_ring_free(&(*group)->hits);
    (void)agring::unlink(*group);
    ag_dealloc(group, sizeof(AG_HIT_GROUP));
}

void ag_hit_groups_free(AG_HIT_GROUPS** groups) {
    if (groups == nullptr || *groups == nullptr)
        return;
    for (AG_HIT_GROUP* g : agring::members((*groups)->first)) {
        AG_HIT_GROUP* x = g;
        ag_hit_group_free(&x);
    }
    ag_dealloc(groups, sizeof(AG_HIT_GROUPS));
}

// The raw from and to values of each point become the before and after codes of its side, seen
// from the face's normal. When an allocation fails, the hits appended so far stay in the ring.
void ag_edge_hits_from_xcs(AG_XCS_HEADER* xcs, AG_FACE* face, AG_EDGE_HIT** ring) {
    if (xcs == nullptr || ring == nullptr)
        return;
    const bool flipped = face != nullptr && face->flipnorm != 0;
    for (AG_XCSD* p : agring::members(xcs->xcsd0)) {
        // The tail is read afresh for each point because the ring grows. Inserting after it keeps
        // the order of the result, and the head never moves.
        AG_EDGE_HIT* last = *ring != nullptr ? (*ring)->prev : nullptr;
        // Passing explicit values stores AG_HIT_UNSET in uv and uv2; a null pointer would store
        // 1e20 instead.
        const double uvs[4] = {AG_HIT_UNSET, AG_HIT_UNSET, AG_HIT_UNSET, AG_HIT_UNSET};
        AG_HIT_SIDE* side = ag_hit_side_new(
            nullptr, face, p->uv, AG_HIT_UNSET_INT, AG_HIT_UNSET_INT,
            ehSideCode(p->from, p->parallel != 0, flipped),
            ehSideCode(p->to, p->parallel != 0, flipped), AG_HIT_UNSET_TEDGE, AG_HIT_UNSET);
        if (side == nullptr)
            return;
        AG_EDGE_HIT* h =
            ag_edge_hit_new(last, -999, p->C, uvs, p->t, AG_HIT_UNSET, AG_HIT_UNSET, 0, side);
        if (h == nullptr) {
            // The hit never took the side over, so it has to be released here.
            ag_hit_side_free(&side);
            return;
        }
        if (*ring == nullptr)
            *ring = h;
    }
}

void ag_edge_hits_prune_level(AG_EDGE_HIT** ring, int limit) {
    // A level equal to the limit survives. With limit 0, hits fresh from ag_edge_hits_from_xcs,
    // which carry -999, are dropped unless ag_edge_hits_clear_level ran first.
    ehRemoveIf(ring, [limit](AG_EDGE_HIT* h) { return h->level < limit; });
}

void ag_edge_hits_clear_level(AG_EDGE_HIT** ring) {
    if (ring == nullptr)
        return;
    for (AG_EDGE_HIT* h : agring::members(*ring))
        h->level = 0;
}

void ag_edge_hits_pending_to_on(AG_EDGE_HIT* first) {
    for (AG_EDGE_HIT* h : agring::members(first))
        for (AG_HIT_SIDE* s : agring::members(h->sides)) {
            // Code 100 means undecided; whatever is still undecided at this point is settled as
            // within the face.
            if (s->before == 100)
                s->before = 3;
            if (s->after == 100)
                s->after = 3;
        }
}

void ag_edge_hits_drop_on_boundary(AG_EDGE_HIT** ring) {
    // Only the first side of the hit is examined. Sides straight from ag_edge_hits_from_xcs carry
    // the unset marker, so those hits stay.
    ehRemoveIf(ring, [](AG_EDGE_HIT* h) { return ehHasBedge(h->sides); });
}

// Compares each hit with its successor and absorbs the successor when they agree. After a merge p
// stays put and meets its new neighbour, so a run of equal hits collapses into its first one. The
// walk ends on reaching the head, hence the head is never freed and the last hit is not compared
// with the first.
void ag_edge_hits_merge_equal(AG_EDGE_HIT** ring) {
    if (ring == nullptr || *ring == nullptr)
        return;
    AG_EDGE_HIT* head = *ring;
    AG_EDGE_HIT* p = head;
    // The count bounds the walk should the links never lead back to the head.
    for (int guard = 0; guard < 10000000; ++guard) {
        AG_EDGE_HIT* q = p->next;
        if (q == nullptr || q == head || q == p)
            break;
        double d2 = 0.0;
        for (int k = 0; k < 3; ++k)
            d2 += (p->P[k] - q->P[k]) * (p->P[k] - q->P[k]);
        // Both the 3-D distance and the edge parameter must agree, so a curve that passes the same
        // point twice keeps two hits. Written negated, the test also treats a NaN as different.
        if (!(d2 <= ag_tol_point2 && std::fabs(p->t - q->t) <= ag_tol_point)) {
            p = q;
            continue;
        }
        if (q->level > p->level)
            p->level = q->level;
        // When both hits lie on boundary edges and q's sits at an end of its edge's curve, p takes
        // over q's point, direction and parameters. Otherwise p keeps its own.
        if (ehHasBedge(p->sides) && ehHasBedge(q->sides)) {
            AG_TEDGE* be = q->sides->bedge;
            // The 3-D curve may be stored on the boundary edge or only on its twin.
            void* edge =
                be->edge != nullptr ? be->edge : (be->twin != nullptr ? be->twin->edge : nullptr);
            double dom[2];
            if (edge != nullptr && ag_curve_domain(static_cast<AG_CURVE*>(edge), dom) == 0 &&
                (std::fabs(q->sides->bt - dom[0]) <= ag_tol_param ||
                 std::fabs(q->sides->bt - dom[1]) <= ag_tol_param)) {
                for (int k = 0; k < 3; ++k) {
                    p->P[k] = q->P[k];
                    p->D[k] = q->D[k];
                }
                p->t = q->t;
                p->tt = q->tt;
                p->tw = q->tw;
            }
        }
        // q's sides join p's ring.
        if (q->sides != nullptr) {
            if (p->sides == nullptr) {
                p->sides = q->sides;
            } else {
                // Joins two closed rings by relinking their tails: sides A, B of p and C, D of q
                // become A, B, C, D with A still the head.
                AG_HIT_SIDE* pl = p->sides->prev;
                AG_HIT_SIDE* ql = q->sides->prev;
                pl->next = q->sides;
                q->sides->prev = pl;
                ql->next = p->sides;
                p->sides->prev = ql;
            }
            // The sides now belong to p; without this, freeing q would free them too.
            q->sides = nullptr;
        }
        ag_edge_hit_free(&q);
    }
}

void ag_hit_sides_merge_equal(AG_EDGE_HIT** ring) {
    if (ring == nullptr)
        return;
    for (AG_EDGE_HIT* h : agring::members(*ring)) {
        std::vector<AG_HIT_SIDE*> sides = agring::members(h->sides);
        // The list still holds pointers to sides already freed, and these flags keep them from
        // being read again.
        std::vector<bool> gone(sides.size(), false);
        for (size_t i = 0; i < sides.size(); ++i) {
            if (gone[i])
                continue;
            AG_HIT_SIDE* q = sides[i];
            for (size_t j = i + 1; j < sides.size(); ++j) {
                if (gone[j])
                    continue;
                AG_HIT_SIDE* r = sides[j];
                const double du = q->uv[0] - r->uv[0], dv = q->uv[1] - r->uv[1];
                // Later sides are compared with q's own (u, v), which does not change while others
                // are folded in, so a chain of close points cannot drift.
                if (!(du * du + dv * dv <= ag_tol_point2))
                    continue;
                if (!ehHasBedge(q)) {
                    q->bedge = r->bedge;
                    q->bt = r->bt;
                }
                int* qc[2] = {&q->before, &q->after};
                const int rc[2] = {r->before, r->after};
                for (int c = 0; c < 2; ++c) {
                    // An undecided 100 takes whatever r has, and a 4 is never replaced. Otherwise
                    // r wins only with 3 or 4: q = 1 and r = 3 gives 3, q = 4 and r = 3 stays 4, q
                    // = 3 and r = -1 stays 3.
                    if ((*qc[c] != 4 && (rc[c] == 4 || rc[c] == 3)) || *qc[c] == 100) {
                        *qc[c] = rc[c];
                        // A code 4 brings its boundary edge and parameter along, even when q
                        // already had its own.
                        if (rc[c] == 4) {
                            q->bedge = r->bedge;
                            q->bt = r->bt;
                        }
                    }
                }
                AG_HIT_SIDE* x = r;
                ag_hit_side_free(&x);
                gone[j] = true;
            }
        }
        // The head stays the first side, which is never folded away.
    }
}

int ag_xcs_has_on_side(AG_XCS_HEADER* xcs) {
    if (xcs == nullptr)
        return 0;
    // Looks at the raw values, where 0 is what ehSideCode turns into 3. One such point is enough.
    for (AG_XCSD* p : agring::members(xcs->xcsd0))
        if (p->from == 0 || p->to == 0)
            return 1;
    return 0;
}
