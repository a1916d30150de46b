/*
 * Sends text, reads and writes through three process-wide function pointers, so the same object
 * code serves files and memory. An object is written as its class name and then whatever its class
 * record's write entry emits; reading looks the name up, creates an object and lets the record's
 * read entry fill it, which may call ag_read again for nested objects. A memory image is made by
 * writing the object twice with the write hook swapped, first to count bytes and then to store
 * them. The old hook must be put back and gMem cleared on each way out, since later calls share
 * both.
 */
#include "Components/Geometry/Kernel/agStream.h"

#include "Components/Geometry/Kernel/agLibrary.h"

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

AG_PRINT_HOOK gPrint = nullptr;
AG_FREAD_HOOK gRead = nullptr;
AG_FWRITE_HOOK gWrite = nullptr;

size_t freadFile(void* buffer, size_t size, size_t count, void* stream) {
    return std::fread(buffer, size, count, static_cast<FILE*>(stream));
}

size_t fwriteFile(const void* buffer, size_t size, size_t count, void* stream) {
    return std::fwrite(buffer, size, count, static_cast<FILE*>(stream));
}

// Memory-stream state, used only while a memory operation runs.
struct MemoryStream {
    // Owned here while writing, until an image takes it over; while reading it stays null and
    // cursor alone is used.
    unsigned char* buffer;
    unsigned char* cursor;
    size_t used;  // bytes written, or bytes still to read
    size_t spare; // spare capacity, or the running count while measuring
    // Must match the size buffer was allocated with, because ag_dealloc is given it.
    size_t capacity;
} gMem;

void reverseBytes(unsigned char* p, size_t n) {
    for (size_t i = 0; i < n / 2; ++i) {
        unsigned char t = p[i];
        p[i] = p[n - 1 - i];
        p[n - 1 - i] = t;
    }
}

// Consulted by the readers, which load big-endian bytes in place and may have to swap them; the
// writers build their bytes with shifts and need no such test.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

} // namespace

// A null hook changes nothing, so passing null just asks for the current one.
AG_PRINT_HOOK ag_set_print_hook(AG_PRINT_HOOK hook) {
    AG_PRINT_HOOK old = gPrint;
    if (hook != nullptr)
        gPrint = hook;
    return old;
}

AG_FREAD_HOOK ag_set_fread_hook(AG_FREAD_HOOK hook) {
    AG_FREAD_HOOK old = gRead;
    if (hook != nullptr)
        gRead = hook;
    return old;
}

AG_FWRITE_HOOK ag_set_fwrite_hook(AG_FWRITE_HOOK hook) {
    AG_FWRITE_HOOK old = gWrite;
    if (hook != nullptr)
        gWrite = hook;
    return old;
}

// Overwrites hooks set earlier, so custom hooks must be installed after this call.
void ag_stream_install_defaults() {
    gRead = freadFile;
    gWrite = fwriteFile;
    gPrint = ag_print_default;
}

void ag_print_text(const char* text) {
    if (gPrint != nullptr && text != nullptr)
        gPrint(text);
}

void ag_printf(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut off, as vsnprintf keeps the last byte of buf for the
    // zero.
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    ag_print_text(buf);
}

const char* ag_pointer_text(const void* p, char buf[17]) {
    std::snprintf(buf, 17, "%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return buf;
}

// With no hook installed this reports 0 items, which callers treat as a short read.
size_t ag_fread_raw(void* buffer, size_t size, size_t count, void* stream) {
    return gRead != nullptr ? gRead(buffer, size, count, stream) : 0;
}

size_t ag_fwrite_raw(const void* buffer, size_t size, size_t count, void* stream) {
    return gWrite != nullptr ? gWrite(buffer, size, count, stream) : 0;
}

int ag_fread_ints(int* array, int count, void* stream) {
    if (array == nullptr || count <= 0)
        return 0;
    // The bytes 00 00 01 02 load on a little-endian machine as 0x02010000 and become 258 after the
    // swap.
    auto got = static_cast<int>(ag_fread_raw(array, 4, static_cast<size_t>(count), stream));
    if (kLittleEndian)
        for (int i = 0; i < got; ++i)
            reverseBytes(reinterpret_cast<unsigned char*>(array + i), 4);
    return got;
}

// A NaN counts as the end of the stream: no object can hold one soundly
// (it is not even equal to itself, so the object would not compare equal
// to its own copy), so every reader refuses it through its short-read
// path. Infinities pass here: a box may be unbounded; the classes whose
// values must be finite refuse them themselves.
int ag_fread_doubles(double* array, int count, void* stream) {
    if (array == nullptr || count <= 0)
        return 0;
    auto got = static_cast<int>(ag_fread_raw(array, 8, static_cast<size_t>(count), stream));
    if (kLittleEndian)
        for (int i = 0; i < got; ++i)
            reverseBytes(reinterpret_cast<unsigned char*>(array + i), 8);
    // Must follow the swap, since the test needs native byte order. A NaN as the third of five
    // values gives a result of 2.
    for (int i = 0; i < got; ++i)
        if (std::isnan(array[i]))
            return i;
    return got;
}

int ag_fwrite_ints(const int* array, int count, void* stream) {
    int done = 0;
    for (; array != nullptr && done < count; ++done) {
        unsigned char bytes[4];
        auto v = static_cast<uint32_t>(array[done]);
        // The shifts 24, 16, 8 and 0 send the high byte first, so 258 goes out as 00 00 01 02.
        for (int b = 0; b < 4; ++b)
            bytes[b] = static_cast<unsigned char>(v >> (24 - 8 * b));
        if (ag_fwrite_raw(bytes, 4, 1, stream) != 1)
            break;
    }
    return done;
}

int ag_fwrite_doubles(const double* array, int count, void* stream) {
    int done = 0;
    for (; array != nullptr && done < count; ++done) {
        unsigned char bytes[8];
        auto v = std::bit_cast<uint64_t>(array[done]);
        for (int b = 0; b < 8; ++b)
            bytes[b] = static_cast<unsigned char>(v >> (56 - 8 * b));
        if (ag_fwrite_raw(bytes, 8, 1, stream) != 1)
            break;
    }
    return done;
}

double* ag_fread_doubles_new(size_t count, void* stream) {
    // The upper limit also keeps chunk within int for the casts below.
    if (count == 0 || count > SIZE_MAX / sizeof(double) || count > 0x7fffffffu)
        return nullptr;
    // A count of 10000 uses capacities 4096, 8192 and 10000, read in chunks of 4096, 4096 and
    // 1808.
    size_t capacity = count < 4096 ? count : 4096;
    double* array = ag_dbl_alloc(capacity);
    if (array == nullptr)
        return nullptr;
    size_t have = 0;
    while (have < count) {
        if (have == capacity) {
            size_t grown = capacity * 2 < count ? capacity * 2 : count;
            double* bigger = ag_dbl_alloc(grown);
            if (bigger == nullptr) {
                ag_dbl_free(&array, capacity);
                return nullptr;
            }
            std::memcpy(bigger, array, have * sizeof(double));
            ag_dbl_free(&array, capacity);
            array = bigger;
            capacity = grown;
        }
        size_t chunk = capacity - have;
        if (ag_fread_doubles(array + have, static_cast<int>(chunk), stream) !=
            static_cast<int>(chunk)) {
            ag_dbl_free(&array, capacity);
            return nullptr;
        }
        have += chunk;
    }
    // The loop ends with capacity equal to count, so count is the right size for releasing the
    // array.
    return array;
}

int ag_print(void* ob, int detail) {
    int id = ag_class_id(ob);
    AG_CLASS_RECORD* rec = ag_class_record_of(id);
    if (id == 0 || rec == nullptr)
        return -1;
    ag_printf("CLASS: %s\n", rec->name != nullptr ? rec->name : "");
    if (detail == 0 || rec->print == nullptr)
        return 0;
    return rec->print(ob, detail);
}

int ag_write(void* ob, void* stream) {
    if (ob == nullptr || stream == nullptr)
        return -1;
    AG_CLASS_RECORD* rec = ag_class_record_of(ag_class_id(ob));
    if (rec == nullptr || rec->name == nullptr || rec->write == nullptr)
        return -1;
    size_t len = std::strlen(rec->name);
    // The longest name written, 98 characters and its zero, fits the 100-byte buffer in ag_read.
    if (len >= 99)
        return -1;
    if (ag_fwrite_raw(rec->name, 1, len + 1, stream) != len + 1)
        return -1;
    return rec->write(ob, stream);
}

namespace {
// Nesting depth of object records that ag_read accepts.
constexpr int kMaxReadDepth = 200;
} // namespace

void* ag_read(void* stream) {
    if (stream == nullptr)
        return nullptr;
    char name[100];
    int i = 0;
    // Reads one byte at a time because the name's length is unknown and none of the class data
    // after the zero may be consumed.
    for (;; ++i) {
        if (i == 100)
            return nullptr;
        if (ag_fread_raw(name + i, 1, 1, stream) != 1)
            return nullptr;
        if (name[i] == '\0')
            break;
    }
    int id = ag_class_by_name(name);
    AG_CLASS_RECORD* rec = ag_class_record_of(id);
    if (id == 0 || rec == nullptr || rec->read == nullptr)
        return nullptr;
    // Objects hold their sub-objects as nested records; a stream nested
    // deeper than any object the library builds is refused before the
    // recursion can exhaust the stack.
    static int depth = 0;
    // Tested before ag_create, so a refusal leaves nothing to free.
    if (depth >= kMaxReadDepth)
        return nullptr;
    void* ob = ag_create(id);
    if (ob == nullptr)
        return nullptr;
    ++depth;
    const int r = rec->read(stream, ob);
    // Lowered before the result is examined; otherwise failed reads would use up the limit for
    // later ones.
    --depth;
    if (r != 0) {
        // The read entry may have stopped halfway, so it must leave the object in a state ag_free
        // can handle.
        ag_free(&ob);
        return nullptr;
    }
    return ob;
}

// 1 gives 1024, 1024 stays 1024 and 1025 gives 2048; 0 stays 0.
size_t ag_round_up_1024(size_t n) {
    return (n + 1023) / 1024 * 1024;
}

// Reports full success so that the class's write entry runs to its end, while the total collects
// in spare.
size_t ag_mem_fcount(const void*, size_t size, size_t count, void*) {
    gMem.spare += size * count;
    return count;
}

size_t ag_mem_fwrite(const void* buffer, size_t size, size_t count, void*) {
    size_t bytes = size * count;
    if (bytes == 0 || gMem.buffer == nullptr)
        return 0;
    // With 1000 bytes used and 24 spare, a write of 100 moves to a buffer of 2048, leaving 1048
    // spare before the copy and 948 after it.
    if (bytes > gMem.spare) {
        size_t capacity = ag_round_up_1024(gMem.used + bytes);
        auto* grown = static_cast<unsigned char*>(ag_alloc(capacity));
        // The old buffer stays in gMem, where ag_write_to_memory finds and releases it.
        if (grown == nullptr)
            return 0;
        std::memcpy(grown, gMem.buffer, gMem.used);
        ag_dealloc(&gMem.buffer, gMem.capacity);
        gMem.buffer = grown;
        gMem.cursor = grown + gMem.used;
        gMem.spare = capacity - gMem.used;
        gMem.capacity = capacity;
    }
    std::memcpy(gMem.cursor, buffer, bytes);
    gMem.cursor += bytes;
    gMem.used += bytes;
    gMem.spare -= bytes;
    return count;
}

// All or nothing: a request larger than the remaining bytes copies none of them, unlike a file
// read, which may return a partial count.
size_t ag_mem_fread(void* buffer, size_t size, size_t count, void*) {
    size_t bytes = size * count;
    if (gMem.cursor == nullptr || bytes > gMem.used)
        return 0;
    std::memcpy(buffer, gMem.cursor, bytes);
    gMem.cursor += bytes;
    gMem.used -= bytes;
    return count;
}

AG_MEM_IMAGE* ag_write_to_memory(void* ob) {
    gMem = {};
    AG_FWRITE_HOOK old = gWrite;
    gWrite = ag_mem_fcount;
    // ag_write and ag_read refuse a null stream, so the address of a dummy is passed; the memory
    // hooks ignore it.
    static int dummy;
    if (ag_write(ob, &dummy) != 0 || gMem.spare == 0) {
        gWrite = old;
        gMem = {};
        return nullptr;
    }
    size_t capacity = ag_round_up_1024(gMem.spare);
    auto* buffer = static_cast<unsigned char*>(ag_alloc(capacity));
    if (buffer == nullptr) {
        gWrite = old;
        gMem = {};
        return nullptr;
    }
    gMem = {buffer, buffer, 0, capacity, capacity};
    gWrite = ag_mem_fwrite;
    if (ag_write(ob, &dummy) != 0) {
        ag_dealloc(&gMem.buffer, gMem.capacity);
        gWrite = old;
        gMem = {};
        return nullptr;
    }
    gWrite = old;
    auto* image = static_cast<AG_MEM_IMAGE*>(ag_alloc(sizeof(AG_MEM_IMAGE)));
    if (image == nullptr) {
        ag_dealloc(&gMem.buffer, gMem.capacity);
        gMem = {};
        return nullptr;
    }
    image->count = gMem.used;
    image->bytes = gMem.buffer;
    // The image now owns the buffer, so gMem must drop its pointers without freeing them.
    gMem = {};
    return image;
}

void* ag_read_from_memory(const AG_MEM_IMAGE* image) {
    if (image == nullptr || image->count == 0 || image->bytes == nullptr)
        return nullptr;
    gMem = {};
    // Reads straight from the image without copying; the image stays the caller's, and bytes after
    // the object are ignored.
    gMem.cursor = image->bytes;
    gMem.used = image->count;
    AG_FREAD_HOOK old = gRead;
    gRead = ag_mem_fread;
    static int dummy;
    void* ob = ag_read(&dummy);
    gRead = old;
    gMem = {};
    return ob;
}

void ag_mem_image_free(AG_MEM_IMAGE** image) {
    if (image == nullptr || *image == nullptr)
        return;
    // The image keeps no capacity, so it is worked out again: buffers are allocated at the byte
    // count rounded up, for example 2048 for 1500 bytes.
    ag_dealloc(&(*image)->bytes, ag_round_up_1024((*image)->count));
    ag_dealloc(image, sizeof(AG_MEM_IMAGE));
}
