/*
 * Traces straight intersection lines between two planes or two cylinders and cuts them into
 * trimmed pieces. The pair functions derive a base point and direction from the surface data and
 * pass them to the piece walk, which joins each starting boundary point on the line to the nearest
 * end point beyond it. Every joined pair becomes one 3-D line with a curve in each face's (u, v)
 * plane, held by two twinned edges. One entry goes to A's ring and one to B's, and the two rings
 * stay in step, entry for entry.
 */
#include "Components/Geometry/IntersectionCurves/agFfxLines.h"

#include "Components/Geometry/IntersectionCurves/agAnalyticPair.h"
#include "Components/Geometry/IntersectionCurves/agPlnquadPcurve.h"
#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <cmath>

namespace {

AG_FACE* ffxLinesFace(void* ob) {
    return static_cast<AG_FACE*>(ob);
}

AG_SURFACE* ffxLinesSurface(void* face) {
    AG_FACE* f = ffxLinesFace(face);
    // A missing face and a face without a surface both come back as null, so callers need a single
    // test.
    return f != nullptr ? static_cast<AG_SURFACE*>(f->srf) : nullptr;
}

bool ffxLinesFinite(const double* p, int n) {
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(p[k]))
            return false;
    return true;
}

// The larger distance of the two ends' points from the surface at their
// (u, v), rounded as a trimming tolerance; -1 when the surface cannot be
// evaluated there.
double ffxLinesEndTol(AG_SURFACE* srf, const double* p0, const double* uv0, const double* p1,
                      const double* uv1) {
    double S0[3], S1[3];
    if (ag_srf_eval_point(uv0[0], uv0[1], srf, S0) < 0 ||
        ag_srf_eval_point(uv1[0], uv1[1], srf, S1) < 0)
        return -1;
    double e = std::fmax(ag_v_dist(S0, p0, 3), ag_v_dist(S1, p1, 3));
    if (!std::isfinite(e))
        return -1;
    // Noise below ag_eps10 becomes exactly 0, anything from there up to ag_tol_point is raised to
    // ag_tol_point, and larger gaps are kept as measured, so the edge's tolerance covers the real
    // distance.
    if (e < ag_eps10)
        e = 0;
    else if (e < ag_tol_point)
        e = ag_tol_point;
    return e;
}

AG_CURVE* ffxLinesPcurve(AG_SURFACE* srf, const double* p0, const double* p1, double len,
                         const double* uv0, const double* uv1) {
    // Surface type 21 has its own segment builder, which also needs the 3-D ends; other types get
    // a straight line in (u, v). Both run over 0 to len, the range of the 3-D line, so that equal
    // parameters mean the same point.
    if (srf->stype == 21)
        return ag_plnquad_segment_pcurve(srf, p0, p1, 0.0, len, uv0, uv1);
    return ag_curve_line_on(0.0, len, uv0, uv1, 2);
}

void ffxLinesAppend(AG_TEDL** ring, AG_TEDL* d) {
    // The new entry was already linked in when it was created, so only an empty ring needs its
    // head set.
    if (*ring == nullptr)
        *ring = d;
}

AG_TEDL* ffxLinesNewAtEnd(AG_TEDL* ring, int id0, int id1, AG_TEDGE* te, int tan0, int tan1,
                          int lhs, int rhs) {
    // In a circular list the entry before the head is the last one, so placing the new entry
    // between the two puts it at the end and leaves the head alone.
    return ag_tedl_new(ring, ring != nullptr ? ring->prev : nullptr, id0, id1, te, tan0, tan1, lhs,
                       rhs);
}

// Side codes of a line along which two cylinders touch: the sign tells
// which side of each face the other face lies on, from whether each face
// looks away from its axis and which cylinder is the larger.
void ffxLinesTangentCodes(int result, int outA, int outB, int bigA, int* cA, int* cB) {
    // Result 3 always gives the two faces opposite codes, and size matters only when both look the
    // same way: both outward with A larger gives 2 for A and -2 for B.
    if (result == 3) {
        if (outA && outB) {
            *cA = bigA ? 2 : -2;
            *cB = -*cA;
        } else if (outA) {
            *cA = -2;
            *cB = 2;
        } else if (outB) {
            *cA = 2;
            *cB = -2;
        } else {
            *cA = bigA ? -2 : 2;
            *cB = -*cA;
        }
    } else {
        // Here the codes are always equal, and size matters only when one face looks outward and
        // the other inward: A outward and larger gives 2 for both.
        if (outA && outB) {
            *cA = *cB = -2;
        } else if (outA) {
            *cA = bigA ? 2 : -2;
            *cB = *cA;
        } else if (outB) {
            *cA = bigA ? -2 : 2;
            *cB = *cA;
        } else {
            *cA = *cB = 2;
        }
    }
}

} // namespace

int ag_ffx_plane_plane_line(const double* oA, const double* nA, const double* oB, const double* nB,
                            double* d, double* L0) {
    ag_v_copy(oA, L0, 3);
    // B's normal comes first, which fixes the line's sense for the whole pair. With nA = (0,0,1)
    // and nB = (1,0,0), d is (0,-1,0). Exchanging the planes would reverse it, and the direction
    // test on boundary points would then reject them.
    ag_v_cross(nB, nA, d);
    if (!(ag_v_len(d, 3) > 0) || ag_v_normalize(d, 3) == 0 || !ffxLinesFinite(d, 3))
        return -1;
    double w[3];
    // w lies in plane A at right angles to the line, so moving from oA along w stays in A until B
    // is reached. With the normals above w is (-1,0,0) and a is -1; for oA = (0,0,0) and oB =
    // (5,0,0), s is -5 and L0 is (5,0,0).
    ag_v_cross(d, nA, w);
    const double a = ag_v_dot(w, nB, 3);
    // Written as a negated comparison so that a NaN is refused along with nearly parallel planes,
    // whose division would throw L0 far away.
    if (!(std::fabs(a) >= ag_eps10))
        return -1;
    double r[3];
    ag_v_sub(oB, oA, r, 3);
    const double s = ag_v_dot(r, nB, 3) / a;
    ag_v_add_scaled(oA, s, w, L0, 3);
    return ffxLinesFinite(L0, 3) ? 0 : -1;
}

int ag_ffx_bpoint_on_line(const AG_FFX_BPOINT* P, const double* L0, const double* d, double tol,
                          double cosBound, double* t) {
    if (P == nullptr || !ffxLinesFinite(P->point, 3) || !ffxLinesFinite(P->dir, 3))
        return 0;
    double r[3];
    ag_v_sub(P->point, L0, r, 3);
    const double l2 = ag_v_len2(r, 3);
    const double tt = ag_v_dot(r, d, 3);
    // The position along the line is stored before the tests, so it is set even for a point that
    // is then refused. It is a length only if d is a unit vector, which the distance below relies
    // on as well.
    if (t != nullptr)
        *t = tt;
    const double D2 = l2 - tt * tt;
    // Far from L0 the distance carries the rounding of the coordinates.
    const double scale = l2 > 1 ? l2 : 1;
    // The allowed distance grows with the distance from L0 once that exceeds 1. At 10 units l2 is
    // 100, so a tol of 0.001 accepts points up to 0.01 off the line; within 1 unit tol applies as
    // it is.
    if (!(tol * tol * scale >= D2))
        return 0;
    // The test is signed: with a positive bound, a point whose direction runs against d is refused
    // even when it lies on the line.
    return ag_v_dot(P->dir, d, 3) >= cosBound ? 1 : 0;
}

AG_FFX_BPOINT* ag_ffx_bpoint_line_end(AG_FFX_PAIR* pair, const AG_FFX_BPOINT* P, const double* L0,
                                      const double* d, double tol, double cosBound) {
    if (pair == nullptr || pair->records == nullptr || P == nullptr)
        return nullptr;
    double r[3];
    ag_v_sub(P->point, L0, r, 3);
    const double t0 = ag_v_dot(r, d, 3);
    AG_FFX_BPOINT* best = nullptr;
    double bestT = 0;
    AG_FFX_BPOINT* R = pair->records;
    do {
        double tR = 0;
        // Only a positive codeA can end a piece, and it must lie more than ag_tol_point past P.
        // With P at 2 and candidates at 1, 5 and 3.5, the one at 3.5 is taken; on a tie the
        // earlier record stays.
        if (R != P && R->codeA > 0 && ag_ffx_bpoint_on_line(R, L0, d, tol, cosBound, &tR) != 0 &&
            tR > t0 + ag_tol_point && (best == nullptr || tR < bestT)) {
            best = R;
            bestT = tR;
        }
        R = R->next;
    } while (R != nullptr && R != pair->records);
    return best;
}

void ag_ffx_line_piece_build(const AG_FFX_BPOINT* P, const AG_FFX_BPOINT* Q, int gcon, int lhsA,
                             int rhsA, int lhsB, int rhsB, AG_FFX_PAIR* pair, AG_TEDL** nteA,
                             AG_TEDL** nteB) {
    if (P == nullptr || Q == nullptr || pair == nullptr || nteA == nullptr || nteB == nullptr)
        return;
    AG_SURFACE* sA = ffxLinesSurface(pair->keyA);
    AG_SURFACE* sB = ffxLinesSurface(pair->keyB);
    if (sA == nullptr || sB == nullptr)
        return;
    const double len = ag_v_dist(P->point, Q->point, 3);
    // Pieces shorter than the point tolerance, or with (u, v) values that are not finite, are
    // dropped without a report; the rings stay as they were.
    if (!(len >= ag_tol_point) || !ffxLinesFinite(P->uvA, 2) || !ffxLinesFinite(P->uvB, 2) ||
        !ffxLinesFinite(Q->uvA, 2) || !ffxLinesFinite(Q->uvB, 2))
        return;
    const double eA = ffxLinesEndTol(sA, P->point, P->uvA, Q->point, Q->uvA);
    const double eB = ffxLinesEndTol(sB, P->point, P->uvB, Q->point, Q->uvB);
    if (eA < 0 || eB < 0)
        return;
    AG_CURVE* edge = ag_curve_line_on(0.0, len, P->point, Q->point, 3);
    if (edge == nullptr)
        return;
    AG_CURVE* pcA = ffxLinesPcurve(sA, P->point, Q->point, len, P->uvA, Q->uvA);
    AG_CURVE* pcB =
        pcA != nullptr ? ffxLinesPcurve(sB, P->point, Q->point, len, P->uvB, Q->uvB) : nullptr;
    // Until an edge takes them over, the three curves belong to this function and must be freed
    // here on failure.
    if (pcA == nullptr || pcB == nullptr) {
        ag_curve_free(&edge);
        ag_curve_free(&pcA);
        ag_curve_free(&pcB);
        return;
    }
    AG_TEDGE* teA = ag_tedge_new(nullptr, nullptr, nullptr, edge, eA, 0, gcon, 0, pcA, eA, nullptr);
    if (teA == nullptr) {
        ag_curve_free(&edge);
        ag_curve_free(&pcA);
        ag_curve_free(&pcB);
        return;
    }
    // teB gets no 3-D curve of its own and names teA as its twin, so the line is stored once. From
    // here teA holds edge and pcA, which is why a failure frees just pcB and teA.
    AG_TEDGE* teB = ag_tedge_new(nullptr, nullptr, nullptr, nullptr, eB, 0, gcon, 0, pcB, eB, teA);
    if (teB == nullptr) {
        ag_curve_free(&pcB);
        ag_free(&teA);
        return;
    }
    // Both entries carry the same ids and end codes; only the edge and its side flags differ. This
    // lets a reader match the rings entry by entry.
    AG_TEDL* dA = ffxLinesNewAtEnd(*nteA, P->idA, Q->idA, teA, P->codeB, Q->codeB, lhsA, rhsA);
    AG_TEDL* dB = dA != nullptr
                      ? ffxLinesNewAtEnd(*nteB, P->idA, Q->idA, teB, P->codeB, Q->codeB, lhsB, rhsB)
                      : nullptr;
    if (dB == nullptr) {
        // The rings must stay parallel: drop the half-made pair.
        if (dA != nullptr) {
            // Whether dA is the ring's only entry has to be read before it is freed. In a longer
            // ring the head is another entry and stays valid; otherwise the caller's pointer must
            // be cleared.
            const bool alone = dA->next == dA;
            ag_tedl_free(&dA); // frees teA, whose 3-D curve passes to teB
            if (alone)
                *nteA = nullptr;
        } else {
            ag_free(&teA);
        }
        ag_free(&teB);
        return;
    }
    ffxLinesAppend(nteA, dA);
    ffxLinesAppend(nteB, dB);
}

void ag_ffx_line_pieces(AG_FFX_PAIR* pair, const double* L0, const double* d, double tol,
                        double cosBound, int gcon, int lhsA, int rhsA, int lhsB, int rhsB,
                        AG_TEDL** nteA, AG_TEDL** nteB) {
    if (pair == nullptr || pair->records == nullptr || L0 == nullptr || d == nullptr ||
        !ffxLinesFinite(L0, 3) || !ffxLinesFinite(d, 3))
        return;
    AG_FFX_BPOINT* P = pair->records;
    do {
        // A negative codeA starts a piece and a positive one ends it. Starts are tried in record
        // order, and this sets the order of the pieces in both rings.
        if (P->codeA < 0 && ag_ffx_bpoint_on_line(P, L0, d, tol, cosBound, nullptr) != 0) {
            // A leaving point may close more than one piece: none is used up.
            if (AG_FFX_BPOINT* Q = ag_ffx_bpoint_line_end(pair, P, L0, d, tol, cosBound))
                ag_ffx_line_piece_build(P, Q, gcon, lhsA, rhsA, lhsB, rhsB, pair, nteA, nteB);
        }
        P = P->next;
    } while (P != nullptr && P != pair->records);
}

// Returns 1 on every path, so a caller learns of pieces only from the rings. New pieces are added
// after whatever the rings already hold.
int ag_ffx_plane_plane(AG_FFX_PAIR* pair, double tol, AG_TEDL** nteA, AG_TEDL** nteB) {
    if (pair == nullptr || pair->records == nullptr || nteA == nullptr || nteB == nullptr)
        return 1;
    AG_FACE* fA = ffxLinesFace(pair->keyA);
    AG_FACE* fB = ffxLinesFace(pair->keyB);
    AG_SURFACE* sA = ffxLinesSurface(fA);
    AG_SURFACE* sB = ffxLinesSurface(fB);
    if (sA == nullptr || sB == nullptr)
        return 1;
    const int tA = ag_srf_analytic_type(sA), tB = ag_srf_analytic_type(sB);
    if ((tA != 1 && tA != 21) || (tB != 1 && tB != 21))
        return 1;
    int status = 0;
    const auto* pA = static_cast<const AG_PLANE_DATA*>(ag_srf_analytic_data(sA, &status));
    const auto* pB = static_cast<const AG_PLANE_DATA*>(ag_srf_analytic_data(sB, &status));
    if (pA == nullptr || pB == nullptr || status != 0)
        return 1;
    double nA[3], nB[3];
    ag_v_copy(pA->normal, nA, 3);
    ag_v_copy(pB->normal, nB, 3);
    // The surface normals are turned to the faces' sense first, because the line's direction and
    // the fixed side flags below depend on them. Flipping one face reverses the line.
    if (fA->flipnorm != 0)
        ag_v_negate(nA, nA, 3);
    if (fB->flipnorm != 0)
        ag_v_negate(nB, nB, 3);
    double d[3], L0[3];
    if (ag_ffx_plane_plane_line(pA->origin, nA, pB->origin, nB, d, L0) != 0)
        return 1;
    // A crossing leaves the faces on opposite sides of the line, so A gets 1 and -1 for left and
    // right, and B the reverse.
    ag_ffx_line_pieces(pair, L0, d, tol, ag_tol_angle_cos, 0, 1, -1, -1, 1, nteA, nteB);
    return 1;
}

int ag_ffx_cylinder_cylinder(AG_FFX_PAIR* pair, AG_TEDL** nteA, AG_TEDL** nteB, int* status) {
    // Unlike the plane function this one clears both rings first, so entries already there must
    // have been taken over by the caller.
    if (nteA != nullptr)
        *nteA = nullptr;
    if (nteB != nullptr)
        *nteB = nullptr;
    if (pair == nullptr || nteA == nullptr || nteB == nullptr)
        return 1;
    AG_FACE* fA = ffxLinesFace(pair->keyA);
    AG_FACE* fB = ffxLinesFace(pair->keyB);
    AG_SURFACE* sA = ffxLinesSurface(fA);
    AG_SURFACE* sB = ffxLinesSurface(fB);
    if (sA == nullptr || sB == nullptr)
        return 1;
    int err = 0;
    const auto* cA = static_cast<const AG_CYLINDER_DATA*>(ag_srf_analytic_data(sA, &err));
    // A surface of another analytic type is treated as having no cylinder data: the call ends with
    // 1 and no status, whereas a failed read sets the status.
    if (err == 0 && cA != nullptr && ag_srf_analytic_type(sA) != 2)
        cA = nullptr;
    const AG_CYLINDER_DATA* cB = nullptr;
    if (err == 0) {
        cB = static_cast<const AG_CYLINDER_DATA*>(ag_srf_analytic_data(sB, &err));
        if (err == 0 && cB != nullptr && ag_srf_analytic_type(sB) != 2)
            cB = nullptr;
    }
    if (err != 0) {
        if (status != nullptr)
            *status = err;
        return 1;
    }
    if (cA == nullptr || cB == nullptr)
        return 1;
    double P[3] = {}, Q[3] = {}, R[3] = {}, S[3] = {}, T[3] = {}, U[3] = {}, V[3] = {}, dev = 0;
    const int result = ag_cyl_pair_test(cA, cB, ag_tol_point, P, Q, R, S, T, U, V, &dev);
    switch (result) {
    // The only result that returns 0; every other path returns 1, with or without pieces.
    case 1:
        return 0;
    case 3:
    case 4: {
        if (ag_v_dist(P, Q, 3) < ag_tol_point || pair->records == nullptr)
            return 1;
        // A face looks outward when exactly one of its flip and a sense of 1 holds. No flip with
        // sense 1 gives 1; a flip with sense 1 gives 0.
        const int outA = (fA->flipnorm != 0) != (cA->sense == 1) ? 1 : 0;
        const int outB = (fB->flipnorm != 0) != (cB->sense == 1) ? 1 : 0;
        const int bigA = cB->radius < cA->radius ? 1 : 0;
        int sideA = 0, sideB = 0;
        ffxLinesTangentCodes(result, outA, outB, bigA, &sideA, &sideB);
        double d[3];
        // Along a touching line the normals are parallel and give no direction, so the first
        // boundary record supplies it. Records pointing the other way fail the direction test and
        // take no part.
        ag_v_copy(pair->records->dir, d, 3);
        ag_ffx_line_pieces(pair, P, d, ag_tol_point, ag_tol_angle_cos, 1, sideA, sideA, sideB,
                           sideB, nteA, nteB);
        return 1;
    }
    case 5:
        // Two crossing lines, through P along R and through S along U. When just one face is
        // flipped both directions reverse, so that the fixed side flags stay right for each.
        if (fA->flipnorm != fB->flipnorm) {
            ag_v_negate(R, R, 3);
            ag_v_negate(U, U, 3);
        }
        ag_ffx_line_pieces(pair, P, R, ag_tol_point, ag_tol_angle_cos, 0, 1, -1, -1, 1, nteA, nteB);
        // The second line's pieces follow the first's in the same rings.
        ag_ffx_line_pieces(pair, S, U, ag_tol_point, ag_tol_angle_cos, 0, 1, -1, -1, 1, nteA, nteB);
        return 1;
    default:
        return 1;
    }
}
