/*
 * Builds B-spline surfaces on the heap as linked node grids and supplies plain implementations of
 * the surface, point, list and topology routines that are reached through class records and the
 * ag_services table. Evaluation flattens a grid with fullOf into full knot vectors and homogeneous
 * control values, picks a span in each direction, and combines the basis derivatives in srfEvalAt;
 * projection, frames and boundary corners build on that result. SurfaceClass, PointClass and
 * TopologyClasses pass the records to their guards. SurfaceClass and TopologyClasses also save
 * ag_services, replace entries in it and restore the saved copy on destruction, so nested objects
 * have to be destroyed in reverse order of creation.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace agtest {

namespace {

// Number of doubles in one control point: the coordinates, plus one weight as soon as either
// direction is rational. With dim 3, ratu 1 and ratv 0 that is 4. Allocating, copying and freeing
// Pw all depend on the same count.
int widthOf(const AG_SURFACE* s) {
    return s->dim + (s->ratu != 0 || s->ratv != 0 ? 1 : 0);
}

// Nodes of the grid, column-major: nodes[c][r].
std::vector<std::vector<AG_SNODE*>> gridOf(const AG_SURFACE* s) {
    std::vector<std::vector<AG_SNODE*>> out;
    // A surface without a grid gives an empty result, so callers that index the first column need
    // node0 to be set.
    if (s->node0 == nullptr)
        return out;
    AG_SNODE* corner = s->node0;
    // node0 marks the start of the domain, not the corner of the grid: srfAlloc places mu - 1
    // columns and mv - 1 rows before it. Walking back in u and then in v brings those leading
    // knots into the result.
    while (corner->uprev != nullptr)
        corner = corner->uprev;
    while (corner->vprev != nullptr)
        corner = corner->vprev;
    for (AG_SNODE* c = corner; c != nullptr; c = c->unext) {
        std::vector<AG_SNODE*> col;
        for (AG_SNODE* r = c; r != nullptr; r = r->vnext)
            col.push_back(r);
        out.push_back(col);
    }
    return out;
}

// Creates a surface of degree mu by mv with nu by nv spans, or returns null when the dimension, a
// degree or a span count is below 1. Knots, coordinates and weights all start at zero, so they
// must be filled in before a rational surface is evaluated, which divides by the weight. Release
// the result with srfFree.
AG_SURFACE* srfAlloc(int dim, int stype, int mu, int mv, int nu, int nv, int ratu, int ratv,
                     int formu, int formv) {
    if (dim < 1 || mu < 1 || mv < 1 || nu < 1 || nv < 1)
        return nullptr;
    auto* s = static_cast<AG_SURFACE*>(ag_alloc(sizeof(AG_SURFACE)));
    *s = AG_SURFACE{};
    s->id = AG_SURFACE_ID;
    s->dim = dim;
    s->stype = stype;
    s->mu = mu;
    s->mv = mv;
    s->nu = nu;
    s->nv = nv;
    s->ratu = ratu;
    s->ratv = ratv;
    s->formu = formu;
    s->formv = formv;
    // A full knot vector has nu + 2 * mu + 1 entries; the grid leaves out the first and last,
    // which fullOf puts back. For mu = 3 and nu = 2 this gives 7 columns, of which the last 5 (nu
    // + mu) carry control points.
    const int cols = nu + 2 * mu - 1, rows = nv + 2 * mv - 1;
    const int width = widthOf(s);
    std::vector<double*> uCells(static_cast<size_t>(cols)), vCells(static_cast<size_t>(rows));
    // Each column shares a single u cell and each row a single v cell. Writing a knot through one
    // node therefore changes it for the whole line, and srfFree must release each cell exactly
    // once.
    for (auto& c : uCells)
        *(c = ag_dbl_alloc(1)) = 0.0;
    for (auto& c : vCells)
        *(c = ag_dbl_alloc(1)) = 0.0;
    std::vector<std::vector<AG_SNODE*>> g(static_cast<size_t>(cols),
                                          std::vector<AG_SNODE*>(static_cast<size_t>(rows)));
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            auto* nd = static_cast<AG_SNODE*>(ag_alloc(sizeof(AG_SNODE)));
            *nd = AG_SNODE{};
            nd->u = uCells[static_cast<size_t>(c)];
            nd->v = vCells[static_cast<size_t>(r)];
            // The first mu - 1 columns and mv - 1 rows hold knots only and keep a null Pw. The
            // copy routines test for that, and findPatch uses it to stop its walk back.
            if (c >= mu - 1 && r >= mv - 1) {
                nd->Pw = ag_dbl_alloc(static_cast<size_t>(width));
                std::fill(nd->Pw, nd->Pw + width, 0.0);
            }
            g[static_cast<size_t>(c)][static_cast<size_t>(r)] = nd;
        }
    // Linking needs a second pass because a node's next neighbours must already exist. The null
    // links at the border are what end the walks in gridOf.
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            AG_SNODE* nd = g[static_cast<size_t>(c)][static_cast<size_t>(r)];
            nd->unext =
                c + 1 < cols ? g[static_cast<size_t>(c + 1)][static_cast<size_t>(r)] : nullptr;
            nd->uprev = c > 0 ? g[static_cast<size_t>(c - 1)][static_cast<size_t>(r)] : nullptr;
            nd->vnext =
                r + 1 < rows ? g[static_cast<size_t>(c)][static_cast<size_t>(r + 1)] : nullptr;
            nd->vprev = r > 0 ? g[static_cast<size_t>(c)][static_cast<size_t>(r - 1)] : nullptr;
        }
    // node0 and noden are the low and high corners of the parameter domain, from which srfDomain
    // reads its limits. With mu = 3 and nu = 2 they lie in columns 2 and 4.
    s->node0 = s->node = g[static_cast<size_t>(mu - 1)][static_cast<size_t>(mv - 1)];
    s->noden = g[static_cast<size_t>(mu - 1 + nu)][static_cast<size_t>(mv - 1 + nv)];
    return s;
}

// Releases the nodes, the shared knot cells, the control values, the box and the attributes, then
// the surface itself. A null argument or a pointer to null does nothing.
void srfFree(AG_SURFACE** sp) {
    if (sp == nullptr || *sp == nullptr)
        return;
    AG_SURFACE* s = *sp;
    const int width = widthOf(s);
    // The node addresses are gathered before anything is freed, since the links needed to find
    // them live inside the nodes.
    auto g = gridOf(s);
    for (size_t c = 0; c < g.size(); ++c)
        for (size_t r = 0; r < g[c].size(); ++r) {
            AG_SNODE* nd = g[c][r];
            // The row 0 node releases the u cell for its column and the column 0 node the v cell
            // for its row. Nodes visited later still hold the old address, but nothing reads
            // through it.
            if (r == 0)
                ag_dbl_free(&nd->u, 1);
            if (c == 0)
                ag_dbl_free(&nd->v, 1);
            if (nd->Pw != nullptr)
                ag_dbl_free(&nd->Pw, static_cast<size_t>(width));
            ag_dealloc(&nd, sizeof(AG_SNODE));
        }
    if (s->box != nullptr)
        ag_box_free(&s->box, s->dim);
    ag_attr_free_all(&s->attr);
    ag_dealloc(sp, sizeof(AG_SURFACE));
}

// Flat copy of a surface for the arithmetic below, detached from the node grid. Control point (i,
// j) starts at P[(j * cu + i) * width]: with cu = 4 and width = 4, point (1, 2) starts at index
// 36.
struct Full {
    std::vector<double> U, V; // full knot vectors
    std::vector<double> P;    // control values, u fastest, homogeneous
    int cu = 0, cv = 0, width = 0;
    bool rational = false;
};

Full fullOf(const AG_SURFACE* s) {
    Full f;
    auto g = gridOf(s);
    const int mu = s->mu, mv = s->mv;
    f.rational = s->ratu != 0 || s->ratv != 0;
    f.width = s->dim + (f.rational ? 1 : 0);
    // Restores the outermost knot at each end: repeated for degree 1, otherwise one more step of
    // the end spacing, so 1, 2, 3 gains 0 and 4. spanOf and basisDerivs do not read these two
    // values on the spans they use; they only make the usual full-vector indexing work.
    auto extend = [](std::vector<double>& K, int m) {
        const size_t n = K.size();
        double lo = m == 1 ? K[0] : K[0] - (K[1] - K[0]);
        double hi = m == 1 ? K[n - 1] : K[n - 1] + (K[n - 1] - K[n - 2]);
        K.insert(K.begin(), lo);
        K.push_back(hi);
    };
    for (auto& col : g)
        f.U.push_back(*col[0]->u);
    for (auto* r : g[0])
        f.V.push_back(*r->v);
    extend(f.U, mu);
    extend(f.V, mv);
    f.cu = s->nu + mu;
    f.cv = s->nv + mv;
    f.P.resize(static_cast<size_t>(f.cu * f.cv * f.width));
    for (int i = 0; i < f.cu; ++i)
        for (int j = 0; j < f.cv; ++j) {
            // The shift by mu - 1 and mv - 1 skips the nodes that carry knots but no control
            // values.
            const double* p =
                g[static_cast<size_t>(i + mu - 1)][static_cast<size_t>(j + mv - 1)]->Pw;
            double* q = &f.P[static_cast<size_t>((j * f.cu + i) * f.width)];
            // Unless one direction is marked homogeneous, the stored coordinates are plain ones
            // and get multiplied by their weight here. Coordinates (2, 4) with weight 0.5 become
            // (1, 2, 0.5), so later code can treat the control values linearly whatever the
            // storage form.
            if (f.rational && s->ratu != AG_RAT_HOMOGENEOUS && s->ratv != AG_RAT_HOMOGENEOUS) {
                const double w = p[s->dim];
                for (int c = 0; c < s->dim; ++c)
                    q[c] = p[c] * w;
                q[s->dim] = w;
            } else {
                std::copy(p, p + f.width, q);
            }
        }
    return f;
}

// Span index in the full vector U (degree m, n spans): side +1 right, -1 left.
int spanOf(const std::vector<double>& U, int m, int n, double t, int side) {
    // Spans m to m + n - 1 cover the domain. For m = 2, n = 2 and knots 0, 0, 0, 1, 2, 2, 2, the
    // parameter 1 gives span 3 from the right and span 2 from the left.
    int lo = m, hi = m + n - 1;
    if (side >= 0) {
        // Searching downwards and skipping empty spans finds the last real span starting at or
        // before t. At the domain end this is still the last nonempty span, and below the domain
        // the first span is returned.
        for (int i = hi; i >= lo; --i)
            if (U[static_cast<size_t>(i)] <= t &&
                U[static_cast<size_t>(i)] < U[static_cast<size_t>(i + 1)])
                return i;
        return lo;
    }
    // The mirror search takes the first nonempty span ending at or after t, and falls back to the
    // last span when t lies beyond the domain.
    for (int i = lo; i <= hi; ++i)
        if (t <= U[static_cast<size_t>(i + 1)] &&
            U[static_cast<size_t>(i)] < U[static_cast<size_t>(i + 1)])
            return i;
    return hi;
}

// Basis function derivatives (rows 0..k) at t on span i.
std::vector<std::vector<double>> basisDerivs(const std::vector<double>& U, int p, int i, double t,
                                             int k) {
    // One table serves two purposes: entries on and above the diagonal hold basis values, with
    // column j for degree j, and entries below it hold the knot differences used as divisors. The
    // derivative step reads both halves.
    std::vector<std::vector<double>> ndu(static_cast<size_t>(p + 1),
                                         std::vector<double>(static_cast<size_t>(p + 1)));
    std::vector<double> left(static_cast<size_t>(p + 1)), right(static_cast<size_t>(p + 1));
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[static_cast<size_t>(j)] = t - U[static_cast<size_t>(i + 1 - j)];
        right[static_cast<size_t>(j)] = U[static_cast<size_t>(i + j)] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // Each difference covers the whole of span i, so it is nonzero as long as that span
            // has length. This is why spanOf skips empty spans.
            ndu[static_cast<size_t>(j)][static_cast<size_t>(r)] =
                right[static_cast<size_t>(r + 1)] + left[static_cast<size_t>(j - r)];
            const double temp = ndu[static_cast<size_t>(r)][static_cast<size_t>(j - 1)] /
                                ndu[static_cast<size_t>(j)][static_cast<size_t>(r)];
            ndu[static_cast<size_t>(r)][static_cast<size_t>(j)] =
                saved + right[static_cast<size_t>(r + 1)] * temp;
            saved = left[static_cast<size_t>(j - r)] * temp;
        }
        ndu[static_cast<size_t>(j)][static_cast<size_t>(j)] = saved;
    }
    std::vector<std::vector<double>> ders(static_cast<size_t>(k + 1),
                                          std::vector<double>(static_cast<size_t>(p + 1), 0.0));
    for (int j = 0; j <= p; ++j)
        ders[0][static_cast<size_t>(j)] = ndu[static_cast<size_t>(j)][static_cast<size_t>(p)];
    // Only the coefficients of the previous and the current derivative order are needed, so two
    // rows are kept and s1 and s2 trade places after each order.
    std::vector<std::vector<double>> a(2, std::vector<double>(static_cast<size_t>(p + 1)));
    for (int r = 0; r <= p; ++r) {
        int s1 = 0, s2 = 1;
        a[0][0] = 1.0;
        for (int kk = 1; kk <= k && kk <= p; ++kk) {
            double d = 0.0;
            const int rk = r - kk, pk = p - kk;
            if (r >= kk) {
                a[static_cast<size_t>(s2)][0] =
                    a[static_cast<size_t>(s1)][0] /
                    ndu[static_cast<size_t>(pk + 1)][static_cast<size_t>(rk)];
                d = a[static_cast<size_t>(s2)][0] *
                    ndu[static_cast<size_t>(rk)][static_cast<size_t>(pk)];
            }
            // These limits keep rk + j within the nonzero basis functions of the lower degree. For
            // p = 2, r = 2 and kk = 2 they are 1 and 0, so the middle loop is skipped and only the
            // end term contributes.
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = r - 1 <= pk ? kk - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[static_cast<size_t>(s2)][static_cast<size_t>(j)] =
                    (a[static_cast<size_t>(s1)][static_cast<size_t>(j)] -
                     a[static_cast<size_t>(s1)][static_cast<size_t>(j - 1)]) /
                    ndu[static_cast<size_t>(pk + 1)][static_cast<size_t>(rk + j)];
                d += a[static_cast<size_t>(s2)][static_cast<size_t>(j)] *
                     ndu[static_cast<size_t>(rk + j)][static_cast<size_t>(pk)];
            }
            if (r <= pk) {
                a[static_cast<size_t>(s2)][static_cast<size_t>(kk)] =
                    -a[static_cast<size_t>(s1)][static_cast<size_t>(kk - 1)] /
                    ndu[static_cast<size_t>(pk + 1)][static_cast<size_t>(r)];
                d += a[static_cast<size_t>(s2)][static_cast<size_t>(kk)] *
                     ndu[static_cast<size_t>(r)][static_cast<size_t>(pk)];
            }
            ders[static_cast<size_t>(kk)][static_cast<size_t>(r)] = d;
            std::swap(s1, s2);
        }
    }
    // The loop above leaves out the factor p * (p - 1) * ..., applied here one order at a time.
    // For p = 3 the rows are scaled by 3, 6 and 6. Rows above the degree stay zero, as those
    // derivatives vanish.
    int f = p;
    for (int kk = 1; kk <= k && kk <= p; ++kk) {
        for (int j = 0; j <= p; ++j)
            ders[static_cast<size_t>(kk)][static_cast<size_t>(j)] *= f;
        f *= (p - kk);
    }
    return ders;
}

} // namespace

std::vector<std::vector<double>> srfEvalAt(AG_SURFACE* s, double u, double v, int k, int quadrant) {
    // Returns the point and all partials up to total order k, each with dim coordinates. The whole
    // grid is flattened again on every call, so changes made to knots or control values take
    // effect at once. The surface needs a complete grid.
    const Full f = fullOf(s);
    const int mu = s->mu, mv = s->mv, dim = s->dim;
    // The quadrant says from which side a knot is approached: 1 is right in both directions, 2 is
    // left in u, 3 is left in both and 4 is left in v. It matters only where derivatives or the
    // surface itself jump at a knot.
    const int us = quadrant == 1 || quadrant == 4 ? 1 : -1;
    const int vs = quadrant == 1 || quadrant == 2 ? 1 : -1;
    const int iu = spanOf(f.U, mu, s->nu, u, us), iv = spanOf(f.V, mv, s->nv, v, vs);
    auto Nu = basisDerivs(f.U, mu, iu, u, k), Nv = basisDerivs(f.V, mv, iv, v, k);
    const int w = f.width;
    // Homogeneous partials A[a][b].
    std::vector<std::vector<std::vector<double>>> A(
        static_cast<size_t>(k + 1),
        std::vector<std::vector<double>>(static_cast<size_t>(k + 1),
                                         std::vector<double>(static_cast<size_t>(w), 0.0)));
    // Only pairs with a + b up to k are summed; the remaining entries of the square table stay
    // zero and are not read for the result.
    for (int a = 0; a <= k; ++a)
        for (int b = 0; a + b <= k; ++b)
            for (int r = 0; r <= mu; ++r)
                for (int q = 0; q <= mv; ++q) {
                    const double c = Nu[static_cast<size_t>(a)][static_cast<size_t>(r)] *
                                     Nv[static_cast<size_t>(b)][static_cast<size_t>(q)];
                    // On span iu only the control points iu - mu to iu have nonzero u basis
                    // functions, and likewise in v, so the sum covers (mu + 1) * (mv + 1) points.
                    const double* P =
                        &f.P[static_cast<size_t>(((iv - mv + q) * f.cu + (iu - mu + r)) * w)];
                    for (int c2 = 0; c2 < w; ++c2)
                        A[static_cast<size_t>(a)][static_cast<size_t>(b)]
                         [static_cast<size_t>(c2)] += c * P[c2];
                }
    // Partials are ordered by total order, then by the number of v derivatives. For k = 2 the six
    // entries are S, Su, Sv, Suu, Suv, Svv; index 4 comes from sTot = 2, j = 1 as 2 * 3 / 2 + 1.
    std::vector<std::vector<double>> out(static_cast<size_t>((k + 1) * (k + 2) / 2),
                                         std::vector<double>(static_cast<size_t>(dim)));
    if (!f.rational) {
        for (int sTot = 0; sTot <= k; ++sTot)
            for (int j = 0; j <= sTot; ++j)
                for (int c = 0; c < dim; ++c)
                    out[static_cast<size_t>(sTot * (sTot + 1) / 2 + j)][static_cast<size_t>(c)] =
                        A[static_cast<size_t>(sTot - j)][static_cast<size_t>(j)]
                         [static_cast<size_t>(c)];
        return out;
    }
    // The quotient rule recovers the partials of the projected surface. S starts as the
    // homogeneous partials and is corrected in place, in rising total order, because each entry
    // subtracts terms built from lower entries that must already be divided by the weight. For Su
    // this is (A[1][0] - w_u * S) / w0.
    std::vector<std::vector<std::vector<double>>> S = A;
    const double w0 = A[0][0][static_cast<size_t>(dim)];
    for (int sTot = 0; sTot <= k; ++sTot)
        for (int j = 0; j <= sTot; ++j) {
            const int i = sTot - j;
            auto& T = S[static_cast<size_t>(i)][static_cast<size_t>(j)];
            for (int p = 0; p <= i; ++p)
                for (int q = 0; q <= j; ++q) {
                    if (p == 0 && q == 0)
                        continue;
                    const double fc =
                        ag_binomial(i, p) * ag_binomial(j, q) *
                        A[static_cast<size_t>(p)][static_cast<size_t>(q)][static_cast<size_t>(dim)];
                    for (int c = 0; c < dim; ++c)
                        T[static_cast<size_t>(c)] -=
                            fc * S[static_cast<size_t>(i - p)][static_cast<size_t>(j - q)]
                                  [static_cast<size_t>(c)];
                }
            for (int c = 0; c < dim; ++c)
                T[static_cast<size_t>(c)] /= w0;
            for (int c = 0; c < dim; ++c)
                out[static_cast<size_t>(sTot * (sTot + 1) / 2 + j)][static_cast<size_t>(c)] =
                    T[static_cast<size_t>(c)];
        }
    return out;
}

namespace {

// Table entry around srfEvalAt. It returns -1 for a null surface or output, a negative order or a
// NaN parameter. out needs (k + 1) * (k + 2) / 2 pointers in the order srfEvalAt uses, and null
// ones are skipped.
int srfEval2(double u, double v, void* ob, int quadrant, int k, double** out) {
    auto* s = static_cast<AG_SURFACE*>(ob);
    if (s == nullptr || out == nullptr || k < 0 || std::isnan(u) || std::isnan(v))
        return -1;
    // A quadrant outside 1 to 4 is treated as 1, evaluation from the right in both directions.
    const auto r = srfEvalAt(s, u, v, k, quadrant < 1 || quadrant > 4 ? 1 : quadrant);
    for (size_t i = 0; i < r.size(); ++i)
        if (out[i] != nullptr)
            std::copy(r[i].begin(), r[i].end(), out[i]);
    return 0;
}

// Writes the limits as low u, low v, high u, high v. Callers rely on this order, where d[0] and
// d[2] bound u while d[1] and d[3] bound v. On failure d is left untouched.
int srfDomain(void* ob, double* d) {
    auto* s = static_cast<AG_SURFACE*>(ob);
    if (s == nullptr || s->node0 == nullptr || s->noden == nullptr)
        return -1;
    d[0] = *s->node0->u;
    d[1] = *s->node0->v;
    d[2] = *s->noden->u;
    d[3] = *s->noden->v;
    return 0;
}

int srfDim(void* ob) {
    return static_cast<AG_SURFACE*>(ob)->dim;
}

// Computes the box of the projected control points, which encloses the surface as long as the
// weights are positive. The box is allocated on first use, refilled on each call and owned by the
// surface, so the caller must not free it.
AG_BOX* srfBoxOf(void* ob) {
    auto* s = static_cast<AG_SURFACE*>(ob);
    if (s->box == nullptr)
        s->box = ag_box_new(s->dim);
    const Full f = fullOf(s);
    const int w = f.width;
    for (int i = 0; i < f.cu * f.cv; ++i) {
        // This fixed buffer limits the routine to surfaces of at most 8 coordinates.
        double P[8];
        const double* p = &f.P[static_cast<size_t>(i * w)];
        for (int c = 0; c < s->dim; ++c)
            P[c] = f.rational ? p[c] / p[s->dim] : p[c];
        for (int c = 0; c < s->dim; ++c) {
            // The first control point overwrites whatever the box held, so bounds left from an
            // earlier call cannot leak into the new ones.
            if (i == 0 || P[c] < s->box->min[c])
                s->box->min[c] = P[c];
            if (i == 0 || P[c] > s->box->max[c])
                s->box->max[c] = P[c];
        }
    }
    return s->box;
}

int srfNumSpans2(void* ob, int* nu, int* nv) {
    auto* s = static_cast<AG_SURFACE*>(ob);
    *nu = s->nu;
    *nv = s->nv;
    return 0;
}

// Adapter to the void** signature of the record's free entry. srfFree works on a typed local, so
// the caller's pointer has to be cleared separately.
int srfFreeEntry(void** obp) {
    auto* s = static_cast<AG_SURFACE*>(*obp);
    srfFree(&s);
    *obp = nullptr;
    return 0;
}

// Fills in the entries for a two-parameter class. The copy entry is not set here; the
// TopologyClasses constructor adds srfCopy to the shared record.
AG_CLASS_RECORD makeSurfaceRecord() {
    AG_CLASS_RECORD r{};
    r.name = "AG_SURFACE";
    r.check = [](void*) { return 0; };
    r.size = static_cast<int>(sizeof(AG_SURFACE));
    r.free = srfFreeEntry;
    r.box_of = srfBoxOf;
    r.dim = srfDim;
    r.domain = srfDomain;
    r.num_params = 2;
    r.eval2 = srfEval2;
    r.num_spans2 = srfNumSpans2;
    return r;
}

AG_CLASS_RECORD gSurfaceRecord = makeSurfaceRecord();

// Tests whether (u, v) lies within AG_TOL_T of a collapsed side. flags receives low u, high u, low
// v, high v in that order, with bit 1 of a pole word standing for the low side and bit 2 for the
// high side. When the object gives no usable surface the result is 0 and flags is not written.
int uvOnPole(void* ob, double u, double v, int* flags) {
    // A face is accepted too and is replaced by the surface it lies on.
    if (ag_class_id(ob) == AG_FACE_ID)
        ob = static_cast<AG_FACE*>(ob)->srf;
    auto* s = static_cast<AG_SURFACE*>(ob);
    double d[4];
    if (ag_class_id(ob) != AG_SURFACE_ID || srfDomain(s, d) != 0)
        return 0;
    flags[0] = (s->poleu & 1) && std::fabs(u - d[0]) <= AG_TOL_T;
    flags[1] = (s->poleu & 2) && std::fabs(u - d[2]) <= AG_TOL_T;
    flags[2] = (s->polev & 1) && std::fabs(v - d[1]) <= AG_TOL_T;
    flags[3] = (s->polev & 2) && std::fabs(v - d[3]) <= AG_TOL_T;
    return flags[0] || flags[1] || flags[2] || flags[3];
}

// Refines uv towards a point where the vector from P to the surface is perpendicular to both
// partials. It reads three coordinates, so the surface must be 3-D, and uv must hold a starting
// guess. It returns 0 for a missing domain or a singular system, otherwise 1, which includes
// stopping after 40 steps.
int newtonLocal(AG_SURFACE* s, const double* P, double* uv) {
    double d[4];
    if (srfDomain(s, d) != 0)
        return 0;
    for (int it = 0; it < 40; ++it) {
        const auto r = srfEvalAt(s, uv[0], uv[1], 2);
        double D[3];
        for (int c = 0; c < 3; ++c)
            D[c] = r[0][static_cast<size_t>(c)] - P[c];
        const auto& Su = r[1];
        const auto& Sv = r[2];
        const double f1 = ag_v_dot(D, Su.data(), 3), f2 = ag_v_dot(D, Sv.data(), 3);
        // a, b and c form the second-derivative matrix of half the squared distance. The terms
        // with D bring in the surface's curvature, which matters when P lies off the surface.
        const double a = ag_v_dot(Su.data(), Su.data(), 3) + ag_v_dot(D, r[3].data(), 3);
        const double b = ag_v_dot(Su.data(), Sv.data(), 3) + ag_v_dot(D, r[4].data(), 3);
        const double c = ag_v_dot(Sv.data(), Sv.data(), 3) + ag_v_dot(D, r[5].data(), 3);
        const double det = a * c - b * b;
        if (det == 0)
            return 0;
        const double du = (c * f1 - b * f2) / det, dv = (a * f2 - b * f1) / det;
        // The step solves the 2 by 2 system by Cramer's rule. Clamping keeps the next evaluation
        // inside the domain, while the stopping test below uses the step before clamping.
        uv[0] = std::clamp(uv[0] - du, d[0], d[2]);
        uv[1] = std::clamp(uv[1] - dv, d[1], d[3]);
        if (std::fabs(du) + std::fabs(dv) < 1e-14)
            return 1;
    }
    return 1;
}

// Finds a start by sampling and then polishes it with newtonLocal. flag is optional and is set to
// 0 in every case.
int closestUv(AG_SURFACE* s, const double* P, double* uv, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    double d[4];
    if (srfDomain(s, d) != 0)
        return 0;
    // The 41 by 41 samples include all four sides of the domain. For u from 0 to 2, i = 10 gives
    // 0.5. The nearest sample steers Newton's method towards the closest of several possible
    // perpendicular feet.
    double best = 1e300;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j) {
            const double u = d[0] + (d[2] - d[0]) * i / 40, v = d[1] + (d[3] - d[1]) * j / 40;
            const auto r = srfEvalAt(s, u, v, 0);
            const double e = ag_v_dist2(r[0].data(), P, 3);
            if (e < best) {
                best = e;
                uv[0] = u;
                uv[1] = v;
            }
        }
    newtonLocal(s, P, uv);
    return 1;
}

void findPatch(double u, double v, AG_SURFACE* s) {
    // Starts at the low domain corner and moves on while the next knot is not past the parameter.
    // Requiring the next knot to be below the end knot keeps a parameter on the high limit in the
    // last real patch: with knots 0, 1, 2 and u = 2 the walk stops at 1.
    AG_SNODE* nd = s->node0;
    while (nd->unext != nullptr && nd->unext != nullptr && *nd->unext->u <= u &&
           nd->unext->unext != nullptr && *nd->unext->u < *s->noden->u)
        nd = nd->unext;
    while (nd->vnext != nullptr && *nd->vnext->v <= v && nd->vnext->vnext != nullptr &&
           *nd->vnext->v < *s->noden->v)
        nd = nd->vnext;
    // Back over zero-length intervals to the first node of the knot group.
    while (nd->uprev != nullptr && nd->uprev->u != nullptr && *nd->uprev->u == *nd->u &&
           nd->uprev->Pw != nullptr)
        nd = nd->uprev;
    // The result is delivered through the surface's current-node field rather than returned.
    s->node = nd;
}

// Point, partials and unit normal of a 3-D test surface.
int pointGridFrame(double u, double v, AG_SURFACE* s, double* P, double* Su, double* Sv,
                   double* Suu, double* Suv, double* Svv, double* N) {
    // N is required, while each of the other outputs may be null. Only 3-D surfaces are accepted,
    // because the normal is a cross product.
    if (s == nullptr || s->dim != 3 || N == nullptr || std::isnan(u) || std::isnan(v))
        return -1;
    const auto r = srfEvalAt(s, u, v, 2);
    double* outs[6] = {P, Su, Sv, Suu, Suv, Svv};
    for (size_t i = 0; i < 6; ++i)
        if (outs[i] != nullptr)
            std::copy(r[i].begin(), r[i].end(), outs[i]);
    ag_v_cross(r[1].data(), r[2].data(), N);
    const double len = ag_v_len(N, 3);
    // Parallel or vanishing partials, as at a pole, leave no normal and give -1. The point and
    // partials have already been written by then.
    if (len == 0)
        return -1;
    ag_v_scale(1 / len, N, N, 3);
    return 0;
}

int pointFrame(double u, double v, AG_SURFACE* s, double* P, double* Su, double* Sv, double* N) {
    return pointGridFrame(u, v, s, P, Su, Sv, nullptr, nullptr, nullptr, N);
}

// Normal curvature of the test surface along the parameter direction whose
// image is closest to D.
void dirMeasure(const double* uv, const double* D, int, int flipnorm, AG_SURFACE* s, double* value,
                int* status) {
    // Second partials are needed as well as the frame. When no normal exists status becomes 2 and
    // value stays unset; on success status is not touched.
    double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3], N[3];
    if (pointGridFrame(uv[0], uv[1], s, P, Su, Sv, Suu, Suv, Svv, N) < 0) {
        *status = 2;
        return;
    }
    const double E = ag_v_dot(Su, Su, 3), F = ag_v_dot(Su, Sv, 3), G = ag_v_dot(Sv, Sv, 3);
    const double du = ag_v_dot(D, Su, 3), dv = ag_v_dot(D, Sv, 3);
    // This determinant equals the squared length of Su x Sv, which the successful frame call above
    // has found to be nonzero.
    const double det = E * G - F * F;
    const double a = (G * du - F * dv) / det, b = (E * dv - F * du) / det;
    // Dividing the second fundamental form by the first removes the length of D: doubling D
    // multiplies both by 4 and leaves the curvature unchanged. flipnorm only changes its sign.
    const double I = E * a * a + 2 * F * a * b + G * b * b;
    const double II =
        ag_v_dot(Suu, N, 3) * a * a + 2 * ag_v_dot(Suv, N, 3) * a * b + ag_v_dot(Svv, N, 3) * b * b;
    *value = (flipnorm != 0 ? -II : II) / I;
}

// A surface with the knot structure of two splines.
AG_SURFACE* fromSplineKnots(int dim, AG_SPLINE* U, AG_SPLINE* V) {
    if (U == nullptr || V == nullptr)
        return nullptr;
    // Degrees, span counts and rational flags come from the two splines, and a negative form
    // becomes 0. Control values remain zero, so the caller still has to supply them.
    AG_SURFACE* s = srfAlloc(dim, 0, U->m, V->m, U->n, V->n, U->rat, V->rat,
                             U->form < 0 ? 0 : U->form, V->form < 0 ? 0 : V->form);
    if (s == nullptr)
        return nullptr;
    auto g = gridOf(s);
    AG_CNODE* nd = ag_spline_first_node(U);
    // Writing through row 0 sets the knot for the whole column because the cell is shared; column
    // 0 serves the rows in the same way below.
    for (size_t c = 0; c < g.size() && nd != nullptr; ++c, nd = nd->next)
        *g[c][0]->u = *nd->t;
    nd = ag_spline_first_node(V);
    for (size_t r = 0; r < g[0].size() && nd != nullptr; ++r, nd = nd->next)
        *g[0][r]->v = *nd->t;
    return s;
}

// The iso-parameter spline at constant u (dir 0) or v (dir 1).
AG_SPLINE* isoCurve(double t, AG_SURFACE* s, int dir) {
    if (s == nullptr || !std::isfinite(t))
        return nullptr;
    // Fixing one parameter reduces the m + 1 control points across the chosen span to a single one
    // for each line in the other direction. Those points and the other direction's knots define
    // the curve. A finite t outside the domain uses the nearest end span.
    const Full f = fullOf(s);
    const int m = dir == 0 ? s->mu : s->mv;
    const int n = dir == 0 ? s->nu : s->nv;
    const std::vector<double>& K = dir == 0 ? f.U : f.V;
    const int span = spanOf(K, m, n, t, 1);
    const auto N = basisDerivs(K, m, span, t, 0)[0];
    const int other = dir == 0 ? f.cv : f.cu;
    const int w = f.width;
    std::vector<double> pts;
    for (int j = 0; j < other; ++j) {
        std::vector<double> H(static_cast<size_t>(w), 0.0);
        for (int r = 0; r <= m; ++r) {
            const int i = span - m + r;
            // The flat index has u running fastest, so the summed index i is the column for a
            // constant-u curve and the row for a constant-v curve.
            const int idx = dir == 0 ? j * f.cu + i : i * f.cu + j;
            for (int c = 0; c < w; ++c)
                H[static_cast<size_t>(c)] +=
                    N[static_cast<size_t>(r)] * f.P[static_cast<size_t>(idx * w + c)];
        }
        // The blend is done on homogeneous values. Afterwards only the coordinates are divided,
        // and the weight stays in the last slot of each point passed to spline.
        if (f.rational) {
            for (int c = 0; c < s->dim; ++c)
                H[static_cast<size_t>(c)] /= H[static_cast<size_t>(s->dim)];
        }
        pts.insert(pts.end(), H.begin(), H.end());
    }
    const std::vector<double>& O = dir == 0 ? f.V : f.U;
    // The two end knots added by fullOf are dropped again to return to the stored knot form.
    std::vector<double> knots(O.begin() + 1, O.end() - 1);
    return spline(dir == 0 ? s->mv : s->mu, dir == 0 ? s->nv : s->nu, knots, pts, s->dim,
                  f.rational);
}

// The spline argument is ignored here and in isoV; each call builds a new curve.
AG_SPLINE* isoU(double t, AG_SURFACE* s, AG_SPLINE*) {
    return isoCurve(t, s, 0);
}

AG_SPLINE* isoV(double t, AG_SURFACE* s, AG_SPLINE*) {
    return isoCurve(t, s, 1);
}

// 1 when the side collapses: from the pole flags when they are set, else
// when the side's control points coincide within AG_EPS times the squared
// box diagonal.
int sideIsPole(AG_SURFACE* s, int side) {
    if (s == nullptr || side < 0 || side > 3)
        return 0;
    // Sides are numbered 0 for low v, 1 for high u, 2 for high v and 3 for low u, the same order
    // in which domainBoundary runs its edges. Once either word is nonzero the flags decide for all
    // four sides and the geometry is not examined.
    if (s->poleu != 0 || s->polev != 0) {
        const int word = side == 0 || side == 2 ? s->polev : s->poleu;
        return (word & (side == 0 || side == 3 ? 1 : 2)) != 0 ? 1 : 0;
    }
    const Full f = fullOf(s);
    std::vector<std::vector<double>> pts;
    auto point = [&](int i, int j) {
        std::vector<double> P(static_cast<size_t>(s->dim));
        const double* H = &f.P[static_cast<size_t>((j * f.cu + i) * f.width)];
        for (int c = 0; c < s->dim; ++c)
            P[static_cast<size_t>(c)] = f.rational ? H[c] / H[s->dim] : H[c];
        return P;
    };
    const bool alongU = side == 0 || side == 2;
    const int count = alongU ? f.cu : f.cv;
    for (int k = 0; k < count; ++k)
        pts.push_back(alongU ? point(k, side == 0 ? 0 : f.cv - 1)
                             : point(side == 3 ? 0 : f.cu - 1, k));
    // This call also refreshes the box stored in the surface. Scaling the tolerance by the
    // diagonal makes the test independent of the model's size.
    AG_BOX* box = srfBoxOf(s);
    const double tol2 = AG_EPS * ag_box_diag2(box, s->dim);
    for (const auto& P : pts)
        if (ag_v_dist2(P.data(), pts[0].data(), s->dim) > tol2)
            return 0;
    return 1;
}

// Least squares without smoothing: the control points minimising the
// squared distances to the points at their parameters.
int fitPoints(AG_SPLINE* bs, int count, double* const* points, const double* params, const double*,
              const double*, const double*, const double*, double, double) {
    // The fit needs at least as many points as control points and a non-rational spline. A cubic
    // with 2 spans has 5 control points and so needs 5 points. Any return of 1 leaves bs
    // unchanged, since its control points are written only after the elimination has succeeded.
    if (bs == nullptr || count < bs->n + bs->m || bs->rat != 0)
        return 1;
    const int ncp = bs->n + bs->m, dim = bs->dim;
    std::vector<double> knots;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        knots.push_back(*nd->t);
    std::vector<double> unit(static_cast<size_t>(ncp), 0.0);
    // A one-dimensional spline on the same knots is used to sample the basis functions. With
    // control value j set to 1 and the others 0, its value at params[i] is basis function j,
    // stored in A[i * ncp + j].
    AG_SPLINE* basis = spline(bs->m, bs->n, knots, unit, 1);
    std::vector<double> A(static_cast<size_t>(count * ncp));
    AG_CNODE* nd0 = basis->node0;
    for (int j = 0; j < ncp; ++j) {
        AG_CNODE* nj = ag_cnode_step(nd0, j);
        nj->Pw[0] = 1;
        for (int i = 0; i < count; ++i) {
            double v = 0;
            ag_eval_point(params[i], basis, &v);
            A[static_cast<size_t>(i * ncp + j)] = v;
        }
        nj->Pw[0] = 0;
    }
    ag_free(&basis);
    // Normal equations, solved by Gaussian elimination with pivoting.
    std::vector<double> M(static_cast<size_t>(ncp * (ncp + dim)), 0.0);
    // Each row holds the ncp matrix entries followed by dim right-hand sides, so all coordinates
    // are solved in a single elimination.
    const int cols = ncp + dim;
    for (int r = 0; r < ncp; ++r) {
        for (int c = 0; c < ncp; ++c)
            for (int i = 0; i < count; ++i)
                M[static_cast<size_t>(r * cols + c)] +=
                    A[static_cast<size_t>(i * ncp + r)] * A[static_cast<size_t>(i * ncp + c)];
        for (int d = 0; d < dim; ++d)
            for (int i = 0; i < count; ++i)
                M[static_cast<size_t>(r * cols + ncp + d)] +=
                    A[static_cast<size_t>(i * ncp + r)] * points[i][d];
    }
    for (int p = 0; p < ncp; ++p) {
        int best = p;
        for (int r = p + 1; r < ncp; ++r)
            if (std::fabs(M[static_cast<size_t>(r * cols + p)]) >
                std::fabs(M[static_cast<size_t>(best * cols + p)]))
                best = r;
        for (int c = 0; c < cols; ++c)
            std::swap(M[static_cast<size_t>(p * cols + c)],
                      M[static_cast<size_t>(best * cols + c)]);
        const double piv = M[static_cast<size_t>(p * cols + p)];
        // An exactly zero pivot means the points do not determine every control point, for example
        // when one basis function is zero at all parameters.
        if (piv == 0)
            return 1;
        // The column is cleared above the pivot as well as below it. Only the diagonal remains at
        // the end, so each control point is its right-hand side divided by the diagonal entry,
        // without back substitution.
        for (int r = 0; r < ncp; ++r) {
            if (r == p)
                continue;
            const double fct = M[static_cast<size_t>(r * cols + p)] / piv;
            for (int c = 0; c < cols; ++c)
                M[static_cast<size_t>(r * cols + c)] -= fct * M[static_cast<size_t>(p * cols + c)];
        }
    }
    AG_CNODE* nd = bs->node0;
    for (int r = 0; r < ncp; ++r, nd = nd->next)
        for (int d = 0; d < dim; ++d)
            nd->Pw[d] =
                M[static_cast<size_t>(r * cols + ncp + d)] / M[static_cast<size_t>(r * cols + r)];
    return 0;
}

} // namespace

namespace {

// Wrapping init() in the first argument makes it run before the guard in SurfaceClass is
// constructed with the surface record.
int initFirst() {
    init();
    return AG_SURFACE_ID;
}

} // namespace

// saved_ takes its copy of the service table in the initialiser list, before the body replaces any
// entry; the destructor depends on that order.
SurfaceClass::SurfaceClass()
    : guard_(initFirst(), AG_POB2_ID, &gSurfaceRecord), saved_(ag_services) {
    ag_services.srf_alloc = srfAlloc;
    ag_services.srf_free_direct = srfFree;
    ag_services.srf_uv_on_pole = uvOnPole;
    ag_services.srf_project_local = newtonLocal;
    ag_services.srf_closest_uv = closestUv;
    ag_services.srf_find_patch = findPatch;
    ag_services.srf_point_frame = pointFrame;
    ag_services.srf_point_grid_frame = pointGridFrame;
    ag_services.srf_dir_measure = dirMeasure;
    ag_services.srf_from_spline_knots = fromSplineKnots;
    ag_services.srf_iso_u = isoU;
    ag_services.srf_iso_v = isoV;
    ag_services.srf_side_is_pole = sideIsPole;
    ag_services.spline_fit_points = fitPoints;
}

// Restores the whole table rather than single entries, so changes made to ag_services by others
// during this object's lifetime are undone as well.
SurfaceClass::~SurfaceClass() {
    ag_services = saved_;
}

AG_SURFACE* surface(int mu, int mv, int nu, int nv, const std::vector<double>& uKnots,
                    const std::vector<double>& vKnots, const std::vector<double>& points, int dim,
                    bool rational) {
    // Sizes and dimension must be at least 1, uKnots needs nu + 2 * mu - 1 values, vKnots nv + 2 *
    // mv - 1, and points (nu + mu) * (nv + mv) tuples of dim values plus a weight if rational. A
    // bilinear patch with one span each way takes 2 knots per direction and 4 points.
    AG_SURFACE* s = srfAlloc(dim, 0, mu, mv, nu, nv, rational ? 1 : 0, rational ? 1 : 0, 0, 0);
    auto g = gridOf(s);
    for (size_t c = 0; c < g.size(); ++c)
        *g[c][0]->u = uKnots[c];
    for (size_t r = 0; r < g[0].size(); ++r)
        *g[0][r]->v = vKnots[r];
    const int width = dim + (rational ? 1 : 0);
    const int cu = nu + mu;
    for (int i = 0; i < cu; ++i)
        for (int j = 0; j < nv + mv; ++j) {
            AG_SNODE* nd = g[static_cast<size_t>(i + mu - 1)][static_cast<size_t>(j + mv - 1)];
            // Points are read with u running fastest and copied as given; a weight, if present,
            // comes last in each tuple.
            std::copy(&points[static_cast<size_t>((j * cu + i) * width)],
                      &points[static_cast<size_t>((j * cu + i) * width)] + width, nd->Pw);
        }
    return s;
}

namespace {

AG_CLASS_RECORD makePointRecord() {
    AG_CLASS_RECORD r{};
    r.name = "AG_POINT";
    r.size = static_cast<int>(sizeof(AG_POINT));
    // A new point has dimension 0 and no coordinate array; whoever creates it attaches the array.
    r.create = []() -> void* {
        auto* p = static_cast<AG_POINT*>(ag_alloc(sizeof(AG_POINT)));
        if (p != nullptr)
            *p = AG_POINT{AG_POINT_ID, 0, nullptr, nullptr};
        return p;
    };
    r.free = [](void** obp) -> int {
        auto* p = static_cast<AG_POINT*>(*obp);
        // The array is released by its recorded length, so dim must still match the size it was
        // allocated with.
        if (p->array != nullptr)
            ag_dbl_free(&p->array, static_cast<size_t>(p->dim));
        ag_dealloc(obp, sizeof(AG_POINT));
        return 0;
    };
    return r;
}

AG_CLASS_RECORD gPointRecord = makePointRecord();

} // namespace

// The comma expression makes init() run before the guard is constructed with the point record.
PointClass::PointClass() : guard_((init(), AG_POINT_ID), AG_GOB_ID, &gPointRecord) {}

} // namespace agtest

namespace agtest {

namespace {

// A deep copy of a test surface.
void* srfCopy(void* ob) {
    auto* s = static_cast<AG_SURFACE*>(ob);
    // Equal degrees and span counts give both grids the same shape, so one index pair addresses
    // matching nodes. Shared knot cells are simply written several times with the same value. The
    // box and attributes are not carried over.
    AG_SURFACE* c = srfAlloc(s->dim, s->stype, s->mu, s->mv, s->nu, s->nv, s->ratu, s->ratv,
                             s->formu, s->formv);
    auto gs = gridOf(s), gc = gridOf(c);
    const int width = widthOf(s);
    for (size_t i = 0; i < gs.size(); ++i)
        for (size_t j = 0; j < gs[i].size(); ++j) {
            *gc[i][j]->u = *gs[i][j]->u;
            *gc[i][j]->v = *gs[i][j]->v;
            if (gs[i][j]->Pw != nullptr)
                std::copy(gs[i][j]->Pw, gs[i][j]->Pw + width, gc[i][j]->Pw);
        }
    c->poleu = s->poleu;
    c->polev = s->polev;
    return c;
}

// Exchanges u and v of a test surface in place (through a transposed copy).
void srfSwapUv(AG_SURFACE* s) {
    // Degrees, spans, rational flags and forms are passed in exchanged order, so node (i, j) of
    // the original corresponds to node (j, i) of the copy, including which nodes own control
    // values.
    AG_SURFACE* c = srfAlloc(s->dim, s->stype, s->mv, s->mu, s->nv, s->nu, s->ratv, s->ratu,
                             s->formv, s->formu);
    auto gs = gridOf(s), gc = gridOf(c);
    const int width = widthOf(s);
    for (size_t i = 0; i < gs.size(); ++i)
        for (size_t j = 0; j < gs[i].size(); ++j) {
            *gc[j][i]->u = *gs[i][j]->v;
            *gc[j][i]->v = *gs[i][j]->u;
            if (gs[i][j]->Pw != nullptr)
                std::copy(gs[i][j]->Pw, gs[i][j]->Pw + width, gc[j][i]->Pw);
        }
    c->poleu = s->polev;
    c->polev = s->poleu;
    // Swapping the structs keeps the caller's address valid while its contents become the
    // transposed surface. c then owns the old grid, box and attributes, and freeing it releases
    // them.
    AG_SURFACE old = *s;
    *s = *c;
    *c = old;
    srfFree(&c);
}

void freeCurve(void*& ob) {
    if (ob != nullptr)
        ag_free(&ob);
}

// Releases both curves of the edge, either of which may be null. Neighbouring edges are not
// relinked, so the caller has to deal with the ring first, as boundaryFree does.
int tedgeFree(void** obp) {
    auto* te = static_cast<AG_TEDGE*>(*obp);
    freeCurve(te->edge);
    freeCurve(te->pedge);
    ag_dealloc(obp, sizeof(AG_TEDGE));
    return 0;
}

int boundaryFree(void** obp) {
    auto* b = static_cast<AG_BOUNDARY*>(*obp);
    AG_TEDGE* te = b->te0;
    // The edges form a ring. Cutting it at the last edge gives the loop a null to stop at, and it
    // also works for a single edge that links to itself.
    if (te != nullptr && te->prev != nullptr)
        te->prev->next = nullptr;
    while (te != nullptr) {
        // The successor is read before the edge is freed, because the link goes with it.
        AG_TEDGE* next = te->next;
        void* p = te;
        tedgeFree(&p);
        te = next;
    }
    if (b->box != nullptr)
        ag_box_free(&b->box, 2);
    ag_dealloc(obp, sizeof(AG_BOUNDARY));
    return 0;
}

int faceFree(void** obp) {
    auto* f = static_cast<AG_FACE*>(*obp);
    // The face owns its surface, which is released through the general ag_free; the ring of
    // boundaries is then cut and freed in the same way as the edges in boundaryFree.
    if (f->srf != nullptr)
        ag_free(&f->srf);
    AG_BOUNDARY* b = f->ob;
    if (b != nullptr && b->prev != nullptr)
        b->prev->next = nullptr;
    while (b != nullptr) {
        AG_BOUNDARY* next = b->next;
        void* p = b;
        boundaryFree(&p);
        b = next;
    }
    if (f->box != nullptr)
        ag_box_free(&f->box, 3);
    ag_dealloc(obp, sizeof(AG_FACE));
    return 0;
}

int shellFree(void** obp) {
    auto* s = static_cast<AG_SHELL*>(*obp);
    // Faces hang in a ring as well, so it is opened before walking; each faceFree takes the face's
    // surface and boundaries with it.
    AG_FACE* f = s->face0;
    if (f != nullptr && f->prev != nullptr)
        f->prev->next = nullptr;
    while (f != nullptr) {
        AG_FACE* next = f->next;
        void* p = f;
        faceFree(&p);
        f = next;
    }
    if (s->box != nullptr)
        ag_box_free(&s->box, 3);
    ag_dealloc(obp, sizeof(AG_SHELL));
    return 0;
}

// Zeroes the new record before stamping its class id, so pointers in it start null and the free
// routines can handle a record that was never filled.
template <class T> void* makeRecord(int id) {
    auto* r = static_cast<T*>(ag_alloc(sizeof(T)));
    *r = T{};
    r->id = id;
    return r;
}

void listAppend(AG_LIST* l, void* ob) {
    auto* k = static_cast<AG_LIST_LINK*>(ag_alloc(sizeof(AG_LIST_LINK)));
    *k = AG_LIST_LINK{nullptr, nullptr, ob, 1};
    if (l->link0 == nullptr) {
        l->link0 = k;
        k->next = k->prev = k;
    } else {
        // In the ring the link before link0 is the last one, so appending needs no walk. link0
        // stays the first object added.
        AG_LIST_LINK* last = l->link0->prev;
        k->prev = last;
        k->next = l->link0;
        last->next = k;
        l->link0->prev = k;
    }
    ++l->length;
}

int listFree(void** obp) {
    auto* l = static_cast<AG_LIST*>(*obp);
    AG_LIST_LINK* k = l->link0;
    // The ring has no null end, so the walk is bounded by length, which therefore has to match the
    // number of links.
    for (int i = 0; i < l->length && k != nullptr; ++i) {
        AG_LIST_LINK* next = k->next;
        if (k->owned && k->ob != nullptr)
            ag_free(&k->ob);
        ag_dealloc(&k, sizeof(AG_LIST_LINK));
        k = next;
    }
    ag_dealloc(obp, sizeof(AG_LIST));
    return 0;
}

void* listCopy(void* ob) {
    auto* l = static_cast<AG_LIST*>(ob);
    auto* c = static_cast<AG_LIST*>(makeRecord<AG_LIST>(AG_LIST_ID));
    AG_LIST_LINK* k = l->link0;
    // Objects are duplicated through ag_copy and the new list owns the duplicates, even where the
    // source link did not own its object.
    for (int i = 0; i < l->length && k != nullptr; ++i, k = k->next)
        listAppend(c, ag_copy(k->ob));
    return c;
}

// Gathers the entries shared by the list and topology classes. A null copy function, as used for
// edges and boundaries, leaves the copy entry empty.
AG_CLASS_RECORD recordFor(const char* name, int size, void* (*create)(), int (*freeFn)(void**),
                          void* (*copy)(void*)) {
    AG_CLASS_RECORD r{};
    r.name = name;
    r.size = size;
    r.check = [](void*) { return 0; };
    r.create = create;
    r.free = freeFn;
    r.copy = copy;
    return r;
}

AG_CLASS_RECORD gListRecord = recordFor(
    "AG_LIST", sizeof(AG_LIST), [] { return makeRecord<AG_LIST>(AG_LIST_ID); }, listFree, listCopy);
AG_CLASS_RECORD gTedgeRecord = recordFor(
    "AG_TEDGE", sizeof(AG_TEDGE), [] { return makeRecord<AG_TEDGE>(AG_TEDGE_ID); }, tedgeFree,
    nullptr);
AG_CLASS_RECORD gBoundaryRecord = recordFor(
    "AG_BOUNDARY", sizeof(AG_BOUNDARY), [] { return makeRecord<AG_BOUNDARY>(AG_BOUNDARY_ID); },
    boundaryFree, nullptr);
AG_CLASS_RECORD gFaceRecord = recordFor(
    "AG_FACE", sizeof(AG_FACE), [] { return makeRecord<AG_FACE>(AG_FACE_ID); }, faceFree,
    [](void* ob) -> void* { return ag_face_copy(static_cast<AG_FACE*>(ob), 1); });
AG_CLASS_RECORD gShellRecord = recordFor(
    "AG_SHELL", sizeof(AG_SHELL), [] { return makeRecord<AG_SHELL>(AG_SHELL_ID); }, shellFree,
    [](void* ob) -> void* { return ag_shell_copy(static_cast<AG_SHELL*>(ob)); });

// A whole-domain boundary of four straight trimming edges with 3-D edges
// between the corner points.
AG_BOUNDARY* domainBoundary(AG_SURFACE* s, int withEdges) {
    double d[4];
    if (srfDomain(s, d) != 0)
        return nullptr;
    // The corners run counterclockwise in the parameter plane, and the first is repeated so that
    // edge i goes from corner i to corner i + 1. A domain of 2 by 1 gives edge lengths 2, 1, 2, 1.
    const double corners[5][2] = {
        {d[0], d[1]}, {d[2], d[1]}, {d[2], d[3]}, {d[0], d[3]}, {d[0], d[1]}};
    AG_BOUNDARY* b = ag_boundary_make(nullptr, 0, nullptr);
    for (int i = 0; i < 4; ++i) {
        const double* a = corners[i];
        const double* e = corners[i + 1];
        const double len = std::hypot(e[0] - a[0], e[1] - a[1]);
        AG_CURVE* pedge = ag_curve_line_on(0, len, a, e, 2);
        AG_CURVE* edge = nullptr;
        if (withEdges) {
            // The 3-D edge is the straight chord between two surface points and shares the range 0
            // to len with its parameter line. It follows the surface only where that side is
            // straight.
            const auto A = srfEvalAt(s, a[0], a[1], 0)[0], E = srfEvalAt(s, e[0], e[1], 0)[0];
            edge = ag_curve_line_on(0, len, A.data(), E.data(), 3);
        }
        ag_boundary_append_tedge(b, ag_tedge_make(b, edge, pedge));
    }
    return b;
}

AG_SHELL* shellFromFace(AG_FACE* f) {
    return f != nullptr ? ag_shell_make(f) : nullptr;
}

int wholeSurface(AG_FACE* f) {
    // The test is that the face has exactly one boundary, linked to itself. The trimming curves
    // are not compared with the domain.
    return f != nullptr && f->ob != nullptr && f->ob->next == f->ob ? 1 : 0;
}

// Joins list members (B-splines or curves) whose ends meet; 0 with the
// pointer on the one remaining member, 1 when several remain.
int joinAll(void** lp) {
    auto* l = static_cast<AG_LIST*>(*lp);
    // The work is done on copies, so a failed join leaves the list as it was, and a successful one
    // can free the list along with the members it owns.
    std::vector<AG_CURVE*> curves;
    AG_LIST_LINK* k = l->link0;
    for (int i = 0; i < l->length && k != nullptr; ++i, k = k->next) {
        if (ag_class_id(k->ob) == AG_SPLINE_ID)
            curves.push_back(ag_curve_from_spline(
                ag_spline_copy(static_cast<AG_SPLINE*>(k->ob), nullptr, nullptr)));
        else
            curves.push_back(ag_curve_copy(static_cast<AG_CURVE*>(k->ob), nullptr));
    }
    bool joined = true;
    while (joined && curves.size() > 1) {
        joined = false;
        // Looks for a curve whose end meets another's start within AG_TOL_PT, joins the pair and
        // starts over, since indices and ends have changed. Curves are not reversed, so two that
        // meet end to end stay separate. Every join removes one curve, which bounds the outer
        // loop.
        for (size_t i = 0; i < curves.size() && !joined; ++i)
            for (size_t j = 0; j < curves.size() && !joined; ++j) {
                // Without this test a closed curve would be joined to itself.
                if (i == j)
                    continue;
                double E[3], S[3];
                ag_curve_end_point(curves[i], 1, E);
                ag_curve_end_point(curves[j], 0, S);
                if (ag_v_dist(E, S, curves[i]->dim) <= AG_TOL_PT) {
                    ag_curve_join(curves[i], curves[j]);
                    ag_free(&curves[j]);
                    curves.erase(curves.begin() + static_cast<long>(j));
                    joined = true;
                }
            }
    }
    // An empty list also ends here and returns 1. The copies are freed and the caller's pointer
    // still refers to the original list.
    if (curves.size() != 1) {
        for (AG_CURVE*& c : curves)
            ag_free(&c);
        return 1;
    }
    ag_free(lp);
    *lp = curves[0];
    return 0;
}

void noReset(AG_FACE*, int) {}
// Leaves the face alone and reports status 0, so callers go on as if normalising had succeeded.
void noNormalize(AG_FACE*, int* status) {
    if (status != nullptr)
        *status = 0;
}

} // namespace

// init() runs in the first argument of list_, and saved_ is copied before the body changes the
// table. The surface routines that SurfaceClass puts into the table are not set here.
TopologyClasses::TopologyClasses()
    : list_((init(), AG_LIST_ID), AG_OB_ID, &gListRecord),
      tedge_(AG_TEDGE_ID, AG_OB_ID, &gTedgeRecord),
      boundary_(AG_BOUNDARY_ID, AG_OB_ID, &gBoundaryRecord),
      face_(AG_FACE_ID, AG_POB2_ID, &gFaceRecord), shell_(AG_SHELL_ID, AG_OB_ID, &gShellRecord),
      saved_(ag_services) {
    // Surfaces become copyable through the same record that SurfaceClass hands to its guard.
    gSurfaceRecord.copy = srfCopy;
    ag_services.srf_swap_uv = srfSwapUv;
    ag_services.srf_domain_boundary = domainBoundary;
    ag_services.shell_from_face = shellFromFace;
    ag_services.face_is_whole_srf = wholeSurface;
    ag_services.list_join_all = joinAll;
    ag_services.face_reset_gcon = noReset;
    ag_services.face_normalize_edges = noNormalize;
}

TopologyClasses::~TopologyClasses() {
    ag_services = saved_;
}

// Builds a list holding the objects in the given order. The list takes ownership, so the caller
// must not free them separately; a null entry still gets a link, which listFree passes over.
AG_LIST* list(std::initializer_list<void*> objects) {
    auto* l = static_cast<AG_LIST*>(makeRecord<AG_LIST>(AG_LIST_ID));
    for (void* ob : objects)
        listAppend(l, ob);
    return l;
}

} // namespace agtest
