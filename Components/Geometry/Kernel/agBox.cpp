/*
 * Handles axis-aligned boxes kept as two arrays of lower and upper limits: creating, combining,
 * measuring, testing, printing and streaming them. The box does not store its dimension, so
 * callers pass the same n to every call on it. The distance functions add up one squared term per
 * coordinate, and the yes-or-no tests mostly stop at the first coordinate that decides. The stream
 * functions share one layout, a count followed by all lower and then all upper limits, with a
 * count of 0 standing for no box.
 */
#include "Components/Geometry/Kernel/agBox.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agStream.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <cstdio>

AG_BOX* ag_box_new(int n) {
    if (n <= 0)
        return nullptr;
    auto* box = static_cast<AG_BOX*>(ag_alloc(sizeof(AG_BOX)));
    if (box == nullptr)
        return nullptr;
    box->min = ag_dbl_alloc(static_cast<size_t>(n));
    box->max = ag_dbl_alloc(static_cast<size_t>(n));
    if (box->min == nullptr || box->max == nullptr) {
        ag_box_free(&box, n);
        return nullptr;
    }
    // The limits start inverted, so ag_box_valid rejects the box until it is filled.
    for (int i = 0; i < n; ++i) {
        box->min[i] = 1.0;
        box->max[i] = -1.0;
    }
    return box;
}

// Returns null on every path, so a caller can assign the result to its pointer. n must be the
// dimension used at creation.
AG_BOX* ag_box_free(AG_BOX** box, int n) {
    if (box == nullptr || *box == nullptr)
        return nullptr;
    size_t count = n > 0 ? static_cast<size_t>(n) : 0;
    ag_dbl_free(&(*box)->min, count);
    ag_dbl_free(&(*box)->max, count);
    ag_dealloc(box, sizeof(AG_BOX));
    return nullptr;
}

// Compares only coordinate 0, which is enough to recognise a box fresh from ag_box_new;
// ag_box_check looks at every coordinate. A box of zero width passes.
int ag_box_valid(const AG_BOX* box) {
    return box != nullptr && box->min != nullptr && box->max != nullptr &&
                   box->max[0] >= box->min[0]
               ? 1
               : 0;
}

void ag_box_copy(const AG_BOX* src, AG_BOX* dst, int n) {
    if (src == nullptr || dst == nullptr || src == dst)
        return;
    ag_v_copy(src->min, dst->min, n);
    ag_v_copy(src->max, dst->max, n);
}

size_t ag_box_mem_size(const AG_BOX* box, int n) {
    if (box == nullptr)
        return 0;
    size_t size = sizeof(AG_BOX);
    size_t arr = n > 0 ? sizeof(double) * static_cast<size_t>(n) : 0;
    if (box->min != nullptr)
        size += arr;
    if (box->max != nullptr)
        size += arr;
    return size;
}

// A null operand is ignored, and two nulls leave out unchanged. A fresh inverted box is not
// neutral: its limits 1 and -1 joined with [5, 6] give [1, 6], so pass null for an empty operand.
// out may be a or b.
void ag_box_union(const AG_BOX* a, const AG_BOX* b, AG_BOX* out, int n) {
    if (out == nullptr)
        return;
    if (a != nullptr && b != nullptr) {
        for (int i = 0; i < n; ++i) {
            out->min[i] = a->min[i] < b->min[i] ? a->min[i] : b->min[i];
            out->max[i] = a->max[i] > b->max[i] ? a->max[i] : b->max[i];
        }
    } else if (a != nullptr || b != nullptr) {
        ag_box_copy(a != nullptr ? a : b, out, n);
    }
}

void ag_box_add_point(const AG_BOX* a, const double* P, AG_BOX* out, int n) {
    if (out == nullptr || (a == nullptr && P == nullptr))
        return;
    // Without a starting box the point becomes a box of zero size, which is how to begin
    // collecting points.
    if (a == nullptr) {
        ag_v_copy(P, out->min, n);
        ag_v_copy(P, out->max, n);
        return;
    }
    if (P == nullptr) {
        ag_box_copy(a, out, n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        double lo = a->min[i], hi = a->max[i];
        out->min[i] = P[i] < lo ? P[i] : lo;
        out->max[i] = P[i] > hi ? P[i] : hi;
    }
}

// Touching boxes intersect: [0, 1] and [1, 2] give [1, 1]. On a return of 0, out may already hold
// the coordinates before the separating one; a null out makes this a pure test.
int ag_box_intersect(const AG_BOX* a, const AG_BOX* b, AG_BOX* out, int n) {
    for (int i = 0; i < n; ++i) {
        double lo = a->min[i] > b->min[i] ? a->min[i] : b->min[i];
        double hi = a->max[i] < b->max[i] ? a->max[i] : b->max[i];
        if (hi < lo)
            return 0;
        if (out != nullptr) {
            out->min[i] = lo;
            out->max[i] = hi;
        }
    }
    return 1;
}

int ag_box_translate(AG_BOX* box, const double* V, int n) {
    if (box == nullptr || V == nullptr || n <= 0 || box->min == nullptr || box->max == nullptr)
        return -1;
    ag_v_add(box->min, V, box->min, n);
    ag_v_add(box->max, V, box->max, n);
    return 0;
}

// P stays fixed while each limit moves to s times its distance from P. With P = 2 and s = 3, [2,
// 4] becomes [2, 8]. s must not be negative, or the lower limit ends up above the upper one.
int ag_box_scale(AG_BOX* box, const double* P, double s, int n) {
    if (box == nullptr || P == nullptr || n <= 0 || box->min == nullptr || box->max == nullptr)
        return -1;
    for (int i = 0; i < n; ++i) {
        box->min[i] = s * box->min[i] + (1 - s) * P[i];
        box->max[i] = s * box->max[i] + (1 - s) * P[i];
    }
    return 0;
}

// Needs a box of at least two coordinates. An invalid box, including a fresh one, is left as it
// is.
void ag_box_swap_uv(AG_BOX* box) {
    if (!ag_box_valid(box))
        return;
    double t = box->min[0];
    box->min[0] = box->min[1];
    box->min[1] = t;
    t = box->max[0];
    box->max[0] = box->max[1];
    box->max[1] = t;
}

void ag_box_center(const AG_BOX* box, double* out, int n) {
    ag_v_midpoint(box->min, box->max, out, n);
}

// Squared distance, 0 for a point inside or on the boundary. For the unit square and P = (4, 5)
// the gaps are 3 and 4, giving 25.
double ag_box_point_dist2(const AG_BOX* box, const double* P, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        double g = 0.0;
        if (P[i] < box->min[i])
            g = box->min[i] - P[i];
        else if (P[i] > box->max[i])
            g = P[i] - box->max[i];
        s += g * g;
    }
    return s;
}

int ag_box_near_point(const AG_BOX* box, const double* P, double tol2, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        double g = 0.0;
        if (P[i] < box->min[i])
            g = box->min[i] - P[i];
        else if (P[i] > box->max[i])
            g = P[i] - box->max[i];
        s += g * g;
        // The terms are never negative, so the sum cannot fall back under the limit and the rest
        // can be skipped. tol2 is a squared tolerance, and a distance exactly equal to it counts
        // as near.
        if (s > tol2)
            return 0;
    }
    return 1;
}

double ag_box_dist2(const AG_BOX* a, const AG_BOX* b, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        // For boxes with ordered limits at most one of the two gaps is positive; g stays 0 where
        // the ranges overlap or touch.
        double g = 0.0;
        if (b->min[i] > a->max[i])
            g = b->min[i] - a->max[i];
        else if (a->min[i] > b->max[i])
            g = a->min[i] - b->max[i];
        s += g * g;
    }
    return s;
}

// Squared upper bound on the distance between a point of a and a point of b. For [0, 1] and [3, 5]
// the differences are -2 and 5, giving 25.
double ag_box_max_dist2(const AG_BOX* a, const AG_BOX* b, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        double d1 = a->max[i] - b->min[i];
        double d2 = b->max[i] - a->min[i];
        double d = d1 > d2 ? d1 : d2;
        s += d * d;
    }
    return s;
}

// Tries all 4 or 8 corners; other dimensions return with out untouched, as q holds three values.
// out must not be the same array as P, because P is still read after out is first written.
void ag_box_far_corner(const AG_BOX* box, const double* P, double* out, int n) {
    if (n != 2 && n != 3)
        return;
    double best = -1.0;
    int corners = 1 << n;
    for (int c = 0; c < corners; ++c) {
        double q[3], d2 = 0.0;
        for (int i = 0; i < n; ++i) {
            // The first coordinate varies slowest; each from upper to lower.
            int bit = (c >> (n - 1 - i)) & 1;
            q[i] = bit ? box->min[i] : box->max[i];
            d2 += (q[i] - P[i]) * (q[i] - P[i]);
        }
        // Starting from -1 means the first corner is taken even at distance 0. The strict
        // comparison keeps the earlier corner on a tie, so a P at the centre yields the all-upper
        // corner.
        if (d2 > best) {
            best = d2;
            ag_v_copy(q, out, n);
        }
    }
}

int ag_box_overlap(const AG_BOX* a, const AG_BOX* b, double tol, int n) {
    // Written as a negated condition so that a NaN limit counts as no overlap. A gap equal to tol
    // still overlaps.
    for (int i = 0; i < n; ++i)
        if (!(b->min[i] - a->max[i] <= tol && a->min[i] - b->max[i] <= tol))
            return 0;
    return 1;
}

// Tests a inside b, not the reverse; shared faces count as inside.
int ag_box_in_box(const AG_BOX* a, const AG_BOX* b, int n) {
    for (int i = 0; i < n; ++i)
        if (!(b->min[i] <= a->min[i] && a->max[i] <= b->max[i]))
            return 0;
    return 1;
}

int ag_box_contains_point(const double* P, const AG_BOX* box, int n) {
    for (int i = 0; i < n; ++i)
        if (!(box->min[i] <= P[i] && P[i] <= box->max[i]))
            return 0;
    return 1;
}

int ag_box_eq_tol(const AG_BOX* a, const AG_BOX* b, double tol, int n) {
    return ag_v_eq_tol_l1(a->min, b->min, tol, n) && ag_v_eq_tol_l1(a->max, b->max, tol, n) ? 1 : 0;
}

// For three coordinates only. The box is reduced to its centre c and half sizes h, and reach is
// the extent of the half sizes along N. For the box from 0 to 2 on each axis, N = (0, 0, 1) and a
// plane at z = 2.5, the offset is 1.5 against a reach of 1 + tol. N is not normalised, so tol is a
// true distance only for a unit N.
int ag_box_plane_test(const double* P, const double* N, const AG_BOX* box, double tol) {
    double c[3], h[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = (box->min[i] + box->max[i]) / 2;
        h[i] = box->max[i] - c[i];
    }
    double dist = ag_v_diff_dot(P, c, N, 3);
    double reach = std::fabs(N[0]) * h[0] + std::fabs(N[1]) * h[1] + std::fabs(N[2]) * h[2] + tol;
    return dist >= -reach && dist <= reach ? 1 : 0;
}

// Clips the segment's parameter range [0, 1] against the box, widened by tol, one coordinate at a
// time. From (-1, 0.5) to (3, 0.5) against the unit square with tol 0, x narrows the range to
// [0.25, 0.5] and y leaves it alone, so the result is 1.
int ag_box_segment_test(const AG_BOX* box, const double* P0, const double* P1, int n, double tol) {
    double s0 = 0.0, s1 = 1.0;
    for (int i = 0; i < n; ++i) {
        double lo = box->min[i] - tol, hi = box->max[i] + tol;
        double a = P0[i], b = P1[i];
        // Both ends on or beyond the same side is a miss, so with tol 0 a segment lying in a face
        // does not count as a hit.
        if (lo >= a && lo >= b)
            return 0;
        if (a >= hi && b >= hi)
            return 0;
        double d = b - a;
        // A nearly constant coordinate has passed the side tests above and is left out of the
        // clipping, which avoids dividing by a tiny d.
        if (std::fabs(d) < AG_SQRT_EPS)
            continue;
        double u0 = (lo - a) / d, u1 = (hi - a) / d;
        // A segment running downwards meets the upper side first, so the two are swapped to keep
        // u0 as entry and u1 as exit.
        if (d < 0) {
            double t = u0;
            u0 = u1;
            u1 = t;
        }
        if (u0 > s1 || u1 < s0)
            return 0;
        s0 = u0 > s0 ? u0 : s0;
        s1 = u1 < s1 ? u1 : s1;
    }
    return 1;
}

// Returns 0 for a consistent box or a null one, and otherwise a code for the first problem: 1
// negative dimension, 2 or 3 an array present at dimension 0, 4 or 5 an array missing, 6 inverted
// limits. A fresh box gives 6.
int ag_box_check(const AG_BOX* box, int n) {
    if (box == nullptr)
        return 0;
    if (n < 0)
        return 1;
    if (n == 0) {
        if (box->min != nullptr)
            return 2;
        if (box->max != nullptr)
            return 3;
        return 0;
    }
    if (box->min == nullptr)
        return 4;
    if (box->max == nullptr)
        return 5;
    for (int i = 0; i < n; ++i)
        if (box->max[i] < box->min[i])
            return 6;
    return 0;
}

double ag_box_diag2(const AG_BOX* box, int n) {
    if (box == nullptr || box->min == nullptr || box->max == nullptr)
        return 0.0;
    return ag_v_dist2(box->min, box->max, n);
}

int ag_box_compare(const AG_BOX* a, const AG_BOX* b, int n) {
    if (n < 0)
        return 3;
    if (a == nullptr || b == nullptr || n == 0)
        return 0;
    // The tolerance is squared, so 1e-4 means one percent of a's diagonal: a diagonal of 10 allows
    // corners to differ by 0.1. Only a sets the scale, so swapping the arguments can change the
    // result.
    double tol2 = 1e-4 * ag_box_diag2(a, n);
    if (!ag_v_eq_tol2(a->min, b->min, tol2, n))
        return 4;
    if (!ag_v_eq_tol2(a->max, b->max, tol2, n))
        return 5;
    return 0;
}

int ag_box_print(const AG_BOX* box, int n) {
    if (box == nullptr) {
        ag_print_text("bounding box is NULL\n");
        return 0;
    }
    ag_print_text("bounding box min");
    if (box->min == nullptr)
        ag_print_text(" is NULL");
    else
        for (int i = 0; i < n; ++i)
            ag_printf(" %10g", box->min[i]);
    ag_print_text("\n");
    ag_print_text("             max");
    if (box->max == nullptr)
        ag_print_text(" is NULL");
    else
        for (int i = 0; i < n; ++i)
            ag_printf(" %10g", box->max[i]);
    ag_print_text("\n");
    return 0;
}

// A missing or incomplete box is written as a lone count of 0, which is a success. After a return
// of -1 part of the record may already be in the stream.
int ag_box_write(const AG_BOX* box, int n, void* stream) {
    if (stream == nullptr)
        return -1;
    int count = n;
    if (n < 0 || box == nullptr || box->min == nullptr || box->max == nullptr)
        count = 0;
    if (ag_fwrite_ints(&count, 1, stream) != 1)
        return -1;
    if (count == 0)
        return 0;
    if (ag_fwrite_doubles(box->min, count, stream) != count ||
        ag_fwrite_doubles(box->max, count, stream) != count)
        return -1;
    return 0;
}

namespace {

// Reads n lower and n upper coordinates into a new box; null on a short read.
AG_BOX* readCorners(void* stream, int n) {
    double* lower = ag_fread_doubles_new(static_cast<size_t>(n), stream);
    if (lower == nullptr)
        return nullptr;
    double* upper = ag_fread_doubles_new(static_cast<size_t>(n), stream);
    if (upper == nullptr) {
        ag_dbl_free(&lower, static_cast<size_t>(n));
        return nullptr;
    }
    // From here the arrays just read become the box's own, so no copy is made; until then each
    // failure path has to release them itself.
    auto* box = static_cast<AG_BOX*>(ag_alloc(sizeof(AG_BOX)));
    if (box == nullptr) {
        ag_dbl_free(&lower, static_cast<size_t>(n));
        ag_dbl_free(&upper, static_cast<size_t>(n));
        return nullptr;
    }
    box->min = lower;
    box->max = upper;
    return box;
}

} // namespace

// Null stands for both a stored empty box and a read failure; ag_box_read_owned tells the two
// apart.
AG_BOX* ag_box_read(void* stream) {
    int n = 0;
    if (ag_fread_ints(&n, 1, stream) != 1 || n <= 0)
        return nullptr;
    return readCorners(stream, n);
}

// A count of 0 succeeds with *out null. Any other count must equal n, since the caller will use
// the box with that dimension.
int ag_box_read_owned(void* stream, int n, AG_BOX** out) {
    *out = nullptr;
    int count = 0;
    if (ag_fread_ints(&count, 1, stream) != 1)
        return -1;
    if (count == 0)
        return 0;
    if (count != n)
        return -1;
    *out = readCorners(stream, n);
    return *out != nullptr ? 0 : -1;
}

// Only prints a message; no box or setting is changed.
void ag_set_box_init() {
    std::fputs("Should NOT be calling ag_set_box_init\n", stdout);
}
