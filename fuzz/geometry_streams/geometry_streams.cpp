// Geometry object streams over outside input: every input is read as the
// binary image of one object. Properties: reading never crashes or leaks;
// an object that reads back passes through the structural check, and when
// it checks clean it writes out and reads back again as an equal object
// (for classes that cannot be compared, as the same bytes).
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjects.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "geometry streams harness: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The object classes are installed before start-up, as the program
    // does, so that every class of the library can be read.
    static const int started = (ag_objects_install(), ag_library_init());
    (void)started;
    if (size == 0)
        return 0;
    auto* bytes = static_cast<unsigned char*>(std::malloc(size));
    if (bytes == nullptr)
        return 0;
    std::memcpy(bytes, data, size);
    AG_MEM_IMAGE image{size, bytes};
    void* ob = ag_read_from_memory(&image);
    std::free(bytes);
    if (ob == nullptr)
        return 0;
    if (ag_check(ob) == 0) {
        AG_MEM_IMAGE* again = ag_write_to_memory(ob);
        if (again == nullptr)
            fail("a clean object does not write");
        void* back = ag_read_from_memory(again);
        if (back == nullptr)
            fail("a written object does not read back");
        const int same = ag_compare(ob, back);
        if (same == -5) {
            // A class without a comparison: what it writes must read back
            // to the same bytes.
            AG_MEM_IMAGE* third = ag_write_to_memory(back);
            if (third == nullptr || third->count != again->count ||
                std::memcmp(third->bytes, again->bytes, again->count) != 0)
                fail("an object without comparison does not stream back alike");
            ag_mem_image_free(&third);
        } else if (same != 0) {
            fail("a written object does not read back equal");
        }
        ag_free(&back);
        ag_mem_image_free(&again);
    }
    ag_free(&ob);
    return 0;
}
