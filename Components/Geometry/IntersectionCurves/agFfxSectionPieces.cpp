/*
 * Builds the trimming records for conic sections between cylinder, cone, sphere and plane faces.
 * Each builder makes the curve in space first, then face A's parameter curve over the same
 * parameter, then face B's, and hands the three down a chain that ends in sectPiecesFinish, which
 * puts one record at the end of each face's ring. Ownership goes along with the curves: the step
 * that meets a failure frees what it was given, so the rings grow together or not at all.
 * Parameter curves are straight lines where the circle is an iso line, exact images on planes, and
 * otherwise fitted one surface patch at a time. For that fit a circle needs knots at the patch
 * borders, which ag_srf_circle_seam_points finds and ag_circle_arc_split puts in.
 */
#include "Components/Geometry/IntersectionCurves/agFfxSectionPieces.h"

#include "Components/Geometry/IntersectionCurves/agArcBuild.h"
#include "Components/Geometry/IntersectionCurves/agSplineDirInflections.h"
#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotInsertTol.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agConicHelpers.h"
#include "Components/Geometry/Projection/agPcFit.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kSectPiecesTwoPi = 2 * M_PI;

bool sectPiecesFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

AG_SURFACE* sectPiecesSrf(AG_FACE* f) {
    return f != nullptr ? static_cast<AG_SURFACE*>(f->srf) : nullptr;
}

// The distinct knot values of the surface along u (dir 0) or v (dir 1).
std::vector<double> sectPiecesKnots(AG_SURFACE* srf, int dir) {
    std::vector<double> out;
    if (srf == nullptr || srf->node0 == nullptr)
        return out;
    // Starts at the first node of the domain and stops when the node's knot pointer is the last
    // node's, since nodes may follow beyond the domain. Repeated knots are skipped because a value
    // must exceed the last one kept: 0, 0, 1, 2, 2 gives 0, 1, 2.
    for (AG_SNODE* nd = srf->node0; nd != nullptr; nd = dir == 0 ? nd->unext : nd->vnext) {
        double* k = dir == 0 ? nd->u : nd->v;
        if (k == nullptr)
            break;
        if (out.empty() || *k > out.back())
            out.push_back(*k);
        if (k == (dir == 0 ? srf->noden->u : srf->noden->v))
            break;
    }
    return out;
}

// Links a record at the end of the ring held by *head.
AG_TEDL* sectPiecesNewAtEnd(AG_TEDL* head, int id0, int id1, AG_TEDGE* te, int tan0, int tan1,
                            int lhs, int rhs) {
    if (head == nullptr)
        return ag_tedl_new(nullptr, nullptr, id0, id1, te, tan0, tan1, lhs, rhs);
    // The ring is closed, so the place between the head's predecessor and the head is its end. The
    // head itself stays; sectPiecesFinish sets it for a ring that was empty.
    return ag_tedl_new(head, head->prev, id0, id1, te, tan0, tan1, lhs, rhs);
}

// The common frame of every builder once the three curves exist: the twin
// trimming edges and one record at the end of each ring. Everything is
// freed when storage runs out, so the rings stay parallel.
void sectPiecesFinish(AG_CURVE* c3, AG_CURVE* cA, AG_CURVE* cB, double peA, double peB, int id0,
                      int id1, int tan0, int tan1, int lhsA, int rhsA, int lhsB, int rhsB,
                      AG_TEDL** nteA, AG_TEDL** nteB) {
    // The curve in space goes on A's edge alone; B's edge is made with A's as its twin and no
    // curve of its own in space.
    AG_TEDGE* teA = ag_tedge_new(nullptr, nullptr, nullptr, c3, 0.0, 0, 0, 0, cA, peA, nullptr);
    if (teA == nullptr) {
        ag_curve_free(&c3);
        ag_curve_free(&cA);
        ag_curve_free(&cB);
        return;
    }
    AG_TEDGE* teB = ag_tedge_new(nullptr, nullptr, nullptr, nullptr, 0.0, 0, 0, 0, cB, peB, teA);
    // teA already holds c3 and cA, so cB is the one curve left to free by itself.
    if (teB == nullptr) {
        ag_curve_free(&cB);
        ag_free(&teA);
        return;
    }
    AG_TEDL* dA = sectPiecesNewAtEnd(*nteA, id0, id1, teA, tan0, tan1, lhsA, rhsA);
    AG_TEDL* dB =
        dA != nullptr ? sectPiecesNewAtEnd(*nteB, id0, id1, teB, tan0, tan1, lhsB, rhsB) : nullptr;
    if (dB == nullptr) {
        if (dA != nullptr) {
            // Read before the record is freed. A record that is its own successor was the first of
            // its ring, and the head must then be null.
            const bool alone = dA->next == dA;
            ag_tedl_free(&dA); // frees teA; its 3-D curve passes to the twin
            if (alone)
                *nteA = nullptr;
        } else {
            ag_free(&teA);
        }
        ag_free(&teB);
        return;
    }
    // A ring that already had records keeps its head; the new record is found as the head's
    // predecessor.
    if (*nteA == nullptr)
        *nteA = dA;
    if (*nteB == nullptr)
        *nteB = dB;
}

// The domain of the curve's first B-spline.
bool sectPiecesDomain(AG_CURVE* c, double* a, double* b) {
    // A domain of zero or negative length counts as none, so a curve laid over it would be refused
    // too.
    if (c == nullptr || c->bs0 == nullptr || c->bs0->node0 == nullptr || c->bs0->noden == nullptr)
        return false;
    *a = ag_knot(c->bs0->node0);
    *b = ag_knot(c->bs0->noden);
    return *b > *a;
}

// A straight (u, v) segment from S's to E's (u, v) on one side over the
// domain of the piece's first B-spline.
AG_CURVE* sectPiecesUvLine(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int side, AG_CURVE* c3) {
    double a = 0, b = 0;
    if (S == nullptr || E == nullptr || !sectPiecesDomain(c3, &a, &b))
        return nullptr;
    // The line takes the domain of c3, so that one parameter value leads to matching places on
    // both curves. Ends closer than the point tolerance would give a line without a direction,
    // hence the null.
    const double* p = side == 0 ? S->uvA : S->uvB;
    const double* q = side == 0 ? E->uvA : E->uvB;
    if (!sectPiecesFinite(p, 2) || !sectPiecesFinite(q, 2) ||
        ag_v_dist2(p, q, 2) < AG_TOL_PT * AG_TOL_PT)
        return nullptr;
    return ag_curve_line_on(a, b, p, q, 2);
}

AG_CURVE* sectPiecesPlanePcurve(AG_CURVE* c3, AG_SURFACE* srf, AG_SRF_EVAL_REQ* req, double x,
                                int* err, double* pe) {
    // A plane's parameters depend linearly on the point, so the image is exact and its tolerance
    // 0. Other surfaces get a fit within x, and x is recorded as the tolerance. bs is a working
    // copy, destroyed here, while c3 stays with the caller.
    if (srf != nullptr && srf->stype == 1 && req != nullptr && c3 != nullptr) {
        *pe = 0;
        AG_SPLINE* bs = ag_curve_to_spline(c3);
        if (bs == nullptr)
            return nullptr;
        AG_SPLINE* pc = ag_plane_pcurve(bs, req, err);
        ag_spline_destroy(&bs);
        return pc != nullptr ? ag_curve_from_spline(pc) : nullptr;
    }
    *pe = x;
    return ag_curve_pcurve_by_patches(x, srf, c3, err);
}

// The builders' shared tail: A's curve, B's curve, the records.
void sectPiecesThree(AG_CURVE* c3, AG_CURVE* cA, AG_CURVE* cB, double peA, double peB,
                     const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int lhsA, int rhsA,
                     AG_TEDL** nteA, AG_TEDL** nteB) {
    // Vertex ids and tangency codes at both ends come from the boundary points. A's side codes are
    // the caller's; B's are fixed at -1 and 1.
    sectPiecesFinish(c3, cA, cB, peA, peB, S->idA, E->idA, S->codeB, E->codeB, lhsA, rhsA, -1, 1,
                     nteA, nteB);
}

// The angle of P about C, counted from e towards t, in one turn from 0. Neither the distance from
// C nor a part along the normal matters. A point straight down the negative t axis gives atan2 =
// -pi / 2 and so 3 pi / 2.
double sectPiecesAngleOf(const double* C, const double* e, const double* t, const double* P) {
    double d[3];
    ag_v_sub(P, C, d, 3);
    double a = std::atan2(ag_v_dot(d, t, 3), ag_v_dot(d, e, 3));
    if (a < 0)
        a += kSectPiecesTwoPi;
    return a;
}

struct SectPiecesCircleSample {
    double uv[2];
    bool ok;
};

// The point at angle a of the circle and its (u, v) on the surface. ok needs both a placement and
// a clean status, so a point off the surface and a failed search look the same to the caller.
SectPiecesCircleSample sectPiecesCircleUv(AG_SURFACE* srf, const double* G, const double* e1,
                                          const double* e2, double r, double a, double tol) {
    double P[3];
    ag_v_add_combine(G, r * std::cos(a), e1, r * std::sin(a), e2, P, 3);
    SectPiecesCircleSample s{{0, 0}, false};
    int st = 0;
    s.ok = ag_analytic_point_uv_global(srf, P, &s.uv[0], &s.uv[1], tol, &st) != 0 && st == 0;
    return s;
}

} // namespace

// Returns 1 when the point was added, 0 when one within the point tolerance is already there, -1
// for a bad point or missing storage. Callers can thus add a crossing found twice without harm.
int ag_ffx_split_pts_add(AG_FFX_SPLIT_PTS* list, const double* P) {
    if (list == nullptr || P == nullptr || !sectPiecesFinite(P, 3))
        return -1;
    for (int i = 0; i < list->count; ++i)
        if (ag_v_dist2(list->pts[i], P, 3) <= AG_TOL_PT * AG_TOL_PT)
            return 0;
    // Room starts at 8 points and doubles, four doubles to a point: the ninth point moves the list
    // to 16 points, 64 doubles. The old block goes after the new one is filled, so a failed
    // allocation leaves the list as it was.
    if (list->count == list->capacity) {
        const int cap = list->capacity > 0 ? 2 * list->capacity : 8;
        double* grown = ag_dbl_alloc(static_cast<size_t>(4 * cap));
        if (grown == nullptr)
            return -1;
        for (int i = 0; i < 4 * list->count; ++i)
            grown[i] = (&list->pts[0][0])[i];
        double* old = list->pts != nullptr ? &list->pts[0][0] : nullptr;
        if (old != nullptr)
            ag_dbl_free(&old, static_cast<size_t>(4 * list->capacity));
        list->pts = reinterpret_cast<double(*)[4]>(grown);
        list->capacity = cap;
    }
    ag_v_copy(P, list->pts[list->count], 3);
    list->pts[list->count][3] = 0;
    ++list->count;
    return 1;
}

void ag_ffx_split_pts_free(AG_FFX_SPLIT_PTS* list) {
    if (list == nullptr)
        return;
    if (list->pts != nullptr) {
        double* p = &list->pts[0][0];
        // The size given back is that of the capacity, as allocated, not of the count. The list is
        // left empty and can be filled again.
        ag_dbl_free(&p, static_cast<size_t>(4 * list->capacity));
    }
    list->pts = nullptr;
    list->count = list->capacity = 0;
}

void ag_srf_circle_seam_points(AG_SURFACE* srf, const double* G, const double* E, double r,
                               double tol, AG_FFX_SPLIT_PTS* list, int* status) {
    if (srf == nullptr || G == nullptr || E == nullptr || list == nullptr || !(r > 0) ||
        !sectPiecesFinite(G, 3) || !sectPiecesFinite(E, 3))
        return;
    double N[3], e1[3], e2[3];
    // e1 and e2 span the circle's plane, perpendicular to E; angles are counted from e1 towards
    // e2.
    if (ag_v_frame3(E, N, e1, e2) == nullptr)
        return;
    const std::vector<double> knots[2] = {sectPiecesKnots(srf, 0), sectPiecesKnots(srf, 1)};
    // Steps of half a degree. Two crossings of the same knot inside one step cancel out and go
    // unseen.
    constexpr int kSamples = 720;
    SectPiecesCircleSample prev = sectPiecesCircleUv(srf, G, e1, e2, r, 0, tol);
    for (int i = 1; i <= kSamples; ++i) {
        const double a0 = kSectPiecesTwoPi * (i - 1) / kSamples;
        const double a1 = kSectPiecesTwoPi * i / kSamples;
        const SectPiecesCircleSample cur = sectPiecesCircleUv(srf, G, e1, e2, r, a1, tol);
        // The first sample that cannot be placed ends the search; points found up to then stay in
        // the list. A status the caller already carries is not overwritten.
        if (!prev.ok || !cur.ok) {
            if (status != nullptr && *status == 0)
                *status = 1;
            return;
        }
        for (int dir = 0; dir < 2; ++dir) {
            const std::vector<double>& K = knots[dir];
            if (K.size() < 2)
                continue;
            const double span = K.back() - K.front();
            const double p = prev.uv[dir], q = cur.uv[dir];
            // A jump of more than half the range is a pass across the seam.
            const bool seam = std::fabs(q - p) > span / 2;
            // A seam pass is recorded once, under k = 0, and not once for each end of the range.
            // Otherwise the inner knots alone are tested. A sample lying exactly on a knot counts
            // for the step that ends there and not for the next one, whose product is then 0.
            for (size_t k = 0; k < K.size(); ++k) {
                double target = K[k];
                bool cross = false;
                if (seam)
                    cross = k == 0;
                else if (k > 0 && k + 1 < K.size())
                    cross = (p - target) * (q - target) < 0 || q == target;
                if (!cross)
                    continue;
                // Bisection on the angle: for a seam pass, on which side of the
                // middle the coordinate lies.
                double lo = a0, hi = a1;
                const double mid = (K.front() + K.back()) / 2;
                const bool loHigh = p > mid;
                // lo stays on the side of the step's start and hi on the other. Sixty halvings of
                // half a degree go below what a double can tell apart; if a probe cannot be
                // placed, the bracket reached so far is used.
                for (int it = 0; it < 60; ++it) {
                    const double m = (lo + hi) / 2;
                    const SectPiecesCircleSample s = sectPiecesCircleUv(srf, G, e1, e2, r, m, tol);
                    if (!s.ok)
                        break;
                    const bool left = seam ? ((s.uv[dir] > mid) == loHigh)
                                           : ((s.uv[dir] - target) * (p - target) > 0);
                    (left ? lo : hi) = m;
                }
                double X[3];
                const double m = (lo + hi) / 2;
                ag_v_add_combine(G, r * std::cos(m), e1, r * std::sin(m), e2, X, 3);
                if (ag_ffx_split_pts_add(list, X) < 0) {
                    if (status != nullptr && *status == 0)
                        *status = 2;
                    return;
                }
            }
        }
        // Carrying the sample over saves placing each point twice.
        prev = cur;
    }
}

AG_CURVE* ag_circle_arc_split(const double* C, const double* N, double r, const double* S,
                              double sweep, const AG_FFX_SPLIT_PTS* list) {
    if (C == nullptr || N == nullptr || S == nullptr || !(r >= AG_TOL_PT) || !std::isfinite(r) ||
        !std::isfinite(sweep) || !sectPiecesFinite(C, 3) || !sectPiecesFinite(N, 3) ||
        !sectPiecesFinite(S, 3))
        return nullptr;
    double n[3], e[3], t[3];
    ag_v_copy(N, n, 3);
    if (ag_v_normalize(n, 3) == 0)
        return nullptr;
    // The start direction is S - C with its part along the normal removed, so S may lie slightly
    // off the circle: the arc begins at C + r * e, not at S itself.
    ag_v_sub(S, C, e, 3);
    ag_v_add_scaled(e, -ag_v_dot(e, n, 3), n, e, 3);
    if (ag_v_normalize(e, 3) == 0)
        return nullptr;
    ag_v_cross(n, e, t);
    // The angle whose arc is as long as the point tolerance, used as the smallest angle that
    // matters. A sweep that misses a full turn by less than this, or exceeds it, becomes exactly
    // one turn.
    const double a = AG_TOL_PT / r;
    if (sweep > kSectPiecesTwoPi - a)
        sweep = kSectPiecesTwoPi;
    if (!(sweep > a))
        return nullptr;
    std::vector<double> cuts;
    if (list != nullptr)
        for (int i = 0; i < list->count; ++i) {
            const double ang = sectPiecesAngleOf(C, e, t, list->pts[i]);
            // Cuts within the tolerance of either end are dropped, as they would leave a sliver.
            // List points outside the sweep fall away by the same test.
            if (ang > a && ang < sweep - a)
                cuts.push_back(ang);
        }
    // The loop below needs rising angles with the sweep last. For a sweep of pi and cuts at 1 and
    // 2 it builds the arcs 0 to 1, 1 to 2 and 2 to pi, and each cut becomes a knot.
    std::sort(cuts.begin(), cuts.end());
    cuts.push_back(sweep);
    double R[3];
    ag_v_add_scaled(C, r, e, R, 3);
    AG_SPLINE* whole = nullptr;
    double from = 0;
    for (double to : cuts) {
        // A cut too near the last one used is skipped without moving from, so the next arc starts
        // where the previous one ended and no gap opens. The closing arc is not at risk, since the
        // cuts kept lie more than a before the sweep.
        if (to - from <= a)
            continue;
        AG_SPLINE* piece = ag_spline_arc_angles_3d(C, n, r, R, from, to);
        if (piece == nullptr) {
            ag_spline_destroy(&whole);
            return nullptr;
        }
        if (whole == nullptr) {
            whole = piece;
        } else {
            // A piece still set after the join was not taken over and is freed here.
            ag_spline_join(whole, &piece);
            if (piece != nullptr)
                ag_spline_destroy(&piece);
        }
        from = to;
    }
    if (whole == nullptr)
        return nullptr;
    whole->ctype = AG_CTYPE_CIRCLE;
    whole->node = whole->node0;
    AG_CURVE* c = ag_curve_from_spline(whole);
    if (c == nullptr)
        ag_spline_destroy(&whole);
    return c;
}

AG_SPLINE* ag_plane_pcurve(AG_SPLINE* bs, AG_SRF_EVAL_REQ* req, int* err) {
    // One way out for every failure, so the error is set whenever null is returned.
    auto fail = [&]() -> AG_SPLINE* {
        if (err != nullptr)
            *err = 1;
        return nullptr;
    };
    if (bs == nullptr || req == nullptr || req->point == nullptr || req->su == nullptr ||
        req->sv == nullptr || req->uv == nullptr || bs->dim != 3 || bs->node0 == nullptr)
        return fail();
    const double* Su = req->su;
    const double* Sv = req->sv;
    // The products of the two surface tangents, for solving d = du * Su + dv * Sv by its dot
    // products with Su and Sv. The tangents need be neither unit length nor perpendicular.
    const double a = ag_v_dot(Su, Su, 3), b = ag_v_dot(Su, Sv, 3), c = ag_v_dot(Sv, Sv, 3);
    const double det = a * c - b * b;
    // det / (a * c) is the squared sine of the angle between the tangents, so the test does not
    // depend on their lengths. Parallel or zero tangents fail it, and so does NaN, because the
    // comparison is negated.
    if (!(std::fabs(det) > 1e-24 * (a * c)) || !std::isfinite(det))
        return fail();
    const int m = bs->m, n = bs->n;
    const bool rational = bs->rat != 0;
    std::vector<double> knots, pts;
    AG_CNODE* first = ag_spline_first_node(bs);
    // Knots are gathered from the spline's very first node, control points from node0 on until a
    // node has none.
    for (AG_CNODE* nd = first; nd != nullptr; nd = nd->next) {
        if (nd->t == nullptr)
            return fail();
        knots.push_back(*nd->t);
    }
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->Pw == nullptr)
            break;
        double P[3];
        const double w = rational ? nd->Pw[3] : 1.0;
        // A negative rat means the stored coordinates are multiplied by the weight; they are
        // divided here because the solve needs the point itself. The new spline is given plain
        // coordinates followed by the weight.
        for (int i = 0; i < 3; ++i)
            P[i] = bs->rat < 0 ? nd->Pw[i] / w : nd->Pw[i];
        double d[3];
        ag_v_sub(P, req->point, d, 3);
        const double p = ag_v_dot(d, Su, 3), q = ag_v_dot(d, Sv, 3);
        // Mapping the control points maps the whole curve, as the map is affine; knots and weights
        // carry over. With Su = (2, 0, 0), Sv = (0, 1, 0) and d = (4, 3, 0): a = 4, b = 0, c = 1,
        // det = 4, p = 8, q = 3, so u moves by 8 / 4 = 2 and v by 12 / 4 = 3.
        pts.push_back(req->uv[0] + (c * p - b * q) / det);
        pts.push_back(req->uv[1] + (a * q - b * p) / det);
        if (rational)
            pts.push_back(w);
    }
    // Guards against a node list that does not match the header fields. A cubic of two spans must
    // give 2 + 6 - 1 = 7 knots and 2 + 3 = 5 points.
    if (static_cast<int>(knots.size()) != n + 2 * m - 1 ||
        static_cast<int>(pts.size()) / (rational ? 3 : 2) != n + m)
        return fail();
    int st = 0;
    AG_SPLINE* out = ag_spline_from_data(m, n, knots.data(), rational ? 3 : 2, pts.data(), 2,
                                         rational ? 1 : 0, &st);
    if (out == nullptr || st != 0) {
        ag_spline_destroy(&out);
        return fail();
    }
    out->ctype = bs->ctype;
    out->node = out->node0;
    return out;
}

// Leaves srf->node at the patch under the span, which is the result the caller works with; the
// return value just says whether one was found.
int ag_srf_span_patch_locate(AG_SURFACE* srf, AG_SPLINE* span) {
    if (srf == nullptr || span == nullptr || span->node0 == nullptr || span->noden == nullptr)
        return 0;
    const double t0 = ag_knot(span->node0), t1 = ag_knot(span->noden);
    for (int k = 0; k < 2; ++k) {
        // Probes at a quarter and, if need be, three quarters of the span, avoiding its ends,
        // which tend to lie on patch borders. For a span from 0 to 2 these are 0.5 and 1.5.
        const double t = t0 + (t1 - t0) * (k == 0 ? 0.25 : 0.75);
        double P[4] = {};
        if (ag_spline_point_at(t, span, P) < 0)
            return 0;
        double uv[2] = {0, 0};
        int st = 0;
        // Where the direct placement fails, the closest point on the surface is taken, so a span
        // slightly off the surface can still be located.
        if (ag_analytic_point_uv_global(srf, P, &uv[0], &uv[1], AG_TOL_PT, &st) == 0 || st != 0) {
            st = 0;
            if (ag_srf_closest_uv(srf, P, uv, &st) == 0)
                return 0;
        }
        ag_srf_find_patch(uv[0], uv[1], srf);
        AG_SNODE* nd = srf->node;
        if (nd == nullptr || nd->unext == nullptr || nd->vnext == nullptr)
            return 0;
        const double tol = AG_TOL_T;
        // Near a border the patch found could be the neighbour's, so the first probe is trusted
        // when it is clear of all four sides. The second probe is accepted as it is: a span that
        // runs along a border has no better answer.
        const bool inside = uv[0] - *nd->u > tol && *nd->unext->u - uv[0] > tol &&
                            uv[1] - *nd->v > tol && *nd->vnext->v - uv[1] > tol;
        if (inside || k == 1)
            return 1;
    }
    return 1;
}

AG_CURVE* ag_curve_pcurve_by_patches(double x, AG_SURFACE* srf, AG_CURVE* curve, int* err) {
    if (srf == nullptr || curve == nullptr || curve->bs0 == nullptr || !(x > 0))
        return nullptr;
    // Each span is fitted against the single patch that ag_srf_span_patch_locate picks for it. The
    // curve therefore needs knots where it passes from patch to patch; circles get them through
    // the points given to ag_circle_arc_split.
    AG_SPLINE* bs = curve->bs0;
    AG_CURVE* chain = nullptr;
    AG_SPLINE* span = nullptr;
    auto failAll = [&]() -> AG_CURVE* {
        ag_spline_free(&span);
        ag_curve_free(&chain);
        return nullptr;
    };
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next) {
        // Nodes of a repeated knot share one knot value by pointer, so equal pointers mark a span
        // of no length.
        if (nd->next == nullptr || nd->t == nd->next->t)
            continue;
        // The span extraction works on the spline's current node, so it is moved along with the
        // loop and put back to the start afterwards.
        bs->node = nd;
        span = ag_spline_new_bezier(bs->m, bs->rat != 0 ? 1 : 0, bs->ctype, bs->dim);
        if (span == nullptr || ag_spline_span_bezier(bs, span) == nullptr)
            return failAll();
        span->node = span->node0;
        if (ag_srf_span_patch_locate(srf, span) == 0)
            return failAll();
        AG_SURFACE* patch = ag_srf_new_bezier(srf->mu, srf->mv, srf->ratu, srf->ratv, 3);
        int perr = 0;
        if (patch == nullptr || ag_srf_patch_bezier(srf, patch, &perr) == nullptr || perr != 0) {
            ag_srf_free(&patch);
            if (err != nullptr && perr != 0)
                *err = perr;
            return failAll();
        }
        // The new patch is a plain Bezier surface; it is given the surface type of its source
        // before the fit looks at it.
        patch->stype = srf->stype;
        AG_SPLINE* fitted = nullptr;
        const double t0 = ag_knot(span->node0), t1 = ag_knot(span->noden);
        const int r = ag_spline_to_pcurve(patch, span, t0, nullptr, nullptr, t1, nullptr, nullptr,
                                          x, 8, &fitted);
        // Both are freed before the result is looked at, so success and failure share the release.
        ag_srf_free(&patch);
        ag_spline_free(&span);
        if (r != 0 || fitted == nullptr) {
            ag_spline_destroy(&fitted);
            return failAll();
        }
        if (chain == nullptr) {
            chain = ag_curve_from_spline(fitted);
            if (chain == nullptr) {
                ag_spline_destroy(&fitted);
                return nullptr;
            }
        } else {
            ag_curve_append_spline(chain, fitted);
        }
    }
    bs->node = bs->node0;
    if (chain == nullptr)
        return nullptr;
    // The chain holds one spline per span; callers get a curve with a single spline, like the
    // other parameter curves here.
    AG_SPLINE* one = ag_curve_to_spline(chain);
    ag_curve_free(&chain);
    if (one == nullptr)
        return nullptr;
    AG_CURVE* out = ag_curve_from_spline(one);
    if (out == nullptr)
        ag_spline_destroy(&one);
    return out;
}

AG_CURVE* ag_sphere_pcurve(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int side, double x,
                           AG_SURFACE* sphere, AG_CURVE* arc, int iso, int* err) {
    // A straight line needs two ends, so a whole circle is fitted even when iso is set.
    if (iso == 0 || S == nullptr || E == nullptr)
        return ag_curve_pcurve_by_patches(x, sphere, arc, err);
    const double* d = side == 0 ? S->duvA : S->duvB;
    // The coordinate that changes along the arc, read from the direction at S: 1 when v moves
    // faster than u. The other one is constant on an iso line and keeps the line's value.
    const int k = std::fabs(d[1]) > std::fabs(d[0]) ? 1 : 0;
    AG_CURVE* seg = sectPiecesUvLine(S, E, side, arc);
    if (seg == nullptr)
        return nullptr;
    AG_SPLINE* a = arc->bs0;
    // An arc of several spans does not run through its angle at an even rate, while the line does.
    // At each inner knot the line gets a knot as well, and its point there is moved to the arc's
    // true coordinate. An arc of one span has no inner knots to match.
    if (a->n > 1) {
        AG_SPLINE* line = seg->bs0;
        for (AG_CNODE* nd = a->node0->next; nd != nullptr && nd != a->noden; nd = nd->next) {
            if (nd->t == nd->prev->t)
                continue;
            const double t = *nd->t;
            double P[4] = {};
            ag_spline_point_at(t, a, P);
            double uv[2] = {0, 0};
            int st = 0;
            const int on = ag_sphere_point_uv(sphere, P, &uv[0], &uv[1], AG_TOL_PT, &st);
            if (st != 0) {
                if (err != nullptr)
                    *err = st;
                ag_curve_free(&seg);
                return nullptr;
            }
            // A point that has no place on the sphere, or a knot that could not be put in, leaves
            // the line as it is there.
            if (on == 0 || ag_spline_insert_knot_tol(t, 1, line) == 0)
                continue;
            for (AG_CNODE* q = line->node0; q != nullptr; q = q->next) {
                // The knot is looked up by value within the tolerance, because the insertion may
                // have settled on a knot already near t.
                if (q->Pw != nullptr && q->t != nullptr && std::fabs(*q->t - t) <= AG_TOL_T) {
                    q->Pw[k] = uv[k];
                    break;
                }
                if (q == line->noden)
                    break;
            }
        }
        line->node = line->node0;
        // The box may have been computed before the points were moved.
        ag_box_reset(seg);
    }
    return seg;
}

// The rim's piece between S and E (their parameters along the rim),
// running from S to E; null when a parameter is not finite.
static AG_CURVE* ffxSectionPiecesRimPiece(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int degU2,
                                          AG_CURVE* rim) {
    // The rim's parameter is face A's u when degU2 is set and v otherwise, so the points' own (u,
    // v) say where to cut.
    const int k = degU2 != 0 ? 0 : 1;
    double a = E->uvA[k], b = S->uvA[k];
    bool reverse = false;
    // The extraction is given a rising range. For S at 5 and E at 2 the values are swapped to cut
    // 2 to 5, and the piece is reversed to run from S; for S at 2 and E at 5 nothing is turned.
    if (a < b) {
        std::swap(a, b);
        reverse = true;
    }
    if (!std::isfinite(a) || !std::isfinite(b))
        return nullptr;
    AG_CURVE* piece = ag_curve_extract(rim, b, a);
    if (piece != nullptr && reverse)
        ag_curve_reverse(piece);
    return piece;
}

AG_CURVE* ag_ffx_cylinder_plane_arc(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int degU2,
                                    AG_CURVE* rim, const AG_CYLINDER_DATA* cyl,
                                    const AG_PLANE_DATA* pl) {
    if (S == nullptr || E == nullptr || rim == nullptr || cyl == nullptr || pl == nullptr)
        return nullptr;
    AG_CURVE* piece = ffxSectionPiecesRimPiece(S, E, degU2, rim);
    if (piece == nullptr)
        return nullptr;
    AG_SPLINE* bs = piece->bs0;
    // The larger of the two parameter differences becomes the length of the new domain, 0 to m. It
    // must be positive, so S and E at the same (u, v) give no arc.
    const double m = std::fmax(std::fabs(S->uvA[0] - E->uvA[0]), std::fabs(S->uvA[1] - E->uvA[1]));
    // The factor the projection divides by. It vanishes when the axis runs parallel to the plane,
    // where sliding along the axis never reaches it.
    const double an = ag_v_dot(cyl->axis, pl->normal, 3);
    if (bs == nullptr || !(m > 0) || !(std::fabs(an) > AG_EPS)) {
        ag_curve_free(&piece);
        return nullptr;
    }
    ag_spline_reparam(bs, 0.0, m);
    const bool homog = bs->rat < 0;
    // Slides every control point along the axis onto the plane. This parallel projection is
    // affine, so the moved control points with the same weights give the moved curve. With axis
    // (0, 0, 1), plane origin (0, 0, 5) and normal (0.6, 0, 0.8), P = (1, 0, 0) has the offset
    // 3.4, divided by 0.8 is 4.25, and lands on (1, 0, 4.25).
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->Pw == nullptr)
            break;
        const double w = bs->rat != 0 ? nd->Pw[3] : 1.0;
        double P[3];
        for (int i = 0; i < 3; ++i)
            P[i] = homog ? nd->Pw[i] / w : nd->Pw[i];
        double d[3];
        ag_v_sub(pl->origin, P, d, 3);
        ag_v_add_scaled(P, ag_v_dot(d, pl->normal, 3) / an, cyl->axis, P, 3);
        // Written back in the form it was read in, so the spline's rat stays true.
        for (int i = 0; i < 3; ++i)
            nd->Pw[i] = homog ? P[i] * w : P[i];
        if (nd->next == nullptr || nd->next->Pw == nullptr)
            break;
    }
    // The ends are the boundary points themselves.
    AG_CNODE* last = bs->node0;
    while (last->next != nullptr && last->next->Pw != nullptr)
        last = last->next;
    const double w0 = bs->rat != 0 ? bs->node0->Pw[3] : 1.0;
    const double w1 = bs->rat != 0 ? last->Pw[3] : 1.0;
    // Setting the ends outright removes the rounding of cut and projection, so that pieces sharing
    // a boundary point share its exact coordinates.
    for (int i = 0; i < 3; ++i) {
        bs->node0->Pw[i] = homog ? S->point[i] * w0 : S->point[i];
        last->Pw[i] = homog ? E->point[i] * w1 : E->point[i];
    }
    ag_spline_split_at_dir_inflections(bs, cyl->axis);
    bs->node = bs->node0;
    // The control points have moved, so boxes kept with the spline and the curve no longer hold.
    ag_box_reset(bs);
    ag_box_reset(piece);
    return piece;
}

// Moves P along the cone's ruling through it onto the plane. 0 when the ruling is parallel to the
// plane, and Q is then left alone.
int ag_cone_plane_project(const AG_CONE_DATA* cone, const AG_PLANE_DATA* pl, const double* P,
                          double* Q) {
    if (cone == nullptr || pl == nullptr || P == nullptr || Q == nullptr)
        return 0;
    const double a0 = cone->r0, a1 = cone->r1, h = cone->height;
    const double* B = cone->C0;
    const double* ax = cone->axis;
    double d[3], PB[3];
    ag_v_sub(P, B, PB, 3);
    // Both branches give the direction of the line through P and the apex, scaled differently. The
    // first divides by the difference of the radii; the second avoids that when it is small, and
    // tends to the axis as the cone nears a cylinder. With r0 = 1, r1 = 0, height 2, base at the
    // origin and axis z, P = (1, 0, 0) takes the second: (0, 0, 1) - 0.5 * (1, 0, 0) = (-0.5, 0,
    // 1), which points at the apex (0, 0, 2).
    if (std::fabs(a1 - a0) >= std::fabs(a0 * h)) {
        ag_v_add_scaled(PB, a0 * h / (a1 - a0), ax, d, 3);
    } else {
        ag_v_add_scaled(ax, (a1 - a0) / (a0 * h), PB, d, 3);
    }
    const double c = ag_v_dot(d, pl->normal, 3);
    if (!(std::fabs(c) >= AG_EPS10) || !std::isfinite(c))
        return 0;
    double OP[3];
    ag_v_sub(pl->origin, P, OP, 3);
    // The length of d cancels out, as it appears in c and again in the step.
    ag_v_add_scaled(P, ag_v_dot(OP, pl->normal, 3) / c, d, Q, 3);
    return 1;
}

AG_SPLINE* ag_conic_span_from_shoulder(const double* P0, const double* Pc, const double* P2,
                                       const double* S, int n) {
    if (P0 == nullptr || Pc == nullptr || P2 == nullptr || S == nullptr || n < 2 || n > 3)
        return nullptr;
    double u[3] = {}, v[3] = {}, x[3] = {};
    ag_v_sub(Pc, P0, u, n);
    ag_v_sub(P2, P0, v, n);
    if (n == 3) {
        ag_v_cross(u, v, x);
    } else {
        x[0] = u[0] * v[1] - u[1] * v[0];
    }
    // Twice the area of the control triangle, compared with the product of two of its sides.
    // Points nearly on a line have no usable conic and are refused whatever their scale. In the
    // plane the cross product has one component.
    const double area = ag_v_len(x, n == 3 ? 3 : 1);
    if (!(area > AG_EPS * ag_v_len(u, n) * ag_v_len(v, n)))
        return nullptr;
    double ratio = 0.5;
    if (ag_conic_shoulder(P0, Pc, P2, S, &ratio) == 0 || !(ratio > 0 && ratio < 1))
        return nullptr;
    // ratio is how far the shoulder lies from the chord towards Pc, and it settles the middle
    // weight. 0.5 gives w = 1, a parabola; 0.3 gives about 0.43, an ellipse; 0.75 gives 3, a
    // hyperbola. At 1 the weight would be infinite, hence the open range.
    const double w = ratio / (1 - ratio);
    AG_SPLINE* bs = ag_conic_bezier(P0, Pc, w, P2, 0.0, 1.0, n);
    if (bs == nullptr)
        return nullptr;
    bs->ctype = std::fabs(w - 1) <= 10 * AG_EPS ? AG_CTYPE_PARABOLA
                                                : (w < 1 ? AG_CTYPE_ELLIPSE : AG_CTYPE_HYPERBOLA);
    return bs;
}

AG_CURVE* ag_ffx_cone_plane_arc(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int degU2,
                                AG_CURVE* rim, const AG_CONE_DATA* cone, const AG_PLANE_DATA* pl,
                                int* err) {
    if (S == nullptr || E == nullptr || rim == nullptr || cone == nullptr || pl == nullptr)
        return nullptr;
    // Unlike the cylinder's parallel projection, sliding along rulings that meet in the apex is
    // not affine, so the rim's control points cannot be moved with their weights kept. Each span
    // is rebuilt as a conic from its projected ends, middle and control point.
    AG_CURVE* piece = ffxSectionPiecesRimPiece(S, E, degU2, rim);
    if (piece == nullptr)
        return nullptr;
    AG_SPLINE* bs = piece->bs0;
    const double m = std::fmax(std::fabs(S->uvA[0] - E->uvA[0]), std::fabs(S->uvA[1] - E->uvA[1]));
    if (bs == nullptr || !(m > 0)) {
        ag_curve_free(&piece);
        return nullptr;
    }
    ag_spline_reparam(bs, 0.0, m);
    // Spans of some length are collected beforehand, so that the loop can tell the last one, which
    // must end at E.
    std::vector<AG_CNODE*> starts;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next)
        if (nd->next != nullptr && nd->t != nd->next->t)
            starts.push_back(nd);
    AG_CURVE* chain = nullptr;
    bool ok = !starts.empty();
    for (size_t i = 0; ok && i < starts.size(); ++i) {
        bs->node = starts[i];
        AG_SPLINE* copy = ag_spline_new_bezier(bs->m, bs->rat != 0 ? 1 : 0, bs->ctype, 3);
        // The construction needs exactly three control points, so a rim that is not quadratic is
        // refused.
        if (copy == nullptr || ag_spline_span_bezier(bs, copy) == nullptr || copy->m != 2) {
            ag_spline_free(&copy);
            ok = false;
            break;
        }
        copy->node = copy->node0;
        const double t0 = ag_knot(copy->node0), t1 = ag_knot(copy->noden);
        double X[4] = {}, P0[3], P2[3], Sh[3], Pc[3];
        // Control points of the copy as plain coordinates.
        AG_CNODE* c0 = copy->node0;
        AG_CNODE* c1 = c0->next;
        AG_CNODE* c2 = c1->next;
        auto plain = [&](AG_CNODE* nd, double* out) {
            const double w = copy->rat != 0 ? nd->Pw[3] : 1.0;
            for (int j = 0; j < 3; ++j)
                out[j] = copy->rat < 0 ? nd->Pw[j] / w : nd->Pw[j];
        };
        double Q[3];
        bool proj = true;
        // The first span starts at S itself and the last ends at E. In between, neighbouring spans
        // project the same rim point, so their ends agree.
        if (i == 0) {
            ag_v_copy(S->point, P0, 3);
        } else {
            plain(c0, Q);
            // Once a projection has failed, the remaining ones are skipped and no conic is built.
            proj = proj && ag_cone_plane_project(cone, pl, Q, P0) != 0;
        }
        ag_spline_point_at((t0 + t1) / 2, copy, X);
        proj = proj && ag_cone_plane_project(cone, pl, X, Sh) != 0;
        if (i + 1 == starts.size()) {
            ag_v_copy(E->point, P2, 3);
        } else {
            plain(c2, Q);
            proj = proj && ag_cone_plane_project(cone, pl, Q, P2) != 0;
        }
        plain(c1, Q);
        proj = proj && ag_cone_plane_project(cone, pl, Q, Pc) != 0;
        ag_spline_free(&copy);
        AG_SPLINE* conic = proj ? ag_conic_span_from_shoulder(P0, Pc, P2, Sh, 3) : nullptr;
        if (conic == nullptr) {
            ok = false;
            break;
        }
        // The conic is built over 0 to 1; it is put back on the span's own range so that the
        // chained spans follow on from one another.
        ag_spline_reparam(conic, t0, t1);
        ag_spline_split_at_dir_inflections(conic, cone->axis);
        if (chain == nullptr) {
            chain = ag_curve_from_spline(conic);
            if (chain == nullptr) {
                ag_spline_destroy(&conic);
                ok = false;
            }
        } else {
            ag_curve_append_spline(chain, conic);
        }
    }
    ag_curve_free(&piece);
    // The rim piece is not needed any more on either way out. An error already set in *err also
    // discards the chain.
    if (!ok || chain == nullptr || (err != nullptr && *err != 0)) {
        ag_curve_free(&chain);
        return nullptr;
    }
    AG_SPLINE* one = ag_curve_to_spline(chain);
    ag_curve_free(&chain);
    if (one == nullptr)
        return nullptr;
    one->node = one->node0;
    AG_CURVE* out = ag_curve_from_spline(one);
    if (out == nullptr)
        ag_spline_destroy(&one);
    return out;
}

namespace {

// The pieces' shared frame: the curves on both sides (cA and cB, or the
// error e met building them) go with c3 into twin records, or all three
// are freed; without ends the piece is a whole closed curve with an id of
// its own.
void sectPiecesCirclePiece(AG_CURVE* c3, AG_CURVE* cA, double peA, AG_CURVE* cB, double peB, int e,
                           const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int lhsA, int rhsA,
                           int* counter, AG_TEDL** nteA, AG_TEDL** nteB, int* err) {
    // Takes ownership of all three curves, whatever happens. The caller's error is written when
    // there is one, so an earlier value is not cleared.
    if (cA == nullptr || cB == nullptr || e != 0) {
        ag_curve_free(&cB);
        ag_curve_free(&cA);
        ag_curve_free(&c3);
        if (e != 0 && err != nullptr)
            *err = e;
        return;
    }
    if (S == nullptr || E == nullptr) {
        // A closed curve has no boundary vertex, so both of its ends get one fresh id from the
        // counter: a counter at 7 becomes 8 and the id is 8. Without a counter the id is 0.
        const int id = counter != nullptr ? ++*counter : 0;
        sectPiecesFinish(c3, cA, cB, peA, peB, id, id, 0, 0, 1, -1, 1, -1, nteA, nteB);
        return;
    }
    sectPiecesThree(c3, cA, cB, peA, peB, S, E, lhsA, rhsA, nteA, nteB);
}

// The plane-section pieces' tail (B the plane): B's curve on the plane,
// then the circle pieces' frame.
void sectPiecesOnPlane(AG_CURVE* c3, AG_CURVE* cA, double peA, int e, const AG_FFX_BPOINT* S,
                       const AG_FFX_BPOINT* E, double x, AG_FFX_PAIR* pair, AG_SRF_EVAL_REQ* reqB,
                       int* counter, AG_TEDL** nteA, AG_TEDL** nteB, int* err) {
    AG_SURFACE* srfB = sectPiecesSrf(static_cast<AG_FACE*>(pair->keyB));
    double peB = x;
    // B's curve is not tried once A's has failed; the null then makes sectPiecesCirclePiece free
    // what exists.
    AG_CURVE* cB =
        cA != nullptr && e == 0 ? sectPiecesPlanePcurve(c3, srfB, reqB, x, &e, &peB) : nullptr;
    sectPiecesCirclePiece(c3, cA, peA, cB, peB, e, S, E, 1, -1, counter, nteA, nteB, err);
}

// A cylinder (cone false) or cone A against a plane B: the section's
// piece from S to E along the rim's shape, with A's curve a straight
// (u, v) line for a circle (on the rim's iso direction) or fitted.
void sectPiecesRevolvedPlane(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int circle, int degU2,
                             AG_CURVE* rim, double x, AG_FFX_PAIR* pair, AG_SRF_EVAL_REQ* reqB,
                             AG_TEDL** nteA, AG_TEDL** nteB, int* err, bool cone) {
    if (S == nullptr || E == nullptr || pair == nullptr || nteA == nullptr || nteB == nullptr)
        return;
    AG_SURFACE* srfA = sectPiecesSrf(static_cast<AG_FACE*>(pair->keyA));
    int st = 0;
    // The data is cast by position: face A must carry the cylinder or cone named by the flag and
    // face B the plane.
    const void* a = ag_srf_analytic_data(srfA, &st);
    auto* pl = static_cast<const AG_PLANE_DATA*>(
        ag_srf_analytic_data(sectPiecesSrf(static_cast<AG_FACE*>(pair->keyB)), &st));
    if (a == nullptr || pl == nullptr || st != 0)
        return;
    int e = 0;
    AG_CURVE* c3 =
        cone ? ag_ffx_cone_plane_arc(S, E, degU2, rim, static_cast<const AG_CONE_DATA*>(a), pl, &e)
             : ag_ffx_cylinder_plane_arc(S, E, degU2, rim, static_cast<const AG_CYLINDER_DATA*>(a),
                                         pl);
    if (e != 0) {
        ag_curve_free(&c3);
        if (err != nullptr)
            *err = e;
        return;
    }
    if (c3 == nullptr)
        return;
    // A circle is an iso line of the surface and maps to a straight segment, any other section is
    // fitted within x. A's recorded tolerance is x in both cases.
    AG_CURVE* cA =
        circle != 0 ? sectPiecesUvLine(S, E, 0, c3) : ag_curve_pcurve_by_patches(x, srfA, c3, &e);
    // No counter is passed, since this path needs both ends and does not make closed curves.
    sectPiecesOnPlane(c3, cA, x, e, S, E, x, pair, reqB, nullptr, nteA, nteB, err);
}

// A circle piece on a sphere A: the 3-D arc from S (or from P for a whole
// circle, S and E null) over the sweep, cut at the seams, and A's curve
// with its tolerance. False when the arc cannot be made.
bool sectPiecesSphereArc(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, const double* P,
                         const double* C, const double* N, double r, double sweep, int isoA,
                         const AG_FFX_SPLIT_PTS* seams, double x, AG_FFX_PAIR* pair, AG_CURVE** c3,
                         AG_CURVE** cA, double* peA, int* e) {
    *c3 = ag_circle_arc_split(C, N, r, S != nullptr ? S->point : P, sweep, seams);
    if (*c3 == nullptr)
        return false;
    // The tolerance set below is 0 for a straight parameter line. A whole circle has no ends to
    // draw a line between, is fitted by ag_sphere_pcurve, and carries x even with isoA set.
    AG_SURFACE* srfA = sectPiecesSrf(static_cast<AG_FACE*>(pair->keyA));
    *cA = ag_sphere_pcurve(S, E, 0, x, srfA, *c3, isoA, e);
    *peA = isoA != 0 && S != nullptr ? 0.0 : x;
    return true;
}

} // namespace

void ag_ffx_cylinder_plane_piece(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int circle,
                                 int degU2, AG_CURVE* rim, double x, AG_FFX_PAIR* pair,
                                 AG_SRF_EVAL_REQ* reqB, AG_TEDL** nteA, AG_TEDL** nteB, int* err) {
    sectPiecesRevolvedPlane(S, E, circle, degU2, rim, x, pair, reqB, nteA, nteB, err, false);
}

void ag_ffx_cone_plane_piece(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int circle, int degU2,
                             AG_CURVE* rim, double x, AG_FFX_PAIR* pair, AG_SRF_EVAL_REQ* reqB,
                             AG_TEDL** nteA, AG_TEDL** nteB, int* err) {
    sectPiecesRevolvedPlane(S, E, circle, degU2, rim, x, pair, reqB, nteA, nteB, err, true);
}

void ag_ffx_sphere_plane_piece(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, const double* P,
                               const double* C, const double* N, double r, double sweep, int isoA,
                               const AG_FFX_SPLIT_PTS* seams, double x, AG_FFX_PAIR* pair,
                               AG_SRF_EVAL_REQ* reqB, int* counter, AG_TEDL** nteA, AG_TEDL** nteB,
                               int* err) {
    // S and E come together or not at all; without them the piece is the whole circle starting at
    // P.
    if (pair == nullptr || nteA == nullptr || nteB == nullptr || (S == nullptr) != (E == nullptr))
        return;
    AG_CURVE *c3 = nullptr, *cA = nullptr;
    double peA = x;
    int e = 0;
    // When the arc cannot be made, no curve exists yet and there is nothing to free.
    if (sectPiecesSphereArc(S, E, P, C, N, r, sweep, isoA, seams, x, pair, &c3, &cA, &peA, &e))
        sectPiecesOnPlane(c3, cA, peA, e, S, E, x, pair, reqB, counter, nteA, nteB, err);
}

void ag_ffx_sphere_cylinder_piece(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, const double* C,
                                  const double* N, double r, double sweep, int isoA, int tangent,
                                  const AG_FFX_SPLIT_PTS* seams, double x, AG_FFX_PAIR* pair,
                                  AG_TEDL** nteA, AG_TEDL** nteB, int* err) {
    if (S == nullptr || E == nullptr || pair == nullptr || nteA == nullptr || nteB == nullptr)
        return;
    AG_CURVE *c3 = nullptr, *cA = nullptr;
    double peA = x;
    int e = 0;
    if (!sectPiecesSphereArc(S, E, nullptr, C, N, r, sweep, isoA, seams, x, pair, &c3, &cA, &peA,
                             &e))
        return;
    // B's curve is a straight line with tolerance 0, so the circle has to run along an iso line of
    // the cylinder.
    AG_CURVE* cB = cA != nullptr && e == 0 ? sectPiecesUvLine(S, E, 1, c3) : nullptr;
    int lhs = 1, rhs = -1;
    // Where the faces touch, both side codes on A's record get the same value, 2 or -2. It is -2
    // when the sphere's sense and the face's flip agree: sense 1 with flip 0, or sense -1 with
    // flip 1. The mixed cases give 2, and a sphere without data counts as sense 1.
    if (tangent != 0) {
        auto* fA = static_cast<AG_FACE*>(pair->keyA);
        int st = 0;
        auto* sph =
            static_cast<const AG_SPHERE_DATA*>(ag_srf_analytic_data(sectPiecesSrf(fA), &st));
        const int sense = sph != nullptr ? sph->sense : 1;
        const int s = ((sense == -1 ? 1 : 0) == fA->flipnorm) ? -2 : 2;
        lhs = rhs = s;
    }
    sectPiecesCirclePiece(c3, cA, peA, cB, 0.0, e, S, E, lhs, rhs, nullptr, nteA, nteB, err);
}

void ag_ffx_sphere_sphere_piece(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, const double* P,
                                const double* C, const double* N, double r, double sweep, int isoA,
                                int isoB, const AG_FFX_SPLIT_PTS* seams, double x,
                                AG_FFX_PAIR* pair, int* counter, AG_TEDL** nteA, AG_TEDL** nteB,
                                int* err) {
    if (pair == nullptr || nteA == nullptr || nteB == nullptr || (S == nullptr) != (E == nullptr))
        return;
    AG_CURVE *c3 = nullptr, *cA = nullptr;
    double peA = x;
    int e = 0;
    // One arc serves both spheres, and both parameter curves rely on its knots, so the seam points
    // must cover each sphere whose curve is fitted.
    if (!sectPiecesSphereArc(S, E, P, C, N, r, sweep, isoA, seams, x, pair, &c3, &cA, &peA, &e))
        return;
    AG_SURFACE* srfB = sectPiecesSrf(static_cast<AG_FACE*>(pair->keyB));
    AG_CURVE* cB =
        cA != nullptr && e == 0 ? ag_sphere_pcurve(S, E, 1, x, srfB, c3, isoB, &e) : nullptr;
    // B's tolerance follows A's rule with its own flag, so one side can be an exact line while the
    // other is a fit.
    const double peB = isoB != 0 && S != nullptr ? 0.0 : x;
    sectPiecesCirclePiece(c3, cA, peA, cB, peB, e, S, E, 1, -1, counter, nteA, nteB, err);
}
