#pragma once

#include "Components/Geometry/Kernel/agKernel.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

/// Helpers shared by the kernel's tests: library start-up, a small
/// one-parameter test class (a straight segment of any dimension) registered
/// at an identifier the system leaves free, hook guards that restore what a
/// test changes, and an in-memory stream for the read and write hooks.

namespace agtest {

/// Starts the library once and registers the test classes.
void init();

/// Class identifier and name of the test segment class.
constexpr int kSegmentId = 40;
inline constexpr const char* kSegmentName = "TEST_SEGMENT";

/// A straight segment from P0 at t0 to P1 at t1.
struct Segment {
    int id;
    int dim;
    double t0;
    double t1;
    double* P0;
    double* P1;
    AG_BOX* box;
};

Segment* makeSegment(int dim, double t0, double t1, const double* P0, const double* P1);

/// What the segment's evaluate entry last received.
struct EvalTrace {
    int calls = 0;
    int side = 0;
    int k = -1;
};
extern EvalTrace segmentTrace;

/// Byte stream for the read and write hooks: writes append, reads consume.
struct ByteStream {
    std::vector<unsigned char> bytes;
    size_t pos = 0;
    /// Reads fail once this many bytes have been handed out.
    size_t limit = static_cast<size_t>(-1);
};

/// Installs read and write hooks that work on ByteStream handles, and
/// restores the previous ones on destruction.
class StreamHooks {
public:
    StreamHooks();
    ~StreamHooks();
    StreamHooks(const StreamHooks&) = delete;
    StreamHooks& operator=(const StreamHooks&) = delete;

private:
    AG_FREAD_HOOK read_;
    AG_FWRITE_HOOK write_;
};

/// Captures the print hook's text; restores the previous hook.
class PrintCapture {
public:
    PrintCapture();
    ~PrintCapture();
    PrintCapture(const PrintCapture&) = delete;
    PrintCapture& operator=(const PrintCapture&) = delete;
    std::string text() const;

private:
    AG_PRINT_HOOK previous_;
};

/// Allocation hooks that count live blocks and can be told to fail the
/// n-th allocation from now; restores the previous hooks on destruction.
/// The recycling pools are emptied and switched off meanwhile.
class CountingAlloc {
public:
    CountingAlloc();
    ~CountingAlloc();
    CountingAlloc(const CountingAlloc&) = delete;
    CountingAlloc& operator=(const CountingAlloc&) = delete;
    long live() const;
    long allocations() const;
    /// The n-th allocation from now (1 = the next one) returns null; 0 never.
    void failAfter(long n);

private:
    AG_ALLOC_HOOK alloc_;
    AG_FREE_HOOK free_;
};

/// Runs make() with each of its allocations failing in turn (the first,
/// then the second, ...) until a run makes fewer than the one set to fail
/// (none failed: that run was whole). A run's result, where it gave one,
/// goes to checkAndFree, which frees it, while allocations are counted but
/// none fails. Expects every run to leave nothing allocated and at least
/// one to give a result.
template <class Make, class CheckAndFree>
void expectEachAllocationFailingInTurn(const Make& make, const CheckAndFree& checkAndFree) {
    int gave = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        long made = 0;
        {
            CountingAlloc counter;
            counter.failAfter(n);
            auto* result = make();
            counter.failAfter(0);
            made = counter.allocations();
            if (result != nullptr) {
                ++gave;
                checkAndFree(result);
            }
            EXPECT_EQ(counter.live(), 0);
        }
        if (made < n)
            break;
    }
    EXPECT_GE(gave, 1);
}

/// Records status reports; restores the previous status hook.
class StatusCapture {
public:
    StatusCapture();
    ~StatusCapture();
    StatusCapture(const StatusCapture&) = delete;
    StatusCapture& operator=(const StatusCapture&) = delete;
    struct Report {
        int routine, position, code, level;
    };
    const std::vector<Report>& reports() const;

private:
    AG_STATUS_HOOK previous_;
};

/// Replaces a class-table entry for the lifetime of the guard.
class ClassOverride {
public:
    ClassOverride(int id, int parent, AG_CLASS_RECORD* record);
    ~ClassOverride();
    ClassOverride(const ClassOverride&) = delete;
    ClassOverride& operator=(const ClassOverride&) = delete;

private:
    int id_;
    AG_CLASS_RECORD* previous_;
    int previousParent_;
};

} // namespace agtest

namespace agtest {

/// A B-spline from plain arrays through ag_spline_from_data; knots may be
/// empty (default knots) and points empty (default points). Fails the
/// calling test through the null result.
AG_SPLINE* spline(int m, int n, const std::vector<double>& knots, const std::vector<double>& points,
                  int dim, bool rational = false);

/// Registers a minimal curve-list class (create and free; freeing a list
/// frees its links and the objects they hold) for the guard's lifetime.
class CrvsListClass {
public:
    CrvsListClass();
    CrvsListClass(const CrvsListClass&) = delete;
    CrvsListClass& operator=(const CrvsListClass&) = delete;

private:
    ClassOverride guard_;
};

/// A small surface class registered at the surface identifier (20) over
/// the library's surface record: a grid of (nu + 2mu - 1) x (nv + 2mv - 1)
/// nodes (node0 at column mu - 1, row mv - 1; knot-only nodes before it;
/// one knot record per column and per row), evaluated by a plain tensor de
/// Boor from all four quadrants; and fake surface services (allocation and
/// freeing, patch search, Newton projection, global projection by a sample
/// grid, pole sides, point frames with unit normals, the normal curvature
/// along a direction as the surface measure, surfaces with the knots of two
/// splines, iso-curves, collapsed sides, a plain least-squares point fit).
/// The guard restores the class table and services.
class SurfaceClass {
public:
    SurfaceClass();
    ~SurfaceClass();
    SurfaceClass(const SurfaceClass&) = delete;
    SurfaceClass& operator=(const SurfaceClass&) = delete;

private:
    ClassOverride guard_;
    AG_SERVICES saved_;
};

/// A surface of the test class; knots as for spline() per direction
/// (nu + 2mu - 1 values), points with u fastest (dim values, then the
/// weight when rational, stored plain with ratu = ratv = 1).
AG_SURFACE* surface(int mu, int mv, int nu, int nv, const std::vector<double>& uKnots,
                    const std::vector<double>& vKnots, const std::vector<double>& points, int dim,
                    bool rational = false);

/// Plain tensor de Boor: S and its partials to total order k (entries
/// s(s + 1)/2 + j for u-order s - j and v-order j) from a quadrant.
std::vector<std::vector<double>> srfEvalAt(AG_SURFACE* srf, double u, double v, int k,
                                           int quadrant = 1);

/// Registers small classes for lists (6), trimming edges (25), boundaries
/// (26), faces (27) and shells (28) (create, free; copy for lists; freeing
/// a record frees what it owns) and fake topology services (trimming reset
/// and normalisation as no-ops, a whole-domain boundary, a shell around a
/// face, the whole-surface test, pairwise joining of list members whose
/// ends meet). Use with SurfaceClass.
class TopologyClasses {
public:
    TopologyClasses();
    ~TopologyClasses();
    TopologyClasses(const TopologyClasses&) = delete;
    TopologyClasses& operator=(const TopologyClasses&) = delete;

private:
    ClassOverride list_, tedge_, boundary_, face_, shell_;
    AG_SERVICES saved_;
};

/// A general list holding the given objects (owned).
AG_LIST* list(std::initializer_list<void*> objects);

/// Registers minimal point and tessellation-free object classes (create
/// and free) for the guard's lifetime.
class PointClass {
public:
    PointClass();
    PointClass(const PointClass&) = delete;
    PointClass& operator=(const PointClass&) = delete;

private:
    ClassOverride guard_;
};

/// One row of a bad-input table: the call returns true when the entry gave
/// its failure result.
struct BadInputCase {
    const char* family;
    const char* name;
    std::function<bool()> failsCleanly;
};

/// Dense samples of the domain [t0, t1]: count parameters, ends included.
std::vector<double> params(double t0, double t1, int count);

/// FNV-1a (64 bits) over the bytes of every value fed in: a hash that pins
/// results bit for bit.
struct Fnv1a {
    uint64_t h = 1469598103934665603ULL;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ULL;
        }
    }
    template <class T> void add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&value, sizeof value);
    }
};

/// Deterministic pseudo-random doubles in [lo, hi).
struct Random {
    unsigned long long state;
    explicit Random(unsigned long long seed)
        : state(seed * 2862933555777941757ULL + 3037000493ULL) {}
    double next(double lo, double hi) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        double u = static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
        return lo + (hi - lo) * u;
    }
};

/// Point (and derivatives up to nd) of a spline at t through ag_spline_eval
/// on the span located with the right-sided rule.
std::vector<std::vector<double>> evalAt(AG_SPLINE* bs, double t, int nd, int side = 1);

} // namespace agtest
