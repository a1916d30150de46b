/*
 * Links chains of new trimming edges to each other and to a face's old edges at shared vertices,
 * then rebuilds the faces. ag_ffx_link_chains counts the ends at a vertex, finds the old edges
 * around it and picks the plain, seam or singular case; these sort the ends by angle, turn the
 * ring to begin at the old boundary and join neighbours. The old edges left in ote0 and ote1 tell
 * ag_ffx_faces_rebuild where to cut the old loops, so linking comes before rebuilding.
 * ag_ffx_sew_shells rebuilds both sides before merging their face rings.
 */
#include "Components/Geometry/Projection/agFfxChainLink.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLoops.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agDirInCorner.h"
#include "Components/Geometry/Projection/agTrimServices.h"
#include "Components/Geometry/Surfaces/agEdgeContinuity.h"
#include "Components/Geometry/Surfaces/agShellOrient.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr int kChainLinkWalkLimit = 1 << 20;

// The routine number goes into *status only when ag_status left it at 0, so callers testing for
// non-zero see the failure either way, and an earlier code is not overwritten here.
void chainLinkReport(int routine, int sub, int* status) {
    ag_status(routine, sub, 904, 2, status);
    if (status != nullptr && *status == 0)
        *status = routine;
}

template <class T> std::vector<T*> chainLinkMembers(T* head) {
    return agring::members(head, kChainLinkWalkLimit);
}

// One chain end: side 0 the start, 1 the end.
struct ChainLinkEnd {
    // Goes stale when a join frees this node, so a list of ends kept across joins has to be turned
    // to the surviving chain.
    AG_TEDL_CHAIN* chain;
    int side;
};

// A chain without a record at that end gives -1, which fails the callers' comparison with any
// non-negative vertex id.
int chainLinkEndId(const ChainLinkEnd& e) {
    if (e.side == 0)
        return e.chain->first != nullptr ? e.chain->first->V_id0 : -1;
    return e.chain->last != nullptr ? e.chain->last->V_id1 : -1;
}

// The parameter curve of the end's new tedge and its parameter there.
bool chainLinkEndCurve(const ChainLinkEnd& e, void** curve, double* t) {
    AG_TEDL* d = e.side == 0 ? e.chain->first : e.chain->last;
    if (d == nullptr || d->te == nullptr || d->te->pedge == nullptr)
        return false;
    // A chain's start is read at the lower bound of its first pedge and its end at the upper bound
    // of its last. The outputs are written only when the domain was found.
    double dom[2];
    if (ag_domain(d->te->pedge, dom) != 0)
        return false;
    *curve = d->te->pedge;
    *t = e.side == 0 ? dom[0] : dom[1];
    return true;
}

// Before and after edges at a vertex from a kept start edge (atEnd 0) or
// end edge (1) E and its parameter.
void chainLinkOldEdges(AG_TEDGE* E, double t, int atEnd, int flip, AG_TEDGE** before,
                       AG_TEDGE** after) {
    // The result is either (E, E->next) or (E->prev, E). E is the edge before when the side is
    // non-zero on an unflipped face or zero on a flipped one, and the edge after in the other two
    // cases. Both values of atEnd lead to the same pairs.
    const bool holds = ag_tedge_param_side(t, E) != 0;
    const bool f = flip != 0;
    if (atEnd == 0) {
        if (holds) {
            *after = f ? E : E->next;
            *before = f ? E->prev : E;
        } else {
            *after = f ? E->next : E;
            *before = f ? E : E->prev;
        }
    } else {
        if (holds) {
            *before = f ? E->prev : E;
            *after = f ? E : E->next;
        } else {
            *before = f ? E : E->prev;
            *after = f ? E->next : E;
        }
    }
}

// Frees the node alone. The records between first and last live on, since a join hands them to the
// other chain.
void chainLinkFreeNode(AG_TEDL_CHAIN** node) {
    ag_dealloc(node, sizeof(AG_TEDL_CHAIN));
}

} // namespace

AG_TEDL_CHAIN* ag_tedl_chain_new(AG_TEDL_CHAIN** list, AG_TEDL* first, AG_TEDL* last) {
    auto* c = static_cast<AG_TEDL_CHAIN*>(ag_alloc(sizeof(AG_TEDL_CHAIN)));
    if (c == nullptr)
        return nullptr;
    c->first = first;
    c->last = last;
    // A null list gives a free-standing ring of one; an empty list also takes the new node as its
    // head.
    if (list == nullptr || *list == nullptr) {
        c->next = c->prev = c;
        if (list != nullptr)
            *list = c;
        return c;
    }
    AG_TEDL_CHAIN* head = *list;
    // The head's prev is the tail, so chains stay in the order of their making and *list does not
    // move.
    c->prev = head->prev;
    c->next = head;
    head->prev->next = c;
    head->prev = c;
    return c;
}

AG_FFX_FACE_WORK* ag_ffx_face_work_new(AG_FFX_FACE_WORK** list, AG_FACE* face,
                                       AG_TEDL_CHAIN* chains) {
    auto* w = static_cast<AG_FFX_FACE_WORK*>(ag_alloc(sizeof(AG_FFX_FACE_WORK)));
    if (w == nullptr)
        return nullptr;
    // The chains ring is taken over as it is, and ag_ffx_face_work_free later frees its nodes
    // together with this item.
    w->face = face;
    w->chains = chains;
    if (list == nullptr || *list == nullptr) {
        w->next = w->prev = w;
        if (list != nullptr)
            *list = w;
        return w;
    }
    AG_FFX_FACE_WORK* head = *list;
    w->prev = head->prev;
    w->next = head;
    head->prev->next = w;
    head->prev = w;
    return w;
}

void ag_ffx_face_work_free(AG_FFX_FACE_WORK** list) {
    if (list == nullptr || *list == nullptr)
        return;
    // Frees the work items and their chain nodes, but not the faces or the records the chains
    // point to.
    for (AG_FFX_FACE_WORK* w : chainLinkMembers(*list)) {
        for (AG_TEDL_CHAIN* c : chainLinkMembers(w->chains))
            chainLinkFreeNode(&c);
        ag_dealloc(&w, sizeof(AG_FFX_FACE_WORK));
    }
    *list = nullptr;
}

int ag_tedl_vertex_ends(int d, AG_TEDL_CHAIN* chain, int flip, AG_FACE* face, AG_TEDGE** before,
                        AG_TEDGE** after, int* seam, int* singular, int* status) {
    *before = *after = nullptr;
    *seam = *singular = 0;
    if (chain == nullptr) {
        chainLinkReport(7745, 1, status);
        return 0;
    }
    int n = 0;
    AG_TEDGE* startEdge = nullptr;
    double t0 = 0;
    AG_TEDGE* endEdge = nullptr;
    double t1 = 0;
    // Starts and ends are counted apart, so a chain closed at d adds 2. The walk begins at the
    // given chain and goes around its ring, so any member can be passed in. Only the first start
    // and the first end with an old edge supply one.
    for (AG_TEDL_CHAIN* c : chainLinkMembers(chain)) {
        if (c->first == nullptr || c->last == nullptr) {
            chainLinkReport(7745, 2, status);
            return 0;
        }
        if (c->first->V_id0 == d) {
            ++n;
            if (startEdge == nullptr && c->first->ote0 != nullptr) {
                startEdge = c->first->ote0;
                t0 = c->first->t0;
            }
        }
        if (c->last->V_id1 == d) {
            ++n;
            if (endEdge == nullptr && c->last->ote1 != nullptr) {
                endEdge = c->last->ote1;
                t1 = c->last->t1;
            }
        }
    }
    // A start's old edge is preferred to an end's. With neither, before and after stay null, which
    // ag_chain_ends_at_vertex takes as no old boundary at this vertex.
    if (startEdge != nullptr)
        chainLinkOldEdges(startEdge, t0, 0, flip, before, after);
    else if (endEdge != nullptr)
        chainLinkOldEdges(endEdge, t1, 1, flip, before, after);
    // Either neighbour is enough to mark the vertex singular, and ag_ffx_link_chains tests that
    // mark before the seam bits.
    for (AG_TEDGE* e : {*before, *after})
        if (e != nullptr && e->pedge != nullptr && ag_tedge_edge(e) == nullptr)
            *singular = 1;
    auto* srf = face != nullptr ? static_cast<AG_SURFACE*>(face->srf) : nullptr;
    // Tests where the edge before ends in (u, v): bit 1 for a u bound, bit 2 for a v bound. With
    // formu and formv both positive and a domain of 0 to 1 each way, an end at (1, 0.5) gives 1
    // and one at (1, 0) gives 3. A failed evaluation leaves 0.
    if (srf != nullptr && *before != nullptr && (srf->formu > 0 || srf->formv > 0)) {
        double dom[2], uv[2], ud[2], vd[2];
        if (ag_domain((*before)->pedge, dom) == 0 &&
            ag_eval_point(dom[1], (*before)->pedge, uv) >= 0 && ag_srf_domain(srf, ud, vd) == 0) {
            if (srf->formu > 0 && (std::fabs(uv[0] - ud[0]) <= ag_tol_param ||
                                   std::fabs(uv[0] - ud[1]) <= ag_tol_param))
                *seam |= 1;
            if (srf->formv > 0 && (std::fabs(uv[1] - vd[0]) <= ag_tol_param ||
                                   std::fabs(uv[1] - vd[1]) <= ag_tol_param))
                *seam |= 2;
        }
    }
    return n;
}

// Appends Y to X: X's last edge and record are tied to Y's first, and the two old edges at the
// joint are cleared because the joint no longer meets the old boundary. The surviving node then
// runs from X's first record to Y's last. Both chains need a first and a last record.
AG_TEDL_CHAIN* ag_chains_join(AG_TEDL_CHAIN* X, AG_TEDL_CHAIN* Y, AG_TEDL_CHAIN** list,
                              AG_TEDL_CHAIN** removed) {
    if (removed != nullptr)
        *removed = nullptr;
    AG_TEDL* xl = X->last;
    AG_TEDL* yf = Y->first;
    if (xl->te != nullptr && yf->te != nullptr) {
        xl->te->next = yf->te;
        yf->te->prev = xl->te;
    }
    xl->next = yf;
    yf->prev = xl;
    xl->ote1 = nullptr;
    yf->ote0 = nullptr;
    // Joining a chain to itself closes it into a loop; no node is freed and the list stays as it
    // is.
    if (X == Y)
        return X;
    AG_TEDL_CHAIN* gone = nullptr;
    AG_TEDL_CHAIN* kept = nullptr;
    // If one of the two nodes heads *list, that one survives, so the caller's list pointer stays
    // valid. With neither at the head, Y survives. Pointers to the other node are stale after the
    // call.
    if (list != nullptr && X == *list) {
        X->last = Y->last;
        gone = Y;
        kept = X;
    } else {
        Y->first = X->first;
        gone = X;
        kept = Y;
    }
    gone->first = gone->last = nullptr;
    gone->prev->next = gone->next;
    gone->next->prev = gone->prev;
    if (list != nullptr && *list == gone)
        *list = gone->next != gone ? gone->next : nullptr;
    // The node is freed just below, so this address serves for comparing with stored pointers and
    // must not be read through.
    if (removed != nullptr)
        *removed = gone;
    chainLinkFreeNode(&gone);
    return kept;
}

int ag_chain_end_order(AG_TEDL_CHAIN* nChain, int nSide, AG_TEDL_CHAIN* bChain, int bSide,
                       AG_TEDL_CHAIN* cChain, int cSide, int* status) {
    void *cn = nullptr, *cb = nullptr, *cc = nullptr;
    double tn = 0, tb = 0, tc = 0;
    if (!chainLinkEndCurve({nChain, nSide}, &cn, &tn) ||
        !chainLinkEndCurve({bChain, bSide}, &cb, &tb) ||
        !chainLinkEndCurve({cChain, cSide}, &cc, &tc)) {
        chainLinkReport(7740, 1, status);
        return 0;
    }
    int onA = 0, onB = 0, st = 0;
    // The corner is spanned by C's curve as its first side and B's as its second, so onA speaks of
    // C and onB of B.
    const int r = ag_curve_dir_in_corner(nSide == 1 ? 1 : 0, nullptr, 0, tn, cn, cSide == 0 ? 1 : 0,
                                         tc, cc, bSide == 1 ? 1 : 0, tb, cb, &onA, &onB, &st);
    if (r < 0) {
        chainLinkReport(7740, 1, status);
        return 0;
    }
    // The codes chainLinkSort works with: 0 outside the corner, 1 strictly inside it, -1 along C,
    // -2 along B, -3 along both.
    if (r == 0)
        return 0;
    if (onA != 0 && onB != 0)
        return -3;
    if (onA != 0)
        return -1;
    if (onB != 0)
        return -2;
    return 1;
}

namespace {

// Insertion sort of the ends by angular order (one attempt per element).
bool chainLinkSort(std::vector<ChainLinkEnd>& ends, int* status) {
    const size_t n = ends.size();
    // One or two ends have a single cyclic order, so there is nothing to sort.
    if (n <= 2)
        return true;
    size_t q = 1; // index of the sorted part's last element
    for (size_t i = 2; i < n; ++i) {
        if (q + 1 >= n)
            break;
        const size_t ni = q + 1;
        const ChainLinkEnd N = ends[ni];
        bool placed = false;
        // ends[0] to ends[q] are in order already. The next end N is tried in the corner of each
        // neighbouring pair (j, j + 1) of that part, until one takes it.
        for (size_t j = 0; j + 1 <= q && !placed; ++j) {
            const ChainLinkEnd R = ends[j];
            const ChainLinkEnd B = ends[j + 1];
            int st = 0;
            const int r =
                ag_chain_end_order(N.chain, N.side, B.chain, B.side, R.chain, R.side, &st);
            if (st != 0) {
                chainLinkReport(7737, 1, status);
                return false;
            }
            if (r == 0)
                continue;
            placed = true;
            size_t target = n; // insert N before this index
            // Strictly inside, N goes between R and B. Along one of them, a chain end goes right
            // after it and a chain start right before it. With j = 0 and N along R, an end goes to
            // index 1 and a start to index 0.
            if (r > 0)
                target = j + 1;
            else if (r == -1)
                target = N.side == 1 ? j + 1 : j;
            else if (r == -2)
                target = N.side == 1 ? j + 2 : j + 1;
            else if (R.side == 1)
                std::swap(ends[j], ends[j + 1]);
            if (target != n && target != ni) {
                // target lies below ni here, so erasing N first does not shift the place it is
                // inserted at.
                ends.erase(ends.begin() + static_cast<long>(ni));
                ends.insert(ends.begin() + static_cast<long>(target), N);
                ++q;
            }
        }
        // No corner between neighbours holds N, so it belongs in the one left over, from the last
        // sorted end round to the first. That is where it already stands.
        if (!placed)
            q = ni;
    }
    return true;
}

// Index of the end the old boundary passes (the ring's first element).
bool chainLinkStart(AG_TEDGE* E, std::vector<ChainLinkEnd>& ends, int* status) {
    const size_t n = ends.size();
    if (n <= 1)
        return true;
    size_t sel = n;
    // With no old edge the ring only has to begin with a chain end, so that the (end, start) pairs
    // fall right: index 0 when that is an end, otherwise index 1.
    if (E == nullptr) {
        sel = ends[0].side == 0 ? 1 : 0;
    } else {
        // The records' own flags settle the matter before any geometry: a flagged start becomes
        // the last element, a flagged end the first.
        for (size_t i = 0; i < n && sel == n; ++i) {
            const ChainLinkEnd& e = ends[i];
            if (e.side == 0 && e.chain->first->eonf0 != 0)
                sel = (i + 1) % n;
            else if (e.side == 1 && e.chain->last->eonf1 != 0)
                sel = i;
        }
        double dom[2];
        bool bothLast = false;
        size_t p = 0;
        if (sel == n && E->pedge != nullptr && ag_domain(E->pedge, dom) == 0) {
            // Otherwise the old edge's direction at its end is tested in the corner of each
            // neighbouring pair P, Q, going around the ring from index 0.
            for (size_t k = 0; k < n && sel == n; ++k) {
                const ChainLinkEnd& P = ends[p];
                const ChainLinkEnd& Q = ends[(p + 1) % n];
                void *cp = nullptr, *cq = nullptr;
                double tp = 0, tq = 0;
                if (!chainLinkEndCurve(P, &cp, &tp) || !chainLinkEndCurve(Q, &cq, &tq)) {
                    chainLinkReport(7741, 1, status);
                    return false;
                }
                int onA = 0, onB = 0, st = 0;
                const int r =
                    ag_curve_dir_in_corner(1, nullptr, 0, dom[1], E->pedge, P.side == 0 ? 1 : 0, tp,
                                           cp, Q.side == 1 ? 1 : 0, tq, cq, &onA, &onB, &st);
                if (r < 0) {
                    chainLinkReport(7741, 1, status);
                    return false;
                }
                bothLast = r == 1 && onA != 0 && onB != 0;
                if (r == 0) {
                    // The old edge is not in this corner, so go on to the next pair; p wraps so
                    // that the last corner runs back to the first end.
                    p = (p + 1) % n;
                } else if (onA == 0 && onB == 0) {
                    // Strictly between P and Q, the old boundary parts the ring there: Q comes
                    // first and P last.
                    sel = (p + 1) % n;
                } else if (onB != 0 && onA == 0) {
                    // When the old edge runs along one side alone, that side must be a chain end,
                    // which then becomes the first element; a chain start there is an error.
                    if (Q.side == 0) {
                        chainLinkReport(7741, 2, status);
                        return false;
                    }
                    sel = (p + 1) % n;
                } else if (onA != 0 && onB == 0) {
                    if (P.side == 0) {
                        chainLinkReport(7741, 2, status);
                        return false;
                    }
                    sel = p;
                } else if (n == 2) {
                    // Two ends along the old edge: the start goes first and the end last, so that
                    // chainLinkLink gives each its old edge.
                    sel = P.side == 0 ? p : (p + 1) % n;
                }
            }
        }
        // No place chosen is an error, unless the last test found the old edge along both sides.
        // Then the ring begins at p when a chain start is there, otherwise one place earlier,
        // wrapping to n - 1 when p is 0.
        if (sel == n) {
            if (!bothLast) {
                chainLinkReport(7741, 3, status);
                return false;
            }
            sel = ends[p].side == 1 ? (p + n - 1) % n : p;
        }
    }
    // A rotation keeps the cyclic order the sort has found and changes only where it begins.
    std::rotate(ends.begin(), ends.begin() + static_cast<long>(sel), ends.end());
    return true;
}

// Links sorted ends: a leading start takes the old edge before, a trailing
// end the old edge after, the others join as (end, start) pairs.
bool chainLinkLink(std::vector<ChainLinkEnd> ends, AG_TEDL_CHAIN** list, AG_TEDGE* B0, AG_TEDGE* B1,
                   int* status) {
    if (ends.empty())
        return true;
    // For start a, end b, start c, end d: a takes B0, d takes B1, and b's chain is joined on into
    // c's. A lone start takes B0 and leaves nothing to pair.
    const ChainLinkEnd lastEnd = ends.back();
    if (ends.front().side == 0) {
        ends.front().chain->first->ote0 = B0;
        ends.erase(ends.begin());
    }
    if (!ends.empty() && lastEnd.side == 1 && ends.back().chain == lastEnd.chain &&
        ends.back().side == 1) {
        ends.back().chain->last->ote1 = B1;
        ends.pop_back();
    }
    for (size_t i = 0; i + 1 < ends.size(); i += 2) {
        if (ends[i].side != 1 || ends[i + 1].side != 0) {
            chainLinkReport(7738, 1, status);
            return false;
        }
        AG_TEDL_CHAIN* removed = nullptr;
        AG_TEDL_CHAIN* kept = ag_chains_join(ends[i].chain, ends[i + 1].chain, list, &removed);
        // The joined-away node is freed by now, and its other end may still wait in a later pair,
        // so those entries are turned to the kept chain before they are used.
        if (removed != nullptr)
            for (size_t k = i + 2; k < ends.size(); ++k)
                if (ends[k].chain == removed)
                    ends[k].chain = kept;
    }
    // An odd number leaves one end without a partner. The pairs joined before it stay joined.
    if (ends.size() % 2 != 0) {
        chainLinkReport(7738, 1, status);
        return false;
    }
    return true;
}

} // namespace

void ag_chain_ends_at_vertex(int d, AG_TEDL_CHAIN* chain, AG_TEDL_CHAIN** list, int n,
                             AG_TEDGE* before, AG_TEDGE* after, int* status) {
    // Sorting by angle is needed when an old edge bounds the vertex or when the number of ends is
    // not two. Exactly two ends away from the old boundary have one way to join, handled below.
    if (n != 2 || before != nullptr) {
        std::vector<ChainLinkEnd> ends;
        for (AG_TEDL_CHAIN* c : chainLinkMembers(chain))
            for (int side = 0; side < 2; ++side)
                if (chainLinkEndId({c, side}) == d)
                    ends.push_back({c, side});
        // n is the caller's count; when the list no longer agrees with it, nothing has been
        // changed yet.
        if (static_cast<int>(ends.size()) != n) {
            chainLinkReport(7734, 1, status);
            return;
        }
        int st = 0;
        if (!chainLinkSort(ends, &st) || !chainLinkStart(before, ends, &st)) {
            chainLinkReport(7734, 2, status);
            return;
        }
        if (!chainLinkLink(ends, list, before, after, &st))
            chainLinkReport(7734, 3, status);
        return;
    }
    // Both ends belong to this one chain, so it closes on itself.
    if (chain->first->V_id0 == d && chain->last->V_id1 == d) {
        ag_chains_join(chain, chain, list, nullptr);
        return;
    }
    // Here the two ends belong to different chains. The join has to run from an end into a start,
    // so the order of the arguments depends on which of the two this chain has at d. Two starts or
    // two ends find no partner and are reported.
    for (AG_TEDL_CHAIN* c : chainLinkMembers(chain)) {
        if (c == chain)
            continue;
        if (chain->last->V_id1 == d && c->first->V_id0 == d) {
            ag_chains_join(chain, c, list, nullptr);
            return;
        }
        if (chain->first->V_id0 == d && c->last->V_id1 == d) {
            ag_chains_join(c, chain, list, nullptr);
            return;
        }
    }
    chainLinkReport(7734, 4, status);
}

namespace {

// The next (forward) or previous edge around the loop that has a 3-D curve;
// on a flipped face the loop's sense runs the other way.
AG_TEDGE* chainLinkLoopStep(AG_TEDGE* e, bool forward, bool flip) {
    // Gives null, not e, when no other edge of the loop has a 3-D curve.
    if (e == nullptr)
        return nullptr;
    const bool useNext = forward != flip;
    AG_TEDGE* x = useNext ? e->next : e->prev;
    for (int n = 0; x != nullptr && x != e && n < kChainLinkWalkLimit; ++n) {
        if (ag_tedge_edge(x) != nullptr)
            return x;
        x = useNext ? x->next : x->prev;
    }
    return nullptr;
}

// The (u, v) where the end's new edge ends (starts, for a chain start).
bool chainLinkEndUv(const ChainLinkEnd& e, double* uv) {
    void* c = nullptr;
    double t = 0;
    // An infinite or undefined coordinate counts as a failure, so it does not reach the comparison
    // with the domain's bounds.
    return chainLinkEndCurve(e, &c, &t) && ag_eval_point(t, c, uv) >= 0 && std::isfinite(uv[0]) &&
           std::isfinite(uv[1]);
}

// 1 when x lies on the requested side of [lo, hi] (0 the first end, 1 the
// last, -1 anywhere).
bool chainLinkSeamSide(double x, double lo, double hi, int side) {
    if (side < 0)
        return true;
    // The test is one-sided: a value that lies past the bound counts as being on it.
    return side == 0 ? x - lo < ag_tol_param : hi - x < ag_tol_param;
}

// The ends at vertex d whose new edges end on the requested sides of a
// closed surface's domain, in list order (a chain's start before its end),
// and the old edges before and after them. The before edge comes from the
// first gathered start with an old edge, the after edge from the first
// such end; each side also gives a spare for the other, used when only
// starts or only ends were gathered.
std::vector<ChainLinkEnd> chainLinkSeamEnds(AG_FACE* face, int d, AG_TEDL_CHAIN* list, int uSide,
                                            int vSide, AG_TEDGE** before, AG_TEDGE** after) {
    *before = *after = nullptr;
    std::vector<ChainLinkEnd> ends;
    auto* srf = face != nullptr ? static_cast<AG_SURFACE*>(face->srf) : nullptr;
    double ud[2], vd[2];
    // The empty list is harmless to the callers' next steps: sorting, choosing the start and
    // linking each take it as nothing to do.
    if (srf == nullptr || ag_srf_domain(srf, ud, vd) != 0)
        return ends;
    const bool flip = face->flipnorm != 0;
    AG_TEDGE* spareBefore = nullptr;
    AG_TEDGE* spareAfter = nullptr;
    bool haveStart = false, haveEnd = false;
    for (AG_TEDL_CHAIN* c : chainLinkMembers(list)) {
        for (int side = 0; side < 2; ++side) {
            const ChainLinkEnd e{c, side};
            double uv[2];
            if (chainLinkEndId(e) != d || !chainLinkEndUv(e, uv))
                continue;
            if (!chainLinkSeamSide(uv[0], ud[0], ud[1], uSide) ||
                !chainLinkSeamSide(uv[1], vd[0], vd[1], vSide))
                continue;
            // The end is gathered even when it has no old edge; the missing edge just means it
            // says nothing about before and after.
            ends.push_back(e);
            AG_TEDL* tl = side == 0 ? c->first : c->last;
            AG_TEDGE* E = side == 0 ? tl->ote0 : tl->ote1;
            if (E == nullptr)
                continue;
            const double t = side == 0 ? tl->t0 : tl->t1;
            const bool holds = ag_tedge_param_side(t, E) != 0;
            // Gives the same pair as chainLinkOldEdges, but passes over neighbours without a 3-D
            // curve. The step turns its direction with flip and the swap then exchanges the roles:
            // on a flipped face with a non-zero side, the edge before is the one behind E in the
            // ring and the edge after is E.
            if (side == 0 && !haveStart) {
                haveStart = true;
                *before = holds ? E : chainLinkLoopStep(E, false, flip);
                spareAfter = holds ? chainLinkLoopStep(E, true, flip) : E;
                if (flip)
                    std::swap(*before, spareAfter);
            } else if (side == 1 && !haveEnd) {
                haveEnd = true;
                *after = holds ? chainLinkLoopStep(E, true, flip) : E;
                spareBefore = holds ? E : chainLinkLoopStep(E, false, flip);
                if (flip)
                    std::swap(*after, spareBefore);
            }
        }
    }
    if (*before == nullptr)
        *before = spareBefore;
    if (*after == nullptr)
        *after = spareAfter;
    return ends;
}

// The old edges before and after the end's vertex, from the end's own old
// edge; false when it has none.
bool chainLinkEndOldEdges(const ChainLinkEnd& e, int flip, AG_TEDGE** before, AG_TEDGE** after) {
    AG_TEDL* tl = e.side == 0 ? e.chain->first : e.chain->last;
    AG_TEDGE* E = e.side == 0 ? tl->ote0 : tl->ote1;
    *before = *after = nullptr;
    if (E == nullptr)
        return false;
    chainLinkOldEdges(E, e.side == 0 ? tl->t0 : tl->t1, e.side, flip, before, after);
    return true;
}

// One end as its record and side: records outlive the chain nodes that
// joins free.
struct ChainLinkEndRecord {
    AG_TEDL* tedl;
    int side;
    // The side is part of the comparison because in a chain of one record both ends name the same
    // record.
    bool operator==(const ChainLinkEndRecord&) const = default;
};

ChainLinkEndRecord chainLinkRecordOf(const ChainLinkEnd& e) {
    return {e.side == 0 ? e.chain->first : e.chain->last, e.side};
}

// The ends of one corner (old edge after `after`) collected, sorted from
// `before` and linked; the collected ends go to *taken. 0, or the failed
// step (1 collecting, 2 count, 3 sorting, 4 linking).
int chainLinkCorner(int d, int flip, AG_TEDL_CHAIN** list, int n, AG_TEDGE* before, AG_TEDGE* after,
                    std::vector<ChainLinkEndRecord>* taken) {
    std::vector<ChainLinkEnd> ends;
    for (AG_TEDL_CHAIN* c : chainLinkMembers(*list))
        for (int side = 0; side < 2; ++side) {
            int st = 0;
            // Of all ends at d, those whose own old edge after the vertex is `after` make up this
            // corner. Ends without an old edge are left out.
            const int r = ag_chain_end_after_edge(side, c, d, after, flip, &st);
            if (st != 0)
                return 1;
            if (r != 0)
                ends.push_back({c, side});
        }
    if (static_cast<int>(ends.size()) != n)
        return 2;
    // Noted before linking, because a join frees chain nodes and clears the old edges by which
    // these ends were found.
    if (taken != nullptr)
        for (const ChainLinkEnd& e : ends)
            taken->push_back(chainLinkRecordOf(e));
    int st = 0;
    if (!chainLinkSort(ends, &st) || !chainLinkStart(before, ends, &st))
        return 3;
    if (!chainLinkLink(ends, list, before, after, &st))
        return 4;
    return 0;
}

} // namespace

void ag_chain_ends_on_seam(int seam, AG_TEDL_CHAIN** list, int* status, AG_FACE* face, int d) {
    // (u side, v side) pairs; -1 accepts either side.
    std::vector<std::pair<int, int>> pairs;
    // The bits set by ag_tedl_vertex_ends: 3 visits the four corners of the domain, 2 its two v
    // bounds, 1 its two u bounds. Any other value leaves the list empty and nothing is linked.
    if (seam == 3)
        pairs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    else if (seam == 2)
        pairs = {{-1, 0}, {-1, 1}};
    else if (seam == 1)
        pairs = {{0, -1}, {1, -1}};
    if (list == nullptr)
        return;
    for (const auto& [us, vs] : pairs) {
        if (*list == nullptr)
            return;
        AG_TEDGE *before = nullptr, *after = nullptr;
        // The ends are gathered afresh for each side, since the joins made for the side before may
        // have freed nodes or moved *list.
        std::vector<ChainLinkEnd> ends = chainLinkSeamEnds(face, d, *list, us, vs, &before, &after);
        int st = 0;
        if (!chainLinkSort(ends, &st) || !chainLinkStart(before, ends, &st)) {
            chainLinkReport(7735, 2, status);
            return;
        }
        if (!chainLinkLink(ends, list, before, after, &st)) {
            chainLinkReport(7735, 3, status);
            return;
        }
    }
}

int ag_chain_end_after_edge(int side, AG_TEDL_CHAIN* chain, int d, AG_TEDGE* ref, int flip,
                            int* status) {
    if (chain == nullptr || chain->first == nullptr || chain->last == nullptr) {
        chainLinkReport(7793, 1, status);
        return 0;
    }
    const ChainLinkEnd e{chain, side};
    // Another vertex here, or no old edge below, is an ordinary 0. Status is set only for a broken
    // chain or an old edge that is not linked on both sides.
    if (chainLinkEndId(e) != d)
        return 0;
    AG_TEDL* tl = side == 0 ? chain->first : chain->last;
    AG_TEDGE* E = side == 0 ? tl->ote0 : tl->ote1;
    if (E == nullptr)
        return 0;
    // The old edges are found by stepping from E to its neighbours, so both links must be there.
    if (E->next == nullptr || E->prev == nullptr) {
        chainLinkReport(7793, 2, status);
        return 0;
    }
    AG_TEDGE *before = nullptr, *after = nullptr;
    chainLinkEndOldEdges(e, flip, &before, &after);
    return after != nullptr && after == ref ? 1 : 0;
}

int ag_chain_corner_count(int d, int side, AG_TEDL_CHAIN* chain, int flip, double* uv,
                          AG_TEDGE** before, AG_TEDGE** after, int* status) {
    *before = *after = nullptr;
    if (chain == nullptr || chain->first == nullptr || chain->last == nullptr) {
        chainLinkReport(7792, 1, status);
        return 0;
    }
    const ChainLinkEnd e{chain, side};
    if (chainLinkEndId(e) != d || !chainLinkEndOldEdges(e, flip, before, after)) {
        chainLinkReport(7792, 2, status);
        return 0;
    }
    if (*before == nullptr || *after == nullptr || (*before)->pedge == nullptr) {
        chainLinkReport(7792, 3, status);
        return 0;
    }
    double dom[2];
    // uv is where the edge before the vertex ends. ag_chain_ends_singular tells corners apart by
    // it, as the vertex id alone is the same for all of them.
    if (ag_domain((*before)->pedge, dom) != 0 || ag_eval_point(dom[1], (*before)->pedge, uv) < 0 ||
        !std::isfinite(uv[0]) || !std::isfinite(uv[1])) {
        chainLinkReport(7792, 4, status);
        return 0;
    }
    // The given end is counted here and skipped in the loop, so 1 means that it is alone in its
    // corner.
    int n = 1;
    for (AG_TEDL_CHAIN* c : chainLinkMembers(chain))
        for (int s = 0; s < 2; ++s) {
            if (c == chain && s == side)
                continue;
            int st = 0;
            n += ag_chain_end_after_edge(s, c, d, *after, flip, &st);
            if (st != 0) {
                if (status != nullptr && *status == 0)
                    *status = st;
                return 0;
            }
        }
    return n;
}

void ag_chain_ends_corner(int d, int flip, AG_TEDL_CHAIN** list, int n, AG_TEDGE* before,
                          AG_TEDGE* after, int* status) {
    if (list == nullptr || *list == nullptr) {
        chainLinkReport(7790, 1, status);
        return;
    }
    // The number of the failed step becomes the sub-code: 2, for instance, when the corner holds a
    // number of ends other than n.
    const int r = chainLinkCorner(d, flip, list, n, before, after, nullptr);
    if (r != 0)
        chainLinkReport(7790, r, status);
}

// At a singular vertex several corners of the (u, v) plane share the id d, so each is linked on
// its own. A round takes an unfinished end, counts the ends in its corner, and either gives a lone
// end its old edge or links the corner; after linking, the scan begins again from *list.
void ag_chain_ends_singular(AG_TEDL_CHAIN** list, int d, int flip, int* status) {
    if (list == nullptr)
        return;
    std::vector<std::array<double, 2>> corners; // corners linked so far
    std::vector<ChainLinkEndRecord> finished;   // ends already given their edges
    auto handled = [&](const double* uv) {
        // Corners are compared by |du| + |dv|. Two points 0.6 tolerances apart in both u and v add
        // up to 1.2 and count as different corners.
        for (const auto& c : corners)
            if (std::fabs(c[0] - uv[0]) + std::fabs(c[1] - uv[1]) < ag_tol_param)
                return true;
        return false;
    };
    // Every corner finishes at least one end, so the rescans are bounded.
    bool again = true;
    for (int pass = 0; again && pass < kChainLinkWalkLimit; ++pass) {
        again = false;
        for (AG_TEDL_CHAIN* c : chainLinkMembers(*list)) {
            for (int side = 0; side < 2 && !again; ++side) {
                AG_TEDL* tl = side == 0 ? c->first : c->last;
                if (tl == nullptr) {
                    chainLinkReport(7733, 2, status);
                    return;
                }
                const ChainLinkEnd e{c, side};
                if (chainLinkEndId(e) != d || std::find(finished.begin(), finished.end(),
                                                        chainLinkRecordOf(e)) != finished.end())
                    continue;
                double uv[2];
                AG_TEDGE *before = nullptr, *after = nullptr;
                int st = 0;
                const int n = ag_chain_corner_count(d, side, c, flip, uv, &before, &after, &st);
                if (st != 0 || n < 1) {
                    chainLinkReport(7733, 1, status);
                    return;
                }
                // This corner was linked in an earlier round, so the end is just ticked off.
                if (handled(uv)) {
                    finished.push_back(chainLinkRecordOf(e));
                    continue;
                }
                // Alone in its corner there is nothing to sort: a start takes the old edge before
                // the vertex, an end the one after it.
                if (n == 1) {
                    if (side == 0)
                        tl->ote0 = before;
                    else
                        tl->ote1 = after;
                    finished.push_back(chainLinkRecordOf(e));
                    continue;
                }
                corners.push_back({uv[0], uv[1]});
                const int r = chainLinkCorner(d, flip, list, n, before, after, &finished);
                if (r != 0) {
                    // The corner's own report goes to a local status, so that *status receives the
                    // number of this routine.
                    int cornerStatus = 0;
                    chainLinkReport(7790, r, &cornerStatus);
                    chainLinkReport(7733, 4, status);
                    return;
                }
                // Joins may have freed chain nodes: scan afresh.
                again = true;
            }
            if (again)
                break;
        }
    }
}

void ag_ffx_link_chains(AG_FFX_FACE_WORK* work, int* count, int* status) {
    // On entry a positive *count allows single ends that lack an old edge before or after them,
    // and on return it holds how many were met. With 0, or without a count, the first such end is
    // an error.
    const int a = count != nullptr ? *count : 0;
    if (count != nullptr)
        *count = 0;
    for (AG_FFX_FACE_WORK* w : chainLinkMembers(work)) {
        const int f = w->face != nullptr ? w->face->flipnorm : 0;
        // Vertex ids of this face where several ends met. They are dealt with once, and a walk
        // begun again after a join passes over them.
        std::vector<int> done;
        // Joins remove nodes: walk a snapshot and skip the freed ones.
        std::vector<AG_TEDL_CHAIN*> nodes = chainLinkMembers(w->chains);
        for (size_t i = 0; i < nodes.size(); ++i) {
            AG_TEDL_CHAIN* c = nodes[i];
            for (int side = 0; side < 2 && c != nullptr; ++side) {
                AG_TEDL* tl = side == 0 ? c->first : c->last;
                if (tl == nullptr) {
                    chainLinkReport(7732, 1, status);
                    return;
                }
                const int d = side == 0 ? tl->V_id0 : tl->V_id1;
                if (std::find(done.begin(), done.end(), d) != done.end())
                    continue;
                AG_TEDGE *before = nullptr, *after = nullptr;
                int seam = 0, singular = 0, st = 0;
                // The ring is walked from c, which need not be its head, so the ends of all this
                // face's chains are counted.
                const int n =
                    ag_tedl_vertex_ends(d, c, f, w->face, &before, &after, &seam, &singular, &st);
                if (st != 0) {
                    chainLinkReport(7732, 2, status);
                    return;
                }
                if (n > 1)
                    done.push_back(d);
                // A lone end has no chain to join: a start takes the old edge before it, an end
                // the one after it.
                if (n == 1) {
                    if (side == 0)
                        tl->ote0 = before;
                    else
                        tl->ote1 = after;
                    if (before == nullptr || after == nullptr) {
                        if (a <= 0) {
                            chainLinkReport(7732, 4, status);
                            return;
                        }
                        if (count != nullptr)
                            ++*count;
                    }
                    continue;
                }
                if (n <= 1)
                    continue;
                // Joining two chains makes the ring shorter, and that shows that the snapshot
                // holds freed nodes. A chain closed on itself frees none and leaves the snapshot
                // usable.
                const size_t before_count = chainLinkMembers(w->chains).size();
                if (singular != 0) {
                    ag_chain_ends_singular(&w->chains, d, f, &st);
                    if (st != 0) {
                        chainLinkReport(7732, 3, status);
                        return;
                    }
                } else if (seam == 0) {
                    ag_chain_ends_at_vertex(d, c, &w->chains, n, before, after, &st);
                    if (st != 0) {
                        chainLinkReport(7732, 6, status);
                        return;
                    }
                } else {
                    ag_chain_ends_on_seam(seam, &w->chains, &st, w->face, d);
                    if (st != 0) {
                        chainLinkReport(7732, 5, status);
                        return;
                    }
                }
                if (chainLinkMembers(w->chains).size() != before_count) {
                    // Nodes were freed: carry on from a fresh snapshot.
                    std::vector<AG_TEDL_CHAIN*> now = chainLinkMembers(w->chains);
                    nodes = now;
                    // The largest size_t wraps to 0 at the loop's ++i, so the fresh snapshot is
                    // walked from its first node. Clearing c ends the loop over sides, as c may be
                    // a freed node.
                    i = static_cast<size_t>(-1);
                    c = nullptr;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Rebuilding faces

namespace {

// Straight old and new edges meet exactly: the old edge's end moves onto
// the new edge's and the gap joins both tolerances.
void chainRebuildSnap(AG_TEDGE* old, AG_TEDGE* nu, int oldAtEnd) {
    auto* oe = static_cast<AG_CURVE*>(old->edge);
    auto* ne = static_cast<AG_CURVE*>(ag_tedge_edge(nu));
    // Any pair that is not straight on both sides keeps its gap and its tolerances.
    if (oe == nullptr || ne == nullptr || oe->nbs != 1 || ne->nbs != 1 || oe->bs0->m != 1 ||
        ne->bs0->m != 1 || oe->bs0->rat != 0 || ne->bs0->rat != 0)
        return;
    // The old edge meets the new one at its end in the loop's sense.
    const bool useFirst = (old->revedge != 0) == (oldAtEnd != 0);
    AG_CNODE* oc = useFirst ? oe->bs0->node0 : oe->bs0->noden;
    double nd[2], Q[3];
    const bool newAtStart = oldAtEnd != 0;
    if (oc == nullptr || oc->Pw == nullptr || ag_domain(ne, nd) != 0)
        return;
    // The new edge is met at its opposite end: for oldAtEnd 1, an unreversed new edge gives its
    // point at nd[0] and a reversed one at nd[1].
    const double tq = (nu->revedge != 0) == newAtStart ? nd[1] : nd[0];
    if (ag_eval_point(tq, ne, Q) < 0)
        return;
    double g = 0;
    for (int i = 0; i < 3; ++i)
        g += (oc->Pw[i] - Q[i]) * (oc->Pw[i] - Q[i]);
    g = std::sqrt(g);
    for (int i = 0; i < 3; ++i)
        oc->Pw[i] = Q[i];
    // The stored boxes still describe the line before the move, so they are turned inside out,
    // with min 1 above max -1.
    if (oe->bs0->box != nullptr)
        oe->bs0->box->min[0] = 1, oe->bs0->box->max[0] = -1;
    if (oe->box != nullptr)
        oe->box->min[0] = 1, oe->box->max[0] = -1;
    // The twin lies on the same moved line, so it is widened too. A tolerance of 0.001 and a gap
    // of 0.002 give 0.003, or ag_tol_point when that is larger. Gaps up to ag_eps10 change
    // nothing.
    if (g > ag_eps10)
        for (AG_TEDGE* e : {old, old->twin}) {
            if (e == nullptr)
                continue;
            e->e_tol = std::max(e->e_tol + g, ag_tol_point);
            e->pe_tol = std::max(e->pe_tol + g, ag_tol_point);
        }
}

void chainRebuildToSpare(AG_BOUNDARY* b, AG_BOUNDARY* B0, AG_BOUNDARY** spare, bool* touched) {
    if (b == nullptr)
        return;
    // The face's first boundary is not put among the spares; the flag tells the caller that its
    // loop was cut.
    if (b == B0) {
        *touched = true;
        return;
    }
    // A boundary cut by several chains comes here more than once and must be moved only the first
    // time.
    for (AG_BOUNDARY* s : chainLinkMembers(*spare))
        if (s == b)
            return;
    ag_boundary_move_to_ring(b, spare);
}

// Every loop of the new-edge list becomes a boundary (a spare one holding
// the loop when there is one) filed in the tree. Status 1 a clockwise /
// counter-clockwise verdict missing, 2 a failed probe, 3 a failed filing.
void chainRebuildLoops(int* status, AG_RING_ITEM** newEdges, AG_BOUNDARY** spare,
                       AG_LOOP_NODE* tree) {
    for (AG_RING_ITEM* it : chainLinkMembers(*newEdges)) {
        auto* e = static_cast<AG_TEDGE*>(it->item);
        const std::vector<AG_TEDGE*> loop = chainLinkMembers(e);
        AG_BOUNDARY* b = nullptr;
        // The splicing step points a cut boundary's te0 at a new edge, and that is how the
        // boundary is found again from the loop it now bounds.
        for (AG_BOUNDARY* s : chainLinkMembers(*spare))
            if (std::find(loop.begin(), loop.end(), s->te0) != loop.end()) {
                b = s;
                break;
            }
        if (b != nullptr) {
            // Taken out of the spares so that no later loop can claim it; the head moves on, or
            // becomes null when this was the last one.
            if (*spare == b)
                *spare = b->next != b ? b->next : nullptr;
            b->prev->next = b->next;
            b->next->prev = b->prev;
            b->next = b->prev = b;
            b->owner = nullptr;
        } else {
            b = ag_boundary_new(nullptr, nullptr, nullptr, 0, e);
            if (b == nullptr) {
                *status = 3;
                return;
            }
        }
        b->te0 = e;
        // Each edge must name its new boundary: the rebuild later compares te0->owner with a
        // boundary to see whether its loop went elsewhere.
        for (AG_TEDGE* x : loop)
            x->owner = b;
        if (b->box != nullptr)
            b->box->min[0] = 1, b->box->max[0] = -1;
        int err = 0;
        const int v = ag_boundary_orientation_probe(b, &err);
        if (err != 0) {
            *status = 2;
            return;
        }
        if (v < 0) {
            *status = 1;
            return;
        }
        b->btype = v;
        AG_LOOP_NODE* node = ag_loop_node_new(nullptr, nullptr, v == 0 ? 1 : 0, b, nullptr);
        int st = 0;
        ag_loop_tree_insert(node, tree, &st);
        if (node == nullptr || st != 0) {
            *status = 3;
            return;
        }
    }
    // Reached only when every loop has been filed. After a failure the list is still there and the
    // caller frees it.
    ag_ring_free(newEdges);
}

// Frees the nodes of a tree (not their boundaries) after a failure.
void chainRebuildFreeTree(AG_LOOP_NODE** ring) {
    if (ring == nullptr || *ring == nullptr)
        return;
    for (AG_LOOP_NODE* n : chainLinkMembers(*ring)) {
        // The children go first, because the node holding their ring is freed next.
        chainRebuildFreeTree(&n->children);
        ag_dealloc(&n, sizeof(AG_LOOP_NODE));
    }
    *ring = nullptr;
}

void chainRebuildClearChainEdges(AG_TEDL_CHAIN* c) {
    // Walks the records from first to last. The test against last is what stops it on a closed
    // chain, where next leads back to the first record.
    AG_TEDL* d = c->first;
    for (int n = 0; d != nullptr && n < kChainLinkWalkLimit; ++n) {
        d->te = nullptr;
        if (d == c->last)
            break;
        d = d->next;
    }
}

} // namespace

// For each face the chains are checked, spliced into the cut loops, and the resulting loops are
// filed in a tree from which the faces are made. The spare boundaries and the faces to delete are
// shared by the whole run and released once at the end. Failures therefore leave the loop by break
// and still reach that release.
void ag_ffx_faces_rebuild(AG_FFX_FACE_WORK* work, int faceMode, int* status) {
    AG_BOUNDARY* spare = nullptr;
    AG_RING_ITEM* toFree = nullptr;
    auto fail = [&](int sub) { chainLinkReport(6125, sub, status); };
    for (AG_FFX_FACE_WORK* w : chainLinkMembers(work)) {
        AG_FACE* F = w->face;
        if (F == nullptr || F->ob == nullptr || F->srf == nullptr) {
            fail(2);
            break;
        }
        // An earlier face may have listed F for deletion as a neighbour of cut-off edges; F is
        // being rebuilt, so it comes off that list.
        ag_ring_remove_item(F, &toFree);
        AG_BOUNDARY* B0 = F->ob;
        auto* S = static_cast<AG_SURFACE*>(F->srf);
        AG_LOOP_NODE* root = ag_loop_node_new(nullptr, nullptr, 1, B0, nullptr);
        AG_RING_ITEM* pieces = nullptr;
        AG_RING_ITEM* newEdges = nullptr;
        bool touched = false;
        int sub = 0;
        // Check every chain before changing anything: a careless chain
        // leaves the face as it was.
        for (AG_TEDL_CHAIN* c : chainLinkMembers(w->chains)) {
            if (c->first == nullptr || c->last == nullptr || c->first->te == nullptr ||
                c->last->te == nullptr) {
                sub = 2;
                break;
            }
            // Two kinds of chain are accepted: one with an old edge at both ends, or a closed one
            // with no old edge and the same vertex id at start and end. Anything in between is
            // sub-code 2.
            const bool fromOld = c->first->ote0 != nullptr;
            if (fromOld && c->last->ote1 == nullptr)
                sub = 2;
            if (!fromOld && (c->last->ote1 != nullptr || c->first->V_id0 != c->last->V_id1))
                sub = 2;
            if (sub != 0)
                break;
        }
        for (AG_TEDL_CHAIN* c : chainLinkMembers(w->chains)) {
            if (sub != 0)
                break;
            AG_TEDGE* m = c->first->ote0;
            AG_TEDGE* u = c->first->te;
            AG_TEDGE* C = c->last->ote1;
            AG_TEDGE* t = c->last->te;
            // The edges pass to the loops now and the records let go of them, so u and t had to be
            // read before this.
            chainRebuildClearChainEdges(c);
            int st = 0;
            if (m != nullptr) {
                AG_TEDGE* mNext = m->next;
                // Cuts the old loop behind m. The rest, headed by mNext, waits among the pieces
                // until a chain arriving at mNext claims it.
                if (mNext != nullptr) {
                    mNext->prev = nullptr;
                    ag_ring_add_unique(mNext, &pieces);
                }
                chainRebuildSnap(m, u, 1);
                m->next = u;
                u->prev = m;
                // A missing prev means the loop was already cut in front of C and C heads a piece,
                // which is now claimed. If C directly followed m, the cut above made it a piece
                // and this takes it off again, leaving nothing over. Otherwise the edge in front
                // of C becomes a loose tail.
                if (C->prev != nullptr)
                    C->prev->next = nullptr;
                else
                    ag_ring_remove_item(C, &pieces);
                chainRebuildSnap(C, t, 0);
                t->next = C;
                C->prev = t;
                ag_tedge_make_mono(u, t, S, &st);
                if (st != 0) {
                    sub = 1;
                    break;
                }
                chainRebuildToSpare(m->owner, B0, &spare, &touched);
                if (m->owner != nullptr)
                    m->owner->te0 = u;
                chainRebuildToSpare(C->owner, B0, &spare, &touched);
                if (C->owner != nullptr)
                    C->owner->te0 = t;
                // One edge stands for its whole loop here. Loops cannot be checked yet, since a
                // later chain may be the one that closes them.
                ag_ring_add_unique(u, &newEdges);
            } else {
                // A closed chain touches no old edge, so it is a complete loop at once and is
                // filed directly.
                t->next = u;
                u->prev = t;
                ag_tedge_make_mono(u, t, S, &st);
                if (st != 0) {
                    sub = 1;
                    break;
                }
                AG_BOUNDARY* nb = ag_boundary_new(nullptr, nullptr, nullptr, 0, u);
                int err = 0;
                const int v = nb != nullptr ? ag_boundary_orientation_probe(nb, &err) : -1;
                if (nb == nullptr || err != 0 || v < 0) {
                    // te0 is cleared first, so that the boundary being freed no longer refers to
                    // the new edges.
                    if (nb != nullptr)
                        nb->te0 = nullptr;
                    ag_free(&nb);
                    sub = 8;
                    break;
                }
                nb->btype = v;
                AG_LOOP_NODE* node =
                    ag_loop_node_new(nullptr, nullptr, v == 0 ? 1 : 0, nb, nullptr);
                ag_loop_tree_insert(node, root, &st);
                if (node == nullptr || st != 0) {
                    sub = 3;
                    break;
                }
            }
        }
        if (sub == 0) {
            int r = 0;
            // Waits until the face's last chain is spliced, because until then loops may still be
            // open.
            ag_ring_check_loops(pieces, newEdges, &r);
            if (r != 0)
                sub = 9;
        }
        if (sub == 0) {
            // Two chains can end up in one loop and each has listed an edge of it; without this
            // the loop would be filed twice.
            ag_ring_drop_loop_duplicates(&newEdges);
            int st = 0;
            chainRebuildLoops(&st, &newEdges, &spare, root);
            if (st != 0)
                sub = 5;
        }
        // The first face that fails ends the run, and the faces after it are not rebuilt.
        if (sub != 0) {
            ag_ring_free(&newEdges);
            ag_ring_free(&pieces);
            chainRebuildFreeTree(&root);
            fail(sub);
            break;
        }
        // Boundaries whose loops were taken over keep no edges.
        for (AG_BOUNDARY* s : chainLinkMembers(spare))
            if (s->te0 != nullptr && s->te0->owner != s)
                s->te0 = nullptr;
        if (touched && B0->te0 != nullptr && B0->te0->owner != B0)
            B0->te0 = nullptr;
        AG_LOOP_NODE* tree = root;
        AG_BOUNDARY* oldInner = B0->next != B0 ? B0->next : nullptr;
        std::vector<AG_BOUNDARY*> inners;
        // The ring from oldInner leads back to B0, so B0 is left out. The list is made before any
        // of these boundaries moves to another ring.
        for (AG_BOUNDARY* b : chainLinkMembers(oldInner))
            if (b != B0)
                inners.push_back(b);
        // A new outer loop has been filed under the old root, so the root gives way to it. The
        // face's inner boundaries that still name F as owner then have to be filed again, under
        // the loops that now hold them. Otherwise the tree stays as it is, with B0 at its root.
        if (root->children != nullptr && root->children->outer == 1) {
            tree = ag_loop_node_remove(root, touched ? 1 : 0, &spare, &pieces);
            AG_BOUNDARY* holes = nullptr;
            for (AG_BOUNDARY* b : inners)
                if (b->owner == F)
                    ag_boundary_move_to_ring(b, &holes);
            int st = 0;
            ag_loop_tree_add_holes(holes, tree, &spare, &pieces, &st);
            if (st != 0) {
                fail(6);
                break;
            }
        }
        // What is still among the pieces was cut off and claimed by no chain. The neighbouring
        // faces are collected first, while those edges still exist.
        ag_faces_collect_neighbours(pieces, &toFree);
        ag_ring_free_edge_loops(&pieces);
        AG_LOOP_NODE* entry = ag_loop_ring_after_largest(tree, S);
        int st = 0;
        ag_loop_tree_make_faces(F, entry, faceMode, 0, &st);
        if (st != 0) {
            fail(7);
            break;
        }
    }
    // Done once more for a run that failed: its break skipped the same step inside the loop.
    for (AG_BOUNDARY* s : chainLinkMembers(spare))
        if (s->te0 != nullptr && s->te0->owner != s)
            s->te0 = nullptr;
    ag_ring_free_all(reinterpret_cast<void**>(&spare));
    // Left to the very end, because a face listed here can be a later work item, which takes it
    // off the list again.
    ag_faces_delete_connected(&toFree);
}

AG_SHELL* ag_ffx_sew_shells(AG_SHELL* A, AG_SHELL* B, AG_FFX_FACE_WORK** workA,
                            AG_FFX_FACE_WORK** workB, int faceMode, int* status) {
    AG_FFX_FACE_WORK* wa = workA != nullptr ? *workA : nullptr;
    AG_FFX_FACE_WORK* wb = workB != nullptr ? *workB : nullptr;
    if (wa == nullptr && wb == nullptr)
        return nullptr;
    int st = 0;
    if (wa != nullptr)
        ag_ffx_faces_rebuild(wa, faceMode, &st);
    // The second side is rebuilt only when the first went through. After a failure the shells are
    // not merged and the work lists stay with the caller.
    if (st == 0 && wb != nullptr)
        ag_ffx_faces_rebuild(wb, faceMode, &st);
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return nullptr;
    }
    if (A != nullptr && B != nullptr && A->face0 != nullptr && B->face0 != nullptr &&
        A->face0->prev != nullptr && B->face0->prev != nullptr) {
        AG_FACE* a0 = A->face0;
        AG_FACE* b0 = B->face0;
        // In a ring the head's prev is the last face. Tying A's last to B's first and B's last to
        // A's first makes one ring that runs through A's faces and then B's.
        AG_FACE* aLast = a0->prev;
        AG_FACE* bLast = b0->prev;
        aLast->next = b0;
        b0->prev = aLast;
        bLast->next = a0;
        a0->prev = bLast;
        // Both shells give up their faces before the new shell is made from the joined ring, so no
        // face is reachable from two shells.
        A->face0 = nullptr;
        B->face0 = nullptr;
        AG_SHELL* s = ag_shell_new(nullptr, nullptr, nullptr, 2, a0);
        if (s != nullptr)
            s->outer = ag_shell_orient(s);
        return s;
    }
    ag_ffx_face_work_free(workA);
    ag_ffx_face_work_free(workB);
    // Sub-code 1 means that a shell or its first face is missing, 2 that a face ring has no link
    // back to its last face.
    const bool noFaces = A == nullptr || B == nullptr || A->face0 == nullptr || B->face0 == nullptr;
    chainLinkReport(6124, noFaces ? 1 : 2, status);
    return nullptr;
}
