#pragma once

// What the format readers and writers of this directory share besides the
// pixel conversion: progress over a job of known size, the document checks
// a writer makes before it creates anything, the pixel budget a reader
// keeps, zlib blocks with checked lengths, and whole-file reads.

#include "Application/FileIO/ktLayeredDocument.h"

#include <cstdint>
#include <functional>
#include <vector>

class ktDataStream;
namespace ktUtil {
class TaskProgress;
}

namespace ktFormatSupport {

/// Longest texts the layered readers accept, in UTF-8 bytes. The writers
/// refuse longer ones, so that no file is written that cannot be read back.
constexpr uint32_t kMaxNoteBytes = 1u << 20;     // stack and layer notes
constexpr uint32_t kMaxRunTextBytes = 1u << 20;  // one run of a text layer
constexpr uint32_t kMaxInfoTextBytes = 1u << 16; // each metadata text

/// What a layered reader gives: the picture too, or the layers alone (their
/// pixels in document images or in pages).
enum class LayeredRead { Whole, Layers, LayerPages };

/// Called with the fraction of one step done (0..1); false stops the work.
using StepProgress = std::function<bool(double)>;

/// Drives a `TaskProgress` (may be null) through a job of `totalUnits`
/// units: sets the range at once, the value as steps finish, answers
/// cancel requests, and sets state 0 at the end of a job not cancelled.
class ProgressTracker {
public:
    ProgressTracker(ktUtil::TaskProgress* progress, int32_t width, int32_t height, int32_t layers,
                    int64_t totalUnits);
    /// The callback of the next `units` units of work.
    StepProgress stage(int64_t units);
    bool cancelled() const;
    void finish();

private:
    void show(double done) const;

    ktUtil::TaskProgress* progress_;
    int64_t total_;
    int64_t done_ = 0;
};

/// A writer's check of the document before any file is made: canvas and
/// images within the limits, pixel buffers of the sizes they claim, names
/// and texts that fit their records, a composite of the canvas size.
bool checkDocument(const ktLayeredDocument& document, ktString::CString& error);

/// False with a message when `bytes` exceeds the document pixel budget.
bool withinBudget(uint64_t bytes, ktString::CString& error);

/// Inflates one zlib stream that must expand to exactly `expected` bytes;
/// false with a message when it is damaged, shorter or longer.
bool inflateExactly(const uint8_t* data, size_t size, uint8_t* out, size_t expected,
                    ktString::CString& error);
/// The zlib stream of `size` bytes (zlib's compress2 at level 6: files
/// whose bytes are pinned keep them).
std::vector<uint8_t> deflateBytes(const uint8_t* data, size_t size);
/// The zlib stream of `size` bytes from libdeflate at level 6: about the
/// size of `deflateBytes`'s in about half its time, other bytes. Each
/// thread keeps its compressor between calls.
std::vector<uint8_t> deflateBytesQuickly(const uint8_t* data, size_t size);

/// The first `count` bytes of the file (UTF-8 path); false when it is
/// shorter or cannot be read.
bool readHead(const char* path, uint8_t* head, size_t count);

/// Fills a fresh document from the stream, throwing
/// `ktDataStream::ReadError` for what cannot be read.
using DocumentReader =
    std::function<void(ktDataStream&, ktLayeredDocument&, ktUtil::TaskProgress*)>;
/// Runs `body` and, only when it succeeds, replaces `document` with what it
/// read and ends the progress (when given and not cancelled) in state 0.
/// Failures read "`damaged`: reason", or "cancelled".
bool readDocument(ktDataStream& in, ktLayeredDocument& document, ktUtil::TaskProgress* progress,
                  ktString::CString& error, const char* damaged, const DocumentReader& body);
/// `readDocument` over the file at `path`.
bool readDocumentFile(const ktString::IString& path, ktLayeredDocument& document,
                      ktUtil::TaskProgress* progress, ktString::CString& error, const char* damaged,
                      const DocumentReader& body);
/// Runs `body` over a stream of the file; false with "`damaged`: reason"
/// when it throws `ktDataStream::ReadError`.
bool readFileWith(const ktString::IString& path, ktString::CString& error, const char* damaged,
                  const std::function<void(ktDataStream&)>& body);

/// Writes the document's bytes; false on a failed write or a cancel.
using DocumentWriter = std::function<bool(ktDataStream&)>;
/// Writes through a temporary file beside `path` that replaces it only when
/// `body` succeeded and nothing was cancelled; ends the tracker.
bool writeDocumentFile(const ktString::IString& path, ProgressTracker& tracker,
                       ktString::CString& error, const DocumentWriter& body);
/// The bytes `body` writes.
bool writeDocumentMemory(std::vector<uint8_t>& bytes, ktString::CString& error,
                         const DocumentWriter& body);

/// The whole file (UTF-8 path), at most `maxBytes` long.
bool readWholeFile(const char* path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                   ktString::CString& error);

} // namespace ktFormatSupport
