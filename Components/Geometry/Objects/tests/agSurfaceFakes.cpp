/*
 * Provides the surface routines that the object library reaches through its service table, written
 * for clarity so that tests can run against them. Most entries work the same way: flatten copies
 * the linked grid into plain arrays, the arrays are edited, and build makes a new grid whose
 * content replaces the old one under the same surface pointer. Evaluation also runs on the arrays,
 * in deBoor, which tests use directly as a reference. Internally the knot vectors are padded by
 * one value at each end, so indices into them are one higher than grid columns and rows.
 * installSurfaceFakes must run before any operation that depends on these entries.
 */
#include "Components/Geometry/Objects/tests/agSurfaceFakes.h"

#include <algorithm>
#include <cmath>

namespace agobjtest {

namespace {

// Knot values of a direction, shared between equal neighbours when asked.
std::vector<double*> knotCells(const std::vector<double>& k, bool share) {
    // Returns one pointer per knot. With sharing, a run of equal values uses a single allocation:
    // 0, 0, 0, 1, 2, 3, 3, 3 gives eight pointers to four cells. The cells become the property of
    // the grid they are put into.
    std::vector<double*> cells(k.size());
    for (size_t i = 0; i < k.size(); ++i) {
        // The comparison is exact, so values that differ by rounding keep separate cells.
        if (share && i > 0 && k[i] == k[i - 1]) {
            cells[i] = cells[i - 1];
            continue;
        }
        cells[i] = ag_dbl_alloc(1);
        *cells[i] = k[i];
    }
    return cells;
}

// Turns the flat description into a linked grid in three steps: allocate the cells, make the
// nodes, then link them. The knot vectors must have the lengths computed below, since they are
// indexed without a test.
AG_SURFACE* build(const FlatSurface& f, bool share) {
    auto* S = static_cast<AG_SURFACE*>(ag_create(AG_SURFACE_ID));
    S->dim = f.dim;
    S->mu = f.mu;
    S->mv = f.mv;
    S->nu = f.nu;
    S->nv = f.nv;
    S->ratu = f.ratu;
    S->ratv = f.ratv;
    S->formu = f.formu;
    S->formv = f.formv;
    S->poleu = f.poleu;
    S->polev = f.polev;
    S->stype = f.stype;
    // For 3 spans of degree 3 this gives 8 columns, of which the last 3 + 3 = 6 carry control
    // points.
    const int NU = f.nu + 2 * f.mu - 1, NV = f.nv + 2 * f.mv - 1;
    const int ni = f.nu + f.mu, w = f.width();
    std::vector<double*> uc = knotCells(f.uk, share), vc = knotCells(f.vk, share);
    std::vector<AG_SNODE*> nodes(static_cast<size_t>(NU) * static_cast<size_t>(NV));
    // Returns a reference, so the same helper serves for storing a node and for looking it up.
    auto at = [&](int c, int r) -> AG_SNODE*& { return nodes[static_cast<size_t>(r * NU + c)]; };
    for (int r = 0; r < NV; ++r)
        for (int c = 0; c < NU; ++c) {
            AG_SNODE* nd = static_cast<AG_SNODE*>(ag_alloc(sizeof(AG_SNODE)));
            *nd = AG_SNODE{};
            nd->u = uc[static_cast<size_t>(c)];
            nd->v = vc[static_cast<size_t>(r)];
            // Nodes before column mu - 1 or row mv - 1 exist just for their knots and keep a null
            // point. For degree 3, column 2 is the first one with points and takes index 0 of the
            // net.
            if (c >= f.mu - 1 && r >= f.mv - 1) {
                nd->Pw = ag_dbl_alloc(static_cast<size_t>(w));
                const size_t base = (static_cast<size_t>(r - (f.mv - 1)) * static_cast<size_t>(ni) +
                                     static_cast<size_t>(c - (f.mu - 1))) *
                                    static_cast<size_t>(w);
                // A net shorter than needed is filled up with zeros; fakeSrfAlloc relies on this
                // by passing no points at all.
                for (int k = 0; k < w; ++k)
                    nd->Pw[k] = base + static_cast<size_t>(k) < f.P.size() ? f.P[base + k] : 0.0;
            }
            at(c, r) = nd;
        }
    // Linking waits until all nodes exist, because a node points to neighbours on both sides.
    // Links at the border stay null, which is what ends the walks elsewhere.
    for (int r = 0; r < NV; ++r)
        for (int c = 0; c < NU; ++c) {
            AG_SNODE* nd = at(c, r);
            nd->unext = c + 1 < NU ? at(c + 1, r) : nullptr;
            nd->uprev = c > 0 ? at(c - 1, r) : nullptr;
            nd->vnext = r + 1 < NV ? at(c, r + 1) : nullptr;
            nd->vprev = r > 0 ? at(c, r - 1) : nullptr;
        }
    // The current node starts at node0. The two corners enclose the domain: in the bicubic case
    // columns 2 and 5, holding the knots 0 and 3.
    S->node0 = S->node = at(f.mu - 1, f.mv - 1);
    S->noden = at(f.mu - 1 + f.nu, f.mv - 1 + f.nv);
    return S;
}

// Needs a node0 and whole back links. It goes left first and then down, to the node from which the
// full knot vectors can be read.
AG_SNODE* cornerOf(const AG_SURFACE* s) {
    AG_SNODE* c = s->node0;
    while (c->uprev != nullptr)
        c = c->uprev;
    while (c->vprev != nullptr)
        c = c->vprev;
    return c;
}

// Moves the content of fresh into S (which keeps its identity); S's old
// grid, box and attributes are freed.
void replaceContent(AG_SURFACE* S, AG_SURFACE* fresh) {
    // An empty shell takes over the old content so that ag_free can dispose of it in the usual way
    // while S stays at its address. Pointers to nodes of S taken before the call are dead
    // afterwards, and the current node is that of fresh.
    auto* old = static_cast<AG_SURFACE*>(ag_create(AG_SURFACE_ID));
    *old = *S;
    *S = *fresh;
    // The old box and attributes now belong to the shell, and the box would no longer fit the new
    // content anyway.
    S->box = nullptr;
    S->attr = nullptr;
    // Frees just the record of fresh. Its grid now belongs to S, so ag_free here would destroy it.
    ag_dealloc(&fresh, sizeof(AG_SURFACE));
    ag_free(&old);
}

// Standard knot vector: ours padded by one copy at each end.
std::vector<double> standard(const std::vector<double>& k) {
    // Index i of the input becomes i + 1 here: 0, 0, 1, 1 turns into 0, 0, 0, 1, 1, 1. The input
    // must not be empty.
    std::vector<double> U;
    U.push_back(k.front());
    U.insert(U.end(), k.begin(), k.end());
    U.push_back(k.back());
    return U;
}

// Basis functions and their derivatives up to n at u in span s of U.
std::vector<std::vector<double>> dersBasis(int s, double u, int p, int n,
                                           const std::vector<double>& U) {
    // The table ndu holds basis values on and above the diagonal and knot differences below it.
    // Row k of ders receives the k-th derivatives of the p + 1 functions that are nonzero on the
    // span. n must not exceed p, or the row indices computed from p - k would become negative.
    std::vector<std::vector<double>> ndu(p + 1, std::vector<double>(p + 1)),
        ders(n + 1, std::vector<double>(p + 1)), a(2, std::vector<double>(p + 1));
    std::vector<double> left(p + 1), right(p + 1);
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[s + 1 - j];
        right[j] = U[s + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // This is a knot difference that spans U[s] to U[s + 1], so a nonempty span keeps the
            // division below from hitting zero. For p = 1, U = 0, 0, 1, 1, s = 1 and u = 0.25 the
            // differences are 0.25 and 0.75, and the values come out as 0.75 and 0.25.
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int j = 0; j <= p; ++j)
        ders[0][j] = ndu[j][p];
    for (int r = 0; r <= p; ++r) {
        int s1 = 0, s2 = 1;
        a[0][0] = 1.0;
        for (int k = 1; k <= n; ++k) {
            double d = 0.0;
            const int rk = r - k, pk = p - k;
            if (r >= k) {
                a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
                d = a[s2][0] * ndu[rk][pk];
            }
            // The limits keep the indices inside the triangle of lower-degree functions; the first
            // and last coefficients are handled separately above and below. The rows of a
            // alternate, since each order needs only the previous one.
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = r - 1 <= pk ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
                d += a[s2][k] * ndu[r][pk];
            }
            ders[k][r] = d;
            std::swap(s1, s2);
        }
    }
    // Puts in the degree factors left out so far. For p = 3 they are 3, then 3 * 2 = 6, then 6 * 1
    // = 6.
    int r = p;
    for (int k = 1; k <= n; ++k) {
        for (int j = 0; j <= p; ++j)
            ders[k][j] *= r;
        r *= p - k;
    }
    return ders;
}

// The standard span of u: U[s] <= u < U[s + 1], clamped to the domain.
int findSpan(const std::vector<double>& U, int p, int nCtrl, double u) {
    // Starting at p and stopping at nCtrl - 1 keeps the result in the domain. Since equality moves
    // on, a knot belongs to the span it starts, and repeated knots are skipped. For 0, 0, 0, 0, 1,
    // 2, 3, 3, 3, 3 with p = 3, u = 1 gives 4 and u = 3 gives the last span, 5.
    int s = p;
    while (s < nCtrl - 1 && U[s + 1] <= u)
        ++s;
    return s;
}

// Multiplying before dividing keeps each intermediate result a whole number: for n = 4, k = 2 it
// goes 1, 3, 6.
double binom(int n, int k) {
    double r = 1.0;
    for (int i = 1; i <= k; ++i)
        r = r * (n - k + i) / i;
    return r;
}

// One insertion of t into a direction (Boehm); the net and knots change.
void insertOnce(FlatSurface& f, int dir, double t) {
    // The code treats both directions alike: along runs in the direction of insertion and line
    // counts the rows or columns across it. A dir of 0 means u, any other value v.
    const bool u = dir == 0;
    std::vector<double>& K = u ? f.uk : f.vk;
    const int p = u ? f.mu : f.mv;
    const int ni = f.nu + f.mu, nj = f.nv + f.mv, w = f.width();
    const int nCtrl = u ? ni : nj;
    std::vector<double> U = standard(K);
    const int s = findSpan(U, p, nCtrl, t);
    const bool rat = f.ratu != 0 || f.ratv != 0;
    // Points stored with their weight multiplied in can be blended as they are; the other rational
    // form has to be converted before and after.
    const bool homog = f.ratu == -1 || f.ratv == -1;
    const int lines = u ? nj : ni;
    std::vector<double> out;
    const int ni2 = u ? ni + 1 : ni, nj2 = u ? nj : nj + 1;
    out.resize(static_cast<size_t>(ni2) * static_cast<size_t>(nj2) * static_cast<size_t>(w));
    auto src = [&](int along, int line) {
        const int i = u ? along : line, j = u ? line : along;
        return &f.P[(static_cast<size_t>(j) * static_cast<size_t>(ni) + static_cast<size_t>(i)) *
                    static_cast<size_t>(w)];
    };
    auto dst = [&](int along, int line) {
        const int i = u ? along : line, j = u ? line : along;
        // The output has its own row length ni2, which is one larger than ni when inserting in u;
        // using ni here would shear the net.
        return &out[(static_cast<size_t>(j) * static_cast<size_t>(ni2) + static_cast<size_t>(i)) *
                    static_cast<size_t>(w)];
    };
    for (int line = 0; line < lines; ++line) {
        // Weighted form for the combination.
        std::vector<std::vector<double>> Pw(static_cast<size_t>(nCtrl), std::vector<double>(w));
        for (int a = 0; a < nCtrl; ++a) {
            const double* X = src(a, line);
            for (int k = 0; k < w; ++k)
                Pw[a][k] = X[k];
            // Blending plain coordinates and weights separately would change the shape of a
            // rational surface, so the coordinates are multiplied by the weight first.
            if (rat && !homog)
                for (int k = 0; k < f.dim; ++k)
                    Pw[a][k] *= X[f.dim];
        }
        std::vector<std::vector<double>> Q(static_cast<size_t>(nCtrl + 1), std::vector<double>(w));
        for (int i = 0; i <= nCtrl; ++i) {
            // Points outside the reach of the span are copied, those after it shifted by one
            // place. For the bicubic u knots and t = 1.3, s is 4: points 0 and 1 stay, 2 to 4 are
            // blended, and from 5 on old point i - 1 is used.
            if (i <= s - p)
                Q[i] = Pw[i];
            else if (i >= s + 1)
                Q[i] = Pw[i - 1];
            else {
                // The denominator covers the nonempty span s, so it is positive. In the same
                // example the factors for i = 2, 3, 4 are 1.3 / 2 = 0.65, 1.3 / 3 = 0.433 and 0.3
                // / 2 = 0.15.
                const double al = (t - U[i]) / (U[i + p] - U[i]);
                for (int k = 0; k < w; ++k)
                    Q[i][k] = (1.0 - al) * Pw[i - 1][k] + al * Pw[i][k];
            }
        }
        for (int a = 0; a <= nCtrl; ++a) {
            double* Y = dst(a, line);
            for (int k = 0; k < w; ++k)
                Y[k] = Q[a][k];
            if (rat && !homog)
                for (int k = 0; k < f.dim; ++k)
                    Y[k] /= Y[f.dim];
        }
    }
    f.P = out;
    // Span s of the padded vector starts at K[s - 1], so position s is right behind it: 0, 0, 0,
    // 1, 2, 3, 3, 3 becomes 0, 0, 0, 1, 1.3, 2, 3, 3, 3.
    K.insert(K.begin() + s, t);
    (u ? f.nu : f.nv) += 1;
}

int multiplicity(const std::vector<double>& K, double t) {
    return static_cast<int>(std::count(K.begin(), K.end(), t));
}

void insertFull(FlatSurface& f, int dir, double t, int degree, double tol) {
    std::vector<double>& K = dir == 0 ? f.uk : f.vk;
    // Snapping to an existing knot within tol is needed because multiplicities are counted by
    // exact equality; otherwise a second knot a rounding error away would be built up next to the
    // first.
    for (double k : K)
        if (std::fabs(k - t) <= tol)
            t = k;
    // Adds just the copies still missing, so a knot that already has degree copies leaves the
    // surface unchanged.
    while (multiplicity(K, t) < degree)
        insertOnce(f, dir, t);
}

// Cuts a direction to [a, b], both knots of full multiplicity (or the
// domain's ends).
void trim(FlatSurface& f, int dir, double a, double b) {
    const bool u = dir == 0;
    std::vector<double>& K = u ? f.uk : f.vk;
    const int p = u ? f.mu : f.mv;
    const int ni = f.nu + f.mu, w = f.width();
    // i0 becomes the first knot not below a and i1 the last one not above b, so all copies of both
    // end knots are kept.
    size_t i0 = 0;
    while (i0 < K.size() && K[i0] < a)
        ++i0;
    size_t i1 = K.size() - 1;
    while (i1 > 0 && K[i1] > b)
        --i1;
    std::vector<double> K2(K.begin() + static_cast<long>(i0),
                           K.begin() + static_cast<long>(i1) + 1);
    // With p = 3 and K = 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, cutting to [1, 2] keeps six knots,
    // which makes 6 - 3 + 1 = 4 points and 6 - 6 + 1 = 1 span.
    const int count = static_cast<int>(K2.size()) - p + 1;
    const int n2 = static_cast<int>(K2.size()) - 2 * p + 1;
    const int nj = f.nv + f.mv;
    const int ni2 = u ? count : ni, nj2 = u ? nj : count;
    std::vector<double> out(static_cast<size_t>(ni2) * static_cast<size_t>(nj2) *
                            static_cast<size_t>(w));
    for (int j = 0; j < nj2; ++j)
        for (int i = 0; i < ni2; ++i) {
            // At full multiplicity the first point that still counts has the same index as the
            // first kept knot: in the example i0 = 3, so points 3 to 6 are taken.
            const int si = u ? i + static_cast<int>(i0) : i;
            const int sj = u ? j : j + static_cast<int>(i0);
            for (int k = 0; k < w; ++k)
                out[(static_cast<size_t>(j) * ni2 + i) * w + k] =
                    f.P[(static_cast<size_t>(sj) * ni + si) * w + k];
        }
    f.P = out;
    K = K2;
    (u ? f.nu : f.nv) = n2;
}

// The number of steps to the left border equals the index of the node's knot in the flat u vector,
// which is how fakeSpanEval names a span.
int columnOf(AG_SNODE* nd) {
    int c = 0;
    for (; nd->uprev != nullptr; nd = nd->uprev)
        ++c;
    return c;
}

int rowOf(AG_SNODE* nd) {
    int r = 0;
    for (; nd->vprev != nullptr; nd = nd->vprev)
        ++r;
    return r;
}

// Service entries.

AG_SNODE* fakeSnodeNew(AG_SNODE* unext, AG_SNODE* uprev, AG_SNODE* vnext, AG_SNODE* vprev,
                       double* Pw, double* u, double* v) {
    // The node takes the given pointers as they are. If the allocation fails, the neighbours have
    // not been touched yet.
    auto* nd = static_cast<AG_SNODE*>(ag_alloc(sizeof(AG_SNODE)));
    if (nd == nullptr)
        return nullptr;
    *nd = AG_SNODE{unext, uprev, vnext, vprev, Pw, u, v};
    // Neighbours are linked back to the new node, so inserting it between two nodes takes one
    // call.
    if (unext != nullptr)
        unext->uprev = nd;
    if (uprev != nullptr)
        uprev->unext = nd;
    if (vnext != nullptr)
        vnext->vprev = nd;
    if (vprev != nullptr)
        vprev->vnext = nd;
    return nd;
}

// Works only without a target. The copy goes through the flat form, so it owns all its storage,
// shares cells between equal knots, and has its current node at node0 wherever the source had its
// own.
AG_SURFACE* fakeCopy(AG_SURFACE* srf, AG_SURFACE* target) {
    if (srf == nullptr || target != nullptr || srf->node0 == nullptr)
        return nullptr;
    AG_SURFACE* c = buildSurface(flatten(srf));
    if (srf->box != nullptr) {
        c->box = ag_box_new(srf->dim);
        ag_box_copy(srf->box, c->box, srf->dim);
    }
    return c;
}

// Bounds the control points, not the surface itself. A box that already exists is reused and
// overwritten.
int fakeSetBox(AG_SURFACE* srf) {
    if (srf->box == nullptr && (srf->box = ag_box_new(srf->dim)) == nullptr)
        return -1;
    FlatSurface f = flatten(srf);
    const int w = f.width();
    const bool homog = f.ratu == -1 || f.ratv == -1;
    for (size_t at = 0; at < f.P.size(); at += static_cast<size_t>(w))
        for (int k = 0; k < f.dim; ++k) {
            const double x = homog ? f.P[at + k] / f.P[at + f.dim] : f.P[at + k];
            // The first point sets both limits, so old or unset values in the box have no
            // influence.
            if (at == 0 || x < srf->box->min[k])
                srf->box->min[k] = x;
            if (at == 0 || x > srf->box->max[k])
                srf->box->max[k] = x;
        }
    return 0;
}

// Evaluates in the span that starts at the current node, even if u and v lie on its border; that
// is how a caller chooses the side of a knot. The total order comes from uOrder alone.
int fakeSpanEval(double u, double v, int uOrder, int, AG_SURFACE* srf, double** out) {
    if (srf->node == nullptr)
        return -1;
    FlatSurface f = flatten(srf);
    const int k = uOrder;
    std::vector<std::vector<double>> d = deBoor(f, u, v, k, columnOf(srf->node), rowOf(srf->node));
    size_t at = 0;
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i + j <= k; ++i, ++at) {
            // The caller's array runs through the u derivatives for each v order, while deBoor
            // sorts by total order. For order 2, slots 0 to 5 take deBoor entries 0, 1, 3, 2, 4,
            // 5. A null slot is skipped but still counted.
            const int t = i + j;
            if (out[at] != nullptr)
                std::copy(d[static_cast<size_t>(t * (t + 1) / 2 + j)].begin(),
                          d[static_cast<size_t>(t * (t + 1) / 2 + j)].end(), out[at]);
        }
    return 0;
}

// Appends the weight 1 to each point, which leaves the shape alone. A surface that is rational in
// either direction is returned unchanged, in whichever of the two forms it has.
int fakeMakeRational(AG_SURFACE* srf) {
    FlatSurface f = flatten(srf);
    if (f.ratu != 0 || f.ratv != 0)
        return 0;
    std::vector<double> P;
    for (size_t at = 0; at < f.P.size(); at += static_cast<size_t>(f.dim)) {
        P.insert(P.end(), f.P.begin() + static_cast<long>(at),
                 f.P.begin() + static_cast<long>(at) + f.dim);
        P.push_back(1.0);
    }
    f.P = P;
    f.ratu = f.ratv = 1;
    replaceContent(srf, buildSurface(f));
    return 0;
}

// Switches between coordinates with the weight multiplied in and plain ones: (1, 0, 0) with weight
// 2 becomes (2, 0, 0) with weight 2, and back. The present form is not tested, so the caller must
// know it; the surface must be rational, and division needs nonzero weights.
int convertWeights(AG_SURFACE* srf, bool toHomogeneous) {
    FlatSurface f = flatten(srf);
    const int w = f.width();
    for (size_t at = 0; at < f.P.size(); at += static_cast<size_t>(w))
        for (int k = 0; k < f.dim; ++k)
            f.P[at + k] =
                toHomogeneous ? f.P[at + k] * f.P[at + f.dim] : f.P[at + k] / f.P[at + f.dim];
    f.ratu = f.ratv = toHomogeneous ? -1 : 1;
    replaceContent(srf, buildSurface(f));
    return 0;
}

int fakeToHomogeneous(AG_SURFACE* srf) {
    return convertWeights(srf, true);
}

int fakeToNonhomogeneous(AG_SURFACE* srf) {
    return convertWeights(srf, false);
}

int fakeInsertKnotFull(double t, int degree, AG_SURFACE* srf, int direction, double tol) {
    FlatSurface f = flatten(srf);
    insertFull(f, direction, t, degree, tol);
    replaceContent(srf, buildSurface(f));
    return 0;
}

// lo and hi hold the u value first, then the v value. As trim requires, these must be domain ends
// or knots of full multiplicity.
void fakeTrimToDomain(const double* lo, const double* hi, AG_SURFACE* srf) {
    FlatSurface f = flatten(srf);
    trim(f, 0, lo[0], hi[0]);
    trim(f, 1, lo[1], hi[1]);
    replaceContent(srf, buildSurface(f));
}

int fakeIsBezier(AG_SURFACE* srf) {
    return srf->nu == 1 && srf->nv == 1 ? 1 : 0;
}

// Cuts out the patch whose lower left corner is the current node and leaves srf itself as it was.
// The node needs neighbours to the right and above with larger knots; without the neighbours
// failure is set to 1, while on success it is not written.
AG_SURFACE* fakePatchBezier(AG_SURFACE* srf, AG_SURFACE* target, int* failure) {
    AG_SNODE* nd = srf->node;
    if (nd == nullptr || nd->unext == nullptr || nd->vnext == nullptr) {
        *failure = 1;
        return nullptr;
    }
    FlatSurface f = flatten(srf);
    const double u0 = *nd->u, u1 = *nd->unext->u, v0 = *nd->v, v1 = *nd->vnext->v;
    // All four borders are raised to full multiplicity before trimming, which depends on it. The
    // values are read from the knots themselves, so a tolerance of 0 finds them.
    insertFull(f, 0, u0, f.mu, 0.0);
    insertFull(f, 0, u1, f.mu, 0.0);
    insertFull(f, 1, v0, f.mv, 0.0);
    insertFull(f, 1, v1, f.mv, 0.0);
    trim(f, 0, u0, u1);
    trim(f, 1, v0, v1);
    // The target is not refilled but given up, so the caller has to go on with the returned
    // surface.
    ag_free(&target);
    return buildSurface(f);
}

// Searches in two stages: a grid of 31 x 31 samples supplies a start near the closest point, and
// repeated least-squares steps refine it. uv is written only when the point is found.
int fakeBezierPointOn(const double* P, AG_SURFACE* patch, double tol, double* uv, int*) {
    FlatSurface f = flatten(patch);
    const double u0 = f.uk.front(), u1 = f.uk.back(), v0 = f.vk.front(), v1 = f.vk.back();
    double bu = u0, bv = v0, best = 1e300;
    for (int i = 0; i <= 30; ++i)
        for (int j = 0; j <= 30; ++j) {
            const double u = u0 + (u1 - u0) * i / 30.0, v = v0 + (v1 - v0) * j / 30.0;
            const std::vector<double> S = deBoor(f, u, v, 0)[0];
            const double d = ag_v_dist2(S.data(), P, f.dim);
            if (d < best) {
                best = d;
                bu = u;
                bv = v;
            }
        }
    for (int it = 0; it < 30; ++it) {
        const auto d = deBoor(f, bu, bv, 1);
        // r is the remaining offset to P; a, b, c are the products of the two partials with each
        // other, and e, g their products with r. Together they form a 2 x 2 system for the
        // parameter step.
        double r[3] = {}, a = 0, b = 0, c = 0, e = 0, g = 0;
        for (int k = 0; k < f.dim && k < 3; ++k) {
            r[k] = P[k] - d[0][k];
            a += d[1][k] * d[1][k];
            b += d[1][k] * d[2][k];
            c += d[2][k] * d[2][k];
            e += d[1][k] * r[k];
            g += d[2][k] * r[k];
        }
        // Near zero when the partials are parallel or one vanishes. The step is then undefined,
        // and the best parameters so far go to the distance test.
        const double det = a * c - b * b;
        if (std::fabs(det) < 1e-300)
            break;
        // Clamping keeps the next evaluation on the patch, so a closest point on a border is
        // approached along it.
        bu = std::clamp(bu + (e * c - b * g) / det, u0, u1);
        bv = std::clamp(bv + (a * g - b * e) / det, v0, v1);
    }
    const std::vector<double> S = deBoor(f, bu, bv, 0)[0];
    // Squared distances are compared, hence the squared tolerance.
    if (ag_v_dist2(S.data(), P, f.dim) > tol * tol)
        return 0;
    uv[0] = bu;
    uv[1] = bv;
    return 1;
}

// Delivers a grid of the requested size with all knots and coordinates zero, for the caller to
// fill in.
AG_SURFACE* fakeSrfAlloc(int dim, int stype, int mu, int mv, int nu, int nv, int ratu, int ratv,
                         int formu, int formv) {
    FlatSurface f;
    f.dim = dim;
    f.stype = stype;
    f.mu = mu;
    f.mv = mv;
    f.nu = nu;
    f.nv = nv;
    f.ratu = ratu;
    f.ratv = ratv;
    f.formu = formu;
    f.formv = formv;
    f.uk.assign(static_cast<size_t>(nu + 2 * mu - 1), 0.0);
    f.vk.assign(static_cast<size_t>(nv + 2 * mv - 1), 0.0);
    // Sharing is turned off because all knots are equal at this moment: with it, the columns would
    // use one common cell and could not receive different values.
    return build(f, false);
}

void fakeSrfFree(AG_SURFACE** srf) {
    ag_free(srf);
}

// The knot regularisation a surface built from flat knot arrays goes
// through, as far as exact values go: a column (row) whose knot equals the
// previous one's gives up its storage and shares the previous one.
void fakeShareEqualKnots(AG_SURFACE* srf, bool uDir) {
    if (srf == nullptr || srf->node0 == nullptr)
        return;
    // Walks to the border against the chosen direction and then across it, reaching the corner
    // from which the loop visits one node per column or row.
    AG_SNODE* n = srf->node0;
    while ((uDir ? n->uprev : n->vprev) != nullptr)
        n = uDir ? n->uprev : n->vprev;
    while ((uDir ? n->vprev : n->uprev) != nullptr)
        n = uDir ? n->vprev : n->uprev;
    for (AG_SNODE* q = uDir ? n->unext : n->vnext; q != nullptr; q = uDir ? q->unext : q->vnext) {
        AG_SNODE* before = uDir ? q->uprev : q->vprev;
        double*& mine = uDir ? q->u : q->v;
        double* theirs = uDir ? before->u : before->v;
        // Going upwards makes whole runs collapse: in 0, 0, 0 the second takes the cell of the
        // first, and the third then finds that same cell at its predecessor.
        if (mine == nullptr || theirs == nullptr || mine == theirs || *mine != *theirs)
            continue;
        // Kept in a separate variable because mine refers to the field in q, which the loop below
        // overwrites first.
        double* own = mine;
        for (AG_SNODE* x = q; x != nullptr; x = uDir ? x->vnext : x->unext)
            (uDir ? x->u : x->v) = theirs;
        // The cell is freed once, after the whole column or row has been redirected. This requires
        // that its nodes all used the same cell, as build arranges.
        ag_dbl_free(&own, 1);
    }
}

void fakeNormalizeU(AG_SURFACE* srf) {
    fakeShareEqualKnots(srf, true);
}

void fakeNormalizeV(AG_SURFACE* srf) {
    fakeShareEqualKnots(srf, false);
}

} // namespace

AG_SURFACE* buildSurface(const FlatSurface& f) {
    return build(f, true);
}

// Reads a surface back into the form build accepts. The current node, box, attributes and the
// question of which equal knots shared a cell are not carried over. The grid must be complete,
// with a point at each node from node0 on.
FlatSurface flatten(const AG_SURFACE* s) {
    FlatSurface f;
    f.dim = s->dim;
    f.mu = s->mu;
    f.mv = s->mv;
    f.nu = s->nu;
    f.nv = s->nv;
    f.ratu = s->ratu;
    f.ratv = s->ratv;
    f.formu = s->formu;
    f.formv = s->formv;
    f.poleu = s->poleu;
    f.polev = s->polev;
    f.stype = s->stype;
    // Knots are read from the corner because they begin before node0, while the points below start
    // at node0 itself.
    AG_SNODE* corner = cornerOf(s);
    for (AG_SNODE* nd = corner; nd != nullptr; nd = nd->unext)
        f.uk.push_back(*nd->u);
    for (AG_SNODE* nd = corner; nd != nullptr; nd = nd->vnext)
        f.vk.push_back(*nd->v);
    const int w = f.width();
    for (AG_SNODE* row = s->node0; row != nullptr; row = row->vnext)
        for (AG_SNODE* nd = row; nd != nullptr; nd = nd->unext)
            for (int k = 0; k < w; ++k)
                f.P.push_back(nd->Pw[k]);
    return f;
}

std::vector<std::vector<double>> deBoor(const FlatSurface& f, double u, double v, int k, int uSpan,
                                        int vSpan) {
    const int p = f.mu, q = f.mv;
    const int ni = f.nu + f.mu, nj = f.nv + f.mv, w = f.width();
    const std::vector<double> U = standard(f.uk), V = standard(f.vk);
    // A span given by the caller is a grid column, one less than its padded index. A negative
    // value means that the span is found from the parameter.
    const int su = uSpan >= 0 ? uSpan + 1 : findSpan(U, p, ni, u);
    const int sv = vSpan >= 0 ? vSpan + 1 : findSpan(V, q, nj, v);
    // The order is capped at the degree, as dersBasis requires; higher derivatives stay at the
    // zeros A starts with.
    const auto Nu = dersBasis(su, u, p, std::min(k, p), U);
    const auto Nv = dersBasis(sv, v, q, std::min(k, q), V);
    const bool rat = f.ratu != 0 || f.ratv != 0;
    const bool homog = f.ratu == -1 || f.ratv == -1;
    // Derivatives of the weighted coordinates, [a][b] a u- and b v-derivatives.
    std::vector<std::vector<std::vector<double>>> A(
        static_cast<size_t>(k + 1),
        std::vector<std::vector<double>>(static_cast<size_t>(k + 1), std::vector<double>(w, 0.0)));
    for (int a = 0; a <= k; ++a)
        for (int b = 0; a + b <= k; ++b) {
            if (a > p || b > q)
                continue;
            for (int r = 0; r <= p; ++r)
                for (int s = 0; s <= q; ++s) {
                    const int i = su - p + r, j = sv - q + s;
                    const double* X = &f.P[(static_cast<size_t>(j) * ni + i) * w];
                    const double wt = rat ? X[f.dim] : 1.0;
                    const double B = Nu[a][r] * Nv[b][s];
                    // Sums are formed in weighted coordinates, with the derivatives of the weight
                    // itself kept behind them at index dim.
                    for (int c = 0; c < f.dim; ++c)
                        A[a][b][c] += B * (rat && !homog ? X[c] * wt : X[c]);
                    if (rat)
                        A[a][b][f.dim] += B * wt;
                }
        }
    // For a surface without weights the sums are already the result and pass through unchanged.
    std::vector<std::vector<std::vector<double>>> SKL = A;
    if (rat) {
        for (int a = 0; a <= k; ++a)
            for (int b = 0; a + b <= k; ++b) {
                std::vector<double> val(A[a][b].begin(), A[a][b].begin() + f.dim);
                // Applies the quotient rule by subtracting the products of weight derivatives with
                // results of lower order. For the first u derivative this leaves (A[1][0] - w' *
                // S) / w. The loops run a and b upwards, so the lower entries are finished by the
                // time they are used.
                for (int j = 1; j <= b; ++j)
                    for (int c = 0; c < f.dim; ++c)
                        val[c] -= binom(b, j) * A[0][j][f.dim] * SKL[a][b - j][c];
                for (int i = 1; i <= a; ++i) {
                    for (int c = 0; c < f.dim; ++c)
                        val[c] -= binom(a, i) * A[i][0][f.dim] * SKL[a - i][b][c];
                    for (int c = 0; c < f.dim; ++c) {
                        double v2 = 0.0;
                        for (int j = 1; j <= b; ++j)
                            v2 += binom(b, j) * A[i][j][f.dim] * SKL[a - i][b - j][c];
                        val[c] -= binom(a, i) * v2;
                    }
                }
                for (int c = 0; c < f.dim; ++c)
                    SKL[a][b][c] = val[c] / A[0][0][f.dim];
            }
    }
    std::vector<std::vector<double>> out;
    // Entries are sorted by total order and then by v order: S, Su, Sv, Suu, Suv, Svv for k = 2.
    for (int t = 0; t <= k; ++t)
        for (int b = 0; b <= t; ++b)
            out.emplace_back(SKL[t - b][b].begin(), SKL[t - b][b].begin() + f.dim);
    return out;
}

// A one-patch Bezier surface of zeroed control points on [0, 1] x [0, 1].
AG_SURFACE* fakePatchAlloc(int dim, int stype, int mu, int mv, int ratu, int ratv) {
    FlatSurface f;
    f.dim = dim;
    f.stype = stype;
    f.mu = mu;
    f.mv = mv;
    f.ratu = ratu;
    f.ratv = ratv;
    // Degree 3 gives 0, 0, 0, 1, 1, 1, the full multiplicity at both ends that a single patch
    // needs.
    for (int k = 0; k < 2 * mu; ++k)
        f.uk.push_back(k < mu ? 0.0 : 1.0);
    for (int k = 0; k < 2 * mv; ++k)
        f.vk.push_back(k < mv ? 0.0 : 1.0);
    f.P.assign(static_cast<size_t>((mu + 1) * (mv + 1) * f.width()), 0.0);
    return build(f, true);
}

// Overwrites entries of the global table without keeping the previous ones, so a test that
// replaces an entry has to save and restore it itself.
void installSurfaceFakes() {
    ag_services.srf_patch_alloc = fakePatchAlloc;
    ag_services.snode_new = fakeSnodeNew;
    ag_services.srf_copy = fakeCopy;
    ag_services.srf_set_box = fakeSetBox;
    ag_services.srf_span_eval = fakeSpanEval;
    ag_services.srf_make_rational = fakeMakeRational;
    ag_services.srf_to_homogeneous = fakeToHomogeneous;
    ag_services.srf_to_nonhomogeneous = fakeToNonhomogeneous;
    ag_services.srf_insert_knot_full = fakeInsertKnotFull;
    ag_services.srf_trim_to_domain = fakeTrimToDomain;
    ag_services.srf_is_bezier = fakeIsBezier;
    ag_services.srf_patch_bezier = fakePatchBezier;
    ag_services.bezier_srf_point_on = fakeBezierPointOn;
    ag_services.srf_alloc = fakeSrfAlloc;
    ag_services.srf_free_direct = fakeSrfFree;
    ag_services.srf_normalize_u_knots = fakeNormalizeU;
    ag_services.srf_normalize_v_knots = fakeNormalizeV;
}

} // namespace agobjtest
