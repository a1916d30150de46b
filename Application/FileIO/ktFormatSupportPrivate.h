#pragma once

// What the format readers and writers of this directory share besides the
// pixel conversion: progress over a job of known size, the document checks
// a writer makes before it creates anything, the pixel budget a reader
// keeps, zlib blocks with checked lengths, and whole-file reads.

#include "Application/FileIO/ktLayeredDocument.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace ktUtil {
class TaskProgress;
}

namespace ktFormatSupport {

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
/// The zlib stream of `size` bytes (compression level 6).
std::vector<uint8_t> deflateBytes(const uint8_t* data, size_t size);

/// The whole file (UTF-8 path), at most `maxBytes` long.
bool readWholeFile(const char* path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                   ktString::CString& error);

} // namespace ktFormatSupport
