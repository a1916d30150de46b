/*
 * Stores, evaluates and converts triangular Bézier patches over u, v >= 0 with u + v <= 1, and
 * offers the class's operations to the kernel through one record of hooks. The net runs in rows
 * from the corner w = 1, where w = 1 - u - v, and evaluation, iso curves, conversion and the
 * polynomial helpers all rely on that order. Evaluation reduces a scratch copy of the net and, for
 * a rational patch, passes the homogeneous results through quotient rules. The builders at the end
 * make cubics and sextics from corners and tangents; a sextic's corner weights are zero, so
 * evaluating there takes the limit branch.
 */
#include "Components/Geometry/Objects/agTribezier.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <initializer_list>
#include <cmath>
#include <cstring>

namespace {

using agobj::CheckSink;

// Parameter tolerance of the classification and the iso range.
constexpr double kTriParamEps = 1e-10;
// Work arrays up to this many doubles live on the stack (a cubic in four
// coordinates needs 40).
constexpr size_t kTriStackDoubles = 112;

// Entry 0 states how many messages follow, and the codes returned by the hooks index the entries
// after it: a new code needs a new line and a higher count.
const char* const kTriCheck[] = {
    "0: 1 (number of valid AG_TRIBEZIER ag_check() messages)",
    "1: The AG_TRIBEZIER class record has been corrupted.",
};
const char* const kTriCompare[] = {
    "0: 5 (number of valid AG_TRIBEZIER ag_compare() messages)",
    "1: Different ->degree values",
    "2: Different ->dim values",
    "3: Different ->rat values",
    "4: Different ->type values",
    "5: Different control point values",
};
const char* const* const kTriMessages[] = {kTriCheck, kTriCompare};

AG_TRIBEZIER* asTri(void* ob) {
    return static_cast<AG_TRIBEZIER*>(ob);
}

// Doubles per control point: the coordinates, then the weight when the patch is rational. Rational
// coordinates are stored multiplied by that weight.
int triWidth(const AG_TRIBEZIER* t) {
    return static_cast<int>(t->dim + t->rat);
}

// Rows of 1, 2, ..., n + 1 points: 10 for a cubic, 28 for a sextic.
size_t triPoints(int n) {
    return static_cast<size_t>(n + 1) * static_cast<size_t>(n + 2) / 2;
}

// Length of the net in doubles, used alike to allocate, copy, write and free it, so degree, dim
// and rat must not change while P is held.
size_t triValues(const AG_TRIBEZIER* t) {
    return triPoints(static_cast<int>(t->degree)) * static_cast<size_t>(triWidth(t));
}

// Row r holds the points with exponent n - r in w; j is the exponent of v and r - j that of u. For
// a cubic, w's corner is 0, u's is 6 and v's is 9. The index does not depend on n, which lets
// triReduce shrink a net in place.
int triIndex(int r, int j) {
    return r * (r + 1) / 2 + j;
}

// The trinomial coefficient n!/(i! j! l!), l = n - i - j.
double triMulti(int n, int i, int j) {
    // For n = 3 and i = j = 1 this is 3 * 2 = 6, the factor of a cubic's centre point.
    return ag_binomial(n, i) * ag_binomial(n - i, j);
}

// Scratch doubles: on the stack up to kTriStackDoubles, else from the
// allocation hook.
class TriWork {
public:
    // A large request can fail, so users test get() for null before they touch the buffer.
    explicit TriWork(size_t n) : n_(n) { data_ = n <= kTriStackDoubles ? stack_ : ag_dbl_alloc(n); }
    ~TriWork() {
        if (data_ != stack_)
            ag_dbl_free(&data_, n_);
    }
    // data_ may point into the object's own stack_; a member-wise copy would point into another
    // object or free one block twice.
    TriWork(const TriWork&) = delete;
    TriWork& operator=(const TriWork&) = delete;
    double* get() { return data_; }

private:
    size_t n_;
    double stack_[kTriStackDoubles];
    double* data_;
};

// Bounds the control points in at most three coordinates. With positive weights the patch lies in
// their hull, so the box encloses it but may be larger. Without a net nothing is written and a
// stale box stays stale.
void triComputeBox(AG_TRIBEZIER* t) {
    const int c = t->dim < 3 ? static_cast<int>(t->dim) : 3;
    const int w = triWidth(t);
    const size_t points = triPoints(static_cast<int>(t->degree));
    if (t->P == nullptr || c < 1)
        return;
    for (size_t k = 0; k < points; ++k) {
        const double* Q = t->P + k * static_cast<size_t>(w);
        const double weight = t->rat ? Q[t->dim] : 1.0;
        for (int i = 0; i < c; ++i) {
            // A stored (4, 2, 6) with weight 2 counts as (2, 1, 3). A point of weight zero cannot
            // be divided and enters as stored.
            const double x = weight != 0.0 ? Q[i] / weight : Q[i];
            // The first point overwrites the old bounds, which may be the stale mark rather than
            // real values.
            if (k == 0 || x < t->box_min[i])
                t->box_min[i] = x;
            if (k == 0 || x > t->box_max[i])
                t->box_max[i] = x;
        }
    }
}

bool triBoxStale(const AG_TRIBEZIER* t) {
    return t->box_min[0] > t->box_max[0];
}

// An inverted first axis is the whole mark. After a change to the net the box has to be marked
// again, or triBoxGet keeps returning the old bounds.
void triMarkStale(AG_TRIBEZIER* t) {
    t->box_min[0] = 1.0;
    t->box_max[0] = -1.0;
}

// Zeroing leaves P null, so triFree can take the object before it has a net. The box must start
// stale, since all zeros would pass for a valid box at the origin.
void* triCreate() {
    auto* t = static_cast<AG_TRIBEZIER*>(ag_alloc(sizeof(AG_TRIBEZIER)));
    if (t == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(t), 0, sizeof(AG_TRIBEZIER));
    t->id = AG_TRIBEZIER_ID;
    triMarkStale(t);
    return t;
}

// The net goes first, because its length is computed from fields of the object released after it.
int triFree(void** obp) {
    AG_TRIBEZIER* t = asTri(*obp);
    if (t->P != nullptr)
        ag_dbl_free(&t->P, triValues(t));
    ag_dealloc(obp, sizeof(AG_TRIBEZIER));
    return 0;
}

// Tests the class record alone; the object's own fields are not examined.
int triChecks(CheckSink& s) {
    if (!agobj::recordMatches(AG_TRIBEZIER_ID, AG_POB2_ID, "AG_TRIBEZIER", sizeof(AG_TRIBEZIER)))
        s.fail(1);
    return s.result();
}

// Returns 0 or the number of the first difference in kTriCompare. The header fields come first
// because the walk over the points applies A's degree and width to both nets. Boxes are not
// compared.
int triCompare(void* a, void* b) {
    AG_TRIBEZIER* A = asTri(a);
    AG_TRIBEZIER* B = asTri(b);
    if (A->degree != B->degree)
        return 1;
    if (A->dim != B->dim)
        return 2;
    if (A->rat != B->rat)
        return 3;
    if (A->type != B->type)
        return 4;
    // Two patches without a net count as equal; if just one has a net, that is a control point
    // difference.
    if (A->P == nullptr || B->P == nullptr)
        return A->P == B->P ? 0 : 5;
    const int w = triWidth(A);
    const size_t points = triPoints(static_cast<int>(A->degree));
    for (size_t k = 0; k < points; ++k)
        if (!ag_v_eq_rel(A->P + k * static_cast<size_t>(w), B->P + k * static_cast<size_t>(w), w))
            return 5;
    return 0;
}

// The copy gets a net of its own. The box is taken over as it stands, stale mark included.
void* triCopy(void* ob) {
    AG_TRIBEZIER* src = asTri(ob);
    auto* t = static_cast<AG_TRIBEZIER*>(triCreate());
    if (t == nullptr)
        return nullptr;
    t->degree = src->degree;
    t->dim = src->dim;
    t->rat = src->rat;
    t->type = src->type;
    std::memcpy(t->box_min, src->box_min, sizeof t->box_min);
    std::memcpy(t->box_max, src->box_max, sizeof t->box_max);
    if (src->P != nullptr) {
        t->P = ag_dbl_alloc(triValues(src));
        // P is null here, so triFree releases just the header.
        if (t->P == nullptr) {
            void* p = t;
            triFree(&p);
            return nullptr;
        }
        std::memcpy(t->P, src->P, triValues(src) * sizeof(double));
    }
    return t;
}

// Level 0 prints nothing, level 1 the header, and higher levels add the net, one row per line.
// Rational points are shown as stored, multiplied by their weight.
int triPrint(void* ob, int level) {
    if (level == 0)
        return 0;
    AG_TRIBEZIER* t = asTri(ob);
    ag_printf("triangle pointer: %s\n", agobj::PtrText(t).c_str());
    ag_printf("->dim             %d\n", static_cast<int>(t->dim));
    ag_printf("->type            %d\n", static_cast<int>(t->type));
    ag_printf("->degree          %d\n", static_cast<int>(t->degree));
    ag_printf("->rat             %d%s", static_cast<int>(t->rat),
              t->rat ? "  (homogeneous rational)\n" : "  (not rational)\n");
    ag_printf("->P              %s\n", agobj::PtrText(t->P).c_str());
    if (level < 2 || t->P == nullptr)
        return 0;
    const int w = triWidth(t);
    for (int r = 0; r <= static_cast<int>(t->degree); ++r) {
        for (int j = 0; j <= r; ++j) {
            const double* Q = t->P + static_cast<size_t>(triIndex(r, j)) * static_cast<size_t>(w);
            ag_print_text("[");
            for (int i = 0; i < w; ++i)
                ag_printf(" %g", Q[i]);
            ag_print_text(" ]");
        }
        ag_print_text("\n");
    }
    return 0;
}

// The four header ints are checked against the constructor's limits
// before the net is allocated, so a damaged header cannot ask for an
// arbitrary amount of storage.
int triRead(void* stream, void* ob) {
    AG_TRIBEZIER* t = asTri(ob);
    int head[4];
    if (ag_fread_ints(head, 4, stream) != 4)
        return -1;
    const int dim = head[0], degree = head[1], rat = head[2], type = head[3];
    // The largest accepted header, degree 255 in 15 coordinates with weights, asks for 32896 * 16
    // = 526336 doubles.
    if (dim < 1 || dim > 15 || degree < 1 || degree > 255 || (rat != 0 && rat != 1) || type < 0 ||
        type > 255)
        return -1;
    t->dim = static_cast<unsigned>(dim);
    t->degree = static_cast<unsigned>(degree);
    t->rat = static_cast<unsigned>(rat);
    t->type = static_cast<unsigned char>(type);
    // triValues reads the header fields, so they are set before this. P is overwritten without
    // being freed: ob must arrive without a net.
    t->P = ag_fread_doubles_new(triValues(t), stream);
    if (t->P == nullptr)
        return -1;
    // A net with a value that is not a finite number cannot be evaluated
    // nor compared: such a stream is refused.
    for (size_t k = 0; k < triValues(t); ++k)
        if (!std::isfinite(t->P[k])) {
            ag_dbl_free(&t->P, triValues(t));
            return -1;
        }
    return 0;
}

// The header order, dim before degree, is the one triRead expects. A patch triRead would refuse
// for a zero dim or degree, or that has no net, is not written.
int triWrite(void* ob, void* stream) {
    AG_TRIBEZIER* t = asTri(ob);
    if (t->dim == 0 || t->degree == 0 || t->P == nullptr)
        return -1;
    const int head[4] = {static_cast<int>(t->dim), static_cast<int>(t->degree),
                         static_cast<int>(t->rat), static_cast<int>(t->type)};
    const int count = static_cast<int>(triValues(t));
    if (ag_fwrite_ints(head, 4, stream) != 4 || ag_fwrite_doubles(t->P, count, stream) != count)
        return -1;
    return 0;
}

int triDraw(void* ob) {
    AG_TRIBEZIER* t = asTri(ob);
    const int lines = ag_services.iso_count != nullptr ? ag_services.iso_count() : 0;
    AG_SPLINE* curve = nullptr;
    int result = 0;
    for (int k = 0; k <= lines; ++k) {
        const double x = static_cast<double>(k) / static_cast<double>(lines + 1);
        // The first curve made stays in `curve` and is refilled by the later calls. A failure is
        // remembered, but the remaining lines are still tried.
        for (int direction : {2, 1, 0})
            if (ag_tribezier_iso(t, x, direction, &curve) == nullptr || ag_draw(curve) != 0)
                result = -1;
    }
    ag_free(&curve);
    return result;
}

// Computes the box when it is stale, otherwise returns the stored one. Either output may be null,
// and at most three entries of each are written.
int triBoxGet(void* ob, double* min, double* max) {
    AG_TRIBEZIER* t = asTri(ob);
    if (triBoxStale(t))
        triComputeBox(t);
    const int c = t->dim < 3 ? static_cast<int>(t->dim) : 3;
    for (int i = 0; i < c; ++i) {
        if (min != nullptr)
            min[i] = t->box_min[i];
        if (max != nullptr)
            max[i] = t->box_max[i];
    }
    return 0;
}

// The given bounds are taken unchecked and stay in force until the next reset, as triBoxGet
// recomputes a stale box only. A null argument leaves that bound as it was.
int triBoxSet(void* ob, const double* min, const double* max) {
    AG_TRIBEZIER* t = asTri(ob);
    const int c = t->dim < 3 ? static_cast<int>(t->dim) : 3;
    for (int i = 0; i < c; ++i) {
        if (min != nullptr)
            t->box_min[i] = min[i];
        if (max != nullptr)
            t->box_max[i] = max[i];
    }
    return 0;
}

int triEvalSlot(double u, double v, void* ob, int, int k, double** out) {
    return ag_tribezier_eval(asTri(ob), u, v, k, out);
}

AG_CLASS_RECORD gTribezierRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_POB2_ID;
    r.name = "AG_TRIBEZIER";
    r.size = static_cast<int>(sizeof(AG_TRIBEZIER));
    r.messages = kTriMessages;
    r.check = [](void* ob) {
        CheckSink s(ob, false, 0);
        return triChecks(s);
    };
    r.check_report = [](void* ob, int level) {
        CheckSink s(ob, true, level);
        return triChecks(s);
    };
    r.compare = triCompare;
    r.copy = triCopy;
    r.create = triCreate;
    r.free = triFree;
    r.print = triPrint;
    r.read = triRead;
    r.write = triWrite;
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    r.child = agobj::noChild;
    r.num_children = agobj::noChildren;
    r.size_of = [](void* ob) {
        AG_TRIBEZIER* t = asTri(ob);
        return sizeof(AG_TRIBEZIER) + (t->P != nullptr ? 8 * triValues(t) : 0);
    };
    r.draw = triDraw;
    r.box_of = agobj::noBox;
    r.box_reset = [](void* ob) {
        triMarkStale(asTri(ob));
        return 0;
    };
    r.box_get = triBoxGet;
    r.box_set = triBoxSet;
    r.dim = [](void* ob) { return static_cast<int>(asTri(ob)->dim); };
    r.mirror = [](void*, const double*, const double*) { return 0; };
    r.scale = [](void*, const double*, double) { return 0; };
    r.transform = [](void*, double* const*) { return 0; };
    r.translate = [](void*, const double*) { return 0; };
    r.param_of_point = [](void*, const double*, double*) { return -1; };
    // Reports the unit square, lower bounds first. Just the half with u + v <= 1 belongs to the
    // patch, which param_classify2 tells apart.
    r.domain = [](void*, double* out) {
        out[0] = out[1] = 0.0;
        out[2] = out[3] = 1.0;
        return 0;
    };
    r.num_params = 2;
    r.point_on = [](void*, const double*, double, double*) { return -1; };
    // Returns 1 inside, 2 on a side, 3 slightly beyond a side but within the tolerance, and 0
    // outside. The third coordinate w covers the slanted side: (0.5, 0.5) has w = 0 and gives 2,
    // (0.5, -1e-11) gives 3, and (0.7, 0.7) has w = -0.4 and gives 0.
    r.param_classify2 = [](void*, double u, double v) {
        const double w = 1.0 - u - v;
        if (u > kTriParamEps && v > kTriParamEps && w > kTriParamEps)
            return 1;
        const double c[3] = {u, v, w};
        for (double x : c)
            if (x < -kTriParamEps || x > 1.0 + kTriParamEps)
                return 0;
        for (double x : c)
            if (x < 0.0)
                return 3;
        return 2;
    };
    r.eval2 = triEvalSlot;
    r.num_spans2 = [](void*, int* nu, int* nv) {
        if (nu != nullptr)
            *nu = 1;
        if (nv != nullptr)
            *nv = 1;
        return 0;
    };
    r.knots2 = [](void*, double* u, double* v) {
        for (double* k : {u, v})
            if (k != nullptr) {
                k[0] = 0.0;
                k[1] = 1.0;
            }
        return 0;
    };
    // No curve is passed for reuse, so each successful call makes a new one.
    r.iso_curve = [](void* ob, double x, int direction) -> void* {
        return ag_tribezier_iso(asTri(ob), x, direction, nullptr);
    };
    return r;
}();

// One de Casteljau level in place: the net of degree m (width w) becomes
// the net of degree m - 1 at (u, v).
void triReduce(double* net, int m, int w, double u, double v) {
    const double wt = 1.0 - u - v;
    // Row r is built from itself and row r + 1, which this pass has not changed yet, so r must
    // rise. For degree 1 the single step is net[0] = w net[0] + u net[1] + v net[2].
    for (int r = 0; r < m; ++r)
        for (int j = 0; j <= r; ++j) {
            double* Q = net + static_cast<size_t>(triIndex(r, j)) * static_cast<size_t>(w);
            const double* A =
                net + static_cast<size_t>(triIndex(r + 1, j)) * static_cast<size_t>(w);
            const double* B = A + w;
            for (int i = 0; i < w; ++i)
                Q[i] = wt * Q[i] + u * A[i] + v * B[i];
        }
}

// The point and the scaled partials of the net in homogeneous (or plain)
// coordinates, all width w: out[0..5] must each hold w doubles.
bool triDerivs(const double* P, int n, int w, double u, double v, int k, double* const* out) {
    // The reduction destroys its net, so it works on a copy.
    TriWork work(triPoints(n) * static_cast<size_t>(w));
    double* net = work.get();
    if (net == nullptr)
        return false;
    std::memcpy(net, P, triPoints(n) * static_cast<size_t>(w) * sizeof(double));
    // Degree 1 never passes through m == 2, and k < 2 skips that step; the second-order outputs
    // then keep these zeros. They must therefore be writable for every k.
    for (int j = 3; j < 6; ++j)
        ag_v_zero(out[j], w);
    // Differences are read before triReduce overwrites the points they need: second ones while six
    // points are left, first ones while three are left. After the last step net[0] is the point.
    for (int m = n; m > 0; --m) {
        if (m == 2 && k >= 2) {
            const double* p[6];
            for (int j = 0; j < 6; ++j)
                p[j] = net + static_cast<size_t>(j) * static_cast<size_t>(w);
            for (int i = 0; i < w; ++i) {
                // Of the six points, 0, 1, 3 run from w's corner to u's, 0, 2, 5 from w's to v's,
                // and 4 lies between u's and v's.
                out[3][i] = p[3][i] - 2.0 * p[1][i] + p[0][i];
                out[4][i] = p[4][i] - p[1][i] - p[2][i] + p[0][i];
                out[5][i] = p[5][i] - 2.0 * p[2][i] + p[0][i];
            }
        }
        if (m == 1 && k >= 1)
            for (int i = 0; i < w; ++i) {
                out[1][i] = net[w + i] - net[i];
                out[2][i] = net[2 * w + i] - net[i];
            }
        triReduce(net, m, w, u, v);
    }
    ag_v_copy(net, out[0], w);
    return true;
}

// Replaces, in every blossom argument, the corner `other` by the point
// (1 - x) other + x target: a one-sided de Casteljau subdivision along
// each line of the net on which only the exponents of target and other
// change.
void triBlendTowards(double* net, int n, int w, int target, int other, double x) {
    // The corner numbers 0, 1 and 2 add up to 3, so target 0 and other 2 leave 1.
    const int third = 3 - target - other;
    for (int c = 0; c <= n; ++c) {
        const int m = n - c;
        auto at = [&](int kTarget) {
            int e[3];
            e[target] = kTarget;
            e[other] = m - kTarget;
            e[third] = c;
            return net + static_cast<size_t>(triIndex(e[0] + e[1], e[1])) * static_cast<size_t>(w);
        };
        for (int s = 1; s <= m; ++s)
            for (int kk = 0; kk <= m - s; ++kk) {
                double* A = at(kk);
                const double* B = at(kk + 1);
                for (int i = 0; i < w; ++i)
                    A[i] += x * (B[i] - A[i]);
            }
    }
}

// Index of the k-th point of the side on which the exponent of corner t
// (0 u, 1 v, 2 w) is zero, in the order of the iso curve.
int triSideIndex(int t, int n, int k) {
    // For a cubic the three sides are 0, 2, 5, 9, then 0, 1, 3, 6, then 6, 7, 8, 9.
    if (t == 0)
        return triIndex(k, k); // u = 0: from w's corner towards v's
    if (t == 1)
        return triIndex(k, 0); // v = 0: from w's corner towards u's
    return triIndex(n, k);     // w = 0: from u's corner towards v's
}

// Refilling writes degree + 1 points of the patch's width into nodes that already exist, so a
// curve of another shape is refused rather than rebuilt.
bool triCurveFits(const AG_SPLINE* bs, const AG_TRIBEZIER* tb) {
    return bs->m == static_cast<int>(tb->degree) && bs->n == 1 &&
           bs->dim == static_cast<int>(tb->dim) && (bs->rat != 0) == (tb->rat != 0);
}

} // namespace

AG_CLASS_RECORD** ag_tribezier_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_TRIBEZIER_ID, AG_POB2_ID, &gTribezierRecord);
}

// The limits are those of triRead, so a patch made here can be read back. The caller has to fill
// in the control points.
AG_TRIBEZIER* ag_tribezier_new(int degree, int dim, int rational) {
    if (degree < 1 || degree > 255 || dim < 1 || dim > 15)
        return nullptr;
    auto* t = static_cast<AG_TRIBEZIER*>(ag_create(AG_TRIBEZIER_ID));
    if (t == nullptr)
        return nullptr;
    t->degree = static_cast<unsigned>(degree);
    t->dim = static_cast<unsigned>(dim);
    t->rat = rational != 0 ? 1u : 0u;
    t->P = ag_dbl_alloc(triValues(t));
    if (t->P == nullptr)
        ag_free(&t);
    return t;
}

// Fills out with the point, then the u, v, uu, uv and vv entries as far as order k reaches: 1, 3
// or 6 of them. out and its entries may be null. Success is 0 for a polynomial patch, but for a
// rational one the result of ag_rat_srf_derivs, which can exceed k; test for a negative value.
int ag_tribezier_eval(AG_TRIBEZIER* tb, double u, double v, int k, double** out) {
    if (tb == nullptr || tb->P == nullptr || k > 2 || k < 0)
        return -1;
    const int n = static_cast<int>(tb->degree);
    const int d = static_cast<int>(tb->dim);
    const int w = triWidth(tb);
    // Sixteen doubles take 15 coordinates and a weight; a higher limit in ag_tribezier_new needs
    // wider rows here.
    double scratch[6][16];
    double* hom[6];
    // Results the caller does not want land in scratch, so triDerivs has six places to write
    // whatever k is.
    for (int j = 0; j < 6; ++j)
        hom[j] = scratch[j];
    if (!tb->rat) {
        // A polynomial patch writes straight into the caller's outputs.
        for (int j = 0; j < 6; ++j)
            if (out != nullptr && j < (k + 1) * (k + 2) / 2 && out[j] != nullptr)
                hom[j] = out[j];
        return triDerivs(tb->P, n, w, u, v, k, hom) ? 0 : -1;
    }
    // The homogeneous derivatives are always taken to second order: where
    // the weight vanishes the point itself comes from them.
    if (!triDerivs(tb->P, n, w, u, v, 2, hom))
        return -1;
    double* o[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    // Entries beyond order k are passed as null and not read from out, so the caller's array may
    // end there.
    for (int j = 0; j < (k + 1) * (k + 2) / 2; ++j)
        o[j] = out != nullptr ? out[j] : nullptr;
    const int r = ag_rat_srf_derivs(d, hom[0], hom[1], hom[2], hom[3], hom[4], hom[5], o[0], o[1],
                                    o[2], o[3], o[4], o[5]);
    // Where the weight vanishes the result is at most 1, so k = 2 fails there, though the point
    // may already be in out[0].
    return r < k ? -1 : r;
}

// Divides homogeneous values, weight at index d, by the quotient rule, or takes limits where the
// weight vanishes. Returns 2 in the ordinary case, 1 for a limit, 0 when the input for a requested
// first partial is missing, -1 when no limit is found and -2 for a point at infinity. Null outputs
// are skipped.
int ag_rat_srf_derivs(int d, const double* X, const double* Xu, const double* Xv, const double* Xuu,
                      const double* Xuv, const double* Xvv, double* S, double* Su, double* Sv,
                      double* Suu, double* Suv, double* Svv) {
    const double zeta = AG_EPS;
    const double om = X[d];
    if (om * om > zeta) {
        const double c = 1.0 / om, om2 = om * om;
        int result = 2;
        if (S != nullptr)
            ag_v_scale(c, X, S, d);
        const double wu = Xu != nullptr ? Xu[d] : 0.0, wv = Xv != nullptr ? Xv[d] : 0.0;
        // With d = 1, X = (2, 2) and Xu = (4, 1) give S = 1 and Su = 4 / 2 - 1 * 2 / 4 = 1.5.
        if (Su != nullptr) {
            if (Xu == nullptr)
                result = 0;
            else
                ag_v_combine(c, Xu, -wu / om2, X, Su, d);
        }
        if (Sv != nullptr) {
            if (Xv == nullptr)
                result = 0;
            else
                ag_v_combine(c, Xv, -wv / om2, X, Sv, d);
        }
        // Second partials are written only when all the inputs they need are given; leaving them
        // out does not lower the result.
        if (Suu != nullptr && Xuu != nullptr && Xu != nullptr)
            for (int i = 0; i < d; ++i)
                Suu[i] = c * Xuu[i] - 2.0 * (wu / om2) * Xu[i] +
                         ((2.0 * wu * wu - Xuu[d] * om) / (om2 * om)) * X[i];
        if (Suv != nullptr && Xuv != nullptr && Xu != nullptr && Xv != nullptr)
            for (int i = 0; i < d; ++i)
                Suv[i] = c * Xuv[i] - (wv / om2) * Xu[i] - (wu / om2) * Xv[i] +
                         ((2.0 * wu * wv / om - Xuv[d]) / om2) * X[i];
        if (Svv != nullptr && Xvv != nullptr && Xv != nullptr)
            for (int i = 0; i < d; ++i)
                Svv[i] = c * Xvv[i] - 2.0 * (wv / om2) * Xv[i] +
                         ((2.0 * wv * wv - Xvv[d] * om) / (om2 * om)) * X[i];
        return result;
    }
    // Over a zero weight a nonzero numerator has no finite limit. If the numerator vanishes too,
    // the quotient is 0 / 0 and the first partials decide.
    if (ag_v_len2(X, d) > zeta * d)
        return -2; // a point at infinity
    // The limit is taken along the parameter in which the weight changes faster, which gives the
    // larger divisor; a tie goes to v.
    bool throughU;
    if (Xu == nullptr && Xv == nullptr)
        return -1;
    if (Xv == nullptr)
        throughU = true;
    else if (Xu == nullptr)
        throughU = false;
    else
        throughU = std::fabs(Xv[d]) < std::fabs(Xu[d]);
    const double* D = throughU ? Xu : Xv;
    const double w1 = D[d];
    if (w1 * w1 <= zeta)
        return -1;
    // L'Hôpital's rule: the point is D over its own weight, so X = (0, 0) with D = (6, 2) gives 3.
    const double c = 1.0 / w1, w12 = w1 * w1;
    int result = 1;
    if (S != nullptr)
        ag_v_scale(c, D, S, d);
    // The derivative along the chosen direction (a) and across it (b).
    const double* Xa = D;
    const double* Xb = throughU ? Xv : Xu;
    const double* Xaa = throughU ? Xuu : Xvv;
    double* Sa = throughU ? Su : Sv;
    double* Sb = throughU ? Sv : Su;
    // Expanding numerator and weight to second order along a and cancelling the common zero gives
    // the slope X'' / (2 w') - X' w'' / (2 w'^2). First partials thus use second-order input here,
    // and the second-order outputs stay unwritten.
    if (Sa != nullptr) {
        if (Xaa == nullptr)
            result = 0;
        else
            ag_v_combine(0.5 * c, Xaa, -Xaa[d] / (2.0 * w12), Xa, Sa, d);
    }
    // The slope across also needs the mixed partial; if an input is missing, Sb is left unwritten
    // and the result drops to 0.
    if (Sb != nullptr) {
        if (Xaa == nullptr || Xb == nullptr || Xuv == nullptr)
            result = 0;
        else
            for (int i = 0; i < d; ++i)
                Sb[i] = (0.5 * Xaa[d] * Xb[i] - Xuv[d] * Xa[i]) / w12 + c * Xuv[i] -
                        (Xb[d] / (2.0 * w12)) * Xaa[i];
    }
    return result;
}

// The curve counterpart of ag_rat_srf_derivs, with one stage more: where the weight and its first
// derivative both vanish, the second derivatives give the point. Returns 2, 1 or 0 for the stage
// used, -1 when none applies and -2 for a point at infinity.
int ag_rat_crv_derivs(int d, const double* X, const double* X1, const double* X2, double* S,
                      double* S1, double* S2) {
    const double zeta = AG_EPS;
    const double om = X[d];
    if (om * om > zeta) {
        const double c = 1.0 / om, om2 = om * om;
        if (S != nullptr)
            ag_v_scale(c, X, S, d);
        const double w1 = X1 != nullptr ? X1[d] : 0.0;
        if (S1 != nullptr && X1 != nullptr)
            ag_v_combine(c, X1, -w1 / om2, X, S1, d);
        if (S2 != nullptr && X1 != nullptr && X2 != nullptr)
            for (int i = 0; i < d; ++i)
                S2[i] = c * X2[i] - 2.0 * (w1 / om2) * X1[i] +
                        ((2.0 * w1 * w1 - X2[d] * om) / (om2 * om)) * X[i];
        return 2;
    }
    if (ag_v_len2(X, d) > zeta * d)
        return -2;
    if (X1 == nullptr)
        return -1;
    const double w1 = X1[d];
    // One common zero is cancelled, as in the surface limit; S2 is left unwritten.
    if (w1 * w1 > zeta) {
        if (S != nullptr)
            ag_v_scale(1.0 / w1, X1, S, d);
        if (S1 != nullptr && X2 != nullptr)
            ag_v_combine(0.5 / w1, X2, -X2[d] / (2.0 * w1 * w1), X1, S1, d);
        return 1;
    }
    if (ag_v_len2(X1, d) > zeta * d)
        return -2;
    if (X2 == nullptr || X2[d] * X2[d] <= zeta)
        return -1;
    // Two common zeros are cancelled, which yields the point X2 / X2[d] but no derivative, so S1
    // and S2 stay unwritten.
    if (S != nullptr)
        ag_v_scale(1.0 / X2[d], X2, S, d);
    return 0;
}

// Makes the curve on which u = x (direction 1), v = x (direction 2) or w = x (direction 0). A
// curve passed in *curve is refilled; otherwise a new one is made and, if curve is not null,
// stored there. On failure *curve is unchanged.
AG_SPLINE* ag_tribezier_iso(AG_TRIBEZIER* tb, double x, int direction, AG_SPLINE** curve) {
    // The range test is negated so that a NaN is refused as well. Near x = 1 the line would shrink
    // to a corner.
    if (tb == nullptr || tb->P == nullptr || direction < 0 || direction > 2 ||
        !(x >= -kTriParamEps && x <= 1.0 - kTriParamEps))
        return nullptr;
    const int n = static_cast<int>(tb->degree);
    const int w = triWidth(tb);
    AG_SPLINE* bs = curve != nullptr ? *curve : nullptr;
    if (bs != nullptr && !triCurveFits(bs, tb))
        return nullptr;
    // The corner whose exponent is zero on the side that becomes the
    // curve: direction 1 keeps the side u = 0, 2 the side v = 0, 0 w = 0.
    const int t = direction == 1 ? 0 : direction == 2 ? 1 : 2;
    const double* net = tb->P;
    // For x within the tolerance of zero the line is the side itself and is read straight from
    // tb->P; a request for 0 doubles allocates nothing.
    TriWork work(x > kTriParamEps ? triValues(tb) : 0);
    if (x > kTriParamEps) {
        double* copy = work.get();
        if (copy == nullptr)
            return nullptr;
        std::memcpy(copy, tb->P, triValues(tb) * sizeof(double));
        // Both other corners move towards the side's opposite corner by x:
        // the sub-triangle cut off at the iso line keeps its side on the
        // same rows.
        for (int other = 0; other < 3; ++other)
            if (other != t)
                triBlendTowards(copy, n, w, t, other, x);
        net = copy;
    }
    const bool made = bs == nullptr;
    if (made) {
        bs = ag_spline_new_bezier(n, tb->rat ? 1 : 0, AG_CTYPE_BEZIER, static_cast<int>(tb->dim));
        if (bs == nullptr)
            return nullptr;
    }
    // The curve runs over 0 to 1 - x, which keeps the patch's own parameter: u for direction 2, v
    // for the others. For direction 1 and x = 0.25, the end 0.75 is the point u = 0.25, v = 0.75,
    // w = 0.
    AG_CNODE* node = bs->node0;
    for (int k = 0; k <= n && node != nullptr; ++k, node = node->next)
        ag_v_copy(net + static_cast<size_t>(triSideIndex(t, n, k)) * static_cast<size_t>(w),
                  node->Pw, w);
    *bs->node0->t = 0.0;
    *bs->noden->t = 1.0 - x;
    bs->node = bs->node0;
    // A refilled curve may still carry the box of its former points.
    ag_box_reset(bs);
    if (made && curve != nullptr)
        *curve = bs;
    return bs;
}

// Makes an n by n tensor-product surface in the same u and v. It agrees with the patch where u + v
// <= 1 and continues the same polynomials over the rest of the unit square. With degree 1 the
// extra corner becomes P1 + P2 - P0. Weights are converted like coordinates.
AG_SURFACE* ag_tribezier_to_surface(AG_TRIBEZIER* tb) {
    if (tb == nullptr || tb->P == nullptr)
        return nullptr;
    const int n = static_cast<int>(tb->degree);
    const int w = triWidth(tb);
    const int rat = tb->rat ? AG_RAT_HOMOGENEOUS : 0;
    AG_SURFACE* srf = ag_srf_new_bezier(n, n, rat, rat, static_cast<int>(tb->dim));
    if (srf == nullptr)
        return nullptr;
    const size_t side = static_cast<size_t>(n + 1);
    TriWork power(side * side * static_cast<size_t>(w));
    double* c = power.get();
    if (c == nullptr) {
        ag_srf_free(&srf);
        return nullptr;
    }
    // Power-basis coefficients c[p][q] of u^p v^q: each Bernstein term
    // expanded with w^l = (1 - u - v)^l.
    std::memset(c, 0, side * side * static_cast<size_t>(w) * sizeof(double));
    for (int r = 0; r <= n; ++r)
        for (int j = 0; j <= r; ++j) {
            const int i = r - j, l = n - r;
            const double* P = tb->P + static_cast<size_t>(triIndex(r, j)) * static_cast<size_t>(w);
            const double m = triMulti(n, i, j);
            for (int s = 0; s <= l; ++s)
                for (int q = 0; s + q <= l; ++q) {
                    // Since s + q <= l = n - i - j, neither i + s nor j + q exceeds n, so the
                    // square table is large enough. Entries with p + q > n stay zero.
                    const double f = m * triMulti(l, s, q) * (((s + q) & 1) != 0 ? -1.0 : 1.0);
                    double* C =
                        c + ((static_cast<size_t>(i + s)) * side + static_cast<size_t>(j + q)) *
                                static_cast<size_t>(w);
                    ag_v_add_scaled(C, f, P, C, w);
                }
        }
    // u^p = sum over a >= p of C(a, p) / C(n, p) B(n, a)(u), and so in v.
    AG_SNODE* row = srf->node0;
    for (int b = 0; b <= n && row != nullptr; ++b, row = row->vnext) {
        AG_SNODE* node = row;
        for (int a = 0; a <= n && node != nullptr; ++a, node = node->unext) {
            double* Q = node->Pw;
            ag_v_zero(Q, w);
            // Higher powers add nothing: C(a, p) is zero for p > a, and so is each coefficient
            // with p + q > n.
            for (int p = 0; p <= a; ++p)
                for (int q = 0; q <= b && p + q <= n; ++q) {
                    const double f = ag_binomial(a, p) / ag_binomial(n, p) * ag_binomial(b, q) /
                                     ag_binomial(n, q);
                    ag_v_add_scaled(Q, f,
                                    c + (static_cast<size_t>(p) * side + static_cast<size_t>(q)) *
                                            static_cast<size_t>(w),
                                    Q, w);
                }
        }
    }
    srf->formu = srf->formv = 0;
    srf->poleu = srf->polev = 0;
    ag_box_reset(srf);
    return srf;
}

// Multiplies a scalar polynomial f of degree m by g of degree k with a values per point, both in
// Bernstein form. The exponents of two points add up, and the trinomial factors rescale the
// product: for two degree 1 nets of ones, the entry for uw receives 1/2 twice and becomes 1. out
// needs room for degree m + k and must not overlap f or g, because it is cleared first.
void ag_tri_poly_mul(const double* f, int m, const double* g, int k, int a, double* out) {
    const int n = m + k;
    std::memset(out, 0, triPoints(n) * static_cast<size_t>(a) * sizeof(double));
    for (int r1 = 0; r1 <= m; ++r1)
        for (int j1 = 0; j1 <= r1; ++j1) {
            const int i1 = r1 - j1;
            const double fa = f[triIndex(r1, j1)] * triMulti(m, i1, j1);
            for (int r2 = 0; r2 <= k; ++r2)
                for (int j2 = 0; j2 <= r2; ++j2) {
                    const int i2 = r2 - j2;
                    const double s = fa * triMulti(k, i2, j2) / triMulti(n, i1 + i2, j1 + j2);
                    double* O = out + static_cast<size_t>(triIndex(r1 + r2, j1 + j2)) *
                                          static_cast<size_t>(a);
                    ag_v_add_scaled(
                        O, s, g + static_cast<size_t>(triIndex(r2, j2)) * static_cast<size_t>(a), O,
                        a);
                }
        }
}

// Works entry by entry, so out may be f or g; ag_tribezier_sextic adds in place. Both nets need
// the same degree and width.
void ag_tri_poly_add(const double* f, const double* g, int count, double* out) {
    for (int i = 0; i < count; ++i)
        out[i] = f[i] + g[i];
}

// width includes the weight, which is the last value of each point; the coordinates are not
// rescaled.
void ag_tri_poly_set_weights(const double* w, int points, int width, double* net) {
    for (int k = 0; k < points; ++k)
        net[static_cast<size_t>(k) * static_cast<size_t>(width) + static_cast<size_t>(width - 1)] =
            w[k];
}

// A Bernstein point is the monomial's coefficient over its trinomial factor: 1 at corners, 3 along
// edges, 6 in the centre. A uvw coefficient of 4.5 thus becomes 0.75. The input follows the order
// of triIndex.
void ag_tri_cubic_from_monomials(const double* monomials, double* net) {
    for (int r = 0; r <= 3; ++r)
        for (int j = 0; j <= r; ++j)
            net[triIndex(r, j)] = monomials[triIndex(r, j)] / triMulti(3, r - j, j);
}

namespace {

// The corners and six tangents of the cubic and the sextic, each missing
// tangent replaced by the chord from its corner to the corner it points
// to.
struct TriCorners {
    double P[3], S[3], E[3];
    // q and r leave P towards S and E, p2 and p3 leave S towards E and P, and a and b leave E
    // towards P and S.
    double q[3], r[3], p2[3], p3[3], a[3], b[3];
};

// Corners are required and tangents optional. An edge with chords at both ends comes out straight.
bool triCorners(const double* P, const double* q, const double* r, const double* S,
                const double* p2, const double* p3, const double* E, const double* a,
                const double* b, TriCorners& c) {
    if (P == nullptr || S == nullptr || E == nullptr)
        return false;
    ag_v_copy(P, c.P, 3);
    ag_v_copy(S, c.S, 3);
    ag_v_copy(E, c.E, 3);
    auto tangent = [](const double* given, const double* from, const double* to, double* out) {
        if (given != nullptr)
            ag_v_copy(given, out, 3);
        else
            ag_v_sub(to, from, out, 3);
    };
    tangent(q, P, S, c.q);
    tangent(r, P, E, c.r);
    tangent(p2, S, E, c.p2);
    tangent(p3, S, P, c.p3);
    tangent(a, E, P, c.a);
    tangent(b, E, S, c.b);
    return true;
}

// The cubic net (ten points of four values, weights 1) of the corners and
// tangents, the centre from the edge points and corners.
void triCubicNet(const TriCorners& c, double* net) {
    // The end derivative of a cubic edge is three times the step to its next point, so tangents
    // enter with the factor 1/3. With weight 1 the coordinates need no multiplying.
    auto put = [&](int index, const double* base, const double* tangent, double s) {
        double* Q = net + 4 * index;
        ag_v_add_scaled(base, s, tangent, Q, 3);
        Q[3] = 1.0;
    };
    const double zero[3] = {0, 0, 0};
    put(0, c.P, zero, 0.0);
    put(6, c.S, zero, 0.0);
    put(9, c.E, zero, 0.0);
    put(1, c.P, c.q, 1.0 / 3.0);
    put(2, c.P, c.r, 1.0 / 3.0);
    put(3, c.S, c.p3, 1.0 / 3.0);
    put(7, c.S, c.p2, 1.0 / 3.0);
    put(5, c.E, c.a, 1.0 / 3.0);
    put(8, c.E, c.b, 1.0 / 3.0);
    double* centre = net + 16;
    // Six edge points less three corners, over three, keeps the centre's weight at 1. With corners
    // 0, 3, 6 and chord tangents the edge points add up to 18, and (18 - 9) / 3 = 3 is the
    // centroid.
    for (int i = 0; i < 4; ++i) {
        double edges = 0.0;
        for (int e : {1, 2, 3, 5, 7, 8})
            edges += net[4 * e + i];
        centre[i] = (edges - net[i] - net[24 + i] - net[36 + i]) / 3.0;
    }
}

} // namespace

// P lies at w's corner, S at u's and E at v's. The patch is stored as rational with all weights 1,
// so evaluation takes the quotient path.
AG_TRIBEZIER* ag_tribezier_cubic(const double* P, const double* q, const double* r, const double* S,
                                 const double* p2, const double* p3, const double* E,
                                 const double* a, const double* b) {
    TriCorners c;
    if (!triCorners(P, q, r, S, p2, p3, E, a, b, c))
        return nullptr;
    AG_TRIBEZIER* t = ag_tribezier_new(3, 3, 1);
    if (t != nullptr)
        triCubicNet(c, t->P);
    return t;
}

// For an edge from A to Z, finds the vectors VA and VZ that belong to the points one third and two
// thirds along it. TA and TZ run along the edge from its ends and must not be zero, as their
// squared lengths are divisors; XA and XZ lead across it.
void ag_tribezier_edge_twists(const double* A, const double* Z, const double* TA, const double* XA,
                              const double* TZ, const double* XZ, double* VA, double* VZ) {
    const double alpha = -ag_v_dot(TA, XA, 3) / ag_v_len2(TA, 3);
    const double beta = -ag_v_dot(TZ, XZ, 3) / ag_v_len2(TZ, 3);
    double nA[3], nZ[3];
    // Takes out the part along the edge: TA = (2, 0, 0) and XA = (1, 3, 0) give alpha = -0.5 and
    // nA = (0, 3, 0).
    ag_v_add_scaled(XA, alpha, TA, nA, 3);
    ag_v_add_scaled(XZ, beta, TZ, nZ, 3);
    const double LA = ag_v_len(nA, 3), LZ = ag_v_len(nZ, 3);
    // When the cross tangent is parallel to the edge, nA is zero and stays so instead of being
    // divided by zero.
    if (LA > 0.0)
        ag_v_scale(1.0 / LA, nA, nA, 3);
    if (LZ > 0.0)
        ag_v_scale(1.0 / LZ, nZ, nZ, 3);
    const double s = alpha + beta + 1.0;
    // g1 pairs with h2 at the first point and g2 with h1 at the second, and each pair adds up to
    // -1. With alpha = beta = 0, s is 1, g1 and h1 are -2/3, and g2 and h2 are -1/3.
    const double g1 = s / 3.0 - alpha - 1.0, g2 = 2.0 * s / 3.0 - alpha - 1.0;
    const double h1 = s / 3.0 - beta - 1.0, h2 = 2.0 * s / 3.0 - beta - 1.0;
    const double l1 = 2.0 / 3.0 * LA + 1.0 / 3.0 * LZ, l2 = 1.0 / 3.0 * LA + 2.0 / 3.0 * LZ;
    for (int i = 0; i < 3; ++i) {
        // The factors of A and Z add up to 4/3, which is the share 6 * 2/3 * 1/3 a cubic's centre
        // point has in the cross slope at this place. They stand in for the centre that
        // ag_tribezier_sextic removes from C1.
        VA[i] = 2.0 / 3.0 * l1 * nA[i] + 1.0 / 3.0 * l1 * nZ[i] - 4.0 / 3.0 * g1 * A[i] -
                4.0 / 3.0 * h2 * Z[i] - 4.0 / 9.0 * XA[i] - 1.0 / 9.0 * XZ[i] -
                4.0 / 9.0 * (g1 + h2) * TA[i] - (g1 / 9.0 + 4.0 / 9.0 * h2) * TZ[i];
        VZ[i] = 1.0 / 3.0 * l2 * nA[i] + 2.0 / 3.0 * l2 * nZ[i] - 4.0 / 3.0 * g2 * A[i] -
                4.0 / 3.0 * h1 * Z[i] - 1.0 / 9.0 * XA[i] - 4.0 / 9.0 * XZ[i] -
                (h1 / 9.0 + 4.0 / 9.0 * g2) * TA[i] - 4.0 / 9.0 * (h1 + g2) * TZ[i];
    }
}

// Builds (B C1 + 4.5 uvw C2) / B with B = uv + vw + wu in homogeneous form. uvw vanishes on the
// sides, so the boundary curves are those of the cubic C1, while C2 shapes the inside and the
// slope across the sides.
AG_TRIBEZIER* ag_tribezier_sextic(const double* P, const double* q, const double* r,
                                  const double* S, const double* p2, const double* p3,
                                  const double* E, const double* a, const double* b) {
    TriCorners c;
    if (!triCorners(P, q, r, S, p2, p3, E, a, b, c))
        return nullptr;
    double C1[40], C2[40];
    triCubicNet(c, C1);
    // The centre leaves C1 with its weight, so the weights of the product are no longer B and are
    // rewritten at the end.
    ag_v_zero(C1 + 16, 4);
    ag_v_zero(C2, 40);
    // Per edge from A to Z: the corners, the tangents along and across the
    // edge at each end, and the net entries next to A and next to Z.
    struct Edge {
        const double *A, *Z, *TA, *XA, *TZ, *XZ;
        int nearA, nearZ;
    };
    // The edges go round S, E, P and back to S. Each row must pair the tangents with the right
    // ends, and nearA and nearZ must name that side's inner points.
    const Edge edges[3] = {
        {c.S, c.E, c.p2, c.p3, c.b, c.a, 7, 8}, // side w = 0
        {c.E, c.P, c.a, c.b, c.r, c.q, 5, 2},   // side u = 0
        {c.P, c.S, c.q, c.r, c.p3, c.p2, 1, 3}, // side v = 0
    };
    double centre[3] = {0, 0, 0};
    for (const Edge& e : edges) {
        double VA[3], VZ[3];
        ag_tribezier_edge_twists(e.A, e.Z, e.TA, e.XA, e.TZ, e.XZ, VA, VZ);
        // One third along the edge, the cubic C2 is 4/9 of the point near A plus 2/9 of the one
        // near Z, which here is 2/9 VA. Times 4.5 that is VA itself, and likewise VZ at two
        // thirds.
        ag_v_combine(2.0 / 3.0, VA, -1.0 / 3.0, VZ, C2 + 4 * e.nearA, 3);
        ag_v_combine(2.0 / 3.0, VZ, -1.0 / 3.0, VA, C2 + 4 * e.nearZ, 3);
        ag_v_add(centre, VA, centre, 3);
        ag_v_add(centre, VZ, centre, 3);
    }
    // The six points near the corners add up to a third of this sum, so the centre is a quarter of
    // their total.
    ag_v_scale(1.0 / 12.0, centre, C2 + 16, 3);
    // B is raised to degree 3 by the factor u + v + w = 1, which gives 1 for each edge monomial, 3
    // for uvw and 0 at the corners.
    const double bMono[10] = {0, 1, 1, 1, 3, 1, 0, 1, 1, 0};
    const double uvwMono[10] = {0, 0, 0, 0, 4.5, 0, 0, 0, 0, 0};
    double B[10], UVW[10];
    ag_tri_cubic_from_monomials(bMono, B);
    ag_tri_cubic_from_monomials(uvwMono, UVW);
    AG_TRIBEZIER* t = ag_tribezier_new(6, 3, 1);
    if (t == nullptr)
        return nullptr;
    double second[28 * 4], ones[10], weights[28];
    ag_tri_poly_mul(B, 3, C1, 3, 4, t->P);
    ag_tri_poly_mul(UVW, 3, C2, 3, 4, second);
    ag_tri_poly_add(t->P, second, 28 * 4, t->P);
    ag_v_fill(ones, 1.0, 10);
    // B times the constant 1, written as a cubic, gives the denominator in degree 6. It replaces
    // the weight column of the summed products.
    ag_tri_poly_mul(B, 3, ones, 3, 1, weights);
    ag_tri_poly_set_weights(weights, 28, 4, t->P);
    return t;
}
