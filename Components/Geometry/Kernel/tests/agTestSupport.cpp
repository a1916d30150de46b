/*
 * Supplies the kernel tests with a line-segment class, temporary replacements for kernel hooks and
 * class-table entries, and short evaluation helpers. init() registers the segment record, whose
 * entries point at the segment functions, and makeSegment creates objects through that record, so
 * init() has to run first. The print, allocation and status hooks are plain functions that share
 * file-level variables with their guards: a guard clears them and installs its hook on
 * construction, and puts the former hook back on destruction. Guards of one kind therefore share
 * one set of results.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace agtest {

// Nothing in this file resets the trace, so calls keeps growing from test to test; compare it with
// a value taken beforehand or assign a fresh EvalTrace.
EvalTrace segmentTrace;

namespace {

// Returns the first failed check as a code that is also the index of its text in kSegmentCheck.
// The class record comes first, before the object's own fields are judged.
int segmentCheck(void* ob) {
    auto* s = static_cast<Segment*>(ob);
    if (ag_class_verify(kSegmentId, AG_POB1_ID, kSegmentName, static_cast<int>(sizeof(Segment))))
        return 1;
    if (s->dim < 1)
        return 2;
    // Written as a negation so that a NaN at either end fails as well.
    if (!(s->t1 > s->t0))
        return 3;
    return 0;
}

// Collapses every failure code to 100; the code itself goes out only through the printed message.
int segmentCheckReport(void* ob, int level) {
    int r = segmentCheck(ob);
    if (r != 0)
        ag_print_message(ob, r, level);
    return r != 0 ? 100 : 0;
}

int segmentCompare(void* a, void* b) {
    auto* x = static_cast<Segment*>(a);
    auto* y = static_cast<Segment*>(b);
    // Dimensions must be compared before points, because the point comparison reads both objects
    // with x->dim.
    if (x->dim != y->dim)
        return 1;
    if (x->t0 != y->t0 || x->t1 != y->t1)
        return 2;
    if (!ag_v_eq_exact(x->P0, y->P0, x->dim) || !ag_v_eq_exact(x->P1, y->P1, x->dim))
        return 3;
    return 0;
}

// Starts with dimension 0 and null pointers, so segmentFree can take an object that was never
// filled. Such an object does not pass segmentCheck yet, which wants a dimension of at least 1.
void* segmentCreate() {
    auto* s = static_cast<Segment*>(ag_alloc(sizeof(Segment)));
    if (s == nullptr)
        return nullptr;
    *s = Segment{kSegmentId, 0, 0.0, 1.0, nullptr, nullptr, nullptr};
    return s;
}

int segmentFree(void** obp) {
    auto* s = static_cast<Segment*>(*obp);
    // The blocks are released with their sizes, and these come from dim, so the object itself has
    // to go last. A negative dim is taken as 0, since its conversion to size_t would give a huge
    // size.
    ag_dbl_free(&s->P0, static_cast<size_t>(s->dim > 0 ? s->dim : 0));
    ag_dbl_free(&s->P1, static_cast<size_t>(s->dim > 0 ? s->dim : 0));
    ag_box_free(&s->box, s->dim);
    ag_dealloc(obp, sizeof(Segment));
    return 0;
}

// The copy gets its own point arrays. The box is left out and is built when segmentBoxOf is first
// asked for it.
void* segmentCopy(void* ob) {
    auto* s = static_cast<Segment*>(ob);
    return makeSegment(s->dim, s->t0, s->t1, s->P0, s->P1);
}

int segmentPrint(void* ob, int) {
    auto* s = static_cast<Segment*>(ob);
    ag_printf("segment dim %d on [%g, %g]\n", s->dim, s->t0, s->t1);
    return 0;
}

// The order is dimension, domain, P0, P1, box, and segmentRead relies on it. A short write at any
// step gives -1.
int segmentWrite(void* ob, void* stream) {
    auto* s = static_cast<Segment*>(ob);
    double d[2] = {s->t0, s->t1};
    if (ag_fwrite_ints(&s->dim, 1, stream) != 1 || ag_fwrite_doubles(d, 2, stream) != 2 ||
        ag_fwrite_doubles(s->P0, s->dim, stream) != s->dim ||
        ag_fwrite_doubles(s->P1, s->dim, stream) != s->dim)
        return -1;
    return ag_box_write(s->box, s->dim, stream);
}

// Expects an object fresh from segmentCreate, since the point pointers are overwritten without
// freeing what they held.
int segmentRead(void* stream, void* ob) {
    auto* s = static_cast<Segment*>(ob);
    int dim = 0;
    double d[2];
    if (ag_fread_ints(&dim, 1, stream) != 1 || dim < 1 || ag_fread_doubles(d, 2, stream) != 2)
        return -1;
    double* p0 = ag_fread_doubles_new(static_cast<size_t>(dim), stream);
    if (p0 == nullptr)
        return -1;
    // The dimension is stored together with P0, before P1 is read: if P1 fails, segmentFree still
    // finds the right size for P0.
    s->dim = dim;
    s->P0 = p0;
    s->P1 = ag_fread_doubles_new(static_cast<size_t>(dim), stream);
    if (s->P1 == nullptr)
        return -1;
    s->t0 = d[0];
    s->t1 = d[1];
    return ag_box_read_owned(stream, dim, &s->box);
}

// Builds the box on demand and keeps it in the segment, which owns it. A box marked invalid is
// refilled from the two end points, the first call starting without an input box and the second
// extending the result. Null means the box could not be allocated.
AG_BOX* segmentBoxOf(void* ob) {
    auto* s = static_cast<Segment*>(ob);
    if (s->box == nullptr)
        s->box = ag_box_new(s->dim);
    if (s->box != nullptr && !ag_box_valid(s->box)) {
        ag_box_add_point(nullptr, s->P0, s->box, s->dim);
        ag_box_add_point(s->box, s->P1, s->box, s->dim);
    }
    return s->box;
}

int segmentBoxReset(void* ob) {
    auto* s = static_cast<Segment*>(ob);
    if (s->box != nullptr) {
        // A minimum above the maximum marks the box as invalid while its memory is kept for the
        // next segmentBoxOf. Every function that moves the points has to end here, or the old box
        // would be served again.
        s->box->min[0] = 1;
        s->box->max[0] = -1;
    }
    return 0;
}

int segmentDim(void* ob) {
    return static_cast<Segment*>(ob)->dim;
}

int segmentTransform(void* ob, double* const* rows) {
    auto* s = static_cast<Segment*>(ob);
    double tmp[8];
    // The scratch array holds eight values, so larger dimensions are refused before any point
    // changes.
    if (s->dim > 8)
        return -1;
    for (double* p : {s->P0, s->P1}) {
        if (ag_mat_project_point(rows, p, tmp, s->dim, s->dim) != 0)
            return -1;
        ag_v_copy(tmp, p, s->dim);
    }
    return segmentBoxReset(ob);
}

int segmentTranslate(void* ob, const double* V) {
    auto* s = static_cast<Segment*>(ob);
    ag_v_add(s->P0, V, s->P0, s->dim);
    ag_v_add(s->P1, V, s->P1, s->dim);
    return segmentBoxReset(ob);
}

int segmentScale(void* ob, const double* P, double f) {
    auto* s = static_cast<Segment*>(ob);
    for (double* p : {s->P0, s->P1})
        for (int i = 0; i < s->dim; ++i)
            p[i] = P[i] + f * (p[i] - P[i]);
    return segmentBoxReset(ob);
}

int segmentMirror(void* ob, const double* P, const double* N) {
    auto* s = static_cast<Segment*>(ob);
    for (double* p : {s->P0, s->P1}) {
        // h is the signed distance from the plane through P, provided N has unit length. With P =
        // 1, N = 1 and p = 3, h is 2 and the point lands on 3 - 4 = -1.
        double h = ag_v_diff_dot(p, P, N, s->dim);
        ag_v_sub_scaled(p, 2 * h, N, p, s->dim);
    }
    return segmentBoxReset(ob);
}

int segmentDomain(void* ob, double* out) {
    auto* s = static_cast<Segment*>(ob);
    out[0] = s->t0;
    out[1] = s->t1;
    return 0;
}

// Fills out[0] with the point and out[1] with the constant slope; higher derivatives are zero, and
// null entries are skipped. On [2, 4] from 0 to 6, t = 3 gives f = 0.5, point 3 and slope 3. The
// side is merely recorded, and t outside the domain extrapolates. The domain must not be empty, as
// its length is a divisor.
int segmentEval(double t, void* ob, int side, int k, double** out) {
    auto* s = static_cast<Segment*>(ob);
    segmentTrace.calls++;
    segmentTrace.side = side;
    segmentTrace.k = k;
    double f = (t - s->t0) / (s->t1 - s->t0);
    for (int j = 0; j <= k; ++j) {
        if (out[j] == nullptr)
            continue;
        for (int i = 0; i < s->dim; ++i) {
            double d = s->P1[i] - s->P0[i];
            out[j][i] = j == 0 ? s->P0[i] + f * d : (j == 1 ? d / (s->t1 - s->t0) : 0.0);
        }
    }
    return 0;
}

int segmentSpans(void*) {
    return 1;
}

// One span has two knots; the return value is the number written, so out needs room for two.
int segmentKnots(void* ob, double* out) {
    auto* s = static_cast<Segment*>(ob);
    out[0] = s->t0;
    out[1] = s->t1;
    return 2;
}

// Gives 2 at an end, 1 inside and 0 outside. The ends are matched exactly, without a tolerance,
// and NaN counts as outside.
int segmentClassify(void* ob, double t) {
    auto* s = static_cast<Segment*>(ob);
    if (t == s->t0 || t == s->t1)
        return 2;
    return t > s->t0 && t < s->t1 ? 1 : 0;
}

// Returns a new segment for the part before t and shortens the given one to the part from t on.
// The new segment must be made before P0 and t0 are overwritten, since it needs the old values.
void* segmentSplit(void* ob, double t) {
    auto* s = static_cast<Segment*>(ob);
    double mid[8];
    double* out[1] = {mid};
    // This direct call also shows up in segmentTrace, with side 1 and order 0.
    segmentEval(t, s, 1, 0, out);
    Segment* before = makeSegment(s->dim, s->t0, t, s->P0, mid);
    ag_v_copy(mid, s->P0, s->dim);
    s->t0 = t;
    segmentBoxReset(s);
    return before;
}

// Entry n is the text for code n, and entry 0 states how many codes there are, so a new check
// needs both a new text and a new count.
const char* const kSegmentCheck[] = {"0: 3 (number of valid TEST_SEGMENT ag_check() messages)",
                                     "1: The TEST_SEGMENT object class record is corrupt.",
                                     "2: dimension < 1", "3: empty domain"};
const char* const kSegmentCompareTable[] = {
    "0: 3 (number of valid TEST_SEGMENT ag_compare() messages)", "1: Different dimensions",
    "2: Different domains", "3: Different points"};
const char* const* const kSegmentMessages[] = {kSegmentCheck, kSegmentCompareTable};

AG_CLASS_RECORD makeSegmentRecord() {
    // Value-initialization leaves the entries not set below null or zero.
    AG_CLASS_RECORD r{};
    r.name = kSegmentName;
    r.size = static_cast<int>(sizeof(Segment));
    r.messages = kSegmentMessages;
    r.check = segmentCheck;
    r.check_report = segmentCheckReport;
    r.compare = segmentCompare;
    r.copy = segmentCopy;
    r.create = segmentCreate;
    r.free = segmentFree;
    r.print = segmentPrint;
    r.read = segmentRead;
    r.write = segmentWrite;
    // Segments stand alone, with no neighbours, owner or children. Lambdas without captures
    // convert to the plain function pointers the record needs.
    r.next = [](void*) -> void* { return nullptr; };
    r.prev = [](void*) -> void* { return nullptr; };
    r.owner = [](void*) -> void* { return nullptr; };
    r.child = [](void*, int) -> void* { return nullptr; };
    r.num_children = [](void*) { return 0; };
    r.size_of = [](void*) -> size_t { return sizeof(Segment); };
    r.draw = [](void*) { return 0; };
    r.box_of = segmentBoxOf;
    r.box_reset = segmentBoxReset;
    r.dim = segmentDim;
    r.mirror = segmentMirror;
    r.scale = segmentScale;
    r.transform = segmentTransform;
    r.translate = segmentTranslate;
    r.domain = segmentDomain;
    r.num_params = 1;
    r.param_classify = segmentClassify;
    r.eval = segmentEval;
    r.num_spans = segmentSpans;
    r.knots = segmentKnots;
    r.split = segmentSplit;
    return r;
}

AG_CLASS_RECORD gSegmentRecord = makeSegmentRecord();

// Stream hooks on ByteStream handles.
size_t byteRead(void* buffer, size_t size, size_t count, void* stream) {
    auto* s = static_cast<ByteStream*>(stream);
    size_t done = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    for (; done < count; ++done) {
        // Items are handed out whole or not at all: with 10 bytes left, two items of 8 give a
        // count of 1 and move pos by 8. The limit counts from the start of the stream, not per
        // call.
        if (s->pos + size > s->bytes.size() || s->pos + size > s->limit)
            break;
        std::memcpy(out + done * size, s->bytes.data() + s->pos, size);
        s->pos += size;
    }
    return done;
}

size_t byteWrite(const void* buffer, size_t size, size_t count, void* stream) {
    auto* s = static_cast<ByteStream*>(stream);
    auto* in = static_cast<const unsigned char*>(buffer);
    // Writing appends at the end and leaves pos alone, so what was written can be read back from
    // the same stream.
    s->bytes.insert(s->bytes.end(), in, in + size * count);
    return count;
}

std::string gPrinted;
void capturePrint(const char* text) {
    gPrinted += text;
}

long gLive = 0;
long gAllocs = 0;
long gFailAt = 0;

void* countingAlloc(size_t bytes) {
    ++gAllocs;
    // The countdown stops at 0, so exactly one allocation fails. With gFailAt = 2 the first call
    // succeeds, the second returns null and the third succeeds again. The failed one counts in
    // gAllocs but not in gLive.
    if (gFailAt > 0 && --gFailAt == 0)
        return nullptr;
    void* p = std::malloc(bytes);
    if (p != nullptr)
        ++gLive;
    return p;
}

void countingFree(void** p, size_t) {
    // Null must not reach the decrement, or gLive would drop below the number of blocks in use.
    if (p == nullptr || *p == nullptr)
        return;
    std::free(*p);
    *p = nullptr;
    --gLive;
}

std::vector<StatusCapture::Report> gReports;
void captureStatus(int routine, int position, int code, int level, int* status) {
    gReports.push_back({routine, position, code, level});
    // The report is passed on unchanged, so the default handling still takes place while
    // recording.
    ag_status_default(routine, position, code, level, status);
}

} // namespace

void init() {
    ag_library_init();
    ag_class_register_record(ag_class_table, kSegmentId, AG_POB1_ID, &gSegmentRecord);
}

// Copies both points, so the caller keeps its arrays. The dimension is set before the allocations
// because ag_free reaches segmentFree, which sizes the blocks by it when one of them could not be
// had.
Segment* makeSegment(int dim, double t0, double t1, const double* P0, const double* P1) {
    auto* s = static_cast<Segment*>(ag_create(kSegmentId));
    if (s == nullptr)
        return nullptr;
    s->dim = dim;
    s->t0 = t0;
    s->t1 = t1;
    s->P0 = ag_dbl_alloc(static_cast<size_t>(dim));
    s->P1 = ag_dbl_alloc(static_cast<size_t>(dim));
    if (s->P0 == nullptr || s->P1 == nullptr) {
        ag_free(&s);
        return nullptr;
    }
    ag_v_copy(P0, s->P0, dim);
    ag_v_copy(P1, s->P1, dim);
    return s;
}

StreamHooks::StreamHooks()
    : read_(ag_set_fread_hook(byteRead)), write_(ag_set_fwrite_hook(byteWrite)) {}

StreamHooks::~StreamHooks() {
    ag_set_fread_hook(read_);
    ag_set_fwrite_hook(write_);
}

PrintCapture::PrintCapture() : previous_(ag_set_print_hook(capturePrint)) {
    gPrinted.clear();
}
PrintCapture::~PrintCapture() {
    ag_set_print_hook(previous_);
}
std::string PrintCapture::text() const {
    return gPrinted;
}

CountingAlloc::CountingAlloc() {
    // Pooled objects outlive a test; counting runs with the pools emptied
    // and switched off.
    ag_box_pool_clear();
    ag_spline_pool_clear();
    ag_srf_pool_clear();
    ag_set_lock_hooks(nullptr, nullptr);
    // By now the pools have given back their blocks through the old hooks. Swapping the hooks
    // earlier would send those blocks to countingFree and push gLive below zero.
    ag_get_alloc_hooks(&alloc_, &free_);
    gLive = 0;
    gAllocs = 0;
    gFailAt = 0;
    ag_set_alloc_hooks(countingAlloc, countingFree);
}

CountingAlloc::~CountingAlloc() {
    // The old hooks return before the pools are switched on again, which keeps counted blocks out
    // of the pools.
    ag_set_alloc_hooks(alloc_, free_);
    ag_set_lock_hooks(ag_lock_noop, ag_lock_noop);
}
long CountingAlloc::live() const {
    return gLive;
}
long CountingAlloc::allocations() const {
    return gAllocs;
}
void CountingAlloc::failAfter(long n) {
    gFailAt = n;
}

StatusCapture::StatusCapture() : previous_(ag_get_status_hook()) {
    gReports.clear();
    ag_set_status_hook(captureStatus);
}

StatusCapture::~StatusCapture() {
    ag_set_status_hook(previous_);
}
// The reference is to the shared list: later reports appear in it, and the next StatusCapture
// empties it.
const std::vector<StatusCapture::Report>& StatusCapture::reports() const {
    return gReports;
}

// The parent is saved separately because it lives in the record, not in the table, and the
// destructor writes it back there. previousParent_ reads previous_, so the members must stay
// declared in this order.
ClassOverride::ClassOverride(int id, int parent, AG_CLASS_RECORD* record)
    : id_(id), previous_(ag_class_table[id]),
      previousParent_(previous_ != nullptr ? previous_->parent : 0) {
    if (record != nullptr)
        ag_class_register_record(ag_class_table, id, parent, record);
    else
        ag_class_table[id] = nullptr;
}

ClassOverride::~ClassOverride() {
    ag_class_table[id_] = previous_;
    if (previous_ != nullptr)
        previous_->parent = previousParent_;
}

} // namespace agtest

namespace agtest {

AG_SPLINE* spline(int m, int n, const std::vector<double>& knots, const std::vector<double>& points,
                  int dim, bool rational) {
    int status = 0;
    // Empty vectors are turned into null explicitly, as data() of an empty vector need not be
    // null. The status is dropped; callers look at the result.
    return ag_spline_from_data(m, n, knots.empty() ? nullptr : knots.data(), 0,
                               points.empty() ? nullptr : points.data(), dim, rational ? 1 : 0,
                               &status);
}

namespace {

AG_CLASS_RECORD makeCrvsListRecord() {
    AG_CLASS_RECORD r{};
    r.name = "AG_CRVS_LIST";
    r.size = static_cast<int>(sizeof(AG_CRVS_LIST));
    r.create = []() -> void* {
        auto* list = static_cast<AG_CRVS_LIST*>(ag_alloc(sizeof(AG_CRVS_LIST)));
        if (list != nullptr)
            *list = AG_CRVS_LIST{AG_CRVS_LIST_ID, 0, nullptr, nullptr};
        return list;
    };
    r.free = [](void** obp) -> int {
        auto* list = static_cast<AG_CRVS_LIST*>(*obp);
        AG_LINK* link = list->crvs0;
        while (link != nullptr) {
            // The successor is read before the link is freed. The links form a ring, so reaching
            // crvs0 again ends the walk; that address is only compared, not followed.
            AG_LINK* next = link->next;
            ag_free(&link->ob);
            ag_dealloc(&link, sizeof(AG_LINK));
            link = next == list->crvs0 ? nullptr : next;
        }
        ag_dealloc(obp, sizeof(AG_CRVS_LIST));
        return 0;
    };
    return r;
}

AG_CLASS_RECORD gCrvsListRecord = makeCrvsListRecord();

} // namespace

// The comma operator runs init() before the guard reads the class table, then passes on the
// identifier.
CrvsListClass::CrvsListClass() : guard_((init(), AG_CRVS_LIST_ID), AG_OB_ID, &gCrvsListRecord) {}

// Needs a count of at least 2, since count - 1 is the divisor: params(0, 1, 5) gives 0, 0.25, 0.5,
// 0.75 and 1.
std::vector<double> params(double t0, double t1, int count) {
    std::vector<double> out;
    for (int i = 0; i < count; ++i)
        out.push_back(t0 + (t1 - t0) * i / (count - 1));
    return out;
}

std::vector<std::vector<double>> evalAt(AG_SPLINE* bs, double t, int nd, int side) {
    std::vector<std::vector<double>> out(static_cast<size_t>(nd) + 1,
                                         std::vector<double>(static_cast<size_t>(bs->dim)));
    // The pointers refer to the rows of out, which must not be resized before ag_eval has written
    // through them. Row j receives the j-th derivative.
    std::vector<double*> ptrs;
    for (auto& v : out)
        ptrs.push_back(v.data());
    ag_eval(t, bs, side, nd, ptrs.data());
    return out;
}

} // namespace agtest
