/*
 * Inserts knots into the node grid of a B-spline surface and clamps its ends, in place. One set of
 * templates serves both directions: SrfDir picks the links, knots and span count for u or v, and
 * the public functions forward to them. Insertion first adds a line of nodes, then blends the
 * control points near it; clamping blends the points at an end and then makes the outer lines
 * share the end's knot record. Multiplicity is counted by comparing knot pointers, not values, so
 * copies of a knot have to share one record. A successful change leaves node0 as the current node.
 */
#include "Components/Geometry/Surfaces/agSrfKnots.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace agalg;

namespace {

// The nodes of the knot line of direction D: the bottom row for u, the left
// column for v, from the grid's corner. Index m - 1 is node0's line.
template <bool U> std::vector<AG_SNODE*> knotsLine(AG_SURFACE* S) {
    using D = SrfDir<U>;
    std::vector<AG_SNODE*> out;
    // A direction of degree m with n spans has n + 2m - 1 knot lines, columns 1 - m to n + m - 1.
    // Degree 3 with 2 spans gives 7 lines, columns -2 to 4, and column c sits at index c + m - 1.
    // The callers compare the size with this count before they index by column.
    if (D::deg(S) >= 1 && D::spans(S) >= 1)
        out.reserve(static_cast<size_t>(D::spans(S)) + 2 * static_cast<size_t>(D::deg(S)) - 1);
    for (AG_SNODE* nd = srfCorner(S); nd != nullptr; nd = D::next(nd))
        out.push_back(nd);
    return out;
}

// Control points of each line across the direction, from node0's line on:
// lines[j][i] is the point i steps along D from the line's node0-column.
template <bool U> std::vector<std::vector<double*>> knotsPointLines(AG_SURFACE* S) {
    using D = SrfDir<U>;
    std::vector<std::vector<double*>> lines;
    // The walk starts at node0 and not at the grid's corner, so index i here is column i, without
    // the m - 1 offset that knotsLine needs.
    for (AG_SNODE* start = S->node0; start != nullptr; start = D::across(start)) {
        std::vector<double*> line;
        for (AG_SNODE* nd = start; nd != nullptr; nd = D::next(nd))
            line.push_back(nd->Pw);
        lines.push_back(std::move(line));
    }
    return lines;
}

// The first `len` control points of each line across the direction, from
// node0's line on, in one array (line j's point i at [j * len + i]); from
// the line's far end backwards when fromEnd. The clamps blend only the
// points next to the end they clamp.
struct KnotsLineHeads {
    std::vector<double*> pts;
    size_t len = 0;
    size_t count = 0;
    double** line(size_t j) { return pts.data() + j * len; }
};

template <bool U> KnotsLineHeads knotsPointHeads(AG_SURFACE* S, size_t len, bool fromEnd) {
    using D = SrfDir<U>;
    KnotsLineHeads h;
    h.len = len;
    for (AG_SNODE* start = S->node0; start != nullptr; start = D::across(start))
        ++h.count;
    // Slots start as null, so a line with fewer than len nodes leaves null entries rather than
    // shifting the next line's points.
    h.pts.assign(h.count * len, nullptr);
    size_t j = 0;
    for (AG_SNODE* start = S->node0; start != nullptr; start = D::across(start), ++j) {
        AG_SNODE* nd = start;
        // From the far end, index 0 is the last column, n + m - 1, and index i is column n + m - 1
        // - i. That is the order the end clamp needs when it treats the direction as reversed.
        if (fromEnd)
            while (D::next(nd) != nullptr)
                nd = D::next(nd);
        for (size_t i = 0; i < len && nd != nullptr; ++i, nd = fromEnd ? D::prev(nd) : D::next(nd))
            h.pts[j * len + i] = nd->Pw;
    }
    return h;
}

// Inserts one column (u) or row (v) after the line through `at` (a node of
// the knot line): every node across gets a new neighbour with a copy of its
// point and the given knot. False when a node cannot be had (nothing
// changed then).
template <bool U> bool knotsAddLine(AG_SURFACE* S, AG_SNODE* at, double* knot) {
    using D = SrfDir<U>;
    const size_t width = static_cast<size_t>(srfWidth(S));
    std::vector<AG_SNODE*> olds, fresh;
    // Walking across goes one way, so `at` has to lie on the grid's edge, as the nodes of
    // knotsLine do. Starting at node0's row would leave the nodes before it without a new
    // neighbour.
    for (AG_SNODE* nd = at; nd != nullptr; nd = D::across(nd))
        olds.push_back(nd);
    // The new nodes are allocated in full before the first link is changed. A failure halfway can
    // then free them and leave the grid as it was.
    for (AG_SNODE* nd : olds) {
        AG_SNODE* x =
            ag_snode_new_with_point(nullptr, nullptr, nullptr, nullptr,
                                    nd->Pw != nullptr ? static_cast<int>(width) : 0, nd->Pw);
        // A node that came back without its point counts as a failure too, but only when the node
        // it copies has one; nodes without a point are copied without one.
        if (x == nullptr || (nd->Pw != nullptr && x->Pw == nullptr)) {
            if (x != nullptr)
                ag_dealloc(&x, sizeof(AG_SNODE));
            for (AG_SNODE*& f : fresh) {
                if (f->Pw != nullptr)
                    ag_dbl_free(&f->Pw, width);
                ag_dealloc(&f, sizeof(AG_SNODE));
            }
            return false;
        }
        fresh.push_back(x);
    }
    // Each new node goes between nd and its old successor, and the new nodes are linked to one
    // another across. The knot record is shared by the whole new line, so a later write through
    // one node reaches them all.
    for (size_t r = 0; r < olds.size(); ++r) {
        AG_SNODE* nd = olds[r];
        AG_SNODE* x = fresh[r];
        AG_SNODE* after = D::next(nd);
        D::next(x) = after;
        D::prev(x) = nd;
        if (after != nullptr)
            D::prev(after) = x;
        D::next(nd) = x;
        D::acrossPrev(x) = r > 0 ? fresh[r - 1] : nullptr;
        D::across(x) = r + 1 < fresh.size() ? fresh[r + 1] : nullptr;
        D::knot(x) = knot;
        // The other knot is the line's.
        (U ? x->v : x->u) = U ? nd->v : nd->u;
    }
    return true;
}

// Inserts t until it has multiplicity k, one copy at a time, by Boehm's algorithm. Copies already
// there count towards k, and k is capped at the degree m. The answer is the number of copies
// added, which may be lower than wanted if memory runs out on the way.
template <bool U> int knotsInsertRaw(double t, int k, AG_SURFACE* S, double tol) {
    using D = SrfDir<U>;
    if (!srfUsable(S) || !std::isfinite(t) || !(tol >= 0.0))
        return 0;
    const int m = D::deg(S);
    if (k > m)
        k = m;
    if (k <= 0)
        return 0;
    const double lo = D::lo(S), hi = D::hi(S);
    // The comparison is written so that a NaN difference is refused as well. With tol 0.01 on the
    // domain 0 to 1, t has to lie between 0.01 and 0.99.
    if (!(tol <= t - lo && tol <= hi - t))
        return 0;
    std::vector<AG_SNODE*> line = knotsLine<U>(S);
    const int n = D::spans(S);
    auto col = [&](int c) { return line[static_cast<size_t>(c + m - 1)]; };
    if (static_cast<int>(line.size()) != n + 2 * m - 1)
        return 0;
    // c becomes the last column whose knot is not above t. For a multiple knot this is its last
    // copy, so the span from c to c + 1 has positive length when the knots ascend.
    int c = 0;
    for (int i = 0; i < n; ++i)
        if (*D::knot(col(i)) <= t)
            c = i;
    const double a = *D::knot(col(c)), b = *D::knot(col(c + 1));
    // s is the multiplicity t already has and c0 the column after which the new line goes. When t
    // is close to a neighbouring knot it takes that knot's value exactly, and c0 must be the last
    // copy of it.
    int s = 0, c0 = c;
    if (t - a < tol) {
        t = a;
        for (int i = c; i >= 1 - m && D::knot(col(i)) == D::knot(col(c)); --i)
            ++s;
    } else if (b - t < tol) {
        t = b;
        c0 = c + 1;
        while (c0 + 1 <= n + m - 1 && D::knot(col(c0 + 1)) == D::knot(col(c + 1)))
            ++c0;
        // The copies of b occupy columns c + 1 to c0. If they are columns 3 and 4 and c is 2, s is
        // 4 - 2 = 2.
        s = c0 - c;
    }
    // With k 3 and one copy present, two more are inserted; with three present nothing is done.
    const int kk = k - s;
    if (kk <= 0)
        return 0;
    // An existing knot's record is reused, because a second record with an equal value would not
    // be counted as a copy of the same knot. A new record is made only for a new value.
    double* knot = s > 0 ? D::knot(col(c0)) : nullptr;
    if (knot == nullptr) {
        knot = ag_dbl_alloc(1);
        if (knot == nullptr)
            return 0;
        *knot = t;
    }
    const int dim = S->dim, kind = srfRatKind(S);
    int inserted = 0;
    for (int r = 0; r < kk; ++r) {
        // The grid grew in the last pass, so nodes and values are read afresh. tau is taken before
        // the new line is added, because the blend factors below need the knots as they were
        // before this insertion.
        line = knotsLine<U>(S);
        std::vector<double> tau(line.size());
        for (size_t i = 0; i < line.size(); ++i)
            tau[i] = *D::knot(line[i]);
        auto tauAt = [&](int cc) { return tau[static_cast<size_t>(cc + m - 1)]; };
        if (!knotsAddLine<U>(S, col(c0), knot)) {
            // The record is freed only if it was allocated here and no line uses it yet. After one
            // successful pass, or with s above 0, nodes of the grid refer to it.
            if (inserted == 0 && s == 0)
                ag_dbl_free(&knot, 1);
            // Copies inserted by earlier passes stay, and the count returned tells how many there
            // are.
            break;
        }
        // The new line duplicated point c0, so pts[i] now holds old point i - 1 and pts[i + 1] old
        // point i. Going upwards keeps pts[i + 1] unblended until it is needed. For degree 2 with
        // knots 0, 0, 1, 1 and t = 0.5, i runs over 1 and 2 with alpha 0.5 both times, which gives
        // P0, the middle of P0 and P1, the middle of P1 and P2, and P2. Each copy already present
        // shortens the range by one.
        const int sr = s + r;
        for (auto& pts : knotsPointLines<U>(S))
            for (int i = c0 + 1; i <= c0 + m - sr; ++i) {
                const double den = tauAt(i) - tauAt(i - m);
                const double alpha = den != 0.0 ? (t - tauAt(i - m)) / den : 0.0;
                srfBlend(pts[static_cast<size_t>(i)], pts[static_cast<size_t>(i + 1)], alpha, dim,
                         kind);
            }
        // c0 moves to the line just added, which is now the last copy of t.
        ++c0;
        ++inserted;
        line = knotsLine<U>(S);
        // The span count grows with the line, which keeps the number of lines at n + 2m - 1.
        D::spans(S) += 1;
    }
    // The surface has more than one span now, so it can no longer carry a Bezier type.
    if (inserted > 0 && (S->stype == AG_CTYPE_BEZIER || S->stype == AG_CTYPE_BEZIER01))
        S->stype = 0;
    S->node = S->node0;
    return inserted;
}

// Clamps the start of a direction given as plain arrays: K holds the knot
// values of columns 1 - m .. (index 0 is column 1 - m), lines hold the
// control points from the start column on. t is the new start, s the
// multiplicity it already has. Only K's columns below 0 change.
void knotsClampStart(std::vector<double>& K, KnotsLineHeads& lines, int m, double t, int s, int dim,
                     int kind) {
    // Maps a column number to its index in K: column 1 - m is index 0, column 0 is index m - 1.
    auto k = [&](int cc) -> double& { return K[static_cast<size_t>(cc + m - 1)]; };
    // Each pass adds one copy of t and keeps the part after it. For degree 2 with knots -1, 0, 1,
    // 2, t = 0 and s = 1 there is one pass with alpha (0 + 1) / (1 + 1) = 0.5, so the first point
    // moves to the middle of the first two. Later passes touch one point fewer; point m is read by
    // the first pass when s is 0 but is not changed.
    for (int f = m - s; f >= 1; --f) {
        for (int j = 0; j < f; ++j) {
            const int i = j + 1;
            const double den = k(i) - k(i - m);
            const double alpha = den != 0.0 ? (t - k(i - m)) / den : 0.0;
            for (size_t l = 0; l < lines.count; ++l) {
                double** pts = lines.line(l);
                srfBlend(pts[static_cast<size_t>(j)], pts[static_cast<size_t>(j + 1)], alpha, dim,
                         kind);
            }
        }
        // Drops the outermost knot and moves the others one column out, which makes room for the
        // new copy of t at column 0. The upward order reads each value before it is overwritten.
        for (int cc = 1 - m; cc <= -1; ++cc)
            k(cc) = k(cc + 1);
        k(0) = t;
    }
}

// Every line of the direction beyond `end` (before it when before is set)
// takes end's knot pointer; pointers so released are freed once each.
template <bool U> void knotsShareBeyond(AG_SNODE* end, bool before) {
    using D = SrfDir<U>;
    // A line's nodes share one record as a rule: the few released are
    // found in a short list.
    std::vector<double*> released;
    // Sharing end's record gives the end full multiplicity in the pointer count that insertion and
    // clamping use. The record's value is not touched here, so the caller sets it.
    double* keep = D::knot(end);
    for (AG_SNODE* c = before ? D::prev(end) : D::next(end); c != nullptr;
         c = before ? D::prev(c) : D::next(c)) {
        // Walk the whole line across, both ways.
        AG_SNODE* first = c;
        while (D::acrossPrev(first) != nullptr)
            first = D::acrossPrev(first);
        for (AG_SNODE* nd = first; nd != nullptr; nd = D::across(nd)) {
            double* old = D::knot(nd);
            // A record may be used by a whole line and by several lines of a multiple knot, so it
            // is listed once. The last entry is tested first because nodes across usually repeat
            // it.
            if (old != keep && old != nullptr && (released.empty() || released.back() != old) &&
                std::find(released.begin(), released.end(), old) == released.end())
                released.push_back(old);
            D::knot(nd) = keep;
        }
    }
    // Freed only after the walk, when the lines beyond the end no longer refer to these records. A
    // released record must therefore not be in use on the kept side of end.
    for (double* p : released)
        ag_dbl_free(&p, 1);
}

// Clamps the chosen ends at a and b. Both values are checked first, including the one whose end is
// not requested, and a refused value leaves the surface unchanged. An a below the domain is taken
// as its start and a b above it as its end.
template <bool U>
void knotsClampSides(double a, double b, AG_SURFACE* S, bool doStart, bool doEnd) {
    using D = SrfDir<U>;
    if (!srfUsable(S) || std::isnan(a) || std::isnan(b))
        return;
    const int m = D::deg(S), n = D::spans(S);
    std::vector<AG_SNODE*> line = knotsLine<U>(S);
    if (static_cast<int>(line.size()) != n + 2 * m - 1)
        return;
    const double lo = D::lo(S), hi = D::hi(S);
    auto colNode = [&](int cc) { return line[static_cast<size_t>(cc + m - 1)]; };
    // The new ends must lie in the first and last spans.
    if (a > lo && !(a < *D::knot(colNode(1))))
        return;
    // With knots 0, 1, 2, 3 in the domain, a may go up to but not reach 1, and b may go down to
    // but not reach 2.
    if (b < hi && !(b > *D::knot(colNode(n - 1))))
        return;
    if (a >= b)
        return;
    const int dim = S->dim, kind = srfRatKind(S);
    if (doStart) {
        // Copies are counted only when the start stays where it is. A start moved into the first
        // span has no copy of its value yet, so s stays 0 and m passes follow.
        int s = 0;
        if (a <= lo) {
            a = lo;
            for (int cc = 0; cc >= 1 - m && D::knot(colNode(cc)) == D::knot(S->node0); --cc)
                ++s;
        }
        // At full multiplicity the points already fit a clamped end. The outer lines are still
        // made to share the record below.
        if (s < m) {
            std::vector<double> K;
            K.reserve(line.size());
            for (AG_SNODE* nd : line)
                K.push_back(*D::knot(nd));
            // The first pass of the clamp reads points 0 to m, hence m + 1 per line. K is a
            // scratch copy; the real knots change by the write to node0's record and the sharing
            // after it, which must come after K is filled.
            auto lines = knotsPointHeads<U>(S, static_cast<size_t>(m) + 1, false);
            knotsClampStart(K, lines, m, a, s, dim, kind);
        }
        *D::knot(S->node0) = a;
        knotsShareBeyond<U>(colNode(0), true);
    }
    // End: the same on the reversed direction with negated knots.
    line = knotsLine<U>(S);
    if (doEnd) {
        int s = 0;
        if (b >= hi) {
            b = hi;
            for (int cc = n; cc <= n + m - 1 && D::knot(colNode(cc)) == D::knot(S->noden); ++cc)
                ++s;
        }
        if (s < m) {
            // The knots are read again, so the end clamp sees a start that was just moved. This
            // matters for a single span, where both ends blend the same m + 1 points.
            std::vector<double> K;
            K.reserve(line.size());
            // Reversing the order and the sign gives an ascending sequence again: 0, 1, 2, 3
            // becomes -3, -2, -1, 0, and the end b becomes the start -b.
            for (auto it = line.rbegin(); it != line.rend(); ++it)
                K.push_back(-*D::knot(*it));
            auto lines = knotsPointHeads<U>(S, static_cast<size_t>(m) + 1, true);
            knotsClampStart(K, lines, m, -b, s, dim, kind);
        }
        *D::knot(colNode(n)) = b;
        knotsShareBeyond<U>(colNode(n), false);
    }
    (void)ag_box_reset(S);
    S->node = S->node0;
}

template <bool U> void knotsClamp(double a, double b, AG_SURFACE* S) {
    knotsClampSides<U>(a, b, S, true, true);
}

} // namespace

int ag_srf_insert_knot_u_raw(double t, int k, AG_SURFACE* srf, double tol) {
    return knotsInsertRaw<true>(t, k, srf, tol);
}

int ag_srf_insert_knot_v_raw(double t, int k, AG_SURFACE* srf, double tol) {
    return knotsInsertRaw<false>(t, k, srf, tol);
}

int ag_srf_insert_knot_u(double t, int k, AG_SURFACE* srf, double tol) {
    const int n = knotsInsertRaw<true>(t, k, srf, tol);
    if (n > 0)
        (void)ag_box_reset(srf);
    return n;
}

int ag_srf_insert_knot_v(double t, int k, AG_SURFACE* srf, double tol) {
    const int n = knotsInsertRaw<false>(t, k, srf, tol);
    if (n > 0)
        (void)ag_box_reset(srf);
    return n;
}

void ag_srf_clamp_u(double a, double b, AG_SURFACE* srf) {
    knotsClamp<true>(a, b, srf);
}

void ag_srf_clamp_v(double a, double b, AG_SURFACE* srf) {
    knotsClamp<false>(a, b, srf);
}

namespace {

// Inserts one knot with the plain routine and then restores the repetition of points and knots
// over the period. Refused are a degree above the span count, knots that are not periodic, and a t
// that already has a knot within tol.
template <bool U> int knotsInsertPeriodic(double t, AG_SURFACE* S, double tol) {
    using D = SrfDir<U>;
    if (!srfUsable(S) || !std::isfinite(t) || !(tol >= 0.0))
        return 0;
    const int m = D::deg(S);
    const double lo = D::lo(S), hi = D::hi(S);
    if (m > D::spans(S) || !(tol <= t - lo && tol <= hi - t) ||
        (U ? ag_srf_periodic_knots_u(S) : ag_srf_periodic_knots_v(S)) == 0)
        return 0;
    // j ends as the column of the first knot above t - tol, which is also the column the new knot
    // will take.
    int j = 1;
    AG_SNODE* nd = D::next(S->node0);
    while (nd != nullptr && !(*D::knot(nd) > t - tol)) {
        nd = D::next(nd);
        ++j;
    }
    if (nd == nullptr || std::fabs(*D::knot(nd) - t) <= tol)
        return 0;
    if ((U ? ag_srf_insert_knot_u(t, 1, S, tol) : ag_srf_insert_knot_v(t, 1, S, tol)) == 0)
        return 0;
    const int np = D::spans(S);
    // The insertion blended points j to j + m - 1, and points 0 to m - 1 have twins np columns
    // further on. With degree 3 and np 6, j = 5 changed points 5 to 7, so columns 6 and 7 are
    // matched with 0 and 1; j = 1 changed 1 to 3, so columns 1 and 2 are matched with 7 and 8. For
    // a j between the two limits no point with a twin was changed.
    if (j < m || j > np - m) {
        const int len = srfWidth(S);
        auto lineAt = [&](int i) { return U ? stepU(S->node0, i) : stepV(S->node0, i); };
        // The columns (rows) beyond the period repeat the first ones.
        if (np - j <= m - 1)
            for (int i = 0; i <= j - np + m - 1; ++i)
                (void)ag_snode_copy_points(lineAt(np + i), lineAt(i), U ? 0 : 1, 1 << 30, len);
        if (j < m)
            for (int i = j; i <= m - 1; ++i)
                (void)ag_snode_copy_points(lineAt(i), lineAt(np + i), U ? 0 : 1, 1 << 30, len);
        // The m - 1 knots outside each end are rebuilt from those inside the other end, one period
        // P away, since the new knot may now be among them. Writing along node0's row is enough
        // because a line shares its record.
        const double P = hi - lo;
        AG_SNODE* a = D::prev(S->node0);
        AG_SNODE* b = D::prev(S->noden);
        for (int i = 0; i < m - 1 && a != nullptr && b != nullptr;
             ++i, a = D::prev(a), b = D::prev(b))
            *D::knot(a) = *D::knot(b) - P;
        a = D::next(S->noden);
        b = D::next(S->node0);
        for (int i = 0; i < m - 1 && a != nullptr && b != nullptr;
             ++i, a = D::next(a), b = D::next(b))
            *D::knot(a) = *D::knot(b) + P;
    }
    if (S->stype == AG_CTYPE_BEZIER || S->stype == AG_CTYPE_BEZIER01)
        S->stype = 0;
    return 1;
}

template <bool U> int knotsInsertAny(double t, int k, AG_SURFACE* S, double tol) {
    using D = SrfDir<U>;
    if (!srfUsable(S))
        return 0;
    if ((U ? ag_srf_periodic_knots_u(S) : ag_srf_periodic_knots_v(S)) != 0) {
        // Between columns m - 1 and n - m + 1 an insertion reaches no point that has a twin, so
        // the plain path keeps the direction periodic. Outside them the periodic path is taken,
        // which ignores k and adds at most one knot.
        const int m = D::deg(S), n = D::spans(S);
        AG_SNODE* a = U ? stepU(S->node0, m - 1) : stepV(S->node0, m - 1);
        AG_SNODE* b = U ? stepU(S->node0, n - m + 1) : stepV(S->node0, n - m + 1);
        if (a != nullptr && b != nullptr && (t < *D::knot(a) || t > *D::knot(b)))
            return knotsInsertPeriodic<U>(t, S, tol);
    }
    return U ? ag_srf_insert_knot_u(t, k, S, tol) : ag_srf_insert_knot_v(t, k, S, tol);
}

} // namespace

int ag_srf_insert_knot_u_periodic(double t, AG_SURFACE* srf, double tol) {
    return knotsInsertPeriodic<true>(t, srf, tol);
}

int ag_srf_insert_knot_v_periodic(double t, AG_SURFACE* srf, double tol) {
    return knotsInsertPeriodic<false>(t, srf, tol);
}

int ag_srf_insert_knot(double t, int k, AG_SURFACE* srf, int dir, double tol) {
    if (dir == 0)
        return knotsInsertAny<true>(t, k, srf, tol);
    if (dir == 1)
        return knotsInsertAny<false>(t, k, srf, tol);
    return 0;
}

void ag_srf_insert_curve_knots(AG_SURFACE* srf, AG_SPLINE* bs, int dir) {
    if (!srfUsable(srf) || bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr)
        return;
    for (AG_CNODE* nd = bs->node0->next; nd != nullptr && nd != bs->noden;) {
        if (nd->t == nullptr)
            return;
        // Copies are counted on both sides of nd, so the result is the full multiplicity whichever
        // copy the walk stands on.
        int mult = 0;
        for (AG_CNODE* x = nd; x != nullptr && x->t == nd->t; x = x->next)
            ++mult;
        for (AG_CNODE* x = nd->prev; x != nullptr && x->t == nd->t; x = x->prev)
            ++mult;
        (void)ag_srf_insert_knot(*nd->t, mult, srf, dir, ag_tol_param);
        AG_CNODE* last = nd;
        while (last->next != nullptr && last->next->t == nd->t && last->next != bs->noden)
            last = last->next;
        // From the first copy of a multiple knot the walk jumps to the last one and from there to
        // the next knot. The visit to the last copy asks for the same multiplicity again, which
        // the first visit has normally filled.
        nd = last != nd ? last : nd->next;
    }
}

int ag_srf_clamp_ends(AG_SURFACE* srf, int su, int sv) {
    if (!srfUsable(srf) || su < -2 || su > 1 || sv < -2 || sv > 1)
        return 1;
    // Every requested end is checked before anything changes.
    auto checkDir = [&](bool u, int sel) {
        if (sel == -2)
            return 0;
        AG_SNODE* n0 = srf->node0;
        AG_SNODE* nn = srf->noden;
        const int m = u ? srf->mu : srf->mv;
        // A selector of 0 passes both this test and the one for the end, -1 only this one and 1
        // only the other. An end is refused when its knot has more than m copies or when the span
        // next to it is not longer than ag_tol_param.
        if (sel <= 0) {
            AG_SNODE* nx = u ? n0->unext : n0->vnext;
            int mult = 0;
            for (AG_SNODE* x = n0; x != nullptr && (u ? x->u == n0->u : x->v == n0->v);
                 x = u ? x->uprev : x->vprev)
                ++mult;
            if (nx == nullptr || mult > m ||
                !((u ? *nx->u - *n0->u : *nx->v - *n0->v) > ag_tol_param))
                return 2;
        }
        if (sel >= 0) {
            AG_SNODE* px = u ? nn->uprev : nn->vprev;
            int mult = 0;
            for (AG_SNODE* x = nn; x != nullptr && (u ? x->u == nn->u : x->v == nn->v);
                 x = u ? x->unext : x->vnext)
                ++mult;
            if (px == nullptr || mult > m ||
                !((u ? *nn->u - *px->u : *nn->v - *px->v) > ag_tol_param))
                return 3;
        }
        return 0;
    };
    if (int r = checkDir(true, su); r != 0)
        return r;
    if (int r = checkDir(false, sv); r != 0)
        return r;
    // Re-clamping at the current end values changes the requested ends only.
    auto clampDir = [&](bool u, int sel) {
        if (sel == -2)
            return;
        const double lo = u ? *srf->node0->u : *srf->node0->v;
        const double hi = u ? *srf->noden->u : *srf->noden->v;
        if (u)
            knotsClampSides<true>(lo, hi, srf, sel <= 0, sel >= 0);
        else
            knotsClampSides<false>(lo, hi, srf, sel <= 0, sel >= 0);
        // A direction with form 2 drops to 1 even when one end was clamped. Form 1 still counts as
        // closed in ag_srf_subdivide_closed, which tests for a form above 0.
        int& form = u ? srf->formu : srf->formv;
        if (form == 2)
            form = 1;
    };
    clampDir(true, su);
    clampDir(false, sv);
    return 0;
}

AG_SURFACE* ag_srf_subdivide_closed(AG_SURFACE* srf) {
    if (!srfUsable(srf))
        return nullptr;
    // This updates the form fields of the caller's surface; the knots go into the copy.
    ag_srf_set_forms(srf);
    AG_SURFACE* copy = nullptr;
    if (srf->formu > 0 && srf->nu == 1) {
        copy = ag_srf_copy(srf, nullptr);
        if (copy != nullptr)
            (void)ag_srf_insert_knot_u(0.5 * (*copy->node0->u + *copy->noden->u), 1, copy,
                                       ag_tol_param);
    }
    if (srf->formv > 0 && srf->nv == 1) {
        // A surface closed in both directions gets both knots in the same copy, so one span by one
        // becomes two by two. The caller receives the copy and has to release it.
        if (copy == nullptr)
            copy = ag_srf_copy(srf, nullptr);
        if (copy != nullptr)
            (void)ag_srf_insert_knot_v(0.5 * (*copy->node0->v + *copy->noden->v), 1, copy,
                                       ag_tol_param);
    }
    return copy;
}
