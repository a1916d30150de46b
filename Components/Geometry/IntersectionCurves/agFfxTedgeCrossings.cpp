/*
 * Collects the points where boundary edges of one face or shell pass through faces of another, and
 * files them as records under face pairs. ag_ffx_tedge_crossings rejects far-apart faces and edges
 * by their boxes, then ag_tedge_face_crossings turns the surviving hits into records whose code
 * tells whether the intersection curve enters (-3) or leaves (3) both faces there. The records
 * wait in a crossing list keyed by tedge and face. ag_ffx_pairs_from_xlists then takes two such
 * lists, one for each side's edges, merges points found twice and numbers the vertices. Ownership
 * of a record moves with it, from chain to list to pair.
 */
#include "Components/Geometry/IntersectionCurves/agFfxTedgeCrossings.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agEdgeHits.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/agTedgeFaceHits.h"
#include "Components/Geometry/Projection/agTolEqual.h"
#include "Components/Geometry/SurfaceIntersection/agXffCompute.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <algorithm>
#include <cmath>

// The curve to scan for a tedge: its own edge or, with a nonzero flag, the one held by its twin.
// The twin's edge is used only when both tedges have an owner. A null result makes the caller test
// the tedge as a single point instead.
void* ag_tedge_scan_edge(AG_TEDGE* te, int flag) {
    if (te == nullptr)
        return nullptr;
    if (te->edge != nullptr)
        return te->edge;
    if (flag == 0 || te->twin == nullptr)
        return nullptr;
    AG_TEDGE* tw = te->twin;
    if (te->owner == nullptr || tw->owner == nullptr)
        return nullptr;
    return tw->edge;
}

namespace {

// The ring's records, unlinked one at a time: next and prev of the
// neighbours closed over the record; *head follows a removed head.
template <class T> void ffxTedgeCrossingsUnlink(T* r, T** head) {
    // A record linked to itself, or with no next, is the last one, so the head becomes null. The
    // removed record keeps its own links and is not freed here.
    T* next = r->next;
    if (next == r || next == nullptr) {
        *head = nullptr;
        return;
    }
    r->prev->next = next;
    next->prev = r->prev;
    if (*head == r)
        *head = next;
}

// Points on neither boundary (i0 and i1 both 0) stay whatever their code. A point on an edge stays
// only with code 3 or -3, the codes that ag_tedge_face_crossings assigns.
bool ffxTedgeCrossingsKeep(const AG_FFX_POINT* p) {
    return (p->i0 == 0 && p->i1 == 0) || p->codeA == 3 || p->codeA == -3;
}

} // namespace

// Removes the records that fail the keep test, then any pair left without records, including one
// that was empty from the start. *pairs moves on when the head pair goes and ends as null if none
// is left.
void ag_ffx_bpoints_prune(AG_FFX_PAIR** pairs) {
    if (pairs == nullptr || *pairs == nullptr)
        return;
    // Count the pairs first: each is visited once, whatever is removed.
    int count = 0;
    AG_FFX_PAIR* p = *pairs;
    do {
        ++count;
        // The loop ends on a closed ring, on a null link, or at the cap of 2^24 steps, which stops
        // a ring that never returns to its head.
        p = p->next;
    } while (p != nullptr && p != *pairs && count < (1 << 24));
    p = *pairs;
    for (int i = 0; i < count && p != nullptr && *pairs != nullptr; ++i) {
        // Read before the pair can be freed below, since its links are gone after that.
        AG_FFX_PAIR* nextPair = p->next;
        int n = 0;
        AG_FFX_POINT* q = p->records;
        if (q != nullptr)
            do {
                ++n;
                q = q->next;
            } while (q != nullptr && q != p->records && n < (1 << 24));
        q = p->records;
        for (int k = 0; k < n && q != nullptr; ++k) {
            AG_FFX_POINT* nq = q->next;
            if (!ffxTedgeCrossingsKeep(q)) {
                ffxTedgeCrossingsUnlink(q, &p->records);
                ag_dealloc(&q, sizeof(AG_FFX_POINT));
            }
            // Once the ring is empty, nq is the record just freed, because a lone record is its
            // own next; the walk must stop here.
            q = p->records != nullptr ? nq : nullptr;
        }
        if (p->records == nullptr) {
            ffxTedgeCrossingsUnlink(p, pairs);
            ag_dealloc(&p, sizeof(AG_PAIR_NODE));
        }
        p = nextPair;
    }
}

AG_FFX_XLIST* ag_ffx_xlist_new() {
    return ag_cell_new(nullptr);
}

void ag_ffx_xlist_free(AG_FFX_XLIST** list) {
    if (list != nullptr && *list != nullptr)
        (void)ag_pair_map_free(list);
}

// Takes over the crosses ring: it goes into the list under (te, face), or is freed with *status =
// -1 when there is no list. An empty ring adds no node. The return value is 0 in every case, so
// failure shows only in status.
int ag_ffx_xlist_add(AG_FFX_XLIST* list, AG_TEDGE* te, AG_FACE* face, AG_FFX_CROSS* crosses,
                     int* status) {
    if (list == nullptr) {
        ag_ffx_point_ring_free(&crosses);
        if (status != nullptr)
            *status = -1;
        return 0;
    }
    if (crosses != nullptr)
        ag_pair_map_add(te, face, crosses, list);
    return 0;
}

namespace {

// Whether (u, v) lies inside the face or on its boundary (class 1 or
// more), at the point tolerance.
bool ffxTedgeCrossingsIn(AG_FACE* f, const double* uv) {
    // The class starts at -4, so a classification that leaves it unset counts as outside.
    int cls = -4, flag = 0;
    ag_face_classify_uv(f, uv, AG_TOL_PT, &cls, nullptr, nullptr, nullptr, nullptr, nullptr, &flag);
    return cls == 1 || cls == 2 || cls == 3;
}

// A face's surface frame at (u, v): point, derivatives and the unit
// normal turned by the face's flip. False when it cannot be had.
bool ffxTedgeCrossingsFrame(AG_FACE* f, const double* uv, double* P, double* Su, double* Sv,
                            double* N) {
    auto* S = static_cast<AG_SURFACE*>(f->srf);
    if (S == nullptr || ag_srf_point_deriv(uv[0], uv[1], S, P, Su, Sv) < 0)
        return false;
    double Q[3];
    if (ag_srf_point_unit_normal(uv[0], uv[1], S, Q, N) < 0)
        return false;
    if (f->flipnorm != 0)
        ag_v_negate(N, N, 3);
    // One test covers all three components, as a NaN or an infinity in any of them makes the sum
    // non-finite.
    return std::isfinite(N[0] + N[1] + N[2]);
}

// Whether the point a short step h along the curve lies inside both faces.
bool ffxTedgeCrossingsInBoth(AG_FACE* a, const double* uvA, const double* duvA, AG_FACE* b,
                             const double* uvB, const double* duvB, double h) {
    // A negative h looks behind the point, which is how the caller compares the two directions.
    // The step is linear in (u, v), so it follows the curve only for small h.
    const double pa[2] = {uvA[0] + h * duvA[0], uvA[1] + h * duvA[1]};
    const double pb[2] = {uvB[0] + h * duvB[0], uvB[1] + h * duvB[1]};
    return ffxTedgeCrossingsIn(a, pa) && ffxTedgeCrossingsIn(b, pb);
}

// The diagonal of a face's box (1 when it has none).
double ffxTedgeCrossingsSize(AG_FACE* f) {
    // The face's stored box stands in when the object box is missing or invalid. A zero or
    // non-finite diagonal also gives 1, so the step derived from it is never zero.
    AG_BOX* box = ag_box_of(f);
    if (box == nullptr || !ag_box_valid(box))
        box = f->box;
    if (box == nullptr || box->min == nullptr || box->max == nullptr)
        return 1.0;
    double d2 = 0;
    for (int i = 0; i < 3; ++i)
        d2 += (box->max[i] - box->min[i]) * (box->max[i] - box->min[i]);
    return d2 > 0 && std::isfinite(d2) ? std::sqrt(d2) : 1.0;
}

// The box of a face or shell, or null when there is none with both corners. Only a face has the
// stored box to fall back on, hence the class check before the cast pointer is used.
AG_BOX* ffxTedgeCrossingsBox(void* ob) {
    auto* f = static_cast<AG_FACE*>(ob);
    AG_BOX* box = ag_box_of(ob);
    if ((box == nullptr || !ag_box_valid(box)) && f != nullptr && ag_class_id(ob) == AG_FACE_ID)
        box = f->box;
    return box != nullptr && box->min != nullptr && box->max != nullptr ? box : nullptr;
}

// Whether two crossings lie on the two sides of one face's seam: their
// edges on that face are twins within the face.
bool ffxTedgeCrossingsSeamPair(const AG_FFX_CROSS* q, const AG_FFX_CROSS* c) {
    auto seam = [](AG_TEDGE* a, AG_TEDGE* b) {
        return a != nullptr && b != nullptr && a != b && a->twin == b &&
               ag_tedge_face(a) != nullptr && ag_tedge_face(a) == ag_tedge_face(b);
    };
    return seam(q->edgeA, c->edgeA) || seam(q->edgeB, c->edgeB);
}

} // namespace

// Fills *out with a ring of the places where te crosses F, which the caller then owns. Nothing is
// computed when *status is already nonzero. Hits that are outside F, tangent, or without a clear
// change of side are skipped without an error.
void ag_tedge_face_crossings(AG_TEDGE* te, AG_FACE* F, double tol, AG_FFX_CROSS** out,
                             int* status) {
    if (out == nullptr)
        return;
    *out = nullptr;
    AG_FACE* E = ag_tedge_face(te);
    if (te == nullptr || F == nullptr || E == nullptr || E->srf == nullptr || F->srf == nullptr ||
        (status != nullptr && *status != 0))
        return;
    AG_EDGE_HIT* ring = nullptr;
    int flag = 0, st = 0;
    ag_tedge_face_hits(te, F, std::max(tol, AG_TOL_PT), &ring, &flag, &st);
    if (st != 0) {
        ag_edge_hit_ring_free(&ring);
        if (status != nullptr)
            *status = st;
        return;
    }
    auto* SE = static_cast<AG_SURFACE*>(E->srf);
    // The probing step scales with the smaller face: diagonals of 10 and 2 give 2e-4.
    const double step = 1e-4 * std::min(ffxTedgeCrossingsSize(E), ffxTedgeCrossingsSize(F));
    for (AG_EDGE_HIT* h : agring::members(ring)) {
        AG_HIT_SIDE* side = nullptr;
        for (AG_HIT_SIDE* s : agring::members(h->sides))
            if (s->face == F) {
                side = s;
                break;
            }
        // A hit needs a usable position on F, since everything below is evaluated at that (u, v).
        if (side == nullptr || side->uv[0] == AG_HIT_UNSET || !std::isfinite(h->P[0] + h->P[1] + h->P[2]))
            continue;
        double uvB[2] = {side->uv[0], side->uv[1]};
        int clsB = -4, fl = 0;
        AG_TEDGE* bedge = nullptr;
        double bt = 0, btt = 0;
        ag_face_classify_uv(F, uvB, AG_TOL_PT, &clsB, nullptr, &bedge, &bt, &btt, nullptr, &fl);
        if (clsB != 1 && clsB != 2 && clsB != 3)
            continue;
        // (u, v) on the edge's own surface: the hit's own when it has one,
        // else the surface's closest point.
        double uvA[2] = {h->uv[0], h->uv[1]};
        if (uvA[0] == AG_HIT_UNSET || !std::isfinite(uvA[0] + uvA[1])) {
            int err = 0;
            double dom[4];
            if (ag_domain(SE, dom) != 0)
                continue;
            // The search for the closest point starts in the middle of the domain, stored as {u0,
            // v0, u1, v1}: {0, 0, 2, 4} starts at (1, 2).
            uvA[0] = 0.5 * (dom[0] + dom[2]);
            uvA[1] = 0.5 * (dom[1] + dom[3]);
            (void)ag_srf_closest_uv(SE, h->P, uvA, &err);
            if (err != 0)
                continue;
        }
        double PA[3], SuA[3], SvA[3], nA[3], PB[3], SuB[3], SvB[3], nB[3];
        if (!ffxTedgeCrossingsFrame(E, uvA, PA, SuA, SvA, nA) ||
            !ffxTedgeCrossingsFrame(F, uvB, PB, SuB, SvB, nB))
            continue;
        double d[3];
        // The intersection curve runs perpendicular to both normals. The order nB x nA fixes its
        // direction, and with it the sign of the code; exchanging the faces reverses it. For unit
        // normals the length is the sine of the angle between the faces.
        ag_v_cross(nB, nA, d);
        const double len = ag_v_len(d, 3);
        // Tangent faces cross nowhere in particular: such contacts are no
        // crossings of the boundary.
        if (!(len > 1e-6))
            continue;
        ag_v_scale(1.0 / len, d, d, 3);
        double duvA[2], duvB[2];
        int s1 = 0, s2 = 0;
        ag_dir_to_uv(d, SuA, SvA, duvA, &s1);
        ag_dir_to_uv(d, SuB, SvB, duvB, &s2);
        if (s1 != 0 || s2 != 0)
            continue;
        int sense = 0;
        // The code needs exactly one side of the point to lie in both faces: ahead gives -3
        // (entering), behind gives 3 (leaving). If both or neither do, the step may have jumped
        // over a narrow part, so it shrinks tenfold, for example 2e-4, 2e-5, 2e-6, down to about
        // 1e-4 of the first step.
        for (double hh = step; hh > 1e-4 * step && sense == 0; hh *= 0.1) {
            const bool ahead = ffxTedgeCrossingsInBoth(E, uvA, duvA, F, uvB, duvB, hh);
            const bool behind = ffxTedgeCrossingsInBoth(E, uvA, duvA, F, uvB, duvB, -hh);
            if (ahead != behind)
                sense = ahead ? -3 : 3;
        }
        if (sense == 0)
            continue;
        // Class 1 with an edge means the point lies on F's boundary too, so the record also
        // carries that edge and its parameter. Otherwise the edge is null and the parameter 0.
        const int onB = clsB == 1 && bedge != nullptr ? 1 : 0;
        AG_FFX_CROSS* c = ag_ffx_point_new(*out, 0, 0, h->P, d, sense, 0, uvA, uvB, duvA, duvB, 0,
                                           0, te, onB != 0 ? bedge : nullptr, h->t,
                                           onB != 0 ? bt : 0.0, 1, onB);
        // The break still reaches the release of the hit ring. Crossings already found stay in
        // *out for the caller to free.
        if (c == nullptr) {
            if (status != nullptr)
                *status = -1;
            break;
        }
        if (*out == nullptr)
            *out = c;
    }
    ag_edge_hit_ring_free(&ring);
}

// Tests the boundary edges of first against the faces of second, one way only; the other way needs
// a call with the two exchanged. Each may be a face or a shell, and anything else sets *status to
// -1. The return value is 0 throughout, and on an error the list keeps what was added before.
int ag_ffx_tedge_crossings(void* first, void* second, double tol, int flag, AG_FFX_XLIST* list,
                           int* status) {
    if (status != nullptr && *status != 0)
        return 0;
    auto facesOf = [](void* ob, std::vector<AG_FACE*>& out) {
        if (ob == nullptr)
            return false;
        const int id = ag_class_id(ob);
        if (id == AG_FACE_ID) {
            out.push_back(static_cast<AG_FACE*>(ob));
            return true;
        }
        if (id == AG_SHELL_ID) {
            out = agring::members(static_cast<AG_SHELL*>(ob)->face0);
            return true;
        }
        return false;
    };
    std::vector<AG_FACE*> fa, fb;
    if (!facesOf(first, fa) || !facesOf(second, fb)) {
        if (status != nullptr)
            *status = -1;
        return 0;
    }
    const double b = 2 * AG_TOL_PT;
    AG_BOX* boxFirst = ffxTedgeCrossingsBox(first);
    for (AG_FACE* Fb : fb) {
        AG_BOX* bb = ffxTedgeCrossingsBox(Fb);
        // The box of the whole first object rejects a face of second before the inner loops. If
        // first has no box this shortcut is skipped, while a face without a box is left out
        // altogether.
        if (bb == nullptr || (boxFirst != nullptr && ag_box_overlap(boxFirst, bb, b, 3) == 0))
            continue;
        for (AG_FACE* Fa : fa) {
            AG_BOX* ba = ffxTedgeCrossingsBox(Fa);
            if (ba == nullptr || ag_box_overlap(ba, bb, b, 3) == 0)
                continue;
            for (AG_BOUNDARY* bd : agring::members(Fa->ob))
                for (AG_TEDGE* E : agring::members(bd->te0)) {
                    void* C = ag_tedge_scan_edge(E, flag);
                    bool test = false;
                    if (C != nullptr) {
                        double et = E->e_tol;
                        // The box is widened by the larger tolerance of the two twins, and by no
                        // less than twice AG_TOL_PT, so that a loosely fitted edge is not rejected
                        // early.
                        if (E->twin != nullptr)
                            et = std::max(et, E->twin->e_tol);
                        et = std::max(et, b);
                        AG_BOX* cb = ag_box_of(C);
                        test = cb == nullptr || ag_box_overlap(cb, bb, et, 3) != 0;
                    } else {
                        double P[3];
                        // Without a curve the tedge is tried as a singular point, and the margin
                        // is passed squared. With flag 0, a tedge whose curve is held only by its
                        // twin comes here as well.
                        test = ag_tedge_singular_point(E, 0, P) != 0 &&
                               ag_box_near_point(bb, P, b * b, 3) != 0;
                    }
                    if (!test)
                        continue;
                    AG_FFX_CROSS* chain = nullptr;
                    ag_tedge_face_crossings(E, Fb, tol, &chain, status);
                    if (status != nullptr && *status != 0) {
                        // The chain is not in the list yet, so it has to be freed here.
                        ag_ffx_point_ring_free(&chain);
                        return 0;
                    }
                    if (chain != nullptr) {
                        ag_ffx_xlist_add(list, E, Fb, chain, status);
                        if (status != nullptr && *status != 0)
                            return 0;
                    }
                }
        }
    }
    return 0;
}

// Moves the crossings of both lists into the pair map, keyed (face of A, face of B). The list
// nodes remain but lose their records. Crossings whose face pair is not found in the map are
// freed. Without a counter the ids start at 1 and are unique only within this call.
void ag_ffx_pairs_from_xlists(AG_FFX_XLIST* listA, AG_FFX_XLIST* listB, int* counter,
                              AG_CELL* pairs) {
    if (pairs == nullptr)
        return;
    int local = 0;
    int* ctr = counter != nullptr ? counter : &local;
    auto take = [](AG_PAIR_NODE* n) {
        AG_FFX_CROSS* r = n->records;
        // Detaching the ring leaves its records with one owner, so freeing the list later cannot
        // free them again.
        n->records = nullptr;
        return r;
    };
    for (int pass = 0; pass < 2; ++pass) {
        AG_FFX_XLIST* list = pass == 0 ? listA : listB;
        if (list == nullptr)
            continue;
        for (AG_PAIR_NODE* n : agring::members(static_cast<AG_PAIR_NODE*>(list->head))) {
            AG_FACE* own = ag_tedge_face(static_cast<AG_TEDGE*>(n->keyA));
            auto* other = static_cast<AG_FACE*>(n->keyB);
            // In listA the tedge belongs to the A face, in listB to the B face; the keys are put
            // in A, B order for both.
            AG_FACE* fa = pass == 0 ? own : other;
            AG_FACE* fb = pass == 0 ? other : own;
            AG_FFX_CROSS* ring = take(n);
            if (fa == nullptr || fb == nullptr) {
                ag_ffx_point_ring_free(&ring);
                continue;
            }
            AG_FFX_PAIR* pair = ag_pair_map_find(fa, fb, pairs);
            for (AG_FFX_CROSS* c : agring::members(ring)) {
                // The record becomes a ring of its own, so that freeing a duplicate releases it
                // alone and not its neighbours.
                c->next = c->prev = c;
                // Records from listB were made with the tedge's face first and the normals in the
                // opposite order. They must be turned round before codes and edges are compared
                // with those of listA.
                if (pass == 1)
                    ag_ffx_cross_swap(c, 1);
                bool dup = false;
                // The code must match as well as the place: an entry and an exit at the same point
                // are two crossings and both stay.
                if (pair != nullptr)
                    for (AG_FFX_CROSS* q : agring::members(pair->records))
                        if (q->codeA == c->codeA &&
                            ag_v_dist(q->point, c->point, 3) <= 10 * AG_TOL_PT) {
                            // A corner met by both boundaries: one crossing,
                            // on both edges.
                            if (q->i1 == 0 && c->i1 != 0) {
                                // The record already in the pair gains the edge it lacks, so
                                // dropping the duplicate does not lose the boundary it was found
                                // on.
                                q->edgeB = c->edgeB;
                                q->paramB = c->paramB;
                                q->i1 = c->i1;
                            }
                            if (q->i0 == 0 && c->i0 != 0) {
                                q->edgeA = c->edgeA;
                                q->paramA = c->paramA;
                                q->i0 = c->i0;
                            }
                            dup = true;
                            break;
                        }
                if (dup || pair == nullptr) {
                    AG_FFX_CROSS* x = c;
                    ag_ffx_point_ring_free(&x);
                    continue;
                }
                // The curve leaving a face over its seam enters it again
                // there over the seam's twin: one vertex, so that the walk
                // from the entry makes the full turn to the exit.
                int id = 0;
                if (pair != nullptr)
                    for (AG_FFX_CROSS* q : agring::members(pair->records))
                        if (q->codeA == -c->codeA && ffxTedgeCrossingsSeamPair(q, c) &&
                            ag_v_dist(q->point, c->point, 3) <= 10 * AG_TOL_PT) {
                            id = q->idA;
                            break;
                        }
                // Zero means no seam partner, which works because ids are incremented before use.
                // With the counter at 7 a new crossing gets 8; its partner across the seam reuses
                // 8 and the counter stays there.
                c->idA = c->idB = id != 0 ? id : ++*ctr;
                // The two flags read flipnorm in opposite senses: two unflipped faces give 0 and
                // 1, two flipped ones 1 and 0.
                c->flagA = fa->flipnorm != 0 ? 1 : 0;
                c->flagB = fb->flipnorm != 0 ? 0 : 1;
                // Added before the next record is looked at, so later crossings of the same ring
                // are compared with this one too.
                ag_pair_map_add(fa, fb, c, pairs);
            }
        }
    }
}

