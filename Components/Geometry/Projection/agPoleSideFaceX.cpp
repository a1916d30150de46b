#include "Components/Geometry/Projection/agPoleSideFaceX.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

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
        auto* e = static_cast<AG_POLE_X*>(
            ag_ring_alloc(ring, ring != nullptr ? ring->prev : nullptr, sizeof(AG_POLE_X)));
        if (e == nullptr) {
            ag_pole_x_list_free(&ring);
            if (status != nullptr)
                *status = 1;
            return nullptr;
        }
        if (ring == nullptr)
            ring = e;
        e->c = c;
        poleSideUv(f, c, e->uvS);
        e->uvF[0] = u;
        e->uvF[1] = v;
        poleSideDir(f, c, e->dir);
        e->order = below != 0 && above != 0 && below == above ? 2 : 1;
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
