/*
 * Builds spline surfaces as grids of nodes linked in u and v, from loose arrays, from two splines
 * or from a window of another surface, and wraps them in faces, shells and parts. The constructors
 * check sizes before allocating, make the linked grid with zeroed points and no knots, set knots
 * along the bottom row and left column, spread those pointers over the grid, and then write the
 * points. One knot record thus serves a whole column or row, so code that frees single nodes must
 * first detach shared knots. Constructors return null on failure, after freeing what they had
 * built.
 */
#include "Components/Geometry/Surfaces/agSrfBuild.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfKnots.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace agalg;

namespace {

// Grids of more nodes than this are refused before anything is allocated.
constexpr double kMaxGridNodes = 1 << 26;

// Refuses sizes before any loop or allocation uses them. A direction of degree mu with nu spans
// needs nu + 2mu - 1 columns of nodes, so mu = 3 and nu = 5 give 10.
bool buildSizesOk(int dim, int mu, int mv, int nu, int nv) {
    if (dim < 1 || mu < 1 || mv < 1 || nu < 1 || nv < 1 || mu > AG_SRF_MAX_DEGREE ||
        mv > AG_SRF_MAX_DEGREE || dim > (1 << 16))
        return false;
    // The product is formed in doubles because large span counts could overflow an int before the
    // comparison.
    const double cols = static_cast<double>(nu) + 2.0 * mu - 1.0;
    const double rows = static_cast<double>(nv) + 2.0 * mv - 1.0;
    return cols * rows <= kMaxGridNodes;
}

// The nodes of the bottom row (all columns) and of the left column (all
// rows) of a grid.
std::vector<AG_SNODE*> buildBottomRow(AG_SURFACE* S) {
    std::vector<AG_SNODE*> out;
    out.reserve(static_cast<size_t>(S->nu) + 2 * static_cast<size_t>(S->mu) - 1);
    for (AG_SNODE* nd = srfCorner(S); nd != nullptr; nd = nd->unext)
        out.push_back(nd);
    return out;
}

std::vector<AG_SNODE*> buildLeftColumn(AG_SURFACE* S) {
    std::vector<AG_SNODE*> out;
    out.reserve(static_cast<size_t>(S->nv) + 2 * static_cast<size_t>(S->mv) - 1);
    for (AG_SNODE* nd = srfCorner(S); nd != nullptr; nd = nd->vnext)
        out.push_back(nd);
    return out;
}

// Copies the bottom row's u knot pointers up every column and the left
// column's v knot pointers along every row.
void buildSpreadKnots(AG_SURFACE* S) {
    // Only pointers are copied, so a later change to one knot value shows in the whole column or
    // row. Both edge lines must have their knots before this runs, or nulls are spread instead.
    for (AG_SNODE* c = srfCorner(S); c != nullptr; c = c->unext)
        for (AG_SNODE* nd = c->vnext; nd != nullptr; nd = nd->vnext)
            nd->u = c->u;
    for (AG_SNODE* r = srfCorner(S); r != nullptr; r = r->vnext)
        for (AG_SNODE* nd = r->unext; nd != nullptr; nd = nd->unext)
            nd->v = r->v;
}

// Stores values along a line of nodes (bottom row for u, left column for
// v): a value shares the previous node's knot when share(prev, value) says
// so, else it is stored anew. False when a knot cannot be had.
template <class Share>
bool buildSetLine(std::vector<AG_SNODE*>& line, bool alongU, const std::vector<double>& values,
                  Share share) {
    for (size_t i = 0; i < line.size(); ++i) {
        AG_SNODE* nd = line[i];
        // The comparison is with the stored knot, which holds the first value of its run, not with
        // the preceding input value. With a tolerance of 1 unit, the values 0, 0.6 and 1.2 give
        // two knots: 0.6 joins 0, but 1.2 is measured from 0 and starts anew.
        double* prev = i > 0 ? (alongU ? line[i - 1]->u : line[i - 1]->v) : nullptr;
        if (prev != nullptr && share(*prev, values[i])) {
            (alongU ? nd->u : nd->v) = prev;
            continue;
        }
        double* k = alongU ? ag_snode_new_u(nd, values[i]) : ag_snode_new_v(nd, values[i]);
        if (k == nullptr)
            return false;
    }
    return true;
}

// Knot checks shared by every constructor over a full knot list of n + 2m
// - 1 values: finite, not decreasing by more than tol, merged multiplicity
// at most m, and a domain longer than the parameter tolerance.
bool buildKnotsValid(const std::vector<double>& K, int m, int n, double tol) {
    // The length must be checked first, since the domain test below indexes the list by m and n.
    if (static_cast<int>(K.size()) != n + 2 * m - 1)
        return false;
    for (double k : K)
        if (!std::isfinite(k))
            return false;
    // The domain runs from K[m - 1] to K[m + n - 1]. For m = 3 and n = 2 the list has 7 values and
    // the domain is K[2] to K[4].
    if (!(K[static_cast<size_t>(m + n - 1)] - K[static_cast<size_t>(m - 1)] > ag_tol_param))
        return false;
    double current = K[0];
    int mult = 1;
    for (size_t i = 1; i < K.size(); ++i) {
        // Runs are measured from their first value, as buildSetLine does. With m = 3, three equal
        // knots pass and a fourth is refused. A drop within tol counts as a repeat; a larger one
        // fails in the next branch.
        if (std::fabs(K[i] - current) <= tol) {
            if (++mult > m)
                return false;
        } else if (K[i] < current) {
            return false;
        } else {
            current = K[i];
            mult = 1;
        }
    }
    return true;
}

// The full knot list of a direction given with the clamp convention.
std::vector<double> buildExpandKnots(const double* U, int m, int n, int clamp) {
    // With clamp set, U holds n + 1 values: the domain start and the n knots after it, and the
    // ends are repeated here. For m = 3, n = 2 and U = 0, 1, 2 the result is 0 0 0 1 2 2 2. With
    // clamp 0, U must already hold all n + 2m - 1 values.
    std::vector<double> K;
    const int count = n + 2 * m - 1;
    K.reserve(static_cast<size_t>(count));
    int read = 0;
    for (int c = 0; c < count; ++c) {
        // The index i counts from the domain start, so i = 0 is the first domain knot and i = n
        // the last. Position c = 0 is read as well because there is no earlier value to repeat.
        const int i = c - (m - 1);
        if (clamp == 0 || (i >= 1 && i <= n) || c == 0)
            K.push_back(U[read++]);
        else
            K.push_back(K.back());
    }
    return K;
}

// Merges values closer than the parameter tolerance, so such knots become one record with a higher
// multiplicity.
bool buildTolShare(double prev, double value) {
    return std::fabs(value - prev) < ag_tol_param;
}

// Keeps values that differ at all as separate records, for input whose knots must be kept exactly.
bool buildExactShare(double prev, double value) {
    return value == prev;
}

// Fills both knot directions of S from full lists.
template <class Share>
bool buildKnots(AG_SURFACE* S, const std::vector<double>& KU, const std::vector<double>& KV,
                Share share) {
    auto row = buildBottomRow(S), col = buildLeftColumn(S);
    // The corner belongs to both lines; its knots are set by each.
    if (!buildSetLine(row, true, KU, share) || !buildSetLine(col, false, KV, share))
        return false;
    // This has to follow both lines, because it reads the u knots of the finished row and the v
    // knots of the finished column.
    buildSpreadKnots(S);
    return true;
}

// Plain rows (v outer) of dim values, with weights from W after them.
void buildFillRows(AG_SURFACE* S, const double* P, const double* W) {
    // A row has nu + mu points and starts at node0, the first node that carries one; the nodes
    // before it hold knots only.
    const int dim = S->dim, cu = S->nu + S->mu;
    const bool rational = srfRational(S);
    AG_SNODE* rowStart = S->node0;
    for (int j = 0; rowStart != nullptr && j < S->nv + S->mv; ++j, rowStart = rowStart->vnext) {
        AG_SNODE* nd = rowStart;
        for (int i = 0; nd != nullptr && i < cu; ++i, nd = nd->unext) {
            // The point index runs fastest in u. With cu = 5, row 2 and column 1 give point 11,
            // whose coordinates start at P[33] when dim is 3.
            const size_t idx = static_cast<size_t>(j) * static_cast<size_t>(cu) + i;
            for (int g = 0; g < dim; ++g)
                nd->Pw[g] = P[idx * static_cast<size_t>(dim) + g];
            // The weight sits behind the dim coordinates in the same array; without W each point
            // gets weight 1.
            if (rational)
                nd->Pw[dim] = W != nullptr ? W[idx] : 1.0;
        }
    }
}

// ag_free wants the address of a void pointer, so a local copy is passed and the caller's pointer
// is cleared separately.
void buildFree(AG_SURFACE** S) {
    void* ob = *S;
    ag_free(&ob);
    *S = nullptr;
}

// Shared tail of the constructors that hold complete knot lists. The lists must have passed
// buildKnotsValid or be built to the same length, since buildSetLine reads one value per node. The
// points of the result are still zero.
AG_SURFACE* buildFromFull(int dim, int stype, int mu, int mv, int nu, int nv, int ratu, int ratv,
                          int formu, int formv, const std::vector<double>& KU,
                          const std::vector<double>& KV, bool exact) {
    AG_SURFACE* S = ag_srf_new(dim, stype, mu, mv, nu, nv, ratu, ratv, formu, formv);
    if (S == nullptr)
        return nullptr;
    // The exact choice must match the tolerance used when the multiplicity was checked; otherwise
    // knots could merge beyond the degree, or stay apart although they were counted as one.
    const bool ok =
        exact ? buildKnots(S, KU, KV, buildExactShare) : buildKnots(S, KU, KV, buildTolShare);
    if (!ok)
        buildFree(&S);
    return S;
}

// Adds the flag ranges to the size check: rational flags from -1 to 1 and form flags from 0 to 2.
bool buildArgsOk(int dim, int mu, int mv, int nu, int nv, int ratu, int ratv, int formu,
                 int formv) {
    return buildSizesOk(dim, mu, mv, nu, nv) && ratu >= -1 && ratu <= 1 && ratv >= -1 &&
           ratv <= 1 && formu >= 0 && formu <= 2 && formv >= 0 && formv <= 2;
}

// The count is in single numbers, not points, so callers multiply by the width of a point.
bool buildPointsFinite(const double* P, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(P[i]))
            return false;
    return true;
}

} // namespace

namespace {

// A node in memory (null: none) with its fields, linked to its neighbours.
AG_SNODE* snodeMake(void* memory, AG_SNODE* unext, AG_SNODE* uprev, AG_SNODE* vnext,
                    AG_SNODE* vprev, double* Pw, double* u, double* v) {
    // Neighbours are relinked only once the memory is known to be there, so a failed allocation
    // leaves the surrounding grid unchanged.
    auto* nd = static_cast<AG_SNODE*>(memory);
    if (nd == nullptr)
        return nullptr;
    *nd = AG_SNODE{unext, uprev, vnext, vprev, Pw, u, v};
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

// A knot record of value t: from the block node lies in when it has room
// (the grid's own records lie beside it), else from the allocation hook.
double* snodeKnot(const AG_SNODE* node, double t) {
    // The block is found from the node's address, which lets knots added later use the room
    // reserved beside the grid.
    auto* k = static_cast<double*>(
        agPrivate::splineBlockTake(agPrivate::splineBlockOf(node), sizeof(double)));
    if (k == nullptr)
        k = ag_dbl_alloc(1);
    if (k != nullptr)
        *k = t;
    return k;
}

} // namespace

// Takes over the given Pw, u and v pointers without copying them, and links the node into the
// neighbours on all sides that are not null.
AG_SNODE* ag_snode_new(AG_SNODE* unext, AG_SNODE* uprev, AG_SNODE* vnext, AG_SNODE* vprev,
                       double* Pw, double* u, double* v) {
    return snodeMake(ag_alloc(sizeof(AG_SNODE)), unext, uprev, vnext, vprev, Pw, u, v);
}

// Copies n values from P into an array owned by the node; with P null or n not positive the node
// has no point. The array is had before the node is linked, so no failure can leave a half-linked
// node in the grid.
AG_SNODE* ag_snode_new_with_point(AG_SNODE* unext, AG_SNODE* uprev, AG_SNODE* vnext,
                                  AG_SNODE* vprev, int n, const double* P) {
    double* Pw = nullptr;
    if (P != nullptr && n > 0) {
        Pw = ag_dbl_alloc(static_cast<size_t>(n));
        if (Pw == nullptr)
            return nullptr;
        for (int i = 0; i < n; ++i)
            Pw[i] = P[i];
    }
    AG_SNODE* nd = ag_snode_new(unext, uprev, vnext, vprev, Pw, nullptr, nullptr);
    // The array is not yet owned by any node at this point, so it has to be given back here.
    if (nd == nullptr && Pw != nullptr)
        ag_dbl_free(&Pw, static_cast<size_t>(n));
    return nd;
}

// Closes the gap by joining the neighbours on each side, then releases the point and both knots.
// Knots shared with other nodes must be cleared from this node first, as ag_snode_line_free does,
// or those nodes are left pointing at released records. The count n must be the full width of the
// point, weight included.
void ag_snode_free(AG_SNODE** node, int n) {
    if (node == nullptr || *node == nullptr)
        return;
    AG_SNODE* nd = *node;
    if (nd->unext != nullptr)
        nd->unext->uprev = nd->uprev;
    if (nd->uprev != nullptr)
        nd->uprev->unext = nd->unext;
    if (nd->vnext != nullptr)
        nd->vnext->vprev = nd->vprev;
    if (nd->vprev != nullptr)
        nd->vprev->vnext = nd->vnext;
    if (nd->Pw != nullptr)
        ag_dbl_free(&nd->Pw, static_cast<size_t>(n));
    if (nd->u != nullptr)
        ag_dbl_free(&nd->u, 1);
    if (nd->v != nullptr)
        ag_dbl_free(&nd->v, 1);
    ag_dealloc(node, sizeof(AG_SNODE));
}

// Releases a whole row or column given any of its nodes. Each node joins its neighbours across the
// line as it goes, so taking out a middle row leaves the rows below and above linked to each
// other.
void ag_snode_line_free(AG_SNODE* node, int alongU, int n) {
    if (node == nullptr)
        return;
    // Walks back to the start first, so the nodes before the given one are released too.
    AG_SNODE* first = node;
    while ((alongU ? first->uprev : first->vprev) != nullptr)
        first = alongU ? first->uprev : first->vprev;
    for (AG_SNODE* nd = first; nd != nullptr;) {
        // The successor is read before the node is released, because its links are gone
        // afterwards.
        AG_SNODE* next = alongU ? nd->unext : nd->vnext;
        // Knots stay with the lines that share them.
        nd->u = nullptr;
        nd->v = nullptr;
        ag_snode_free(&nd, n);
        nd = next;
    }
}

// Gives this node a knot record of its own. The previous pointer is overwritten without being
// released, and it becomes null when no memory can be had, so callers test the result. Other nodes
// of the column keep their old pointer until it is shared or spread to them.
double* ag_snode_new_u(AG_SNODE* node, double t) {
    if (node == nullptr)
        return nullptr;
    double* k = snodeKnot(node, t);
    node->u = k;
    return k;
}

double* ag_snode_new_v(AG_SNODE* node, double t) {
    if (node == nullptr)
        return nullptr;
    double* k = snodeKnot(node, t);
    node->v = k;
    return k;
}

// Releases the record itself, not just this node's use of it. Other nodes of the column that share
// it must be cleared or pointed elsewhere.
void ag_snode_free_u(AG_SNODE* node) {
    if (node != nullptr && node->u != nullptr)
        ag_dbl_free(&node->u, 1);
}

void ag_snode_free_v(AG_SNODE* node) {
    if (node != nullptr && node->v != nullptr)
        ag_dbl_free(&node->v, 1);
}

// Drops this node's pointer and leaves the record alive for the nodes that share it, which makes
// the node ready for ag_snode_free.
void ag_snode_clear_u(AG_SNODE* node) {
    if (node != nullptr)
        node->u = nullptr;
}

void ag_snode_clear_v(AG_SNODE* node) {
    if (node != nullptr)
        node->v = nullptr;
}

void ag_snode_clear_uv(AG_SNODE* node) {
    if (node != nullptr)
        node->u = node->v = nullptr;
}

// Both nodes refer to one record afterwards. The previous knot of dst is not released, so it needs
// another holder or must have been freed before.
void ag_snode_share_u(AG_SNODE* dst, const AG_SNODE* src) {
    if (dst != nullptr && src != nullptr)
        dst->u = src->u;
}

void ag_snode_share_v(AG_SNODE* dst, const AG_SNODE* src) {
    if (dst != nullptr && src != nullptr)
        dst->v = src->v;
}

namespace {

// ag_srf_new; with `zero` false the points of a grid from a block are left
// for the caller, which writes every one of them.
AG_SURFACE* srfNewGrid(int dim, int stype, int mu, int mv, int nu, int nv, int ratu, int ratv,
                       int formu, int formv, bool zero) {
    // Two ways lead to the same grid: one array of nodes when a block yields it, else nodes made
    // and linked one at a time. In both, node0 ends up mu - 1 columns and mv - 1 rows in from the
    // corner, and the knot pointers are null.
    if (!buildArgsOk(dim, mu, mv, nu, nv, ratu, ratv, formu, formv))
        return nullptr;
    auto* S = static_cast<AG_SURFACE*>(ag_create(AG_SURFACE_ID));
    if (S == nullptr)
        return nullptr;
    S->dim = dim;
    S->stype = stype;
    S->mu = mu;
    S->mv = mv;
    S->nu = nu;
    S->nv = nv;
    S->ratu = ratu;
    S->ratv = ratv;
    S->formu = formu;
    S->formv = formv;
    S->poleu = S->polev = 0;
    S->box = nullptr;
    S->attr = nullptr;
    // For mu = 3 and nu = 2 there are 7 columns, of which the last nu + mu = 5 carry points.
    const int cols = nu + 2 * mu - 1, rows = nv + 2 * mv - 1;
    // One rational direction is enough to give every point a weight, so the width depends on both
    // flags together.
    const size_t width = static_cast<size_t>(dim + (ratu != 0 || ratv != 0 ? 1 : 0));
    // Holds the latest node made in each column, so that the node-by-node path below can link a
    // new node to the one beneath it.
    std::vector<AG_SNODE*> below(static_cast<size_t>(cols), nullptr);
    // The nodes, their points and the knot records of the bottom row and
    // left column come from one block where blocks are used: one allocation
    // instead of one per record. Each record is still given back on its
    // own, so code that frees or replaces single nodes, points or knots
    // works as before; the block goes with its last record.
    const size_t nodes = static_cast<size_t>(cols) * static_cast<size_t>(rows);
    const size_t points = static_cast<size_t>(nu + mu) * static_cast<size_t>(nv + mv);
    // Room for cols + rows knots is enough for both edge lines with no knot shared: the corner is
    // counted twice because it has both a u and a v.
    agPrivate::SplineBlock* block =
        agPrivate::gridBlockNew(nodes * sizeof(AG_SNODE) + points * width * sizeof(double) +
                                static_cast<size_t>(cols + rows) * sizeof(double));
    // Falls back to a separate allocation when the block yields nothing, so the code below need
    // not know which source was used.
    auto take = [block](size_t bytes) {
        void* p = agPrivate::splineBlockTake(block, bytes);
        return p != nullptr ? p : ag_alloc(bytes);
    };
    // From a block the nodes lie in one array, rows from the bottom, and the
    // points in another, in the same order: each node's links are its
    // neighbours in the array.
    auto* array = static_cast<AG_SNODE*>(
        agPrivate::splineBlockTakeMany(block, sizeof(AG_SNODE), static_cast<long>(nodes)));
    if (array != nullptr) {
        auto* pts = static_cast<double*>(agPrivate::splineBlockTakeMany(
            block, width * sizeof(double), static_cast<long>(points)));
        // Zeroing may be skipped only for a caller that writes every point before reading any, as
        // ag_srf_copy_spans_unfinished does. The other allocation paths here zero their points
        // regardless.
        if (pts != nullptr && zero)
            std::fill(pts, pts + points * width, 0.0);
        bool failed = false;
        AG_SNODE* nd = array;
        if (pts != nullptr) {
            // Row by row: the links are the neighbours in the array, the
            // points go to the nodes past the first mu - 1 columns and
            // mv - 1 rows in order.
            for (int r = 0; r < rows; ++r) {
                AG_SNODE* const row = array + static_cast<size_t>(r) * static_cast<size_t>(cols);
                AG_SNODE* const up = r + 1 < rows ? row + cols : nullptr;
                AG_SNODE* const down = r > 0 ? row - cols : nullptr;
                // Rows below mv - 1 have no points, which is expressed by a first point column
                // past the end of the row. In the other rows points start at column mu - 1, so at
                // column 2 for mu = 3.
                const int firstPoint = r >= mv - 1 ? mu - 1 : cols;
                for (int c = 0; c < cols; ++c) {
                    const bool point = c >= firstPoint;
                    // The u links are set without testing for the last column, and the first
                    // column briefly links to itself; both ends are corrected after the loop.
                    row[c] = AG_SNODE{row + c + 1,
                                      row + c - (c > 0 ? 1 : 0),
                                      up != nullptr ? up + c : nullptr,
                                      down != nullptr ? down + c : nullptr,
                                      point ? pts : nullptr,
                                      nullptr,
                                      nullptr};
                    // Moves on only past nodes that took a point, which keeps the point array
                    // dense and in row order.
                    pts += point ? width : 0;
                }
                row[0].uprev = nullptr;
                row[cols - 1].unext = nullptr;
            }
        } else {
            // The nodes came from the block but the points did not, so each point is allocated by
            // itself.
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c, ++nd) {
                    double* Pw = nullptr;
                    if (c >= mu - 1 && r >= mv - 1) {
                        if ((Pw = ag_dbl_alloc(width)) != nullptr) {
                            std::fill(Pw, Pw + width, 0.0);
                        } else {
                            // The loop goes on after a failure, because every node must hold valid
                            // links before the surface can be walked and freed.
                            failed = true;
                        }
                    }
                    *nd = AG_SNODE{c + 1 < cols ? nd + 1 : nullptr,
                                   c > 0 ? nd - 1 : nullptr,
                                   r + 1 < rows ? nd + cols : nullptr,
                                   r > 0 ? nd - cols : nullptr,
                                   Pw,
                                   nullptr,
                                   nullptr};
                }
        }
        // The surface gets an entry into the finished grid before the failure test, since
        // buildFree needs it to reach the nodes.
        S->node0 = S->noden = S->node = array;
        if (failed) {
            buildFree(&S);
            return nullptr;
        }
        // Moves from the corner to the domain start by array arithmetic. For mu = 3, mv = 2, nu =
        // 2 and nv = 1 there are 7 columns, so node0 is element 1 * 7 + 2 = 9 and noden is element
        // 9 + 7 + 2 = 18.
        S->node0 = S->node = array + (mv - 1) * cols + (mu - 1);
        S->noden = S->node0 + nv * cols + nu;
        return S;
    }
    bool failed = false;
    AG_SNODE* corner = nullptr;
    for (int r = 0; r < rows && !failed; ++r) {
        AG_SNODE* left = nullptr;
        for (int c = 0; c < cols; ++c) {
            double* Pw = nullptr;
            if (c >= mu - 1 && r >= mv - 1 &&
                (Pw = static_cast<double*>(take(width * sizeof(double)))) == nullptr) {
                failed = true;
                break;
            }
            if (Pw != nullptr)
                for (size_t g = 0; g < width; ++g)
                    Pw[g] = 0.0;
            // Linking to the left and lower neighbour is enough, because snodeMake also sets the
            // opposite link in each of them.
            AG_SNODE* nd = snodeMake(take(sizeof(AG_SNODE)), nullptr, left, nullptr,
                                     below[static_cast<size_t>(c)], Pw, nullptr, nullptr);
            if (nd == nullptr) {
                ag_dbl_free(&Pw, width);
                failed = true;
                break;
            }
            if (corner == nullptr)
                corner = nd;
            // Keep the surface walkable from its corner while it grows, so a
            // failure can free what exists.
            if (S->node0 == nullptr)
                S->node0 = S->noden = S->node = corner;
            below[static_cast<size_t>(c)] = nd;
            left = nd;
        }
    }
    if (failed) {
        buildFree(&S);
        return nullptr;
    }
    // Until here these fields pointed at the corner so that a failure could free the grid; now
    // they take their lasting places at the ends of the domain.
    S->node0 = S->node = stepV(stepU(corner, mu - 1), mv - 1);
    S->noden = stepV(stepU(S->node0, nu), nv);
    return S;
}

} // namespace

// The result is not usable as it stands: its points are zero and its knot pointers null. The
// caller sets both edge lines and spreads them before anything reads a knot.
AG_SURFACE* ag_srf_new(int dim, int stype, int mu, int mv, int nu, int nv, int ratu, int ratv,
                       int formu, int formv) {
    return srfNewGrid(dim, stype, mu, mv, nu, nv, ratu, ratv, formu, formv, true);
}

// Takes degree, spans, rational flag and knots in u from A and in v from B. No control points are
// taken over, so the points stay zero for the caller to fill.
AG_SURFACE* ag_srf_new_from_splines(int dim, AG_SPLINE* A, AG_SPLINE* B) {
    if (A == nullptr || B == nullptr || A->id != AG_SPLINE_ID || B->id != AG_SPLINE_ID)
        return nullptr;
    // A negative answer for the form is turned into 0, since ag_srf_new refuses anything outside 0
    // to 2.
    const int formu = ag_spline_form(A), formv = ag_spline_form(B);
    AG_SURFACE* S = ag_srf_new(dim, 0, A->m, B->m, A->n, B->n, A->rat, B->rat,
                               formu < 0 ? 0 : formu, formv < 0 ? 0 : formv);
    if (S == nullptr)
        return nullptr;
    auto row = buildBottomRow(S), col = buildLeftColumn(S);
    auto copyLine = [](std::vector<AG_SNODE*>& line, bool alongU, AG_SPLINE* bs) {
        AG_CNODE* cn = ag_spline_first_node(bs);
        const double* lastSrc = nullptr;
        for (size_t i = 0; i < line.size(); ++i, cn = cn != nullptr ? cn->next : nullptr) {
            if (cn == nullptr || cn->t == nullptr)
                return false;
            // Sharing follows the identity of the source record, not its value, so the
            // multiplicity structure of the spline is kept. The first node cannot come here,
            // because lastSrc is still null and a null knot was refused above; line[i - 1]
            // therefore exists.
            if (cn->t == lastSrc) {
                (alongU ? line[i]->u : line[i]->v) = alongU ? line[i - 1]->u : line[i - 1]->v;
                continue;
            }
            if ((alongU ? ag_snode_new_u(line[i], *cn->t) : ag_snode_new_v(line[i], *cn->t)) ==
                nullptr)
                return false;
            lastSrc = cn->t;
        }
        return true;
    };
    if (!copyLine(row, true, A) || !copyLine(col, false, B)) {
        buildFree(&S);
        return nullptr;
    }
    buildSpreadKnots(S);
    return S;
}

// Builds a one-span grid in each direction with generated knots and zero points.
AG_SURFACE* ag_srf_new_bezier_grid(int dim, int stype, int mu, int mv, int ratu, int ratv,
                                   int formu, int formv) {
    if (!buildArgsOk(dim, mu, mv, 1, 1, ratu, ratv, formu, formv))
        return nullptr;
    auto knotsOf = [](int m, int form) {
        std::vector<double> K;
        // One span needs 1 + 2m - 1 = 2m knots. For m = 3 form 2 gives -2 -1 0 1 2 3, and the
        // other forms give 0 0 0 1 1 1; the domain is 0 to 1 either way.
        for (int c = 0; c < 2 * m; ++c) {
            const int i = c - (m - 1);
            K.push_back(form == 2 ? static_cast<double>(i) : (i <= 0 ? 0.0 : 1.0));
        }
        return K;
    };
    return buildFromFull(dim, stype, mu, mv, 1, 1, ratu, ratv, formu, formv, knotsOf(mu, formu),
                         knotsOf(mv, formv), true);
}

// Points come row by row with u running fastest, and weights in a separate array that is required
// as soon as either direction is rational. All input is checked before the grid is allocated, so
// bad data costs no cleanup.
AG_SURFACE* ag_srf_from_rows(int dim, int stype, int mu, int mv, int nu, int nv, int uclamp,
                             int vclamp, int ratu, int ratv, const double* P, const double* W,
                             int formu, int formv, const double* U, const double* V) {
    if (!buildArgsOk(dim, mu, mv, nu, nv, ratu, ratv, formu, formv) || P == nullptr ||
        U == nullptr || V == nullptr || ((ratu != 0 || ratv != 0) && W == nullptr))
        return nullptr;
    // The size check above must have passed, because the degree and span counts decide how many
    // values are read from U and V.
    const auto KU = buildExpandKnots(U, mu, nu, uclamp), KV = buildExpandKnots(V, mv, nv, vclamp);
    if (!buildKnotsValid(KU, mu, nu, ag_tol_param) || !buildKnotsValid(KV, mv, nv, ag_tol_param))
        return nullptr;
    const size_t count = static_cast<size_t>(nu + mu) * static_cast<size_t>(nv + mv);
    if (!buildPointsFinite(P, count * static_cast<size_t>(dim)) ||
        (W != nullptr && (ratu != 0 || ratv != 0) && !buildPointsFinite(W, count)))
        return nullptr;
    AG_SURFACE* S =
        buildFromFull(dim, stype, mu, mv, nu, nv, ratu, ratv, formu, formv, KU, KV, false);
    if (S == nullptr)
        return nullptr;
    buildFillRows(S, P, W);
    // Runs last because the points must be in place. The forms are kept as the caller gave them.
    ag_srf_set_poles(S);
    return S;
}

// Points come column by column with v running fastest, and a weight, if there is one, directly
// follows its coordinates. A null P is accepted and gives a surface with knots and zero points.
AG_SURFACE* ag_srf_from_columns(int dim, int stype, int mu, int mv, int nu, int nv, int uclamp,
                                int vclamp, int ratu, int ratv, const double* P, const double* U,
                                const double* V) {
    if (!buildArgsOk(dim, mu, mv, nu, nv, ratu, ratv, 0, 0) || U == nullptr || V == nullptr)
        return nullptr;
    const auto KU = buildExpandKnots(U, mu, nu, uclamp), KV = buildExpandKnots(V, mv, nv, vclamp);
    if (!buildKnotsValid(KU, mu, nu, ag_tol_param) || !buildKnotsValid(KV, mv, nv, ag_tol_param))
        return nullptr;
    const int width = dim + (ratu != 0 || ratv != 0 ? 1 : 0);
    const size_t count = static_cast<size_t>(nu + mu) * static_cast<size_t>(nv + mv);
    if (P != nullptr && !buildPointsFinite(P, count * static_cast<size_t>(width)))
        return nullptr;
    AG_SURFACE* S = buildFromFull(dim, stype, mu, mv, nu, nv, ratu, ratv, 0, 0, KU, KV, false);
    // This returns null after a failure, or the grid without points when none were given; in the
    // latter case poles and forms are not worked out.
    if (S == nullptr || P == nullptr)
        return S;
    AG_SNODE* colStart = S->node0;
    for (int i = 0; colStart != nullptr && i < nu + mu; ++i, colStart = colStart->unext) {
        AG_SNODE* nd = colStart;
        for (int j = 0; nd != nullptr && j < nv + mv; ++j, nd = nd->vnext) {
            // With nv + mv = 4, column 2 and row 1 give point 2 * 4 + 1 = 9, which starts at P[36]
            // for a width of 4.
            const double* src = P + (static_cast<size_t>(i) * static_cast<size_t>(nv + mv) +
                                     static_cast<size_t>(j)) *
                                        static_cast<size_t>(width);
            for (int g = 0; g < width; ++g)
                nd->Pw[g] = src[g];
        }
    }
    // For the three power types neither step runs, so the pole flags and forms stay at the 0 they
    // were created with.
    if (stype != AG_CTYPE_POWER && stype != AG_CTYPE_POWER01 && stype != AG_CTYPE_POWER_STD) {
        ag_srf_set_poles(S);
        ag_srf_set_forms(S);
    }
    return S;
}

// The whole acceptance test of ag_srf_from_full_knots, usable on its own to learn whether the data
// would be accepted without building anything. U must hold nu + 2mu - 1 values and V nv + 2mv - 1.
bool ag_srf_full_knots_ok(int dim, int mu, int mv, int nu, int nv, int ratu, int ratv,
                          const double* P, const double* W, int formu, int formv, const double* U,
                          const double* V) {
    if (!buildArgsOk(dim, mu, mv, nu, nv, ratu, ratv, formu, formv) || P == nullptr ||
        U == nullptr || V == nullptr || ((ratu != 0 || ratv != 0) && W == nullptr))
        return false;
    const std::vector<double> KU(U, U + nu + 2 * mu - 1), KV(V, V + nv + 2 * mv - 1);
    // Only exactly equal knots merge here, so the multiplicity check does
    // too.
    if (!buildKnotsValid(KU, mu, nu, 0.0) || !buildKnotsValid(KV, mv, nv, 0.0))
        return false;
    const size_t count = static_cast<size_t>(nu + mu) * static_cast<size_t>(nv + mv);
    // Weights are looked at only when a direction is rational; otherwise W may hold anything.
    return buildPointsFinite(P, count * static_cast<size_t>(dim)) &&
           !(W != nullptr && (ratu != 0 || ratv != 0) && !buildPointsFinite(W, count));
}

AG_SURFACE* ag_srf_from_full_knots(int dim, int stype, int mu, int mv, int nu, int nv, int ratu,
                                   int ratv, const double* P, const double* W, int formu, int formv,
                                   const double* U, const double* V) {
    if (!ag_srf_full_knots_ok(dim, mu, mv, nu, nv, ratu, ratv, P, W, formu, formv, U, V))
        return nullptr;
    const std::vector<double> KU(U, U + nu + 2 * mu - 1), KV(V, V + nv + 2 * mv - 1);
    // Exact sharing matches the zero tolerance of the check, so knots that are very close but not
    // equal stay separate records.
    AG_SURFACE* S =
        buildFromFull(dim, stype, mu, mv, nu, nv, ratu, ratv, formu, formv, KU, KV, true);
    if (S == nullptr)
        return nullptr;
    buildFillRows(S, P, W);
    if (stype != AG_CTYPE_POWER && stype != AG_CTYPE_POWER01 && stype != AG_CTYPE_POWER_STD)
        ag_srf_set_poles(S);
    return S;
}

// Accepts strided points with the weight behind the coordinates, and null for either knot array or
// for the points. On failure err tells the cause: -1 for mu or when the surface cannot be made, -2
// for nu, -3 for U or a point that is not finite, -4 for mv, -5 for nv and -6 for V.
AG_SURFACE* ag_srf_from_cvs(int mu, int nu, const double* U, int mv, int nv, const double* V,
                            int ustride, int vstride, const double* P, int dim, int rational,
                            int* err) {
    int localErr = 0;
    int& e = err != nullptr ? *err : localErr;
    e = 0;
    if (mu <= 0 || mu > AG_SRF_MAX_DEGREE)
        return e = -1, nullptr;
    if (mv <= 0 || mv > AG_SRF_MAX_DEGREE)
        return e = -4, nullptr;
    if (nu <= 0)
        return e = -2, nullptr;
    if (nv <= 0)
        return e = -5, nullptr;
    // The merge tolerance grows with long domains.
    auto mergeTol = [](const double* K, int m, int n) {
        if (K == nullptr)
            return ag_tol_param;
        // Scales with the length of the domain but never drops below the parameter tolerance: a
        // domain of 0 to 100 merges within 100 times that tolerance, one of 0 to 0.5 within the
        // plain value.
        const double L = K[m + n - 1] - K[m - 1];
        return L <= 1.0 ? ag_tol_param : ag_tol_param * L;
    };
    const double tolU = mergeTol(U, mu, nu), tolV = mergeTol(V, mv, nv);
    if (U != nullptr && !buildKnotsValid(std::vector<double>(U, U + nu + 2 * mu - 1), mu, nu, tolU))
        return e = -3, nullptr;
    if (V != nullptr && !buildKnotsValid(std::vector<double>(V, V + nv + 2 * mv - 1), mv, nv, tolV))
        return e = -6, nullptr;
    const int rat = rational != 0 ? AG_RAT_HOMOGENEOUS : 0;
    const int width = dim + (rational != 0 ? 1 : 0);
    // Strides count doubles, not bytes. A stride that is not positive means packed rows: with
    // width 4 and mu + nu = 5, neighbours in u are 4 apart and rows 20 apart.
    const int stepU = ustride > 0 ? ustride : width;
    const int stepV = vstride > 0 ? vstride : width * (mu + nu);
    if (P != nullptr) {
        for (int j = 0; j < nv + mv; ++j)
            for (int i = 0; i < nu + mu; ++i)
                if (!buildPointsFinite(P + static_cast<size_t>(i) * stepU +
                                           static_cast<size_t>(j) * stepV,
                                       static_cast<size_t>(width)))
                    return e = -3, nullptr;
    }
    // Without a knot array the integers 0, 1, ... with the ends repeated.
    auto knotsOf = [](const double* K, int m, int n) {
        std::vector<double> out;
        for (int c = 0; c < n + 2 * m - 1; ++c) {
            if (K != nullptr) {
                out.push_back(K[c]);
            } else {
                // For m = 3 and n = 2 the index runs from -2 to 4 and yields 0 0 0 1 2 2 2.
                int i = c - (m - 1);
                out.push_back(i < 0 ? 0.0 : (i > n ? static_cast<double>(n) : i));
            }
        }
        return out;
    };
    const auto KU = knotsOf(U, mu, nu), KV = knotsOf(V, mv, nv);
    AG_SURFACE* S = ag_srf_new(dim, 0, mu, mv, nu, nv, rat, rat, 0, 0);
    if (S == nullptr)
        return e = -1, nullptr;
    // The difference is taken without its absolute value, so a small drop, which buildKnotsValid
    // accepts within the same tolerance, joins the previous knot instead of making a decreasing
    // one.
    auto shareU = [tolU](double prev, double value) { return value - prev <= tolU; };
    auto shareV = [tolV](double prev, double value) { return value - prev <= tolV; };
    auto row = buildBottomRow(S), col = buildLeftColumn(S);
    if (!buildSetLine(row, true, KU, shareU) || !buildSetLine(col, false, KV, shareV)) {
        buildFree(&S);
        return e = -1, nullptr;
    }
    buildSpreadKnots(S);
    AG_SNODE* rowStart = S->node0;
    bool positive = true;
    for (int j = 0; j < nv + mv; ++j, rowStart = rowStart->vnext) {
        AG_SNODE* nd = rowStart;
        for (int i = 0; i < nu + mu; ++i, nd = nd->unext) {
            if (P != nullptr) {
                const double* src =
                    P + static_cast<size_t>(i) * stepU + static_cast<size_t>(j) * stepV;
                for (int g = 0; g < width; ++g)
                    nd->Pw[g] = src[g];
                // One weight that is zero or negative is enough to rule out the division below for
                // the whole surface.
                if (rational != 0 && !(src[dim] > 0.0))
                    positive = false;
            } else {
                for (int g = 0; g < width; ++g)
                    nd->Pw[g] = 0.0;
                // Without points the grid gets its own indices as coordinates, so the node in
                // column 2 and row 1 lies at (2, 1), and further coordinates are zero.
                if (dim >= 2) {
                    nd->Pw[0] = i;
                    nd->Pw[1] = j;
                }
                if (rational != 0)
                    nd->Pw[dim] = 1.0;
            }
        }
    }
    S->node = S->node0;
    if (P == nullptr)
        return S;
    if (rational != 0) {
        // The points stay homogeneous when a weight is not positive, since dividing by it could
        // fail or turn the point round; poles and forms are then left at 0.
        if (!positive)
            return S;
        // Weighted input becomes plain points with their weights.
        for (AG_SNODE* r = S->node0; r != nullptr; r = r->vnext)
            for (AG_SNODE* nd = r; nd != nullptr; nd = nd->unext)
                for (int g = 0; g < dim; ++g)
                    nd->Pw[g] /= nd->Pw[dim];
        // The flag changes only after every point has been divided, as it tells readers how the
        // stored coordinates relate to the weight.
        S->ratu = S->ratv = AG_RAT_WEIGHTED;
    }
    ag_srf_set_poles(S);
    ag_srf_set_forms(S);
    S->node = S->node0;
    return S;
}

// Adds the pole and form steps to the plain copy; a caller that still means to change the copy can
// use the unfinished variant.
AG_SURFACE* ag_srf_copy_spans(int nu, int nv, AG_SURFACE* S) {
    AG_SURFACE* C = ag_srf_copy_spans_unfinished(nu, nv, S);
    if (C != nullptr) {
        ag_srf_set_poles(C);
        ag_srf_set_forms(C);
    }
    return C;
}

// Copies nu by nv spans starting at the current node of S, so the caller sets S->node first. The
// degrees, type and rational flags are kept, while the forms start at 0. S itself is not changed.
AG_SURFACE* ag_srf_copy_spans_unfinished(int nu, int nv, AG_SURFACE* S) {
    if (!srfUsable(S) || S->node == nullptr || nu < 1 || nv < 1)
        return nullptr;
    const int mu = S->mu, mv = S->mv;
    // The source window: mu - 1 columns before the current node to nu + mu
    // - 1 after it, likewise in v; it must exist.
    AG_SNODE* from = stepV(stepU(S->node, -(mu - 1)), -(mv - 1));
    // Testing two opposite corners is enough in a rectangular grid. With mu = 3 and nu = 2 the
    // window runs from 2 columns before the current node to 4 after it, which makes the 7 columns
    // the copy needs.
    if (from == nullptr || stepV(stepU(S->node, nu + mu - 1), nv + mv - 1) == nullptr)
        return nullptr;
    // Every point of the copy is written below, or the copy is freed.
    AG_SURFACE* C = srfNewGrid(S->dim, S->stype, mu, mv, nu, nv, S->ratu, S->ratv, 0, 0, false);
    if (C == nullptr)
        return nullptr;
    const size_t width = static_cast<size_t>(srfWidth(S));
    // Three and four values, the common widths, copied without a loop.
    auto copyPoint = [width](double* to, const double* P) {
        if (width == 3) {
            to[0] = P[0], to[1] = P[1], to[2] = P[2];
        } else if (width == 4) {
            to[0] = P[0], to[1] = P[1], to[2] = P[2], to[3] = P[3];
        } else {
            for (size_t g = 0; g < width; ++g)
                to[g] = P[g];
        }
    };
    bool ok = true;
    AG_SNODE* srcRow = from;
    for (AG_SNODE* dstRow = srfCorner(C); dstRow != nullptr && ok;
         dstRow = dstRow->vnext, srcRow = srcRow->vnext) {
        AG_SNODE* src = srcRow;
        for (AG_SNODE* dst = dstRow; dst != nullptr; dst = dst->unext, src = src->unext) {
            // The copy has points only past its first mu - 1 columns and mv - 1 rows, so source
            // points outside that part are skipped. A missing source point inside it fails the
            // copy, since the new points were not zeroed.
            if (dst->Pw != nullptr) {
                if (src->Pw == nullptr) {
                    ok = false;
                    break;
                }
                copyPoint(dst->Pw, src->Pw);
            }
        }
    }
    // Knots along the bottom row and left column, shared where the source's
    // are.
    auto copyKnots = [](AG_SNODE* dst, AG_SNODE* src, bool alongU) {
        const double* lastSrc = nullptr;
        AG_SNODE* prev = nullptr;
        for (; dst != nullptr && src != nullptr; prev = dst, dst = alongU ? dst->unext : dst->vnext,
                                                 src = alongU ? src->unext : src->vnext) {
            const double* k = alongU ? src->u : src->v;
            if (k == nullptr)
                return false;
            // Compares records rather than values, so distinct source knots stay distinct even
            // when they are equal. On the first node lastSrc is null and k is not, so prev is set
            // whenever it is read.
            if (k == lastSrc) {
                (alongU ? dst->u : dst->v) = alongU ? prev->u : prev->v;
            } else if ((alongU ? ag_snode_new_u(dst, *k) : ag_snode_new_v(dst, *k)) == nullptr) {
                return false;
            }
            lastSrc = k;
        }
        return true;
    };
    if (ok)
        ok = copyKnots(srfCorner(C), from, true) && copyKnots(srfCorner(C), from, false);
    if (!ok) {
        buildFree(&C);
        return nullptr;
    }
    // Runs only after both lines are complete, as the inner nodes have no knots until then.
    buildSpreadKnots(C);
    return C;
}

// Gives every point a weight of 1, which leaves the shape as it was. S is returned in every case,
// also when it is already rational or memory runs out, so success shows in its rational flags and
// not in the result.
AG_SURFACE* ag_srf_make_rational(AG_SURFACE* S) {
    if (!srfUsable(S) || S->ratu != 0 || S->ratv != 0)
        return S;
    const size_t dim = static_cast<size_t>(S->dim);
    // Every new array is had before any old one is let go, so a failure
    // leaves S as it was.
    std::vector<double*> fresh;
    std::vector<AG_SNODE*> nodes;
    for (AG_SNODE* r = S->node0; r != nullptr; r = r->vnext)
        for (AG_SNODE* nd = r; nd != nullptr; nd = nd->unext) {
            double* Pw = ag_dbl_alloc(dim + 1);
            if (Pw == nullptr) {
                for (double*& p : fresh)
                    ag_dbl_free(&p, dim + 1);
                return S;
            }
            fresh.push_back(Pw);
            nodes.push_back(nd);
        }
    // From here on nothing is allocated. Old arrays are released with the old width dim, since the
    // surface was not rational before.
    for (size_t k = 0; k < nodes.size(); ++k) {
        AG_SNODE* nd = nodes[k];
        for (size_t g = 0; g < dim; ++g)
            fresh[k][g] = nd->Pw[g];
        fresh[k][dim] = 1.0;
        ag_dbl_free(&nd->Pw, dim);
        nd->Pw = fresh[k];
    }
    S->ratu = S->ratv = AG_RAT_WEIGHTED;
    return S;
}

// Writes the surface as flat arrays, with each point moved by -P0 and by s times D. The caller
// provides the room: U needs nu + 2mu + 1 values, V likewise in v, and P needs (nu + mu)(nv + mv)
// points, each with its weight if rational. Returns 0, or -1 on unusable input or a failed copy.
int ag_srf_to_arrays(AG_SURFACE* S, const double* P0, int* ku, double* U, int* kv, double* V,
                     double* P, const double* D, double s) {
    if (!srfUsable(S) || ku == nullptr || kv == nullptr || U == nullptr || V == nullptr ||
        P == nullptr)
        return -1;
    // Surfaces with a form of 1 or 2 are clamped to their domain on a copy, so the caller's
    // surface keeps its knots and forms.
    AG_SURFACE* work = S;
    if (S->formu >= 1 || S->formv >= 1) {
        work = ag_srf_copy(S, nullptr);
        if (work == nullptr)
            return -1;
        if (work->formu >= 1) {
            ag_srf_clamp_u(*work->node0->u, *work->noden->u, work);
            work->formu = 0;
        }
        if (work->formv >= 1) {
            ag_srf_clamp_v(*work->node0->v, *work->noden->v, work);
            work->formv = 0;
        }
    }
    const int dim = work->dim;
    const bool rational = srfRational(work), homog = srfHomogeneous(work);
    size_t at = 0;
    for (AG_SNODE* r = work->node0; r != nullptr; r = r->vnext)
        for (AG_SNODE* nd = r; nd != nullptr; nd = nd->unext) {
            const double w = rational ? nd->Pw[dim] : 1.0;
            for (int g = 0; g < dim; ++g) {
                // The shift applies to plain coordinates, so a homogeneous point is divided by its
                // weight first, unless that is zero.
                double c = homog && w != 0.0 ? nd->Pw[g] / w : nd->Pw[g];
                if (P0 != nullptr)
                    c -= P0[g];
                if (s != 0.0 && D != nullptr)
                    c += s * D[g];
                // Rational output is multiplied by the weight whichever way it was stored. A
                // homogeneous 4 with weight 2 is 2; less a P0 of 1 it is 1, and it is written as
                // 2.
                P[at++] = rational ? c * w : c;
            }
            if (rational)
                P[at++] = w;
        }
    int n = 0;
    for (AG_SNODE* nd = srfCorner(work); nd != nullptr; nd = nd->unext) {
        // The first and last knots are written one extra time each, so 7 nodes along the row give
        // 9 values. The count returned in ku includes the extra ones.
        if (n == 0)
            U[n++] = *nd->u;
        U[n++] = *nd->u;
        if (nd->unext == nullptr)
            U[n++] = *nd->u;
    }
    *ku = n;
    n = 0;
    for (AG_SNODE* nd = srfCorner(work); nd != nullptr; nd = nd->vnext) {
        if (n == 0)
            V[n++] = *nd->v;
        V[n++] = *nd->v;
        if (nd->vnext == nullptr)
            V[n++] = *nd->v;
    }
    *kv = n;
    // Only the clamped copy is released here; S belongs to the caller.
    if (work != S)
        buildFree(&work);
    return 0;
}

// Makes a part that is a ring of one and sets it as owner of every shell in the ring of the given
// shell, not just of that one.
AG_PART* ag_part_from_shell(AG_SHELL* shell) {
    auto* part = static_cast<AG_PART*>(ag_create(AG_PART_ID));
    if (part == nullptr)
        return nullptr;
    part->next = part->prev = part;
    part->owner = nullptr;
    part->oshell = shell;
    for (AG_SHELL* s : agring::members(shell))
        s->owner = part;
    return part;
}

// Classification runs only when a service for it is installed. When null is returned, the face has
// not been freed here and stays with the caller.
AG_SHELL* ag_shell_from_face(AG_FACE* face) {
    if (face == nullptr || face->id != AG_FACE_ID)
        return nullptr;
    AG_SHELL* shell = ag_shell_make(face);
    if (shell != nullptr && ag_services.shell_classify != nullptr)
        ag_services.shell_classify(shell);
    return shell;
}

AG_SHELL* ag_shell_from_srf(AG_SURFACE* S) {
    if (!srfUsable(S))
        return nullptr;
    AG_FACE* face = ag_face_from_srf(S);
    if (face == nullptr)
        return nullptr;
    AG_SHELL* shell = ag_shell_from_face(face);
    // The face was made in this call and has no other holder, so it is freed when no shell can
    // take it.
    if (shell == nullptr) {
        void* f = face;
        ag_free(&f);
    }
    return shell;
}
