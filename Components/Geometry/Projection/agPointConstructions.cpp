/*
 * Computes centres of curvature from derivatives and least-squares planes through point sets. The
 * plane functions differ only in how they reach a point: each passes an index-to-point callable to
 * planeFit, which makes three passes over the points for centroid, second moments and residual. A
 * fit returns the root mean square distance to the plane, and 0.0 also on failure, so callers must
 * look at flag, which is then -1.
 */
#include "Components/Geometry/Projection/agPointConstructions.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agConicHelpers.h"

#include <cmath>
#include <utility>

namespace {

// Points reached one after another: an array of pointers or a node chain.
template <class Next>
double planeFit(int n, Next next, double* centroid, double* normal, int* flag) {
    *flag = -1;
    if (n < 1)
        return 0.0;
    double c[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const double* P = next(i);
        if (P == nullptr)
            return 0.0;
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(P[k]))
                return 0.0;
            c[k] += P[k];
        }
    }
    ag_v_scale(1.0 / n, c, c, 3);
    double mo[10] = {static_cast<double>(n), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Coordinates are taken relative to the centroid, which makes the first moments mo[1] to mo[3]
    // zero. Null and non-finite points were already turned away in the first pass.
    for (int i = 0; i < n; ++i) {
        const double* P = next(i);
        const double x = P[0] - c[0], y = P[1] - c[1], z = P[2] - c[2];
        mo[4] += x * x;
        mo[5] += y * y;
        mo[6] += z * z;
        mo[7] += y * z;
        mo[8] += x * z;
        mo[9] += x * y;
    }
    double e[3][3], mu[3];
    int status = 0;
    ag_principal_axes(mo, c, c, AG_EPS, e[0], e[1], e[2], &mu[0], &mu[1], &mu[2], &status);
    if (status != 0)
        return 0.0;
    // Each inertia moment sums the spreads along the other two axes, so this combination gives
    // twice the spread along one axis. Spreads 4, 1, 0 have moments 1, 4, 5 and yield 8, 2, 0;
    // fabs absorbs a slightly negative rounding result.
    double l[3] = {std::fabs(mu[1] + mu[2] - mu[0]), std::fabs(mu[0] + mu[2] - mu[1]),
                   std::fabs(mu[0] + mu[1] - mu[2])};
    int ax[3] = {0, 1, 2};
    // After both swaps l[2] is the smallest value and ax[2] its axis, which becomes the plane
    // normal.
    if (l[0] < l[1]) {
        std::swap(l[0], l[1]);
        std::swap(ax[0], ax[1]);
    }
    if (l[2] > l[1]) {
        std::swap(l[1], l[2]);
        std::swap(ax[1], ax[2]);
    }
    ag_v_copy(c, centroid, 3);
    ag_v_copy(e[ax[2]], normal, 3);
    *flag = l[1] * l[1] <= l[2] * l[0] ? 1 : 0;
    // The smallest spread is l[2] / 2 summed squared distances, but it comes
    // from a difference of inertia moments and loses half the digits; the
    // distances along the normal give the same measure in full precision.
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        double d[3];
        ag_v_sub(next(i), c, d, 3);
        const double h = ag_v_dot(d, normal, 3);
        sum += h * h;
    }
    return std::sqrt(sum / n);
}

} // namespace

// N is D2 without its part along D1, times |D1|^2. For D1 = (2, 0), D2 = (0, 4): d11 = 4, N = (0,
// 16), nn = 256, so the offset is (0, 1) and the radius 1. dim must not exceed 3, the size of the
// local arrays.
int ag_curvature_centre(const double* P, const double* D1, const double* D2, double* centre,
                        double* radius, int dim) {
    const double d11 = ag_v_dot(D1, D1, dim), d12 = ag_v_dot(D1, D2, dim);
    double N[3];
    ag_v_combine(d11, D2, -d12, D1, N, dim);
    const double nn = ag_v_dot(N, N, dim);
    // The squared radius is d11^4 / nn, so this treats a radius above about 3.2e7 as straight and
    // returns without writing centre or radius.
    if (nn * 1e15 < d11 * d11 * d11 * d11)
        return 1;
    if (nn > 0) {
        double off[3];
        ag_v_scale(d11 * d11 / nn, N, off, dim);
        *radius = ag_v_len(off, dim);
        ag_v_add(P, off, centre, dim);
        return 0;
    }
    *radius = 0.0;
    // Reached when D1 vanishes: no direction exists, and the point itself serves as centre with
    // radius 0.
    ag_v_copy(P, centre, dim);
    return 2;
}

int ag_spline_curvature_centre(AG_SPLINE* bs, double t, double* centre, double* radius) {
    // Code 3 stays apart from the 0 to 2 of ag_curvature_centre, whose result is passed on
    // unchanged.
    if (bs == nullptr || bs->dim < 1 || bs->dim > 3)
        return 3;
    double P[3], D1[3], D2[3];
    if (ag_eval_deriv2(t, bs, P, D1, D2) < 0)
        return 3;
    return ag_curvature_centre(P, D1, D2, centre, radius, bs->dim);
}

double ag_points_plane_fit(int n, const double* const* points, double* centroid, double* normal,
                           int* flag) {
    if (points == nullptr) {
        *flag = -1;
        return 0.0;
    }
    return planeFit(
        n, [points](int i) { return points[i]; }, centroid, normal, flag);
}

double ag_point_nodes_plane_fit(int n, AG_PNODE* first, double* centroid, double* normal,
                                int* flag) {
    // The chain must hold n nodes; they are walked once into a table.
    int have = 0;
    // Counting stops at n, so a longer or circular chain is fine and only its first n nodes are
    // used.
    for (AG_PNODE* p = first; p != nullptr && have < n; p = p->next)
        ++have;
    if (have < n || n < 1) {
        *flag = -1;
        return 0.0;
    }
    AG_PNODE* cursor = first;
    int at = 0;
    // planeFit asks for rising indices within a pass, so the cursor moves at most one node per
    // call and rewinds only when a new pass starts at 0.
    auto next = [&](int i) {
        if (i < at) {
            cursor = first;
            at = 0;
        }
        while (at < i) {
            cursor = cursor->next;
            ++at;
        }
        return static_cast<const double*>(cursor->P);
    };
    return planeFit(n, next, centroid, normal, flag);
}

double ag_cp_list_plane_fit(AG_CP_LIST* list, double* centroid, double* normal, int* flag) {
    // The fit reads three coordinates from each point, so other dimensions are refused.
    if (list == nullptr || list->dim != 3) {
        *flag = -1;
        return 0.0;
    }
    return ag_point_nodes_plane_fit(list->n, list->cp1, centroid, normal, flag);
}
