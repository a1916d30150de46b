#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// What every fuzz harness shares: property checks that end the run with a
/// message (libFuzzer then keeps the input as a crasher; the corpus replay
/// fails), a reader that takes typed pieces off the input, and a private
/// scratch folder.
/// Threads: one harness call at a time.
namespace ktFuzz {

/// Prints the message (and, during a replay, the input's file) to standard
/// error and aborts.
[[noreturn]] void fail(const char* file, int line, const char* what);

/// The input the replay runs now (for the message of a failed check).
void setCurrentInputName(const std::string& name);

/// Takes typed pieces off the front of the input; past the end every piece
/// is zero or empty. (libFuzzer's own provider exists only with clang.)
class Input {
public:
    Input(const uint8_t* data, size_t size) : p_(data), n_(size) {}

    bool empty() const { return n_ == 0; }
    size_t left() const { return n_; }
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    bool flag() { return (u8() & 1) != 0; }
    /// A value in [0, count), count at least 1.
    uint32_t below(uint32_t count) { return u32() % count; }
    /// Up to `most` bytes, their number taken from the input first.
    std::string bytes(size_t most);
    /// Up to `most` UTF-16 units, as `bytes` does.
    std::u16string units(size_t most);
    /// Everything that is left.
    std::string rest();

private:
    const uint8_t* p_;
    size_t n_;
};

/// A folder of this process's own under $TMPDIR (else /tmp), made on the
/// first call and removed when the process ends normally.
const std::string& scratchFolder();
/// Writes the bytes into the file (created or emptied); false on failure.
bool writeFile(const std::string& path, std::string_view bytes);
/// The file's bytes; empty when it cannot be read.
std::string readFile(const std::string& path);
/// Removes every entry of the folder (not the folder itself).
void emptyFolder(const std::string& folder);

} // namespace ktFuzz

/// Ends the run when the property does not hold.
#define KT_FUZZ_CHECK(condition)                                                                   \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::ktFuzz::fail(__FILE__, __LINE__, #condition);                                        \
    } while (0)
