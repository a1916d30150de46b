/*
 * Finds where corners and edges of a leaf patch on one surface meet the patches and edges of a
 * leaf on another, and stores the answers for leaves that share a corner or edge. A query turns
 * both sides into knot-pointer keys, looks up the record for those four pointers and returns the
 * stored result if its state is set. Otherwise it computes, creating tree records only when
 * something was found. Corner/patch and edge/edge queries call the corner/edge ones for input,
 * which can move the shared current leaf, so they look their own record up again before storing.
 */
#include "Components/Geometry/SurfaceIntersection/agVeData.h"

#include "Components/Geometry/IntersectionCurves/agPointAnalyticLocate.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Projection/agSpanPair.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agLeafEdges.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agPointPatchLocate.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// Shared by the whole process and not reset here. A slot is raised only after the cache gave no
// answer, so a hit leaves it unchanged.
long veDataCounts[3] = {0, 0, 0};

// Rings of the cache are made here; a walk that does not come back is cut.
constexpr int kVeDataWalkLimit = 1 << 24;

// Knots are ordered by address, not by parameter value. The conversion to an integer gives a total
// order even for knots in separate allocations, where comparing the pointers with < would not be
// reliable.
uintptr_t veDataAddr(const double* k) {
    return reinterpret_cast<uintptr_t>(k);
}

// Start and end corners of the edge of side k.
int veDataStartCorner(int k) {
    // Opposite sides run the same way, towards increasing u or v: side 0 goes from corner 0 to 1,
    // side 1 from 1 to 2, side 2 from 3 to 2 and side 3 from 0 to 3.
    return k < 2 ? k : (k + 1) % 4;
}

int veDataEndCorner(int k) {
    return k < 2 ? k + 1 : k;
}

// Sides 1 and 3 run along v. The result also indexes the per-direction slots and state bits of a
// leaf record, so it must stay 0 or 1.
int veDataDir(int side) {
    return side == 1 || side == 3 ? 1 : 0;
}

// Pole codes combine two ends: 1 is a pole at the low end, 2 at the high end and 3 at both.
bool veDataPoleMin(int pole) {
    return pole == 1 || pole == 3;
}

bool veDataPoleMax(int pole) {
    return pole == 2 || pole == 3;
}

// The level search shared by the four levels: ring of records of type T
// whose first child pointer is *first, sorted by knot address.
template <class T> T* veDataFind(void* owner, T** first, double* k, int lookOnly) {
    // The first record has the lowest address, so its prev is the highest. Both are tested before
    // any walk.
    T* R = *first;
    const uintptr_t key = veDataAddr(k);
    T* insertAfter = nullptr;
    if (R != nullptr) {
        if (R->knot == k)
            return R;
        T* largest = R->prev;
        if (largest->knot == k)
            return largest;
        // A key outside the range of the ring goes after the highest record. In a ring that place
        // is also just before the first, so it serves a new lowest key as well.
        insertAfter = largest;
        if (veDataAddr(R->knot) <= key && key <= veDataAddr(largest->knot)) {
            insertAfter = R;
            T* x = R;
            for (int i = 0; i < kVeDataWalkLimit; ++i) {
                if (x->knot == k)
                    return x;
                // The last record below the key is remembered as the place to insert. With
                // addresses 10, 20 and 40 and key 30, the walk ends with insertAfter at 20.
                if (veDataAddr(x->knot) < key)
                    insertAfter = x;
                x = x->next;
                if (x == R)
                    break;
            }
        }
    }
    if (lookOnly != 0)
        return nullptr;
    auto* r = static_cast<T*>(ag_alloc(sizeof(T)));
    if (r == nullptr)
        return nullptr;
    *r = T{};
    // The owner link is what lets ag_ve_lookup climb from a leaf back to the top level. Its type
    // differs between nodes and leaves, hence the cast to the type T declares.
    r->owner = static_cast<decltype(r->owner)>(owner);
    r->knot = k;
    // An empty ring starts as one record linked to itself, which keeps next and prev non-null for
    // the code above.
    if (insertAfter == nullptr) {
        r->next = r->prev = r;
        *first = r;
        return r;
    }
    r->prev = insertAfter;
    r->next = insertAfter->next;
    insertAfter->next->prev = r;
    insertAfter->next = r;
    // Keeps the owner's pointer on the lowest address. The range test and the use of prev as the
    // highest record both rely on it.
    if (key < veDataAddr(R->knot))
        *first = r;
    return r;
}

// Corner and side modes fold seams and poles into one key; any other mode takes the node's own
// knots as they are and ignores the index. The outputs stay untouched when a key function rejects
// its input, so callers must set them to null first.
void veDataKey(AG_SNODE* n, int mode, int index, AG_SURFACE* srf, double** u, double** v) {
    int dir = 0;
    if (mode == AG_VE_KEY_CORNER)
        ag_ve_corner_key(index, n, srf, u, v);
    else if (mode == AG_VE_KEY_SIDE)
        ag_ve_edge_key(n, srf, index, u, v, &dir);
    else {
        *u = n->u;
        *v = n->v;
    }
}

// Sets the low bit of a two-bit state, so 0 becomes 1, the value the queries test for as already
// answered.
void veDataSet(AG_VE_VB* vb, int bit) {
    vb->state |= 1 << bit;
}

AG_SPLINE* veDataEdge(AG_BISPAN_NODE* L, int k) {
    return L != nullptr && L->edge[k] != nullptr ? ag_span_forms_rational(L->edge[k]) : nullptr;
}

int veDataSrfType(AG_SURFACE* srf) {
    return srf != nullptr ? ag_srf_analytic_type(srf) : 0;
}

// A distance counts only when its flag is set, so a zeroed record is not mistaken for a hit at
// distance 0. The comparison is strict: a distance equal to tol is a miss.
bool veDataPoncrvWithin(const AG_POINT_ON_CURVE& r, double tol) {
    return (r.at_knot != 0 && std::fabs(r.dS) < tol) || (r.perp != 0 && std::fabs(r.dT) < tol);
}

// One close part is enough: the u side, the v side or the surface point itself.
bool veDataPonsrfWithin(const AG_POINT_ON_SURFACE& r, double tol) {
    return (r.uflag != 0 && veDataPoncrvWithin(r.uside, tol)) ||
           (r.vflag != 0 && veDataPoncrvWithin(r.vside, tol)) ||
           (r.sflag != 0 && std::fabs(r.dist) < tol);
}

// A null status reads as no failure, so a caller that passes none gets no early stop.
bool veDataFailed(const int* status) {
    return status != nullptr && *status != 0;
}

// A corner of `from` against side k of `to`: shared body of VAonEB
// (aSide false: A's corner, B's side) and VBonEA.
AG_POINT_ON_CURVE* veDataCornerOnEdge(int* status, AG_VE_DATA* ve, AG_SURFACE* A, AG_SURFACE* B,
                                      AG_BISPAN_NODE* LA, int iA, AG_BISPAN_NODE* LB, int iB,
                                      double tol, bool cornerOfB) {
    if (ve == nullptr || LA == nullptr || LB == nullptr)
        return nullptr;
    // The corner comes from one leaf and the side from the other, but the lookup below always
    // takes A's key first, whichever surface owns the corner.
    AG_BISPAN_NODE* owner = cornerOfB ? LB : LA;
    AG_BISPAN_NODE* other = cornerOfB ? LA : LB;
    const int corner = cornerOfB ? iB : iA;
    const int side = cornerOfB ? iA : iB;
    // This quick test rejects without touching the cache, so a rejected pair leaves no state
    // behind and is tested again next time.
    const double* P = owner->corners[corner];
    if (P == nullptr || ag_point_may_meet_edge(tol, P, other->edge[side], status) == 0 ||
        veDataFailed(status))
        return nullptr;
    const int d = veDataDir(side);
    // The direction picks one of two adjacent states: a corner of B against side 3 of A has d 1
    // and uses bit 8 + 2 = 10. Sides 0 and 3 of a bispan can share a key, and only this index
    // keeps their results apart.
    const int bit = (cornerOfB ? AG_VE_Q_VBEA : AG_VE_Q_VAEB) + 2 * d;
    const int modeA = cornerOfB ? AG_VE_KEY_SIDE : AG_VE_KEY_CORNER;
    const int modeB = cornerOfB ? AG_VE_KEY_CORNER : AG_VE_KEY_SIDE;
    // A failed lookup sets the current leaf to null, and a look-only lookup with no current leaf
    // gives up without searching. The old leaf is put back so that later queries can still reach
    // the tree.
    AG_VE_VB* saved = ve->leaf;
    AG_VE_VB* vb = ag_ve_lookup(ve, LA->corner, modeA, iA, A, LB->corner, modeB, iB, B, 1);
    if (vb == nullptr)
        ve->leaf = saved;
    AG_POINT_ON_CURVE** slot = nullptr;
    if (vb != nullptr) {
        slot = cornerOfB ? &vb->VBonEA[d] : &vb->VAonEB[d];
        if (ag_ve_state(vb, bit) == 1)
            return *slot;
    }
    ++veDataCounts[1];
    // The search gets tol + AG_TOL_PT, but the result is accepted below only against tol.
    AG_POINT_ON_CURVE rec{};
    (void)ag_point_on_span_tol(P, veDataEdge(other, side), tol + AG_TOL_PT, &rec);
    // A miss is recorded only if the record already exists. No tree levels are created just to say
    // that nothing was found.
    if (!veDataPoncrvWithin(rec, tol)) {
        if (vb != nullptr) {
            veDataSet(vb, bit);
            *slot = nullptr;
        }
        return nullptr;
    }
    if (vb == nullptr) {
        vb = ag_ve_lookup(ve, LA->corner, modeA, iA, A, LB->corner, modeB, iB, B, 0);
        if (vb == nullptr)
            return nullptr;
        slot = cornerOfB ? &vb->VBonEA[d] : &vb->VAonEB[d];
    }
    // The cache keeps a heap copy, since rec is local. If allocation fails the state stays unset,
    // so a later call computes again instead of reading a null slot as a miss.
    auto* copy = static_cast<AG_POINT_ON_CURVE*>(ag_alloc(sizeof(AG_POINT_ON_CURVE)));
    if (copy == nullptr)
        return nullptr;
    ag_poncrv_copy(&rec, copy);
    veDataSet(vb, bit);
    *slot = copy;
    return copy;
}

// Places a corner of one leaf on the other leaf's patch. The patch is keyed by its lower-left
// knots, so no side index matters for it. Some analytic types are solved directly; the rest first
// need the corner against the patch's four sides, which come from the corner/edge cache.
AG_POINT_ON_SURFACE* veDataCornerOnPatch(int* status, AG_VE_DATA* ve, AG_SURFACE* A, AG_SURFACE* B,
                                         AG_BISPAN_NODE* LA, int iA, AG_BISPAN_NODE* LB, int iB,
                                         double tol, bool cornerOfB) {
    if (ve == nullptr || LA == nullptr || LB == nullptr)
        return nullptr;
    AG_BISPAN_NODE* owner = cornerOfB ? LB : LA;
    AG_BISPAN_NODE* other = cornerOfB ? LA : LB;
    const int corner = cornerOfB ? iB : iA;
    const double* P = owner->corners[corner];
    AG_SURFACE* patch = other->forms != nullptr ? ag_patch_forms_rational(other->forms) : nullptr;
    if (P == nullptr || patch == nullptr)
        return nullptr;
    const int bit = cornerOfB ? AG_VE_Q_VBSA : AG_VE_Q_VASB;
    const int modeA = cornerOfB ? AG_VE_KEY_BISPAN : AG_VE_KEY_CORNER;
    const int modeB = cornerOfB ? AG_VE_KEY_CORNER : AG_VE_KEY_BISPAN;
    // Restores the current leaf after a failed lookup, because a null leaf would make the next
    // look-only search give up at once.
    auto look = [&](int lookOnly) {
        AG_VE_VB* saved = ve->leaf;
        AG_VE_VB* r =
            ag_ve_lookup(ve, LA->corner, modeA, iA, A, LB->corner, modeB, iB, B, lookOnly);
        if (r == nullptr)
            ve->leaf = saved;
        return r;
    };
    AG_VE_VB* vb = look(1);
    if (vb != nullptr && ag_ve_state(vb, bit) == 1)
        return cornerOfB ? vb->VBonSA : vb->VAonSB;
    ++veDataCounts[0];
    AG_POINT_ON_SURFACE rec{};
    const int type = veDataSrfType(patch);
    // These surface types go to the analytic locator and skip the four side queries.
    if ((type >= 1 && type <= 5) || type == 21) {
        (void)ag_point_analytic_locate(P, patch, tol, nullptr, &rec, status);
    } else {
        // The entries point to records the cache owns, so they are not freed here. A null entry
        // means that no usable hit was found on that side.
        AG_POINT_ON_CURVE* e[4];
        for (int i = 0; i < 4; ++i) {
            e[i] = cornerOfB ? ag_ve_vb_on_ea(status, ve, A, B, LA, i, LB, iB, tol)
                             : ag_ve_va_on_eb(status, ve, A, B, LA, iA, LB, i, tol);
            if (veDataFailed(status))
                return nullptr;
        }
        (void)ag_point_patch_locate(P, other->forms, tol, e, &rec, status);
    }
    if (veDataFailed(status))
        return nullptr;
    // The side lookups above may have moved the current leaf.
    vb = look(1);
    if (!veDataPonsrfWithin(rec, tol)) {
        if (vb != nullptr)
            veDataSet(vb, bit);
        return nullptr;
    }
    // The record is created only now that there is a hit to store.
    if (vb == nullptr && (vb = look(0)) == nullptr)
        return nullptr;
    auto* copy = static_cast<AG_POINT_ON_SURFACE*>(ag_alloc(sizeof(AG_POINT_ON_SURFACE)));
    if (copy == nullptr)
        return nullptr;
    ag_ponsrf_copy(&rec, copy);
    veDataSet(vb, bit);
    (cornerOfB ? vb->VBonSA : vb->VAonSB) = copy;
    return copy;
}

} // namespace

// Shifts the wanted pair of bits down and masks it: with state 4096 and bit 12 the result is 1. A
// null record reads as 0, not answered.
int ag_ve_state(const AG_VE_VB* vb, int bit) {
    return vb != nullptr ? (vb->state >> bit) & 3 : 0;
}

long ag_ve_compute_count(int kind) {
    return kind >= 0 && kind < 3 ? veDataCounts[kind] : 0;
}

// Corner 1 takes u from the next node, corner 3 takes v, and corner 2 takes both. Knots are
// compared by pointer, so the folding works only while neighbouring bispans share the same knot
// storage. With a missing link or surface end the outputs are left unchanged.
void ag_ve_corner_key(int k, AG_SNODE* N, AG_SURFACE* srf, double** u, double** v) {
    if (N == nullptr || srf == nullptr || u == nullptr || v == nullptr || srf->node0 == nullptr ||
        srf->noden == nullptr || N->unext == nullptr || N->vnext == nullptr)
        return;
    double* uk = (k == 1 || k == 2) ? N->unext->u : N->u;
    double* vk = (k == 2 || k == 3) ? N->vnext->v : N->v;
    double* u0 = srf->node0->u;
    double* v0 = srf->node0->v;
    double* un = srf->noden->u;
    double* vn = srf->noden->v;
    // On a closed surface the last knot line is the first one again, so it takes the first knot's
    // pointer and both sides of the seam get one key.
    if (uk == un && srf->formu > 0)
        uk = u0;
    if (vk == vn && srf->formv > 0)
        vk = v0;
    if (srf->poleu != 0 || srf->polev != 0) {
        // A pole line is a single point, so the free coordinate along it is replaced by the first
        // knot. At a low u pole, corners with different v all get the key (u0, v0).
        if ((veDataPoleMin(srf->poleu) && uk == u0) || (veDataPoleMin(srf->polev) && vk == v0)) {
            uk = u0;
            vk = v0;
        } else if (veDataPoleMax(srf->poleu) && uk == un) {
            vk = v0;
        } else if (veDataPoleMax(srf->polev) && vk == vn) {
            uk = u0;
        }
    }
    *u = uk;
    *v = vk;
}

// Sides 0 and 3 start at the node's own corner, side 1 is moved to the next u and side 2 to the
// next v. The key does not contain the direction, which callers must keep separately.
void ag_ve_edge_key(AG_SNODE* N, AG_SURFACE* srf, int k, double** u, double** v, int* dir) {
    if (N == nullptr || srf == nullptr || u == nullptr || v == nullptr || srf->node0 == nullptr ||
        srf->noden == nullptr || N->unext == nullptr || N->vnext == nullptr)
        return;
    double* u0 = srf->node0->u;
    double* v0 = srf->node0->v;
    double* un = srf->noden->u;
    double* vn = srf->noden->v;
    double* uk = N->u;
    double* vk = N->v;
    const int d = veDataDir(k);
    if (k == 1) {
        uk = N->unext->u;
        if (uk == un && srf->formu > 0)
            uk = u0;
    } else if (k == 2) {
        vk = N->vnext->v;
        if (vk == vn && srf->formv > 0)
            vk = v0;
    }
    // Only a side that lies along the collapsed line is folded, hence the test on d. A side that
    // merely runs into the pole is still a real edge and keeps its own key.
    if (srf->poleu != 0 || srf->polev != 0) {
        if (veDataPoleMin(srf->poleu) && uk == u0 && d == 1)
            vk = v0;
        else if (veDataPoleMin(srf->polev) && vk == v0 && d == 0)
            uk = u0;
        else if (veDataPoleMax(srf->poleu) && uk == un && d == 1)
            vk = v0;
        else if (veDataPoleMax(srf->polev) && vk == vn && d == 0)
            uk = u0;
    }
    *u = uk;
    *v = vk;
    if (dir != nullptr)
        *dir = d;
}

AG_VE_NODE* ag_ve_ua_find(AG_VE_DATA* owner, double* knot, int lookOnly) {
    return owner != nullptr ? veDataFind(owner, &owner->ua, knot, lookOnly) : nullptr;
}

// Serves both middle levels, since A's v records and B's u records are the same node type hung
// from a node's child pointer.
AG_VE_NODE* ag_ve_va_find(AG_VE_NODE* owner, double* knot, int lookOnly) {
    if (owner == nullptr)
        return nullptr;
    auto** first = reinterpret_cast<AG_VE_NODE**>(&owner->child);
    return veDataFind(owner, first, knot, lookOnly);
}

AG_VE_NODE* ag_ve_ub_find(AG_VE_NODE* owner, double* knot, int lookOnly) {
    return ag_ve_va_find(owner, knot, lookOnly);
}

AG_VE_VB* ag_ve_vb_find(AG_VE_NODE* owner, double* knot, int lookOnly) {
    if (owner == nullptr)
        return nullptr;
    // At this depth the child pointer leads to leaf records, not nodes. Passing a node from a
    // higher level would read its children as the wrong type.
    auto** first = reinterpret_cast<AG_VE_VB**>(&owner->child);
    return veDataFind(owner, first, knot, lookOnly);
}

AG_VE_VB* ag_ve_lookup(AG_VE_DATA* ve, AG_SNODE* nA, int modeA, int indexA, AG_SURFACE* A,
                       AG_SNODE* nB, int modeB, int indexB, AG_SURFACE* B, int lookOnly) {
    if (ve == nullptr || nA == nullptr || nB == nullptr || A == nullptr || B == nullptr)
        return nullptr;
    double *uA = nullptr, *vA = nullptr, *uB = nullptr, *vB = nullptr;
    veDataKey(nA, modeA, indexA, A, &uA, &vA);
    veDataKey(nB, modeB, indexB, B, &uB, &vB);
    if (uA == nullptr || vA == nullptr || uB == nullptr || vB == nullptr)
        return nullptr;
    // The last leaf found is compared with the new keys from the top down, and levels that agree
    // are reused. If only B's keys changed, the search starts at B's u ring below the same A
    // records.
    AG_VE_VB* cur = ve->leaf;
    AG_VE_NODE* ub = nullptr;
    AG_VE_NODE* va = nullptr;
    AG_VE_NODE* ua = nullptr;
    if (cur != nullptr) {
        AG_VE_NODE* cub = cur->owner;
        AG_VE_NODE* cva = static_cast<AG_VE_NODE*>(cub->owner);
        AG_VE_NODE* cua = static_cast<AG_VE_NODE*>(cva->owner);
        if (cua->knot == uA) {
            ua = cua;
            if (cva->knot == vA) {
                va = cva;
                if (cub->knot == uB) {
                    if (cur->knot == vB)
                        return cur;
                    ub = cub;
                }
            }
        }
    } else if (lookOnly != 0) {
        // With no current leaf a look-only search ends here without reading the tree, which is why
        // callers restore ve->leaf after a failure.
        return nullptr;
    }
    if (ua == nullptr)
        ua = ag_ve_ua_find(ve, uA, lookOnly);
    if (ua != nullptr && va == nullptr)
        va = ag_ve_va_find(ua, vA, lookOnly);
    if (va != nullptr && ub == nullptr)
        ub = ag_ve_ub_find(va, uB, lookOnly);
    AG_VE_VB* leaf = ub != nullptr ? ag_ve_vb_find(ub, vB, lookOnly) : nullptr;
    // The result becomes current even when it is null, so a failed search clears the shortcut.
    ve->leaf = leaf;
    return leaf;
}

AG_POINT_ON_CURVE* ag_ve_va_on_eb(int* status, AG_VE_DATA* ve, AG_SURFACE* A, AG_SURFACE* B,
                                  AG_BISPAN_NODE* LA, int cornerA, AG_BISPAN_NODE* LB, int sideB,
                                  double tol) {
    return veDataCornerOnEdge(status, ve, A, B, LA, cornerA, LB, sideB, tol, false);
}

AG_POINT_ON_CURVE* ag_ve_vb_on_ea(int* status, AG_VE_DATA* ve, AG_SURFACE* A, AG_SURFACE* B,
                                  AG_BISPAN_NODE* LA, int sideA, AG_BISPAN_NODE* LB, int cornerB,
                                  double tol) {
    return veDataCornerOnEdge(status, ve, A, B, LA, sideA, LB, cornerB, tol, true);
}

// The index for B is passed as 0 because a bispan key does not use it.
AG_POINT_ON_SURFACE* ag_ve_va_on_sb(int* status, AG_VE_DATA* ve, AG_SURFACE* A, AG_SURFACE* B,
                                    AG_BISPAN_NODE* LA, int cornerA, AG_BISPAN_NODE* LB, int,
                                    double tol) {
    return veDataCornerOnPatch(status, ve, A, B, LA, cornerA, LB, 0, tol, false);
}

AG_POINT_ON_SURFACE* ag_ve_vb_on_sa(int* status, AG_VE_DATA* ve, AG_SURFACE* A, AG_SURFACE* B,
                                    AG_BISPAN_NODE* LA, int, AG_BISPAN_NODE* LB, int cornerB,
                                    double tol) {
    return veDataCornerOnPatch(status, ve, A, B, LA, 0, LB, cornerB, tol, true);
}

// Intersects side u of LA with side i of LB and returns a ring that the cache owns. It tries an
// earlier pair across side i, then the cached state, and only then computes from the four
// end-corner results.
AG_CCXD* ag_ve_ea_x_eb(int* status, AG_VE_DATA* ve, AG_SURFACE* A, AG_SURFACE* B,
                       AG_BISPAN_NODE* LA, int u, AG_BISPAN_NODE* LB, int i, double tol) {
    if (ve == nullptr || LA == nullptr || LB == nullptr || LA->edge[u] == nullptr ||
        LB->edge[i] == nullptr)
        return nullptr;
    const int dA = veDataDir(u), dB = veDataDir(i);
    // Four direction pairs share one record, two bits each: side 1 of A with side 2 of B gives dA
    // 1, dB 0 and bit 12 + 2 * 2 = 16.
    const int bit = AG_VE_Q_EAEB + 2 * (2 * dA + dB);
    auto look = [&](int lookOnly) {
        AG_VE_VB* saved = ve->leaf;
        AG_VE_VB* r = ag_ve_lookup(ve, LA->corner, AG_VE_KEY_SIDE, u, A, LB->corner, AG_VE_KEY_SIDE,
                                   i, B, lookOnly);
        if (r == nullptr)
            ve->leaf = saved;
        return r;
    };
    // The edge was met already through an earlier pair naming the leaf
    // across LB's side i, which holds the same edge line.
    AG_SNODE* N = ag_bispan_neighbour(LB->corner, i, B);
    if (N != nullptr) {
        // The walk stops at LB, so only pairs listed before it count as already handled.
        for (AG_LEAF_PAIR* p = LA->pairs; p != nullptr && p->tnode != LB; p = p->next) {
            if (p->tnode == nullptr || p->tnode->corner != N)
                continue;
            AG_VE_VB* vb = look(1);
            if (vb == nullptr)
                return nullptr;
            if (ag_ve_state(vb, bit) == 1)
                return vb->EAxEB[dA][dB];
            // The earlier pair left a record without this result, so the crossing is marked as
            // known to be empty.
            veDataSet(vb, bit);
            vb->EAxEB[dA][dB] = nullptr;
            return nullptr;
        }
    }
    if (AG_VE_VB* vb = look(1); vb != nullptr && ag_ve_state(vb, bit) == 1)
        return vb->EAxEB[dA][dB];
    AG_SPLINE* RA = veDataEdge(LA, u);
    AG_SPLINE* RB = veDataEdge(LB, i);
    if (RA == nullptr || RB == nullptr)
        return nullptr;
    // Splines with their own evaluator are not tagged as lines or arcs, and they are also kept out
    // of the coincidence test below.
    const bool customA = ag_spline_has_custom_eval(RA) != 0;
    const bool customB = ag_spline_has_custom_eval(RB) != 0;
    if (!customA)
        ag_edge_tag_ctype(RA, dA == 0 ? 1 : 0, veDataSrfType(A));
    if (!customB)
        ag_edge_tag_ctype(RB, dB == 0 ? 1 : 0, veDataSrfType(B));
    // Both ends of A's side are placed on B's side, then both ends of B's side on A's. Each step
    // is skipped once a status is set, and the results stay owned by the cache.
    AG_POINT_ON_CURVE* a = ag_ve_va_on_eb(status, ve, A, B, LA, veDataStartCorner(u), LB, i, tol);
    AG_POINT_ON_CURVE* b =
        veDataFailed(status) ? nullptr
                             : ag_ve_va_on_eb(status, ve, A, B, LA, veDataEndCorner(u), LB, i, tol);
    AG_POINT_ON_CURVE* c = veDataFailed(status) ? nullptr
                                                : ag_ve_vb_on_ea(status, ve, A, B, LA, u, LB,
                                                                 veDataStartCorner(i), tol);
    AG_POINT_ON_CURVE* d =
        veDataFailed(status) ? nullptr
                             : ag_ve_vb_on_ea(status, ve, A, B, LA, u, LB, veDataEndCorner(i), tol);
    if (veDataFailed(status))
        return nullptr;
    ++veDataCounts[2];
    AG_SPAN_PAIR job{tol + AG_TOL_PT, LA->edge[u], LB->edge[i], nullptr};
    // A result of 1 ends the work with whatever the ring holds. A result of -1 asks for the
    // coincidence test first, and the general method runs only if the two spans are not the same.
    const int end = ag_span_span_common_end(&job, status);
    if (!veDataFailed(status) && end != 1) {
        int same = 0;
        if (end == -1 && !customA && !customB)
            same = ag_span_span_coincident(&job, status);
        if (!veDataFailed(status) && same == 0)
            ag_span_span_core(&job, a, b, c, d, status);
    }
    if (veDataFailed(status) || job.ring == nullptr) {
        ag_xpt_ring_free(&job.ring);
        return nullptr;
    }
    // Looked up again because the corner queries above moved the current leaf to their own
    // records.
    AG_VE_VB* vb = look(0);
    if (vb == nullptr) {
        ag_xpt_ring_free(&job.ring);
        return nullptr;
    }
    // Any ring still in the slot is freed first, then the slot takes ownership of the new one. The
    // caller gets a borrowed pointer.
    ag_xpt_ring_free(&vb->EAxEB[dA][dB]);
    vb->EAxEB[dA][dB] = job.ring;
    veDataSet(vb, bit);
    return job.ring;
}

// Computes nothing itself: it only turns an existing A-against-B result round. If there is none
// yet, the answer is stored as empty.
AG_CCXD* ag_ve_eb_x_ea(int*, AG_VE_DATA* ve, AG_SURFACE* A, AG_SURFACE* B, AG_BISPAN_NODE* LA,
                       int i, AG_BISPAN_NODE* LB, int u, double) {
    if (ve == nullptr || LA == nullptr || LB == nullptr)
        return nullptr;
    const int dB = veDataDir(u), dA = veDataDir(i);
    AG_VE_VB* saved = ve->leaf;
    AG_VE_VB* vb =
        ag_ve_lookup(ve, LA->corner, AG_VE_KEY_SIDE, i, A, LB->corner, AG_VE_KEY_SIDE, u, B, 1);
    if (vb == nullptr) {
        ve->leaf = saved;
        return nullptr;
    }
    // The two layouts index the directions in opposite order. With dB 1 and dA 0 the bits are 20 +
    // 4 = 24 here and 12 + 2 = 14 for the A-first result.
    const int bitBA = AG_VE_Q_EBEA + 2 * (2 * dB + dA);
    const int bitAB = AG_VE_Q_EAEB + 2 * (2 * dA + dB);
    if (ag_ve_state(vb, bitBA) == 1)
        return vb->EBxEA[dB][dA];
    veDataSet(vb, bitBA);
    if (ag_ve_state(vb, bitAB) == 1) {
        // The ring is swapped in place and moved to the other slot, so that only one slot owns it.
        ag_ccxd_ring_swap(vb->EAxEB[dA][dB]);
        vb->EBxEA[dB][dA] = vb->EAxEB[dA][dB];
        vb->EAxEB[dA][dB] = nullptr;
    } else {
        vb->EBxEA[dB][dA] = nullptr;
    }
    return vb->EBxEA[dB][dA];
}

// Changes the records in place, so a second call restores them. A null ring is accepted, and the
// walk ends on return to its start.
void ag_ccxd_ring_swap(AG_CCXD* ring) {
    AG_CCXD* p = ring;
    for (int i = 0; p != nullptr && i < kVeDataWalkLimit; ++i) {
        std::swap(p->s, p->t);
        for (int c = 0; c < 3; ++c)
            std::swap(p->A[c], p->B[c]);
        std::swap(p->at_s_knot, p->at_t_knot);
        p = p->next;
        if (p == ring)
            break;
    }
}

void ag_poncrv_copy(const AG_POINT_ON_CURVE* from, AG_POINT_ON_CURVE* to) {
    if (from != nullptr && to != nullptr)
        *to = *from;
}

void ag_ponsrf_copy(const AG_POINT_ON_SURFACE* from, AG_POINT_ON_SURFACE* to) {
    if (from == nullptr || to == nullptr)
        return;
    *to = AG_POINT_ON_SURFACE{};
    // The target was cleared first, so a side whose flag is unset stays zero and carries nothing
    // over from the source.
    if (from->uflag != 0) {
        to->uflag = from->uflag;
        to->u = from->u;
        to->uside = from->uside;
    }
    if (from->vflag != 0) {
        to->vflag = from->vflag;
        to->v = from->v;
        to->vside = from->vside;
    }
    to->sflag = from->sflag;
    to->uv[0] = from->uv[0];
    to->uv[1] = from->uv[1];
    for (int c = 0; c < 3; ++c)
        to->S[c] = from->S[c];
    to->dist = from->dist;
}

// The straight-line test comes first, so a non-rational edge with m 1 is a line even on a surface
// of type 2 to 5. Type 6 gives an arc only along v, and only for a rational edge with m 2.
void ag_edge_tag_ctype(AG_SPLINE* edge, int alongU, int type) {
    if (edge == nullptr)
        return;
    int tag = 0;
    if (edge->rat == 0 && edge->m == 1)
        tag = AG_CTYPE_LINE;
    else if (type >= 2 && type <= 5)
        tag = AG_CTYPE_CIRCLE;
    else if (type == 6 && edge->rat != 0 && edge->m == 2 && alongU == 0)
        tag = AG_CTYPE_CIRCLE;
    // Only the line and arc tags are ours to set or clear: other codes
    // (the Bezier forms') tell the span forms how to read the curve.
    if (tag != 0)
        edge->ctype = tag;
    else if (edge->ctype == AG_CTYPE_LINE || edge->ctype == AG_CTYPE_CIRCLE)
        edge->ctype = AG_CTYPE_NONE;
}
