/*
 * Gives the harnesses a reader that turns fuzz bytes into typed values, a scratch folder with file
 * helpers, and a way to stop on a broken property. Input is a cursor: p_ moves forward as n_
 * counts down, and the wider reads build on u8(), so exhausted input gives zeros or shorter
 * strings, not errors. The input name and scratch folder are shared by the whole process, without
 * locking.
 */
#include "fuzz/support/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace ktFuzz {

namespace {

std::string& currentInput() {
    static std::string name;
    return name;
}

// Runs at normal exit only: std::abort() skips static destructors, so the folder stays on disk
// after a failed check.
struct Scratch {
    std::string path;
    ~Scratch() {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

} // namespace

void fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "fuzz property failed at %s:%d: %s\n", file, line, what);
    if (!currentInput().empty())
        std::fprintf(stderr, "input: %s\n", currentInput().c_str());
    std::fflush(stderr);
    std::abort();
}

void setCurrentInputName(const std::string& name) {
    currentInput() = name;
}

uint8_t Input::u8() {
    if (n_ == 0)
        return 0;
    --n_;
    return *p_++;
}

uint16_t Input::u16() {
    // A separate statement fixes the read order, low byte first: 34 12 gives 0x1234.
    const uint16_t lo = u8();
    return static_cast<uint16_t>(lo | (u8() << 8));
}

uint32_t Input::u32() {
    const uint32_t lo = u16();
    return lo | (uint32_t(u16()) << 16);
}

std::string Input::bytes(size_t most) {
    size_t count = u16();
    // Wraps instead of clamping, so long prefixes still give varied lengths: with most = 128, a
    // prefix of 300 gives 300 % 129 = 42.
    if (count > most)
        count %= most + 1;
    if (count > n_)
        count = n_;
    std::string out(reinterpret_cast<const char*>(p_), count);
    p_ += count;
    n_ -= count;
    return out;
}

std::u16string Input::units(size_t most) {
    const std::string raw = bytes(most * 2);
    // An odd last byte is consumed but dropped: 5 bytes give 2 units.
    std::u16string out(raw.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                       (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
    return out;
}

std::string Input::rest() {
    std::string out(reinterpret_cast<const char*>(p_), n_);
    p_ += n_;
    n_ = 0;
    return out;
}

const std::string& scratchFolder() {
    static Scratch scratch;
    if (scratch.path.empty()) {
        const char* base = std::getenv("TMPDIR");
        // mkdtemp replaces the X's in place, so pattern must be writable and holds the real path
        // afterwards.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ktfuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("fuzz scratch folder");
            std::abort();
        }
        scratch.path = pattern;
    }
    return scratch.path;
}

bool writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void emptyFolder(const std::string& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

} // namespace ktFuzz
