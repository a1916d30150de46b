#pragma once

#include "Components/Geometry/Kernel/agKernel.h"

#include <cstddef>
#include <string>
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

/// Dense samples of the domain [t0, t1]: count parameters, ends included.
std::vector<double> params(double t0, double t1, int count);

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
