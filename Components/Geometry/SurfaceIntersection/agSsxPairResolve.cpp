/*
 * Finishes a pair of surface leaves when its intersection points can be joined into segments
 * without doubt, and answers 0 otherwise. ag_ssx_pair_resolve counts the points in the pair's ring
 * and picks the rule for none, one, two, three or four. The rules fetch absent partners from the
 * ring of unplaced points, work->points, and ag_ssx_link_two or ag_ssx_match_ends then cuts each
 * entry (direction sign below 0) with its exit (above 0) into *pseg0. Partners borrowed for a
 * refused link go back, so that they stay available. A nonzero *status ends the attempt.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxPairResolve.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agCnormPoints.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/SurfaceIntersection/agSsxClosingPasses.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPointTests.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSpanPairs.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSplit.h"
#include "Components/Geometry/SurfaceIntersection/agXssEntry.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <cmath>
#include <vector>

namespace {

// A best common normal point scoring above this may hide a closed loop in
// the pair: such a pair is split rather than finished.
constexpr double kSsxPairResolveLoopScore = 0.001;
// Ring walks of the rules stop here even on a broken ring; the engine's
// rings are far shorter.
constexpr int kSsxPairResolveWalkLimit = 1 << 20;

// A null status counts as no failure, so a caller that passes none gets none of the early stops
// tied to it.
bool ssxPairResolveFailed(const int* status) {
    return status != nullptr && *status != 0;
}

// Walks the circular ring until the head comes round again; an empty ring gives 0. The result
// picks the rule in ag_ssx_pair_resolve and bounds the loops of ag_ssx_link_on_edge.
int ssxPairResolveCount(AG_SSX_POINT* ring) {
    int n = 0;
    for (AG_SSX_POINT* p = ring; p != nullptr && n < kSsxPairResolveWalkLimit;) {
        ++n;
        p = p->next;
        if (p == ring)
            break;
    }
    return n;
}

// work must not be null. Side 0 gives srfA, any other value srfB.
AG_SURFACE* ssxPairResolveSrf(AG_SSX_WORK* work, int side) {
    return static_cast<AG_SURFACE*>(side == 0 ? work->srfA : work->srfB);
}

// Falls back to the library's point tolerance when there is no work record or its eps is not
// positive.
double ssxPairResolveEps(AG_SSX_WORK* work) {
    return work != nullptr && work->eps > 0 ? work->eps : ag_tol_point;
}

// The class of a common normal point against the two forms' rectangles
// (ag_cnorm_in_rects), -1 when a rectangle cannot be read.
int ssxPairResolveCnormClass(AG_CNORM* Q, AG_SURFACE* formA, AG_SURFACE* formB) {
    double ra[4], rb[4];
    // Callers look for class 3 or 4, so the -1 for an unreadable rectangle makes them pass over
    // the normal.
    if (!ag_ssx_form_rect(formA, ra) || !ag_ssx_form_rect(formB, rb))
        return -1;
    return ag_cnorm_in_rects(Q, ra, rb);
}

// Compares addresses, not vertices: several points can share one V_id and must still be told
// apart.
bool ssxPairResolveInRing(AG_SSX_POINT* ring, const AG_SSX_POINT* p) {
    int k = 0;
    for (AG_SSX_POINT* q = ring; q != nullptr && k < kSsxPairResolveWalkLimit; ++k) {
        if (q == p)
            return true;
        q = q->next;
        if (q == ring)
            break;
    }
    return false;
}

bool ssxPairResolveTouching(const AG_CNORM* Q) {
    return std::fabs(Q->dist) < ag_tol_point;
}

// Takes out of the unplaced points the vertex point of the pair's first
// touching common normal of class 4 (or 3 with alsoClass3): null when there
// is none or its vertex point is not found whole (then it stays unplaced).
AG_SSX_POINT* ssxPairResolveTakeTouching(AG_SSX_WORK* work, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                                         AG_SSX_SPAB* pair, bool alsoClass3) {
    AG_CNORM* touching = nullptr;
    int n = 0;
    for (AG_CNORM* Q = pair->cnorms; Q != nullptr && n < kSsxPairResolveWalkLimit; ++n) {
        const int k = ssxPairResolveCnormClass(Q, leafA->form, leafB->form);
        // The first normal that passes both tests is the only one tried, even if its vertex turns
        // out incomplete below.
        if (ssxPairResolveTouching(Q) && (k == 4 || (alsoClass3 && k == 3))) {
            touching = Q;
            break;
        }
        Q = Q->next;
        if (Q == pair->cnorms)
            break;
    }
    if (touching == nullptr)
        return nullptr;
    AG_SSX_POINT* T = nullptr;
    // The matches that follow count on 4 points here: a ring of four plus these makes the 8 ends
    // of ag_ssx_match_ends with n = 4. With any other result the points taken are joined back, so
    // that none is lost.
    if (ag_ssx_ring_take_vertex(touching->V_id, 1, &work->points, &T) != 4) {
        ag_ssx_ring_join(&work->points, T);
        return nullptr;
    }
    return T;
}

// Moves a point of the undistributed ring into ring (or back).
void ssxPairResolveMove(AG_SSX_POINT* P, AG_SSX_POINT** from, AG_SSX_POINT** to) {
    // A point has a single next pointer and so can sit in one ring at a time; it must leave the
    // old ring before it enters the new one.
    ag_ssx_ring_unlink(P, from);
    ag_ssx_ring_append(P, to);
}

// Cuts the two-point run entry -> exit out of *ring into *pseg0.
void ssxPairResolveCut(AG_SSX_POINT** ring, AG_SSX_POINT* E, AG_SSX_POINT* X, AG_PSEG** pseg0) {
    ag_ssx_ring_unlink(E, ring);
    ag_ssx_ring_unlink(X, ring);
    // E heads the new run and X is appended behind it, which gives the entry-to-exit order that
    // ag_ssx_pseg_find_link looks for.
    AG_SSX_POINT* run = E;
    ag_ssx_ring_append(X, &run);
    ag_ssx_run_to_pseg(&run, E, X, pseg0);
}

// Three-component comparisons of the matching's triples.
bool ssxPairResolveAllBelow(const double* a, double w, const double* b) {
    // All three values must be smaller by more than w. When this and the opposite test both fail,
    // the two triples are a near tie.
    return a[0] + w < b[0] && a[1] + w < b[1] && a[2] + w < b[2];
}

bool ssxPairResolveAllAbove(const double* a, double w, const double* b) {
    return a[0] > b[0] + w && a[1] > b[1] + w && a[2] > b[2] + w;
}

// One inactive point's contribution to the side statistics of a bispan.
struct SsxPairResolveSide {
    int count = 0;
    // With one point counted, low and high are that same point.
    AG_INACTIVE_PT* low = nullptr;
    AG_INACTIVE_PT* high = nullptr;
    double lowT = 0, highT = 0;
    bool special = false; ///< the single point counted is at a corner or singular
};

void ssxPairResolveCountOn(SsxPairResolveSide& s, AG_INACTIVE_PT* I, double t, int end,
                           bool special) {
    // end: 0 low, 1 high, -1 by the parameter along the side.
    ++s.count;
    // The first point is both ends at once, whatever its end says, until a later one takes over
    // one of them. special is recorded here only, which is enough because it is read only where
    // the count is 1.
    if (s.count == 1) {
        s.low = s.high = I;
        s.lowT = s.highT = t;
        s.special = special;
        return;
    }
    // A point with a known end takes that end outright; only points inside the side (end -1) are
    // compared by parameter.
    if (end == 0 || (end < 0 && t < s.lowT)) {
        s.low = I;
        s.lowT = t;
    }
    if (end == 1 || (end < 0 && t > s.highT)) {
        s.high = I;
        s.highT = t;
    }
}

} // namespace

// Sorts the pair's inactive points by the four sides of one surface's bispan (side 0 for A, else
// B), keeping the count and the two extreme points of each side. Sides 0 and 2 are measured by u,
// sides 1 and 3 by v. A valid corner index wins over the edge index, and a point with neither in
// 0..3 is left out.
void ag_ssx_inactive_by_edge(AG_SSX_SPAB* pair, int side, AG_SSX_EDGE_STATS* stats) {
    if (stats == nullptr)
        return;
    *stats = AG_SSX_EDGE_STATS{};
    if (pair == nullptr || pair->inactive == nullptr)
        return;
    SsxPairResolveSide s[4];
    int n = 0;
    for (AG_INACTIVE_PT* I = pair->inactive; I != nullptr && n < kSsxPairResolveWalkLimit; ++n) {
        const int corner = side == 0 ? I->cornerA : I->cornerB;
        const int edge = side == 0 ? I->edgeA : I->edgeB;
        const int sing = side == 0 ? I->singA : I->singB;
        const double* uv = side == 0 ? I->pVa : I->pVb;
        if (corner >= 0 && corner <= 3) {
            // A corner is an end of both sides meeting there.
            static const int kEnds[4][2][2] = {
                {{0, 0}, {3, 0}}, {{0, 1}, {1, 0}}, {{1, 1}, {2, 1}}, {{2, 0}, {3, 1}}};
            // Each entry is {side, end}. Corner 2, for example, is the high end of side 1,
            // measured by v, and the high end of side 2, measured by u, so one point is counted on
            // both.
            for (const auto& e : kEnds[corner]) {
                const double t = (e[0] == 0 || e[0] == 2) ? uv[0] : uv[1];
                ssxPairResolveCountOn(s[e[0]], I, t, e[1], true);
            }
        } else if (edge >= 0 && edge <= 3 && sing != 0) {
            // A singular side is one point: an end of its two neighbours.
            const int end = (edge == 0 || edge == 3) ? 0 : 1;
            // If edge 1 is singular, the neighbours are (1 + 1) % 4 = 2 and (1 + 3) % 4 = 0, and
            // the point is the high end of both. The singular side itself gets no count.
            for (int k : {(edge + 1) % 4, (edge + 3) % 4}) {
                const double t = (k == 0 || k == 2) ? uv[0] : uv[1];
                ssxPairResolveCountOn(s[k], I, t, end, true);
            }
        } else if (edge >= 0 && edge <= 3) {
            const double t = (edge == 0 || edge == 2) ? uv[0] : uv[1];
            ssxPairResolveCountOn(s[edge], I, t, -1, false);
        }
        I = I->next;
        if (I == pair->inactive)
            break;
    }
    for (int k = 0; k < 4; ++k) {
        // A lone corner or singular point does not make a side occupied. One point at corner 1
        // therefore reports nothing at all; add a point inside side 0 and side 0 reports two,
        // while side 1 still reports none.
        if (s[k].count == 1 && s[k].special)
            continue;
        stats->count[k] = s[k].count;
        stats->low[k] = s[k].low;
        stats->high[k] = s[k].high;
    }
}

// Searches the segments built so far for an entry at idEntry directly followed by an exit at
// idExit. The entry must carry pc_on_s on at least one surface, so a plain link between the same
// two vertices does not count.
int ag_ssx_pseg_find_link(AG_PSEG* pseg0, int idEntry, int idExit) {
    if (pseg0 == nullptr)
        return 0;
    int segs = 0;
    for (AG_PSEG* S = pseg0; S != nullptr && segs < kSsxPairResolveWalkLimit; ++segs) {
        auto* first = static_cast<AG_SSX_POINT*>(S->ssxd0);
        int k = 0;
        for (AG_SSX_POINT* p = first; p != nullptr && k < kSsxPairResolveWalkLimit; ++k) {
            AG_SSX_POINT* q = p->next;
            // The step from the last point back to the first only closes the ring and is not a
            // link, so the walk ends before testing it.
            if (q == first)
                break;
            if (ag_ssx_dir_sign(p) < 0 && ag_ssx_dir_sign(q) > 0 && p->V_id == idEntry &&
                q->V_id == idExit && (p->sideA.pc_on_s != 0 || p->sideB.pc_on_s != 0))
                return 1;
            p = q;
        }
        S = S->next;
        if (S == pseg0)
            break;
    }
    return 0;
}

// Finds P's partner through the inactive points: exactly one may lie in both patches, and exactly
// one unplaced point may have its vertex and the opposite direction. Two candidates at either
// stage give null, since picking one would be a guess. The partner stays in work->points until the
// caller moves it.
AG_SSX_POINT* ag_ssx_partner_by_inactive(AG_SSX_SPAB* pair, AG_SSX_WORK* work, AG_SSX_POINT* P,
                                         AG_SURFACE* formA, AG_SURFACE* formB) {
    if (pair == nullptr || work == nullptr || P == nullptr || pair->inactive == nullptr)
        return nullptr;
    AG_INACTIVE_PT* found = nullptr;
    int inBoth = 0;
    int n = 0;
    for (AG_INACTIVE_PT* I = pair->inactive; I != nullptr && n < kSsxPairResolveWalkLimit; ++n) {
        if (ag_inactive_in_patches(I, formA, formB) != 0) {
            ++inBoth;
            found = I;
        }
        I = I->next;
        if (I == pair->inactive)
            break;
    }
    if (inBoth != 1 || work->points == nullptr)
        return nullptr;
    // A link needs one entry and one exit, so for an entry with sign -1 the partner must have +1.
    const int want = -ag_ssx_dir_sign(P);
    AG_SSX_POINT* partner = nullptr;
    int matches = 0;
    n = 0;
    for (AG_SSX_POINT* S = work->points; S != nullptr && n < kSsxPairResolveWalkLimit; ++n) {
        if (S->V_id == found->V_id && ag_ssx_dir_sign(S) == want) {
            ++matches;
            partner = S;
        }
        S = S->next;
        if (S == work->points)
            break;
    }
    return matches == 1 ? partner : nullptr;
}

// Takes the unplaced point nearest ahead of P, but only if its vertex belongs to one of the pair's
// common normals of class 3 or 4. The direction sign is not tested here; ag_ssx_link_two and
// ag_ssx_match_ends do that. The point stays in work->points.
AG_SSX_POINT* ag_ssx_partner_by_cnorm(AG_SSX_WORK* work, AG_SSX_POINT* P, AG_SURFACE* formA,
                                      AG_SURFACE* formB, AG_SSX_SPAB* pair) {
    if (work == nullptr || P == nullptr || pair == nullptr || pair->cnorms == nullptr)
        return nullptr;
    AG_SSX_POINT* S = ag_ssx_nearest_ahead(P, work->points);
    if (S == nullptr)
        return nullptr;
    int n = 0;
    for (AG_CNORM* Q = pair->cnorms; Q != nullptr && n < kSsxPairResolveWalkLimit; ++n) {
        if (Q->V_id == S->V_id) {
            const int k = ssxPairResolveCnormClass(Q, formA, formB);
            if (k == 3 || k == 4)
                return S;
        }
        Q = Q->next;
        if (Q == pair->cnorms)
            break;
    }
    return nullptr;
}

// Reads only the ring's head and the point after it, so callers pass a ring of two. Once the signs
// are found opposite, any one of three tests is enough: nearly coincident points, an iso link in
// the right direction, or a chord that agrees with both ends. A refusal leaves the ring as it was.
int ag_ssx_link_two(int below_limit, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB, AG_SSX_POINT** ring,
                    AG_PSEG** pseg0, int* status) {
    if (ring == nullptr || *ring == nullptr || leafA == nullptr || leafB == nullptr)
        return 0;
    AG_SSX_POINT* P = *ring;
    AG_SSX_POINT* Q = P->next;
    if (Q == P)
        return 0;
    const int sp = ag_ssx_dir_sign(P), sq = ag_ssx_dir_sign(Q);
    if (!((sp == -1 && sq == 1) || (sp == 1 && sq == -1)))
        return 0;
    AG_SSX_POINT* E = sp < 0 ? P : Q;
    AG_SSX_POINT* X = sp < 0 ? Q : P;
    // Points this close are linked on their directions alone, because so short a chord gives the
    // later chord test little to go by.
    bool link = ag_v_dist(P->V, Q->V, 3) < 10 * ag_tol_point && ag_v_dot(P->dV, Q->dV, 3) > 0.99999;
    if (!link) {
        const int r =
            ag_ssx_iso_link_test(leafA->form, leafB->form, P, Q, nullptr, nullptr, status);
        if (ssxPairResolveFailed(status))
            return 0;
        // Result 1 stands for a link from P to Q and -1 for one from Q to P. It counts only if it
        // starts at the entry, and the entry may be either point.
        link = (r == 1 && P == E) || (r == -1 && P == X);
    }
    if (!link) {
        double cE = 0, cX = 0, cEX = 0;
        if (ag_ssx_chord_dots(E, X, &cE, &cX, &cEX) != 0)
            return 0;
        // Both dots must pass 0.25 unless below_limit is 0. With cE = 0.6 and cX = 0.2 the pair is
        // refused below the limit but linked at it; only a chord that cannot be measured is still
        // refused there.
        link = (cE > 0.25 && cX > 0.25) || below_limit == 0;
    }
    if (!link)
        return 0;
    ssxPairResolveCut(ring, E, X, pseg0);
    return 1;
}

// Joins n entries to n exits one to one, or refuses. Every possible chord gets three scores, near
// ties are struck out by rows and by columns, and each entry must keep one exit. These tests all
// come before the first cut, so a refused match leaves the ring whole; only a rehome that sets
// *status returns 0 after cuts were made. work must not be null.
int ag_ssx_match_ends(int n, int tangent, AG_SSX_WORK* work, AG_SSX_SPAB* pair, AG_SSX_LEAF* leafA,
                      AG_SSX_LEAF* leafB, AG_SSX_POINT** ring, AG_PSEG** pseg0, int* status) {
    if (n < 1 || ring == nullptr || *ring == nullptr || leafA == nullptr || leafB == nullptr)
        return 0;
    std::vector<AG_SSX_POINT*> E, X;
    int walked = 0;
    for (AG_SSX_POINT* p = *ring; p != nullptr && walked < kSsxPairResolveWalkLimit; ++walked) {
        const int s = ag_ssx_dir_sign(p);
        if (s < 0)
            E.push_back(p);
        else if (s > 0)
            X.push_back(p);
        p = p->next;
        if (p == *ring)
            break;
    }
    if (static_cast<int>(E.size()) != n || static_cast<int>(X.size()) != n)
        return 0;
    const double theta = tangent != 0 ? 0.25 : 0.71;
    // About 0.0153: the margin by which all three scores must differ before one chord counts as
    // better than another.
    const double w = 1.0 - std::sqrt(0.9695382580213291);
    const size_t N = static_cast<size_t>(n);
    std::vector<char> ok(N * N, 0);
    std::vector<double> t(N * N * 3, 0.0);
    auto at = [&](size_t k, size_t m) { return &t[(k * N + m) * 3]; };
    for (size_t k = 0; k < N; ++k)
        for (size_t m = 0; m < N; ++m) {
            // In a tangent match one end must have ss_tan set and the other not, so chords between
            // two ends of the same kind are left out.
            if (tangent != 0 && (E[k]->ss_tan != 0) == (X[m]->ss_tan != 0))
                continue;
            double cE = 0, cX = 0, cEX = 0;
            // Written as negated comparisons so that a NaN score is refused too.
            if (ag_ssx_chord_dots(E[k], X[m], &cE, &cX, &cEX) != 0 || !(cE > theta) ||
                !(cX > theta))
                continue;
            ok[k * N + m] = 1;
            double* tk = at(k, m);
            tk[0] = cE;
            tk[1] = cX;
            tk[2] = cEX;
        }
    // Rows: among the exits of one entry keep only a clear best.
    for (size_t k = 0; k < N; ++k)
        for (size_t l = 0; l < N; ++l)
            for (size_t m = 0; m < N; ++m) {
                if (l == m || !ok[k * N + l] || !ok[k * N + m])
                    continue;
                // Scores of 0.80 against 0.90 in all three places drop m, since 0.8153 < 0.90.
                // With 0.89 against 0.90 neither is clearly better and both are dropped. Each
                // comparison removes at least one, so a row ends with at most one exit.
                if (ssxPairResolveAllBelow(at(k, m), w, at(k, l))) {
                    ok[k * N + m] = 0;
                } else {
                    ok[k * N + l] = 0;
                    if (!ssxPairResolveAllAbove(at(k, m), w, at(k, l)))
                        ok[k * N + m] = 0;
                }
            }
    // Columns: among the entries of one exit likewise.
    for (size_t m = 0; m < N; ++m)
        for (size_t k = 0; k < N; ++k)
            for (size_t j = 0; j < N; ++j) {
                if (k == j || !ok[k * N + m] || !ok[j * N + m])
                    continue;
                // This leaves at most one entry for each exit. Together with the row pass it makes
                // the match one to one: no two entries can end up with the same exit.
                if (ssxPairResolveAllBelow(at(j, m), w, at(k, m))) {
                    ok[j * N + m] = 0;
                } else {
                    ok[k * N + m] = 0;
                    if (!ssxPairResolveAllAbove(at(j, m), w, at(k, m)))
                        ok[j * N + m] = 0;
                }
            }
    std::vector<size_t> match(N, 0);
    for (size_t k = 0; k < N; ++k) {
        int found = 0;
        for (size_t m = 0; m < N; ++m)
            if (ok[k * N + m]) {
                ++found;
                match[k] = m;
            }
        // Here this means that no exit was left for the entry; a partial match is not used.
        if (found != 1)
            return 0;
    }
    if (tangent == 0) {
        // Chords of the match must be proper and keep apart: crossing
        // chords mean the pairing is in doubt.
        double mean = 0;
        for (size_t k = 0; k < N; ++k) {
            const double len = ag_v_dist(E[k]->V, X[match[k]]->V, 3);
            // This lower bound also keeps the divisions by a and b below away from zero, and the
            // negated form refuses a NaN length.
            if (!(len >= ag_tol_point))
                return 0;
            mean += len;
        }
        mean /= static_cast<double>(N);
        for (size_t k = 0; k < N; ++k)
            for (size_t j = k + 1; j < N; ++j) {
                double U[3], V[3];
                ag_v_sub(X[match[k]]->V, E[k]->V, U, 3);
                ag_v_sub(X[match[j]]->V, E[j]->V, V, 3);
                const double a = ag_v_len(U, 3), b = ag_v_len(V, 3);
                ag_v_scale(1.0 / a, U, U, 3);
                ag_v_scale(1.0 / b, V, V, 3);
                double s = 0, tt = 0, s2 = 0, t2 = 0;
                int parallel = 0, count = 0;
                const double d2 = ag_segments_closest(E[k]->V, U, a, E[j]->V, V, b, &s, &tt, &s2,
                                                      &t2, &parallel, &count, 3);
                // The closest approach of two chords must be at least a quarter of the mean chord
                // length. Chords of length 1 and 3 have mean 2 and must stay 0.5 apart.
                if (!(std::sqrt(d2) >= 0.25 * mean))
                    return 0;
            }
    }
    auto* A = ssxPairResolveSrf(work, 0);
    auto* B = ssxPairResolveSrf(work, 1);
    const double eps = ag_tol_point;
    for (size_t k = 0; k < N; ++k) {
        AG_SSX_POINT* e = E[k];
        AG_SSX_POINT* x = X[match[k]];
        ssxPairResolveCut(ring, e, x, pseg0);
        // Points brought in from the unplaced ring may have no span pair yet and get one now. They
        // are read after the cut, so the segment must hold these same point records.
        for (AG_SSX_POINT* p : {e, x})
            if (p->pair == nullptr) {
                (void)ag_ssx_point_rehome(A, B, leafA->form, leafB->form, p, pair, eps, status);
                if (ssxPairResolveFailed(status))
                    return 0;
            }
    }
    return 1;
}

// Links the lowest and the highest inactive point of one side, for a curve that runs along that
// side. Gives 1 when a link was made, -1 when the segments already hold it, and 0 when there is
// nothing to link. Points taken from work->points are linked, joined back or, for those in
// between, freed.
int ag_ssx_link_on_edge(AG_SSX_WORK* work, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                        AG_SSX_SPAB* pair, AG_PSEG** pseg0, int* status) {
    if (work == nullptr || leafA == nullptr || leafB == nullptr || pair == nullptr)
        return 0;
    AG_SSX_EDGE_STATS stats[2];
    ag_ssx_inactive_by_edge(pair, 0, &stats[0]);
    ag_ssx_inactive_by_edge(pair, 1, &stats[1]);
    // The one side of A with more than one point, else of B with any.
    int chosenSurface = -1, chosenSide = -1;
    for (int s = 0; s < 2 && chosenSurface < 0; ++s) {
        int sides = 0, side = -1, total = 0;
        for (int k = 0; k < 4; ++k)
            if (stats[s].count[k] > 0) {
                ++sides;
                side = k;
                total += stats[s].count[k];
            }
        // All counted points must be on one side. A needs at least two there; B is tried next and
        // accepts a single one, for which low and high coincide.
        if (sides == 1 && total > (s == 0 ? 1 : 0)) {
            chosenSurface = s;
            chosenSide = side;
        }
    }
    if (chosenSurface < 0)
        return 0;
    AG_INACTIVE_PT* lowI = stats[chosenSurface].low[chosenSide];
    AG_INACTIVE_PT* highI = stats[chosenSurface].high[chosenSide];
    if (lowI == nullptr || highI == nullptr)
        return 0;
    AG_SSX_POINT* L = nullptr;
    AG_SSX_POINT* H = nullptr;
    (void)ag_ssx_ring_take_vertex(lowI->V_id, 1, &work->points, &L);
    // If both ends share a vertex, H stays empty and no pair is tried; only the search among
    // existing segments remains.
    if (highI->V_id != lowI->V_id)
        (void)ag_ssx_ring_take_vertex(highI->V_id, 1, &work->points, &H);
    auto* A = ssxPairResolveSrf(work, 0);
    auto* B = ssxPairResolveSrf(work, 1);
    const double eps = ag_tol_point;
    AG_SSX_POINT* linkE = nullptr;
    AG_SSX_POINT* linkX = nullptr;
    // The rings are circular, so the loops below are bounded by these counts rather than by a null
    // next.
    const int nl = ssxPairResolveCount(L), nh = ssxPairResolveCount(H);
    AG_SSX_POINT* a = L;
    for (int i = 0; i < nl && linkE == nullptr && !ssxPairResolveFailed(status); ++i) {
        AG_SSX_POINT* an = a->next;
        if (ag_ssx_point_rehome(A, B, leafA->form, leafB->form, a, nullptr, eps, status) != 0) {
            AG_SSX_POINT* b = H;
            for (int j = 0; j < nh && linkE == nullptr && !ssxPairResolveFailed(status); ++j) {
                AG_SSX_POINT* bn = b->next;
                if (ag_ssx_point_rehome(A, B, leafA->form, leafB->form, b, nullptr, eps, status) !=
                        0 &&
                    ag_ssx_dir_sign(a) * ag_ssx_dir_sign(b) == -1) {
                    int cA = 0, cB = 0;
                    // The test runs on the whole surfaces, not on the leaves' forms as in
                    // ag_ssx_link_two. r = -1 with a as exit means a link from b to a, and r = 1
                    // with a as entry one from a to b.
                    const int r = ag_ssx_iso_link_test(A, B, a, b, &cA, &cB, status);
                    AG_SSX_POINT* from = nullptr;
                    if (r == -1 && ag_ssx_dir_sign(a) > 0) {
                        linkE = b;
                        linkX = a;
                        from = b;
                    } else if (r == 1 && ag_ssx_dir_sign(a) < 0) {
                        linkE = a;
                        linkX = b;
                        from = a;
                    }
                    if (from != nullptr) {
                        // from is the entry in both cases, and the entry is where
                        // ag_ssx_pseg_find_link looks for pc_on_s. Without it a later search would
                        // not recognise this link.
                        ag_ssx_set_pc_on_s(from, 0, cA);
                        ag_ssx_set_pc_on_s(from, 1, cB);
                    }
                }
                b = bn;
            }
        }
        a = an;
    }
    if (linkE == nullptr) {
        // Both groups go back before any return, so a failed attempt takes nothing away from the
        // other rules.
        ag_ssx_ring_join(&work->points, L);
        ag_ssx_ring_join(&work->points, H);
        if (ssxPairResolveFailed(status))
            return 0;
        // The side may have been linked already, in either direction. The -1 lets
        // ag_ssx_resolve_none treat the pair as finished.
        return ag_ssx_pseg_find_link(*pseg0, lowI->V_id, highI->V_id) != 0 ||
                       ag_ssx_pseg_find_link(*pseg0, highI->V_id, lowI->V_id) != 0
                   ? -1
                   : 0;
    }
    // The link's points leave their groups; its span pair is the pair of
    // the bispans holding the midpoint of the two (u, v) on each surface.
    auto take = [&](AG_SSX_POINT* p) {
        // The entry can come from either group, and unlinking needs the head pointer of the ring
        // that holds the point.
        ag_ssx_ring_unlink(p, ssxPairResolveInRing(L, p) ? &L : &H);
    };
    take(linkE);
    take(linkX);
    AG_SSX_POINT* run = linkE;
    ag_ssx_ring_append(linkX, &run);
    ag_ssx_pair_by_midpoints(work, linkE, linkX);
    ag_ssx_run_to_pseg(&run, linkE, linkX, pseg0);
    // The other inactive points of the side lie on the linked stretch:
    // their undistributed points are no longer needed.
    int n = 0;
    for (AG_INACTIVE_PT* I = pair->inactive; I != nullptr && n < kSsxPairResolveWalkLimit; ++n) {
        // Points at either end's vertex are passed over, because the link itself uses those
        // vertices.
        if (I != lowI && I != highI && I->V_id != lowI->V_id && I->V_id != highI->V_id) {
            const int corner = chosenSurface == 0 ? I->cornerA : I->cornerB;
            const int edge = chosenSurface == 0 ? I->edgeA : I->edgeB;
            // Side k runs between corners k and (k + 1) % 4, so side 3 also takes in points at
            // corners 3 and 0.
            const bool onSide =
                edge == chosenSide || corner == chosenSide || corner == (chosenSide + 1) % 4;
            if (onSide) {
                AG_SSX_POINT* drop = nullptr;
                (void)ag_ssx_ring_take_vertex(I->V_id, 1, &work->points, &drop);
                ag_ssx_point_ring_free(&drop);
            }
        }
        I = I->next;
        if (I == pair->inactive)
            break;
    }
    // L and H may still hold other points of the two end vertices; these remain unplaced for later
    // use.
    ag_ssx_ring_join(&work->points, L);
    ag_ssx_ring_join(&work->points, H);
    return 1;
}

// Rule for a pair without points in its ring: 1 when nothing is left to find or the link along a
// side was settled, 0 when the pair cannot be finished as it is. Boxes that cannot meet within tol
// finish it at once.
int ag_ssx_resolve_none(int depth, AG_SSX_WORK* work, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                        double tol, AG_SSX_SPAB* pair, AG_PSEG** pseg0, int* status) {
    if (work == nullptr || leafA == nullptr || leafB == nullptr)
        return 0;
    if (ag_srf_boxes_may_meet(leafA->form, leafB->form, tol) == 0)
        return 1;
    int c = 0, i = 0;
    ag_ssx_pair_counts(leafA, leafB, nullptr, pair, nullptr, &c, &i);
    // With no common normal and no inactive point counted at depth 1, the cone test on the two
    // tree nodes decides: only a 0 from it, without a failure, finishes the pair. A node or its
    // forms not found gives 0.
    if (c == 0 && i == 0 && depth == 1) {
        auto* ta = static_cast<AG_BISPAN_NODE*>(work->treeA);
        auto* tb = static_cast<AG_BISPAN_NODE*>(work->treeB);
        AG_BISPAN_NODE* la = ag_bispan_tree_find(ta, leafA->patch);
        AG_BISPAN_NODE* lb = ag_bispan_tree_find(tb, leafB->patch);
        if (la == nullptr || lb == nullptr || la->forms == nullptr || lb->forms == nullptr)
            return 0;
        const int cone = ag_cnorm_cone_test(la->forms, lb->forms, status);
        return cone == 0 && !ssxPairResolveFailed(status) ? 1 : 0;
    }
    if (c + i < 2) {
        // At depth 1 the mere presence of a common normal is enough to refuse, even one that the
        // count c left out. Deeper down, the loop score decides.
        if (depth == 1 && pair != nullptr && pair->cnorms != nullptr)
            return 0;
        int which = 0, dir = 0;
        double score = 0;
        AG_CNORM* best = ag_ssx_best_cnorm(pair, nullptr, leafA->form, leafB->form, &which, &dir,
                                           &score, status);
        if (ssxPairResolveFailed(status))
            return 0;
        return best != nullptr && score > kSsxPairResolveLoopScore ? 0 : 1;
    }
    // From here c + i is at least 2, which suggests a curve along a side. Both 1 and -1 from the
    // link count as finished.
    if (depth == 1)
        return ag_ssx_link_on_edge(work, leafA, leafB, pair, pseg0, status) != 0 ? 1 : 0;
    return 0;
}

// Rule for a single point P: its partner must come from the unplaced ring, found through one
// inactive point or one common normal, but not when both or several are present. The partner then
// gets a place with P's span pair.
int ag_ssx_resolve_one(int depth, int limit, AG_SSX_WORK* work, AG_SSX_LEAF* leafA,
                       AG_SSX_LEAF* leafB, AG_SSX_POINT** ring, AG_SSX_SPAB* pair, AG_PSEG** pseg0,
                       int* status) {
    if (work == nullptr || ring == nullptr || *ring == nullptr)
        return 0;
    AG_SSX_POINT* P = *ring;
    int c = 0, i = 0;
    ag_ssx_pair_counts(leafA, leafB, *ring, pair, nullptr, &c, &i);
    AG_SSX_POINT* S = nullptr;
    if (i == 1 && c == 0)
        S = ag_ssx_partner_by_inactive(pair, work, P, leafA->form, leafB->form);
    else if (i == 0 && c == 1)
        S = ag_ssx_partner_by_cnorm(work, P, leafA->form, leafB->form, pair);
    if (S == nullptr)
        return 0;
    // S is appended behind P, which makes the ring of two that ag_ssx_link_two expects.
    ssxPairResolveMove(S, &work->points, ring);
    if (ag_ssx_link_two(depth < limit ? 1 : 0, leafA, leafB, ring, pseg0, status) == 0) {
        // Undoes the move, so the ring again holds P alone and S can serve another pair.
        ssxPairResolveMove(S, ring, &work->points);
        return 0;
    }
    (void)ag_ssx_point_rehome(ssxPairResolveSrf(work, 0), ssxPairResolveSrf(work, 1), leafA->form,
                              leafB->form, S, P->pair, ag_tol_point, status);
    return ssxPairResolveFailed(status) ? 0 : 1;
}

int ag_ssx_resolve_two(int depth, int limit, AG_SSX_WORK* work, AG_SSX_LEAF* leafA,
                       AG_SSX_LEAF* leafB, AG_SSX_POINT** ring, AG_SSX_SPAB* pair, AG_PSEG** pseg0,
                       int* status) {
    if (ring == nullptr)
        return 0;
    int n = 0, c = 0, i = 0;
    ag_ssx_pair_counts(leafA, leafB, *ring, pair, &n, &c, &i);
    // An inactive point would be a further end to account for, so this rule leaves such pairs
    // alone.
    if (n != 2 || i != 0)
        return 0;
    if (c == 1)
        return ag_ssx_resolve_two_cnorm(work, leafA, leafB, ring, pair, pseg0, status);
    if (c == 0)
        return ag_ssx_link_two(depth < limit ? 1 : 0, leafA, leafB, ring, pseg0, status);
    return 0;
}

// Rule for two points with one common normal between them: each is joined to its own partner at a
// touching vertex instead of to the other point.
int ag_ssx_resolve_two_cnorm(AG_SSX_WORK* work, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                             AG_SSX_POINT** ring, AG_SSX_SPAB* pair, AG_PSEG** pseg0, int* status) {
    if (work == nullptr || ring == nullptr || *ring == nullptr || (*ring)->next == *ring)
        return 0;
    AG_SSX_POINT* P = *ring;
    AG_SSX_POINT* Q = P->next;
    AG_SSX_POINT* SP = ag_ssx_partner_by_cnorm(work, P, leafA->form, leafB->form, pair);
    AG_SSX_POINT* SQ = ag_ssx_partner_by_cnorm(work, Q, leafA->form, leafB->form, pair);
    // Both partners are looked up before either is moved, so both searches see the same unplaced
    // ring. If they agree on one point there are too few ends for two links.
    if (SP == nullptr || SQ == nullptr || SP == SQ)
        return 0;
    ssxPairResolveMove(SP, &work->points, ring);
    ssxPairResolveMove(SQ, &work->points, ring);
    // Tangent mode pairs each ring point with a partner that has the opposite kind of ss_tan; the
    // match needs two entries and two exits in all.
    if (ag_ssx_match_ends(2, 1, work, P->pair, leafA, leafB, ring, pseg0, status) != 0)
        return 1;
    // Partners still in the ring go back (a failed match cuts nothing).
    for (AG_SSX_POINT* S : {SP, SQ})
        if (ssxPairResolveInRing(*ring, S))
            ssxPairResolveMove(S, ring, &work->points);
    return 0;
}

// Rule for three points with one inactive point and one touching normal. The inactive vertex
// supplies the missing fourth end and the touching vertex four more: 3 + 1 + 4 = 8 ends, matched
// as four links.
int ag_ssx_resolve_three(AG_SSX_WORK* work, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                         AG_SSX_POINT** ring, AG_SSX_SPAB* pair, AG_PSEG** pseg0, int* status) {
    if (work == nullptr || ring == nullptr || *ring == nullptr || pair == nullptr)
        return 0;
    int c = 0, i = 0;
    ag_ssx_pair_counts(leafA, leafB, *ring, pair, nullptr, &c, &i);
    if (i != 1 || c != 1)
        return 0;
    AG_SSX_POINT* T = ssxPairResolveTakeTouching(work, leafA, leafB, pair, false);
    if (T == nullptr)
        return 0;
    int entries = 0, exits = 0;
    int n = 0;
    for (AG_SSX_POINT* p = *ring; p != nullptr && n < kSsxPairResolveWalkLimit; ++n) {
        const int s = ag_ssx_dir_sign(p);
        entries += s < 0 ? 1 : 0;
        exits += s > 0 ? 1 : 0;
        p = p->next;
        if (p == *ring)
            break;
    }
    // One direction must be exactly one short. Three points of the same sign could not be evened
    // out by one added point, so T goes back.
    if (!((entries == 2 && exits == 1) || (entries == 1 && exits == 2))) {
        ag_ssx_ring_join(&work->points, T);
        return 0;
    }
    AG_INACTIVE_PT* inactive = nullptr;
    n = 0;
    for (AG_INACTIVE_PT* I = pair->inactive; I != nullptr && n < kSsxPairResolveWalkLimit; ++n) {
        if (ag_inactive_in_patches(I, leafA->form, leafB->form) != 0) {
            inactive = I;
            break;
        }
        I = I->next;
        if (I == pair->inactive)
            break;
    }
    AG_SSX_POINT* U = nullptr;
    if (inactive != nullptr)
        (void)ag_ssx_ring_take_vertex(inactive->V_id, 1, &work->points, &U);
    // Two entries and one exit lack an exit (1); the opposite case lacks an entry (-1).
    const int missing = entries == 2 ? 1 : -1;
    AG_SSX_POINT* add = nullptr;
    n = 0;
    for (AG_SSX_POINT* p = U; p != nullptr && n < kSsxPairResolveWalkLimit; ++n) {
        if (ag_ssx_dir_sign(p) == missing) {
            add = p;
            break;
        }
        p = p->next;
        if (p == U)
            break;
    }
    // Both borrowed groups must be returned here, as neither has entered the ring yet.
    if (add == nullptr) {
        ag_ssx_ring_join(&work->points, U);
        ag_ssx_ring_join(&work->points, T);
        return 0;
    }
    ssxPairResolveMove(add, &U, ring);
    // Only the one point was needed; the rest of that vertex's points return before the match.
    ag_ssx_ring_join(&work->points, U);
    // Read before T joins, so that the pair comes from the ring's own points; the match uses it
    // for points without one.
    AG_SSX_SPAB* first = (*ring)->pair;
    ag_ssx_ring_join(ring, T);
    if (ag_ssx_match_ends(4, 1, work, first, leafA, leafB, ring, pseg0, status) != 0)
        return 1;
    // The refused match left the borrowed points in the ring, so they are moved back to the
    // unplaced ones.
    ag_ssx_ring_take_unplaced(ring, &work->points);
    return 0;
}

// Rule for four points. With one common normal they are joined through the touching vertex, 4 + 4
// ends making four links; with none they are matched directly as two links. Inactive points rule
// out both ways.
int ag_ssx_resolve_four(int depth, AG_SSX_WORK* work, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                        AG_SSX_POINT** ring, AG_SSX_SPAB* pair, AG_PSEG** pseg0, int* status) {
    if (work == nullptr || ring == nullptr || *ring == nullptr)
        return 0;
    int c = 0, i = 0;
    ag_ssx_pair_counts(leafA, leafB, *ring, pair, nullptr, &c, &i);
    if (c >= 1) {
        if (i != 0 || c != 1 || pair == nullptr)
            return 0;
        // Class 3 normals are accepted here as well, unlike in ag_ssx_resolve_three.
        AG_SSX_POINT* T = ssxPairResolveTakeTouching(work, leafA, leafB, pair, true);
        if (T == nullptr)
            return 0;
        ag_ssx_ring_join(ring, T);
        if (ag_ssx_match_ends(4, 1, work, pair, leafA, leafB, ring, pseg0, status) != 0)
            return 1;
        ag_ssx_ring_take_unplaced(ring, &work->points);
        return 0;
    }
    if (i != 0)
        return 0;
    // The count c is 0 here, yet the pair may still list normals that were not counted. Above
    // depth 3 one of them with a gap under 10 times eps makes a direct match doubtful; for eps =
    // 1e-5 the limit is 1e-4.
    if (depth < 3 && pair != nullptr && pair->cnorms != nullptr) {
        const double near = 10 * ssxPairResolveEps(work);
        int n = 0;
        for (AG_CNORM* Q = pair->cnorms; Q != nullptr && n < kSsxPairResolveWalkLimit; ++n) {
            if (std::fabs(Q->dist) < near)
                return 0;
            Q = Q->next;
            if (Q == pair->cnorms)
                break;
        }
    }
    return ag_ssx_match_ends(2, 0, work, pair, leafA, leafB, ring, pseg0, status);
}

// Entry to the rules: 1 when the pair is finished, with any links added to *pseg0, and 0 when it
// is not. ring must not be null but may be empty, and tol is used only for the empty case.
int ag_ssx_pair_resolve(int depth, int limit, AG_SSX_WORK* work, AG_SSX_LEAF* leafA,
                        AG_SSX_LEAF* leafB, AG_SSX_POINT** ring, double tol, AG_SSX_SPAB* pair,
                        AG_PSEG** pseg0, int* status) {
    if (work == nullptr || leafA == nullptr || leafB == nullptr || ring == nullptr ||
        leafA->form == nullptr || leafB->form == nullptr)
        return 0;
    const int n = ssxPairResolveCount(*ring);
    // Sent off before the score test below, because ag_ssx_resolve_none makes its own test and
    // only where it applies.
    if (n == 0)
        return ag_ssx_resolve_none(depth, work, leafA, leafB, tol, pair, pseg0, status);
    int which = 0, dir = 0;
    double score = 0;
    AG_CNORM* best =
        ag_ssx_best_cnorm(pair, *ring, leafA->form, leafB->form, &which, &dir, &score, status);
    // Checked before any linking: joining the visible points would finish the pair and lose a
    // closed loop inside it.
    if (ssxPairResolveFailed(status) || (best != nullptr && score > kSsxPairResolveLoopScore))
        return 0;
    switch (n) {
    case 1:
        return ag_ssx_resolve_one(depth, limit, work, leafA, leafB, ring, pair, pseg0, status);
    case 2:
        return ag_ssx_resolve_two(depth, limit, work, leafA, leafB, ring, pair, pseg0, status);
    case 3:
        return ag_ssx_resolve_three(work, leafA, leafB, ring, pair, pseg0, status);
    case 4:
        return ag_ssx_resolve_four(depth, work, leafA, leafB, ring, pair, pseg0, status);
    default:
        // No rule covers more than four points, so the pair is left unfinished.
        return 0;
    }
}
