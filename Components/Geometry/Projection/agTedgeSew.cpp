/*
 * Finds stretches where free trimming edges of two faces run along the same 3-D curve and sews
 * them into twins. The face-level routine walks the boundary loops of both faces and hands edge
 * pairs to the pair routine. That one asks the overlap search for break parameters and matched
 * intervals, cuts both edges at those breaks, and lets each matched pair share one 3-D curve. The
 * search changes no edge, and replacement curves are built before the loops are touched, so a
 * failed extraction leaves both edges as they were. An edge stops being free once it has a twin,
 * which ends further attempts on it.
 */
#include "Components/Geometry/Projection/agTedgeSew.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agTedgeCoincide.h"
#include "Components/Geometry/Projection/agTedgeVertexHeal.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Per-edge working data for the overlap search. The curve pointers are borrowed from the edge, and
// the ranges and end points follow the 3-D curve's own direction, whatever revedge says.
struct SewEdgeInfo {
    AG_CURVE* e3;
    AG_CURVE* e2;
    double d3[2];
    double d2[2];
    double S[3], E[3];
    bool closed;
};

// Both curves must be present as well as the twin link empty: a sewn edge may have given up its
// 3-D curve, and the search needs both the 3-D and the parameter curve.
bool sewFree(AG_TEDGE* t) {
    return t != nullptr && t->twin == nullptr && t->edge != nullptr && t->pedge != nullptr;
}

bool sewInfo(AG_TEDGE* t, double tend, SewEdgeInfo* x) {
    x->e3 = static_cast<AG_CURVE*>(t->edge);
    x->e2 = static_cast<AG_CURVE*>(t->pedge);
    if (ag_curve_domain(x->e3, x->d3) != 0 || ag_curve_domain(x->e2, x->d2) != 0 ||
        ag_curve_end_point(x->e3, 0, x->S) < 0 || ag_curve_end_point(x->e3, 1, x->E) < 0)
        return false;
    // Closed is judged by the distance between the 3-D end points, not by periodicity, so an edge
    // whose ends lie within tend counts as closed whatever its length.
    x->closed = ag_v_dist(x->S, x->E, 3) <= tend;
    return true;
}

// Parameter-curve parameter of a 3-D parameter (the two run together,
// reversed when the 3-D edge runs against the trimming edge).
double sewTo2(const SewEdgeInfo& x, int revedge, double t) {
    // Linear map, so the 3-D range must not be empty. With d3 = [0, 10] and d2 = [2, 4], t = 2.5
    // gives f = 0.25 and returns 2.5; with revedge set, f becomes 0.75 and the result is 3.5.
    double f = (t - x.d3[0]) / (x.d3[1] - x.d3[0]);
    if (revedge != 0)
        f = 1 - f;
    return x.d2[0] + f * (x.d2[1] - x.d2[0]);
}

// Where point e lies on X: code 0 off, 1 inside, 2 at X's start, 3 at its
// end, 4 at an end of a closed X; t the 3-D parameter.
int sewEndCode(const SewEdgeInfo& X, const double* e, double tend, double tmax, double* t) {
    // The ends are tested before projecting, so a point near an end gets the exact domain limit as
    // its parameter and not a value slightly inside it, which would later cut off a sliver.
    if (ag_v_dist(e, X.S, 3) <= tend) {
        *t = X.d3[0];
        return X.closed ? 4 : 2;
    }
    if (ag_v_dist(e, X.E, 3) <= tend) {
        *t = X.d3[1];
        return X.closed ? 4 : 3;
    }
    if (ag_crv_project_point(X.e3, e, 8, t) < 0)
        return 0;
    double P[3];
    if (ag_curve_point_at(*t, X.e3, P) < 0 || ag_v_dist(P, e, 3) > tmax)
        return 0;
    // The foot point is tested against the ends again. The point itself may be farther than tend
    // from an end while its projection falls within tend of it, and such a hit must snap to the
    // end too.
    if (ag_v_dist(P, X.S, 3) <= tend) {
        *t = X.d3[0];
        return X.closed ? 4 : 2;
    }
    if (ag_v_dist(P, X.E, 3) <= tend) {
        *t = X.d3[1];
        return X.closed ? 4 : 3;
    }
    return 1;
}

void sewFreeRing(AG_CURVE** c) {
    if (*c != nullptr)
        ag_free(c);
}

} // namespace

// Returns the number of matched intervals, with breaks and 1-based match indices in m; 0 means
// nothing to sew. A non-zero answer from the decision hook is returned as it is, before any breaks
// are computed here. dev is written only when the matching loop runs to its end, so callers should
// set it beforehand.
int ag_tedge_overlap_find(AG_TEDGE* A, AG_TEDGE* B, AG_SEW_MATCH* m, double tol, double tol2,
                          int mode, int samples, AG_SURFACE* SA, AG_SURFACE* SB, double* dev,
                          AG_SEW_DECIDE_HOOK hook, AG_SEW_REPORT_HOOK report, int* status) {
    if (m == nullptr || !sewFree(A) || !sewFree(B) || SA == nullptr || SB == nullptr)
        return 0;
    *m = AG_SEW_MATCH{};
    // Both tolerances have a floor of 1e-6, the distance limit grows to the summed edge
    // tolerances, and the end limit never exceeds it. With tol = 0, tol2 = 0.01 and edge
    // tolerances 0.002 and 0.003, tmax and tend both become 0.005.
    const double tp = std::max(tol, 1e-6), ts = std::max(tol2, 1e-6);
    const double tsum = std::max(A->pe_tol, A->e_tol) + std::max(B->pe_tol, B->e_tol);
    const double tmax = std::max(tp, tsum), tend = std::min(ts, tmax);
    AG_BOX* ba = ag_box_of(A->edge);
    AG_BOX* bb = ag_box_of(B->edge);
    if (ba == nullptr || bb == nullptr)
        return 0;
    // Cheap rejection before any projection: a gap above tmax along one axis already rules out an
    // overlap.
    for (int k = 0; k < 3; ++k)
        if (ba->min[k] > bb->max[k] + tmax || bb->min[k] > ba->max[k] + tmax)
            return 0;
    SewEdgeInfo X[2];
    if (!sewInfo(A, tend, &X[0]) || !sewInfo(B, tend, &X[1]))
        return 0;
    const int flipA =
        A->owner != nullptr && A->owner->owner != nullptr ? A->owner->owner->flipnorm : 0;
    const int flipB =
        B->owner != nullptr && B->owner->owner != nullptr ? B->owner->owner->flipnorm : 0;
    // K = 1 for differing flips means matching intervals run the same way along the curve; K = 0
    // for equal flips means they run against each other.
    const int K = flipA != flipB ? 1 : 0;
    double d = 0;
    if (hook != nullptr) {
        const int r = hook(status, A, B, flipA, flipB, mode, m->count[0] >= 0 ? m->count : nullptr,
                           &m->match[0][0], d);
        if (r != 0)
            return r;
    }
    // codes[x][e]: end e of the other edge on edge x.
    int codes[2][2];
    double params[2][2];
    for (int x = 0; x < 2; ++x)
        for (int e = 0; e < 2; ++e)
            codes[x][e] =
                sewEndCode(X[x], e == 0 ? X[1 - x].S : X[1 - x].E, tend, tmax, &params[x][e]);
    auto none = [&]() {
        if (report != nullptr)
            report(status, A, B, flipA, flipB, mode, 0, 0);
        return 0;
    };
    // The two ends of a closed edge are one point, so they must get the same code on the other
    // edge; differing codes make the classification unreliable and the pair is dropped.
    if ((X[0].closed && codes[1][0] != codes[1][1]) || (X[1].closed && codes[0][0] != codes[0][1]))
        return none();
    const bool offA = codes[1][0] == 0 || codes[1][1] == 0;
    const bool offB = codes[0][0] == 0 || codes[0][1] == 0;
    // When each edge has an end off the other, only a staggered overlap is left, with one end of
    // each lying inside the other. An edge with both ends off, or a contact at an end point, as
    // between consecutive edges of a chain, is no overlap.
    if (offA && offB) {
        bool touch = false;
        for (auto& row : codes)
            for (int c : row)
                touch = touch || c == 2 || c == 3;
        if ((codes[0][0] == 0 && codes[0][1] == 0) || (codes[1][0] == 0 && codes[1][1] == 0) ||
            touch)
            return none();
    }
    int revs[2] = {A->revedge, B->revedge};
    for (int x = 0; x < 2; ++x) {
        std::vector<double> b3 = {X[x].d3[0], X[x].d3[1]};
        // Only code 1 adds a cut; the other hits coincide with an end already in the list. An edge
        // therefore has at most four breaks, its two ends and two interior cuts.
        for (int e = 0; e < 2; ++e)
            if (codes[x][e] == 1)
                b3.push_back(params[x][e]);
        std::sort(b3.begin(), b3.end());
        std::vector<double> kept;
        // Breaks closer than 1e-10 collapse into one, so no interval of practically zero length
        // reaches the matching or the extraction.
        for (double t : b3)
            if (kept.empty() || t - kept.back() > 1e-10)
                kept.push_back(t);
        m->count[x] = static_cast<int>(kept.size());
        for (size_t i = 0; i < kept.size() && i < 4; ++i) {
            m->breaks3[x][i] = kept[i];
            m->breaks2[x][i] = sewTo2(X[x], revs[x], kept[i]);
        }
    }
    // Intervals whose ends meet (against each other for equal flips) and
    // that pass the coincidence test both ways.
    int matched = 0;
    // Example with differing flips: A covers 0 to 10 on a line and B covers 5 to 15, each with
    // parameters 0 to 10. Both get breaks 0, 5, 10. A's second interval meets B's first, so
    // match[0][1] = 1 and match[1][0] = 2, and the outer intervals stay unmatched.
    for (int i = 0; i + 1 < m->count[0]; ++i) {
        double Pa0[3], Pa1[3];
        if (ag_curve_point_at(m->breaks3[0][i], X[0].e3, Pa0) < 0 ||
            ag_curve_point_at(m->breaks3[0][i + 1], X[0].e3, Pa1) < 0)
            return none();
        for (int j = 0; j + 1 < m->count[1] && m->match[0][i] == 0; ++j) {
            if (m->match[1][j] != 0)
                continue;
            double Pb0[3], Pb1[3];
            if (ag_curve_point_at(m->breaks3[1][j], X[1].e3, Pb0) < 0 ||
                ag_curve_point_at(m->breaks3[1][j + 1], X[1].e3, Pb1) < 0)
                return none();
            // For opposed intervals the start of A's piece has to meet the end of B's, so B's end
            // points are swapped before comparing.
            const double* first = K == 0 ? Pb1 : Pb0;
            const double* second = K == 0 ? Pb0 : Pb1;
            if (ag_v_dist(Pa0, first, 3) > tmax || ag_v_dist(Pa1, second, 3) > tmax)
                continue;
            double da = 0, db = 0;
            // The end points alone do not prove overlap, since two different arcs can share them.
            // The test is run from A to B and from B to A, and both must return 1.
            if (ag_tedge_piece_coincident(m->breaks2[0][i], m->breaks2[0][i + 1], K, tmax, mode,
                                          samples, SA, SB, X[0].closed, X[1].closed, &da, A,
                                          B) != 1 ||
                ag_tedge_piece_coincident(m->breaks2[1][j], m->breaks2[1][j + 1], K, tmax, mode,
                                          samples, SB, SA, X[1].closed, X[0].closed, &db, B,
                                          A) != 1)
                continue;
            d = std::max({d, da, db});
            m->match[0][i] = j + 1;
            m->match[1][j] = i + 1;
            ++matched;
        }
    }
    if (dev != nullptr)
        *dev = d;
    if (report != nullptr)
        report(status, A, B, flipA, flipB, mode, d, matched);
    return matched;
}

// Returns the number of twin pairs made, or the number found when countOnly is set, in which case
// neither edge is changed. A positive hook answer is not enough by itself: without at least two
// breaks per edge in m, nothing is sewn.
int ag_tedge_sew_pair(double tol, double tol2, int mode, int samples, AG_SURFACE* SA,
                      AG_SURFACE* SB, int countOnly, double* dev, AG_SEW_DECIDE_HOOK hook,
                      AG_SEW_REPORT_HOOK report, AG_SEW_SPLIT_HOOK split, int* status,
                      AG_TEDGE* edgeB, AG_TEDGE* edgeA) {
    AG_SEW_MATCH m;
    // Parameter breaks are taken along each edge's own running way; an edge
    // whose 3-D curve runs against it is left unsewn.
    if (edgeA == nullptr || edgeB == nullptr || edgeA->revedge != 0 || edgeB->revedge != 0)
        return 0;
    const int found = ag_tedge_overlap_find(edgeA, edgeB, &m, tol, tol2, mode, samples, SA, SB, dev,
                                            hook, report, status);
    if (found <= 0 || m.count[0] < 2 || m.count[1] < 2)
        return 0;
    if (countOnly != 0)
        return found;
    AG_TEDGE* edges[2] = {edgeA, edgeB};
    const int flipA = edgeA->owner != nullptr && edgeA->owner->owner != nullptr
                          ? edgeA->owner->owner->flipnorm
                          : 0;
    const int flipB = edgeB->owner != nullptr && edgeB->owner->owner != nullptr
                          ? edgeB->owner->owner->flipnorm
                          : 0;
    const int same = flipA == flipB ? 1 : 0;
    // Pieces of every edge, made before anything changes.
    std::vector<AG_CURVE*> p3[2], p2[2];
    bool ok = true;
    for (int x = 0; x < 2 && ok; ++x) {
        // Two breaks mean the edge is used whole; its piece lists stay empty and it keeps its own
        // curves.
        if (m.count[x] == 2)
            continue;
        if (split != nullptr)
            split(status, edges[x]);
        for (int i = 0; i + 1 < m.count[x]; ++i) {
            AG_CURVE* c3 = ag_curve_extract(static_cast<AG_CURVE*>(edges[x]->edge), m.breaks3[x][i],
                                            m.breaks3[x][i + 1]);
            AG_CURVE* c2 = ag_curve_extract(static_cast<AG_CURVE*>(edges[x]->pedge),
                                            m.breaks2[x][i], m.breaks2[x][i + 1]);
            p3[x].push_back(c3);
            p2[x].push_back(c2);
            // The parameter piece is moved onto the 3-D piece's range so both halves of the new
            // edge share one parameter. A null piece only clears ok; what was already extracted is
            // freed below.
            if (c3 == nullptr || c2 == nullptr)
                ok = false;
            else
                ag_curve_reparam(c2, m.breaks3[x][i], m.breaks3[x][i + 1]);
        }
    }
    // No edge has been altered yet, so dropping the extracted curves is all the undoing needed.
    if (!ok) {
        for (int x = 0; x < 2; ++x) {
            for (AG_CURVE*& c : p3[x])
                sewFreeRing(&c);
            for (AG_CURVE*& c : p2[x])
                sewFreeRing(&c);
        }
        return 0;
    }
    std::vector<AG_TEDGE*> pieces[2];
    for (int x = 0; x < 2; ++x) {
        AG_TEDGE* e = edges[x];
        pieces[x].push_back(e);
        if (p3[x].empty())
            continue;
        AG_CURVE* old3 = static_cast<AG_CURVE*>(e->edge);
        AG_CURVE* old2 = static_cast<AG_CURVE*>(e->pedge);
        // The original edge object becomes the first piece, so pointers to it, such as a
        // boundary's te0, stay valid after the cut.
        e->edge = p3[x][0];
        e->pedge = p2[x][0];
        e->revedge = 0;
        e->gcon = -1;
        ag_free(&old3);
        ag_free(&old2);
        AG_TEDGE* prev = e;
        // Further pieces are chained after the previous one in rising parameter order. That
        // matches the loop order because edges with revedge set were turned away at the start.
        for (size_t i = 1; i < p3[x].size(); ++i) {
            AG_TEDGE* n =
                ag_tedge_new(prev->next, prev, prev->owner, p3[x][i], prev->e_tol, prev->revedge,
                             prev->gcon, prev->mono, p2[x][i], prev->pe_tol, nullptr);
            if (n == nullptr)
                break;
            pieces[x].push_back(n);
            prev = n;
        }
    }
    int made = 0;
    for (int i = 0; i + 1 < m.count[0]; ++i) {
        const int j = m.match[0][i] - 1;
        // Unmatched intervals have j = -1. The size checks skip matches whose piece was not
        // created.
        if (j < 0 || static_cast<size_t>(i) >= pieces[0].size() ||
            static_cast<size_t>(j) >= pieces[1].size())
            continue;
        AG_TEDGE* a = pieces[0][static_cast<size_t>(i)];
        AG_TEDGE* b = pieces[1][static_cast<size_t>(j)];
        // The edge with the smaller e_tol keeps its 3-D curve, A's on a tie. The other one's curve
        // is freed, and from then on it reaches the shared curve only through twin.
        AG_TEDGE* t = b->e_tol < a->e_tol ? b : a;
        AG_TEDGE* u = t == a ? b : a;
        t->twin = u;
        u->twin = t;
        AG_CURVE* gone = static_cast<AG_CURVE*>(u->edge);
        u->edge = nullptr;
        ag_free(&gone);
        u->revedge = same;
        double s[2];
        // The parameter curve of the edge without a 3-D curve is fitted to the shared range,
        // negated for opposed pieces. With s = [2, 5] it gets [-5, -2], so parameter p corresponds
        // to -p on the shared curve and its start meets the other's end.
        if (ag_curve_domain(static_cast<AG_CURVE*>(t->edge), s) == 0) {
            if (u->revedge != 0)
                ag_curve_reparam(static_cast<AG_CURVE*>(u->pedge), -s[1], -s[0]);
            else
                ag_curve_reparam(static_cast<AG_CURVE*>(u->pedge), s[0], s[1]);
        }
        int err = 0;
        u->gcon = -1;
        if (ag_services.tedge_gcon != nullptr)
            u->gcon = ag_services.tedge_gcon(u, &err);
        ++made;
    }
    // Healing comes after the pairing loop, so it works on pieces whose twin links are already
    // set.
    for (AG_TEDGE* pc : pieces[0])
        ag_tedge_vertex_heal(pc, -1);
    ag_tedge_vertex_heal(pieces[0].back(), 1);
    return made;
}

// Returns the total over all edge pairs tried and raises *maxDev to the largest deviation. *maxDev
// is only ever increased, so the caller has to initialise it.
int ag_face_sew_free_tedges(AG_FACE* A, AG_FACE* B, double tol, double tol2, int mode, int samples,
                            int countOnly, double* maxDev, AG_SEW_DECIDE_HOOK hook,
                            AG_SEW_REPORT_HOOK report, AG_SEW_SPLIT_HOOK split, int* status) {
    if (A == nullptr || B == nullptr || A == B || A->ob == nullptr || B->ob == nullptr ||
        A->ob->btype < 0 || B->ob->btype < 0)
        return 0;
    auto* SA = static_cast<AG_SURFACE*>(A->srf);
    auto* SB = static_cast<AG_SURFACE*>(B->srf);
    const double boxTol = std::max(0.001, tol);
    AG_BOX* fb = ag_box_of(B);
    int total = 0;
    AG_BOUNDARY* ba = A->ob;
    for (int g = 0; ba != nullptr && g < (1 << 16); ++g) {
        if (ba->btype >= 0 && ba->te0 != nullptr) {
            // The loop's edges are copied first because sewing inserts new pieces into it. Pieces
            // cut from A during this pass are not visited again here. The count cap stops a loop
            // that never returns to te0.
            std::vector<AG_TEDGE*> as;
            AG_TEDGE* te = ba->te0;
            do {
                as.push_back(te);
                te = te->next;
            } while (te != nullptr && te != ba->te0 && as.size() < (1u << 16));
            for (AG_TEDGE* a : as) {
                if (!sewFree(a))
                    continue;
                AG_BOX* eb = ag_box_of(a->edge);
                // The box test only saves work; when either box is missing, the edge goes on to
                // the full search.
                if (fb != nullptr && eb != nullptr) {
                    bool apart = false;
                    for (int k = 0; k < 3; ++k)
                        apart = apart || eb->min[k] > fb->max[k] + boxTol ||
                                fb->min[k] > eb->max[k] + boxTol;
                    if (apart)
                        continue;
                }
                AG_BOUNDARY* bb = B->ob;
                for (int h = 0; bb != nullptr && h < (1 << 16) && sewFree(a); ++h) {
                    if (bb->btype >= 0 && bb->te0 != nullptr) {
                        AG_TEDGE* b = bb->te0;
                        const AG_TEDGE* stop = bb->te0;
                        for (int k = 0; b != nullptr && k < (1 << 16); ++k) {
                            // The successor is read before sewing, since cutting b places new
                            // pieces right after it. Those are passed over for the current a but
                            // are met by later edges of A.
                            AG_TEDGE* next = b->next;
                            double dev = 0;
                            const int r = ag_tedge_sew_pair(
                                std::max(tol, 1e-6), std::max(tol2, 1e-6), mode, samples, SA, SB,
                                countOnly, &dev, hook, report, split, status, b, a);
                            if (r > 0) {
                                total += r;
                                if (maxDev != nullptr)
                                    *maxDev = std::max(*maxDev, dev);
                            }
                            // An edge a that was cut but whose first piece found no match is still
                            // free, so it goes on to the remaining edges of B. With countOnly set
                            // nothing gets a twin, and a likewise goes on.
                            if (next == stop || !sewFree(a))
                                break;
                            b = next;
                        }
                    }
                    bb = bb->next;
                    if (bb == B->ob)
                        break;
                }
            }
        }
        ba = ba->next;
        if (ba == A->ob)
            break;
    }
    return total;
}
