#include "Application/FileIO/ktTiffSupportPrivate.h"

#include "Application/FileIO/ktFilePixels.h"
#include "Application/FileIO/ktSaveThreadsPrivate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include <emmintrin.h>
#include <libdeflate.h>
#include <zlib.h>

namespace ktTiffSupport {

namespace {

// Our private tags: byte blobs of any length (a 32-bit count is passed on
// set and get).
TIFFFieldInfo kPrivateFields[] = {
    {kDocumentTag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("LayeredDocument")},
    {kNoteTag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("LayeredDocumentNote")},
    {kLayerTag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("LayerRecord")},
    {kTextTag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("LayerText")},
};

TIFFExtendProc previousExtender = nullptr;

void extendTags(TIFF* tif) {
    TIFFMergeFieldInfo(tif, kPrivateFields, sizeof kPrivateFields / sizeof kPrivateFields[0]);
    if (previousExtender)
        previousExtender(tif);
}

// The handle that is being opened or used on this thread, for the messages
// libtiff sends without a handle (a few come before the handle exists).
thread_local TiffFile* currentFile = nullptr;
TIFFErrorHandler previousErrorHandler = nullptr;
TIFFErrorHandler previousWarningHandler = nullptr;

__attribute__((format(printf, 2, 0))) void globalError(const char* module, const char* format,
                                                       va_list args) {
    if (currentFile) {
        TiffFile::onError(nullptr, currentFile, module, format, args);
        return;
    }
    if (previousErrorHandler)
        previousErrorHandler(module, format, args);
}

__attribute__((format(printf, 2, 0))) void globalWarning(const char* module, const char* format,
                                                         va_list args) {
    if (currentFile)
        TiffFile::onWarning(nullptr, currentFile, module, format, args);
    else if (previousWarningHandler)
        previousWarningHandler(module, format, args);
}

void setUpLibTiff() {
    static std::once_flag once;
    std::call_once(once, [] {
        previousExtender = TIFFSetTagExtender(extendTags);
        previousErrorHandler = TIFFSetErrorHandler(globalError);
        previousWarningHandler = TIFFSetWarningHandler(globalWarning);
    });
}

tmsize_t allocationCap() {
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    return tmsize_t(std::min<int64_t>(limits.maxPixels * 4 + (int64_t(1) << 20), int64_t(1) << 30));
}

} // namespace

bool hasTiffSignature(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    unsigned char head[4] = {};
    const bool read = std::fread(head, 1, 4, file) == 4;
    std::fclose(file);
    if (!read)
        return false;
    const bool little =
        head[0] == 'I' && head[1] == 'I' && head[3] == 0 && (head[2] == 42 || head[2] == 43);
    const bool big =
        head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
    return little || big;
}

TiffFile::~TiffFile() {
    close();
}

int TiffFile::onError(TIFF*, void* self, const char* module, const char* format, va_list args) {
    auto* file = static_cast<TiffFile*>(self);
    if (!file->hadError_) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        if (module && *module)
            file->message_.format("%s: %s", module, text);
        else
            file->message_ = text;
    }
    file->hadError_ = true;
    return 1;
}

int TiffFile::onWarning(TIFF* tif, void* self, const char* module, const char* format,
                        va_list args) {
    if (format && std::strncmp(format, "IO error during reading of", 26) == 0)
        return onError(tif, self, module, format, args);
    return 1;
}

bool TiffFile::open(const char* path, const char* mode) {
    setUpLibTiff();
    close();
    hadError_ = false;
    message_ = ktString::CString();
    options_ = TIFFOpenOptionsAlloc();
    if (!options_)
        return false;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options_, allocationCap());
    TIFFOpenOptionsSetErrorHandlerExtR(options_, &TiffFile::onError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options_, &TiffFile::onWarning, this);
    // Messages sent without a handle belong to this file until it closes.
    previous_ = currentFile;
    currentFile = this;
    tif_ = TIFFOpenExt(path, mode, options_);
    return tif_ != nullptr;
}

bool TiffFile::close() {
    if (tif_) {
        TIFFClose(tif_);
        tif_ = nullptr;
    }
    if (options_) {
        TIFFOpenOptionsFree(options_);
        options_ = nullptr;
        if (currentFile == this)
            currentFile = previous_;
    }
    return !hadError_;
}

bool setImageTags(TIFF* t, const ktDocumentImage& image) {
    const bool grey = image.channels == 1;
    const uint32_t rowBytes = uint32_t(image.rowBytes());
    // Strips of about 64 KiB keep the buffers small and the reader's
    // allocations far below the cap.
    const uint32_t rowsPerStrip =
        std::clamp<uint32_t>(65536 / std::max<uint32_t>(rowBytes, 1), 1, uint32_t(image.height));
    bool ok =
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(image.width)) &&
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(image.height)) &&
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) &&
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, grey ? 1 : 4) &&
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB) &&
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (ok && !grey) {
        const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
        ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    return ok;
}

namespace {

std::atomic<bool> flatStripsShared{true};
std::atomic<uint64_t> flatStripsCopiedCount{0};

/// True when the `rows` rows from `block` (no gap between rows) hold one
/// pixel value throughout; `value` is that pixel (its bytes as they lie).
bool tiffSupportIsOneValue(const uint8_t* block, size_t rowBytes, uint32_t rows, int32_t channels,
                           uint32_t& value) {
    const size_t pixelBytes = size_t(channels);
    value = 0;
    std::memcpy(&value, block, pixelBytes);
    // The first row against its first pixel, a chunk at a time so that the
    // compiler can widen the inner loop; then every other row against it.
    uint8_t pattern[64];
    for (size_t i = 0; i < sizeof pattern; i += pixelBytes)
        std::memcpy(pattern + i, block, pixelBytes);
    size_t at = 0;
    for (; at + sizeof pattern <= rowBytes; at += sizeof pattern) {
        uint8_t differs = 0;
        for (size_t i = 0; i < sizeof pattern; ++i)
            differs |= uint8_t(block[at + i] ^ pattern[i]);
        if (differs)
            return false;
    }
    if (std::memcmp(block + at, pattern, rowBytes - at) != 0)
        return false;
    for (uint32_t r = 1; r < rows; ++r)
        if (std::memcmp(block + size_t(r) * rowBytes, block, rowBytes) != 0)
            return false;
    return true;
}

/// The encoded bytes of strips that hold one pixel value, by value and row
/// count. Deflate starts afresh on every strip and the predictor works
/// within a row, so a strip's encoded bytes depend on its pixels alone: a
/// flat strip met again is copied, not encoded again.
class TiffSupportFlatStrips {
public:
    // Room for every entry from the start: the bytes found stay in place
    // while later entries are kept.
    TiffSupportFlatStrips() { entries_.reserve(kMostEntries); }

    const std::vector<uint8_t>* find(uint32_t value, uint32_t rows) const {
        for (const Entry& e : entries_)
            if (e.value == value && e.rows == rows)
                return &e.bytes;
        return nullptr;
    }

    /// Keeps the bytes a strip of one value was encoded into.
    void keep(uint32_t value, uint32_t rows, const std::vector<uint8_t>& bytes) {
        if (entries_.size() < kMostEntries)
            entries_.push_back({value, rows, bytes});
    }

private:
    struct Entry {
        uint32_t value;
        uint32_t rows;
        std::vector<uint8_t> bytes;
    };
    // An image rarely has more flat colours filling whole strips.
    static constexpr size_t kMostEntries = 16;
    std::vector<Entry> entries_;
};

/// A TIFF file in memory that strips are encoded into off the saving
/// thread. It keeps only the bytes from `base` on (the strip being
/// written), so it does not grow with the image; bytes before it (the
/// header, and the directory at the close) are dropped.
struct TiffSupportScratchFile {
    std::vector<uint8_t> bytes;
    uint64_t base = 0;
    uint64_t at = 0;
    bool failed = false;
};

tmsize_t tiffSupportScratchRead(thandle_t, void*, tmsize_t) {
    return 0;
}

tmsize_t tiffSupportScratchWrite(thandle_t h, void* in, tmsize_t n) {
    auto* f = static_cast<TiffSupportScratchFile*>(h);
    if (n < 0)
        return -1;
    const uint64_t end = f->at + uint64_t(n);
    if (end > f->base) {
        const uint64_t from = std::max(f->at, f->base);
        const size_t skip = size_t(from - f->at);
        try {
            if (f->bytes.size() < size_t(end - f->base))
                f->bytes.resize(size_t(end - f->base));
        } catch (const std::bad_alloc&) {
            f->failed = true;
            return -1;
        }
        std::memcpy(f->bytes.data() + size_t(from - f->base), static_cast<uint8_t*>(in) + skip,
                    size_t(n) - skip);
    }
    f->at = end;
    return n;
}

toff_t tiffSupportScratchSeek(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<TiffSupportScratchFile*>(h);
    if (whence == SEEK_CUR)
        offset += f->at;
    else if (whence == SEEK_END)
        offset += f->base + f->bytes.size();
    f->at = offset;
    return offset;
}

int tiffSupportScratchClose(thandle_t) {
    return 0;
}

toff_t tiffSupportScratchSize(thandle_t h) {
    const auto* f = static_cast<TiffSupportScratchFile*>(h);
    return f->base + f->bytes.size();
}

int tiffSupportScratchMap(thandle_t, void**, toff_t*) {
    return 0;
}

void tiffSupportScratchUnmap(thandle_t, void*, toff_t) {}

int tiffSupportScratchError(TIFF*, void* self, const char*, const char*, va_list) {
    static_cast<TiffSupportScratchFile*>(self)->failed = true;
    return 1;
}

int tiffSupportScratchWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

/// One row of `width` layer pixels as the file holds it after the
/// horizontal predictor: file order, each byte less the same byte of the
/// pixel before it (the first pixel as it is). Four pixels at a time: the
/// vector less itself moved up a pixel, the last pixel of the vector
/// before coming in.
void tiffSupportPredictRow4(const uint8_t* in, uint8_t* out, size_t width) {
    __m128i before = _mm_setzero_si128();
    size_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i file = ktFilePixels::swapRedBlue4(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x * 4)));
        const __m128i previous = _mm_or_si128(_mm_slli_si128(file, 4), _mm_srli_si128(before, 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), _mm_sub_epi8(file, previous));
        before = file;
    }
    for (; x < width; ++x) {
        const uint8_t* p = in + x * 4;
        const uint8_t* q = x > 0 ? p - 4 : nullptr;
        uint8_t* o = out + x * 4;
        o[0] = uint8_t(p[2] - (q ? q[2] : 0));
        o[1] = uint8_t(p[1] - (q ? q[1] : 0));
        o[2] = uint8_t(p[0] - (q ? q[0] : 0));
        o[3] = uint8_t(p[3] - (q ? q[3] : 0));
    }
}

/// The file rows of a strip as the horizontal predictor leaves them, top
/// row first, from the rows of `block` (bottom row first, as the image
/// holds them).
void tiffSupportPredictRows(const uint8_t* block, uint32_t rows, size_t rowBytes, int32_t channels,
                            uint8_t* out) {
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* in = block + size_t(rows - 1 - r) * rowBytes;
        uint8_t* to = out + size_t(r) * rowBytes;
        if (channels == 4) {
            tiffSupportPredictRow4(in, to, rowBytes / 4);
            continue;
        }
        if (rowBytes > 0)
            to[0] = in[0];
        for (size_t i = 1; i < rowBytes; ++i)
            to[i] = uint8_t(in[i] - in[i - 1]);
    }
}

/// libtiff deflates a whole strip at its default quality with libdeflate
/// at this level (one above zlib's default, for sizes like zlib's).
constexpr int kTiffSupportDeflateLevel = 7;

/// Whether strips are deflated here rather than through libtiff.
std::atomic<bool> tiffSupportDeflateHere{true};

/// Whether strips that are mostly long runs of zero bytes are deflated with
/// those runs apart.
std::atomic<bool> tiffSupportZeroRunsApart{true};
std::atomic<uint64_t> tiffSupportZeroRunStripCount{0};

/// A run of zero bytes this long or longer is kept apart (512 pixels of
/// four bytes): shorter ones cost libdeflate less than a piece's own block.
constexpr size_t kTiffSupportLongZeroRun = 2048;

/// Bytes [begin, end) of a strip, all zero.
struct TiffSupportZeroRun {
    size_t begin = 0, end = 0;
};

/// The index of the first byte at or after `at` that is not zero, or `size`.
size_t tiffSupportFirstNonZero(const uint8_t* p, size_t at, size_t size) {
    const __m128i zero = _mm_setzero_si128();
    for (; at + 16 <= size; at += 16) {
        const int zeros = _mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), zero));
        if (zeros != 0xffff)
            return at + size_t(__builtin_ctz(~unsigned(zeros) & 0xffffu));
    }
    while (at < size && p[at] == 0)
        ++at;
    return at;
}

/// The runs of at least kTiffSupportLongZeroRun zero bytes of the `size`
/// bytes at `p`, in order; true when they hold at least half of the bytes.
/// A long run holds whole zero chunks of 16 bytes, so the scan looks for
/// those and only then finds where the run begins and ends.
bool tiffSupportLongZeroRuns(const uint8_t* p, size_t size, std::vector<TiffSupportZeroRun>& runs) {
    runs.clear();
    if (size < kTiffSupportLongZeroRun)
        return false;
    const __m128i zero = _mm_setzero_si128();
    size_t inRuns = 0, scanned = 0, at = 0;
    while (at + 16 <= size) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) != 0xffff) {
            at += 16;
            continue;
        }
        size_t begin = at;
        while (begin > scanned && p[begin - 1] == 0)
            --begin;
        const size_t end = tiffSupportFirstNonZero(p, at + 16, size);
        if (end - begin >= kTiffSupportLongZeroRun) {
            runs.push_back({begin, end});
            inRuns += end - begin;
        }
        scanned = at = end;
    }
    return inRuns * 2 >= size;
}

/// The Adler-32 of `adler` followed by `count` zero bytes: the byte sum
/// stays, and the sum of sums gains it once for each byte.
uint32_t tiffSupportAdlerOfZeros(uint32_t adler, size_t count) {
    constexpr uint64_t kBase = 65521;
    const uint64_t a = adler & 0xffffu;
    const uint64_t b = ((adler >> 16) + (uint64_t(count) % kBase) * a) % kBase;
    return uint32_t(b << 16 | a);
}

/// Deflates strips that are mostly long runs of zeros: the transparent
/// canvas around what is painted, in a canvas-wide composite, and flat
/// colour, which the predictor turns into zeros. libdeflate's matcher
/// spends about 2 ns on every byte of such a run at every level (a 4000 x
/// 3000 composite with ten patches painted: 36 MB of zeros, 60 ms), so
/// the runs are not given to a matcher at all. The bytes between them go
/// to zlib, each piece ended by a full flush (the stream byte-aligned and
/// no match reaching back past the flush), and each run is the blocks zlib
/// makes for that many zeros on its own, ended by a sync flush: made once
/// for each length and copied. One zlib stream whose Adler-32 covers every
/// byte, which any inflater reads as it reads a stream made in one go.
/// Threads: one at a time (each thread of a save leases its own).
class TiffSupportZeroRunDeflater {
public:
    TiffSupportZeroRunDeflater() = default;
    TiffSupportZeroRunDeflater(const TiffSupportZeroRunDeflater&) = delete;
    TiffSupportZeroRunDeflater& operator=(const TiffSupportZeroRunDeflater&) = delete;
    ~TiffSupportZeroRunDeflater() {
        if (piecesReady_)
            deflateEnd(&pieces_);
        if (zerosReady_)
            deflateEnd(&zeros_);
    }

    /// The zlib stream of `size` bytes of file rows whose long zero runs
    /// are `runs`; false when zlib fails or the stream would not fit (the
    /// caller then deflates the strip whole).
    bool deflate(const uint8_t* rows, size_t size, const std::vector<TiffSupportZeroRun>& runs,
                 std::vector<uint8_t>& out) {
        if (!piecesReady_) {
            // A small hash table: each flush between pieces clears it.
            if (deflateInit2(&pieces_, kLevel, Z_DEFLATED, -15, 4, Z_DEFAULT_STRATEGY) != Z_OK)
                return false;
            piecesReady_ = true;
        } else if (deflateReset(&pieces_) != Z_OK) {
            return false;
        }
        blocks_.clear();
        once_.clear();
        // Room for every piece as deflateBound allows the whole strip, a
        // flush and a block header for each, and every run's blocks.
        size_t bound = size_t(deflateBound(&pieces_, uLong(size))) + 6 + 64 * (runs.size() + 1);
        for (const TiffSupportZeroRun& run : runs) {
            const std::vector<uint8_t>* block = zeroBlocks(run.end - run.begin);
            if (!block)
                return false;
            blocks_.push_back(block);
            bound += block->size();
        }
        if (bound > capacity_) {
            buffer_.reset(new uint8_t[bound]);
            capacity_ = bound;
        }
        uint8_t* const buffer = buffer_.get();
        // The zlib header zlib writes for this level: Deflate, a 32 KB
        // window, the level's class, and the check bits.
        unsigned header = 0x7800u | unsigned(kLevel < 2 ? 0 : kLevel < 6 ? 1 : 2) << 6;
        header += (31 - header % 31) % 31;
        buffer[0] = uint8_t(header >> 8);
        buffer[1] = uint8_t(header);
        size_t at = 2, from = 0;
        const size_t room = bound - 4;
        // The check covers every byte; the runs' zeros are counted, not
        // read.
        uint32_t adler = 1;
        for (size_t k = 0; k <= runs.size(); ++k) {
            const bool last = k == runs.size();
            const size_t to = last ? size : runs[k].begin;
            if (to > from)
                adler = libdeflate_adler32(adler, rows + from, to - from);
            if (!last)
                adler = tiffSupportAdlerOfZeros(adler, runs[k].end - runs[k].begin);
            if (to > from || last) {
                pieces_.next_in = const_cast<Bytef*>(rows + from);
                pieces_.avail_in = uInt(to - from);
                pieces_.next_out = buffer + at;
                pieces_.avail_out = uInt(room - at);
                const int result = ::deflate(&pieces_, last ? Z_FINISH : Z_FULL_FLUSH);
                if (last ? result != Z_STREAM_END
                         : result != Z_OK || pieces_.avail_in != 0 || pieces_.avail_out == 0)
                    return false;
                at = room - pieces_.avail_out;
            }
            if (last)
                break;
            const std::vector<uint8_t>& block = *blocks_[k];
            if (block.size() > room - at)
                return false;
            std::memcpy(buffer + at, block.data(), block.size());
            at += block.size();
            from = runs[k].end;
        }
        for (int shift = 24; shift >= 0; shift -= 8)
            buffer[at++] = uint8_t(adler >> shift);
        out.assign(buffer, buffer + at);
        return true;
    }

private:
    /// Fast matching for the bytes between the runs: the pieces are short
    /// and the composite holding them is the document's second copy of its
    /// pixels.
    static constexpr int kLevel = 3;
    /// Zero runs of this many lengths are kept; another replaces the
    /// oldest.
    static constexpr size_t kKeptLengths = 64;

    /// The blocks zlib makes for `length` zeros on their own, ending on a
    /// byte boundary; null when zlib fails.
    const std::vector<uint8_t>* zeroBlocks(size_t length) {
        for (const ZeroBlocks& kept : kept_)
            if (kept.length == length)
                return &kept.bytes;
        if (!zerosReady_) {
            // Matches one byte back are all a run needs.
            if (deflateInit2(&zeros_, 1, Z_DEFLATED, -9, 1, Z_RLE) != Z_OK)
                return nullptr;
            zerosReady_ = true;
        } else if (deflateReset(&zeros_) != Z_OK) {
            return nullptr;
        }
        // A new length takes the place of the oldest kept one, unless this
        // strip uses that one: then it is kept for this strip alone.
        ZeroBlocks* slot = nullptr;
        if (kept_.size() < kKeptLengths) {
            kept_.reserve(kKeptLengths);
            slot = &kept_.emplace_back();
        } else {
            slot = &kept_[next_];
            for (const std::vector<uint8_t>* used : blocks_)
                if (used == &slot->bytes) {
                    slot = &once_.emplace_back();
                    break;
                }
            if (slot == &kept_[next_])
                next_ = (next_ + 1) % kKeptLengths;
        }
        static const uint8_t zeros[4096] = {};
        slot->length = 0;
        slot->bytes.resize(size_t(deflateBound(&zeros_, uLong(length))) + 16);
        zeros_.next_out = slot->bytes.data();
        zeros_.avail_out = uInt(slot->bytes.size());
        for (size_t left = length; left > 0;) {
            const size_t n = std::min(left, sizeof zeros);
            left -= n;
            zeros_.next_in = const_cast<Bytef*>(zeros);
            zeros_.avail_in = uInt(n);
            const int result = ::deflate(&zeros_, left > 0 ? Z_NO_FLUSH : Z_SYNC_FLUSH);
            if (result != Z_OK || zeros_.avail_in != 0 || zeros_.avail_out == 0) {
                slot->bytes.clear();
                return nullptr;
            }
        }
        slot->bytes.resize(slot->bytes.size() - zeros_.avail_out);
        slot->length = length;
        return &slot->bytes;
    }

    struct ZeroBlocks {
        size_t length = 0;
        std::vector<uint8_t> bytes;
    };
    z_stream pieces_{};
    z_stream zeros_{};
    bool piecesReady_ = false;
    bool zerosReady_ = false;
    std::vector<ZeroBlocks> kept_;
    size_t next_ = 0;
    // Blocks of lengths that found no place among the kept ones, for the
    // strip being deflated (a deque: their addresses stay).
    std::deque<ZeroBlocks> once_;
    std::vector<const std::vector<uint8_t>*> blocks_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
};

/// One Deflate compressor of strips, called straight: no copy of the
/// strip into libtiff's buffers, nor of its bytes out of a scratch file.
class TiffSupportDeflater {
public:
    TiffSupportDeflater() : compressor_(libdeflate_alloc_compressor(kTiffSupportDeflateLevel)) {
        if (!compressor_)
            throw std::bad_alloc();
    }
    ~TiffSupportDeflater() { libdeflate_free_compressor(compressor_); }
    TiffSupportDeflater(const TiffSupportDeflater&) = delete;
    TiffSupportDeflater& operator=(const TiffSupportDeflater&) = delete;

    /// The zlib stream of `size` bytes of file rows (already differenced):
    /// libtiff's bytes, except for a strip that is mostly long zero runs.
    bool deflate(const uint8_t* rows, size_t size, std::vector<uint8_t>& out) {
        if (tiffSupportZeroRunsApart.load() && tiffSupportLongZeroRuns(rows, size, runs_) &&
            zeroRuns_.deflate(rows, size, runs_, out)) {
            tiffSupportZeroRunStripCount.fetch_add(1);
            return true;
        }
        const size_t bound = libdeflate_zlib_compress_bound(compressor_, size);
        if (bound > capacity_) {
            buffer_.reset(new uint8_t[bound]);
            capacity_ = bound;
        }
        const size_t n = libdeflate_zlib_compress(compressor_, rows, size, buffer_.get(), bound);
        if (n == 0)
            return false;
        out.assign(buffer_.get(), buffer_.get() + n);
        return true;
    }

private:
    libdeflate_compressor* compressor_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    std::vector<TiffSupportZeroRun> runs_;
    TiffSupportZeroRunDeflater zeroRuns_;
};

/// Compressors kept between images and saves: each holds large match
/// tables, which fresh memory would fault in again for every image.
/// Threads: any.
class TiffSupportKeptDeflaters {
public:
    static std::unique_ptr<TiffSupportDeflater> take() {
        {
            std::lock_guard<std::mutex> lock(mutex());
            std::vector<std::unique_ptr<TiffSupportDeflater>>& kept = list();
            if (!kept.empty()) {
                std::unique_ptr<TiffSupportDeflater> d = std::move(kept.back());
                kept.pop_back();
                return d;
            }
        }
        return std::make_unique<TiffSupportDeflater>();
    }

    static void give(std::unique_ptr<TiffSupportDeflater> d) {
        std::lock_guard<std::mutex> lock(mutex());
        std::vector<std::unique_ptr<TiffSupportDeflater>>& kept = list();
        // About a third of a megabyte each: as many as a save on a machine
        // of 16 processors uses at once are kept, more are let go.
        if (d && kept.size() < 16)
            kept.push_back(std::move(d));
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::unique_ptr<TiffSupportDeflater>>& list() {
        // Room for all sixteen from the start: give() runs in a destructor
        // and must not allocate.
        static auto* kept = [] {
            auto* made = new std::vector<std::unique_ptr<TiffSupportDeflater>>();
            made->reserve(16);
            return made;
        }();
        return *kept;
    }
};

/// A kept compressor for the life of one image's strips.
class TiffSupportDeflaterLease {
public:
    TiffSupportDeflaterLease() : deflater_(TiffSupportKeptDeflaters::take()) {}
    ~TiffSupportDeflaterLease() { TiffSupportKeptDeflaters::give(std::move(deflater_)); }
    TiffSupportDeflaterLease(const TiffSupportDeflaterLease&) = delete;
    TiffSupportDeflaterLease& operator=(const TiffSupportDeflaterLease&) = delete;
    TiffSupportDeflater& operator*() const { return *deflater_; }

private:
    std::unique_ptr<TiffSupportDeflater> deflater_;
};

/// One thread's strip encoder: a scratch TIFF in memory with the tags of
/// the image being written, so that libtiff makes the very bytes it would
/// make in the file itself. The rows come already differenced as the
/// horizontal predictor does it, and the scratch file has no predictor:
/// libtiff would otherwise allocate a working copy of every strip, and
/// many threads allocating (under the address sanitizer, mapping fresh
/// memory) slow every other thread's page faults. Its Deflate sees the
/// same bytes either way.
class TiffSupportStripEncoder {
public:
    TiffSupportStripEncoder() = default;
    TiffSupportStripEncoder(const TiffSupportStripEncoder&) = delete;
    TiffSupportStripEncoder& operator=(const TiffSupportStripEncoder&) = delete;
    ~TiffSupportStripEncoder() {
        if (tif_)
            TIFFClose(tif_);
        if (options_)
            TIFFOpenOptionsFree(options_);
    }

    /// With `here`, the strips are deflated here instead (the same bytes
    /// when `tiffSupportDeflateHereMatches`).
    bool open(const ktDocumentImage& image, bool here) {
        if (here) {
            deflater_.emplace();
            return true;
        }
        options_ = TIFFOpenOptionsAlloc();
        if (!options_)
            return false;
        TIFFOpenOptionsSetErrorHandlerExtR(options_, &tiffSupportScratchError, &file_);
        TIFFOpenOptionsSetWarningHandlerExtR(options_, &tiffSupportScratchWarning, &file_);
        tif_ = TIFFClientOpenExt("strips", "w", &file_, &tiffSupportScratchRead,
                                 &tiffSupportScratchWrite, &tiffSupportScratchSeek,
                                 &tiffSupportScratchClose, &tiffSupportScratchSize,
                                 &tiffSupportScratchMap, &tiffSupportScratchUnmap, options_);
        return tif_ && setImageTags(tif_, image) &&
               TIFFSetField(tif_, TIFFTAG_PREDICTOR, PREDICTOR_NONE) && !file_.failed;
    }

    /// The bytes strip `index` is written with, for `size` bytes of file
    /// rows already differenced.
    bool encode(uint32_t index, uint8_t* rows, tmsize_t size, std::vector<uint8_t>& out) {
        if (deflater_)
            return (**deflater_).deflate(rows, size_t(size), out);
        if (TIFFWriteEncodedStrip(tif_, index, rows, size) < 0 || file_.failed)
            return false;
        int failed = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif_, index, &failed);
        const uint64_t count = failed ? 0 : TIFFGetStrileByteCountWithErr(tif_, index, &failed);
        if (failed || offset < file_.base || offset + count > file_.base + file_.bytes.size())
            return false;
        const uint8_t* from = file_.bytes.data() + size_t(offset - file_.base);
        out.assign(from, from + count);
        file_.base += file_.bytes.size();
        file_.bytes.clear();
        return true;
    }

private:
    std::optional<TiffSupportDeflaterLease> deflater_;
    TiffSupportScratchFile file_;
    TIFFOpenOptions* options_ = nullptr;
    TIFF* tif_ = nullptr;
};

/// True when a strip deflated here is the very bytes libtiff writes for
/// it, checked once on a strip of every kind of byte run: otherwise
/// strips are left to libtiff.
bool tiffSupportDeflateHereMatches() {
    static const bool matches = [] {
        ktDocumentImage image;
        image.width = 67;
        image.height = 5;
        image.pixels.resize(image.rowBytes() * size_t(image.height));
        for (size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = i < 400 ? uint8_t(0) : uint8_t((i * 37) ^ (i >> 4));
        std::vector<uint8_t> rows(image.pixels.size()), ours, theirs;
        tiffSupportPredictRows(image.pixels.data(), uint32_t(image.height), image.rowBytes(), 4,
                               rows.data());
        TiffSupportStripEncoder here, libtiff;
        try {
            return here.open(image, true) && libtiff.open(image, false) &&
                   here.encode(0, rows.data(), tmsize_t(rows.size()), ours) &&
                   libtiff.encode(0, rows.data(), tmsize_t(rows.size()), theirs) && ours == theirs;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }();
    return matches;
}

/// Whether this save deflates its strips here.
bool tiffSupportDeflatesHere() {
    return tiffSupportDeflateHere.load() && tiffSupportDeflateHereMatches();
}

/// How many threads encode strips.
ktSaveThreads::Setting tiffSupportStripThreadSetting;

/// One strip of a batch.
struct TiffSupportStripSlot {
    uint32_t index = 0;
    uint32_t rows = 0;
    /// The strip's rows as the image holds them, bottom row first.
    const uint8_t* block = nullptr;
    bool oneValue = false;
    uint32_t value = 0;
    /// The bytes of an equal flat strip met before, written as they are;
    /// null when the strip is encoded.
    const std::vector<uint8_t>* same = nullptr;
    std::vector<uint8_t> bytes;
};

/// The strips of an image being written: encoded by whichever thread of
/// the pass takes them, written into the file in order by the saving
/// thread alone (the file's handle, the rows' source and the progress
/// belong to it).
struct TiffSupportStripPass {
    TIFF* tif = nullptr;
    const ktDocumentImage* image = nullptr;
    const StripProgress* progress = nullptr;
    size_t rowBytes = 0;
    uint32_t rowsPerStrip = 0;
    std::unique_ptr<TiffSupportStripSlot[]> slots;
    /// Strips deflated here rather than by libtiff.
    bool here = false;
    // Per thread index: an encoder and a buffer of differenced file rows.
    std::vector<std::unique_ptr<TiffSupportStripEncoder>> encoders;
    std::vector<std::vector<uint8_t>> fileRows;
    /// The bytes of flat strips written so far, by value and row count.
    TiffSupportFlatStrips flat;
};

bool tiffSupportEncodeSlot(TiffSupportStripPass& s, TiffSupportStripSlot& slot,
                           int32_t threadIndex) {
    std::unique_ptr<TiffSupportStripEncoder>& encoder = s.encoders[size_t(threadIndex)];
    if (!encoder) {
        encoder = std::make_unique<TiffSupportStripEncoder>();
        if (!encoder->open(*s.image, s.here)) {
            encoder.reset();
            return false;
        }
    }
    std::vector<uint8_t>& out = s.fileRows[size_t(threadIndex)];
    out.resize(size_t(s.rowsPerStrip) * s.rowBytes);
    tiffSupportPredictRows(slot.block, slot.rows, s.rowBytes, s.image->channels, out.data());
    return encoder->encode(slot.index, out.data(), tmsize_t(slot.rows * s.rowBytes), slot.bytes);
}

/// Writes one encoded (or copied) strip into the file; false on a write
/// error or a cancel.
bool tiffSupportWriteSlot(TiffSupportStripPass& s, const TiffSupportStripSlot& slot) {
    const std::vector<uint8_t>& bytes = slot.same ? *slot.same : slot.bytes;
    if (TIFFWriteRawStrip(s.tif, slot.index, const_cast<uint8_t*>(bytes.data()),
                          tmsize_t(bytes.size())) < 0)
        return false;
    if (slot.same)
        flatStripsCopiedCount.fetch_add(1);
    else if (slot.oneValue)
        s.flat.keep(slot.value, slot.rows, slot.bytes);
    const uint32_t height = uint32_t(s.image->height);
    const uint32_t done = std::min(height, (slot.index + 1) * s.rowsPerStrip);
    return !*s.progress || (*s.progress)(double(done) / height);
}

/// Strips of about this many bytes of rows make a batch: the rows read
/// from a source are held for one batch at a time. A batch this small is
/// still in the processor's cache when its strips are predicted (batches
/// of 8 MB went out to memory and were read back from it).
constexpr size_t kTiffSupportBatchBytes = size_t(512) << 10;

/// How many strips of `rowsPerStrip` rows cover `height` rows, without
/// wrapping for libtiff's one-strip default (0 rows a strip: none).
uint32_t tiffSupportStripCount(uint32_t height, uint32_t rowsPerStrip) {
    return rowsPerStrip == 0 || height == 0 ? 0 : (height - 1) / rowsPerStrip + 1;
}

/// `writeStrips` with the strips encoded by up to `threads` threads (1:
/// the saving thread alone).
bool tiffSupportWriteStripPass(TIFF* t, const ktDocumentImage& image, const StripProgress& progress,
                               const ktDocumentRows* source, uint32_t rowsPerStrip, int32_t threads,
                               bool here) {
    const uint32_t height = uint32_t(image.height);
    // libtiff's default of one strip for the whole image is the largest
    // rows-per-strip value there is: one strip of the image's height. No
    // rows a strip is a broken file.
    if (rowsPerStrip == 0)
        return false;
    rowsPerStrip = std::min(rowsPerStrip, std::max(height, 1u));
    TiffSupportStripPass s;
    s.tif = t;
    s.here = here;
    s.image = &image;
    s.progress = &progress;
    s.rowBytes = image.rowBytes();
    s.rowsPerStrip = rowsPerStrip;
    const uint32_t strips = tiffSupportStripCount(height, rowsPerStrip);
    const size_t stripBytes = size_t(rowsPerStrip) * s.rowBytes;
    const uint32_t perBatch = uint32_t(std::clamp<size_t>(
        kTiffSupportBatchBytes / std::max<size_t>(stripBytes, 1), size_t(threads) * 4, 1024));
    const uint32_t batch = std::min(perBatch, strips);
    s.slots.reset(new TiffSupportStripSlot[batch]);
    s.encoders.resize(size_t(threads));
    s.fileRows.resize(size_t(threads));
    ktSaveThreads::OrderedJobs jobs(
        [&s](uint32_t k, int32_t threadIndex) {
            return tiffSupportEncodeSlot(s, s.slots[k], threadIndex);
        },
        [&s](uint32_t k) { return tiffSupportWriteSlot(s, s.slots[k]); });
    std::vector<uint8_t> fetched(source ? size_t(batch) * stripBytes : 0);
    const bool share = flatStripsShared.load();
    for (uint32_t first = 0; first < strips; first += batch) {
        const uint32_t count = std::min(batch, strips - first);
        jobs.reset(count);
        // The batch's rows lie together in the image: read at once (the
        // source then walks its pages once for them all), its last strip's
        // bottom row first.
        const uint32_t batchTop = first * rowsPerStrip;
        const uint32_t batchRows = std::min(count * rowsPerStrip, height - batchTop);
        const int32_t batchBottom =
            ktFilePixels::flipRow(int32_t(batchTop + batchRows - 1), image.height);
        if (source && !source->readRows(batchBottom, int32_t(batchRows), fetched.data()))
            return false;
        for (uint32_t k = 0; k < count; ++k) {
            TiffSupportStripSlot& slot = s.slots[k];
            slot.index = first + k;
            const uint32_t top = slot.index * rowsPerStrip;
            slot.rows = std::min(rowsPerStrip, height - top);
            const int32_t bottom =
                ktFilePixels::flipRow(int32_t(top + slot.rows - 1), image.height);
            slot.block = source ? fetched.data() + size_t(bottom - batchBottom) * s.rowBytes
                                : image.row(bottom);
            slot.same = nullptr;
            slot.oneValue = share && tiffSupportIsOneValue(slot.block, s.rowBytes, slot.rows,
                                                           image.channels, slot.value);
            if (slot.oneValue) {
                slot.same = s.flat.find(slot.value, slot.rows);
                // The first equal flat strip of this batch is written
                // before this one: its bytes are there by then.
                for (uint32_t e = 0; e < k && !slot.same; ++e) {
                    const TiffSupportStripSlot& earlier = s.slots[e];
                    if (earlier.oneValue && !earlier.same && earlier.value == slot.value &&
                        earlier.rows == slot.rows)
                        slot.same = &earlier.bytes;
                }
            }
            if (slot.same)
                jobs.skipEncoding(k);
        }
        if (!jobs.run(threads))
            return false;
    }
    return true;
}

} // namespace

void setStripThreads(int32_t threads) {
    tiffSupportStripThreadSetting.set(threads);
}

void deflateStripsHere(bool on) {
    tiffSupportDeflateHere.store(on);
}

bool stripsDeflatedHere() {
    return tiffSupportDeflatesHere();
}

void deflateZeroRunsApart(bool on) {
    tiffSupportZeroRunsApart.store(on);
}

uint64_t zeroRunStripsDeflated() {
    return tiffSupportZeroRunStripCount.load();
}

bool deflateStrip(const uint8_t* rows, size_t size, std::vector<uint8_t>& out) {
    try {
        TiffSupportDeflaterLease deflater;
        return (*deflater).deflate(rows, size, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void shareFlatStrips(bool on) {
    flatStripsShared.store(on);
}

uint64_t flatStripsCopied() {
    return flatStripsCopiedCount.load();
}

bool writeStrips(TIFF* t, const ktDocumentImage& image, const StripProgress& progress,
                 const ktDocumentRows* source) {
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const uint32_t height = uint32_t(image.height);
    // Strips are shared out to threads when there are enough of them: two
    // when they are deflated here (kept compressors cost nothing to start),
    // four a thread through libtiff (each thread's encoder costs fresh
    // memory); otherwise the saving thread encodes them all. Each strip is
    // the same bytes either way.
    const bool here = tiffSupportDeflatesHere();
    const int32_t threads = tiffSupportStripThreadSetting.threads();
    const uint32_t strips = tiffSupportStripCount(height, rowsPerStrip);
    const bool shared = threads > 1 && strips >= (here ? 2u : uint32_t(threads) * 4);
    return tiffSupportWriteStripPass(t, image, progress, source, rowsPerStrip, shared ? threads : 1,
                                     here);
}

bool checkSize(uint32_t width, uint32_t height, ktString::CString& error) {
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    if (width == 0 || height == 0) {
        error = "the image has no pixels";
        return false;
    }
    if (!limits.fits(width, height)) {
        error.format("an image of %u x %u pixels is larger than the largest allowed (%d pixels a "
                     "side, %lld pixels)",
                     width, height, limits.maxSide, static_cast<long long>(limits.maxPixels));
        return false;
    }
    return true;
}

namespace {

/// Through libtiff's RGBA reader, which knows every photometric
/// interpretation, depth and tiling, and gives associated alpha.
bool readThroughRgba(TIFF* t, uint32_t width, uint32_t height, ImageRows& image,
                     ktString::CString& error) {
    char reason[1024] = {};
    if (!TIFFRGBAImageOK(t, reason)) {
        error.format("the image cannot be read: %s", reason);
        return false;
    }
    if (!image.begin(int32_t(width), int32_t(height), 4, error))
        return false;
    std::vector<uint32_t> raster;
    try {
        raster.resize(size_t(width) * height);
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read the image";
        return false;
    }
    if (!TIFFReadRGBAImageOriented(t, width, height, raster.data(), ORIENTATION_TOPLEFT, 1)) {
        error = "the image data is damaged";
        return false;
    }
    std::vector<uint8_t> row(size_t(width) * 4);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* in = raster.data() + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            row[x * 4 + 0] = uint8_t(TIFFGetR(in[x]));
            row[x * 4 + 1] = uint8_t(TIFFGetG(in[x]));
            row[x * 4 + 2] = uint8_t(TIFFGetB(in[x]));
            row[x * 4 + 3] = uint8_t(TIFFGetA(in[x]));
        }
        uint8_t* out = image.row(ktFilePixels::flipRow(int32_t(y), int32_t(height)));
        if (!out) {
            error = "not enough memory to read the image";
            return false;
        }
        ktFilePixels::fileRowToLayer(row.data(), out, int32_t(width),
                                     ktFilePixels::Alpha::Associated);
    }
    return image.finish(error);
}

/// How a Deflate strip's inflated bytes become its rows: byte samples with
/// no predictor or the horizontal one (a row's running sums) are done here,
/// so that the strip is inflated once; anything else is left to libtiff.
struct TiffSupportUndoPredictor {
    bool here = false;
    bool horizontal = false;
    size_t rowBytes = 0;
    size_t stride = 0;
};

/// The running sums of a row of four-byte pixels, four pixels at a time:
/// within a vector each pixel gets the sum of those before it, then the
/// last sum of the vector before is added.
void tiffSupportUndoHorizontal4(uint8_t* row, size_t rowBytes) {
    __m128i carry = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= rowBytes; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
        v = _mm_add_epi8(v, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
        carry = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
    }
    for (i = std::max<size_t>(i, 4); i < rowBytes; ++i)
        row[i] = uint8_t(row[i] + row[i - 4]);
}

void tiffSupportUndoHorizontal(uint8_t* bytes, size_t count, const TiffSupportUndoPredictor& p) {
    for (size_t at = 0; at + p.rowBytes <= count; at += p.rowBytes) {
        uint8_t* row = bytes + at;
        if (p.stride == 4) {
            tiffSupportUndoHorizontal4(row, p.rowBytes);
            continue;
        }
        for (size_t i = p.stride; i < p.rowBytes; ++i)
            row[i] = uint8_t(row[i] + row[i - p.stride]);
    }
}

/// A Deflate strip must expand to exactly the strip's size: libtiff would
/// quietly drop what a stream gives beyond it, so the stream's length is
/// checked before it is decoded (the predictor undone here or by libtiff).
bool readDeflateStrip(TIFF* t, uint32_t strip, std::vector<uint8_t>& raw, uint8_t* out,
                      tmsize_t want, const TiffSupportUndoPredictor& predictor,
                      ktString::CString& error) {
    int failed = 0;
    const uint64_t size = TIFFGetStrileByteCountWithErr(t, strip, &failed);
    // Deflate never grows data by half; a larger strip is damaged.
    if (failed || size == 0 || size > uint64_t(want) + uint64_t(want / 2) + 65536) {
        error.format("strip %u of the image has an impossible size", strip);
        return false;
    }
    raw.resize(size_t(size));
    if (TIFFReadRawStrip(t, strip, raw.data(), tmsize_t(size)) != tmsize_t(size)) {
        error.format("strip %u of the image is cut short", strip);
        return false;
    }
    ktString::CString why;
    if (!ktFormatSupport::inflateExactly(raw.data(), raw.size(), out, size_t(want), why)) {
        error.format("strip %u of the image is damaged: %s", strip, why.asChar());
        return false;
    }
    if (predictor.here) {
        if (predictor.horizontal)
            tiffSupportUndoHorizontal(out, size_t(want), predictor);
        return true;
    }
    if (!TIFFReadFromUserBuffer(t, strip, raw.data(), tmsize_t(size), out, want)) {
        error.format("strip %u of the image is damaged", strip);
        return false;
    }
    return true;
}

} // namespace

bool readImage(TIFF* t, Channels channels, ImageRows& image, ktString::CString& error,
               const StripProgress& progress) {
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height)) {
        error = "the image has no size";
        return false;
    }
    if (!checkSize(width, height, error))
        return false;
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;

    const bool rgb = photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4);
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK && (samples == 1 || samples == 2);
    if (bits != 8 || planar != PLANARCONFIG_CONTIG || TIFFIsTiled(t) || !(rgb || grey))
        return readThroughRgba(t, width, height, image, error);

    auto alpha = ktFilePixels::Alpha::Associated;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 &&
        extra[0] == EXTRASAMPLE_UNASSALPHA)
        alpha = ktFilePixels::Alpha::Straight;

    const uint64_t scanline = TIFFScanlineSize64(t);
    if (scanline != uint64_t(width) * samples) {
        error = "the image's rows do not have the size of its samples";
        return false;
    }
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::min(rowsPerStrip, height);
    if (rowsPerStrip == 0) {
        error = "the image has no rows per strip";
        return false;
    }
    const uint32_t strips = (height - 1) / rowsPerStrip + 1;
    if (TIFFNumberOfStrips(t) != strips) {
        error.format("the image has %u strips where its size asks for %u", TIFFNumberOfStrips(t),
                     strips);
        return false;
    }
    const int32_t outChannels = (samples == 1 && channels == Channels::AsStored) ? 1 : 4;
    if (!image.begin(int32_t(width), int32_t(height), outChannels, error))
        return false;

    std::vector<uint8_t> buffer, rgba;
    try {
        buffer.resize(size_t(rowsPerStrip) * size_t(scanline));
        rgba.resize(size_t(width) * 4);
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read the image";
        return false;
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    const bool deflate =
        compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE;
    TiffSupportUndoPredictor predictor;
    if (deflate) {
        uint16_t fillOrder = FILLORDER_MSB2LSB, how = PREDICTOR_NONE;
        TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fillOrder);
        TIFFGetFieldDefaulted(t, TIFFTAG_PREDICTOR, &how);
        // libtiff reverses the bits of the other fill order before it
        // inflates; those strips stay with it.
        predictor.here = fillOrder == FILLORDER_MSB2LSB &&
                         (how == PREDICTOR_NONE || how == PREDICTOR_HORIZONTAL);
        predictor.horizontal = how == PREDICTOR_HORIZONTAL;
        predictor.rowBytes = size_t(scanline);
        predictor.stride = samples;
    }
    std::vector<uint8_t> raw;
    for (uint32_t s = 0; s < strips; ++s) {
        const uint32_t top = s * rowsPerStrip;
        const uint32_t rows = std::min(rowsPerStrip, height - top);
        const tmsize_t want = tmsize_t(rows * scanline);
        if (deflate) {
            if (!readDeflateStrip(t, s, raw, buffer.data(), want, predictor, error))
                return false;
        } else if (TIFFReadEncodedStrip(t, s, buffer.data(), want) != want) {
            error.format("strip %u of the image is damaged", s);
            return false;
        }
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* in = buffer.data() + size_t(r) * scanline;
            uint8_t* out = image.row(ktFilePixels::flipRow(int32_t(top + r), int32_t(height)));
            if (!out) {
                error = "not enough memory to read the image";
                return false;
            }
            const uint8_t* fileRow = in;
            if (outChannels == 1) {
                std::memcpy(out, in, width);
                continue;
            }
            if (samples != 4) {
                // Widen to red, green, blue, alpha first.
                for (uint32_t x = 0; x < width; ++x) {
                    uint8_t* p = &rgba[x * 4];
                    if (samples == 3) {
                        p[0] = in[x * 3];
                        p[1] = in[x * 3 + 1];
                        p[2] = in[x * 3 + 2];
                        p[3] = 255;
                    } else if (samples == 2) {
                        p[0] = p[1] = p[2] = in[x * 2];
                        p[3] = in[x * 2 + 1];
                    } else {
                        p[0] = p[1] = p[2] = in[x];
                        p[3] = 255;
                    }
                }
                fileRow = rgba.data();
            }
            ktFilePixels::fileRowToLayer(fileRow, out, int32_t(width), alpha);
        }
        if (progress && !progress(double(top + rows) / height)) {
            error = "cancelled";
            return false;
        }
    }
    return image.finish(error);
}

namespace {

/// Rows put straight into a document image.
class TiffSupportImageRows final : public ImageRows {
public:
    explicit TiffSupportImageRows(ktDocumentImage& image) : image_(image) {}
    bool begin(int32_t width, int32_t height, int32_t channels, ktString::CString& error) override {
        return image_.allocate(width, height, channels, error);
    }
    uint8_t* row(int32_t r) override { return image_.row(r); }
    bool finish(ktString::CString&) override { return true; }

private:
    ktDocumentImage& image_;
};

} // namespace

bool readImage(TIFF* t, Channels channels, ktDocumentImage& image, ktString::CString& error,
               const StripProgress& progress) {
    TiffSupportImageRows rows(image);
    return readImage(t, channels, rows, error, progress);
}

void readInfo(TIFF* t, ImageFileInfo& info) {
    const struct {
        uint32_t tag;
        ktString::CString ImageFileInfo::*field;
    } texts[] = {
        {TIFFTAG_ARTIST, &ImageFileInfo::artist},
        {TIFFTAG_IMAGEDESCRIPTION, &ImageFileInfo::description},
        {TIFFTAG_DATETIME, &ImageFileInfo::dateTime},
        {TIFFTAG_COPYRIGHT, &ImageFileInfo::copyright},
        {TIFFTAG_MAKE, &ImageFileInfo::make},
        {TIFFTAG_MODEL, &ImageFileInfo::model},
        {TIFFTAG_DOCUMENTNAME, &ImageFileInfo::documentName},
        {TIFFTAG_PAGENAME, &ImageFileInfo::pageName},
    };
    for (const auto& entry : texts) {
        const char* value = nullptr;
        if (TIFFGetField(t, entry.tag, &value) && value)
            info.*entry.field = value;
    }
    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres) && std::isfinite(xres) && xres > 0)
        info.xResolution = xres;
    if (TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres) && std::isfinite(yres) && yres > 0)
        info.yResolution = yres;
    if (TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit) && unit >= 1 && unit <= 3)
        info.resolutionUnit = unit;
}

void writeInfo(TIFF* t, const ImageFileInfo& info) {
    const struct {
        uint32_t tag;
        const ktString::CString* value;
    } texts[] = {
        {TIFFTAG_ARTIST, &info.artist},
        {TIFFTAG_IMAGEDESCRIPTION, &info.description},
        {TIFFTAG_DATETIME, &info.dateTime},
        {TIFFTAG_COPYRIGHT, &info.copyright},
        {TIFFTAG_MAKE, &info.make},
        {TIFFTAG_MODEL, &info.model},
        {TIFFTAG_DOCUMENTNAME, &info.documentName},
        {TIFFTAG_PAGENAME, &info.pageName},
    };
    for (const auto& entry : texts)
        if (!entry.value->isEmpty())
            TIFFSetField(t, entry.tag, entry.value->asChar());
    if (info.xResolution > 0 && info.yResolution > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, info.xResolution);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, info.yResolution);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(info.resolutionUnit));
    }
}

} // namespace ktTiffSupport
