/*
 * Minimises the squared distance along one ray in the parameter plane in two stages: walk from the
 * base point until the slope turns upward or the rectangle's side is reached, then shrink that
 * interval by cubic interpolation. ag_srf_cp_line_search chains the stages, while
 * ag_srf_cp_bracket_from_step starts from a step already taken. The stages share one bracket,
 * whose lower record is the caller's and must describe the base point before the walk begins.
 */
#include "Components/Geometry/IntersectionCurves/agSrfCpLineSearch.h"

#include "Components/Geometry/Kernel/agTolerance.h"

#include <cmath>

namespace {

double lsSlope(const AG_SRF_DIST_EVAL* r, const double* dir) {
    return r->g[0] * dir[0] + r->g[1] * dir[1];
}

int lsEval(double u, double v, const double* dir, double t, const double* P, AG_SURFACE* srf,
           AG_SRF_DIST_EVAL* rec) {
    return ag_srf_dist_eval(u + t * dir[0], v + t * dir[1], P, srf, rec) < 0 ? -2 : 0;
}

void lsMove(double* u, double* v, const double* dir, double t) {
    *u += t * dir[0];
    *v += t * dir[1];
}

} // namespace

int ag_srf_cp_bracket(double u, double v, double* dir, const double* P, AG_SURFACE* srf,
                      const double* rect, double c, AG_SRF_CP_BRACKET* br) {
    const double e = ag_sqrt_eps;
    // A component below the tolerance is dropped and the other becomes exactly 1 or -1, so the
    // divisions by dir[0] and dir[1] further down never see a tiny divisor. The caller's array is
    // changed, which keeps its later move on the same ray.
    if (std::fabs(dir[0]) < e) {
        dir[0] = 0;
        dir[1] = dir[1] > 0 ? 1 : -1;
    } else if (std::fabs(dir[1]) < e) {
        dir[1] = 0;
        dir[0] = dir[0] > 0 ? 1 : -1;
    }
    br->t_lo = br->t_hi = 0;
    AG_SRF_DIST_EVAL* cur = br->lo;
    AG_SRF_DIST_EVAL* two = br->hi;
    if (cur->f < ag_eps)
        return 3;
    const double s0 = lsSlope(cur, dir);
    br->s_lo = s0;
    if (s0 > e)
        return -1;
    if (s0 > -e)
        return 1;

    // Distance along the ray to the side it runs to.
    double tmax = 0;
    if (dir[0] == 0) {
        tmax = dir[1] > 0 ? rect[3] - v : v - rect[1];
    } else if (dir[1] == 0) {
        tmax = dir[0] > 0 ? rect[2] - u : u - rect[0];
    } else {
        const double ub = dir[0] > 0 ? rect[2] : rect[0];
        const double vb = dir[1] > 0 ? rect[3] : rect[1];
        // Cross-multiplied comparison that picks the nearer side. From (0.5, 0.5) in the unit
        // square along (0.8, 0.6), 0.5 * 0.8 = 0.4 exceeds 0.5 * 0.6 = 0.3, so the u side comes
        // first, at 0.5 / 0.8 = 0.625.
        tmax = std::fabs((vb - v) * dir[0]) > std::fabs((ub - u) * dir[1]) ? (ub - u) / dir[0]
                                                                           : (vb - v) / dir[1];
    }
    if (tmax < e) {
        br->t_lo = br->t_hi = tmax;
        return 2;
    }

    br->t_hi = c;
    int halvings = 0;
    // On each pass t_hi equals t_lo + c, and cur is still descending with the lowest f so far.
    // With c = 0.1 the samples run 0.1, 0.2, 0.3; if f at 0.3 is no lower than at 0.2 while still
    // falling there, c becomes 0.05 and the next sample is 0.25.
    while (tmax > br->t_hi) {
        if (lsEval(u, v, dir, br->t_hi, P, srf, two) != 0)
            return -2;
        const double s = lsSlope(two, dir);
        br->s_hi = s;
        if (two->f < ag_eps) {
            *cur = *two;
            br->t_lo = br->t_hi;
            return 3;
        }
        if (s > e)
            return 0;
        if (s > -e) {
            *cur = *two;
            br->t_lo = br->t_hi;
            return 1;
        }
        if (br->t_hi - br->t_lo < e)
            return 1;
        // halvings counts over the whole walk and is not reset by an advance.
        if (!(two->f < cur->f)) {
            c /= 2;
            br->t_hi -= c;
            if (++halvings >= 5)
                return -1;
        } else {
            *cur = *two;
            br->s_lo = s;
            br->t_lo = br->t_hi;
            br->t_hi = br->t_lo + c;
        }
    }

    // The ray reached the side.
    c = tmax - br->t_lo;
    br->t_hi = tmax;
    if (lsEval(u, v, dir, tmax, P, srf, two) != 0)
        return -2;
    double s = lsSlope(two, dir);
    br->s_hi = s;
    if (two->f < ag_eps) {
        *cur = *two;
        br->t_lo = tmax;
        return 3;
    }
    if (s > e)
        return 0;
    if (s > -e) {
        *cur = *two;
        br->t_lo = tmax;
        return 1;
    }
    if (two->f < cur->f) {
        *cur = *two;
        br->s_lo = s;
        br->t_lo = tmax;
        return 2;
    }

    // f rose again before the side while still falling there: back off.
    c /= 2;
    br->t_hi = tmax - c;
    // Samples close in on t_lo by halves: with t_lo = 0 and tmax = 0.8 they fall at 0.4, 0.2, 0.1,
    // 0.05 and 0.025.
    for (int i = 0; i < 5; ++i) {
        if (lsEval(u, v, dir, br->t_hi, P, srf, two) != 0)
            return -2;
        s = lsSlope(two, dir);
        br->s_hi = s;
        if (two->f < ag_eps) {
            *cur = *two;
            br->t_lo = br->t_hi;
            return 3;
        }
        if (s > e)
            return 0;
        if (s > -e)
            return 1;
        if (br->t_hi - br->t_lo < e)
            return 1;
        if (two->f < cur->f)
            return -1;
        c /= 2;
        br->t_hi -= c;
    }
    return -1;
}

int ag_srf_cp_trial(double u, double v, const double* dir, const double* P, AG_SURFACE* srf,
                    double c, int flag, AG_SRF_CP_BRACKET* br, int* moved) {
    const double e = ag_sqrt_eps;
    // With the flag set, c is the weight of the lower end, so 0.5 bisects; without it, c is the
    // position t itself.
    const double t = flag != 0 ? (1 - c) * br->t_hi + c * br->t_lo : c;
    AG_SRF_DIST_EVAL trial{};
    if (lsEval(u, v, dir, t, P, srf, &trial) != 0)
        return -2;
    const double s = lsSlope(&trial, dir);
    if (trial.f < ag_eps || std::fabs(s) < e) {
        // The interval collapses onto t and the trial goes into the caller's record, so t_lo and
        // *lo agree when the caller moves there.
        br->t_lo = br->t_hi = t;
        br->s_lo = br->s_hi = s;
        *br->lo = trial;
        return trial.f < ag_eps ? 3 : 1;
    }
    if (s > 0) {
        *br->hi = trial;
        br->t_hi = t;
        br->s_hi = s;
        if (moved != nullptr)
            *moved = 1;
    } else if (!(trial.f < br->lo->f)) {
        *br->hi = trial;
        br->t_hi = t;
        br->s_hi = s;
        if (moved != nullptr)
            *moved = 1;
        // The upper end now has a negative slope, which the cubic stage rejects, so callers answer
        // -1 by bisecting again.
        return -1;
    } else {
        *br->lo = trial;
        br->t_lo = t;
        br->s_lo = s;
    }
    return br->t_hi - br->t_lo < e ? 1 : 0;
}

int ag_srf_cp_cubic_search(const double* dir, double* u, double* v, const double* P,
                           AG_SURFACE* srf, AG_SRF_CP_BRACKET* br) {
    const double e = ag_sqrt_eps;
    const double u0 = *u, v0 = *v;
    auto moveTo = [&](double t) {
        *u = u0;
        *v = v0;
        lsMove(u, v, dir, t);
    };
    for (int iter = 0; iter < 1000; ++iter) {
        const double g = br->s_lo, h = br->s_hi;
        if (g > 0 || h < 0)
            return -1;
        if (std::fabs(h - g) < e) {
            moveTo(br->t_lo);
            return 1;
        }
        const double d = br->t_lo, ee = br->t_hi, L = ee - d;
        const double fd = br->lo->f, fe = br->hi->f;
        double w = 0.5 * (d + ee);
        // Stationary point of the cubic with values fd, fe and slopes g, h
        // at the ends, in the bracket's own coordinate x = t - d.
        const double A = L > 0 ? (g + h) / L - 2 * (fe - fd) / (L * L) : 0.0;
        // For t_lo = 0, t_hi = 1, equal f at both ends and slopes -1 and 2: A = 1 and b2 = 0, so Q
        // = 12 and the roots are about -0.577 and 0.577. The second lies inside and becomes w.
        const double b2 = L > 0 ? (3 * (fe - fd) / L - 2 * g - h) / L : 0.0;
        if (std::fabs(A) < e && b2 > 0) {
            // No cubic term: the vertex of the interpolating parabola.
            const double x = -g / (2 * b2);
            if (x > 0 && x < L)
                w = d + x;
        } else if (std::fabs(A) >= e && L > 0) {
            const double a3 = A / L;
            const double Q = 4 * b2 * b2 - 12 * a3 * g;
            if (Q >= 0) {
                const double r = std::sqrt(Q);
                const double x1 = (-2 * b2 - r) / (6 * a3);
                const double x2 = (-2 * b2 + r) / (6 * a3);
                // With a negative slope at x = 0 and a positive one at x = L, the quadratic slope
                // crosses zero once in between, from below, so the root inside is the minimum and
                // not the maximum. If neither root qualifies, w stays at the midpoint.
                if (x1 > 0 && x1 < L)
                    w = d + x1;
                else if (x2 > 0 && x2 < L)
                    w = d + x2;
            }
        }
        // A candidate within ag_sqrt_eps of an end is accepted as that end without another
        // evaluation. For the upper end, its record is first copied to lo, because the caller's
        // record has to match the final point.
        if (w < d + e) {
            moveTo(d);
            return 1;
        }
        if (w > ee - e) {
            *br->lo = *br->hi;
            br->t_lo = ee;
            br->s_lo = br->s_hi;
            moveTo(ee);
            return 1;
        }
        int moved = 0;
        int r = ag_srf_cp_trial(u0, v0, dir, P, srf, w, 0, br, &moved);
        if (r == 1 || r == 3) {
            moveTo(br->t_lo);
            return r;
        }
        if (r == -2)
            return -2;
        if (r == -1) {
            // Bisection towards t_lo goes on until a trial gives another status or the interval is
            // narrower than ag_sqrt_eps, in which case t_lo is taken as the answer.
            while (r == -1 && br->t_hi - br->t_lo >= e)
                r = ag_srf_cp_trial(u0, v0, dir, P, srf, 0.5, 1, br, &moved);
            if (r > 0) {
                moveTo(br->t_lo);
                return r;
            }
            if (r < -1)
                return -2;
            if (r == -1) {
                moveTo(br->t_lo);
                return 1;
            }
        }
    }
    return -1;
}

int ag_srf_cp_line_search(double* u, double* v, double* dir, const double* P, AG_SURFACE* srf,
                          const double* rect, double c, AG_SRF_DIST_EVAL* rec) {
    AG_SRF_DIST_EVAL two{};
    AG_SRF_CP_BRACKET br{0, 0, 0, 0, rec, &two};
    const int r = ag_srf_cp_bracket(*u, *v, dir, P, srf, rect, c, &br);
    if (r < 0)
        return -1;
    if (r > 0) {
        lsMove(u, v, dir, br.t_lo);
        return r;
    }
    // The cubic stage moves u and v itself; its separate evaluation-failure code is folded into -1
    // here.
    const int s = ag_srf_cp_cubic_search(dir, u, v, P, srf, &br);
    return s < 0 ? -1 : s;
}

int ag_srf_cp_bracket_from_step(double u, double v, const double* P, AG_SURFACE* srf,
                                AG_SRF_CP_BRACKET* br, const double* dir) {
    const double e = ag_sqrt_eps;
    // t_hi and both records must already be filled by the caller for this direction; the slopes
    // are derived from the records.
    br->t_lo = 0;
    br->s_lo = lsSlope(br->lo, dir);
    br->s_hi = lsSlope(br->hi, dir);
    if (br->s_lo > -e)
        return -1;
    if (br->s_hi > e)
        return 0;
    int r = -1;
    int moved = 0;
    do {
        r = ag_srf_cp_trial(u, v, dir, P, srf, 0.5, 1, br, &moved);
        if (r < -1)
            return -1;
        if (r > 0)
            return r;
    } while (r == -1 && br->t_hi - br->t_lo >= e);
    return r == 0 ? 0 : 1;
}
