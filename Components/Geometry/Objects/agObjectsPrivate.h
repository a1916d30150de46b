#pragma once

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agStream.h"

#include <cstddef>

// Helpers shared by the class records of this directory: the trivial
// entries that several records fill, the collector through which one check
// routine serves both the quick check and the printed report, and a few
// small utilities. Not for use outside this directory.

namespace agobj {

// Trivial entries.
inline void* noObject(void*) {
    return nullptr;
}
inline void* noChild(void*, int) {
    return nullptr;
}
inline int noChildren(void*) {
    return 0;
}
inline int zeroOp(void*) {
    return 0;
}
inline int failOp(void*) {
    return -1;
}
inline int notStreamed(void*, void*) {
    return -2;
}
inline AG_BOX* noBox(void*) {
    return nullptr;
}
inline int boxGetFails(void*, double*, double*) {
    return -1;
}
inline int boxSetFails(void*, const double*, const double*) {
    return -1;
}

/// Runs the tests of one check routine in either of its two forms: the
/// quick form stops at the first failure and answers its number, the report
/// form prints every failure at the given indent level and answers 100 when
/// anything failed.
class CheckSink {
public:
    CheckSink(const void* ob, bool report, int level) : ob_(ob), report_(report), level_(level) {}
    /// Records failure number n; true when the caller must stop now.
    bool fail(int n) {
        if (report_) {
            ag_print_message(ob_, n, level_);
            any_ = true;
            return false;
        }
        if (first_ == 0)
            first_ = n;
        return true;
    }
    bool report() const { return report_; }
    bool failed() const { return report_ ? any_ : first_ != 0; }
    int result() const { return report_ ? (any_ ? 100 : 0) : first_; }

private:
    const void* ob_;
    bool report_;
    int level_;
    int first_ = 0;
    bool any_ = false;
};

/// 1 when the class record of id answers parent, name and size.
inline bool recordMatches(int id, int parent, const char* name, size_t size) {
    return ag_class_verify(id, parent, name, static_cast<int>(size)) == 0;
}

/// A pointer printed as the library prints pointers.
struct PtrText {
    char text[17];
    explicit PtrText(const void* p) { ag_pointer_text(p, text); }
    const char* c_str() const { return text; }
};

/// Index i brought into 0..n - 1 (negative i counts from the end); -1 for
/// n <= 0.
inline int wrapIndex(int i, int n) {
    if (n <= 0)
        return -1;
    int k = i % n;
    return k < 0 ? k + n : k;
}

/// Marks a kept box as not computed.
inline void markBoxStale(AG_BOX* box) {
    if (box != nullptr && box->min != nullptr && box->max != nullptr) {
        box->min[0] = 1.0;
        box->max[0] = -1.0;
    }
}

/// Copies the first n coordinates of a box's corners into whichever of
/// min and max are given.
inline void copyCorners(const AG_BOX* box, double* min, double* max, int n) {
    for (int i = 0; i < n; ++i) {
        if (min != nullptr)
            min[i] = box->min[i];
        if (max != nullptr)
            max[i] = box->max[i];
    }
}

/// Stores whichever corners are given into a box of n coordinates.
inline void storeCorners(AG_BOX* box, const double* min, const double* max, int n) {
    for (int i = 0; i < n; ++i) {
        if (min != nullptr)
            box->min[i] = min[i];
        if (max != nullptr)
            box->max[i] = max[i];
    }
}

/// Reads count raw bytes into a new block from the allocation hook, growing
/// it as the bytes arrive so that a count taken from a short stream fails
/// before storage of that size is asked for. Null on a short read.
unsigned char* readBytesNew(size_t count, void* stream);

/// Draws the point of dim coordinates at P through a point object on the
/// stack: the point class's draw entry.
int drawPointAt(const double* P, int dim);

} // namespace agobj
