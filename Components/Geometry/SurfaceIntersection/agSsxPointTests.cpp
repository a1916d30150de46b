/*
 * Tests and updates for the points of a surface pair, made against the one-patch forms of its
 * leaves. Some functions say which points lie in both forms and count them. Others judge whether
 * two points belong to one run, either by the cosines between their directions and the chord or by
 * an iso-line shared by both surfaces. The last step moves a point into another pair, refitting
 * its parameters to the new forms and then its directions. Points, inactive points and common
 * normal points are kept in circular lists, walked until the start comes round again.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxPointTests.h"

#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agPoleBranches.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agCnormPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kPointTestsZeroLen = 2.220446049250313e-15;
const double kPointTestsRootEps = std::sqrt(std::numeric_limits<double>::epsilon());
// Cosine of half a degree. A pole branch is accepted only when its tangent is closer than this to
// the point's direction.
constexpr double kPointTestsCosHalfDeg = 0.9999619230641713;

AG_SSX_SIDE* pointTestsSide(AG_SSX_POINT* P, int side) {
    return side == 0 ? &P->sideA : &P->sideB;
}

} // namespace

// The tolerance is absolute, in parameter units, and the bounds themselves count as inside. A form
// without its end nodes gives 0.
int ag_patch_uv_inside(double u, double v, double tol, AG_SURFACE* form) {
    double r[4];
    if (!ag_ssx_form_rect(form, r))
        return 0;
    return u >= r[0] - tol && u <= r[2] + tol && v >= r[1] - tol && v <= r[3] + tol ? 1 : 0;
}

// Tests on each surface whether the point's parameter box meets the form's rectangle; both must
// meet. A regular point has a box of zero size. A singular point is spread over its whole bispan
// side, since its stored (u, v) is just one of the parameter pairs that give the same point.
int ag_inactive_in_patches(AG_INACTIVE_PT* I, AG_SURFACE* formA, AG_SURFACE* formB) {
    double ra[4], rb[4];
    if (I == nullptr || !ag_ssx_form_rect(formA, ra) || !ag_ssx_form_rect(formB, rb))
        return 0;
    AG_SNODE* bisp[2] = {nullptr, nullptr};
    // B's bispan is found on the owner and A's one level further up. Where the chain ends early,
    // that surface falls back on the point's own (u, v).
    if (I->owner != nullptr) {
        bisp[1] = I->owner->bispanB;
        if (I->owner->owner != nullptr)
            bisp[0] = I->owner->owner->bispanA;
    }
    const double* uv[2] = {I->pVa, I->pVb};
    const int sing[2] = {I->singA, I->singB};
    const int edge[2] = {I->edgeA, I->edgeB};
    const double* rect[2] = {ra, rb};
    for (int s = 0; s < 2; ++s) {
        double box[4] = {uv[s][0], uv[s][1], uv[s][0], uv[s][1]};
        if (sing[s] != 0 && bisp[s] != nullptr && edge[s] >= 0 && edge[s] <= 3) {
            double u0, v0, u1, v1;
            ag_bispan_corner_uv(bisp[s], 0, &u0, &v0);
            ag_bispan_corner_uv(bisp[s], 2, &u1, &v1);
            // Sides 0 and 2 run along u at low and high v; sides 1 and 3 run along v at high and
            // low u. For a bispan with u 0 to 1 and v 0 to 2, side 1 gives the box u = 1, v 0 to
            // 2. A form covering v 1 to 2 up to u = 1 then meets it even if the stored v is 0.5.
            switch (edge[s]) {
            case 0:
                box[0] = u0, box[2] = u1, box[1] = box[3] = v0;
                break;
            case 1:
                box[1] = v0, box[3] = v1, box[0] = box[2] = u1;
                break;
            case 2:
                box[0] = u0, box[2] = u1, box[1] = box[3] = v1;
                break;
            default:
                box[1] = v0, box[3] = v1, box[0] = box[2] = u0;
                break;
            }
        }
        const double t = 1e-10;
        const double* r = rect[s];
        if (box[2] < r[0] - t || box[0] > r[2] + t || box[3] < r[1] - t || box[1] > r[3] + t)
            return 0;
    }
    return 1;
}

// Counts the ring's points, the touching common normal points and the inactive points lying in
// both forms. An empty ring counts 0, and the last two counts stay 0 when the pair, a leaf or a
// form's rectangle is lacking. Null result pointers are skipped.
void ag_ssx_pair_counts(AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB, AG_SSX_POINT* ring,
                        AG_SSX_SPAB* pair, int* n, int* c, int* i) {
    int nn = 0, cc = 0, ii = 0;
    if (ring != nullptr) {
        AG_SSX_POINT* p = ring;
        do {
            ++nn;
            p = p->next;
        } while (p != ring);
    }
    double ra[4], rb[4];
    if (pair != nullptr && leafA != nullptr && leafB != nullptr &&
        ag_ssx_form_rect(leafA->form, ra) && ag_ssx_form_rect(leafB->form, rb)) {
        if (pair->cnorms != nullptr) {
            AG_CNORM* q = pair->cnorms;
            do {
                // Only common normals whose length is below the point tolerance count, that is,
                // places where the surfaces touch.
                if (std::fabs(q->dist) < ag_tol_point) {
                    const int k = ag_cnorm_in_rects(q, ra, rb);
                    if (k == 3 || k == 4)
                        ++cc;
                }
                q = q->next;
            } while (q != pair->cnorms);
        }
        if (pair->inactive != nullptr) {
            AG_INACTIVE_PT* q = pair->inactive;
            do {
                ii += ag_inactive_in_patches(q, leafA->form, leafB->form);
                q = q->next;
            } while (q != pair->inactive);
        }
    }
    if (n != nullptr)
        *n = nn;
    if (c != nullptr)
        *c = cc;
    if (i != nullptr)
        *i = ii;
}

// Scales both points' dV to unit length in place, a change the caller keeps. Returns 1 when P has
// no usable direction, 2 when Q has none (P is already scaled by then) and 3 when the points
// coincide; the cosines are written only on 0. With P at the origin heading along x and Q at (2,
// 0, 0) heading along y, cP is 1 while cQ and cPQ are 0.
int ag_ssx_chord_dots(AG_SSX_POINT* P, AG_SSX_POINT* Q, double* cP, double* cQ, double* cPQ) {
    if (P == nullptr || Q == nullptr)
        return 1;
    const double lp = ag_v_len(P->dV, 3);
    if (!(lp >= kPointTestsZeroLen))
        return 1;
    ag_v_scale(1.0 / lp, P->dV, P->dV, 3);
    const double lq = ag_v_len(Q->dV, 3);
    if (!(lq >= kPointTestsZeroLen))
        return 2;
    ag_v_scale(1.0 / lq, Q->dV, Q->dV, 3);
    double c[3];
    ag_v_sub(Q->V, P->V, c, 3);
    const double lc = ag_v_len(c, 3);
    if (!(lc >= kPointTestsZeroLen))
        return 3;
    ag_v_scale(1.0 / lc, c, c, 3);
    if (cP != nullptr)
        *cP = ag_v_dot(P->dV, c, 3);
    if (cQ != nullptr)
        *cQ = ag_v_dot(Q->dV, c, 3);
    if (cPQ != nullptr)
        *cPQ = ag_v_dot(P->dV, Q->dV, 3);
    return 0;
}

// Looks among points of the opposite direction sign for the closest one that P could be linked
// with. The chord is taken from the negative-sign point to the positive one, and both directions
// must have a positive cosine with it. At equal distances the first one in the ring stays.
AG_SSX_POINT* ag_ssx_nearest_ahead(AG_SSX_POINT* P, AG_SSX_POINT* ring) {
    const int sigma = ag_ssx_dir_sign(P);
    if (sigma == 0 || ring == nullptr)
        return nullptr;
    AG_SSX_POINT* best = nullptr;
    double bd = 0.0;
    AG_SSX_POINT* Q = ring;
    do {
        if (Q != P && ag_ssx_dir_sign(Q) == -sigma) {
            AG_SSX_POINT* E = sigma < 0 ? P : Q;
            AG_SSX_POINT* X = sigma < 0 ? Q : P;
            double cE = 0, cX = 0, cEX = 0;
            if (ag_ssx_chord_dots(E, X, &cE, &cX, &cEX) == 0 && cE > 0 && cX > 0) {
                double d[3];
                ag_v_sub(Q->V, P->V, d, 3);
                const double along = ag_v_dot(d, P->dV, 3);
                // For a point of positive sign the run lies behind it, so the partner must be
                // found against dV.
                if (sigma < 0 ? along > 0 : -along > 0) {
                    const double d2 = ag_v_len2(d, 3);
                    if (best == nullptr || d2 < bd) {
                        best = Q;
                        bd = d2;
                    }
                }
            }
        }
        Q = Q->next;
    } while (Q != ring);
    return best;
}

// Tests whether P and Q lie on one iso-line of the chosen surface, with parameter k constant, and
// whether that line also lies on the other surface. Gives 1 when both directions run from P to Q,
// -1 for other directions, and 0 when the iso-line test itself fails.
int ag_ssx_iso_direction(int side, int k, AG_SSX_POINT* P, AG_SURFACE* A, AG_SURFACE* B,
                         AG_SSX_POINT* Q, int* status) {
    if (P == nullptr || Q == nullptr || A == nullptr || B == nullptr || k < 0 || k > 1)
        return 0;
    const AG_SSX_SIDE* sp = pointTestsSide(P, side);
    const AG_SSX_SIDE* sq = pointTestsSide(Q, side);
    const int k2 = 1 - k;
    // The drift in k must stay below a thousandth of the distance run in the other parameter:
    // 0.0005 over 1 passes, 0.002 does not. Two points with equal parameters fail, since 0 < 0 is
    // false.
    if (!(std::fabs(sp->pV[k] - sq->pV[k]) < 0.001 * std::fabs(sp->pV[k2] - sq->pV[k2])))
        return 0;
    int d = 0;
    const bool up1 = std::fabs(sp->dpV[k2] - 1.0) <= 0.001 && std::fabs(sq->dpV[k2] - 1.0) <= 0.001;
    const bool dn1 = std::fabs(sp->dpV[k2] + 1.0) <= 0.001 && std::fabs(sq->dpV[k2] + 1.0) <= 0.001;
    if (sp->pV[k2] < sq->pV[k2])
        d = up1 ? 1 : (dn1 ? -1 : 0);
    else if (sp->pV[k2] > sq->pV[k2])
        d = dn1 ? 1 : (up1 ? -1 : 0);
    AG_SURFACE* S = side == 0 ? A : B;
    AG_SURFACE* O = side == 0 ? B : A;
    // Two common end points do not prove that the line between them is common. So its middle is
    // projected onto the other surface, starting from the mean of the end parameters there, and
    // must land within the point tolerance.
    double uv[2];
    uv[k] = sp->pV[k];
    uv[k2] = 0.5 * (sp->pV[k2] + sq->pV[k2]);
    double M[3];
    if (ag_srf_point(uv[0], uv[1], S, M) < 0)
        return 0;
    double ouv[2] = {
        0.5 * (side == 0 ? P->sideB.pV[0] + Q->sideB.pV[0] : P->sideA.pV[0] + Q->sideA.pV[0]),
        0.5 * (side == 0 ? P->sideB.pV[1] + Q->sideB.pV[1] : P->sideA.pV[1] + Q->sideA.pV[1])};
    int err = 0;
    if (ag_srf_closest_uv(O, M, ouv, &err) == 0 || err != 0) {
        if (err != 0 && status != nullptr)
            *status = err;
        return 0;
    }
    double F[3];
    if (ag_srf_point(ouv[0], ouv[1], O, F) < 0 || !(ag_v_dist(F, M, 3) <= ag_tol_point))
        return 0;
    return d == 1 ? 1 : -1;
}

// Each surface gets a code of 1 or -1 for constant u, else 2 or -2 for constant v, else 0. Only
// the signs are combined: a 0 leaves the decision to the other surface, and opposite signs cancel.
// Codes -2 and 0 give -1; codes 1 and -2 give 0.
int ag_ssx_iso_link_test(AG_SURFACE* A, AG_SURFACE* B, AG_SSX_POINT* P, AG_SSX_POINT* Q, int* codeA,
                         int* codeB, int* status) {
    int code[2];
    for (int s = 0; s < 2; ++s) {
        code[s] = ag_ssx_iso_direction(s, 0, P, A, B, Q, status);
        if (code[s] != 1 && code[s] != -1)
            code[s] = 2 * ag_ssx_iso_direction(s, 1, P, A, B, Q, status);
    }
    if (codeA != nullptr)
        *codeA = code[0];
    if (codeB != nullptr)
        *codeB = code[1];
    if (code[0] < 0)
        return code[1] <= 0 ? -1 : 0;
    if (code[0] > 0)
        return code[1] >= 0 ? 1 : 0;
    return code[1] > 0 ? 1 : (code[1] < 0 ? -1 : 0);
}

// The code only decides whether to write at all; the value comes from the larger component of dpV.
// A dpV of (0.1, -0.9) gives -2, and equal sizes count as v. Here 1 means running along u, whereas
// a link code of 1 means u is constant.
void ag_ssx_set_pc_on_s(AG_SSX_POINT* P, int side, int code) {
    if (P == nullptr || code == 0)
        return;
    AG_SSX_SIDE* s = pointTestsSide(P, side);
    if (std::fabs(s->dpV[1]) < std::fabs(s->dpV[0]))
        s->pc_on_s = s->dpV[0] < 0 ? -1 : 1;
    else
        s->pc_on_s = s->dpV[1] < 0 ? -2 : 2;
}

// Gives P to the pair and brings each side's parameters into its form where they lie outside, then
// renews the directions. On 0 the point already names the new pair, and side A may already have
// been moved when side B fails.
int ag_ssx_point_rehome(AG_SURFACE* A, AG_SURFACE* B, AG_SURFACE* formA, AG_SURFACE* formB,
                        AG_SSX_POINT* P, AG_SSX_SPAB* pair, double tol, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if (P == nullptr || formA == nullptr || formB == nullptr)
        return 0;
    P->pair = pair;
    AG_SURFACE* srf[2] = {A, B};
    AG_SURFACE* form[2] = {formA, formB};
    AG_SSX_SIDE* side[2] = {&P->sideA, &P->sideB};
    bool moved = false;
    const int entry = ag_ssx_dir_sign(P) < 0 ? 1 : 0;
    for (int s = 0; s < 2; ++s) {
        if (ag_patch_uv_inside(side[s]->pV[0], side[s]->pV[1], 1e-10, form[s]) != 0)
            continue;
        const int o = 1 - s;
        // At a pole a whole range of parameters gives the same point, so projection cannot choose
        // one. The branch leaving the pole in the point's direction supplies it instead.
        if (side[s]->sing != 0) {
            int poles[4] = {0, 0, 0, 0};
            if (ag_srf_uv_at_pole(srf[s], side[s]->pV, poles) == 0)
                return 0;
            double r[4];
            if (!ag_ssx_form_rect(form[o], r))
                return 0;
            ag_srf_find_patch(0.5 * (r[0] + r[2]), 0.5 * (r[1] + r[3]), srf[o]);
            AG_POLE_BRANCH* best = nullptr;
            // Lies below any cosine, so the first suitable branch is taken.
            double bc = -2.0;
            AG_POLE_BRANCH* chains[4] = {};
            for (int k = 0; k < 4; ++k) {
                if (poles[k] == 0)
                    continue;
                int pst = 0;
                chains[k] =
                    ag_srf_pole_branches(form[s], k, srf[o], side[o]->pV[0], side[o]->pV[1], &pst);
                for (AG_POLE_BRANCH* b = chains[k]; b != nullptr; b = b->next) {
                    if (b->degenerate != 0 || (b->side != 1 && b->side != -1))
                        continue;
                    // On A a branch of code +1 continues an entry; on B
                    // the codes are the other way round.
                    const int want = (s == 0) == (entry != 0) ? 1 : -1;
                    if (b->side != want)
                        continue;
                    double cosv = ag_v_dot(b->T, P->dV, 3);
                    // Given the codes admitted above, this holds exactly for points that are not
                    // entries; their direction is compared with the reversed tangent.
                    if ((s == 0 && b->side == -1) || (s == 1 && b->side == 1))
                        cosv = -cosv;
                    if (cosv > bc) {
                        bc = cosv;
                        best = b;
                    }
                }
            }
            const bool ok = best != nullptr && bc > kPointTestsCosHalfDeg;
            // best points into one of the chains, so its parameters must be copied before the
            // chains are freed.
            if (ok)
                ag_v_copy(best->uvA, side[s]->pV, 2);
            for (AG_POLE_BRANCH*& c : chains)
                ag_pole_branch_chain_free(&c);
            if (!ok)
                return 0;
        } else {
            double uv[2] = {side[s]->pV[0], side[s]->pV[1]};
            int err = 0;
            double F[3];
            // The parameters are stored only when the projection succeeds and its point lies
            // within tol of P, so a failure here leaves this side's values as they were.
            if (ag_srf_closest_uv(form[s], P->V, uv, &err) == 0 || err != 0 ||
                ag_srf_point(uv[0], uv[1], form[s], F) < 0 || !(ag_v_dist(F, P->V, 3) <= tol)) {
                if (err != 0)
                    *st = err;
                return 0;
            }
            side[s]->pV[0] = uv[0];
            side[s]->pV[1] = uv[1];
        }
        moved = true;
    }
    (void)moved;
    // At a pole or a tangent point the normals give no dependable direction, so the existing ones
    // are kept.
    if (P->sideA.sing != 0 || P->sideB.sing != 0 || P->ss_tan != 0)
        return 1;
    double Pa[3], Sua[3], Sva[3], Na[3], Pb[3], Sub[3], Svb[3], Nb[3];
    if (ag_srf_point_frame(P->sideA.pV[0], P->sideA.pV[1], formA, Pa, Sua, Sva, Na) < 0 ||
        ag_srf_point_frame(P->sideB.pV[0], P->sideB.pV[1], formB, Pb, Sub, Svb, Nb) < 0)
        return 1;
    double D[3];
    // The curve runs at right angles to both normals, and the order Nb by Na fixes its sense: Na =
    // (0, 0, 1) and Nb = (1, 0, 0) give (0, -1, 0). When the normals are nearly parallel the
    // product is too short to trust, and the old directions stay.
    ag_v_cross(Nb, Na, D);
    if (ag_v_len_l1(D, 3) > kPointTestsRootEps) {
        ag_v_normalize(D, 3);
        ag_v_copy(D, P->dV, 3);
        int s1 = 0;
        ag_dir_to_uv(P->dV, Sua, Sva, P->sideA.dpV, &s1);
        int s2 = 0;
        if (s1 == 0)
            ag_dir_to_uv(P->dV, Sub, Svb, P->sideB.dpV, &s2);
        if (s1 != 0 || s2 != 0) {
            *st = s1 != 0 ? s1 : s2;
            return 0;
        }
    }
    return 1;
}

// Writes the rectangle as low u, low v, high u, high v, taken from the form's first and last
// nodes. On false r is left unwritten, so callers must test the result first.
bool ag_ssx_form_rect(AG_SURFACE* s, double* r) {
    if (s == nullptr || s->node0 == nullptr || s->noden == nullptr)
        return false;
    r[0] = *s->node0->u;
    r[1] = *s->node0->v;
    r[2] = *s->noden->u;
    r[3] = *s->noden->v;
    return true;
}
