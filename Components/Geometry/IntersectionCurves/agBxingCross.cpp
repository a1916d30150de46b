/*
 * Finds where a curve on a face meets one trimming edge, and settles whether the curve runs inside
 * or outside the face between crossings. ag_tedge_xcurve_crossings intersects the two in space and
 * in the (u, v) plane, has ag_xcc_clean tidy each raw list, and passes both to ag_bxings_from_xcc,
 * which converts the points with ag_bxing_from_xcc_point and merges them into one ring. Edges
 * without a 3-D curve take their own path, which falls back to bxcrossPole when the plane gives
 * nothing. ag_bxing_ring_classify and ag_bxing_snap_tedge_end work on finished rings and records;
 * the classifier needs neighbours in the order of the curve.
 */
#include "Components/Geometry/IntersectionCurves/agBxingCross.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Projection/agXccData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

AG_SURFACE* bxcrossSurface(AG_TEDGE* te) {
    AG_FACE* f = ag_tedge_face(te);
    return f != nullptr ? static_cast<AG_SURFACE*>(f->srf) : nullptr;
}

bool bxcrossDomain(void* c, double* d) { return c != nullptr && ag_domain(c, d) == 0; }

// Removes p from the header's ring, keeping the head valid.
void bxcrossRemove(AG_XCC_HEADER* xcc, AG_CCXD* p) {
    // The head must move before p is freed; it becomes null when p was the only point.
    if (xcc->ccxd0 == p)
        xcc->ccxd0 = p->next != p ? p->next : nullptr;
    ag_ccxd_unlink_free(&p);
}

int bxcrossCount(const AG_XCC_HEADER* xcc) {
    if (xcc == nullptr || xcc->ccxd0 == nullptr)
        return 0;
    int n = 0;
    const AG_CCXD* p = xcc->ccxd0;
    do {
        ++n;
        p = p->next;
    } while (p != xcc->ccxd0 && n < (1 << 20));
    return n;
}

// Overlap test of two boxes within g in each of n coordinates.
bool bxcrossBoxesMeet(void* a, void* b, int n, const double* g) {
    AG_BOX* A = ag_box_of(a);
    AG_BOX* B = ag_box_of(b);
    // A missing box cannot rule anything out, so the pair goes on to the full intersection.
    if (A == nullptr || B == nullptr)
        return true;
    for (int k = 0; k < n; ++k)
        if (A->min[k] > B->max[k] + g[k] || B->min[k] > A->max[k] + g[k])
            return false;
    return true;
}

AG_XCC_HEADER* bxcrossIntersect(AG_CURVE* A, AG_CURVE* B, double eps) {
    AG_XCC_HEADER* x = ag_xcc_new(A, B, eps, nullptr);
    if (x == nullptr)
        return nullptr;
    int st = 0;
    // Status 4 is treated as failure and gives null, while a search that found nothing can still
    // return a header with an empty list. ag_tedge_xcurve_crossings picks its parameter tolerance
    // by whether the header is null.
    ag_xcc_compute(x, &st);
    if (st == 4) {
        ag_xcc_free(&x);
        return nullptr;
    }
    return x;
}

// The single crossing of the curve with an edge collapsed to a pole, found
// in 3-D; null when there is none.
AG_BXING* bxcrossPole(AG_CURVE* pcurve, AG_CURVE* curve, AG_TEDGE* te, AG_SURFACE* srf,
                      const double* pole, const double* poleUv, double tmid, double x) {
    if (curve == nullptr)
        return nullptr;
    double t = 0;
    int flag = 0;
    if (ag_curve_closest_param(curve, pole, &t, &flag) < 0)
        return nullptr;
    double P[3];
    if (ag_eval_point(t, curve, P) < 0 || ag_v_dist(P, pole, 3) > x)
        return nullptr;
    double d[4];
    if (ag_domain(srf, d) != 0)
        return nullptr;
    double uv[2] = {0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3])};
    if (ag_srf_project_point(srf, P, 12, uv) < 0)
        return nullptr;
    double tp = AG_BXING_MISSING, uvp[2] = {poleUv[0], poleUv[1]};
    if (pcurve != nullptr) {
        tp = t;
        if (ag_crv_project_point(pcurve, uv, 12, &tp) != 0 || ag_eval_point(tp, pcurve, uvp) < 0)
            return nullptr;
    }
    // There is no 3-D edge curve here, so the edge parameter and the twin's values are marked
    // missing; the middle of the collapsed trimming curve stands for the place on the edge.
    const double uvtw[2] = {AG_BXING_MISSING, AG_BXING_MISSING};
    AG_BXING* ring = nullptr;
    ag_bxing_new(&ring, ag_tedge_face(te), te, t, P, tp, uvp, AG_BXING_MISSING, pole, tmid, poleUv,
                 AG_BXING_MISSING, uvtw, ag_v_dist(P, pole, 3), ag_v_dist(uvp, poleUv, 2), 1, 1,
                 0);
    return ring;
}

} // namespace

// Samples 11 points along the curve and divides x by the largest root of |Su|^2 + |Sv|^2 found. A
// small (u, v) step h moves the surface point by at most about h times that root, so the result
// errs on the strict side. With |Su| 3, |Sv| 4 and x 0.01 it is 0.01 / 5 = 0.002. A flag of 1
// tells that no conversion was possible.
double ag_pcurve_tol_from_3d(AG_CURVE* pcurve, AG_SURFACE* srf, double x, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    double d[2];
    if (pcurve == nullptr || srf == nullptr || pcurve->dim != 2 || !bxcrossDomain(pcurve, d)) {
        if (flag != nullptr)
            *flag = 1;
        return x;
    }
    double big = 0;
    for (int i = 0; i <= 10; ++i) {
        double uv[2], P[3], Su[3], Sv[3];
        if (ag_eval_point(d[0] + (d[1] - d[0]) * i / 10, pcurve, uv) < 0 ||
            ag_srf_eval_deriv(uv[0], uv[1], srf, P, Su, Sv) < 0)
            continue;
        big = std::max(big, ag_v_dot(Su, Su, 3) + ag_v_dot(Sv, Sv, 3));
    }
    const double s = std::sqrt(big);
    if (s < ag_sqrt_eps) {
        if (flag != nullptr)
            *flag = 1;
        return std::max(ag_sqrt_eps, x);
    }
    return std::max(x / s, ag_sqrt_eps);
}

// Tells whether the point of A at s lies within dist of B. s belongs to A although B comes first
// in the arguments, and t, once checked against B's range, is just the start of the projection. A
// failed projection counts as no.
int ag_xcc_on_both(double s, double t, double dist, AG_CURVE* B, AG_CURVE* A) {
    double da[2], db[2];
    if (!bxcrossDomain(A, da) || !bxcrossDomain(B, db))
        return 0;
    if (s < da[0] - ag_sqrt_eps || s > da[1] + ag_sqrt_eps || t < db[0] - ag_sqrt_eps ||
        t > db[1] + ag_sqrt_eps)
        return 0;
    double PA[3], PB[3];
    if (ag_eval_point(s, A, PA) < 0)
        return 0;
    double tb = t;
    if (ag_crv_project_point(B, PA, 10, &tb) != 0 || ag_eval_point(tb, B, PB) < 0)
        return 0;
    return ag_v_dist(PA, PB, A->dim) <= dist ? 1 : 0;
}

// Turns the raw list of intersection points into consistent crossings and overlap pairs, in place.
// The steps build on each other: gaps must be settled (3) before points inside overlaps can be
// told (4), and steps 6 and 7 choose by the end statuses set in 5. An end below 0 drops the seam
// copy at the edge's high parameter, above 0 the one at the low, and 0 skips that step. The list
// may end up empty.
void ag_xcc_clean(int end, AG_XCC_HEADER* xcc) {
    if (xcc == nullptr || xcc->ccxd0 == nullptr)
        return;
    auto* A = static_cast<AG_CURVE*>(xcc->crvA);
    auto* B = static_cast<AG_CURVE*>(xcc->crvB);
    double da[2], db[2];
    if (!bxcrossDomain(A, da) || !bxcrossDomain(B, db))
        return;
    const double eps = xcc->eps;
    const double e = ag_sqrt_eps;
    const int dim = A->dim;
    // 1. The seam duplicate at the far end of a closed edge.
    if (end != 0) {
        double P[3];
        if (ag_eval_point(db[0], B, P) >= 0) {
            // The seam point of a closed edge can be listed at both ends of its range. For an edge
            // over 0 to 10 and end -1, points at the seam with t from 9 up are removed.
            const double near = end < 0 ? db[1] : db[0];
            AG_CCXD* p = xcc->ccxd0;
            for (int n = bxcrossCount(xcc); n > 0 && xcc->ccxd0 != nullptr; --n) {
                AG_CCXD* next = p->next;
                if (ag_v_dist(p->B, P, dim) <= e && std::fabs(p->t - near) <= 0.1 * (db[1] - db[0]))
                    bxcrossRemove(xcc, p);
                p = next;
            }
        }
        if (xcc->ccxd0 == nullptr)
            return;
    }
    // 2. The open ends of the list.
    AG_CCXD* first = xcc->ccxd0;
    // Nothing precedes the first point or follows the last, so an overlap cannot reach past them.
    if (first->from == 0)
        first->from = -1;
    if (first->prev->to == 0)
        first->prev->to = -1;
    // 3. Gaps with a half-open overlap: a real overlap or a crossing.
    {
        AG_CCXD* p = xcc->ccxd0;
        for (int n = bxcrossCount(xcc) - 1; n > 0; --n, p = p->next) {
            AG_CCXD* q = p->next;
            if ((p->to == 0) == (q->from == 0))
                continue;
            // Two trial points near two thirds and one third of the gap decide: with s 0 and 3
            // they are 2.01 and 0.99. The gap is an overlap if the curves run together at both;
            // otherwise its two sides become 1.
            const double s1 = 0.67 * q->s + 0.33 * p->s, t1 = 0.67 * q->t + 0.33 * p->t;
            const double s2 = 0.33 * q->s + 0.67 * p->s, t2 = 0.33 * q->t + 0.67 * p->t;
            if (ag_xcc_on_both(s1, t1, eps, B, A) != 0 && ag_xcc_on_both(s2, t2, eps, B, A) != 0)
                p->to = q->from = 0;
            else
                p->to = q->from = 1;
        }
    }
    // 4. Points inside an overlap.
    {
        AG_CCXD* p = xcc->ccxd0;
        for (int n = bxcrossCount(xcc); n > 0 && xcc->ccxd0 != nullptr; --n) {
            // Read first, because p may be freed. With the inner points gone an overlap is just
            // its start and its end, which the later pairing relies on.
            AG_CCXD* next = p->next;
            if (p->from == 0 && p->to == 0)
                bxcrossRemove(xcc, p);
            p = next;
        }
        if (xcc->ccxd0 == nullptr)
            return;
    }
    // 5. Curve ends and edge ends.
    {
        AG_CCXD* p = xcc->ccxd0;
        for (int n = bxcrossCount(xcc); n > 0; --n, p = p->next) {
            if (std::fabs(p->s - da[0]) < e)
                p->from = 5;
            if (std::fabs(p->s - da[1]) < e)
                p->to = 5;
            // Each side is then combined with the edge's ends, while overlap sides stay 0. A point
            // at the curve's start and the edge's end with to 1 has its from turned from 5 into 6
            // and its to into 4.
            for (int* st : {&p->from, &p->to}) {
                if (*st == 0)
                    continue;
                if (std::fabs(p->t - db[0]) < e)
                    *st = *st == 5 ? -6 : -4;
                else if (std::fabs(p->t - db[1]) < e)
                    *st = *st == 5 ? 6 : 4;
            }
        }
    }
    // 6. Runs of points at the curve's ends reduce to one.
    if (bxcrossCount(xcc) > 1 && std::abs(xcc->ccxd0->from) > 4) {
        AG_CCXD* keep = nullptr;
        AG_CCXD* p = xcc->ccxd0;
        AG_CCXD* bestSmall = nullptr;
        int n = bxcrossCount(xcc);
        // In the leading run the nearest point where a curve end meets an edge end wins; failing
        // that the nearest one under 10 * eps, and failing that the head.
        for (int i = 0; i < n && std::abs(p->from) > 4; ++i, p = p->next) {
            if (std::abs(p->from) == 6 && (keep == nullptr || p->dist < keep->dist))
                keep = p;
            if (p->dist < 10 * eps && (bestSmall == nullptr || p->dist < bestSmall->dist))
                bestSmall = p;
        }
        const AG_CCXD* stop = p;
        if (keep == nullptr)
            keep = bestSmall != nullptr ? bestSmall : xcc->ccxd0;
        for (AG_CCXD* q = xcc->ccxd0; q != stop && xcc->ccxd0 != nullptr;) {
            AG_CCXD* next = q->next;
            if (q != keep)
                bxcrossRemove(xcc, q);
            q = next;
        }
        xcc->ccxd0 = keep;
        keep->from = 5;
        // A point that ends the curve on both sides leaves no gap for others, so it stays alone.
        if (std::abs(keep->to) > 4) {
            while (keep->next != keep) {
                AG_CCXD* q = keep->next;
                bxcrossRemove(xcc, q);
            }
            xcc->ccxd0 = keep;
            keep->to = 5;
        }
    }
    // The same choice for the curve's far end, walking back from the tail and judging by to.
    if (bxcrossCount(xcc) > 1 && std::abs(xcc->ccxd0->prev->to) > 4) {
        AG_CCXD* keep = nullptr;
        AG_CCXD* bestSmall = nullptr;
        AG_CCXD* p = xcc->ccxd0->prev;
        int n = bxcrossCount(xcc);
        for (int i = 0; i < n && std::abs(p->to) > 4; ++i, p = p->prev) {
            if (std::abs(p->to) == 6 && (keep == nullptr || p->dist < keep->dist))
                keep = p;
            if (p->dist < 10 * eps && (bestSmall == nullptr || p->dist < bestSmall->dist))
                bestSmall = p;
        }
        const AG_CCXD* stop = p;
        if (keep == nullptr)
            keep = bestSmall != nullptr ? bestSmall : xcc->ccxd0->prev;
        for (AG_CCXD* q = xcc->ccxd0->prev; q != stop && xcc->ccxd0 != nullptr;) {
            AG_CCXD* prev = q->prev;
            if (q != keep)
                bxcrossRemove(xcc, q);
            q = prev;
        }
        keep->to = 5;
    }
    // 7. Degenerate overlaps: a pair of points at one place.
    {
        AG_CCXD* f = xcc->ccxd0;
        for (int guard = bxcrossCount(xcc); guard > 0 && xcc->ccxd0 != nullptr; --guard) {
            AG_CCXD* g = f->next;
            if (g == xcc->ccxd0 || g == f)
                break;
            bool handled = false;
            // Close ends alone could also belong to an overlap that runs round a loop and returns,
            // so the curve's point halfway between them has to be near both as well.
            if (f->to == 0 && g->from == 0 && ag_v_dist(f->A, g->A, dim) <= eps) {
                double M[3];
                if (ag_eval_point(0.5 * (f->s + g->s), A, M) >= 0 &&
                    ag_v_dist(M, f->A, dim) <= 0.5 * eps && ag_v_dist(M, g->A, dim) <= 0.5 * eps) {
                    // The overlap shrinks to one point that carries the status before it (a) and
                    // after it (c). With a 1 and c -1 the nearer of the two stays, as a plain
                    // crossing from 1 to -1.
                    const int a = f->from, c = g->to;
                    AG_CCXD* drop = nullptr;
                    auto keepSmaller = [&](int both) {
                        AG_CCXD* k = f->dist <= g->dist ? f : g;
                        drop = k == f ? g : f;
                        k->from = k->to = both;
                    };
                    // Edge-end statuses must survive. Equal ones leave the nearer point, and
                    // against a plain status the point at the edge's end is kept with its status
                    // on both sides. Two different ends, such as -4 and 4, set no drop, so the
                    // short overlap remains.
                    if (a == -4) {
                        if (c == -4)
                            keepSmaller(-4);
                        else if (c != 4 && c != 5) {
                            f->to = -4;
                            drop = g;
                        }
                    } else if (a == 4) {
                        if (c == 4)
                            keepSmaller(4);
                        else if (c != 5 && c != -4) {
                            f->to = 4;
                            drop = g;
                        }
                    } else if (a == 5) {
                        if (c != 4 && c != 5 && c != -4) {
                            f->to = c;
                            drop = g;
                        }
                    } else if (c == 4 || c == 5 || c == -4) {
                        g->from = std::abs(c) == 4 ? c : a;
                        drop = f;
                    } else {
                        AG_CCXD* k = f->dist <= g->dist ? f : g;
                        k->from = a;
                        k->to = c;
                        drop = k == f ? g : f;
                    }
                    if (drop != nullptr) {
                        AG_CCXD* stay = drop == f ? g : f;
                        bxcrossRemove(xcc, drop);
                        f = stay;
                        handled = true;
                    }
                }
            }
            if (!handled)
                f = f->next;
            if (f == xcc->ccxd0)
                break;
        }
    }
    // 8. A lone point.
    if (bxcrossCount(xcc) == 1) {
        AG_CCXD* p = xcc->ccxd0;
        // Without a second point there is no overlap to bound, so just the end statuses (4 and
        // above in size) are kept.
        if (std::abs(p->from) < 4)
            p->from = -1;
        if (std::abs(p->to) < 4)
            p->to = -1;
    }
}

// Fills one record from one intersection point and appends it to *ring. In mode 1 the point was
// found between the (u, v) curves, otherwise between the 3-D curves; the values on the other side
// are derived by evaluating and projecting. Returns 1 on success; a failed step returns 0 with
// nothing appended.
int ag_bxing_from_xcc_point(AG_BXING** ring, AG_CURVE* curve, AG_CURVE* pcurve, int mode,
                            double eps, AG_CCXD* p, AG_TEDGE* te) {
    AG_FACE* face = ag_tedge_face(te);
    AG_SURFACE* srf = bxcrossSurface(te);
    if (ring == nullptr || p == nullptr || te == nullptr || srf == nullptr)
        return 0;
    double t3 = 0, P3[3] = {0, 0, 0}, tp = 0, uvp[2] = {0, 0}, te_ = 0, Pe[3] = {0, 0, 0};
    double tpe = 0, uvpe[2] = {0, 0}, d3 = 0, d2 = 0;
    auto* edge = static_cast<AG_CURVE*>(te->edge);
    if (mode == 1) {
        tp = p->s;
        tpe = p->t;
        uvp[0] = p->A[0];
        uvp[1] = p->A[1];
        uvpe[0] = p->B[0];
        uvpe[1] = p->B[1];
        d2 = p->dist;
        if (ag_srf_eval_point(uvp[0], uvp[1], srf, P3) < 0)
            return 0;
        // The (u, v) parameter is the first guess for the 3-D one, which suits curves that run
        // alike.
        t3 = tp;
        if (curve == nullptr || ag_crv_project_point(curve, P3, 12, &t3) != 0)
            return 0;
        if (edge != nullptr) {
            double x = p->t;
            if (ag_crv_project_point(edge, P3, 12, &x) != 0 || ag_eval_point(x, edge, Pe) < 0)
                return 0;
            te_ = te->revedge != 0 ? -x : x;
        } else {
            te_ = AG_BXING_MISSING;
            if (ag_srf_eval_point(uvpe[0], uvpe[1], srf, Pe) < 0)
                return 0;
        }
        d3 = ag_v_dist(P3, Pe, 3);
    } else {
        t3 = p->s;
        te_ = p->t;
        ag_v_copy(p->A, P3, 3);
        ag_v_copy(p->B, Pe, 3);
        d3 = p->dist;
        if (ag_tedge_pedge_params(te, te_, &tpe, nullptr) != 0 ||
            ag_eval_point(tpe, te->pedge, uvpe) < 0)
            return 0;
        // The crossing lies close to the edge, so the surface search starts at the edge's own (u,
        // v) point. This helps it to stay on the right side where one 3-D point has several
        // parameter pairs, as on a seam.
        double uvs[2] = {uvpe[0], uvpe[1]};
        if (ag_srf_project_point(srf, P3, 12, uvs) < 0)
            return 0;
        tp = t3;
        if (pcurve == nullptr || ag_crv_project_point(pcurve, uvs, 12, &tp) != 0 ||
            ag_eval_point(tp, pcurve, uvp) < 0)
            return 0;
        double S[3];
        // The point found on the (u, v) curve should lie at P3. If it is more than 2 * eps away,
        // the projection runs again from there with 0 in place of 12, and its result replaces the
        // first when the calls succeed.
        if (ag_srf_eval_point(uvp[0], uvp[1], srf, S) >= 0 && ag_v_dist(S, P3, 3) > 2 * eps) {
            double x = tp;
            double q[2];
            if (ag_crv_project_point(pcurve, uvs, 0, &x) == 0 && ag_eval_point(x, pcurve, q) >= 0) {
                tp = x;
                uvp[0] = q[0];
                uvp[1] = q[1];
            }
        }
        d2 = ag_v_dist(uvp, uvpe, 2);
    }
    double ttw = AG_BXING_MISSING, uvtw[2] = {AG_BXING_MISSING, AG_BXING_MISSING};
    if (edge != nullptr && te->twin != nullptr && te->twin->pedge != nullptr) {
        double s = 0, sTw = 0;
        const double tEdge = te_ == AG_BXING_MISSING ? 0 : std::fabs(te_);
        if (ag_tedge_pedge_params(te, mode == 1 && te->revedge != 0 ? tEdge : te_, &s, &sTw) !=
                0 ||
            ag_eval_point(sTw, te->twin->pedge, uvtw) < 0)
            return 0;
        ttw = sTw;
    }
    double da[2];
    if (pcurve != nullptr && bxcrossDomain(pcurve, da)) {
        const double e = ag_sqrt_eps, h = 0.01 * (da[1] - da[0]);
        // The two curves are taken to share the (u, v) curve's domain. One parameter at an end
        // with the other more than 1 percent of the range away from that end is a mismatch: over 0
        // to 1, tp 0 with t3 0.5 is refused, with t3 0.005 accepted.
        if ((std::fabs(tp - da[0]) <= e && std::fabs(t3 - da[0]) > h) ||
            (std::fabs(tp - da[1]) <= e && std::fabs(t3 - da[1]) > h) ||
            (std::fabs(t3 - da[0]) <= e && std::fabs(tp - da[0]) > h) ||
            (std::fabs(t3 - da[1]) <= e && std::fabs(tp - da[1]) > h))
            return 0;
    }
    return ag_bxing_new(ring, face, te, t3, P3, tp, uvp, te_, Pe, tpe, uvpe, ttw, uvtw, d3, d2,
                        p->from, p->to, mode) != nullptr
               ? 1
               : 0;
}

// Points that cannot be converted are left out. When just one list has points, its ring is
// returned unchanged. Otherwise rp is the base and r3 is used up: its plain crossings are freed,
// single crossings at the curve's ends set aside, the rest merged as overlap pairs, and the
// singles inserted last. The headers stay with the caller.
AG_BXING* ag_bxings_from_xcc(AG_TEDGE* te, AG_XCC_HEADER* xcc3, AG_CURVE* curve,
                             AG_CURVE* pcurve, AG_XCC_HEADER* xccp) {
    AG_BXING* r3 = nullptr;
    AG_BXING* rp = nullptr;
    const bool has3 = xcc3 != nullptr && xcc3->ccxd0 != nullptr;
    const bool hasP = xccp != nullptr && xccp->ccxd0 != nullptr;
    if (has3) {
        AG_CCXD* p = xcc3->ccxd0;
        do {
            ag_bxing_from_xcc_point(&r3, curve, pcurve, 0, xcc3->eps, p, te);
            p = p->next;
        } while (p != xcc3->ccxd0);
    }
    if (hasP) {
        AG_CCXD* p = xccp->ccxd0;
        do {
            ag_bxing_from_xcc_point(&rp, curve, pcurve, 1, xccp->eps, p, te);
            p = p->next;
        } while (p != xccp->ccxd0);
    }
    if (!has3)
        return rp;
    if (!hasP)
        return r3;
    AG_SURFACE* srf = bxcrossSurface(te);
    const double tol3 = xcc3->eps;
    // The merges compare tp values, so the 3-D tolerance is converted at each place.
    auto ptol = [&](double tp) {
        return pcurve != nullptr ? ag_pcurve_param_tol(tp, tol3, pcurve, srf) : tol3;
    };
    // Plain crossings come from the parameter-space list; the 3-D list adds
    // its overlaps and the crossings at the curve's ends.
    auto unlink = [](AG_BXING* r, AG_BXING** head) {
        if (r->next == r) {
            *head = nullptr;
        } else {
            if (*head == r)
                *head = r->next;
            r->prev->next = r->next;
            r->next->prev = r->prev;
        }
        r->next = r->prev = r;
    };
    if (r3 != nullptr) {
        AG_BXING* r = r3;
        for (int n = 0, total = 1 << 20; r3 != nullptr && n < total; ++n) {
            AG_BXING* next = r->next;
            // Decided before the removal below, which may move r3.
            const bool last = next == r3;
            if (r->to != 0 && r->from != 0 && r->from != 5 && r->to != 5) {
                AG_BXING* x = r;
                unlink(x, &r3);
                ag_bxing_ring_free(&x);
            }
            if (last || r3 == nullptr)
                break;
            r = next;
        }
    }
    AG_BXING* startX = nullptr;
    AG_BXING* endX = nullptr;
    // A start point with to 0 opens an overlap and must stay for the pairing, so it is set aside
    // just when it is a single crossing. The tail is treated alike.
    if (r3 != nullptr && r3->from == 5 && r3->to != 0) {
        startX = r3;
        unlink(startX, &r3);
    }
    if (r3 != nullptr && r3->prev->to == 5 && r3->prev->from != 0) {
        endX = r3->prev;
        unlink(endX, &r3);
    }
    while (r3 != nullptr) {
        AG_BXING* a = r3;
        unlink(a, &r3);
        if (r3 == nullptr) {
            ag_bxing_ring_free(&a);
            break;
        }
        AG_BXING* b = r3;
        unlink(b, &r3);
        // A usable pair has 0 on the facing sides and some length in tp.
        if (std::fabs(a->tp - b->tp) < ag_sqrt_eps || a->to != 0 || b->from != 0) {
            ag_bxing_ring_free(&a);
            ag_bxing_ring_free(&b);
            continue;
        }
        a->next = a->prev = b;
        b->next = b->prev = a;
        AG_BXING* pair = a;
        ag_bxing_ring_merge_pair(&pair, &rp, ptol(a->tp), ptol(b->tp));
        if (pair != nullptr)
            ag_bxing_ring_free(&pair);
    }
    if (startX != nullptr)
        ag_bxing_ring_insert(&startX, &rp, ptol(startX->tp));
    if (endX != nullptr)
        ag_bxing_ring_insert(&endX, &rp, ptol(endX->tp));
    return rp;
}

AG_BXING* ag_tedge_xcurve_crossings(AG_CURVE* pcurve, AG_CURVE* curve, AG_TEDGE* te, double x) {
    if ((pcurve == nullptr && curve == nullptr) || te == nullptr || te->pedge == nullptr)
        return nullptr;
    AG_FACE* face = ag_tedge_face(te);
    AG_SURFACE* srf = bxcrossSurface(te);
    if (face == nullptr || srf == nullptr)
        return nullptr;
    auto* pedge = static_cast<AG_CURVE*>(te->pedge);
    auto* edge = static_cast<AG_CURVE*>(te->edge);
    double sd[4];
    if (ag_domain(srf, sd) != 0)
        return nullptr;
    if (pcurve != nullptr) {
        // A cheap rejection with a generous margin: on a domain of 4 by 2 the (u, v) boxes may lie
        // 0.2 apart before the pair is dropped.
        const double g = 0.1 * std::min(sd[2] - sd[0], sd[3] - sd[1]);
        const double gg[2] = {g, g};
        if (!bxcrossBoxesMeet(pcurve, pedge, 2, gg))
            return nullptr;
    }
    if (curve != nullptr && edge != nullptr) {
        const double gg[3] = {2 * x, 2 * x, 2 * x};
        if (!bxcrossBoxesMeet(curve, edge, 3, gg))
            return nullptr;
    }
    AG_XCC_HEADER* x3 = nullptr;
    AG_XCC_HEADER* xp = nullptr;
    if (curve != nullptr && edge != nullptr)
        x3 = bxcrossIntersect(curve, edge, std::max(te->e_tol + x, ag_tol_point));
    if (pcurve != nullptr && edge != nullptr) {
        int flag = 0;
        // With a 3-D result to supply overlaps and curve ends the plane search can be strict; on
        // its own it needs x converted to (u, v).
        const double tol = x3 == nullptr ? ag_pcurve_tol_from_3d(pcurve, srf, x, &flag)
                                         : ag_sqrt_eps;
        xp = bxcrossIntersect(pcurve, pedge, tol);
    }
    if (edge == nullptr) {
        // An edge collapsed to a pole.
        double pd[2];
        // Neither header exists yet, as both need a 3-D edge, so these early returns have nothing
        // to free.
        if (!bxcrossDomain(pedge, pd))
            return nullptr;
        const double tmid = 0.5 * (pd[0] + pd[1]);
        double puv[2], pole[3], Su[3], Sv[3];
        if (ag_eval_point(tmid, pedge, puv) < 0 ||
            ag_srf_eval_deriv(puv[0], puv[1], srf, pole, Su, Sv) < 0)
            return nullptr;
        bool degenerate = false;
        double tol = ag_sqrt_eps;
        if (pcurve != nullptr) {
            double scale = -1;
            // The derivative picked by the surface's pole flags gives the 3-D length per parameter
            // unit: x 0.01 over a length of 5 makes a tolerance of 0.002. Where it vanishes no
            // conversion is possible, and the plane search is skipped for bxcrossPole.
            if (srf->poleu != 0)
                scale = ag_v_len(Su, 3);
            else if (srf->polev != 0)
                scale = ag_v_len(Sv, 3);
            if (scale < 0)
                return nullptr;
            if (scale < ag_sqrt_eps)
                degenerate = true;
            else
                tol = x / scale;
        }
        if (pcurve != nullptr && !degenerate)
            xp = bxcrossIntersect(pcurve, pedge, std::max(tol, ag_sqrt_eps));
        if (xp == nullptr || xp->ccxd0 == nullptr) {
            if (xp != nullptr)
                ag_xcc_free(&xp);
            return bxcrossPole(pcurve, curve, te, srf, pole, puv, tmid, x);
        }
    }
    if (x3 != nullptr) {
        int end = 0;
        // The sign for the seam step comes from the box of the (u, v) curve: -1 when the trimming
        // curve's end is farther from it than its start, else 1, which also serves when the box or
        // an end point cannot be had.
        if (ag_curve_form(edge) > 0) {
            double S[2], E[2];
            AG_BOX* box = pcurve != nullptr ? ag_box_of(pcurve) : nullptr;
            if (box != nullptr && ag_curve_end_point(pedge, 0, S) >= 0 &&
                ag_curve_end_point(pedge, 1, E) >= 0)
                end = ag_box_point_dist2(box, E, 2) > ag_box_point_dist2(box, S, 2) ? -1 : 1;
            else
                end = 1;
        }
        ag_xcc_clean(end, x3);
    }
    if (xp != nullptr)
        ag_xcc_clean(0, xp);
    AG_BXING* ring = ag_bxings_from_xcc(te, x3, curve, pcurve, xp);
    // The records hold copies of the points, so the headers can go.
    if (x3 != nullptr)
        ag_xcc_free(&x3);
    if (xp != nullptr)
        ag_xcc_free(&xp);
    return ring;
}

// Samples the (u, v) curve inside each gap that is no overlap and writes the verdict to both
// records facing it, so that p's to and q's from agree. The gap from the last record back to the
// first is not visited. Returns -1 for fewer than two records, -2 for missing input or an
// undecided gap, else 0.
int ag_bxing_ring_classify(AG_BXING* ring, AG_CURVE* pcurve, AG_FACE* face) {
    if (ring == nullptr || ring->next == ring)
        return -1;
    if (pcurve == nullptr || face == nullptr)
        return -2;
    int result = 0;
    for (AG_BXING* p = ring; p->next != ring; p = p->next) {
        AG_BXING* q = p->next;
        if (p->to == 0)
            continue;
        // The later fractions are used if the earlier ones give no clear answer: between tp 2 and
        // 4 the places are 3, 2.5 and 3.5. Next to a marker of the curve's own end the first try
        // lies a tenth of the gap from that end.
        double f[3] = {0.5, 0.25, 0.75};
        if (p->from == -3) {
            f[0] = 0.1;
            f[1] = 0.3;
            f[2] = 0.7;
        } else if (q->to == 3) {
            f[0] = 0.9;
            f[1] = 0.7;
            f[2] = 0.3;
        }
        int status = 0;
        for (double k : f) {
            double uv[2];
            if (ag_eval_point(p->tp + k * (q->tp - p->tp), pcurve, uv) < 0)
                continue;
            int tangential = 0;
            const int in = ag_face_uv_inside(uv[0], uv[1], face->ob, &tangential);
            if (in < 0 || tangential != 0)
                continue;
            status = in == 1 ? 1 : -1;
            break;
        }
        // An undecided gap counts as outside, and the loop goes on so that the other gaps still
        // get their status.
        if (status == 0) {
            status = -1;
            result = -2;
        }
        p->to = status;
        q->from = status;
    }
    return result;
}

// Moves a crossing that is nearly at an end of its edge exactly onto it. The edge's parameters and
// points and the twin's change together so that they name the same vertex; the curve's own values
// and the distances d3 and d2 stay. The low end is tested first, and the first match ends the
// search.
void ag_bxing_snap_tedge_end(AG_BXING* rec, double x) {
    if (rec == nullptr || rec->tedge == nullptr || rec->tedge->edge == nullptr ||
        rec->tedge->pedge == nullptr)
        return;
    AG_TEDGE* te = rec->tedge;
    double ed[2], pd[2];
    if (!bxcrossDomain(te->edge, ed) || !bxcrossDomain(te->pedge, pd))
        return;
    const double a = ag_tol_param;
    const int r = te->revedge != 0 ? 1 : 0;
    for (int side = 0; side < 2; ++side) {
        const double e = ed[side];
        // A reversed edge runs against its trimming curve: with r 1, side 0 gives pend 1 and side
        // 1 gives pend 0.
        const int pend = side == 0 ? r : 1 - r;
        double Q[3];
        if (ag_curve_end_point(static_cast<AG_CURVE*>(te->edge), side, Q) < 0)
            continue;
        if (!(std::fabs(rec->te - e) <= 10 * a || std::fabs(rec->tpe - pd[pend]) <= 10 * a ||
              ag_v_dist(rec->Pe, Q, 3) <= x))
            continue;
        rec->te = e;
        ag_v_copy(Q, rec->Pe, 3);
        rec->tpe = pd[pend];
        ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), pend, rec->uvpe);
        if (te->twin != nullptr && te->twin->pedge != nullptr) {
            double td[2];
            if (bxcrossDomain(te->twin->pedge, td)) {
                // The twin has its own direction flag, so its matching end is worked out
                // separately.
                const int rt = te->twin->revedge != 0 ? 1 : 0;
                const int tend = side == 0 ? rt : 1 - rt;
                rec->ttw = td[tend];
                ag_curve_end_point(static_cast<AG_CURVE*>(te->twin->pedge), tend, rec->uvtw);
            }
        }
        return;
    }
}
