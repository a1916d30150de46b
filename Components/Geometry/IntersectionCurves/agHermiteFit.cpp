/*
 * Fits cubic Hermite data adaptively and delivers the result as C1 splines, one per component. A
 * top-level call checks its input, resets the accumulator and works on the whole interval. Each
 * interval gets one Bezier segment, which is compared with evaluated points; a segment that fails
 * is halved until the depth limit. Accepted segments are appended to the accumulator from left to
 * right, an order the append step relies on because it joins each one to the end of the last.
 * Afterwards the control points and the lengths of the handles at each junction give the knots,
 * the splines are built, and the accumulator's buffer is freed.
 */
#include "Components/Geometry/IntersectionCurves/agHermiteFit.h"

#include "Components/Geometry/IntersectionCurves/agBezier3.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Program-wide count of worker calls: every 100th asks the interrupt hook.
int hfCalls = 0;

// Known points of one interval: the two ends, the middle, the quarter
// points and the four eighth points.
enum HfSlot { hfStart, hfQ1, hfMid, hfQ3, hfEnd, hfE1, hfE2, hfE0, hfE3, hfSlots };
// Check points in their order, with the two known points bracketing each.
constexpr int hfCheckSlot[7] = {hfMid, hfQ1, hfQ3, hfE1, hfE2, hfE0, hfE3};
// Both bracketing slots must be filled before a check uses them, so the order of the three tables
// matters: hfE1 lies between hfQ1 and hfMid, at three eighths, and can come only after the quarter
// points.
constexpr int hfCheckLo[7] = {hfStart, hfStart, hfMid, hfQ1, hfMid, hfStart, hfQ3};
constexpr int hfCheckHi[7] = {hfEnd, hfMid, hfEnd, hfMid, hfQ3, hfQ1, hfEnd};

// Components handled as one Bezier curve: the whole point in plain mode,
// (3, 2, 2) in three-curve mode.
struct HfGroups {
    int count = 1;
    int off[3] = {0, 0, 0};
    int dim[3] = {0, 0, 0};
    // In three-curve mode D is not looked at: the offsets 0, 3 and 5 with dimensions 3, 2 and 2
    // take a point of 7 doubles for granted. Plain mode has a single group that spans all D
    // coordinates.
    HfGroups(int D, int three) {
        if (three != 0) {
            count = 3;
            off[1] = 3;
            off[2] = 5;
            dim[0] = 3;
            dim[1] = dim[2] = 2;
        } else {
            dim[0] = D;
        }
    }
};

// Scratch of one interval: up to 6 components and 15 dimensions on the
// stack, more from the allocation hook.
class HfScratch {
public:
    // One block holds the parameters, points and derivatives of all slots, then four vectors of D,
    // one of n, and three s values per slot. At the stack limits n = 6 and D = 15 this is 9 x 36 +
    // 66 + 27 = 417 doubles, exactly the length of local_; raising a limit means enlarging local_
    // too.
    HfScratch(int n, int D) : n_(n), D_(D) {
        size_ = static_cast<size_t>(hfSlots) * static_cast<size_t>(n + 2 * D) +
                static_cast<size_t>(4 * D + n) + static_cast<size_t>(hfSlots * 3);
        if (n <= 6 && D <= 15) {
            data_ = local_;
        } else {
            heap_ = ag_dbl_alloc(size_);
            data_ = heap_;
        }
    }
    ~HfScratch() {
        if (heap_ != nullptr)
            ag_dbl_free(&heap_, size_);
    }
    // data_ may point into the object's own local_, and heap_ is freed by the destructor, so a
    // copy would refer to the wrong storage or free the block twice.
    HfScratch(const HfScratch&) = delete;
    HfScratch& operator=(const HfScratch&) = delete;
    // False only when the block came from the allocation hook and the hook returned null; the
    // stack case cannot fail.
    bool ok() const { return data_ != nullptr; }
    double* t(int slot) { return data_ + static_cast<size_t>(slot) * static_cast<size_t>(n_); }
    double* P(int slot) { return base(0) + static_cast<size_t>(slot) * static_cast<size_t>(D_); }
    double* Dv(int slot) { return base(1) + static_cast<size_t>(slot) * static_cast<size_t>(D_); }
    double* B1() { return base(2); }
    double* B2() { return base(2) + D_; }
    double* approx() { return base(2) + 2 * D_; }
    double* tangents() { return base(2) + 3 * D_; } // 2 x up to 15
    double* tNew() { return base(2) + 4 * D_; }
    double* s(int slot) { return tNew() + n_ + 3 * slot; }

private:
    // The regions that follow the parameters, each hfSlots x D_ long: 0 the points, 1 the
    // derivatives, 2 the start of the single vectors.
    double* base(int which) {
        double* p = data_ + static_cast<size_t>(hfSlots) * static_cast<size_t>(n_);
        return p +
               static_cast<size_t>(which) * static_cast<size_t>(hfSlots) * static_cast<size_t>(D_);
    }
    int n_;
    int D_;
    size_t size_;
    double local_[hfSlots * (6 + 30) + 4 * 15 + 6 + hfSlots * 3] = {};
    double* heap_ = nullptr;
    double* data_ = nullptr;
};

// A null array counts as not finite, which lets hfTopInputOk test its pointers and their values in
// one call.
bool hfFinite(const double* a, int n) {
    if (a == nullptr)
        return false;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(a[i]))
            return false;
    return true;
}

// A vector of zero length gives a zero result instead of a division by zero.
void hfUnit(const double* d, double* out, int n) {
    double l = 0;
    for (int i = 0; i < n; ++i)
        l += d[i] * d[i];
    l = std::sqrt(l);
    for (int i = 0; i < n; ++i)
        out[i] = l > 0 ? d[i] / l : 0.0;
}

double hfDist2(const double* a, const double* b, int n) {
    double s = 0;
    for (int i = 0; i < n; ++i)
        s += (a[i] - b[i]) * (a[i] - b[i]);
    return s;
}

// A missing evaluator gives -1, which hfInterval treats like any failed evaluation: it keeps the
// segment it has and returns 10.
int hfEvalWrap(const AG_HERMITE_CB* cb, int depth, int depthLimit, void* data, int n,
               const int* dims, const double* tLo, const double* PLo, const double* DLo,
               const double* tHi, const double* PHi, const double* DHi, const double* tNew,
               double* P, double* D) {
    if (cb->evaluator == nullptr)
        return -1;
    return cb->evaluator(depth, depthLimit, data, n, dims, tLo, PLo, DLo, tHi, PHi, DHi, tNew, P,
                         D);
}

// The result is 0 for an accepted point and non-zero for a rejected one. A missing tester rejects,
// so that nothing passes unchecked.
int hfTestWrap(const AG_HERMITE_CB* cb, int depth, int depthLimit, void* data, int n,
               const int* dims, const double* truePoint, const double* approx) {
    if (cb->tester == nullptr)
        return 1;
    return cb->tester(depth, depthLimit, data, n, dims, truePoint, approx);
}

// Point count of the accumulator: two more than its parameters.
int hfPoints(const AG_HERMITE_ACC* acc) {
    // last is the index of the last parameter and -1 while empty. The first segment sets it to 1,
    // which gives 1 + 3 = 4 points.
    return acc->last < 0 ? 0 : acc->last + 3;
}

double* hfPoint(const AG_HERMITE_ACC* acc, int i) {
    return acc->buf + static_cast<size_t>(i) * static_cast<size_t>(acc->D);
}

// Room for `params` parameters (and two more points than that).
bool hfReserve(AG_HERMITE_ACC* acc, int params) {
    // Capacity counts parameters and grows in steps of 32, so a request for 33 gives 64. Points
    // come first in the block and parameters behind them, which is why a larger block needs two
    // separate copies. When allocation fails the old block and its contents stay as they were.
    // Pointers obtained from hfPoint before a call may be stale after it.
    if (acc->buf != nullptr && params <= acc->capacity)
        return true;
    int cap = acc->buf == nullptr ? 32 : acc->capacity;
    while (cap < params)
        cap += 32;
    const size_t D = static_cast<size_t>(acc->D);
    const size_t doubles = (static_cast<size_t>(cap) + 3) * D + static_cast<size_t>(cap);
    auto* buf = static_cast<double*>(ag_alloc(doubles * sizeof(double)));
    if (buf == nullptr)
        return false;
    double* params2 = buf + (static_cast<size_t>(cap) + 3) * D;
    if (acc->buf != nullptr) {
        std::memcpy(buf, acc->buf, static_cast<size_t>(hfPoints(acc)) * D * sizeof(double));
        std::memcpy(params2, acc->params, static_cast<size_t>(acc->last + 1) * sizeof(double));
        // The old block has to be released with its own byte count, so this comes before bytes is
        // overwritten below.
        ag_dealloc(&acc->buf, acc->bytes);
    }
    acc->buf = buf;
    acc->params = params2;
    acc->capacity = cap;
    acc->bytes = doubles * sizeof(double);
    return true;
}

void hfRelease(AG_HERMITE_ACC* acc) {
    // Only the storage fields are cleared. last keeps its value, so the record must be reset, as a
    // top-level ag_hermite_fit_rec does, before anything is appended to it again.
    if (acc->buf != nullptr)
        ag_dealloc(&acc->buf, acc->bytes);
    acc->buf = nullptr;
    acc->params = nullptr;
    acc->capacity = 0;
    acc->bytes = 0;
}

// A cubic spline of one component on the given library knots (n + 5 of
// them for n spans) from every point's coordinates [off, off + dim).
AG_SPLINE* hfSpline(const double* knots, int spans, const double* pts, int stride, int off,
                    int dim) {
    int status = 0;
    AG_SPLINE* bs = ag_spline_from_data(3, spans, knots, stride, pts + off, dim, 0, &status);
    return status == 0 ? bs : nullptr;
}

// Knot values q[0..S] made strictly increasing by at least 1e-8 per
// interval; true when any was lengthened.
bool hfLengthen(double* q, int S) {
    // Each value is compared with its already raised predecessor, so one correction can push
    // several later values: 0, 1, 0.4 becomes 0, 1, 1 + 1e-8. The negated comparison also catches
    // a NaN interval. The last value may move, so callers that need a fixed range must restore it.
    bool changed = false;
    for (int j = 0; j < S; ++j)
        if (!(q[j + 1] - q[j] >= 1e-8)) {
            q[j + 1] = q[j] + 1e-8;
            changed = true;
        }
    return changed;
}

// The library's knot list of a C1 cubic with double interior knots at the
// distinct values q[0..S]: 2S + 4 values for 2S - 1 spans.
void hfDoubleKnots(const double* q, int S, double* knots) {
    // End values are written three times and inner ones twice. For S = 2 and q = 0, 1, 3 the list
    // is 0 0 0 1 1 3 3 3, which is 8 = 2S + 4 values.
    int k = 0;
    for (int r = 0; r < 3; ++r)
        knots[k++] = q[0];
    for (int j = 1; j < S; ++j) {
        knots[k++] = q[j];
        knots[k++] = q[j];
    }
    for (int r = 0; r < 3; ++r)
        knots[k++] = q[S];
}

// Fits one interval, tests it and either appends it or hands its halves to itself. Returns 0 when
// accepted; -1 on lack of memory or an interrupt, which ends the whole fit; 1 to 7 for the check
// that failed at the depth limit; 8 or 9 when the handles failed there; 10 when an evaluation
// failed; and 1 when a half of a split interval did not return 0. Except for -1, the interval is
// covered by appended segments whatever the code.
int hfInterval(const AG_HERMITE_CB* cb, void* data, int n, const int* dims, const double* lower,
               const double* upper, const double* t0, const double* P0, const double* D0,
               const double* tm, const double* Pm, const double* Dm, const double* t1,
               const double* P1, const double* D1, int depthLimit, int depth, AG_HERMITE_ACC* acc) {
    const int D = acc->D;
    const int three = acc->three;
    HfScratch w(n, D);
    if (!w.ok())
        return -1;
    double* B1 = w.B1();
    double* B2 = w.B2();
    int failed = 0;
    if (ag_hermite_bezier_from_data(P0, D, n, dims, three, lower, upper, t0, t1, D0, P1, D1, Pm, B1,
                                    B2) != 0) {
        // Failed handles count as a failed check, so the interval is split if depth allows. With a
        // limit of 0 the top interval is still granted one split, and the raised limit is passed
        // on to both halves.
        failed = depth >= 3 ? 9 : 8;
        if (depth == 0 && depthLimit == 0)
            depthLimit = 1;
    }
    // The count runs on across fits, so a fit of fewer than 100 intervals may finish without the
    // hook being asked.
    if (++hfCalls % 100 == 0 && ag_interrupt_check() != nullptr)
        return -1;

    // When the handles failed and no split is left, further evaluations could change nothing, so
    // the segment goes straight to the accumulator.
    if (!(failed != 0 && depth >= depthLimit)) {
        const HfGroups groups(D, three);
        auto setSlot = [&](int slot, const double* t, const double* P, const double* Dv) {
            std::memcpy(w.t(slot), t, static_cast<size_t>(n) * sizeof(double));
            std::memcpy(w.P(slot), P, static_cast<size_t>(D) * sizeof(double));
            std::memcpy(w.Dv(slot), Dv, static_cast<size_t>(D) * sizeof(double));
        };
        setSlot(hfStart, t0, P0, D0);
        setSlot(hfMid, tm, Pm, Dm);
        setSlot(hfEnd, t1, P1, D1);
        // Each group keeps its own curve parameter s per slot, because the same sample can lie at
        // different s on each of the curves.
        for (int g = 0; g < 3; ++g) {
            w.s(hfStart)[g] = 0;
            w.s(hfEnd)[g] = 1;
        }
        const int checks = three != 0 ? 3 : 7;
        for (int k = 0; k < checks; ++k) {
            // After a failure the loop still evaluates both quarter points, since they become the
            // middles of the two halves; the eighth points are of no use to a split and are
            // skipped.
            if (failed != 0 && k >= 3)
                break;
            const int slot = hfCheckSlot[k], lo = hfCheckLo[k], hi = hfCheckHi[k];
            // The middle was supplied by the caller, so it is tested without being evaluated
            // again.
            if (slot != hfMid) {
                double* tNew = w.tNew();
                for (int c = 0; c < n; ++c)
                    tNew[c] = 0.5 * (w.t(lo)[c] + w.t(hi)[c]);
                std::memcpy(w.t(slot), tNew, static_cast<size_t>(n) * sizeof(double));
                const int r =
                    cb->eval_wrap(cb, depth, depthLimit, data, n, dims, w.t(lo), w.P(lo), w.Dv(lo),
                                  w.t(hi), w.P(hi), w.Dv(hi), tNew, w.P(slot), w.Dv(slot));
                if (r < 0 || !hfFinite(w.P(slot), D) || !hfFinite(w.Dv(slot), D)) {
                    // Without a usable sample the interval can be neither judged nor split, so the
                    // present segment is kept to leave no gap in the chain.
                    if (ag_hermite_acc_append(D, P0, B1, B2, P1, t0, t1, acc) != 0)
                        return -1;
                    return 10;
                }
            }
            if (failed != 0)
                continue;
            double* approx = w.approx();
            for (int g = 0; g < groups.count; ++g) {
                const int off = groups.off[g], dim = groups.dim[g];
                // The neighbours' s values bracket the search and their mean starts it. If the
                // middle was found at s = 0.4, the first quarter point is sought between 0 and 0.4
                // from 0.2, and 0.2 is also the value used when the search fails.
                const double a = w.s(lo)[g], b = w.s(hi)[g];
                double s = 0.5 * (a + b);
                if (ag_bez3_closest_param(dim, P0 + off, B1 + off, B2 + off, P1 + off, a, b,
                                          w.P(slot) + off, -1, std::sqrt(ag_eps), 8, &s) < 0)
                    s = 0.5 * (a + b);
                w.s(slot)[g] = s;
                ag_bez3_eval(dim, P0 + off, B1 + off, B2 + off, P1 + off, s, approx + off, nullptr);
            }
            if (cb->test_wrap(cb, depth, depthLimit, data, n, dims, w.P(slot), approx) != 0)
                failed = k + 1;
        }
        if (failed != 0 && depth < depthLimit) {
            // The left half must be finished before the right one starts, as segments are joined
            // in the order they are appended. The parent's own segment is not appended, and its
            // failure is forgotten when both halves succeed.
            const int r1 =
                hfInterval(cb, data, n, dims, lower, upper, t0, P0, D0, w.t(hfQ1), w.P(hfQ1),
                           w.Dv(hfQ1), tm, Pm, Dm, depthLimit, depth + 1, acc);
            if (r1 == -1)
                return -1;
            const int r2 =
                hfInterval(cb, data, n, dims, lower, upper, tm, Pm, Dm, w.t(hfQ3), w.P(hfQ3),
                           w.Dv(hfQ3), t1, P1, D1, depthLimit, depth + 1, acc);
            if (r2 == -1)
                return -1;
            return r1 == 0 && r2 == 0 ? 0 : 1;
        }
    }
    // Reached with an accepted segment or with one that failed at the depth limit; in the second
    // case the segment is kept and the code tells the caller.
    if (ag_hermite_acc_append(D, P0, B1, B2, P1, t0, t1, acc) != 0)
        return -1;
    return failed;
}

bool hfTopInputOk(const AG_HERMITE_CB* cb, int n, const int* dims, const double* t0,
                  const double* P0, const double* D0, const double* tm, const double* Pm,
                  const double* Dm, const double* t1, const double* P1, const double* D1,
                  AG_SPLINE** out, int* D) {
    if (cb == nullptr || cb->eval_wrap == nullptr || cb->test_wrap == nullptr || n < 1 ||
        dims == nullptr || out == nullptr)
        return false;
    // The sum of the dimensions must be known before the point and derivative arrays can be
    // checked, as it is their length. It is capped at 1 << 20.
    long total = 0;
    for (int c = 0; c < n; ++c) {
        if (dims[c] < 1)
            return false;
        total += dims[c];
    }
    if (total > (1 << 20))
        return false;
    *D = static_cast<int>(total);
    return hfFinite(t0, n) && hfFinite(tm, n) && hfFinite(t1, n) && hfFinite(P0, *D) &&
           hfFinite(D0, *D) && hfFinite(Pm, *D) && hfFinite(Dm, *D) && hfFinite(P1, *D) &&
           hfFinite(D1, *D);
}

} // namespace

// Clears just the first two pointer-sized words of the record. The remaining fields get their
// values when ag_hermite_fit_rec starts a top-level fit.
void ag_hermite_acc_init(void* record) {
    if (record == nullptr)
        return;
    void** words = static_cast<void**>(record);
    words[0] = nullptr;
    words[1] = nullptr;
}

// Adds one segment whose start must be the end of the segment before it. The first brings four
// points and two parameters. Later ones bring three points in three-curve mode, where junctions
// are kept, and a net two in plain mode, where they are dropped. Returns -1 when D differs from
// the accumulator's or memory runs out.
int ag_hermite_acc_append(int D, const double* P0, const double* B1, const double* B2,
                          const double* P1, const double* tStart, const double* tEnd,
                          AG_HERMITE_ACC* acc) {
    if (acc == nullptr || D != acc->D)
        return -1;
    if (acc->last < 0) {
        if (!hfReserve(acc, 2))
            return -1;
        const double* pts[4] = {P0, B1, B2, P1};
        for (int i = 0; i < 4; ++i)
            std::memcpy(hfPoint(acc, i), pts[i], static_cast<size_t>(D) * sizeof(double));
        acc->params[0] = tStart[0];
        acc->params[1] = tEnd[0];
        acc->last = 1;
        return 0;
    }
    if (acc->three != 0) {
        if (!hfReserve(acc, acc->last + 4))
            return -1;
        const int first = hfPoints(acc);
        const double* pts[3] = {B1, B2, P1};
        for (int i = 0; i < 3; ++i)
            std::memcpy(hfPoint(acc, first + i), pts[i], static_cast<size_t>(D) * sizeof(double));
        // Three parameters for three points keep the count at two fewer than the points, which
        // hfPoints depends on.
        for (int i = 1; i <= 3; ++i)
            acc->params[acc->last + i] = tEnd[0];
        acc->last += 3;
        return 0;
    }
    if (!hfReserve(acc, acc->last + 3))
        return -1;
    // These pointers are taken after hfReserve, which may have moved the block, and the sums are
    // formed before the copy below overwrites the junction P.
    const int endIdx = hfPoints(acc) - 1;
    const double* P = hfPoint(acc, endIdx);
    const double* B2prev = hfPoint(acc, endIdx - 1);
    // With the handles in line, num / den is the length of the outgoing handle over that of the
    // incoming one: lengths 2 and 1 give 4 / 2 = 2, so the new interval is twice the previous one.
    // That ratio is what makes the first derivative continuous at the junction. A zero den is
    // replaced by 1; with B1 on P the interval is then zero and hfLengthen widens it later.
    double num = 0, den = 0;
    for (int i = 0; i < D; ++i) {
        num += (B1[i] - P[i]) * (B1[i] - P[i]);
        den += (P[i] - B2prev[i]) * (B1[i] - P[i]);
    }
    if (den == 0)
        den = 1;
    const double h0 = acc->params[acc->last] - acc->params[acc->last - 1];
    const double tLast = acc->params[acc->last];
    // The junction is dropped: the double knot and the interval ratio put
    // it back between the neighbouring handles.
    const double* pts[3] = {B1, B2, P1};
    for (int i = 0; i < 3; ++i)
        std::memcpy(hfPoint(acc, endIdx + i), pts[i], static_cast<size_t>(D) * sizeof(double));
    acc->params[acc->last + 1] = tLast;
    acc->params[acc->last + 2] = tLast + h0 * num / den;
    acc->last += 2;
    return 0;
}

// Finds the two inner control points of each group from the end points, the unit end tangents and
// the middle point, then fits them to the bounds. Returns -1 when a group had no solution, when
// shortening made control points coincide, or when memory ran out.
int ag_hermite_bezier_from_data(const double* P0, int D, int n, const int* dims, int three,
                                const double* lower, const double* upper, const double* t0,
                                const double* t1, const double* D0, const double* P1,
                                const double* D1, const double* Pm, double* B1, double* B2) {
    const HfGroups groups(D, three);
    int result = 0;
    double local[32];
    double* heap = nullptr;
    double* T = local;
    if (D > 16) {
        heap = ag_dbl_alloc(2 * static_cast<size_t>(D));
        if (heap == nullptr)
            return -1;
        T = heap;
    }
    for (int g = 0; g < groups.count; ++g) {
        const int off = groups.off[g], dim = groups.dim[g];
        double* T0 = T;
        double* T1 = T + dim;
        hfUnit(D0 + off, T0, dim);
        hfUnit(D1 + off, T1, dim);
        if (ag_bez3_handles_fit(dim, P0 + off, T0, P1 + off, T1, Pm + off, B1 + off, B2 + off) !=
            0) {
            // The fallback is the straight chord with handles at its thirds, for instance 1 and 2
            // between 0 and 3. The other groups are still solved, so the segment can be used if no
            // split is left.
            for (int i = off; i < off + dim; ++i) {
                B1[i] = (2 * P0[i] + P1[i]) / 3;
                B2[i] = (P0[i] + 2 * P1[i]) / 3;
            }
            result = -1;
        }
    }
    if (heap != nullptr)
        ag_dbl_free(&heap, 2 * static_cast<size_t>(D));

    // Handles that would cross a bound are shortened onto it, when that
    // keeps at least a sixteenth of them.
    bool shortened = false;
    auto groupOf = [&](int i) {
        int g = 0;
        while (g + 1 < groups.count && i >= groups.off[g + 1])
            ++g;
        return g;
    };
    // Scales the handle of the whole group, not just coordinate i, so the end tangent keeps its
    // direction. With E = 2, B = -2 and a lower bound of 0, f is 0.5 and the handle is halved. At
    // f of a sixteenth or less it stays as it was, beyond the bound. The callers' tests put E and
    // B on opposite sides of the bound, so the divisor is not zero.
    auto pull = [&](const double* E, double* B, int i, double bound) {
        const double f = (bound - E[i]) / (B[i] - E[i]);
        if (!(f > 1.0 / 16 && f < 1))
            return;
        const int g = groupOf(i);
        for (int j = groups.off[g]; j < groups.off[g] + groups.dim[g]; ++j)
            B[j] = E[j] + f * (B[j] - E[j]);
        shortened = true;
    };
    for (int i = 0; i < D; ++i) {
        if (lower != nullptr) {
            if (B1[i] < lower[i] && P0[i] > lower[i])
                pull(P0, B1, i, lower[i]);
            if (B2[i] < lower[i] && P1[i] > lower[i])
                pull(P1, B2, i, lower[i]);
        }
        if (upper != nullptr) {
            if (B1[i] > upper[i] && P0[i] < upper[i])
                pull(P0, B1, i, upper[i]);
            if (B2[i] > upper[i] && P1[i] < upper[i])
                pull(P1, B2, i, upper[i]);
        }
    }
    // Shortening can bring neighbouring control points together. The test runs per component,
    // against a width scaled by its parameter interval, and a coincidence is reported as failure
    // so that the interval gets split.
    if (shortened) {
        int off = 0;
        for (int c = 0; c < n; ++c) {
            const double wtol = ag_eps * std::max(ag_tol_param, t1[c] - t0[c]);
            const double w2 = wtol * wtol;
            if (hfDist2(P0 + off, B1 + off, dims[c]) < w2 ||
                hfDist2(B1 + off, B2 + off, dims[c]) < w2 ||
                hfDist2(B2 + off, P1 + off, dims[c]) < w2)
                result = -1;
            off += dims[c];
        }
    }
    return result;
}

int ag_hermite_splines_plain(AG_HERMITE_ACC* acc, int n, const int* dims, double t0, double t1,
                             AG_SPLINE** out) {
    // The parameters run first, a, a, b, b, ..., last, so last = 3 means two segments. The
    // distinct inner values sit at the odd indices, which is why q[j] is read from p[2j - 1].
    const int S = acc->last >= 1 ? (acc->last + 1) / 2 : 0;
    if (S < 1)
        return -1;
    const double* p = acc->params;
    const double first = p[0], last = p[acc->last];
    const double range = last - first, wanted = t1 - t0;
    // Later intervals came from handle ratios, not from the true parameters, so their sum is
    // generally not the wanted length. One common factor keeps the ratios, and with them C1: 0,
    // 0.5, 1.5 for a wanted length of 1 becomes 0, 1/3, 1.
    double scale = 1;
    if (range > ag_tol_param && wanted > ag_tol_param && range != wanted)
        scale = wanted / range;
    const size_t knotCount = 2 * static_cast<size_t>(S) + 4;
    double* q = ag_dbl_alloc(static_cast<size_t>(S) + 1 + knotCount);
    if (q == nullptr)
        return -1;
    double* knots = q + S + 1;
    q[0] = first;
    for (int j = 1; j < S; ++j)
        q[j] = first + (p[2 * j - 1] - first) * scale;
    q[S] = first + (last - first) * scale;
    const double lo = q[0], hi = q[S];
    const bool lengthened = hfLengthen(q, S);
    hfDoubleKnots(q, S, knots);
    int result = 0;
    int off = 0;
    for (int c = 0; c < n; ++c) {
        out[c] = hfSpline(knots, 2 * S - 1, acc->buf, acc->D, off, dims[c]);
        if (out[c] == nullptr) {
            for (int k = 0; k < c; ++k)
                ag_spline_free(&out[k]);
            result = -1;
            break;
        }
        // Widened intervals may have moved the end knot, so the spline is mapped back to the range
        // it had before.
        if (lengthened)
            ag_spline_reparam(out[c], lo, hi);
        off += dims[c];
    }
    ag_dbl_free(&q, static_cast<size_t>(S) + 1 + knotCount);
    return result;
}

// Builds a C1 spline for the coordinates from offset on, out of a three-curve accumulator with 3S
// + 1 points. Dropping the S - 1 inner junctions leaves 2S + 2 control points. The caller owns the
// result, which is null on a bad range, lack of memory or a failed build.
AG_SPLINE* ag_hermite_reknot_c1(const AG_HERMITE_ACC* acc, int offset, int dim, double L) {
    const int points = hfPoints(acc);
    const int S = (points - 1) / 3;
    if (S < 1 || dim < 1 || offset + dim > acc->D)
        return nullptr;
    const size_t kept = 2 * static_cast<size_t>(S) + 2;
    const size_t knotCount = 2 * static_cast<size_t>(S) + 4;
    const size_t total = static_cast<size_t>(S) + 1 + knotCount + kept * static_cast<size_t>(dim);
    double* q = ag_dbl_alloc(total);
    if (q == nullptr)
        return nullptr;
    double* knots = q + S + 1;
    double* pts = knots + knotCount;
    // The first interval is the first segment's 3-D control polygon length.
    double h = 0;
    for (int i = 0; i < 3; ++i)
        h += std::sqrt(hfDist2(hfPoint(acc, i), hfPoint(acc, i + 1), 3));
    q[0] = 0;
    q[1] = h;
    for (int j = 1; j < S; ++j) {
        const double* B2prev = hfPoint(acc, 3 * j - 1) + offset;
        const double* P = hfPoint(acc, 3 * j) + offset;
        const double* B1 = hfPoint(acc, 3 * j + 1) + offset;
        const double a = std::sqrt(hfDist2(P, B2prev, dim));
        // Each interval is the previous one times outgoing over incoming handle length, measured
        // in this component. Starting from 3, handles of 1 and 2 give 6, so q is 0, 3, 9. An
        // incoming handle of zero length makes this and all later intervals zero, to be widened by
        // hfLengthen.
        h = a > 0 ? h * std::sqrt(hfDist2(B1, P, dim)) / a : 0.0;
        q[j + 1] = q[j] + h;
    }
    hfLengthen(q, S);
    // Stretches the knots to [0, L]: 0, 3, 9 with L = 12 becomes 0, 4, 12. The end is assigned
    // rather than computed, so that splines built with the same L end at exactly the same value.
    if (L > 0 && q[S] > 0) {
        const double f = L / q[S];
        for (int j = 1; j <= S; ++j)
            q[j] *= f;
        q[S] = L;
    }
    hfDoubleKnots(q, S, knots);
    size_t k = 0;
    for (int i = 0; i < points; ++i) {
        if (i % 3 == 0 && i != 0 && i != points - 1)
            continue; // junctions follow from the double knots
        std::memcpy(pts + k * static_cast<size_t>(dim), hfPoint(acc, i) + offset,
                    static_cast<size_t>(dim) * sizeof(double));
        ++k;
    }
    AG_SPLINE* bs = hfSpline(knots, 2 * S - 1, pts, dim, 0, dim);
    ag_dbl_free(&q, total);
    return bs;
}

int ag_hermite_splines_three(AG_HERMITE_ACC* acc, const double* P0, const double* P1,
                             AG_SPLINE** out) {
    constexpr int hfOff[3] = {0, 3, 5}, hfDim[3] = {3, 2, 2};
    // An append brings at least four points, so this is the empty accumulator: straight lines from
    // P0 to P1 on [0, 1].
    if (hfPoints(acc) < 4) {
        const double knots[2] = {0, 1};
        for (int c = 0; c < 3; ++c) {
            double pts[6];
            std::memcpy(pts, P0 + hfOff[c], static_cast<size_t>(hfDim[c]) * sizeof(double));
            std::memcpy(pts + hfDim[c], P1 + hfOff[c],
                        static_cast<size_t>(hfDim[c]) * sizeof(double));
            int status = 0;
            out[c] = ag_spline_from_data(1, 1, knots, hfDim[c], pts, hfDim[c], 0, &status);
        }
    } else {
        // The length of the whole 3-D control polygon serves as the common range, so equal
        // parameters on the three splines belong together.
        double L = 0;
        for (int i = 0; i + 1 < hfPoints(acc); ++i)
            L += std::sqrt(hfDist2(hfPoint(acc, i), hfPoint(acc, i + 1), 3));
        for (int c = 0; c < 3; ++c)
            out[c] = ag_hermite_reknot_c1(acc, hfOff[c], hfDim[c], L);
    }
    // The three curves are of use only as a set, so one missing spline discards the others.
    if (out[0] == nullptr || out[1] == nullptr || out[2] == nullptr) {
        for (int c = 0; c < 3; ++c)
            ag_spline_free(&out[c]);
        return -1;
    }
    return 0;
}

int ag_hermite_fit_rec(const AG_HERMITE_CB* cb, void* data, int n, const int* dims,
                       const double* lower, const double* upper, const double* t0, const double* P0,
                       const double* D0, const double* tm, const double* Pm, const double* Dm,
                       const double* t1, const double* P1, const double* D1, int depthLimit,
                       int depth, AG_SPLINE** out, AG_HERMITE_ACC* acc) {
    if (acc == nullptr)
        return -1;
    // A positive depth continues a fit already under way: it appends to the caller's accumulator,
    // which must be set up, and builds no splines. Zero or less starts a new fit.
    if (depth > 0)
        return hfInterval(cb, data, n, dims, lower, upper, t0, P0, D0, tm, Pm, Dm, t1, P1, D1,
                          depthLimit, depth, acc);
    int D = 0;
    if (!hfTopInputOk(cb, n, dims, t0, P0, D0, tm, Pm, Dm, t1, P1, D1, out, &D))
        return -1;
    *acc = AG_HERMITE_ACC{-1, 0, 0, D, 0, nullptr, nullptr};
    // Depth -3 asks for three-curve mode, which is granted for dimensions 3, 2, 2 alone; otherwise
    // the fit runs in plain mode. The record was overwritten just before, so it must not own a
    // buffer on entry.
    acc->three = depth == -3 && n == 3 && dims[0] == 3 && dims[1] == 2 && dims[2] == 2 ? 1 : 0;
    if (depthLimit < 0)
        depthLimit = 0;
    for (int c = 0; c < n; ++c)
        out[c] = nullptr;
    int result = hfInterval(cb, data, n, dims, lower, upper, t0, P0, D0, tm, Pm, Dm, t1, P1, D1,
                            depthLimit, 0, acc);
    if (acc->last < 0) {
        result = -1;
    } else if (result != -1) {
        // Splines are also built when the result is positive: the caller then owns a complete set
        // that misses the test somewhere. With -1 the entries of out set to null above are not
        // filled by a build, or the build itself failed.
        const int built = acc->three != 0
                              ? ag_hermite_splines_three(acc, P0, P1, out)
                              : ag_hermite_splines_plain(acc, n, dims, t0[0], t1[0], out);
        if (built != 0)
            result = -1;
    }
    hfRelease(acc);
    return result;
}

int ag_hermite_fit(AG_HERMITE_TEST tester, AG_HERMITE_EVAL evaluator, void* data, int n,
                   const int* dims, const double* lower, const double* upper, const double* t0,
                   const double* P0, const double* D0, const double* tm, const double* Pm,
                   const double* Dm, const double* t1, const double* P1, const double* D1,
                   int depthLimit, int startDepth, AG_SPLINE** out) {
    // The members are set by position: both wrappers, then the tester, then the evaluator, the
    // reverse of the order in which ag_fit_adaptive_cb receives its two functions.
    const AG_HERMITE_CB cb{hfEvalWrap, hfTestWrap, tester, evaluator};
    if (tester == nullptr || evaluator == nullptr)
        return -1;
    AG_HERMITE_ACC acc{};
    ag_hermite_acc_init(&acc);
    return ag_hermite_fit_rec(&cb, data, n, dims, lower, upper, t0, P0, D0, tm, Pm, Dm, t1, P1, D1,
                              depthLimit, startDepth > 0 ? 0 : startDepth, out, &acc);
}

int ag_fit_adaptive(const AG_FIT_ADAPTIVE_CB* cb, void* context, int n, const int* dims,
                    const double* lower, const double* upper, const double* t0, const double* P0,
                    const double* D0, const double* tm, const double* Pm, const double* Dm,
                    const double* t1, const double* P1, const double* D1, int depthLimit, int mode,
                    AG_SPLINE** out, AG_HERMITE_ACC* state) {
    if (cb == nullptr)
        return -1;
    return ag_fit_adaptive_cb(cb->evaluator, cb->agree, context, n, dims, lower, upper, t0, P0, D0,
                              tm, Pm, Dm, t1, P1, D1, depthLimit, mode, out, state);
}

int ag_fit_adaptive_cb(AG_HERMITE_EVAL evaluator, AG_HERMITE_TEST agree, void* context, int n,
                       const int* dims, const double* lower, const double* upper, const double* t0,
                       const double* P0, const double* D0, const double* tm, const double* Pm,
                       const double* Dm, const double* t1, const double* P1, const double* D1,
                       int depthLimit, int mode, AG_SPLINE** out, AG_HERMITE_ACC* state) {
    if (evaluator == nullptr || agree == nullptr)
        return -1;
    // agree takes the tester's place, so despite its name it must return 0 for a point that is
    // close enough; anything else rejects the segment.
    const AG_HERMITE_CB cb{hfEvalWrap, hfTestWrap, agree, evaluator};
    AG_HERMITE_ACC local{};
    // The fit overwrites the caller's state and frees its buffer before returning, so no control
    // points can be read from it afterwards.
    return ag_hermite_fit_rec(&cb, context, n, dims, lower, upper, t0, P0, D0, tm, Pm, Dm, t1, P1,
                              D1, depthLimit, mode == -3 ? -3 : 0, out,
                              state != nullptr ? state : &local);
}
