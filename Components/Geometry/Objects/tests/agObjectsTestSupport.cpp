/*
 * Supplies the setup, fakes and builders that the object-class tests share. An environment
 * registered during static initialisation starts the library and fills the grid services before
 * the tests run. The guards swap a hook or redirect output on construction and undo it on
 * destruction; because the hooks are plain functions, what they gather lives in file-level
 * variables, so only one guard of a kind should be alive at a time. The remaining functions turn
 * objects into bytes and back, or build small objects with known coordinates.
 */
#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"

#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Objects/tests/agSurfaceFakes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>

namespace agobjtest {

namespace {

class ObjectsEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // Installing comes before the start, so the object classes are registered as part of the
        // library's start-up.
        ag_objects_install();
        ag_library_init();
        ag_services.sp_grid_new = fakeGridNew;
        ag_services.sp_grid_free = fakeGridFree;
        ag_services.sp_array_new = fakeArrayNew;
        installTestServices();
    }
};

// The variable exists for its initialiser, which registers the environment before main runs.
// GoogleTest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new ObjectsEnvironment);

// The live blocks and their sizes, in a table open-addressed by the block's
// address. Test code is unoptimised, and a standard map's layers of calls
// were most of the time of the tests that allocate by the hundred thousand
// (a vertex with 65,535 edges, every cut of a stream); plain loops over one
// array cost a fraction of that.
class agObjectsTestSupportBlockTable {
public:
    agObjectsTestSupportBlockTable() = default;
    // The table owns its slot array, so a copy would free it twice.
    agObjectsTestSupportBlockTable(const agObjectsTestSupportBlockTable&) = delete;
    agObjectsTestSupportBlockTable& operator=(const agObjectsTestSupportBlockTable&) = delete;
    ~agObjectsTestSupportBlockTable() { std::free(slots_); }
    long live() const { return static_cast<long>(live_); }

    void put(void* p, size_t bytes) {
        // Keeps the table at most half full: with 1024 slots, the 513th entry makes it grow. The
        // probe loops depend on this, since they stop only at a match or at an empty slot.
        if (2 * (live_ + 1) > cap_)
            grow();
        size_t i = home(p);
        while (slots_[i].p != nullptr && slots_[i].p != p)
            i = (i + 1) & (cap_ - 1);
        // An address already present just gets its new size; the live count stays as it is.
        if (slots_[i].p == nullptr)
            ++live_;
        slots_[i] = {p, bytes};
    }

    /// Takes p out; false when it is not there. bytes gets its size.
    bool take(void* p, size_t* bytes) {
        // Before the first put there are no slots to probe.
        if (cap_ == 0)
            return false;
        size_t i = home(p);
        while (slots_[i].p != p) {
            if (slots_[i].p == nullptr)
                return false;
            i = (i + 1) & (cap_ - 1);
        }
        *bytes = slots_[i].bytes;
        // Later entries of the run that could sit in the freed slot move
        // back into it, so that no look-up stops short of them.
        for (size_t j = (i + 1) & (cap_ - 1); slots_[j].p != nullptr; j = (j + 1) & (cap_ - 1)) {
            const size_t k = home(slots_[j].p);
            // True when the entry's home k lies after the hole i and up to its own place j, going
            // round the end of the table; such an entry must stay, or it would land before its
            // home. With i = 3 and j = 5, a home of 4 stays and a home of 3 moves. With i = 1022
            // and j = 1 in 1024 slots, a home of 1023 or 0 stays and 1022 moves.
            const bool between = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!between) {
                slots_[i] = slots_[j];
                // The moved entry leaves a new hole at j, and the scan goes on from there to the
                // end of the run.
                i = j;
            }
        }
        slots_[i] = {nullptr, 0};
        --live_;
        return true;
    }

private:
    struct Slot {
        void* p;
        size_t bytes;
    };
    // The low four address bits vary little between heap blocks, so they are dropped; the
    // multiplication spreads the others and the shift picks better mixed bits. The mask works only
    // because cap_ is a power of two.
    size_t home(const void* p) const {
        const auto a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
        return static_cast<size_t>((a >> 4) * 0x9E3779B97F4A7C15ull >> 20) & (cap_ - 1);
    }
    // A slot's home depends on cap_, so entries are put in again and not copied across. live_
    // restarts at zero because put counts them anew, and the doubled table has room for them all
    // without growing again. The slots come from calloc directly, so the table's own memory never
    // passes through the counted hooks.
    void grow() {
        Slot* old = slots_;
        const size_t oldCap = cap_;
        cap_ = cap_ == 0 ? 1024 : 2 * cap_;
        slots_ = static_cast<Slot*>(std::calloc(cap_, sizeof(Slot)));
        live_ = 0;
        for (size_t i = 0; i < oldCap; ++i)
            if (old[i].p != nullptr)
                put(old[i].p, old[i].bytes);
        std::free(old);
    }
    Slot* slots_ = nullptr;
    size_t cap_ = 0;
    size_t live_ = 0;
};

// Non-null only while a CountingAlloc lives; the hooks skip their bookkeeping without it.
agObjectsTestSupportBlockTable* gBlocks = nullptr;
long gMismatches = 0;

void* countingAlloc(size_t bytes) {
    // A request for no bytes still gets a block of its own. It is recorded with size 0, so it has
    // to be freed with 0 to match.
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p != nullptr && gBlocks != nullptr)
        gBlocks->put(p, bytes);
    return p;
}

void countingFree(void** p, size_t bytes) {
    if (p == nullptr || *p == nullptr)
        return;
    size_t had = 0;
    // A block the table does not know, such as one allocated before the counter was set up, is
    // freed without being counted.
    if (gBlocks != nullptr && gBlocks->take(*p, &had) && had != bytes)
        ++gMismatches;
    std::free(*p);
    *p = nullptr;
}

std::string gPrinted;

void capturePrint(const char* text) {
    gPrinted += text;
}

} // namespace

// Makes all nodes first and links them afterwards, so that each neighbour exists when it is
// pointed to. Returns the node at column 0, row 0, through which the whole grid can be reached, or
// null when a count is below 1.
AG_SPNODE* fakeGridNew(int nu, int nv, int dim) {
    if (nu < 1 || nv < 1 || dim < 1)
        return nullptr;
    std::vector<AG_SPNODE*> nodes(static_cast<size_t>(nu) * static_cast<size_t>(nv));
    for (AG_SPNODE*& nd : nodes) {
        nd = static_cast<AG_SPNODE*>(ag_alloc(sizeof(AG_SPNODE)));
        *nd = AG_SPNODE{};
        nd->P = ag_dbl_alloc(static_cast<size_t>(dim));
        std::fill(nd->P, nd->P + dim, 0.0);
    }
    // Nodes lie row by row: with nu = 3, column 1 of row 2 is node 7.
    auto at = [&](int c, int r) { return nodes[static_cast<size_t>(r * nu + c)]; };
    for (int r = 0; r < nv; ++r)
        for (int c = 0; c < nu; ++c) {
            AG_SPNODE* nd = at(c, r);
            nd->unext = c + 1 < nu ? at(c + 1, r) : nullptr;
            nd->uprev = c > 0 ? at(c - 1, r) : nullptr;
            nd->vnext = r + 1 < nv ? at(c, r + 1) : nullptr;
            nd->vprev = r > 0 ? at(c, r - 1) : nullptr;
        }
    return at(0, 0);
}

// Follows vnext up the first column and unext along each row, reading each link before the node
// that holds it is freed. dim must be the one the grid was made with, because the coordinate
// blocks are freed by size. A null grid is accepted.
void fakeGridFree(AG_SPNODE** sp1, int dim) {
    AG_SPNODE* row = *sp1;
    while (row != nullptr) {
        AG_SPNODE* above = row->vnext;
        for (AG_SPNODE* nd = row; nd != nullptr;) {
            AG_SPNODE* right = nd->unext;
            ag_dbl_free(&nd->P, static_cast<size_t>(dim));
            ag_dealloc(&nd, sizeof(AG_SPNODE));
            nd = right;
        }
        row = above;
    }
    *sp1 = nullptr;
}

AG_SP_ARRAY* fakeArrayNew(int nu, int nv, int dim) {
    auto* sp = static_cast<AG_SP_ARRAY*>(ag_create(AG_SP_ARRAY_ID));
    if (sp == nullptr)
        return nullptr;
    sp->sp1 = fakeGridNew(nu, nv, dim);
    sp->nu = nu;
    sp->nv = nv;
    sp->dim = dim;
    // Goes to the end of the first row and then up the last column, so spn becomes the corner
    // opposite sp1. For a single node the two are the same.
    AG_SPNODE* nd = sp->sp1;
    while (nd != nullptr && nd->unext != nullptr)
        nd = nd->unext;
    while (nd != nullptr && nd->vnext != nullptr)
        nd = nd->vnext;
    sp->spn = nd;
    return sp;
}

CountingAlloc::CountingAlloc() {
    // The pools are emptied while the old hooks are still in place, so that blocks they kept do
    // not mix with the counted ones.
    ag_box_pool_clear();
    ag_spline_pool_clear();
    ag_srf_pool_clear();
    ag_set_lock_hooks(nullptr, nullptr);
    ag_get_alloc_hooks(&alloc_, &free_);
    // The table must exist before the counting hooks go in, or the first blocks would go
    // unrecorded.
    gBlocks = new agObjectsTestSupportBlockTable();
    gMismatches = 0;
    ag_set_alloc_hooks(countingAlloc, countingFree);
}

CountingAlloc::~CountingAlloc() {
    // The old hooks return before the table goes, so no counted call can reach a deleted table.
    ag_set_alloc_hooks(alloc_, free_);
    delete gBlocks;
    gBlocks = nullptr;
}

long CountingAlloc::live() const {
    // Valid only during the guard's life, as the table is deleted with it.
    return gBlocks->live();
}

long CountingAlloc::sizeMismatches() const {
    return gMismatches;
}

// The hook is swapped first and the text cleared after, so each capture starts empty. Text then
// adds up over all prints until the next capture begins.
PrintCapture::PrintCapture() : previous_(ag_set_print_hook(capturePrint)) {
    gPrinted.clear();
}

PrintCapture::~PrintCapture() {
    ag_set_print_hook(previous_);
}

std::string PrintCapture::text() const {
    return gPrinted;
}

StdoutCapture::StdoutCapture() {
    // Pushes out text buffered earlier, which would otherwise end up in the capture.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
}

StdoutCapture::~StdoutCapture() {
    // The text is taken by text(); a guard left without it drops it.
    (void)testing::internal::GetCapturedStdout();
}

std::string StdoutCapture::text() {
    std::fflush(stdout);
    std::string t = testing::internal::GetCapturedStdout();
    // Capturing starts again at once, so the destructor has a capture to close. A second call
    // therefore returns only what was written since the first.
    testing::internal::CaptureStdout();
    return t;
}

Bytes bytesOf(void* ob) {
    AG_MEM_IMAGE* image = ag_write_to_memory(ob);
    if (image == nullptr)
        return {};
    Bytes out(image->bytes, image->bytes + image->count);
    ag_mem_image_free(&image);
    return out;
}

// count must not exceed the size of bytes, since that many are copied. Zero bytes give null
// without calling the reader.
void* readBytes(const Bytes& bytes, long count) {
    const size_t n = count < 0 ? bytes.size() : static_cast<size_t>(count);
    if (n == 0)
        return nullptr;
    // A buffer of exactly n bytes, so that reading past it is caught.
    auto* copy = static_cast<unsigned char*>(std::malloc(n));
    std::memcpy(copy, bytes.data(), n);
    // The image only borrows the buffer, which is freed here once the object has been read.
    AG_MEM_IMAGE image{n, copy};
    void* ob = ag_read_from_memory(&image);
    std::free(copy);
    return ob;
}

ByteWriter& ByteWriter::name(const char* className) {
    // The + 1 takes the terminating zero along: "AB" adds three bytes.
    bytes.insert(bytes.end(), className, className + std::strlen(className) + 1);
    return *this;
}

ByteWriter& ByteWriter::i32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    // Highest byte first: 258 becomes 0, 0, 1, 2. Shifting the unsigned copy keeps negative values
    // well defined.
    for (int s = 24; s >= 0; s -= 8)
        bytes.push_back(static_cast<unsigned char>(u >> s));
    return *this;
}

ByteWriter& ByteWriter::f64(double v) {
    uint64_t u = 0;
    // Copies the bit pattern without converting the value; 1.0 becomes 3F F0 followed by six zero
    // bytes.
    std::memcpy(&u, &v, sizeof u);
    for (int s = 56; s >= 0; s -= 8)
        bytes.push_back(static_cast<unsigned char>(u >> s));
    return *this;
}

ByteWriter& ByteWriter::raw(std::initializer_list<unsigned char> b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
}

ByteWriter& ByteWriter::append(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
}

AG_POINT* point(std::initializer_list<double> coords) {
    const int dim = static_cast<int>(coords.size());
    AG_POINT* p = ag_point_new(dim, nullptr);
    int i = 0;
    for (double c : coords)
        p->array[i++] = c;
    return p;
}

// The list is created with all its nodes, which are then filled in order from cp1. An inner list
// must not hold more than dim values.
AG_CP_LIST* cpList(int dim, std::initializer_list<std::initializer_list<double>> points) {
    AG_CP_LIST* l = ag_cp_list_new(nullptr, nullptr, static_cast<int>(points.size()), dim);
    AG_CPOINT* pt = l->cp1;
    for (const auto& P : points) {
        int k = 0;
        for (double c : P)
            pt->P[k++] = c;
        pt = pt->next;
    }
    return l;
}

AG_CURVE* line(std::initializer_list<double> P, std::initializer_list<double> Q) {
    // The copies provide plain arrays for the call. The dimension is taken from P, so Q needs at
    // least as many coordinates.
    std::vector<double> p(P), q(Q);
    return ag_curve_line(p.data(), q.data(), static_cast<int>(p.size()));
}

// All three counts must be at least 1, because the loops walk the links of a real grid. Node (2,
// 3) gets (2, 3) for dim 2 and (2, 3, 6, 0) for dim 4.
AG_SP_ARRAY* spArray(int nu, int nv, int dim) {
    AG_SP_ARRAY* sp = fakeArrayNew(nu, nv, dim);
    AG_SPNODE* row = sp->sp1;
    for (int r = 0; r < nv; ++r, row = row->vnext) {
        AG_SPNODE* nd = row;
        for (int c = 0; c < nu; ++c, nd = nd->unext) {
            const double v[3] = {static_cast<double>(c), static_cast<double>(r),
                                 static_cast<double>(c * r)};
            for (int k = 0; k < dim; ++k)
                nd->P[k] = k < 3 ? v[k] : 0.0;
        }
    }
    return sp;
}

} // namespace agobjtest
