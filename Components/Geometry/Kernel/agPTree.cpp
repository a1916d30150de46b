/*
 * Builds a binary tree over a curve's parameter range in which each node carries a capsule, a line
 * segment with a radius, bounding its piece of the curve. Splitting a node halves its interval,
 * creates two children and fills their capsules by cutting the curve's Bezier control polygon at
 * the middle. The containment and gap tests work on capsules alone, so callers can rule out pieces
 * without evaluating the curve. A node owns its capsule and is released only once it has no parent
 * and no references, so code that discards a child must clear its parent link first.
 */
#include "Components/Geometry/Kernel/agPTree.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <vector>

AG_PTREE_CAPSULE* ag_capsule_new() {
    auto* c = static_cast<AG_PTREE_CAPSULE*>(ag_alloc(sizeof(AG_PTREE_CAPSULE)));
    if (c != nullptr)
        *c = AG_PTREE_CAPSULE{};
    return c;
}

void ag_capsule_free(AG_PTREE_CAPSULE** cap) {
    ag_dealloc(cap, sizeof(AG_PTREE_CAPSULE));
}

// Copies into dst, or into a newly allocated capsule when dst is null, which the caller then owns.
// A null src returns dst untouched. Only the first dim coordinates are copied, at most 3; in an
// existing dst the others keep their old values.
AG_PTREE_CAPSULE* ag_capsule_copy(const AG_PTREE_CAPSULE* src, AG_PTREE_CAPSULE* dst, int dim) {
    if (src == nullptr)
        return dst;
    if (dst == nullptr)
        dst = ag_capsule_new();
    if (dst == nullptr)
        return nullptr;
    const int d = dim < 3 ? dim : 3;
    for (int i = 0; i < d; ++i) {
        dst->p[i] = src->p[i];
        dst->dir[i] = src->dir[i];
    }
    dst->len = src->len;
    dst->rad = src->rad;
    dst->bend = src->bend;
    return dst;
}

// The parent link is set here, but the parent's child pointers are not; the caller links those.
// The node gets its own capsule, copied from src or default, and if that allocation fails the node
// is released and null is returned.
AG_PTREE_NODE* ag_ptree_node_new(double t0, double t1, int refs, AG_PTREE_NODE* parent,
                                 const AG_PTREE_CAPSULE* src, int dim) {
    auto* node = static_cast<AG_PTREE_NODE*>(ag_alloc(sizeof(AG_PTREE_NODE)));
    if (node == nullptr)
        return nullptr;
    *node = AG_PTREE_NODE{t0, t1, refs, parent, nullptr, nullptr, nullptr};
    node->capsule = src != nullptr ? ag_capsule_copy(src, nullptr, dim) : ag_capsule_new();
    if (node->capsule == nullptr) {
        ag_dealloc(&node, sizeof(AG_PTREE_NODE));
        return nullptr;
    }
    return node;
}

// Does nothing while the node is referenced or still has a parent, and returns 0 in every case.
int ag_ptree_free(AG_PTREE_NODE** node) {
    if (node == nullptr || *node == nullptr)
        return 0;
    AG_PTREE_NODE* nd = *node;
    if (nd->refs != 0 || nd->parent != nullptr)
        return 0;
    for (AG_PTREE_NODE* child : {nd->child0, nd->child1}) {
        if (child == nullptr)
            continue;
        // Clearing the parent link lets the recursive call free the child. A child that still has
        // references survives as a detached root, to be freed by whoever holds it.
        child->parent = nullptr;
        AG_PTREE_NODE* c = child;
        ag_ptree_free(&c);
    }
    ag_capsule_free(&nd->capsule);
    ag_dealloc(node, sizeof(AG_PTREE_NODE));
    return 0;
}

namespace {

// Splits the control polygon P0..Pm (width values each) at u into left and
// right by de Casteljau.
void casteljau(std::vector<double>& pts, int m, int width, double u, std::vector<double>& left,
               std::vector<double>& right) {
    // Works on a copy, so pts stays intact. After round r, the first point of the shrinking
    // triangle is control point r of the left half and its last point is control point m - r of
    // the right half. One-dimensional points 0, 2, 0 cut at 0.5 give left 0, 1, 1 and right 1, 1,
    // 0.
    std::vector<double> tri = pts;
    left.assign(static_cast<size_t>((m + 1) * width), 0.0);
    right.assign(static_cast<size_t>((m + 1) * width), 0.0);
    for (int c = 0; c < width; ++c) {
        left[static_cast<size_t>(c)] = tri[static_cast<size_t>(c)];
        right[static_cast<size_t>(m * width + c)] = tri[static_cast<size_t>(m * width + c)];
    }
    for (int r = 1; r <= m; ++r) {
        for (int j = 0; j <= m - r; ++j)
            for (int c = 0; c < width; ++c) {
                size_t a = static_cast<size_t>(j * width + c);
                // Going upward in j allows the in-place update: the neighbour at j + 1 still holds
                // its value from the previous round.
                tri[a] = (1 - u) * tri[a] + u * tri[a + static_cast<size_t>(width)];
            }
        for (int c = 0; c < width; ++c) {
            left[static_cast<size_t>(r * width + c)] = tri[static_cast<size_t>(c)];
            right[static_cast<size_t>((m - r) * width + c)] =
                tri[static_cast<size_t>((m - r) * width + c)];
        }
    }
}

// Fits a capsule around the control points, whose convex hull contains the Bezier curve. The axis
// runs parallel to the chord from first to last point but is shifted sideways through the
// centroid. For (0,0), (1,1), (2,0) the centroid is (1,1/3), so the axis starts at (0,1/3) with
// length 2, radius 2/3 and bend 0.5.
void capsuleOf(const std::vector<double>& pts, int m, int dim, AG_PTREE_CAPSULE* cap) {
    const double* P0 = pts.data();
    const double* Pm = pts.data() + m * dim;
    double C[3] = {0, 0, 0};
    for (int i = 0; i < dim; ++i)
        C[i] = Pm[i] - P0[i];
    double L = ag_v_len(C, dim);
    for (int i = 0; i < 3; ++i) {
        cap->p[i] = i < dim ? P0[i] : 0.0;
        cap->dir[i] = 0.0;
    }
    cap->len = L;
    if (L < AG_EPS10) {
        cap->len = cap->rad = cap->bend = 0;
        cap->dir[0] = 1;
        return;
    }
    for (int i = 0; i < dim; ++i)
        cap->dir[i] = C[i] / L;
    // Two control points make a straight piece, so the chord itself is the capsule axis and needs
    // no radius.
    if (m == 1) {
        cap->rad = cap->bend = 0;
        return;
    }
    double G[3] = {0, 0, 0};
    for (int j = 0; j <= m; ++j)
        for (int i = 0; i < dim; ++i)
            G[i] += pts[static_cast<size_t>(j * dim + i)] / (m + 1);
    // Removes the centroid's component along the chord, so G lies level with P0. Axial positions
    // measured from G therefore start at 0 for P0 and end at L for the last point.
    double h = ag_v_diff_dot(G, P0, cap->dir, dim);
    for (int i = 0; i < dim; ++i)
        G[i] -= h * cap->dir[i];
    double r2 = ag_v_dist2(P0, G, dim);
    double lo = 0, hi = L, q = 1;
    bool monotone = true;
    double ePrev = ag_v_diff_dot(P0, G, cap->dir, dim);
    for (int k = 1; k <= m; ++k) {
        const double* Pk = pts.data() + k * dim;
        double e = ag_v_diff_dot(Pk, G, cap->dir, dim);
        if (k < m) {
            if (e > hi) {
                hi = e;
                monotone = false;
            }
            if (e < lo) {
                lo = e;
                monotone = false;
            }
        }
        // Squared distance from the axis line, by Pythagoras: the full squared distance to G less
        // the squared axial part.
        double d2 = ag_v_dist2(Pk, G, dim) - e * e;
        if (d2 > r2)
            r2 = d2;
        if (monotone) {
            if (e - ePrev <= -AG_EPS10) {
                monotone = false;
            } else {
                double leg2 = ag_v_dist2(Pk, Pk - dim, dim);
                if (leg2 > 0) {
                    // Squared cosine between this polygon leg and the chord. The smallest one is
                    // kept in q, so 1 - q is the squared sine of the steepest leg. Zero-length
                    // legs have no direction and are skipped.
                    double cos2 = (e - ePrev) * (e - ePrev) / leg2;
                    if (cos2 < q)
                        q = cos2;
                }
            }
        }
        ePrev = e;
    }
    for (int i = 0; i < dim; ++i)
        cap->p[i] = G[i];
    if (monotone) {
        cap->bend = 1 - q;
    } else {
        // A polygon that doubles back or overshoots the chord's ends gets bend 3, outside the 0 to
        // 1 range of the monotone case. Its axis is stretched to cover lo to hi, so the start
        // point moves by lo.
        cap->bend = 3;
        cap->len = hi - lo;
        for (int i = 0; i < dim; ++i)
            cap->p[i] = G[i] + lo * cap->dir[i];
    }
    cap->rad = std::sqrt(r2);
}

} // namespace

// Fills one capsule for each of the n consecutive intervals in t, which must hold n + 1 ascending
// parameters. The curve is taken as a single Bezier segment formed by the first m + 1 nodes. err
// is 1 for unusable input and 2 for a weight that is too small; capsules filled before an error 2
// keep their new contents.
void ag_spline_capsules(AG_SPLINE* bs, int n, const double* t, AG_PTREE_CAPSULE** caps, int* err) {
    if (err != nullptr)
        *err = 0;
    if (bs == nullptr || n < 1 || t == nullptr || caps == nullptr || bs->dim < 1 || bs->dim > 3 ||
        bs->node0 == nullptr || ag_spline_has_custom_eval(bs)) {
        int status = 0;
        ag_status(5010, 1, 904, 2, &status);
        if (err != nullptr)
            *err = 1;
        return;
    }
    const int m = bs->m, dim = bs->dim;
    const bool rational = bs->rat != 0;
    const int width = dim + (rational ? 1 : 0);
    std::vector<double> pts;
    AG_CNODE* nd = bs->node0;
    for (int j = 0; j <= m; ++j, nd = nd != nullptr ? nd->next : nullptr) {
        if (nd == nullptr || nd->Pw == nullptr) {
            if (err != nullptr)
                *err = 1;
            return;
        }
        for (int c = 0; c < width; ++c) {
            double v = nd->Pw[c];
            // With this storage kind the coordinates are not yet multiplied by their weight.
            // Subdivision of a rational curve is only exact on weighted coordinates, so they are
            // converted first.
            if (bs->rat == AG_RAT_WEIGHTED && c < dim)
                v *= nd->Pw[dim];
            pts.push_back(v);
        }
    }
    double a = 0, b = 1;
    if (bs->ctype != AG_CTYPE_BEZIER01) {
        a = ag_knot(bs->node0);
        b = ag_knot(bs->noden);
    }
    auto unit = [&](double x) { return b != a ? (x - a) / (b - a) : x; };
    std::vector<double> left, right;
    double done = unit(t[0]);
    // Cuts off the part before t[0], so from here on pts covers the curve from done to its end.
    if (done > 0) {
        casteljau(pts, m, width, done < 1 ? done : 1, left, right);
        pts = right;
    }
    for (int i = 0; i < n; ++i) {
        double next = unit(t[i + 1]);
        std::vector<double> piece;
        if (next < 1 && done < 1) {
            // Since pts spans only done to 1, the cut has to be rescaled to that rest. For t =
            // 0.25, 0.5, 1 on a unit range, the first cut falls at 0.25 / 0.75 = 1/3.
            casteljau(pts, m, width, (next - done) / (1 - done), left, right);
            piece = left;
            pts = right;
        } else {
            piece = pts;
        }
        std::vector<double> plain(static_cast<size_t>((m + 1) * dim));
        for (int j = 0; j <= m; ++j) {
            double w = rational ? piece[static_cast<size_t>(j * width + dim)] : 1.0;
            // The weight is a divisor below, and the convex hull property that makes the capsule a
            // bound needs positive weights.
            if (rational && w < AG_EPS10) {
                int status = 0;
                ag_status(5010, 2, 904, 2, &status);
                if (err != nullptr)
                    *err = 2;
                return;
            }
            for (int c = 0; c < dim; ++c)
                plain[static_cast<size_t>(j * dim + c)] =
                    piece[static_cast<size_t>(j * width + c)] / w;
        }
        // A null entry skips only the fitting; the cut above has still been made, so later
        // intervals stay aligned.
        if (caps[i] != nullptr)
            capsuleOf(plain, m, dim, caps[i]);
        done = next;
    }
}

void ag_ptree_payload_build(AG_SPLINE* bs, int n, const double* t, AG_PTREE_CAPSULE** caps,
                            int* err) {
    ag_spline_capsules(bs, n, t, caps, err);
}

// Turns a leaf into an inner node; a node that already has children is left alone with err 0. err
// is 1 when allocation fails, which leaves the node a leaf, and also when the capsules cannot be
// computed, in which case the children are already linked.
void ag_ptree_split(AG_PTREE_NODE* node, AG_SPLINE* bs, int* err) {
    if (err != nullptr)
        *err = 0;
    if (node == nullptr || node->child0 != nullptr)
        return;
    const int dim = bs != nullptr ? bs->dim : 3;
    const double mid = (node->t0 + node->t1) / 2;
    AG_PTREE_NODE* c0 = ag_ptree_node_new(node->t0, mid, 0, node, nullptr, dim);
    AG_PTREE_NODE* c1 = ag_ptree_node_new(mid, node->t1, 0, node, nullptr, dim);
    if (c0 == nullptr || c1 == nullptr) {
        if (c0 != nullptr) {
            // The child was created with its parent set, and the free routine refuses such nodes,
            // so the link has to go first.
            c0->parent = nullptr;
            ag_ptree_free(&c0);
        }
        if (c1 != nullptr) {
            c1->parent = nullptr;
            ag_ptree_free(&c1);
        }
        if (err != nullptr)
            *err = 1;
        return;
    }
    node->child0 = c0;
    node->child1 = c1;
    const double t[3] = {node->t0, mid, node->t1};
    AG_PTREE_CAPSULE* caps[2] = {c0->capsule, c1->capsule};
    int e = 0;
    ag_spline_capsules(bs, 2, t, caps, &e);
    if (e != 0 && err != nullptr)
        *err = 1;
}

// Clamps the projection of P to the axis segment and compares the distance with the radius
// enlarged by x, so the ends are round. With the axis from (0,0) to (2,0), radius 1 and P = (4,0),
// the nearest point is (2,0) at distance 2, so P counts as inside from x = 1. Unusable arguments
// give 0, the same as outside.
int ag_capsule_contains(const AG_PTREE_CAPSULE* cap, const double* P, double x, int dim) {
    if (cap == nullptr || P == nullptr || dim < 1 || dim > 3)
        return 0;
    double s = ag_v_diff_dot(P, cap->p, cap->dir, dim);
    double Q[3];
    for (int i = 0; i < dim; ++i)
        Q[i] = s >= 0 ? cap->p[i] + (s < cap->len ? s : cap->len) * cap->dir[i] : cap->p[i];
    return ag_v_dist(P, Q, dim) <= cap->rad + x ? 1 : 0;
}

int ag_ptree_capsule_test(const AG_PTREE_CAPSULE* cap, const double* P, double x, int dim) {
    return ag_capsule_contains(cap, P, x, dim);
}

// Distance between the two axis segments less both radii, or 0 when the capsules touch or overlap.
// It is a lower bound on the distance between anything they enclose: axes 5 apart with radii 1 and
// 2 give 2.
double ag_capsule_gap(const AG_PTREE_CAPSULE* a, const AG_PTREE_CAPSULE* b, int dim) {
    double s, t, s2, t2;
    int par, cnt;
    double d2 = ag_segments_closest(a->p, a->dir, a->len, b->p, b->dir, b->len, &s, &t, &s2, &t2,
                                    &par, &cnt, dim);
    double g = std::sqrt(d2) - a->rad - b->rad;
    return g > 0 ? g : 0.0;
}
