/*
 * Builds a cubic skin surface by turning the input curves' control points into one data list per
 * index j and solving a cross curve through each list. The lists, the shared knots and the
 * first-pass curves grow or are read together: list entry i belongs to knot i in every list, and
 * refinement inserts at the same position everywhere. The first-pass curves stay unchanged in
 * shape as the reference for both the deviation test and the added data. At the end the control
 * points of the second set of curves are copied into the surface and all working curves are freed.
 */
#include "Components/Geometry/IntersectionCurves/agSrfSkinRefined.h"

#include "Components/Geometry/IntersectionCurves/agCplInterp.h"
#include "Components/Geometry/IntersectionCurves/agSplinePlane.h"
#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agKnots.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agC2Cubic.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A datum of a work list: the point, its cross parameter on the list's
// first-pass curve and its tolerance (x times the step from the previous
// datum).
struct SrfSkinRefinedDatum {
    double P[3];
    double tau;
    // Applies to the span that ends at this datum, so the first datum holds 0. A datum added by
    // refinement takes over the tolerance of the span it splits, so halving a span does not
    // tighten it.
    double tol;
};

using SrfSkinRefinedList = std::vector<SrfSkinRefinedDatum>;

// The starting span count times this bounds the refinement.
constexpr int kSrfSkinRefinedGrowth = 1024;

bool srfSkinRefinedFinite(const double* P) {
    return std::isfinite(P[0]) && std::isfinite(P[1]) && std::isfinite(P[2]);
}

// Collects pointers into the spline's own nodes, so writing through them changes the spline. The
// walk ends at the first node without a control point, and callers check the count they get.
std::vector<AG_CNODE*> srfSkinRefinedCps(const AG_SPLINE* bs) {
    std::vector<AG_CNODE*> out;
    for (AG_CNODE* n = bs->node0; n != nullptr && n->Pw != nullptr; n = n->next)
        out.push_back(n);
    return out;
}

bool srfSkinRefinedCollapsed(const SrfSkinRefinedList& list) {
    // The chain is sized before linking because its entries point at each other and must not move.
    // It borrows the list's points, and the const_cast is needed just to fit the record, since the
    // length test reads them only.
    std::vector<AG_CPOINT> chain(list.size());
    for (size_t k = 0; k < list.size(); ++k) {
        chain[k].P = const_cast<double*>(list[k].P);
        chain[k].prev = k > 0 ? &chain[k - 1] : nullptr;
        chain[k].next = k + 1 < chain.size() ? &chain[k + 1] : nullptr;
    }
    return ag_polyline_within_length(chain.data(), static_cast<int>(chain.size()), 3,
                                     AG_TOL_PT) != 0;
}

// A cubic cross curve with one span per step of the knots (periodic when
// asked), knots set; null when storage runs out.
AG_SPLINE* srfSkinRefinedCurve(const std::vector<double>& knots, bool periodic) {
    // There is one span fewer than knots: five data give four spans.
    const int spans = static_cast<int>(knots.size()) - 1;
    AG_SPLINE* c =
        ag_spline_alloc(3, nullptr, nullptr, AG_CTYPE_NONE, 3, spans, 0, periodic ? 2 : 0);
    if (c == nullptr)
        return nullptr;
    c->form = periodic ? 2 : 0;
    // Fills the knots between the two end values first; the loop below then replaces those from
    // node0 onward with the given, generally uneven, ones. The periodic step comes after the loop
    // so that it works on the final values.
    ag_knots_uniform(knots.front(), knots.back(), c);
    AG_CNODE* nd = c->node0;
    for (size_t k = 0; k < knots.size() && nd != nullptr; ++k, nd = nd->next)
        *nd->t = knots[k];
    if (periodic)
        ag_spline_periodic_knots(c);
    c->node = c->node0;
    return c;
}

// Solves cross curve c (knots set) through the list: a collapsed list sets
// every point to its first datum; a periodic curve takes the cyclic solve;
// an open one the C2 solve after setEnds has placed its end legs. 0, or
// the solver's error.
template <class SetEnds>
int srfSkinRefinedSolve(AG_SPLINE* c, const SrfSkinRefinedList& list, bool collapsed,
                        bool periodic, SetEnds setEnds) {
    // A list shrunk to a point needs no interpolation, so the solver and setEnds are both skipped.
    if (collapsed) {
        ag_spline_set_all_points(list.front().P, c);
        return 0;
    }
    // These pointers borrow the list's storage, so the list must not be resized until the solver
    // returns.
    std::vector<const double*> D(list.size());
    for (size_t k = 0; k < D.size(); ++k)
        D[k] = list[k].P;
    return ag_skin_cross_solve(c, D.data(), static_cast<int>(D.size()), periodic, setEnds);
}

// Entry j of an end list goes with cross curve j. A missing or too short list yields null.
const double* srfSkinRefinedListPoint(AG_CP_LIST* list, size_t j) {
    if (list == nullptr)
        return nullptr;
    AG_CPOINT* p = list->cp1;
    for (size_t k = 0; k < j && p != nullptr; ++k)
        p = p->next;
    return p != nullptr ? p->P : nullptr;
}

// The node of c starting span s (span 0 at node0).
AG_CNODE* srfSkinRefinedSpan(AG_SPLINE* c, int s) {
    AG_CNODE* n = c->node0;
    for (int k = 0; k < s && n != nullptr; ++k)
        n = n->next;
    return n;
}

} // namespace

int ag_polyline_within_length(const AG_CPOINT* first, int count, int dim, double length) {
    if (first == nullptr || count < 1 || dim < 1)
        return 1;
    double sum = 0;
    const AG_CPOINT* p = first;
    for (int k = 1; k < count && p != nullptr && p->next != nullptr; ++k, p = p->next) {
        sum += ag_v_dist(p->P, p->next->P, dim);
        // Legs are summed rather than comparing end points, so a closed loop is not taken for a
        // point. With length 1 and three legs of 0.4 the sums are 0.4, 0.8 and 1.2, and the third
        // returns 0. The negated test also rejects NaN.
        if (!(sum <= length))
            return 0;
    }
    return 1;
}

void ag_spline_set_all_points(const double* P, AG_SPLINE* bs) {
    if (P == nullptr || bs == nullptr)
        return;
    for (AG_CNODE* n = bs->node0; n != nullptr && n->Pw != nullptr; n = n->next)
        ag_v_copy(P, n->Pw, bs->dim);
}

void ag_skin_end_tangents_from_spline(AG_SPLINE* K, AG_SPLINE* C, const double* D1,
                                      const double* Dm, int startCode, int endCode) {
    if (K == nullptr || C == nullptr || D1 == nullptr || Dm == nullptr)
        return;
    const std::vector<AG_CNODE*> k = srfSkinRefinedCps(K);
    const std::vector<AG_CNODE*> c = srfSkinRefinedCps(C);
    // Four control points in K keep the pair written at the start apart from the pair written at
    // the end.
    if (k.size() < 4 || c.size() < 2)
        return;
    // One end: the point, and the leg along C's leg from a to b.
    auto end = [](AG_CNODE* k0, AG_CNODE* k1, const double* a, const double* b, const double* D,
                  int code) {
        // The end point is set first because both the leg length and the second control point are
        // measured from it.
        ag_v_copy(a, k0->Pw, 3);
        double T[3];
        ag_v_sub(b, a, T, 3);
        if (ag_v_len(T, 3) < AG_TOL_PT || ag_v_normalize(T, 3) == 0)
            ag_v_zero(T, 3);
        // At a clamped cubic end the derivative is three times the leg divided by the span, so a
        // third of the chord gives the span's mean speed: a neighbour datum 3 away gives a leg of
        // 1.
        const double l = code == 3 ? 0.0 : ag_v_dist(k0->Pw, D, 3) / 3;
        for (int g = 0; g < 3; ++g)
            k1->Pw[g] = k0->Pw[g] + l * T[g];
    };
    end(k[0], k[1], c[0]->Pw, c[1]->Pw, D1, startCode);
    // The last point comes before its inner neighbour here, so the leg points inward just as at
    // the start.
    end(k[k.size() - 1], k[k.size() - 2], c[c.size() - 1]->Pw, c[c.size() - 2]->Pw, Dm, endCode);
}

int ag_skin_span_deviation_ok(AG_SPLINE* C, double t0, double t1, double d, int n, AG_SPLINE* S) {
    if (C == nullptr || S == nullptr || S->node == nullptr || S->node->next == nullptr ||
        S->node->t == nullptr || S->node->next->t == nullptr || !(d > 0) || n < 1)
        return 0;
    // The span to test is whichever one S->node selects on entry, so the caller must set it first.
    AG_CNODE* span = S->node;
    const double a = *span->t, b = *span->next->t;
    int ok = 1;
    for (int i = 1; i <= n && ok != 0; ++i) {
        // Samples stay strictly inside the span: n = 3 gives the fractions 0.25, 0.5 and 0.75.
        const double f = static_cast<double>(i) / (n + 1);
        double P[3], T[3], Q[3];
        if (ag_eval_deriv(t0 + f * (t1 - t0), C, P, T) < 0 || ag_v_normalize(T, 3) == 0) {
            ok = 0;
            break;
        }
        // C and S have different parameters, so points at equal fractions need not correspond. The
        // fraction is just the starting guess for finding where S crosses the plane normal to C,
        // and the gap is measured there.
        double s = a + f * (b - a);
        // The search may move the current span, so it is put back before each sample and again
        // before returning.
        S->node = span;
        const int found = ag_span_plane_param(S, &s, P, T, Q, d / 10);
        if (found == 0 || !(ag_v_dist(P, Q, 3) <= d))
            ok = 0;
    }
    S->node = span;
    return ok;
}

AG_SURFACE* ag_srf_skin_curves_refined(int a, AG_SPLINE* first, double x, AG_CP_LIST* startList,
                                       AG_CP_LIST* endList, int startCode, int endCode,
                                       int uniform, int* status) {
    if (status != nullptr)
        *status = 0;
    auto fail = [&](int code) -> AG_SURFACE* {
        if (status != nullptr)
            *status = code;
        return nullptr;
    };
    // The start code alone decides periodicity; endCode is not consulted for it.
    const bool periodic = startCode == 2;
    if (a < 2 || first == nullptr || (periodic && a < 4) || std::isnan(x))
        return fail(1);
    std::vector<AG_SPLINE*> curves;
    AG_SPLINE* s = first;
    for (int i = 0; i < a; ++i, s = s->next) {
        // Cross curves join control points of equal index, so each curve must agree with the first
        // in layout. A chain shorter than a curves also ends here.
        if (s == nullptr || s->dim != 3 || s->m != first->m || s->n != first->n ||
            s->rat != first->rat || s->rat == AG_RAT_HOMOGENEOUS || s->node0 == nullptr)
            return fail(1);
        curves.push_back(s);
    }
    // The control point count each curve must have, and therefore the number of cross curves.
    const size_t L = static_cast<size_t>(first->n + first->m);
    std::vector<std::vector<AG_CNODE*>> cps;
    for (AG_SPLINE* c : curves) {
        cps.push_back(srfSkinRefinedCps(c));
        if (cps.back().size() != L)
            return fail(1);
        for (AG_CNODE* nd : cps.back())
            if (!srfSkinRefinedFinite(nd->Pw))
                return fail(1);
    }
    std::vector<AG_SPLINE*> firstPass(L, nullptr), cross(L, nullptr);
    // Every exit from here on goes through this, so failing paths and the successful one release
    // both sets of working curves.
    auto freeAll = [&]() {
        for (AG_SPLINE*& c : firstPass)
            ag_spline_free(&c);
        for (AG_SPLINE*& c : cross)
            ag_spline_free(&c);
    };

    // First pass: every cross curve on its own parameters.
    std::vector<SrfSkinRefinedList> lists(L);
    std::vector<char> collapsed(L, 0);
    for (size_t j = 0; j < L; ++j) {
        SrfSkinRefinedList& list = lists[j];
        for (size_t i = 0; i < curves.size(); ++i) {
            SrfSkinRefinedDatum datum{};
            ag_v_copy(cps[i][j]->Pw, datum.P, 3);
            list.push_back(datum);
        }
        // Just the first and last rows may count as collapsed, as where the skin closes to a pole.
        // An inner row of coinciding points is not exempt and, on chord lengths, fails the step
        // test below.
        collapsed[j] = (j == 0 || j + 1 == L) && srfSkinRefinedCollapsed(list) ? 1 : 0;
        for (size_t i = 0; i < list.size(); ++i) {
            double step = 1.0;
            if (i > 0 && uniform == 0 && collapsed[j] == 0)
                step = ag_v_dist(list[i - 1].P, list[i].P, 3);
            // Neighbouring data that coincide would make a span of no length, which cannot be
            // interpolated, so the input is refused.
            if (i > 0 && !(step > AG_TOL_T)) {
                freeAll();
                return fail(1);
            }
            // Parameters accumulate from 0 and each tolerance scales with its own step: chords 2
            // and 3 with x = 0.01 give tau 0, 2, 5 and tol 0, 0.02, 0.03.
            list[i].tau = i == 0 ? 0.0 : list[i - 1].tau + step;
            list[i].tol = i == 0 || !(x > 0) ? 0.0 : x * step;
        }
        std::vector<double> tau;
        for (const SrfSkinRefinedDatum& datum : list)
            tau.push_back(datum.tau);
        firstPass[j] = srfSkinRefinedCurve(tau, periodic);
        std::vector<const double*> D;
        for (const SrfSkinRefinedDatum& datum : list)
            D.push_back(datum.P);
        if (firstPass[j] == nullptr ||
            srfSkinRefinedSolve(firstPass[j], list, collapsed[j] != 0, periodic,
                                [&](AG_SPLINE* c) {
                                    ag_skin_end_tangents(
                                        c, D.data(), static_cast<int>(D.size()),
                                        srfSkinRefinedListPoint(startList, j),
                                        srfSkinRefinedListPoint(endList, j), startCode, endCode);
                                }) != 0) {
            freeAll();
            return fail(1);
        }
    }

    // The shared knots: the mean of the first pass's (rows collapsed to a
    // point have no parameters of their own and are left out).
    std::vector<double> knots(curves.size(), 0.0);
    int counted = 0;
    for (size_t j = 0; j < L; ++j) {
        if (collapsed[j] != 0)
            continue;
        ++counted;
        // Each list's parameters strictly increase, so their mean does too: 0, 2, 5 and 0, 4, 7
        // average to 0, 3, 6.
        for (size_t i = 0; i < knots.size(); ++i)
            knots[i] += lists[j][i].tau;
    }
    // With no row counted, the knots become 0, 1, 2 and so on, which keeps them increasing.
    for (size_t i = 0; i < knots.size(); ++i)
        knots[i] = counted > 0 ? knots[i] / counted : static_cast<double>(i);

    // Rebuilds cross curve j from nothing, because a refinement changes its number of spans. The
    // end legs take their direction from the first-pass curve but their length from the present
    // neighbour datum, so they shorten as the end spans are split.
    auto solveNew = [&](size_t j) -> int {
        ag_spline_free(&cross[j]);
        cross[j] = srfSkinRefinedCurve(knots, periodic);
        if (cross[j] == nullptr)
            return 1;
        const SrfSkinRefinedList& list = lists[j];
        return srfSkinRefinedSolve(cross[j], list, collapsed[j] != 0, periodic,
                                   [&](AG_SPLINE* c) {
                                       ag_skin_end_tangents_from_spline(
                                           c, firstPass[j], list[1].P, list[list.size() - 2].P,
                                           startCode, endCode);
                                   });
    };

    // Second pass: solve on the shared knots, refining every list where a
    // span strays from its first-pass curve.
    const size_t cap = static_cast<size_t>(a - 1) * kSrfSkinRefinedGrowth + 1;
    // Index of the latest curve that caused a refinement. Curves before it were solved on fewer
    // knots and need solving again; that curve and those after it were already solved on the final
    // ones. With -1 nothing is repeated.
    long lastRefined = -1;
    for (size_t j = 0; j < L; ++j) {
        for (;;) {
            if (solveNew(j) != 0) {
                freeAll();
                return fail(2);
            }
            // All lists have the same size, so testing this one bounds them all: three input
            // curves allow refinement until 2 * 1024 + 1 = 2049 data. At the bound the curve is
            // kept as solved, without a deviation test.
            if (!(x > 0) || collapsed[j] != 0 || lists[j].size() >= cap)
                break;
            const SrfSkinRefinedList& list = lists[j];
            int failing = -1;
            // The search stops at the first straying span, because one insertion changes the whole
            // curve and the remaining spans have to be judged after a new solve.
            for (int sp = 0; sp + 1 < static_cast<int>(list.size()) && failing < 0; ++sp) {
                const SrfSkinRefinedDatum& lo = list[static_cast<size_t>(sp)];
                const SrfSkinRefinedDatum& hi = list[static_cast<size_t>(sp) + 1];
                cross[j]->node = srfSkinRefinedSpan(cross[j], sp);
                // The range is given in the first-pass curve's own parameters, while the cross
                // curve's span is chosen through its current node. The tolerance is the one stored
                // at the span's end.
                if (ag_skin_span_deviation_ok(firstPass[j], lo.tau, hi.tau, hi.tol, 3, cross[j]) ==
                    0)
                    failing = sp;
                cross[j]->node = cross[j]->node0;
            }
            if (failing < 0)
                break;
            // One more datum in that span of every list, and the span's
            // middle in the shared knots.
            const size_t at = static_cast<size_t>(failing) + 1;
            // Collapsed rows and rows already accepted get a datum too, since every list must keep
            // one datum per shared knot.
            for (size_t l = 0; l < L; ++l) {
                SrfSkinRefinedList& other = lists[l];
                SrfSkinRefinedDatum mid{};
                // The middle is taken in each list's own parameters, because that is what its
                // first-pass curve is evaluated with.
                mid.tau = 0.5 * (other[at - 1].tau + other[at].tau);
                mid.tol = other[at].tol;
                if (ag_eval_point(mid.tau, firstPass[l], mid.P) < 0) {
                    freeAll();
                    return fail(2);
                }
                firstPass[l]->node = firstPass[l]->node0;
                other.insert(other.begin() + static_cast<long>(at), mid);
            }
            // With knots 0, 3, 6 and span 1 failing, at is 2 and the knots become 0, 3, 4.5, 6.
            knots.insert(knots.begin() + static_cast<long>(at),
                         0.5 * (knots[at - 1] + knots[at]));
            lastRefined = static_cast<long>(j);
        }
    }
    // Third pass: the curves solved before the last refinement again, on
    // the final knots and data.
    for (long j = 0; j < lastRefined; ++j)
        if (solveNew(static_cast<size_t>(j)) != 0) {
            freeAll();
            return fail(2);
        }

    // All cross curves share the same knots, so the first can stand for the whole cross direction.
    // The control points are filled in below.
    AG_SURFACE* srf = ag_srf_new_from_splines(3, first, cross.front());
    if (srf == nullptr) {
        freeAll();
        return fail(1);
    }
    srf->stype = 0;
    AG_SNODE* col = srf->node0;
    // The outer walk steps across the rows of control points, one for each cross curve, and the
    // inner walk follows that curve along vnext.
    for (size_t j = 0; j < L && col != nullptr; ++j, col = col->unext) {
        AG_SNODE* nd = col;
        for (AG_CNODE* q = cross[j]->node0; q != nullptr && q->Pw != nullptr && nd != nullptr;
             q = q->next, nd = nd->vnext) {
            ag_v_copy(q->Pw, nd->Pw, 3);
            // Cross curves are solved in plain 3-D and carry no weight, so each row takes its
            // weight from the first input curve.
            if (first->rat != 0)
                nd->Pw[3] = cps[0][j]->Pw[3];
        }
    }
    freeAll();
    // Poles and forms depend on the control points, so they are set after the copy. The box is
    // reset last because the points were written straight into the nodes.
    ag_srf_set_poles(srf);
    ag_srf_set_forms(srf);
    ag_box_reset(srf);
    return srf;
}

AG_SURFACE* ag_srf_skin_curves_tol(int a, AG_SPLINE* first, double x, AG_CP_LIST* startList,
                                   AG_CP_LIST* endList, int startCode, int endCode, int* status) {
    return ag_srf_skin_curves_refined(a, first, x, startList, endList, startCode, endCode, 0,
                                      status);
}
