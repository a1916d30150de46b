#pragma once

#include <cstdint>
#include <memory>
#include <string>

/// Where one page image lies in a swap file. A page keeps its slot while its
/// copy on disk is valid; the slot records come from a fixed-size pool.
struct SwapSlot {
    static constexpr uint32_t kAliveSignature = 0xf00dface;

    uint32_t signature = kAliveSignature;
    /// File position of the page image.
    uint64_t offset = 0;
    /// The file's page size when the slot was made.
    int32_t pageSize = 0;
    /// Bytes written: pageSize for a raw image, fewer for a packed one.
    int32_t storedLength = 0;
};

/// A scratch file of page images written back to back, for the pages the
/// page cache pushes out of memory. The file has no header: where each image
/// lies is known only through the slots in memory. Images are packed with a
/// run-length code: of bytes, or of whole pixels on 4-byte pages (a painted
/// page is runs of one colour; one pass over the pixels finds them, where
/// splitting the pixels into byte planes and packing those took most of a
/// page's way out and back); an image that does not pack well is written
/// raw.
///
/// The file is made at the first slot operation: a new file of mode 0600 in
/// the user's private temporary folder, named "OXR..." and held under an
/// advisory lock so that a later process can tell it from the file of a
/// process that died (removeStaleFiles). It is deleted by close.
///
/// A write that fails is tried again a few times (not after a full disk or
/// a file-size limit); it then fails, the error is printed once and kept for
/// queries, and the caller keeps the page in memory. Reads are tried ten
/// times; a read that still fails is reported to the caller.
///
/// Owned by the page cache, which is the only caller.
/// Threads: one thread at a time (the cache's).
class SwapFile {
public:
    static constexpr uint32_t kAliveSignature = 0xf00dface;
    static constexpr int32_t kReadAheadBytes = 2097152;
    static constexpr int kWriteAttempts = 3;
    static constexpr int kReadAttempts = 10;

    /// Closed, page size 0, no packing; configure before use.
    SwapFile();
    /// Closes (and so deletes) the file.
    ~SwapFile();
    SwapFile(const SwapFile&) = delete;
    SwapFile& operator=(const SwapFile&) = delete;

    /// Page size in bytes (65536 or 16384), whether images are packed, and
    /// whether they are packed as runs of 4-byte pixels rather than bytes.
    /// Pixel packets: a code below 128 is followed by code + 1 pixels as
    /// they are; a code c from 128 by one pixel repeated c - 126 times.
    void configure(int32_t pageSize, bool usePacking, bool packPixels);

    /// Makes the file when it is not open; the descriptor, or -1 when no
    /// file could be made (the error is printed).
    int Open();
    /// A slot at the end of the file, for the image about to be written.
    /// Opens the file when needed. Stops the program when no slot record can
    /// be had.
    SwapSlot* newSlot();
    /// Gives a slot back (null does nothing); never opens the file. When the
    /// last slot goes, the next image is written at the start of the file.
    void freeSlot(SwapSlot* slot);
    /// Writes the page's pageSize bytes into the slot, packed when that
    /// saves enough. The stored length, or -1 when every attempt failed.
    int32_t writePage(SwapSlot* slot, const void* page);
    /// Reads the slot's image into a page buffer; the bytes produced, which
    /// equal the page size unless every attempt failed.
    int32_t readPage(SwapSlot* slot, void* page);
    /// Packs size bytes of a page (as pixels when configured so) into the
    /// pack buffer. The packed length, or size when the page is to be
    /// written raw.
    int32_t packPage(const void* page, int32_t size);
    /// Expands storedLength bytes of the pack buffer into out; the bytes
    /// produced, never more than the page size.
    int32_t unpackPage(int32_t storedLength, void* out);
    /// The pack buffer (page size bytes).
    uint8_t* packBuffer() { return pack_.get(); }

    /// Closes and deletes the file when it is open; slots are not touched.
    void close();
    /// close, only when no slot is live.
    void closeIfUnused();

    bool isOpen() const { return isOpen_; }
    int descriptor() const { return descriptor_; }
    int32_t liveSlots() const { return liveSlots_; }
    int32_t pageSize() const { return pageSize_; }
    uint64_t end() const { return end_; }
    /// The file's path; empty before it is first made.
    const std::string& path() const { return path_; }

    /// The system error of the last write while writes are failing, 0 once
    /// a write succeeds again; and its text.
    int writeErrorCode() const { return writeError_; }
    const std::string& writeErrorText() const { return writeErrorText_; }
    /// Reads made from the file (not served by the read-ahead buffer).
    int64_t fileReadCount() const { return fileReads_; }

    /// Tests: every write (read) fails with this system error until the
    /// switch is set back to 0.
    void failWritesWith(int error) { failWrites_ = error; }
    void failReadsWith(int error) { failReads_ = error; }

    /// Deletes the swap files that dead processes left in the private
    /// temporary folder: regular "OXR" files whose lock can be taken. A live
    /// process holds the lock of its files. Returns the number deleted.
    static int removeStaleFiles();

private:
    struct ReadAhead {
        uint64_t offset = 0;
        std::unique_ptr<uint8_t[]> buffer;
        int32_t validLength = 0;
    };

    bool readAheadHolds(uint64_t offset, int32_t length) const;
    void forgetReadAheadOver(uint64_t offset, int32_t length);
    static constexpr int32_t kMostRunPixels = 129;
    static constexpr int32_t kMostLiteralPixels = 128;

    int32_t readPacked(const SwapSlot& slot, void* page, int& error);
    int32_t packPixels(const uint8_t* in, int32_t size);
    int32_t unpackPixels(int32_t storedLength, uint8_t* out) const;
    void reportWriteFailure(int error);

    uint32_t signature_ = kAliveSignature;
    int descriptor_ = -1;
    int32_t liveSlots_ = 0;
    int32_t pageSize_ = 0;
    uint64_t end_ = 0;
    bool isOpen_ = false;
    bool packPixels_ = false;
    bool usePacking_ = false;
    std::string path_;

    /// Which pixel equals its next, one bit each (pixel packing).
    std::unique_ptr<uint64_t[]> equalBits_;
    std::unique_ptr<uint8_t[]> pack_;
    ReadAhead readAhead_;

    int writeError_ = 0;
    std::string writeErrorText_;
    bool writeErrorReported_ = false;
    int failWrites_ = 0;
    int failReads_ = 0;
    int64_t fileReads_ = 0;
};
