#pragma once

// A Deflate encoder for bytes that are mostly runs of zeros: the strips of
// a canvas-wide picture through a few small painted places, after the
// horizontal predictor. A general compressor's match finder walks every
// byte of such a run (libdeflate spends about 2.4 ns a byte there at any
// level); here a run is found by a word-wide scan and written as a few
// matches at distance 1 without being looked at again. The bytes between
// runs are coded with a greedy single-candidate match finder, and the whole
// input becomes one block with its own Huffman codes. Its streams are a
// little larger than libdeflate's on painted bytes, and any Deflate reader
// inflates them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ktSparseDeflate {

/// True when at least half of the 8-byte words of `data` are zero: the
/// encoder below is then much faster than a general one.
bool mostlyZero(const uint8_t* data, size_t size);

/// One encoder; keeps its match table between calls. Threads: one at a
/// time.
class Encoder {
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    /// The zlib stream (header, one final block, Adler-32) of `size`
    /// bytes into `out` (replacing what it held).
    void zlibCompress(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

private:
    struct Tables;
    std::unique_ptr<Tables> tables_;
};

} // namespace ktSparseDeflate
