/*
 * Works on rings of faces around one common surface and on the loops and trimming edges below
 * them. The surface functions treat the first face as the reference: its surface is the one
 * shared, copied or trimmed, and the one handed back when replaced. Public functions walk rings
 * through frRing, which lists the members up front. Healing is the part that rebuilds loops:
 * ag_face_ring_heal searches for an edge whose twin lies in the same loop, frHealSlit removes that
 * pair, and the search starts over.
 */
#include "Components/Geometry/IntersectionCurves/agFaceRings.h"

#include "Components/Geometry/IntersectionCurves/agFaceTedls.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agBoundary.h"
#include "Components/Geometry/Objects/agList.h"
#include "Components/Geometry/Surfaces/agEdgeContinuity.h"
#include "Components/Geometry/Surfaces/agSrfCut.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The result is a snapshot, so a loop body may relink members without losing its place, but a
// member freed meanwhile leaves a dangling entry behind.
template <class T> std::vector<T*> frRing(T* first) {
    return agring::members(first, 1u << 20);
}

// Frees a trimming edge that has left its loop (no links, owner or twin).
void frFreeTedge(AG_TEDGE* te) {
    // Cleared first, so that nothing reached through this edge is touched by the free. The pointer
    // is passed by value, so the caller's copy dangles afterwards.
    te->next = te->prev = nullptr;
    te->owner = nullptr;
    te->twin = nullptr;
    ag_free(&te);
}

// Unlinks te from its loop, moving the loop's first edge on when needed.
void frUnlink(AG_TEDGE* te) {
    AG_BOUNDARY* b = te->owner;
    // A lone edge leaves te0 null. The owner is needed here and is not cleared, so callers must
    // unlink before they reset it.
    if (b != nullptr && b->te0 == te)
        b->te0 = te->next != te ? te->next : nullptr;
    if (te->next != nullptr && te->next != te) {
        te->prev->next = te->next;
        te->next->prev = te->prev;
    }
    te->next = te->prev = nullptr;
}

// The ends come from the parameter curve mapped through the surface, not from the 3-D edge, so
// edges without one work too. S and E need room for three values; they are valid only when true is
// returned.
bool frEdgeEnds(AG_SURFACE* srf, AG_TEDGE* te, double* S, double* E) {
    double a[2], b[2];
    auto* pc = static_cast<AG_CURVE*>(te->pedge);
    return pc != nullptr && ag_curve_end_point(pc, 0, a) >= 0 &&
           ag_curve_end_point(pc, 1, b) >= 0 && ag_srf_eval_point(a[0], a[1], srf, S) >= 0 &&
           ag_srf_eval_point(b[0], b[1], srf, E) >= 0;
}

// Heals one slit pair s, w (w in s's loop); true when something changed.
bool frHealSlit(AG_FACE* first, AG_FACE* face, AG_BOUNDARY* b, AG_TEDGE* s, AG_TEDGE* w) {
    if (b->te0 == s || b->te0 == w)
        b->te0 = b->te0->prev;
    const int count = ag_ring_count(b->te0);
    // The pair is the whole loop. The first face must outlive this because callers hold it as the
    // ring's handle, so it only loses the twin links. False is then right: nothing was freed, and
    // the pair cannot be found again.
    if (count == 2) {
        s->twin = w->twin = nullptr;
        if (b == face->ob) {
            b->btype = 0;
            if (face == first)
                return false;
            // The surface is shared with the rest of the ring, so it is detached before the face
            // is freed.
            face->srf = nullptr;
            if (face->next != nullptr && face->next != face) {
                face->prev->next = face->next;
                face->next->prev = face->prev;
            }
            face->next = face->prev = nullptr;
            ag_free(&face);
            return true;
        }
        ag_free(&b);
        return true;
    }
    s->twin = w->twin = nullptr;
    // Nested pairs count as neighbours too: in s, x, x', w the edges x and x' are twins, so s and
    // w are simply dropped, and x, x' become adjacent for the next pass.
    const bool neighbours = s->next == w || w->next == s ||
                            (s->next != nullptr && s->next->twin == w->prev) ||
                            (w->next != nullptr && w->next->twin == s->prev);
    if (neighbours) {
        frUnlink(s);
        frUnlink(w);
        frFreeTedge(s);
        frFreeTedge(w);
        ag_box_reset(b);
        return true;
    }
    // Cut the loop in two: the edges after s up to w go to a new loop.
    std::vector<AG_TEDGE*> part;
    // Collected before s and w are unlinked, since that clears the links followed here. For a loop
    // s, a, b, w, c the new loop gets a, b and the old one keeps c.
    for (AG_TEDGE* x = s->next; x != w && x != s && part.size() < (1u << 20); x = x->next)
        part.push_back(x);
    frUnlink(s);
    frUnlink(w);
    frFreeTedge(s);
    frFreeTedge(w);
    // Done while the owner is still b, so that b->te0 moves on to an edge that stays in b.
    for (AG_TEDGE* x : part)
        frUnlink(x);
    AG_TEDGE* head = nullptr;
    for (AG_TEDGE* x : part) {
        x->owner = nullptr;
        if (head == nullptr) {
            head = x;
            x->next = x->prev = x;
        } else {
            x->next = head;
            x->prev = head->prev;
            head->prev->next = x;
            head->prev = x;
        }
    }
    if (head == nullptr)
        return true;
    AG_BOUNDARY* nb = ag_boundary_new(b, b->next, face, 1, head);
    if (nb == nullptr)
        return true;
    for (AG_TEDGE* x : part)
        x->owner = nb;
    // Type 1 is a hole and 0 an outer loop. Cutting a hole gives two holes. Cutting an outer loop
    // may leave the outer part in nb; then the roles swap and face->ob must follow.
    const int oldType = b->btype;
    if (oldType == 1) {
        nb->btype = 1;
    } else {
        nb->btype = ag_boundary_classify(nb) == 0 ? 0 : 1;
        if (oldType == 0 && nb->btype == 0) {
            b->btype = 1;
            face->ob = nb;
        }
    }
    ag_box_reset(b);
    return true;
}

} // namespace

int ag_ring_count(void* first) {
    if (first == nullptr)
        return 0;
    switch (ag_class_id(first)) {
    case AG_FACE_ID:
        return static_cast<int>(frRing(static_cast<AG_FACE*>(first)).size());
    case AG_BOUNDARY_ID:
        return static_cast<int>(frRing(static_cast<AG_BOUNDARY*>(first)).size());
    case AG_TEDGE_ID:
        return static_cast<int>(frRing(static_cast<AG_TEDGE*>(first)).size());
    case AG_SHELL_ID:
        return static_cast<int>(frRing(static_cast<AG_SHELL*>(first)).size());
    default:
        return 0;
    }
}

int ag_face_ring_share_surface(AG_FACE* first) {
    if (first == nullptr)
        return 0;
    for (AG_FACE* f : frRing(first)) {
        // Skipping faces already on the first's surface keeps that surface from being freed while
        // in use.
        if (f == first || f->srf == first->srf)
            continue;
        if (f->srf != nullptr)
            ag_free(&f->srf);
        f->srf = first->srf;
    }
    return 0;
}

int ag_face_ring_copy_surface(AG_FACE** first) {
    if (first == nullptr || *first == nullptr)
        return -1;
    // The old pointer is overwritten, not freed, so the surface a face shared with the first one
    // stays valid.
    for (AG_FACE* f : frRing(*first))
        if (f != *first)
            f->srf = ag_copy((*first)->srf);
    return 0;
}

AG_SURFACE* ag_face_ring_set_surface(AG_FACE* first, AG_SURFACE* srf, int freeOld) {
    if (first == nullptr)
        return nullptr;
    auto* old = static_cast<AG_SURFACE*>(first->srf);
    for (AG_FACE* f : frRing(first)) {
        f->srf = srf;
        ag_box_reset(f);
    }
    // When srf is the old surface the faces still use it, so it is returned even with freeOld set.
    if (freeOld != 0 && old != nullptr && old != srf) {
        ag_free(&old);
        return nullptr;
    }
    return old;
}

int ag_face_ring_trim_surface(AG_FACE* first) {
    if (first == nullptr || first->srf == nullptr)
        return 0;
    // Starts inverted, so that without any box the test below fails and nothing is trimmed. Gaps
    // are kept: u boxes 0..1 and 2..3 give 0..3.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (AG_FACE* f : frRing(first)) {
        if (f->ob == nullptr)
            continue;
        for (AG_TEDGE* te : frRing(f->ob->te0)) {
            AG_BOX* box = ag_box_of(te->pedge);
            if (box == nullptr)
                continue;
            for (int k = 0; k < 2; ++k) {
                lo[k] = std::min(lo[k], box->min[k]);
                hi[k] = std::max(hi[k], box->max[k]);
            }
        }
    }
    if (lo[0] < hi[0] && lo[1] < hi[1])
        ag_srf_trim_to_domain(lo, hi, static_cast<AG_SURFACE*>(first->srf));
    return 0;
}

int ag_face_seam_tedges(AG_FACE* face, AG_LIST* list) {
    if (face == nullptr || list == nullptr)
        return 0;
    auto* srf = static_cast<AG_SURFACE*>(face->srf);
    double d[4];
    // The domain d holds both lows, then both highs. The early return gives the list's present
    // length, which includes entries from before the call.
    if (srf == nullptr || (srf->formu == 0 && srf->formv == 0) || ag_domain(srf, d) != 0 ||
        face->ob == nullptr)
        return list->length;
    const double e = ag_tol_param;
    for (AG_TEDGE* te : frRing(face->ob->te0)) {
        auto* pc = static_cast<AG_CURVE*>(te->pedge);
        double S[2], E[2];
        if (pc == nullptr || pc->bs0 == nullptr || pc->bs0->m != 1 ||
            ag_curve_end_point(pc, 0, S) < 0 || ag_curve_end_point(pc, 1, E) < 0)
            continue;
        // Both ends must share coordinate k and lie at a domain limit. With u from 0 to 1, an edge
        // from (1, 0) to (1, 5) passes for k = 0, while one at u = 0.5 does not.
        auto onSeam = [&](int k, double lo, double hi) {
            return std::fabs(S[k] - E[k]) <= e &&
                   (std::fabs(S[k] - lo) <= e || std::fabs(S[k] - hi) <= e);
        };
        if ((srf->formu != 0 && onSeam(0, d[0], d[2])) ||
            (srf->formv != 0 && onSeam(1, d[1], d[3])))
            ag_list_add(list, te, 0);
    }
    return list->length;
}

int ag_tedge_lists_cancel(AG_SURFACE* srf, AG_LIST* a, AG_LIST* b) {
    if (srf == nullptr || a == nullptr || b == nullptr || a->link0 == nullptr ||
        b->link0 == nullptr)
        return 0;
    const double tol = ag_tol_point;
    AG_LIST_LINK* la = a->link0;
    for (int i = 0; i < a->length && la != nullptr; ++i, la = la->next) {
        auto* ta = static_cast<AG_TEDGE*>(la->ob);
        double aS[3], aE[3];
        if (ta == nullptr || !frEdgeEnds(srf, ta, aS, aE))
            continue;
        AG_LIST_LINK* lb = b->link0;
        for (int j = 0; j < b->length && lb != nullptr; ++j, lb = lb->next) {
            auto* tb = static_cast<AG_TEDGE*>(lb->ob);
            double bS[3], bE[3];
            if (tb == nullptr || !frEdgeEnds(srf, tb, bS, bE))
                continue;
            const bool opposite = ag_v_dist(aS, bE, 3) <= tol && ag_v_dist(aE, bS, 3) <= tol;
            const bool same = ag_v_dist(aS, bS, 3) <= tol && ag_v_dist(aE, bE, 3) <= tol;
            // One pair goes per call, so a caller cancelling every match repeats until 0. The link
            // fields tell ag_list_remove which entry to take.
            if (opposite || same) {
                a->link = la;
                b->link = lb;
                ag_list_remove(a);
                ag_list_remove(b);
                return 1;
            }
        }
    }
    return 0;
}

int ag_face_ring_free_pcurves(AG_FACE* first, AG_LIST* list) {
    if (first == nullptr)
        return -1;
    for (AG_FACE* f : frRing(first)) {
        auto* srf = static_cast<AG_SURFACE*>(f->srf);
        for (AG_BOUNDARY* b : frRing(f->ob))
            for (AG_TEDGE* te : frRing(b->te0)) {
                auto* pc = static_cast<AG_CURVE*>(te->pedge);
                if (pc == nullptr || ag_pcurve_domain_side(pc, srf) != 0)
                    continue;
                if (AG_SPLINE* bs = ag_curve_to_spline(pc); bs != nullptr && list != nullptr)
                    ag_list_add(list, bs, 1);
            }
    }
    return 0;
}

int ag_face_ring_heal(AG_FACE* first) {
    if (first == nullptr)
        return -1;
    // Every change restarts from fresh snapshots, because healing may have freed edges, loops or
    // faces that the current ones still list. The bound ends the search in any case, also with 0.
    for (int restart = 0; restart < (1 << 16); ++restart) {
        bool changed = false;
        for (AG_FACE* f : frRing(first)) {
            for (AG_BOUNDARY* b : frRing(f->ob)) {
                for (AG_TEDGE* s : frRing(b->te0)) {
                    AG_TEDGE* w = s->twin;
                    // A twin in another loop is an ordinary shared edge, not a slit.
                    if (w == nullptr || w == s || w->owner != b)
                        continue;
                    changed = frHealSlit(first, f, b, s, w);
                    if (changed)
                        break;
                }
                if (changed)
                    break;
            }
            if (changed)
                break;
        }
        if (!changed)
            break;
    }
    return 0;
}
