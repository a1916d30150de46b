/*
 * Turns a byte buffer into a zlib stream holding one Deflate block with Huffman codes of its own,
 * in two passes. `zlibCompress` first walks the input and records literals and matches as tokens
 * while it counts their symbols. The counts give the code lengths and the codes, and once these
 * are in the header the tokens are read back and coded. Long zero runs bypass the match finder;
 * other bytes try the one earlier position kept for their hash. The hash table and the token
 * buffer stay in the encoder between calls, and a moving base outdates old positions without
 * clearing them. `mostlyZero` is a separate test on the raw input.
 */
#include "Application/FileIO/ktSparseDeflatePrivate.h"

#include <algorithm>
#include <cstring>

#include <libdeflate.h>

namespace ktSparseDeflate {

namespace {

constexpr int kLiteralSymbols = 286; // 0..255, end of block 256, lengths 257..285
constexpr int kDistanceSymbols = 30;
constexpr int kLengthCodeSymbols = 19;
constexpr uint32_t kWindow = 32768;
constexpr uint32_t kMaxMatch = 258;
// A run of zeros shorter than this goes through the match finder.
constexpr size_t kShortestRun = 16;
// 2^15 hash heads, each holding a single position: a newer sequence with the same hash replaces
// the older one, so a lookup costs one comparison and never follows a chain.
constexpr int kHashBits = 15;

// Symbol 257 + s stands for the lengths from kLengthBase[s] on, and kLengthExtra[s] raw bits tell
// how far above the base. Length 100 is s = 22 (base 99) with the value 1 in 4 extra bits.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The same scheme for distances: 300 is symbol 16 (base 257) with the value 43 in 7 extra bits.
constexpr uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,   25,
                                        33,   49,   65,   97,   129,  193,   257,   385,   513,  769,
                                        1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385,
                                        24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the block header stores the lengths of the code-length code. Zero entries at
// its end are left out, so only the count before them is sent.
constexpr uint8_t kLengthCodeOrder[kLengthCodeSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

/// A literal (distance 0, `value` the byte) or a match (`value` its length).
struct Token {
    uint16_t value;
    // The largest distance, 32768, still fits 16 bits, and no match has distance 0, which leaves 0
    // free to mark a literal.
    uint16_t distance;
};

// The base tables turned round, so that a length or distance finds its symbol by one lookup, both
// when a match is counted and when it is written.
struct SymbolTables {
    uint8_t lengthSymbol[kMaxMatch + 1]; // 0..28 by match length
    uint8_t distanceSymbol[512];         // by distance-1 below 256, else 256 + ((d-1) >> 7)
    SymbolTables() {
        for (int s = 0; s < 29; ++s) {
            const int end = s == 28 ? 259 : kLengthBase[s] + (1 << kLengthExtra[s]);
            for (int l = kLengthBase[s]; l < end && l <= int(kMaxMatch); ++l)
                lengthSymbol[l] = uint8_t(s);
        }
        // Length 258 has a code of its own.
        lengthSymbol[kMaxMatch] = 28;
        // Above 256 each symbol's range is a multiple of 128 long and begins just after a multiple
        // of 128, so 128 neighbouring distances can share an entry: 257 to 384 all land in entry
        // 258, symbol 16.
        for (int s = 0; s < kDistanceSymbols; ++s)
            for (int d = kDistanceBase[s]; d < kDistanceBase[s] + (1 << kDistanceExtra[s]); ++d) {
                if (d <= 256)
                    distanceSymbol[d - 1] = uint8_t(s);
                else
                    distanceSymbol[256 + ((d - 1) >> 7)] = uint8_t(s);
            }
    }
    int distance(uint32_t d) const {
        return d <= 256 ? distanceSymbol[d - 1] : distanceSymbol[256 + ((d - 1) >> 7)];
    }
};

// Built on the first call; a function-local static is initialised once even when encoders on
// several threads get here together.
const SymbolTables& symbolTables() {
    static const SymbolTables tables;
    return tables;
}

/// Huffman code lengths of at most `limit` bits for `freq` (every symbol
/// of nonzero frequency gets a code; at least two symbols must have one).
/// Frequencies are halved until the tree fits the limit.
void codeLengths(const uint32_t* freqIn, int n, int limit, uint8_t* lengths) {
    // A working copy, because the halving below changes the counts and the caller's must stay as
    // they are.
    uint32_t freq[kLiteralSymbols];
    std::copy(freqIn, freqIn + n, freq);
    struct Leaf {
        uint32_t freq;
        int symbol;
    };
    Leaf leaves[kLiteralSymbols];
    uint32_t weight[2 * kLiteralSymbols];
    int parent[2 * kLiteralSymbols];
    int depth[2 * kLiteralSymbols];
    for (;;) {
        int m = 0;
        for (int s = 0; s < n; ++s)
            if (freq[s])
                leaves[m++] = {freq[s], s};
        // Equal counts are ordered by symbol, so the order is total and the same input gives the
        // same codes whatever std::sort does with ties.
        std::sort(leaves, leaves + m, [](const Leaf& a, const Leaf& b) {
            return a.freq != b.freq ? a.freq < b.freq : a.symbol < b.symbol;
        });
        for (int i = 0; i < m; ++i)
            weight[i] = leaves[i].freq;
        // Leaves 0..m-1 by weight; inner nodes m.. are made in order of
        // weight, so the two lightest are at the front of either queue.
        int leaf = 0, inner = m;
        // Takes the lighter front of the two queues; `made` is one past the last inner node that
        // has a weight. A tie goes to the leaf, which keeps the tree shallower.
        const auto lightest = [&](int made) {
            if (leaf < m && (inner >= made || weight[leaf] <= weight[inner]))
                return leaf++;
            return inner++;
        };
        // m leaves need m - 1 joins. Weights 1, 1, 3: node 3 joins the first two (weight 2), node
        // 4 joins node 3 with the last leaf (weight 5), giving depths 2, 2 and 1.
        for (int k = m; k < 2 * m - 1; ++k) {
            const int a = lightest(k), b = lightest(k);
            weight[k] = weight[a] + weight[b];
            parent[a] = parent[b] = k;
        }
        // The last node made is the root, index 2m - 2, which is why at least two leaves are
        // needed. A parent always has a higher index than its children, so walking down finds its
        // depth already set.
        depth[2 * m - 2] = 0;
        int deepest = 0;
        for (int k = 2 * m - 3; k >= 0; --k) {
            depth[k] = depth[parent[k]] + 1;
            deepest = std::max(deepest, depth[k]);
        }
        if (deepest <= limit) {
            std::fill(lengths, lengths + n, uint8_t(0));
            for (int i = 0; i < m; ++i)
                lengths[leaves[i].symbol] = uint8_t(depth[i]);
            return;
        }
        // Halving flattens the differences, and the `| 1` keeps a used symbol from losing its
        // code: 5 becomes 3, then 1. At worst all counts reach 1, where 286 symbols need 9 bits
        // and 19 need 5, within the limits of 15 and 7, so the loop ends.
        for (int s = 0; s < n; ++s)
            if (freq[s])
                freq[s] = (freq[s] >> 1) | 1;
    }
}

/// Canonical codes for `lengths`, bit-reversed for writing first bit first.
void canonicalCodes(const uint8_t* lengths, int n, uint16_t* codes) {
    int count[16] = {};
    for (int s = 0; s < n; ++s)
        ++count[lengths[s]];
    // Length 0 means an unused symbol; counted, these would push the first code of every length
    // upwards.
    count[0] = 0;
    int next[16] = {};
    int code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        // The first code of each length follows the last one of the length before, with a bit
        // appended. Lengths 1, 2, 2 give the codes 0, 10 and 11.
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int s = 0; s < n; ++s) {
        const int len = lengths[s];
        if (!len)
            continue;
        // Deflate sends a Huffman code from its top bit while `BitWriter` sends the lowest bit
        // first, so the code is stored mirrored: 10 becomes 01.
        int c = next[len]++, reversed = 0;
        for (int i = 0; i < len; ++i, c >>= 1)
            reversed = (reversed << 1) | (c & 1);
        codes[s] = uint16_t(reversed);
    }
}

/// Bits written first bit first into a byte vector.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    // `bits` must have nothing set at or above `count`, or it would spoil the bits that follow. At
    // most 31 bits wait between calls, so the 28 of the longest write still fit the 64-bit buffer.
    void put(uint32_t bits, int count) {
        bits_ |= uint64_t(bits) << count_;
        count_ += count;
        if (count_ >= 32) {
            const uint32_t word = uint32_t(bits_);
            const size_t at = out_.size();
            out_.resize(at + 4);
            out_[at] = uint8_t(word);
            out_[at + 1] = uint8_t(word >> 8);
            out_[at + 2] = uint8_t(word >> 16);
            out_[at + 3] = uint8_t(word >> 24);
            bits_ >>= 32;
            count_ -= 32;
        }
    }
    // Writes out the bits that wait, the last byte filled up with zeros, so that the checksum
    // after the block starts on a byte boundary.
    void flush() {
        while (count_ > 0) {
            out_.push_back(uint8_t(bits_));
            bits_ >>= 8;
            count_ -= 8;
        }
        count_ = 0;
        bits_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t bits_ = 0;
    int count_ = 0;
};

// Length of the zero run at `p`, at most `left`. The first nonzero word ends it: on a
// little-endian processor its lowest set bit lies in the first nonzero byte in memory, so a lowest
// set bit of 16 means two more zeros.
size_t zeroRunAt(const uint8_t* p, size_t left) {
    size_t n = 0;
    while (n + 8 <= left) {
        uint64_t w;
        std::memcpy(&w, p + n, 8);
        if (w) {
            return n + size_t(__builtin_ctzll(w) / 8);
        }
        n += 8;
    }
    while (n < left && p[n] == 0)
        ++n;
    return n;
}

uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

bool mostlyZero(const uint8_t* data, size_t size) {
    const size_t words = size / 8;
    // Counted a kilobyte at a time, stopping once the answer is known.
    size_t zero = 0, other = 0;
    // Of 1000 words, 500 zero ones settle the answer as true and 501 others as false. Bytes after
    // the last full word are not looked at.
    for (size_t i = 0; i < words;) {
        const size_t end = std::min(words, i + 128);
        for (; i < end; ++i) {
            uint64_t w;
            std::memcpy(&w, data + i * 8, 8);
            zero += w == 0;
        }
        other = i - zero;
        if (zero * 2 >= words)
            return true;
        if (other * 2 > words)
            return false;
    }
    // Reached only when the input has no full word: once all words are counted, one of the two
    // tests above holds.
    return false;
}

struct Encoder::Tables {
    // Positions plus `base` of the last 4-byte sequence of each hash;
    // entries below `base` belong to an earlier input.
    std::unique_ptr<uint32_t[]> head{new uint32_t[size_t(1) << kHashBits]()};
    // Starts at 1 so that the zeros of a fresh table lie below it and read as no candidate.
    uint32_t base = 1;
    std::vector<Token> tokens;
};

Encoder::Encoder() : tables_(std::make_unique<Tables>()) {}
Encoder::~Encoder() = default;

void Encoder::zlibCompress(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    Tables& t = *tables_;
    const SymbolTables& symbols = symbolTables();
    // Positions of this input are stored as base + index; start afresh
    // before they would wrap.
    if (uint64_t(t.base) + size + kWindow + 1 >= (uint64_t(1) << 32)) {
        std::fill(t.head.get(), t.head.get() + (size_t(1) << kHashBits), 0u);
        t.base = 1;
    }
    const uint32_t base = t.base;
    // Moves past every position this input can store, so the next call rejects all of them by the
    // test `candidate >= base`.
    t.base += uint32_t(size) + kWindow + 1;

    // A token at most per byte: room for all of them from the start.
    std::vector<Token>& tokens = t.tokens;
    if (tokens.size() < size + 1)
        tokens.resize(size + 1);
    Token* token = tokens.data();
    uint32_t literalFreq[kLiteralSymbols] = {};
    uint32_t distanceFreq[kDistanceSymbols] = {};
    const auto literal = [&](uint8_t byte) {
        *token++ = {byte, 0};
        ++literalFreq[byte];
    };
    const auto match = [&](uint32_t length, uint32_t distance) {
        *token++ = {uint16_t(length), uint16_t(distance)};
        ++literalFreq[257 + symbols.lengthSymbol[length]];
        ++distanceFreq[symbols.distance(distance)];
    };
    const auto hashOf = [](uint32_t v) { return (v * 2654435761u) >> (32 - kHashBits); };

    size_t i = 0;
    while (i < size) {
        if (data[i] == 0) {
            const size_t run = zeroRunAt(data + i, size - i);
            if (run >= kShortestRun) {
                size_t left = run;
                // A match at distance 1 copies the byte before it, so a zero must already be
                // there. It is when an earlier match ended inside this run; otherwise one is
                // written as a literal.
                if (i == 0 || data[i - 1] != 0) {
                    literal(0);
                    --left;
                }
                // Matches at distance 1, none shorter than 3.
                while (left >= 3) {
                    size_t n = std::min<size_t>(left, kMaxMatch);
                    // Leaves 3 for the last match instead of a rest of 1 or 2, which no match can
                    // cover: 259 zeros become 256 and 3, not 258 and 1.
                    if (left - n > 0 && left - n < 3)
                        n = left - 3;
                    match(uint32_t(n), 1);
                    left -= n;
                }
                while (left--)
                    literal(0);
                i += run;
                continue;
            }
        }
        if (i + 4 <= size) {
            const uint32_t h = hashOf(load32(data + i));
            const uint32_t candidate = t.head[h];
            t.head[h] = base + uint32_t(i);
            if (candidate >= base) {
                const size_t from = candidate - base;
                const size_t distance = i - from;
                // The hash may be shared by different sequences, so the four bytes themselves are
                // compared, and a position beyond the window cannot be referred to.
                if (distance <= kWindow && load32(data + from) == load32(data + i)) {
                    const size_t most = std::min<size_t>(kMaxMatch, size - i);
                    size_t n = 4;
                    while (n + 8 <= most) {
                        uint64_t a, b;
                        std::memcpy(&a, data + from + n, 8);
                        std::memcpy(&b, data + i + n, 8);
                        if (a != b)
                            break;
                        n += 8;
                    }
                    while (n < most && data[from + n] == data[i + n])
                        ++n;
                    match(uint32_t(n), uint32_t(distance));
                    // The match's last position is remembered too: runs of
                    // a repeated pattern then chain on.
                    const size_t last = i + n - 1;
                    if (last + 4 <= size)
                        t.head[hashOf(load32(data + last))] = base + uint32_t(last);
                    i += n;
                    continue;
                }
            }
        }
        literal(data[i]);
        ++i;
    }
    literalFreq[256] = 1;
    // Every code has two symbols at least: a complete code, which every
    // reader takes.
    for (int s = 0; s < 2; ++s) {
        // Without any match no distance symbol has a count, so symbols 0 and 1 are both raised to
        // 1; if only symbol 5 was used, symbol 0 alone joins it. Empty input gets a second literal
        // symbol this way.
        if (std::count_if(literalFreq, literalFreq + kLiteralSymbols,
                          [](uint32_t f) { return f != 0; }) < 2)
            literalFreq[s] = std::max(literalFreq[s], 1u);
        if (std::count_if(distanceFreq, distanceFreq + kDistanceSymbols,
                          [](uint32_t f) { return f != 0; }) < 2)
            distanceFreq[s] = std::max(distanceFreq[s], 1u);
    }

    uint8_t lengths[kLiteralSymbols + kDistanceSymbols] = {};
    uint16_t literalCodes[kLiteralSymbols] = {}, distanceCodes[kDistanceSymbols] = {};
    codeLengths(literalFreq, kLiteralSymbols, 15, lengths);
    int literalCount = kLiteralSymbols;
    while (literalCount > 257 && lengths[literalCount - 1] == 0)
        --literalCount;
    // The distance lengths start right after the last literal length kept, over entries known to
    // be zero, so both lie in one row as the header wants them. Symbol 256 always has a code,
    // hence the count never drops below 257.
    uint8_t* distanceLengths = lengths + literalCount;
    codeLengths(distanceFreq, kDistanceSymbols, 15, distanceLengths);
    int distanceCount = kDistanceSymbols;
    while (distanceCount > 1 && distanceLengths[distanceCount - 1] == 0)
        --distanceCount;
    canonicalCodes(lengths, literalCount, literalCodes);
    canonicalCodes(distanceLengths, distanceCount, distanceCodes);

    // The code lengths of both codes as one run-length coded sequence.
    struct LengthToken {
        uint8_t symbol, extra;
    };
    LengthToken runs[kLiteralSymbols + kDistanceSymbols];
    int runCount = 0;
    uint32_t lengthCodeFreq[kLengthCodeSymbols] = {};
    const int total = literalCount + distanceCount;
    for (int k = 0; k < total;) {
        const uint8_t value = lengths[k];
        int same = 1;
        while (k + same < total && lengths[k + same] == value)
            ++same;
        k += same;
        if (value == 0) {
            // Symbol 18 stands for 11 to 138 zeros and 17 for 3 to 10. 140 zeros become one 18 for
            // 138 of them and two plain zeros.
            while (same >= 11) {
                const int n = std::min(same, 138);
                runs[runCount++] = {18, uint8_t(n - 11)};
                same -= n;
            }
            if (same >= 3) {
                runs[runCount++] = {17, uint8_t(same - 3)};
                same = 0;
            }
        } else {
            // Symbol 16 repeats the length before it 3 to 6 times, so the value goes first by
            // itself. Eight 5s become a 5, a 16 for six more and a last 5.
            runs[runCount++] = {value, 0};
            --same;
            while (same >= 3) {
                const int n = std::min(same, 6);
                runs[runCount++] = {16, uint8_t(n - 3)};
                same -= n;
            }
        }
        while (same-- > 0)
            runs[runCount++] = {value, 0};
    }
    for (int r = 0; r < runCount; ++r)
        ++lengthCodeFreq[runs[r].symbol];
    for (int s = 0; s < 2; ++s)
        if (std::count_if(lengthCodeFreq, lengthCodeFreq + kLengthCodeSymbols,
                          [](uint32_t f) { return f != 0; }) < 2)
            lengthCodeFreq[s] = std::max(lengthCodeFreq[s], 1u);
    uint8_t lengthCodeLengths[kLengthCodeSymbols] = {};
    uint16_t lengthCodes[kLengthCodeSymbols] = {};
    codeLengths(lengthCodeFreq, kLengthCodeSymbols, 7, lengthCodeLengths);
    canonicalCodes(lengthCodeLengths, kLengthCodeSymbols, lengthCodes);
    int lengthCodeCount = kLengthCodeSymbols;
    while (lengthCodeCount > 4 && lengthCodeLengths[kLengthCodeOrder[lengthCodeCount - 1]] == 0)
        --lengthCodeCount;

    out.clear();
    out.reserve(size / 4 + 1024);
    // zlib header: Deflate, 32 KiB window, no dictionary, check bits.
    out.push_back(0x78);
    // The two bytes read as a big-endian number must be divisible by 31: 0x785E is 30814, or 31 *
    // 994.
    out.push_back(0x5E);
    BitWriter bits(out);
    bits.put(1, 1); // the final block
    bits.put(2, 2); // Huffman codes of its own
    bits.put(uint32_t(literalCount - 257), 5);
    bits.put(uint32_t(distanceCount - 1), 5);
    bits.put(uint32_t(lengthCodeCount - 4), 4);
    for (int k = 0; k < lengthCodeCount; ++k)
        bits.put(lengthCodeLengths[kLengthCodeOrder[k]], 3);
    for (int r = 0; r < runCount; ++r) {
        const LengthToken& run = runs[r];
        bits.put(lengthCodes[run.symbol], lengthCodeLengths[run.symbol]);
        if (run.symbol == 16)
            bits.put(run.extra, 2);
        else if (run.symbol == 17)
            bits.put(run.extra, 3);
        else if (run.symbol == 18)
            bits.put(run.extra, 7);
    }
    // The second pass: `token` is one past the last token recorded, while the vector itself may be
    // longer from a larger earlier input.
    for (const Token* k = tokens.data(); k != token; ++k) {
        if (k->distance == 0) {
            bits.put(literalCodes[k->value], lengths[k->value]);
            continue;
        }
        // A match's length code and extra bits, then its distance code and
        // extra bits: at most 15 + 5 and 15 + 13 bits, two writes.
        const int ls = symbols.lengthSymbol[k->value];
        const int lengthBits = lengths[257 + ls];
        bits.put(literalCodes[257 + ls] | (uint32_t(k->value - kLengthBase[ls]) << lengthBits),
                 lengthBits + kLengthExtra[ls]);
        const int ds = symbols.distance(k->distance);
        const int distanceBits = distanceLengths[ds];
        bits.put(distanceCodes[ds] | (uint32_t(k->distance - kDistanceBase[ds]) << distanceBits),
                 distanceBits + kDistanceExtra[ds]);
    }
    bits.put(literalCodes[256], lengths[256]);
    bits.flush();
    // The checksum covers the uncompressed input and, unlike the bits of the block, is stored
    // highest byte first.
    const uint32_t adler = libdeflate_adler32(1, data, size);
    out.push_back(uint8_t(adler >> 24));
    out.push_back(uint8_t(adler >> 16));
    out.push_back(uint8_t(adler >> 8));
    out.push_back(uint8_t(adler));
}

} // namespace ktSparseDeflate
