/*
 * Evaluates a trimming edge, point and derivatives, by the method its tolerances call for: the 3-D
 * edge itself, a parameter curve carried through its surface, or the 3-D edge projected onto a
 * surface. ag_tedge_eval does the choosing: it maps t to the parameter curve, refines that with
 * ag_srf_uv_refine_on_curve, fills a grid of surface partials and hands it to ag_srf_curve_derivs
 * or ag_srf_foot_derivs. Those two work on truncated Taylor series, dividing derivatives by
 * factorials on the way in and multiplying on the way out. ag_ssx_curve_derivs solves a like
 * problem for the curve two surfaces share.
 */
#include "Components/Geometry/Projection/agTedgeEval.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivAlgebra.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

// Derivative lists carry at most this many orders; a request beyond it is
// refused rather than written past the local buffers.
constexpr int kMaxListOrder = 8;
constexpr int kMaxSeries = 5; // Taylor coefficients 0..4

using Vec3 = std::array<double, 3>;
using Series = std::array<double, kMaxSeries>; // scalar Taylor series
using VSeries = std::array<Vec3, kMaxSeries>;  // vector Taylor series

double fact(int n) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i)
        f *= i;
    return f;
}

// Collects up to count value pointers, stopping early at a null link or a node linked to itself. A
// short list gives a short vector, so callers compare the size before indexing.
std::vector<double*> listValues(AG_OUT_NODE* L, int count) {
    std::vector<double*> out;
    for (AG_OUT_NODE* n = L; n != nullptr && static_cast<int>(out.size()) < count; n = n->next) {
        out.push_back(n->value);
        if (n->next == L)
            break;
    }
    return out;
}

// Product of two scalar series truncated to degree n.
Series mul(const Series& a, const Series& b, int n) {
    Series c{};
    for (int i = 0; i <= n; ++i)
        for (int j = 0; i + j <= n; ++j)
            c[static_cast<size_t>(i + j)] += a[static_cast<size_t>(i)] * b[static_cast<size_t>(j)];
    return c;
}

// F(u0 + du(t), v0 + dv(t)) as a series to degree n, from the partials
// F_ab = grid(a + su, b + sv) (su, sv shift to Su or Sv); du, dv have no
// constant term.
VSeries compose(AG_DERIV_NODE* Z, int su, int sv, const Series& du, const Series& dv, int n,
                int dim) {
    // Uses the Taylor sum of F_ab / (a! b!) du^a dv^b. Since du and dv start at degree 1, the
    // product starts at degree a + b, so terms with a + b > n cannot reach the result. With du =
    // 2t and F_uu = 3, the a = 2 term adds 3 * 4 / 2 = 6 to the t^2 coefficient.
    VSeries out{};
    std::array<Series, kMaxSeries> pu{}, pv{};
    pu[0][0] = pv[0][0] = 1.0;
    for (int a = 1; a <= n; ++a) {
        pu[static_cast<size_t>(a)] = mul(pu[static_cast<size_t>(a - 1)], du, n);
        pv[static_cast<size_t>(a)] = mul(pv[static_cast<size_t>(a - 1)], dv, n);
    }
    for (int a = 0; a <= n; ++a)
        for (int b = 0; a + b <= n; ++b) {
            const double* F = ag_deriv_grid_value(Z, a + su, b + sv);
            if (F == nullptr)
                continue;
            const Series term = mul(pu[static_cast<size_t>(a)], pv[static_cast<size_t>(b)], n);
            const double c = 1.0 / (fact(a) * fact(b));
            for (int i = 0; i <= n; ++i)
                for (int d = 0; d < dim; ++d)
                    out[static_cast<size_t>(i)][static_cast<size_t>(d)] +=
                        c * term[static_cast<size_t>(i)] * F[d];
        }
    return out;
}

double dot3(const Vec3& a, const Vec3& b, int dim) {
    double s = 0.0;
    for (int d = 0; d < dim; ++d)
        s += a[static_cast<size_t>(d)] * b[static_cast<size_t>(d)];
    return s;
}

// 4 x 4 system by elimination with partial pivoting; false when singular.
bool solve4(double A[4][4], const double* rhs, double* x) {
    double M[4][5];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            M[i][j] = A[i][j];
        M[i][4] = rhs[i];
    }
    // The pivot limit scales with the largest entry, so multiplying the whole matrix by a constant
    // does not change the verdict. The negated test below also turns away an all-zero matrix and
    // NaN pivots.
    double scale = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            scale = std::max(scale, std::fabs(A[i][j]));
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(M[r][c]) > std::fabs(M[p][c]))
                p = r;
        if (!(std::fabs(M[p][c]) > 1e-14 * scale))
            return false;
        for (int j = 0; j < 5; ++j)
            std::swap(M[c][j], M[p][j]);
        // Clears the column above the pivot as well as below, which leaves a diagonal matrix and
        // needs no back substitution.
        for (int r = 0; r < 4; ++r) {
            if (r == c)
                continue;
            const double f = M[r][c] / M[c][c];
            for (int j = c; j < 5; ++j)
                M[r][j] -= f * M[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        x[i] = M[i][4] / M[i][i];
    return true;
}

AG_SURFACE* surfaceOf(AG_TEDGE* te) {
    AG_FACE* f = te != nullptr && te->owner != nullptr ? te->owner->owner : nullptr;
    auto* s = f != nullptr ? static_cast<AG_SURFACE*>(f->srf) : nullptr;
    return s != nullptr && s->id == AG_SURFACE_ID ? s : nullptr;
}

AG_CURVE* pedgeOf(AG_TEDGE* te) {
    auto* c = te != nullptr ? static_cast<AG_CURVE*>(te->pedge) : nullptr;
    return c != nullptr && c->id == AG_CURVE_ID && c->bs0 != nullptr ? c : nullptr;
}

// A local derivative list of n + 1 entries over caller storage.
struct LocalList {
    // The nodes hold raw pointers into both vectors. Copying a LocalList would leave the copy
    // pointing at the original's storage, so it is passed by reference, and neither vector may be
    // resized.
    std::vector<AG_OUT_NODE> nodes;
    std::vector<std::array<double, 3>> values;
    explicit LocalList(int n)
        : nodes(static_cast<size_t>(n + 1)), values(static_cast<size_t>(n + 1)) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            values[i] = {0, 0, 0};
            nodes[i].value = values[i].data();
            nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
            nodes[i].prev = i > 0 ? &nodes[i - 1] : nullptr;
        }
    }
    AG_OUT_NODE* head() { return nodes.data(); }
    double* at(int i) { return values[static_cast<size_t>(i)].data(); }
};

// Point and nd derivatives of a curve object into the list's first entries.
bool evalCurve(double t, void* curve, int nd, LocalList& L) {
    std::vector<double*> out;
    for (int i = 0; i <= nd; ++i)
        out.push_back(L.at(i));
    auto* c = static_cast<AG_CURVE*>(curve);
    if (c != nullptr && c->id == AG_CURVE_ID)
        return ag_curve_eval_sided(t, c, 1, nd, out.data()) >= 0;
    return ag_eval(t, curve, 1, nd, out.data()) >= 0;
}

// Surface partials up to total order n at (u, v) into a grid record.
bool evalSurface(AG_SURFACE* srf, double u, double v, int n, AG_DERIV_REC5& rec,
                 AG_DERIV_NODE*& grid) {
    // Zeroed before the evaluation so that partials the evaluator leaves unwritten read as zero
    // rather than as stack contents.
    grid = ag_deriv_rec5_init(&rec);
    for (auto& row : rec.d)
        for (auto& x : row)
            x[0] = x[1] = x[2] = 0.0;
    return grid != nullptr && ag_srf_eval_derivs(u, v, n, n, srf, grid) >= 0;
}

} // namespace

// The order of the tests is the preference: an exact 3-D edge (1), the edge's own exact parameter
// curve (2), the twin's (3), then projection onto this face (4), onto the twin's face (5) or work
// with both faces (6). Exact means a tolerance of precisely 0.0. An edge with e_tol 1e-4, pe_tol
// 1e-4 and a twin whose pe_tol is 0 gives 3. A null edge gives 0.
int ag_tedge_exact_kind(AG_TEDGE* te) {
    if (te == nullptr)
        return 0;
    AG_TEDGE* edgeOwner = te->edge != nullptr ? te : te->twin;
    if (edgeOwner != nullptr && edgeOwner->e_tol == 0.0)
        return 1;
    if (te->pe_tol == 0.0)
        return 2;
    if (te->twin == nullptr)
        return 4;
    if (te->twin->pe_tol == 0.0)
        return 3;
    if (surfaceOf(te->twin) == nullptr)
        return 4;
    if (surfaceOf(te) == nullptr)
        return 5;
    return te->gcon != 0 ? 4 : 6;
}

// Entries above order 4 are set to zero, since the series stop there. For u = t^2 at t = 0 the
// second derivative 2 becomes the coefficient 1, and the result's second-order entry comes back as
// 2! * S_u = 2 S_u. V's entry 0 is not used: Z must already be taken at that (u, v).
void ag_srf_curve_derivs(AG_OUT_NODE* V, AG_DERIV_NODE* Z, AG_OUT_NODE* R, int k, int dim) {
    if (V == nullptr || Z == nullptr || R == nullptr || k < 0 || dim < 1 || dim > 3)
        return;
    const std::vector<double*> v = listValues(V, k + 1);
    const std::vector<double*> r = listValues(R, k + 1);
    const int n = std::min(k, kMaxSeries - 1);
    Series du{}, dv{};
    for (int i = 1; i <= n && i < static_cast<int>(v.size()); ++i) {
        du[static_cast<size_t>(i)] = v[static_cast<size_t>(i)][0] / fact(i);
        dv[static_cast<size_t>(i)] = v[static_cast<size_t>(i)][1] / fact(i);
    }
    const VSeries S = compose(Z, 0, 0, du, dv, n, dim);
    for (int i = 0; i < static_cast<int>(r.size()); ++i)
        for (int d = 0; d < dim; ++d)
            r[static_cast<size_t>(i)][d] =
                i <= n ? fact(i) * S[static_cast<size_t>(i)][static_cast<size_t>(d)] : 0.0;
}

// Finds how the foot of a moving curve point travels over the surface. W = S - C must stay normal
// to S_u and S_v; writing that as two power series gives one 2 x 2 system per order, solved from
// low to high. Z must be taken at the foot of C's point and should reach order k + 1, because S_u
// and S_v are expanded to degree k. Returns 2 for k above 3, 1 for missing data or a singular
// system, 0 otherwise.
int ag_srf_foot_derivs(AG_OUT_NODE* C, AG_DERIV_NODE* Z, AG_OUT_NODE* params, AG_OUT_NODE* foot,
                       AG_OUT_NODE* diff, int k) {
    if (k > 3)
        return 2;
    if (C == nullptr || Z == nullptr || k < 0)
        return 1;
    const int dim = 3;
    const std::vector<double*> c = listValues(C, k + 1);
    if (static_cast<int>(c.size()) < k + 1)
        return 1;
    VSeries Cs{};
    for (int i = 0; i <= k; ++i)
        for (int d = 0; d < dim; ++d)
            Cs[static_cast<size_t>(i)][static_cast<size_t>(d)] =
                c[static_cast<size_t>(i)][d] / fact(i);
    Series du{}, dv{};
    const double* S0 = ag_deriv_grid_value(Z, 0, 0);
    const double* Su0 = ag_deriv_grid_value(Z, 1, 0);
    const double* Sv0 = ag_deriv_grid_value(Z, 0, 1);
    const double* Suu = ag_deriv_grid_value(Z, 2, 0);
    const double* Suv = ag_deriv_grid_value(Z, 1, 1);
    const double* Svv = ag_deriv_grid_value(Z, 0, 2);
    if (S0 == nullptr || Su0 == nullptr || Sv0 == nullptr ||
        (k > 0 && (Suu == nullptr || Suv == nullptr || Svv == nullptr)))
        return 1;
    Vec3 W0{}, a{}, b{};
    for (int d = 0; d < dim; ++d) {
        W0[static_cast<size_t>(d)] = S0[d] - c[0][d];
        a[static_cast<size_t>(d)] = Su0[d];
        b[static_cast<size_t>(d)] = Sv0[d];
    }
    // The unknowns u_j and v_j enter coefficient j linearly. With them held at zero, r1 and r2
    // collect what the lower orders contribute, and the solve then cancels it. For S = (u, v, 0)
    // and C = (2t, 3t, 5), r1 = -2 and r2 = -3 with a unit matrix, so u_1 = 2 and v_1 = 3.
    for (int j = 1; j <= k; ++j) {
        // Coefficient j of (W . Su, W . Sv) with u_j = v_j = 0.
        du[static_cast<size_t>(j)] = dv[static_cast<size_t>(j)] = 0.0;
        const VSeries S = compose(Z, 0, 0, du, dv, j, dim);
        const VSeries Su = compose(Z, 1, 0, du, dv, j, dim);
        const VSeries Sv = compose(Z, 0, 1, du, dv, j, dim);
        VSeries W{};
        for (int i = 0; i <= j; ++i)
            for (int d = 0; d < dim; ++d)
                W[static_cast<size_t>(i)][static_cast<size_t>(d)] =
                    S[static_cast<size_t>(i)][static_cast<size_t>(d)] -
                    Cs[static_cast<size_t>(i)][static_cast<size_t>(d)];
        double r1 = 0.0, r2 = 0.0;
        for (int i = 0; i <= j; ++i) {
            r1 += dot3(W[static_cast<size_t>(i)], Su[static_cast<size_t>(j - i)], dim);
            r2 += dot3(W[static_cast<size_t>(i)], Sv[static_cast<size_t>(j - i)], dim);
        }
        // The second-partial terms added below account for the surface's curvature over the
        // distance W0; they vanish when the curve point lies on the surface.
        double m11 = dot3(a, a, dim), m12 = dot3(a, b, dim), m22 = dot3(b, b, dim);
        for (int d = 0; d < dim; ++d) {
            m11 += W0[static_cast<size_t>(d)] * Suu[d];
            m12 += W0[static_cast<size_t>(d)] * Suv[d];
            m22 += W0[static_cast<size_t>(d)] * Svv[d];
        }
        // A zero determinant means the conditions do not determine how the foot moves, as when the
        // point sits at a centre of curvature.
        const double det = m11 * m22 - m12 * m12;
        if (!(std::fabs(det) > 1e-300) || !std::isfinite(det))
            return 1;
        du[static_cast<size_t>(j)] = (-r1 * m22 + r2 * m12) / det;
        dv[static_cast<size_t>(j)] = (-r2 * m11 + r1 * m12) / det;
    }
    const VSeries S = compose(Z, 0, 0, du, dv, k, dim);
    const std::vector<double*> p = listValues(params, k + 1);
    const std::vector<double*> f = listValues(foot, k + 1);
    const std::vector<double*> w = listValues(diff, k + 1);
    for (int j = 0; j <= k; ++j) {
        // Entry 0 of params is left alone, as the base (u, v) is not passed in.
        if (j >= 1 && j < static_cast<int>(p.size())) {
            p[static_cast<size_t>(j)][0] = fact(j) * du[static_cast<size_t>(j)];
            p[static_cast<size_t>(j)][1] = fact(j) * dv[static_cast<size_t>(j)];
        }
        for (int d = 0; d < dim; ++d) {
            const double sj = fact(j) * S[static_cast<size_t>(j)][static_cast<size_t>(d)];
            if (j < static_cast<int>(f.size()))
                f[static_cast<size_t>(j)][d] = sj;
            if (j < static_cast<int>(w.size()))
                w[static_cast<size_t>(j)][d] = sj - c[static_cast<size_t>(j)][d];
        }
    }
    return 0;
}

// Derivatives of the curve where two surfaces meet, from the condition that both give the same
// point along it. The free speed is fixed by q: q . C' = 1 and q . C'' = 0, so with q the unit
// tangent, P receives the unit tangent and the curvature vector. Status 2 means k above 2, 1
// missing data or a singular system; entries finished before a failure stay written.
void ag_ssx_curve_derivs(AG_DERIV_NODE* Z1, AG_DERIV_NODE* Z2, AG_OUT_NODE* P, const double* q,
                         int k, int* status) {
    if (status != nullptr)
        *status = 0;
    if (k > 2) {
        if (status != nullptr)
            *status = 2;
        return;
    }
    const std::vector<double*> p = listValues(P, k + 1);
    const double* A = ag_deriv_grid_value(Z1, 0, 0);
    const double* B = ag_deriv_grid_value(Z2, 0, 0);
    if (p.empty() || A == nullptr || B == nullptr) {
        if (status != nullptr)
            *status = 1;
        return;
    }
    for (int d = 0; d < 3; ++d)
        p[0][d] = k == 0 ? 0.5 * (A[d] + B[d]) : A[d];
    if (k == 0)
        return;
    const double* Su1 = ag_deriv_grid_value(Z1, 1, 0);
    const double* Sv1 = ag_deriv_grid_value(Z1, 0, 1);
    const double* Su2 = ag_deriv_grid_value(Z2, 1, 0);
    const double* Sv2 = ag_deriv_grid_value(Z2, 0, 1);
    if (q == nullptr || Su1 == nullptr || Sv1 == nullptr || Su2 == nullptr || Sv2 == nullptr ||
        static_cast<int>(p.size()) < k + 1) {
        if (status != nullptr)
            *status = 1;
        return;
    }
    // The unknowns are the rates of u1, v1, u2 and v2. Three rows state S1' - S2' = 0 and the
    // fourth q . S1' = 1. Where the surfaces are tangent the first three rows have at most rank 2,
    // and solve4 refuses.
    double M[4][4];
    for (int d = 0; d < 3; ++d) {
        M[d][0] = Su1[d];
        M[d][1] = Sv1[d];
        M[d][2] = -Su2[d];
        M[d][3] = -Sv2[d];
    }
    M[3][0] = ag_v_dot(Su1, q, 3);
    M[3][1] = ag_v_dot(Sv1, q, 3);
    M[3][2] = M[3][3] = 0.0;
    const double rhs1[4] = {0, 0, 0, 1};
    double x[4];
    if (!solve4(M, rhs1, x)) {
        if (status != nullptr)
            *status = 1;
        return;
    }
    for (int d = 0; d < 3; ++d)
        p[1][d] = x[0] * Su1[d] + x[1] * Sv1[d];
    if (k < 2)
        return;
    const double* Suu1 = ag_deriv_grid_value(Z1, 2, 0);
    const double* Suv1 = ag_deriv_grid_value(Z1, 1, 1);
    const double* Svv1 = ag_deriv_grid_value(Z1, 0, 2);
    const double* Suu2 = ag_deriv_grid_value(Z2, 2, 0);
    const double* Suv2 = ag_deriv_grid_value(Z2, 1, 1);
    const double* Svv2 = ag_deriv_grid_value(Z2, 0, 2);
    if (Suu1 == nullptr || Suv1 == nullptr || Svv1 == nullptr || Suu2 == nullptr ||
        Suv2 == nullptr || Svv2 == nullptr) {
        if (status != nullptr)
            *status = 1;
        return;
    }
    // Differentiating S1' = S2' again leaves the same matrix for the second rates, with the
    // quadratic terms Q1 and Q2 moved to the right-hand side. The last row makes q . C'' zero.
    double Q1[3], Q2[3], rhs2[4];
    for (int d = 0; d < 3; ++d) {
        Q1[d] = x[0] * x[0] * Suu1[d] + 2 * x[0] * x[1] * Suv1[d] + x[1] * x[1] * Svv1[d];
        Q2[d] = x[2] * x[2] * Suu2[d] + 2 * x[2] * x[3] * Suv2[d] + x[3] * x[3] * Svv2[d];
        rhs2[d] = Q2[d] - Q1[d];
    }
    rhs2[3] = -ag_v_dot(q, Q1, 3);
    double y[4];
    if (!solve4(M, rhs2, y)) {
        if (status != nullptr)
            *status = 1;
        return;
    }
    for (int d = 0; d < 3; ++d)
        p[2][d] = y[0] * Su1[d] + y[1] * Sv1[d] + Q1[d];
}

// Takes Newton steps along the parameter curve to where its surface image crosses the plane
// through X normal to T. The return is 1 only when the image comes within tol of X itself. On 0,
// *s and uv still hold the last point evaluated, if there was one, and ag_tedge_eval goes on with
// it.
int ag_srf_uv_refine_on_curve(AG_SURFACE* srf, AG_CURVE* pedge, double* s, const double* X,
                              const double* T, double* uv, double* work, double tol) {
    if (srf == nullptr || pedge == nullptr || s == nullptr || X == nullptr || T == nullptr ||
        !std::isfinite(*s))
        return 0;
    double dom[2];
    if (ag_curve_domain(pedge, dom) != 0)
        return 0;
    if (!(tol > 0.0))
        tol = ag_tol_point;
    double x = std::fmin(std::fmax(*s, dom[0]), dom[1]);
    double left = 0.0;
    int met = 0;
    for (int it = 0; it < 20; ++it) {
        double q[2], dq[2], S[3], Su[3], Sv[3];
        if (ag_eval_deriv(x, pedge, q, dq) < 0 || ag_srf_point_deriv(q[0], q[1], srf, S, Su, Sv) < 0)
            return 0;
        if (uv != nullptr) {
            uv[0] = q[0];
            uv[1] = q[1];
        }
        double d[3], D[3];
        ag_v_sub(S, X, d, 3);
        left = ag_v_len(d, 3);
        *s = x;
        if (left <= tol) {
            met = 1;
            break;
        }
        for (int k = 0; k < 3; ++k)
            D[k] = dq[0] * Su[k] + dq[1] * Sv[k];
        // f is the offset from the plane, measured along T, and df its rate in x: at x = 1 with f
        // = 0.2 and df = 4 the next x is 0.95, clamped to the domain.
        const double f = ag_v_dot(d, T, 3), df = ag_v_dot(D, T, 3);
        if (!(std::fabs(df) > 0.0))
            break;
        const double next = std::fmin(std::fmax(x - f / df, dom[0]), dom[1]);
        // A negligible step ends the search, but not in the first round, where one more evaluation
        // is made. *s keeps the value last evaluated, so it stays in step with uv and left.
        if (std::fabs(next - x) <= ag_tol_param * (1.0 + std::fabs(x))) {
            x = next;
            if (it > 0)
                break;
        }
        x = next;
    }
    if (work != nullptr)
        *work = left;
    return met;
}

// Moves both (u, v) pairs until the two surfaces give one point near the plane through P normal to
// T. Each round intersects the two tangent planes with that plane and steps each surface towards
// the common point Q. The pairs are changed in place, possibly also when the return is 0.
int ag_tedge_uv_pair_refine(AG_SURFACE* A, AG_SURFACE* B, double* uvA, double* uvB,
                            const double* P, const double* T, double tol) {
    if (A == nullptr || B == nullptr || uvA == nullptr || uvB == nullptr || P == nullptr ||
        T == nullptr)
        return 0;
    if (!(tol > 0.0))
        tol = ag_tol_point;
    double dA[4], dB[4];
    if (ag_domain(A, dA) != 0 || ag_domain(B, dB) != 0)
        return 0;
    for (int it = 0; it < 17; ++it) {
        double SA[3], SuA[3], SvA[3], NA[3], SB[3], SuB[3], SvB[3], NB[3];
        if (ag_srf_point_frame(uvA[0], uvA[1], A, SA, SuA, SvA, NA) < 0 ||
            ag_srf_point_frame(uvB[0], uvB[1], B, SB, SuB, SvB, NB) < 0)
            return 0;
        // The first round skips this exit, so a step towards the plane through P is tried even
        // when the surfaces already agree.
        if (ag_v_dist2(SA, SB, 3) <= tol * tol && it > 0)
            return 1;
        // The point where both tangent planes meet the plane normal to T.
        const double M[3][3] = {{NA[0], NA[1], NA[2]}, {NB[0], NB[1], NB[2]}, {T[0], T[1], T[2]}};
        const double r[3] = {ag_v_dot(NA, SA, 3), ag_v_dot(NB, SB, 3), ag_v_dot(T, P, 3)};
        const double det = M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) -
                           M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                           M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
        if (!(std::fabs(det) > ag_eps))
            return 0;
        double Q[3];
        for (int c = 0; c < 3; ++c) {
            double Mc[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    Mc[i][j] = j == c ? r[i] : M[i][j];
            Q[c] = (Mc[0][0] * (Mc[1][1] * Mc[2][2] - Mc[1][2] * Mc[2][1]) -
                    Mc[0][1] * (Mc[1][0] * Mc[2][2] - Mc[1][2] * Mc[2][0]) +
                    Mc[0][2] * (Mc[1][0] * Mc[2][1] - Mc[1][1] * Mc[2][0])) /
                   det;
        }
        for (int w = 0; w < 2; ++w) {
            const double* S = w == 0 ? SA : SB;
            const double* Su = w == 0 ? SuA : SuB;
            const double* Sv = w == 0 ? SvA : SvB;
            const double* d = w == 0 ? dA : dB;
            double* uv = w == 0 ? uvA : uvB;
            double e[3];
            ag_v_sub(Q, S, e, 3);
            // Least-squares solution of Su du + Sv dv = Q - S. With Su = (2, 0, 0), Sv = (0, 1, 0)
            // and Q - S = (0.4, 0.3, 0) the steps are du = 0.2 and dv = 0.3.
            const double a = ag_v_dot(Su, Su, 3), b = ag_v_dot(Su, Sv, 3), c = ag_v_dot(Sv, Sv, 3);
            const double r0 = ag_v_dot(e, Su, 3), r1 = ag_v_dot(e, Sv, 3);
            const double dt = a * c - b * b;
            if (!(std::fabs(dt) > ag_eps * a * c))
                return 0;
            uv[0] = std::fmin(std::fmax(uv[0] + (r0 * c - r1 * b) / dt, d[0]), d[2]);
            uv[1] = std::fmin(std::fmax(uv[1] + (r1 * a - r0 * b) / dt, d[1]), d[3]);
        }
    }
    // The last round moved the pairs after its test, so they are measured once more.
    double SA[3], SB[3];
    return ag_srf_point(uvA[0], uvA[1], A, SA) >= 0 && ag_srf_point(uvB[0], uvB[1], B, SB) >= 0 &&
                   ag_v_dist2(SA, SB, 3) <= tol * tol
               ? 1
               : 0;
}

// The sign of method tells what t is for methods 2 and 3: negative, a parameter of the 3-D edge;
// positive, a parameter of the parameter curve itself. Zero picks the method by tolerance, in the
// negative form. R receives the point and k derivatives; with R null only the point is computed,
// to serve the side outputs. Status 1 is a missing part or a failed evaluation, 3 an unknown
// method, 4 an order out of range or a list too short; the derivative helpers may add codes of
// their own.
void ag_tedge_eval(double t, int k, AG_TEDGE* te, int method, AG_OUT_NODE* R, double* uvA,
                   double* uvB, double* paramA, double* paramB, int* status, int* zeroTangent) {
    int localStatus = 0, localFlag = 0;
    int& st = status != nullptr ? *status : localStatus;
    int& zt = zeroTangent != nullptr ? *zeroTangent : localFlag;
    st = 0;
    zt = 0;
    if (te == nullptr || !std::isfinite(t)) {
        st = 1;
        return;
    }
    LocalList pointOnly(0);
    if (R == nullptr) {
        R = pointOnly.head();
        k = 0;
    }
    if (k < 0 || k > kMaxListOrder) {
        st = 4;
        return;
    }
    if (method == 0)
        method = -ag_tedge_exact_kind(te);
    const int am = method < 0 ? -method : method;
    if (am < 1 || am > 6) {
        st = 3;
        return;
    }
    if ((am == 4 || am == 5) && k > 3) {
        st = 4;
        return;
    }
    void* E = ag_tedge_edge(te);
    const std::vector<double*> r = listValues(R, k + 1);
    if (static_cast<int>(r.size()) < k + 1) {
        st = 4;
        return;
    }
    // One order more than asked, and at least the first derivative, which the tangent test needs.
    const int k1 = std::max(1, k + 1);
    bool answeredA = false, answeredB = false, answeredPA = false, answeredPB = false;
    LocalList Ed(k1);
    // Fills Ed. It also returns false when ag_v_unit_or_axis raises the zero-tangent flag; status
    // then stays 0 and R is unwritten, so callers have to look at zeroTangent as well.
    auto evalEdge = [&]() -> bool {
        if (E == nullptr || !evalCurve(t, E, std::min(k1, kMaxListOrder), Ed)) {
            st = 1;
            return false;
        }
        double T[3];
        ag_v_unit_or_axis(Ed.at(1), T, 3, &zt);
        return zt == 0;
    };
    if (am == 1) {
        if (E == nullptr) {
            st = 1;
            return;
        }
        LocalList L(k);
        if (!evalCurve(t, E, k, L)) {
            st = 1;
            return;
        }
        for (int i = 0; i <= k; ++i)
            for (int d = 0; d < 3; ++d)
                r[static_cast<size_t>(i)][d] = L.at(i)[d];
    } else if (am == 2 || am == 3 || am == 6) {
        AG_TEDGE* side = am == 3 ? te->twin : te;
        AG_SURFACE* srf = surfaceOf(side);
        AG_CURVE* pc = pedgeOf(side);
        if (am == 6) {
            // Both faces' (u, v) at E(t), then the edge as a smooth one.
            if (!evalEdge())
                return;
            double Tu[3];
            int tz = 0;
            ag_v_unit_or_axis(Ed.at(1), Tu, 3, &tz);
            double uvs[2][2] = {{0, 0}, {0, 0}};
            bool have[2] = {false, false};
            for (int w = 0; w < 2; ++w) {
                AG_TEDGE* s = w == 0 ? te : te->twin;
                AG_SURFACE* S = surfaceOf(s);
                AG_CURVE* c = pedgeOf(s);
                if (S == nullptr || c == nullptr)
                    continue;
                double prm = 0.0, P2[2];
                if (ag_tedge_pedge_params(te, t, w == 0 ? &prm : nullptr,
                                          w == 1 ? &prm : nullptr) != 0 ||
                    ag_eval_point(prm, c, P2) < 0)
                    continue;
                uvs[w][0] = P2[0];
                uvs[w][1] = P2[1];
                (void)ag_srf_uv_refine_on_curve(S, c, &prm, Ed.at(0), Tu, uvs[w], nullptr,
                                                ag_tol_point);
                have[w] = true;
            }
            // The two (u, v) brought to one point of both surfaces.
            if (have[0] && have[1])
                (void)ag_tedge_uv_pair_refine(surfaceOf(te), surfaceOf(te->twin), uvs[0], uvs[1],
                                              Ed.at(0), Tu, ag_tol_point);
            for (int w = 0; w < 2; ++w) {
                double* uv = w == 0 ? uvA : uvB;
                if (uv != nullptr && have[w]) {
                    uv[0] = uvs[w][0];
                    uv[1] = uvs[w][1];
                }
            }
            // With gcon at 1 ag_tedge_exact_kind cannot answer 6, so the nested call uses another
            // method and the recursion ends after one level. gcon is put back before that call.
            // The edge itself is altered between the two writes, so two threads must not evaluate
            // the same edge at once.
            const int saved = te->gcon;
            te->gcon = 1;
            const int again = ag_tedge_exact_kind(te);
            te->gcon = saved;
            ag_tedge_eval(t, k, te, again == 6 ? -4 : -again, R, nullptr, nullptr, paramA, paramB,
                          &st, &zt);
            return;
        }
        if (srf == nullptr || pc == nullptr) {
            st = 1;
            return;
        }
        double s = t;
        if (method < 0) {
            if (!evalEdge())
                return;
            if (ag_tedge_pedge_params(te, t, am == 2 ? &s : nullptr, am == 3 ? &s : nullptr) != 0) {
                st = 1;
                return;
            }
            double Tu[3], q[2];
            int tz = 0;
            ag_v_unit_or_axis(Ed.at(1), Tu, 3, &tz);
            (void)ag_srf_uv_refine_on_curve(srf, pc, &s, Ed.at(0), Tu, q, nullptr, ag_tol_point);
            double*& pOut = am == 2 ? paramA : paramB;
            if (pOut != nullptr)
                *pOut = s;
            (am == 2 ? answeredPA : answeredPB) = true;
        }
        const int kk = std::min(k, kMaxListOrder);
        LocalList V(kk);
        if (!evalCurve(s, pc, kk, V)) {
            st = 1;
            return;
        }
        AG_DERIV_REC5 rec;
        AG_DERIV_NODE* grid = nullptr;
        // Order 4 is the highest the series in ag_srf_curve_derivs can use.
        if (!evalSurface(srf, V.at(0)[0], V.at(0)[1], std::min(kk, 4), rec, grid)) {
            st = 1;
            return;
        }
        double* uvOut = am == 2 ? uvA : uvB;
        if (uvOut != nullptr) {
            uvOut[0] = V.at(0)[0];
            uvOut[1] = V.at(0)[1];
        }
        (am == 2 ? answeredA : answeredB) = true;
        if (method > 0) {
            ag_srf_curve_derivs(V.head(), grid, R, k, 3);
        } else {
            // These derivatives are by the parameter-curve parameter s. A bare point needs no
            // change; otherwise ag_deriv_list_reparam gets the edge's derivatives in Ed to restate
            // them by t.
            LocalList local(k);
            ag_srf_curve_derivs(V.head(), grid, local.head(), k, 3);
            if (k == 0) {
                for (int d = 0; d < 3; ++d)
                    r[0][d] = local.at(0)[d];
            } else {
                int rs = 0;
                ag_deriv_list_reparam(local.head(), Ed.head(), R, k, 3, 1, &rs);
                if (rs != 0) {
                    st = rs;
                    return;
                }
            }
        }
    } else {
        // Methods 4 and 5: the 3-D edge projected onto a surface.
        AG_TEDGE* side = am == 5 ? te->twin : te;
        AG_SURFACE* srf = surfaceOf(side);
        AG_CURVE* pc = pedgeOf(side);
        if (srf == nullptr || pc == nullptr) {
            st = 1;
            return;
        }
        if (!evalEdge())
            return;
        double s = 0.0, P2[2];
        if (ag_tedge_pedge_params(te, t, am == 4 ? &s : nullptr, am == 5 ? &s : nullptr) != 0) {
            st = 1;
            return;
        }
        {
            double Tu[3];
            int tz = 0;
            ag_v_unit_or_axis(Ed.at(1), Tu, 3, &tz);
            (void)ag_srf_uv_refine_on_curve(srf, pc, &s, Ed.at(0), Tu, P2, nullptr, ag_tol_point);
        }
        // Evaluated again at s because the refinement can return before it has written P2.
        if (ag_eval_point(s, pc, P2) < 0) {
            st = 1;
            return;
        }
        (am == 4 ? answeredPA : answeredPB) = true;
        if (double* pOut = am == 4 ? paramA : paramB; pOut != nullptr)
            *pOut = s;
        // The parameter-curve point is only the start; ag_srf_project_local moves (u, v) towards
        // the foot of the edge point, where the partials are then taken.
        double u = P2[0], v = P2[1];
        (void)ag_srf_project_local(srf, Ed.at(0), &u, &v, nullptr, ag_tol_point);
        if (double* uvOut = am == 4 ? uvA : uvB; uvOut != nullptr) {
            uvOut[0] = u;
            uvOut[1] = v;
        }
        (am == 4 ? answeredA : answeredB) = true;
        AG_DERIV_REC5 rec;
        AG_DERIV_NODE* grid = nullptr;
        // One order above k, since the foot system expands S_u and S_v to degree k.
        if (!evalSurface(srf, u, v, k + 1, rec, grid)) {
            st = 1;
            return;
        }
        const int fs = ag_srf_foot_derivs(Ed.head(), grid, nullptr, R, nullptr, k);
        if (fs != 0) {
            st = fs;
            return;
        }
    }
    // Side outputs the method did not answer.
    for (int w = 0; w < 2; ++w) {
        // This loop is reached only after R has its point, which the projection below reads as
        // r[0]. A side without a parameter curve, or whose parameter cannot be found, leaves its
        // outputs untouched.
        AG_TEDGE* s = w == 0 ? te : te->twin;
        double* prmOut = w == 0 ? paramA : paramB;
        double* uvOut = w == 0 ? uvA : uvB;
        const bool needP = prmOut != nullptr && !(w == 0 ? answeredPA : answeredPB);
        const bool needUv = uvOut != nullptr && !(w == 0 ? answeredA : answeredB);
        AG_CURVE* c = pedgeOf(s);
        if ((!needP && !needUv) || c == nullptr)
            continue;
        double prm = 0.0;
        if (ag_tedge_pedge_params(te, t, w == 0 ? &prm : nullptr, w == 1 ? &prm : nullptr) != 0)
            continue;
        if (needP)
            *prmOut = prm;
        double P2[2];
        if (needUv && ag_eval_point(prm, c, P2) >= 0) {
            uvOut[0] = P2[0];
            uvOut[1] = P2[1];
            if (AG_SURFACE* S = surfaceOf(s); S != nullptr)
                (void)ag_srf_project_local(S, r[0], &uvOut[0], &uvOut[1], nullptr, ag_tol_point);
        }
    }
}
