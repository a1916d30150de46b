#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <memory>

struct ktDocumentImage;

/// The pixels of one layer of a document kept in pages of the paint core
/// (a smart image) instead of in a document image, for a reader whose
/// layers go into a layer stack at once: the reader writes its rows
/// straight into the pages a layer holds, so that no image of the whole
/// layer is made and copied again. Pixels are placed as in a document
/// image: (x, y) is column 0 of row 0, rows from the bottom, 4 channels
/// (premultiplied blue, green, red, alpha) or 1 (coverage).
///
/// Filled once, row by row from the top down, then only read: each image
/// made from it shares its pages (copy on write), so the document keeps its
/// pixels whatever is painted into a layer made from it.
/// Threads: the pages come from the paint core's memory manager; one thread
/// at a time, the one that puts the layers into a stack.
class ktDocumentPages {
public:
    /// Pixels to be placed with column 0 of row 0 at (x, y).
    ktDocumentPages(int32_t x, int32_t y);
    ~ktDocumentPages();
    ktDocumentPages(const ktDocumentPages&) = delete;
    ktDocumentPages& operator=(const ktDocumentPages&) = delete;

    /// Makes room for width x height pixels of `channels` (1 or 4) within
    /// the document limits; false with a message.
    bool begin(int32_t width, int32_t height, int32_t channels, ktString::CString& error);
    /// The memory of row `r` (counted from the bottom), width x channels
    /// bytes, to be written whole before the next call. Rows come from the
    /// top down, each once; the rows of one page row go into the pages
    /// together. Null when memory ran out or a row comes out of turn.
    uint8_t* row(int32_t r);
    /// Puts the last rows into the pages; false with a message when not
    /// every row was written or memory ran out.
    bool finish(ktString::CString& error);

    int32_t x() const { return x_; }
    int32_t y() const { return y_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t channels() const { return channels_; }
    /// Bytes of pixels held (width x height x channels).
    uint64_t pixelBytes() const {
        return uint64_t(width_) * uint64_t(height_) * uint64_t(channels_);
    }

    /// A new smart image sharing the pages, its data bounds the pixels' box
    /// at (x, y), as if the pixels had been written into it; empty before
    /// `finish` succeeded.
    ilImageRef shareImage() const;
    /// The pages themselves, to be copied from; null before `finish`
    /// succeeded.
    ilImage* image() const;
    /// The pixels as a document image; false with a message when memory
    /// runs out.
    bool toImage(ktDocumentImage& out, ktString::CString& error) const;

private:
    bool flushBand();

    int32_t x_;
    int32_t y_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t channels_ = 4;
    ilImageRef image_;
    bool finished_ = false;
    // The rows of one page row wait here (rows from the bottom) until the
    // last of them is written: each page is then written once, whole where
    // the layer covers it.
    std::unique_ptr<uint8_t[]> band_;
    int32_t bandLow_ = 0;
    int32_t bandHigh_ = 0;
    int32_t nextRow_ = -1;
};
