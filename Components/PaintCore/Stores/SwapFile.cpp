#include "Components/PaintCore/Stores/SwapFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>

#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/PaintCore/Memory/FixedBlockPool.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"

namespace {

// Bit k of bits is set when pixel k equals pixel k + 1 (k < count - 1);
// the bits past the last pixel are clear. Four neighbour pairs are compared
// at once: the page is read once, where a byte at a time cost most of a
// page-out.
void markEqualNeighbours(const uint8_t* bytes, int32_t count, uint64_t* bits) {
    const int32_t words = (count + 63) / 64;
    for (int32_t w = 0; w < words; ++w) {
        uint64_t word = 0;
        for (int32_t b = 0; b < 64; b += 4) {
            const int32_t k = w * 64 + b;
            if (k + 4 < count) {
                const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 4 * k));
                const __m128i next =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 4 * (k + 1)));
                const int equal = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(here, next)));
                word |= static_cast<uint64_t>(equal) << b;
            } else {
                for (int32_t j = 0; j < 4 && k + j + 1 < count; ++j)
                    word |= static_cast<uint64_t>(
                                std::memcmp(bytes + 4 * (k + j), bytes + 4 * (k + j + 1), 4) == 0)
                            << (b + j);
            }
        }
        bits[w] = word;
    }
}

// The first position at or after from whose bit is set (clear with
// wantSet false), or limit when there is none before it.
int32_t nextBit(const uint64_t* bits, int32_t from, int32_t limit, bool wantSet) {
    int32_t w = from >> 6;
    uint64_t word = wantSet ? bits[w] : ~bits[w];
    word &= ~uint64_t(0) << (from & 63);
    const int32_t words = (limit + 63) >> 6;
    while (word == 0) {
        if (++w >= words)
            return limit;
        word = wantSet ? bits[w] : ~bits[w];
    }
    return std::min(limit, (w << 6) + __builtin_ctzll(word));
}

int32_t countBits(const uint64_t* bits, int32_t count) {
    int32_t total = 0;
    for (int32_t w = 0; w < count / 64; ++w)
        total += __builtin_popcountll(bits[w]);
    if (count % 64)
        total += __builtin_popcountll(bits[count / 64] & ((uint64_t(1) << (count % 64)) - 1));
    return total;
}

// Fewer than one byte in 64 equal to the next: runs cannot pay for the
// packets that would hold the rest.
bool looksLikeNoise(const uint8_t* bytes, int32_t count) {
    int32_t equal = 0;
    for (int32_t k = 1; k < count; ++k)
        equal += bytes[k] == bytes[k - 1];
    return equal < count / 64;
}

// Slot records live as long as the process: pages still holding slots may
// be destroyed during static destruction.
FixedBlockPool& swapSlotPool() {
    static FixedBlockPool* pool = new FixedBlockPool(sizeof(SwapSlot), 64);
    return *pool;
}

// Whole-count positional transfer (pread or pwrite): short counts and
// interruptions are continued; the count transferred, with errno set when it
// is short (EIO when the file ends first).
template <class Bytes, class Call>
int64_t transferAt(Call call, int fd, Bytes* bytes, int64_t length, uint64_t offset) {
    int64_t done = 0;
    while (done < length) {
        const ssize_t n = call(fd, bytes + done, static_cast<size_t>(length - done),
                               static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (n == 0) {
            errno = EIO;
            break;
        }
        done += n;
    }
    return done;
}

int64_t writeAt(int fd, const uint8_t* bytes, int64_t length, uint64_t offset) {
    return transferAt(::pwrite, fd, bytes, length, offset);
}

int64_t readAt(int fd, uint8_t* bytes, int64_t length, uint64_t offset) {
    return transferAt(::pread, fd, bytes, length, offset);
}

// "OXR" followed by the hexadecimal digits of a temporary name, nothing else.
bool isSwapFileName(const char* name) {
    if (std::strncmp(name, "OXR", 3) != 0)
        return false;
    const char* p = name + 3;
    if (*p == '\0')
        return false;
    for (; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'F')))
            return false;
    return true;
}

} // namespace

SwapFile::SwapFile() = default;

SwapFile::~SwapFile() {
    close();
    signature_ = 0xdeadbeef;
}

void SwapFile::configure(int32_t pageSize, bool usePacking, bool packPixels) {
    pageSize_ = pageSize;
    usePacking_ = usePacking;
    packPixels_ = packPixels;
    const int32_t pixels = pageSize / 4;
    equalBits_.reset(packPixels ? new uint64_t[static_cast<size_t>(pixels + 63) / 64] : nullptr);
    pack_.reset(new uint8_t[static_cast<size_t>(pageSize)]);
}

int SwapFile::Open() {
    if (isOpen_)
        return descriptor_;
    int error = 0;
    for (int attempt = 0; attempt < 3 && descriptor_ < 0; ++attempt) {
        char* name = ktOS::makeTempFilenameA(ktString::IString(), u"OXR");
        if (!name) {
            error = errno ? errno : ENOENT;
            continue;
        }
        path_ = name;
        std::free(name);
        // The name was made as a new private file. Take it under a lock and
        // make sure that it is still the file of that name: a process that
        // cleans up stale swap files may have taken it in between.
        const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            error = errno;
            continue;
        }
        struct stat opened, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 ||
            ::lstat(path_.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev) {
            error = errno ? errno : EAGAIN;
            ::close(fd);
            continue;
        }
        descriptor_ = fd;
    }
    isOpen_ = descriptor_ >= 0;
    if (!isOpen_)
        oxrPrintf("SwapFile::Open: (%s) Error: %s\n", path_.c_str(), std::strerror(error));
    return descriptor_;
}

SwapSlot* SwapFile::newSlot() {
    Open();
    void* record = swapSlotPool().take();
    if (!record)
        oxrFatal("no memory for a swap slot record");
    auto* slot = new (record) SwapSlot;
    slot->offset = end_;
    slot->pageSize = pageSize_;
    ++liveSlots_;
    return slot;
}

void SwapFile::freeSlot(SwapSlot* slot) {
    if (!slot)
        return;
    checkConsistency(slot->signature == SwapSlot::kAliveSignature);
    slot->~SwapSlot();
    swapSlotPool().give(slot);
    if (--liveSlots_ <= 0) {
        liveSlots_ = 0;
        end_ = 0;
    }
}

bool SwapFile::readAheadHolds(uint64_t offset, int32_t length) const {
    const ReadAhead& r = readAhead_;
    return r.validLength > 0 && r.offset <= offset &&
           r.offset + static_cast<uint64_t>(r.validLength) > offset &&
           r.offset + static_cast<uint64_t>(r.validLength) >= offset + length;
}

void SwapFile::forgetReadAheadOver(uint64_t offset, int32_t length) {
    // Any overlap makes the buffered bytes stale, not only a range that lies
    // wholly inside the buffer.
    ReadAhead& r = readAhead_;
    if (r.validLength > 0 && offset < r.offset + static_cast<uint64_t>(r.validLength) &&
        r.offset < offset + static_cast<uint64_t>(length))
        r.validLength = 0;
}

int32_t SwapFile::writePage(SwapSlot* slot, const void* page) {
    if (!slot)
        return -1;
    errno = 0;
    Open();
    if (consistencyFailure)
        oxrPrintf("OXR: Paging Out %d\n", consistencyFailure);

    const auto* bytes = static_cast<const uint8_t*>(page);
    int32_t length = slot->pageSize;
    if (usePacking_) {
        const int32_t packed = packPage(page, slot->pageSize);
        if (packed < slot->pageSize) {
            bytes = pack_.get();
            length = packed;
        }
    }

    int error = 0;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        if (!isOpen_ && Open() < 0) {
            error = errno ? errno : EBADF;
        } else if (failWrites_) {
            error = failWrites_;
        } else {
            const int64_t written = writeAt(descriptor_, bytes, length, slot->offset);
            error = written == length ? 0 : (errno ? errno : EIO);
        }
        forgetReadAheadOver(slot->offset, length);
        if (error == 0) {
            slot->storedLength = length;
            end_ += static_cast<uint64_t>(length);
            writeError_ = 0;
            writeErrorText_.clear();
            writeErrorReported_ = false;
            return length;
        }
        // Waiting will not make room on a full disk or raise a size limit.
        if (error == ENOSPC || error == EFBIG)
            break;
    }
    slot->storedLength = 0;
    reportWriteFailure(error);
    return -1;
}

void SwapFile::reportWriteFailure(int error) {
    writeError_ = error;
    writeErrorText_ = std::strerror(error);
    if (writeErrorReported_)
        return;
    writeErrorReported_ = true;
    oxrPrintf("An error has been encountered while writing to\nan Image Swap File. The error "
              "is:\n%s\nTry to free up some disk space,\nand Press Yes to retry -- or to abort, "
              "press No\nSaving your canvas is recommended after this situation.\n",
              writeErrorText_.c_str());
}

int32_t SwapFile::readPacked(const SwapSlot& slot, void* page, int& error) {
    const int32_t stored = slot.storedLength;
    if (stored <= 0 || stored > pageSize_) {
        error = EINVAL;
        return 0;
    }
    if (readAheadHolds(slot.offset, stored)) {
        std::memcpy(pack_.get(), readAhead_.buffer.get() + (slot.offset - readAhead_.offset),
                    static_cast<size_t>(stored));
    } else {
        if (!readAhead_.buffer)
            readAhead_.buffer.reset(new uint8_t[kReadAheadBytes]);
        int64_t want = kReadAheadBytes;
        if (slot.offset + kReadAheadBytes >= end_)
            want = end_ > slot.offset ? static_cast<int64_t>(end_ - slot.offset) : 0;
        readAhead_.validLength = 0;
        int64_t got = 0;
        if (failReads_) {
            errno = failReads_;
        } else {
            ++fileReads_;
            got = readAt(descriptor_, readAhead_.buffer.get(), want, slot.offset);
        }
        readAhead_.offset = slot.offset;
        readAhead_.validLength = static_cast<int32_t>(got);
        if (got < stored) {
            error = errno ? errno : EIO;
            return 0;
        }
        std::memcpy(pack_.get(), readAhead_.buffer.get(), static_cast<size_t>(stored));
    }
    return unpackPage(stored, page);
}

int32_t SwapFile::readPage(SwapSlot* slot, void* page) {
    if (!slot)
        return 0;
    int32_t count = 0;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        errno = 0;
        int error = 0;
        if (!isOpen_) {
            // The file holding this image is gone; opening a new one would
            // not bring it back.
            error = EBADF;
            count = 0;
        } else if (usePacking_ && slot->storedLength != slot->pageSize) {
            count = readPacked(*slot, page, error);
        } else if (failReads_) {
            error = failReads_;
            count = 0;
        } else {
            ++fileReads_;
            count = static_cast<int32_t>(
                readAt(descriptor_, static_cast<uint8_t*>(page), slot->pageSize, slot->offset));
            error = errno;
        }
        if (count == slot->pageSize)
            return count;
        oxrPrintf("An error has been encountered while reading from\nan Image Swap File. The "
                  "error is:\n%s\nBytesRead = %d, ObjectSize = %d, FilePos = %d\n,written = "
                  "%d\nPress Yes to retry -- or to abort, press No\nSaving your canvas is "
                  "recommended after this situation.\n",
                  std::strerror(error ? error : EIO), count, slot->pageSize,
                  static_cast<int>(slot->offset), slot->storedLength);
    }
    return count;
}

int32_t SwapFile::packPage(const void* page, int32_t size) {
    if (packPixels_)
        return packPixels(static_cast<const uint8_t*>(page), size);
    const auto* in = static_cast<const uint8_t*>(page);
    // A page whose first eighth holds almost no pair of equal neighbours,
    // noise such as a photograph or grain, would save nothing: it is stored
    // raw without reading the rest.
    if (looksLikeNoise(in, size / 8))
        return size;
    uint8_t* out = pack_.get();
    const int32_t n = size;
    int32_t used = 0;
    int32_t i = 0;
    int32_t s = 0;
    int32_t r = 0;
    bool repeating = false;
    while (i <= n) {
        if ((used > n / 2 && i < n / 2) || used + 128 >= n)
            return n;
        const bool atEnd = i == n;
        if (!atEnd) {
            if (r == 0)
                s = i;
            ++i;
            ++r;
            if (r <= 1)
                continue;
        } else {
            ++i;
        }
        if (repeating) {
            if (!atEnd && in[s + r - 1] != in[s + r - 2])
                repeating = false;
            if (!repeating || r == 129 || atEnd) {
                out[used++] = static_cast<uint8_t>(atEnd ? r : r - 1);
                out[used++] = in[s];
                s = s + r - 1;
                r = 1;
            }
            continue;
        }
        if (r >= 2 && in[s + r - 1] == in[s + r - 2]) {
            repeating = true;
            if (r > 2) {
                out[used++] = static_cast<uint8_t>(r + 126);
                std::memcpy(out + used, in + s, static_cast<size_t>(r - 2));
                used += r - 2;
                s = s + r - 2;
                r = 2;
            }
            continue;
        }
        if (r == 127 || (atEnd && r > 0)) {
            out[used++] = static_cast<uint8_t>(r + 128);
            std::memcpy(out + used, in + s, static_cast<size_t>(r));
            used += r;
            r = 0;
            repeating = false;
        }
    }
    return used;
}

int32_t SwapFile::packPixels(const uint8_t* in, int32_t size) {
    const int32_t n = size / 4;
    uint64_t* bits = equalBits_.get();
    markEqualNeighbours(in, n, bits);
    // Almost no pixel equal to its neighbour over the first eighth: noise
    // such as a photograph or grain, stored raw.
    if (countBits(bits, n / 8) < n / 8 / 64)
        return size;
    uint8_t* out = pack_.get();
    int32_t used = 0;
    int32_t i = 0;
    while (i < n) {
        // Past half the page's room before half its pixels: raw saves more.
        if (used > size / 2 && i < n / 2)
            return size;
        if (bits[i >> 6] >> (i & 63) & 1) {
            // A run from pixel i to the first pixel unlike its next.
            int32_t length = nextBit(bits, i, n - 1, false) - i + 1;
            while (length >= 2) {
                const int32_t take = std::min<int32_t>(length, kMostRunPixels);
                if (used + 5 >= size)
                    return size;
                out[used] = static_cast<uint8_t>(take + 126);
                std::memcpy(out + used + 1, in + 4 * i, 4);
                used += 5;
                i += take;
                length -= take;
            }
            // A last single pixel of the run goes with the literal after it.
            continue;
        }
        const int32_t end = nextBit(bits, i, n, true);
        while (i < end) {
            const int32_t take = std::min<int32_t>(end - i, kMostLiteralPixels);
            if (used + 1 + 4 * take >= size)
                return size;
            out[used] = static_cast<uint8_t>(take - 1);
            std::memcpy(out + used + 1, in + 4 * i, static_cast<size_t>(4 * take));
            used += 1 + 4 * take;
            i += take;
        }
    }
    return used;
}

int32_t SwapFile::unpackPixels(int32_t storedLength, uint8_t* out) const {
    const uint8_t* in = pack_.get();
    const int32_t limit = pageSize_;
    const int32_t length = std::min(storedLength, pageSize_);
    int32_t produced = 0;
    int32_t pos = 0;
    while (pos < length) {
        const uint8_t code = in[pos++];
        if (code < 128) {
            const int32_t bytes = 4 * (code + 1);
            if (pos + bytes > length || produced + bytes > limit)
                break;
            std::memcpy(out + produced, in + pos, static_cast<size_t>(bytes));
            pos += bytes;
            produced += bytes;
        } else {
            const int32_t count = code - 126;
            if (pos + 4 > length || produced + 4 * count > limit)
                break;
            uint32_t value;
            std::memcpy(&value, in + pos, 4);
            pos += 4;
            const __m128i four = _mm_set1_epi32(static_cast<int>(value));
            uint8_t* at = out + produced;
            int32_t k = 0;
            for (; k + 4 <= count; k += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 4 * k), four);
            for (; k < count; ++k)
                std::memcpy(at + 4 * k, &value, 4);
            produced += 4 * count;
        }
    }
    return produced;
}

int32_t SwapFile::unpackPage(int32_t storedLength, void* out) {
    if (packPixels_)
        return unpackPixels(storedLength, static_cast<uint8_t*>(out));
    uint8_t* target = static_cast<uint8_t*>(out);
    const uint8_t* in = pack_.get();
    const int32_t limit = pageSize_;
    const int32_t length = std::min(storedLength, pageSize_);
    int32_t produced = 0;
    int32_t pos = 0;
    // Bytes read back from disk are checked as they are expanded: a damaged
    // image stops short instead of writing past the page.
    while (pos < length) {
        const uint8_t code = in[pos++];
        if (code > 128) {
            const int32_t count = code - 128;
            if (pos + count > length || produced + count > limit)
                break;
            std::memcpy(target + produced, in + pos, static_cast<size_t>(count));
            pos += count;
            produced += count;
        } else {
            if (pos >= length || produced + code > limit)
                break;
            std::memset(target + produced, in[pos++], code);
            produced += code;
        }
    }
    return produced;
}

void SwapFile::close() {
    if (!isOpen_)
        return;
    ::close(descriptor_);
    ::unlink(path_.c_str());
    descriptor_ = -1;
    isOpen_ = false;
    readAhead_.validLength = 0;
}

void SwapFile::closeIfUnused() {
    if (isOpen_ && liveSlots_ == 0)
        close();
}

int SwapFile::removeStaleFiles() {
    char* folder = ktOS::tempDirectoryA();
    if (!folder)
        return 0;
    const int dirFd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::free(folder);
    if (dirFd < 0)
        return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    int deleted = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        if (!isSwapFileName(entry->d_name))
            continue;
        const int fd =
            ::openat(dirFd, entry->d_name, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st;
        // A live process holds the lock of each of its swap files.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++deleted;
        ::close(fd);
    }
    ::closedir(dir);
    return deleted;
}
