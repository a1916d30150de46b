/*
 * Builds and refines a bicubic approximant of a function of (u, v). The two entry points at the
 * end pack their arguments into an AG_SRF_FN and a request on the stack and hand them to
 * ag_srf_approx_refine, which loops over layout, fit and error measurement. The layout has to come
 * first, because the fit takes its knots and sample parameters from the approximant and writes
 * control points, not knots. Fit and measurement both reach the target through ag_srf_fn_eval, so
 * they judge the same function. Results travel back in the request.
 */
#include "Components/Geometry/Projection/agSrfApprox.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Projection/agSrfProjectBox.h"
#include "Components/Geometry/Surfaces/agFit.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfKnots.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"
#include "Components/Geometry/Kernel/agSurface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Parameter tolerance handed to the knot insertions, and the threshold for a degenerate grid step
// in the error measurement.
constexpr double kApproxKtol = 1e-10;

// Distinct knot values of the surface in u (dir 0) or v, with multiplicity.
void approxKnots(AG_SURFACE* s, int dir, std::vector<double>& k, std::vector<int>& mult) {
    k.clear();
    mult.clear();
    AG_SNODE* n = s->node0;
    AG_SNODE* end = s->noden;
    const double last = dir == 0 ? *end->u : *end->v;
    // The step cap bounds the walk should the links never reach the last knot value.
    for (int g = 0; n != nullptr && g < (1 << 20); ++g, n = dir == 0 ? n->unext : n->vnext) {
        const double x = dir == 0 ? *n->u : *n->v;
        // Repeats are recognised by exact equality, so knots that differ by rounding count as
        // separate values.
        if (!k.empty() && x == k.back())
            ++mult.back();
        else {
            k.push_back(x);
            mult.push_back(1);
        }
        // Stopping at the first node that reaches the end leaves the last knot with multiplicity
        // 1. The layout reads multiplicities of interior knots only, so this does not affect it.
        if (x >= last)
            break;
    }
}

// Picks the quadrant number that ag_srf_point_normal is given, by testing which parameters have
// reached the upper end of the domain. On [0,1] x [0,1], (0.5, 0.5) gives 1, (1, 0.5) gives 2, (1,
// 1) gives 3 and (0.5, 1) gives 4. Without a domain it falls back to 1.
int approxQuadrant(double u, double v, AG_SURFACE* base) {
    double d[4];
    if (ag_domain(base, d) != 0)
        return 1;
    const bool lu = u < d[2], lv = v < d[3];
    return lu && lv ? 1 : (lu ? 4 : (lv ? 2 : 3));
}

// Sample parameters of a template spline: per span the start and n values
// splitting it in n + 1 parts (n + 2 in the first and last span), and the
// last knot.
std::vector<double> approxParams(AG_SPLINE* C) {
    std::vector<double> knots;
    for (AG_CNODE* n = C->node0; n != nullptr; n = n->next) {
        // Strictly increasing values are kept, so repeated knots produce no zero-length span and
        // no duplicate sample.
        if (knots.empty() || *n->t > knots.back())
            knots.push_back(*n->t);
        if (n == C->noden)
            break;
    }
    std::vector<double> out;
    const size_t spans = knots.size() > 1 ? knots.size() - 1 : 0;
    for (size_t i = 0; i < spans; ++i) {
        // The end spans get two extra samples. A cubic with the single span [0,1] has n = 5,
        // giving 0, 1/6 ... 5/6 and then the final 1: seven samples for four control points.
        const int n = (i == 0 || i + 1 == spans) ? C->m + 2 : C->m;
        for (int j = 0; j <= n; ++j)
            out.push_back(knots[i] + (knots[i + 1] - knots[i]) * j / (n + 1));
    }
    if (!knots.empty())
        out.push_back(knots.back());
    return out;
}

// Spans plus degree: a one-span cubic has 1 + 3 = 4 control points.
int approxCpCount(AG_SPLINE* C) {
    return C->n + C->m;
}

// Walks from node0, so the cost grows with i. The result is null past the end of the list; the fit
// stays below approxCpCount and uses it unchecked.
AG_CNODE* approxCp(AG_SPLINE* C, int i) {
    AG_CNODE* n = C->node0;
    for (int k = 0; k < i && n != nullptr; ++k)
        n = n->next;
    return n;
}

} // namespace

int ag_srf_fn_eval(double u, double v, AG_SRF_FN* fn, double* P, double* N) {
    if (fn == nullptr || fn->base == nullptr || P == nullptr)
        return 1;
    AG_SURFACE* S = fn->base;
    const int q = approxQuadrant(u, v, S);
    double Nl[3];
    switch (fn->type) {
    case 1:
        if (N == nullptr)
            return ag_srf_eval_point(u, v, S, P) < 0 ? 1 : 0;
        return ag_srf_point_normal(u, v, S, q, P, N) < 0 ? 1 : 0;
    // Both offsets start from the base point and its normal. Type 3 multiplies the distance by the
    // scalar surface's first coordinate: dist 2 with a scalar of 0.5 moves the point by 1. The
    // normal handed back is that of the base surface.
    case 2:
    case 3: {
        double Sp[3];
        if (ag_srf_point_normal(u, v, S, q, Sp, Nl) < 0)
            return 1;
        double h = 1;
        if (fn->type == 3) {
            double H[3] = {0, 0, 0};
            if (fn->scalar == nullptr || ag_srf_eval_point(u, v, fn->scalar, H) < 0)
                return 1;
            h = H[0];
        }
        for (int k = 0; k < 3; ++k)
            P[k] = Sp[k] + fn->dist * h * Nl[k];
        if (N != nullptr)
            ag_v_copy(Nl, N, 3);
        return 0;
    }
    case 4: {
        double Sp[3];
        if (ag_srf_eval_point(u, v, S, Sp) < 0 || fn->targets == nullptr)
            return 1;
        // The foot search reports success as non-zero, the reverse of this function's convention,
        // hence the swap. Nl takes the normal when the caller wants none.
        return ag_srfs_normal_foot(Sp, fn->targets, P, N != nullptr ? N : Nl, 0.001) != 0 ? 0 : 1;
    }
    default:
        return 1;
    }
}

// a and b ask for that many equal parts per span in u and v; c and d ask for that many extra knots
// per span and count only where a or b is zero. A given approximant keeps its interior knots and
// gains more, while a new one starts as a single patch over the base's domain.
AG_SURFACE* ag_srf_approx_layout(AG_SURFACE* approx, AG_SURFACE* base, int a, int b, int c, int d) {
    if (base == nullptr || base->node0 == nullptr)
        return nullptr;
    double dom[4];
    if (ag_domain(base, dom) != 0 || !(dom[2] > dom[0]) || !(dom[3] > dom[1]))
        return nullptr;
    const bool fresh = approx == nullptr;
    if (fresh) {
        approx = ag_srf_new_bezier(3, 3, 0, 0, 3);
        if (approx == nullptr)
            return nullptr;
        ag_services.srf_reparam_u(approx, dom[0], dom[2]);
        ag_services.srf_reparam_v(approx, dom[1], dom[3]);
    }
    approx->formu = base->formu;
    approx->formv = base->formv;
    approx->poleu = base->poleu;
    approx->polev = base->polev;
    for (AG_SNODE* row = approx->node0; row != nullptr; row = row->vnext)
        for (AG_SNODE* n = row; n != nullptr; n = n->unext)
            if (n->Pw != nullptr)
                n->Pw[0] = n->Pw[1] = n->Pw[2] = 0;
    *approx->node0->u = dom[0];
    *approx->node0->v = dom[1];
    *approx->noden->u = dom[2];
    *approx->noden->v = dom[3];
    std::vector<double> k;
    std::vector<int> mult;
    // The base's interior knots are carried over to a new approximant only in a direction without
    // a requested subdivision; otherwise the whole domain is divided evenly below.
    if (fresh) {
        for (int dir = 0; dir < 2; ++dir) {
            if ((dir == 0 ? a : b) != 0)
                continue;
            approxKnots(base, dir, k, mult);
            const int m = dir == 0 ? base->mu : base->mv;
            for (size_t i = 1; i + 1 < k.size(); ++i) {
                // Base multiplicity is adjusted for the change of degree and kept at one or more.
                // With base degree 3, a triple knot gives 3 - 3 + 2 = 2 insertions, and a simple
                // knot gives 0, raised to 1.
                const int times = std::max(1, mult[i] - m + 2);
                if (dir == 0)
                    ag_srf_insert_knot_u(k[i], times, approx, kApproxKtol);
                else
                    ag_srf_insert_knot_v(k[i], times, approx, kApproxKtol);
            }
        }
    }
    for (int dir = 0; dir < 2; ++dir) {
        const int sub = dir == 0 ? a : b;
        const int extra = dir == 0 ? c : d;
        const int m = dir == 0 ? base->mu : base->mv;
        // Knots to add inside a span: 4 requested parts need 3, otherwise the extra count applies,
        // and failing both a base of degree above 3 gets its excess, so degree 5 adds 2. Zero or
        // less adds nothing.
        const int cc = sub > 0 ? sub - 1 : (extra > 0 ? extra : m - 3);
        if (cc <= 0)
            continue;
        // The spans are copied out before anything is inserted, so the new knots are not
        // themselves subdivided within this loop.
        approxKnots(approx, dir, k, mult);
        for (size_t i = 0; i + 1 < k.size(); ++i)
            for (int j = 1; j <= cc; ++j) {
                // With cc = 3 the span [0,1] receives 0.25, 0.5 and 0.75.
                const double t = k[i] + (k[i + 1] - k[i]) * j / (cc + 1);
                if (dir == 0)
                    ag_srf_insert_knot_u(t, 1, approx, kApproxKtol);
                else
                    ag_srf_insert_knot_v(t, 1, approx, kApproxKtol);
            }
    }
    return approx;
}

// Fits in two passes: a curve in u through the samples at each v, then a curve in v through the
// matching control points of those rows. *err is written only on failure, so the caller must clear
// it beforehand.
void ag_srf_fit_fn(int (*eval)(double, double, AG_SRF_FN*, double*, double*), AG_SRF_FN* fn,
                   AG_SURFACE* approx, int* err) {
    if (eval == nullptr || fn == nullptr || approx == nullptr || err == nullptr) {
        if (err != nullptr)
            *err = 1;
        return;
    }
    const double u0 = *approx->node0->u, v0 = *approx->node0->v;
    // A curve at constant v runs along u, so Cu supplies the u knots and Cv the v knots. They
    // serve as templates; their own shape plays no part.
    AG_SPLINE* Cu = ag_srf_iso_v(v0, approx, nullptr);
    AG_SPLINE* Cv = ag_srf_iso_u(u0, approx, nullptr);
    if (Cu == nullptr || Cv == nullptr) {
        ag_free(&Cu);
        ag_free(&Cv);
        *err = 1;
        return;
    }
    const std::vector<double> us = approxParams(Cu), vs = approxParams(Cv);
    const bool clampU = ag_srf_clamped_u(approx) != 0, clampV = ag_srf_clamped_v(approx) != 0;
    std::vector<AG_SPLINE*> rows;
    std::vector<double> rowV;
    // These record whether the outermost rows survived, since the first and last entries of rows
    // may otherwise lie inside the v range.
    bool firstRowKept = false, lastRowKept = false;
    std::vector<double> pts;
    std::vector<double*> ptrs;
    std::vector<double> prm;
    for (size_t j = 0; j < vs.size(); ++j) {
        // Sized in full before addresses into it are taken, so the pointers in ptrs stay valid
        // through the row.
        pts.assign(us.size() * 3, 0);
        ptrs.clear();
        prm.clear();
        bool startOk = true, endOk = true;
        for (size_t i = 0; i < us.size(); ++i) {
            double* P = &pts[i * 3];
            if (eval(us[i], vs[j], fn, P, nullptr) != 0) {
                if (i == 0)
                    startOk = false;
                if (i + 1 == us.size())
                    endOk = false;
                // A failed sample is left out of both ptrs and prm, keeping points and parameters
                // paired.
                continue;
            }
            ptrs.push_back(P);
            prm.push_back(us[i]);
        }
        if (ptrs.size() < 2)
            continue;
        // Copying the template gives all rows the same knots, so control point c of one row
        // corresponds to control point c of the next.
        AG_SPLINE* row = ag_spline_copy(Cu, nullptr, nullptr);
        if (row == nullptr)
            continue;
        // An end point is passed separately only if the direction is clamped and the sample at
        // that very end succeeded; otherwise the outermost surviving point would stand in for the
        // border.
        const double* s = clampU && startOk ? ptrs.front() : nullptr;
        const double* e = clampU && endOk ? ptrs.back() : nullptr;
        if (ag_spline_fit_points_service(row, static_cast<int>(ptrs.size()), ptrs.data(),
                                         prm.data(), s, e, nullptr, nullptr, 0, 0) != 0) {
            ag_free(&row);
            continue;
        }
        if (j == 0)
            firstRowKept = true;
        if (j + 1 == vs.size())
            lastRowKept = true;
        rows.push_back(row);
        rowV.push_back(vs[j]);
    }
    const int cols = approxCpCount(Cu);
    if (rows.size() < 2) {
        *err = 1;
    } else {
        AG_SNODE* colStart = approx->node0;
        std::vector<double> col(rows.size() * 3);
        std::vector<double*> cptr(rows.size());
        // The control points with index c across the rows become the data of one curve in v, at
        // the v values of the rows that were kept.
        for (int c = 0; c < cols && colStart != nullptr; ++c, colStart = colStart->unext) {
            for (size_t r = 0; r < rows.size(); ++r) {
                AG_CNODE* cp = approxCp(rows[r], c);
                ag_v_copy(cp->Pw, &col[r * 3], 3);
                cptr[r] = &col[r * 3];
            }
            const double* s = clampV && firstRowKept ? cptr.front() : nullptr;
            const double* e = clampV && lastRowKept ? cptr.back() : nullptr;
            // Cv is refitted in place for each column, so its control points are copied into the
            // net before the next column overwrites them.
            if (ag_spline_fit_points_service(Cv, static_cast<int>(rows.size()), cptr.data(),
                                             rowV.data(), s, e, nullptr, nullptr, 0, 0) != 0) {
                *err = 1;
                break;
            }
            AG_SNODE* n = colStart;
            for (int r = 0; r < approxCpCount(Cv) && n != nullptr; ++r, n = n->vnext)
                ag_v_copy(approxCp(Cv, r)->Pw, n->Pw, 3);
        }
    }
    for (AG_SPLINE*& r : rows)
        ag_free(&r);
    ag_free(&Cu);
    ag_free(&Cv);
    ag_srf_set_poles(approx);
    ag_srf_set_forms(approx);
    // The cached box belongs to the previous control points and is dropped.
    if (approx->box != nullptr)
        ag_box_free(&approx->box, 3);
}

// Measures distance to the approximant's nearest found point rather than to its point at the same
// (u, v), so a mere shift of parametrisation is not counted as error. *normalDev ends as the
// smallest cosine between the normals, 1 meaning parallel.
void ag_srf_approx_error(AG_SURFACE* approx, AG_SRF_FN* fn, double* maxErr, double* normalDev,
                         double* avgErr, double* uWorst, double* vWorst, int* samples) {
    *maxErr = 0;
    *avgErr = 0;
    *samples = 0;
    if (normalDev != nullptr)
        *normalDev = 1;
    double d[4];
    if (approx == nullptr || ag_domain(approx, d) != 0)
        return;
    std::vector<double> k;
    std::vector<int> mult;
    approxKnots(approx, 0, k, mult);
    int su = static_cast<int>(k.size() > 1 ? k.size() - 1 : 1) * approx->mu + 1;
    approxKnots(approx, 1, k, mult);
    int sv = static_cast<int>(k.size() > 1 ? k.size() - 1 : 1) * approx->mv + 1;
    // Shrinks both counts by the same factor: 61 by 61 is 3721, the factor is about 0.5185, and 31
    // by 31 = 961 ends the loop. The degree is the floor, and the break stops the loop once both
    // counts sit on it.
    while (su * sv > 1000) {
        const double f = std::sqrt(1000.5 / (su * sv));
        su = std::max(approx->mu, static_cast<int>(su * f));
        sv = std::max(approx->mv, static_cast<int>(sv * f));
        if (su == approx->mu && sv == approx->mv)
            break;
    }
    double du = (d[2] - d[0]) / su, dv = (d[3] - d[1]) / sv;
    if (du < kApproxKtol)
        du = 1;
    if (dv < kApproxKtol)
        dv = 1;
    for (int i = 0; i <= su; ++i) {
        // The last grid line uses the exact domain end, because a rounded sum could miss it and
        // choose another quadrant.
        const double u = i == su ? d[2] : d[0] + du * i;
        for (int j = 0; j <= sv; ++j) {
            const double v = j == sv ? d[3] : d[1] + dv * j;
            const bool border = i == 0 || i == su || j == 0 || j == sv;
            // Normals are compared along the border of the grid only.
            const bool wantN = normalDev != nullptr && border;
            double T[3], NT[3];
            if (ag_srf_fn_eval(u, v, fn, T, wantN ? NT : nullptr) != 0)
                continue;
            // Projection starts from the sample's own parameters. If it fails, the approximant is
            // evaluated at uu and vv instead, and the sample is skipped only if that fails too.
            double uu = u, vv = v, A[3];
            if (ag_srf_project_newton(approx, T, &uu, &vv, A) < 0 &&
                ag_srf_eval_point(uu, vv, approx, A) < 0)
                continue;
            const double e = ag_v_dist(T, A, 3);
            if (e > *maxErr) {
                *maxErr = e;
                if (uWorst != nullptr)
                    *uWorst = u;
                if (vWorst != nullptr)
                    *vWorst = v;
            }
            if (wantN) {
                double Q[3], NA[3];
                if (ag_srf_point_normal(uu, vv, approx, approxQuadrant(uu, vv, approx), Q, NA) >=
                    0) {
                    // The absolute value makes opposite orientations count as parallel.
                    const double c = std::fabs(ag_v_dot(NT, NA, 3));
                    if (c < *normalDev) {
                        *normalDev = c;
                        if (uWorst != nullptr)
                            *uWorst = u;
                        if (vWorst != nullptr)
                            *vWorst = v;
                    }
                }
            }
            *avgErr += e;
            ++*samples;
        }
    }
    if (*samples > 0)
        *avgErr /= *samples;
}

// Fits once, then measures and refines until accepted, stalled or out of passes. With tol at zero
// or below, the first fit is returned unmeasured. If the first layout fails, the request's
// approximant comes back with status 1.
AG_SURFACE* ag_srf_approx_refine(AG_SRF_APPROX_REQ* r) {
    if (r == nullptr || r->fn == nullptr || r->fn->base == nullptr)
        return nullptr;
    AG_SURFACE* base = r->fn->base;
    const bool normals = r->normalDev != nullptr;
    double p = 999.9;
    const int limit = normals ? 6 : 4;
    r->status = 0;
    // True while the approximant is one made here, in which case a refinement may discard it and
    // lay out a denser one from the base.
    bool built = r->approx == nullptr;
    int c = 0, n = 0;
    AG_SURFACE* A = ag_srf_approx_layout(r->approx, base, r->uSub, r->vSub, 0, 0);
    if (A == nullptr) {
        r->status = 1;
        return r->approx;
    }
    int err = 0;
    ag_srf_fit_fn(ag_srf_fn_eval, r->fn, A, &err);
    bool loop = err == 0;
    if (err != 0)
        r->status = 1;
    for (int pass = 0; loop && r->tol > 0 && pass < limit; ++pass) {
        double uw = 0, vw = 0;
        ag_srf_approx_error(A, r->fn, &r->maxErr, r->normalDev, &r->avgErr, &uw, &vw, &r->samples);
        // Without normals, a small average is enough: for tol 0.01, a mean below 0.001 is accepted
        // even if the maximum is larger. With normals, the maximum and the cosine must both pass.
        if (!normals && (r->maxErr < r->tol || r->avgErr < 0.1 * r->tol))
            break;
        if (normals && r->maxErr < r->tol && *r->normalDev >= r->ntol)
            break;
        // Requested subdivisions shape the first layout only. From here on the current knots are
        // kept and each span is halved.
        if (r->uSub != 0 || r->vSub != 0) {
            r->uSub = r->vSub = 0;
            built = false;
            if (!normals && pass > 0 && r->maxErr > 0.8 * p)
                break;
            c = n = 1;
        } else if (built) {
            // A rebuilt layout must cut the error by at least a tenth to go on, a halved one by a
            // fifth. After 0.01, an error of 0.0085 continues here but would stop in the halving
            // branch.
            if (!normals && pass > 0 && r->maxErr > 0.9 * p)
                break;
            if (pass == 0) {
                // A base of degree 2 or less would otherwise get its first
                // layout again and stop on the unchanged error: the first
                // refinement always adds a knot per span.
                c = std::max(1, base->mu - 2);
                n = std::max(1, base->mv - 2);
            } else {
                // One more knot per base span than last time: a degree 5 base starts with 2, then
                // gets 3, 4 and so on.
                ++c;
                ++n;
            }
            ag_srf_free(&A);
        } else {
            if (!normals && pass > 0 && r->maxErr > 0.8 * p)
                break;
            c = n = 1;
        }
        p = r->maxErr;
        A = ag_srf_approx_layout(A, base, 0, 0, c, n);
        if (A == nullptr) {
            r->status = 1;
            break;
        }
        err = 0;
        ag_srf_fit_fn(ag_srf_fn_eval, r->fn, A, &err);
        if (err != 0) {
            r->status = 1;
            break;
        }
    }
    // Runs even after a failed refit, as long as a surface exists. The tolerance is a tenth of tol
    // but no less than 1e-6.
    if (A != nullptr)
        ag_srf_collapse_sides(A, std::max(1e-6, 0.1 * r->tol));
    r->approx = A;
    return A;
}

// A non-null normalDev switches on the normal check with ntol as the cosine to reach; the other
// output pointers may be null.
AG_SURFACE* ag_srf_approx_srf(AG_SURFACE* srf, AG_SURFACE* approx, int uSub, int vSub, double tol,
                              double ntol, double* maxErr, double* normalDev, double* avgErr,
                              int* samples, int* status) {
    AG_SRF_FN fn{1, srf, nullptr, nullptr, 0};
    AG_SRF_APPROX_REQ r{&fn, approx, uSub, vSub, tol, ntol, 0, normalDev, 0, 0, 0};
    AG_SURFACE* out = ag_srf_approx_refine(&r);
    if (maxErr != nullptr)
        *maxErr = r.maxErr;
    if (avgErr != nullptr)
        *avgErr = r.avgErr;
    if (samples != nullptr)
        *samples = r.samples;
    if (status != nullptr)
        *status = r.status;
    return out;
}

// A zero distance approximates the surface itself and ignores the scalar's values. Without a
// scalar surface the normals must agree to a cosine of 0.99, about 8 degrees; with one they are
// not checked.
AG_SURFACE* ag_srf_approx_offset(AG_SURFACE* srf, AG_SURFACE* approx, AG_SURFACE* scalar,
                                 double dist, int uSub, int vSub, double tol, double* maxErr,
                                 double* avgErr, int* samples, int* status) {
    AG_SRF_FN fn{dist == 0 ? 1 : (scalar == nullptr ? 2 : 3), srf, scalar, nullptr, dist};
    double dev = 1;
    AG_SRF_APPROX_REQ r{&fn, approx, uSub, vSub, tol, 0.99, 0, scalar == nullptr ? &dev : nullptr,
                        0,   0,      0};
    AG_SURFACE* out = ag_srf_approx_refine(&r);
    if (maxErr != nullptr)
        *maxErr = r.maxErr;
    if (avgErr != nullptr)
        *avgErr = r.avgErr;
    if (samples != nullptr)
        *samples = r.samples;
    if (status != nullptr)
        *status = r.status;
    return out;
}
