/*
 * Pairs two trimming edges that share a stretch of 3-D curve, so that the shared parts end up as
 * twins with one common edge curve. The ends of each edge are projected onto the other, the feet
 * that fall inside become cuts, and the resulting pieces are matched by end points and by curve
 * deviation before any topology changes. Matched edges are then split at the cuts, with both their
 * 3-D curve and their parameter curve forced through the cut point first, and the matching parts
 * are linked. Piece lists run in parameter-curve order, whereas the 3-D curve of an edge with
 * revedge set runs the other way with negated parameters. Much of the sign handling follows from
 * that convention, so a change of direction in one step has to be carried through the others.
 */
#include "Components/Geometry/Projection/agTedgePair.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfParamDirs.h"
#include "Components/Geometry/Projection/agTrimServices.h"
#include "Components/Geometry/Projection/agXccFinish.h"
#include "Components/Geometry/Surfaces/agEdgeContinuity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// An edge without a face counts as not flipped, so the direction tests below still give an answer
// for it.
int agTedgePairFlip(AG_TEDGE* e) {
    AG_FACE* f = ag_tedge_face(e);
    return f != nullptr && f->flipnorm != 0 ? 1 : 0;
}

// Effective direction: revedge equal to the face's flipnorm.
int agTedgePairEff(AG_TEDGE* e) {
    // Both flags are brought to 0 or 1 before the comparison, so revedge 1 on a flipped face and
    // revedge 0 on an unflipped one both give 1, and the mixed cases give 0.
    return (e->revedge != 0 ? 1 : 0) == agTedgePairFlip(e) ? 1 : 0;
}

// The class id is checked before the cast, so a record of another kind is treated as no curve and
// callers need only a null test.
AG_CURVE* agTedgePairEdge(AG_TEDGE* e) {
    void* c = e != nullptr ? e->edge : nullptr;
    return ag_class_id(c) == AG_CURVE_ID ? static_cast<AG_CURVE*>(c) : nullptr;
}

AG_CURVE* agTedgePairPedge(AG_TEDGE* e) {
    void* c = e != nullptr ? e->pedge : nullptr;
    return ag_class_id(c) == AG_CURVE_ID ? static_cast<AG_CURVE*>(c) : nullptr;
}

AG_SURFACE* agTedgePairSrf(AG_TEDGE* e) {
    AG_FACE* f = ag_tedge_face(e);
    void* s = f != nullptr ? f->srf : nullptr;
    return ag_class_id(s) == AG_SURFACE_ID ? static_cast<AG_SURFACE*>(s) : nullptr;
}

// Rejects an empty or reversed range as well as a non-finite one, so code that uses d may rely on
// d[0] < d[1].
bool agTedgePairDomain(AG_CURVE* c, double* d) {
    return c != nullptr && ag_curve_domain(c, d) == 0 && std::isfinite(d[0]) &&
           std::isfinite(d[1]) && d[1] > d[0];
}

// The result is a squared distance, to be compared with ag_v_dist2. A tol of 0.01 gives 0.0002,
// which lets points about 0.0141 apart pass; the two floors keep a zero tol from demanding exact
// equality.
double agTedgePairBound(double tol) {
    return std::max({2.0 * tol * tol, ag_tol_point2, ag_eps10});
}

// The node run holding knot value t (within the parameter tolerance): its
// last node carries the control point that interpolates a knot of full
// multiplicity.
AG_CNODE* agTedgePairKnotNode(AG_SPLINE* bs, double t) {
    AG_CNODE* found = nullptr;
    int guard = 0;
    for (AG_CNODE* n = bs->node0; n != nullptr && guard < (1 << 22); n = n->next, ++guard) {
        // Later nodes of the run overwrite found, and the first node past the run ends the walk.
        // Null comes back when no knot lies within the tolerance.
        if (n->t != nullptr && std::fabs(*n->t - t) <= ag_tol_param)
            found = n;
        else if (found != nullptr)
            break;
        if (n == bs->noden)
            break;
    }
    return found;
}

// With rat equal to -1 the node stores coordinates multiplied by its weight, so X is scaled by the
// weight already there and the weight stays as it is. A coordinate 3 at weight 2 is stored as 6.
void agTedgePairSetPoint(AG_SPLINE* bs, AG_CNODE* n, const double* X) {
    const int d = bs->dim;
    if (bs->rat == -1) {
        const double w = n->Pw[d];
        for (int i = 0; i < d; ++i)
            n->Pw[i] = X[i] * w;
    } else {
        for (int i = 0; i < d; ++i)
            n->Pw[i] = X[i];
    }
}

void agTedgePairGetPoint(AG_SPLINE* bs, AG_CNODE* n, double* X) {
    const int d = bs->dim;
    // A zero weight would divide by zero, so such a node is read as if its weight were 1.
    const double w = bs->rat == -1 && n->Pw[d] != 0.0 ? n->Pw[d] : 1.0;
    for (int i = 0; i < d; ++i)
        X[i] = n->Pw[i] / w;
}

bool agTedgePairUnit(const double* a, double* out, int dim) {
    // Written as a negated comparison so that a NaN length is refused too; out is written only
    // when the vector is long enough to have a direction.
    const double l = ag_v_len(a, dim);
    if (!(l > ag_eps) || !std::isfinite(l))
        return false;
    for (int i = 0; i < dim; ++i)
        out[i] = a[i] / l;
    return true;
}

// The next node from n on one side (+1 next, -1 previous).
AG_CNODE* agTedgePairStep(AG_CNODE* n, int side) {
    return side > 0 ? n->next : n->prev;
}

// The first knot value beyond N's on one side, and its multiplicity; false
// when the list ends first.
bool agTedgePairNeighbourKnot(AG_CNODE* N, int side, double* value, int* multiplicity) {
    // Nodes within ag_tol_param of N's knot are skipped first, because N may sit inside a run of
    // equal knots. Counting then goes on away from N, so the multiplicity is that of the
    // neighbouring run alone.
    const double t = *N->t;
    AG_CNODE* x = N;
    while (x != nullptr && x->t != nullptr && std::fabs(*x->t - t) <= ag_tol_param)
        x = agTedgePairStep(x, side);
    if (x == nullptr || x->t == nullptr)
        return false;
    *value = *x->t;
    int k = 0;
    for (AG_CNODE* y = x;
         y != nullptr && y->t != nullptr && std::fabs(*y->t - *value) <= ag_tol_param;
         y = agTedgePairStep(y, side))
        ++k;
    *multiplicity = k;
    return true;
}

// Reshapes the span beside node N on one side (side +1 right, -1 left) so
// that the curve leaves X along D there, touching as little of the curve
// as it can: the neighbouring knot is first made double when it is simple,
// which keeps the change within the span. On a quadratic the middle control
// point of the span moves to where the ray from X along D meets the line of
// the far leg, when the two meet at a fair distance from both ends; the
// curve then keeps its tangent at the neighbouring knot. Otherwise (and on
// higher degrees) a knot halfway along the span gives room, and the
// control point beside N moves onto the ray, keeping the control polygon's
// leg ratio.
void agTedgePairFitLeg(AG_SPLINE* bs, int side, AG_CNODE* N, const double* X, const double* Din) {
    const int d = bs->dim;
    // Din points along increasing parameter. On the left side the control point beside N lies
    // behind X, so the ray is turned round and both sides can then use positive distances along D.
    double D[16];
    for (int i = 0; i < d; ++i)
        D[i] = side > 0 ? Din[i] : -Din[i];
    double dom[2], tb = 0;
    int mult = 0;
    const bool neighbour = N->t != nullptr && ag_spline_domain(bs, dom) == 0 &&
                           agTedgePairNeighbourKnot(N, side, &tb, &mult);
    // A neighbouring knot at an end of the domain is not interior and is left as it is; there is
    // no further span beyond it to shield from the change.
    const bool interior = neighbour && tb > dom[0] + ag_tol_param && tb < dom[1] - ag_tol_param;
    if (interior && mult == 1 && bs->m > 1)
        ag_spline_insert_knot(tb, 2, bs, ag_tol_param);
    // The node beside N is fetched only after the insertion above, which can change what stands
    // next to N.
    AG_CNODE* n1 = agTedgePairStep(N, side);
    if (n1 == nullptr || n1->Pw == nullptr)
        return;
    AG_CNODE* n2 = agTedgePairStep(n1, side);
    if (bs->m == 2 && neighbour && n2 != nullptr && n2->Pw != nullptr) {
        double P0[16], P1[16], F[16], far[16], M[16], U[16];
        agTedgePairGetPoint(bs, N, P0);
        agTedgePairGetPoint(bs, n1, P1);
        agTedgePairGetPoint(bs, n2, F);
        ag_v_sub(P1, F, far, d);
        const double farLen = ag_v_len(far, d);
        const double nearLen = ag_v_dist(P1, P0, d);
        // Example: with X = P0 = (0,0), P1 = (2,0), F = (2,2) and D along (2,1), the far leg's
        // line is x = 2 and M is (2,1). M lies 1 from F, above the limit 2/4, and about 2.24 from
        // X, also above 2/4, so P1 moves to M. A steeper D that meets the line at (2,1.8) is only
        // 0.2 from F and is refused.
        if (agTedgePairUnit(far, U, d) && ag_lines_closest_mid(X, D, F, U, M, d) == 1) {
            double FM[16], XM[16];
            ag_v_sub(M, F, FM, d);
            ag_v_sub(M, X, XM, d);
            if (ag_v_dot(FM, U, d) > farLen / 4 && ag_v_dot(XM, D, d) > nearLen / 4) {
                agTedgePairSetPoint(bs, n1, M);
                return;
            }
        }
        // The meeting point was refused, so the span is halved and the tangent change is taken up
        // in the half next to N. The insertion replaces the control points beside N, hence both
        // neighbours are read again.
        ag_spline_insert_knot(0.5 * (*N->t + tb), 1, bs, ag_tol_param);
        n1 = agTedgePairStep(N, side);
        if (n1 == nullptr || n1->Pw == nullptr)
            return;
        n2 = agTedgePairStep(n1, side);
    }
    double P0[16], P1[16], F[16];
    agTedgePairGetPoint(bs, N, P0);
    agTedgePairGetPoint(bs, n1, P1);
    // Without a second neighbour the far point falls on P1 and the far leg has length 0.
    // ag_cp_leg_place then generally keeps the old distance from N to its neighbour.
    if (n2 != nullptr && n2->Pw != nullptr)
        agTedgePairGetPoint(bs, n2, F);
    else
        ag_v_copy(P1, F, d);
    const double o = ag_cp_leg_place(F, P0, P1, d, X, D);
    double Q[16];
    for (int i = 0; i < d; ++i)
        Q[i] = X[i] + o * D[i];
    agTedgePairSetPoint(bs, n1, Q);
}

} // namespace

// ---------------------------------------------------------------------------
// Pieces

AG_TEDGE_PIECE* ag_tedge_piece_new(AG_TEDGE_PIECE* next, AG_TEDGE_PIECE* prev) {
    auto* p = static_cast<AG_TEDGE_PIECE*>(ag_alloc(sizeof(AG_TEDGE_PIECE)));
    if (p == nullptr)
        return nullptr;
    // Zeroing matters beyond tidiness: match 0 means unmatched, and a null crv lets a piece be
    // freed before any curve has been given to it.
    std::memset(p, 0, sizeof(AG_TEDGE_PIECE));
    p->next = next;
    p->prev = prev;
    if (next != nullptr)
        next->prev = p;
    if (prev != nullptr)
        prev->next = p;
    return p;
}

// Takes the piece out of its list before freeing it and its curve. A caller holding the list head
// separately must move it on first when the head itself is freed.
void ag_tedge_piece_free(AG_TEDGE_PIECE** piece) {
    if (piece == nullptr || *piece == nullptr)
        return;
    AG_TEDGE_PIECE* p = *piece;
    if (p->prev != nullptr)
        p->prev->next = p->next;
    if (p->next != nullptr)
        p->next->prev = p->prev;
    ag_free(&p->crv);
    ag_dealloc(&p, sizeof(AG_TEDGE_PIECE));
    *piece = nullptr;
}

void ag_tedge_piece_list_free(AG_TEDGE_PIECE** list) {
    if (list == nullptr)
        return;
    while (*list != nullptr) {
        AG_TEDGE_PIECE* p = *list;
        *list = p->next;
        // The head is detached on both sides before it is freed, so unlinking inside
        // ag_tedge_piece_free has no neighbours left to touch.
        p->next = nullptr;
        if (*list != nullptr)
            (*list)->prev = nullptr;
        ag_tedge_piece_free(&p);
    }
}

// Adjoining faces run along a shared boundary in opposite senses. With both faces unflipped,
// revedge 0 against revedge 1 gives 1, meaning the two 3-D curves run the same way; equal revedge
// flags give -1, meaning they run against each other.
int ag_tedge_rel_dir(AG_TEDGE* a, AG_TEDGE* b) {
    return agTedgePairEff(a) != agTedgePairEff(b) ? 1 : -1;
}

// Gives the revedge value the twin must carry when both share e's 3-D curve, the value for which
// ag_tedge_rel_dir gives 1. With both faces unflipped, revedge 0 on e yields 1 for the twin; if
// the twin's face is flipped, it yields 0. A missing twin counts as unflipped.
int ag_tedge_twin_rev(AG_TEDGE* e) {
    if (e == nullptr)
        return 0;
    const int differs = (e->revedge != 0 ? 1 : 0) != agTedgePairFlip(e) ? 1 : 0;
    const int twinFlip = e->twin != nullptr ? agTedgePairFlip(e->twin) : 0;
    return differs == twinFlip ? 1 : 0;
}

// Builds n pieces from n - 1 cuts: cut i closes piece i and opens piece i + 1, so neighbours hold
// identical end data. The cuts must already be in increasing tp. The outermost ends come from the
// curves themselves, and with n = 1 the cut arrays are not read.
AG_TEDGE_PIECE* ag_tedge_piece_list(AG_TEDGE* E, int n, const double* tps, const double* tes,
                                    const double (*points)[3], const double (*tangents)[3],
                                    const double (*uvs)[2], const double (*duvs)[2]) {
    AG_CURVE* edge = agTedgePairEdge(E);
    AG_CURVE* pedge = agTedgePairPedge(E);
    double de[2], dp[2];
    if (n < 1 || !agTedgePairDomain(edge, de) || !agTedgePairDomain(pedge, dp))
        return nullptr;
    const bool rev = E->revedge != 0;
    // The piece ends at the edge's two ends, in parameter-curve order.
    double startP[3], startT[3], endP[3], endT[3], startUv[2], startDuv[2] = {0, 0}, endUv[2],
                                                               endDuv[2] = {0, 0};
    // With revedge set, the parameter curve starts where the 3-D curve ends. For an edge on [0,10]
    // with its parameter curve on [-10,0] and a cut at tp = -4, te = 4, the pieces have te 10 to 4
    // and 4 to 0, so te[0] may exceed te[1].
    const double teStart = rev ? de[1] : de[0], teEnd = rev ? de[0] : de[1];
    ag_curve_point_tangent_at(teStart, edge, startP, startT);
    ag_curve_point_tangent_at(teEnd, edge, endP, endT);
    // Tangents are stored in the direction of the parameter curve, as are those of the cuts, so
    // the reversed edge's end tangents are turned round.
    if (rev) {
        ag_v_negate(startT, startT, 3);
        ag_v_negate(endT, endT, 3);
    }
    double tmp[2];
    ag_curve_point_tangent_at(dp[0], pedge, startUv, tmp);
    ag_v_copy(tmp, startDuv, 2);
    ag_curve_point_tangent_at(dp[1], pedge, endUv, tmp);
    ag_v_copy(tmp, endDuv, 2);

    AG_TEDGE_PIECE* head = nullptr;
    AG_TEDGE_PIECE* last = nullptr;
    for (int i = 0; i < n; ++i) {
        AG_TEDGE_PIECE* p = ag_tedge_piece_new(nullptr, last);
        if (p == nullptr) {
            // Freeing from head releases the pieces linked so far, so a failed allocation leaves
            // nothing behind.
            ag_tedge_piece_list_free(&head);
            return nullptr;
        }
        if (head == nullptr)
            head = p;
        last = p;
        if (i == 0) {
            p->tp[0] = dp[0];
            p->te[0] = teStart;
            ag_v_copy(startUv, p->uv[0], 2);
            ag_v_copy(startDuv, p->duv[0], 2);
            ag_v_copy(startP, p->P[0], 3);
            ag_v_copy(startT, p->T[0], 3);
        } else {
            p->tp[0] = tps[i - 1];
            p->te[0] = tes[i - 1];
            ag_v_copy(uvs[i - 1], p->uv[0], 2);
            ag_v_copy(duvs[i - 1], p->duv[0], 2);
            ag_v_copy(points[i - 1], p->P[0], 3);
            ag_v_copy(tangents[i - 1], p->T[0], 3);
        }
        if (i == n - 1) {
            p->tp[1] = dp[1];
            p->te[1] = teEnd;
            ag_v_copy(endUv, p->uv[1], 2);
            ag_v_copy(endDuv, p->duv[1], 2);
            ag_v_copy(endP, p->P[1], 3);
            ag_v_copy(endT, p->T[1], 3);
        } else {
            p->tp[1] = tps[i];
            p->te[1] = tes[i];
            ag_v_copy(uvs[i], p->uv[1], 2);
            ag_v_copy(duvs[i], p->duv[1], 2);
            ag_v_copy(points[i], p->P[1], 3);
            ag_v_copy(tangents[i], p->T[1], 3);
        }
    }
    return head;
}

// ---------------------------------------------------------------------------
// Cut points

int ag_tedge_cut_point(AG_TEDGE* E, double t, int dir, double tol, const double* X, const double* T,
                       double* tp, double* P, double* Tout, double* uv, double* duv, int* status) {
    // The output arguments are filled together just before the return of 1, so a refused point
    // leaves them untouched. Here *status is only cleared; refusal is reported by the return value
    // 0.
    if (status != nullptr)
        *status = 0;
    AG_CURVE* pedge = agTedgePairPedge(E);
    AG_SURFACE* srf = agTedgePairSrf(E);
    if (pedge == nullptr || srf == nullptr || X == nullptr || T == nullptr || !(tol >= 0.0))
        return 0;
    // The parameter curve of a reversed edge runs on negated edge parameters, so edge parameter 4
    // is looked up at -4. The value is only a starting guess for the projections that follow.
    const double t1 = E->revedge != 0 ? -t : t;
    double uvE[2];
    if (ag_curve_point_at(t1, pedge, uvE) < 0)
        return 0;
    // The surface search starts from the parameter curve's own (u, v), which keeps it near this
    // edge when the surface comes close to X elsewhere or closes on itself.
    double uvX[2] = {uvE[0], uvE[1]};
    if (ag_srf_project_point(srf, X, 20, uvX) < 0)
        return 0;
    double S[3];
    if (ag_srf_eval_point(uvX[0], uvX[1], srf, S) < 0)
        return 0;
    const double boundE = agTedgePairBound(std::max(tol, E->e_tol));
    if (!(ag_v_dist2(X, S, 3) <= boundE))
        return 0;
    // The surface foot is brought back onto the parameter curve, because the cut has to be a point
    // of that curve and not merely a point of the surface near it.
    double s = t1;
    if (ag_crv_project_point(pedge, uvX, 20, &s) != 0)
        return 0;
    double uvP[2], SP[3];
    if (ag_curve_point_at(s, pedge, uvP) < 0 || ag_srf_eval_point(uvP[0], uvP[1], srf, SP) < 0)
        return 0;
    const double boundP = agTedgePairBound(std::max(tol, E->pe_tol));
    // Two ways to pass: the curve's point lies near the surface foot, or it lies near X itself
    // within the sum of the bounds. These are squared distances, so bounds of 0.0002 and 0.0002
    // allow about 0.02 in the second test.
    if (!(ag_v_dist2(SP, S, 3) <= boundP) && !(ag_v_dist2(SP, X, 3) <= boundE + boundP))
        return 0;
    double D[3];
    ag_v_copy(T, D, 3);
    if (dir != 1)
        ag_v_negate(D, D, 3);
    double Duv[3];
    ag_v_copy(D, Duv, 3);
    // Tout keeps the edge's direction, or its opposite when dir is not 1, while duv has to follow
    // the parameter curve. On a reversed edge the two therefore differ in sign.
    if (E->revedge != 0)
        ag_v_negate(Duv, Duv, 3);
    double d2[2];
    // The 3-D direction is turned into a (u, v) direction at the curve's point uvP. When the
    // surface gives no such direction there, the cut is refused, since the parameter curve could
    // not be shaped through it.
    if (ag_srf_dir_lsq_uv(srf, Duv, uvP[0], uvP[1], d2) == 0)
        return 0;
    *tp = s;
    ag_v_copy(X, P, 3);
    ag_v_copy(D, Tout, 3);
    ag_v_copy(uvP, uv, 2);
    ag_v_copy(d2, duv, 2);
    return 1;
}

// ---------------------------------------------------------------------------
// Overlap analysis

namespace {

struct AgTedgePairEnds {
    AG_CURVE* c = nullptr;
    double d[2] = {0, 0};
    double P[2][3] = {};
    double T[2][3] = {};
    // On a closed edge the two ends are one point, so the overlap analysis takes a cut from end 0
    // only.
    bool closed = false;
};

bool agTedgePairEndsOf(AG_TEDGE* e, AgTedgePairEnds& out) {
    out.c = agTedgePairEdge(e);
    if (!agTedgePairDomain(out.c, out.d))
        return false;
    for (int k = 0; k < 2; ++k) {
        if (ag_curve_point_tangent_at(out.d[k], out.c, out.P[k], out.T[k]) < 0)
            return false;
        for (double x : out.P[k])
            if (!std::isfinite(x))
                return false;
    }
    out.closed = ag_curve_form(out.c) > 0;
    return true;
}

// The foot of an end of one edge on the other edge.
struct AgTedgePairFoot {
    bool found = false; ///< the closest point search answered
    bool on = false;    ///< the end lies on the other edge within tol
    bool inner = false; ///< ... on its interior
    double t = 0;       ///< the foot's parameter
    double X[3] = {};   ///< the foot
    int atEnd = -1;     ///< the other edge's end the foot coincides with
};

// False means the evaluation failed and the overlap analysis must stop. A search that merely finds
// no foot, returning 0 with flag 0, gives true with found and on left false.
bool agTedgePairFootOf(const double* P, const AgTedgePairEnds& other, double tol,
                       AgTedgePairFoot& f) {
    int flag = 0;
    double t = other.d[0];
    if (ag_curve_closest_param(other.c, P, &t, &flag) == 0)
        return flag == 0;
    f.found = true;
    f.t = t;
    double T[3];
    if (ag_curve_point_tangent_at(t, other.c, f.X, T) < 0)
        return false;
    f.on = ag_v_eq_tol(f.X, P, tol, 3) != 0;
    if (!f.on)
        return true;
    // Coincidence with an end uses ag_tol_point, not the caller's tol. The first matching end is
    // kept, so a foot at the seam of a closed edge reports end 0.
    for (int k = 0; k < 2; ++k)
        if (ag_v_eq_tol(f.X, other.P[k], ag_tol_point, 3) != 0 && f.atEnd < 0)
            f.atEnd = k;
    double off[3];
    ag_v_sub(P, f.X, off, 3);
    const double len = ag_v_len(off, 3);
    // A real foot has its offset square to the curve, so a point beyond an end, whose nearest
    // point is merely clamped, fails this test. Offsets shorter than ag_tol_point have no usable
    // direction and pass without it.
    f.inner = f.atEnd < 0 &&
              (len < ag_tol_point || std::fabs(ag_v_dot(off, T, 3)) < len * ag_tol_angle_sin);
    return true;
}

struct AgTedgePairCut {
    double tp, te;
    double P[3], T[3], uv[2], duv[2];
};

// Adds a cut of edge E at the foot f of X when the tangents are not near
// perpendicular and the cut point is accepted; false when it is refused.
bool agTedgePairAddCut(AG_TEDGE* E, const AgTedgePairEnds& ends, const AgTedgePairFoot& f,
                       const double* otherT, double tol, std::vector<AgTedgePairCut>& cuts,
                       int* status) {
    double Pf[3], Tf[3];
    if (ag_curve_point_tangent_at(f.t, ends.c, Pf, Tf) < 0)
        return false;
    // For unit tangents 0.5 is the cosine of 60 degrees, so curves that cross steeply are refused.
    // The absolute value lets edges running in opposite directions through.
    if (!(std::fabs(ag_v_dot(Tf, otherT, 3)) > 0.5))
        return false;
    AgTedgePairCut c{};
    c.te = f.t;
    if (ag_tedge_cut_point(E, f.t, 1, tol, f.X, Tf, &c.tp, c.P, c.T, c.uv, c.duv, status) == 0)
        return false;
    // The call above was made with dir 1, so c.T follows the edge; it is turned to the parameter
    // curve's direction that the piece list uses. c.duv already follows that curve and must not be
    // negated again.
    if (E->revedge != 0)
        ag_v_negate(c.T, c.T, 3);
    cuts.push_back(c);
    return true;
}

AG_TEDGE_PIECE* agTedgePairPieces(AG_TEDGE* E, std::vector<AgTedgePairCut>& cuts) {
    // Cuts are found in the order of the other edge's ends, which may run backwards along E.
    // Sorting by tp restores the order that ag_tedge_piece_list relies on; te then falls or rises
    // with revedge.
    std::sort(cuts.begin(), cuts.end(),
              [](const AgTedgePairCut& a, const AgTedgePairCut& b) { return a.tp < b.tp; });
    const size_t n = cuts.size();
    // One spare entry keeps the arrays non-empty when there are no cuts; it is not read, because n
    // + 1 pieces use n cuts.
    std::vector<double> tps(n + 1), tes(n + 1);
    std::vector<std::array<double, 3>> Ps(n + 1), Ts(n + 1);
    std::vector<std::array<double, 2>> uvs(n + 1), duvs(n + 1);
    for (size_t i = 0; i < n; ++i) {
        tps[i] = cuts[i].tp;
        tes[i] = cuts[i].te;
        std::copy(cuts[i].P, cuts[i].P + 3, Ps[i].begin());
        std::copy(cuts[i].T, cuts[i].T + 3, Ts[i].begin());
        std::copy(cuts[i].uv, cuts[i].uv + 2, uvs[i].begin());
        std::copy(cuts[i].duv, cuts[i].duv + 2, duvs[i].begin());
    }
    return ag_tedge_piece_list(E, static_cast<int>(n) + 1, tps.data(), tes.data(),
                               reinterpret_cast<const double(*)[3]>(Ps.data()),
                               reinterpret_cast<const double(*)[3]>(Ts.data()),
                               reinterpret_cast<const double(*)[2]>(uvs.data()),
                               reinterpret_cast<const double(*)[2]>(duvs.data()));
}

} // namespace

// Works on the edges without changing them. Example: P covers 0 to 10 and Q covers 4 to 14 along
// one line in the same direction. P is cut at 4 and Q at 10, giving two pieces each; P's second
// piece gets match 1, Q's first gets match 2, and the result is 1. Both lists pass to the caller
// only when there is a match; otherwise they are freed and stay null.
int ag_tedge_overlap_pieces(AG_TEDGE* P, AG_TEDGE* Q, double tol, int* nP, AG_TEDGE_PIECE** listP,
                            int* nQ, AG_TEDGE_PIECE** listQ, int* status) {
    if (status != nullptr)
        *status = 0;
    if (nP != nullptr)
        *nP = 0;
    if (nQ != nullptr)
        *nQ = 0;
    if (listP == nullptr || listQ == nullptr)
        return 0;
    *listP = *listQ = nullptr;
    if (P == nullptr || Q == nullptr || P == Q || !(tol > 0.0) || !std::isfinite(tol))
        return 0;
    AgTedgePairEnds eP, eQ;
    if (!agTedgePairEndsOf(P, eP) || !agTedgePairEndsOf(Q, eQ))
        return 0;
    AgTedgePairFoot qOnP[2], pOnQ[2];
    // The four feet are found before any cut is chosen, since whether two ends coincide depends on
    // both projections.
    for (int k = 0; k < 2; ++k) {
        if (!agTedgePairFootOf(eQ.P[k], eP, tol, qOnP[k]) ||
            !agTedgePairFootOf(eP.P[k], eQ, tol, pOnQ[k]))
            return 0;
    }
    // coincide[i][j]: end i of P and end j of Q coincide.
    bool co[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            co[i][j] = qOnP[j].on && pOnQ[i].on && qOnP[j].atEnd == i && pOnQ[i].atEnd == j;

    std::vector<AgTedgePairCut> cutsP, cutsQ;
    // Cuts of P at the feet of Q's ends.
    if (!co[0][0] && !co[1][0] && qOnP[0].on && qOnP[0].inner)
        if (!agTedgePairAddCut(P, eP, qOnP[0], eQ.T[0], tol, cutsP, status))
            return 0;
    // The second end of a closed Q is the same point as its first. Cutting there again would leave
    // a piece of zero length.
    if (!eQ.closed && !co[0][1] && !co[1][1] && qOnP[1].on && qOnP[1].inner)
        if (!agTedgePairAddCut(P, eP, qOnP[1], eQ.T[1], tol, cutsP, status))
            return 0;
    // Cuts of Q at the feet of P's ends.
    if (!co[0][0] && !co[0][1] && pOnQ[0].on && pOnQ[0].inner)
        if (!agTedgePairAddCut(Q, eQ, pOnQ[0], eP.T[0], tol, cutsQ, status))
            return 0;
    if (!eP.closed && !co[1][0] && !co[1][1] && pOnQ[1].on && pOnQ[1].inner)
        if (!agTedgePairAddCut(Q, eQ, pOnQ[1], eP.T[1], tol, cutsQ, status))
            return 0;

    AG_TEDGE_PIECE* lp = agTedgePairPieces(P, cutsP);
    AG_TEDGE_PIECE* lq = agTedgePairPieces(Q, cutsQ);
    if (lp == nullptr || lq == nullptr) {
        ag_tedge_piece_list_free(&lp);
        ag_tedge_piece_list_free(&lq);
        return 0;
    }
    int matches = 0;
    int i = 1;
    for (AG_TEDGE_PIECE* a = lp; a != nullptr; a = a->next, ++i) {
        int j = 1;
        for (AG_TEDGE_PIECE* b = lq; b != nullptr; b = b->next, ++j) {
            // A piece of Q that is already taken is passed over, so no piece of Q can serve two
            // pieces of P.
            if (b->match != 0)
                continue;
            if (ag_tedge_piece_match(P, Q, a, b, tol) != 0) {
                // Match numbers are 1-based positions in the other edge's list, leaving 0 to mean
                // unmatched. ag_tedge_pair counts along the ring of edges with them.
                a->match = j;
                b->match = i;
                ++matches;
                break;
            }
        }
    }
    if (matches == 0) {
        ag_tedge_piece_list_free(&lp);
        ag_tedge_piece_list_free(&lq);
        return 0;
    }
    *listP = lp;
    *listQ = lq;
    if (nP != nullptr)
        *nP = static_cast<int>(cutsP.size()) + 1;
    if (nQ != nullptr)
        *nQ = static_cast<int>(cutsQ.size()) + 1;
    return matches;
}

namespace {

// The 3-D piece of an edge between two edge parameters, as a new curve.
AG_CURVE* agTedgePairTrim(AG_CURVE* edge, double a, double b) {
    // The parameters arrive in parameter-curve order, which falls along a reversed edge, while the
    // extraction is given a rising range. The caller owns the curve returned.
    if (a > b)
        std::swap(a, b);
    return ag_curve_extract(edge, a, b);
}

} // namespace

int ag_tedge_piece_match(AG_TEDGE* P, AG_TEDGE* Q, AG_TEDGE_PIECE* a, AG_TEDGE_PIECE* b,
                         double tol) {
    // End points are compared first, as the cheap test, and curves are extracted only for pairs
    // that pass it. A refused pair leaves both pieces unchanged.
    if (P == nullptr || Q == nullptr || a == nullptr || b == nullptr)
        return 0;
    // With dir 1 the two 3-D curves run the same way, so start meets start; with -1 start meets
    // end. The same value must come back from the overlap test below.
    const int dir = ag_tedge_rel_dir(Q, P);
    // The piece ends in edge order.
    const double* aS = P->revedge != 0 ? a->P[1] : a->P[0];
    const double* aE = P->revedge != 0 ? a->P[0] : a->P[1];
    const double* bS = Q->revedge != 0 ? b->P[1] : b->P[0];
    const double* bE = Q->revedge != 0 ? b->P[0] : b->P[1];
    const bool ends = dir == 1
                          ? (ag_v_eq_tol(aS, bS, tol, 3) != 0 && ag_v_eq_tol(aE, bE, tol, 3) != 0)
                          : (ag_v_eq_tol(aS, bE, tol, 3) != 0 && ag_v_eq_tol(aE, bS, tol, 3) != 0);
    if (!ends)
        return 0;
    AG_CURVE* ca = agTedgePairTrim(agTedgePairEdge(P), a->te[0], a->te[1]);
    AG_CURVE* cb = agTedgePairTrim(agTedgePairEdge(Q), b->te[0], b->te[1]);
    if (ca == nullptr || cb == nullptr || ca->bs0 == nullptr || cb->bs0 == nullptr) {
        ag_free(&ca);
        ag_free(&cb);
        return 0;
    }
    double dev = 0.0;
    int st = 0;
    // Ends that meet do not make the curves equal, since two arcs can share both ends. The test
    // also has to report the direction expected from the topology, or the pair is refused.
    const int r = ag_spline_overlap_dev(ca->bs0, cb->bs0, tol, &dev, &st);
    if (r != dir || st != 0) {
        ag_free(&ca);
        ag_free(&cb);
        return 0;
    }
    // Curves left by an earlier match are released before the new ones move into the pieces, which
    // own them from here on. The deviation is stored on P's piece alone, where ag_tedge_pair reads
    // it.
    ag_free(&a->crv);
    ag_free(&b->crv);
    a->crv = ca;
    b->crv = cb;
    a->dev = dev;
    return 1;
}

// ---------------------------------------------------------------------------
// Reshaping through a point

double ag_cp_leg_place(const double* F, const double* P0, const double* P1, int dim,
                       const double* X, const double* D) {
    // Looks for the distance o along the ray at which the far leg keeps its ratio to the near one:
    // |F - X - oD| = (e/d)o. D must have unit length. Squaring gives k o² + B o + C = 0 with the
    // k, B and C below. A zero near leg has no ratio, so d itself is returned.
    const double d = ag_v_dist(P1, P0, dim);
    const double e = ag_v_dist(F, P1, dim);
    if (!(d > 0.0))
        return d;
    const double k = 1.0 - (e / d) * (e / d);
    double FX[16];
    ag_v_sub(F, X, FX, dim);
    const double B = -2.0 * ag_v_dot(FX, D, dim);
    const double C = ag_v_dot(FX, FX, dim);
    // L is the total length of both legs for a given o. It serves to keep the reshaped polygon
    // from growing longer than the one that keeps distance d.
    auto L = [&](double o) {
        double Q[16];
        for (int i = 0; i < dim; ++i)
            Q[i] = X[i] + o * D[i];
        return ag_v_dist(F, Q, dim) + o;
    };
    const double Ld = L(d);
    auto single = [&](double o) { return (std::isfinite(o) && L(o) <= Ld) ? o : d; };
    // Equal legs make the equation linear. With X = P0 = (0,0), P1 = (2,0), F = (2,2) and D =
    // (0.8,0.6), B is -5.6 and C is 8, so o is about 1.43 and both legs have that length. Their
    // total, 2.86, is below the 2.89 obtained with d = 2, so the root is taken.
    if (std::fabs(k) <= ag_tol_point) {
        if (std::fabs(B) <= ag_tol_point)
            return d;
        return single(-C / B);
    }
    const double disc = B * B - 4.0 * k * C;
    // No point of the ray divides the legs in the old ratio, so the old distance is kept.
    if (disc < 0.0)
        return d;
    const double r = std::sqrt(disc);
    const double o1 = (r - B) / (2.0 * k), o2 = (-r - B) / (2.0 * k);
    // A root under a quarter of the old leg would put the control point almost on X, or behind it
    // when negative. If just one root clears that mark, it is the candidate.
    const double q = d / 4.0;
    if (o1 >= q && o2 < q)
        return single(o1);
    if (o1 < q && o2 > q)
        return single(o2);
    // The quarter mark did not settle it, so the total leg lengths decide; when the old distance
    // gives a shorter polygon than both roots, it stands.
    const double L1 = L(o1), L2 = L(o2);
    if (Ld < L1 && Ld < L2)
        return d;
    const double A1 = std::fabs(Ld - L1), A2 = std::fabs(Ld - L2);
    if (Ld <= L2)
        return A1 <= A2 ? o1 : d;
    return A1 < A2 ? d : o2;
}

// Position 1 means the spline's start, 2 its end, and 0 lets *t decide. L and R are the tangents
// on the left and right; a null or too short one leaves the leg on that side alone. Returns 0 on
// success, 3 for unusable input and 1 when the domain or the node cannot be had. The dimension
// limit of 16 matches the local arrays used for the points.
int ag_spline_force_point(AG_SPLINE* bs, int position, double* t, const double* X, const double* L,
                          const double* R) {
    if (bs == nullptr || t == nullptr || X == nullptr || bs->dim < 1 || bs->dim > 16)
        return 3;
    double dom[2];
    if (ag_spline_domain(bs, dom) != 0)
        return 1;
    if (position == 0) {
        if (std::fabs(*t - dom[0]) <= ag_tol_param) {
            *t = dom[0];
            position = 1;
        } else if (std::fabs(*t - dom[1]) <= ag_tol_param) {
            *t = dom[1];
            position = 2;
        } else {
            // A parameter within tolerance of an existing knot is moved onto it, so that the
            // insertion raises that knot's multiplicity instead of creating a second knot a hair
            // away.
            ag_spline_locate_span(*t, bs);
            AG_CNODE* n = bs->node;
            if (n != nullptr && n->t != nullptr && std::fabs(*t - *n->t) <= ag_tol_param)
                *t = *n->t;
            else if (n != nullptr && n->next != nullptr && n->next->t != nullptr &&
                     std::fabs(*t - *n->next->t) <= ag_tol_param)
                *t = *n->next->t;
            // At multiplicity m, the degree, the curve passes through one control point at this
            // knot, so setting that point is enough to force the curve through X.
            ag_spline_insert_knot(*t, bs->m, bs, ag_tol_param);
        }
    }
    AG_CNODE* N = position == 1   ? bs->node0
                  : position == 2 ? bs->noden
                                  : agTedgePairKnotNode(bs, *t);
    if (position == 2) {
        // The last control point sits on the last node of the spline.
        AG_CNODE* last = bs->noden;
        // The walk goes at most m + 2 nodes past noden and stops at the last node that still
        // carries a control point.
        for (int g = 0; g < bs->m + 2 && last->next != nullptr && last->next->Pw != nullptr; ++g)
            last = last->next;
        N = last;
    }
    if (N == nullptr || N->Pw == nullptr)
        return 1;
    // The legs are fitted while N still holds its old point, because their lengths are measured
    // from there; X is written last. Degree 1 is left out, since there the neighbouring control
    // points are themselves points of the curve.
    if (bs->m > 1) {
        double Lu[16], Ru[16];
        if (position != 2 && R != nullptr && agTedgePairUnit(R, Ru, bs->dim))
            agTedgePairFitLeg(bs, +1, N, X, Ru);
        if (position != 1 && L != nullptr && agTedgePairUnit(L, Lu, bs->dim))
            agTedgePairFitLeg(bs, -1, N, X, Lu);
    }
    agTedgePairSetPoint(bs, N, X);
    ag_box_reset(bs);
    bs->form = -2;
    return 0;
}

// Works on the spline holding *t and, at a joint, on its neighbour too. Returns 2 for a form it
// does not take, 3 for bad input including a tangent too short to have a direction, and 1 for a
// failing step. *t may be moved onto the nearby knot, so later steps should use the new value.
int ag_curve_force_point(AG_CURVE* C, double* t, const double* X, const double* L,
                         const double* R) {
    if (C == nullptr || t == nullptr || X == nullptr || C->bs0 == nullptr)
        return 3;
    const int form = ag_curve_form(C);
    if (form < 0 || form == 2)
        return 2;
    double u[16];
    if (C->dim > 16 || (L != nullptr && !agTedgePairUnit(L, u, C->dim)) ||
        (R != nullptr && !agTedgePairUnit(R, u, C->dim)))
        return 3;
    if (!std::isfinite(*t) || ag_curve_locate_spline(*t, C) == 0)
        return 1;
    AG_SPLINE* bs = C->bs;
    double dom[2];
    if (ag_spline_domain(bs, dom) != 0)
        return 1;
    int r = 0;
    if (std::fabs(*t - dom[0]) <= ag_tol_param) {
        *t = dom[0];
        r = ag_spline_force_point(bs, 1, t, X, L, R);
        // At a joint two splines share the point. The end of the previous one is forced through X
        // as well, or a gap would open; the first spline of the curve has no such partner. A copy
        // of the parameter is passed so that snapping there cannot alter *t.
        if (r == 0 && bs != C->bs0) {
            double tp = *t;
            r = ag_spline_force_point(bs->prev, 2, &tp, X, L, R);
        }
    } else if (std::fabs(*t - dom[1]) <= ag_tol_param) {
        *t = dom[1];
        r = ag_spline_force_point(bs, 2, t, X, L, R);
        // Next to the last spline comes the first one again, so reaching bs0 means this is the
        // curve's end and not a joint.
        if (r == 0 && bs->next != C->bs0) {
            double tn = *t;
            r = ag_spline_force_point(bs->next, 1, &tn, X, L, R);
        }
    } else {
        r = ag_spline_force_point(bs, 0, t, X, L, R);
    }
    ag_box_reset(C);
    return r == 0 ? 0 : 1;
}

int ag_curve_force_point_open(AG_CURVE* C, double* t, const double* X, const double* L,
                              const double* R) {
    if (C == nullptr)
        return 1;
    // ag_curve_force_point refuses form 2. The form is lowered to 1 only after the ends of the
    // splines in the ring have been checked, so a curve that fails the check keeps its form.
    if (ag_curve_form(C) == 2) {
        AG_SPLINE* bs = C->bs0;
        int guard = 0;
        do {
            if (ag_spline_check_ends(bs, 0) != 0)
                return 1;
            bs = bs->next;
        } while (bs != nullptr && bs != C->bs0 && ++guard < (1 << 20));
        ag_curve_set_form(C, 1);
    }
    return ag_curve_force_point(C, t, X, L, R) != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Splitting

AG_TEDGE* ag_tedge_split(AG_TEDGE* E, double tp, double te, const double* uv, const double* duv,
                         const double* P, const double* T, int* status) {
    int st = 1;
    if (status != nullptr)
        *status = 1;
    AG_CURVE* edge = agTedgePairEdge(E);
    AG_CURVE* pedge = agTedgePairPedge(E);
    AG_SURFACE* srf = agTedgePairSrf(E);
    if (edge == nullptr || pedge == nullptr || srf == nullptr || uv == nullptr || P == nullptr)
        return nullptr;
    const bool rev = E->revedge != 0;
    double tpp = tp, tee = te;
    // Both curves are forced through the cut before either is split, so the parts meet exactly in
    // P and in uv. The parameters may be snapped to a knot, hence the splits use tpp and tee
    // rather than the arguments.
    if (ag_curve_force_point_open(pedge, &tpp, uv, duv, duv) != 0)
        return nullptr;
    if (ag_curve_force_point_open(edge, &tee, P, T, T) != 0)
        return nullptr;
    // The range is read while the edge is whole, because the parts need its two outer ends when
    // they are given new parameters.
    double dE[2];
    if (!agTedgePairDomain(edge, dE))
        return nullptr;
    // The split hands back the part before the cut and leaves the rest in the curve passed in,
    // which is why pedge and edge serve as the parts after it.
    AG_CURVE* pBefore = ag_curve_split(pedge, tpp);
    if (pBefore == nullptr)
        return nullptr;
    AG_CURVE* eBefore = ag_curve_split(edge, tee);
    if (eBefore == nullptr) {
        // Put the parameter curve back together.
        ag_curve_join(pBefore, pedge);
        ag_free(&pedge);
        E->pedge = pBefore;
        return nullptr;
    }
    // E keeps the parameter-curve part before the cut and the edge part
    // matching it; the new edge after E takes the rest.
    AG_CURVE* pAfter = pedge;
    AG_CURVE* eAfter = edge;
    // On a reversed edge, the first stretch of the parameter curve matches the last stretch of the
    // 3-D curve. With the edge on [0,10], tp = -4 and te = 4, E keeps parameters -10 to -4 and so
    // the edge part from 4 to 10.
    AG_CURVE* keepEdge = rev ? eAfter : eBefore;
    AG_CURVE* newEdge = rev ? eBefore : eAfter;
    const double meet = rev ? -tpp : tpp;
    // Edge and parameter curve are to agree at the cut up to sign. If tpp is -4 on a reversed edge
    // but tee is 4.1, the two edge parts are mapped to [0,4] and [4,10]. A meeting value outside
    // the old range is left alone, since it would give an empty or reversed part.
    if (std::fabs(meet - tee) > ag_tol_param && meet > dE[0] && meet < dE[1]) {
        ag_curve_reparam(eBefore, dE[0], meet);
        ag_curve_reparam(eAfter, meet, dE[1]);
    }
    E->pedge = pBefore;
    E->edge = keepEdge;
    AG_TEDGE* next = E->next;
    auto* ne = static_cast<AG_TEDGE*>(ag_create(AG_TEDGE_ID));
    if (ne == nullptr) {
        ag_free(&pAfter);
        ag_free(&newEdge);
        return nullptr;
    }
    ne->owner = E->owner;
    ne->edge = newEdge;
    ne->pedge = pAfter;
    ne->e_tol = E->e_tol;
    ne->revedge = E->revedge;
    ne->gcon = E->gcon;
    ne->mono = E->mono;
    ne->pe_tol = E->pe_tol;
    ne->twin = nullptr;
    ne->prev = E;
    // An edge with no successor forms a ring of two with the new one, E and ne each being the
    // other's next and prev.
    ne->next = next != nullptr ? next : E;
    E->next = ne;
    if (next != nullptr)
        next->prev = ne;
    else
        E->prev = ne;
    ag_tedge_make_mono(E, E, srf, &st);
    if (st == 0)
        ag_tedge_make_mono(ne, ne, srf, &st);
    // A part of a split curve no longer closes on itself, so the form is set to 0. The curves are
    // read again from the edges because the preceding step was handed the edges and not these
    // local pointers.
    for (AG_CURVE* c :
         {agTedgePairPedge(E), agTedgePairEdge(E), agTedgePairPedge(ne), agTedgePairEdge(ne)})
        if (c != nullptr)
            ag_curve_set_form(c, 0);
    // The new edge is returned even when a make-mono step fails, so callers must check *status as
    // well as the pointer.
    if (status != nullptr)
        *status = st;
    return ne;
}

// ---------------------------------------------------------------------------
// Twins

int ag_tedge_pedge_to_twin(AG_TEDGE* E, double tol, int* status) {
    if (status != nullptr)
        *status = 0;
    AG_TEDGE* K = E != nullptr ? E->twin : nullptr;
    AG_CURVE* kEdge = agTedgePairEdge(K);
    AG_CURVE* own = agTedgePairEdge(E);
    AG_CURVE* pedge = agTedgePairPedge(E);
    double dK[2];
    if (K == nullptr || pedge == nullptr || !agTedgePairDomain(kEdge, dK))
        return 0;
    // This is the revedge value E is going to carry once it shares K's curve. For a twin edge on
    // [2,5] it makes the target range [-5,-2] when set and [2,5] when not.
    const bool krev = ag_tedge_twin_rev(K) != 0;
    const double a = krev ? -dK[1] : dK[0], b = krev ? -dK[0] : dK[1];
    // The work is done on a copy, so the original parameter curve is still there for the plain
    // rescaling if a knot cannot be placed.
    AG_CURVE* copy = ag_curve_copy(pedge, nullptr);
    bool mapped = copy != nullptr && own != nullptr;
    if (mapped) {
        // Piecewise Bezier form, then every distinct knot moves to the twin
        // edge's parameter at the same 3-D point.
        std::vector<double*> knots;
        AG_SPLINE* bs = copy->bs0;
        int guard = 0;
        do {
            double d[2];
            if (ag_spline_domain(bs, d) == 0) {
                // The inner knots are listed before any insertion, because inserting changes the
                // node list being walked. Nodes of one multiple knot share a single stored value,
                // so comparing the addresses picks out the distinct knots.
                std::vector<double> inner;
                for (AG_CNODE* n = bs->node0; n != nullptr && n != bs->noden; n = n->next)
                    if (n->next != nullptr && n->next->t != n->t && n->next != bs->noden)
                        inner.push_back(*n->next->t);
                for (double k : inner)
                    ag_spline_insert_knot(k, bs->m, bs, ag_tol_param);
                for (AG_CNODE* n = bs->node0; n != nullptr; n = n->next) {
                    // Addresses are collected, not values: one write then moves a knot at its full
                    // multiplicity. With full multiplicity at the inner knots, each segment is
                    // only rescaled in parameter and its shape in (u, v) stays the same.
                    if (n->t != nullptr && (knots.empty() || knots.back() != n->t))
                        knots.push_back(n->t);
                    if (n == bs->noden)
                        break;
                }
            }
            bs = bs->next;
        } while (bs != nullptr && bs != copy->bs0 && ++guard < (1 << 20));
        double dp[2];
        mapped = ag_curve_domain(copy, dp) == 0 && knots.size() >= 2;
        std::vector<double> values(knots.size());
        for (size_t i = 0; mapped && i < knots.size(); ++i) {
            // The two outer knots take the target range exactly, without a search, so that the
            // parameter curve covers the whole of the twin's edge.
            if (i == 0) {
                values[i] = a;
                continue;
            }
            if (i + 1 == knots.size()) {
                values[i] = b;
                continue;
            }
            const double k = *knots[i];
            double X[3];
            // The 3-D point is taken from E's own edge curve under E's present revedge, so this
            // must run before that curve is freed and before the flag is changed.
            if (ag_curve_point_at(E->revedge != 0 ? -k : k, own, X) < 0) {
                mapped = false;
                break;
            }
            double t = dK[0];
            int flag = 0;
            double foot[3];
            if (ag_curve_closest_param(kEdge, X, &t, &flag) == 0 || flag != 0 ||
                ag_curve_point_at(t, kEdge, foot) < 0 ||
                ag_v_dist(X, foot, 3) > std::max(tol, E->e_tol) + ag_tol_point) {
                mapped = false;
                break;
            }
            values[i] = krev ? -t : t;
            // The mapped knots must rise strictly; equal or falling values would collapse a
            // segment or fold the curve back.
            if (!(values[i] > values[i - 1])) {
                mapped = false;
                break;
            }
        }
        if (mapped && !(values.back() > values[values.size() - 2]))
            mapped = false;
        if (mapped)
            for (size_t i = 0; i < knots.size(); ++i)
                *knots[i] = values[i];
    }
    if (mapped) {
        ag_free(&E->pedge);
        E->pedge = copy;
        ag_box_reset(copy);
        return 1;
    }
    ag_free(&copy);
    // Fallback: the whole curve is rescaled linearly to the target range. The ends agree with the
    // twin's edge, inner points only approximately, and the return value 0 tells the two outcomes
    // apart.
    ag_curve_reparam(pedge, a, b);
    return 0;
}

// Links the two edges and leaves one 3-D curve between them. The giver loses its curve and takes
// over the keeper's parameters, direction and error; dev is the measured distance between the
// curves. Both edges should already cover the same stretch.
void ag_tedge_make_twins(double tol, double dev, AG_TEDGE* E2, int* status, AG_TEDGE* E1) {
    if (status != nullptr)
        *status = 0;
    if (E1 == nullptr || E2 == nullptr || E1 == E2)
        return;
    E1->twin = E2;
    E2->twin = E1;
    AG_TEDGE* keeper = E1;
    // An edge with practically no tolerance keeps its curve over one that has some. If both or
    // neither are exact, the curve with the smaller n in its first spline wins, and E1 is kept on
    // a tie.
    const bool z1 = E1->e_tol < ag_eps10, z2 = E2->e_tol < ag_eps10;
    if (z1 != z2) {
        keeper = z1 ? E1 : E2;
    } else {
        AG_CURVE* c1 = agTedgePairEdge(E1);
        AG_CURVE* c2 = agTedgePairEdge(E2);
        const int k1 = c1 != nullptr && c1->bs0 != nullptr ? c1->bs0->n : 0;
        const int k2 = c2 != nullptr && c2->bs0 != nullptr ? c2->bs0->n : 0;
        keeper = (c1 == nullptr && c2 != nullptr) || (c2 != nullptr && k2 < k1) ? E2 : E1;
    }
    AG_TEDGE* giver = keeper == E1 ? E2 : E1;
    // The giver's geometry is now measured against a foreign curve, so the errors add up: 0.002 of
    // its own, 0.001 of the keeper and a dev of 0.0005 make 0.0035.
    giver->e_tol += keeper->e_tol + dev;
    giver->pe_tol += dev + keeper->e_tol;
    for (AG_TEDGE* e : {E1, E2})
        for (double* v : {&e->e_tol, &e->pe_tol}) {
            // Values too small to matter become exactly 0, so the edge counts as exact; others are
            // raised to at least ag_tol_point.
            if (*v < ag_eps10)
                *v = 0.0;
            else if (*v < ag_tol_point)
                *v = ag_tol_point;
        }
    // The order counts here: the mapping needs the twin link, the giver's own curve and its old
    // revedge. Only then may the flag change and the curve be freed.
    ag_tedge_pedge_to_twin(giver, tol, status);
    giver->revedge = ag_tedge_twin_rev(keeper);
    ag_free(&giver->edge);
    int err = 0;
    // The stored value was carried over from before the pairing, so both sides are reset before it
    // is worked out for the new twins.
    E1->gcon = -1;
    E2->gcon = -1;
    ag_tedge_gcon(E1, &err);
}

// ---------------------------------------------------------------------------
// Pairing

int ag_tedge_pair(AG_TEDGE* P, AG_TEDGE* Q, double tol, int* status) {
    // Runs in three stages: analyse without touching the edges, split both at the cuts, then link
    // the matched parts. Returns the number of twin pairs made, and 0 with the edges unchanged
    // when nothing overlaps.
    int st = 0;
    if (status != nullptr)
        *status = 0;
    int nP = 0, nQ = 0;
    AG_TEDGE_PIECE* lp = nullptr;
    AG_TEDGE_PIECE* lq = nullptr;
    const int matches = ag_tedge_overlap_pieces(P, Q, tol, &nP, &lp, &nQ, &lq, &st);
    if (matches == 0) {
        if (status != nullptr)
            *status = st;
        return 0;
    }
    auto cut = [&](AG_TEDGE* E, AG_TEDGE_PIECE* list, int n) -> bool {
        AG_TEDGE* cur = E;
        AG_TEDGE_PIECE* piece = list;
        // A list of n pieces needs n - 1 splits, each at the end of the current piece. The split
        // returns the part after the cut, which is the one holding the later cuts, so the loop
        // goes on from there.
        for (int i = 0; i + 1 < n && piece != nullptr; ++i, piece = piece->next) {
            int s = 0;
            const double* T = piece->T[1];
            double Te[3];
            ag_v_copy(T, Te, 3);
            // Piece tangents follow the parameter curve, but the split shapes the 3-D curve with
            // this one, so it is turned back into the edge's direction.
            if (cur->revedge != 0)
                ag_v_negate(Te, Te, 3);
            AG_TEDGE* ne = ag_tedge_split(cur, piece->tp[1], piece->te[1], piece->uv[1],
                                          piece->duv[1], piece->P[1], Te, &s);
            if (ne == nullptr || s != 0) {
                st = s != 0 ? s : 1;
                return false;
            }
            cur = ne;
        }
        return true;
    };
    int made = 0;
    // Both edges are fully split before any twins are made, since linking frees one of the two
    // edge curves and changes parameters that the remaining cuts refer to. A refused split means
    // no twins are made.
    if (cut(P, lp, nP) && cut(Q, lq, nQ)) {
        AG_TEDGE* e = P;
        // Each split put its new edge right after the old one, so walking the ring from P keeps
        // step with the piece list, whose first entry belongs to P itself.
        for (AG_TEDGE_PIECE* a = lp; a != nullptr; a = a->next, e = e->next) {
            if (a->match <= 0)
                continue;
            AG_TEDGE* f = Q;
            // Match numbers start at 1, so match 1 is Q itself and match 3 lies two steps further
            // along the ring.
            for (int k = 1; k < a->match; ++k)
                f = f->next;
            int s = 0;
            ag_tedge_make_twins(tol, a->dev, f, &s, e);
            ++made;
            if (s != 0) {
                st = s;
                break;
            }
        }
    }
    ag_tedge_piece_list_free(&lp);
    ag_tedge_piece_list_free(&lq);
    if (status != nullptr)
        *status = st;
    return made;
}
