#pragma once

#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

/// Helpers of the object-class tests. The tests' environment installs the
/// object classes, starts the library and fills the grid entries of the
/// service table with small fakes written from their contract (a grid of
/// zeroed nodes linked inside and null at its edges, its free, and the
/// array over such a grid).

namespace agobjtest {

/// The fakes of the grid entries (also installed by the environment).
AG_SPNODE* fakeGridNew(int nu, int nv, int dim);
void fakeGridFree(AG_SPNODE** sp1, int dim);
AG_SP_ARRAY* fakeArrayNew(int nu, int nv, int dim);

/// Allocation hooks that count live blocks and check that every block is
/// freed with the size it was allocated with; the previous hooks come back
/// on destruction. The recycling pools are emptied and off meanwhile.
class CountingAlloc {
public:
    CountingAlloc();
    ~CountingAlloc();
    CountingAlloc(const CountingAlloc&) = delete;
    CountingAlloc& operator=(const CountingAlloc&) = delete;
    long live() const;
    /// Frees whose size differed from the allocation's.
    long sizeMismatches() const;

private:
    AG_ALLOC_HOOK alloc_;
    AG_FREE_HOOK free_;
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

/// Standard output captured while the guard lives (ag_print_message
/// writes there).
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    std::string text();
};

using Bytes = std::vector<unsigned char>;

/// The stream image of an object (empty when it does not write).
Bytes bytesOf(void* ob);
/// The object read from the first count bytes of an image (all when -1).
void* readBytes(const Bytes& bytes, long count = -1);

/// Builds big-endian stream images by hand.
struct ByteWriter {
    Bytes bytes;
    ByteWriter& name(const char* className);
    ByteWriter& i32(int32_t v);
    ByteWriter& f64(double v);
    ByteWriter& raw(std::initializer_list<unsigned char> b);
    ByteWriter& append(const Bytes& b);
};

/// A new point of the given coordinates.
AG_POINT* point(std::initializer_list<double> coords);
/// A new control-point list of the given points, each dim coordinates.
AG_CP_LIST* cpList(int dim, std::initializer_list<std::initializer_list<double>> points);
/// A straight-line curve from P to Q.
AG_CURVE* line(std::initializer_list<double> P, std::initializer_list<double> Q);
/// A new surface-point array of nu x nv nodes whose node (c, r) holds
/// (c, r, c * r) cut to dim coordinates (zeros beyond three).
AG_SP_ARRAY* spArray(int nu, int nv, int dim);

} // namespace agobjtest
