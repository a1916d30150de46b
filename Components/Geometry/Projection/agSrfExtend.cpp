#include "Components/Geometry/Projection/agSrfExtend.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"

#include <cmath>
#include <vector>

namespace {

// The grid seen along one direction: "columns" run in the moved
// direction, "rows" across it.
struct ExtAxis {
    bool u;
    AG_SNODE* next(AG_SNODE* n) const { return u ? n->unext : n->vnext; }
    AG_SNODE* prev(AG_SNODE* n) const { return u ? n->uprev : n->vprev; }
    AG_SNODE* across(AG_SNODE* n) const { return u ? n->vnext : n->unext; }
    double*& knot(AG_SNODE* n) const { return u ? n->u : n->v; }
};

bool extUsable(const AG_SURFACE* s) {
    return s != nullptr && s->node0 != nullptr && s->noden != nullptr && s->mu >= 1 && s->mv >= 1 &&
           s->nu >= 1 && s->nv >= 1 && s->dim >= 1 && s->dim <= 64;
}

// Moves the end (atEnd) or the start of the direction ax to x.
int extSetEnd(AG_SURFACE* S, const ExtAxis& ax, bool atEnd, double x) {
    if (!extUsable(S) || !std::isfinite(x))
        return 0;
    const int m = ax.u ? S->mu : S->mv;
    const int n = ax.u ? S->nu : S->nv;
    // The first line of nodes in the moved direction (it holds node0).
    AG_SNODE* first = S->node0;
    while (ax.prev(first) != nullptr)
        first = ax.prev(first);
    std::vector<AG_SNODE*> line;
    for (AG_SNODE* q = first; q != nullptr; q = ax.next(q))
        line.push_back(q);
    const int cols = static_cast<int>(line.size());
    const int c0 = m - 1, e = n + m - 1;
    if (cols != n + 2 * m - 1)
        return 0;
    std::vector<double> K(static_cast<size_t>(cols));
    for (int i = 0; i < cols; ++i) {
        if (ax.knot(line[static_cast<size_t>(i)]) == nullptr)
            return 0;
        K[static_cast<size_t>(i)] = *ax.knot(line[static_cast<size_t>(i)]);
    }
    if (atEnd ? !(x > K[static_cast<size_t>(e - 1)] + ag_tol_param)
              : !(x < K[static_cast<size_t>(c0 + 1)] - ag_tol_param))
        return 0;
    // The start is the end of the mirrored surface (parameter -u): the same
    // re-clamp then runs on negated, reversed knots.
    const double sgn = atEnd ? 1.0 : -1.0;
    const double xs = sgn * x;
    auto col = [&](int j) { return atEnd ? e + j : c0 - j; };
    auto ptCol = [&](int j) { return atEnd ? e + j : c0 + m - 1 - j; };
    std::vector<double> t(static_cast<size_t>(2 * m));
    for (int j = -m; j <= m - 1; ++j)
        t[static_cast<size_t>(j + m)] = sgn * K[static_cast<size_t>(col(j))];
    const bool rational = S->ratu != 0 || S->ratv != 0;
    const bool plainStored = rational && S->ratu >= 0 && S->ratv >= 0;
    const int dim = S->dim, w = dim + (rational ? 1 : 0);
    // Every row of points, from node0's row across.
    std::vector<double> P(static_cast<size_t>((m + 1) * w));
    for (AG_SNODE* rowStart = line[static_cast<size_t>(c0)]; rowStart != nullptr;
         rowStart = ax.across(rowStart)) {
        std::vector<AG_SNODE*> row;
        AG_SNODE* q = rowStart;
        for (int i = c0; i > 0 && q != nullptr; --i)
            q = ax.prev(q);
        for (; q != nullptr; q = ax.next(q))
            row.push_back(q);
        if (static_cast<int>(row.size()) != cols)
            return 0;
        for (int j = -1; j <= m - 1; ++j) {
            AG_SNODE* nd = row[static_cast<size_t>(ptCol(j))];
            if (nd->Pw == nullptr)
                return 0;
            double* dst = &P[static_cast<size_t>((j + 1) * w)];
            const double wt = rational ? nd->Pw[dim] : 1.0;
            for (int g = 0; g < dim; ++g)
                dst[g] = plainStored ? nd->Pw[g] * wt : nd->Pw[g];
            if (rational)
                dst[dim] = wt;
        }
        // Inserting x m times turns the end span's polynomial into the
        // clamped end of the span [t(-1), x].
        std::vector<double> tt(t);
        auto T = [&](int j) -> double& { return tt[static_cast<size_t>(j + m)]; };
        for (int pass = 0; pass < m; ++pass) {
            for (int j = m - 1; j >= 0; --j) {
                const double den = T(j) - T(j - m);
                const double b = den != 0.0 ? (xs - T(j - m)) / den : 1.0;
                double* Pj = &P[static_cast<size_t>((j + 1) * w)];
                const double* Pp = &P[static_cast<size_t>(j * w)];
                for (int g = 0; g < w; ++g)
                    Pj[g] = b * Pj[g] + (1.0 - b) * Pp[g];
                T(j) = T(j - 1);
            }
            T(0) = xs;
        }
        for (int j = -1; j <= m - 1; ++j) {
            AG_SNODE* nd = row[static_cast<size_t>(ptCol(j))];
            const double* src = &P[static_cast<size_t>((j + 1) * w)];
            const double wt = rational ? src[dim] : 1.0;
            for (int g = 0; g < dim; ++g)
                nd->Pw[g] = plainStored && wt != 0.0 ? src[g] / wt : src[g];
            if (rational)
                nd->Pw[dim] = wt;
        }
    }
    // The end knot gets full multiplicity: every node from the end column
    // outward shares the end column's storage, which holds x.
    double* keep = ax.knot(line[static_cast<size_t>(col(0))]);
    std::vector<double*> freed;
    for (int j = 1; j <= m - 1; ++j) {
        double* k = ax.knot(line[static_cast<size_t>(col(j))]);
        if (k != keep) {
            bool seen = false;
            for (double* f : freed)
                seen = seen || f == k;
            if (!seen)
                freed.push_back(k);
        }
    }
    *keep = x;
    for (int j = 0; j <= m - 1; ++j) {
        AG_SNODE* top = line[static_cast<size_t>(col(j))];
        for (AG_SNODE* q = top; q != nullptr; q = ax.across(q))
            ax.knot(q) = keep;
        for (AG_SNODE* q = top; q != nullptr; q = ax.u ? q->vprev : q->uprev)
            ax.knot(q) = keep;
    }
    for (double* f : freed)
        ag_dbl_free(&f, 1);
    ag_box_reset(S);
    ag_srf_set_poles(S);
    ag_srf_set_forms(S);
    return 1;
}

} // namespace

int ag_srf_set_umax(AG_SURFACE* srf, double x) {
    return extSetEnd(srf, ExtAxis{true}, true, x);
}

int ag_srf_set_umin(AG_SURFACE* srf, double x) {
    return extSetEnd(srf, ExtAxis{true}, false, x);
}

int ag_srf_set_vmax(AG_SURFACE* srf, double x) {
    if (extUsable(srf) && std::isfinite(x)) {
        // The v max side stops being a pole once it moves; its closure with
        // v min is gone too.
        const int polev = srf->polev, formv = srf->formv;
        if (srf->polev == 2)
            srf->polev = 0;
        else if (srf->polev == 3)
            srf->polev = 1;
        if (srf->formv == 2)
            srf->formv = 1;
        const int r = extSetEnd(srf, ExtAxis{false}, true, x);
        if (r == 0) {
            srf->polev = polev;
            srf->formv = formv;
        }
        return r;
    }
    return 0;
}

int ag_srf_set_vmin(AG_SURFACE* srf, double x) {
    return extSetEnd(srf, ExtAxis{false}, false, x);
}

AG_SURFACE* ag_srf_extend_sides(AG_SURFACE* srf, int copy, double f0, double f1, double f2,
                                double f3) {
    if (srf == nullptr)
        return nullptr;
    AG_SURFACE* S = copy != 0 ? ag_srf_copy(srf, nullptr) : srf;
    if (S == nullptr)
        return nullptr;
    double d[4];
    if (ag_domain(S, d) != 0)
        return S;
    const double wu = d[2] - d[0], wv = d[3] - d[1];
    ag_srf_set_umin(S, d[0] - wu * f3);
    ag_srf_set_umax(S, d[2] + wu * f1);
    ag_srf_set_vmin(S, d[1] - wv * f0);
    ag_srf_set_vmax(S, d[3] + wv * f2);
    return S;
}
