/*
 * Supplies the B-spline operations behind one class record: boxes, transforms, parameter queries,
 * evaluation, printing, streams and drawing. The functions work on a node list in which m - 1
 * knot-only nodes come before node0, n + m nodes from node0 on carry control points, and a
 * multiple knot is one knot record shared by neighbouring nodes, so multiplicity is tested by
 * comparing pointers. Two fields of the spline act as shared state: bs->box caches the box until a
 * change marks it not computed, and bs->node holds the current span, which loops over spans save
 * and put back. At the end the functions are wrapped in void* adapters, gathered in a static
 * record and entered in the class table by ag_spline_register.
 */
#include "Components/Geometry/Kernel/agSplineClass.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agEvalWorkPrivate.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agMatrix.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSample.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Kernel/agSplineClassPrivate.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agStream.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <climits>
#include <cmath>
#include <vector>

namespace {

// Reverses the first coordinate's bounds (min 1, max -1), the state a new box also starts in; the
// other coordinates keep stale values. computeBox takes such a box as one still to be found. A
// null box, or one without its arrays, is left alone.
void markNotComputed(AG_BOX* box) {
    if (box != nullptr && box->min != nullptr && box->max != nullptr) {
        box->min[0] = 1;
        box->max[0] = -1;
    }
}

// Tests that both ends of the domain can be read: node0 and noden exist and have knot records, and
// the dimension is at least 1. Callers dereference those two knots without further tests.
bool usableForClass(const AG_SPLINE* bs) {
    return bs != nullptr && bs->node0 != nullptr && bs->noden != nullptr &&
           bs->node0->t != nullptr && bs->noden->t != nullptr && bs->dim >= 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Boxes.

void ag_bezier_midsplit(int width, int degree, const double* points, double* left, double* right) {
    // The work is done on a copy, so left or right may be the same array as points. Each output
    // needs room for (degree + 1) * width doubles, and the two must not overlap each other.
    std::vector<double> tri(static_cast<size_t>((degree + 1) * width));
    for (int i = 0; i < (degree + 1) * width; ++i)
        tri[static_cast<size_t>(i)] = points[i];
    // The halves start and end where the whole curve does, so the first point of left and the last
    // of right need no averaging.
    for (int c = 0; c < width; ++c) {
        left[c] = tri[static_cast<size_t>(c)];
        right[degree * width + c] = tri[static_cast<size_t>(degree * width + c)];
    }
    // De Casteljau's scheme at the middle: row r holds degree - r + 1 averages, its first one
    // becomes left[r] and its last one right[degree - r]. Values 0, 4, 0 of degree 2 give the rows
    // 2, 2 and then 2, so left is 0, 2, 2 and right is 2, 2, 0.
    for (int r = 1; r <= degree; ++r) {
        for (int j = 0; j <= degree - r; ++j)
            for (int c = 0; c < width; ++c) {
                size_t a = static_cast<size_t>(j * width + c);
                // Averaging in place works because j ascends: the neighbour one width further on
                // still holds the previous row's value.
                tri[a] = (tri[a] + tri[a + static_cast<size_t>(width)]) / 2;
            }
        for (int c = 0; c < width; ++c) {
            left[r * width + c] = tri[static_cast<size_t>(c)];
            right[(degree - r) * width + c] = tri[static_cast<size_t>((degree - r) * width + c)];
        }
    }
}

namespace {

// Finds the box of one Bezier segment from its control points, halving the segment while its
// weights have mixed signs. Returns 0 with min and max filled, -1 when an end weight is zero or
// the end weights differ in sign, and -2 past 64 halvings. Points are homogeneous when rational is
// set, with the weight after the dim coordinates.
int bezierBox(int dim, int rational, int degree, const double* P, double* min, double* max,
              int depth) {
    // Ends the recursion for a segment whose inner weights keep a wrong sign however often it is
    // halved, as happens where the denominator touches zero.
    if (depth > 64)
        return -2;
    const int width = dim + (rational ? 1 : 0);
    // With first set, the point replaces whatever min and max held, so the caller need not
    // initialise them.
    auto addPoint = [&](const double* q, bool first) {
        for (int i = 0; i < dim; ++i) {
            double v = rational ? q[i] / q[dim] : q[i];
            if (first || v < min[i])
                min[i] = v;
            if (first || v > max[i])
                max[i] = v;
        }
    };
    if (!rational) {
        for (int j = 0; j <= degree; ++j)
            addPoint(P + j * width, j == 0);
        return 0;
    }
    double w0 = P[dim], wn = P[degree * width + dim];
    // End weights of opposite sign mean the denominator passes through zero inside the segment,
    // where the curve can run to infinity and has no finite box. Two negative ends are accepted,
    // since dividing by a negative weight still gives the right point.
    if (w0 == 0.0 || wn == 0.0 || (w0 > 0) != (wn > 0))
        return -1;
    // When the weights all share the sign of the first, the curve lies in the hull of the divided
    // control points, so their box encloses it. A single zero or opposite weight breaks that
    // property.
    bool allSame = true;
    for (int j = 0; j <= degree; ++j)
        if (!((P[j * width + dim] > 0) == (w0 > 0) && P[j * width + dim] != 0.0))
            allSame = false;
    if (allSame) {
        for (int j = 0; j <= degree; ++j)
            addPoint(P + j * width, j == 0);
        return 0;
    }
    // Halving pulls the control weights towards the real denominator. Weights 1, -0.5, 1 give 1,
    // 0.25, 0.25 on the left and 0.25, 0.25, 1 on the right, so one step is enough there.
    std::vector<double> halves(2 * static_cast<size_t>((degree + 1) * width));
    double* L = halves.data();
    double* R = L + (degree + 1) * width;
    ag_bezier_midsplit(width, degree, P, L, R);
    // The right half needs arrays of its own, because its first point would overwrite the left
    // half's bounds in min and max.
    std::vector<double> lmin(static_cast<size_t>(dim)), lmax(static_cast<size_t>(dim));
    int a = bezierBox(dim, rational, degree, L, min, max, depth + 1);
    // The right half is skipped once the left one fails; b then takes a's code, and that code goes
    // back to the caller.
    int b = a == 0 ? bezierBox(dim, rational, degree, R, lmin.data(), lmax.data(), depth + 1) : a;
    if (a != 0 || b != 0) {
        min[0] = 1;
        max[0] = -1;
        return a != 0 ? a : b;
    }
    for (int i = 0; i < dim; ++i) {
        if (lmin[static_cast<size_t>(i)] < min[i])
            min[i] = lmin[static_cast<size_t>(i)];
        if (lmax[static_cast<size_t>(i)] > max[i])
            max[i] = lmax[static_cast<size_t>(i)];
    }
    return 0;
}

AG_BOX* computeBox(AG_SPLINE* bs);

// The box of a spline's stored coordinates (homogeneous for a homogeneous
// spline): what the box of a copy being cut answers, since its true box
// would be computed by cutting it again.
void storedCoordinateBox(AG_SPLINE* bs) {
    // Weights are not divided out here, and the box must have been allocated by the caller. With
    // no control point in the list the box keeps its not-computed mark.
    if (bs->box == nullptr)
        return;
    const int dim = bs->dim;
    bool first = true;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        // Knot-only nodes are passed over without clearing first, so the bounds still start from a
        // real point.
        if (nd->Pw == nullptr)
            continue;
        for (int i = 0; i < dim; ++i) {
            double x = nd->Pw[i];
            if (first || x < bs->box->min[i])
                bs->box->min[i] = x;
            if (first || x > bs->box->max[i])
                bs->box->max[i] = x;
        }
        first = false;
    }
}

// The copy that the box of a spline with a non-positive weight is cutting
// (splitting it, inserting knots into it). The cut classifies the copy,
// which asks for its box; a box of the copy would cut a copy of the copy,
// and so on without end, so the copy's stored coordinates answer instead.
thread_local AG_SPLINE* gCopyBeingCut = nullptr;

// Scope guard for gCopyBeingCut. It remembers the value it replaces, so a cut begun inside another
// cut on the same thread gives the outer copy its mark back. It must end before the true box of
// the copy is asked for.
class CuttingCopy {
public:
    explicit CuttingCopy(AG_SPLINE* copy) : previous_(gCopyBeingCut) { gCopyBeingCut = copy; }
    ~CuttingCopy() { gCopyBeingCut = previous_; }
    CuttingCopy(const CuttingCopy&) = delete;
    CuttingCopy& operator=(const CuttingCopy&) = delete;

private:
    AG_SPLINE* previous_;
};

// How computeBox finds the box of a spline whose box is not valid.
enum class SplineClassBoxWay {
    None,              ///< no box: power form, or no nodes
    StoredCoordinates, ///< the copy being cut (see above)
    Sampled,           ///< an evaluator of its own
    ControlPoints,     ///< the control points' box (cut first at a non-positive weight)
};

// The order of the tests decides. Power forms go first, as their nodes hold coefficients and not
// hull points; the copy being cut comes before sampling and cutting, to stop the recursion; and
// node0 is tested after the custom evaluator, so a spline with such an evaluator is sampled even
// without nodes.
SplineClassBoxWay splineClassBoxWay(const AG_SPLINE* bs) {
    if (bs->ctype == AG_CTYPE_POWER || bs->ctype == AG_CTYPE_POWER01 ||
        bs->ctype == AG_CTYPE_POWER_STD)
        return SplineClassBoxWay::None;
    if (bs == gCopyBeingCut)
        return SplineClassBoxWay::StoredCoordinates;
    if (ag_spline_has_custom_eval(bs))
        return SplineClassBoxWay::Sampled;
    if (bs->node0 == nullptr)
        return SplineClassBoxWay::None;
    return SplineClassBoxWay::ControlPoints;
}

// Box of a homogeneous spline with a non-positive weight.
AG_BOX* nonPositiveWeightBox(AG_SPLINE* bs, AG_CNODE* bad) {
    const int dim = bs->dim;
    // With several spans the spline is cut in two and the pieces' boxes are joined; computeBox
    // comes back here for a piece that still has a bad weight, until one-span pieces remain.
    if (bs->n != 1) {
        // The cut has to fall strictly inside the domain. On a domain 0 to 3, a bad point at node0
        // has knot 0, which would cut nothing off, so the knot of node0->next is taken instead.
        double t = ag_knot(bad);
        if (!(t > *bs->node0->t && t < *bs->noden->t))
            t = ag_knot(bs->node0->next);
        AG_SPLINE* copy = ag_spline_dup(bs);
        AG_SPLINE* before = nullptr;
        if (copy != nullptr) {
            // The guard covers the split and nothing more. Were it still alive when
            // computeBox(copy) runs below, the copy would be answered by its undivided stored
            // coordinates.
            CuttingCopy cutting(copy);
            before = ag_spline_split(copy, t);
        }
        // A split that fails, or that hands back the copy itself, leaves no pair of pieces to
        // join; the box is then marked not computed and null is returned.
        AG_BOX* ba = before != nullptr && before != copy ? computeBox(before) : nullptr;
        AG_BOX* bb = ba != nullptr ? computeBox(copy) : nullptr;
        AG_BOX* result = nullptr;
        if (ba != nullptr && bb != nullptr) {
            ag_box_union(ba, bb, bs->box, dim);
            result = bs->box;
        } else {
            markNotComputed(bs->box);
        }
        // Both pieces belong to this function and are freed here; the result lives in bs->box,
        // which the union has filled.
        if (before != nullptr && before != copy)
            ag_free(&before);
        ag_free(&copy);
        return result;
    }
    AG_SPLINE* seg = bs;
    AG_SPLINE* copy = nullptr;
    // A span that already is a Bezier segment is read directly. Otherwise the knots are raised on
    // a duplicate, so bs keeps its own knots and points.
    if (!ag_spline_is_bezier(bs)) {
        copy = ag_spline_dup(bs);
        if (copy == nullptr) {
            markNotComputed(bs->box);
            return bs->box;
        }
        {
            // The end knots raised to full multiplicity make the span's
            // control points its Bezier polygon. Insertion refuses knots
            // at the domain's ends, so the ends are clamped where they are.
            CuttingCopy cutting(copy);
            ag_spline_insert_knot(*copy->node0->t, copy->m, copy, AG_TOL_T);
            ag_spline_insert_knot(*copy->noden->t, copy->m, copy, AG_TOL_T);
            (void)ag_spline_check_ends(copy, 0);
        }
        seg = copy;
    }
    const int width = dim + 1;
    // Gathers the m + 1 homogeneous points of the segment into one array for bezierBox. A list
    // that ends early gives fewer doubles than (m + 1) * width and is reported as -1.
    std::vector<double> pts;
    for (AG_CNODE* nd = seg->node0;
         nd != nullptr && static_cast<int>(pts.size()) < (seg->m + 1) * width; nd = nd->next)
        pts.insert(pts.end(), nd->Pw.get(), nd->Pw.get() + width);
    int r = static_cast<int>(pts.size()) == (seg->m + 1) * width
                ? bezierBox(dim, 1, seg->m, pts.data(), bs->box->min, bs->box->max, 0)
                : -1;
    // A failed box is marked, and bs->box is still returned; computeBox checks its validity and
    // turns it into null.
    if (r != 0)
        markNotComputed(bs->box);
    if (copy != nullptr)
        ag_free(&copy);
    return bs->box;
}

// The box over the control points of bs (through the weights when
// homogeneous) into bs->box: false when a node lacks its point (the box then
// holds the points before it, as the point-by-point loop left it). D is the
// dimension when known at compile time, else 0.
template <int D> bool splineClassBoxLoop(AG_SPLINE* bs, int dimRun, bool homogeneous, bool& first) {
    const int dim = D > 0 ? D : dimRun;
    double* lows = bs->box->min;
    double* highs = bs->box->max;
    // For a known dimension the bounds gather in local arrays and reach the box through store,
    // once at the end or at a missing point. In the general case the box itself is updated and
    // these arrays are one-element placeholders.
    double lo[D > 0 ? D : 1], hi[D > 0 ? D : 1];
    // Does nothing while first is still set, since lo and hi have no values until a point was
    // read.
    auto store = [&] {
        if constexpr (D > 0)
            if (!first)
                for (int i = 0; i < D; ++i) {
                    lows[i] = lo[i];
                    highs[i] = hi[i];
                }
    };
    int count = 0;
    // The count stops the walk after the n + m control points that the degree and span count call
    // for, even if the list goes on.
    for (AG_CNODE* nd = bs->node0; nd != nullptr && count < bs->n + bs->m; nd = nd->next, ++count) {
        const double* Pw = nd->Pw;
        if (Pw == nullptr) {
            store();
            return false;
        }
        for (int i = 0; i < dim; ++i) {
            const double p = homogeneous ? Pw[i] / Pw[dim] : Pw[i];
            if constexpr (D > 0) {
                if (first) {
                    lo[i] = p;
                    hi[i] = p;
                } else {
                    lo[i] = p < lo[i] ? p : lo[i];
                    hi[i] = p > hi[i] ? p : hi[i];
                }
            } else if (first) {
                lows[i] = p;
                highs[i] = p;
            } else {
                const double l = lows[i], h = highs[i];
                lows[i] = p < l ? p : l;
                highs[i] = p > h ? p : h;
            }
        }
        first = false;
    }
    store();
    return true;
}

// Finds and caches the box in bs->box, allocating it when absent. The returned pointer is the
// spline's own box, not a copy, and null means no box could be found. A box that is already valid
// comes back as it is, so code that moves control points must mark or update it.
AG_BOX* computeBox(AG_SPLINE* bs) {
    if (bs->dim < 1)
        return nullptr;
    if (ag_box_valid(bs->box))
        return bs->box;
    // The box is allocated before the way is chosen, because the ways below write into it; a
    // spline whose way is None therefore ends up with an allocated box that is not computed.
    if (bs->box == nullptr) {
        bs->box = ag_box_new(bs->dim);
        if (bs->box == nullptr)
            return nullptr;
    }
    switch (splineClassBoxWay(bs)) {
    case SplineClassBoxWay::None:
        return nullptr;
    case SplineClassBoxWay::StoredCoordinates:
        storedCoordinateBox(bs);
        return ag_box_valid(bs->box) ? bs->box : nullptr;
    case SplineClassBoxWay::Sampled:
        ag_spline_sampled_box(bs, 0, bs->box);
        return ag_box_valid(bs->box) ? bs->box : nullptr;
    case SplineClassBoxWay::ControlPoints:
        break;
    }
    const int dim = bs->dim;
    // One weight that is not above zero sends the whole spline to the cutting way, since the
    // divided control points no longer enclose the curve. The negated test catches a NaN weight
    // along with zero and negative ones.
    if (bs->rat == AG_RAT_HOMOGENEOUS)
        for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next)
            if (nd->Pw != nullptr && !(nd->Pw[dim] > 0.0)) {
                AG_BOX* b = nonPositiveWeightBox(bs, nd);
                return ag_box_valid(b) ? b : nullptr;
            }
    // ag_spline_cp_point and ag_box_add_point per control point, in one
    // loop: the same comparisons on the same values.
    const bool homogeneous = bs->rat == AG_RAT_HOMOGENEOUS;
    bool first = true;
    // Dimensions 2 and 3 get loops compiled for their size; others use the run-time dimension,
    // with the same result.
    const bool whole = dim == 3   ? splineClassBoxLoop<3>(bs, dim, homogeneous, first)
                       : dim == 2 ? splineClassBoxLoop<2>(bs, dim, homogeneous, first)
                                  : splineClassBoxLoop<0>(bs, dim, homogeneous, first);
    if (!whole)
        return nullptr;
    // first is still set when the walk met no control point at all, in which case the box holds
    // nothing to return.
    return first ? nullptr : bs->box;
}

} // namespace

int ag_bezier_box(int dim, int rational, int degree, const double* points, double* min,
                  double* max) {
    return bezierBox(dim, rational, degree, points, min, max, 0);
}

AG_BOX* ag_spline_box(AG_SPLINE* bs) {
    return bs != nullptr ? computeBox(bs) : nullptr;
}

namespace {

// The largest dimension whose box splineBoxShorterThan gathers itself.
constexpr int kSplineClassMaxDim = 8;

// splineBoxShorterThan's walk over the control points as they stand: 1 or
// 0 once decided, -1 when a node without a point stops it first. D is the
// dimension when known at compile time, else 0 (dimRun, at most
// kSplineClassMaxDim).
template <int D> int splineClassShorterByPoints(const AG_SPLINE* bs, int dimRun, double size) {
    // The squared diagonal is tested after each point, so a long spline is usually decided after a
    // few points. The bounds stay in local arrays and bs->box is not touched.
    const int dim = D > 0 ? D : dimRun;
    double lo[D > 0 ? D : kSplineClassMaxDim], hi[D > 0 ? D : kSplineClassMaxDim];
    auto diagonal2 = [&] { return ag_v_dist2(lo, hi, dim); };
    // sqrt(s) >= size, with the square root taken only near the edge: a
    // zero diagonal is 0, and one whose square passes four times size's
    // square (which is rounded by far less than that factor, or is 0 only
    // where every positive square lies past it) has a root past size.
    const double beyond = 4.0 * size * size;
    // With size 2 the limit is 16: a squared diagonal of 25 is decided without a root, while 9
    // needs one and gives 3, which is long enough. A zero diagonal counts as long enough just when
    // size is zero or negative.
    auto asLongAs = [&](double s) {
        if (s == 0.0)
            return 0.0 >= size;
        return s > beyond || std::sqrt(s) >= size;
    };
    bool first = true;
    int count = 0;
    const AG_CNODE* nd = bs->node0;
    for (; nd != nullptr && count < bs->n + bs->m; nd = nd->next, ++count) {
        const double* Pw = nd->Pw;
        if (Pw == nullptr)
            break;
        for (int i = 0; i < dim; ++i) {
            const double p = Pw[i];
            // The condition reads as (first || p < lo[i]) ? p : lo[i], so the first point fills
            // both bounds before they are ever compared.
            lo[i] = first || p < lo[i] ? p : lo[i];
            hi[i] = first || p > hi[i] ? p : hi[i];
        }
        first = false;
        if (asLongAs(diagonal2()))
            return 0;
    }
    // Reached with the walk complete, so the final diagonal decides. An empty list, or bounds
    // spoilt by NaN, answers 0.
    if (nd == nullptr || count == bs->n + bs->m)
        return !first && hi[0] >= lo[0] && std::sqrt(diagonal2()) < size ? 1 : 0;
    // The walk stopped at a node without a point, which leaves the question open; the caller then
    // falls back on the ordinary box.
    return -1;
}

} // namespace

// Returns 1 when the diagonal of the spline's box is strictly shorter than size, else 0, also when
// there is no box. Points (0, 0) and (3, 4) with size 5 give 0, as the diagonal equals the size.
// When the walk over the points decides, the box is neither allocated nor stored, so a later box
// request still has to compute it.
int agPrivate::splineBoxShorterThan(AG_SPLINE* bs, double size) {
    const int dim = bs->dim;
    // Where computeBox would take the control points' box as they stand
    // (homogeneous ones are divided by their weights first); each point
    // only grows it, so once it is as long as size it stays so.
    if (!ag_box_valid(bs->box) && dim >= 1 && dim <= kSplineClassMaxDim &&
        bs->rat != AG_RAT_HOMOGENEOUS &&
        splineClassBoxWay(bs) == SplineClassBoxWay::ControlPoints) {
        const int shorter = dim == 3   ? splineClassShorterByPoints<3>(bs, dim, size)
                            : dim == 2 ? splineClassShorterByPoints<2>(bs, dim, size)
                                       : splineClassShorterByPoints<0>(bs, dim, size);
        if (shorter >= 0)
            return shorter;
    }
    AG_BOX* box = ag_box_of(bs);
    return box != nullptr && ag_box_valid(box) && std::sqrt(ag_box_diag2(box, dim)) < size ? 1 : 0;
}

// Marks the cached box so that the next request computes it again; the box memory stays with the
// spline. Code that changes control points directly needs this call, or the old box keeps being
// returned.
int ag_spline_box_reset(AG_SPLINE* bs) {
    markNotComputed(bs->box);
    return 0;
}

// Computes the box if needed and copies it out, dim doubles for each bound. Either pointer may be
// null when that bound is not wanted; -1 means there is no box and nothing was written.
int ag_spline_box_get(AG_SPLINE* bs, double* min, double* max) {
    AG_BOX* box = ag_box_of(bs);
    if (box == nullptr)
        return -1;
    if (min != nullptr)
        ag_v_copy(box->min, min, bs->dim);
    if (max != nullptr)
        ag_v_copy(box->max, max, bs->dim);
    return 0;
}

// Stores bounds given by the caller without comparing them with the curve; while they pass as
// valid, computeBox returns them unchanged. A null argument leaves that bound as it was.
int ag_spline_box_set(AG_SPLINE* bs, const double* min, const double* max) {
    if (bs->box == nullptr) {
        bs->box = ag_box_new(bs->dim);
        if (bs->box == nullptr)
            return -1;
    }
    if (min != nullptr)
        ag_v_copy(min, bs->box->min, bs->dim);
    if (max != nullptr)
        ag_v_copy(max, bs->box->max, bs->dim);
    return 0;
}

// ---------------------------------------------------------------------------
// Transforms.

namespace {

// Calls f on the n + m control points in list order. A missing node or point gives -1 partway, and
// by then f has already changed the points before it, so a failed transform can leave the spline
// half changed.
template <class F> int eachControlPoint(AG_SPLINE* bs, F&& f) {
    if (bs->dim < 1 || bs->node0 == nullptr)
        return -1;
    int count = 0;
    for (AG_CNODE* nd = bs->node0; count < bs->n + bs->m; nd = nd->next, ++count) {
        if (nd == nullptr || nd->Pw == nullptr)
            return -1;
        f(nd->Pw);
    }
    return 0;
}

} // namespace

// Reflects the points in the plane through P with normal N, which must have unit length, as its
// length is not divided out. With P at the origin and N = (1, 0), the point (3, 1) has a = -3 and
// moves by -6 to (-3, 1). Attributes are dropped first, whatever the outcome.
int ag_spline_mirror(AG_SPLINE* bs, const double* P, const double* N) {
    ag_attr_free_all(&bs->attr);
    const int dim = bs->dim;
    const bool homog = bs->rat == AG_RAT_HOMOGENEOUS;
    int r = eachControlPoint(bs, [&](double* X) {
        double a;
        // Homogeneous coordinates are already multiplied by the weight, so P is multiplied by it
        // too. For the same point with weight 2, stored as (6, 2, 2), a is -6 and the new first
        // coordinate -6, which divides back to -3.
        if (homog)
            a = X[dim] * ag_v_dot(P, N, dim) - ag_v_dot(X, N, dim);
        else
            a = ag_v_diff_dot(P, X, N, dim);
        ag_v_add_scaled(X, 2 * a, N, X, dim);
    });
    // The mirror image of an axis-aligned box need not be axis-aligned, so the box is found anew
    // instead of being mirrored.
    markNotComputed(bs->box);
    return r;
}

// Scales about P by s and leaves weights alone. For homogeneous points the fixed point is w * P:
// with P = 1, s = 3 and the value 2 stored as 4 at weight 2, the result is 3 * (4 - 2) + 2 = 8,
// which divides to 4, the same as 1 + 3 * (2 - 1).
int ag_spline_scale(AG_SPLINE* bs, const double* P, double s) {
    ag_attr_free_all(&bs->attr);
    const int dim = bs->dim;
    const bool homog = bs->rat == AG_RAT_HOMOGENEOUS;
    int r = eachControlPoint(bs, [&](double* X) {
        double w = homog ? X[dim] : 1.0;
        for (int i = 0; i < dim; ++i)
            X[i] = s * (X[i] - w * P[i]) + w * P[i];
    });
    // Uniform scaling keeps the box aligned with the axes, so it is scaled along with the points
    // and need not be computed again.
    if (bs->box != nullptr)
        ag_box_scale(bs->box, P, s, dim);
    return r;
}

// Adds V to the points, multiplied by the weight for homogeneous ones so that the divided point
// moves by exactly V. Weighted splines store plain coordinates and take w = 1. The box moves by
// the same vector.
int ag_spline_translate(AG_SPLINE* bs, const double* V) {
    ag_attr_free_all(&bs->attr);
    const int dim = bs->dim;
    const bool homog = bs->rat == AG_RAT_HOMOGENEOUS;
    int r = eachControlPoint(bs, [&](double* X) {
        double w = homog ? X[dim] : 1.0;
        for (int i = 0; i < dim; ++i)
            X[i] += w * V[i];
    });
    if (bs->box != nullptr)
        ag_box_translate(bs->box, V, dim);
    return r;
}

// Applies a (dim + 1) by (dim + 1) matrix to the points taken as columns with the weight last, so
// the last column translates and the last row is the projective part. The representation may
// change on the way: a projective row makes a plain spline rational, and a weighted one can end up
// homogeneous.
int ag_spline_transform(AG_SPLINE* bs, double* const* M) {
    ag_attr_free_all(&bs->attr);
    const int dim = bs->dim;
    if (dim < 1 || bs->node0 == nullptr)
        return -1;
    // Checked before a point is written, so a matrix with an infinite or NaN entry leaves the
    // points as they were; the attributes are already gone by then.
    for (int i = 0; i <= dim; ++i)
        for (int j = 0; j <= dim; ++j)
            if (!std::isfinite(M[i][j]))
                return -1;
    double scaleBack = 1.0;
    if (bs->rat == 0) {
        // Nonzero entries in the last row give different points different weights, which a
        // non-rational spline cannot store, so it is made rational first.
        bool projective = false;
        for (int j = 0; j < dim; ++j)
            if (M[dim][j] != 0.0)
                projective = true;
        if (projective) {
            if (ag_spline_make_rational(bs) == 0)
                return -1;
        } else {
            if (M[dim][dim] == 0.0)
                return -1;
            // Without a projective part, the denominator is the same number at each point and can
            // be divided out here: a corner entry of 2 halves the results and the spline stays
            // non-rational.
            scaleBack = 1.0 / M[dim][dim];
        }
    }
    // The matrix acts linearly on (w x, w) but not on plain coordinates kept beside a weight, so
    // weighted points are converted for the loop. This is tested after make_rational, whose result
    // may be of either kind.
    const bool converted = bs->rat == AG_RAT_WEIGHTED;
    if (converted)
        ag_spline_to_homogeneous(bs);
    const bool rational = bs->rat != 0;
    std::vector<double> X(static_cast<size_t>(dim) + 1), Y(static_cast<size_t>(dim) + 1);
    bool allPositive = true;
    int r = eachControlPoint(bs, [&](double* Pw) {
        ag_v_copy(Pw, X.data(), dim);
        X[static_cast<size_t>(dim)] = rational ? Pw[dim] : 1.0;
        // The product goes to Y, because Pw is overwritten in place while its old values are still
        // needed. A non-rational spline needs the first dim rows and skips the weight row.
        ag_mat_vec(M, X.data(), Y.data(), dim + 1, dim + (rational ? 1 : 0));
        for (int i = 0; i < dim; ++i)
            Pw[i] = rational ? Y[static_cast<size_t>(i)] : Y[static_cast<size_t>(i)] * scaleBack;
        if (rational) {
            Pw[dim] = Y[static_cast<size_t>(dim)];
            if (!(Pw[dim] > 0))
                allPositive = false;
        }
    });
    // The weighted form is restored only if the new weights are all positive; otherwise the spline
    // stays homogeneous and callers must look at bs->rat again.
    if (converted && allPositive)
        ag_spline_to_nonhomogeneous(bs);
    markNotComputed(bs->box);
    return r;
}

// ---------------------------------------------------------------------------
// Parametric entries.

int ag_spline_domain(AG_SPLINE* bs, double* out) {
    // These two types run over 0 to 1 by definition, so they are answered without looking at nodes
    // or knots. For others, an unusable spline gives -1 with both ends set to 0.
    if (bs->ctype == AG_CTYPE_POWER01 || bs->ctype == AG_CTYPE_BEZIER01) {
        out[0] = 0;
        out[1] = 1;
        return 0;
    }
    if (usableForClass(bs)) {
        out[0] = *bs->node0->t;
        out[1] = *bs->noden->t;
        return 0;
    }
    out[0] = out[1] = 0;
    return -1;
}

namespace {

// Recognises a plain line segment: one span of degree 1 has two control points, held by node0 and
// noden. It lets point queries use a closed formula.
bool straightSegment(const AG_SPLINE* bs) {
    return bs->rat == 0 && bs->n == 1 && bs->m == 1 && bs->node0 != nullptr &&
           bs->noden != nullptr && bs->node0->Pw != nullptr && bs->noden->Pw != nullptr;
}

// Projects P on the segment and returns the parameter of the nearest point, held to the ends. From
// A = 0 to B = 4 with knots 0 and 1, P = 1 gives q = 16, s0 = 4 and s1 = 12, so t = 0.75 * 0 +
// 0.25 * 1 = 0.25.
double segmentParam(const AG_SPLINE* bs, const double* P) {
    const int dim = bs->dim;
    const double* A = bs->node0->Pw;
    const double* B = bs->noden->Pw;
    double q = 0, s0 = 0, s1 = 0;
    for (int i = 0; i < dim; ++i) {
        double D = B[i] - A[i];
        q += D * D;
        s0 += (P[i] - A[i]) * D;
        s1 += (B[i] - P[i]) * D;
    }
    double t0 = ag_knot(bs->node0), t1 = ag_knot(bs->noden);
    // A segment of zero length is caught before the division and answers its start, as does a
    // point lying before A.
    if (q == 0.0 || s0 / q <= 0)
        return t0;
    if (s1 / q <= 0)
        return t1;
    return (s1 / q) * t0 + (s0 / q) * t1;
}

} // namespace

// Gives the parameter of the curve point nearest to P, however far P is from the curve;
// ag_spline_point_on is the one that applies a tolerance. A search result of zero or less is
// reported as -1.
int ag_spline_param_of_point(AG_SPLINE* bs, const double* P, double* t) {
    if (straightSegment(bs)) {
        *t = segmentParam(bs, P);
        return 0;
    }
    ag_box_of(bs);
    int flag = 0;
    int r = ag_spline_closest_param(bs, P, t, &flag);
    return r <= 0 ? -1 : 0;
}

// Returns 1 when P is on the curve, 0 when it is not and -1 on failure. Boxes discard distant
// points first; then a segment is solved directly and a curve of several spans is handled as one
// Bezier at a time through a recursive call.
int ag_spline_point_on(AG_SPLINE* bs, const double* P, double tol, double* t) {
    AG_BOX* box = ag_box_of(bs);
    if (box == nullptr)
        return -1;
    const int dim = bs->dim;
    if (!ag_box_near_point(box, P, tol * tol, dim))
        return 0;
    // The nearest parameter is stored in *t even when the point turns out farther away than tol
    // and the answer is 0.
    if (straightSegment(bs)) {
        double tt = segmentParam(bs, P);
        std::vector<double> X(static_cast<size_t>(dim));
        if (ag_eval_point(tt, bs, X.data()) < 0)
            return -1;
        *t = tt;
        return ag_v_dist(X.data(), P, dim) <= tol ? 1 : 0;
    }
    if (!ag_spline_is_bezier(bs)) {
        // The loop moves bs->node to choose the span to extract, so the caller's current span is
        // kept here and put back on the way out.
        AG_CNODE* saved = bs->node;
        AG_SPLINE* tmp = nullptr;
        int result = 0;
        for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next) {
            // Nodes sharing one knot record bound a span of zero length, which has no curve to
            // test.
            if (nd->next == nullptr || nd->t == nd->next->t)
                continue;
            bs->node = nd;
            // The previous Bezier is handed in for reuse, so one working spline serves the whole
            // loop; it is freed once after the loop, also when a later extraction fails.
            AG_SPLINE* span = ag_spline_span_bezier(bs, tmp);
            if (span == nullptr) {
                result = -1;
                break;
            }
            tmp = span;
            AG_BOX* sb = ag_box_of(tmp);
            if (sb == nullptr) {
                result = -1;
                break;
            }
            if (!ag_box_near_point(sb, P, tol * tol, dim))
                continue;
            result = ag_spline_point_on(tmp, P, tol, t);
            // The first span that gives 1 or -1 ends the search, so a point on several spans gets
            // the parameter from the first that reports it.
            if (result != 0)
                break;
        }
        if (tmp != nullptr)
            ag_spline_free(&tmp);
        bs->node = saved;
        return result;
    }
    return ag_span_point_on_spline(bs, P, t);
}

// Returns 1 inside, 2 at an end or just within it, 3 just outside an end, 0 beyond the tolerance
// and -1 without a domain. The tolerance f is relative to the domain's length: t0 + f / 2 gives 2
// and t0 - f / 2 gives 3. For a closed spline each parameter counts as inside, since it can be
// wrapped.
int ag_spline_param_classify(AG_SPLINE* bs, double t) {
    int form = ag_spline_form(bs);
    if (form == 1 || form == 2)
        return 1;
    double d[2];
    if (ag_spline_domain(bs, d) != 0)
        return -1;
    double t0 = d[0], t1 = d[1];
    double f = std::fabs((t0 - t1) * AG_TOL_T);
    if (t < t0 - f || t > t1 + f)
        return 0;
    if (t < t0)
        return 3;
    if (t <= t0 + f)
        return 2;
    if (t < t1 - f)
        return 1;
    if (t <= t1)
        return 2;
    return 3;
}

// Evaluates the point and k derivatives with the one-sided limit chosen by side: negative takes
// the span that ends at a knot, zero or more the span that starts there. The steps are to find the
// span holding t, move to its neighbour if side asks for it, evaluate, and report. Returns 0, or 1
// when derivative k may jump at this knot, or -1 on failure.
int ag_spline_eval_sided_op(double t, AG_SPLINE* bs, int side, int k, double** out) {
    // A usable spline always has its domain: the knots of node0 and noden.
    if (!usableForClass(bs) || std::isnan(t))
        return -1;
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    const int form = ag_spline_form(bs);
    const bool closed = form == 1 || form == 2;
    // A closed curve accepts parameters outside its domain, which are brought back into it before
    // the span search.
    if (closed)
        ag_wrap_param(t0, t1, &t);
    AG_CNODE* q = bs->noden->prev;
    if (q == nullptr || bs->node0->next == nullptr)
        return -1;
    agPrivate::SplineBlock* block = agPrivate::splineBlockIntact(bs);
    AG_CNODE* s;
    // The first and last spans are settled before any search. The searches below can then rely on
    // t lying at or after the knot of node0->next and before that of q.
    if (bs->n < 2 || t < *bs->node0->next->t) {
        s = bs->node0;
    } else if (t >= *q->t) {
        s = q;
    } else if (block != nullptr) {
        // The nodes lie in list order in the block: the last node of
        // node0->next .. q whose knot is not beyond t, found by bisection,
        // is the node the walk below stops at.
        const AG_CNODE* nodes = block->nodes;
        // Array places of node0->next and of q, node0 itself being at m - 1. With m = 3 and n = 5
        // node0 is node 2, so lo is 3 and hi is 6. From here on the knot at lo is not beyond t and
        // the knot at hi is.
        int lo = block->m, hi = block->m - 1 + block->n - 1;
        // The span of the call before first (a run of parameters along the
        // curve stays in it), then a guess from the knots' spread (exact for
        // even spacing), checked against its neighbours; bisection only when
        // both miss.
        const int last = agPrivate::splineBlockIndexOf(block, bs->node);
        // A bs->node outside the array gives index -1, which the first comparison rejects before
        // the array is read.
        if (last >= lo && last < hi && *nodes[last].t <= t && t < *nodes[last + 1].t) {
            lo = last;
            hi = last + 1;
        } else if (hi - lo > 2) {
            const double a = *nodes[lo].t, b = *nodes[hi].t;
            // With knots 1, 2, 3, 4 at nodes 3 to 6 and t = 2.5, f is 1.5 and g is 4; the knot
            // there is 2 and the next 3, so the span is found without bisection.
            const double f = (t - a) / (b - a) * (hi - lo);
            // The range test on f comes before the conversion to int, and the two clamps keep g
            // between lo + 1 and hi - 2. That range is not empty because hi - lo is more than 2,
            // and it keeps g - 1 and g + 1 within the bounds.
            int g = f >= 0 && f < hi - lo ? lo + static_cast<int>(f) : lo;
            if (g <= lo)
                g = lo + 1;
            if (g >= hi - 1)
                g = hi - 2;
            // Whichever way the two comparisons fall, lo and hi move so that the knot at lo stays
            // at or before t and the knot at hi stays beyond it; a wrong guess merely leaves more
            // for the bisection.
            if (*nodes[g].t <= t) {
                lo = g;
                if (*nodes[g + 1].t > t)
                    hi = g + 1;
                else
                    lo = g + 1;
            } else {
                hi = g;
                if (*nodes[g - 1].t <= t)
                    lo = g - 1;
                else
                    hi = g - 1;
            }
        }
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            if (*nodes[mid].t <= t)
                lo = mid;
            else
                hi = mid;
        }
        s = block->nodes + lo;
    } else {
        // Without an intact block the walk starts from the span of the previous call. A bs->node
        // that is null, has no knot or lies outside the inner knots is replaced by the nearer end.
        s = bs->node;
        if (s == nullptr || s->t == nullptr || *s->t < *bs->node0->next->t)
            s = bs->node0;
        else if (*s->t > *q->t)
            s = q;
        // A budget shared by both walks. The list has n + 2m - 1 nodes, so an ordinary walk ends
        // well within it, while damaged links that run in a circle cannot keep the loops going.
        int guard = bs->n + 2 * bs->m + 4;
        while (guard-- > 0 && t < *s->t && s->prev != nullptr)
            s = s->prev;
        while (guard-- > 0 && s != q && s->next != nullptr && t >= *s->next->t)
            s = s->next;
    }
    // Moves to the last node sharing this knot record, so that s and s->next bound a span of
    // non-zero length.
    while (s != q && s->next != nullptr && s->next->t == s->t)
        s = s->next;
    // The first span of non-zero length before or after a node.
    auto prevSpan = [&](AG_CNODE* nd) {
        AG_CNODE* p = nd->prev;
        while (p != nullptr && p->next != nullptr && p->t == p->next->t)
            p = p->prev;
        return p;
    };
    auto nextSpan = [&](AG_CNODE* nd) {
        AG_CNODE* p = nd->next;
        while (p != nullptr && p->next != nullptr && p->t == p->next->t)
            p = p->next;
        return p;
    };
    // A parameter within this distance of a knot counts as being on it. The domain's ends count as
    // knots for closed splines alone; an open spline has no neighbouring span there to choose.
    const double e = (t1 - t0) * AG_EPS;
    bool atLeft = std::fabs(t - *s->t) <= e && (s != bs->node0 || closed);
    bool atRight = !atLeft && std::fabs(t - *s->next->t) <= e && (s != q || closed);
    // The left limit is wanted and t sits at the start of s, so the span before it is used. At the
    // seam of a closed curve that is the last span, and t jumps from t0 to t1 to match. The branch
    // for the right limit mirrors this.
    if (side < 0 && atLeft) {
        if (s == bs->node0) {
            t = t1;
            s = q;
        } else {
            AG_CNODE* p = prevSpan(s);
            if (p != nullptr)
                s = p;
        }
        atLeft = false;
        atRight = true;
    } else if (side >= 0 && atRight) {
        if (s == q) {
            t = t0;
            s = bs->node0;
        } else {
            AG_CNODE* p = nextSpan(s);
            if (p != nullptr)
                s = p;
        }
        atRight = false;
        atLeft = true;
    }
    // The chosen span is left in the spline, where the next call looks first; evaluating therefore
    // changes bs even though its shape stays the same.
    bs->node = s;
    if (!atLeft && !atRight) {
        // Inside a span of an intact block the point is read from the node
        // array; the span's 2m nodes lie in it, m - 1 before s.
        const int at = k == 0 ? agPrivate::splineBlockIndexOf(block, s) : -1;
        // Holds when s is a span of the domain, from node0 up to the node before noden. The run
        // then covers places at - (m - 1) to at + m; with m = 3 and s at 4 these are nodes 2 to 7,
        // the six knots that the span depends on.
        if (at >= bs->m - 1 && at < bs->m - 1 + bs->n) {
            AG_CNODE* run = block->nodes + (at - (bs->m - 1));
            return agPrivate::splineEvalPointInRun(t, bs, run, out[0]) < 0 ? -1 : 0;
        }
        return ag_spline_eval(t, k, bs, out) < 0 ? -1 : 0;
    }
    // Counts the knot's multiplicity by following the shared record away from the chosen span,
    // backwards from its start or forwards from its end.
    int r = 1;
    if (atLeft) {
        for (AG_CNODE* p = s->prev; p != nullptr && p->t == s->t; p = p->prev)
            ++r;
    } else {
        for (AG_CNODE* p = s->next->next; p != nullptr && p->t == s->next->t; p = p->next)
            ++r;
    }
    if (ag_spline_eval(t, k, bs, out) < 0)
        return -1;
    // At a knot of multiplicity r a spline of degree m has m - r continuous derivatives. For a
    // cubic at a simple knot, k = 2 gives 0 and k = 3 gives 1.
    return bs->m - r < k ? 1 : 0;
}

// Counts the spans of non-zero length: bs->n less one for each inner knot that shares its
// neighbour's record. With inner knots 1, 1, 2 there are n = 4 spans and the result is 3. For n of
// 2 or less no two inner knots exist that could coincide.
int ag_spline_count_spans(AG_SPLINE* bs) {
    if (bs->n <= 2)
        return bs->n;
    int count = bs->n;
    if (bs->node0 == nullptr)
        return count;
    AG_CNODE* nd = bs->node0->next;
    for (int i = 0; i < bs->n - 2 && nd != nullptr && nd->next != nullptr; ++i, nd = nd->next)
        if (nd->t == nd->next->t)
            --count;
    return count;
}

// Writes the distinct knots from node0 to noden in ascending order and returns how many there are.
// The caller must provide room for up to n + 1 values, as no size is passed in.
int ag_spline_knots(AG_SPLINE* bs, double* out) {
    if (!usableForClass(bs))
        return 0;
    int count = 0;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd == bs->node0 || nd->t != nd->prev->t)
            out[count++] = *nd->t;
        if (nd == bs->noden)
            break;
    }
    return count;
}

AG_SPLINE* ag_spline_split_op(AG_SPLINE* bs, double t) {
    return ag_spline_split(bs, t);
}

// ---------------------------------------------------------------------------
// Printing.

void ag_vec_print(const double* P, int n) {
    // Writes values in the form { 1, 2, 3 }, with a comma after each but the last; a null array
    // prints as NULL.
    ag_print_text("{");
    if (P == nullptr) {
        ag_print_text(" NULL ");
    } else {
        for (int i = 0; i < n; ++i)
            ag_printf(i + 1 < n ? " %g," : " %g ", P[i]);
    }
    ag_print_text("}");
}

namespace {

const char* ctypeName(int ctype) {
    switch (ctype) {
    case 0:
        return "nothing special";
    case 1:
        return "LINE";
    case 2:
        return "PARABOLA";
    case 3:
        return "CIRCLE";
    case 4:
        return "ELLIPSE";
    case 5:
        return "HYPERBOLA";
    case 10:
        return "C2_CUBIC";
    case 101:
        return "POWER";
    case 102:
        return "POWER01";
    case 103:
        return "BEZIER";
    case 104:
        return "BEZIER01";
    case 105:
        return "POWER_STD";
    default:
        return "?UNKNOWN?";
    }
}

} // namespace

// The detail level selects the amount: 0 prints nothing, 1 the header fields, 2 also the box, the
// knots and the first and last control points, and other values list the control points in full.
// Returns -1 when the node list is too short for the degree and span count, after the text up to
// that point was printed.
int ag_spline_print(AG_SPLINE* bs, int detail) {
    if (detail == 0)
        return 0;
    ag_printf("dimension: %d\n", bs->dim);
    ag_printf("degree %d  spans %d\n", bs->m, bs->n);
    ag_printf("->rat %d (", bs->rat);
    ag_print_text(bs->rat == -1  ? "homogeneous rational)\n"
                  : bs->rat == 0 ? "not rational)\n"
                  : bs->rat == 1 ? "non-homogeneous rational)\n"
                                 : "Illegal value)\n");
    ag_printf("B-spline type: %d (%s)\n", bs->ctype, ctypeName(bs->ctype));
    ag_printf("->form %d  (", bs->form);
    ag_print_text(bs->form == 0    ? "open)\n"
                  : bs->form == 1  ? "closed)\n"
                  : bs->form == 2  ? "closed with periodic control data)\n"
                  : bs->form == -2 ? "invalid)\n"
                                   : "Illegal value)\n");
    // Each pointer text needs its own buffer, as both are in use during a single print call.
    char b1[17], b2[17];
    ag_printf("->prev %s  ->next %s\n", ag_pointer_text(bs->prev, b1),
              ag_pointer_text(bs->next, b2));
    if (detail != 1 && bs->box != nullptr)
        ag_box_print(bs->box, bs->dim);
    if (detail == 1 || bs->node0 == nullptr)
        return 0;
    AG_CNODE* nd = bs->node0;
    // The knot vector starts m - 1 nodes before node0, at the knot-only nodes.
    for (int i = 0; i < bs->m - 1; ++i) {
        nd = nd->prev;
        if (nd == nullptr) {
            ag_print_text("This bspline data structure contains errors.\n");
            return -1;
        }
    }
    ag_print_text("knot vector (multiplicity) value\n");
    // Number of knot nodes still to print, n + 2m - 1 in total: a single cubic span has 6, shown
    // as two entries of multiplicity 3. Runs are cut off at this number, so extra nodes at the end
    // are not shown.
    int remaining = bs->n + 2 * bs->m - 1;
    int entries = 0;
    // Remembers whether the current output line still needs its line end, since five entries close
    // a line by themselves.
    bool open = false;
    while (remaining > 0) {
        if (nd == nullptr || nd->t == nullptr) {
            if (open)
                ag_print_text("\n");
            ag_print_text("Not enough knots\n");
            return -1;
        }
        int mult = 1;
        AG_CNODE* q = nd;
        while (q->next != nullptr && q->next->t == nd->t && mult < remaining) {
            q = q->next;
            ++mult;
        }
        ag_printf("(%d) %g", mult, *nd->t);
        ++entries;
        remaining -= mult;
        if (entries % 5 == 0) {
            ag_print_text("\n");
            open = false;
        } else {
            ag_print_text("  ");
            open = true;
        }
        nd = q->next;
    }
    if (open)
        ag_print_text("\n");
    ag_print_text("\nControl points:");
    const int width = ag_spline_width(bs);
    if (detail == 2) {
        ag_print_text(" ");
        ag_vec_print(bs->node0->Pw, width);
        ag_print_text(", ");
        if (bs->m + bs->n > 2)
            ag_printf("... ( %d control points ) ..., ", bs->m + bs->n - 2);
        // The last control point lies m - 1 nodes after noden, because the n + m points run on
        // past the end of the domain.
        AG_CNODE* last = ag_cnode_step(bs->noden, bs->m - 1);
        if (last == nullptr)
            ag_print_text("{ NULL!? }");
        else
            ag_vec_print(last->Pw, width);
        ag_print_text("\n");
        return 0;
    }
    ag_print_text("\n\n");
    int i = 0;
    for (AG_CNODE* p = bs->node0; p != nullptr; p = p->next, ++i) {
        ag_printf("%3d: ", i);
        ag_vec_print(p->Pw, width);
        ag_print_text("\n");
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Streams.

int ag_spline_write(AG_SPLINE* bs, void* stream) {
    // Writes six header integers, then the knots as pairs of multiplicity and value, then the
    // control points and last the box. ag_spline_read expects this order, so both have to change
    // together. A failure partway returns -1 and leaves what was already written in the stream.
    if (bs->dim < 1 || bs->m < 1 || bs->n < 1 || bs->rat < -1 || bs->rat > 1 ||
        bs->node0 == nullptr || bs->noden == nullptr)
        return -1;
    int form = ag_spline_form(bs);
    if (form < -1 || form > 2)
        return -1;
    int head[6] = {bs->dim, form, bs->ctype, bs->m, bs->n, bs->rat};
    if (ag_fwrite_ints(head, 6, stream) != 6)
        return -1;
    const int total = bs->n + 2 * bs->m - 1;
    int written = 0;
    AG_CNODE* nd = ag_spline_first_node(bs);
    while (written < total) {
        if (nd == nullptr || nd->t == nullptr)
            return -1;
        int mult = 1;
        AG_CNODE* q = nd;
        while (q->next != nullptr && q->next->t == nd->t) {
            q = q->next;
            ++mult;
        }
        // A run longer than the degree, or one going past the expected knot count, is refused; the
        // reader would reject it as well.
        if (mult > bs->m || written + mult > total)
            return -1;
        double v = *nd->t;
        if (ag_fwrite_ints(&mult, 1, stream) != 1 || ag_fwrite_doubles(&v, 1, stream) != 1)
            return -1;
        written += mult;
        nd = q->next;
    }
    const int width = ag_spline_width(bs);
    int count = 0;
    for (AG_CNODE* p = bs->node0; count < bs->n + bs->m; p = p->next, ++count) {
        if (p == nullptr || p->Pw == nullptr)
            return -1;
        if (ag_fwrite_doubles(p->Pw, width, stream) != width)
            return -1;
    }
    return ag_box_write(bs->box, bs->dim, stream);
}

// Reads what ag_spline_write wrote. A complete spline is built on the side and moved into bs as
// the last step, so a short or damaged stream gives -1 and leaves bs unchanged. The former list
// and box of bs are not freed, so bs should come in without them.
int ag_spline_read(void* stream, AG_SPLINE* bs) {
    int head[6];
    if (ag_fread_ints(head, 6, stream) != 6)
        return -1;
    const int dim = head[0], form = head[1], ctype = head[2], m = head[3], n = head[4],
              rat = head[5];
    // The header is checked before a size is derived from it. The knot count is formed in long
    // long, because n + 2m - 1 could overflow an int for a large n.
    if (dim < 1 || dim > (1 << 20) || form < -2 || form > 2 || m < 1 || m > AG_MAX_DEGREE ||
        n < 1 || rat < -1 || rat > 1 || static_cast<long long>(n) + 2LL * m - 1 > INT_MAX / 2)
        return -1;
    const int total = n + 2 * m - 1;
    const int width = dim + (rat != 0 ? 1 : 0);
    // Knot runs first, so that a count taken from a short stream fails
    // before any node is built for it.
    std::vector<int> mults;
    std::vector<double> values;
    int have = 0;
    while (have < total) {
        int mult = 0;
        double v = 0;
        if (ag_fread_ints(&mult, 1, stream) != 1 || ag_fread_doubles(&v, 1, stream) != 1)
            return -1;
        // A run must fit both the degree and the knots still expected, so the runs add up to
        // exactly total. Values have to be finite and strictly ascending, as equal knots belong in
        // a single run.
        if (mult < 1 || mult > m || mult > total - have || !std::isfinite(v))
            return -1;
        if (!values.empty() && !(v > values.back()))
            return -1;
        mults.push_back(mult);
        values.push_back(v);
        have += mult;
    }
    const size_t cpCount = static_cast<size_t>(n + m) * static_cast<size_t>(width);
    double* cps = ag_fread_doubles_new(cpCount, stream);
    if (cps == nullptr)
        return -1;
    // From here on cps belongs to this function and has to be given back on each way out, as on
    // finding a coordinate that is not finite.
    for (size_t i = 0; i < cpCount; ++i)
        if (!std::isfinite(cps[i])) {
            ag_dbl_free(&cps, cpCount);
            return -1;
        }
    AG_SPLINE* built = ag_spline_alloc(dim, nullptr, nullptr, ctype, m, n, rat, form);
    if (built == nullptr) {
        ag_dbl_free(&cps, cpCount);
        return -1;
    }
    AG_CNODE* nd = ag_spline_first_node(built);
    bool ok = true;
    // The first node of a run gets the knot value and the rest share its record, which is what the
    // pointer comparisons elsewhere rely on. Separate records of equal value would not be seen as
    // one multiple knot. The runs add up to the node count, so the walk does not leave the list.
    for (size_t r = 0; r < mults.size() && ok; ++r) {
        AG_CNODE* owner = nd;
        if (ag_cnode_set_knot(owner, values[r]) == nullptr)
            ok = false;
        nd = nd->next;
        for (int j = 1; j < mults[r] && ok; ++j, nd = nd->next)
            ag_cnode_share_knot(nd, owner);
    }
    size_t offset = 0;
    for (AG_CNODE* p = built->node0; p != nullptr && ok;
         p = p->next, offset += static_cast<size_t>(width))
        ag_v_copy(cps + offset, p->Pw, width);
    ag_dbl_free(&cps, cpCount);
    if (ok && ag_box_read_owned(stream, dim, &built->box) != 0)
        ok = false;
    if (!ok) {
        ag_free(&built);
        return -1;
    }
    // Move the built list into the record the reader was given.
    bs->dim = dim;
    bs->form = form;
    bs->ctype = ctype;
    bs->m = m;
    bs->n = n;
    bs->rat = rat;
    // bs takes over the nodes and the box. They are then cleared in built, since freeing built
    // would otherwise free what bs now holds.
    bs->node0 = built->node0;
    bs->noden = built->noden;
    bs->node = built->node0;
    bs->box = built->box;
    built->node0 = built->noden = built->node = nullptr;
    built->box = nullptr;
    ag_free(&built);
    return 0;
}

// ---------------------------------------------------------------------------
// Drawing.

int ag_spline_draw(AG_SPLINE* bs) {
    // Sends the curve to the installed Bezier hook one span at a time, as homogeneous points of
    // four doubles x, y, z, w. Returns -1 when the spline is unusable, no hook is installed or
    // some span failed.
    if (bs->dim < 1 || bs->m < 1 || bs->n < 1 || !usableForClass(bs))
        return -1;
    // Setting a hook returns the one installed before, so it is read by setting null and is put
    // back at once.
    AG_BEZIER_HOOK hook = ag_set_bezier_hook(nullptr);
    ag_set_bezier_hook(hook);
    if (hook == nullptr)
        return -1;
    const int dim = bs->dim, m = bs->m;
    const bool rational = bs->rat != 0;
    AG_CNODE* saved = bs->node;
    AG_SPLINE* tmp = nullptr;
    int result = 0;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next) {
        if (nd->next == nullptr || nd->t == nd->next->t)
            continue;
        bs->node = nd;
        AG_SPLINE* span = ag_spline_span_bezier(bs, tmp);
        if (span == nullptr) {
            // A span that cannot be extracted is passed over and remembered in the result; the
            // remaining spans are still drawn.
            result = -1;
            continue;
        }
        tmp = span;
        // Homogeneous Bezier points of the span (span_bezier keeps rat -1
        // for homogeneous input and gives rat 1 for weighted input).
        std::vector<double> H;
        for (AG_CNODE* q = tmp->node0; q != nullptr; q = q->next) {
            double w = rational ? q->Pw[dim] : 1.0;
            // Missing coordinates are filled with 0 and those past the third are dropped, so each
            // point has four doubles whatever the dimension.
            double x[4] = {0, 0, 0, w};
            for (int i = 0; i < dim && i < 3; ++i)
                x[i] = tmp->rat == AG_RAT_WEIGHTED ? q->Pw[i] * w : q->Pw[i];
            H.insert(H.end(), x, x + 4);
        }
        int count = m + 1;
        // A one-dimensional spline is drawn as a graph, with the parameter as x and the value as
        // y.
        if (dim == 1) {
            const double a = *nd->t, b = *nd->next->t;
            if (!rational) {
                for (int j = 0; j <= m; ++j) {
                    double* p = &H[static_cast<size_t>(4 * j)];
                    // The value moves to y before x is overwritten. The parameter is linear over
                    // the span, so its Bezier coefficients are evenly spaced: from 2 to 4 at
                    // degree 2 they are 2, 3, 4.
                    p[1] = p[0];
                    p[0] = a + (b - a) * j / m;
                }
            } else {
                // Raise the degree by one, then x w = a W + (b - a) s w.
                std::vector<double> R(static_cast<size_t>(4 * (m + 2)), 0.0);
                for (int j = 0; j <= m + 1; ++j) {
                    // f is the degree-raising weight j / (m + 1): the new point j mixes old points
                    // j - 1 and j. The product s w has coefficients f * w[j - 1] in the raised
                    // degree. With m = 1, weights 1 and 3 and j = 1, w is 2 and sw is 0.5.
                    double f = static_cast<double>(j) / (m + 1);
                    double yw = 0, w = 0, sw = 0;
                    if (j >= 1) {
                        yw += f * H[static_cast<size_t>(4 * (j - 1))];
                        w += f * H[static_cast<size_t>(4 * (j - 1) + 3)];
                        sw = f * H[static_cast<size_t>(4 * (j - 1) + 3)];
                    }
                    if (j <= m) {
                        yw += (1 - f) * H[static_cast<size_t>(4 * j)];
                        w += (1 - f) * H[static_cast<size_t>(4 * j + 3)];
                    }
                    double* p = &R[static_cast<size_t>(4 * j)];
                    p[0] = a * w + (b - a) * sw;
                    p[1] = yw;
                    p[2] = 0;
                    p[3] = w;
                }
                // The raised points replace the old ones, and the count grows with them to m + 2.
                H.swap(R);
                count = m + 2;
            }
        }
        if (ag_bezier_out(count, H.data()) != 0)
            result = -1;
    }
    if (tmp != nullptr)
        ag_spline_free(&tmp);
    bs->node = saved;
    return result;
}

// ---------------------------------------------------------------------------
// The class record.

namespace {

AG_SPLINE* S(void* ob) {
    return static_cast<AG_SPLINE*>(ob);
}

// Each message begins with its own place in the table, and entry 0 states how many follow. A new
// message needs the next number and a new count in entry 0.
const char* const kSplineCheck[] = {
    "0: 31 (number of valid AG_SPLINE ag_check() messages)",
    "1: The AG_SPLINE object class record is corrupt.",
    "2: NULL ->node pointer",
    "3: NULL ->noden pointer",
    "4: dimension < 1",
    "5: degree < 1",
    "6: illegal number of spans",
    "7: illegal ->rat flag",
    "8: illegal ->form flag",
    "9: illegal ->ctype flag",
    "10: too few nodes to the left of ->node0",
    "11: too many nodes to the left of ->node0",
    "12: NULL ->node0->next pointer",
    "13: too few nodes to the right of ->node0",
    "14: ->noden incorrectly set",
    "15: too few nodes to the right of ->noden",
    "16: too many nodes to the right of ->noden",
    "17: illegal ->node pointer",
    "18: node has a NULL ->t pointer",
    "19: *bs->noden->t <= *bs->node0->t",
    "20: knot with multiplicity > degree",
    "21: knots descending or too close together",
    "22: node has NULL ->Pw pointer",
    "23: illegal non-positive weight",
    "24: non-positive denominator at ->node0->t",
    "25: non-positive denominator at ->noden->t",
    "26: non-positive denominator",
    "27: an incorrect ->form flag",
    "28: ->ctype = AG_POWER.. or AG_BEZIER.. but not a Bezier",
    "29: ->ctype = AG_C2_CUBIC but spline is not a cubic",
    "30: ->ctype != an allowed curve or spline type",
    "31: bspline is not G1 and has degree >= 2",
};
// Laid out like the table above: entry 0 gives the number of messages, 12, and each text starts
// with its index.
const char* const kSplineCompare[] = {
    "0: 12 (number of valid AG_SPLINE ag_compare() messages)",
    "1: Different dimensions",
    "2: Different ->ctype flags",
    "3: Different ->form flags",
    "4: Different degrees",
    "5: Different number of spans",
    "6: Different ->rat flags",
    "7: Different domains",
    "8: Different knot values",
    "9: Different knot multiplicities",
    "10: Corrupt knot vector found",
    "11: Different control points",
    "12: Different bounding boxes",
};
const char* const* const kSplineMessages[] = {kSplineCheck, kSplineCompare};

// Fills the record with adapters that cast the generic pointer and call the typed function. The
// lambdas capture nothing, which lets them convert to plain function pointers. The record starts
// zeroed, so a slot not set here stays empty.
AG_CLASS_RECORD makeSplineRecord() {
    AG_CLASS_RECORD r{};
    r.name = "AG_SPLINE";
    r.size = static_cast<int>(sizeof(AG_SPLINE));
    r.messages = kSplineMessages;
    r.check = [](void* ob) { return ag_spline_check(S(ob)); };
    r.check_report = [](void* ob, int level) { return ag_spline_check_report(S(ob), level); };
    r.compare = [](void* a, void* b) { return ag_spline_compare(S(a), S(b)); };
    r.copy = [](void* ob) -> void* { return ag_spline_dup(S(ob)); };
    r.create = []() -> void* { return ag_spline_create(); };
    // The pointer goes through a typed local because a void** cannot be used as an AG_SPLINE**;
    // what ag_spline_destroy leaves in it is then written back to the caller's variable.
    r.free = [](void** obp) {
        AG_SPLINE* bs = S(*obp);
        int rr = ag_spline_destroy(&bs);
        *obp = bs;
        return rr;
    };
    r.print = [](void* ob, int detail) { return ag_spline_print(S(ob), detail); };
    r.read = [](void* stream, void* ob) { return ag_spline_read(stream, S(ob)); };
    r.write = [](void* ob, void* stream) { return ag_spline_write(S(ob), stream); };
    r.next = [](void* ob) -> void* { return S(ob)->next; };
    r.prev = [](void* ob) -> void* { return S(ob)->prev; };
    r.owner = [](void*) -> void* { return nullptr; };
    r.child = [](void*, int) -> void* { return nullptr; };
    r.num_children = [](void* ob) { return S(ob)->n + S(ob)->m; };
    r.size_of = [](void* ob) { return ag_spline_size(S(ob)); };
    r.draw = [](void* ob) { return ag_spline_draw(S(ob)); };
    r.box_of = [](void* ob) { return ag_spline_box(S(ob)); };
    r.box_reset = [](void* ob) { return ag_spline_box_reset(S(ob)); };
    r.box_get = [](void* ob, double* lo, double* hi) { return ag_spline_box_get(S(ob), lo, hi); };
    r.box_set = [](void* ob, const double* lo, const double* hi) {
        return ag_spline_box_set(S(ob), lo, hi);
    };
    r.dim = [](void* ob) { return S(ob)->dim; };
    r.mirror = [](void* ob, const double* P, const double* N) {
        return ag_spline_mirror(S(ob), P, N);
    };
    r.scale = [](void* ob, const double* P, double s) { return ag_spline_scale(S(ob), P, s); };
    r.transform = [](void* ob, double* const* rows) { return ag_spline_transform(S(ob), rows); };
    r.translate = [](void* ob, const double* V) { return ag_spline_translate(S(ob), V); };
    r.param_of_point = [](void* ob, const double* P, double* t) {
        return ag_spline_param_of_point(S(ob), P, t);
    };
    r.domain = [](void* ob, double* out) { return ag_spline_domain(S(ob), out); };
    r.num_params = 1;
    r.point_on = [](void* ob, const double* P, double tol, double* t) {
        return ag_spline_point_on(S(ob), P, tol, t);
    };
    r.param_classify = [](void* ob, double t) { return ag_spline_param_classify(S(ob), t); };
    r.eval = [](double t, void* ob, int side, int k, double** out) {
        return ag_spline_eval_sided_op(t, S(ob), side, k, out);
    };
    r.num_spans = [](void* ob) { return ag_spline_count_spans(S(ob)); };
    r.knots = [](void* ob, double* out) { return ag_spline_knots(S(ob), out); };
    r.split = [](void* ob, double t) -> void* { return ag_spline_split_op(S(ob), t); };
    return r;
}

// Built during this unit's static initialisation and handed out by address, so the table refers to
// this one object. Registration has to come after that initialisation, or the table would see a
// record not yet filled.
AG_CLASS_RECORD gSplineRecord = makeSplineRecord();

} // namespace

AG_CLASS_RECORD** ag_spline_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_SPLINE_ID, AG_POB1_ID, &gSplineRecord);
}
