/*
 * Moves intersection points between circular rings and chains runs of them into segments. A
 * segment keeps its points as one ring: ssxd0 is the head and first point, ssxd1 the last point
 * and tail of that ring, and the joins below rely on this. A run is cut out of its ring by
 * ag_ssx_ring_split and handed to ag_ssx_pseg_add_run, which attaches it to segments it continues
 * or starts a new one. ag_ssx_pseg_merge then joins whole segments whose ends agree.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSsxPoints.h"

#include <cmath>

namespace {

// Rings here are built by the engine itself, but a walk that never comes
// back to its start must still end: no ring of the engine comes near this.
constexpr long kSsxPointsWalkLimit = 1L << 26;

// True when X is one of A, A->next, ..., B.
bool ssxPointsInRun(const AG_SSX_POINT* A, const AG_SSX_POINT* B, const AG_SSX_POINT* X) {
    // X is compared before B, so both ends count as part of the run. Coming back to A without
    // having met B ends the walk with false.
    const AG_SSX_POINT* p = A;
    for (long i = 0; i < kSsxPointsWalkLimit && p != nullptr; ++i) {
        if (p == X)
            return true;
        if (p == B)
            return false;
        p = p->next;
        if (p == A)
            return false;
    }
    return false;
}

// Splices ring R behind ring H (both non-null); returns H.
template <class T> T* ssxPointsSplice(T* H, T* R) {
    // Both tails are read before any link is written, because H->prev is overwritten last. A lone
    // record is its own tail, so rings of one need no special case. H and R must head separate
    // rings: the same four writes on two records of one ring would cut it in two.
    T* tailH = H->prev;
    T* tailR = R->prev;
    tailH->next = R;
    R->prev = tailH;
    tailR->next = H;
    H->prev = tailR;
    return H;
}

AG_SSX_POINT* ssxPointsJoin(AG_SSX_POINT* H, AG_SSX_POINT* R) {
    if (H == nullptr)
        return R;
    if (R == nullptr)
        return H;
    return ssxPointsSplice(H, R);
}

const AG_SSX_SIDE* ssxPointsSide(const AG_SSX_POINT* P, int side) {
    return side == 0 ? &P->sideA : &P->sideB;
}

// Takes a segment out of *ring, moving the head on when it was the head.
void ssxPointsUnlinkSeg(AG_PSEG** ring, AG_PSEG* S) {
    AG_PSEG* next = agring::unlink(S);
    if (*ring == S)
        *ring = next;
}

long ssxPointsSegCount(AG_PSEG* ring) {
    // A null link ends the count as well as the return to the head, and the result never exceeds
    // the walk limit.
    long n = 0;
    for (AG_PSEG* s = ring; s != nullptr && n < kSsxPointsWalkLimit;) {
        ++n;
        s = s->next;
        if (s == ring)
            break;
    }
    return n;
}

} // namespace

int ag_ssx_dir_sign(const AG_SSX_POINT* P) {
    if (P == nullptr)
        return 0;
    // Only the sign of the six known codes survives: -2 gives -1, 3 gives 1, and a code such as 4
    // gives 0.
    switch (P->s_e_i) {
    case 1:
    case 2:
    case 3:
        return 1;
    case -1:
    case -2:
    case -3:
        return -1;
    default:
        return 0;
    }
}

void ag_ssx_ring_split(AG_SSX_POINT** head, AG_SSX_POINT* A, AG_SSX_POINT* B) {
    if (head == nullptr || *head == nullptr || A == nullptr || B == nullptr)
        return;
    // This also catches a run of one point in a ring of one. Without the branch *head would end up
    // on A, leaving the caller and the run sharing one ring.
    if (B->next == A) {
        // The run is the whole ring: its links already close it.
        *head = nullptr;
        return;
    }
    // The head has to move before the links change, since the test walks from A to B and B->next
    // must still be the outer neighbour. With ring 1 2 3 4, head 2 and run 2..3, the head becomes
    // 4, the rest is 4 1 and the run is 2 3.
    if (ssxPointsInRun(A, B, *head))
        *head = B->next;
    AG_SSX_POINT* before = A->prev;
    AG_SSX_POINT* after = B->next;
    before->next = after;
    after->prev = before;
    A->prev = B;
    B->next = A;
}

AG_SSX_POINT* ag_ssx_ring_join(AG_SSX_POINT** head, AG_SSX_POINT* R) {
    if (head == nullptr)
        return nullptr;
    *head = ssxPointsJoin(*head, R);
    return *head;
}

void ag_ssx_ring_unlink(AG_SSX_POINT* rec, AG_SSX_POINT** head) {
    if (rec == nullptr || head == nullptr || *head == nullptr)
        return;
    AG_SSX_POINT* next = agring::unlink(rec);
    if (*head == rec)
        *head = next;
}

void ag_ssx_ring_append(AG_SSX_POINT* rec, AG_SSX_POINT** head) {
    // The typed form of the library's one ring append.
    ag_ring_append(reinterpret_cast<void**>(head), rec);
}

AG_SSX_POINT* ag_ssx_ring_pair_up(AG_SSX_POINT** P, AG_SSX_POINT* A, AG_SSX_POINT* B,
                                  AG_SSX_POINT** Q) {
    if (A == nullptr || B == nullptr || A == B)
        return nullptr;
    // Both records leave their old rings before their links are overwritten; otherwise their
    // former neighbours would still point at them.
    ag_ssx_ring_unlink(B, P);
    ag_ssx_ring_unlink(A, Q);
    A->next = A->prev = B;
    B->next = B->prev = A;
    return A;
}

void ag_ssx_ring_take_unplaced(AG_SSX_POINT** P, AG_SSX_POINT** Q) {
    if (P == nullptr || Q == nullptr || *P == nullptr)
        return;
    // The body takes p out of the ring being walked, so the loop depends on agring::members coping
    // with the removal of the current record.
    for (AG_SSX_POINT* p : agring::members(*P))
        if (p->pair == nullptr) {
            ag_ssx_ring_unlink(p, P);
            ag_ssx_ring_append(p, Q);
        }
}

int ag_ssx_ring_take_vertex(int vid, int all, AG_SSX_POINT** source, AG_SSX_POINT** target) {
    if (source == nullptr || target == nullptr || *source == nullptr)
        return 0;
    int moved = 0;
    for (AG_SSX_POINT* p : agring::members(*source)) {
        if (p->V_id != vid)
            continue;
        ag_ssx_ring_unlink(p, source);
        ag_ssx_ring_append(p, target);
        ++moved;
        // With all equal to 0 the first match in ring order ends the search, so the result is then
        // 0 or 1.
        if (all == 0)
            break;
    }
    return moved;
}

void ag_ssx_point_copy_into(const AG_SSX_POINT* P, AG_SSX_POINT* Q) {
    if (P == nullptr || Q == nullptr || P == Q)
        return;
    // The structure assignment also overwrites the links, so Q's own are saved and put back. Q
    // thus stays where it is in its ring while its contents change.
    AG_SSX_POINT* next = Q->next;
    AG_SSX_POINT* prev = Q->prev;
    *Q = *P;
    Q->next = next;
    Q->prev = prev;
}

AG_SSX_POINT* ag_ssx_point_copy(const AG_SSX_POINT* P) {
    if (P == nullptr)
        return nullptr;
    auto* Q = static_cast<AG_SSX_POINT*>(ag_alloc(sizeof(AG_SSX_POINT)));
    if (Q == nullptr)
        return nullptr;
    *Q = *P;
    // The assignment brought P's links along. Pointing them at Q itself makes the copy a ring of
    // one, ready to be appended, and leaves P's ring untouched.
    Q->next = Q->prev = Q;
    return Q;
}

void ag_ssx_ring_split_at(int side, int coord, double x, AG_SSX_POINT** lower, AG_SSX_POINT** upper,
                          int* status, AG_SSX_POINT** ring) {
    if (side < 0 || side > 1 || coord < 0 || coord > 1) {
        // The second argument tells the failures apart: 1 for side, 2 for coord, 3 further down
        // for a copy that could not be made. The check comes before the one for empty rings, so a
        // bad side is reported even when there is nothing to split.
        ag_status(5878, side < 0 || side > 1 ? 1 : 2, 904, 2, status);
        return;
    }
    if (ring == nullptr || lower == nullptr || upper == nullptr || *ring == nullptr)
        return;
    // The band is closed at both ends. For x = 0.5 a point at 0.50000000005 counts as on the line
    // and goes to both halves, while one at 0.5000000002 goes to upper alone.
    const double tol = 1e-10;
    for (AG_SSX_POINT* p : agring::members(*ring)) {
        ag_ssx_ring_unlink(p, ring);
        const double w = ssxPointsSide(p, side)->pV[coord];
        if (w < x - tol) {
            ag_ssx_ring_append(p, lower);
        } else if (w > x + tol) {
            ag_ssx_ring_append(p, upper);
        } else {
            // On the line: the point belongs to both halves, as one vertex.
            AG_SSX_POINT* copy = ag_ssx_point_copy(p);
            // The original is stored before the copy is checked, so running out of storage costs
            // upper its copy but never loses the point itself.
            ag_ssx_ring_append(p, lower);
            if (copy == nullptr) {
                ag_status(5878, 3, 904, 2, status);
                continue;
            }
            ag_ssx_ring_append(copy, upper);
        }
    }
}

double ag_ssx_point_param(int kind, int coord, int side, const AG_SSX_POINT* P) {
    if (P == nullptr || coord < 0 || coord > 1)
        return 0;
    const AG_SSX_SIDE* s = ssxPointsSide(P, side);
    // A kind other than 0 reads the direction, just as a side other than 0 reads surface B.
    return kind == 0 ? s->pV[coord] : s->dpV[coord];
}

double ag_ssx_inactive_param(int coord, int side, const AG_INACTIVE_PT* P) {
    if (P == nullptr || coord < 0 || coord > 1)
        return 0;
    return side == 0 ? P->pVa[coord] : P->pVb[coord];
}

double ag_ssx_cnorm_param(int coord, int side, const AG_CNORM* P) {
    if (P == nullptr || coord < 0 || coord > 1)
        return 0;
    return side == 0 ? P->pVa[coord] : P->pVb[coord];
}

void ag_ssx_run_sides(const AG_SSX_POINT* run, int* lhsA, int* rhsA, int* lhsB, int* rhsB) {
    int codes[4] = {0, 0, 0, 0};
    const AG_SSX_POINT* p = run;
    for (long i = 0; p != nullptr && i < kSsxPointsWalkLimit; ++i) {
        // A point is passed over only when both fields are non-zero: ss_tan 1 with s_e_i -2 is
        // skipped, while a tangential point inside the run (s_e_i 0) still supplies the codes.
        if (p->ss_tan == 0 || p->s_e_i == 0) {
            codes[0] = p->sideA.lhs;
            codes[1] = p->sideA.rhs;
            codes[2] = p->sideB.lhs;
            codes[3] = p->sideB.rhs;
            break;
        }
        p = p->next;
        if (p == run)
            break;
    }
    if (lhsA != nullptr)
        *lhsA = codes[0];
    if (rhsA != nullptr)
        *rhsA = codes[1];
    if (lhsB != nullptr)
        *lhsB = codes[2];
    if (rhsB != nullptr)
        *rhsB = codes[3];
}

int ag_ssx_run_meets_pseg(const AG_SSX_POINT* end, const AG_PSEG* seg, int mode, double* dist) {
    if (end == nullptr || seg == nullptr)
        return 0;
    const auto* E = static_cast<const AG_SSX_POINT*>(mode == 0 ? seg->ssxd1 : seg->ssxd0);
    if (E == nullptr)
        return 0;
    // In mode 0 the run must start with -1 and the segment end with 1; mode 1 is the mirror image.
    // Ends coded 2 or 3 of either sign therefore never join, and neither do tangential ones.
    const int want = mode == 0 ? -1 : 1;
    if (end->s_e_i != want || E->s_e_i != -want || end->ss_tan != 0 || E->ss_tan != 0)
        return 0;
    if (end->V_id == E->V_id)
        return 1;
    // Different vertices can still meet when they are close and point the same way. The dot
    // product reads as a cosine only for dV of unit length. *dist is written in this case alone,
    // so a caller must preset it for the result 1.
    const double d = std::sqrt(ag_v_dist2(end->V, E->V, 3));
    if (d < AG_TOL_PT && ag_v_dot(end->dV, E->dV, 3) > AG_COS_ANG) {
        if (dist != nullptr)
            *dist = d;
        return 2;
    }
    return 0;
}

int ag_ssx_pseg_finished(const AG_PSEG* seg) {
    if (seg == nullptr || seg->ssxd0 == nullptr || seg->ssxd1 == nullptr)
        return 0;
    const auto* F = static_cast<const AG_SSX_POINT*>(seg->ssxd0);
    const auto* L = static_cast<const AG_SSX_POINT*>(seg->ssxd1);
    return F->V_id == L->V_id || (F->s_e_i == -2 && L->s_e_i == 2) ? 1 : 0;
}

AG_PSEG* ag_ssx_pseg_add_run(AG_PSEG** pseg0, AG_SSX_POINT* run) {
    if (pseg0 == nullptr || run == nullptr)
        return nullptr;
    AG_SSX_POINT* F = run;
    // The tail is taken now because joining the run to another ring changes run->prev.
    AG_SSX_POINT* L = run->prev;
    AG_PSEG* C = nullptr;
    AG_PSEG* S = nullptr;
    // A run that already goes from a start to an end of a curve, with codes of size 2 or more, is
    // not matched against any segment and becomes one of its own.
    const bool finished = F->s_e_i <= -2 && L->s_e_i >= 2;
    if (F->V_id != L->V_id && !finished && *pseg0 != nullptr) {
        int kindC = 0, kindS = 0;
        double distC = 0, distS = 0;
        AG_PSEG* s = *pseg0;
        for (long i = 0; i < kSsxPointsWalkLimit; ++i) {
            double d = 0;
            // C is the segment whose end the run continues, S the one whose start follows the run.
            // A shared vertex (1) is final for that end; a near match (2) gives way to a closer
            // one or to a shared vertex found later, so kindC may go 0, 2, 1.
            if (kindC != 1) {
                const int k = ag_ssx_run_meets_pseg(F, s, 0, &d);
                if (k == 1 || (k == 2 && (kindC == 0 || d < distC))) {
                    C = s;
                    kindC = k;
                    distC = d;
                }
            }
            if (kindS != 1) {
                const int k = ag_ssx_run_meets_pseg(L, s, 1, &d);
                if (k == 1 || (k == 2 && (kindS == 0 || d < distS))) {
                    S = s;
                    kindS = k;
                    distS = d;
                }
            }
            if (kindC == 1 && kindS == 1)
                break;
            s = s->next;
            if (s == *pseg0 || s == nullptr)
                break;
        }
    }
    // The points are joined in curve order. With C holding 1 2, the run 3 4 and S 5 6, C ends up
    // with 1 to 6 and ssxd1 on 6.
    if (C != nullptr) {
        auto* points = static_cast<AG_SSX_POINT*>(C->ssxd0);
        points = ssxPointsJoin(points, run);
        // When S is C the run closes that segment on itself. Its points are then joined only once,
        // and L becomes the last point.
        if (S != nullptr && S != C) {
            points = ssxPointsJoin(points, static_cast<AG_SSX_POINT*>(S->ssxd0));
            C->ssxd1 = S->ssxd1;
            // These points now belong to C, so S must not refer to them when it is freed. The ring
            // head is moved off S for the same reason.
            S->ssxd0 = S->ssxd1 = nullptr;
            if (*pseg0 == S)
                *pseg0 = C;
            ag_pseg_free(&S);
        } else {
            C->ssxd1 = L;
        }
        C->ssxd0 = points;
        return C;
    }
    if (S != nullptr) {
        // The run goes in front, so F becomes the first point. S->ssxd1 needs no change because
        // S's old tail is still the tail of the joined ring.
        ssxPointsJoin(run, static_cast<AG_SSX_POINT*>(S->ssxd0));
        S->ssxd0 = F;
        return S;
    }
    AG_PSEG* seg = ag_pseg_new(*pseg0, F, L, 0, 0, nullptr, nullptr);
    if (seg == nullptr) {
        // No segment took the run, so its points are freed here; the caller must not use them
        // after a null result.
        ag_ssx_point_ring_free(&run);
        return nullptr;
    }
    ag_ssx_run_sides(F, &seg->lhsA, &seg->rhsA, &seg->lhsB, &seg->rhsB);
    *pseg0 = seg;
    return seg;
}

int ag_ssx_run_to_pseg(AG_SSX_POINT** ring, AG_SSX_POINT* entry, AG_SSX_POINT* exit,
                       AG_PSEG** pseg0) {
    if (ring == nullptr || entry == nullptr || exit == nullptr)
        return 1;
    // After the split entry heads a ring of its own with exit as its tail, which is the form
    // ag_ssx_pseg_add_run expects.
    ag_ssx_ring_split(ring, entry, exit);
    ag_ssx_pseg_add_run(pseg0, entry);
    return 1;
}

int ag_ssx_psegs_meet(const AG_PSEG* S, const AG_PSEG* T) {
    if (S == nullptr || T == nullptr || S->ssxd0 == nullptr || S->ssxd1 == nullptr ||
        T->ssxd0 == nullptr || T->ssxd1 == nullptr)
        return 0;
    auto meet = [](const AG_SSX_POINT* P, const AG_SSX_POINT* Q) {
        // A shared V_id is not enough, since one vertex can have several point records. On a
        // surface closed in u, the same place may appear at u = 0 and at u = 1; the (u, v) test
        // keeps such ends apart.
        if (P->V_id != Q->V_id || P->ss_tan != 0 || Q->ss_tan != 0)
            return false;
        if (ag_v_dist2(P->V, Q->V, 3) > AG_TOL_PT * AG_TOL_PT)
            return false;
        // For unit directions the length of the difference is twice the sine of half the angle,
        // which for small angles is nearly the sine of the angle itself.
        if (ag_v_dist2(P->dV, Q->dV, 3) > AG_SIN_ANG * AG_SIN_ANG)
            return false;
        const double uvTol = 10 * AG_TOL_T;
        for (int k = 0; k < 2; ++k)
            if (std::fabs(P->sideA.pV[k] - Q->sideA.pV[k]) > uvTol ||
                std::fabs(P->sideB.pV[k] - Q->sideB.pV[k]) > uvTol)
                return false;
        return true;
    };
    if (meet(static_cast<const AG_SSX_POINT*>(S->ssxd1),
             static_cast<const AG_SSX_POINT*>(T->ssxd0)))
        return 1;
    if (meet(static_cast<const AG_SSX_POINT*>(T->ssxd1),
             static_cast<const AG_SSX_POINT*>(S->ssxd0)))
        return 2;
    return 0;
}

void ag_ssx_pseg_merge(AG_PSEG** ring, AG_PSEG* S) {
    if (ring == nullptr || *ring == nullptr || S == nullptr)
        return;
    // Each merge removes one segment, so the ring's size bounds the rounds.
    for (long round = ssxPointsSegCount(*ring); round > 0; --round) {
        AG_PSEG* T = nullptr;
        int how = 0;
        for (AG_PSEG* x : agring::members(*ring)) {
            // S is left out because a closed segment could meet itself, and joining a ring to
            // itself must not happen.
            if (x == S)
                continue;
            // The search starts afresh in each round, because a merge gives S a new first or last
            // point that other segments may now meet.
            how = ag_ssx_psegs_meet(S, x);
            if (how != 0) {
                T = x;
                break;
            }
        }
        if (T == nullptr)
            return;
        ssxPointsUnlinkSeg(ring, T);
        auto* sPoints = static_cast<AG_SSX_POINT*>(S->ssxd0);
        auto* tPoints = static_cast<AG_SSX_POINT*>(T->ssxd0);
        // With 1, T follows S and supplies the new last point. With 2, T goes in front: its first
        // point becomes the head and S keeps its last point.
        if (how == 1) {
            S->ssxd0 = ssxPointsJoin(sPoints, tPoints);
            S->ssxd1 = T->ssxd1;
        } else {
            S->ssxd0 = ssxPointsJoin(tPoints, sPoints);
        }
        // T's points are in S's ring now, so T gives up both references before it is freed.
        T->ssxd0 = T->ssxd1 = nullptr;
        ag_pseg_free(&T);
    }
}

// A fresh leaf has split_dir -1 rather than 0, because 0 already means a split in u.
void ag_ssx_leaf_init(AG_SSX_LEAF* leaf, AG_SURFACE* srf, AG_SNODE* patch) {
    if (leaf == nullptr)
        return;
    *leaf = AG_SSX_LEAF{0, -1, srf, patch, nullptr, nullptr};
}

void ag_ssx_leaf_free(AG_SSX_LEAF* leaf) {
    if (leaf == nullptr)
        return;
    // Only the two forms are released; srf and patch are merely referred to by the leaf and stay
    // with their owner.
    ag_free(&leaf->form);
    ag_free(&leaf->hform);
}
