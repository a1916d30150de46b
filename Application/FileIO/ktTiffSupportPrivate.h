#pragma once

// libtiff as the TIFF readers and writers of this directory use it: every
// handle opened with our private tags known, its messages collected instead
// of printed, its largest single allocation capped; and the pixel transfer
// between TIFF directories and document images.

#include "Application/FileIO/ktFormatSupportPrivate.h"
#include "Application/FileIO/ktLayeredDocument.h"

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ktTiffSupport {

/// Private tags of the layered TIFF.
inline constexpr uint32_t kDocumentTag = 50784;
inline constexpr uint32_t kNoteTag = 50785;
inline constexpr uint32_t kLayerTag = 50786;
inline constexpr uint32_t kTextTag = 50787;

/// True when the file starts with a classic or big TIFF header.
bool hasTiffSignature(const char* path);

/// One libtiff handle with its messages. The first error message is kept
/// as the reason of a failure.
class TiffFile {
public:
    TiffFile() = default;
    ~TiffFile();
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    /// Opens the UTF-8 path with the libtiff mode ("r" or "w").
    bool open(const char* path, const char* mode);
    TIFF* get() const { return tif_; }
    /// Closes the handle (a writer flushes); false when libtiff reported an
    /// error at any time.
    bool close();
    bool hadError() const { return hadError_; }
    /// libtiff's first error message, or empty.
    const ktString::CString& message() const { return message_; }

    static int onError(TIFF*, void* self, const char* module, const char* format, va_list args)
        __attribute__((format(printf, 4, 0)));
    /// Warnings are dropped, except that a tag lost to a read error (a file
    /// cut short) counts as an error: the tag's data is gone.
    static int onWarning(TIFF*, void* self, const char* module, const char* format, va_list args)
        __attribute__((format(printf, 4, 0)));

private:
    TIFF* tif_ = nullptr;
    TIFFOpenOptions* options_ = nullptr;
    TiffFile* previous_ = nullptr;
    bool hadError_ = false;
    ktString::CString message_;
};

/// Called with the fraction of an image done; false stops the transfer.
using StripProgress = ktFormatSupport::StepProgress;

/// Sets the layout tags of an 8-bit image of 1 (grey) or 4 channels (RGB
/// with associated alpha), Deflate with the horizontal predictor, top row
/// first.
bool setImageTags(TIFF* tif, const ktDocumentImage& image);
/// Writes the image's strips after `setImageTags`; false on a write error
/// or when `progress` answers false.
/// A strip of one pixel value whose like was already written in this image
/// is copied from the bytes written then, not encoded again: the file's
/// bytes are the same either way.
/// With `rows`, the pixels are read from it a batch of strips at a time
/// (`image` then gives only the size and channels).
bool writeStrips(TIFF* tif, const ktDocumentImage& image, const StripProgress& progress,
                 const ktDocumentRows* rows = nullptr);
/// Whether `writeStrips` deflates strips itself (the default; libtiff's
/// own Deflate of a whole strip is libdeflate, and the bytes are checked
/// once to be libtiff's) or has libtiff deflate them; tests turn it off
/// to compare the two files. Process-wide.
void deflateStripsHere(bool on);
/// True when strips are deflated here: switched on, and the check that
/// the bytes are libtiff's passed.
bool stripsDeflatedHere();
/// Whether `writeStrips`, deflating strips itself, deflates a strip that
/// is mostly long runs of zero bytes with those runs apart (the default):
/// the runs as blocks made once for each length, the bytes between them
/// by zlib, in one stream any inflater reads. Other strips stay libtiff's
/// bytes. Tests turn it off to compare whole files with libtiff's.
/// Process-wide.
void deflateZeroRunsApart(bool on);
/// How many strips were deflated with their zero runs apart so far in
/// this process.
uint64_t zeroRunStripsDeflated();
/// The zlib stream `writeStrips` deflating strips itself writes for
/// `size` bytes of file rows already differenced; false when it cannot
/// be made.
bool deflateStrip(const uint8_t* rows, size_t size, std::vector<uint8_t>& out);
/// Whether `writeStrips` copies repeated flat strips (the default) or
/// encodes every strip; tests turn it off to compare the two files.
/// Process-wide.
void shareFlatStrips(bool on);
/// How many strips were copied so far in this process.
uint64_t flatStripsCopied();
/// How many threads `writeStrips` encodes strips on: 0 (the default) one
/// a processor, 1 every strip on the calling thread. The bytes are the
/// same either way; tests compare the two. Process-wide.
void setStripThreads(int32_t threads);

/// How many channels a read image gets: as stored (1 for 8-bit grey
/// without alpha, else 4), or always 4.
enum class Channels { AsStored, Four };

/// Where `readImage` puts the rows it converts to layer pixels.
class ImageRows {
public:
    virtual ~ImageRows() = default;
    /// Makes room for an image of width x height pixels (within the
    /// document limits) of `channels` (1 or 4); false with a message.
    virtual bool begin(int32_t width, int32_t height, int32_t channels,
                       ktString::CString& error) = 0;
    /// The memory of layer row `r` (counted from the bottom), width x
    /// channels bytes, written whole before the next call. Rows are asked
    /// for from the top down, each once. Null when memory ran out.
    virtual uint8_t* row(int32_t r) = 0;
    /// Every row is written; false with a message when they cannot be kept.
    virtual bool finish(ktString::CString& error) = 0;
};

/// True when an image of width x height has pixels and is within the
/// document limits; false with a message otherwise.
bool checkSize(uint32_t width, uint32_t height, ktString::CString& error);

/// Reads the pixels of the current directory into `rows`. 8-bit RGB, RGBA
/// and grey strips are read directly with any compression libtiff knows;
/// every other layout goes through libtiff's RGBA reader. Sizes are
/// checked against the document limits first.
bool readImage(TIFF* tif, Channels channels, ImageRows& rows, ktString::CString& error,
               const StripProgress& progress = {});
/// `readImage` into `image` (x and y are left at 0).
bool readImage(TIFF* tif, Channels channels, ktDocumentImage& image, ktString::CString& error,
               const StripProgress& progress = {});

/// The descriptive tags and the resolution of the current directory.
void readInfo(TIFF* tif, ImageFileInfo& info);
void writeInfo(TIFF* tif, const ImageFileInfo& info);

} // namespace ktTiffSupport
