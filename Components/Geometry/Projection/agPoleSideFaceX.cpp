#include "Components/Geometry/Projection/agPoleSideFaceX.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const int kPoleSideSamples = 72;

struct PoleSideFrame {
    AG_SURFACE* S;
    int side;
    double fixed; // the side's constant coordinate
    double w[2];  // unit (u, v) step into the surface across the side
    double N[3];  // F's unit normal
};

void poleSideUv(const PoleSideFrame& f, double c, double* uv) {
    if (f.side == 0 || f.side == 2) {
        uv[0] = c;
        uv[1] = f.fixed;
    } else {
        uv[0] = f.fixed;
        uv[1] = c;
    }
}

// F's normal against the unit direction in which S leaves the pole at c;
// false when S cannot be evaluated there or does not leave it.
bool poleSideG(const PoleSideFrame& f, double c, double* g) {
    double uv[2], P[3], Su[3], Sv[3], D[3];
    poleSideUv(f, c, uv);
    if (ag_srf_eval_deriv(uv[0], uv[1], f.S, P, Su, Sv) < 0)
        return false;
    ag_v_combine(f.w[0], Su, f.w[1], Sv, D, 3);
    const double len = ag_v_len(D, 3);
    if (!(len > 0) || !std::isfinite(len))
        return false;
    *g = ag_v_dot(f.N, D, 3) / len;
    return std::isfinite(*g);
}

// Direction of the intersection in S's parameter plane leaving the pole
// at a root c: across the side, bent along it by the second-order terms
// (N . S_ww over twice N . S_wt).
void poleSideDir(const PoleSideFrame& f, double c, double* dir) {
    dir[0] = f.w[0];
    dir[1] = f.w[1];
    double uv[2], P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
    poleSideUv(f, c, uv);
    if (ag_srf_eval_deriv2(uv[0], uv[1], f.S, P, Su, Sv, Suu, Suv, Svv) < 0)
        return;
    const double t[2] = {f.side == 0 || f.side == 2 ? 1.0 : 0.0,
                         f.side == 0 || f.side == 2 ? 0.0 : 1.0};
    double Sww[3], Swt[3];
    for (int k = 0; k < 3; ++k) {
        Sww[k] = f.w[0] * f.w[0] * Suu[k] + 2 * f.w[0] * f.w[1] * Suv[k] + f.w[1] * f.w[1] * Svv[k];
        Swt[k] = f.w[0] * t[0] * Suu[k] + (f.w[0] * t[1] + f.w[1] * t[0]) * Suv[k] +
                 f.w[1] * t[1] * Svv[k];
    }
    const double a = ag_v_dot(f.N, Sww, 3), b = ag_v_dot(f.N, Swt, 3);
    if (std::fabs(b) > 1e-12 * (1 + std::fabs(a))) {
        const double k = -a / (2 * b);
        if (std::isfinite(k)) {
            dir[0] += k * t[0];
            dir[1] += k * t[1];
        }
    }
    const double n = std::hypot(dir[0], dir[1]);
    dir[0] /= n;
    dir[1] /= n;
}

int poleSideSign(double g) {
    return g > 0 ? 1 : (g < 0 ? -1 : 0);
}

// A double root c0 of the leaving direction against F's normal (F's
// tangent plane holds the directions at and about c0, touching them
// there). With w the step across the side and d the offset c - c0, the
// height of S over F near the pole is w (G d^2 + w q) / 2 to leading
// order, G the curvature of N . D along the side at c0 (its sign that of
// the roots' neighbours, near) and q = N . S_ww - II_F(D, D) (S's
// bending across the side against F's own, D the leaving direction).
// Where G and q differ in sign the intersection leaves the pole on two
// branches, d = +-sqrt(-w q / G), both tangent to the side itself in S's
// parameter plane and to D in space; where they agree it meets S at the
// pole only. q of no size settles nothing (the surfaces may share a line).
// 1 two branches, 0 none, -1 undecided.
int poleSideDoubleRootBranches(const PoleSideFrame& f, AG_SURFACE* F, double u, double v, double c0,
                               int near, double* D) {
    double uv[2], P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
    poleSideUv(f, c0, uv);
    if (ag_srf_eval_deriv2(uv[0], uv[1], f.S, P, Su, Sv, Suu, Suv, Svv) < 0)
        return -1;
    double Sww[3];
    for (int k = 0; k < 3; ++k) {
        D[k] = f.w[0] * Su[k] + f.w[1] * Sv[k];
        Sww[k] = f.w[0] * f.w[0] * Suu[k] + 2 * f.w[0] * f.w[1] * Suv[k] + f.w[1] * f.w[1] * Svv[k];
    }
    double Q[3], Fu[3], Fv[3], Fuu[3], Fuv[3], Fvv[3];
    if (ag_srf_eval_deriv2(u, v, F, Q, Fu, Fv, Fuu, Fuv, Fvv) < 0)
        return -1;
    // D in F's tangent basis (D lies in F's tangent plane at a root).
    const double a11 = ag_v_dot(Fu, Fu, 3), a12 = ag_v_dot(Fu, Fv, 3), a22 = ag_v_dot(Fv, Fv, 3);
    const double det = a11 * a22 - a12 * a12;
    if (!(det > 0) || !std::isfinite(det))
        return -1;
    const double b1 = ag_v_dot(Fu, D, 3), b2 = ag_v_dot(Fv, D, 3);
    const double a = (a22 * b1 - a12 * b2) / det, b = (a11 * b2 - a12 * b1) / det;
    const double IIF = a * a * ag_v_dot(f.N, Fuu, 3) + 2 * a * b * ag_v_dot(f.N, Fuv, 3) +
                       b * b * ag_v_dot(f.N, Fvv, 3);
    const double q = ag_v_dot(f.N, Sww, 3) - IIF;
    // The size of q against the terms it is made of.
    const double scale = ag_v_len(Sww, 3) + std::fabs(a * a) * ag_v_len(Fuu, 3) +
                         std::fabs(2 * a * b) * ag_v_len(Fuv, 3) +
                         std::fabs(b * b) * ag_v_len(Fvv, 3);
    if (!std::isfinite(q) || !(std::fabs(q) > 1e-9 * scale) || near == 0)
        return -1;
    return (q > 0) != (near > 0) ? 1 : 0;
}

// The sense of a branch of a double root: the intersection oriented by
// F's normal x S's normal, against T (the way S leaves the pole at the
// root, shared by both branches), read just off the pole at c, a little to
// the branch's side of the root (S's normal there turns away from F's one
// way on one side and the other way on the other). 0 when it cannot be
// read.
int poleSideBranchSense(const PoleSideFrame& f, AG_SURFACE* F, double u, double v, double c,
                        double across, const double* T) {
    double uv[2], P[3], Su[3], Sv[3], Fu[3], Fv[3], NS[3], NF[3], O[3];
    poleSideUv(f, c, uv);
    uv[0] += across * f.w[0];
    uv[1] += across * f.w[1];
    if (ag_srf_eval_deriv(uv[0], uv[1], f.S, P, Su, Sv) < 0 ||
        ag_srf_eval_deriv(u, v, F, P, Fu, Fv) < 0)
        return 0;
    ag_v_cross(Su, Sv, NS);
    ag_v_cross(Fu, Fv, NF);
    ag_v_cross(NF, NS, O);
    const double d = ag_v_dot(O, T, 3), size = ag_v_len(O, 3);
    return size > 0 && std::fabs(d) > 1e-6 * size ? (d > 0 ? 1 : -1) : 0;
}

} // namespace

AG_POLE_X* ag_pole_side_face_x(AG_SURFACE* S, int side, AG_SURFACE* F, double u, double v,
                               int* status) {
    if (status != nullptr)
        *status = 0;
    if (S == nullptr || F == nullptr || S->node0 == nullptr || S->noden == nullptr ||
        S->node0->u == nullptr || S->noden->v == nullptr) {
        if (status != nullptr)
            *status = 1;
        return nullptr;
    }
    if (side < 0 || side > 3) {
        if (status != nullptr)
            *status = 2;
        return nullptr;
    }
    const double u0 = *S->node0->u, v0 = *S->node0->v, u1 = *S->noden->u, v1 = *S->noden->v;
    PoleSideFrame f{S, side, 0, {0, 0}, {0, 0, 0}};
    double lo = 0, hi = 0;
    switch (side) {
    case 0:
        f.fixed = v0, f.w[1] = 1, lo = u0, hi = u1;
        break;
    case 1:
        f.fixed = u1, f.w[0] = -1, lo = v0, hi = v1;
        break;
    case 2:
        f.fixed = v1, f.w[1] = -1, lo = u0, hi = u1;
        break;
    default:
        f.fixed = u0, f.w[0] = 1, lo = v0, hi = v1;
        break;
    }
    double PF[3];
    if (!std::isfinite(u) || !std::isfinite(v) || !(hi > lo) ||
        ag_srf_point_unit_normal(u, v, F, PF, f.N) < 0) {
        if (status != nullptr)
            *status = 1;
        return nullptr;
    }
    std::vector<double> cs(kPoleSideSamples + 1), gs(kPoleSideSamples + 1);
    for (int i = 0; i <= kPoleSideSamples; ++i) {
        cs[static_cast<size_t>(i)] = lo + (hi - lo) * i / kPoleSideSamples;
        if (!poleSideG(f, cs[static_cast<size_t>(i)], &gs[static_cast<size_t>(i)])) {
            if (status != nullptr)
                *status = 1;
            return nullptr;
        }
    }
    // F tangent to S at the pole meets it there only.
    double gMax = 0;
    for (double g : gs)
        gMax = std::fmax(gMax, std::fabs(g));
    if (gMax <= 1e-9)
        return nullptr;
    // Roots: sign changes between samples, refined by bisection, and
    // samples that vanish. A closed side repeats its first direction at
    // its end, which is not a second place.
    std::vector<double> roots;
    const double zero = 1e-13;
    for (int i = 0; i < kPoleSideSamples; ++i) {
        double a = cs[static_cast<size_t>(i)], b = cs[static_cast<size_t>(i) + 1];
        double ga = gs[static_cast<size_t>(i)], gb = gs[static_cast<size_t>(i) + 1];
        if (std::fabs(ga) <= zero) {
            roots.push_back(a);
            continue;
        }
        if (std::fabs(gb) <= zero || (ga < 0) == (gb < 0))
            continue;
        for (int it = 0; it < 80 && b - a > 1e-15 * (hi - lo); ++it) {
            const double m = 0.5 * (a + b);
            double gm = 0;
            if (!poleSideG(f, m, &gm))
                break;
            if ((gm < 0) == (ga < 0)) {
                a = m;
                ga = gm;
            } else {
                b = m;
            }
        }
        roots.push_back(0.5 * (a + b));
    }
    // A closed side leaves the pole in the same direction at both ends.
    bool closedSide = false;
    {
        double D0[3], D1[3], P[3], Su[3], Sv[3], uv[2];
        poleSideUv(f, lo, uv);
        const int r0 = ag_srf_eval_deriv(uv[0], uv[1], S, P, Su, Sv);
        ag_v_combine(f.w[0], Su, f.w[1], Sv, D0, 3);
        poleSideUv(f, hi, uv);
        const int r1 = ag_srf_eval_deriv(uv[0], uv[1], S, P, Su, Sv);
        ag_v_combine(f.w[0], Su, f.w[1], Sv, D1, 3);
        closedSide = r0 >= 0 && r1 >= 0 && ag_v_normalize(D0, 3) != 0 &&
                     ag_v_normalize(D1, 3) != 0 && ag_v_dist(D0, D1, 3) < 1e-9;
    }
    if (std::fabs(gs.back()) <= zero && !(closedSide && !roots.empty() && roots.front() == lo))
        roots.push_back(hi);
    // Double roots: F's plane touching the leaving directions makes no sign
    // change, only a least |g| of nothing between samples. Each sample
    // whose |g| is least among its neighbours (on a closed side the ends
    // are neighbours too) with no sign change about it is narrowed by
    // golden sections; a least value within the touching bound is a root.
    {
        const double period = hi - lo;
        auto wrap = [&](double c) { return c < lo ? c + period : (c > hi ? c - period : c); };
        const int N = kPoleSideSamples;
        const double touching = 1e-10;
        for (int i = closedSide ? 0 : 1; i < N; ++i) {
            const int ip = i > 0 ? i - 1 : N - 1, in = i + 1;
            const double gp = gs[static_cast<size_t>(ip)], gi = gs[static_cast<size_t>(i)],
                         gn = gs[static_cast<size_t>(in)];
            if (std::fabs(gi) <= zero || (gp < 0) != (gi < 0) || (gn < 0) != (gi < 0) ||
                std::fabs(gi) > std::fabs(gp) || std::fabs(gi) > std::fabs(gn))
                continue;
            const double h = period / N;
            double a = cs[static_cast<size_t>(i)] - h, b = cs[static_cast<size_t>(i)] + h;
            const double gr = 0.5 * (std::sqrt(5.0) - 1);
            auto absG = [&](double c) {
                double g = 0;
                return poleSideG(f, wrap(c), &g) ? std::fabs(g) : HUGE_VAL;
            };
            double x1 = b - gr * (b - a), x2 = a + gr * (b - a);
            double f1 = absG(x1), f2 = absG(x2);
            for (int it = 0; it < 100 && b - a > 1e-15 * period; ++it) {
                if (f1 < f2) {
                    b = x2;
                    x2 = x1;
                    f2 = f1;
                    x1 = b - gr * (b - a);
                    f1 = absG(x1);
                } else {
                    a = x1;
                    x1 = x2;
                    f1 = f2;
                    x2 = a + gr * (b - a);
                    f2 = absG(x2);
                }
            }
            const double c = wrap(0.5 * (a + b));
            if (!(absG(c) <= touching))
                continue;
            bool known = false;
            for (double r : roots)
                known = known || std::fabs(r - c) <= 1e-6 * period ||
                        (closedSide && std::fabs(std::fabs(r - c) - period) <= 1e-6 * period);
            if (!known)
                roots.push_back(c);
        }
        std::sort(roots.begin(), roots.end());
    }
    const bool down = side >= 2;
    const double step = 1e-4 * (hi - lo);
    AG_POLE_X* ring = nullptr;
    for (size_t i = 0; i < roots.size(); ++i) {
        const double c = roots[down ? roots.size() - 1 - i : i];
        double gBelow = 0, gAbove = 0;
        // Beyond an end of a closed side lies its other end.
        const double cb = c - step >= lo ? c - step : (closedSide ? hi - step : lo - 1);
        const double ca = c + step <= hi ? c + step : (closedSide ? lo + step : hi + 1);
        const bool okBelow = cb >= lo && poleSideG(f, cb, &gBelow);
        const bool okAbove = ca <= hi && poleSideG(f, ca, &gAbove);
        int below = okBelow ? poleSideSign(gBelow) : 0;
        int above = okAbove ? poleSideSign(gAbove) : 0;
        // A root at an end of the side has no sign beyond it (0 there).
        auto add = [&]() -> AG_POLE_X* {
            auto* e = static_cast<AG_POLE_X*>(
                ag_ring_alloc(ring, ring != nullptr ? ring->prev : nullptr, sizeof(AG_POLE_X)));
            if (e == nullptr)
                return nullptr;
            if (ring == nullptr)
                ring = e;
            e->c = c;
            poleSideUv(f, c, e->uvS);
            e->uvF[0] = u;
            e->uvF[1] = v;
            return e;
        };
        const int order = below != 0 && above != 0 && below == above ? 2 : 1;
        double D[3] = {0, 0, 0};
        const int branches = order == 2 ? poleSideDoubleRootBranches(f, F, u, v, c, below, D) : -1;
        if (branches == 0)
            continue;
        double T[3] = {D[0], D[1], D[2]};
        if (branches == 1 && ag_v_normalize(T, 3) != 0) {
            // Two branches, one to either side of c along the side: on a
            // small loop about the pole, S is on F's side `below` before
            // the lower branch, on the other side between the two, and on
            // `below` again after the upper one. They come in the side's
            // running order.
            const double t[2] = {f.side == 0 || f.side == 2 ? 1.0 : 0.0,
                                 f.side == 0 || f.side == 2 ? 0.0 : 1.0};
            const double across =
                1e-6 * (f.side == 0 || f.side == 2 ? std::fabs(v1 - v0) : std::fabs(u1 - u0));
            bool failed = false;
            for (int k = 0; k < 2 && !failed; ++k) {
                const bool upper = (k == 1) != down;
                AG_POLE_X* e = add();
                if (e == nullptr) {
                    failed = true;
                    break;
                }
                const double sg = upper ? 1.0 : -1.0;
                e->dir[0] = sg * t[0];
                e->dir[1] = sg * t[1];
                const int lowSide = upper ? -below : below, highSide = upper ? below : -below;
                e->before = down ? highSide : lowSide;
                e->after = down ? lowSide : highSide;
                e->order = 2;
                e->mark = 1;
                ag_v_copy(T, e->T, 3);
                const double cSense =
                    upper ? (c + step <= hi ? c + step : (closedSide ? lo + step : c))
                          : (c - step >= lo ? c - step : (closedSide ? hi - step : c));
                e->sense = poleSideBranchSense(f, F, u, v, cSense, across, T);
            }
            if (failed) {
                ag_pole_x_list_free(&ring);
                if (status != nullptr)
                    *status = 1;
                return nullptr;
            }
            continue;
        }
        AG_POLE_X* e = add();
        if (e == nullptr) {
            ag_pole_x_list_free(&ring);
            if (status != nullptr)
                *status = 1;
            return nullptr;
        }
        poleSideDir(f, c, e->dir);
        e->order = order;
        e->before = down ? above : below;
        e->after = down ? below : above;
        e->mark = e->order == 1 ? 1 : 0;
    }
    return ring;
}

void ag_pole_x_entry_free(AG_POLE_X** entry) {
    if (entry == nullptr || *entry == nullptr)
        return;
    AG_POLE_X* e = *entry;
    if (e->next != nullptr && e->next != e) {
        e->next->prev = e->prev;
        if (e->prev != nullptr)
            e->prev->next = e->next;
    }
    ag_dealloc(entry, sizeof(AG_POLE_X));
    *entry = nullptr;
}

void ag_pole_x_list_free(AG_POLE_X** list) {
    if (list == nullptr)
        return;
    AG_POLE_X* e = *list;
    *list = nullptr;
    while (e != nullptr) {
        AG_POLE_X* next = e->next != e ? e->next : nullptr;
        ag_pole_x_entry_free(&e);
        e = next;
    }
}
