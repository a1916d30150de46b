#include "Components/Geometry/Kernel/agCompat.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agKnots.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool usable(const AG_SPLINE* bs) {
    return bs != nullptr && bs->node0 != nullptr && bs->noden != nullptr &&
           bs->node0->t != nullptr && bs->noden->t != nullptr && bs->m >= 1 && bs->dim >= 1;
}

} // namespace

namespace {

// The knots of bs one per node and the knot record group of each node
// (nodes sharing a record are one group); false for a missing knot or a
// list of the wrong length.
bool elevateKnots(AG_SPLINE* bs, std::vector<double>& K, std::vector<int>& group, int& groups) {
    groups = 0;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next) {
        if (nd->t == nullptr)
            return false;
        if (nd->prev == nullptr || nd->prev->t != nd->t)
            ++groups;
        K.push_back(*nd->t);
        group.push_back(groups - 1);
    }
    return static_cast<int>(K.size()) == bs->n + 2 * bs->m - 1;
}

// The raise of a degree m spline of n spans on knots K (groups as
// elevateKnots gives them) with control points cp (n + m of width values)
// to degree m + 1: the new knots K2 (every group one longer) with their
// groups, and the new control points (n2 + m + 1 of width values, before
// any division by the weight) into out. Each new point is the mean of the
// old polynomial's blossoms at its knot window less one knot; every value
// of a point is worked out on its own, so a point of many values (the
// points of many curves side by side) gives each value's own bits.
void elevateCore(const std::vector<double>& K, const std::vector<int>& group, int groups, int m,
                 int n, int width, const double* cp, std::vector<double>& K2,
                 std::vector<int>& group2, int& n2, std::vector<double>& out) {
    for (size_t i = 0; i < K.size(); ++i) {
        K2.push_back(K[i]);
        group2.push_back(group[i]);
        if (i + 1 == K.size() || group[i + 1] != group[i]) {
            K2.push_back(K[i]);
            group2.push_back(group[i]);
        }
    }
    const int m2 = m + 1;
    n2 = n + groups - 2;
    const int first = m - 1; // node0's index in the old list
    const size_t W = static_cast<size_t>(width);
    // One step of the blossom's de Boor scheme: level r's rows (m + 1 - r
    // of them) from level r - 1's at the argument x, on the span whose
    // knots are u_1 .. u_2m (u[0 .. 2m-1]); a row over a knot interval of
    // no length stays as it was.
    auto level = [&](const double* u, int r, double x, const double* from, double* to) {
        for (int j = 0; j <= m - r; ++j) {
            const double a = u[j + r - 1], b = u[m + j];
            const double* q0 = from + static_cast<size_t>(j) * W;
            double* t = to + static_cast<size_t>(j) * W;
            if (!(std::fabs(b - a) > AG_EPS)) {
                if (t != q0)
                    for (size_t c = 0; c < W; ++c)
                        t[c] = q0[c];
                continue;
            }
            const double w = (x - a) / (b - a);
            const double* q1 = q0 + W;
            for (size_t c = 0; c < W; ++c)
                t[c] = (1 - w) * q0[c] + w * q1[c];
        }
    };
    // prefix[r]: level r of the scheme at the window's first r knots
    // (prefix[0] the span's control points); tail: the scratch rows of the
    // levels after them; blossoms: the m + 1 blossoms of a window.
    std::vector<double> prefix(static_cast<size_t>(m + 1) * static_cast<size_t>(m + 1) * W);
    std::vector<double> tail(static_cast<size_t>(m + 1) * W);
    std::vector<double> blossoms(static_cast<size_t>(m + 1) * W);
    auto prefixAt = [&](int r) {
        return &prefix[static_cast<size_t>(r) * static_cast<size_t>(m + 1) * W];
    };
    // The blossoms of the old polynomial on the span starting at node index
    // s, at the window w of m + 1 knots less each knot in turn (blossom
    // `leave` leaves out w[leave]). Leaving out w[leave], level r takes
    // w[r - 1] for r <= leave and w[r] after it: the levels at the first
    // knots are shared by every blossom that leaves out a later one, and
    // each value goes through the same steps as in a scheme of its own.
    auto windowBlossoms = [&](int s, const double* w) {
        const double* u = &K[static_cast<size_t>(s - (m - 1))];
        const double* P0 = cp + static_cast<size_t>(s - first) * W;
        for (int r = 1; r <= m; ++r)
            level(u, r, w[r - 1], r == 1 ? P0 : prefixAt(r - 1), prefixAt(r));
        const double* whole = prefixAt(m);
        std::copy(whole, whole + W, &blossoms[static_cast<size_t>(m) * W]);
        for (int leave = 0; leave < m; ++leave) {
            const double* from = leave == 0 ? P0 : prefixAt(leave);
            for (int r = leave + 1; r <= m; ++r) {
                level(u, r, w[r], from, tail.data());
                from = tail.data();
            }
            std::copy(tail.data(), tail.data() + W, &blossoms[static_cast<size_t>(leave) * W]);
        }
    };
    const int lastSpan = first + n - 1;
    // The old span holding x: the last span of positive length starting at or
    // before x (the first one for x before it, the last one at the end).
    auto spanOf = [&](double x, bool atEnd) {
        int best = -1;
        for (int i = first; i <= lastSpan; ++i) {
            if (!(K[static_cast<size_t>(i)] < K[static_cast<size_t>(i) + 1]))
                continue;
            if (best < 0 || atEnd || K[static_cast<size_t>(i)] <= x)
                best = i;
        }
        return best < 0 ? first : best;
    };
    out.assign(static_cast<size_t>(n2 + m2) * W, 0.0);
    for (int j = 0; j < n2 + m2; ++j) {
        const double* w = &K2[static_cast<size_t>(j)]; // window of m + 1 knots
        double x = w[0];
        bool found = false;
        for (int k = 0; k < m; ++k)
            if (w[k] < w[k + 1]) {
                x = (w[k] + w[k + 1]) / 2;
                found = true;
                break;
            }
        const bool atEnd = !found && x >= K[static_cast<size_t>(first + n)];
        const int s = spanOf(x, atEnd);
        double* sum = &out[static_cast<size_t>(j) * W];
        windowBlossoms(s, w);
        for (int leave = 0; leave <= m; ++leave) {
            const double* one = &blossoms[static_cast<size_t>(leave) * W];
            for (size_t c = 0; c < W; ++c)
                sum[c] += one[c];
        }
        for (size_t c = 0; c < W; ++c)
            sum[c] = sum[c] / (m + 1);
    }
}

} // namespace

AG_SPLINE* ag_spline_elevate(AG_SPLINE* bs) {
    if (!usable(bs))
        return nullptr;
    const int m = bs->m, n = bs->n, dim = bs->dim;
    const int width = ag_spline_width(bs);
    if (m > AG_MAX_ELEVATE_DEGREE || width > AG_MAX_ELEVATE_WIDTH)
        return nullptr;
    // Old knots (one per node) and homogeneous control points.
    std::vector<double> K;
    std::vector<int> group; // group index of each node
    int groups = 0;
    if (!elevateKnots(bs, K, group, groups))
        return nullptr;
    std::vector<double> cp;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->Pw == nullptr)
            return nullptr;
        for (int c = 0; c < width; ++c) {
            double v = nd->Pw[c];
            if (bs->rat == AG_RAT_WEIGHTED && c < dim)
                v *= nd->Pw[dim];
            cp.push_back(v);
        }
    }
    std::vector<double> K2, pts;
    std::vector<int> group2;
    int n2 = 0;
    elevateCore(K, group, groups, m, n, width, cp.data(), K2, group2, n2, pts);
    const int m2 = m + 1;
    AG_SPLINE* out = ag_spline_alloc(dim, nullptr, nullptr, 0, m2, n2, bs->rat, bs->form);
    if (out == nullptr)
        return nullptr;
    // Knots with sharing by group.
    {
        AG_CNODE* nd = ag_spline_first_node(out);
        for (size_t i = 0; i < K2.size() && nd != nullptr; ++i, nd = nd->next) {
            if (i > 0 && group2[i] == group2[i - 1])
                ag_cnode_share_knot(nd, nd->prev);
            else if (ag_cnode_set_knot(nd, K2[i]) == nullptr) {
                ag_free(&out);
                return nullptr;
            }
        }
    }
    AG_CNODE* q = out->node0;
    for (int j = 0; j < n2 + m2 && q != nullptr; ++j, q = q->next) {
        for (int c = 0; c < width; ++c)
            q->Pw[c] = pts[static_cast<size_t>(j * width + c)];
        if (bs->rat == AG_RAT_WEIGHTED && q->Pw[dim] != 0.0)
            for (int c = 0; c < dim; ++c)
                q->Pw[c] /= q->Pw[dim];
    }
    out->node = out->node0;
    return out;
}

int ag_spline_elevate_points(AG_SPLINE* bs, int width, const double* cp, std::vector<double>* knots,
                             std::vector<double>* out) {
    if (!usable(bs) || bs->m > AG_MAX_ELEVATE_DEGREE || width < 1 || cp == nullptr ||
        knots == nullptr || out == nullptr)
        return -1;
    std::vector<double> K;
    std::vector<int> group;
    int groups = 0;
    if (!elevateKnots(bs, K, group, groups))
        return -1;
    std::vector<int> group2;
    int n2 = 0;
    knots->clear();
    elevateCore(K, group, groups, bs->m, bs->n, width, cp, *knots, group2, n2, *out);
    return n2;
}

int ag_bezier_spline_elevate(AG_SPLINE* bs) {
    if (bs == nullptr)
        return 0;
    AG_SPLINE* e = ag_spline_elevate(bs);
    if (e == nullptr)
        return 0;
    ag_spline_take_over(bs, &e);
    bs->ctype = 0;
    return 1;
}

int ag_spline_raise_degree(AG_SPLINE* bs, int d) {
    if (bs == nullptr)
        return 2;
    if (d < bs->m)
        return -1;
    if (d == bs->m)
        return 0;
    // The work is done on a copy that replaces the spline only when the
    // degree is reached: a refusal (ends that cannot be clamped, a degree
    // that cannot be had) leaves the spline as it was.
    AG_SPLINE* work = ag_spline_copy(bs, nullptr, nullptr);
    if (work == nullptr)
        return 1;
    bool reached = ag_spline_check_ends(work, 0) == 0;
    while (reached && work->m < d) {
        AG_SPLINE* e = ag_spline_elevate(work);
        if (e == nullptr)
            reached = false;
        else
            ag_spline_take_over(work, &e);
    }
    if (!reached) {
        ag_free(&work);
        return 1;
    }
    ag_spline_take_over(bs, &work);
    ag_spline_retype(bs);
    return 0;
}

namespace {

// Distinct interior knot values from the node after node0 up to noden.
std::vector<double> interiorValues(AG_SPLINE* bs) {
    std::vector<double> v;
    for (AG_CNODE* nd = bs->node0->next; nd != nullptr && nd != bs->noden; nd = nd->next)
        if (nd->prev->t != nd->t)
            v.push_back(*nd->t);
    return v;
}

} // namespace

int ag_splines_merge_knots(AG_SPLINE* a, AG_SPLINE* b, double tol) {
    if (!usable(a) || !usable(b) || tol < 0)
        return 1;
    double la = *a->noden->t - *a->node0->t, lb = *b->noden->t - *b->node0->t;
    if (!(la != 0.0) || !(lb != 0.0))
        return 1;
    if (*a->node0->t != *b->node0->t || *a->noden->t != *b->noden->t) {
        ag_spline_knots_to_unit(a);
        ag_spline_knots_to_unit(b);
    }
    std::vector<double> va = interiorValues(a), vb = interiorValues(b);
    size_t i = 0, j = 0;
    std::vector<double> intoA, intoB;
    while (i < va.size() || j < vb.size()) {
        if (j == vb.size() || (i < va.size() && vb[j] - va[i] > tol)) {
            intoB.push_back(va[i++]);
        } else if (i == va.size() || va[i] - vb[j] > tol) {
            intoA.push_back(vb[j++]);
        } else {
            ++i;
            ++j;
        }
    }
    for (double t : intoB)
        ag_spline_insert_knot(t, 1, b, 0.0);
    for (double t : intoA)
        ag_spline_insert_knot(t, 1, a, 0.0);
    a->node = a->node0;
    b->node = b->node0;
    return 0;
}

int ag_splines_match_multiplicity(AG_SPLINE* a, AG_SPLINE* b, double tol) {
    if (!usable(a) || !usable(b))
        return 1;
    auto groups = [](AG_SPLINE* s) {
        std::vector<std::pair<double, int>> g;
        for (AG_CNODE* nd = s->node0->next; nd != nullptr && nd != s->noden; nd = nd->next)
            if (nd->prev->t != nd->t)
                g.push_back({*nd->t, ag_knot_multiplicity(nd)});
        return g;
    };
    auto ga = groups(a), gb = groups(b);
    size_t i = 0, j = 0;
    while (i < ga.size() && j < gb.size()) {
        if (std::fabs(ga[i].first - gb[j].first) <= tol) {
            int ma = ga[i].second, mb = gb[j].second;
            if (ma < mb)
                ag_spline_add_knot(ga[i].first, mb < a->m ? mb : a->m, a);
            else if (mb < ma)
                ag_spline_add_knot(gb[j].first, ma < b->m ? ma : b->m, b);
            ++i;
            ++j;
        } else if (ga[i].first < gb[j].first) {
            ++i;
        } else {
            ++j;
        }
    }
    return 0;
}

void ag_splines_average_knots(AG_SPLINE* a, double ta, AG_SPLINE* b, double tb) {
    if (!usable(a) || !usable(b))
        return;
    const double d = ta + tb;
    if (!(d > AG_EPS))
        return;
    auto stepOn = [](AG_SPLINE* s, AG_CNODE* nd) {
        if (nd == s->noden)
            return nd;
        AG_CNODE* q = nd->next;
        while (q != s->noden && q->next != nullptr && q->next->t == q->t)
            q = q->next;
        return q;
    };
    AG_CNODE* pa = a->node0;
    AG_CNODE* pb = b->node0;
    int guard = 4 * (a->n + b->n) + 16;
    while (guard-- > 0) {
        double e = *pa->t, f = *pb->t;
        const bool aEnd = pa == a->noden, bEnd = pb == b->noden;
        if (std::fabs(e - f) >= d) {
            if (aEnd && bEnd)
                break;
            if (aEnd) {
                pb = stepOn(b, pb);
            } else if (bEnd) {
                pa = stepOn(a, pa);
            } else {
                double na = *stepOn(a, pa)->t, nb = *stepOn(b, pb)->t;
                if (std::fabs(na - f) < std::fabs(nb - e))
                    pa = stepOn(a, pa);
                else
                    pb = stepOn(b, pb);
            }
            continue;
        }
        if (e >= f) {
            if (e > f && !bEnd && *stepOn(b, pb)->t < e) {
                pb = stepOn(b, pb);
                continue;
            }
        } else if (!aEnd && *stepOn(a, pa)->t < f) {
            pa = stepOn(a, pa);
            continue;
        }
        double v = (e * tb + f * ta) / d;
        *pa->t = v;
        *pb->t = v;
        if (aEnd || bEnd)
            break;
        pa = stepOn(a, pa);
        pb = stepOn(b, pb);
    }
}

int ag_splines_make_compatible(AG_SPLINE* a, double ta, AG_SPLINE* b, double tb) {
    if (!usable(a) || !usable(b))
        return 1;
    if (a->m < b->m) {
        if (ag_spline_raise_degree(a, b->m) != 0)
            return 1;
    } else if (b->m < a->m) {
        if (ag_spline_raise_degree(b, a->m) != 0)
            return 1;
    }
    const bool ca = ag_spline_clamped(a), cb = ag_spline_clamped(b);
    if (ca && !cb)
        ag_spline_check_ends(b, 0);
    else if (cb && !ca)
        ag_spline_check_ends(a, 0);
    if (a->rat != 0)
        ag_spline_normalize_weights(a);
    if (b->rat != 0)
        ag_spline_normalize_weights(b);
    if (a->rat != 0 && b->rat == 0)
        ag_spline_make_rational(b);
    else if (b->rat != 0 && a->rat == 0)
        ag_spline_make_rational(a);
    if (a->rat != 0) {
        ag_spline_set_end_weights(a, 1, 1);
        ag_spline_set_end_weights(b, 1, 1);
    }
    const double sa = *a->node0->t, ea = *a->noden->t, sb = *b->node0->t, eb = *b->noden->t;
    const double s = (sa + sb) / 2, e = (ea + eb) / 2;
    ag_spline_reparam(a, s, e);
    ag_spline_reparam(b, s, e);
    const double L = e - s;
    if (ea != sa && eb != sb)
        ag_splines_average_knots(a, ta * L / (ea - sa), b, tb * L / (eb - sb));
    ag_splines_merge_knots(a, b, AG_TOL_T);
    ag_splines_match_multiplicity(a, b, AG_TOL_T);
    return 0;
}

int ag_splines_make_compatible_tol(AG_SPLINE* a, AG_SPLINE* b) {
    return ag_splines_make_compatible(a, AG_TOL_T, b, AG_TOL_T);
}

int ag_curve_make_compatible(AG_CURVE* curve, double tol) {
    if (curve == nullptr || curve->nbs < 2 || curve->bs0 == nullptr)
        return 0;
    AG_SPLINE* F = curve->bs0;
    const double s = *F->node0->t, e = *F->noden->t;
    int needed = 0;
    for (int pass = 0; pass < 2; ++pass) {
        needed = 0;
        AG_SPLINE* G = F->next;
        for (int i = 1; i < curve->nbs && G != nullptr && G != F; ++i, G = G->next) {
            if (ag_splines_same_knots(F, G))
                continue;
            ag_spline_reparam(G, s, e);
            if (ag_splines_same_knots(F, G))
                continue;
            if (ag_splines_make_compatible(F, 0, G, tol) != 0)
                return 1;
            ++needed;
        }
        if (!(needed >= 2 || (needed == 1 && curve->nbs > 2)))
            break;
    }
    return 0;
}

void ag_curve_merge_smooth(AG_CURVE* curve) {
    if (curve == nullptr || curve->nbs < 2 || curve->bs0 == nullptr)
        return;
    AG_SPLINE* S = curve->bs0;
    AG_SPLINE* start = S;
    int guard = 2 * curve->nbs + 2;
    while (curve->nbs >= 2 && guard-- > 0) {
        AG_SPLINE* R = S->next;
        if (R == nullptr || R == S)
            break;
        if (ag_splines_join_smooth(S, R)) {
            while (S->m < R->m) {
                AG_SPLINE* e = ag_spline_elevate(S);
                if (e == nullptr)
                    return;
                ag_spline_take_over(S, &e);
            }
            while (R->m < S->m) {
                AG_SPLINE* e = ag_spline_elevate(R);
                if (e == nullptr)
                    return;
                ag_spline_take_over(R, &e);
            }
            if (S->rat != 0 && R->rat == 0)
                ag_spline_make_rational(R);
            if (R->rat != 0 && S->rat == 0)
                ag_spline_make_rational(S);
            if (R == curve->bs0)
                curve->bs0 = S;
            if (R == start)
                start = S;
            R->prev->next = R->next;
            R->next->prev = R->prev;
            R->next = R->prev = R;
            ag_spline_check_ends(S, 1);
            ag_spline_check_ends(R, -1);
            ag_spline_join(S, &R);
            curve->nbs--;
            continue;
        }
        S = R;
        if (S == start)
            break;
    }
    curve->bs = curve->bs0;
    curve->form = -2;
}

AG_SPLINE* ag_curve_to_spline(AG_CURVE* curve) {
    if (curve == nullptr || curve->bs0 == nullptr)
        return nullptr;
    AG_CURVE* copy = ag_curve_copy(curve, nullptr);
    if (copy == nullptr)
        return nullptr;
    int maxM = 0;
    bool anyRat = false, degreesDiffer = false;
    AG_SPLINE* s = copy->bs0;
    for (int i = 0; i < copy->nbs; ++i, s = s->next) {
        if (i > 0 && s->m != maxM)
            degreesDiffer = true;
        if (s->m > maxM)
            maxM = s->m;
        anyRat = anyRat || s->rat != 0;
    }
    if (degreesDiffer || anyRat) {
        s = copy->bs0;
        for (int i = 0; i < copy->nbs; ++i, s = s->next) {
            while (s->m < maxM) {
                AG_SPLINE* e = ag_spline_elevate(s);
                if (e == nullptr)
                    break;
                ag_spline_take_over(s, &e);
            }
            if (anyRat && s->rat == 0)
                ag_spline_make_rational(s);
        }
    }
    ag_curve_merge_splines(*curve->bs0->node0->t, copy);
    AG_SPLINE* result = copy->bs0;
    copy->bs0 = copy->bs = nullptr;
    copy->nbs = 0;
    ag_free(&copy);
    return result;
}

AG_SPLINE* ag_spline_ring_merge(AG_SPLINE* first) {
    if (first == nullptr)
        return nullptr;
    int maxDim = 0, maxM = 0;
    bool anyRat = false, differ = false;
    AG_SPLINE* s = first;
    do {
        if (s != first && (s->dim != maxDim || s->m != maxM))
            differ = true;
        maxDim = s->dim > maxDim ? s->dim : maxDim;
        maxM = s->m > maxM ? s->m : maxM;
        anyRat = anyRat || s->rat != 0;
        s = s->next;
    } while (s != nullptr && s != first);
    if (differ || anyRat) {
        s = first;
        do {
            while (s->dim < maxDim)
                ag_spline_add_coordinate(s, 0);
            while (s->m < maxM) {
                AG_SPLINE* e = ag_spline_elevate(s);
                if (e == nullptr)
                    break;
                ag_spline_take_over(s, &e);
            }
            if (anyRat && s->rat == 0)
                ag_spline_make_rational(s);
            s = s->next;
        } while (s != nullptr && s != first);
    }
    for (s = first; s->next != nullptr && s->next != first; s = s->next)
        ag_spline_shift_start(*s->noden->t, s->next);
    const int dim = maxDim;
    std::vector<double> E(static_cast<size_t>(dim)), S(static_cast<size_t>(dim));
    AG_SPLINE* R = first;
    int guard = 1 << 20;
    while (guard-- > 0) {
        AG_SPLINE* next = R->next;
        if (next == nullptr || next == first)
            break;
        ag_spline_end_point(R, 1, E.data());
        ag_spline_end_point(next, 0, S.data());
        if (ag_v_eq_tol(E.data(), S.data(), AG_TOL_PT, dim)) {
            next->prev->next = next->next;
            next->next->prev = next->prev;
            next->next = next->prev = next;
            ag_spline_check_ends(R, 1);
            ag_spline_check_ends(next, -1);
            if (ag_spline_join(R, &next) > 0)
                R = R->next;
        } else {
            R = next;
        }
    }
    s = first;
    do {
        ag_spline_reparam_polygon(s, 0, 1, 0, AG_TOL_T);
        ag_spline_remove_knots(s, AG_TOL_T);
        s = s->next;
    } while (s != nullptr && s != first);
    AG_SPLINE* last = first->prev;
    AG_CNODE* lastCp = ag_cnode_step(last->noden, last->m - 1);
    if (lastCp != nullptr && first->node0->Pw != nullptr &&
        ag_v_eq_tol(first->node0->Pw, lastCp->Pw, AG_TOL_PT, dim))
        ag_v_copy(first->node0->Pw, lastCp->Pw, dim);
    s = first;
    do {
        s->form = -2;
        ag_spline_retype(s);
        s = s->next;
    } while (s != nullptr && s != first);
    return first;
}
