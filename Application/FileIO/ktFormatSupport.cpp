/*
 * Holds the steps that document formats share: progress, checks before writing, compression, and
 * the opening and closing of files around a format's own body. A read goes from `readDocumentFile`
 * through `readFileWith`, which owns the file, to `readDocument`, which runs the body and hands
 * over a finished document. A write runs its body on a temporary file and commits it only when the
 * stream is good and nobody cancelled. Bodies report bad data and lack of memory by throwing, and
 * the wrappers turn this into a false result with a message.
 */
#include "Application/FileIO/ktFormatSupportPrivate.h"

#include "Application/FileIO/ktDataStream.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"
#include "Components/Base/Values/ktAtomicFile.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <sys/stat.h>

namespace ktFormatSupport {

// The total is at least 1, so that `show` never divides by zero, even for a document with no work
// to count.
ProgressTracker::ProgressTracker(ktUtil::TaskProgress* progress, int32_t width, int32_t height,
                                 int32_t layers, int64_t totalUnits)
    : progress_(progress), total_(std::max<int64_t>(totalUnits, 1)) {
    if (progress_) {
        progress_->setRange(ktUtil::ProgressRange(width, height, layers));
        progress_->setValue(0.0f);
    }
}

void ProgressTracker::show(double done) const {
    if (progress_)
        progress_->setValue(float(std::clamp(done / double(total_), 0.0, 1.0)));
}

// Reserves the next `units` of the total at once and returns the function that reports progress
// within them. Of a total of 10, after `stage(4)`, a `stage(6)` at fraction 0.5 shows (4 + 3) / 10
// = 0.7. Stages therefore have to be asked for in the order they run. The function keeps a pointer
// to the tracker, which must outlive it and stay where it is; its false result means cancelled.
StepProgress ProgressTracker::stage(int64_t units) {
    const int64_t start = done_;
    done_ += units;
    return [this, start, units](double fraction) {
        show(double(start) + fraction * double(units));
        return !cancelled();
    };
}

bool ProgressTracker::cancelled() const {
    return progress_ && progress_->isCancelled();
}

// After a cancel, value and state stay as they are, so that the task does not look completed.
void ProgressTracker::finish() {
    if (!progress_ || progress_->isCancelled())
        return;
    progress_->setValue(1.0f);
    progress_->setState(0);
}

namespace {

// An empty image passes, since a layer may have no pixels. `what` begins the message and names the
// image to the user.
bool checkImage(const ktDocumentImage& image, const char* what, ktString::CString& error) {
    if (image.isEmpty())
        return true;
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    if (image.channels != 1 && image.channels != 4) {
        error.format("%s has %d channels; 1 or 4 can be written", what, image.channels);
        return false;
    }
    if (!limits.fits(image.width, image.height)) {
        error.format("%s of %d x %d pixels is larger than the largest allowed", what, image.width,
                     image.height);
        return false;
    }
    // The product is taken in `size_t`, where 32-bit factors could overflow. A buffer of another
    // length would make a writer run past its end or leave pixels out.
    if (image.pixels.size() !=
        size_t(image.width) * size_t(image.height) * size_t(image.channels)) {
        error.format("%s does not hold the pixels its size says", what);
        return false;
    }
    return true;
}

/// The layer's offset within the stack's reach and its pixels' edges,
/// moved by it, within half the 32-bit range (so that a writer's flip to
/// rows from the top cannot overflow either).
bool placeFits(const ktDocumentLayer& layer) {
    // Has to come first: the edges are worked out from the offsets and mean something only when
    // these are within reach.
    if (!layer.offsetsWithinReach())
        return false;
    constexpr int64_t kReach = int64_t(1) << 30;
    const ktDocumentImage& image = layer.image;
    // Both ends of each side are tested: a left edge 100 short of the reach passes by itself, but
    // a width of 200 takes the right edge past it.
    const auto [left, bottom] = layer.placedEdges();
    return left >= -kReach && left + image.width <= kReach && bottom >= -kReach &&
           bottom + image.height <= kReach;
}

} // namespace

// Stops at the first thing that cannot be written and names it in `error`, which should come in
// empty. It changes nothing in the document, so it can run before a file is begun.
bool checkDocument(const ktLayeredDocument& document, ktString::CString& error) {
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    if (document.width <= 0 || document.height <= 0 ||
        !limits.fits(document.width, document.height)) {
        error.format("a canvas of %d x %d pixels cannot be written", document.width,
                     document.height);
        return false;
    }
    if (document.layers.size() > size_t(limits.maxLayers)) {
        error.format("a document of %u layers cannot be written", unsigned(document.layers.size()));
        return false;
    }
    // The composite is optional, but one that is there must cover the canvas with four channels.
    // The size is compared first, and `checkImage` runs only when it matches.
    if (!document.composite.isEmpty() &&
        (document.composite.width != document.width ||
         document.composite.height != document.height || document.composite.channels != 4 ||
         !checkImage(document.composite, "the composite", error))) {
        // A message from `checkImage` says more and is kept; a wrong size or channel count has set
        // none yet.
        if (error.isEmpty())
            error = "the composite does not have the canvas size";
        return false;
    }
    if (document.note.length() > kMaxNoteBytes) {
        error = "the document's note is too long to be written";
        return false;
    }
    for (const ktString::CString* text :
         {&document.info.artist, &document.info.description, &document.info.dateTime,
          &document.info.copyright, &document.info.make, &document.info.model,
          &document.info.documentName, &document.info.pageName})
        if (text->length() > kMaxInfoTextBytes) {
            error = "a metadata text is too long to be written";
            return false;
        }
    for (const ktDocumentLayer& layer : document.layers) {
        if (!checkImage(layer.image, "a layer image", error))
            return false;
        // The formats keep a layer's place in 32-bit fields (and the
        // readers take offsets up to the stack's reach): a layer placed
        // beyond that, or at no number at all, cannot be written truly.
        if (!placeFits(layer)) {
            error.format("layer \"%s\" lies too far from the canvas to be written",
                         layer.name.asChar());
            return false;
        }
        // Pages are made for a layer stack to take; a writer reads images.
        if (layer.pages) {
            error.format("the pixels of layer \"%s\" are held in pages and cannot be written",
                         layer.name.asChar());
            return false;
        }
        if (layer.note.length() > kMaxNoteBytes) {
            error.format("the note of layer \"%s\" is too long to be written", layer.name.asChar());
            return false;
        }
        // The length counts bytes, not characters: a name in UTF-8 with letters of two bytes
        // reaches the limit after 63 of them.
        if (layer.name.length() > 127) {
            error.format("the layer name \"%s\" is longer than 127 bytes", layer.name.asChar());
            return false;
        }
        // What follows applies to text layers only; a check meant for every layer belongs above
        // this line.
        if (!layer.text)
            continue;
        for (const ktDocumentTextRun& run : layer.text->runs) {
            if (run.text.length() > kMaxRunTextBytes) {
                error.format("a text of layer \"%s\" is too long to be written",
                             layer.name.asChar());
                return false;
            }
            if (run.style.fontName.length() > 99) {
                error.format("the font name \"%s\" is longer than 99 bytes",
                             run.style.fontName.asChar());
                return false;
            }
        }
    }
    return true;
}

// `bytes` is the caller's own sum; a document exactly at the limit still passes.
bool withinBudget(uint64_t bytes, ktString::CString& error) {
    const uint64_t limit = ktDocumentLimits::current().maxTotalBytes;
    if (bytes <= limit)
        return true;
    error.format("the document's pixels need more than the %llu bytes allowed",
                 static_cast<unsigned long long>(limit));
    return false;
}

namespace {

struct FormatSupportDecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

/// Inflates the whole stream in one call (about twice zlib's speed); false
/// for anything but a stream of exactly `expected` bytes, which zlib then
/// goes over again to tell what is wrong.
bool formatSupportInflateWhole(const uint8_t* data, size_t size, uint8_t* out,
                               size_t expected) {
    std::unique_ptr<libdeflate_decompressor, FormatSupportDecompressorFree> d(
        libdeflate_alloc_decompressor());
    if (!d)
        return false;
    // Given a place for the count, libdeflate also reports success for a stream that ends early,
    // so the count must be compared as well.
    size_t produced = 0;
    return libdeflate_zlib_decompress(d.get(), data, size, out, expected, &produced) ==
               LIBDEFLATE_SUCCESS &&
           produced == expected;
}

} // namespace

// Fills `out` with exactly `expected` bytes or fails with a message. The fast attempt may leave
// part of its output behind; zlib then starts again from the first byte and overwrites it.
bool inflateExactly(const uint8_t* data, size_t size, uint8_t* out, size_t expected,
                    ktString::CString& error) {
    if (formatSupportInflateWhole(data, size, out, expected))
        return true;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "the decompressor cannot start";
        return false;
    }
    z.next_in = const_cast<Bytef*>(data);
    // zlib counts input in 32 bits, so a longer input is cut to the largest count the field holds
    // instead of wrapping to a small one.
    z.avail_in = uInt(std::min<size_t>(size, 0xFFFFFFFFu));
    z.next_out = out;
    z.avail_out = uInt(expected);
    int status = inflate(&z, Z_FINISH);
    // A stream that has more to give once the output is full expands past
    // its stated length.
    if (status == Z_BUF_ERROR && z.avail_out == 0) {
        // With the output full, zlib may still have the end of the stream to process. One spare
        // byte tells the cases apart: if the stream ends with the byte unused, it held exactly
        // `expected` bytes; if the byte is filled, it holds more.
        uint8_t probe[1];
        z.next_out = probe;
        z.avail_out = 1;
        status = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (status == Z_STREAM_END && z.avail_out == 1)
            return true;
        error.format("compressed data expands past its %llu bytes",
                     static_cast<unsigned long long>(expected));
        return false;
    }
    // What was not filled gives the length: with 100 bytes expected and 30 still free, 70 were
    // produced.
    const size_t produced = expected - z.avail_out;
    inflateEnd(&z);
    if (status == Z_STREAM_END && produced == expected)
        return true;
    // Either the stream ended early or its input ran out with room left in the output. Both are
    // reported by their lengths; other codes mean that the data itself is invalid.
    if (status == Z_STREAM_END || status == Z_BUF_ERROR)
        error.format("compressed data expands to %llu bytes where %llu are needed",
                     static_cast<unsigned long long>(produced),
                     static_cast<unsigned long long>(expected));
    else
        error = "compressed data is damaged";
    return false;
}

namespace {

/// One Deflate compressor a thread keeps between calls: its match tables
/// are made and cleared once, not for every layer channel or block.
/// libdeflate at level 6 writes streams about the size zlib's level 6
/// writes, in about half of zlib's time; any zlib reader inflates them.
class FormatSupportKeptDeflater {
public:
    FormatSupportKeptDeflater() : compressor_(libdeflate_alloc_compressor(6)) {
        // A constructor that throws leaves the thread's object unmade, so the next call on that
        // thread tries again.
        if (!compressor_)
            throw std::bad_alloc();
    }
    ~FormatSupportKeptDeflater() { libdeflate_free_compressor(compressor_); }
    // A copy would free the same compressor a second time.
    FormatSupportKeptDeflater(const FormatSupportKeptDeflater&) = delete;
    FormatSupportKeptDeflater& operator=(const FormatSupportKeptDeflater&) = delete;

    std::vector<uint8_t> deflate(const uint8_t* data, size_t size) {
        // The bound is far above what most data needs: compress into
        // memory that is not zero-filled first, and keep only what was
        // used.
        const size_t bound = libdeflate_zlib_compress_bound(compressor_, size);
        const std::unique_ptr<uint8_t[]> packed(new uint8_t[bound]);
        const size_t n = libdeflate_zlib_compress(compressor_, data, size, packed.get(), bound);
        // libdeflate returns 0 when the output does not fit. No real result is 0, since a zlib
        // stream has at least its header and checksum.
        if (n == 0)
            throw std::bad_alloc();
        return std::vector<uint8_t>(packed.get(), packed.get() + n);
    }

private:
    libdeflate_compressor* compressor_;
};

} // namespace

// Uses zlib itself, where `deflateBytesQuickly` uses libdeflate. Both give zlib streams that
// `inflateExactly` can read, but the compressed bytes need not be the same.
std::vector<uint8_t> deflateBytes(const uint8_t* data, size_t size) {
    // The bound is far above what most data needs: compress into memory
    // that is not zero-filled first, and keep only what was used.
    uLongf bound = compressBound(uLong(size));
    const std::unique_ptr<uint8_t[]> packed(new uint8_t[bound]);
    // `bound` goes in as the room available and comes back as the bytes used, which is the length
    // copied below.
    if (compress2(packed.get(), &bound, data, uLong(size), 6) != Z_OK)
        throw std::bad_alloc();
    return std::vector<uint8_t>(packed.get(), packed.get() + bound);
}

std::vector<uint8_t> deflateBytesQuickly(const uint8_t* data, size_t size) {
    // Each thread has its own compressor, made at its first call and freed when the thread ends,
    // so no lock is needed.
    thread_local FormatSupportKeptDeflater kept;
    return kept.deflate(data, size);
}

// A file shorter than `count` bytes counts as a failure, and `head` may then be partly filled.
bool readHead(const char* path, uint8_t* head, size_t count) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    const bool ok = std::fread(head, 1, count, file) == count;
    std::fclose(file);
    return ok;
}

bool readDocument(ktDataStream& in, ktLayeredDocument& document, ktUtil::TaskProgress* progress,
                  ktString::CString& error, const char* damaged, const DocumentReader& body) {
    // The body fills a document of its own, moved to the caller only at the end: a failed read
    // leaves the caller's document untouched.
    ktLayeredDocument out;
    try {
        body(in, out, progress);
    } catch (const ktDataStream::ReadError& e) {
        // A body stops on cancel by throwing `ReadError`, and this test keeps that from being
        // reported as damage. A body that returns normally in spite of a cancel still delivers its
        // document.
        if (progress && progress->isCancelled())
            error = "cancelled";
        else
            error.format("%s: %s", damaged, e.what());
        return false;
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read the file";
        return false;
    }
    document = std::move(out);
    if (progress && !progress->isCancelled())
        progress->setState(0);
    return true;
}

// Opens the file, runs the body on a stream over it and closes it again. The result says only that
// the body threw neither of the exceptions caught here; a body with a result of its own must pass
// it out separately.
bool readFileWith(const ktString::IString& path, ktString::CString& error, const char* damaged,
                  const std::function<void(ktDataStream&)>& body) {
    std::FILE* file = std::fopen(path.asUTF8(), "rb");
    if (!file) {
        error.format("the file cannot be opened: %s", std::strerror(errno));
        return false;
    }
    bool ok = true;
    try {
        // The stream lives inside the `try` block and is gone before the file it borrows is
        // closed.
        ktDataStream in(file, false);
        body(in);
    } catch (const ktDataStream::ReadError& e) {
        error.format("%s: %s", damaged, e.what());
        ok = false;
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read the file";
        ok = false;
    }
    std::fclose(file);
    return ok;
}

bool readDocumentFile(const ktString::IString& path, ktLayeredDocument& document,
                      ktUtil::TaskProgress* progress, ktString::CString& error, const char* damaged,
                      const DocumentReader& body) {
    // Two results are needed: `readDocument` catches its own errors, so `readFileWith` sees no
    // exception and returns true even when the document failed. The message set inside stays, as
    // `readFileWith` writes one only for its own failures.
    bool ok = false;
    const bool opened = readFileWith(path, error, damaged, [&](ktDataStream& in) {
        ok = readDocument(in, document, progress, error, damaged, body);
    });
    return opened && ok;
}

bool writeDocumentFile(const ktString::IString& path, ProgressTracker& tracker,
                       ktString::CString& error, const DocumentWriter& body) {
    ktAtomicFile file;
    if (!file.begin(path, true)) {
        error = "a temporary file cannot be created beside the file";
        return false;
    }
    bool ok = false;
    try {
        ktDataStream out(file.stream(), true);
        // Stream writes report failure through `good` and not by throwing, so a full disk shows up
        // here even when the body returned true.
        ok = body(out) && out.good();
    } catch (const std::bad_alloc&) {
        error = "not enough memory to write the file";
        file.abandon();
        return false;
    }
    // The last look at cancel comes before the commit, so a cancelled save does not replace the
    // earlier file. The message set here overwrites any the body left; a check whose wording
    // matters, such as `checkDocument`, has to run before this call.
    if (!ok || tracker.cancelled()) {
        error = tracker.cancelled() ? "cancelled" : "the file cannot be written";
        file.abandon();
        return false;
    }
    if (!file.commit()) {
        error = "the file cannot be written";
        return false;
    }
    // Comes after the commit, so that progress shows completion only once the file is in place.
    tracker.finish();
    return true;
}

// The memory counterpart of `writeDocumentFile`, without progress or cancel. `bytes` is replaced
// only on success, and a body that returns false gets the general message.
bool writeDocumentMemory(std::vector<uint8_t>& bytes, ktString::CString& error,
                         const DocumentWriter& body) {
    try {
        ktDataStream out;
        if (!body(out)) {
            error = "the document cannot be written";
            return false;
        }
        bytes = out.takeBytes();
    } catch (const std::bad_alloc&) {
        error = "not enough memory to write the document";
        return false;
    }
    return true;
}

bool readWholeFile(const char* path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                   ktString::CString& error) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        error.format("the file cannot be opened: %s", std::strerror(errno));
        return false;
    }
    struct stat st {};
    // Asks the open file and not the path, so that size and kind belong to the very file read
    // below. Pipes and devices are refused because their size does not tell how much can be read.
    if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(file);
        error = "the file cannot be read";
        return false;
    }
    // Compared before the resize, so that a huge file is refused without its memory being claimed
    // first.
    if (uint64_t(st.st_size) > maxBytes) {
        std::fclose(file);
        error.format("the file is larger than the %llu bytes allowed",
                     static_cast<unsigned long long>(maxBytes));
        return false;
    }
    try {
        bytes.resize(size_t(st.st_size));
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        error = "not enough memory to read the file";
        return false;
    }
    // An empty file is read successfully as no bytes; `fread` is skipped, as an empty vector may
    // have no memory to point to.
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // A file that shrank since its size was taken also ends here. `bytes` then keeps its full size
    // with only part of it read, so callers must not use it after a failure.
    if (got != bytes.size()) {
        error = "the file cannot be read";
        return false;
    }
    return true;
}

} // namespace ktFormatSupport
