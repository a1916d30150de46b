/*
 * Stores a tensor-product B-spline surface in one block of doubles, with u knots, v knots and
 * control points, and evaluates points, derivatives and normals from it. Shape changes go through
 * init, which frees the old block, while conversion to and from the node-linked AG_SURFACE goes
 * through setSurface and makeSurface. An evaluation finds the spans holding (u, v), loads their
 * knots and points into a pooled work object and lets that compute. The box, the edge flags and
 * the weight test are computed on demand and cached, so code that writes control points has to
 * call resetCache afterwards.
 */
#include "Components/Geometry/Kernel/agCompactSurface.h"

#include "Components/Base/Utility/ktLinearTolerance.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCompactPrivate.h"
#include "Components/Geometry/Kernel/agCompactSurfaceEval.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ktAG {

namespace {

// Limits a stored row to three or four doubles: dimension 3 with or without a weight, or dimension
// 4 without one. The fixed four-element arrays used elsewhere rely on this.
bool shapeAllowed(int dim, bool rational) {
    return (dim == 3) || (dim == 4 && !rational);
}

// Counts the two low bits, so a pole mask of 3 (both ends) gives 2 and a mask of 2 gives 1.
int bits(int word) {
    return (word & 1) + ((word >> 1) & 1);
}

} // namespace

agCompactSurface::agCompactSurface(int nU, int nV, int mU, int mV, int fU, int fV, int d,
                                   bool rational) {
    init(nU, nV, mU, mV, fU, fV, d, rational);
}

agCompactSurface::agCompactSurface(const AG_SURFACE* srf) {
    setSurface(srf);
}

agCompactSurface::agCompactSurface(const agCompactSurface& other) : kt::ReferenceCount(other) {
    assign(other);
}

agCompactSurface::~agCompactSurface() {
    clear();
}

// Leaves the surface empty when a span count or degree is below 1 or the row shape is not allowed,
// so callers test data afterwards. The old block is released first, which means arguments must not
// point into it.
void agCompactSurface::init(int nU, int nV, int mU, int mV, int fU, int fV, int d, bool rational) {
    clear();
    if (nU < 1 || nV < 1 || mU < 1 || mV < 1 || !shapeAllowed(d, rational))
        return;
    nu = nU;
    nv = nV;
    mu = mU;
    mv = mV;
    formu = fU;
    formv = fV;
    dim = d;
    inputRat = reallyRat = rational;
    dimh = d + (rational ? 1 : 0);
    uCvCount = nu + mu;
    vCvCount = nv + mv;
    rowStride = dimh * uCvCount;
    uOrder = mu + 1;
    vOrder = mv + 1;
    uFirstKnot = -mu;
    uLastKnot = nu + mu;
    vFirstKnot = -mv;
    vLastKnot = nv + mv;
    uSpanHint = vSpanHint = 0;
    // A direction with n spans of degree m has n + 2m + 1 knots and n + m control points. For n =
    // 2 and m = 3 that is 9 knots, indexed -3 to 5, and 5 points.
    const size_t ku = static_cast<size_t>(nu + 2 * mu + 1),
                 kv = static_cast<size_t>(nv + 2 * mv + 1);
    // The trailing parentheses zero the block, so knots or points that a later copy does not reach
    // read as 0 and not as garbage.
    data = new double[ku + kv + static_cast<size_t>(uCvCount) * vCvCount * dimh]();
    // The knot pointers are shifted by the degree so that index 0 is the start of the domain and
    // index nu or nv its end; negative indices down to minus the degree are valid.
    uKnots = data + mu;
    vKnots = data + ku + mv;
    cvs = data + ku + kv;
}

void agCompactSurface::clear() {
    // Only data owns memory. The knot and control point pointers lie inside the same block and
    // must never be freed themselves.
    delete[] data;
    data = uKnots = vKnots = cvs = nullptr;
    nu = nv = mu = mv = formu = formv = dim = dimh = 0;
    inputRat = false;
    poleu = polev = 0;
    uCvCount = vCvCount = rowStride = uOrder = vOrder = 0;
    uFirstKnot = uLastKnot = vFirstKnot = vLastKnot = 0;
    uSpanHint = vSpanHint = 0;
    uStartDegenerate = uEndDegenerate = vStartDegenerate = vEndDegenerate = false;
    // Has to come after inputRat is cleared, because resetCache copies inputRat into reallyRat.
    resetCache();
}

void agCompactSurface::assign(const agCompactSurface& other) {
    // Without this test init would free the block that is about to be copied. An empty source is
    // handled by init, which clears this surface and then rejects the zero span counts.
    if (&other == this)
        return;
    init(other.nu, other.nv, other.mu, other.mv, other.formu, other.formv, other.dim,
         other.inputRat);
    if (data == nullptr)
        return;
    // init has just reset the cached results, so they are taken over here, which saves deciding
    // them again for identical points. The span hints are not copied and stay at 0.
    reallyRat = other.reallyRat;
    ratDecided = other.ratDecided;
    poleu = other.poleu;
    polev = other.polev;
    edgesDecided = other.edgesDecided;
    uStartDegenerate = other.uStartDegenerate;
    uEndDegenerate = other.uEndDegenerate;
    vStartDegenerate = other.vStartDegenerate;
    vEndDegenerate = other.vEndDegenerate;
    boxValid = other.boxValid;
    std::copy(other.boxMin, other.boxMin + 4, boxMin);
    std::copy(other.boxMax, other.boxMax + 4, boxMax);
    if (other.nu >= 1) {
        std::copy(other.uKnots - mu, other.uKnots + nu + mu + 1, uKnots - mu);
        std::copy(other.vKnots - mv, other.vKnots + nv + mv + 1, vKnots - mv);
        std::copy(other.cvs, other.cvs + static_cast<size_t>(uCvCount) * vCvCount * dimh, cvs);
    }
}

void agCompactSurface::setSurface(const AG_SURFACE* s) {
    clear();
    if (s == nullptr || s->node0 == nullptr)
        return;
    // One rational direction is enough to make all rows carry a weight.
    const bool rational = s->ratu == 1 || s->ratv == 1;
    // A negative flag with no direction equal to 1 widens the dimension by one and stores the rows
    // as plain coordinates. A source of dimension 3 then becomes dim 4, not rational, with dimh
    // also 4.
    const int d = s->dim + (!rational && (s->ratu < 0 || s->ratv < 0) ? 1 : 0);
    init(s->nu, s->nv, s->mu, s->mv, s->formu, s->formv, d, rational);
    if (data == nullptr)
        return;
    // Must follow init, which zeroes the pole flags. The values hold only until decideEdges runs,
    // as that replaces them with flags derived from the geometry.
    poleu = s->poleu;
    polev = s->polev;
    AG_SNODE* first = s->node0;
    // node0 is the node of control point (0, 0), but the knots start earlier, at index 1 - mu, so
    // the walk goes back to the first node of the row.
    while (first->uprev != nullptr)
        first = first->uprev;
    AG_SNODE* nd = first;
    // The nodes supply the knots from 1 - mu to nu + mu - 1. With nu = 2 and mu = 3 this fills -2
    // to 4 and leaves the outermost slots -3 and 5 to extrapolateOuterKnots.
    for (int i = 1 - mu; i <= nu + mu - 1 && nd != nullptr; ++i, nd = nd->unext)
        uKnots[i] = nd->u != nullptr ? *nd->u : 0.0;
    first = s->node0;
    while (first->vprev != nullptr)
        first = first->vprev;
    nd = first;
    for (int j = 1 - mv; j <= nv + mv - 1 && nd != nullptr; ++j, nd = nd->vnext)
        vKnots[j] = nd->v != nullptr ? *nd->v : 0.0;
    agPrivate::extrapolateOuterKnots(uKnots, nu, mu);
    agPrivate::extrapolateOuterKnots(vKnots, nv, mv);
    // Control points are read from node0 onwards, not from the first knot node. Nodes without a
    // point leave zeros in the block.
    AG_SNODE* col = s->node0;
    for (int i = 0; i < uCvCount && col != nullptr; ++i, col = col->unext) {
        AG_SNODE* q = col;
        for (int j = 0; j < vCvCount && q != nullptr; ++j, q = q->vnext)
            if (q->Pw != nullptr)
                std::copy(q->Pw, q->Pw + dimh, cv(i, j));
    }
}

agCompactSurface& agCompactSurface::assignSurface(const AG_SURFACE* s) {
    if (s != nullptr)
        setSurface(s);
    else
        clear();
    return *this;
}

// Builds a new AG_SURFACE through the allocation hook, and returns null for an empty surface or
// when no hook is installed. A record that comes back without nodes is returned unfilled.
AG_SURFACE* agCompactSurface::makeSurface() {
    if (data == nullptr || ag_services.srf_alloc == nullptr)
        return nullptr;
    const int rat = inputRat ? 1 : 0;
    AG_SURFACE* s = ag_services.srf_alloc(dim, 0, mu, mv, nu, nv, rat, rat, formu, formv);
    if (s == nullptr || s->node0 == nullptr)
        return s;
    // Brings poleu and polev up to date before they are written to the record; after resetCache
    // they would otherwise be 0 even for a surface with collapsed edges.
    decideEdges();
    s->poleu = poleu;
    s->polev = polev;
    AG_SNODE* corner = s->node0;
    while (corner->uprev != nullptr)
        corner = corner->uprev;
    while (corner->vprev != nullptr)
        corner = corner->vprev;
    // Makes all nodes on one knot line point to the same cell, so a knot value is stored once. A u
    // knot is shared by the nodes along vnext, a v knot by those along unext. If a needed cell
    // cannot be allocated, the line is left as it was.
    auto setColumn = [](AG_SNODE* top, double value, bool uDir) {
        double* cell = uDir ? top->u : top->v;
        if (cell == nullptr) {
            cell = ag_dbl_alloc(1);
            if (cell == nullptr)
                return;
        }
        *cell = value;
        for (AG_SNODE* q = top; q != nullptr; q = uDir ? q->vnext : q->unext) {
            if (uDir)
                q->u = cell;
            else
                q->v = cell;
        }
    };
    AG_SNODE* nd = corner;
    for (int i = 1 - mu; i <= nu + mu - 1 && nd != nullptr; ++i, nd = nd->unext)
        setColumn(nd, uKnots[i], true);
    nd = corner;
    for (int j = 1 - mv; j <= nv + mv - 1 && nd != nullptr; ++j, nd = nd->vnext)
        setColumn(nd, vKnots[j], false);
    // Points go back in the same order setSurface reads them, starting at node0 while the knots
    // started at the corner.
    AG_SNODE* col = s->node0;
    for (int i = 0; i < uCvCount && col != nullptr; ++i, col = col->unext) {
        AG_SNODE* q = col;
        for (int j = 0; j < vCvCount && q != nullptr; ++j, q = q->vnext)
            if (q->Pw != nullptr)
                std::copy(cv(i, j), cv(i, j) + dimh, q->Pw);
    }
    s->node = s->node0;
    // The knot hooks run after all knots and points are in place, normalizing before limiting
    // multiplicity. Each one is optional and is skipped when it is not installed.
    if (ag_services.srf_normalize_u_knots != nullptr)
        ag_services.srf_normalize_u_knots(s);
    if (ag_services.srf_normalize_v_knots != nullptr)
        ag_services.srf_normalize_v_knots(s);
    if (ag_services.srf_limit_u_multiplicity != nullptr)
        ag_services.srf_limit_u_multiplicity(s);
    if (ag_services.srf_limit_v_multiplicity != nullptr)
        ag_services.srf_limit_v_multiplicity(s);
    return s;
}

// Copies span (a, b) into target as a surface with one span in each direction. Indices out of
// range, an empty source or target being this surface leave target untouched; in the last case
// init could free the points being read.
void agCompactSurface::extractPatch(int a, int b, agCompactSurface& target) const {
    if (data == nullptr || a < 0 || a >= nu || b < 0 || b >= nv || &target == this)
        return;
    // A target that already has the right shape keeps its block, so extracting many patches into
    // one object does not allocate each time.
    if (!(target.nu == 1 && target.nv == 1 && target.mu == mu && target.mv == mv &&
          target.dimh == dimh && target.data != nullptr))
        target.init(1, 1, mu, mv, 0, 0, dim, inputRat);
    if (target.data == nullptr)
        return;
    for (int p = 0; p <= mu; ++p)
        for (int q = 0; q <= mv; ++q)
            std::copy(cv(a + p, b + q), cv(a + p, b + q) + dimh, target.cv(p, q));
    // One span of degree mu needs 2mu + 2 knots. With a = 2 and mu = 3 these are knots -1 to 6 of
    // the source, and target knots 0 and 1 are the ends of the span, so parameters keep their
    // values.
    for (int k = 0; k < 2 * mu + 2; ++k)
        target.uKnots[-mu + k] = uKnots[a - mu + k];
    for (int k = 0; k < 2 * mv + 2; ++k)
        target.vKnots[-mv + k] = vKnots[b - mv + k];
    // A reused target still holds the box and flags of the patch before it.
    target.resetCache();
}

// Raises either degree to at least the given minimum by way of an AG_SURFACE. If a raising hook
// returns null this surface stays unchanged; if a hook is not installed the loop ends and the
// degree reached so far is taken over.
void agCompactSurface::raiseDegree(int minMu, int minMv) {
    if (data == nullptr || (mu >= minMu && mv >= minMv))
        return;
    AG_SURFACE* s = makeSurface();
    if (s == nullptr)
        return;
    auto freeSrf = [](AG_SURFACE** p) {
        if (ag_services.srf_free_direct != nullptr)
            ag_services.srf_free_direct(p);
    };
    while (s != nullptr && s->mu < minMu && ag_services.srf_raise_u_degree != nullptr) {
        AG_SURFACE* up = ag_services.srf_raise_u_degree(s);
        // The raised surface is a separate record, so the previous one is released at each step
        // before s moves on.
        freeSrf(&s);
        s = up;
    }
    while (s != nullptr && s->mv < minMv && ag_services.srf_raise_v_degree != nullptr) {
        AG_SURFACE* up = ag_services.srf_raise_v_degree(s);
        freeSrf(&s);
        s = up;
    }
    if (s != nullptr) {
        setSurface(s);
        freeSrf(&s);
    }
}

// ---------------------------------------------------------------------------
// Queries

int agCompactSurface::getDomainU(double* start, double* end) const {
    // An empty surface returns 0 spans and leaves the outputs untouched.
    if (data == nullptr)
        return 0;
    if (start != nullptr)
        *start = uKnots[0];
    if (end != nullptr)
        *end = uKnots[nu];
    return nu;
}

int agCompactSurface::getDomainV(double* start, double* end) const {
    if (data == nullptr)
        return 0;
    if (start != nullptr)
        *start = vKnots[0];
    if (end != nullptr)
        *end = vKnots[nv];
    return nv;
}

// Gives the box of the control points, computed on the first call and kept until boxValid is
// cleared. With positive weights the surface lies inside it, though the box may be larger than the
// surface. Either output may be null, which decideEdges uses just to fill the cache.
void agCompactSurface::getBox(double* min, double* max) {
    if (data == nullptr)
        return;
    if (!boxValid) {
        // The limits start inverted so that the first point replaces both of them.
        std::fill(boxMin, boxMin + 4, 1e200);
        std::fill(boxMax, boxMax + 4, -1e200);
        for (int j = 0; j < vCvCount; ++j)
            for (int i = 0; i < uCvCount; ++i) {
                const double* p = cv(i, j);
                for (int c = 0; c < dim; ++c) {
                    boxMin[c] = std::min(boxMin[c], p[c]);
                    boxMax[c] = std::max(boxMax[c], p[c]);
                }
            }
        boxValid = true;
    }
    if (min != nullptr)
        std::copy(boxMin, boxMin + dim, min);
    if (max != nullptr)
        std::copy(boxMax, boxMax + dim, max);
}

size_t agCompactSurface::storageSize() const {
    size_t size = sizeof(agCompactSurface);
    if (data != nullptr)
        size += 8 * (static_cast<size_t>(uKnotCount()) + vKnotCount() +
                     static_cast<size_t>(uCvCount) * vCvCount * dimh);
    return size;
}

int agCompactSurface::countSpansU() const {
    // Counts spans of non-zero length, comparing knots exactly. Domain knots 0, 0.5, 0.5, 1 give
    // 2, although nu is 3.
    int count = 0;
    for (int i = 1; i <= nu; ++i)
        if (uKnots[i] != uKnots[i - 1])
            ++count;
    return count;
}

int agCompactSurface::countSpansV() const {
    int count = 0;
    for (int j = 1; j <= nv; ++j)
        if (vKnots[j] != vKnots[j - 1])
            ++count;
    return count;
}

// Bounds the control points that influence span (i, j), using their first three coordinates. Only
// the upper end of the index range is clipped, so i and j must not be negative. An empty surface
// leaves the box unset.
void agCompactSurface::patchBox(int i, int j, ktLinear::Box3d& box) const {
    box.setUnset();
    if (data == nullptr)
        return;
    bool first = true;
    for (int q = 0; q <= mv && j + q < vCvCount; ++q)
        for (int p = 0; p <= mu && i + p < uCvCount; ++p) {
            const double* c = cv(i + p, j + q);
            const ktLinear::Point3d P(c[0], c[1], c[2]);
            if (first)
                box.setToPoint(P);
            else
                box.extend(P);
            first = false;
        }
}

// Length of the control polygon that runs along u at fixed v index j. It measures control points,
// not the surface, and so is at least as long as the chord between its end points.
double agCompactSurface::polygonU(int j) const {
    double L = 0;
    for (int i = 1; i < uCvCount; ++i)
        L += ag_v_dist(cv(i - 1, j), cv(i, j), 3);
    return L;
}

double agCompactSurface::polygonV(int i) const {
    double L = 0;
    for (int j = 1; j < vCvCount; ++j)
        L += ag_v_dist(cv(i, j - 1), cv(i, j), 3);
    return L;
}

// Finds which of the four boundary edges shrink to a point and derives the pole flags from that.
// The result is kept until edgesDecided is cleared.
void agCompactSurface::decideEdges() {
    if (data == nullptr || edgesDecided)
        return;
    getBox(nullptr, nullptr);
    double diag2 = 0;
    for (int c = 0; c < dim; ++c)
        diag2 += (boxMax[c] - boxMin[c]) * (boxMax[c] - boxMin[c]);
    // Compared with squared distances below, hence the squared box diagonal; the test scales with
    // the size of the surface.
    const double limit = AG_EPS * diag2;
    auto point = [&](int i, int j, double* out) {
        const double* p = cv(i, j);
        // Unweighted rows of dimension 4 are divided by their fourth value to get a point in
        // space, unless that value is 0. Rational rows already hold plain coordinates.
        if (dim == 4 && !inputRat && p[3] != 0) {
            for (int c = 0; c < 3; ++c)
                out[c] = p[c] / p[3];
        } else {
            for (int c = 0; c < 3; ++c)
                out[c] = p[c];
        }
    };
    // True when the end knot is repeated at least m times, which makes the surface edge follow the
    // outer row of control points. For m = 3 at the start it compares knots -1 and -2 with knot 0;
    // the outermost knot -3 has no influence on the domain and is not looked at.
    auto fullKnot = [](const double* K, int end, int step, int m) {
        for (int k = 1; k < m; ++k)
            if (K[end + k * step] != K[end])
                return false;
        return true;
    };
    auto collapses = [&](bool alongU, int fixed) {
        double first[3], p[3];
        const int count = alongU ? uCvCount : vCvCount;
        point(alongU ? 0 : fixed, alongU ? fixed : 0, first);
        for (int k = 1; k < count; ++k) {
            point(alongU ? k : fixed, alongU ? fixed : k, p);
            if (ag_v_dist2(p, first, 3) > limit)
                return false;
        }
        return true;
    };
    // The edge at the start of v runs along u, so its points are those with v index 0. Collapsed
    // control points alone are not enough: without the repeated knot the edge would not pass
    // through them.
    vStartDegenerate = fullKnot(vKnots, 0, -1, mv) && collapses(true, 0);
    uEndDegenerate = fullKnot(uKnots, nu, 1, mu) && collapses(false, uCvCount - 1);
    vEndDegenerate = fullKnot(vKnots, nv, 1, mv) && collapses(true, vCvCount - 1);
    uStartDegenerate = fullKnot(uKnots, 0, -1, mu) && collapses(false, 0);
    edgesDecided = true;
    // Bit 1 stands for the start and bit 2 for the end, so a surface closed to a point at both
    // ends of u has poleu 3.
    poleu = (uStartDegenerate ? 1 : 0) | (uEndDegenerate ? 2 : 0);
    polev = (vStartDegenerate ? 1 : 0) | (vEndDegenerate ? 2 : 0);
}

bool agCompactSurface::isAtDegenerateEdge(double u, double v) {
    if (data == nullptr)
        return false;
    decideEdges();
    if (!(uStartDegenerate || uEndDegenerate || vStartDegenerate || vEndDegenerate))
        return false;
    // The distance to the edge is an absolute parameter tolerance, unlike the one in findSpan,
    // which scales with the domain length.
    return (uStartDegenerate && std::fabs(u - uKnots[0]) <= AG_TOL_T) ||
           (uEndDegenerate && std::fabs(u - uKnots[nu]) <= AG_TOL_T) ||
           (vStartDegenerate && std::fabs(v - vKnots[0]) <= AG_TOL_T) ||
           (vEndDegenerate && std::fabs(v - vKnots[nv]) <= AG_TOL_T);
}

// On a surface with non-zero formu both ends of the u domain count as the seam.
bool agCompactSurface::isOnUSeam(double u) const {
    return data != nullptr && formu != 0 &&
           (std::fabs(u - uKnots[0]) <= AG_TOL_T || std::fabs(u - uKnots[nu]) <= AG_TOL_T);
}

bool agCompactSurface::isOnVSeam(double v) const {
    return data != nullptr && formv != 0 &&
           (std::fabs(v - vKnots[0]) <= AG_TOL_T || std::fabs(v - vKnots[nv]) <= AG_TOL_T);
}

void agCompactSurface::dump(LineCallback callback, void* cbData) const {
    if (callback == nullptr)
        return;
    // One buffer serves all lines, so a callback that keeps a line has to copy its text before
    // returning.
    char line[256];
    callback("--------------------", cbData);
    std::snprintf(line, sizeof line, "agCompactSurface: mu mv: %d %d", mu, mv);
    callback(line, cbData);
    std::snprintf(line, sizeof line, "                  nu nv: %d %d", nu, nv);
    callback(line, cbData);
    std::snprintf(line, sizeof line, "                  formu, formv: %d %d", formu, formv);
    callback(line, cbData);
    std::snprintf(line, sizeof line, "                  poleu, polev: %d %d", poleu, polev);
    callback(line, cbData);
    std::snprintf(line, sizeof line, "                  dim dimh: %d %d", dim, dimh);
    callback(line, cbData);
    std::snprintf(line, sizeof line, "                  input rat: %d really rat: %d",
                  inputRat ? 1 : 0, reallyRat ? 1 : 0);
    callback(line, cbData);
    callback("U-knots: ", cbData);
    if (data != nullptr)
        for (int i = -mu; i <= nu + mu; ++i) {
            std::snprintf(line, sizeof line, "       : %f", uKnots[i]);
            callback(line, cbData);
        }
    callback("V-knots: ", cbData);
    if (data != nullptr)
        for (int j = -mv; j <= nv + mv; ++j) {
            std::snprintf(line, sizeof line, "       : %f", vKnots[j]);
            callback(line, cbData);
        }
    callback("CVs:", cbData);
    if (data != nullptr)
        for (int i = 0; i < uCvCount; ++i)
            for (int j = 0; j < vCvCount; ++j) {
                const double* p = cv(i, j);
                // The fourth value is the weight of a rational surface or the fourth coordinate of
                // one with dim 4.
                if (dimh == 4)
                    std::snprintf(line, sizeof line, "  cv %3d %3d: %f %f %f %f", i, j, p[0], p[1],
                                  p[2], p[3]);
                else
                    std::snprintf(line, sizeof line, "  cv %3d %3d: %f %f %f", i, j, p[0], p[1],
                                  p[2]);
                callback(line, cbData);
            }
}

void agCompactSurface::print(FILE* stream) const {
    if (stream == nullptr)
        return;
    dump(agPrivate::printLineTo, stream);
}

// ---------------------------------------------------------------------------
// Evaluation

int agCompactSurface::findSpan(double& t, int side, int n, int form, double a, double b,
                               const double* K, int hint) {
    // Wrapping changes t in the caller, which must go on with the changed value, since the span
    // found belongs to it.
    if (form > 0)
        ag_wrap_periods(&t, a, b);
    // The walk from the hint ends on the last span whose start is at most t
    // whatever the hint; the search finds it directly.
    (void)hint;
    // Searches only the inner knots 1 to n - 1, so the result stays within 0 to n - 1 and a t
    // outside the domain gets the first or last span. With knots 0, 1, 1, 2 and t = 1 it gives 2,
    // the span from 1 to 2, passing over the empty one.
    const int i = static_cast<int>(std::upper_bound(K + 1, K + n, t) - (K + 1));
    // Side 0 asks for the span that ends at t, so a t on the start knot of its span steps back.
    if (side == 0 && std::fabs(t - K[i]) < AG_TOL_T * (b - a)) {
        if (i == 0) {
            if (form > 0) {
                // The start of a closed domain is also its end: t moves up by one period and the
                // last span is used. An open surface has nothing before the start and stays in
                // span 0.
                t += b - a;
                return n - 1;
            }
            return 0;
        }
        int j = i - 1;
        // Skips spans of zero length, which would make the evaluator divide by zero. With knots 0,
        // 1, 1, 2 and t = 1 it goes from span 1 back to span 0.
        while (j > 0 && K[j] == K[j + 1])
            --j;
        return j;
    }
    return i;
}

void agCompactSurface::loadSpan(double u, double v, int uSide, int vSide,
                                agCompactSurfaceEval* e) const {
    const int i = findSpan(u, uSide, nu, formu, uKnots[0], uKnots[nu], uKnots, e->uSpan);
    const int j = findSpan(v, vSide, nv, formv, vKnots[0], vKnots[nv], vKnots, e->vSpan);
    // Each direction is loaded from whichever end of the span is nearer to the parameter. The
    // knots and the control points must follow the same flag, or the loaded span is inconsistent.
    const bool uf = (u - uKnots[i]) < (uKnots[i + 1] - u);
    const bool vf = (v - vKnots[j]) < (vKnots[j + 1] - v);
    // When reversed, local knot 0 is the end of the span and local knot 1 its start, with the
    // others mirrored likewise.
    for (int k = -mu; k <= mu + 1; ++k)
        e->uKnots[k] = uf ? uKnots[i + k] : uKnots[i + 1 - k];
    for (int k = -mv; k <= mv + 1; ++k)
        e->vKnots[k] = vf ? vKnots[j + k] : vKnots[j + 1 - k];
    const bool rat = reallyRat;
    // Weights that testWeights found to be equal cancel out, so only the three coordinates are
    // taken and the surface is evaluated as a polynomial one.
    const int copy = (dimh == 3 || (inputRat && !reallyRat)) ? 3 : 4;
    const int stride = e->elementStride;
    for (int a = 0; a <= mu; ++a) {
        // With i = 2 and mu = 3 the columns are read as 2, 3, 4, 5 going forward and as 5, 4, 3, 2
        // when reversed.
        const int ci = uf ? i + a : i + mu - a;
        double* el = e->rows[a];
        for (int b = 0; b <= mv; ++b, el += stride) {
            // The u index varies fastest in the block: neighbours in u are dimh doubles apart,
            // neighbours in v are rowStride apart.
            const double* p =
                cvs + static_cast<size_t>(vf ? j + b : j + mv - b) * rowStride + ci * dimh;
            if (rat) {
                // Rows store plain coordinates beside the weight, but rational evaluation needs
                // them multiplied by it. The point (2, 0, 0) with weight 0.5 is loaded as (1, 0,
                // 0, 0.5).
                const double w = p[3];
                el[0] = p[0] * w;
                el[1] = p[1] * w;
                el[2] = p[2] * w;
                el[3] = w;
            } else {
                el[0] = p[0];
                el[1] = p[1];
                el[2] = p[2];
                el[3] = copy == 4 ? p[3] : 0.0;
            }
        }
    }
    // Keeps the wrapped parameters, not the ones passed in, because the loaded knots match these.
    e->u = u;
    e->v = v;
    e->uSpan = i;
    e->vSpan = j;
    e->uForward = uf;
    e->vForward = vf;
}

void agCompactSurface::evaluateWith(agCompactSurfaceEval* e, double u, double v, int uSide,
                                    int vSide, double** outputs, int k) const {
    if (data == nullptr || e == nullptr || outputs == nullptr)
        return;
    // Orders 0 to k need k + 1 places, and the room has to be there before the span is loaded.
    if (k >= e->capacity)
        e->reserve(k + 1);
    loadSpan(u, v, uSide, vSide, e);
    e->compute(k, outputs);
}

// Borrows an evaluator from the pool for one call. It writes the span hints of the surface, so
// threads sharing a surface should each hold an evaluator and call the const evaluateWith.
void agCompactSurface::evaluate(double u, double v, int uSide, int vSide, double** outputs, int k) {
    if (data == nullptr || outputs == nullptr)
        return;
    agCompactSurfaceEval* e = acquireSurfaceEval(mu, mv, dim, evalWidth());
    if (e == nullptr)
        return;
    e->uSpan = uSpanHint;
    e->vSpan = vSpanHint;
    evaluateWith(e, u, v, uSide, vSide, outputs, k);
    uSpanHint = e->uSpan;
    vSpanHint = e->vSpan;
    releaseSurfaceEval(e);
}

void agCompactSurface::evaluatePoint(double u, double v, double* S) {
    // Both sides are 1, so at an inner knot the result comes from the span that starts there. S
    // receives dim values, which can be four.
    double* out[1] = {S};
    evaluate(u, v, 1, 1, out, 0);
}

void agCompactSurface::evaluateFirst(double u, double v, double* S, double* Su, double* Sv) {
    double* out[3] = {S, Su, Sv};
    evaluate(u, v, 1, 1, out, 1);
}

void agCompactSurface::evaluateSecond(double u, double v, double* S, double* Su, double* Sv,
                                      double* Suu, double* Suv, double* Svv) {
    // Outputs are ordered by total derivative order, then from u towards v. Order k needs (k +
    // 1)(k + 2) / 2 entries, 6 for k = 2.
    double* out[6] = {S, Su, Sv, Suu, Suv, Svv};
    evaluate(u, v, 1, 1, out, 2);
}

void agCompactSurface::evaluatePointWith(agCompactSurfaceEval* e, double u, double v,
                                         double* S) const {
    double* out[1] = {S};
    evaluateWith(e, u, v, 1, 1, out, 0);
}

void agCompactSurface::evaluateFirstWith(agCompactSurfaceEval* e, double u, double v, double* S,
                                         double* Su, double* Sv) const {
    double* out[3] = {S, Su, Sv};
    evaluateWith(e, u, v, 1, 1, out, 1);
}

void agCompactSurface::evaluateSecondWith(agCompactSurfaceEval* e, double u, double v, double* S,
                                          double* Su, double* Sv, double* Suu, double* Suv,
                                          double* Svv) const {
    double* out[6] = {S, Su, Sv, Suu, Suv, Svv};
    evaluateWith(e, u, v, 1, 1, out, 2);
}

// Returns 0 when the unit normal comes from the first derivatives, 1 when second derivatives were
// needed and -1 on failure. P, Su and Sv are optional and are already filled when only the normal
// itself fails.
int agCompactSurface::normalWith(agCompactSurfaceEval* e, double u, double v, double* P, double* Su,
                                 double* Sv, double* N) {
    if (data == nullptr || e == nullptr || N == nullptr)
        return -1;
    double S[4], su[4], sv[4], suu[4], suv[4], svv[4];
    evaluateFirstWith(e, u, v, S, su, sv);
    if (P != nullptr)
        ag_v_copy(S, P, 3);
    if (Su != nullptr)
        ag_v_copy(su, Su, 3);
    if (Sv != nullptr)
        ag_v_copy(sv, Sv, 3);
    // A degenerate edge skips the plain cross product, since one tangent vanishes there and
    // rounding noise would decide the direction.
    if (!isAtDegenerateEdge(u, v) && ag_v_cross_test(su, sv, N) == 0)
        return ag_v_normalize(N, 3) ? 0 : -1;
    evaluateSecondWith(e, u, v, S, su, sv, suu, suv, svv);
    // Picks the direction that leads into the domain: -1 at the end, otherwise 1. At the end of u
    // and the start of v, g is -1 and h is 1.
    const double g =
        std::fabs(u - uKnots[nu]) <= AG_TOL_T && std::fabs(u - uKnots[0]) > AG_TOL_T ? -1 : 1;
    const double h =
        std::fabs(v - vKnots[nv]) <= AG_TOL_T && std::fabs(v - vKnots[0]) > AG_TOL_T ? -1 : 1;
    double a[3], b[3], c1[3], c2[3];
    for (int i = 0; i < 3; ++i) {
        // a and b are the rates of change of Su and Sv when moving along (g, h).
        a[i] = g * suu[i] + h * suv[i];
        b[i] = g * suv[i] + h * svv[i];
    }
    // By the product rule, Su x Sv changes at the rate a x Sv + Su x b. Where the cross product
    // itself vanishes, this rate gives the direction the normal tends to when coming from inside
    // the domain.
    ag_v_cross(a, sv, c1);
    ag_v_cross(su, b, c2);
    ag_v_add(c1, c2, N, 3);
    return ag_v_normalize(N, 3) ? 1 : -1;
}

int agCompactSurface::normalWith(agCompactSurfaceEval* e, double u, double v, double* N) {
    return normalWith(e, u, v, nullptr, nullptr, nullptr, N);
}

int agCompactSurface::normalWith(agCompactSurfaceEval* e, double u, double v, double* P,
                                 double* N) {
    return normalWith(e, u, v, P, nullptr, nullptr, N);
}

// Same result codes as normalWith, with -1 also for an empty surface or when no evaluator can be
// had.
int agCompactSurface::normal(double u, double v, double* P, double* Su, double* Sv, double* N) {
    if (data == nullptr)
        return -1;
    agCompactSurfaceEval* e = acquireSurfaceEval(mu, mv, dim, evalWidth());
    if (e == nullptr)
        return -1;
    e->uSpan = uSpanHint;
    e->vSpan = vSpanHint;
    const int r = normalWith(e, u, v, P, Su, Sv, N);
    uSpanHint = e->uSpan;
    vSpanHint = e->vSpan;
    releaseSurfaceEval(e);
    return r;
}

int agCompactSurface::normal(double u, double v, double* N) {
    return normal(u, v, nullptr, nullptr, nullptr, N);
}

int agCompactSurface::normal(double u, double v, double* P, double* N) {
    return normal(u, v, P, nullptr, nullptr, N);
}

// ---------------------------------------------------------------------------
// Modification

void agCompactSurface::resetCache() {
    // Until testWeights runs again the weights count as significant, which is correct for any
    // weights and merely slower.
    reallyRat = inputRat;
    ratDecided = false;
    poleu = polev = 0;
    edgesDecided = false;
    boxValid = false;
}

// Decides whether the weights differ from the first one by tol or more. The answer is kept, so a
// later call with another tolerance has no effect until resetCache. Weights 1, 1, 0.7 with tol
// 0.001 keep the surface rational.
void agCompactSurface::testWeights(double tol) {
    if (ratDecided || data == nullptr)
        return;
    ratDecided = true;
    if (!inputRat) {
        reallyRat = false;
        return;
    }
    const double w0 = cv(0, 0)[3];
    for (int j = 0; j < vCvCount; ++j)
        for (int i = 0; i < uCvCount; ++i)
            if (!(std::fabs(cv(i, j)[3] - w0) < tol)) {
                reallyRat = true;
                return;
            }
    reallyRat = false;
}

void agCompactSurface::reparametrize(double u0, double u1, double v0, double v1) {
    if (data == nullptr)
        return;
    if (uKnots[0] == u0 && uKnots[nu] == u1 && vKnots[0] == v0 && vKnots[nv] == v1)
        return;
    auto map = [](double* K, int n, int m, double a, double b) {
        // Both ends are read before the loop, which overwrites them. A domain without positive
        // length is left as it is.
        const double s = K[0], e = K[n];
        if (!(e > s))
            return;
        // Mapping 0..2 to 10..14 gives the factor 2, so a knot at 0.5 moves to 11. Control points
        // do not change, so the cached box stays valid.
        const double f = (b - a) / (e - s);
        for (int i = -m; i <= n + m; ++i)
            K[i] = a + (K[i] - s) * f;
        // Sets the ends exactly, as rounding in the formula could miss the requested values.
        K[0] = a;
        K[n] = b;
    };
    map(uKnots, nu, mu, u0, u1);
    map(vKnots, nv, mv, v0, v1);
}

void agCompactSurface::transform(const ktLinear::Matrix3d& matrix) {
    if (data == nullptr)
        return;
    for (int j = 0; j < vCvCount; ++j)
        for (int i = 0; i < uCvCount; ++i) {
            double* p = cv(i, j);
            ktLinear::Point3d out;
            // The weights of a rational surface need no change, because its rows hold plain
            // coordinates not multiplied by the weight.
            ktLinear::transformPoint(matrix, ktLinear::Point3d(p[0], p[1], p[2]), out);
            p[0] = out.x;
            p[1] = out.y;
            p[2] = out.z;
        }
    resetCache();
}

// Starts from the current flags and only adds bits, judging edges by their polygon length. It
// changes nothing in the surface; collapsePoles acts on the result.
void agCompactSurface::detectPoles(double tol, bool relative, int* outPoleu, int* outPolev) {
    int pu = poleu, pv = polev;
    if (data != nullptr) {
        // The edges at the ends of u run along v, so their lengths come from polygonV, and the
        // other way round.
        const double Lu0 = polygonV(0), Lu1 = polygonV(uCvCount - 1);
        const double Lv0 = polygonU(0), Lv1 = polygonU(vCvCount - 1);
        // The absolute test applies only to a direction whose form is 0; the relative test below
        // has no such condition.
        if (formu == 0) {
            if (Lu0 < tol)
                pu |= 1;
            if (Lu1 < tol)
                pu |= 2;
        }
        if (formv == 0) {
            if (Lv0 < tol)
                pv |= 1;
            if (Lv1 < tol)
                pv |= 2;
        }
        if (relative) {
            const double L = std::max(std::max(Lu0, Lu1), std::max(Lv0, Lv1));
            // With only two columns the neighbour of one edge would be the opposite edge, so an
            // inner column is required.
            if (uCvCount > 2) {
                // The edge must be tiny against the longest edge and also against the column next
                // to it. A length of 0.001 with a longest edge of 5 and a neighbour of 0.5 passes,
                // as 5 > 1 and 0.5 > 0.1.
                if (L > 1000 * Lu0 && polygonV(1) > 100 * Lu0)
                    pu |= 1;
                if (L > 1000 * Lu1 && polygonV(uCvCount - 2) > 100 * Lu1)
                    pu |= 2;
            }
            if (vCvCount > 2) {
                if (L > 1000 * Lv0 && polygonU(1) > 100 * Lv0)
                    pv |= 1;
                if (L > 1000 * Lv1 && polygonU(vCvCount - 2) > 100 * Lv1)
                    pv |= 2;
            }
        }
    }
    if (outPoleu != nullptr)
        *outPoleu = pu;
    if (outPolev != nullptr)
        *outPolev = pv;
}

// Moves the points of nearly collapsed edges to their average and returns true if it did so. Edges
// that decideEdges already knows do not count as a change.
bool agCompactSurface::collapsePoles(double tol) {
    if (data == nullptr)
        return false;
    decideEdges();
    int pu = 0, pv = 0;
    detectPoles(tol, true, &pu, &pv);
    if (pu == poleu && pv == polev)
        return false;
    // A true column fixes the u index and runs over v. Only three coordinates are averaged and
    // written, so weights keep their values and the result of testWeights stays valid.
    auto collapse = [&](bool column, int index) {
        const int count = column ? vCvCount : uCvCount;
        double avg[3] = {0, 0, 0};
        for (int k = 0; k < count; ++k) {
            const double* p = column ? cv(index, k) : cv(k, index);
            for (int c = 0; c < 3; ++c)
                avg[c] += p[c] / count;
        }
        for (int k = 0; k < count; ++k) {
            double* p = column ? cv(index, k) : cv(k, index);
            std::copy(avg, avg + 3, p);
        }
    };
    if (pu != poleu) {
        if (pu & 1)
            collapse(true, 0);
        if (pu & 2)
            collapse(true, uCvCount - 1);
        poleu = pu;
    }
    if (pv != polev) {
        if (pv & 1)
            collapse(false, 0);
        if (pv & 2)
            collapse(false, vCvCount - 1);
        polev = pv;
    }
    // The edges were decided from the points before the move: the next
    // call decides them again from the points as they are now.
    edgesDecided = false;
    boxValid = false;
    return true;
}

// Estimates how unevenly the parameters are scaled, as a factor for the direction with more length
// per parameter unit. The other factor stays 1, and so do both on any early return.
void agCompactSurface::parameterAspect(double* uFactor, double* vFactor) const {
    if (uFactor != nullptr)
        *uFactor = 1;
    if (vFactor != nullptr)
        *vFactor = 1;
    if (data == nullptr)
        return;
    double Au = 0, Av = 0;
    for (int j = 0; j < vCvCount; ++j)
        Au += polygonU(j);
    for (int i = 0; i < uCvCount; ++i)
        Av += polygonV(i);
    // Collapsed rows add almost no length, so they are left out of the average. A row running
    // along u collapses at an end of v, hence polev for du: 5 rows with polev 1 divide by 4.
    const int du = vCvCount - bits(polev), dv = uCvCount - bits(poleu);
    if (du > 0)
        Au /= du;
    if (dv > 0)
        Av /= dv;
    const double zero = ktLinear::distanceTolerance;
    if (Au < zero || Av < zero)
        return;
    double Du = uKnots[nu] - uKnots[0], Dv = vKnots[nv] - vKnots[0];
    // Keeps the divisions below from using a domain length of almost zero.
    if (std::fabs(Du) < 1e-10)
        Du = 1e-10;
    if (std::fabs(Dv) < 1e-10)
        Dv = 1e-10;
    // Length per parameter unit. Au = 10 over a domain of 1 and Av = 4 over 2 give 10 and 2, so
    // uFactor becomes 5.
    const double lu = Au / Du, lv = Av / Dv;
    if (std::fabs(lu - lv) < zero)
        return;
    if (lu > lv) {
        if (uFactor != nullptr)
            *uFactor = lu / lv;
    } else if (vFactor != nullptr) {
        *vFactor = lv / lu;
    }
}

// The width leaves out weights that were found equal. As it depends on reallyRat, acquire the
// evaluator after testWeights, not before. The caller hands it back with releaseSurfaceEval; a
// null surface gives null.
agCompactSurfaceEval* acquireSurfaceEvalFor(const agCompactSurface* srf) {
    if (srf == nullptr)
        return nullptr;
    return acquireSurfaceEval(srf->mu, srf->mv, srf->dim,
                              srf->inputRat && !srf->reallyRat ? srf->dim : srf->dimh);
}

} // namespace ktAG
